// One typed character in the middle of a document: the whole keystroke with
// the editor's own relayout, and the caret and size counters alone, on
// documents of 10 KB, 1 MB and 10 MB. The counters must not grow with the
// document. And one typed at the end of a document that is one long line.

#include "bench_support.h"
#include "view/kuvo_edit.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

// The caret stands in the middle of the text.
kuvo::KuvoEdit &editorOf(qsizetype bytes)
{
    kuvo::KuvoEdit &editor = kuvo::bench::sharedEditor(QStringLiteral("typing %1").arg(bytes),
                                                       [bytes] { return kuvo::bench::japaneseText(bytes); });
    kuvo::TextCursor middle = editor.textCursor();
    middle.setPosition(editor.document()->characterCount() / 2);
    editor.setTextCursor(middle);
    return editor;
}

// What the document window's change handler reads after every change.
void counters(const kuvo::KuvoEdit &editor)
{
    benchmark::DoNotOptimize(editor.CaretPos());
    benchmark::DoNotOptimize(editor.TextLength());
}

void BM_TypedCharacter(benchmark::State &state)
{
    kuvo::KuvoEdit &editor = editorOf(state.range(0));
    QObject::connect(&editor, &kuvo::KuvoEdit::Change, &editor, [&editor] { counters(editor); });
    bool insert = true;
    for (auto _ : state) {
        // Typing and rubbing out in turn keeps the document's size.
        QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        insert ? QStringLiteral("a") : QString());
        QApplication::sendEvent(&editor, &press);
        insert = !insert;
    }
    QObject::disconnect(&editor, &kuvo::KuvoEdit::Change, &editor, nullptr);
}

// The editor's own relayout of each change is left out of the timing; a fixed
// number of changes keeps that untimed part bounded.
void BM_CountersAfterAChange(benchmark::State &state)
{
    kuvo::KuvoEdit &editor = editorOf(state.range(0));
    bool insert = true;
    for (auto _ : state) {
        state.PauseTiming();
        kuvo::TextCursor cursor = editor.textCursor();
        if (insert)
            cursor.insertText(QStringLiteral("あ"));
        else
            cursor.deletePreviousChar();
        insert = !insert;
        state.ResumeTiming();
        counters(editor);
    }
}

// The editor's Font set for the whole text, until what is shown is painted
// again (second argument 0; the other paragraphs take it in the background),
// or until every character's own format has it (1). Each setting starts with
// the one before finished.
void BM_SetFont(benchmark::State &state)
{
    const bool whole = state.range(1) != 0;
    state.SetLabel(whole ? "every character" : "shown text painted");
    kuvo::KuvoEdit &editor = kuvo::bench::sharedEditor(QStringLiteral("font %1").arg(state.range(0)), [&state] {
        return kuvo::bench::japaneseText(state.range(0));
    });
    QImage image(editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QFont fonts[2] = {editor.Font(), editor.Font()};
    fonts[1].setPointSizeF(fonts[0].pointSizeF() + 2);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(editor.document()); // the setting before, finished
        state.ResumeTiming();
        editor.SetFont(fonts[++i % 2]);
        editor.viewport()->render(&image);
        if (whole)
            benchmark::DoNotOptimize(editor.document());
    }
}

// A character typed at the end of a document of one paragraph (a log line
// or a text written without line breaks) and rubbed out in turn, each until
// the viewport is painted again, with the window's change handler reading the
// counters: what a key costs the user there; in horizontal writing (second
// argument 0) and in vertical writing (1).
void BM_TypedCharacterInOneLongLine(benchmark::State &state)
{
    kuvo::KuvoEdit &editor =
        kuvo::bench::sharedEditor(QStringLiteral("one line %1").arg(state.range(0)), [&state] {
            QString text = kuvo::bench::japaneseText(state.range(0));
            text.remove(u'\r');
            text.replace(u'\n', u' ');
            return text;
        });
    const bool vertical = state.range(1) != 0;
    state.SetLabel(vertical ? "vertical writing" : "horizontal writing");
    editor.setVertical(vertical);
    kuvo::TextCursor end = editor.textCursor();
    end.movePosition(kuvo::TextCursor::End);
    editor.setTextCursor(end);
    editor.ensureCursorVisible();
    QObject::connect(&editor, &kuvo::KuvoEdit::Change, &editor, [&editor] { counters(editor); });
    QImage image(editor.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bool insert = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        insert ? QStringLiteral("a") : QString());
        QApplication::sendEvent(&editor, &press);
        editor.viewport()->render(&image);
        insert = !insert;
    }
    QObject::disconnect(&editor, &kuvo::KuvoEdit::Change, &editor, nullptr);
    state.counters["characters"] = double(editor.document()->characterCount());
    editor.setVertical(false);
}

} // namespace

BENCHMARK(BM_TypedCharacterInOneLongLine)
    ->ArgsProduct({{100'000, 3'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFont)
    ->Args({10'000, 0})
    ->Args({50'000'000, 0})
    ->Args({10'000, 1})
    ->Args({50'000'000, 1})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedCharacter)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountersAfterAChange)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Iterations(300)->Unit(benchmark::kMicrosecond);
