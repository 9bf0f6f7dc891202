// Shift-JIS codec throughput on a 10 MB Japanese text, next to glibc's iconv
// converting the same bytes into preallocated buffers (the bare limit).
// All figures count Shift-JIS bytes, so decode and encode rates compare directly.

#include "platform/sjis.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The least size of the generated text; the last run and line end may pass it by a few bytes.
constexpr qsizetype kTargetBytes = 10 * 1024 * 1024;

// Deterministic Shift-JIS text: lines of kanji, hiragana, katakana, ASCII words,
// half-width katakana and punctuation, ended by CR LF.
QByteArray makeSjisText()
{
    std::uint32_t state = 0x4B55564F;
    // The fixed start value and the 32-bit wraparound give the same sequence on each run. The low
    // eight bits are dropped because in a generator of this kind, modulo a power of two, they
    // repeat after short periods.
    auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    // Trail bytes run from 0x40 to 0xFC without 0x7F, which makes 188 values. Those from 0x7F up
    // are moved by one: 0x7E stays, 0x7F becomes 0x80 and 0xFB becomes 0xFC.
    auto trail = [&next]() {
        const std::uint32_t t = 0x40 + next(188);
        return char(t >= 0x7F ? t + 1 : t);
    };

    QByteArray out;
    out.reserve(kTargetBytes + 256);
    qsizetype lineStart = 0;
    qsizetype lineLength = 30 + next(50);
    while (out.size() < kTargetBytes) {
        const std::uint32_t kind = next(100);
        const int run = 1 + int(next(6));
        for (int i = 0; i < run; ++i) {
            if (kind < 35) { // kanji, JIS level 1
                // Lead bytes 0x89 to 0x97 have a kanji at each trail byte; the level 1 rows at
                // either end, 0x88 and 0x98, are only partly kanji, so widening the range could
                // produce other or unassigned characters.
                out.append(char(0x89 + next(15)));
                out.append(trail());
            } else if (kind < 65) { // hiragana
                out.append(char(0x82));
                out.append(char(0x9F + next(0xF1 - 0x9F + 1)));
            } else if (kind < 75) { // katakana
                // The same gap at 0x7F applies here: 0x40 to 0x95 is drawn, and the shift below
                // makes the last one 0x96, the end of the katakana.
                const std::uint32_t t = 0x40 + next(0x96 - 0x40);
                out.append(char(0x83));
                out.append(char(t >= 0x7F ? t + 1 : t));
            } else if (kind < 87) { // ASCII word
                out.append(char('a' + next(26)));
            } else if (kind < 95) { // half-width katakana
                out.append(char(0xA6 + next(0xDD - 0xA6 + 1)));
            } else { // 、。「」 and spaces
                static const char punct[][2] = {{char(0x81), char(0x41)}, {char(0x81), char(0x42)},
                                                {char(0x81), char(0x75)}, {char(0x81), char(0x76)}};
                out.append(punct[next(4)], 2);
            }
        }
        if (kind >= 75 && kind < 87)
            out.append(' ');
        // Tested only between runs, so a line break can't split a two-byte character. Lengths are
        // in bytes, and a line may run past its drawn length of 30 to 79.
        if (out.size() - lineStart >= lineLength) {
            out.append("\r\n");
            lineStart = out.size();
            lineLength = 30 + next(50);
        }
    }
    return out;
}

// Built on the first call and kept. The benchmarks fetch it before their timed loops, so
// generating the text is not measured.
const QByteArray &sjisText()
{
    static const QByteArray bytes = makeSjisText();
    return bytes;
}

const QString &unicodeText()
{
    static const QString text = [] {
        const kuvo::sjis::DecodeReport r = kuvo::sjis::decodeReport(sjisText());
        // Stops the whole run, since the encode and byte-length benchmarks expect this text to
        // give back exactly as many bytes as sjisText() holds.
        if (r.invalidBytes != 0)
            std::abort(); // the generator must only write valid characters
        return r.text;
    }();
    return text;
}

// Owns one iconv descriptor and closes it on destruction; copying is deleted because two owners
// would close it twice. Check valid() before convert(), as opening fails where the system lacks
// the encoding.
class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return cd_ != iconv_t(-1); }
    // Bytes written, or -1 on failure.
    qsizetype convert(const void *in, size_t inSize, QByteArray &out)
    {
        // Puts the descriptor back in its initial state, so that each pass starts alike whatever
        // the previous one left.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = static_cast<char *>(const_cast<void *>(in));
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        // The input and output must both fit in this one call: a full output buffer is a failure
        // too, as are invalid or cut-off input. Other results count irreversible conversions and
        // are accepted.
        if (iconv(cd_, &inPtr, &inSize, &outPtr, &outLeft) == size_t(-1))
            return -1;
        return outPtr - out.data();
    }

private:
    iconv_t cd_;
};

void BM_DecodeKuvo(benchmark::State &state)
{
    const QByteArray &bytes = sjisText();
    for (auto _ : state) {
        // Allocating and freeing the string is part of the timed work, unlike in BM_DecodeIconv,
        // whose buffer is made before the loop.
        QString text = kuvo::sjis::decode(bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeKuvo)->Unit(benchmark::kMillisecond);

void BM_DecodeIconv(benchmark::State &state)
{
    const QByteArray &bytes = sjisText();
    // Naming the byte order keeps iconv from writing a byte-order mark, which would add to the
    // output.
    Iconv cd("UTF-16LE", "CP932");
    if (!cd.valid()) {
        state.SkipWithError("no CP932 in iconv");
        return;
    }
    // Enough for any input: a one-byte or two-byte character becomes a single UTF-16 unit, so at
    // most two bytes come out for each one read.
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    for (auto _ : state) {
        const qsizetype n = cd.convert(bytes.constData(), size_t(bytes.size()), out);
        if (n < 0) {
            state.SkipWithError("iconv failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeIconv)->Unit(benchmark::kMillisecond);

void BM_EncodeKuvo(benchmark::State &state)
{
    const QString &text = unicodeText();
    const qsizetype sjisBytes = sjisText().size();
    for (auto _ : state) {
        kuvo::sjis::EncodeResult r = kuvo::sjis::encode(text);
        benchmark::DoNotOptimize(r.bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * sjisBytes);
}
BENCHMARK(BM_EncodeKuvo)->Unit(benchmark::kMillisecond);

void BM_EncodeIconv(benchmark::State &state)
{
    const QString &text = unicodeText();
    const qsizetype sjisBytes = sjisText().size();
    Iconv cd("CP932", "UTF-16LE");
    if (!cd.valid()) {
        state.SkipWithError("no CP932 in iconv");
        return;
    }
    // A UTF-16 unit takes at most two bytes in CP932, so twice the unit count is enough.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (auto _ : state) {
        const qsizetype n = cd.convert(text.utf16(), size_t(text.size()) * 2, out);
        // Stricter than the decode check: besides -1, a result of any other length than the source
        // is refused.
        if (n != sjisBytes) {
            state.SkipWithError("iconv failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * sjisBytes);
}
BENCHMARK(BM_EncodeIconv)->Unit(benchmark::kMillisecond);

void BM_ByteLengthKuvo(benchmark::State &state)
{
    const QString &text = unicodeText();
    const qsizetype sjisBytes = sjisText().size();
    for (auto _ : state) {
        const qsizetype n = kuvo::sjis::byteLength(text);
        // Checked on each pass, so a wrong count is reported as an error instead of a rate.
        if (n != sjisBytes) {
            state.SkipWithError("byteLength disagrees with the source bytes");
            return;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * sjisBytes);
}
BENCHMARK(BM_ByteLengthKuvo)->Unit(benchmark::kMillisecond);

} // namespace
