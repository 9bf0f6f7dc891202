#include "text/sjis_offsets.h"

#include <gtest/gtest.h>

#include <string>

using namespace kuvo;
using namespace Qt::StringLiterals;

namespace {

std::string show(QStringView s)
{
    return s.toString().toStdString();
}

std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

const QString kGrin = QString::fromUcs4(U"\U0001F600"); // no code page 932 code: one '?'

} // namespace

TEST(SjisOffsetsTest, ByteLength)
{
    const struct {
        QString text;
        qsizetype bytes;
    } cases[] = {
        {u""_s, 0},
        {u"a"_s, 1},
        {u"a\nbc\n日本"_s, 11}, // 1 + 2 + 2 + 2 + 4
        {u"\n"_s, 2},
        {u"\n\n"_s, 4},
        {u"ｱｲｳ"_s, 3},        // half-width katakana: one byte each
        {u"①Ⅰ纊"_s, 6},       // NEC row 13, NEC-selected and IBM characters
        {kGrin, 1},
        {u"a"_s + kGrin + u"b"_s, 3},
        {QString(QChar(0xD800)), 1}, // a lone surrogate is written as '?' too
        {u"€"_s, 1},
        {u"C:\\~"_s, 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(textByteLength(c.text), c.bytes) << show(c.text);
        // The model's length is the length of the bytes it saves.
        EXPECT_EQ(encodeText(c.text).bytes.size(), c.bytes) << show(c.text);
    }
}

TEST(SjisOffsetsTest, PositionsBothWays)
{
    // a | CR LF | b c | CR LF | 日 | 本
    const QString text = u"a\nbc\n日本"_s;
    const struct {
        qsizetype index;
        qsizetype bytes;
    } offsets[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {6, 9}, {7, 11}, {100, 11}};
    for (const auto &c : offsets)
        EXPECT_EQ(textByteOffset(text, c.index), c.bytes) << c.index;

    // Inside a CR LF or a double-byte character a byte position falls back
    // to where that starts.
    const struct {
        qsizetype bytes;
        qsizetype index;
    } indices[] = {{-5, 0}, {0, 0}, {1, 1},  {2, 1},  {3, 2},  {4, 3},  {5, 4},
                   {6, 4},  {7, 5}, {8, 5},  {9, 6},  {10, 6}, {11, 7}, {12, 7}};
    for (const auto &c : indices)
        EXPECT_EQ(textCharIndex(text, c.bytes), c.index) << c.bytes;
}

TEST(SjisOffsetsTest, SurrogatePairIsOneByte)
{
    const QString text = u"a"_s + kGrin + u"b\n"_s; // indices: a 0, pair 1-2, b 3, break 4
    EXPECT_EQ(textByteOffset(text, 1), 1);
    EXPECT_EQ(textByteOffset(text, 3), 2);
    EXPECT_EQ(textByteOffset(text, 4), 3);
    EXPECT_EQ(textByteOffset(text, 5), 5);
    EXPECT_EQ(textCharIndex(text, 2), 3); // never the low half at index 2
    EXPECT_EQ(textCharIndex(text, 3), 4);
    EXPECT_EQ(textCharIndex(text, 4), 4);
    EXPECT_EQ(textCharIndex(text, 5), 5);
}

TEST(SjisOffsetsTest, EveryCharacterPositionRoundTrips)
{
    const QString text = u"KUVO 見本\nｶﾀｶﾅ ①\n\n"_s + kGrin + u"end\n"_s;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i].isLowSurrogate())
            continue;
        EXPECT_EQ(textCharIndex(text, textByteOffset(text, i)), i) << i;
    }
}

TEST(SjisOffsetsTest, EncodeWritesCrLfAndReportsUnencodable)
{
    const QString text = u"a\nｱ日\n"_s + kGrin + u"€"_s; // a 0, \n 1, ｱ 2, 日 3, \n 4, pair 5-6, € 7
    const sjis::EncodeResult r = encodeText(text);
    EXPECT_EQ(hex(r.bytes), "61 0d 0a b1 93 fa 0d 0a 3f 3f");
    ASSERT_EQ(r.unencodable.size(), 2);
    EXPECT_EQ(r.unencodable[0], (sjis::Unencodable{5, U'\U0001F600'}));
    EXPECT_EQ(r.unencodable[1], (sjis::Unencodable{7, U'€'}));

    EXPECT_EQ(hex(encodeText(u"①Ⅰ纊\n"_s).bytes), "87 40 87 54 fa 5c 0d 0a");
    EXPECT_TRUE(encodeText(u""_s).bytes.isEmpty());
}

TEST(SjisOffsetsTest, CrLfAndNormalising)
{
    EXPECT_EQ(textWithCrLf(u"a\n\nb"_s), u"a\r\n\r\nb"_s);
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {u"a\r\nb"_s, u"a\nb"_s},   {u"a\nb"_s, u"a\nb"_s},       {u"a\rb"_s, u"a\nb"_s},
        {u"\r\r\n\n"_s, u"\n\n\n"_s}, {u"a\r"_s, u"a\n"_s},       {u"\n\r"_s, u"\n\n"_s},
        {u""_s, u""_s},           {u"\r\rあ\r\nい\r"_s, u"\n\nあ\nい\n"_s}, {u"ab\r\ncd\ref"_s, u"ab\ncd\nef"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(normalizeLineBreaks(QStringView(c.in)), c.out) << show(c.in);
        // In place: a text shared with another is left as it was.
        QString shared = c.in;
        EXPECT_EQ(normalizeLineBreaks(QString(shared)), c.out) << show(c.in);
        EXPECT_EQ(shared, c.in);
        QString own = QString(c.in.data(), c.in.size());
        EXPECT_EQ(normalizeLineBreaks(std::move(own)), c.out) << show(c.in);
    }
}

TEST(SjisOffsetsTest, LineCount)
{
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {u""_s, 0}, {u"a"_s, 1}, {u"a\n"_s, 1}, {u"\n"_s, 1}, {u"a\nb"_s, 2}, {u"a\n\n"_s, 2}, {u"\n\nb"_s, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textLineCount(c.text), c.lines) << show(c.text);
}


// A long text searched a piece at a time finds what the search of the whole
// text finds: matches across the seams of the pieces, whole words told by
// the characters on the far side of a seam, ranges ending inside a match.
TEST(SjisOffsetsTest, FindInPiecesFindsWhatTheWholeTextSearchFinds)
{
    constexpr qsizetype kSeam = 32 * 1024; // where the search reads its second piece
    QString text(3 * kSeam, u'あ');
    // "猫犬" straddling the first seam; a whole "ab" whose neighbour lies over
    // the second seam; "ab" inside a word just before it.
    text.replace(kSeam - 1, 2, u"猫犬"_s);
    text.replace(2 * kSeam - 7, 5, u"xabx "_s);
    text.replace(2 * kSeam - 2, 2, u"ab"_s);
    text[2 * kSeam] = u' ';
    const auto read = [&text](qsizetype from, qsizetype to, QString &) { return QStringView(text).sliced(from, to - from); };
    struct Case {
        QString what;
        qsizetype from, to;
        bool wholeWord;
    };
    const Case cases[] = {
        {u"猫犬"_s, 0, text.size(), false},
        {u"猫犬"_s, kSeam, text.size(), false},   // starts before the range
        {u"猫犬"_s, 0, kSeam, false},             // ends after the range
        {u"ab"_s, 0, text.size(), false},
        {u"ab"_s, 0, text.size(), true},          // the first is inside a word
        {u"ab"_s, 2 * kSeam - 2, 2 * kSeam, true},
        {u"AB"_s, 0, text.size(), false},
        {u"あ猫"_s, 10, text.size(), false},
        {u"いい"_s, 0, text.size(), false},
    };
    for (const Case &c : cases) {
        for (bool matchCase : {true, false}) {
            const qsizetype whole = findInRange(text, c.what, c.from, c.to, matchCase, c.wholeWord);
            EXPECT_EQ(findInPieces(read, text.size(), c.what, c.from, c.to, matchCase, c.wholeWord), whole)
                << c.what.toStdString() << ' ' << c.from << ' ' << c.to << ' ' << matchCase << c.wholeWord;
        }
    }
    // The table is worth something only if the seams matter to it.
    EXPECT_EQ(findInRange(text, u"猫犬"_s, 0, text.size(), true, false), kSeam - 1);
    EXPECT_EQ(findInRange(text, u"ab"_s, 0, text.size(), true, true), 2 * kSeam - 2);
    EXPECT_EQ(findInRange(text, u"AB"_s, 0, text.size(), false, false), 2 * kSeam - 6);
}
