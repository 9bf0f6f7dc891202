/*
 * Runs RTF byte strings through kuvo::LooksLikeRtf and kuvo::ReadRtf and compares the resulting
 * QTextDocument with the expected text, alignments and character formats. Inputs come from inline
 * literals, the fixture japanese.rtf, or a seeded generator for inputs whose exact result is not
 * known. The helpers reduce a document to comparable values: textOf gives a string whose indices
 * are also document positions, and styleOf uses that to find the format behind a piece of text.
 * Table tests for text go through expectTexts and readText, while random input is held only to the
 * rules in wellFormed. The tests build their own documents and share no state, so they can run in
 * any order.
 */
#include "files/rtf_reader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFixture(const char *name)
{
    // KUVO_TEST_DATA has to be a string literal macro: the compiler joins it to "/rtf/" before
    // QStringLiteral sees it.
    QFile file(QStringLiteral(KUVO_TEST_DATA "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The paragraphs of doc joined by '\n', characters exactly as stored.
QString textOf(const QTextDocument &doc)
{
    QStringList blocks;
    // Walks the blocks instead of calling toPlainText(), which turns a no-break space into an
    // ordinary one and would hide what \~ produces.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    // One '\n' stands for one block separator, which also takes one position in the document, so
    // an index into this string is a document position.
    return blocks.join(u'\n');
}

QString readText(QByteArrayView rtf)
{
    QTextDocument doc;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a refusal
    // the text is still returned and the caller's comparison runs too.
    EXPECT_TRUE(kuvo::ReadRtf(rtf, doc));
    return textOf(doc);
}

// The part of a character format that the tests compare. A default Style is what unformatted text
// must have: 12 points, no family, automatic colour. The capitalised methods return changed
// copies, so expectations can be chained, as in Style().Bold().Italic(), without altering the
// object they start from.
struct Style {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    qreal points = 12;
    QString family;
    QColor color; // invalid: automatic
    // Compares point sizes exactly, which holds because the expected sizes are whole numbers.
    friend bool operator==(const Style &, const Style &) = default;

    Style Bold() const { Style s = *this; s.bold = true; return s; }
    Style Italic() const { Style s = *this; s.italic = true; return s; }
    Style Underline() const { Style s = *this; s.underline = true; return s; }
    Style Strike() const { Style s = *this; s.strike = true; return s; }
    Style Points(qreal p) const { Style s = *this; s.points = p; return s; }
    Style Family(const QString &f) const { Style s = *this; s.family = f; return s; }
    Style Color(const QColor &c) const { Style s = *this; s.color = c; return s; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Style;
// otherwise a failed comparison would not print these fields.
void PrintTo(const Style &s, std::ostream *os)
{
    *os << "{bold=" << s.bold << " italic=" << s.italic << " underline=" << s.underline
        << " strike=" << s.strike << " points=" << s.points << " family=\"" << s.family.toStdString()
        << "\" color=" << (s.color.isValid() ? s.color.name().toStdString() : "auto") << "}";
}

Style styleOf(const QTextCharFormat &f)
{
    Style s;
    // Only the exact weight Bold counts; a heavier or lighter weight would compare as not bold.
    s.bold = f.fontWeight() == QFont::Bold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strike = f.fontStrikeOut();
    // Gives 0 when the format has no size, so matching the default of 12 requires the reader to
    // set the size explicitly even on plain text.
    s.points = f.fontPointSize();
    const QStringList families = f.fontFamilies().toStringList();
    s.family = families.isEmpty() ? QString() : families.first();
    // Without the property, foreground() returns a default brush whose colour is a valid black.
    // The check keeps automatic colour apart from black that was set.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        s.color = f.foreground().color();
    return s;
}

// Finds the fragment covering a document position. A paragraph separator lies in no fragment, so
// its position ends in a reported failure and a default format.
QTextCharFormat formatAt(const QTextDocument &doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Fragment positions count from the start of the document, not of the block, and the range
        // is half open: in "a\nb" the b is the fragment from 2 up to, but not including, 3.
        if (position >= f.position() && position < f.position() + f.length())
            return f.charFormat();
    }
    ADD_FAILURE() << "no character at " << position;
    return {};
}

// The style of the first occurrence of needle, which must be the same for each of its characters.
Style styleOf(const QTextDocument &doc, const QString &needle)
{
    const int at = int(textOf(doc).indexOf(needle));
    if (at < 0) {
        ADD_FAILURE() << "missing: " << needle.toStdString();
        return {};
    }
    const Style first = styleOf(formatAt(doc, at));
    // Steps by UTF-16 unit, as document positions do. A needle must not span a '\n', since
    // formatAt fails on the separator.
    for (int i = 1; i < needle.size(); ++i)
        EXPECT_EQ(styleOf(formatAt(doc, at + i)), first) << "at character " << i << " of " << needle.toStdString();
    return first;
}

// One entry per paragraph, empty ones included, so comparing the vector checks the number of
// paragraphs as well.
std::vector<Qt::Alignment> alignments(const QTextDocument &doc)
{
    std::vector<Qt::Alignment> result;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        result.push_back(b.blockFormat().alignment());
    return result;
}

// What any input must give: no control characters but tab, no unpaired surrogates.
bool wellFormed(const QTextDocument &doc, std::string *why)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            // Block text excludes the separators between paragraphs, so even a '\n' found here is
            // a stray control character.
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                *why = "control character " + std::to_string(int(c));
                return false;
            }
            if (QChar::isHighSurrogate(c)) {
                // The end is tested before the next unit is read, since a high surrogate can be
                // the last one in the block.
                if (i + 1 == t.size() || !QChar::isLowSurrogate(t[i + 1].unicode())) {
                    *why = "lone high surrogate";
                    return false;
                }
                // Steps over the low half of a valid pair; otherwise the next round would report
                // it as lone.
                ++i;
            } else if (QChar::isLowSurrogate(c)) {
                *why = "lone low surrogate";
                return false;
            }
        }
    }
    return true;
}

// ---- recognising RTF -----------------------------------------------------------

TEST(RtfReaderTest, LooksLikeRtf)
{
    // Spaces, tabs and line ends may come before the brace, but nothing else may, not even a byte
    // order mark. The match is case sensitive and allows no gap between the brace and the
    // backslash.
    const struct {
        QByteArray bytes;
        bool rtf;
    } cases[] = {
        {"{\\rtf1\\ansi hello}", true},
        {"{\\rtf", true},
        {" \t\r\n{\\rtf1}", true},
        {"{\\rtfx", true}, // the prefix only; ReadRtf looks closer
        {"", false},
        {"{\\rt", false},
        {"{\\RTF1}", false},
        {"{ \\rtf1}", false},
        {"x{\\rtf1}", false},
        {"\xEF\xBB\xBF{\\rtf1}", false},
        {"{\\pict}", false},
        {"plain text", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kuvo::LooksLikeRtf(c.bytes), c.rtf) << c.bytes.toStdString();
}

// A refusal must be decided before the document is touched: the old text has to survive a false
// return. ReadRtf is stricter than LooksLikeRtf, since {\rtfx passes the prefix check but is
// refused here.
TEST(RtfReaderTest, NotRtfLeavesTheDocumentAlone)
{
    const QByteArray cases[] = {
        "plain text",
        "{abc}",
        "{\\rtfx abc}",
        "{\\rt",
        "",
        "\x82\xa0{\\rtf1 a}",
    };
    for (const QByteArray &bytes : cases) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("keep"));
        EXPECT_FALSE(kuvo::ReadRtf(bytes, doc)) << bytes.toStdString();
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("keep")) << bytes.toStdString();
    }
}

TEST(RtfReaderTest, ReplacesTheDocumentWithoutUndo)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old\nlines"));
    ASSERT_TRUE(kuvo::ReadRtf("  {\\rtf1 new}", doc));
    EXPECT_EQ(textOf(doc), QStringLiteral("new"));
    // Loading must leave no undo step that would bring the old text back, yet undo must stay
    // enabled for later edits.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

// ---- a document as a rich-edit control writes it -------------------------------

TEST(RtfReaderTest, JapaneseFixtureText)
{
    QTextDocument doc;
    ASSERT_TRUE(kuvo::ReadRtf(readFixture("japanese.rtf"), doc));
    EXPECT_EQ(textOf(doc), QStringLiteral("日本語の太字と斜体と下線。\n"
                                          "取消し線大きいと赤と緑 Arial café\n"
                                          "中央\n"
                                          "右寄せ\n"
                                          "表示アｶﾀｶﾅ €"));
    EXPECT_EQ(alignments(doc), (std::vector<Qt::Alignment>{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter,
                                                            Qt::AlignRight, Qt::AlignLeft}));
}

TEST(RtfReaderTest, JapaneseFixtureFormats)
{
    QTextDocument doc;
    ASSERT_TRUE(kuvo::ReadRtf(readFixture("japanese.rtf"), doc));
    const QString gothic = QStringLiteral("ＭＳ Ｐゴシック");
    const Style plain = Style().Family(gothic);
    // styleOf checks the first occurrence of each text, so a needle that also appears earlier
    // would test the wrong run. The space leading " Arial café" belongs to the Arial run and is
    // checked with it.
    const struct {
        const char *text;
        Style style;
    } cases[] = {
        {"日本語の", plain},
        {"太字", Style().Bold().Family(gothic)},
        {"斜体", Style().Italic().Family(gothic)},
        {"下線", Style().Underline().Family(gothic)},
        {"。", plain},
        {"取消し線", Style().Strike().Family(gothic)},
        {"大きい", Style().Points(20).Family(gothic)},
        {"赤", Style().Family(gothic).Color(QColor(255, 0, 0))},
        {"緑", Style().Family(gothic).Color(QColor(0, 128, 0))},
        {" Arial café", Style().Family(QStringLiteral("Arial"))},
        {"中央", plain},
        {"右寄せ", plain},
        {"表示アｶﾀｶﾅ €", plain},
    };
    for (const auto &c : cases)
        EXPECT_EQ(styleOf(doc, QString::fromUtf8(c.text)), c.style) << c.text;
}

// ---- text -------------------------------------------------------------------------

struct TextCase {
    const char *what;
    // Built from a C string, which ends at the first null byte, so a null in the input has to be
    // written as \'00.
    QByteArray rtf;
    QString text;
};

// Uses EXPECT so that one failing row does not hide the rows after it.
void expectTexts(const std::vector<TextCase> &cases)
{
    for (const TextCase &c : cases)
        EXPECT_EQ(readText(c.rtf), c.text) << c.what << ": " << c.rtf.toStdString();
}

TEST(RtfReaderTest, Unicode)
{
    // Numbers are signed 16-bit: -223 + 65536 = 65313, which is U+FF21, the full-width A. Likewise
    // -10179 and -8704 become D83D and DE00, which must be joined into the single character
    // U+1F600. A half without its partner, or a number outside the range, becomes U+FFFD.
    expectTexts({
        {"\\uc1 skips one", "{\\rtf1\\uc1 a\\u12354?b}", u"aあb"_s},
        {"no \\uc means 1", "{\\rtf1 a\\u12354?b}", u"aあb"_s},
        {"\\uc0 skips none", "{\\rtf1\\uc0 a\\u12354 b}", u"aあb"_s},
        {"\\uc2 skips plain bytes", "{\\rtf1\\uc2 \\u12354xyz}", u"あz"_s},
        {"a \\'hh counts one", "{\\rtf1\\uc2 \\u12354\\'82\\'a0b}", u"あb"_s},
        {"a control word counts one", "{\\rtf1\\uc1 \\u12354\\tab b}", u"あb"_s},
        {"\\uc is scoped by group", "{\\rtf1\\uc1 {\\uc2 \\u12354xy}\\u12356zq}", u"あいq"_s},
        {"a group ends the fallback", "{\\rtf1\\uc2 {\\u12354x}y}", u"あy"_s},
        {"negative is signed 16-bit", "{\\rtf1 \\u-223?}", u"Ａ"_s},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", u"😀"_s},
        {"surrogate pair with \\uc0", "{\\rtf1\\uc0 \\u55357\\u56832 }", u"😀"_s},
        {"lone high surrogate", "{\\rtf1 \\u-10179?x}", u"\uFFFDx"_s},
        {"lone low surrogate", "{\\rtf1 x\\u-8704?}", u"x\uFFFD"_s},
        {"high then paragraph", "{\\rtf1 \\u-10179?\\par x}", u"\uFFFD\nx"_s},
        {"out of range", "{\\rtf1 \\u99999999999?x\\u-99999?y}", u"\uFFFDx\uFFFDy"_s},
        {"control characters dropped", "{\\rtf1\\uc0 a\\u0 \\u7 \\u9 b}", u"a\tb"_s},
    });
}

TEST(RtfReaderTest, CodePage932Bytes)
{
    expectTexts({
        {"\\'hh pair", "{\\rtf1\\ansicpg932 \\'82\\'a0}", u"あ"_s},
        {"\\'hh then a plain trail byte", "{\\rtf1\\ansicpg932 \\'83A\\'83C}", u"アイ"_s},
        {"plain lead byte then \\'hh", "{\\rtf1\\ansicpg932 \x82\\'a0}", u"あ"_s},
        {"raw double-byte text", "{\\rtf1\\ansicpg932 \x82\xa0\x82\xa2}", u"あい"_s},
        {"line end inside a pair", "{\\rtf1\\ansicpg932 \\'82\r\n\\'a0}", u"あ"_s},
        {"escaped backslash trail byte", "{\\rtf1\\ansicpg932 \\'95\\\\\\'8e\\'a6}", u"表示"_s},
        {"escaped brace trail byte", "{\\rtf1\\ansicpg932 \\'96\\{}", u"本"_s},
        {"half-width katakana", "{\\rtf1\\ansicpg932 \\'b1\\'b2}", u"ｱｲ"_s},
        {"lead byte alone", "{\\rtf1\\ansicpg932 \\'82\\par a}", u"\uFFFD\na"_s},
        {"no \\ansicpg reads as 932", "{\\rtf1\\ansi \\'82\\'a0}", u"あ"_s},
        {"unknown code page reads as 932", "{\\rtf1\\ansi\\ansicpg1251 \\'82\\'a0}", u"あ"_s},
    });
}

// The charset of the current font overrides the document's code page, so the same bytes decode
// differently as \f changes. A font with no \fcharset, or with no table entry, falls back to the
// document's page.
TEST(RtfReaderTest, CodePage1252AndFontCharsets)
{
    expectTexts({
        {"1252 high bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94\\'85}", u"café € “q”…"_s},
        {"1252 unassigned", "{\\rtf1\\ansi\\ansicpg1252 \\'81\\'8d}", u"\uFFFD\uFFFD"_s},
        {"1252 raw bytes", "{\\rtf1\\ansi\\ansicpg1252 \xe0\x9c}", u"àœ"_s},
        {"\\fcharset128 font in a 1252 document",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 Gothic;}}"
         "\\f0 \\'e9\\f1 \\'82\\'a0{\\f0 \\'e9}\\'82\\'a2}",
         u"éあéい"_s},
        {"\\fcharset0 font in a 932 document",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Gothic;}{\\f1\\fcharset0 Arial;}}"
         "\\f1 \\'e9\\plain\\'82\\'a0}",
         u"éあ"_s},
        {"\\deff chooses the font of unformatted text",
         "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 Gothic;}}\\'82\\'a0}",
         u"あ"_s},
        {"font without a table entry uses the document's",
         "{\\rtf1\\ansi\\ansicpg1252\\f7 \\'e9}", u"é"_s},
    });
}

TEST(RtfReaderTest, FontNames)
{
    QTextDocument doc;
    // Names are decoded with the charset of their own entry: \f0 is 128, so 82 6C 82 72 gives ＭＳ,
    // and 96 with the escaped brace gives 本, although the document is 1252. The \*\panose group
    // must not leak into the name. Entries may have their own braces or follow one another
    // directly, each ended by a semicolon.
    ASSERT_TRUE(kuvo::ReadRtf("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl"
                              "{\\f0\\fnil\\fcharset128{\\*\\panose 0}\\'82\\'6c\\'82\\'72 \\'96\\{;}"
                              "\\f1\\froman Times New Roman;\\f2\\fswiss\\fcharset0 Caf\\'e9 Sans;"
                              "{\\f3 \\u-223?Gothic;}}"
                              "\\f0 a\\f1 b\\f2 c\\f3 d\\f9 e}",
                              doc));
    EXPECT_EQ(textOf(doc), QStringLiteral("abcde"));
    EXPECT_EQ(styleOf(doc, "a").family, QStringLiteral("ＭＳ 本"));
    EXPECT_EQ(styleOf(doc, "b").family, QStringLiteral("Times New Roman"));
    EXPECT_EQ(styleOf(doc, "c").family, QStringLiteral("Café Sans"));
    EXPECT_EQ(styleOf(doc, "d").family, QStringLiteral("ＡGothic"));
    // \f9 has no entry in the table, so the family stays empty instead of keeping that of \f3.
    EXPECT_EQ(styleOf(doc, "e").family, QString());
}

TEST(RtfReaderTest, SpecialCharactersAndBreaks)
{
    // \par ends a paragraph rather than starting one, so "abc\par" is one paragraph and a second
    // \par adds an empty one. \line starts a new block too. One space after a control word is its
    // delimiter: of the two after \b, the second is text.
    expectTexts({
        {"escapes", "{\\rtf1 a\\tab b\\~c\\-d\\_e\\{\\}\\\\}", u"a\tb\u00A0cd-e{}\\"_s},
        {"quotes and dashes", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         u"—–•‘’“”"_s},
        {"\\par and \\line", "{\\rtf1 a\\par b\\line c}", u"a\nb\nc"_s},
        {"backslash before a line end", "{\\rtf1 a\\\r\nb}", u"a\nb"_s},
        {"line ends are not text", "{\\rtf1 a\r\nb\rc\nd}", u"abcd"_s},
        {"raw tab, other control bytes dropped", "{\\rtf1 a\tb\\'00\\'07\\'0dc}", u"a\tbc"_s},
        {"the final \\par ends the last paragraph", "{\\rtf1 abc\\par\r\n}", u"abc"_s},
        {"two final \\par leave an empty one", "{\\rtf1 abc\\par\\par }", u"abc\n"_s},
        {"empty paragraphs in between", "{\\rtf1 a\\par\\par\\par b}", u"a\n\n\nb"_s},
        {"only \\par", "{\\rtf1 \\par}", u""_s},
        {"empty document", "{\\rtf1}", u""_s},
        {"delimiter space is not text", "{\\rtf1\\b  two\\b0 x}", u" twox"_s},
        {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", u"abd"_s},
    });
}

TEST(RtfReaderTest, DestinationsAndStructure)
{
    // \bin must count raw bytes without parsing them. In "\bin3 {}\b}" the three bytes are both
    // braces and the backslash, so b is text and the last brace closes the document. In the
    // picture, four braces are data and the fifth closes the group. A field shows its result but
    // not its instruction, and open groups at the end of input are accepted.
    expectTexts({
        {"skipped destinations",
         "{\\rtf1{\\*\\unknown x}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
         "{\\pict\\wmetafile8 0102ab}{\\header H}{\\footer F}{\\object{\\result R}}a"
         "{\\*\\bkmkstart b}b{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}}",
         u"ablink"_s},
        {"tables are not text", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x}", u"x"_s},
        {"\\bin skips raw bytes", "{\\rtf1 a\\bin3 {}\\b}", u"ab"_s},
        {"\\bin in a picture", "{\\rtf1 a{\\pict\\bin4 }}}}}b}", u"ab"_s},
        {"\\bin past the end", "{\\rtf1 a\\bin1000 xyz", u"a"_s},
        {"negative \\bin", "{\\rtf1 a\\bin-5 b}", u"ab"_s},
        {"text after the final brace", "{\\rtf1 a}b{c}\\par d", u"a"_s},
        {"truncated", "{\\rtf1 a{\\b b\\par c", u"ab\nc"_s},
        {"unknown words ignored", "{\\rtf1 a\\foo\\bar12\\baz-3 b\\zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz c}",
         u"abc"_s},
        {"lone backslash at the end", "{\\rtf1 a\\", u"a"_s},
        {"broken hex escape", "{\\rtf1 a\\'zb}", u"azb"_s},
    });
}

// ---- formatting ------------------------------------------------------------------

TEST(RtfReaderTest, CharacterFormattingIsScopedByGroup)
{
    QTextDocument doc;
    // Colour 0 is the empty entry before the first semicolon and means automatic, so blue is \cf1.
    // An index beyond the table is automatic as well. A huge \fs is held to 1638 points, and \fs0
    // goes back to 12. \fs counts half points, hence 20 for \fs40.
    ASSERT_TRUE(kuvo::ReadRtf("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}"
                              "a{\\b b{\\i c}d}e\\b f\\plain g\\ul h\\ul0 i\\ulw j\\ulnone k"
                              "\\strike l\\strike0\\fs40 m{\\fs99999999999999 n}\\fs0 o\\cf1 p\\cf0 q"
                              "\\cf99999999999 r\\cf1\\plain s}",
                              doc));
    // Each letter occurs once, so a one-letter lookup in the table below cannot hit the wrong run.
    ASSERT_EQ(textOf(doc), QStringLiteral("abcdefghijklmnopqrs"));
    const struct {
        const char *ch;
        Style style;
    } cases[] = {
        {"a", {}},
        {"b", Style().Bold()},
        {"c", Style().Bold().Italic()},
        {"d", Style().Bold()},
        {"e", {}},
        {"f", Style().Bold()},
        {"g", {}},
        {"h", Style().Underline()},
        {"i", {}},
        {"j", Style().Underline()},
        {"k", {}},
        {"l", Style().Strike()},
        {"m", Style().Points(20)},
        {"n", Style().Points(1638)},
        {"o", {}},
        {"p", Style().Color(QColor(0, 0, 255))},
        {"q", {}},
        {"r", {}},
        {"s", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(styleOf(doc, QString::fromLatin1(c.ch)), c.style) << c.ch;
}

TEST(RtfReaderTest, ParagraphAlignment)
{
    QTextDocument doc;
    // c ends inside its group and is right-aligned. The group around e closes before the \par, so
    // e is left-aligned, and \qj reads as left. f has no \par and takes the alignment in effect at
    // the end of the input.
    ASSERT_TRUE(kuvo::ReadRtf("{\\rtf1\\qc a\\par\\pard b\\par{\\qr c\\par}d\\qj\\par{\\qr e}\\par\\qr f}", doc));
    EXPECT_EQ(textOf(doc), QStringLiteral("a\nb\nc\nd\ne\nf"));
    // A paragraph takes the alignment in effect at its end.
    EXPECT_EQ(alignments(doc), (std::vector<Qt::Alignment>{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight,
                                                            Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight}));
}

// ---- hostile input ---------------------------------------------------------------

TEST(RtfReaderTest, DeepNesting)
{
    // Deep enough that a reader recursing once per brace would risk running out of stack.
    const int depth = 100000;
    const QByteArray open(depth, '{');
    const QByteArray close(depth, '}');
    // Groups too deep to read are dropped but still counted; otherwise c would not be recognised
    // as back at level 1.
    EXPECT_EQ(readText("{\\rtf1 a" + open + "b" + close + "c}"), QStringLiteral("ac"));
    EXPECT_EQ(readText("{\\rtf1 a" + open + "b"), QStringLiteral("a"));
    // The first closing brace ends the document, so the others and the b are ignored.
    EXPECT_EQ(readText("{\\rtf1 a" + close + "b"), QStringLiteral("a"));

    // The document's group is level 1, so the groups of digits 0 to 254 are read.
    QByteArray rtf = "{\\rtf1 a";
    QString expected = QStringLiteral("a");
    // Digit i sits at level i + 2, so i = 254 is at level 256, the deepest one read, and i = 255
    // is the first to be dropped.
    for (int i = 0; i < 300; ++i) {
        rtf += "{" + QByteArray::number(i % 10);
        if (i < 255)
            expected += QString::number(i % 10);
    }
    EXPECT_EQ(readText(rtf + QByteArray(300, '}') + "c}"), expected + u'c');

    // Formatting inside a group too deep to read must not leak out of it.
    QTextDocument doc;
    // The 255 braces reach level 256, where \b applies to x. The group around y would be level
    // 257, so neither its text nor its \plain and \i may take effect, and z stays bold.
    ASSERT_TRUE(kuvo::ReadRtf("{\\rtf1 a" + QByteArray(255, '{') + "\\b x{\\plain\\i y}z" + QByteArray(255, '}') + "c}",
                              doc));
    EXPECT_EQ(textOf(doc), QStringLiteral("axzc"));
    EXPECT_EQ(styleOf(doc, "xz"), Style().Bold());
    EXPECT_EQ(styleOf(doc, "c"), Style());
}

TEST(RtfReaderTest, HugeNumbers)
{
    expectTexts({
        {"\\uc", "{\\rtf1\\uc99999999999999999999 \\u12354 abc}", u"あ"_s},
        {"\\f and \\fs", "{\\rtf1\\f99999999999999\\fs-99999999999999 a}", u"a"_s},
        {"\\ansicpg", "{\\rtf1\\ansicpg99999999999999 \\'82\\'a0}", u"あ"_s},
        {"\\bin", "{\\rtf1 a\\bin99999999999999999 b}", u"a"_s},
        {"many digits", "{\\rtf1 a\\b" + QByteArray(100000, '9') + " b}", u"ab"_s},
    });
}

TEST(RtfReaderTest, EveryPrefixOfTheFixture)
{
    const QByteArray rtf = readFixture("japanese.rtf");
    QTextDocument full;
    ASSERT_TRUE(kuvo::ReadRtf(rtf, full));
    const QString fullText = textOf(full);
    for (qsizetype n = 0; n <= rtf.size(); ++n) {
        // The view ends inside the fixture's buffer, so real RTF follows it rather than a null; a
        // reader that looked for a terminator would run on.
        const QByteArrayView prefix = QByteArrayView(rtf).first(n);
        QTextDocument doc;
        const bool read = kuvo::ReadRtf(prefix, doc);
        // Five bytes are exactly "{\rtf", the shortest input accepted.
        ASSERT_EQ(read, n >= 5) << n;
        QString text = textOf(doc);
        std::string why;
        ASSERT_TRUE(wellFormed(doc, &why)) << n << ": " << why;
        // A cut lead byte decodes as U+FFFD, and a \u cut inside its number is another
        // character; apart from that a prefix reads as a prefix.
        text.remove(QChar(u'\uFFFD'));
        const qsizetype u = prefix.toByteArray().lastIndexOf("\\u");
        const bool cutNumber = u >= 0 && u + 2 < n
            && std::all_of(prefix.begin() + u + 2, prefix.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (cutNumber)
            text.chop(1);
        ASSERT_TRUE(fullText.startsWith(text)) << n << ": " << text.toStdString();
    }
}

// A deterministic stream of fragments that mean something to the reader.
QByteArray randomRtf(std::mt19937 &rng)
{
    static const char *const pieces[] = {
        "{", "}", "{", "}", "\\", "\\'", "\\'8", "\\'82", "\\'a0", "\\'5c", "\\\\", "\\{", "\\}", "\\u", "\\u-",
        "\\uc", "\\uc0 ", "\\uc2 ", "\\par", "\\line ", "\\tab ", "\\bin", "\\bin2 ", "\\b", "\\i", "\\ul",
        "\\ulnone", "\\strike", "\\fs", "\\f", "\\fonttbl", "\\colortbl", "\\red", "\\*", ";", "\\cf",
        "\\plain", "\\pard", "\\qc", "\\qr", "\\fcharset128 ", "\\fcharset0 ", "\\pict", "\\v", "\\ansicpg",
        "1252 ", "932 ", "0", "1", "9", "-", "12354", "55357", "-8704", "99999999999", " ", "\r\n", "a",
        "abc", "\x82\xa0", "\x82", "\x95", "\xe9", "\x00", "\x7f", "\\~", "\\_", "\\-",
    };
    // The digit ends the control word, so no piece that follows can turn \rtf into another word,
    // and RandomInput can insist that the result is accepted.
    QByteArray out = "{\\rtf1";
    const int count = int(rng() % 200);
    for (int i = 0; i < count; ++i) {
        if (rng() % 8 == 0) {
            out += char(rng() & 0xFF);
        } else {
            const char *piece = pieces[rng() % std::size(pieces)];
            // The null piece looks like an empty C string, so it needs an explicit length to be
            // added at all.
            out += piece[0] == 0 ? QByteArray(1, '\0') : QByteArray(piece);
        }
    }
    return out;
}

TEST(RtfReaderTest, RandomInput)
{
    // A fixed seed makes a failure repeatable. The generator runs on from one round to the next,
    // so reproducing round i means running the earlier ones too.
    std::mt19937 rng(20240611);
    const QByteArray fixture = readFixture("japanese.rtf");
    for (int i = 0; i < 3000; ++i) {
        QByteArray input;
        switch (i % 3) {
        case 0:
            input = randomRtf(rng);
            break;
        case 1: // the fixture with some bytes changed
            input = fixture;
            // Counts down through 0, so one to eight bytes are overwritten, possibly the same one
            // twice.
            for (int k = int(rng() % 8); k >= 0; --k)
                input[rng() % input.size()] = char(rng() & 0xFF);
            break;
        default: // bytes of any value after the header
            input = "{\\rtf1 ";
            for (int k = int(rng() % 300); k > 0; --k)
                input += char(rng() & 0xFF);
            break;
        }
        QTextDocument doc;
        const bool read = kuvo::ReadRtf(input, doc);
        // Holds in one direction only: an input may look like RTF and still be refused.
        if (read) {
            ASSERT_TRUE(kuvo::LooksLikeRtf(input)) << i;
        }
        // Overwriting bytes of the fixture can damage its header, so only the other two kinds must
        // be accepted.
        if (i % 3 != 1) {
            ASSERT_TRUE(read) << i;
        }
        std::string why;
        // Runs for refused input as well, where the document is still empty and passes.
        ASSERT_TRUE(wellFormed(doc, &why)) << i << ": " << why;
    }
}

} // namespace
