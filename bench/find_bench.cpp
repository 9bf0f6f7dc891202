// One downward press of the find dialog's "次を検索" for a word near the end
// of the document, as the document window runs it: the search from the
// selection to the end, then selecting the occurrence (and scrolling it into
// view); and the search alone. On documents of 10 KB, 1 MB, 10 MB and 50 MB
// of Shift-JIS text. (BM_LargeFile_FindAtEnd in large_file_bench.cpp runs
// the same through the find dialog in a file opened by the open command.)

#include "bench_support.h"
#include "view/kuvo_edit.h"
#include "text/sjis_offsets.h"
#include "platform/sjis.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

const QString kWord = QStringLiteral("目印の単語");

// Whole lines of Japanese text taking about `bytes` bytes as Shift-JIS, the
// word at the start of the last line.
QString documentText(qsizetype bytes)
{
    QString text = kuvo::bench::japaneseText(bytes + bytes / 10);
    text.truncate(text.lastIndexOf(u'\n', kuvo::textCharIndex(text, bytes)) + 1);
    text.insert(text.lastIndexOf(u'\n', text.size() - 2) + 1, kWord + u'\n');
    return text;
}

kuvo::KuvoEdit &editorOf(qsizetype bytes)
{
    return kuvo::bench::sharedEditor(QStringLiteral("find %1").arg(bytes), [bytes] { return documentText(bytes); });
}

void report(benchmark::State &state, const kuvo::KuvoEdit &editor, int found)
{
    if (found < 0)
        state.SkipWithError("the word was not found");
    state.counters["bytes"] = double(editor.TextLength());
    state.counters["found_at"] = double(found);
}

void BM_FindDownPress(benchmark::State &state)
{
    kuvo::KuvoEdit &editor = editorOf(state.range(0));
    const int length = int(kuvo::sjis::byteLength(kWord));
    int found = -1;
    for (auto _ : state) {
        state.PauseTiming();
        editor.SetSelStart(editor.TextLength() / 2); // a caret, no selection: the search starts at 0
        state.ResumeTiming();
        const int start = editor.SelLength() != 0 ? editor.SelStart() + editor.SelLength() : 0;
        found = editor.FindText(kWord, start, editor.TextLength() - start, kuvo::stMatchCase);
        editor.SetSelStart(found);
        editor.SetSelLength(length);
    }
    if (editor.SelLength() != length)
        state.SkipWithError("the word was not selected");
    report(state, editor, found);
}

void BM_FindTextOnly(benchmark::State &state)
{
    kuvo::KuvoEdit &editor = editorOf(state.range(0));
    int found = -1;
    for (auto _ : state) {
        found = editor.FindText(kWord, 0, editor.TextLength(), kuvo::stMatchCase);
        benchmark::DoNotOptimize(found);
    }
    report(state, editor, found);
}

} // namespace

BENCHMARK(BM_FindDownPress)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindTextOnly)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);
