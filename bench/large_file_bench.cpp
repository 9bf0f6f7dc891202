// What a user meets on opening a big Shift-JIS file, each as a time and as a
// multiple of bare decoding of the same file's bytes in the same run. The
// counters: "seconds" (wall time, the measure) and "ratio_to_decode";
// "cpu_s" and "cpu_ratio_to_decode", the processor time the program used
// meanwhile, which a busy machine does not inflate; "decode_s", the
// yardstick. The file is made by bench_support.h's Japanese text generator.
//
// The file is opened the way File > 開く opens it: the main window's action
// triggered, its open dialog answered with the file's path by a stand-in for
// the dialogs. Everything after the dialog is the program's own path: a new
// document window, the file read, decoded and set into its editor (whose
// viewport is 800x600).
//
//   BM_LargeFile_Decode         the yardstick: decoding the bytes, nothing else
//   BM_LargeFile_FirstPaint     the open command until the editor's viewport is
//                               painted once (rendered to an image)
//   BM_LargeFile_Memory         resident memory once idle, in MB and as a
//                               multiple of the file's size; "rss_added" is
//                               what opening added. Memory that earlier
//                               benchmarks left with the program counts in
//                               the before; run it alone for the cleanest
//                               figure. "peak" is the most it held while
//                               the file went in
//   BM_LargeFile_WidthChange    the idle document's window made 160 px
//                               narrower (the viewport 800 -> 640), until its
//                               layout is complete again
//   BM_LargeFile_FontChange     the idle document's font made two points
//                               larger (for the whole text), until idle again
//   BM_LargeFile_DirectionChange vertical writing switched on, until idle again
//   BM_LargeFile_CaretMoveCounters Ctrl+End in the idle document, then an
//                               arrow key held up from the end, the status
//                               bar's column and line following each
//                               repeat: the time per repeat ("move_us"),
//                               against the same from the start
//                               ("end_to_start"), and CaretPos alone
//   BM_LargeFile_VerticalPaint  the first screen of the idle document painted
//                               in vertical and in horizontal writing: the
//                               repaint, and the first paint after switching
//                               (its paragraphs laid out); the ratios, also
//                               per character shown
//   BM_LargeFile_UntilIdle      the open command until the editor has no
//                               background work and every paragraph's lines
//                               are counted, the event loop pumped meanwhile
//   BM_LargeFile_LongestStall   the longest gap between two ticks of a 1 ms
//                               timer from the open command's return until
//                               idle: the longest time the window could not
//                               answer (the open command itself is FirstPaint)
//   BM_LargeFile_KeyAfterOpen   right after the open command returns, with the
//                               loading still going on: Ctrl+End and a typed
//                               character sent to the editor, until the
//                               result is painted; idle_after_key_s: from the
//                               open command until idle with that typing
//   BM_LargeFile_OpenInEncoding the same text in Shift-JIS, UTF-8 and EUC-JP
//                               (CR LF), each opened in turn in every
//                               iteration: "utf8_to_sjis" and
//                               "eucjp_to_sjis", the multiples of opening the
//                               Shift-JIS form until the first paint (all of
//                               the decoding), "*_idle_to_sjis" until idle;
//                               "detect_to_decode", the longest time deciding
//                               a form's encoding takes as a multiple of
//                               decoding it
//   BM_LargeFile_KeyDuringMerge a font chosen for the idle document made
//                               formatted (one bold character), and a key
//                               typed right after it while the font is
//                               still merged into the rest: the key until
//                               painted ("merging_at_key" 1: the merge ran)
//   BM_LargeFile_FindAtEnd      a word found at the very end of the file
//                               (a copy of it with the word as its last
//                               line) through the find dialog: its text
//                               typed, then Return timed until the match is
//                               selected and painted. /0 right after the
//                               open command, the loading still going on;
//                               /1 in the idle document; /2 after one
//                               character typed at its start (the text
//                               changed since the last find); /3 as soon
//                               as the text is all in, the idle pass still
//                               counting its lines
//   BM_LargeFile_TextGoesIn     the decoded text taken in, slice by slice as
//                               the view appends it, by a bare QTextDocument
//                               (/0) and by a TextStore (/1): time from the
//                               bytes on, and "rss_added", the memory the
//                               text and its container keep
//
// Sizes of 10 MB and 50 MB run by default; 200 MB only with the environment
// variable KUVO_BENCH_200MB=1. Run alone, e.g.
//   QT_QPA_PLATFORM=offscreen kuvo_bench --benchmark_filter=BM_LargeFile
// The benchmarks of one size run one after the other in the order above
// (Memory hands its idle document on to WidthChange, CaretMoveCounters and
// VerticalPaint), the smaller size first.

#include "bench_support.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "platform/status_bar.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "text/text_cursor.h"
#include "text/sjis_offsets.h"
#include "text/text_store.h"
#include "platform/find_dialog.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <unistd.h>

// The program's images and icons, made available as its main() does (they
// live in a static library). Outside any namespace, as Qt requires.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

using kuvo::KuvoEdit;
using kuvo::TForm1;

constexpr qsizetype k10M = 10'000'000;
constexpr qsizetype k50M = 50'000'000;
constexpr qsizetype k200M = 200'000'000;
// Waiting for idle gives up after this long.
constexpr qint64 kIdleLimitMs = 30 * 60 * 1000;

double secondsOf(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall time, the measure, and the processor time the program used meanwhile:
// on a busy machine the second shows how much of the first was waiting for
// a processor.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    Stopwatch() { start(); }
    void start()
    {
        cpuStart = processCpuSeconds();
        wall.start();
    }
    double seconds() const { return secondsOf(wall); }
    double cpuSeconds() const { return processCpuSeconds() - cpuStart; }
};

// Stands in for the dialogs: the open dialog chooses `file`; a message box
// is recorded and answered No (the save question when a document typed in
// closes); the other dialogs are cancelled.
class Answers : public kuvo::Questions {
public:
    QString file;
    QStringList messages;

    int messageBox(const kuvo::MessageBoxRequest &request) override
    {
        messages << request.title + QStringLiteral(": ") + request.text;
        return kuvo::IDNO;
    }
    kuvo::FileDialogAnswer fileDialog(const kuvo::FileDialogRequest &request) override
    {
        return {!file.isEmpty(), file, request.filterIndex};
    }
    kuvo::FontDialogAnswer fontDialog(const kuvo::FontDialogRequest &request) override
    {
        return {false, request.font, request.color};
    }
    kuvo::ColorDialogAnswer colorDialog(const kuvo::ColorDialogRequest &request) override
    {
        return {false, request.color};
    }
    bool printDialog(QWidget *, QPrinter &) override { return false; }
    int showModal(QDialog &) override { return QDialog::Rejected; }
};

void processPosted()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The whole application, started once as the program starts, against a
// program folder of its own whose settings give the main window 1345x964
// (a document window then has an editor whose viewport is 800x600). Never
// destroyed: its windows must not outlive the application object.
Answers &application()
{
    static Answers *answers = [] {
        initResources();
        static QTemporaryDir folder;
        kuvo::setProgramFolder(folder.path());
        QFile settings(folder.filePath(QStringLiteral("SET.INI")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[WINDOW STATE]\r\nWIDTH=1345\r\nHEIGHT=964\r\n");
        settings.close();
        auto *a = new Answers;
        kuvo::setQuestions(a);
        kuvo::CreateForms();
        // Bounds mostly off the screen are not taken from the settings, and
        // the offscreen screen is 800x600.
        kuvo::Form2->resize(1345, 964);
        processPosted();
        return a;
    }();
    return *answers;
}

// The generated file of `bytes` bytes, written once per size.
QString bigFile(qsizetype bytes)
{
    static QTemporaryDir dir;
    static std::map<qsizetype, QString> paths;
    QString &path = paths[bytes];
    if (path.isEmpty()) {
        const QString name = dir.filePath(QStringLiteral("big-%1.txt").arg(bytes));
        if (kuvo::bench::writeJapaneseShiftJisFile(name, bytes))
            path = name;
    }
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The yardstick: bare decoding of the file's bytes, the fastest of three,
// in wall and processor time; measured once per size in this run
// (BM_LargeFile_Decode sets it when it runs first).
struct Yardstick {
    double seconds = 0;
    double cpuSeconds = 0;
    // glibc's iconv from CP932 to UTF-8 on the same bytes, the fastest of
    // three: the decoding a user can time with `iconv -f CP932 -t UTF-8`.
    double iconvSeconds = 0;
};

double timedIconv(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return 0;
    std::vector<char> out(std::size_t(bytes.size()) * 3 / 2 + 16);
    const Stopwatch watch;
    char *in = const_cast<char *>(bytes.constData());
    std::size_t inLeft = std::size_t(bytes.size());
    char *to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == std::size_t(-1)) {
        // An invalid or incomplete byte is passed over, as a decoder would.
        ++in;
        --inLeft;
    }
    const double seconds = watch.seconds();
    iconv_close(cd);
    benchmark::DoNotOptimize(out.data());
    return seconds;
}

std::map<qsizetype, Yardstick> &decodeTimes()
{
    static std::map<qsizetype, Yardstick> times;
    return times;
}

Yardstick timedDecode(const QByteArray &bytes)
{
    const Stopwatch watch;
    kuvo::sjis::DecodeReport decoded = kuvo::sjis::decodeReport(bytes);
    const Yardstick taken{watch.seconds(), watch.cpuSeconds()};
    benchmark::DoNotOptimize(decoded);
    return taken;
}

Yardstick decodeTime(qsizetype size)
{
    Yardstick &decode = decodeTimes()[size];
    if (decode.seconds <= 0) {
        const QByteArray bytes = readAll(bigFile(size));
        decode = {1e9, 1e9, 1e9};
        for (int i = 0; i < 3; ++i) {
            const Yardstick taken = timedDecode(bytes);
            decode = {std::min(decode.seconds, taken.seconds), std::min(decode.cpuSeconds, taken.cpuSeconds),
                      std::min(decode.iconvSeconds, timedIconv(bytes))};
        }
    }
    kuvo::releaseFreedMemory();
    return decode;
}

// The common preparation: the application running, the file there, the
// yardstick measured. False (and the benchmark skipped) when the file could
// not be made.
bool prepare(benchmark::State &state, QString &path, Yardstick &decode)
{
    application();
    path = bigFile(state.range(0));
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return false;
    }
    decode = decodeTime(state.range(0));
    state.SetLabel(QStringLiteral("%1 MB").arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1).toStdString());
    return true;
}

// File > 開く with path chosen in the dialog; the new document window, or
// null when none opened (a message asked is an error).
TForm1 *openThroughMenu(const QString &path)
{
    Answers &answers = application();
    answers.file = path;
    answers.messages.clear();
    kuvo::Form2->O1->trigger();
    answers.file.clear();
    TForm1 *window = kuvo::Form2->ActiveDocument();
    return window && window->FilePath == path ? window : nullptr;
}

bool opened(benchmark::State &state, TForm1 *window)
{
    if (!window) {
        state.SkipWithError("the file did not open");
        return false;
    }
    if (!application().messages.isEmpty()) {
        state.SkipWithError(("asked: " + application().messages.join(u'\n')).toStdString().c_str());
        return false;
    }
    return true;
}

bool busy(const KuvoEdit &editor)
{
    return editor.hasBackgroundWork() || !editor.isLayoutComplete();
}

// One pass of the event loop as the program's own loop makes it: waiting
// for an event while there is none, so that the program's threads have the
// processor the waiting would otherwise spin on. (A timer of its own wakes
// it, should the editor stay busy with nothing to do.)
void waitForEvents()
{
    static QTimer *wake = [] {
        auto *timer = new QTimer;
        timer->start(20);
        return timer;
    }();
    Q_UNUSED(wake);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Pumps the event loop until the editor is idle; false on giving up.
bool pumpUntilIdle(const KuvoEdit &editor)
{
    QElapsedTimer clock;
    clock.start();
    while (busy(editor)) {
        waitForEvents();
        if (clock.elapsed() > kIdleLimitMs)
            return false;
    }
    return true;
}

// Closes the window (a change is not saved) and hands its memory back, so
// that the next measurement starts from the same place.
void closeDocument(TForm1 *window)
{
    if (!window)
        return;
    window->close();
    processPosted();
    application().messages.clear();
    kuvo::releaseFreedMemory();
}

// An image larger than any editor's viewport: painting needs no allocation.
QImage &canvas()
{
    static QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paint(KuvoEdit &editor)
{
    editor.viewport()->render(&canvas());
}

// Wall and processor times summed over the iterations.
struct Totals {
    double seconds = 0;
    double cpuSeconds = 0;
    int count = 0;
    void add(double wall, double cpu)
    {
        seconds += wall;
        cpuSeconds += cpu;
        ++count;
    }
};

// The measure as the counters give it: mean seconds and their multiple of
// bare decoding; the same for processor time.
void report(benchmark::State &state, const Totals &totals, const Yardstick &decode)
{
    const double n = std::max(totals.count, 1);
    state.counters["seconds"] = totals.seconds / n;
    state.counters["ratio_to_decode"] = decode.seconds > 0 ? totals.seconds / n / decode.seconds : 0;
    state.counters["decode_s"] = decode.seconds;
    state.counters["iconv_s"] = decode.iconvSeconds;
    state.counters["ratio_to_iconv"] = decode.iconvSeconds > 0 ? totals.seconds / n / decode.iconvSeconds : 0;
    state.counters["cpu_s"] = totals.cpuSeconds / n;
    state.counters["cpu_ratio_to_decode"] = decode.cpuSeconds > 0 ? totals.cpuSeconds / n / decode.cpuSeconds : 0;
}

// The idle document of one size, kept between the benchmarks that need it.
struct IdleDocument {
    qsizetype size = 0;
    TForm1 *window = nullptr;
};

IdleDocument &idleDocument()
{
    static IdleDocument document;
    return document;
}

void dropIdleDocument()
{
    IdleDocument &idle = idleDocument();
    closeDocument(idle.window);
    idle = {};
}

// The idle document of the benchmark's size, opened and waited for now
// (outside the measurement) if it is not there; decode: what its file takes
// to decode. Null when the benchmark cannot run.
TForm1 *idleDocumentFor(benchmark::State &state, Yardstick &decode)
{
    QString path;
    if (!prepare(state, path, decode))
        return nullptr;
    IdleDocument &idle = idleDocument();
    if (idle.window && idle.size == state.range(0))
        return idle.window;
    dropIdleDocument();
    TForm1 *window = openThroughMenu(path);
    if (!opened(state, window))
        return nullptr;
    if (!pumpUntilIdle(*window->Editor)) {
        state.SkipWithError("never idle");
        closeDocument(window);
        return nullptr;
    }
    idle = {state.range(0), window};
    return window;
}

// ---- the benchmarks

void BM_LargeFile_Decode(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    const QByteArray bytes = readAll(path);
    Yardstick best{1e9, 1e9};
    Totals totals;
    for (auto _ : state) {
        const Yardstick taken = timedDecode(bytes);
        state.SetIterationTime(taken.seconds);
        totals.add(taken.seconds, taken.cpuSeconds);
        best = {std::min(best.seconds, taken.seconds), std::min(best.cpuSeconds, taken.cpuSeconds)};
    }
    // The yardstick of the benchmarks after this one: decoding as measured here.
    best.iconvSeconds = decode.iconvSeconds;
    decodeTimes()[state.range(0)] = best;
    report(state, totals, best);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Opening timed from the menu command until `until` (given the new window)
// has run; false when the open or `until` failed (the benchmark skipped).
template <typename Until>
bool timeOpening(benchmark::State &state, const QString &path, Totals &totals, Until until)
{
    dropIdleDocument();
    for (auto _ : state) {
        const Stopwatch watch;
        TForm1 *window = openThroughMenu(path);
        const bool done = window && until(*window);
        state.SetIterationTime(watch.seconds());
        totals.add(watch.seconds(), watch.cpuSeconds());
        const bool ok = opened(state, window);
        closeDocument(window);
        if (!ok)
            return false;
        if (!done) {
            state.SkipWithError("never idle");
            return false;
        }
    }
    return true;
}

void BM_LargeFile_FirstPaint(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    Totals totals;
    QSize shown;
    const bool measured = timeOpening(state, path, totals, [&shown](TForm1 &window) {
        paint(*window.Editor);
        shown = window.Editor->viewport()->size();
        return true;
    });
    if (!measured)
        return;
    report(state, totals, decode);
    state.counters["viewport_width"] = shown.width();
    state.counters["viewport_height"] = shown.height();
}

void BM_LargeFile_UntilIdle(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    Totals totals;
    if (timeOpening(state, path, totals, [](TForm1 &window) { return pumpUntilIdle(*window.Editor); }))
        report(state, totals, decode);
}

void BM_LargeFile_Memory(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    const double fileMB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double before = 0, idleRss = 0, peakRss = 0;
    for (auto _ : state) {
        dropIdleDocument();
        before = kuvo::bench::residentMegabytes();
        kuvo::bench::forgetPeakMemory();
        const Stopwatch watch;
        TForm1 *window = openThroughMenu(path);
        const bool idle = window && pumpUntilIdle(*window->Editor);
        state.SetIterationTime(watch.seconds());
        idleRss = kuvo::bench::residentMegabytes();
        peakRss = kuvo::bench::peakResidentMegabytes();
        if (!opened(state, window)) {
            closeDocument(window);
            return;
        }
        if (!idle) {
            state.SkipWithError("never idle");
            closeDocument(window);
            return;
        }
        // Idle, as the user has it: the next benchmarks of this size go on with it.
        idleDocument() = {state.range(0), window};
    }
    state.counters["rss_MB"] = idleRss;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_added_MB"] = idleRss - before;
    state.counters["file_MB"] = fileMB;
    state.counters["rss_per_file_size"] = idleRss / fileMB;
    state.counters["rss_added_per_file_size"] = (idleRss - before) / fileMB;
    // While the file went in (the bytes, the text and the document at once).
    state.counters["peak_MB"] = peakRss;
    state.counters["peak_per_file_size"] = peakRss / fileMB;
}

void BM_LargeFile_LongestStall(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    dropIdleDocument();
    Totals totals;
    double longestCall = 0, openSeconds = 0, idleSeconds = 0;
    qint64 stalls = 0, ticks = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TForm1 *window = openThroughMenu(path);
        openSeconds = secondsOf(clock);
        if (!opened(state, window)) {
            closeDocument(window);
            return;
        }
        // From here the event loop could answer the user: a tick every
        // millisecond, and the longest time between two.
        qint64 lastTick = clock.nsecsElapsed(), gap = 0, call = 0;
        stalls = ticks = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, now - lastTick);
            if (now - lastTick > 100'000'000)
                ++stalls;
            lastTick = now;
            ++ticks;
        });
        tick.start();
        const KuvoEdit &editor = *window->Editor;
        bool idle = true;
        while (busy(editor)) {
            const qint64 start = clock.nsecsElapsed();
            waitForEvents();
            call = std::max(call, clock.nsecsElapsed() - start);
            if (clock.elapsed() > kIdleLimitMs) {
                idle = false;
                break;
            }
        }
        // The time from the last tick to idle counts as a gap too.
        const qint64 end = clock.nsecsElapsed();
        gap = std::max(gap, end - lastTick);
        tick.stop();
        idleSeconds = double(end) / 1e9;
        longestCall = double(call) / 1e9;
        state.SetIterationTime(double(gap) / 1e9);
        // A gap is waiting for the user, not work: no processor time of its own.
        totals.add(double(gap) / 1e9, 0);
        closeDocument(window);
        if (!idle) {
            state.SkipWithError("never idle");
            return;
        }
    }
    report(state, totals, decode);
    state.counters.erase("cpu_s");
    state.counters.erase("cpu_ratio_to_decode");
    state.counters["longest_processEvents_s"] = longestCall;
    state.counters["stalls_over_100ms"] = double(stalls);
    state.counters["ticks"] = double(ticks);
    state.counters["open_s"] = openSeconds;
    state.counters["seconds_to_idle"] = idleSeconds;
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

void BM_LargeFile_KeyAfterOpen(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    dropIdleDocument();
    Totals totals;
    double openSeconds = 0, idleAfterKey = 0;
    bool loading = true;
    for (auto _ : state) {
        Stopwatch watch;
        TForm1 *window = openThroughMenu(path);
        openSeconds = watch.seconds();
        if (!opened(state, window)) {
            closeDocument(window);
            return;
        }
        KuvoEdit &editor = *window->Editor;
        loading = loading && busy(editor);
        watch.start();
        sendKey(&editor, Qt::Key_End, Qt::ControlModifier);
        sendKey(&editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        paint(editor);
        state.SetIterationTime(watch.seconds());
        totals.add(watch.seconds(), watch.cpuSeconds());
        // What the user then waits for: the rest going in behind the typing.
        const bool idle = pumpUntilIdle(editor);
        idleAfterKey = openSeconds + watch.seconds();
        // The character went in at the end (the file ends with a line break).
        const bool atEnd = editor.document()->lastBlock().text() == QStringLiteral("a");
        closeDocument(window);
        if (!atEnd || !idle) {
            state.SkipWithError(!idle ? "never idle" : "the typed character is not at the end");
            return;
        }
    }
    report(state, totals, decode);
    state.counters["open_s"] = openSeconds;
    state.counters["idle_after_key_s"] = idleAfterKey;
    state.counters["idle_after_key_to_iconv"] = idleAfterKey / decode.iconvSeconds;
    // 1: the loading still ran when the keys came, every time.
    state.counters["loading_at_key"] = loading ? 1 : 0;
}


// A change of the idle document (made by change(window, true), taken back by
// change(window, false) outside the measurement), timed until idle again;
// false when it could not be measured.
template <typename Change>
bool timeUntilIdleAgain(benchmark::State &state, Change change)
{
    Yardstick decode;
    TForm1 *window = idleDocumentFor(state, decode);
    if (!window)
        return false;
    KuvoEdit &editor = *window->Editor;
    Totals totals;
    for (auto _ : state) {
        const Stopwatch watch;
        change(*window, true);
        const bool idle = pumpUntilIdle(editor);
        state.SetIterationTime(watch.seconds());
        totals.add(watch.seconds(), watch.cpuSeconds());
        change(*window, false);
        if (!idle || !pumpUntilIdle(editor)) {
            state.SkipWithError("never idle");
            return false;
        }
    }
    report(state, totals, decode);
    return true;
}

// The idle document's window made 160 px narrower.
void BM_LargeFile_WidthChange(benchmark::State &state)
{
    int wideEditor = 0, narrowEditor = 0;
    const bool measured = timeUntilIdleAgain(state, [&](TForm1 &window, bool narrower) {
        KuvoEdit &editor = *window.Editor;
        const int before = editor.viewport()->width();
        if (narrower)
            wideEditor = before;
        window.resize(window.width() + (narrower ? -160 : 160), window.height());
        // The editor follows its window through the layout.
        const Stopwatch watch;
        while (editor.viewport()->width() == before && watch.seconds() < 5)
            QCoreApplication::processEvents();
        if (narrower)
            narrowEditor = editor.viewport()->width();
    });
    if (!measured)
        return;
    if (narrowEditor == wideEditor)
        state.SkipWithError("the editor kept its width");
    state.counters["viewport_width_from"] = wideEditor;
    state.counters["viewport_width_to"] = narrowEditor;
}

// The document's font two points larger, as the font command sets it for
// the whole text.
void BM_LargeFile_FontChange(benchmark::State &state)
{
    timeUntilIdleAgain(state, [](TForm1 &window, bool larger) {
        KuvoEdit &editor = *window.Editor;
        static QFont before;
        if (larger)
            before = editor.Font();
        QFont font = before;
        if (larger)
            font.setPointSizeF(before.pointSizeF() + 2);
        editor.SetFont(font);
    });
}

// Vertical writing switched on, as ツール → 縦書きにする does.
void BM_LargeFile_DirectionChange(benchmark::State &state)
{
    timeUntilIdleAgain(state, [](TForm1 &window, bool vertical) { window.Editor->SetVertical(vertical); });
}

// The status bar's caret line, as the user reads it.
QString shownLine()
{
    return kuvo::Form2->Status->Panels(kuvo::kPanelLine)->Text();
}

// Holds an arrow key for `moves` repeats from where the caret stands: each
// repeat sent to the editor and the event loop turned once, as between two
// repeats of a held key; the status bar must then show the caret's new
// line. The mean seconds per repeat, or -1 when a line shown was wrong.
double holdArrow(KuvoEdit &editor, int key, int moves, Totals &totals)
{
    const int step = key == Qt::Key_Up ? -1 : 1;
    int line = shownLine().toInt();
    Stopwatch watch;
    for (int i = 0; i < moves; ++i) {
        sendKey(&editor, key, Qt::NoModifier);
        QCoreApplication::processEvents();
        line += step;
        if (shownLine().toInt() != line)
            return -1;
    }
    totals.add(watch.seconds() / moves, watch.cpuSeconds() / moves);
    return totals.seconds / totals.count;
}

// The caret moved through the idle document by the keys, the column and
// line panels following each move: Ctrl+End until the panels show the last
// line, then an arrow key held for kMoves lines up from the end, the
// measure (per repeat); the same held down from the start for comparison
// ("end_to_start" near 1: a move at the end of the file costs what one at
// its start does). "caret_pos_us", KuvoEdit::CaretPos alone at the end.
void BM_LargeFile_CaretMoveCounters(benchmark::State &state)
{
    Yardstick decode;
    TForm1 *window = idleDocumentFor(state, decode);
    if (!window)
        return;
    KuvoEdit &editor = *window->Editor;
    editor.setFocus();
    constexpr int kMoves = 200;
    Totals atEnd, atStart, ctrlEnd;
    double caretPos = 0;
    for (auto _ : state) {
        Stopwatch watch;
        sendKey(&editor, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QString last = QString::number(editor.lineCount() - 1);
        if (shownLine() != last) {
            state.SkipWithError(("after Ctrl+End the line shown is " + shownLine() + " not " + last).toStdString().c_str());
            return;
        }
        ctrlEnd.add(watch.seconds(), watch.cpuSeconds());
        if (holdArrow(editor, Qt::Key_Up, kMoves, atEnd) < 0) {
            state.SkipWithError("a line shown did not follow the caret");
            return;
        }
        state.SetIterationTime(atEnd.seconds / atEnd.count);
        watch.start();
        for (int i = 0; i < kMoves; ++i)
            benchmark::DoNotOptimize(editor.CaretPos());
        caretPos = watch.seconds() / kMoves;
        sendKey(&editor, Qt::Key_Home, Qt::ControlModifier);
        QCoreApplication::processEvents();
        if (holdArrow(editor, Qt::Key_Down, kMoves, atStart) < 0) {
            state.SkipWithError("a line shown did not follow the caret");
            return;
        }
    }
    report(state, atEnd, decode);
    state.counters["move_us"] = atEnd.seconds / atEnd.count * 1e6;
    state.counters["move_cpu_us"] = atEnd.cpuSeconds / atEnd.count * 1e6;
    state.counters["start_move_us"] = atStart.seconds / atStart.count * 1e6;
    state.counters["end_to_start"] = atStart.seconds > 0 ? (atEnd.seconds / atEnd.count) / (atStart.seconds / atStart.count) : 0;
    state.counters["ctrl_end_ms"] = ctrlEnd.seconds / ctrlEnd.count * 1e3;
    state.counters["caret_pos_us"] = caretPos * 1e6;
    state.counters["lines"] = editor.lineCount();
}

void BM_LargeFile_VerticalPaint(benchmark::State &state)
{
    Yardstick decode;
    TForm1 *window = idleDocumentFor(state, decode);
    if (!window)
        return;
    KuvoEdit &editor = *window->Editor;
    constexpr int kRepaints = 50;
    // Per writing direction (0 horizontal, 1 vertical): the first paint
    // after the switch (its paragraphs laid out then) and a repaint of the
    // same screen, the mean of kRepaints.
    Totals first[2], again[2];
    // The characters each writing shows on the screen: a screen of columns
    // may hold more or less text than one of lines.
    double shown[2] = {1, 1};
    for (auto _ : state) {
        for (int vertical : {0, 1}) {
            editor.SetVertical(vertical != 0);
            Stopwatch watch;
            paint(editor);
            first[vertical].add(watch.seconds(), watch.cpuSeconds());
            const QSize size = editor.viewport()->size();
            const int from = editor.lineStartPosition(editor.firstVisibleLine());
            const int to = editor.positionAt(vertical ? QPoint(0, size.height() - 1)
                                                      : QPoint(size.width() - 1, size.height() - 1));
            shown[vertical] = std::max(to - from, 1);
            watch.start();
            for (int i = 0; i < kRepaints; ++i)
                paint(editor);
            again[vertical].add(watch.seconds() / kRepaints, watch.cpuSeconds() / kRepaints);
        }
        state.SetIterationTime(again[1].seconds / again[1].count);
    }
    editor.SetVertical(false);
    // The last benchmark of this size: the document goes.
    dropIdleDocument();
    report(state, again[1], decode);
    const double n = std::max(again[0].count, 1);
    state.counters["horizontal_s"] = again[0].seconds / n;
    state.counters["vertical_s"] = again[1].seconds / n;
    state.counters["vertical_to_horizontal"] = again[0].seconds > 0 ? again[1].seconds / again[0].seconds : 0;
    state.counters["horizontal_characters"] = shown[0];
    state.counters["vertical_characters"] = shown[1];
    state.counters["vertical_to_horizontal_per_character"] =
        again[0].seconds > 0 ? (again[1].seconds / shown[1]) / (again[0].seconds / shown[0]) : 0;
    state.counters["first_horizontal_s"] = first[0].seconds / n;
    state.counters["first_vertical_s"] = first[1].seconds / n;
    state.counters["first_vertical_to_horizontal"] = first[0].seconds > 0 ? first[1].seconds / first[0].seconds : 0;
}

// The generated file of `bytes` bytes in another encoding, written once.
QString bigFileIn(qsizetype bytes, kuvo::TextEncoding encoding)
{
    static std::map<std::pair<qsizetype, kuvo::TextEncoding>, QString> paths;
    QString &path = paths[{bytes, encoding}];
    const QString shiftJis = bigFile(bytes);
    if (path.isEmpty() && !shiftJis.isEmpty()) {
        const QString text = kuvo::normalizeLineBreaks(kuvo::sjis::decode(readAll(shiftJis)));
        const QString name = QString(shiftJis).replace(QStringLiteral(".txt"),
                                                       u'-' + kuvo::encodingName(encoding) + QStringLiteral(".txt"));
        QFile file(name);
        const QByteArray bytesIn = kuvo::encodeText(text, {encoding, kuvo::LineEnd::CrLf}).bytes;
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytesIn) == bytesIn.size())
            path = name;
    }
    kuvo::releaseFreedMemory();
    return path;
}

// Decoding a file's text and taking it in a slice at a time, as opening it
// does, into QTextDocument (what the editor's view holds) or into a
// TextStore: the time against bare decoding and the memory the text then
// takes, beside the program's own. range(1): 0 QTextDocument, 1 TextStore.
void BM_LargeFile_TextGoesIn(benchmark::State &state)
{
    QString path;
    Yardstick decode;
    if (!prepare(state, path, decode))
        return;
    dropIdleDocument();
    const bool intoStore = state.range(1) == 1;
    const QByteArray bytes = readAll(path);
    state.SetLabel(QStringLiteral("%1 MB into %2")
                       .arg(double(bytes.size()) / 1e6, 0, 'f', 1)
                       .arg(intoStore ? QStringLiteral("TextStore") : QStringLiteral("QTextDocument"))
                       .toStdString());
    const double fileMB = double(bytes.size()) / (1024.0 * 1024.0);
    Totals totals;
    double added = 0;
    for (auto _ : state) {
        kuvo::releaseFreedMemory();
        const double before = kuvo::bench::residentMegabytes();
        const Stopwatch watch;
        QString text = kuvo::normalizeLineBreaks(kuvo::decodeText(bytes).text);
        auto store = std::make_unique<kuvo::TextStore>();
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        QTextCursor end(document.get());
        if (intoStore)
            store->reserve(text.size());
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype lineBreak = text.indexOf(u'\n', at + kuvo::KuvoTextView::kAppendSlice);
            const qsizetype to = lineBreak < 0 ? text.size() : lineBreak + 1;
            if (intoStore)
                store->appendUnrecorded(QStringView(text).sliced(at, to - at), 0);
            else
                end.insertText(QString::fromRawData(text.constData() + at, to - at));
            at = to;
        }
        text = QString();
        const double seconds = watch.seconds();
        totals.add(seconds, watch.cpuSeconds());
        state.SetIterationTime(seconds);
        kuvo::releaseFreedMemory();
        added = kuvo::bench::residentMegabytes() - before;
        benchmark::DoNotOptimize(store->characterCount() + document->characterCount());
    }
    report(state, totals, decode);
    state.counters["rss_added_MB"] = added;
    state.counters["rss_added_per_file_size"] = added / fileMB;
}

// A font chosen for a formatted document (one character with a font of its
// own is enough: the font is then merged into every character, the shown
// ones at once, the rest in the background), and a key typed right after
// it while the merge still runs: the key until it is painted, which has to
// finish the merge first. set_font_s: the longest the font command took.
void BM_LargeFile_KeyDuringMerge(benchmark::State &state)
{
    Yardstick decode;
    TForm1 *window = idleDocumentFor(state, decode);
    if (!window)
        return;
    KuvoEdit &editor = *window->Editor;
    {
        kuvo::TextCursor start(editor.document());
        QTextCharFormat bold;
        bold.setFont(editor.Font(), QTextCharFormat::FontPropertiesAll);
        bold.setFontWeight(QFont::Bold);
        start.insertText(QStringLiteral("x"), bold);
    }
    QFont fonts[2] = {editor.Font(), editor.Font()};
    fonts[1].setPointSizeF(fonts[0].pointSizeF() + 2);
    Totals totals;
    double setFontSeconds = 0;
    bool merging = true;
    int turn = 0;
    for (auto _ : state) {
        Stopwatch watch;
        editor.SetFont(fonts[++turn % 2]);
        setFontSeconds = std::max(setFontSeconds, watch.seconds());
        merging = merging && editor.hasBackgroundWork();
        watch.start();
        sendKey(&editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        paint(editor);
        state.SetIterationTime(watch.seconds());
        totals.add(watch.seconds(), watch.cpuSeconds());
        if (!pumpUntilIdle(editor)) {
            state.SkipWithError("never idle");
            return;
        }
    }
    // The document was typed in: the next benchmark opens its own.
    dropIdleDocument();
    report(state, totals, decode);
    state.counters["set_font_s"] = setFontSeconds;
    // 1: the merge still ran when the key came, every time.
    state.counters["merging_at_key"] = merging ? 1 : 0;
}

// The word the find benchmark looks for, only on the last line of its file.
const QString kFindWord = QStringLiteral("目印の単語");

// The generated file of `bytes` bytes with kFindWord as a line of its own
// after it, written once per size.
QString bigFileEndingInWord(qsizetype bytes)
{
    static std::map<qsizetype, QString> paths;
    QString &path = paths[bytes];
    const QString plain = bigFile(bytes);
    if (path.isEmpty() && !plain.isEmpty()) {
        const QString name = QString(plain).replace(QStringLiteral(".txt"), QStringLiteral("-word.txt"));
        QFile::remove(name);
        QFile file(name);
        if (QFile::copy(plain, name) && file.open(QIODevice::Append)
            && file.write(kuvo::sjis::encode(kFindWord + QStringLiteral("\r\n")).bytes) > 0)
            path = name;
    }
    return path;
}

// FindWhenLoaded: the text is all in but the layout's idle pass still
// counts its lines, as when a person has typed Ctrl+F and a word after
// opening.
enum FindWhen { FindWhileLoading, FindWhenIdle, FindAfterTyping, FindWhenLoaded };

// The find dialog of window, shown as Ctrl+F shows it, holding kFindWord,
// with the caret at the start of the text (nothing selected: the search
// runs from the start).
void prepareFind(TForm1 &window)
{
    window.Button14Click();
    window.FindDialog1->SetFindText(kFindWord);
    window.FindDialog1->SetDown(true);
}

void BM_LargeFile_FindAtEnd(benchmark::State &state)
{
    Yardstick decode;
    QString unused;
    if (!prepare(state, unused, decode))
        return;
    const QString path = bigFileEndingInWord(state.range(0));
    const auto when = FindWhen(state.range(1));
    dropIdleDocument();
    TForm1 *window = nullptr;
    const int wordBytes = int(kuvo::sjis::byteLength(kFindWord));
    Totals totals;
    bool loading = true;
    for (auto _ : state) {
        if (!window) {
            window = openThroughMenu(path);
            if (!opened(state, window)) {
                closeDocument(window);
                return;
            }
            if (when == FindWhenLoaded) {
                while (window->Editor->isLoading())
                    waitForEvents();
            } else if (when != FindWhileLoading && !pumpUntilIdle(*window->Editor)) {
                state.SkipWithError("never idle");
                closeDocument(window);
                return;
            }
        }
        KuvoEdit &editor = *window->Editor;
        if (when == FindWhenIdle || when == FindAfterTyping)
            editor.SetSelStart(0);
        if (when == FindAfterTyping) {
            sendKey(&editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            paint(editor);
        }
        prepareFind(*window);
        loading = loading && busy(editor);
        const Stopwatch watch;
        // Return in the dialog's field presses its default button, 次を検索.
        sendKey(window->FindDialog1->Edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::processEvents();
        paint(editor);
        state.SetIterationTime(watch.seconds());
        totals.add(watch.seconds(), watch.cpuSeconds());
        const bool found = editor.SelLength() == wordBytes && editor.SelStart() == editor.TextLength() - wordBytes - 2
                           && application().messages.isEmpty();
        if (when == FindWhileLoading || when == FindWhenLoaded) {
            closeDocument(window);
            window = nullptr;
        }
        if (!found) {
            closeDocument(window);
            state.SkipWithError("the word at the end was not selected");
            return;
        }
    }
    closeDocument(window);
    report(state, totals, decode);
    // 1: the loading (or, once loaded, the counting) still ran when Return
    // came, every time.
    if (when == FindWhileLoading || when == FindWhenLoaded)
        state.counters["loading_at_key"] = loading ? 1 : 0;
}

void BM_LargeFile_OpenInEncoding(benchmark::State &state)
{
    QString shiftJis;
    Yardstick decode;
    if (!prepare(state, shiftJis, decode))
        return;
    dropIdleDocument();
    using kuvo::TextEncoding;
    const struct {
        TextEncoding encoding;
        std::string name;
        QString path;
    } forms[] = {
        {TextEncoding::ShiftJis, "sjis", shiftJis},
        {TextEncoding::Utf8, "utf8", bigFileIn(state.range(0), TextEncoding::Utf8)},
        {TextEncoding::EucJp, "eucjp", bigFileIn(state.range(0), TextEncoding::EucJp)},
    };
    for (const auto &form : forms) {
        if (form.path.isEmpty()) {
            state.SkipWithError("cannot write the file in another encoding");
            return;
        }
    }
    // Per form: until the first paint, and until idle.
    Totals firstPaint[3], untilIdle[3];
    for (auto _ : state) {
        double iteration = 0;
        for (int i = 0; i < 3; ++i) {
            const Stopwatch watch;
            TForm1 *window = openThroughMenu(forms[i].path);
            if (window)
                paint(*window->Editor);
            firstPaint[i].add(watch.seconds(), watch.cpuSeconds());
            const bool idle = window && pumpUntilIdle(*window->Editor);
            untilIdle[i].add(watch.seconds(), watch.cpuSeconds());
            iteration += watch.seconds();
            const bool ok = opened(state, window);
            const bool asWritten = ok && idle && window->Editor->FileFormat().encoding == forms[i].encoding;
            closeDocument(window);
            if (!asWritten) {
                if (ok)
                    state.SkipWithError("a form never became idle or opened in another encoding");
                return;
            }
        }
        state.SetIterationTime(iteration);
    }
    // Deciding each form's encoding alone, against decoding it.
    double detectToDecode = 0;
    for (const auto &form : forms) {
        const QByteArray bytes = readAll(form.path);
        const Stopwatch detecting;
        const TextEncoding detected = kuvo::detectEncoding(bytes);
        const double detectSeconds = detecting.seconds();
        const Stopwatch decoding;
        kuvo::DecodedText decoded = kuvo::decodeText(bytes, detected);
        const double decodeSeconds = decoding.seconds();
        benchmark::DoNotOptimize(decoded);
        detectToDecode = std::max(detectToDecode, detectSeconds / decodeSeconds);
    }
    kuvo::releaseFreedMemory();
    for (int i = 0; i < 3; ++i) {
        const std::string &name = forms[i].name;
        state.counters[name + "_s"] = firstPaint[i].seconds / firstPaint[i].count;
        state.counters[name + "_idle_s"] = untilIdle[i].seconds / untilIdle[i].count;
        if (i == 0)
            continue;
        state.counters[name + "_to_sjis"] = firstPaint[i].seconds / firstPaint[0].seconds;
        state.counters[name + "_idle_to_sjis"] = untilIdle[i].seconds / untilIdle[0].seconds;
        state.counters["cpu_" + name + "_to_sjis"] = firstPaint[i].cpuSeconds / firstPaint[0].cpuSeconds;
    }
    state.counters["detect_to_decode"] = detectToDecode;
}

// The benchmarks of one size, in the order they build on each other:
// Memory measures from a program with as little behind it as possible and
// leaves its idle document to WidthChange and VerticalPaint. `light`
// iterations for what takes about as long as a paint, `heavy` for what
// waits for idle.
void registerSize(qsizetype size, int light, int heavy)
{
    auto add = [&](const char *name, void (*function)(benchmark::State &), int times) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(size)
            ->Iterations(times)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("BM_LargeFile_Decode", BM_LargeFile_Decode, 3);
    add("BM_LargeFile_FirstPaint", BM_LargeFile_FirstPaint, light);
    add("BM_LargeFile_Memory", BM_LargeFile_Memory, 1);
    add("BM_LargeFile_WidthChange", BM_LargeFile_WidthChange, heavy);
    add("BM_LargeFile_FontChange", BM_LargeFile_FontChange, heavy);
    add("BM_LargeFile_DirectionChange", BM_LargeFile_DirectionChange, heavy);
    add("BM_LargeFile_CaretMoveCounters", BM_LargeFile_CaretMoveCounters, light);
    add("BM_LargeFile_VerticalPaint", BM_LargeFile_VerticalPaint, light);
    add("BM_LargeFile_KeyDuringMerge", BM_LargeFile_KeyDuringMerge, light);
    add("BM_LargeFile_UntilIdle", BM_LargeFile_UntilIdle, heavy);
    add("BM_LargeFile_LongestStall", BM_LargeFile_LongestStall, 1);
    add("BM_LargeFile_KeyAfterOpen", BM_LargeFile_KeyAfterOpen, heavy);
    add("BM_LargeFile_OpenInEncoding", BM_LargeFile_OpenInEncoding, light);
    for (int when : {FindWhileLoading, FindWhenIdle, FindAfterTyping, FindWhenLoaded})
        benchmark::RegisterBenchmark("BM_LargeFile_FindAtEnd", BM_LargeFile_FindAtEnd)
            ->Args({size, when})
            ->Iterations(light)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (int intoStore : {0, 1})
        benchmark::RegisterBenchmark("BM_LargeFile_TextGoesIn", BM_LargeFile_TextGoesIn)
            ->Args({size, intoStore})
            ->Iterations(light)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] const bool registered = [] {
    registerSize(k10M, 3, 3);
    registerSize(k50M, 3, 1);
    // Minutes per benchmark and gigabytes of memory: only when asked for.
    if (qEnvironmentVariableIntValue("KUVO_BENCH_200MB") != 0)
        registerSize(k200M, 1, 1);
    return true;
}();

} // namespace
