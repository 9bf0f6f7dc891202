#include "text/sjis_offsets.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace kuvo {

char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

namespace {

// In Shift-JIS '\n' is the single byte 0x0A; in the text model it is CR LF.
constexpr qsizetype kExtraBytesPerBreak = 1;
constexpr qsizetype kBreakBytes = 2;

struct Position {
    qsizetype index; // into the text
    qsizetype bytes; // byte offset of index
};

// From a known position, the largest position whose byte offset is <= target.
// Works a line at a time so that the codec's table loops do the counting.
Position advanceTo(QStringView text, Position from, qsizetype target)
{
    const qsizetype n = text.size();
    qsizetype i = from.index;
    qsizetype bytes = from.bytes;
    while (i < n && bytes < target) {
        qsizetype lineEnd = text.indexOf(u'\n', i);
        if (lineEnd < 0)
            lineEnd = n;
        const QStringView line = text.sliced(i, lineEnd - i);
        const qsizetype lineBytes = sjis::byteLength(line);
        if (bytes + lineBytes >= target) {
            const qsizetype k = sjis::charIndex(line, target - bytes);
            return {i + k, bytes + sjis::byteOffset(line, k)};
        }
        bytes += lineBytes;
        i = lineEnd;
        if (i < n) {
            if (bytes + kBreakBytes > target)
                return {i, bytes};
            bytes += kBreakBytes;
            ++i;
        }
    }
    return {i, bytes};
}

char32_t codePointBefore(QStringView text, qsizetype i)
{
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

bool isWordCharacter(char32_t cp)
{
    return cp == U'_' || QChar::isLetterOrNumber(cp);
}

bool isWholeWord(QStringView text, qsizetype at, qsizetype length)
{
    if (at > 0 && isWordCharacter(codePointBefore(text, at)))
        return false;
    const qsizetype end = at + length;
    return end >= text.size() || !isWordCharacter(codePointAt(text, end));
}

} // namespace

qsizetype textByteLength(QStringView text)
{
    return sjis::byteLength(text) + kExtraBytesPerBreak * text.count(u'\n');
}

qsizetype textByteOffset(QStringView text, qsizetype charIndex)
{
    return textByteLength(text.first(std::clamp<qsizetype>(charIndex, 0, text.size())));
}

qsizetype textCharIndex(QStringView text, qsizetype byteOffset)
{
    if (byteOffset <= 0)
        return 0;
    return advanceTo(text, {0, 0}, byteOffset).index;
}

QString textWithCrLf(QStringView text)
{
    QString s = text.toString();
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

QString normalizeLineBreaks(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            *o++ = u'\n';
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            *o++ = c;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QString normalizeLineBreaks(QString &&text)
{
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return std::move(text);
    QChar *const d = text.data();
    const qsizetype n = text.size();
    // What follows each CR moves down over the LF it drops; the text read
    // (from i on) is never written before it is read.
    qsizetype out = cr;
    for (qsizetype i = cr; i < n;) {
        d[out++] = u'\n';
        i += i + 1 < n && d[i + 1] == u'\n' ? 2 : 1;
        cr = text.indexOf(u'\r', i);
        const qsizetype end = cr < 0 ? n : cr;
        std::memmove(d + out, d + i, std::size_t(end - i) * sizeof(QChar));
        out += end - i;
        i = end;
    }
    text.truncate(out);
    return std::move(text);
}

int textLineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype lines = text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1);
    return int(std::min<qsizetype>(lines, INT_MAX));
}

// Qt's search for a short needle hashes every character; scanning (with
// vector instructions) for the needle's character likeliest to be rare, the
// highest code (kanji before kana, kana before ASCII), and comparing the
// needle around each is several times faster on prose.
qsizetype indexOfExactly(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty())
        return -1;
    const qsizetype rare = std::max_element(needle.begin(), needle.end()) - needle.begin();
    const qsizetype last = text.size() - needle.size() + rare; // the rare character's last place
    for (qsizetype at = text.indexOf(needle[rare], from + rare); at >= 0 && at <= last;
         at = text.indexOf(needle[rare], at + 1)) {
        if (text.sliced(at - rare, needle.size()) == needle)
            return at - rare;
    }
    return -1;
}

qsizetype findInRange(QStringView text, QStringView what, qsizetype from, qsizetype to, bool matchCase,
                      bool wholeWord)
{
    const QString needle = normalizeLineBreaks(what);
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (needle.isEmpty() || from >= to)
        return -1;
    const QStringView range = text.first(to);
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype searchFrom = from;;) {
        const qsizetype hit = matchCase ? indexOfExactly(range, needle, searchFrom) : range.indexOf(needle, searchFrom, cs);
        if (hit < 0)
            return -1;
        if (!wholeWord || isWholeWord(text, hit, needle.size()))
            return hit;
        searchFrom = hit + 1;
    }
}

qsizetype findInPieces(const std::function<QStringView(qsizetype, qsizetype, QString &)> &read, qsizetype size,
                       QStringView what, qsizetype from, qsizetype to, bool matchCase, bool wholeWord)
{
    const QString needle = normalizeLineBreaks(what);
    from = std::clamp<qsizetype>(from, 0, size);
    to = std::clamp<qsizetype>(to, from, size);
    if (needle.isEmpty() || from >= to)
        return -1;
    // Small enough to stay in the cache and off the system's allocator; a
    // piece overlaps the next by the needle, and takes two characters more
    // on each side for telling whole words (a surrogate pair).
    constexpr qsizetype kPiece = 32 * 1024;
    constexpr qsizetype kAround = 2;
    QString scratch;
    for (qsizetype start = from; start < to; start += kPiece) {
        const qsizetype searchEnd = std::min(to, start + kPiece + needle.size() - 1);
        const qsizetype first = std::max<qsizetype>(0, start - kAround);
        const QStringView piece = read(first, std::min(size, searchEnd + kAround), scratch);
        const qsizetype hit = findInRange(piece, needle, start - first, searchEnd - first, matchCase, wholeWord);
        if (hit >= 0)
            return first + hit;
    }
    return -1;
}

} // namespace kuvo
