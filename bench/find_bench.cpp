// One downward press of the find dialog's "次を検索" for a word near the end
// of the document, as the document window runs it: the search from the
// selection to the end, then selecting the occurrence (and scrolling it into
// view); and the search alone. On documents of 10 KB, 1 MB, 10 MB and 50 MB
// of Shift-JIS text. (BM_LargeFile_FindAtEnd in large_file_bench.cpp runs
// the same through the find dialog in a file opened by the open command.)
//
// BM_FindRegexNext: the 置換 dialog's 次を検索 with 正規表現 on, for an
// expression with a group that matches the same word near the end only
// (ReplaceCommand::findNext, from the document's start), against decoding
// the document's bytes with our codec (the fastest of three):
// "find_to_decode" is the press's time over decode_s.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/kuvo_bench --benchmark_filter=BM_FindRegexNext

#include "bench_support.h"
#include "documents/replace_command.h"
#include "view/kuvo_edit.h"
#include "text/sjis_offsets.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QElapsedTimer>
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

void BM_FindRegexNext(benchmark::State &state)
{
    kuvo::KuvoEdit &editor = editorOf(state.range(0));
    const double decode = kuvo::bench::decodeSeconds(kuvo::encodeText(editor.toPlainText()).bytes);
    kuvo::ReplaceCommand command(nullptr);
    kuvo::ReplaceRequest request;
    request.what = QStringLiteral("(目印)の単語");
    request.options.matchCase = true;
    request.options.regularExpression = true;
    QString said;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.SetSelStart(0);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        said = command.findNext(editor, request);
        seconds += double(clock.nsecsElapsed()) / 1e9;
    }
    const kuvo::TextCursor selected = editor.textCursor();
    if (!said.isEmpty() || selected.selectedText() != kWord)
        state.SkipWithError(("the word was not selected: " + said).toStdString().c_str());
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bytes"] = double(editor.TextLength());
    state.counters["decode_s"] = decode;
    state.counters["find_s"] = seconds / n;
    state.counters["find_to_decode"] = seconds / n / decode;
}

} // namespace

BENCHMARK(BM_FindDownPress)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindTextOnly)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(50'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindRegexNext)->Arg(50'000'000)->Unit(benchmark::kMillisecond);
