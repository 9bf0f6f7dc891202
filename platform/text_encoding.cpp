#include "platform/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <QThread>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace kuvo {

namespace {

constexpr char kEucJpConverter[] = "euc-jp-2007";
constexpr char kIso2022JpConverter[] = "ISO_2022,locale=ja,version=1";

// Detection reads this much of a file, from its first byte that is not ASCII...
constexpr qsizetype kSampleBytes = 64 * 1024;
// ...ended between two characters, looked for up to this far.
constexpr qsizetype kSampleReach = 1024 * 1024;

// A long text is decoded in parts on threads of their own, none shorter
// than this.
constexpr qsizetype kPartBytes = 4 * 1024 * 1024;

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kUtf16LeBom[] = "\xFF\xFE";
constexpr char kUtf16BeBom[] = "\xFE\xFF";

// ---- ICU -----------------------------------------------------------------

struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char *name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    if (U_FAILURE(error) || !converter)
        qFatal("ICU has no converter %s", name);
    return converter;
}

// ---- eucJP-ms -------------------------------------------------------------

// The IBM extension characters eucJP-ms has at 0x8FF3F3-0x8FF4FE (JIS X
// 0212's row 83 from cell 83 on, and row 84), in that order, by their code
// page 932 codes: the roman numerals, ＇＂㈱№℡ and the kanji JIS X 0212
// lacks. It has the others in JIS X 0212 or JIS X 0208.
constexpr std::uint16_t kEucJpMsRows[] = {
    0xFA40, 0xFA41, 0xFA42, 0xFA43, 0xFA44, 0xFA45, 0xFA46, 0xFA47, 0xFA48, 0xFA49, 0xFA4A, 0xFA4B,
    0xFA4C, 0xFA4D, 0xFA4E, 0xFA4F, 0xFA50, 0xFA51, 0xFA52, 0xFA53, 0xFA56, 0xFA57, 0xFA58, 0xFA59,
    0xFA5A, 0xFA62, 0xFA6A, 0xFA7C, 0xFA83, 0xFA8A, 0xFA8B, 0xFA90, 0xFA92, 0xFA96, 0xFA9B, 0xFA9C,
    0xFA9D, 0xFAAA, 0xFAAE, 0xFAB0, 0xFAB1, 0xFABA, 0xFABD, 0xFAC1, 0xFACD, 0xFAD0, 0xFAD5, 0xFAD8,
    0xFAE0, 0xFAE5, 0xFAE8, 0xFAEA, 0xFAEE, 0xFAF2, 0xFB43, 0xFB44, 0xFB50, 0xFB58, 0xFB5E, 0xFB6E,
    0xFB70, 0xFB72, 0xFB75, 0xFB7C, 0xFB7D, 0xFB7E, 0xFB80, 0xFB82, 0xFB85, 0xFB86, 0xFB89, 0xFB8D,
    0xFB8E, 0xFB92, 0xFB94, 0xFB9D, 0xFB9E, 0xFB9F, 0xFBA0, 0xFBA1, 0xFBA9, 0xFBAC, 0xFBAE, 0xFBB0,
    0xFBB1, 0xFBB3, 0xFBB4, 0xFBB6, 0xFBB7, 0xFBB8, 0xFBD3, 0xFBDA, 0xFBE8, 0xFBE9, 0xFBEA, 0xFBEE,
    0xFBF0, 0xFBF2, 0xFBF6, 0xFBF7, 0xFBF9, 0xFBFA, 0xFBFC, 0xFC42, 0xFC49, 0xFC4B,
};
constexpr int kEucJpMsRowCount = int(std::size(kEucJpMsRows));

constexpr int kCells = 94; // a row of JIS X 0208 or 0212, bytes 0xA1-0xFE in EUC-JP
// The cell of a JIS X 0212 or 0208 character, counted from 0xA1A1; -1 for
// bytes that are none.
int cellOf(unsigned char first, unsigned char second)
{
    return first >= 0xA1 && first <= 0xFE && second >= 0xA1 && second <= 0xFE
               ? (first - 0xA1) * kCells + (second - 0xA1)
               : -1;
}
const int kEucJpMsRowsCell = cellOf(0xF3, 0xF3);

// ￤, which eucJP-ms has at 0x8FA2C3; ICU reads that code as ¦ and has no
// code for ¦.
constexpr char16_t kBrokenBar = 0xFFE4;

// Code page 51932's NEC-selected IBM rows, 0xF9A1-0xFCFE, where ICU writes
// the IBM extension characters.
constexpr unsigned char kNecRowsFirst = 0xF9;
constexpr unsigned char kNecRowsLast = 0xFC;

// What ICU reads at each code of the rows first-last, in code order: JIS X
// 0212's rows after a lead of 0x8F, else two-byte codes. 0 where it reads
// no character.
std::vector<char16_t> icuCharsOf(unsigned char lead, unsigned char first, unsigned char last);

struct EucJpMsTables {
    char16_t rowChars[kEucJpMsRowCount];
    // By JIS X 0212 cell: holds an IBM extension character in eucJP-ms.
    std::bitset<kCells * kCells> ibmIn0212;
    // By cell of the NEC-selected rows: the eucJP-ms bytes of that character
    // (0x8F and a JIS X 0212 code, as one number), 0 where there are none.
    std::uint32_t necRowsInEucJpMs[(kNecRowsLast - kNecRowsFirst + 1) * kCells] = {};

    EucJpMsTables()
    {
        for (int i = 0; i < kEucJpMsRowCount; ++i) {
            const char code[] = {char(kEucJpMsRows[i] >> 8), char(kEucJpMsRows[i])};
            rowChars[i] = sjis::decode(QByteArrayView(code, 2)).at(0).unicode();
            ibmIn0212.set(kEucJpMsRowsCell + i);
        }
        // The IBM extension characters, 0xFA40-0xFC4B in code page 932.
        std::bitset<0x10000> ibm;
        for (unsigned code = 0xFA40; code <= 0xFC4B; ++code) {
            const char bytes[] = {char(code >> 8), char(code)};
            const QString c = sjis::decode(QByteArrayView(bytes, 2));
            if (c.size() == 1 && c[0] != QChar::ReplacementCharacter)
                ibm.set(c[0].unicode());
        }
        const std::vector<char16_t> jis0212 = icuCharsOf(0x8F, 0xA1, 0xFE);
        std::vector<int> cellIn0212(0x10000, -1);
        for (int cell = 0; cell < kCells * kCells; ++cell) {
            if (jis0212[cell] && ibm[jis0212[cell]]) {
                ibmIn0212.set(cell);
                if (cellIn0212[jis0212[cell]] < 0)
                    cellIn0212[jis0212[cell]] = cell;
            }
        }
        // eucJP-ms has ￤ at 0x8FA2C3, which ICU reads as ¦.
        cellIn0212[kBrokenBar] = cellOf(0xA2, 0xC3);
        ibmIn0212.set(cellIn0212[kBrokenBar]);
        const std::vector<char16_t> nec = icuCharsOf(0, kNecRowsFirst, kNecRowsLast);
        for (std::size_t i = 0; i < nec.size(); ++i) {
            const char16_t *row = std::find(std::begin(rowChars), std::end(rowChars), nec[i]);
            const int cell = !nec[i]                 ? -1
                             : row != std::end(rowChars) ? kEucJpMsRowsCell + int(row - rowChars)
                                                         : cellIn0212[nec[i]];
            if (cell >= 0)
                necRowsInEucJpMs[i] = 0x8FA1A1 + (cell / kCells << 8) + cell % kCells;
        }
    }
};

const EucJpMsTables &eucJpMsTables()
{
    static const EucJpMsTables tables;
    return tables;
}

// The character eucJP-ms has, and ICU lacks, at 0x8F first second; 0 for none.
char16_t eucJpMsRowChar(unsigned char first, unsigned char second)
{
    const int cell = cellOf(first, second);
    const int i = cell - kEucJpMsRowsCell;
    return cell >= 0 && i >= 0 && i < kEucJpMsRowCount ? eucJpMsTables().rowChars[i] : 0;
}

// Whether EUC-JP bytes write an IBM extension character in three bytes,
// as eucJP-ms does. 0x8F is never the second or third byte of a character.
bool writesIbmAsEucJpMs(QByteArrayView bytes)
{
    for (qsizetype i = bytes.indexOf('\x8F'); i >= 0 && i + 2 < bytes.size(); i = bytes.indexOf('\x8F', i + 1)) {
        const int cell = cellOf(bytes[i + 1], bytes[i + 2]);
        if (cell >= 0 && eucJpMsTables().ibmIn0212[cell])
            return true;
    }
    return false;
}

// EUC-JP bytes as ICU writes them, with the IBM extension characters where
// eucJP-ms has them instead of in the NEC-selected rows.
QByteArray eucJpMsOf(const QByteArray &euc)
{
    const EucJpMsTables &tables = eucJpMsTables();
    const auto *b = reinterpret_cast<const unsigned char *>(euc.data());
    const qsizetype n = euc.size();
    QByteArray out;
    out.reserve(n + n / 2);
    for (qsizetype i = 0; i < n;) {
        // ICU writes the C1 controls as single bytes.
        const int bytes = b[i] == 0x8E ? 2 : b[i] == 0x8F ? 3 : b[i] >= 0xA1 && b[i] <= 0xFE ? 2 : 1;
        const qsizetype width = std::min<qsizetype>(bytes, n - i);
        const int cell = width == 2 && b[i] >= kNecRowsFirst && b[i] <= kNecRowsLast ? cellOf(b[i], b[i + 1]) : -1;
        if (const std::uint32_t ms = cell >= 0 ? tables.necRowsInEucJpMs[cell - cellOf(kNecRowsFirst, 0xA1)] : 0) {
            out += char(ms >> 16);
            out += char(ms >> 8);
            out += char(ms);
        } else {
            out.append(euc.constData() + i, width);
        }
        i += width;
    }
    return out;
}

// What reading with ICU met: faults, and whether the codes eucJP-ms adds
// are read.
struct IcuReading {
    qsizetype invalid = 0;
    bool eucJpMsRows = false;
    bool stopAtFault = false; // the reading is wanted only if it is valid
};

// Bytes the converter cannot read: counted, one U+FFFD each; but the codes
// eucJP-ms adds, when asked for, are their characters.
void countInvalid(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits, int32_t length,
                  UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    auto *reading = static_cast<IcuReading *>(const_cast<void *>(context));
    *error = U_ZERO_ERROR;
    if (reading->eucJpMsRows && reason == UCNV_UNASSIGNED && length == 3 && codeUnits[0] == '\x8F') {
        if (const UChar c = eucJpMsRowChar(codeUnits[1], codeUnits[2])) {
            ucnv_cbToUWriteUChars(args, &c, 1, 0, error);
            return;
        }
    }
    ++reading->invalid;
    if (reading->stopAtFault) {
        *error = U_INVALID_CHAR_FOUND;
        return;
    }
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// stopAtFault: for a caller that throws an invalid reading away, which then
// ends at the first fault, valid false.
DecodedText decodeWithIcu(QByteArrayView bytes, const char *name, TextEncoding encoding, bool stopAtFault = false)
{
    Converter converter = openConverter(name);
    IcuReading reading;
    reading.eucJpMsRows = encoding == TextEncoding::EucJp;
    reading.stopAtFault = stopAtFault;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), countInvalid, &reading, nullptr, nullptr, &error);

    DecodedText decoded;
    decoded.encoding = encoding;
    // Neither encoding gives more than one UTF-16 unit per byte; the loop
    // grows the text should that ever be wrong.
    decoded.text = QString(bytes.size() + 1, Qt::Uninitialized);
    const char *source = bytes.data();
    const char *const sourceEnd = source + bytes.size();
    qsizetype written = 0;
    for (;;) {
        UChar *const begin = reinterpret_cast<UChar *>(decoded.text.data());
        UChar *target = begin + written;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, begin + decoded.text.size(), &source, sourceEnd, nullptr, true,
                       &error);
        written = target - begin;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        decoded.text.resize(decoded.text.size() * 2);
    }
    // Left unsqueezed: the caller's next pass copies the text anyway.
    decoded.text.truncate(written);
    decoded.valid = reading.invalid == 0 && U_SUCCESS(error);
    if (encoding == TextEncoding::EucJp && writesIbmAsEucJpMs(bytes)) {
        decoded.eucJpForm = EucJpForm::EucJpMs;
        decoded.text.replace(QChar(u'¦'), QChar(kBrokenBar));
    }
    return decoded;
}

std::vector<char16_t> icuCharsOf(unsigned char lead, unsigned char first, unsigned char last)
{
    const int width = lead ? 3 : 2;
    QByteArray codes; // every code of the rows, one after another
    for (int row = first; row <= last; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            if (lead)
                codes += char(lead);
            codes += char(row);
            codes += char(cell);
        }
    }
    Converter converter = openConverter(kEucJpConverter);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &error);
    std::vector<UChar> read(codes.size());
    std::vector<int32_t> offsets(codes.size());
    UChar *target = read.data();
    const char *source = codes.constData();
    ucnv_toUnicode(converter.get(), &target, target + read.size(), &source, source + codes.size(), offsets.data(),
                   true, &error);
    // A code read as two units (a surrogate pair) counts as none.
    std::vector<int> units(codes.size() / width, 0);
    std::vector<char16_t> chars(codes.size() / width, 0);
    for (qsizetype i = 0; i < target - read.data(); ++i) {
        const qsizetype code = offsets[i] / width;
        chars[code] = ++units[code] == 1 ? read[i] : 0;
    }
    return chars;
}

// The character the Shift-JIS codec writes c as when that is another one
// (U+301C WAVE DASH as U+FF5E's code, say); 0 when there is none.
char16_t shiftJisAlternate(char32_t c)
{
    const int code = c > 0xFFFF ? -1 : sjis::codeOf(char16_t(c));
    if (code < 0)
        return 0;
    const char bytes[] = {char(code >> 8), char(code)};
    const QString read = sjis::decode(code > 0xFF ? QByteArrayView(bytes, 2) : QByteArrayView(bytes + 1, 1));
    return read.size() == 1 && read[0].unicode() != c ? read[0].unicode() : 0;
}

struct Unencodables {
    const UChar *text;
    QList<sjis::Unencodable> *list;
};

// Characters the converter cannot write: written as the Shift-JIS codec
// writes them where it writes them as another character, else listed by
// their index and written as '?'.
void listUnencodable(const void *context, UConverterFromUnicodeArgs *args, const UChar *, int32_t length,
                     UChar32 codePoint, UConverterCallbackReason reason, UErrorCode *error)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    *error = U_ZERO_ERROR;
    if (const UChar alternate = reason == UCNV_UNASSIGNED ? shiftJisAlternate(codePoint) : 0) {
        const UChar *source = &alternate;
        ucnv_cbFromUWriteUChars(args, &source, source + 1, 0, error);
        return;
    }
    const auto *unencodables = static_cast<const Unencodables *>(context);
    unencodables->list->append({qsizetype(args->source - unencodables->text) - length, char32_t(codePoint)});
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, error);
}

sjis::EncodeResult encodeEucJp(QStringView text)
{
    Converter converter = openConverter(kEucJpConverter);
    sjis::EncodeResult result;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *const sourceEnd = source + text.size();
    Unencodables unencodables{source, &result.unencodable};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), listUnencodable, &unencodables, nullptr, nullptr, &error);

    // At most three bytes for a UTF-16 unit (JIS X 0212).
    result.bytes = QByteArray(3 * text.size() + 16, Qt::Uninitialized);
    qsizetype written = 0;
    for (;;) {
        char *const begin = result.bytes.data();
        char *target = begin + written;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, begin + result.bytes.size(), &source, sourceEnd, nullptr, true,
                         &error);
        written = target - begin;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        result.bytes.resize(result.bytes.size() * 2);
    }
    result.bytes.truncate(written);
    return result;
}

// EUC-JP bytes as ISO-2022-JP: each run of one character set after its
// escape sequence, 7-bit.
QByteArray iso2022JpOf(QByteArrayView euc)
{
    enum Set { Ascii, Jis0208, Kana, Jis0212 };
    static const char *const kEscapes[] = {"\x1b(B", "\x1b$B", "\x1b(I", "\x1b$(D"};
    QByteArray out;
    out.reserve(euc.size() + euc.size() / 4 + 8);
    Set current = Ascii;
    auto shiftTo = [&](Set set) {
        if (set != current)
            out += kEscapes[set];
        current = set;
    };
    const auto *b = reinterpret_cast<const unsigned char *>(euc.data());
    const qsizetype n = euc.size();
    for (qsizetype i = 0; i < n;) {
        if (b[i] < 0x80) {
            shiftTo(Ascii);
            out += char(b[i++]);
            continue;
        }
        const Set set = b[i] == 0x8E ? Kana : b[i] == 0x8F ? Jis0212 : Jis0208;
        if (set != Jis0208)
            ++i; // the single shift byte
        shiftTo(set);
        for (int k = set == Kana ? 1 : 2; k > 0 && i < n; --k)
            out += char(b[i++] & 0x7F);
    }
    shiftTo(Ascii);
    return out;
}

// ---- Qt's Unicode converters ---------------------------------------------------

DecodedText decodeWithQt(QByteArrayView bytes, QStringConverter::Encoding qtEncoding, TextEncoding encoding)
{
    QStringDecoder decoder(qtEncoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    DecodedText decoded;
    decoded.text = decoder.decode(bytes);
    decoded.encoding = encoding;
    decoded.valid = !decoder.hasError();
    return decoded;
}

// The surrogates in text without their other half, which no Unicode
// encoding can hold.
QList<sjis::Unencodable> loneSurrogates(QStringView text)
{
    QList<sjis::Unencodable> lone;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            lone.append({i, text[i].unicode()});
    }
    return lone;
}

DecodedText decodeUnicode(QByteArrayView bytes, QByteArrayView bom, QStringConverter::Encoding qtEncoding,
                          TextEncoding withBom, TextEncoding withoutBom)
{
    const bool hasBom = bytes.startsWith(bom);
    const QByteArrayView text = hasBom ? bytes.sliced(bom.size()) : bytes;
    const TextEncoding encoding = hasBom ? withBom : withoutBom;
    if (qtEncoding != QStringConverter::Utf8) {
        DecodedText decoded = decodeWithQt(text, qtEncoding, encoding);
        // A byte left over is half a UTF-16 unit; Qt reads a surrogate
        // without its other half as it is, without a fault.
        decoded.valid = decoded.valid && text.size() % 2 == 0 && loneSurrogates(decoded.text).isEmpty();
        return decoded;
    }
    // Qt's one-call conversion is the faster one; it passes over the byte
    // order mark itself. It reads faults as U+FFFD, which a valid file may
    // hold too: only a file whose bytes write U+FFFD is checked again.
    DecodedText decoded;
    decoded.text = QString::fromUtf8(bytes);
    decoded.encoding = encoding;
    if (decoded.text.contains(QChar::ReplacementCharacter))
        decoded.valid = text.contains("\xEF\xBF\xBD") && decodeWithQt(text, qtEncoding, encoding).valid;
    return decoded;
}

QString lineEndText(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::CrLf: return QStringLiteral("\r\n");
    case LineEnd::Lf: return QStringLiteral("\n");
    case LineEnd::Cr: return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

sjis::EncodeResult encodeUnicode(QStringView text, const TextFormat &format)
{
    sjis::EncodeResult result;
    result.unencodable = loneSurrogates(text);
    QString copy;
    if (!result.unencodable.isEmpty() || format.lineEnd != LineEnd::Lf) {
        copy = text.toString();
        for (const sjis::Unencodable &u : std::as_const(result.unencodable))
            copy[u.index] = u'?';
        if (format.lineEnd != LineEnd::Lf)
            copy.replace(u'\n', lineEndText(format.lineEnd));
        text = copy;
    }
    switch (format.encoding) {
    case TextEncoding::Utf8Bom:
        result.bytes = kUtf8Bom + text.toUtf8();
        break;
    case TextEncoding::Utf16Le:
        result.bytes = kUtf16LeBom + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text));
        break;
    case TextEncoding::Utf16LeNoBom:
        result.bytes = QStringEncoder(QStringConverter::Utf16LE).encode(text);
        break;
    case TextEncoding::Utf16Be:
        result.bytes = kUtf16BeBom + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(text));
        break;
    case TextEncoding::Utf16BeNoBom:
        result.bytes = QStringEncoder(QStringConverter::Utf16BE).encode(text);
        break;
    default:
        result.bytes = text.toUtf8();
        break;
    }
    return result;
}

// Bytes of an encoding that writes a line break as the byte 0x0A and never
// uses that byte inside a character, with the line ends given. Never UTF-16's:
// its 0x0A bytes are halves of characters.
void applyLineEnds(QByteArray &bytes, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::Cr) {
        bytes.replace('\n', '\r');
        return;
    }
    const qsizetype breaks = lineEnd == LineEnd::CrLf ? bytes.count('\n') : 0;
    if (breaks == 0)
        return;
    const QByteArray lf = bytes;
    bytes = QByteArray(lf.size() + breaks, Qt::Uninitialized);
    char *out = bytes.data();
    for (const char b : lf) {
        if (b == '\n')
            *out++ = '\r';
        *out++ = b;
    }
}

// ---- detection -----------------------------------------------------------

bool hasEightBitByte(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; });
}

bool isHalfWidthKana(char32_t c)
{
    return c >= 0xFF66 && c <= 0xFF9F;
}

// A Shift-JIS kanji whose two bytes are also EUC-JP's half-width katakana.
bool isEucKanaInShiftJis(int code)
{
    return code >> 8 == 0x8E && (code & 0xFF) >= 0xA1 && (code & 0xFF) <= 0xDF;
}

// How much a character says for a text being Japanese, after the one before
// it. Half-width katakana count more after one another: alone, and among
// the half-width punctuation, they are mostly the bytes of EUC-JP kana or
// kanji read as Shift-JIS. A run of kanji that are all EUC-JP half-width
// katakana in Shift-JIS is that.
int weightOf(char32_t c, char32_t previous)
{
    if (c < 0x80 || c > 0xFFFF)
        return 0;
    if (c >= 0x3041 && c <= 0x30FF) // hiragana, katakana
        return 10;
    if (isHalfWidthKana(c))
        return isHalfWidthKana(previous) ? 4 : 1;
    if (c >= 0xFF61 && c <= 0xFF65) // half-width punctuation
        return 0;
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6))
        return 4; // Japanese punctuation, full-width letters and digits
    if ((c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7) // signs of Latin-1
        return 2;
    if (c >= 0xC0 && c <= 0x24F) // letters of the Latin alphabets
        return 6;
    const int code = sjis::codeOf(char16_t(c));
    if (isEucKanaInShiftJis(code) && previous <= 0xFFFF && isEucKanaInShiftJis(sjis::codeOf(char16_t(previous))))
        return -2;
    if (code >= 0x889F && code <= 0x9872) // the common kanji, JIS level 1
        return 6;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF))
        return 1; // rarer kanji
    if ((code >= 0x8140 && code <= 0x84BE) || (code >= 0x8740 && code <= 0x879C) || (code >= 0xFA40 && code <= 0xFC4B))
        return 1; // the symbols, Greek and Cyrillic letters and lines of JIS X 0208, NEC row 13, the IBM extensions
    return -4;
}

// The sum of the characters' weights. Characters of three or four bytes in
// UTF-8 weigh more read as UTF-8: other encodings rarely make the strict
// shape of those sequences by chance.
qint64 japaneseScore(QStringView text, TextEncoding encoding)
{
    const int wideBonus = encoding == TextEncoding::Utf8 ? 4 : 0;
    qint64 score = 0;
    char32_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        score += weightOf(c, previous) + (c >= 0x800 ? wideBonus : 0);
        previous = c;
    }
    return score;
}

// The bytes read in a candidate encoding to be judged. Most candidates are
// invalid and thrown away: ICU, the slowest reader, stops at the first fault
// (below kPartBytes, where decodeText reads in one piece anyway).
DecodedText readForJudging(QByteArrayView bytes, TextEncoding candidate)
{
    if (bytes.size() < kPartBytes && (candidate == TextEncoding::EucJp || candidate == TextEncoding::Iso2022Jp))
        return decodeWithIcu(bytes, candidate == TextEncoding::EucJp ? kEucJpConverter : kIso2022JpConverter,
                             candidate, true);
    return decodeText(bytes, candidate);
}

// Of the encodings the bytes are valid in, the one whose text reads most
// like Japanese; Shift-JIS when none. *reading (when asked for) is set to
// the bytes read in the one chosen, as decodeText reads them, when they
// are valid in it.
TextEncoding judge(QByteArrayView bytes, std::optional<DecodedText> *reading = nullptr)
{
    TextEncoding best = TextEncoding::ShiftJis;
    qint64 bestScore = std::numeric_limits<qint64>::min();
    const bool eightBit = hasEightBitByte(bytes);
    for (TextEncoding candidate :
         {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::EucJp, TextEncoding::Iso2022Jp}) {
        if (candidate == TextEncoding::Iso2022Jp && eightBit)
            continue; // a 7-bit encoding
        DecodedText decoded = readForJudging(bytes, candidate);
        if (!decoded.valid)
            continue;
        const qint64 score = japaneseScore(decoded.text, candidate);
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
            if (reading)
                *reading = std::move(decoded);
        }
    }
    return best;
}

// Where detection looks: from the first byte that is not ASCII, or the ESC
// starting an ISO-2022-JP sequence, about kSampleBytes ending right after a
// space or a control character other than ESC, which no encoding here uses
// inside a character. Empty when every byte is ASCII without an ESC.
QByteArrayView sampleOf(QByteArrayView bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n && b[start] < 0x80 && b[start] != 0x1B)
        ++start;
    if (n - start <= kSampleBytes)
        return bytes.sliced(start);
    auto endsACharacter = [b](qsizetype i) { return b[i] < 0x21 && b[i] != 0x1B; };
    for (qsizetype i = start + kSampleBytes - 1; i > start; --i)
        if (endsACharacter(i))
            return bytes.sliced(start, i + 1 - start);
    const qsizetype reach = std::min(n, start + kSampleReach);
    for (qsizetype i = start + kSampleBytes; i < reach; ++i)
        if (endsACharacter(i))
            return bytes.sliced(start, i + 1 - start);
    return bytes.sliced(start);
}

struct Bom {
    QByteArrayView bytes;
    TextEncoding encoding;
};
const Bom kBoms[] = {
    {kUtf8Bom, TextEncoding::Utf8Bom},
    {kUtf16LeBom, TextEncoding::Utf16Le},
    {kUtf16BeBom, TextEncoding::Utf16Be},
};

bool startsWithBom(QByteArrayView bytes)
{
    return std::any_of(std::begin(kBoms), std::end(kBoms), [bytes](const Bom &bom) { return bytes.startsWith(bom.bytes); });
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16LeNoBom
        || encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeNoBom;
}

// A UTF-16 unit that no text holds, or that shows the bytes are no UTF-16:
// NUL and the control characters but tab, line feed, form feed and carriage
// return; and the rows U+0A00 and U+0D00, where the line ends of a byte
// encoding's text fall when its bytes are read in pairs.
bool outOfPlaceInUtf16(char16_t u)
{
    if (u < 0x20)
        return u != u'\t' && u != u'\n' && u != u'\f' && u != u'\r';
    return (u >= 0x7F && u <= 0x9F) || u >> 8 == 0x0A || u >> 8 == 0x0D || u >= 0xFFFE;
}

// How many characters with a NUL high byte (ASCII, Latin-1) the sample of
// the bytes read as UTF-16 in that byte order holds; -1 when the bytes are
// no UTF-16 text in it.
qsizetype asciiInUtf16(QByteArrayView bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return -1;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype units = std::min(bytes.size(), kSampleBytes) / 2;
    qsizetype ascii = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = bigEndian ? char16_t(b[2 * i] << 8 | b[2 * i + 1]) : char16_t(b[2 * i + 1] << 8 | b[2 * i]);
        if (outOfPlaceInUtf16(u))
            return -1;
        ascii += u < 0x100;
    }
    return ascii;
}

// UTF-16 without a byte order mark: the byte order in which the sample reads
// as text with at least two NUL high bytes (one alone could be a stray NUL).
// When both do (a text without line ends), the one with more of them,
// little-endian on a tie.
std::optional<TextEncoding> utf16WithoutBom(QByteArrayView bytes)
{
    const qsizetype little = asciiInUtf16(bytes, false);
    const qsizetype big = asciiInUtf16(bytes, true);
    if (std::max(little, big) < 2)
        return std::nullopt;
    return little >= big ? TextEncoding::Utf16LeNoBom : TextEncoding::Utf16BeNoBom;
}

// The bytes decoded in one piece.
DecodedText decodeWhole(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::ShiftJis: {
        sjis::DecodeReport report = sjis::decodeReport(bytes);
        DecodedText decoded;
        decoded.text = std::move(report.text);
        decoded.valid = report.invalidBytes == 0;
        decoded.recodedChars = report.recodedChars;
        return decoded;
    }
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return decodeUnicode(bytes, kUtf8Bom, QStringConverter::Utf8, TextEncoding::Utf8Bom,
                             TextEncoding::Utf8);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeNoBom:
        return decodeUnicode(bytes, kUtf16LeBom, QStringConverter::Utf16LE, TextEncoding::Utf16Le,
                             TextEncoding::Utf16LeNoBom);
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeNoBom:
        return decodeUnicode(bytes, kUtf16BeBom, QStringConverter::Utf16BE, TextEncoding::Utf16Be,
                             TextEncoding::Utf16BeNoBom);
    case TextEncoding::EucJp:
        return decodeWithIcu(bytes, kEucJpConverter, encoding);
    case TextEncoding::Iso2022Jp:
        return decodeWithIcu(bytes, kIso2022JpConverter, encoding);
    }
    return {};
}

// ---- decoding in parts --------------------------------------------------

// The encodings a long text is decoded in parts in: all but UTF-16, whose
// line feed takes two bytes that may fall on either side of a cut.
bool decodesInParts(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::ShiftJis:
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
    case TextEncoding::EucJp:
    case TextEncoding::Iso2022Jp:
        return true;
    default:
        return false;
    }
}

// detectEncoding's answer. When what it judged is all of bytes (a file
// shorter than the sample that starts with a character that is not ASCII),
// *reading is set to the bytes read in the encoding chosen, which judging
// read them in already; unset otherwise.
TextEncoding detect(QByteArrayView bytes, std::optional<DecodedText> *reading)
{
    for (const Bom &bom : kBoms)
        if (bytes.startsWith(bom.bytes))
            return bom.encoding;
    if (const std::optional<TextEncoding> utf16 = utf16WithoutBom(bytes))
        return *utf16;
    const QByteArrayView sample = sampleOf(bytes);
    if (sample.isEmpty())
        return TextEncoding::ShiftJis;
    const bool whole = sample.data() == bytes.data() && sample.size() == bytes.size();
    return judge(sample, whole ? reading : nullptr);
}

} // namespace

const QList<TextEncoding> &textEncodings()
{
    static const QList<TextEncoding> encodings = {
        TextEncoding::ShiftJis, TextEncoding::Utf8,         TextEncoding::Utf8Bom,
        TextEncoding::Utf16Le,  TextEncoding::Utf16LeNoBom, TextEncoding::Utf16Be,
        TextEncoding::Utf16BeNoBom, TextEncoding::EucJp,    TextEncoding::Iso2022Jp,
    };
    return encodings;
}

const QList<LineEnd> &lineEnds()
{
    static const QList<LineEnd> ends = {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr};
    return ends;
}

QString unencodableMessage(TextEncoding encoding, const QList<sjis::Unencodable> &lost)
{
    return QStringLiteral("%1 で保存できない文字が %2 個あります（%3）。")
        .arg(encodingName(encoding), QString::number(lost.size()), sjis::listForMessage(lost));
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::ShiftJis: return QStringLiteral("Shift-JIS");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf8Bom: return QStringLiteral("UTF-8 (BOM付き)");
    case TextEncoding::Utf16Le: return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16LeNoBom: return QStringLiteral("UTF-16LE (BOMなし)");
    case TextEncoding::Utf16Be: return QStringLiteral("UTF-16BE");
    case TextEncoding::Utf16BeNoBom: return QStringLiteral("UTF-16BE (BOMなし)");
    case TextEncoding::EucJp: return QStringLiteral("EUC-JP");
    case TextEncoding::Iso2022Jp: return QStringLiteral("ISO-2022-JP");
    }
    return {};
}

QString lineEndName(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::CrLf: return QStringLiteral("CR LF");
    case LineEnd::Lf: return QStringLiteral("LF");
    case LineEnd::Cr: return QStringLiteral("CR");
    }
    return {};
}

TextEncoding detectEncoding(QByteArrayView bytes)
{
    return detect(bytes, nullptr);
}

DecodedText decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    // A part for each core, none shorter than kPartBytes.
    const qsizetype parts = std::min<qsizetype>(bytes.size() / kPartBytes, QThread::idealThreadCount());
    QList<qsizetype> cuts;
    for (qsizetype i = 1; i < parts; ++i)
        cuts.append(bytes.size() / parts * i);
    return decodeTextInParts(bytes, encoding, cuts);
}

QList<qsizetype> decodingPartStarts(QByteArrayView bytes, TextEncoding encoding, QList<qsizetype> cuts)
{
    if (!decodesInParts(encoding))
        return {0};
    std::sort(cuts.begin(), cuts.end());
    const qsizetype n = bytes.size();
    auto backToAscii = [bytes](qsizetype escape) { return bytes.sliced(escape).startsWith("\x1b(B"); };
    QList<qsizetype> starts = {0};
    for (qsizetype c = 0; c < cuts.size(); ++c) {
        // A line feed at lf, from - 1 <= lf < until - 1, starts a part at lf + 1.
        const qsizetype from = std::max(cuts[c], starts.last() + 1);
        const qsizetype until = c + 1 < cuts.size() ? std::min(cuts[c + 1], n) : n;
        qsizetype start = -1;
        if (encoding == TextEncoding::Iso2022Jp) {
            const qsizetype escape = bytes.first(std::min(from - 1, n)).lastIndexOf('\x1b');
            bool ascii = escape < 0 || backToAscii(escape);
            for (qsizetype i = from - 1; i < until - 1 && start < 0; ++i) {
                if (bytes[i] == '\x1b')
                    ascii = backToAscii(i);
                else if (bytes[i] == '\n' && ascii)
                    start = i + 1;
            }
        } else {
            for (qsizetype lf = from <= n ? bytes.indexOf('\n', from - 1) : -1; lf >= 0 && lf < until - 1 && start < 0;
                 lf = bytes.indexOf('\n', lf + 1)) {
                const bool utf8 = encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom;
                if (!utf8 || !bytes.sliced(lf + 1).startsWith(kUtf8Bom))
                    start = lf + 1;
            }
        }
        if (start > 0)
            starts.append(start);
    }
    return starts;
}

DecodedText decodeTextInParts(QByteArrayView bytes, TextEncoding encoding, const QList<qsizetype> &cuts)
{
    const QList<qsizetype> starts = decodingPartStarts(bytes, encoding, cuts);
    if (starts.size() == 1)
        return decodeWhole(bytes, encoding);
    auto partAt = [&](qsizetype i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        return bytes.sliced(starts[i], end - starts[i]);
    };
    std::vector<DecodedText> decoded(starts.size());
    std::vector<std::thread> threads;
    for (qsizetype i = 1; i < starts.size(); ++i)
        threads.emplace_back([&, i] { decoded[i] = decodeWhole(partAt(i), encoding); });
    decoded[0] = decodeWhole(partAt(0), encoding);
    for (std::thread &thread : threads)
        thread.join();

    DecodedText joined = std::move(decoded[0]);
    qsizetype size = 0;
    for (const DecodedText &part : decoded)
        size += part.text.size();
    joined.text.reserve(size);
    for (std::size_t i = 1; i < decoded.size(); ++i) {
        joined.text += decoded[i].text;
        joined.valid = joined.valid && decoded[i].valid;
        joined.recodedChars += decoded[i].recodedChars;
        if (decoded[i].eucJpForm == EucJpForm::EucJpMs)
            joined.eucJpForm = EucJpForm::EucJpMs;
        decoded[i].text = QString(); // gone as soon as it is in
    }
    return joined;
}

DecodedText decodeText(QByteArrayView bytes)
{
    std::optional<DecodedText> judged;
    const TextEncoding guess = detect(bytes, &judged);
    DecodedText decoded = judged ? std::move(*judged) : decodeText(bytes, guess);
    // UTF-16's NULs say as much as a byte order mark: no other encoding
    // would read such bytes as text.
    if (decoded.valid || startsWithBom(bytes) || isUtf16(guess))
        return decoded;
    // The sample did not show what the rest of the file holds.
    const TextEncoding whole = judge(bytes);
    return whole == guess ? decoded : decodeText(bytes, whole);
}

LineEnd firstLineEnd(QStringView text)
{
    const qsizetype at = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; })
                         - text.begin();
    if (at == text.size() || (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n'))
        return LineEnd::CrLf;
    return text[at] == u'\n' ? LineEnd::Lf : LineEnd::Cr;
}

sjis::EncodeResult encodeText(QStringView text, const TextFormat &format)
{
    sjis::EncodeResult result;
    switch (format.encoding) {
    case TextEncoding::ShiftJis:
        result = sjis::encode(text);
        break;
    case TextEncoding::EucJp:
        result = encodeEucJp(text);
        if (format.eucJpForm == EucJpForm::EucJpMs)
            result.bytes = eucJpMsOf(result.bytes);
        break;
    case TextEncoding::Iso2022Jp:
        result = encodeEucJp(text);
        result.bytes = iso2022JpOf(result.bytes);
        break;
    default:
        // UTF-8 and UTF-16 take their line ends in the text, before it is
        // encoded.
        return encodeUnicode(text, format);
    }
    applyLineEnds(result.bytes, format.lineEnd);
    return result;
}

} // namespace kuvo
