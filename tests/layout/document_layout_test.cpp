// A document's layouts and line counts without a widget: counts that are
// the laid-out lines, an edit that lays out again only what it touched, an
// idle pass that makes the estimates exact, and two of them (a screen's and
// a printer's) at different widths over one document.

#include "layout/document_layout.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "text/text_replace.h"

#include <QStyle>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

const QString kKanji = QStringLiteral("吾輩猫名前無何処生見当記憶薄暗所泣事始人間者見聞");
const QString kLatin =
    QStringLiteral("The quick brown fox jumps over the lazy dog while internationalization waits. ");
const QString kArabic = QStringLiteral("مرحبا بالعالم هذا نص طويل بعض الشيء للاختبار ");

class DocumentLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc_.setDefaultFont(QFont(QStringLiteral("Noto Sans CJK JP"), 12));
        // Paragraphs of one line to many, in plain kanji, Latin words, tabs,
        // text that needs full shaping and two formats.
        doc_.setPlainText(QStringList{kKanji.repeated(4), QStringLiteral("短い"), QString(), kLatin.repeated(3),
                                      QStringLiteral("名前\t値\tcolumn\t\tend").repeated(4), kArabic.repeated(3),
                                      kKanji + kLatin + kKanji}
                              .join(u'\n'));
        TextCursor bold(&doc_);
        bold.setPosition(doc_.findBlockByNumber(6).position() + 3);
        bold.setPosition(doc_.findBlockByNumber(6).position() + 12, TextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(format);
        follow(screen_);
        screen_.setWidth(200);
        screen_.rebuildIndex();
    }

    // The layout follows the document's changes, as the view makes it.
    void follow(DocumentLayout &layout)
    {
        layout.setDocument(&doc_);
        doc_.setLayoutHook([&layout](int position, int removed, int added) {
            layout.countChanged(layout.documentChanged(position, removed, added));
        });
    }

    std::vector<std::int64_t> counts(const DocumentLayout &layout) const
    {
        std::vector<std::int64_t> lines;
        for (int n = 0; n < layout.index().size(); ++n)
            lines.push_back(layout.index().at(n).lines);
        return lines;
    }

    // The bytes and lines of every paragraph as a layout of its own counts
    // them from scratch at the screen's width.
    std::vector<BlockCounts> freshCounts() const
    {
        DocumentLayout fresh(&doc_);
        fresh.setWidth(screen_.width());
        fresh.setVertical(screen_.isVertical());
        fresh.rebuildIndex();
        fresh.completeLayout();
        return entries(fresh);
    }

    static std::vector<BlockCounts> entries(const DocumentLayout &layout)
    {
        std::vector<BlockCounts> all;
        for (int n = 0; n < layout.index().size(); ++n)
            all.push_back(layout.index().at(n));
        return all;
    }

    TextDocument doc_;
    DocumentLayout screen_;
};

TEST_F(DocumentLayoutTest, CountsAreTheLinesOfTheLaidOutParagraphs)
{
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        screen_.setVertical(vertical);
        screen_.estimateAll();
        screen_.completeLayout();
        ASSERT_EQ(screen_.index().size(), doc_.blockCount());
        for (TextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            SCOPED_TRACE(block.blockNumber());
            const std::int64_t counted = screen_.index().at(block.blockNumber()).lines;
            const DocumentLayout::Lines lines = screen_.layoutOf(block);
            EXPECT_EQ(vertical, lines.columns != nullptr);
            EXPECT_EQ(counted, std::max(lines.count(), 1));
            EXPECT_EQ(screen_.countLines(block), counted);
        }
    }
    // Plain kanji breaks where Qt breaks it: the count is a QTextLayout's of
    // its own at the width.
    QTextLayout own(doc_.firstBlock().text(), doc_.defaultFont());
    own.beginLayout();
    for (QTextLine line = own.createLine(); line.isValid(); line = own.createLine())
        line.setLineWidth(200);
    own.endLayout();
    screen_.setVertical(false);
    screen_.estimateAll();
    screen_.completeLayout();
    EXPECT_GT(own.lineCount(), 1);
    EXPECT_EQ(screen_.index().at(0).lines, own.lineCount());
    EXPECT_EQ(screen_.paragraphLayout(0), nullptr); // counting keeps no layout
    screen_.layoutOf(doc_.firstBlock());
    ASSERT_NE(screen_.paragraphLayout(0), nullptr);
    EXPECT_EQ(screen_.paragraphLayout(0)->lineCount(), own.lineCount());
}

TEST_F(DocumentLayoutTest, TheIdlePassMakesTheEstimatesExact)
{
    int started = 0, told = 0;
    screen_.setIdleStarted([&] { ++started; });
    screen_.setLinesChanged([&] { ++told; });
    screen_.rebuildIndex();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(screen_.isComplete());
    std::vector<std::int64_t> exact;
    for (TextBlock block = doc_.begin(); block.isValid(); block = block.next())
        exact.push_back(screen_.countLines(block));
    ASSERT_NE(counts(screen_), exact); // some estimates were wrong

    // A slice of two paragraphs at a time, as a timer would run them.
    int slices = 0;
    while (screen_.idleSlice(2) >= 0)
        ++slices;
    EXPECT_GE(slices, doc_.blockCount() / 2 - 1);
    EXPECT_TRUE(screen_.isComplete());
    EXPECT_EQ(counts(screen_), exact);
    EXPECT_GT(told, 0);
    EXPECT_EQ(screen_.idleSlice(2), -1);
}

TEST_F(DocumentLayoutTest, AnEditLaysOutAgainOnlyTheParagraphsItTouched)
{
    screen_.completeLayout();
    std::vector<const QTextLayout *> kept;
    for (TextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
        screen_.layoutOf(block);
        kept.push_back(screen_.paragraphLayout(block.blockNumber()));
    }
    const std::vector<std::int64_t> before = counts(screen_);

    // Paragraph 1 grows to many lines and splits in two.
    TextCursor cursor(&doc_);
    cursor.setPosition(doc_.findBlockByNumber(1).position() + 1);
    cursor.insertText(kKanji.repeated(3) + u'\n' + kKanji);

    EXPECT_TRUE(screen_.isComplete()); // counted at once, no pass left
    ASSERT_EQ(screen_.index().size(), doc_.blockCount());
    ASSERT_EQ(int(before.size()) + 1, doc_.blockCount());
    EXPECT_EQ(screen_.paragraphLayout(0), kept[0]);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(screen_.paragraphLayout(n), nullptr);
        EXPECT_EQ(screen_.index().at(n).lines, screen_.countLines(doc_.findBlockByNumber(n)));
    }
    EXPECT_GT(screen_.index().at(1).lines, before[1]);
    // Those after it move on by one with their counts, and but for the
    // first of them (as many paragraphs are dropped as the edit spans), with
    // their layouts.
    for (std::size_t n = 2; n < before.size(); ++n) {
        SCOPED_TRACE(n);
        if (n > 2) {
            EXPECT_EQ(screen_.paragraphLayout(int(n) + 1), kept[n]);
        }
        EXPECT_EQ(screen_.index().at(int(n) + 1).lines, before[n]);
    }
}

TEST_F(DocumentLayoutTest, APrinterAtAnotherWidthLeavesTheScreensLayoutsAlone)
{
    screen_.completeLayout();
    for (TextBlock block = doc_.begin(); block.isValid(); block = block.next())
        screen_.layoutOf(block);
    const std::vector<std::int64_t> screenCounts = counts(screen_);
    const QTextLayout *first = screen_.paragraphLayout(0);
    const int firstLines = first->lineCount();

    DocumentLayout paper(&doc_);
    paper.setWidth(100);
    paper.rebuildIndex();
    paper.completeLayout();
    for (TextBlock block = doc_.begin(); block.isValid(); block = block.next())
        paper.layoutOf(block);

    EXPECT_GT(paper.index().at(0).lines, screenCounts[0]); // narrower: more lines
    EXPECT_GT(paper.index().total().lines, screen_.index().total().lines);
    EXPECT_EQ(counts(screen_), screenCounts);
    EXPECT_EQ(screen_.paragraphLayout(0), first);
    EXPECT_EQ(first->lineCount(), firstLines);
    EXPECT_EQ(screen_.layoutOf(doc_.firstBlock()).rows, first); // still good at its width
    EXPECT_NE(paper.paragraphLayout(0), first);
}

TEST_F(DocumentLayoutTest, AParagraphIsLaidOutWithItsComposition)
{
    screen_.completeLayout();
    const TextBlock shortOne = doc_.findBlockByNumber(1);
    const std::int64_t alone = screen_.layoutOf(shortOne).count();
    DocumentLayout::Composition composing;
    composing.text = kKanji.repeated(3);
    composing.start = TextCursor(&doc_);
    composing.start.setPosition(shortOne.position());
    composing.at = 1;
    screen_.setComposition(composing);

    const DocumentLayout::Lines lines = screen_.layoutOf(shortOne);
    ASSERT_NE(lines.rows, nullptr);
    EXPECT_EQ(lines.rows->preeditAreaText(), composing.text);
    EXPECT_GT(lines.count(), alone);
    EXPECT_EQ(screen_.index().at(1).lines, lines.count());
    // Without it the paragraph's own text, laid out afresh.
    EXPECT_EQ(screen_.textLayoutOf(shortOne, false)->text(), shortOne.text());
    screen_.setComposition({});
    EXPECT_EQ(screen_.layoutOf(shortOne).count(), alone);
}

TEST_F(DocumentLayoutTest, AlignmentsFallAsTheStyleHasThem)
{
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify,
                                        Qt::AlignLeading, Qt::AlignTrailing, Qt::AlignAbsolute | Qt::AlignLeft,
                                        Qt::Alignment()};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const Qt::Alignment alignment : alignments) {
            SCOPED_TRACE(int(alignment) + 1000 * int(direction));
            TextCursor cursor(&doc_);
            QTextBlockFormat format;
            format.setAlignment(alignment);
            format.setLayoutDirection(direction);
            cursor.setBlockFormat(format);
            const TextBlock block = doc_.firstBlock();
            const Qt::Alignment set = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            EXPECT_EQ(screen_.optionFor(block).alignment(),
                      QStyle::visualAlignment(block.textDirection(), set ? set : Qt::AlignLeft));
        }
    }
}

// Replacing every match over many paragraphs is one change: the paragraphs
// it left as they were keep their counts, the others are counted. Replaced,
// undone and redone, the counts are those a fresh layout counts, at once when
// the text is plain (no idle pass left to make up for a kept count that is
// wrong), after the idle pass otherwise.
TEST_F(DocumentLayoutTest, ReplacingEveryMatchCountsAsAFreshLayoutDoes)
{
    const QString word = QStringLiteral("目印");
    struct Case {
        const char *name;
        QString with;
        int boldParagraph = -1;  // -1: none
        bool arabic = false;     // a paragraph the cheap rules cannot count
        bool vertical = false;
        int paragraphs = 300; // a third of them with the word
        int every = 3;        // the word in every n-th paragraph
    };
    const Case cases[] = {
        {"longer: more lines", kKanji.repeated(2)},
        {"shorter: fewer lines", QStringLiteral("印")},
        {"as long, but wider", QStringLiteral("\t\t")},
        {"with a break: more paragraphs", QStringLiteral("上\n下")},
        {"in vertical writing", kKanji, -1, false, true},
        {"a bold paragraph among them", kKanji, 40},
        {"right-to-left letters among them", kKanji, -1, true},
        {"so many that a thread helps count them", QStringLiteral("印"), -1, false, false, 15000},
        // Every paragraph changed: the thread reads its half in place.
        {"the word in every one of many paragraphs", QStringLiteral("印"), -1, false, false, 15000, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Paragraphs of one line to a few, the word in every third (some
        // long enough that it changes their lines), a few empty ones.
        QStringList paragraphs;
        for (int n = 0; n < c.paragraphs; ++n) {
            QString paragraph = kKanji.left(n % 23) + (n % 37 == 5 ? kKanji.repeated(3) : QString());
            if (n % c.every == 0)
                paragraph.insert(paragraph.size() / 2, word);
            if (c.arabic && n == 99)
                paragraph = kArabic + word + kArabic;
            paragraphs << paragraph;
        }
        doc_.setPlainText(paragraphs.join(u'\n'));
        if (c.boldParagraph >= 0) {
            TextCursor bold(&doc_);
            bold.setPosition(doc_.findBlockByNumber(c.boldParagraph).position());
            bold.setPosition(doc_.findBlockByNumber(c.boldParagraph).position() + 15, TextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setFontPointSize(24);
            bold.mergeCharFormat(format);
        }
        screen_.setVertical(c.vertical);
        screen_.rebuildIndex();
        screen_.completeLayout();
        const std::vector<BlockCounts> before = entries(screen_);
        ASSERT_EQ(before, freshCounts());
        const bool plain = c.boldParagraph < 0 && !c.arabic;

        const ReplaceAllResult done = replaceAll(doc_, TextSearch(word, {.matchCase = true}), c.with, 0,
                                                 doc_.characterCount() - 1);
        ASSERT_EQ(done.count, (c.paragraphs + c.every - 1) / c.every);
        const std::vector<BlockCounts> fresh = freshCounts();
        EXPECT_NE(fresh, before);
        if (plain) {
            EXPECT_TRUE(screen_.isComplete());
            EXPECT_EQ(entries(screen_), fresh);
        }
        screen_.completeLayout();
        EXPECT_EQ(entries(screen_), fresh);

        doc_.undo();
        if (plain) {
            EXPECT_TRUE(screen_.isComplete());
            EXPECT_EQ(entries(screen_), before);
        }
        screen_.completeLayout();
        EXPECT_EQ(entries(screen_), before);

        doc_.redo();
        if (plain) {
            EXPECT_TRUE(screen_.isComplete());
            EXPECT_EQ(entries(screen_), fresh);
        }
        screen_.completeLayout();
        EXPECT_EQ(entries(screen_), fresh);
    }
}

// The same characters in another format are not the same paragraph: a
// replacement of a stretch by its own text, larger, counts it anew.
TEST_F(DocumentLayoutTest, TheSameTextInAnotherFormatIsCountedAnew)
{
    QStringList paragraphs;
    for (int n = 0; n < 200; ++n)
        paragraphs << kKanji.left(5 + n % 19);
    doc_.setPlainText(paragraphs.join(u'\n'));
    screen_.rebuildIndex();
    screen_.completeLayout();
    const std::vector<BlockCounts> before = entries(screen_);

    TextStore &store = doc_.store();
    const int from = doc_.findBlockByNumber(3).position() + 2;
    const int to = doc_.findBlockByNumber(190).position() + 2;
    QTextCharFormat large;
    large.setFontPointSize(30);
    const std::vector<int> blocks(std::size_t(190 - 3 + 1), store.blockFormatIndexOf(3));
    store.replaceFormatted(from, to, store.text(from, to), {{0, store.charFormatIndex(large)}}, blocks);
    EXPECT_EQ(doc_.blockCount(), int(before.size()));
    const std::vector<BlockCounts> fresh = freshCounts();
    EXPECT_NE(fresh, before);
    EXPECT_TRUE(screen_.isComplete());
    EXPECT_EQ(entries(screen_), fresh);
    doc_.undo();
    EXPECT_TRUE(screen_.isComplete());
    EXPECT_EQ(entries(screen_), before);
}

} // namespace
} // namespace kuvo
