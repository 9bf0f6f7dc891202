#pragma once
// What the benchmarks share: a deterministic Japanese text of a given size in
// Shift-JIS bytes, and editors holding such texts, laid out once.

#include "documents/kuvo_edit.h"
#include "platform/sjis.h"

#include <QApplication>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace kuvo::bench {

// Lines of mixed kanji, kana, Latin letters and half-width kana, CR LF
// counted, until the text takes `bytes` bytes (the last line may pass it).
inline QString japaneseText(qsizetype bytes)
{
    static const QString lines[] = {
        QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"),
        QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"),
        QStringLiteral("ｶﾀｶﾅとひらがなが混ざった行です、句読点も。"),
        QStringLiteral("何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"),
    };
    static const qsizetype lineBytes[] = {sjis::byteLength(lines[0]) + 2, sjis::byteLength(lines[1]) + 2,
                                          sjis::byteLength(lines[2]) + 2, sjis::byteLength(lines[3]) + 2};
    QString text;
    text.reserve(bytes / 2 + 128);
    for (qsizetype size = 0, i = 0; size < bytes; ++i) {
        text += lines[i % 4];
        text += u'\n';
        size += lineBytes[i % 4];
    }
    return text;
}

// A shown 800x600 editor holding makeText(), made once per key and laid out.
// Never destroyed: widgets must not outlive the application object, and
// static destructors run after main() has destroyed it.
inline KuvoEdit &sharedEditor(const QString &key, const std::function<QString()> &makeText)
{
    static auto &editors = *new std::map<QString, std::unique_ptr<KuvoEdit>>;
    auto &editor = editors[key];
    if (!editor) {
        editor = std::make_unique<KuvoEdit>();
        editor->resize(800, 600);
        editor->show();
        editor->setPlainText(makeText());
        editor->CaretPos(); // lays the document out once
        QApplication::processEvents();
    }
    return *editor;
}

} // namespace kuvo::bench
