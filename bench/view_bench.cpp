// The editor's own view against Qt's two editor widgets on the same text:
// one typed character in the middle of the document with the repaint of what
// is shown, and opening (decoding the Shift-JIS bytes, setting up the
// document, the first paint). Bare decoding is the yardstick of opening.
//
// Widgets: 0 our view, 1 QPlainTextEdit, 2 QTextEdit, 3 our view in vertical
// writing. Qt's rich-text widget lays the whole document out; it is measured
// with few iterations.

#include "bench_support.h"
#include "documents/editor_file.h"
#include "view/kuvo_edit.h"
#include "text/sjis_offsets.h"
#include "text/text_document.h"
#include "view/text_view.h"
#include "platform/sjis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <unistd.h>

namespace {

enum Widget { OurView = 0, PlainTextEdit = 1, RichTextEdit = 2, OurViewVertical = 3 };
const char *const kWidgetNames[] = {"KuvoTextView", "QPlainTextEdit", "QTextEdit", "KuvoTextView vertical"};

// The file's bytes: Shift-JIS with CR LF, as read from disk.
const QByteArray &fileBytes(qsizetype bytes)
{
    static std::map<qsizetype, QByteArray> files;
    QByteArray &file = files[bytes];
    if (file.isEmpty())
        file = kuvo::sjis::encode(kuvo::textWithCrLf(kuvo::bench::japaneseText(bytes))).bytes;
    return file;
}

std::unique_ptr<QAbstractScrollArea> makeWidget(int kind)
{
    std::unique_ptr<QAbstractScrollArea> widget;
    switch (kind) {
    case OurView:
        widget = std::make_unique<kuvo::KuvoTextView>();
        break;
    case OurViewVertical: {
        auto view = std::make_unique<kuvo::KuvoTextView>();
        view->setVertical(true);
        widget = std::move(view);
        break;
    }
    case PlainTextEdit:
        widget = std::make_unique<QPlainTextEdit>();
        break;
    default:
        widget = std::make_unique<QTextEdit>();
        break;
    }
    widget->resize(800, 600);
    widget->show();
    return widget;
}

// Qt's own widgets hold a QTextDocument, the editor's view a TextDocument:
// what the benchmarks do to either.
QTextDocument *qtDocumentOf(QAbstractScrollArea &widget)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&widget))
        return plain->document();
    return static_cast<QTextEdit &>(widget).document();
}

void setText(QAbstractScrollArea &widget, const QString &text)
{
    if (auto *view = qobject_cast<kuvo::KuvoTextView *>(&widget))
        view->document()->setPlainText(text);
    else
        qtDocumentOf(widget)->setPlainText(text);
}

QFont defaultFontOf(QAbstractScrollArea &widget)
{
    if (auto *view = qobject_cast<kuvo::KuvoTextView *>(&widget))
        return view->document()->defaultFont();
    return qtDocumentOf(widget)->defaultFont();
}

void setDefaultFont(QAbstractScrollArea &widget, const QFont &font)
{
    if (auto *view = qobject_cast<kuvo::KuvoTextView *>(&widget))
        view->document()->setDefaultFont(font);
    else
        qtDocumentOf(widget)->setDefaultFont(font);
}

void caretToMiddle(QAbstractScrollArea &widget)
{
    if (auto *view = qobject_cast<kuvo::KuvoTextView *>(&widget)) {
        kuvo::TextCursor middle(view->document());
        middle.setPosition(view->document()->characterCount() / 2);
        view->setTextCursor(middle);
        return;
    }
    QTextDocument *doc = qtDocumentOf(widget);
    QTextCursor middle(doc);
    middle.setPosition(doc->characterCount() / 2);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&widget))
        plain->setTextCursor(middle);
    else
        static_cast<QTextEdit &>(widget).setTextCursor(middle);
}

// What the user sees after a change: the viewport painted once.
void paintShown(QAbstractScrollArea &widget, QImage &image)
{
    widget.viewport()->render(&image);
}

struct TypingSetup {
    std::unique_ptr<QAbstractScrollArea> widget;
    QImage image;
};

TypingSetup &typingSetup(int kind, qsizetype bytes)
{
    // Never destroyed: widgets must not outlive the application object.
    static auto &setups = *new std::map<std::pair<int, qsizetype>, TypingSetup>;
    TypingSetup &setup = setups[{kind, bytes}];
    if (!setup.widget) {
        setup.widget = makeWidget(kind);
        setText(*setup.widget, kuvo::bench::japaneseText(bytes));
        caretToMiddle(*setup.widget);
        setup.image = QImage(setup.widget->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QApplication::processEvents();
        paintShown(*setup.widget, setup.image);
    }
    return setup;
}

void BM_TypeAndRepaint(benchmark::State &state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kWidgetNames[kind]);
    TypingSetup &setup = typingSetup(kind, state.range(1));
    bool insert = true;
    for (auto _ : state) {
        // Typing and rubbing out in turn keeps the document's size.
        QKeyEvent press(QEvent::KeyPress, insert ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        insert ? QStringLiteral("a") : QString());
        QApplication::sendEvent(setup.widget.get(), &press);
        paintShown(*setup.widget, setup.image);
        insert = !insert;
    }
}

// The same screen of text painted again, nothing changed: horizontal against
// vertical writing (widgets 0 and 3).
// "characters" is how many the screen shows (columns hold more than lines
// here); "us_per_1000_characters" compares the two writings by the text shown.
void BM_Repaint(benchmark::State &state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kWidgetNames[kind]);
    TypingSetup &setup = typingSetup(kind, state.range(1));
    auto &view = static_cast<kuvo::KuvoTextView &>(*setup.widget);
    const QSize size = view.viewport()->size();
    const int first = view.lineStartPosition(view.firstVisibleLine());
    const int last = view.positionAt(kind == OurViewVertical ? QPoint(0, size.height() - 1)
                                                              : QPoint(size.width() - 1, size.height() - 1));
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        paintShown(*setup.widget, setup.image);
    const double microseconds = double(clock.nsecsElapsed()) / 1e3 / double(std::max<int64_t>(state.iterations(), 1));
    const double shown = std::max(last - first, 1);
    state.counters["characters"] = shown;
    state.counters["us_per_1000_characters"] = microseconds * 1000 / shown;
}

// Bare decoding of the file's bytes: what opening is measured against.
void BM_Decode(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(kuvo::sjis::decodeReport(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Opening: decoding, the document set up from the text, the first paint.
void BM_Open(benchmark::State &state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kWidgetNames[kind]);
    const QByteArray &bytes = fileBytes(state.range(1));
    const double rssBefore = kuvo::bench::residentMegabytes();
    double rssOpen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QAbstractScrollArea> widget = makeWidget(kind);
        QImage image(widget->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QApplication::processEvents();
        state.ResumeTiming();

        setText(*widget, kuvo::normalizeLineBreaks(kuvo::sjis::decodeReport(bytes).text));
        paintShown(*widget, image);

        state.PauseTiming();
        rssOpen = kuvo::bench::residentMegabytes();
        widget.reset();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = rssOpen;
    state.counters["rss_added_MB"] = rssOpen - rssBefore;
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Opening as a document window does it: the file read, decoded and set into the
// editor, the first paint (second argument 0), or until the whole text is in
// the document (1: a big file's rest goes in in the background). Run alone
// (--benchmark_filter=BM_OpenFile/50000000/1), rss_MB is the program's
// resident memory after opening.
void BM_OpenFile(benchmark::State &state)
{
    const bool whole = state.range(1) != 0;
    state.SetLabel(whole ? "whole text in" : "first paint");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fileBytes(state.range(0))) != fileBytes(state.range(0)).size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const double rssBefore = kuvo::bench::residentMegabytes();
    double rssOpen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<kuvo::KuvoEdit>();
        editor->resize(800, 600);
        editor->show();
        QImage image(editor->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QApplication::processEvents();
        state.ResumeTiming();

        kuvo::openInEditor(*editor, path);
        editor->viewport()->render(&image);
        if (whole)
            benchmark::DoNotOptimize(editor->document());

        state.PauseTiming();
        rssOpen = kuvo::bench::residentMegabytes();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = rssOpen;
    state.counters["rss_added_MB"] = rssOpen - rssBefore;
    state.SetBytesProcessed(state.iterations() * fileBytes(state.range(0)).size());
}

// The floor under every widget: Qt's document model built from the text,
// with no layout and nothing painted.
void BM_OpenDocumentOnly(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<QTextDocument>();
        state.ResumeTiming();
        doc->setPlainText(kuvo::normalizeLineBreaks(kuvo::sjis::decodeReport(bytes).text));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// The idle pass in one go: every paragraph's lines (or columns) counted at
// the width (or height).
void BM_CountAllLines(benchmark::State &state)
{
    state.SetLabel(state.range(1) ? "vertical" : "horizontal");
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<kuvo::KuvoTextView>();
        view->setVertical(state.range(1) != 0);
        view->resize(800, 600);
        view->show();
        view->document()->setPlainText(kuvo::bench::japaneseText(state.range(0)));
        state.ResumeTiming();
        view->completeLayout();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

// A new default font for the whole document, until the shown part is painted
// again (our view counts the other paragraphs' lines in idle time after it).
void BM_SetDefaultFont(benchmark::State &state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kWidgetNames[kind]);
    TypingSetup &setup = typingSetup(kind, state.range(1));
    QFont fonts[2] = {defaultFontOf(*setup.widget), defaultFontOf(*setup.widget)};
    fonts[1].setPointSizeF(fonts[0].pointSizeF() + 2);
    int i = 0;
    for (auto _ : state) {
        setDefaultFont(*setup.widget, fonts[++i % 2]);
        paintShown(*setup.widget, setup.image);
    }
    setDefaultFont(*setup.widget, fonts[0]);
}

constexpr qsizetype k10K = 10'000;
constexpr qsizetype k10M = 10'000'000;
constexpr qsizetype k50M = 50'000'000;

} // namespace

BENCHMARK(BM_TypeAndRepaint)
    ->Args({OurView, k10K})
    ->Args({OurView, k50M})
    ->Args({PlainTextEdit, k10K})
    ->Args({PlainTextEdit, k50M})
    ->Args({RichTextEdit, k10K})
    ->Args({OurViewVertical, k10K})
    ->Args({OurViewVertical, k50M})
    ->Unit(benchmark::kMicrosecond);
// Qt's rich-text widget re-lays out so much per keystroke that a few
// keystrokes are enough.
BENCHMARK(BM_TypeAndRepaint)->Args({RichTextEdit, k10M})->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAndRepaint)->Args({RichTextEdit, k50M})->Iterations(4)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Repaint)->Args({OurView, k10K})->Args({OurViewVertical, k10K})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SetDefaultFont)
    ->Args({OurView, k10K})
    ->Args({OurView, k50M})
    ->Args({PlainTextEdit, k10K})
    ->Args({PlainTextEdit, k50M})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Decode)->Arg(k10M)->Arg(k50M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)
    ->Args({OurView, k10M})
    ->Args({OurView, k50M})
    ->Args({PlainTextEdit, k10M})
    ->Args({PlainTextEdit, k50M})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Args({RichTextEdit, k10M})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFile)
    ->Args({k10M, 0})
    ->Args({k50M, 0})
    ->Args({k10M, 1})
    ->Args({k50M, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocumentOnly)->Arg(k10M)->Arg(k50M)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAllLines)->Args({k10M, 0})->Args({k10M, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
