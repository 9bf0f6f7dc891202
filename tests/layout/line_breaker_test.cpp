// The cheap line count against the lines the view really lays out and paints,
// over paragraphs where the two could part: kinsoku marks at the wrap edge,
// Latin words, tabs, spaces, half-width kana, mixed fonts, a character wider
// than the view, separators, alignments; horizontal and vertical.

#include "layout/line_breaker.h"
#include "layout/paragraph_counter.h"
#include "text/text_document.h"
#include "layout/paragraph_layouts.h"
#include "layout/vertical_text.h"
#include "view/view_fixture.h"

#include <QTextLayout>

#include <chrono>
#include <thread>

namespace kuvo {
namespace {

struct Case {
    const char *name;
    QString text;
};

const QList<Case> &cases()
{
    static const QList<Case> table = {
        {"kanji only", QStringLiteral("吾輩猫名前無何処生見当記憶薄暗所泣事始人間者見聞").repeated(3)},
        {"closing marks at the edge", QStringLiteral("あいうえおかきくけこ。」、あいうえおかきくけこさしすせそ」」。たちつてと").repeated(2)},
        {"small kana and long vowel", QStringLiteral("ちょっとまってくださいね。コーヒーショップでチョコレートケーキを食べましょう。ァ").repeated(3)},
        {"opening brackets", QStringLiteral("あいうえおかきくけ「こさしすせそ（たちつてと【なにぬねの『はひふへほ").repeated(2)},
        {"Latin words", QStringLiteral("The quick brown fox jumps over the lazy dog while internationalization waits. ")
                            .repeated(3)},
        {"a word longer than the line",
         QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis_and_more_and_more_letters 語")},
        {"tabs", QStringLiteral("名前\t値\tcolumn\t\tend\tあいうえお\tかきくけこ\tLatin text\t").repeated(3)},
        {"spaces at the edge", QStringLiteral("ab cd  ef   gh    ij     kl      mn       op        qr").repeated(3)},
        {"half-width kana", QStringLiteral("ｶﾀｶﾅﾃﾞｶｲﾀﾌﾞﾝｼｮｳﾃﾞｽ｡ｺﾚﾊﾃｽﾄﾃﾞｽ､ｵﾜﾘ｣").repeated(3)},
        {"mixed script", QStringLiteral("KUVOは2026年12月15日に公開、100本を超える（予定）。ASCII and 漢字 mixed: OK!")
                             .repeated(2)},
        {"line separators", QStringLiteral("一行目\u2028二行目はとても長い文章でできていて折り返すはずです\u2028")},
        {"marks and astral", QStringLiteral("か\u3099き\u3099く\u3099😀𠮷野家の𠮷😀ノ\u0301ート").repeated(3)},
        {"empty", QString()},
    };
    return table;
}

// A paragraph that needs full shaping: its count must still match.
const QString kArabic = QStringLiteral("مرحبا بالعالم هذا نص طويل بعض الشيء للاختبار ").repeated(3);

class LineBreakerTest : public ViewFixture {
protected:
    void SetUp() override { showWith(QFont(QStringLiteral("Noto Sans CJK JP"), 12), QSize(240, 400)); }

    // Every paragraph's lines as the idle pass counts them, then as the view
    // lays them out for painting: they must be the same.
    void expectCountsMatchPaintedLines(const char *what)
    {
        SCOPED_TRACE(what);
        view_.completeLayout();
        const int blocks = view_.documentSoFar()->blockCount();
        std::vector<std::int64_t> counted(static_cast<std::size_t>(blocks));
        for (int i = 0; i < blocks; ++i)
            counted[std::size_t(i)] = view_.blockIndex().at(i).lines;
        const int total = view_.lineCount();
        for (TextBlock block = view_.document()->begin(); block.isValid(); block = block.next()) {
            view_.displayLineOf(block.position()); // lays the paragraph out as it is painted
            EXPECT_EQ(view_.blockIndex().at(block.blockNumber()).lines, counted[std::size_t(block.blockNumber())])
                << "paragraph " << block.blockNumber() << ": " << block.text().left(40).toStdString();
        }
        EXPECT_EQ(view_.lineCount(), total);
    }
};

TEST_F(LineBreakerTest, CountedLinesAreThePaintedLinesAtEveryWidthAndAlignment)
{
    QStringList paragraphs;
    for (const Case &c : cases())
        paragraphs << c.text;
    paragraphs << kArabic;
    setText(paragraphs.join(u'\n'));
    // Mixed fonts: a larger run inside one paragraph, a bold run in another.
    QTextCharFormat big;
    big.setFontPointSize(20);
    TextCursor cursor(view_.document()->findBlockByNumber(1));
    cursor.movePosition(TextCursor::NextCharacter, TextCursor::MoveAnchor, 5);
    cursor.movePosition(TextCursor::NextCharacter, TextCursor::KeepAnchor, 6);
    cursor.mergeCharFormat(big);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor = TextCursor(view_.document()->findBlockByNumber(9));
    cursor.movePosition(TextCursor::EndOfBlock, TextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);

    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        TextCursor all(view_.document());
        all.select(TextCursor::Document);
        QTextBlockFormat format;
        format.setAlignment(alignment);
        all.mergeBlockFormat(format);
        for (const bool vertical : {false, true}) {
            view_.setVertical(vertical);
            for (const int width : {12, 97, 240, 333}) {
                view_.resize(vertical ? QSize(400, width) : QSize(width, 400));
                QApplication::processEvents();
                const std::string what = std::string(vertical ? "vertical" : "horizontal") + " at "
                    + std::to_string(width) + " aligned " + std::to_string(int(alignment));
                expectCountsMatchPaintedLines(what.c_str());
            }
        }
    }
}

// A text taken in in the background comes with its paragraphs counted, most
// of them ahead on another thread: those counts too are the painted lines.
TEST_F(LineBreakerTest, TextTakenInInTheBackgroundIsCountedAsPainted)
{
    // Paragraphs the cheap rules count (the idle pass would count the others
    // again), and a scroll bar that does not come and change the width.
    QStringList paragraphs;
    for (int i = 0; paragraphs.size() < 4000; ++i)
        if (qstrcmp(cases()[i % cases().size()].name, "a word longer than the line") != 0)
            paragraphs << cases()[i % cases().size()].text;
    const QString rest = paragraphs.join(u'\n');
    ASSERT_GT(rest.size(), 2 * KuvoTextView::kAppendSlice);
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setText(QStringLiteral("head\n"));
    view_.completeLayout();
    view_.appendInBackground(QStringLiteral("head\n") + rest, 5, QTextCharFormat());
    for (int i = 0; i < 1000 && view_.isLoading(); ++i)
        QApplication::processEvents();
    ASSERT_FALSE(view_.isLoading());
    // (The raw text: the plain text would turn the line separators into line breaks.)
    QString expected = QStringLiteral("head\n") + rest;
    expected.replace(u'\n', QChar::ParagraphSeparator);
    EXPECT_EQ(view_.document()->toRawText(), expected);
    expectCountsMatchPaintedLines("taken in in the background");
}

// After a change of size a long text of one font is counted again by helper
// threads from a copy of it, in lines and in columns. What is edited
// meanwhile is counted from the document, not from the copy.
TEST_F(LineBreakerTest, ALongTextCountedAgainByHelpersIsCountedAsPainted)
{
    QStringList paragraphs;
    for (int i = 0; paragraphs.size() < KuvoTextView::kHelpedPass + 4000; ++i)
        if (qstrcmp(cases()[i % cases().size()].name, "a word longer than the line") != 0)
            paragraphs << cases()[i % cases().size()].text;
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int edited = int(paragraphs.size()) - 100;
    for (const auto &[vertical, newParagraph] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(vertical ? "in columns" : "in lines");
        SCOPED_TRACE(newParagraph ? "a paragraph split" : "a paragraph made longer");
        view_.setVertical(vertical);
        setText(paragraphs.join(u'\n'));
        view_.completeLayout();
        // (Columns run along the height.)
        view_.resize(view_.width() + 37, view_.height() + 29);
        QApplication::processEvents(); // the helpers start
        ASSERT_FALSE(view_.isLayoutComplete());
        // Time for the helpers to count the paragraph from their copy.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TextCursor cursor(view_.documentSoFar()->findBlockByNumber(edited));
        cursor.insertText(newParagraph ? QStringLiteral("長い段落の頭\n") : QStringLiteral("増えた文字").repeated(20));
        // The pass goes on as the event loop runs (it waits for the helpers
        // on a timer).
        for (int i = 0; i < 30000 && !view_.isLayoutComplete(); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(view_.isLayoutComplete());
        // The counts a view makes by itself of the same text at that width.
        KuvoTextView fresh;
        fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh.setVertical(vertical);
        auto copy = std::make_unique<TextDocument>();
        copy->setPlainText(view_.document()->store().wholeText());
        copy->setDefaultFont(view_.document()->defaultFont());
        fresh.setDocument(copy.get());
        fresh.resize(view_.size());
        fresh.show();
        fresh.completeLayout();
        ASSERT_EQ(fresh.blockIndex().size(), view_.blockIndex().size());
        for (int i = 0; i < view_.blockIndex().size(); ++i)
            ASSERT_EQ(view_.blockIndex().at(i).lines, fresh.blockIndex().at(i).lines) << "paragraph " << i;
        fresh.setDocument(nullptr);
        expectCountsMatchPaintedLines("counted again");
    }
}

// The counting thread counts each paragraph as the cheap rules do on the
// event loop's thread, when told how many there are or finding out itself;
// told a number that is not the text's, it counts none.
TEST_F(LineBreakerTest, ACounterCountsWhatTheViewWouldOrNothing)
{
    QStringList paragraphs;
    for (const Case &c : cases())
        paragraphs << c.text;
    const QString text = QStringLiteral("前置き\n") + paragraphs.join(u'\n') + QStringLiteral("\n後書き");
    const qsizetype from = text.indexOf(u'\n') + 1, to = text.lastIndexOf(u'\n');
    const QFont font = view_.document()->defaultFont();
    const ParagraphCounter::Measure measure{font, 200, 80, false};
    const int n = int(paragraphs.size());
    for (const qsizetype told : {qsizetype(-1), qsizetype(n), qsizetype(n - 1), qsizetype(n + 1)}) {
        SCOPED_TRACE(told);
        const ParagraphCounter counter(text, from, to, u'\n', measure, true, told);
        for (int k = 0; k < n; ++k) {
            while (!counter.counted(k))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            BlockCounts counts;
            const bool taken = counter.take(k, &counts);
            if (told >= 0 && told != n) {
                EXPECT_FALSE(taken) << k;
                continue;
            }
            const LineBreaks breaks = breakLines(paragraphs[k], FontAdvances::of(font), 200, 80);
            EXPECT_EQ(taken, breaks.simple) << paragraphs[k].toStdString();
            if (taken) {
                EXPECT_EQ(counts.lines, std::int64_t(breaks.starts.size())) << paragraphs[k].toStdString();
                EXPECT_EQ(counts.bytes, paragraphBytes(paragraphs[k])) << paragraphs[k].toStdString();
            }
        }
        BlockCounts beyond;
        EXPECT_FALSE(counter.take(n, &beyond));
    }
}

// The painted lines where the cheap rules set them: within the width, no
// kinsoku mark at the wrong end, no Latin word split.
TEST_F(LineBreakerTest, RulesHoldOnThePaintedLines)
{
    const QFontMetricsF metrics(view_.document()->defaultFont());
    auto hasWordWiderThan = [&metrics](const QString &text, qreal width) {
        for (const QString &word : text.split(u' '))
            if (metrics.horizontalAdvance(word) > width)
                return true;
        return false;
    };
    for (const Case &c : cases()) {
        setText(c.text);
        for (const int viewWidth : {105, 188, 248}) {
            view_.resize(viewWidth, 400);
            QApplication::processEvents();
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(viewWidth));
            const qreal width = view_.viewport()->width() - 2 * margin();
            view_.displayLineOf(0); // lays the paragraph out as it is painted
            const QTextLayout *layout = view_.paragraphLayout(0);
            ASSERT_NE(layout, nullptr);
            const LineBreaks breaks = breakLines(c.text, FontAdvances::of(view_.document()->defaultFont()), width, 80);
            if (!breaks.simple) {
                EXPECT_TRUE(hasWordWiderThan(c.text, width));
                continue;
            }
            ASSERT_EQ(std::size_t(layout->lineCount()), breaks.starts.size());
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                EXPECT_EQ(line.textStart(), breaks.starts[std::size_t(i)]);
                // One character may stand alone on a line wider than the view;
                // spaces and tabs hang past its end.
                int inked = line.textStart() + line.textLength();
                while (inked > line.textStart() && c.text.at(inked - 1).isSpace())
                    --inked;
                if (inked - line.textStart() > 1) {
                    EXPECT_LE(line.cursorToX(inked) - line.x(), width + 0.01) << "line " << i;
                }
                const int start = line.textStart();
                // After a line separator the line is the text's to start.
                if (i == 0 || start >= c.text.size() || c.text.at(start - 1) == QChar::LineSeparator)
                    continue;
                const QChar first = c.text.at(start), last = c.text.at(start - 1);
                EXPECT_FALSE(vertical::mayNotStartLine(first.unicode())) << "line " << i;
                EXPECT_FALSE(vertical::mayNotEndLine(last.unicode())) << "line " << i;
                EXPECT_FALSE(first.isLetterOrNumber() && first.unicode() < 0x80 && last.isLetterOrNumber()
                             && last.unicode() < 0x80)
                    << "line " << i << " splits a word";
            }
        }
    }
}

// Where no rule moves a break, the cheap breaks are Qt's own: a text of
// kanji breaks after as many characters as fit, exactly as Qt breaks it.
TEST_F(LineBreakerTest, PlainKanjiBreaksWhereQtBreaks)
{
    const QString text = cases().first().text;
    const QFont font = view_.document()->defaultFont();
    for (const qreal width : {15.0, 50.0, 97.0, 200.5, 240.0, 333.0}) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        std::vector<int> qtStarts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            qtStarts.push_back(line.textStart());
        }
        layout.endLayout();
        EXPECT_EQ(breakLines(text, FontAdvances::of(font), width, 80).starts, qtStarts) << width;
    }
}

// Text in a format made from a whole font (as a file is loaded) is counted
// and laid out by the cheap rules; spaced letters are not.
TEST_F(LineBreakerTest, AFormatFromAWholeFontIsCountedCheaply)
{
    QTextCharFormat whole;
    whole.setFont(view_.document()->defaultFont(), QTextCharFormat::FontPropertiesAll);
    QTextCharFormat spaced = whole;
    spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    spaced.setFontLetterSpacing(3);
    for (const auto &[format, cheap] : {std::pair{whole, true}, std::pair{spaced, false}}) {
        setText(QString());
        TextCursor(view_.document()).insertText(cases().first().text, format);
        view_.displayLineOf(0);
        const QTextLayout *layout = view_.paragraphLayout(0);
            ASSERT_NE(layout, nullptr);
        // The cheap rules' lines are set at their breaks, any width allowed.
        EXPECT_EQ(layout->textOption().wrapMode() == QTextOption::WrapAnywhere, cheap);
        expectCountsMatchPaintedLines(cheap ? "whole font" : "spaced letters");
    }
}

TEST_F(LineBreakerTest, CharactersThatNeedShapingAreNotSimple)
{
    FontAdvances &advances = FontAdvances::of(view_.document()->defaultFont());
    const struct {
        QString text;
        bool simple;
    } rows[] = {
        {QStringLiteral("日本語とLatin、ｶﾀｶﾅ、😀、𠮷"), true},
        {kArabic, false},
        {QStringLiteral("שלום"), false},
        {QStringLiteral("नमस्ते"), false},
        {QStringLiteral("a\u200Db"), false}, // a joiner
        {QStringLiteral("a\u0001b"), false}, // a control character
        {QStringLiteral("👍\U0001F3FD"), false}, // a skin tone joins its emoji
    };
    for (const auto &row : rows)
        EXPECT_EQ(breakLines(row.text, advances, 1000, 80).simple, row.simple) << row.text.toStdString();
}

// The caret's line counter and the line the caret is drawn on, right after
// the counts were made by the idle pass and nothing was laid out.
TEST_F(LineBreakerTest, CaretLineIsTheDrawnLineAtTheEnd)
{
    QStringList paragraphs;
    for (int i = 0; i < 300; ++i)
        paragraphs << cases()[i % cases().size()].text;
    setText(paragraphs.join(u'\n'));
    view_.completeLayout();
    const int counted = view_.lineCount();
    TextCursor end(view_.document());
    end.movePosition(TextCursor::End);
    view_.setTextCursor(end);
    QApplication::processEvents();
    EXPECT_EQ(view_.caretLine(), counted - 1);
    EXPECT_EQ(view_.lineCount(), counted);
    // The line drawn where the caret is starts where the counted last line does.
    const QRect caret = view_.rectAt(end.position());
    EXPECT_EQ(view_.positionAt(QPoint(0, caret.center().y())), view_.lineStartPosition(counted - 1));
}

} // namespace
} // namespace kuvo
