// Vertical writing in the editor's view, headless: where characters and
// columns land, how each character stands, where columns break, the keys,
// the mouse, the selection, composition and printing.

#include "layout/column_layout.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "view/text_view.h"
#include "platform/sjis.h"
#include "view/view_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// The bounding box of the pixels a test picks.
QRect inkBox(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &pick)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), rgb.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), rgb.width() - 1); ++x)
            if (pick(rgb.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isDark(QRgb c)
{
    return qGray(c) < 128;
}

class VerticalViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        QPalette palette = view_.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        view_.setPalette(palette);
        view_.setVertical(true);
        QFont font(u"Noto Sans CJK JP"_s);
        font.setPixelSize(20);
        showWith(font, QSize(300, 240));
    }

    qreal columnLength() const { return view_.viewport()->height() - 2 * margin(); }
    qreal em() const { return QFontMetricsF(view_.document()->defaultFont()).horizontalAdvance(QChar(0x6C34)); }

    // Positions of the paragraph where a new column starts, told by where
    // the caret is drawn: further left than the position before.
    std::vector<int> columnStarts(const TextBlock &block)
    {
        std::vector<int> starts{block.position()};
        for (int p = block.position() + 1; p < block.position() + block.length(); ++p)
            if (view_.rectAt(p).left() < view_.rectAt(p - 1).left())
                starts.push_back(p);
        return starts;
    }

    QImage shot()
    {
        QImage image(view_.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        view_.viewport()->render(&image);
        return image;
    }
};

// Glyphs stand on whole pixels across their column, as a hinted font's do
// along a line: a column drawn a fraction of a pixel further over shows
// each glyph as it was, whole pixels over, not blurred across one more
// column of pixels.
TEST(ColumnLayoutTest, GlyphsStandOnWholePixelsAcrossTheColumn)
{
    QFont font(u"Noto Sans CJK JP"_s);
    font.setPixelSize(20);
    ColumnLayout columns(u"吾輩は猫である。The cat ーっ"_s, {}, font);
    columns.layOut(400, Qt::AlignLeft);
    auto drawnAt = [&columns](qreal right) {
        QImage image(80, 420, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        columns.draw(&painter, QPointF(right, 10), {}, QRectF());
        return image;
    };
    const QImage whole = drawnAt(50);
    ASSERT_FALSE(inkBox(whole, whole.rect(), isDark).isEmpty());
    // Row by row (the glyphs lie one below the other), the same pixels,
    // moved by none or one.
    auto sameRowMoved = [&whole](const QImage &moved, int y) {
        for (int dx : {0, 1}) {
            bool same = true;
            for (int x = 0; x + 1 < whole.width() && same; ++x)
                same = whole.pixel(x, y) == moved.pixel(x + dx, y);
            if (same)
                return true;
        }
        return false;
    };
    for (qreal fraction : {0.25, 0.5, 0.75}) {
        const QImage moved = drawnAt(50 + fraction);
        for (int y = 0; y < whole.height(); ++y)
            ASSERT_TRUE(sameRowMoved(moved, y)) << "a fraction of " << fraction << ", row " << y;
    }
}

const QString kLong = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャー"
                      "ニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。"_s;

TEST_F(VerticalViewTest, FirstCharacterAtTheTopRightTheNextBelowIt)
{
    setText(u"縦書き\n二段落"_s);
    const QRect first = view_.rectAt(0);
    const QRect second = view_.rectAt(1);
    // The caret is a bar across the column.
    EXPECT_GT(first.width(), first.height());
    EXPECT_GE(first.right(), view_.viewport()->width() - 2);
    EXPECT_EQ(first.top(), qRound(margin()));
    EXPECT_EQ(second.left(), first.left());
    EXPECT_NEAR(second.top() - first.top(), em(), 1.0);
    // The second paragraph is the next column to the left.
    const QRect next = view_.rectAt(4);
    EXPECT_EQ(next.top(), first.top());
    EXPECT_NEAR(next.right(), first.left() - 1, 1.0);

    // Ink of the first character in the top right corner.
    const QRect ink = inkBox(shot(), view_.viewport()->rect(), isDark);
    ASSERT_TRUE(ink.isValid());
    EXPECT_GT(ink.right(), view_.viewport()->width() - first.width());
    EXPECT_LT(ink.top(), first.top() + em());
    EXPECT_FALSE(view_.verticalScrollBar()->isVisible());
}

TEST_F(VerticalViewTest, LongParagraphContinuesInTheNextColumnToTheLeft)
{
    setText(kLong);
    const TextBlock block = view_.document()->firstBlock();
    const std::vector<int> starts = columnStarts(block);
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(view_.lineCount(), int(starts.size()));
    const int perColumn = int(columnLength() / em());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const int count = starts[i + 1] - starts[i];
        // Full columns, give or take one character the rules move.
        EXPECT_GE(count, perColumn - 1) << "column " << i;
        EXPECT_LE(count, perColumn + 1) << "column " << i;
        EXPECT_EQ(view_.rectAt(starts[i + 1]).top(), view_.rectAt(starts[0]).top());
        EXPECT_EQ(view_.displayLineOf(starts[i + 1]), int(i) + 1);
    }
    // A taller view has longer columns.
    view_.resize(300, 400);
    QApplication::processEvents();
    EXPECT_LT(columnStarts(block).size(), starts.size());
}

TEST_F(VerticalViewTest, EveryPositionOfAWrappedParagraphHitsBack)
{
    setText(u"前の段落\n"_s + kLong + u"\n後"_s);
    const TextBlock block = view_.document()->findBlockByNumber(1);
    ASSERT_GE(columnStarts(block).size(), 3u);
    for (int p = block.position(); p < block.position() + block.length(); ++p) {
        const QRect rect = view_.rectAt(p);
        // Just below the caret bar, in the middle of the column.
        const QPoint at(rect.center().x(), rect.top() + 1);
        EXPECT_EQ(view_.positionAt(at), p) << "position " << p << " rect " << rect.x() << "," << rect.y();
    }
}

TEST_F(VerticalViewTest, KeyMovementTable)
{
    // Four paragraphs, none long enough to wrap: each is one column.
    setText(u"縦書きの文\n二行目\n\n四"_s);
    const int end = view_.document()->characterCount() - 1;
    struct Case {
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } cases[] = {
        {0, Qt::Key_Down, Qt::NoModifier, 1},   // down the column
        {1, Qt::Key_Up, Qt::NoModifier, 0},
        {5, Qt::Key_Down, Qt::NoModifier, 6},   // over the paragraph break
        {6, Qt::Key_Up, Qt::NoModifier, 5},
        {1, Qt::Key_Left, Qt::NoModifier, 7},   // the next column, same height
        {7, Qt::Key_Right, Qt::NoModifier, 1},  // and back
        {9, Qt::Key_Left, Qt::NoModifier, 10},  // the empty paragraph
        {10, Qt::Key_Left, Qt::NoModifier, 11},
        {0, Qt::Key_Right, Qt::NoModifier, 0},  // the first column: its start
        {11, Qt::Key_Left, Qt::NoModifier, end},
        {2, Qt::Key_End, Qt::NoModifier, 5},    // the ends of the column
        {4, Qt::Key_Home, Qt::NoModifier, 0},
        {8, Qt::Key_End, Qt::ControlModifier, end},
        {8, Qt::Key_Home, Qt::ControlModifier, 0},
        {0, Qt::Key_Down, Qt::ControlModifier, 2}, // a word: 縦書|きの|文
    };
    for (const Case &c : cases) {
        setPosition(c.from);
        press(c.key, c.modifiers);
        EXPECT_EQ(view_.textCursor().position(), c.expected)
            << "from " << c.from << " key " << std::hex << c.key << " modifiers " << c.modifiers;
        EXPECT_FALSE(view_.textCursor().hasSelection());
    }
    // Shift with the turned arrows selects.
    setPosition(0);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view_.textCursor().selectedText(), u"縦書"_s);
}

TEST_F(VerticalViewTest, HomeEndAndPageKeysOnWrappedColumns)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += kLong;
    setText(text);
    const TextBlock block = view_.document()->firstBlock();
    const std::vector<int> starts = columnStarts(block);
    ASSERT_GE(starts.size(), 3u);
    setPosition((starts[1] + starts[2]) / 2);
    EXPECT_EQ(view_.caretLine(), 1);
    press(Qt::Key_End);
    EXPECT_EQ(view_.textCursor().position(), starts[2]);
    EXPECT_EQ(view_.caretLine(), 1); // the end of column 1, not the start of column 2
    press(Qt::Key_Home);
    EXPECT_EQ(view_.textCursor().position(), starts[1]);

    // A page is the columns shown whole; the view follows.
    setPosition(0);
    const int shown = int(view_.viewport()->width() / view_.rectAt(0).width());
    press(Qt::Key_PageDown);
    const int line = view_.caretLine();
    EXPECT_GE(line, shown - 1);
    EXPECT_LE(line, shown);
    EXPECT_GT(view_.firstVisibleLine(), 0);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(-1).center()));
    EXPECT_EQ(view_.horizontalScrollBar()->value(), view_.firstVisibleLine());
    press(Qt::Key_PageUp);
    EXPECT_EQ(view_.caretLine(), 0);
    EXPECT_EQ(view_.firstVisibleLine(), 0);
}

TEST_F(VerticalViewTest, MouseClickDragAndDoubleClickSelect)
{
    setText(u"今日は東京タワーへ行く"_s);
    const QRect third = view_.rectAt(3);
    const QRect sixth = view_.rectAt(6);
    mouse(QEvent::MouseButtonPress, QPoint(third.center().x(), third.top() + 2), Qt::LeftButton);
    EXPECT_EQ(view_.textCursor().position(), 3);
    mouse(QEvent::MouseMove, QPoint(sixth.center().x(), sixth.top() + 2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(sixth.center().x(), sixth.top() + 2), Qt::NoButton);
    EXPECT_EQ(view_.textCursor().selectedText(), u"東京タ"_s);

    const QRect tower = view_.rectAt(6);
    const QPoint inTower(tower.center().x(), tower.top() + int(em() / 2));
    mouse(QEvent::MouseButtonPress, inTower, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, inTower, Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, inTower, Qt::LeftButton);
    EXPECT_EQ(view_.textCursor().selectedText(), u"タワー"_s);
}

TEST_F(VerticalViewTest, DraggingPastTheLeftEdgeAndTheWheelScrollOnToLaterColumns)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += u"行 %1\n"_s.arg(i);
    setText(text);
    mouse(QEvent::MouseButtonPress, view_.rectAt(0).center(), Qt::LeftButton);
    const QPoint pastLeft(-5, 10);
    for (int i = 0; i < 5; ++i)
        mouse(QEvent::MouseMove, pastLeft, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pastLeft, Qt::NoButton);
    EXPECT_EQ(view_.firstVisibleLine(), 5);
    EXPECT_EQ(view_.textCursor().anchor(), 0);
    // The caret is in the leftmost column, shown whole.
    const QRect caret = view_.rectAt(view_.textCursor().position());
    EXPECT_GE(caret.left(), 0);
    EXPECT_LT(caret.left() - caret.width(), 0);

    // The wheel turned towards the reader reads on, to the left.
    const int before = view_.firstVisibleLine();
    QWheelEvent wheel(QPointF(50, 50), view_.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.viewport(), &wheel);
    EXPECT_EQ(view_.firstVisibleLine(), before + QApplication::wheelScrollLines());
    EXPECT_EQ(view_.horizontalScrollBar()->value(), view_.firstVisibleLine());
}

TEST_F(VerticalViewTest, SelectionIsPaintedAlongTheColumn)
{
    setText(u"あいうえお\nかきく"_s);
    setPosition(3, 1); // い and う
    const QImage image = shot();
    const QRect selected = inkBox(image, image.rect(), [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 60; });
    ASSERT_TRUE(selected.isValid());
    const QRect one = view_.rectAt(1);
    const QRect three = view_.rectAt(3);
    EXPECT_NEAR(selected.top(), one.top(), 1);
    EXPECT_NEAR(selected.bottom(), three.top() - 1, 1);
    EXPECT_NEAR(selected.left(), one.left(), 1);
    EXPECT_NEAR(selected.right(), one.right(), 1);
}

TEST_F(VerticalViewTest, ColumnsBreakByTheJapaneseRules)
{
    const int perColumn = int(columnLength() / em());
    ASSERT_GE(perColumn, 5);
    struct Case {
        QString text;
        int secondColumnStart;
        const char *why;
    } cases[] = {
        {QString(perColumn, u'字') + u"。次"_s, perColumn + 1, "a full stop hangs at the end of the column"},
        {QString(perColumn - 1, u'字') + u"あ」。次"_s, perColumn - 1, "two marks push the character before them over"},
        {QString(perColumn - 1, u'字') + u"「引用"_s, perColumn - 1, "an opening bracket does not end a column"},
        {QString(perColumn, u'字') + u"ゃ次"_s, perColumn + 1, "a small kana does not start a column"},
        {QString(perColumn, u'字') + u"々次"_s, perColumn + 1, "nor an iteration mark"},
        {QString(perColumn, u'字') + u"ー次"_s, perColumn + 1, "nor a long vowel mark"},
        {QString(perColumn + 1, u'字'), perColumn, "plain text breaks where the column is full"},
    };
    for (const Case &c : cases) {
        setText(c.text);
        const std::vector<int> starts = columnStarts(view_.document()->firstBlock());
        ASSERT_GE(starts.size(), 2u) << c.why;
        EXPECT_EQ(starts[1], c.secondColumnStart) << c.why;
    }
}

TEST_F(VerticalViewTest, OneOrTwoDigitsStandInOneCell)
{
    const QFontMetricsF metrics(view_.document()->defaultFont());
    setText(u"年12月\n年123月"_s);
    // "12": one cell of one em; the caret can stand between the digits.
    EXPECT_NEAR(view_.rectAt(3).top() - view_.rectAt(1).top(), em(), 1.0);
    EXPECT_GT(view_.rectAt(2).top(), view_.rectAt(1).top());
    EXPECT_LT(view_.rectAt(2).top(), view_.rectAt(3).top());
    // "123": turned on their side, each its own width along the column.
    const int second = 5;
    EXPECT_NEAR(view_.rectAt(second + 4).top() - view_.rectAt(second + 1).top(),
                metrics.horizontalAdvance(u"1"_s) * 3, 1.5);

    // The ink of "12" stands side by side in one em: two digits wide.
    const QImage image = shot();
    const QRect cell12(view_.rectAt(1).left(), view_.rectAt(1).top(), view_.rectAt(1).width(), int(em()));
    const QRect ink12 = inkBox(image, cell12.adjusted(0, 1, 0, -1), isDark);
    ASSERT_TRUE(ink12.isValid());
    EXPECT_GT(ink12.width(), 0.6 * em());
    EXPECT_LE(ink12.height(), em());
    // "123" lie on their side: taller than wide.
    const QRect cell123(view_.rectAt(second + 1).left(), view_.rectAt(second + 1).top(),
                        view_.rectAt(second + 1).width(), view_.rectAt(second + 4).top() - view_.rectAt(second + 1).top());
    const QRect ink123 = inkBox(image, cell123.adjusted(0, 1, 0, -1), isDark);
    ASSERT_TRUE(ink123.isValid());
    EXPECT_GT(ink123.height(), ink123.width());
}

TEST_F(VerticalViewTest, MarksStandAsVerticalWritingWantsWhileTheTextStays)
{
    // Each character alone in a paragraph: its own column, its cell at the top.
    const QString marks = u"。\nー\nゃ\nl\n「"_s;
    setText(marks);
    const QImage image = shot();
    auto cellInk = [&](int position) {
        const QRect caret = view_.rectAt(position);
        const QRect cell(caret.left(), caret.top(), caret.width(), int(em()));
        return std::make_pair(cell, inkBox(image, cell, isDark));
    };
    {
        // The full stop's vertical form sits in the upper right of its cell.
        const auto [cell, ink] = cellInk(0);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(ink.center().x(), cell.center().x());
        EXPECT_LT(ink.center().y(), cell.center().y());
    }
    {
        // The long vowel mark is turned: a stroke down the column.
        const auto [cell, ink] = cellInk(2);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(ink.height(), 2 * ink.width());
    }
    {
        // A small kana is moved up and to the right of where a horizontal
        // font puts it (the centre of the column and the cell).
        const auto [cell, ink] = cellInk(4);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(ink.center().x(), cell.center().x());
    }
    {
        // A Latin letter lies on its side: "l" is a stroke across the column.
        const QRect caret = view_.rectAt(6);
        const QRect ink = inkBox(image, QRect(caret.left(), caret.top(), caret.width(), int(em() / 2)), isDark);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(ink.width(), 2 * ink.height());
    }
    {
        // The opening bracket's vertical form opens downwards: its ink is in
        // the lower part of the cell, a horizontal 「 sits in the upper left.
        const auto [cell, ink] = cellInk(8);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(ink.center().x(), cell.center().x());
        EXPECT_GT(ink.center().y(), cell.center().y());
    }
    // Only drawing changed: the text and its Shift-JIS bytes are what was typed.
    EXPECT_EQ(view_.document()->toPlainText(), u"。\nー\nゃ\nl\n「"_s);
    EXPECT_EQ(sjis::encode(view_.document()->toPlainText()).bytes, QByteArray("\x81\x42\n\x81\x5b\n\x82\xe1\nl\n\x81\x75"));
}

TEST_F(VerticalViewTest, UnderlineAndStrikeOutAreLinesAlongTheColumnOnly)
{
    // Upright kanji, a kana with a combining mark, two digits in one cell and
    // Latin letters on their side: each drawn its own way.
    const QString text = u"水か\u309912ab"_s;
    view_.clearFocus(); // no caret to blink between the pictures
    const QFont plainFont = view_.document()->defaultFont();
    setText(text);
    const QImage plain = shot();
    const QRect column = view_.rectAt(0);
    const int textEnd = view_.rectAt(int(text.size())).top();
    ASSERT_GT(textEnd, column.top() + 3 * em());

    struct Case {
        const char *what;
        bool strikeOut;
        bool ofTheDocumentFont; // else a character format over the text
    };
    const Case cases[] = {
        {"underline as a character format", false, false},
        {"underline of the document's font", false, true},
        {"strike-out as a character format", true, false},
        {"strike-out of the document's font", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFont font = plainFont;
        if (c.ofTheDocumentFont) {
            font.setUnderline(!c.strikeOut);
            font.setStrikeOut(c.strikeOut);
        }
        view_.document()->setDefaultFont(font);
        setText(text);
        if (!c.ofTheDocumentFont) {
            TextCursor all(view_.document());
            all.select(TextCursor::Document);
            QTextCharFormat format;
            format.setFontUnderline(!c.strikeOut);
            format.setFontStrikeOut(c.strikeOut);
            all.mergeCharFormat(format);
            QApplication::processEvents();
        }
        const QImage styled = shot();
        ASSERT_EQ(view_.rectAt(0), column);
        // Underline: a line down the column's left side, under the turned
        // baseline; strike-out: down its middle, through the glyphs.
        const int lineX = c.strikeOut ? column.center().x() : column.left() + 1;
        auto nearLine = [lineX](int x) { return std::abs(x - lineX) <= 1; };
        // The line and nothing else: no line across the column under or
        // through a glyph, none anywhere else.
        int strayPixels = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (styled.pixel(x, y) != plain.pixel(x, y) && !nearLine(x))
                    ++strayPixels;
        EXPECT_EQ(strayPixels, 0);
        int lineRows = 0;
        for (int y = column.top(); y < textEnd; ++y)
            if (isDark(styled.pixel(lineX - 1, y)) || isDark(styled.pixel(lineX, y)) || isDark(styled.pixel(lineX + 1, y)))
                ++lineRows;
        EXPECT_GE(lineRows, textEnd - column.top() - 1);
    }
    view_.document()->setDefaultFont(plainFont);
}

TEST_F(VerticalViewTest, AlignmentAppliesAlongTheColumn)
{
    setText(u"上\n中\n下"_s);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i) {
        TextCursor cursor(view_.document()->findBlockByNumber(i));
        QTextBlockFormat format;
        format.setAlignment(alignments[i]);
        cursor.mergeBlockFormat(format);
    }
    QApplication::processEvents();
    const qreal top = margin();
    EXPECT_NEAR(view_.rectAt(0).top(), top, 1.0);
    EXPECT_NEAR(view_.rectAt(2).top(), top + (columnLength() - em()) / 2, 1.0);
    EXPECT_NEAR(view_.rectAt(4).top(), top + columnLength() - em(), 1.0);
}

TEST_F(VerticalViewTest, CompositionStandsInTheColumnWithItsColours)
{
    setText(u"あい"_s);
    setPosition(1);
    QTextCharFormat colours;
    colours.setBackground(QColor(0, 200, 0));
    colours.setForeground(Qt::black);
    QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 3, colours},
        {QInputMethodEvent::Cursor, 3, 1},
    };
    QInputMethodEvent compose(u"にほん"_s, attributes);
    QApplication::sendEvent(&view_, &compose);
    EXPECT_EQ(view_.document()->toPlainText(), u"あい"_s);

    const QRect first = view_.rectAt(0);
    const QImage image = shot();
    const QRect green = inkBox(image, image.rect(), [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60; });
    ASSERT_TRUE(green.isValid());
    // Three cells down the first column, after あ.
    EXPECT_NEAR(green.left(), first.left(), 1);
    EXPECT_NEAR(green.top(), first.top() + em(), 1);
    EXPECT_NEAR(green.height(), 3 * em(), 2);
    // The caret after the composition; the input method is told the
    // composition's stretch of the column, edge to edge, down to the caret
    // (its candidate window opens below or above that, off the composition).
    const QRect caret = view_.rectAt(-1);
    EXPECT_NEAR(caret.top(), first.top() + 4 * em(), 1);
    const QRect candidate = view_.inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(
        -view_.viewport()->geometry().topLeft());
    EXPECT_TRUE(candidate.contains(green.adjusted(1, 1, -1, -1)));
    EXPECT_NEAR(candidate.top(), green.top(), 1);
    EXPECT_NEAR(candidate.bottom(), caret.bottom(), 1);
    EXPECT_EQ(candidate.left(), caret.left());
    EXPECT_EQ(candidate.right(), caret.right());

    QInputMethodEvent commit;
    commit.setCommitString(u"日本"_s);
    QApplication::sendEvent(&view_, &commit);
    EXPECT_EQ(view_.document()->toPlainText(), u"あ日本い"_s);
    EXPECT_NEAR(view_.rectAt(-1).top(), first.top() + 3 * em(), 1);
}

TEST_F(VerticalViewTest, SwitchingKeepsTheDocumentAndShowsTheCaret)
{
    view_.setVertical(false);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += u"段落 %1 の文\n"_s.arg(i);
    setText(text);
    TextCursor cursor(view_.document());
    cursor.setPosition(300);
    cursor.insertText(u"追加"_s);
    setPosition(310, 305);
    view_.ensureCursorVisible();
    const bool undoable = view_.document()->isUndoAvailable();
    ASSERT_TRUE(undoable);

    view_.setVertical(true);
    QApplication::processEvents();
    EXPECT_EQ(view_.textCursor().anchor(), 305);
    EXPECT_EQ(view_.textCursor().position(), 310);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(-1).center()));
    EXPECT_TRUE(view_.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view_.verticalScrollBar()->isVisible());
    view_.completeLayout();
    EXPECT_EQ(view_.lineCount(), 40 + 1); // a column per paragraph, the last empty one too

    view_.setVertical(false);
    QApplication::processEvents();
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(-1).center()));
    view_.undo();
    EXPECT_EQ(view_.document()->toPlainText(), text);
}

TEST_F(VerticalViewTest, PrintsInColumnsFromTheRightOfThePage)
{
    QString text;
    for (int i = 0; i < 6; ++i)
        text += kLong + u'\n';
    setText(text);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"vertical.pdf"_s);
    int pages = 0;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        pages = view_.print(painter, writer);
    }
    EXPECT_GE(pages, 2);
    QProcess render;
    render.start(u"pdftoppm"_s, {u"-r"_s, u"50"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s, pdf,
                                 dir.filePath(u"page"_s)});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QStringList names = QDir(dir.path()).entryList({u"page*.png"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 1);
    const QImage page(dir.filePath(names.front()));
    const QRect ink = inkBox(page, page.rect(), isDark);
    ASSERT_TRUE(ink.isValid());
    // A full page of columns: ink from right to left and top to bottom.
    EXPECT_GT(ink.right(), page.width() * 3 / 4);
    EXPECT_LT(ink.left(), page.width() / 4);
    EXPECT_GT(ink.height(), page.height() / 2);
}

} // namespace
} // namespace kuvo
