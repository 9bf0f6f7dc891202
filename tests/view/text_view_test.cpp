// The editor's own view, headless: where paragraphs and lines land, the
// caret's moves, selection by keys and mouse, composition, and that a large
// document is laid out only where it is shown.

#include "text/text_cursor.h"
#include "text/text_document.h"
#include "text/sjis_offsets.h"
#include "view/text_view.h"
#include "view/view_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <array>

#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// Each test starts from the same narrow view and font, so wrapping and page sizes come out alike
// from run to run. Tests in which wrapping would disturb the positions widen the view to 600
// pixels before they set their text.
class TextViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        // Sized in pixels, not points: the size does not change with the screen's resolution, and
        // tests below read pixelSize() back from the document's default font, which Qt gives as -1
        // for a font sized in points.
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(14);
        showWith(font, QSize(320, 240));
    }

    // The room a line has: the viewport less the document margin on both sides. It is read afresh
    // at each call, so it follows a resize.
    qreal textWidth() const { return view_.viewport()->width() - 2 * margin(); }

    // Positions of the paragraph where a new display line starts, told by
    // where the caret is drawn.
    std::vector<int> lineStarts(const TextBlock &block)
    {
        // The first position starts a line by definition, so even an empty paragraph gives one
        // entry. From there a position starts a line when its caret is drawn lower than the caret
        // before it. The length includes the paragraph's separator, so the loop ends with the
        // caret place after the last character.
        std::vector<int> starts{block.position()};
        for (int p = block.position() + 1; p < block.position() + block.length(); ++p)
            if (view_.rectAt(p).top() > view_.rectAt(p - 1).top())
                starts.push_back(p);
        return starts;
    }
};

// Kanji and kana, which may break nearly anywhere, around English words, which break at spaces. It
// must stay long enough to wrap to three lines or more in the 320 pixel view, and longer than 70
// characters, since a test below looks at offset 70 within it.
const QString kLong = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。The quick brown fox jumps "
                      "over the lazy dog. 何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"_s;

// Works on a view of its own with the default font, so margin, width and text advance are all read
// from that view and its document instead of being written down as numbers.
TEST(TextViewTestStatic, AlignmentPlacesTheFirstLineOfEachParagraph)
{
    KuvoTextView view;
    view.resize(320, 240);
    view.show();
    QApplication::processEvents();
    TextDocument *doc = view.document();
    doc->setPlainText(u"abc\nabc\nabc\nabc"_s);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft};
    for (int i = 0; i < 4; ++i) {
        // A cursor at the start of the block, without a selection: the format it merges goes to
        // that one paragraph.
        TextCursor cursor(doc->findBlockByNumber(i));
        QTextBlockFormat format;
        format.setAlignment(alignments[i]);
        cursor.mergeBlockFormat(format);
    }
    QApplication::processEvents();
    const qreal margin = doc->documentMargin();
    const qreal width = view.viewport()->width() - 2 * margin;
    const qreal advance = QFontMetricsF(doc->defaultFont()).horizontalAdvance(u"abc"_s);
    // What is left of the width beside the text goes wholly to the left of it for right alignment
    // and half to the left for centring: with a width of 300 and an advance of 24, the text starts
    // 276 or 138 past the margin. The last paragraph is left-aligned again, to show that the one
    // before it does not pass its alignment on.
    struct Case {
        int block;
        qreal expectedX;
    } cases[] = {
        {0, margin},
        {1, margin + (width - advance) / 2},
        {2, margin + width - advance},
        {3, margin},
    };
    for (const Case &c : cases) {
        const TextBlock block = doc->findBlockByNumber(c.block);
        SCOPED_TRACE(c.block);
        // rectAt() gives whole pixels while the expected place is a fraction, hence the tolerance
        // of a pixel and a half.
        EXPECT_NEAR(view.rectAt(block.position()).x(), c.expectedX, 1.5);
        // The line ends where its text ends.
        EXPECT_NEAR(view.rectAt(block.position() + 3).x(), c.expectedX + advance, 1.5);
    }
}

TEST_F(TextViewTest, LongParagraphWrapsAtTheViewportWidth)
{
    setText(kLong);
    const TextBlock block = view_.document()->firstBlock();
    // The layout the view keeps for a paragraph, by paragraph number; null when it keeps none, so
    // it is checked before use here and in the tests below.
    const QTextLayout *layout = view_.paragraphLayout(0);
    ASSERT_NE(layout, nullptr);
    ASSERT_GT(layout->lineCount(), 2);
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), textWidth() + 0.5) << "line " << i;
    // One paragraph makes up the whole document, so three counts must agree: the view's total, the
    // lines of the layout, and the lines told by where the caret is drawn.
    EXPECT_EQ(view_.lineCount(), layout->lineCount());
    EXPECT_EQ(int(lineStarts(block).size()), layout->lineCount());
}

// Goes from position to caret rectangle and back to position. A paragraph stands before the
// wrapped one, so the offsets of earlier text count too, and the loop takes in the place before
// the paragraph break. Where a line wraps, one position is both the end of a line and the start of
// the next; the rectangle must lie where a hit gives the same position again.
TEST_F(TextViewTest, EveryPositionOfAWrappedParagraphHitsBack)
{
    setText(u"前の段落\n"_s + kLong + u"\n後"_s);
    const TextBlock block = view_.document()->findBlockByNumber(1);
    ASSERT_NE(view_.paragraphLayout(1), nullptr);
    ASSERT_GT(view_.paragraphLayout(1)->lineCount(), 2);
    for (int p = block.position(); p < block.position() + block.length(); ++p) {
        const QRect rect = view_.rectAt(p);
        EXPECT_EQ(view_.positionAt(rect.center()), p) << "position " << p << " rect " << rect.x() << "," << rect.y();
    }
}

TEST_F(TextViewTest, CaretMovementTable)
{
    // Wide enough that nothing wraps.
    view_.resize(600, 240);
    setText(u"abc def\n今日は東京タワーへ行く\n\nxyz"_s);
    // The character count includes the final paragraph separator, which the caret cannot pass, so
    // the last caret place is one less: 24 for this text.
    const int end = view_.document()->characterCount() - 1;
    // Positions in the text: "abc def" takes 0 to 6 with its break at 7, the Japanese paragraph
    // starts at 8 and has its break at 19, the empty paragraph is 20, and "xyz" starts at 21. A
    // step by words stops at a paragraph's end before it crosses the break, so from 4 it takes two
    // steps, by way of 7, to reach 8.
    struct Case {
        int from;
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } cases[] = {
        {0, Qt::Key_Right, Qt::NoModifier, 1},
        {1, Qt::Key_Left, Qt::NoModifier, 0},
        {7, Qt::Key_Right, Qt::NoModifier, 8}, // over the paragraph break
        {8, Qt::Key_Left, Qt::NoModifier, 7},
        {0, Qt::Key_End, Qt::NoModifier, 7},
        {5, Qt::Key_Home, Qt::NoModifier, 0},
        {10, Qt::Key_End, Qt::NoModifier, 19},
        {0, Qt::Key_Right, Qt::ControlModifier, 4},
        {5, Qt::Key_Left, Qt::ControlModifier, 4},
        {4, Qt::Key_Left, Qt::ControlModifier, 0},
        {4, Qt::Key_Right, Qt::ControlModifier, 7},
        {7, Qt::Key_Right, Qt::ControlModifier, 8},
        // 今日|は|東京|タワー|へ|行く: runs of kanji, hiragana and katakana.
        {8, Qt::Key_Right, Qt::ControlModifier, 10},
        {10, Qt::Key_Right, Qt::ControlModifier, 11},
        {11, Qt::Key_Right, Qt::ControlModifier, 13},
        {13, Qt::Key_Right, Qt::ControlModifier, 16},
        {16, Qt::Key_Right, Qt::ControlModifier, 17},
        {17, Qt::Key_Right, Qt::ControlModifier, 18},
        {16, Qt::Key_Left, Qt::ControlModifier, 13},
        {8, Qt::Key_Left, Qt::ControlModifier, 7},
        {0, Qt::Key_Down, Qt::NoModifier, 8},
        {8, Qt::Key_Down, Qt::NoModifier, 20}, // the empty paragraph
        {20, Qt::Key_Down, Qt::NoModifier, 21},
        {21, Qt::Key_Up, Qt::NoModifier, 20},
        {8, Qt::Key_Up, Qt::NoModifier, 0},
        {2, Qt::Key_Up, Qt::NoModifier, 0},       // the first line: the start
        {22, Qt::Key_Down, Qt::NoModifier, end},  // the last line: the end
        {12, Qt::Key_End, Qt::ControlModifier, end},
        {12, Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const Case &c : cases) {
        // Each case sets its own starting place, so the rows can be reordered or added to freely.
        setPosition(c.from);
        press(c.key, c.modifiers);
        // The key is printed in hexadecimal, the way Qt's key values are written.
        EXPECT_EQ(view_.textCursor().position(), c.expected)
            << "from " << c.from << " key " << std::hex << c.key << " modifiers " << c.modifiers;
        EXPECT_FALSE(view_.textCursor().hasSelection());
    }
}

// Left, Right, Delete and overwriting take a whole character: a surrogate
// pair, a base with its combining marks, an emoji with its modifier.
TEST_F(TextViewTest, CharacterStepsTakeWholeCharacters)
{
    view_.resize(600, 240);
    // Positions count UTF-16 units: a is 0, the kanji pair 1 and 2, b 3, the kana with its mark 4
    // and 5, c 6, the emoji with its modifier 7 to 10, d 11. The paragraph break is at 12 and
    // "xyz" starts at 13.
    const QString line = u"a\U00020BB7bか\u3099c\U0001F44D\U0001F3FDd"_s; // a𠮷bが(combining)c👍🏽d
    setText(line + u"\nxyz"_s);
    // The moves come in pairs, there and back over the same character: 7 to 11 skips the four
    // units of the emoji and its modifier, and 11 to 7 returns over them.
    struct Case {
        int from;
        int key;
        int expected;
    } moves[] = {
        {1, Qt::Key_Right, 3}, {3, Qt::Key_Left, 1}, {4, Qt::Key_Right, 6}, {6, Qt::Key_Left, 4},
        {7, Qt::Key_Right, 11}, {11, Qt::Key_Left, 7}, {12, Qt::Key_Right, 13}, {13, Qt::Key_Left, 12},
    };
    for (const Case &c : moves) {
        setPosition(c.from);
        press(c.key);
        EXPECT_EQ(view_.textCursor().position(), c.expected) << "from " << c.from << " key " << std::hex << c.key;
    }
    // What the first paragraph holds after one Delete at the given position. In the last row the
    // break itself goes, so "xyz" joins the first paragraph.
    struct Removal {
        int at;
        QString left;
    } removals[] = {
        {1, u"abか\u3099c\U0001F44D\U0001F3FDd"_s},
        {4, u"a\U00020BB7bc\U0001F44D\U0001F3FDd"_s},
        {7, u"a\U00020BB7bか\u3099cd"_s},
        {12, u"a\U00020BB7bか\u3099c\U0001F44D\U0001F3FDdxyz"_s}, // the paragraph break
    };
    for (const Removal &r : removals) {
        // Delete changes the text, so each row starts from a fresh copy and the positions above
        // stay right.
        setText(line + u"\nxyz"_s);
        setPosition(r.at);
        press(Qt::Key_Delete);
        EXPECT_EQ(view_.document()->toPlainText().section(u'\n', 0, 0), r.left) << "at " << r.at;
    }
    // Overwriting a surrogate pair replaces it whole.
    setText(line);
    view_.setOverwriteMode(true);
    // The pair fills units 1 and 2; the typed z must replace both, since taking one would leave
    // half a surrogate pair in the text.
    setPosition(1);
    press(Qt::Key_Z, Qt::NoModifier, u"z"_s);
    EXPECT_EQ(view_.document()->toPlainText(), u"azbか\u3099c\U0001F44D\U0001F3FDd"_s);
    view_.setOverwriteMode(false);
}

TEST_F(TextViewTest, UpAndDownKeepTheColumn)
{
    view_.resize(600, 240);
    setText(u"abcdefgh\nab\nabcdefgh"_s);
    setPosition(6);
    // From column 6 the caret lands at 11, the end of "ab", which starts at 9. The next Down must
    // still aim at column 6, giving 12 + 6 = 18; if the column were taken afresh from the short
    // line it would be 2, and the caret would land at 14.
    press(Qt::Key_Down);
    EXPECT_EQ(view_.textCursor().position(), 11); // the end of the short line
    press(Qt::Key_Down);
    EXPECT_EQ(view_.textCursor().position(), 18); // column 6 again
}

TEST_F(TextViewTest, HomeAndEndStayOnTheWrappedLine)
{
    setText(kLong);
    const TextBlock block = view_.document()->firstBlock();
    const std::vector<int> starts = lineStarts(block);
    // The checks below use the start of the third line, so the paragraph has to wrap at least
    // twice.
    ASSERT_GE(starts.size(), 3u);
    // In the middle of the second line.
    setPosition((starts[1] + starts[2]) / 2);
    const int line = view_.caretLine();
    EXPECT_EQ(line, 1);
    // End goes to the position where the next line starts. That one position can be drawn in two
    // places, so the position alone does not tell whether the caret stayed; the caret's line is
    // checked beside it.
    press(Qt::Key_End);
    EXPECT_EQ(view_.textCursor().position(), starts[2]);
    EXPECT_EQ(view_.caretLine(), 1); // drawn at the end of line 1, not on line 2
    press(Qt::Key_Home);
    EXPECT_EQ(view_.textCursor().position(), starts[1]);
    EXPECT_EQ(view_.caretLine(), 1);
}

TEST_F(TextViewTest, PageKeysMoveByAScreenful)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u"行 %1\n"_s.arg(i);
    setText(text);
    setPosition(0);
    // The lines shown whole.
    int page = 0;
    // Rectangles are relative to the viewport and so depend on the scrolling. The count is taken
    // while the view stands at the top, where the paragraph number is also the row on the screen.
    while (view_.rectAt(view_.document()->findBlockByNumber(page).position()).bottom() < view_.viewport()->height())
        ++page;
    ASSERT_GT(page, 3);
    // The caret and the top of the view move by the same number of lines. With ten whole lines
    // shown, the caret goes from 0 to 10 and to 20, and Page Up brings both back to 10.
    press(Qt::Key_PageDown);
    EXPECT_EQ(view_.caretLine(), page);
    EXPECT_EQ(view_.firstVisibleLine(), page);
    press(Qt::Key_PageDown);
    EXPECT_EQ(view_.caretLine(), 2 * page);
    press(Qt::Key_PageUp);
    EXPECT_EQ(view_.caretLine(), page);
    EXPECT_EQ(view_.firstVisibleLine(), page);
    // The caret is shown: its rectangle lies inside the viewport.
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(view_.textCursor().position())));
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(view_.textCursor().position())));
    EXPECT_EQ(view_.caretLine(), 200);
}

// The anchor stays at 1 through every move with Shift while the position goes to its right and
// then past it to the left, so the start and end of the selection change places.
TEST_F(TextViewTest, ShiftMovesSelect)
{
    view_.resize(600, 240);
    setText(u"abc def\nxyz"_s);
    setPosition(1);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view_.textCursor().selectionStart(), 1);
    EXPECT_EQ(view_.textCursor().selectionEnd(), 3);
    // Position 3 is column 3 of the first paragraph; the second starts at 8, so Down gives 11, the
    // end of "xyz".
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view_.textCursor().anchor(), 1);
    EXPECT_EQ(view_.textCursor().position(), 11);
    press(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(view_.textCursor().anchor(), 1);
    EXPECT_EQ(view_.textCursor().position(), 0);
    // An arrow without Shift collapses the selection to its side.
    press(Qt::Key_Right);
    EXPECT_FALSE(view_.textCursor().hasSelection());
    EXPECT_EQ(view_.textCursor().position(), 1);
}

// Mouse points are taken from caret rectangles, not fixed coordinates, so the test does not depend
// on the font's widths. The second paragraph starts at 8, which makes the drag from 1 to 10 cross
// a paragraph break.
TEST_F(TextViewTest, MouseDragSelectsAndDoubleClickSelectsAWord)
{
    view_.resize(600, 240);
    setText(u"abc def\n今日は東京タワーへ行く"_s);
    mouse(QEvent::MouseButtonPress, view_.rectAt(1).center(), Qt::LeftButton);
    mouse(QEvent::MouseMove, view_.rectAt(3).center(), Qt::LeftButton);
    mouse(QEvent::MouseMove, view_.rectAt(10).center(), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, view_.rectAt(10).center(), Qt::NoButton);
    EXPECT_EQ(view_.textCursor().anchor(), 1);
    EXPECT_EQ(view_.textCursor().position(), 10);
    // A move without the button held selects nothing more.
    mouse(QEvent::MouseMove, view_.rectAt(12).center(), Qt::NoButton);
    EXPECT_EQ(view_.textCursor().position(), 10);

    // Runs of one kind of character count as words: position 14 is inside the katakana at 13 to
    // 15, 11 begins the kanji before it, and 3 is the space, which is selected by itself.
    struct Case {
        int clickBetween; // the click lands on the character after this position
        QString word;
    } cases[] = {{14, u"タワー"_s}, {11, u"東京"_s}, {8, u"今日"_s}, {5, u"def"_s}, {3, u" "_s}};
    for (const Case &c : cases) {
        // Halfway between two neighbouring carets is the middle of the character between them. A
        // click right at a caret place would be on the border of two characters and leave open
        // which word is meant.
        const QPoint at = (view_.rectAt(c.clickBetween).center() + view_.rectAt(c.clickBetween + 1).center()) / 2;
        // A double-click arrives from Qt as press, release, double-click, release: the
        // double-click event stands in place of the second press. The cases click in different
        // places, so the first press of one is not a third click for the one before it.
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(view_.textCursor().selectedText(), c.word) << "at " << c.clickBetween;
    }

    // A third click at the place of a double-click: the whole paragraph.
    const QPoint at = view_.rectAt(12).center();
    // All the clicks below use the same point and follow each other at once; the third comes as an
    // ordinary press after the double-click, so the view has to recognise it itself.
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(view_.textCursor().selectedText(), u"今日は東京タワーへ行く"_s);
    // A fourth click is a click again.
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The fourth press puts the caret down again, so the paragraph selected by the third click is
    // let go.
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_FALSE(view_.textCursor().hasSelection());
}

TEST_F(TextViewTest, SelectionIsOfferedAsThePrimarySelectionAndTheMiddleButtonPastesIt)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without the environment variable the test is skipped where there is no primary selection.
    // With it set the assertion fails instead, so the run that is meant to cover this cannot pass
    // by skipping.
    if (!clipboard->supportsSelection()) {
        // The run under an X server asks for it; elsewhere there is none.
        ASSERT_FALSE(qEnvironmentVariableIsSet("KUVO_EXPECT_PRIMARY_SELECTION"));
        GTEST_SKIP() << "this platform has no primary selection";
    }
    view_.resize(600, 240);
    setText(u"abc def\n"_s);
    mouse(QEvent::MouseButtonPress, view_.rectAt(4).center(), Qt::LeftButton);
    mouse(QEvent::MouseMove, view_.rectAt(7).center(), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, view_.rectAt(7).center(), Qt::NoButton);
    // Offered as soon as the button is released, with no events processed in between; the
    // selection made by keys further down has to be waited for.
    EXPECT_EQ(clipboard->text(QClipboard::Selection), u"def"_s);
    // Position 8 is the start of the empty second paragraph, away from the selected "def" at 4 to
    // 7. The paste goes where the middle button is pressed and happens on the press: no release is
    // sent.
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(view_.rectAt(8).center()),
                       view_.viewport()->mapToGlobal(QPointF(view_.rectAt(8).center())), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(view_.viewport(), &middle);
    EXPECT_EQ(view_.document()->toPlainText(), u"abc def\ndef"_s);

    // Selected by keys: offered once the keys stop.
    setPosition(0);
    press(Qt::Key_End, Qt::ShiftModifier);
    QElapsedTimer waited;
    waited.start();
    // Lets the view's delayed offer run, handling events in turns of at most 50 ms. The loop ends
    // as soon as the text is there, or after five seconds, in which case the comparison after it
    // fails.
    while (clipboard->text(QClipboard::Selection) != u"abc def"_s && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), u"abc def"_s);
}

TEST_F(TextViewTest, DraggingPastTheBottomScrollsAndSelectsOn)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += u"行 %1\n"_s.arg(i);
    setText(text);
    // Starts at position 0, which stays the anchor while the view scrolls away from it.
    mouse(QEvent::MouseButtonPress, view_.rectAt(0).center(), Qt::LeftButton);
    const QPoint below(10, view_.viewport()->height() + 5);
    for (int i = 0; i < 5; ++i)
        mouse(QEvent::MouseMove, below, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
    EXPECT_EQ(view_.firstVisibleLine(), 5);
    EXPECT_EQ(view_.textCursor().anchor(), 0);
    // The caret is on the bottom line, shown whole.
    const QRect caret = view_.rectAt(view_.textCursor().position());
    // The caret's bottom is inside the viewport, but one more caret height would reach its edge or
    // pass it, so this is the last line that fits.
    EXPECT_LT(caret.bottom(), view_.viewport()->height());
    EXPECT_GE(caret.bottom() + caret.height(), view_.viewport()->height());
}

TEST_F(TextViewTest, CompositionIsDrawnInPlaceThenCommitted)
{
    view_.resize(600, 240);
    setText(u"ab"_s);
    setPosition(1);
    // The candidate window's place before composing, compared with its place during the
    // composition further down.
    const QRect before = view_.inputMethodQuery(Qt::ImCursorRectangle).toRect();

    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // Starts and lengths count from the beginning of the composed text, not of the paragraph. The
    // format covers all three kana; the cursor stands after the third, and its length of 1 makes
    // it visible.
    QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 3, underline},
        {QInputMethodEvent::Cursor, 3, 1},
    };
    QInputMethodEvent compose(u"にほん"_s, attributes);
    QApplication::sendEvent(&view_, &compose);
    // Not in the document yet, but laid out in the paragraph at the caret.
    EXPECT_EQ(view_.document()->toPlainText(), u"ab"_s);
    const QTextLayout *layout = view_.paragraphLayout(0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->preeditAreaText(), u"にほん"_s);
    EXPECT_EQ(layout->preeditAreaPosition(), 1);
    ASSERT_EQ(layout->formats().size(), 1);
    // The format moves with the composition: start 0 within the composed text, plus the caret's
    // place 1, is 1 in the layout.
    EXPECT_EQ(layout->formats().at(0).start, 1);
    EXPECT_EQ(layout->formats().at(0).format.underlineStyle(), QTextCharFormat::SingleUnderline);
    // The candidate window goes after the composition.
    const QRect composing = view_.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret stood after "a" and now stands after three wide kana, so it must have moved by
    // more than two average letters; the test does not rely on an exact width.
    EXPECT_GT(composing.x(), before.x() + 2 * QFontMetricsF(view_.document()->defaultFont()).averageCharWidth());
    // The input method is told of the document's text alone: neither the surrounding text nor the
    // cursor position counts the three composed characters.
    EXPECT_EQ(view_.inputMethodQuery(Qt::ImSurroundingText).toString(), u"ab"_s);
    EXPECT_EQ(view_.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);

    // The commit carries no composed text, so it ends the composition and puts its string at the
    // caret: 1 + 2 characters gives 3.
    QInputMethodEvent commit;
    commit.setCommitString(u"日本"_s);
    QApplication::sendEvent(&view_, &commit);
    EXPECT_EQ(view_.document()->toPlainText(), u"a日本b"_s);
    EXPECT_EQ(view_.textCursor().position(), 3);
    // The layout is fetched again, not reused from above, because the commit changed the
    // paragraph.
    ASSERT_NE(view_.paragraphLayout(0), nullptr);
    EXPECT_TRUE(view_.paragraphLayout(0)->preeditAreaText().isEmpty());
    EXPECT_EQ(view_.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
}

// The composition shows in the format of the text it stands in, under the
// input method's own: in bold text it is bold, and underlined.
TEST_F(TextViewTest, CompositionTakesTheFormatOfTheTextAroundIt)
{
    view_.resize(600, 240);
    setText(QString());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    TextCursor(view_.document()).insertText(u"abc"_s, bold);
    // At 0 there is no character before the composition to take the format from, only the bold
    // text after it; at 2 there is bold text on both sides.
    for (const int at : {0, 2}) {
        SCOPED_TRACE("composing at " + std::to_string(at));
        setPosition(at);
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        QInputMethodEvent compose(u"にほん"_s, {{QInputMethodEvent::TextFormat, 0, 3, underline}});
        QApplication::sendEvent(&view_, &compose);
        const QTextLayout *layout = view_.paragraphLayout(0);
        ASSERT_NE(layout, nullptr);
        // Several ranges may cover the same character, so those over the second composed character
        // are merged in order. The composition fills at to at + 2 in the layout, which makes at +
        // 1 its middle.
        QTextCharFormat shown;
        for (const QTextLayout::FormatRange &range : layout->formats())
            if (range.start <= at + 1 && at + 1 < range.start + range.length)
                shown.merge(range.format);
        EXPECT_EQ(shown.fontWeight(), QFont::Bold);
        EXPECT_EQ(shown.underlineStyle(), QTextCharFormat::SingleUnderline);
        // An event with neither composed nor committed text cancels the composition, so the next
        // round starts from the plain "abc" again.
        QInputMethodEvent cancel;
        QApplication::sendEvent(&view_, &cancel);
    }
}

// A kept layout always shows its paragraph's text: edits that add or take
// away paragraphs above, at or below it renumber or drop it, never leave it
// with another paragraph.
TEST_F(TextViewTest, KeptLayoutsFollowTheirParagraphsThroughEdits)
{
    view_.resize(600, 400);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += u"行"_s + QString::number(i) + u'\n';
    setText(text);
    // A small generator with a fixed start, so a failure at some step comes back at the same step
    // in the next run.
    std::uint64_t state = 5;
    // A number from 0 to n - 1; n must be above zero. The multiplication wraps at 64 bits, and the
    // upper 31 bits are used, which vary better than the low ones and cannot turn negative as an
    // int.
    auto below = [&](int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((state >> 33) % std::uint64_t(n));
    };
    for (int step = 0; step < 300; ++step) {
        TextCursor c(view_.document());
        const int end = view_.document()->characterCount() - 1;
        // One more than the end is passed, so the end of the document is itself a possible place.
        // The selection made from there is up to seven characters long, cut off at the end, and
        // may be empty or run over several paragraph breaks.
        c.setPosition(below(end + 1));
        c.setPosition(std::min(end, c.position() + below(8)), TextCursor::KeepAnchor);
        c.insertText(std::array{u"\n"_s, u"新\n段\n"_s, QString(), u"字"_s}[below(4)]);
        // Undo puts paragraphs back or takes them away by another road than typing does, so kept
        // layouts have to follow that as well.
        if (step % 7 == 0)
            view_.document()->undo();
        // Paints at once, so the paragraphs on the screen are laid out again before the check; an
        // update() would wait for the event loop.
        view_.repaint();
        int kept = 0;
        for (TextBlock b = view_.document()->begin(); b.isValid(); b = b.next()) {
            if (const QTextLayout *layout = view_.paragraphLayout(b.blockNumber())) {
                ++kept;
                ASSERT_EQ(layout->text(), b.text()) << "step " << step << ", paragraph " << b.blockNumber();
            }
        }
        // Keeping no layout at all would satisfy the loop above, so at least one must have been
        // compared.
        ASSERT_GT(kept, 0) << "step " << step;
    }
}

// Paragraphs scrolled past are not kept laid out: however far the view goes,
// the layouts it keeps stay a bounded few.
TEST_F(TextViewTest, ScrollingKeepsABoundedNumberOfLayouts)
{
    QString text;
    for (int i = 0; i < 6000; ++i)
        text += u"段落 "_s + QString::number(i) + u'\n';
    setText(text);
    QScrollBar *bar = view_.verticalScrollBar();
    // The view is painted at every stop, because paragraphs are laid out as they are shown;
    // setting the bar alone would not bring the layouts of each stop into being.
    for (int value = 0; value < bar->maximum(); value += view_.viewport()->height() / 20) {
        bar->setValue(value);
        view_.repaint();
    }
    int kept = 0;
    for (int n = 0; n < view_.document()->blockCount(); ++n)
        if (view_.paragraphLayout(n))
            ++kept;
    EXPECT_GT(kept, 0);
    // The view may hold a quarter more than its constant: were that 200, up to 250 would pass. The
    // document has 6001 paragraphs, so a view that kept all it had shown would be far above this.
    EXPECT_LE(kept, KuvoTextView::kKeptLayouts + KuvoTextView::kKeptLayouts / 4);
}

TEST_F(TextViewTest, TypingOverwriteUndoAndClipboard)
{
    view_.resize(600, 240);
    setText(u"abc"_s);
    setPosition(1);
    press(Qt::Key_X, Qt::NoModifier, u"x"_s);
    EXPECT_EQ(view_.document()->toPlainText(), u"axbc"_s);
    // Insert switches overwriting on. The caret is at 2 after the x, so the y takes the place of
    // the b.
    press(Qt::Key_Insert);
    EXPECT_TRUE(view_.overwriteMode());
    press(Qt::Key_Y, Qt::NoModifier, u"y"_s);
    EXPECT_EQ(view_.document()->toPlainText(), u"axyc"_s);
    // Return has to split the paragraph even while overwriting, without eating the c. Backspace
    // joins the halves again, and Delete then removes the c.
    press(Qt::Key_Return);
    press(Qt::Key_Backspace);
    press(Qt::Key_Delete);
    EXPECT_EQ(view_.document()->toPlainText(), u"axy"_s);
    // One undo takes back the Delete alone, not the Return and Backspace before it, and redo
    // removes the c again.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view_.document()->toPlainText(), u"axyc"_s);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(view_.document()->toPlainText(), u"axy"_s);

    setPosition(1, 3); // "xy" selected
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(view_.document()->toPlainText(), u"a"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"xy"_s);
    // The first paste leaves the caret after what it put in, so the second adds to it: "axy", then
    // "axyxy".
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view_.document()->toPlainText(), u"axyxy"_s);
}

TEST_F(TextViewTest, LineOfAPositionFollowsAResize)
{
    setText(u"一行目\n"_s + kLong);
    const TextBlock block = view_.document()->findBlockByNumber(1);
    // Offset 70 lies in the English part of the long text, well after its first line; with the
    // first paragraph's three characters and break before it, this is position 74.
    const int position = block.position() + 70;
    const int wide = view_.displayLineOf(position);

    view_.resize(180, 240);
    QApplication::processEvents();
    const int narrow = view_.displayLineOf(position);
    EXPECT_GT(narrow, wide);
    // The line counts where the caret is drawn: one line for the first
    // paragraph, then the wrapped lines of the second up to the position.
    const std::vector<int> starts = lineStarts(block);
    // upper_bound finds the first line that starts after the position, and the line before it
    // holds the position. With starts at 4, 16 and 28 and the position 20 it finds index 2, so the
    // answer is 1. A position right at a start belongs to the line beginning there.
    const int before = int(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
    EXPECT_EQ(narrow, 1 + before);
    setPosition(position);
    EXPECT_EQ(view_.caretLine(), narrow);
    // The total is compared once every paragraph has been laid out; until then the count of those
    // not yet shown need not be exact.
    view_.completeLayout();
    EXPECT_EQ(view_.lineCount(), 1 + int(starts.size()));
}

TEST_F(TextViewTest, ANewDefaultFontLaysOutAgain)
{
    setText(u"短い\n"_s + kLong + u"\n"_s + kLong);
    // Finishes the counts under the old font first, so the two totals compared are both exact
    // ones.
    view_.completeLayout();
    const int lines = view_.lineCount();
    const int height = view_.rectAt(0).height();
    QFont bigger = view_.document()->defaultFont();
    bigger.setPixelSize(bigger.pixelSize() * 2);
    // No events are processed after this: the new height must show in the next rectAt().
    view_.document()->setDefaultFont(bigger);
    EXPECT_GT(view_.rectAt(0).height(), height);
    view_.completeLayout();
    EXPECT_GT(view_.lineCount(), lines);
    // Every count is the real one: the last paragraph's last line is where
    // the caret is drawn at the document's end.
    const TextBlock last = view_.document()->lastBlock();
    // The last caret place is the block's position plus its length, less one for the separator.
    // Lines are numbered from 0, hence the 1 added to compare with a count.
    EXPECT_EQ(view_.lineCount(), view_.displayLineOf(last.position() + last.length() - 1) + 1);
    // The short paragraph still fits on one line in the bigger font, and the two long ones have
    // the same text and so the same number of lines.
    EXPECT_EQ(view_.lineCount(), 1 + 2 * int(lineStarts(last).size()));
}

TEST_F(TextViewTest, CharacterFormatsAreMeasuredAndDrawn)
{
    view_.resize(600, 240);
    setText(u"aaaa\naaaa"_s);
    // The width of the four letters before any format, measured between caret places. The line
    // must grow by clearly more than this once the middle two are enlarged.
    const int plainWidth = view_.rectAt(4).x() - view_.rectAt(0).x();
    const int plainHeight = view_.rectAt(0).height();

    // The first paragraph's middle two letters big and red.
    TextCursor cursor(view_.document());
    cursor.setPosition(1);
    cursor.setPosition(3, TextCursor::KeepAnchor);
    QTextCharFormat big;
    // The pixel size is used here as a number of points: 14 pixels give 42 points, far larger than
    // the letters beside them.
    big.setFontPointSize(view_.document()->defaultFont().pixelSize() * 3);
    big.setForeground(QColor(255, 0, 0));
    cursor.mergeCharFormat(big);
    QApplication::processEvents();
    EXPECT_GT(view_.rectAt(4).x() - view_.rectAt(0).x(), plainWidth + 10);
    EXPECT_GT(view_.rectAt(0).height(), plainHeight);
    // The second paragraph starts below the taller line.
    EXPECT_GE(view_.rectAt(5).top(), view_.rectAt(0).bottom());

    QImage image(view_.viewport()->size(), QImage::Format_ARGB32);
    view_.viewport()->render(&image);
    // Counts clearly red pixels between two columns over the whole height of the first line. The
    // limits leave out the pale edges of the letters, where red mixes with the background.
    auto redIn = [&](int from, int to) {
        int red = 0;
        for (int y = view_.rectAt(0).top(); y <= view_.rectAt(0).bottom(); ++y)
            for (int x = from; x < to; ++x)
                if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80)
                    ++red;
        return red;
    };
    // Red between the carets at 1 and 3, where the formatted letters are, and none before the
    // caret at 1: the colour keeps to its range.
    EXPECT_GT(redIn(view_.rectAt(1).x(), view_.rectAt(3).x()), 0);
    EXPECT_EQ(redIn(view_.rectAt(0).x(), view_.rectAt(1).x()), 0);

    // Typing after a merged current format takes it.
    setPosition(9);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Nothing is selected at 9, the end of the second paragraph, so no text changes yet; the
    // format waits for the next letter typed.
    view_.mergeCurrentCharFormat(bold);
    press(Qt::Key_B, Qt::NoModifier, u"b"_s);
    TextCursor typed(view_.document());
    // The typed b fills position 9, and a cursor at 10 reports the format of the character before
    // it.
    typed.setPosition(10);
    EXPECT_EQ(typed.charFormat().fontWeight(), QFont::Bold);
}

TEST(TextViewTestStatic, ADocumentSetOnTheViewMayDieBeforeOrAfterIt)
{
    {
        // The document still belongs to the caller after setDocument(). Here it is destroyed while
        // the view shows it, and the view must go over to another document rather than keep the
        // old pointer.
        auto doc = std::make_unique<TextDocument>();
        doc->setPlainText(u"abc"_s);
        KuvoTextView view;
        view.setDocument(doc.get());
        EXPECT_EQ(view.lineCount(), 1);
        doc.reset();
        // Back on a document of its own.
        ASSERT_NE(view.document(), nullptr);
        view.document()->setPlainText(u"x\ny"_s);
        EXPECT_EQ(view.lineCount(), 2);
    }
    TextDocument doc;
    {
        // The other order: the view goes first and must leave nothing behind in the document,
        // which is then changed and walked through without it.
        KuvoTextView view;
        view.setDocument(&doc);
    }
    doc.setPlainText(u"still usable\nafter the view"_s);
    TextCursor cursor(&doc);
    EXPECT_TRUE(cursor.movePosition(TextCursor::NextBlock));
}

TEST(TextViewTestStatic, ADocumentSwappedWhileTextGoesInKeepsItsHistorySetting)
{
    TextDocument first, second;
    first.setPlainText(u"head\n"_s);
    KuvoTextView view;
    view.setDocument(&first);
    // Far more than goes in at once, so the view is still loading when the documents are swapped.
    // The offset 0 means the whole of this string is to be added.
    view.appendInBackground(u"rest\n"_s.repeated(200'000), 0, QTextCharFormat());
    ASSERT_TRUE(view.isLoading());
    EXPECT_FALSE(first.isUndoRedoEnabled()) << "edits are logged by the view while the text goes in";
    // The swap must end the background work and give the first document its undo history back, or
    // the document would be left without undo although no view is loading it any more.
    view.setDocument(&second);
    EXPECT_FALSE(view.hasBackgroundWork());
    EXPECT_TRUE(first.isUndoRedoEnabled());
    // The rest of the text was dropped by the swap, not hurried in before it.
    EXPECT_LT(first.blockCount(), 200'000);
    // Gives any slice of work still waiting in the event loop its chance to run, so that text
    // going into the wrong document would show.
    QApplication::processEvents();
    EXPECT_EQ(second.toPlainText(), QString()) << "nothing of the old text goes into the new document";
}

TEST_F(TextViewTest, IndexCountsTheBytesOfTheText)
{
    QString text;
    for (int i = 0; i < 150; ++i)
        text += i % 3 ? u"吾輩はｶﾀｶﾅ cat %1\n"_s.arg(i) : u"\n"_s;
    text += u"行\u2028区切り"_s;
    // Many paragraphs at once, then a few: both ways of counting.
    for (const QString &t : {text, u"a\nあ\u2028b"_s}) {
        view_.document()->setPlainText(t);
        QString model = view_.document()->toPlainText();
        // A line break inside a paragraph counts as many bytes as one between paragraphs, so both
        // are made the same character before measuring.
        model.replace(QChar::LineSeparator, u'\n');
        // The index adds two bytes for the end of each paragraph, the last included, though no
        // break follows that one in the text. Three paragraphs have three ends in the index but
        // two breaks in the text, hence the two taken off.
        EXPECT_EQ(view_.blockIndex().total().bytes - 2, textByteLength(model));
        EXPECT_EQ(view_.blockIndex().size(), view_.document()->blockCount());
    }
    view_.document()->setPlainText(text);
    // An edit of one character, a split and then a paste of 151 paragraphs follow each other on
    // the same index, so it is updated in place instead of being built anew.
    setPosition(40);
    press(Qt::Key_A, Qt::NoModifier, u"あ"_s);
    press(Qt::Key_Return);
    // A long paste in the middle.
    QApplication::clipboard()->setText(text);
    press(Qt::Key_V, Qt::ControlModifier);
    QString model = view_.document()->toPlainText();
    model.replace(QChar::LineSeparator, u'\n');
    EXPECT_EQ(view_.blockIndex().total().bytes - 2, textByteLength(model));
    // Paragraphs at the start, around the number where the text ended before the paste, and at the
    // very end. A right total can hide entries that are shifted against their paragraphs;
    // comparing single ones cannot.
    for (int n : {0, 1, 7, 150, 151, 160, view_.document()->blockCount() - 1}) {
        QString paragraph = view_.document()->findBlockByNumber(n).text();
        paragraph.replace(QChar::LineSeparator, u'\n');
        EXPECT_EQ(view_.blockIndex().at(n).bytes, textByteLength(paragraph) + 2) << "paragraph " << n;
    }
}

// A text going in below a full screen changes nothing shown: the view is not
// painted again for it, even after the caret's place was asked for (which
// looks at its paragraph alone).
TEST_F(TextViewTest, TextGoingInBelowTheScreenIsNotPaintedAgain)
{
    // Paints of more than the caret (which blinks meanwhile).
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The caret's own repaints are narrow, so a width above 20 pixels singles out paints
            // of the text.
            if (event->type() == QEvent::Paint && static_cast<QPaintEvent *>(event)->rect().width() > 20)
                ++paints;
            // Lets the event go on to the viewport: the filter counts and stops nothing.
            return false;
        }
    } counter;
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // no bar coming to narrow the view
    view_.resize(400, 200);
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += u"段落の%1行目\n"_s.arg(i);
    // Cut after the first line break at or past index 2000, so the first part ends with a whole
    // paragraph. The same offset is passed below, which makes the rest begin exactly where this
    // part ends.
    setText(text.first(text.indexOf(u'\n', 2000) + 1));
    setPosition(0); // the caret at the top: the view stays there
    view_.appendInBackground(text, text.indexOf(u'\n', 2000) + 1, QTextCharFormat());
    QApplication::processEvents();
    ASSERT_TRUE(view_.isLoading());
    // Installed after the first events are handled, so the paint that first shows the text is not
    // counted.
    view_.viewport()->installEventFilter(&counter);
    int slices = 0;
    // Each turn stands for one round of the event loop while more text arrives, until all of it is
    // in.
    while (view_.isLoading()) {
        view_.rectAt(-1); // as the caret's blink and the input method ask
        QApplication::processEvents();
        ++slices;
    }
    // The text must have come in many slices, or a low count of paints would prove nothing.
    EXPECT_GT(slices, 10);
    EXPECT_LE(counter.paints, 1) << "of " << slices << " slices";
}

// A composition at the very end stays in its paragraph while the rest of a
// big text goes in above it, and commits there.
TEST_F(TextViewTest, ACompositionAtTheEndStaysThereWhileTextGoesIn)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += u"段落の%1行目\n"_s.arg(i);
    // The first part ends in a line break, so the document ends in an empty paragraph both now and
    // when all the text is in.
    const qsizetype cut = text.indexOf(u'\n', 2000) + 1;
    setText(text.first(cut));
    view_.appendInBackground(text, cut, QTextCharFormat());
    ASSERT_TRUE(view_.isLoading());
    // Ctrl+End puts the caret in the empty last paragraph of what has arrived; the rest of the
    // text has to go in above it.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view_, &end);
    QInputMethodEvent compose(u"にほん"_s, {});
    QApplication::sendEvent(&view_, &compose);
    // Five rounds at the most: enough for text to go in above the composition, and few enough that
    // loading is still under way for the checks.
    for (int i = 0; i < 5 && view_.isLoading(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(view_.isLoading()) << "the composition is checked while text still goes in";
    // The number of the last paragraph grows with each slice, so it is read now, from the document
    // as it stands.
    const int last = view_.documentSoFar()->blockCount() - 1;
    const QTextLayout *layout = view_.paragraphLayout(last);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->preeditAreaText(), u"にほん"_s);
    EXPECT_EQ(layout->text(), QString()) << "the composition's paragraph is the empty one at the end";
    QInputMethodEvent commit;
    commit.setCommitString(u"日本"_s);
    QApplication::sendEvent(&view_, &commit);
    // The whole text is expected here although loading had not ended at the check above, with the
    // committed word after its last line break.
    EXPECT_EQ(view_.document()->toPlainText(), text + u"日本"_s);
}

TEST_F(TextViewTest, IdleTimeMakesEveryLineCountExact)
{
    // More paragraphs than are laid out at once, most of them wrapping; narrow
    // letters take fewer lines than their bytes suggest.
    QString text;
    // Three kinds in turn: the long mixed text, 400 narrow letters that wrap into several lines,
    // and a short paragraph that fits on one. An estimate from the amount of text would go wrong
    // in different ways for them.
    for (int i = 0; i < 120; ++i)
        text += (i % 3 == 0 ? kLong : i % 3 == 1 ? QString(400, u'i') : u"短い段落"_s) + u'\n';
    view_.document()->setPlainText(text);
    EXPECT_FALSE(view_.isLayoutComplete());
    // The counting is done between events. The limit of 1000 rounds makes a count that does not
    // finish fail the test rather than hang it.
    for (int i = 0; i < 1000 && !view_.isLayoutComplete(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(view_.isLayoutComplete());
    // Read before measuring: measuring lays every paragraph out.
    const int counted = view_.lineCount();
    int lines = 0;
    for (TextBlock b = view_.document()->begin(); b.isValid(); b = b.next())
        lines += int(lineStarts(b).size());
    EXPECT_EQ(counted, lines);
    // There are 121 paragraphs with the empty last one, and the 80 of the first two kinds each
    // wrap into at least one line more, so 201 or more lines are expected. Were nothing wrapped,
    // the comparison above would hold too easily.
    EXPECT_GT(lines, 120 + 60);
}

TEST_F(TextViewTest, SelectionStaysVisibleWithoutFocus)
{
    view_.resize(600, 240);
    setText(u"abcdef"_s);
    setPosition(4, 1);
    view_.clearFocus();
    ASSERT_FALSE(view_.hasFocus());
    QImage image(view_.viewport()->size(), QImage::Format_ARGB32);
    view_.viewport()->render(&image);
    // The highlight of the active colour group is expected, although the view has lost the focus.
    const QColor highlight = view_.palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&](int from, int to) {
        int n = 0;
        // A single row of pixels through the middle of the line. Letters may cover part of it, so
        // the selected part need only show some highlight, while the part after it must show none.
        const int y = view_.rectAt(1).center().y();
        for (int x = from; x < to; ++x)
            if (image.pixelColor(x, y) == highlight)
                ++n;
        return n;
    };
    EXPECT_GT(highlighted(view_.rectAt(1).x() + 1, view_.rectAt(4).x() - 1), 0);
    EXPECT_EQ(highlighted(view_.rectAt(4).x() + 1, view_.rectAt(6).x()), 0);
}

TEST_F(TextViewTest, CountsStayRightThroughRandomEdits)
{
    QString text;
    for (int i = 0; i < 150; ++i)
        text += (i % 4 == 0 ? kLong : u"段落 %1 text"_s.arg(i)) + u'\n';
    setText(text);
    // The standard fixes this generator's sequence for a given seed, and the numbers are reduced
    // with % instead of a library distribution, whose results differ between implementations. A
    // failing step can therefore be repeated anywhere.
    std::mt19937 random(20261215);
    const QString pieces[] = {u"あ"_s, u"x"_s, u"\n"_s, u"改行\nを含む\n"_s, kLong};
    for (int step = 0; step < 300; ++step) {
        TextDocument *doc = view_.document();
        const int length = doc->characterCount() - 1;
        // One more than the length, so an edit can also fall at the very end; it keeps the divisor
        // above zero when the text is empty.
        const int at = int(random() % std::uint32_t(length + 1));
        TextCursor cursor(doc);
        // Six equal chances, two of them for inserting. Removing takes up to 199 characters, cut
        // off at the end of the text, and often joins paragraphs.
        switch (random() % 6) {
        case 0:
        case 1:
            cursor.setPosition(at);
            cursor.insertText(pieces[random() % 5]);
            break;
        case 2:
            cursor.setPosition(at);
            cursor.setPosition(std::min(length, at + int(random() % 200)), TextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 3:
            doc->undo();
            break;
        case 4:
            setPosition(at); // scrolls there
            break;
        default:
            // Widths from 200 to 499. The bytes stay the same, but the line counts known so far no
            // longer hold for the new width.
            view_.resize(200 + int(random() % 300), 240);
            break;
        }
        // Paragraphs and bytes must be right after every step, with no layout or events in
        // between, and the test stops at the first step where they are not. Lines are compared
        // once, after the loop.
        ASSERT_EQ(view_.blockIndex().size(), doc->blockCount()) << "step " << step;
        QString model = doc->toPlainText();
        ASSERT_EQ(view_.blockIndex().total().bytes - 2, textByteLength(model)) << "step " << step;
    }
    // Line counts may be estimates until every paragraph is laid out; after this call each must
    // match where the caret is drawn.
    view_.completeLayout();
    const BlockIndex &index = view_.blockIndex();
    int number = 0;
    for (TextBlock b = view_.document()->begin(); b.isValid(); b = b.next(), ++number) {
        const std::int64_t counted = index.at(number).lines;
        EXPECT_EQ(counted, std::int64_t(lineStarts(b).size())) << "paragraph " << number;
    }
}

TEST_F(TextViewTest, PrintsAsManyPagesAsTheLinesNeed)
{
    // Counts the page objects in the file's bytes. The node that lists the pages begins with the
    // same 11 characters followed by an s, and is left out.
    auto pdfPages = [](const QByteArray &pdf) {
        int pages = 0;
        for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
            if (pdf.mid(at + 11, 1) != "s")
                ++pages;
        return pages;
    };
    auto print = [&](const QString &text, int *pages) {
        view_.document()->setPlainText(text);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the painter and then the writer before the buffer is read,
            // since the PDF is complete only after both are done.
            QPdfWriter writer(&buffer);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A6));
            QPainter painter(&writer);
            *pages = view_.print(painter, writer);
        }
        return buffer.data();
    };
    int pages = 0;
    // An empty document still prints one page.
    QByteArray pdf = print(QString(), &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(pdfPages(pdf), 1);

    // Lines of the default font: as many pages as their height needs.
    QString text;
    for (int i = 0; i < 120; ++i)
        text += u"行 %1\n"_s.arg(i);
    pdf = print(text, &pages);
    EXPECT_EQ(pdfPages(pdf), pages);
    // Writes nothing of use: it gives the size of the printable area for the same resolution and
    // paper as the real run, and the three must be changed together.
    QPdfWriter probe(QStringLiteral("/dev/null"));
    probe.setResolution(300);
    probe.setPageSize(QPageSize(QPageSize::A6));
    // The printable height comes in dots at 300 per inch, while line heights are in the view's
    // pixels, so it is scaled over: at 96 pixels per inch, 1500 dots become 480 pixels.
    const qreal pageHeight = probe.pageLayout().paintRectPixels(300).height() * view_.logicalDpiY() / 300.0;
    QTextLayout one(view_.document()->firstBlock().text(), view_.document()->defaultFont());
    one.beginLayout();
    QTextLine line = one.createLine();
    // Wide enough to keep the sample text on one line; its height is all that is needed.
    line.setLineWidth(1000);
    one.endLayout();
    const qreal lineHeight = line.height();
    ASSERT_GT(lineHeight, 1);
    const int perPage = int(pageHeight / lineHeight);
    // A page holds whole lines, so the part of a line left over was dropped above, and the pages
    // are rounded up. The 120 lines and the empty last one make 121: at 30 to a page, (121 + 29) /
    // 30 gives 5 pages, the last with a single line.
    EXPECT_EQ(pages, (121 + perPage - 1) / perPage);
}

TEST_F(TextViewTest, LargeDocumentLaysOutOnlyWhatIsShown)
{
    QString text;
    const QString line = u"吾輩は猫である。名前はまだ無い。The quick brown fox 0123456789\n"_s;
    // Two bytes for each UTF-16 unit, so the text grows to a million units. At 47 units a line
    // this makes about 21,000 paragraphs.
    while (text.size() * 2 < 2'000'000)
        text += line;
    setText(text);
    TextCursor middle(view_.document());
    middle.setPosition(view_.document()->characterCount() / 2);
    // The jump to the middle has to bring the caret into view, past some ten thousand paragraphs
    // that have not been laid out.
    view_.setTextCursor(middle);
    view_.repaint();

    // Counting lays out nothing: only what is shown is kept laid out.
    int laidOut = 0;
    // Asking for a layout does not make one, so the count itself does not change what is kept.
    for (int n = 0; n < view_.document()->blockCount(); ++n)
        if (view_.paragraphLayout(n))
            ++laidOut;
    const int blocks = view_.document()->blockCount();
    EXPECT_GT(laidOut, 0);
    // Less than one paragraph in a hundred, here about 212 at the most; a screenful with some to
    // spare fits well below that.
    EXPECT_LT(laidOut, blocks / 100) << laidOut << " of " << blocks;
    // With most paragraphs not laid out, the caret's line may rest on estimates, but both ways of
    // asking must give the same answer.
    EXPECT_EQ(view_.caretLine(), view_.displayLineOf(middle.position()));
    EXPECT_TRUE(view_.viewport()->rect().contains(view_.rectAt(middle.position())));
    // Each paragraph takes at least one line, whether its count is estimated or exact.
    EXPECT_GE(view_.lineCount(), blocks);
}

} // namespace
} // namespace kuvo
