// The Shift-JIS codec both ways. The input is decoded as bytes and, read as
// UTF-16LE units, encoded as text.
//
// Bytes: one U+FFFD per invalid byte and the reports agree with the text; the
// text encodes to as many bytes as it came from, equal up to the first
// invalid or recoded character; after one round the bytes are a fixed point
// (a second decode equals the first with U+FFFD as '?').
// Text: the lengths (byteLength, byteWidth, byteOffset, charIndex) agree with
// the bytes encode produces; every unencodable character is reported at its
// index and written as '?'; the bytes decode cleanly and encode back the same.

#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

namespace sjis = kuvo::sjis;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool isLowHalf(QStringView text, qsizetype i)
{
    return i > 0 && i < text.size() && text[i - 1].isHighSurrogate() && text[i].isLowSurrogate();
}

// byteOffset at every index, from byteWidth: a pair counts one byte (its '?'),
// and cutting a pair before its low half leaves a lone high surrogate, which
// counts one too.
QList<qsizetype> offsetsByWidth(QStringView text)
{
    QList<qsizetype> at(text.size() + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLowHalf(text, i))
            at[i + 1] = at[i]; // the pair's one byte is counted at its high half
        else if (text[i].isHighSurrogate() && isLowHalf(text, i + 1))
            at[i + 1] = at[i] + 1;
        else
            at[i + 1] = at[i] + sjis::byteWidth(text[i].unicode());
    }
    return at;
}

// charIndex gives the largest index, never a pair's low half, whose byteOffset
// is at most offset.
void checkCharIndex(QStringView text, const QList<qsizetype> &at, qsizetype offset)
{
    const qsizetype i = sjis::charIndex(text, offset);
    require(i >= 0 && i <= text.size() && !isLowHalf(text, i));
    require(i == 0 || at[i] <= offset);
    qsizetype next = i + 1;
    if (isLowHalf(text, next))
        ++next;
    require(i == text.size() || at[next] > offset);
}

// byteOffset and charIndex at a few indices spread over the text (each call
// walks the text, so not at every index).
void checkOffsets(QStringView text)
{
    const qsizetype n = text.size();
    const QList<qsizetype> at = offsetsByWidth(text);
    require(sjis::byteLength(text) == at[n]);
    require(sjis::byteOffset(text, n + 5) == at[n]);
    require(sjis::byteOffset(text, -1) == 0);
    require(sjis::charIndex(text, at[n] + 7) == n);
    require(sjis::charIndex(text, -3) == 0);
    for (int j = 1; j <= 3; ++j) {
        const qsizetype i = n * j / 4;
        require(sjis::byteOffset(text, i) == at[i]);
        checkCharIndex(text, at, at[i]);
        checkCharIndex(text, at, at[i] + 1); // inside a double-byte character, perhaps
    }
}

void checkBytes(QByteArrayView bytes)
{
    const sjis::DecodeReport r = sjis::decodeReport(bytes);
    require(sjis::decode(bytes) == r.text);
    require(r.text.size() <= bytes.size());
    require(r.text.count(QChar(0xFFFD)) == r.invalidBytes);
    require((r.invalidBytes == 0) == (r.firstInvalidOffset < 0));
    require((r.recodedChars == 0) == (r.firstRecodedOffset < 0));
    require(r.firstInvalidOffset < bytes.size() && r.firstRecodedOffset < bytes.size());
    require(sjis::byteLength(r.text) == bytes.size());
    checkOffsets(r.text);

    const sjis::EncodeResult e = sjis::encode(r.text);
    require(e.bytes.size() == bytes.size());
    require(e.unencodable.size() == r.invalidBytes);
    qsizetype firstChange = -1;
    if (r.firstInvalidOffset >= 0)
        firstChange = r.firstInvalidOffset;
    if (r.firstRecodedOffset >= 0 && (firstChange < 0 || r.firstRecodedOffset < firstChange))
        firstChange = r.firstRecodedOffset;
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), e.bytes.begin()).first;
    require(mismatch - bytes.begin() == (firstChange < 0 ? bytes.size() : firstChange));

    // Stable after one round.
    const sjis::DecodeReport again = sjis::decodeReport(e.bytes);
    require(again.invalidBytes == 0 && again.recodedChars == 0);
    QString expected = r.text;
    expected.replace(QChar(0xFFFD), u'?');
    require(again.text == expected);
    require(sjis::encode(again.text).bytes == e.bytes);
}

void checkText(QStringView text)
{
    const sjis::EncodeResult e = sjis::encode(text);
    require(e.bytes.size() == sjis::byteLength(text));
    checkOffsets(text);

    qsizetype widths = 0; // bytes of the characters so far
    qsizetype pairs = 0;
    qsizetype next = 0; // next unencodable report expected
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        const qsizetype at = i;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
            ++pairs;
        }
        if (next < e.unencodable.size() && e.unencodable[next].index == at) {
            require(e.unencodable[next].codePoint == cp && sjis::byteWidth(cp) == 1);
            require(e.bytes[widths] == '?');
            ++next;
        }
        widths += sjis::byteWidth(cp);
    }
    require(next == e.unencodable.size()); // all reports in order, each at a character
    require(widths == e.bytes.size());

    const sjis::DecodeReport d = sjis::decodeReport(e.bytes);
    require(d.invalidBytes == 0 && d.recodedChars == 0);
    require(d.text.size() == text.size() - pairs); // a pair becomes one '?'
    require(sjis::encode(d.text).bytes == e.bytes);
    require(sjis::encode(d.text).ok());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkBytes(QByteArrayView(data, qsizetype(size)));
    // Any UTF-16, lone surrogates included; copied, so the units are aligned.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::copy_n(data, size / 2 * 2, reinterpret_cast<std::uint8_t *>(text.data()));
    checkText(text);
    return 0;
}
