// Find in files as ファイル → ファイルから検索 runs it (files/find_in_files.h,
// its worker threads, each file read in its own encoding), over a folder of
// 2,000 generated Japanese text files, 100 MB in all, a third each in
// Shift-JIS, UTF-8 and EUC-JP, in 20 subfolders; beside it, in the same run,
// `grep -r -F` over the same texts stored as UTF-8. A word stands on one
// line of every 20th file; both must find the same 100 lines.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/kuvo_bench --benchmark_filter=BM_FindInFiles

#include "bench_support.h"
#include "files/find_in_files.h"
#include "platform/text_encoding.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const QString kWord = QStringLiteral("目印の単語");
constexpr int kFiles = 2000;
constexpr int kFolders = 20;
constexpr qsizetype kFileBytes = 50 * 1000; // in the file's own encoding: 100 MB in all
constexpr int kPlantedEvery = 20;

struct Corpus {
    QTemporaryDir dir;
    QString mixed, utf8;
    qint64 mixedBytes = 0, utf8Bytes = 0;
    bool ok = false;
};

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

const Corpus &corpus()
{
    static Corpus *c = [] {
        auto *c = new Corpus;
        c->mixed = c->dir.filePath(QStringLiteral("mixed"));
        c->utf8 = c->dir.filePath(QStringLiteral("utf8"));
        kuvo::bench::JapaneseLines lines;
        const kuvo::TextEncoding encodings[] = {kuvo::TextEncoding::ShiftJis, kuvo::TextEncoding::Utf8,
                                                kuvo::TextEncoding::EucJp};
        c->ok = c->dir.isValid();
        for (int i = 0; i < kFiles && c->ok; ++i) {
            const kuvo::TextFormat format{encodings[i % 3],
                                          i % 3 == 0 ? kuvo::LineEnd::CrLf : kuvo::LineEnd::Lf};
            // Lines until the file takes its size in its own encoding (EUC-JP
            // counted as Shift-JIS: only its half-width kana take a byte more).
            QString text;
            for (qsizetype bytes = 0; bytes < kFileBytes;) {
                const QString line = lines.next();
                bytes += (format.encoding == kuvo::TextEncoding::Utf8 ? line.toUtf8().size()
                                                                      : kuvo::sjis::byteLength(line))
                         + 1;
                text += line + u'\n';
            }
            if (i % kPlantedEvery == 0) {
                const qsizetype at = text.indexOf(u'\n', text.size() / 2) + 1;
                text.insert(at, QStringLiteral("ここに") + kWord + QStringLiteral("がある\n"));
            }
            const QString name = QStringLiteral("/d%1/f%2.txt").arg(i % kFolders, 2, 10, QChar(u'0')).arg(i, 4, 10, QChar(u'0'));
            QDir().mkpath(QFileInfo(c->mixed + name).path());
            QDir().mkpath(QFileInfo(c->utf8 + name).path());
            const QByteArray own = kuvo::encodeText(text, format).bytes;
            const QByteArray utf8 = kuvo::encodeText(text, {kuvo::TextEncoding::Utf8, format.lineEnd}).bytes;
            c->ok = write(c->mixed + name, own) && write(c->utf8 + name, utf8);
            c->mixedBytes += own.size();
            c->utf8Bytes += utf8.size();
        }
        return c;
    }();
    return *c;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// grep as a user runs it, its lines read back: how many it found.
qsizetype grepLines(const QString &folder)
{
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-F"), QStringLiteral("-n"), kWord, folder});
    grep.waitForFinished(-1);
    return grep.readAllStandardOutput().count('\n');
}

qsizetype findInFiles(const QString &folder, const kuvo::SearchOptions &options)
{
    kuvo::FindInFilesRequest request;
    request.folder = folder;
    request.patterns = QStringLiteral("*.txt");
    request.text = kWord;
    request.options = options;
    const std::atomic_bool cancel = false;
    return kuvo::findInFiles(request, {}, cancel).hits;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration times the search and grep one after the other, both on
// warm files; the reported time is the search's, x_grep its median over
// grep's median.
void BM_FindInFiles(benchmark::State &state, kuvo::SearchOptions options)
{
    const Corpus &c = corpus();
    if (!c.ok) {
        state.SkipWithError("the files could not be made");
        return;
    }
    const qsizetype expected = kFiles / kPlantedEvery;
    // Warm: both read from the page cache, as a second search does.
    if (findInFiles(c.mixed, options) != expected || grepLines(c.utf8) != expected) {
        state.SkipWithError("a search did not find every planted word");
        return;
    }
    std::vector<double> ours, grep;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const qsizetype found = findInFiles(c.mixed, options);
        ours.push_back(seconds(std::chrono::steady_clock::now() - start));
        state.SetIterationTime(ours.back());
        start = std::chrono::steady_clock::now();
        const qsizetype grepFound = grepLines(c.utf8);
        grep.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (found != expected || grepFound != expected)
            state.SkipWithError("a search did not find every planted word");
    }
    state.counters["files"] = kFiles;
    state.counters["MB"] = double(c.mixedBytes) / 1e6;
    state.counters["utf8_MB"] = double(c.utf8Bytes) / 1e6;
    state.counters["ours_ms"] = median(ours) * 1e3;
    state.counters["grep_ms"] = median(grep) * 1e3;
    state.counters["x_grep"] = median(ours) / median(grep);
}

kuvo::SearchOptions caseSensitive()
{
    kuvo::SearchOptions o;
    o.matchCase = true;
    return o;
}

kuvo::SearchOptions widthAndKana()
{
    kuvo::SearchOptions o;
    o.ignoreWidth = true;
    o.ignoreKana = true;
    return o;
}

} // namespace

// As grep -F matches: letters' case significant.
BENCHMARK_CAPTURE(BM_FindInFiles, MatchCase, caseSensitive())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The dialog's defaults: case ignored.
BENCHMARK_CAPTURE(BM_FindInFiles, Default, kuvo::SearchOptions())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Full and half width alike, hiragana and katakana alike.
BENCHMARK_CAPTURE(BM_FindInFiles, WidthAndKana, widthAndKana())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
