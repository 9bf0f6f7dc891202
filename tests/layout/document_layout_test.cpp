// A document's layouts and line counts without a widget: counts that are
// the laid-out lines, an edit that lays out again only what it touched, an
// idle pass that makes the estimates exact, and two of them (a screen's and
// a printer's) at different widths over one document.

#include "layout/document_layout.h"
#include "text/text_cursor.h"
#include "text/text_document.h"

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

} // namespace
} // namespace kuvo
