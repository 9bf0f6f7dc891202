/*
 * Checks that replaceAll() changes just the matches of a TextSearch within a range of a
 * TextDocument, and does so as a single undo step. A table of texts and options covers what is
 * matched and what is put in. A small document with bold text and a centred paragraph then shows
 * that formats outside the matches stay, and that undo and redo bring back text and format indices
 * exactly. Its history is cleared once it is set up, so the steps counted later are those of the
 * replacement alone. The last test holds TextSearch's all() against a walk with next().
 */
#include "text/text_replace.h"

#include "text/text_cursor.h"
#include "text/text_document.h"

#include <gtest/gtest.h>

#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace kuvo::test {
namespace {

using namespace Qt::StringLiterals;

SearchOptions expression() { return {.matchCase = true, .regularExpression = true}; }

// One row of the table: the search, the replacement, and the count and text expected afterwards.
// The range comes last with defaults, so only a row about a range has to give it.
struct Case {
    const char *name;
    QString text;
    QString what;
    SearchOptions options;
    QString with;
    int count;
    QString after;
    int from = 0;
    int to = -1; // the whole text
};

TEST(TextReplaceTest, ReplacesEveryMatchAsTheOptionsSay)
{
    // Empty matches count as well: ^ in "a\nb\n\nc" matches at 0, 2, 4 and 5, the empty line among
    // them, which makes 4. The range row replaces places 1 and 2 of "aaaa", since to is exclusive.
    const Case cases[] = {
        {"plain", u"ですです。です"_s, u"です"_s, {}, u"である"_s, 3, u"であるである。である"_s},
        {"case ignored", u"Kuvo kuvo KUVO"_s, u"kuvo"_s, {}, u"x"_s, 3, u"x x x"_s},
        {"case kept", u"Kuvo kuvo KUVO"_s, u"kuvo"_s, {.matchCase = true}, u"x"_s, 1, u"Kuvo x KUVO"_s},
        {"whole word", u"cat concat cat."_s, u"cat"_s, {.wholeWord = true}, u"dog"_s, 2, u"dog concat dog."_s},
        {"whole word at a change of script", u"東京タワーと東京都"_s, u"東京"_s, {.wholeWord = true}, u"大阪"_s, 1,
         u"大阪タワーと東京都"_s},
        {"groups", u"2024-05-06 1999-12-31"_s, u"(\\d+)-(\\d+)-(\\d+)"_s, expression(), u"\\3/\\2/\\1"_s, 2,
         u"06/05/2024 31/12/1999"_s},
        {"line starts", u"a\nb\n\nc"_s, u"^"_s, expression(), u"> "_s, 4, u"> a\n> b\n> \n> c"_s},
        {"line ends", u"a\nb\n"_s, u"$"_s, expression(), u";"_s, 3, u"a;\nb;\n;"_s},
        {"across a line break", u"一行\n二行\n三行"_s, u"行\n"_s, {}, u"、"_s, 2, u"一、二、三行"_s},
        {"a break put in", u"a,b,c"_s, u","_s, expression(), u"\\n"_s, 2, u"a\nb\nc"_s},
        {"replaced by nothing", u"a-b-c"_s, u"-"_s, {}, QString(), 2, u"abc"_s},
        {"within a range only", u"aaaa"_s, u"a"_s, {}, u"b"_s, 2, u"abba"_s, 1, 3},
        {"width ignored", u"ABC ＡＢＣ abc"_s, u"ＡＢＣ"_s, {.ignoreWidth = true}, u"x"_s, 3, u"x x x"_s},
        {"half-width kana", u"ｶﾞｲﾄﾞとガイド"_s, u"ガイド"_s, {.ignoreWidth = true}, u"案内"_s, 2, u"案内と案内"_s},
        {"kana ignored", u"かたかなとカタカナ"_s, u"カタカナ"_s, {.ignoreKana = true}, u"片仮名"_s, 2,
         u"片仮名と片仮名"_s},
        {"surrogate pairs", u"𠮷野家と𠮷"_s, u"𠮷"_s, {}, u"吉"_s, 2, u"吉野家と吉"_s},
        {"nothing found", u"abc"_s, u"x"_s, {}, u"y"_s, 0, u"abc"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextDocument document;
        document.setPlainText(c.text);
        const TextSearch search(c.what, c.options);
        const int to = c.to < 0 ? int(c.text.size()) : c.to;
        const ReplaceAllResult result = replaceAll(document, search, c.with, c.from, to);
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(document.store().wholeText(), c.after);
        // Several matches still make one undo step, and a search that finds nothing must add none.
        // Setting the text beforehand leaves no step to be counted.
        EXPECT_EQ(document.availableUndoSteps(), c.count > 0 ? 1 : 0);
    }
}

// A document in two character formats and two block formats, with history.
struct Formatted {
    TextDocument document;
    // Indices into the store's character formats, read once the document is set up, so that the
    // tests can compare indices instead of whole formats.
    int plain = 0, bold = 0;
    Formatted()
    {
        document.setPlainText(u"太字のです\n中央のです\nです"_s);
        QTextCharFormat boldFormat;
        boldFormat.setFontWeight(QFont::Bold);
        TextCursor cursor(&document);
        cursor.setPosition(0);
        cursor.setPosition(2, TextCursor::KeepAnchor);
        cursor.setCharFormat(boldFormat);
        // The second paragraph covers places 6 to 10, so a cursor at 7 without a selection centres
        // that paragraph alone.
        cursor.setPosition(7);
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centre);
        // Drops the steps made by the formatting above. Without this, the count of one step after
        // a replacement would not hold, and undo would still be available after undoing it.
        document.clearUndoRedoStacks();
        bold = document.store().charFormatIndexAt(0);
        plain = document.store().charFormatIndexAt(3);
    }
    // Each character's format index and each paragraph's block format index.
    std::pair<std::vector<int>, std::vector<int>> looks() const
    {
        const TextStore &store = document.store();
        std::vector<int> chars, blocks;
        // Leaves out the last character counted, the closing separator. The breaks between
        // paragraphs are included, so the text above gives 14 entries.
        for (int i = 0; i < store.characterCount() - 1; ++i)
            chars.push_back(store.charFormatIndexAt(i));
        for (int p = 0; p < store.paragraphCount(); ++p)
            blocks.push_back(store.blockFormatIndexOf(p));
        return {chars, blocks};
    }
};

TEST(TextReplaceTest, KeepsTheFormatsOutsideTheMatches)
{
    Formatted f;
    const auto before = f.looks();
    // The text is 14 units long (5, a break, 5, a break, 2), so 0 to 14 is the whole of it.
    const ReplaceAllResult result = replaceAll(f.document, TextSearch(u"です"_s, {}), u"だ"_s, 0, 14);
    ASSERT_EQ(result.count, 3);
    EXPECT_EQ(f.document.store().wholeText(), u"太字のだ\n中央のだ\nだ"_s);
    const auto after = f.looks();
    // 太字 stays bold, the rest plain; the middle paragraph stays centred.
    EXPECT_EQ(after.first[0], f.bold);
    EXPECT_EQ(after.first[1], f.bold);
    // Runs over the new characters and the paragraph breaks too, so the replacement must take the
    // plain format of what it replaces.
    for (std::size_t i = 2; i < after.first.size(); ++i)
        EXPECT_EQ(after.first[i], f.plain) << i;
    EXPECT_EQ(after.second, before.second);
}

TEST(TextReplaceTest, ReplaceAllIsOneStepUndoneAndRedoneExactly)
{
    Formatted f;
    const QString text = f.document.store().wholeText();
    const auto looks = f.looks();
    // Each match loses its の, keeps the group and gains a break, so three paragraphs become five.
    // The last です has no の before it and is left alone, hence two matches.
    const ReplaceAllResult result = replaceAll(f.document, TextSearch(u"の(です)"_s, expression()), u"\\1\\n"_s, 0, 14);
    ASSERT_EQ(result.count, 2);
    const QString replaced = f.document.store().wholeText();
    EXPECT_EQ(replaced, u"太字です\n\n中央です\n\nです"_s);
    const auto replacedLooks = f.looks();
    ASSERT_EQ(f.document.availableUndoSteps(), 1);
    f.document.undo();
    EXPECT_EQ(f.document.store().wholeText(), text);
    // Compares indices, so undo must bring back the very same formats for each character and
    // paragraph, the split ones included.
    EXPECT_EQ(f.looks(), looks);
    EXPECT_FALSE(f.document.isUndoAvailable());
    f.document.redo();
    EXPECT_EQ(f.document.store().wholeText(), replaced);
    EXPECT_EQ(f.looks(), replacedLooks);
}

TEST(TextReplaceTest, AllFindsWhatNextFindsOneByOne)
{
    // all() reads a whole UTF-16 text unchecked; one with a lone surrogate
    // is checked at every match, as next() checks it.
    const struct {
        QString text, what;
        SearchOptions options;
    } cases[] = {
        {u"ab cab ab"_s, u"ab"_s, {.wholeWord = true}},
        {u"a\n\nb"_s, u"^"_s, expression()},
        {u"𠮷x𠮷"_s, u"x*"_s, expression()},
        {u"ab"_s + QChar(0xD800) + u"ab"_s, u"ab"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TextSearch search(c.what, c.options);
        std::vector<std::pair<qsizetype, qsizetype>> stepped, all;
        // Walks on from each match's end, or past one character after an empty match, which would
        // otherwise be found forever. That character may be a surrogate pair, so the step is then
        // 2: x* in 𠮷x𠮷 matches at 0, 2, 3 and 5. The size is tested before the text is indexed, as
        // an empty match can stand at the very end.
        for (TextMatch m = search.next(c.text, 0, c.text.size()); m.found();
             m = search.next(c.text, m.length > 0 ? m.end() : m.start + (m.start < c.text.size() && c.text[m.start].isHighSurrogate() ? 2 : 1),
                             c.text.size()))
            stepped.push_back({m.start, m.length});
        for (const TextMatch &m : search.all(c.text, 0, c.text.size()))
            all.push_back({m.start, m.length});
        EXPECT_EQ(all, stepped);
    }
}

} // namespace
} // namespace kuvo::test
