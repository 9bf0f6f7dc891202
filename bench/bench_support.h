#pragma once
// What the benchmarks share: deterministic Japanese texts of a given size in
// Shift-JIS bytes, and editors holding such texts, laid out once.

#include "view/kuvo_edit.h"
#include "platform/sjis.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace kuvo::bench {

// The program's resident memory now, in MB.
inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The most resident memory the program has had, in MB (since it started or
// since forgetPeakMemory()); 0 when the system does not say.
inline double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak starts again from the memory resident now.
inline void forgetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The yardstick the find and replace benchmarks measure against: seconds
// to decode bytes of Shift-JIS with our codec, the fastest of three.
inline double decodeSeconds(const QByteArray &bytes)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        sjis::DecodeReport decoded = sjis::decodeReport(bytes);
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(decoded);
    }
    return best;
}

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

// Lines of Japanese prose-like text that never repeat in a pattern: runs of
// kanji, hiragana and katakana, the punctuation 、。「」（）ー, ASCII words,
// numbers and runs of half-width katakana, each line 8 to 140 characters
// long. The same seed gives the same lines on every run and machine (a
// 64-bit linear congruential generator, nothing from the C++ library's
// distributions). Every character is one Shift-JIS holds.
class JapaneseLines {
public:
    explicit JapaneseLines(std::uint64_t seed = 20240601) : state_(seed) {}

    QString next()
    {
        const int length = 8 + int(below(133)); // 8..140
        QString line;
        line.reserve(length + 8);
        bool quoteOpen = false, parenOpen = false;
        while (line.size() < length) {
            const unsigned kind = below(100);
            if (kind < 30) { // kanji, 1 to 4
                for (unsigned n = 1 + below(4); n > 0; --n)
                    line += kKanji[below(unsigned(kKanji.size()))];
            } else if (kind < 60) { // hiragana, 1 to 6
                for (unsigned n = 1 + below(6); n > 0; --n)
                    line += QChar(char16_t(0x3041 + below(0x3093 - 0x3041 + 1)));
            } else if (kind < 70) { // katakana with the long-vowel mark now and then, 2 to 6
                for (unsigned n = 2 + below(5); n > 0; --n)
                    line += below(6) == 0 ? QChar(u'ー') : QChar(char16_t(0x30A1 + below(0x30F3 - 0x30A1 + 1)));
            } else if (kind < 80) { // punctuation; brackets open before they close
                switch (below(6)) {
                case 0: line += u'、'; break;
                case 1: line += u'。'; break;
                case 2: line += quoteOpen ? u'」' : u'「'; quoteOpen = !quoteOpen; break;
                case 3: line += parenOpen ? u'）' : u'（'; parenOpen = !parenOpen; break;
                case 4: line += u'ー'; break;
                default: line += u'、'; break;
                }
            } else if (kind < 88) { // an ASCII word between spaces
                line += u' ';
                line += QLatin1StringView(kWords[below(sizeof kWords / sizeof kWords[0])]);
                line += u' ';
            } else if (kind < 94) { // a number, 1 to 6 digits
                for (unsigned n = 1 + below(6); n > 0; --n)
                    line += QChar(char16_t(u'0' + below(10)));
            } else { // half-width katakana, 2 to 6
                for (unsigned n = 2 + below(5); n > 0; --n)
                    line += QChar(char16_t(0xFF66 + below(0xFF9D - 0xFF66 + 1)));
            }
        }
        line.truncate(length);
        return line;
    }

private:
    // 0 .. n-1 from the high bits of the state.
    unsigned below(unsigned n)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned((state_ >> 33) % n);
    }

    std::uint64_t state_;
    inline static const QString kKanji = QStringLiteral(
        "日本語文章年月時分人大小中学生先今東西南北山川田水火木金土上下左右手足目耳口心思言話読書見聞行来出入"
        "会社長国家道電車駅新古高安多少明暗朝夕昼夜春夏秋冬雨雪風空海天気事物名前活仕問題自間世界場所部理由方"
        "法結果最初後必要関係情報経済政治化歴史教育研究開技術作品映画音楽写真旅料彼女私達何度考感持使知思続"
        "猫犬鳥花草森林石町村都市県区様子声色形顔体頭");
    static constexpr const char *kWords[] = {"the", "file", "editor", "Qt", "text", "data", "open", "line",
                                             "Shift_JIS", "UTF-8", "OK", "PC", "CPU", "memory", "window",
                                             "kanji", "version", "mode", "error", "http"};
};

// Generated lines as Shift-JIS with CR LF after each, handed to sink a chunk
// of about 256 KB at a time, until at least `bytes` bytes are made (the last
// line may pass the size). False if a character could not be encoded.
inline bool generateJapaneseShiftJis(qsizetype bytes, const std::function<void(const QByteArray &)> &sink)
{
    JapaneseLines lines;
    qsizetype made = 0;
    while (made < bytes) {
        QString chunk;
        qsizetype chunkBytes = 0;
        while (made + chunkBytes < bytes && chunkBytes < 256 * 1024) {
            const QString line = lines.next();
            chunkBytes += sjis::byteLength(line) + 2;
            chunk += line;
            chunk += QLatin1StringView("\r\n");
        }
        const sjis::EncodeResult encoded = sjis::encode(chunk);
        if (!encoded.ok())
            return false;
        sink(encoded.bytes);
        made += encoded.bytes.size();
    }
    return true;
}

// The generated text, `bytes` Shift-JIS bytes (or a line more) of it.
inline QByteArray japaneseShiftJis(qsizetype bytes)
{
    QByteArray all;
    all.reserve(bytes + 512);
    if (!generateJapaneseShiftJis(bytes, [&all](const QByteArray &chunk) { all += chunk; }))
        return {};
    return all;
}

// Writes the generated text to path without holding it all in memory;
// false when it could not be written.
inline bool writeJapaneseShiftJisFile(const QString &path, qsizetype bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool written = true;
    const bool encoded = generateJapaneseShiftJis(bytes, [&](const QByteArray &chunk) {
        written = written && file.write(chunk) == chunk.size();
    });
    return encoded && written && file.flush();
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
