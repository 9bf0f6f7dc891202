// Reading the settings the main window reads at start, from a SET.INI of a
// given size. A damaged or grown file must not make start-up wait: the file
// is read once for all the keys, and its bulk is only passed over, unless it
// lies inside a section the program reads (then each key asked for passes
// that section once).
//
//   BM_SettingsAtStart/<bytes>/<bulk in a read section: 0 or 1>

#include "platform/ini_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct Key {
    const char *section;
    const char *key;
};

const Key kStartKeys[] = {
    {"WINDOW STATE", "LEFT"}, {"WINDOW STATE", "TOP"}, {"WINDOW STATE", "HEIGHT"},
    {"WINDOW STATE", "WIDTH"}, {"WINDOW STATE", "WINDOWSTATE"}, {"WINDOW", "TOOLBAR"},
    {"WINDOW", "STATUSBAR"}, {"WINDOW", "EXPLORER"}, {"WINDOW", "JISHO"},
    {"JISHO FILE", "URL"}, {"Wall", "URL"}, {"BOOT FONT", "COLOR"}, {"BOOT FONT", "SIZE"},
    {"EXPLORER SET", "FontL"}, {"EXPLORER SET", "Color"}, {"JISHO SET", "FontL"},
    {"JISHO SET", "Color"},
};

QByteArray settingsOf(qint64 bytes, bool bulkInReadSection)
{
    QByteArray out = "[WINDOW STATE]\r\nLEFT=10\r\nTOP=10\r\nWIDTH=900\r\nHEIGHT=600\r\n"
                     "[BOOT FONT]\r\nSIZE=2\r\n";
    out += bulkInReadSection ? "[WINDOW]\r\n" : "[BULK]\r\n";
    for (qint64 i = 0; out.size() < bytes; ++i)
        out += "key" + QByteArray::number(i) + "=" + QByteArray(10 + i % 50, 'x') + "\r\n";
    return out;
}

void setModified(const QString &path, qint64 secondsAgo)
{
    const qint64 at = QDateTime::currentSecsSinceEpoch() - secondsAgo;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(at), 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void BM_SettingsAtStart(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SET.INI"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(settingsOf(state.range(0), state.range(1))) < 0) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    file.close();
    const kuvo::IniFile ini(path);
    qint64 age = 3600;
    for (auto _ : state) {
        state.PauseTiming();
        setModified(path, age--); // another file to the reader: read anew
        state.ResumeTiming();
        for (const Key &k : kStartKeys)
            benchmark::DoNotOptimize(ini.ReadString(QString::fromLatin1(k.section), QString::fromLatin1(k.key),
                                                    QStringLiteral("100")));
    }
    state.counters["file_MB"] = double(state.range(0)) / 1e6;
}

BENCHMARK(BM_SettingsAtStart)
    ->Args({1000, 0})
    ->Args({72000000, 0})
    ->Args({72000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
