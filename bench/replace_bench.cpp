// 置換's すべて置換 on a big document, of a word and (BM_ReplaceAllRegex) of
// an expression with a group the replacement uses, as the dialog's button
// runs it (ReplaceCommand::replaceAll on the editor), until the editor is
// painted and idle; then its undo and its redo, each timed the same way. The
// document is 50 MB of generated Japanese text as Shift-JIS with a word
// 100,000 times in it; the yardstick is decoding the same bytes with our
// codec, as large_file_bench.cpp measures it (the fastest of three).
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/kuvo_bench --benchmark_filter=BM_ReplaceAll
//
// Counters: replace_s, undo_s, redo_s (wall seconds until painted and
// idle), each also as a multiple of decode_s ("_to_decode"), and of each
// the part the edit itself took ("_edit_s"), before painting and the
// layout's idle passes.

#include "bench_support.h"
#include "documents/replace_command.h"
#include "text/text_document.h"
#include "text/text_replace.h"
#include "view/kuvo_edit.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const QString kWord = QStringLiteral("目印の単語");
const QString kReplacement = QStringLiteral("しるし");
constexpr int kMatches = 100'000;

// Lines of Japanese text taking about `bytes` as Shift-JIS, the word at the
// start of kMatches lines spread evenly over them.
QString documentText(qsizetype bytes)
{
    const QString lines = kuvo::bench::japaneseText(bytes);
    const qsizetype lineCount = lines.count(u'\n');
    const qsizetype every = std::max<qsizetype>(lineCount / kMatches, 1);
    QString text;
    text.reserve(lines.size() + kMatches * kWord.size());
    qsizetype line = 0, put = 0;
    for (qsizetype from = 0; from < lines.size(); ++line) {
        const qsizetype end = lines.indexOf(u'\n', from);
        if (line % every == 0 && put < kMatches) {
            text += kWord;
            ++put;
        }
        text += QStringView(lines).sliced(from, end + 1 - from);
        from = end + 1;
    }
    return text;
}

// Painted, then every idle pass of the layout done.
void paintAndWait(kuvo::KuvoEdit &editor)
{
    static QImage canvas(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    static QTimer *wake = [] {
        auto *timer = new QTimer;
        timer->start(20);
        return timer;
    }();
    Q_UNUSED(wake);
    editor.viewport()->render(&canvas);
    while (editor.hasBackgroundWork() || !editor.isLayoutComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Seconds until painted and idle; *edit: of them, the step itself.
template <class Step>
double timed(kuvo::KuvoEdit &editor, Step step, double *edit)
{
    QElapsedTimer clock;
    clock.start();
    step();
    *edit += double(clock.nsecsElapsed()) / 1e9;
    paintAndWait(editor);
    return double(clock.nsecsElapsed()) / 1e9;
}

void replaceAllTimed(benchmark::State &state, const kuvo::ReplaceRequest &request)
{
    const QString text = documentText(state.range(0));
    const double decode = kuvo::bench::decodeSeconds(kuvo::encodeText(text).bytes);
    kuvo::KuvoEdit &editor = kuvo::bench::sharedEditor(QStringLiteral("replace %1").arg(state.range(0)),
                                                       [&text] { return text; });
    paintAndWait(editor);
    kuvo::ReplaceCommand command(nullptr);
    double replace = 0, undo = 0, redo = 0, replaceEdit = 0, undoEdit = 0, redoEdit = 0;
    QString said;
    for (auto _ : state) {
        const double r = timed(editor, [&] { said = command.replaceAll(editor, request); }, &replaceEdit);
        const double u = timed(editor, [&] { editor.undo(); }, &undoEdit);
        const double d = timed(editor, [&] { editor.redo(); }, &redoEdit);
        state.SetIterationTime(r);
        replace += r;
        undo += u;
        redo += d;
        state.PauseTiming();
        editor.undo();
        paintAndWait(editor);
        state.ResumeTiming();
    }
    if (said != QStringLiteral("%1 件置換しました").arg(kMatches))
        state.SkipWithError(("replace all said: " + said).toStdString().c_str());
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bytes"] = double(editor.TextLength());
    state.counters["decode_s"] = decode;
    state.counters["replace_s"] = replace / n;
    state.counters["undo_s"] = undo / n;
    state.counters["redo_s"] = redo / n;
    state.counters["replace_edit_s"] = replaceEdit / n;
    state.counters["undo_edit_s"] = undoEdit / n;
    state.counters["redo_edit_s"] = redoEdit / n;
    state.counters["replace_to_decode"] = replace / n / decode;
    state.counters["undo_to_decode"] = undo / n / decode;
    state.counters["redo_to_decode"] = redo / n / decode;
}

void BM_ReplaceAll(benchmark::State &state)
{
    kuvo::ReplaceRequest request;
    request.what = kWord;
    request.with = kReplacement;
    request.options.matchCase = true;
    replaceAllTimed(state, request);
}

// The same words found by an expression with a group, which the
// replacement takes in: every match is also matched again for its group.
void BM_ReplaceAllRegex(benchmark::State &state)
{
    kuvo::ReplaceRequest request;
    request.what = QStringLiteral("(目印)の単語");
    request.with = QStringLiteral("\\1の") + kReplacement;
    request.options.matchCase = true;
    request.options.regularExpression = true;
    replaceAllTimed(state, request);
}

// The same replacement on the document alone, without an editor showing
// it: what the text's own edit costs, the view's share left out.
void BM_ReplaceAllInDocument(benchmark::State &state)
{
    kuvo::TextDocument document;
    document.setPlainText(documentText(state.range(0)));
    const kuvo::TextSearch search(kWord, {.matchCase = true});
    int count = 0;
    double undo = 0;
    for (auto _ : state) {
        count = kuvo::replaceAll(document, search, kReplacement, 0, document.characterCount() - 1).count;
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        document.undo();
        undo += double(clock.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    if (count != kMatches)
        state.SkipWithError("not every word was replaced");
    state.counters["undo_s"] = undo / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

} // namespace

BENCHMARK(BM_ReplaceAllInDocument)->Arg(50'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll)->Arg(50'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllRegex)->Arg(50'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
