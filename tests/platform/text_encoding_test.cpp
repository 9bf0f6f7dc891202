#include "platform/text_encoding.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>

using namespace kuvo;
using namespace Qt::StringLiterals;

namespace {

std::string nameOf(TextEncoding encoding)
{
    return encodingName(encoding).toStdString();
}

std::string hex(QByteArrayView b)
{
    return QByteArray(b.data(), b.size()).toHex(' ').toStdString();
}

QByteArray bytesIn(const QString &text, TextEncoding encoding)
{
    const sjis::EncodeResult encoded = encodeText(text, {encoding, LineEnd::Lf});
    EXPECT_TRUE(encoded.ok()) << text.toStdString() << " in " << nameOf(encoding);
    return encoded.bytes;
}

QByteArray readData(const QString &name)
{
    QFile f(QStringLiteral(KUVO_TEST_DATA "/encodings/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const TextEncoding kDetected[] = {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::EucJp,
                                  TextEncoding::Iso2022Jp};

// Short and mixed texts, each written in every encoding detection tells
// apart, are read back in that encoding as the same text.
TEST(TextEncodingTest, RealLookingTextsAreReadInTheEncodingTheyWereWrittenIn)
{
    const QString texts[] = {
        u"あいうえお"_s,                                                 // a single line of kana
        u"ひらがなだけの行\n"_s,
        u"ｶﾀｶﾅ ﾉ ﾌｧｲﾙ\nﾃﾞｰﾀ ｦ ﾖﾐｺﾐﾏｽ\nｱｲｳｴｵ\n"_s,                     // a file of half-width katakana
        u"漢"_s,                                                         // one kanji
        u"Qt 6 で UTF-8 のファイルを開く。Version 1.5 をリリース (2024年)。\n"_s, // Latin and Japanese
        u"吾輩は猫である。名前はまだ無い。\nどこで生れたかとんと見当がつかぬ。\n"_s,
        u"ID: 42, 名前: 山田太郎, 住所: 東京都\n"_s,
    };
    for (const QString &text : texts) {
        for (TextEncoding encoding : kDetected) {
            const QByteArray bytes = bytesIn(text, encoding);
            EXPECT_EQ(nameOf(detectEncoding(bytes)), nameOf(encoding)) << text.toStdString();
            const DecodedText decoded = decodeText(bytes);
            EXPECT_TRUE(decoded.valid) << text.toStdString() << " in " << nameOf(encoding);
            EXPECT_EQ(decoded.text, text) << nameOf(encoding);
        }
    }
}

// Bytes that two encodings both read without error: the one whose text
// reads like Japanese wins.
TEST(TextEncodingTest, BytesValidInTwoEncodingsAreReadInTheOneThatGivesJapanese)
{
    const struct {
        const char *what;
        QString text;
        TextEncoding written, alsoValidIn;
    } cases[] = {
        {"kana in EUC-JP, half-width katakana in Shift-JIS", u"あいうえおかきくけこ"_s, TextEncoding::EucJp,
         TextEncoding::ShiftJis},
        {"half-width katakana in Shift-JIS, kanji in EUC-JP", u"ｶﾀｶﾅ"_s, TextEncoding::ShiftJis, TextEncoding::EucJp},
        {"one kanji in EUC-JP, two half-width katakana in Shift-JIS", u"漢"_s, TextEncoding::EucJp,
         TextEncoding::ShiftJis},
        {"kanji in UTF-8, rarer kanji and half-width katakana in Shift-JIS", u"東京"_s, TextEncoding::Utf8,
         TextEncoding::ShiftJis},
        {"an accented word in UTF-8, half-width katakana in Shift-JIS", u"café"_s, TextEncoding::Utf8,
         TextEncoding::ShiftJis},
        {"ISO-2022-JP, plain ASCII in Shift-JIS", u"漢字とかな"_s, TextEncoding::Iso2022Jp, TextEncoding::ShiftJis},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = bytesIn(c.text, c.written);
        ASSERT_TRUE(decodeText(bytes, c.alsoValidIn).valid) << c.what << ": not ambiguous";
        EXPECT_EQ(nameOf(detectEncoding(bytes)), nameOf(c.written)) << c.what;
        EXPECT_EQ(decodeText(bytes).text, c.text) << c.what;
    }
}

TEST(TextEncodingTest, AByteOrderMarkDecidesAndPlainAsciiIsShiftJis)
{
    const struct {
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"\xEF\xBB\xBF" "abc", TextEncoding::Utf8Bom, u"abc"_s},
        {QByteArray("\xFF\xFE" "a\0\x42\x30", 6), TextEncoding::Utf16Le, u"aあ"_s},
        {QByteArray("\xFE\xFF\0a\x30\x42", 6), TextEncoding::Utf16Be, u"aあ"_s},
        {"plain ASCII\r\n", TextEncoding::ShiftJis, u"plain ASCII\r\n"_s},
        {"", TextEncoding::ShiftJis, u""_s},
        {"\x1b[1mbold\x1b[0m", TextEncoding::ShiftJis, u"\x1b[1mbold\x1b[0m"_s}, // not ISO-2022-JP escapes
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nameOf(detectEncoding(c.bytes)), nameOf(c.encoding)) << hex(c.bytes);
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.text) << hex(c.bytes);
        EXPECT_TRUE(decoded.valid) << hex(c.bytes);
    }
}

QByteArray utf16(const QString &text, TextEncoding encoding)
{
    const sjis::EncodeResult encoded = encodeText(text, {encoding, LineEnd::Lf});
    EXPECT_TRUE(encoded.ok()) << text.toStdString();
    return encoded.bytes;
}

// UTF-16 without a byte order mark is told by its NUL bytes, which fall on
// one side of its units: ASCII's high bytes.
TEST(TextEncodingTest, Utf16WithoutAByteOrderMarkIsToldByItsNuls)
{
    const QString texts[] = {
        u"日本語のテキスト\r\nｶﾀｶﾅ と 𠮷\r\n"_s,
        u"plain ASCII text\n"_s,
        u"ab"_s,
        // More NUL low bytes than high ones: one line end to a long line,
        // ideographic spaces (U+3000), kanji like 一 (U+4E00).
        u"　一行が長い段落で、改行は段落の終わりにしかない。　上下左右、一二三四五六七八九十。　丈夫。\r\n"_s,
        u"　　　　　　　　　　\r\n"_s,
        // No line end: in both byte orders only characters of text, with
        // more ASCII in the one written.
        u"a　b　c"_s,
    };
    for (const QString &text : texts) {
        for (TextEncoding encoding : {TextEncoding::Utf16LeNoBom, TextEncoding::Utf16BeNoBom}) {
            const QByteArray bytes = utf16(text, encoding);
            ASSERT_FALSE(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) << hex(bytes);
            EXPECT_EQ(nameOf(detectEncoding(bytes)), nameOf(encoding)) << text.toStdString();
            const DecodedText decoded = decodeText(bytes);
            EXPECT_TRUE(decoded.valid) << text.toStdString();
            EXPECT_EQ(decoded.text, text) << nameOf(encoding);
        }
    }
    // A surrogate alone is a fault of the UTF-16 text, not a sign of
    // another encoding.
    const DecodedText lone = decodeText(utf16(u"ab\n"_s, TextEncoding::Utf16LeNoBom) + QByteArray("\x3D\xD8" "c\0", 4));
    EXPECT_EQ(nameOf(lone.encoding), "UTF-16LE (BOMなし)");
    EXPECT_FALSE(lone.valid);
    EXPECT_EQ(lone.text, u"ab\n"_s + QChar(0xD83D) + u"c"_s);
}

// Bytes with NULs that are no UTF-16: a byte encoding's text with a stray
// NUL (the line ends of a text read in pairs are no characters; one NUL is
// not enough), binary files, an odd number of bytes.
TEST(TextEncodingTest, NulBytesThatAreNoUtf16AreNotTakenForIt)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"Shift-JIS, a NUL at an even place", sjis::encode(u"日本語\0のテキスト\r\n次の行\r\n"_s).bytes},
        {"Shift-JIS, a NUL at an odd place", sjis::encode(u"a日本語\0のテキスト\r\n次の行\r\n"_s).bytes},
        {"Shift-JIS with LF, a NUL", sjis::encode(u"abc\0日本\nde\nf\n"_s).bytes},
        {"ASCII without a line end, one NUL", QByteArray("hello world\0", 12)},
        {"UTF-8, two NULs", (u"日本語\0テキスト\0\n"_s).toUtf8()},
        {"EUC-JP, NULs", QByteArray("\xC6\xFC\0\xCB\xDC\xA4\0\r\n\xB8\xEC\0\r\n", 14)},
        {"the start of a PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0", 28)},
        {"UTF-32LE", QByteArray("a\0\0\0b\0\0\0\n\0\0\0", 12)},
        {"little-endian numbers", QByteArray("\x10\0\x20\0\x30\0\x40\0\xFF\xFF\x01\0", 12)},
        {"UTF-16LE text but for its odd last byte", utf16(u"odd length\n"_s, TextEncoding::Utf16LeNoBom) + 'x'},
        {"UTF-16BE text but for its odd first byte", 'x' + utf16(u"odd length\n"_s, TextEncoding::Utf16BeNoBom)},
    };
    for (const auto &c : cases) {
        const std::string detected = nameOf(detectEncoding(c.bytes));
        EXPECT_EQ(detected.find("UTF-16"), std::string::npos) << c.what << ": " << detected;
        EXPECT_EQ(decodeText(c.bytes).text.contains(u'\0'), c.bytes.contains('\0')) << c.what;
    }
}

// Read and written back, UTF-16 keeps its byte order mark, or its lack of
// one, and its line ends, byte for byte.
TEST(TextEncodingTest, Utf16WithAndWithoutAByteOrderMarkWritesBackByteForByte)
{
    const QString text = u"日本語 ｶﾀｶﾅ 𠮷 ASCII\n二行目\n"_s;
    for (TextEncoding encoding :
         {TextEncoding::Utf16Le, TextEncoding::Utf16LeNoBom, TextEncoding::Utf16Be, TextEncoding::Utf16BeNoBom}) {
        for (LineEnd lineEnd : lineEnds()) {
            SCOPED_TRACE(nameOf(encoding) + " " + lineEndName(lineEnd).toStdString());
            const TextFormat format{encoding, lineEnd};
            const QByteArray bytes = encodeText(text, format).bytes;
            const DecodedText decoded = decodeText(bytes);
            EXPECT_EQ(nameOf(decoded.encoding), nameOf(encoding));
            EXPECT_TRUE(decoded.valid);
            EXPECT_EQ(lineEndName(firstLineEnd(decoded.text)), lineEndName(lineEnd));
            QString lines = decoded.text;
            lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            EXPECT_EQ(lines, text);
            EXPECT_EQ(hex(encodeText(lines, {decoded.encoding, lineEnd}).bytes), hex(bytes));
        }
    }
}

TEST(TextEncodingTest, BytesValidInNoEncodingAreShiftJisWithTheirFaultsMarked)
{
    const DecodedText decoded = decodeText("a\x80" "b\xFF");
    EXPECT_EQ(nameOf(decoded.encoding), "Shift-JIS");
    EXPECT_FALSE(decoded.valid);
    EXPECT_EQ(decoded.text, u"a\uFFFDb\uFFFD"_s);
    // A byte order mark still decides: the faults are read as UTF-8's.
    const DecodedText bom = decodeText("\xEF\xBB\xBF" "a\xFF");
    EXPECT_EQ(nameOf(bom.encoding), "UTF-8 (BOM付き)");
    EXPECT_FALSE(bom.valid);
}

// Detection reads a sample from the first non-ASCII byte on; the whole file
// decides when the rest of it is not valid in what the sample chose.
TEST(TextEncodingTest, TheWholeFileDecidesWhenItsRestIsNotValidInWhatItsStartLooksLike)
{
    const QByteArray ascii(2 * 1024 * 1024, 'a');
    const QByteArray lateUtf8 = ascii + u"\n終わりに日本語"_s.toUtf8();
    EXPECT_EQ(nameOf(detectEncoding(lateUtf8)), "UTF-8");

    // UTF-8 Latin words far beyond the sample, then a Shift-JIS kana,
    // which UTF-8 cannot hold but Shift-JIS reads with the rest.
    QByteArray mixed;
    while (mixed.size() < 200 * 1024)
        mixed += u"café crème\n"_s.toUtf8();
    mixed += "\x82\xA0\n";
    EXPECT_EQ(nameOf(detectEncoding(mixed)), "UTF-8") << "the sample alone";
    const DecodedText decoded = decodeText(mixed);
    EXPECT_EQ(nameOf(decoded.encoding), "Shift-JIS");
    EXPECT_TRUE(decoded.valid);
    EXPECT_TRUE(decoded.text.endsWith(u"あ\n"_s));
}

TEST(TextEncodingTest, DecodingInAGivenEncoding)
{
    // A byte order mark is not text, and says which UTF-8 it is.
    EXPECT_EQ(nameOf(decodeText("\xEF\xBB\xBF" "x", TextEncoding::Utf8).encoding), "UTF-8 (BOM付き)");
    EXPECT_EQ(nameOf(decodeText("x", TextEncoding::Utf8Bom).encoding), "UTF-8");
    EXPECT_EQ(decodeText("\xEF\xBB\xBF" "x", TextEncoding::Utf8).text, u"x"_s);
    // Only the first one: another is a character.
    EXPECT_EQ(decodeText("\xEF\xBB\xBF\xEF\xBB\xBF", TextEncoding::Utf8).text, u"\uFEFF"_s);
    // U+FFFD is a character like any other; bytes that are no UTF-8 read as it.
    EXPECT_TRUE(decodeText(u"a\uFFFDb"_s.toUtf8(), TextEncoding::Utf8).valid);
    EXPECT_FALSE(decodeText("a\xFF" "b", TextEncoding::Utf8).valid);
    // A fault beside a U+FFFD the bytes write is a fault still.
    EXPECT_FALSE(decodeText(u"a\uFFFDb"_s.toUtf8() + "\xFF", TextEncoding::Utf8).valid);
    EXPECT_FALSE(decodeText("\xFF" + u"a\uFFFDb"_s.toUtf8(), TextEncoding::Utf8).valid);
    // An odd byte is no UTF-16, nor is a surrogate without its other half.
    EXPECT_FALSE(decodeText("\xFF\xFE" "a", TextEncoding::Utf16Le).valid);
    EXPECT_FALSE(decodeText(QByteArray("\xFF\xFE\x3D\xD8" "a\0", 6), TextEncoding::Utf16Le).valid);
    EXPECT_FALSE(decodeText(QByteArray("\xDE\x00", 2), TextEncoding::Utf16Be).valid);
    EXPECT_TRUE(decodeText(QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Utf16Le).valid);
    // So for UTF-16: the byte order mark says which form it is.
    EXPECT_EQ(nameOf(decodeText(QByteArray("\xFF\xFEx\0", 4), TextEncoding::Utf16LeNoBom).encoding), "UTF-16LE");
    EXPECT_EQ(nameOf(decodeText(QByteArray("x\0", 2), TextEncoding::Utf16Le).encoding), "UTF-16LE (BOMなし)");
    EXPECT_EQ(nameOf(decodeText(QByteArray("\0x", 2), TextEncoding::Utf16Be).encoding), "UTF-16BE (BOMなし)");
    EXPECT_EQ(decodeText(QByteArray("\xFE\xFF\0x", 4), TextEncoding::Utf16BeNoBom).text, u"x"_s);
    // EUC-JP as it is met: JIS X 0212 after 0x8F, half-width katakana after
    // 0x8E, NEC row 13 and the IBM rows of code page 51932.
    const DecodedText euc = decodeText("\x8F\xB0\xA1\x8E\xB1\xAD\xA1\xFC\xE2", TextEncoding::EucJp);
    EXPECT_TRUE(euc.valid);
    EXPECT_EQ(euc.text, u"丂ｱ①髙"_s);
    EXPECT_FALSE(decodeText("\xA4", TextEncoding::EucJp).valid);
    // ISO-2022-JP with every set it is written in, and JIS C 6226 and JIS
    // X 0201 Roman, which it is also read in.
    const DecodedText iso = decodeText("\x1b$B$\"\x1b(I1\x1b$(D0!\x1b$@0!\x1b(J\\\x1b(B", TextEncoding::Iso2022Jp);
    EXPECT_TRUE(iso.valid);
    EXPECT_EQ(iso.text, u"あｱ丂亜¥"_s);
    EXPECT_FALSE(decodeText("\x1b$B\xA4\xA2", TextEncoding::Iso2022Jp).valid);
}

TEST(TextEncodingTest, PartsStartAfterALineFeedWhereWhatFollowsReadsAsItDoesInTheWhole)
{
    const struct {
        const char *what;
        TextEncoding encoding;
        QByteArray bytes;
        QList<qsizetype> cuts;
        QList<qsizetype> starts;
    } cases[] = {
        {"a cut inside a character", TextEncoding::EucJp, "\xA4\xA2\n\xA4\xA4\n\xA4\xA6", {1}, {0, 3}},
        {"a cut right after a line feed", TextEncoding::EucJp, "\xA4\xA2\n\xA4\xA4\n\xA4\xA6", {3}, {0, 3}},
        {"a JIS X 0212 character cut", TextEncoding::EucJp, "\x8F\xB0\xA1\n\x8F\xB0\xA1", {2}, {0, 4}},
        {"no line feed after the cut", TextEncoding::EucJp, "\xA4\xA2\n\xA4\xA4\n\xA4\xA6", {7}, {0}},
        {"none before the next cut", TextEncoding::EucJp, "\xA4\xA2\n\xA4\xA4\n\xA4\xA6", {4, 5}, {0, 6}},
        {"a byte order mark after the line feed", TextEncoding::Utf8, "a\n\xEF\xBB\xBF" "b\nc", {1}, {0, 7}},
        {"a line that does not go back to ASCII", TextEncoding::Iso2022Jp, "\x1b$B$\"\n$$\x1b(B\nx", {1}, {0, 12}},
        {"ASCII from the start", TextEncoding::Iso2022Jp, "ab\ncd\x1b$B$\"\x1b(B\n", {1}, {0, 3}},
        {"a Shift-JIS character whose second byte is ASCII", TextEncoding::ShiftJis, "\x95\x5C\n\x83\x5C", {1}, {0, 3}},
        {"UTF-16 in one piece", TextEncoding::Utf16Le, QByteArray("a\0\n\0b\0", 6), {1}, {0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodingPartStarts(c.bytes, c.encoding, c.cuts), c.starts) << c.what;
}

// Bytes made of pieces picked at random, faults among them.
QByteArray randomBytes(std::mt19937 &random, const QList<QByteArray> &pieces, int count)
{
    QByteArray bytes;
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    for (int i = 0; i < count; ++i)
        bytes += pieces[pick(random)];
    return bytes;
}

// Read in parts cut anywhere, text with characters of every length across
// the cuts, faults among them, reads as it reads whole.
TEST(TextEncodingTest, ReadingInPartsGivesWhatReadingWholeGives)
{
    const struct {
        TextEncoding encoding;
        QByteArray crafted;
        QList<QByteArray> pieces;
    } cases[] = {
        {TextEncoding::ShiftJis,
         // Second bytes that are ASCII (表, ソ), a lead byte cut short by a
         // line end or by the end, half-width katakana, NEC-selected IBM
         // codes that read as another code's character.
         "\x95\x5C\n\x83\x5C\x81\n\xB1\xED\x40\r\n\xFA\x40\n\x81",
         {"\n", "\r\n", "a", "\x82\xA0", "\x95\x5C", "\x83\x5C", "\xB1", "\x81", "\xED\x40", "\xEE\xEF", "\xFA\x40",
          "\x80", "\xFF"}},
        {TextEncoding::EucJp,
         // JIS X 0212 at the start and end of lines and after another;
         // half-width katakana; a character cut short by a line end.
         // The IBM extension rows eucJP-ms adds, which ICU lacks, likewise;
         // and the code ￤ has in eucJP-ms, before any of them.
         "\x8F\xA2\xC3\n\x8F\xB0\xA1\n\xB4\xC1\x8F\xEC\xBF\x8F\xB0\xA1\r\n\x8E\xB1\x8E\xDE\n\xA4\n\x8F\xB0\n\x8E\na\xA4\xA2\n\xA4"
         "\n\x8F\xF3\xF3\x8F\xF4\xFE\n\x8F\xF4\n\x8F\xF4\xFE",
         {"\n", "\r\n", "a", "\xA4\xA2", "\x8E\xB1", "\x8F\xB0\xA1", "\x8F\xEC\xBF", "\xAD\xA1", "\xFC\xE2", "\xA4",
          "\x8F", "\x8E", "\xFF", "\x8F\xB0", "\x8F\xF3\xF3", "\x8F\xF4\xFE", "\x8F\xF4", "\x8F\xA2\xC3"}},
        {TextEncoding::Utf8,
         // A byte order mark at the start and after a line feed; 4-byte
         // characters; characters cut short.
         "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b\n\xE3\x81\x82\n\xF0\xA0\xAE\xB7\n\xE3\x81\n\xF0\x9F\n\xFF\n\xC3",
         {"\n", "\r\n", "a", "\xEF\xBB\xBF", "\xE3\x81\x82", "\xF0\xA0\xAE\xB7", "\xE3\x81", "\xF0\x9F", "\x80", "\xFF",
          "\xC3\xA9"}},
        {TextEncoding::Iso2022Jp,
         // Lines ending in each set without going back to ASCII, a
         // character cut short, a stray escape.
         "\x1b$B$\"\n$$\x1b(B\n\x1b(I1\n2\x1b(B\n\x1b$(D0!\n0!\x1b(B\n\x1b(J\\\na\x1b(B\n"
         "\x1b$B$\x1b(B\n\x1b\n\x1b$B\n\x1b(B",
         {"\x1b(B", "\x1b$B", "\x1b(I", "\x1b$(D", "\x1b(J", "\x1b$@", "\n", "\r\n", "a", "$\"", "1", "0!", "\x1b",
          "\x0e", "\x0f", "\x1bN", "\x1b.A", "\x80", "~"}},
    };
    std::mt19937 random(15);
    for (const auto &c : cases) {
        SCOPED_TRACE(nameOf(c.encoding));
        auto same = [&](const QByteArray &bytes, const QList<qsizetype> &cuts) {
            const DecodedText whole = decodeTextInParts(bytes, c.encoding, {});
            const DecodedText parts = decodeTextInParts(bytes, c.encoding, cuts);
            const std::string where = hex(bytes) + " cut at " + std::to_string(cuts.first());
            EXPECT_TRUE(parts.text == whole.text) << where;
            EXPECT_EQ(parts.valid, whole.valid) << where;
            EXPECT_EQ(parts.recodedChars, whole.recodedChars) << where;
            EXPECT_EQ(nameOf(parts.encoding), nameOf(whole.encoding)) << where;
            EXPECT_EQ(parts.eucJpForm == EucJpForm::EucJpMs, whole.eucJpForm == EucJpForm::EucJpMs) << where;
        };
        qsizetype parted = 0;
        for (qsizetype cut = 0; cut <= c.crafted.size(); ++cut) {
            same(c.crafted, {cut});
            parted += decodingPartStarts(c.crafted, c.encoding, {cut}).size() > 1;
        }
        EXPECT_GT(parted, c.crafted.size() / 2) << "too few cuts made parts";
        for (int i = 0; i < 300; ++i) {
            const QByteArray bytes = randomBytes(random, c.pieces, 40);
            std::uniform_int_distribution<qsizetype> at(0, bytes.size());
            same(bytes, {at(random), at(random), at(random)});
        }
    }
}

// A long text is read in parts on its own, and reads as it reads in one piece.
TEST(TextEncodingTest, ALongTextReadsAsItDoesInOnePiece)
{
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Utf8}) {
        // (丂 is JIS X 0212, which Shift-JIS lacks; 表 ends in a backslash.)
        const QString line = encoding == TextEncoding::ShiftJis ? u"吾輩は猫である。表 ｶﾀｶﾅ ①\r\n"_s
                                                                : u"吾輩は猫である。丂 ｶﾀｶﾅ ①\n"_s;
        const QByteArray bytes = bytesIn(line, encoding).repeated(10 * 1024 * 1024 / 40);
        const DecodedText read = decodeText(bytes, encoding);
        EXPECT_TRUE(read.valid) << nameOf(encoding);
        EXPECT_EQ(read.text, decodeTextInParts(bytes, encoding, {}).text) << nameOf(encoding);
    }
}

// glibc's converter from or to eucJP-ms; empty when glibc has none or the
// bytes are not valid in it.
QByteArray throughGlibc(const char *to, const char *from, QByteArrayView bytes)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out(bytes.size() * 4 + 8, '\0');
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    char *o = out.data();
    std::size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1) && inLeft == 0;
    iconv_close(cd);
    return ok ? out.first(out.size() - qsizetype(outLeft)) : QByteArray();
}

// The rows eucJP-ms adds at 0x8FF3F3-0x8FF4FE, which ICU lacks, are read as
// glibc's eucJP-ms converter reads them; each IBM extension character of
// code page 932 is written in eucJP-ms form as glibc writes it, and read
// back.
TEST(TextEncodingTest, TheIbmRowsOfEucJpMsAreReadAndWrittenAsGlibcDoes)
{
    if (throughGlibc("UTF-8", "EUC-JP-MS", "a").isEmpty())
        GTEST_SKIP() << "glibc has no eucJP-ms converter here";
    int rowCodes = 0;
    for (int code = 0x8FF3F3; code <= 0x8FF4FE; ++code) {
        if ((code & 0xFF) < 0xA1 || (code & 0xFF) == 0xFF)
            continue;
        const char bytes[] = {char(code >> 16), char(code >> 8), char(code)};
        const DecodedText read = decodeText(QByteArrayView(bytes, 3), TextEncoding::EucJp);
        EXPECT_TRUE(read.valid) << std::hex << code;
        EXPECT_EQ(read.text.toUtf8(), throughGlibc("UTF-8", "EUC-JP-MS", QByteArrayView(bytes, 3))) << std::hex << code;
        EXPECT_EQ(read.eucJpForm, EucJpForm::EucJpMs) << std::hex << code;
        ++rowCodes;
    }
    EXPECT_EQ(rowCodes, 12 + 94);

    const TextFormat eucJpMs{TextEncoding::EucJp, LineEnd::Lf, EucJpForm::EucJpMs};
    int ibm = 0;
    for (int code = 0xFA40; code <= 0xFC4B; ++code) {
        const char cp932[] = {char(code >> 8), char(code)};
        const QString c = sjis::decode(QByteArrayView(cp932, 2));
        if (c.size() != 1 || c == u"\uFFFD"_s)
            continue; // no code page 932 code
        ++ibm;
        const sjis::EncodeResult written = encodeText(c, eucJpMs);
        EXPECT_TRUE(written.ok()) << std::hex << code;
        EXPECT_EQ(hex(written.bytes), hex(throughGlibc("EUC-JP-MS", "UTF-8", c.toUtf8()))) << std::hex << code;
        EXPECT_EQ(decodeText(written.bytes, TextEncoding::EucJp).text, c) << std::hex << code;
    }
    EXPECT_EQ(ibm, 388);
    // Among single bytes that are no ASCII.
    EXPECT_EQ(hex(encodeText(u"\u0094ⅰ"_s, eucJpMs).bytes), "94 8f f3 f3");
    // Code page 51932's form is untouched: the NEC-selected rows.
    EXPECT_EQ(hex(encodeText(u"ⅰ髙"_s, {TextEncoding::EucJp, LineEnd::Lf}).bytes), "fc f1 fc e2");
}

// ICU reads NEC row 13 (0xADA1-0xADFE) as code page 932 reads its row 13,
// 0x8740-0x879E.
TEST(TextEncodingTest, NecRow13ReadsAsInShiftJis)
{
    for (int cell = 0; cell < 94; ++cell) {
        const char euc[] = {'\xAD', char(0xA1 + cell)};
        const char sjisBytes[] = {'\x87', char(cell < 63 ? 0x40 + cell : 0x80 + cell - 63)};
        const DecodedText fromEuc = decodeText(QByteArrayView(euc, 2), TextEncoding::EucJp);
        const DecodedText fromSjis = decodeText(QByteArrayView(sjisBytes, 2), TextEncoding::ShiftJis);
        EXPECT_EQ(fromEuc.valid, fromSjis.valid) << "cell " << cell + 1;
        if (fromSjis.valid) {
            EXPECT_EQ(fromEuc.text, fromSjis.text) << "cell " << cell + 1;
        }
    }
}

// Texts with the IBM extension characters in eucJP-ms form, some also
// valid Shift-JIS, are read as EUC-JP.
TEST(TextEncodingTest, EucJpMsTextsAreReadAsEucJp)
{
    const QString texts[] = {
        u"ⅰ"_s,
        u"ⅰⅱ"_s,                                     // also Shift-JIS: a kanji and user-defined characters
        u"髙橋さん"_s,
        u"纊"_s,                                      // in JIS X 0212
        u"炻器と＂引用＂\n"_s,
        u"ローマ数字の小文字 ⅰ ⅱ ⅲ。株式会社髙島屋の＇見本＇\n"_s,
    };
    const TextFormat eucJpMs{TextEncoding::EucJp, LineEnd::Lf, EucJpForm::EucJpMs};
    for (const QString &text : texts) {
        const QByteArray bytes = encodeText(text, eucJpMs).bytes;
        EXPECT_EQ(nameOf(detectEncoding(bytes)), "EUC-JP") << text.toStdString();
        const DecodedText read = decodeText(bytes);
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(read.eucJpForm, EucJpForm::EucJpMs) << text.toStdString();
    }
    ASSERT_TRUE(decodeText(encodeText(u"ⅰⅱ"_s, eucJpMs).bytes, TextEncoding::ShiftJis).valid) << "not ambiguous";
}

// Reading with detection keeps the reading detection made when it judged
// the whole file, and judging stops reading a candidate at its first fault:
// what comes out must be what reading in the encoding detected gives, to
// the flags, whether the file starts with ASCII or not, is valid or not.
TEST(TextEncodingTest, ReadingWithDetectionGivesWhatReadingInTheDetectedEncodingGives)
{
    const TextFormat eucJpMs{TextEncoding::EucJp, LineEnd::Lf, EucJpForm::EucJpMs};
    QList<QByteArray> files;
    for (const QString &text : {u"吾輩は猫である。\n名前はまだ無い。ｶﾀｶﾅ\n"_s, u"ASCII first, then かな and 漢字\n"_s,
                                u"≒∵①ⅰ髙橋\n"_s}) {
        for (TextEncoding encoding : kDetected) {
            files << encodeText(text, {encoding, LineEnd::CrLf}).bytes;
            // A fault at the end, after a start valid in it.
            files << encodeText(text, {encoding, LineEnd::Lf}).bytes + "\xff\xfe\x80";
        }
        files << encodeText(text, eucJpMs).bytes;
    }
    // A sample shorter than the file: only its start is judged.
    files << encodeText(QString(40000, u'あ') + u"\n"_s + QString(40000, u'漢'), {TextEncoding::EucJp}).bytes;
    for (const QByteArray &bytes : files) {
        SCOPED_TRACE(hex(bytes.first(std::min<qsizetype>(bytes.size(), 24))));
        const DecodedText detected = decodeText(bytes);
        const DecodedText given = decodeText(bytes, detected.encoding);
        EXPECT_EQ(detected.text, given.text);
        EXPECT_EQ(detected.valid, given.valid);
        EXPECT_EQ(detected.recodedChars, given.recodedChars);
        EXPECT_EQ(detected.eucJpForm, given.eucJpForm);
        if (detected.valid) {
            EXPECT_EQ(nameOf(detected.encoding), nameOf(detectEncoding(bytes)));
        }
    }
}

TEST(TextEncodingTest, EncodingWritesTheLineEndsAsked)
{
    const QString text = u"あ\nb\n"_s;
    const struct {
        TextFormat format;
        const char *bytes;
    } cases[] = {
        {{TextEncoding::ShiftJis, LineEnd::CrLf}, "82 a0 0d 0a 62 0d 0a"},
        {{TextEncoding::ShiftJis, LineEnd::Lf}, "82 a0 0a 62 0a"},
        {{TextEncoding::Utf8, LineEnd::Lf}, "e3 81 82 0a 62 0a"},
        {{TextEncoding::Utf8Bom, LineEnd::Cr}, "ef bb bf e3 81 82 0d 62 0d"},
        {{TextEncoding::Utf16Le, LineEnd::CrLf}, "ff fe 42 30 0d 00 0a 00 62 00 0d 00 0a 00"},
        {{TextEncoding::Utf16Be, LineEnd::Lf}, "fe ff 30 42 00 0a 00 62 00 0a"},
        {{TextEncoding::Utf16LeNoBom, LineEnd::CrLf}, "42 30 0d 00 0a 00 62 00 0d 00 0a 00"},
        {{TextEncoding::Utf16BeNoBom, LineEnd::Cr}, "30 42 00 0d 00 62 00 0d"},
        {{TextEncoding::EucJp, LineEnd::Cr}, "a4 a2 0d 62 0d"},
        // Back to ASCII before the line end.
        {{TextEncoding::Iso2022Jp, LineEnd::CrLf}, "1b 24 42 24 22 1b 28 42 0d 0a 62 0d 0a"},
    };
    for (const auto &c : cases) {
        const sjis::EncodeResult encoded = encodeText(text, c.format);
        EXPECT_EQ(hex(encoded.bytes), c.bytes) << nameOf(c.format.encoding);
        EXPECT_TRUE(encoded.ok());
    }
}

TEST(TextEncodingTest, Iso2022JpSwitchesSetsOnlyWhereTheTextDoes)
{
    const sjis::EncodeResult encoded = encodeText(u"a漢字ｶﾅ丂 ①\n"_s, {TextEncoding::Iso2022Jp, LineEnd::Lf});
    EXPECT_EQ(encoded.bytes, QByteArray("a\x1b$B4A;z\x1b(I6E\x1b$(D0!\x1b(B \x1b$B-!\x1b(B\n"));
    // The text ends in its set's escape back to ASCII.
    EXPECT_EQ(encodeText(u"ｱ"_s, {TextEncoding::Iso2022Jp, LineEnd::Lf}).bytes, QByteArray("\x1b(I1\x1b(B"));
}

TEST(TextEncodingTest, WhatAnEncodingCannotHoldIsReportedAndWrittenAsAQuestionMark)
{
    const QString grin = QString::fromUcs4(U"\U0001F600");
    const QString loneHigh(QChar(char16_t(0xD800)));
    const struct {
        TextEncoding encoding;
        QString text;
        QList<sjis::Unencodable> unencodable;
        QByteArray bytes;
    } cases[] = {
        {TextEncoding::EucJp, u"한"_s + grin + u"x€"_s, {{0, U'한'}, {1, U'\U0001F600'}, {4, U'€'}}, "??x?"},
        {TextEncoding::Iso2022Jp, u"あ"_s + grin + u"い"_s, {{1, U'\U0001F600'}},
         "\x1b$B$\"\x1b(B?\x1b$B$$\x1b(B"},
        {TextEncoding::Utf8, u"a"_s + loneHigh + u"b"_s + grin, {{1, 0xD800}}, "a?b\xF0\x9F\x98\x80"},
        {TextEncoding::Utf16Le, loneHigh, {{0, 0xD800}}, QByteArray("\xFF\xFE?\0", 4)},
    };
    for (const auto &c : cases) {
        const sjis::EncodeResult encoded = encodeText(c.text, {c.encoding, LineEnd::Lf});
        EXPECT_EQ(encoded.unencodable, c.unencodable) << nameOf(c.encoding);
        EXPECT_EQ(hex(encoded.bytes), hex(c.bytes)) << nameOf(c.encoding);
    }
}

// The JIS X 0208 code points of the characters code page 932 reads
// otherwise, and the yen sign and overline, save in EUC-JP and ISO-2022-JP
// as they do in Shift-JIS. Other look-alikes are not taken for each other.
TEST(TextEncodingTest, WhatShiftJisWritesAsAnotherCharacterSavesSoInEucJp)
{
    for (TextEncoding encoding : {TextEncoding::EucJp, TextEncoding::Iso2022Jp}) {
        const sjis::EncodeResult encoded = encodeText(u"〜‖−¢£¬—¥‾"_s, {encoding, LineEnd::Lf});
        EXPECT_TRUE(encoded.ok()) << nameOf(encoding) << " " << encoded.unencodable.size();
        EXPECT_EQ(decodeText(encoded.bytes, encoding).text, u"～∥－￠￡￢―\\~"_s);
        // 剝 is not 剥.
        EXPECT_EQ(encodeText(u"剝"_s, {encoding, LineEnd::Lf}).unencodable,
                  (QList<sjis::Unencodable>{{0, U'剝'}}));
    }
}

TEST(TextEncodingTest, FirstLineEnd)
{
    const struct {
        QString text;
        LineEnd lineEnd;
    } cases[] = {
        {u"a\r\nb\nc"_s, LineEnd::CrLf}, {u"a\nb\r\n"_s, LineEnd::Lf}, {u"a\rb\n"_s, LineEnd::Cr},
        {u"a\r"_s, LineEnd::Cr},         {u"no break"_s, LineEnd::CrLf}, {u""_s, LineEnd::CrLf},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineEndName(firstLineEnd(c.text)), lineEndName(c.lineEnd)) << c.text.toStdString();
}

// Each golden file holds its encoding's edge cases; it is detected, read
// whole and written back byte for byte.
TEST(TextEncodingTest, GoldenFilesReadAndWriteBackByteForByte)
{
    const struct {
        const char *file;
        TextFormat format;
        QString holds;
    } cases[] = {
        {"shift_jis_crlf.txt", {TextEncoding::ShiftJis, LineEnd::CrLf}, u"①Ⅰ纊～ ｶﾅ"_s},
        {"utf8_lf.txt", {TextEncoding::Utf8, LineEnd::Lf}, u"𠮷野家で😀を"_s},
        {"utf8_bom_cr.txt", {TextEncoding::Utf8Bom, LineEnd::Cr}, u"BOM 付き 𩸽"_s},
        {"utf16le_crlf.txt", {TextEncoding::Utf16Le, LineEnd::CrLf}, u"サロゲート 𠮷 😀 𩸽"_s},
        {"utf16be_lf.txt", {TextEncoding::Utf16Be, LineEnd::Lf}, u"サロゲート 𠮷 😀 𩸽"_s},
        {"utf16le_nobom_crlf.txt", {TextEncoding::Utf16LeNoBom, LineEnd::CrLf}, u"サロゲート 𠮷 😀 𩸽"_s},
        {"utf16be_nobom_lf.txt", {TextEncoding::Utf16BeNoBom, LineEnd::Lf}, u"サロゲート 𠮷 😀 𩸽"_s},
        {"eucjp_lf.txt", {TextEncoding::EucJp, LineEnd::Lf}, u"丂 鷗 (JIS X 0212)"_s},
        {"eucjp_lf.txt", {TextEncoding::EucJp, LineEnd::Lf}, u"①②㈱Ⅰ"_s},
        {"eucjp_lf.txt", {TextEncoding::EucJp, LineEnd::Lf}, u"髙﨑 ～"_s},
        {"eucjp_ms_crlf.txt", {TextEncoding::EucJp, LineEnd::CrLf, EucJpForm::EucJpMs}, u"ⅰⅱⅹ ＇＂ 炻 髙 黑"_s},
        {"eucjp_ms_crlf.txt", {TextEncoding::EucJp, LineEnd::CrLf, EucJpForm::EucJpMs}, u"纊 褜 鍈"_s},
        {"eucjp_ms_crlf.txt", {TextEncoding::EucJp, LineEnd::CrLf, EucJpForm::EucJpMs}, u"①⑳Ⅰ№㈱㍻"_s},
        {"iso2022jp_crlf.txt", {TextEncoding::Iso2022Jp, LineEnd::CrLf}, u"丂\r\n行末が半角ｶﾀｶﾅ\r\n"_s},
        {"iso2022jp_crlf.txt", {TextEncoding::Iso2022Jp, LineEnd::CrLf}, u"NEC ①②"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray golden = readData(QString::fromLatin1(c.file));
        ASSERT_FALSE(golden.isEmpty());
        const DecodedText decoded = decodeText(golden);
        EXPECT_EQ(nameOf(decoded.encoding), nameOf(c.format.encoding));
        EXPECT_EQ(decoded.eucJpForm == EucJpForm::EucJpMs, c.format.eucJpForm == EucJpForm::EucJpMs);
        EXPECT_TRUE(decoded.valid);
        EXPECT_TRUE(decoded.text.contains(c.holds)) << decoded.text.toStdString();
        // Every file has the half-width katakana line.
        EXPECT_TRUE(decoded.text.contains(u"ﾊﾝｶｸ ｶﾀｶﾅ: ﾃﾞｰﾀ ｶﾞｷﾞｸﾞ"_s));
        EXPECT_EQ(lineEndName(firstLineEnd(decoded.text)), lineEndName(c.format.lineEnd));
        QString lines = decoded.text;
        lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        const sjis::EncodeResult encoded = encodeText(lines, c.format);
        EXPECT_TRUE(encoded.ok());
        EXPECT_EQ(hex(encoded.bytes), hex(golden));
    }
}

} // namespace
