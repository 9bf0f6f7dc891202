// Editing a 50 MB document held in a TextStore: a character typed and taken
// back where the last edit was (the gap already there), and far from it
// (the gap moved across most of the text each time); a paragraph's text and
// formats read, as a layout asks for them; undo and redo of a typed word.
// And a format merged into the whole of a 50 MB formatted text (every
// paragraph's first characters bold) and taken back, in QTextDocument (/0)
// and in a TextStore (/1): what a change of the document's font costs.

#include "bench_support.h"
#include "text/text_cursor.h"
#include "text/text_store.h"

#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype k50M = 50'000'000;

kuvo::TextStore &filledStore()
{
    static kuvo::TextStore &store = *[] {
        auto *made = new kuvo::TextStore;
        const QString text = kuvo::bench::japaneseText(k50M);
        made->reserve(text.size());
        made->appendUnrecorded(text, 0);
        return made;
    }();
    return store;
}

// range(0): 0 at the end, where the gap stays; 1 in turn at the start and at
// the end.
void BM_TextStore_TypeAndTakeBack(benchmark::State &state)
{
    kuvo::TextStore &store = filledStore();
    const bool far = state.range(0) == 1;
    int at = store.characterCount() - 1;
    for (auto _ : state) {
        if (far)
            at = at == 0 ? store.characterCount() - 1 : 0;
        store.insert(at, u"字", 0);
        store.remove(at, at + 1);
    }
    state.counters["paragraphs"] = store.paragraphCount();
}

void BM_TextStore_ReadParagraph(benchmark::State &state)
{
    const kuvo::TextStore &store = filledStore();
    int paragraph = 0;
    for (auto _ : state) {
        paragraph = (paragraph + 7919) % store.paragraphCount();
        benchmark::DoNotOptimize(store.paragraphText(paragraph));
        benchmark::DoNotOptimize(store.paragraphRuns(paragraph));
    }
}

void BM_TextStore_UndoRedoTypedWord(benchmark::State &state)
{
    kuvo::TextStore &store = filledStore();
    kuvo::TextCursor caret(&store);
    caret.setPosition(store.characterCount() / 2);
    for (const QChar c : QStringLiteral("日本語です"))
        caret.insertText(QString(c));
    for (auto _ : state) {
        store.undo();
        store.redo();
    }
    store.undo();
}

// The generated text with each paragraph's first four characters bold.
void fillFormatted(const std::function<void(QStringView, bool bold)> &append)
{
    const QString text = kuvo::bench::japaneseText(k50M);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(u'\n', at);
        end = end < 0 ? text.size() : end + 1;
        const qsizetype boldEnd = std::min(at + 4, end);
        append(QStringView(text).sliced(at, boldEnd - at), true);
        append(QStringView(text).sliced(boldEnd, end - boldEnd), false);
        at = end;
    }
}

void BM_MergeFormatEverywhere(benchmark::State &state)
{
    const bool intoStore = state.range(0) == 1;
    QTextCharFormat bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    static QTextDocument *document = nullptr;
    static kuvo::TextStore *store = nullptr;
    if (!intoStore && !document) {
        document = new QTextDocument;
        document->setUndoRedoEnabled(false);
        QTextCursor end(document);
        fillFormatted([&](QStringView text, bool isBold) {
            end.insertText(text.toString(), isBold ? bold : QTextCharFormat());
        });
        document->setUndoRedoEnabled(true);
    }
    if (intoStore && !store) {
        store = new kuvo::TextStore;
        const int boldIndex = store->charFormatIndex(bold);
        fillFormatted([&](QStringView text, bool isBold) { store->appendUnrecorded(text, isBold ? boldIndex : 0); });
    }
    for (auto _ : state) {
        if (intoStore) {
            store->mergeCharFormat(0, store->characterCount() - 1, italic);
            store->undo();
        } else {
            QTextCursor all(document);
            all.select(QTextCursor::Document);
            all.mergeCharFormat(italic);
            document->undo();
        }
    }
    state.SetLabel(intoStore ? "TextStore" : "QTextDocument");
}

BENCHMARK(BM_TextStore_TypeAndTakeBack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextStore_ReadParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextStore_UndoRedoTypedWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeFormatEverywhere)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
