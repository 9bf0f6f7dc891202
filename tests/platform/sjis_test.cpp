/*
 * Checks a Shift-JIS codec against three sources: hand-written tables of cases, iconv's CP932
 * converter run over whole ranges of codes, and a pair of golden files. Decoding tests compare the
 * text, the count of invalid bytes and where the first one lies; encoding tests compare the bytes
 * and the list of characters that could not be written. The width and offset tests then tie the
 * byte-counting functions to the length of what encoding really writes. Tests share only constant
 * tables, and each opens its own converters, which must be found valid before anything is
 * converted.
 */
#include "platform/sjis.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace kuvo;

namespace {

// Takes ints so that values above 0x7F can stand in braces without a narrowing error. A zero is
// appended like any other byte, where a string literal passed as a pointer would end at it.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Builds UTF-16, so one code point above 0xFFFF becomes two units: 0x1F600 gives D83D DE00. The
// indexes expected in the tables count these units, not characters.
QString textOf(std::initializer_list<char32_t> codePoints)
{
    QString s;
    for (char32_t cp : codePoints) {
        if (cp > 0xFFFF) {
            s.append(QChar(QChar::highSurrogate(cp)));
            s.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            s.append(QChar(char16_t(cp))); // also lets a test build lone surrogates
        }
    }
    return s;
}

// Gives lower-case pairs with spaces between, such as "82 a0". Some tests compare these strings
// instead of the arrays, so a failure shows readable bytes.
std::string hex(QByteArrayView b)
{
    return QByteArray(b.data(), b.size()).toHex(' ').toStdString();
}

// Writes each UTF-16 unit as four hex digits, so U+1F600 becomes "d83d de00 ". Lone surrogates and
// control characters stay distinct this way, while a conversion to UTF-8 would lose the
// surrogates.
std::string codes(QStringView s)
{
    std::string out;
    for (QChar c : s)
        out += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    return out;
}

// glibc's CP932 converter, the reference the codec must agree with.
class Iconv {
public:
    // The target comes first, as in iconv_open: Iconv("UTF-16LE", "CP932") decodes and
    // Iconv("CP932", "UTF-32LE") encodes. A failed open leaves the value that valid() tests for.
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    // The object owns its descriptor; a copy would close the same one twice.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return cd_ != iconv_t(-1); }

    // The whole input converted, or nothing if iconv rejects any of it.
    std::optional<QByteArray> convert(QByteArrayView in)
    {
        // One converter serves many inputs, some of them rejected halfway. This call puts it back
        // in its initial state so that nothing carries over from the input before.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Four bytes for each input byte is more than the conversions here need: ASCII doubles on
        // its way to UTF-16, and a UTF-32 character shrinks to one or two bytes. The extra 16 keep
        // the buffer from being empty when the input is.
        QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
        char *inPtr = const_cast<char *>(in.data());
        size_t inLeft = size_t(in.size());
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        // The error value covers an invalid sequence and also one cut short by the end of the
        // input, so a lone lead byte counts as rejected.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
            return std::nullopt;
        // With no input, iconv writes out what it still holds back and any closing sequence. The
        // output is complete only after this.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            return std::nullopt;
        // iconv moved outPtr past the last byte written, so the difference is the length; the rest
        // of the buffer was never initialized.
        out.truncate(outPtr - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

// The bytes are in the machine's own order, which is what the UTF-32LE converters expect on a
// little-endian machine. The length is given because the value contains zero bytes, and the array
// copies them, so it outlives the parameter.
QByteArray utf32(char32_t cp)
{
    return QByteArray(reinterpret_cast<const char *>(&cp), 4);
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    QString text;
    // Each invalid byte reads as one U+FFFD and counts once.
    qsizetype invalidBytes;
    // A byte offset, not an index into the text, and -1 when nothing is invalid. For 82 A0 A0 82
    // A2 80 it is 2, although the first U+FFFD is the second character.
    qsizetype firstInvalidOffset;
};

// The failing rows pin down how decoding recovers: only the lead byte is replaced, and reading
// resumes at the byte after it. So 85 82 A0 gives U+FFFD and then U+3042, where skipping both
// bytes of the bad pair would lose the good one.
const std::vector<DecodeCase> &decodeCases()
{
    // The user-defined rows follow from 188 trail bytes for each lead, 0x40 to 0xFC without 0x7F.
    // F0 80 is therefore cell 63, U+E03F; F1 40 is U+E000 + 188 = U+E0BC; F9 FC is 9 * 188 + 187 =
    // 1879 = 0x757, U+E757.
    static const std::vector<DecodeCase> cases = {
        {"empty", {}, {}, 0, -1},
        {"ascii", bytesOf({0x41, 0x00, 0x20, 0x7A, 0x7F}), textOf({0x41, 0x00, 0x20, 0x7A, 0x7F}), 0, -1},
        {"backslash and tilde stay ASCII", bytesOf({0x43, 0x3A, 0x5C, 0x7E}), textOf({0x43, 0x3A, 0x5C, 0x7E}), 0, -1},
        {"half-width katakana", bytesOf({0xA1, 0xB1, 0xDE, 0xDF}), textOf({0xFF61, 0xFF71, 0xFF9E, 0xFF9F}), 0, -1},
        {"hiragana and kanji", bytesOf({0x82, 0xA0, 0x88, 0x9F, 0x93, 0xFA, 0x96, 0x7B, 0x81, 0x40}),
         textOf({0x3042, 0x4E9C, 0x65E5, 0x672C, 0x3000}), 0, -1},
        {"last kanji of the JIS level 2 rows", bytesOf({0xEA, 0xA4}), textOf({0x7199}), 0, -1},
        {"code page 932 forms of JIS symbols",
         bytesOf({0x81, 0x5C, 0x81, 0x60, 0x81, 0x61, 0x81, 0x7C, 0x81, 0x91, 0x81, 0x92, 0x81, 0xCA}),
         textOf({0x2015, 0xFF5E, 0x2225, 0xFF0D, 0xFFE0, 0xFFE1, 0xFFE2}), 0, -1},
        {"NEC row 13", bytesOf({0x87, 0x40, 0x87, 0x54, 0x87, 0x82, 0x87, 0x8A, 0x87, 0x90, 0x87, 0x9C}),
         textOf({0x2460, 0x2160, 0x2116, 0x3231, 0x2252, 0x222A}), 0, -1},
        {"NEC-selected IBM extensions", bytesOf({0xED, 0x40, 0xEE, 0xEC, 0xEE, 0xEF, 0xEE, 0xF9, 0xEE, 0xFC}),
         textOf({0x7E8A, 0x9ED1, 0x2170, 0xFFE2, 0xFF02}), 0, -1},
        {"IBM extensions", bytesOf({0xFA, 0x40, 0xFA, 0x55, 0xFA, 0x5C, 0xFA, 0xB1, 0xFB, 0xFC, 0xFC, 0x4B}),
         textOf({0x2170, 0xFFE4, 0x7E8A, 0xFA11, 0x9AD9, 0x9ED1}), 0, -1},
        // glibc, like Windows, gives the user-defined area to the private use block.
        {"user-defined area", bytesOf({0xF0, 0x40, 0xF0, 0x80, 0xF1, 0x40, 0xF9, 0xFC}),
         textOf({0xE000, 0xE03F, 0xE0BC, 0xE757}), 0, -1},
        {"lone lead byte at the end", bytesOf({0x41, 0x82}), textOf({0x41, 0xFFFD}), 1, 1},
        {"lead byte then a space", bytesOf({0x81, 0x20, 0x41}), textOf({0xFFFD, 0x20, 0x41}), 1, 0},
        {"lead byte then 0x7F", bytesOf({0x81, 0x7F}), textOf({0xFFFD, 0x7F}), 1, 0},
        {"lead byte of an empty row", bytesOf({0x85, 0x40}), textOf({0xFFFD, 0x40}), 1, 0},
        {"unassigned pair with a kana trail", bytesOf({0x84, 0xBF}), textOf({0xFFFD, 0xFF7F}), 1, 0},
        {"after the last IBM extension", bytesOf({0xFC, 0x4C}), textOf({0xFFFD, 0x4C}), 1, 0},
        {"bad lead byte before a good pair", bytesOf({0x85, 0x82, 0xA0}), textOf({0xFFFD, 0x3042}), 1, 0},
        {"lead byte then 0xFD", bytesOf({0x41, 0x81, 0xFD}), textOf({0x41, 0xFFFD, 0xFFFD}), 2, 1},
        // 0x80, 0xA0 and 0xFD-0xFF are no code page 932 character; glibc rejects them too.
        {"bytes no character uses", bytesOf({0x80, 0x41, 0xA0, 0xFD, 0xFE, 0xFF}),
         textOf({0xFFFD, 0x41, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}), 5, 0},
        {"stray bytes between characters", bytesOf({0x82, 0xA0, 0xA0, 0x82, 0xA2, 0x80}),
         textOf({0x3042, 0xFFFD, 0x3044, 0xFFFD}), 2, 2},
    };
    return cases;
}

// googletest finds this by the type's namespace and shows the case's name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesAndCountsInvalidBytes)
{
    const DecodeCase &c = GetParam();
    const sjis::DecodeReport report = sjis::decodeReport(c.bytes);
    EXPECT_EQ(codes(report.text), codes(c.text)) << hex(c.bytes);
    EXPECT_EQ(report.invalidBytes, c.invalidBytes);
    EXPECT_EQ(report.firstInvalidOffset, c.firstInvalidOffset);
    // The plain decoder must give the same text as the reporting one, faults included.
    EXPECT_EQ(codes(sjis::decode(c.bytes)), codes(c.text));
}

// googletest wants letters, digits and underscores in test names, so "NEC row 13" becomes
// "NEC_row_13". Case names must still differ after this replacement, since names have to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, testing::ValuesIn(decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase> &info) {
                             std::string name;
                             // isalnum is undefined for negative values other than EOF, which a
                             // plain char can hold; hence the cast.
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Valid codes that encoding writes another way are counted: saving them
// untouched would change their bytes.
TEST(SjisDecode, CountsCharactersThatSaveInAnotherCode)
{
    struct Case {
        QByteArray bytes;
        // The first is a count of characters, the second a byte offset that is -1 when the count
        // is 0.
        qsizetype recoded, firstOffset;
        QByteArray savedAs; // what encoding the decoded text writes
    };
    // In the fourth row "xy" takes bytes 0 and 1. FA 54 would be saved as 81 CA and 87 90 as 81
    // E0, so two characters change code and the first starts at byte 2.
    const Case cases[] = {
        {QByteArray("\x81\xE0"), 0, -1, QByteArray("\x81\xE0")},              // the code encoding writes
        {QByteArray("a\x87\x90"), 1, 1, QByteArray("a\x81\xE0")},             // NEC row 13 duplicate
        {QByteArray("\xED\x40\xFA\x5C"), 1, 0, QByteArray("\xFA\x5C\xFA\x5C")}, // NEC-selected IBM
        {QByteArray("xy\xFA\x54\x87\x90"), 2, 2, QByteArray("xy\x81\xCA\x81\xE0")},
        {QByteArray("\x82\xA0\xFA\x40"), 0, -1, QByteArray("\x82\xA0\xFA\x40")}, // あ, IBM ⅰ
    };
    for (const Case &c : cases) {
        const sjis::DecodeReport report = sjis::decodeReport(c.bytes);
        EXPECT_EQ(report.recodedChars, c.recoded) << hex(c.bytes);
        EXPECT_EQ(report.firstRecodedOffset, c.firstOffset) << hex(c.bytes);
        // A recoded character is valid input; it must not also be counted as an invalid byte.
        EXPECT_EQ(report.invalidBytes, 0) << hex(c.bytes);
        EXPECT_EQ(sjis::encode(report.text).bytes, c.savedAs) << hex(c.bytes);
    }
}

TEST(SjisDecode, EverySingleByteAgreesWithIconv)
{
    Iconv toUtf16("UTF-16LE", "CP932");
    ASSERT_TRUE(toUtf16.valid());
    // A lead byte alone is an incomplete character to iconv, so it takes the rejected branch
    // together with the bytes that no character uses.
    for (int b = 0; b < 256; ++b) {
        const QByteArray in = bytesOf({b});
        const auto expected = toUtf16.convert(in);
        const sjis::DecodeReport got = sjis::decodeReport(in);
        if (expected) {
            // iconv's result is counted in bytes and QString's in 16-bit units, hence the halving.
            const QString want = QString::fromUtf16(reinterpret_cast<const char16_t *>(expected->constData()),
                                                    expected->size() / 2);
            EXPECT_EQ(codes(got.text), codes(want)) << "byte " << hex(in);
            EXPECT_EQ(got.invalidBytes, 0) << "byte " << hex(in);
        } else {
            EXPECT_EQ(codes(got.text), codes(u"\uFFFD")) << "byte " << hex(in);
            EXPECT_EQ(got.invalidBytes, 1) << "byte " << hex(in);
        }
    }
}

TEST(SjisDecode, EveryPairAgreesWithIconv)
{
    Iconv toUtf16("UTF-16LE", "CP932");
    ASSERT_TRUE(toUtf16.valid());
    // First bytes below 0x80 are whole characters and are covered by the single-byte test. 0x80,
    // 0xA0 and 0xFD to 0xFF stay in the range to show that they never start a pair.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        // These bytes are complete characters, so two bytes would read as two characters and the
        // branch that expects a leading U+FFFD would fail.
        if (lead >= 0xA1 && lead <= 0xDF)
            continue; // single-byte katakana
        for (int trail = 0; trail < 0x100; ++trail) {
            const QByteArray in = bytesOf({lead, trail});
            const auto expected = toUtf16.convert(in);
            const sjis::DecodeReport got = sjis::decodeReport(in);
            // Two bytes of UTF-16 are one unit, so the pair was one character. The unit is put
            // together low byte first: 42 30 becomes 0x3042.
            if (expected && expected->size() == 2) {
                // iconv took both bytes as one character
                const QChar want(char16_t(uchar((*expected)[0]) | uchar((*expected)[1]) << 8));
                EXPECT_EQ(codes(got.text), codes(QString(want))) << hex(in);
                EXPECT_EQ(got.invalidBytes, 0) << hex(in);
            } else {
                // Only the first character is fixed here, because the second byte may be readable
                // by itself: 85 40 gives U+FFFD and then "@". The assertion comes first since
                // front() needs a text that is not empty.
                ASSERT_FALSE(got.text.isEmpty());
                EXPECT_EQ(got.text.front(), QChar(0xFFFD)) << hex(in) << " decoded as " << codes(got.text);
                EXPECT_EQ(got.firstInvalidOffset, 0) << hex(in);
            }
        }
    }
}

TEST(SjisDecode, LongBufferOfAllCharactersAgreesWithIconv)
{
    Iconv toUtf16("UTF-16LE", "CP932");
    Iconv fromUtf32("CP932", "UTF-32LE");
    ASSERT_TRUE(toUtf16.valid() && fromUtf32.valid());
    QByteArray all;
    for (int b = 0; b < 0x80; ++b)
        all.append(char(b));
    for (int b = 0xA1; b <= 0xDF; ++b)
        all.append(char(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray pair = bytesOf({lead, trail});
            const auto one = toUtf16.convert(pair);
            // The size check keeps out pairs such as B1 B1, which iconv accepts as two half-width
            // katakana and so returns four bytes for. Those bytes are already in the buffer
            // singly.
            if (one && one->size() == 2)
                all += pair;
        }
    all += "\r\n";
    const auto expected = toUtf16.convert(all);
    ASSERT_TRUE(expected.has_value());
    const QString want =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(expected->constData()), expected->size() / 2);
    const sjis::DecodeReport got = sjis::decodeReport(all);
    EXPECT_EQ(got.invalidBytes, 0);
    // Compared as a plain condition, so a failure does not print thousands of characters.
    EXPECT_TRUE(got.text == want);
}

// ---------------------------------------------------------------------------
// Encoding

struct EncodeCase {
    const char *name;
    QString text;
    QByteArray bytes;
    // In text order, with the UTF-16 index where each character starts. In "several in order" the
    // first emoji fills units 2 and 3 and the x unit 4, so the second emoji is at 5.
    QList<sjis::Unencodable> unencodable;
};

// Each character that cannot be written gives one 0x3F and one entry in the list, and a surrogate
// pair counts as one character. So 61, 1F600, 62 gives 61 3F 62 with the single entry {1,
// 0x1F600}.
const std::vector<EncodeCase> &encodeCases()
{
    // Several code points may share one code, so encoding does not always invert: U+301C and
    // U+FF5E are both written as 81 60, which reads back as U+FF5E.
    static const std::vector<EncodeCase> cases = {
        {"empty", {}, {}, {}},
        {"ascii with backslash and tilde", textOf({0x61, 0x5C, 0x7E, 0x0D, 0x0A}), bytesOf({0x61, 0x5C, 0x7E, 0x0D, 0x0A}), {}},
        {"half-width katakana", textOf({0xFF61, 0xFF71, 0xFF9F}), bytesOf({0xA1, 0xB1, 0xDF}), {}},
        {"kanji and kana", textOf({0x65E5, 0x672C, 0x3042, 0x30F4}), bytesOf({0x93, 0xFA, 0x96, 0x7B, 0x82, 0xA0, 0x83, 0x94}), {}},
        // JIS X 0208 code points of characters code page 932 decodes differently
        {"wave dash", textOf({0x301C, 0xFF5E}), bytesOf({0x81, 0x60, 0x81, 0x60}), {}},
        {"double vertical line", textOf({0x2016, 0x2225}), bytesOf({0x81, 0x61, 0x81, 0x61}), {}},
        {"minus sign", textOf({0x2212, 0xFF0D}), bytesOf({0x81, 0x7C, 0x81, 0x7C}), {}},
        {"cent and pound", textOf({0x00A2, 0xFFE0, 0x00A3, 0xFFE1}), bytesOf({0x81, 0x91, 0x81, 0x91, 0x81, 0x92, 0x81, 0x92}), {}},
        {"not sign", textOf({0x00AC, 0xFFE2}), bytesOf({0x81, 0xCA, 0x81, 0xCA}), {}},
        {"em dash and horizontal bar", textOf({0x2014, 0x2015}), bytesOf({0x81, 0x5C, 0x81, 0x5C}), {}},
        // glibc folds these onto the JIS-Roman reading of 0x5C and 0x7E
        {"yen sign and overline", textOf({0x00A5, 0x203E}), bytesOf({0x5C, 0x7E}), {}},
        // Characters with two or three codes: JIS row first, then NEC row 13, then IBM
        {"JIS row beats NEC row 13", textOf({0x2252, 0x2261, 0x222B, 0x221A, 0x22A5, 0x2220, 0x2235, 0x2229, 0x222A}),
         bytesOf({0x81, 0xE0, 0x81, 0xDF, 0x81, 0xE7, 0x81, 0xE3, 0x81, 0xDB, 0x81, 0xDA, 0x81, 0xE6, 0x81, 0xBF, 0x81, 0xBE}), {}},
        {"NEC row 13 only", textOf({0x222E, 0x2460, 0x221F, 0x22BF}), bytesOf({0x87, 0x93, 0x87, 0x40, 0x87, 0x98, 0x87, 0x99}), {}},
        {"NEC row 13 beats IBM", textOf({0x2160, 0x2116, 0x2121, 0x3231}), bytesOf({0x87, 0x54, 0x87, 0x82, 0x87, 0x84, 0x87, 0x8A}), {}},
        {"IBM beats NEC-selected IBM", textOf({0x2170, 0xFFE4, 0xFF07, 0xFF02, 0x7E8A, 0x9ED1}),
         bytesOf({0xFA, 0x40, 0xFA, 0x55, 0xFA, 0x56, 0xFA, 0x57, 0xFA, 0x5C, 0xFC, 0x4B}), {}},
        {"IBM only", textOf({0x9AD9, 0xFA11}), bytesOf({0xFB, 0xFC, 0xFA, 0xB1}), {}},
        {"private use", textOf({0xE000, 0xE757, 0xE758}), bytesOf({0xF0, 0x40, 0xF9, 0xFC, 0x3F}), {{2, 0xE758}}},
        {"emoji", textOf({0x61, 0x1F600, 0x62}), bytesOf({0x61, 0x3F, 0x62}), {{1, 0x1F600}}},
        {"CJK extension B", textOf({0x20B9F, 0x53F1}), bytesOf({0x3F, 0x8E, 0xB6}), {{0, 0x20B9F}}},
        {"language tag", textOf({0x41, 0xE0041}), bytesOf({0x41, 0x3F}), {{1, 0xE0041}}},
        {"latin letters", textOf({0x63, 0x61, 0x66, 0x00E9}), bytesOf({0x63, 0x61, 0x66, 0x3F}), {{3, 0x00E9}}},
        {"C1 control and no-break space", textOf({0x0080, 0x00A0}), bytesOf({0x3F, 0x3F}), {{0, 0x80}, {1, 0xA0}}},
        {"hiragana vu and middle dot", textOf({0x3094, 0x00B7}), bytesOf({0x3F, 0x3F}), {{0, 0x3094}, {1, 0xB7}}},
        {"replacement character", textOf({0xFFFD}), bytesOf({0x3F}), {{0, 0xFFFD}}},
        {"several in order", textOf({0x00E9, 0x65E5, 0x1F600, 0x78, 0x1F600}),
         bytesOf({0x3F, 0x93, 0xFA, 0x3F, 0x78, 0x3F}), {{0, 0xE9}, {2, 0x1F600}, {5, 0x1F600}}},
        {"lone high surrogate", textOf({0xD83D, 0x61}), bytesOf({0x3F, 0x61}), {{0, 0xD83D}}},
        {"high surrogate at the end", textOf({0x61, 0xD83D}), bytesOf({0x61, 0x3F}), {{1, 0xD83D}}},
        {"lone low surrogate", textOf({0xDE00, 0x61}), bytesOf({0x3F, 0x61}), {{0, 0xDE00}}},
        {"swapped surrogates", textOf({0xDE00, 0xD83D}), bytesOf({0x3F, 0x3F}), {{0, 0xDE00}, {1, 0xD83D}}},
    };
    return cases;
}

void PrintTo(const EncodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesAndReportsUnencodable)
{
    const EncodeCase &c = GetParam();
    const sjis::EncodeResult result = sjis::encode(c.text);
    EXPECT_EQ(hex(result.bytes), hex(c.bytes)) << codes(c.text);
    // Fatal on purpose: the loop below indexes the result by the expected size and would run past
    // the end of a shorter list.
    ASSERT_EQ(result.unencodable.size(), c.unencodable.size()) << codes(c.text);
    for (qsizetype i = 0; i < c.unencodable.size(); ++i) {
        EXPECT_EQ(result.unencodable[i].index, c.unencodable[i].index) << i;
        EXPECT_EQ(std::uint32_t(result.unencodable[i].codePoint), std::uint32_t(c.unencodable[i].codePoint)) << i;
    }
    EXPECT_EQ(result.ok(), c.unencodable.isEmpty());
    // The length function must agree with the encoder's output, including the one byte for each
    // question mark.
    EXPECT_EQ(sjis::byteLength(c.text), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, testing::ValuesIn(encodeCases()),
                         [](const testing::TestParamInfo<EncodeCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(SjisEncode, EveryBmpCharacterAgreesWithIconv)
{
    Iconv fromUtf32("CP932", "UTF-32LE");
    ASSERT_TRUE(fromUtf32.valid());
    // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue; // not characters; the surrogate cases are in the table above
        const auto expected = fromUtf32.convert(utf32(cp));
        const sjis::EncodeResult got = sjis::encode(textOf({cp}));
        const int width = sjis::byteWidth(cp);
        if (expected) {
            ASSERT_TRUE(expected->size() == 1 || expected->size() == 2) << "U+" << std::hex << std::uint32_t(cp);
            EXPECT_EQ(hex(got.bytes), hex(*expected)) << "U+" << std::hex << std::uint32_t(cp);
            EXPECT_TRUE(got.ok()) << "U+" << std::hex << std::uint32_t(cp);
            EXPECT_EQ(width, expected->size()) << "U+" << std::hex << std::uint32_t(cp);
        } else {
            EXPECT_EQ(hex(got.bytes), "3f") << "U+" << std::hex << std::uint32_t(cp);
            ASSERT_EQ(got.unencodable.size(), 1) << "U+" << std::hex << std::uint32_t(cp);
            EXPECT_EQ(got.unencodable[0].index, 0);
            EXPECT_EQ(std::uint32_t(got.unencodable[0].codePoint), std::uint32_t(cp));
            // A character that cannot be written still has a width, that of the question mark put
            // in its place.
            EXPECT_EQ(width, 1) << "U+" << std::hex << std::uint32_t(cp);
        }
    }
}

TEST(SjisEncode, NothingOutsideTheBmpIsEncodable)
{
    Iconv fromUtf32("CP932", "UTF-32LE");
    ASSERT_TRUE(fromUtf32.valid());
    // This covers 0x100000 code points. The checks inside are fatal, so a general fault stops at
    // the first one instead of being reported about a million times.
    for (char32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
        const auto expected = fromUtf32.convert(utf32(cp));
        if (cp >= 0xE0000 && cp <= 0xE007F) {
            // glibc drops language tags without a word; the codec reports them like any other.
            ASSERT_TRUE(expected.has_value() && expected->isEmpty()) << "U+" << std::hex << std::uint32_t(cp);
        } else {
            ASSERT_FALSE(expected.has_value()) << "iconv encodes U+" << std::hex << std::uint32_t(cp);
        }
        ASSERT_EQ(sjis::byteWidth(cp), 1);
    }
    const sjis::EncodeResult got = sjis::encode(textOf({0x10000, 0x10FFFF}));
    EXPECT_EQ(hex(got.bytes), "3f 3f");
    ASSERT_EQ(got.unencodable.size(), 2);
    // U+10000 takes units 0 and 1, so the second character starts at index 2.
    EXPECT_EQ(got.unencodable[1].index, 2);
    EXPECT_EQ(std::uint32_t(got.unencodable[1].codePoint), 0x10FFFFu);
}

TEST(SjisEncode, AllEncodableCharactersAtOnceAgreeWithIconv)
{
    Iconv fromUtf16("CP932", "UTF-16LE");
    Iconv fromUtf32("CP932", "UTF-32LE");
    ASSERT_TRUE(fromUtf16.valid() && fromUtf32.valid());
    QString text;
    // Collects what iconv can encode one character at a time; surrogates are left out because they
    // are not characters by themselves.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp)
        if ((cp < 0xD800 || cp > 0xDFFF) && fromUtf32.convert(utf32(cp)))
            text.append(QChar(char16_t(cp)));
    // The view borrows the string's own buffer and counts bytes, two for each unit.
    const auto expected = fromUtf16.convert(QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    ASSERT_TRUE(expected.has_value());
    const sjis::EncodeResult got = sjis::encode(text);
    EXPECT_TRUE(got.ok());
    EXPECT_TRUE(got.bytes == *expected);
    EXPECT_EQ(sjis::byteLength(text), expected->size());
}

TEST(SjisEncode, NeverWritesASubstituteCode)
{
    // Every code the encoder writes decodes back to a character, never U+FFFD.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const sjis::EncodeResult got = sjis::encode(textOf({cp}));
        // Passes over what cannot be encoded, lone surrogates included.
        if (!got.ok())
            continue;
        const sjis::DecodeReport back = sjis::decodeReport(got.bytes);
        EXPECT_EQ(back.invalidBytes, 0) << "U+" << std::hex << std::uint32_t(cp) << " -> " << hex(got.bytes);
        // Only the count of characters is checked, not the character itself: U+301C is written as
        // 81 60 and comes back as U+FF5E.
        EXPECT_EQ(back.text.size(), 1) << "U+" << std::hex << std::uint32_t(cp);
    }
}

TEST(SjisRoundTrip, DecodedTextEncodesToTheSameCharacters)
{
    // A pair with a duplicate may come back as the other code, but always as the same character.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray in = bytesOf({lead, trail});
            const sjis::DecodeReport decoded = sjis::decodeReport(in);
            if (decoded.invalidBytes != 0)
                continue;
            const sjis::EncodeResult encoded = sjis::encode(decoded.text);
            ASSERT_TRUE(encoded.ok()) << hex(in);
            // This also holds when the lead is a half-width katakana byte: B1 B1 reads as two
            // characters that are written in one byte each.
            EXPECT_EQ(encoded.bytes.size(), 2) << hex(in);
            // Texts are compared, not bytes: ED 40 reads as U+7E8A, which is written as FA 5C.
            EXPECT_TRUE(sjis::decode(encoded.bytes) == decoded.text) << hex(in) << " -> " << hex(encoded.bytes);
        }
}

// ---------------------------------------------------------------------------
// Byte widths and offsets

TEST(SjisWidth, ByteWidthOfSingleCharacters)
{
    // Width 1 covers three situations: a true single-byte code (0xFF71), a character folded onto
    // one (0x00A5 to 5C), and the question mark for whatever has no code. The last includes lone
    // surrogates and 0x110000, which is beyond Unicode.
    const struct {
        char32_t cp;
        int width;
    } cases[] = {
        {0x41, 1},    {0x5C, 1},    {0xFF71, 1},  {0x00A5, 1}, {0x3042, 2},   {0x2014, 2},
        {0x301C, 2},  {0xE000, 2},  {0x2460, 2},  {0x00E9, 1}, {0x1F600, 1},  {0xD800, 1},
        {0xFFFF, 1},  {0x110000, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sjis::byteWidth(c.cp), c.width) << "U+" << std::hex << std::uint32_t(c.cp);
}

struct OffsetCase {
    const char *name;
    QString text;
    std::vector<qsizetype> offsets; // byteOffset at every UTF-16 index 0..size
};

TEST(SjisOffsets, ByteOffsetAtEveryIndex)
{
    // In "mixed" the emoji fills units 3 and 4 and starts at byte 4. Index 4 cuts it, and its
    // first half alone is already one question mark, so the offset is 5; index 5 lies after the
    // whole pair and is 5 as well.
    const OffsetCase cases[] = {
        {"empty", {}, {0}},
        {"ascii", QStringLiteral("ab"), {0, 1, 2}},
        // A | ｱ | 漢 | 😀 (pair: its first half alone is one '?') | é | ～ | \r \n
        {"mixed", textOf({0x41, 0xFF71, 0x6F22, 0x1F600, 0xE9, 0xFF5E, 0x0D, 0x0A}), {0, 1, 2, 4, 5, 5, 6, 8, 9, 10}},
        {"adjacent pairs", textOf({0x1F600, 0x20B9F, 0x3042}), {0, 1, 1, 2, 2, 4}},
        {"lone surrogates", textOf({0xDC00, 0xD800, 0x3042}), {0, 1, 2, 4}},
    };
    for (const OffsetCase &c : cases) {
        // A text of n units has n + 1 positions, the end included.
        ASSERT_EQ(qsizetype(c.offsets.size()), c.text.size() + 1) << c.name;
        for (qsizetype i = 0; i <= c.text.size(); ++i) {
            EXPECT_EQ(sjis::byteOffset(c.text, i), c.offsets[i]) << c.name << " at " << i;
            // This is the rule behind the table: an offset is the length of what encoding the text
            // before that index writes.
            EXPECT_EQ(sjis::byteOffset(c.text, i), sjis::encode(c.text.first(i)).bytes.size()) << c.name << " at " << i;
        }
        EXPECT_EQ(sjis::byteLength(c.text), c.offsets.back()) << c.name;
        EXPECT_EQ(sjis::byteLength(c.text), sjis::encode(c.text).bytes.size()) << c.name;
        // Indexes outside the text are clamped, below to 0 and above to the full length.
        EXPECT_EQ(sjis::byteOffset(c.text, -3), 0) << c.name;
        EXPECT_EQ(sjis::byteOffset(c.text, c.text.size() + 5), c.offsets.back()) << c.name;
    }
}

TEST(SjisOffsets, CharIndexFromByteOffset)
{
    // A | ｱ | 漢 | 😀 | é | ～ | \r \n   ->   bytes: 41 | b1 | 8a bf | 3f | 3f | 81 60 | 0d 0a
    const QString text = textOf({0x41, 0xFF71, 0x6F22, 0x1F600, 0xE9, 0xFF5E, 0x0D, 0x0A});
    // An offset inside a two-byte character goes back to its start: U+FF5E fills bytes 6 and 7, so
    // 7 gives index 6. Offsets below 0 or beyond the 10 bytes give the two ends of the text.
    const struct {
        qsizetype byteOffset;
        qsizetype charIndex;
    } cases[] = {
        {-1, 0}, {0, 0}, {1, 1}, {2, 2},
        {3, 2},  // inside 漢: its start
        {4, 3},  // before the emoji
        {5, 5},  // after the emoji's '?', never between its halves
        {6, 6}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 9}, {1000, 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sjis::charIndex(text, c.byteOffset), c.charIndex) << "byte offset " << c.byteOffset;
}

TEST(SjisOffsets, CharIndexInvertsByteOffset)
{
    const QString text = textOf({0x65E5, 0x1F600, 0x41, 0xFF8A, 0xFF9F, 0x1F600, 0x1F600, 0xE000, 0xD800, 0x5C, 0x20B9F, 0x3002});
    EXPECT_EQ(sjis::charIndex(text, sjis::byteLength(text)), text.size());
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The middle of a pair cannot come back. Index 2 here has byte offset 3, the same as index
        // 3 after the emoji, and charIndex answers 3.
        const bool insidePair = i > 0 && i < text.size() && text[i - 1].isHighSurrogate() && text[i].isLowSurrogate();
        if (!insidePair) {
            EXPECT_EQ(sjis::charIndex(text, sjis::byteOffset(text, i)), i) << i;
        }
    }
    // For each byte, the character found must start at or before it and the next one after it.
    // Together the two checks leave just one right answer.
    for (qsizetype b = 0; b <= sjis::byteLength(text); ++b) {
        const qsizetype i = sjis::charIndex(text, b);
        EXPECT_LE(sjis::byteOffset(text, i), b) << b;
        if (i < text.size()) {
            // The next character is two units on only after a complete pair; the lone 0xD800 in
            // this text is stepped over as one.
            const qsizetype next = i + (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1);
            EXPECT_GT(sjis::byteOffset(text, next), b) << b;
        }
    }
}

// ---------------------------------------------------------------------------
// Golden files: a Shift-JIS text with CR LF lines and its UTF-8 twin

QByteArray readData(const QString &name)
{
    QFile f(QStringLiteral(KUVO_TEST_DATA "/codec/") + name);
    // A file that cannot be opened gives an empty array, so callers must check for that.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TEST(SjisGolden, SampleTextMatchesItsUtf8Twin)
{
    const QByteArray sjisBytes = readData(QStringLiteral("sample_sjis.txt"));
    const QByteArray utf8Bytes = readData(QStringLiteral("sample_utf8.txt"));
    // Without these two checks, missing files would compare as equal empty texts and the test
    // would pass.
    ASSERT_FALSE(sjisBytes.isEmpty());
    ASSERT_FALSE(utf8Bytes.isEmpty());
    const QString text = QString::fromUtf8(utf8Bytes);

    // The sample must keep exercising what it was made for.
    EXPECT_TRUE(text.contains(u"\r\n"));
    // These characters must stay in the sample when it is edited. Among them are half-width
    // katakana, the backslash and tilde, and characters with more than one code, such as U+2252
    // and U+7E8A.
    for (char32_t cp : {0xFF76u, 0xFF9Fu, 0x5Cu, 0x7Eu, 0x2460u, 0x3231u, 0x2252u, 0x2170u, 0x7E8Au, 0xFA11u, 0xFF5Eu})
        EXPECT_TRUE(text.contains(textOf({cp}))) << "U+" << std::hex << std::uint32_t(cp);

    const sjis::DecodeReport decoded = sjis::decodeReport(sjisBytes);
    EXPECT_EQ(decoded.invalidBytes, 0);
    EXPECT_TRUE(decoded.text == text);

    const sjis::EncodeResult encoded = sjis::encode(text);
    EXPECT_TRUE(encoded.ok());
    // Byte equality requires the sample to use the codes the encoder picks: U+2252 has to be
    // stored as 81 E0, since 87 90 would decode to the same text but not be written back.
    EXPECT_TRUE(encoded.bytes == sjisBytes);
    EXPECT_EQ(sjis::byteLength(text), sjisBytes.size());
}

} // namespace
