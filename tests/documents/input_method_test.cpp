// The editor's view and the platform's input method, headless, with a
// scripted one in its place, in both writing directions: the view tells it
// where the caret is after whatever moves it, and a click during composition
// commits the composition before it moves the caret.

#include "documents/text_document.h"
#include "documents/text_view.h"
#include "support/scripted_input_method.h"
#include "view_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

class InputMethodTest : public ViewFixture {
protected:
    void SetUp() override
    {
        // The caret shows steadily, in black; the text is red.
        flashTime_ = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        QPalette palette = view_.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        view_.setPalette(palette);
        view_.setTextColor(Qt::red);
        QFont font(u"Noto Sans CJK JP"_s);
        font.setPixelSize(20);
        showWith(font, QSize(300, 240));
        view_.activateWindow();
        view_.setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusObject(), &view_);
    }

    void TearDown() override { QApplication::setCursorFlashTime(flashTime_); }

    QScrollBar *linesBar() const { return view_.isVertical() ? view_.horizontalScrollBar() : view_.verticalScrollBar(); }

    // The caret as painted: the black pixels of the viewport.
    QRect paintedCaret()
    {
        QImage image(view_.viewport()->size(), QImage::Format_RGB32);
        view_.viewport()->render(&image);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }

    // A rectangle the input method was told, from the focus window's
    // coordinates into the viewport's.
    QRect inViewport(const QRectF &told) const
    {
        return told.toRect().translated(view_.viewport()->mapFrom(view_.window(), QPoint(0, 0)));
    }

    void click(QPoint at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    test::ScriptedInputMethod inputMethod_;
    int flashTime_ = 0;
};

TEST_F(InputMethodTest, TheCaretIsToldAfterWhateverMovesIt)
{
    // Paragraphs of one line (one column) each; the caret in the third,
    // which stays in sight when the view scrolls by two.
    const QString paragraph = u"一二三四五六七八九十"_s;
    QStringList paragraphs;
    for (int i = 0; i < 30; ++i)
        paragraphs << paragraph;
    const QString text = paragraphs.join(u'\n');
    const int step = int(paragraph.size()) + 1; // from a paragraph to the next
    const int start = 2 * step + 3;

    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a key moves it on", [this] { press(view_.isVertical() ? Qt::Key_Down : Qt::Key_Right); }},
        {"a key with Shift selects",
         [this] { press(view_.isVertical() ? Qt::Key_Down : Qt::Key_Right, Qt::ShiftModifier); }},
        {"a click puts it elsewhere", [&] { click(view_.rectAt(start + 2 * step + 1).center()); }},
        {"a character typed", [this] { press(0, Qt::NoModifier, u"字"_s); }},
        {"Delete takes the character after it", [this] { press(Qt::Key_Delete); }},
        {"a composition begins", [this] { inputMethod_.compose(u"にほんご"_s); }},
        {"the scroll bar moves the text", [this] { linesBar()->setValue(linesBar()->value() + 2); }},
        {"the writing direction changes", [this] { view_.setVertical(!view_.isVertical()); }},
        {"the view gets narrower (paragraphs wrap)", [this] { view_.resize(180, 240); }},
    };
    for (const bool vertical : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(vertical ? "vertical: " : "horizontal: ") + c.what);
            inputMethod_.compose(QString());
            view_.setVertical(vertical);
            view_.resize(300, 240);
            setText(text);
            setPosition(start);
            linesBar()->setValue(0);
            QApplication::processEvents();
            inputMethod_.forget();

            c.act();
            QApplication::processEvents();
            const test::ScriptedInputMethod::Told told = inputMethod_.told();

            const Qt::InputMethodQueries caret =
                Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImSurroundingText;
            EXPECT_EQ(told.queries & caret, caret);
            const TextCursor cursor = view_.textCursor();
            const TextBlock block = cursor.block();
            EXPECT_EQ(told.surroundingText, block.text());
            EXPECT_EQ(told.cursorPosition, cursor.position() - block.position());
            EXPECT_EQ(told.anchorPosition, cursor.anchor() - block.position());
            // Where the caret is painted: in horizontal writing the rectangle
            // is the caret; in vertical writing it stands to the right of the
            // column, from the caret down (the candidate window goes below it).
            const QRect painted = paintedCaret();
            ASSERT_TRUE(painted.isValid());
            const QRect rect = inViewport(told.cursorRectangle);
            if (!view_.isVertical()) {
                EXPECT_EQ(rect, painted);
            } else {
                EXPECT_EQ(rect.left(), painted.right() + 1);
                EXPECT_EQ(rect.top(), painted.top());
                EXPECT_EQ(rect.height(), painted.width());
            }
        }
    }
}

TEST_F(InputMethodTest, AClickCommitsTheCompositionWhereItStandsThenPutsTheCaretThere)
{
    const qreal em = QFontMetricsF(view_.document()->defaultFont()).horizontalAdvance(QChar(0x6C34));
    const QString committed = u"一二にほん三四五\n六七八九十"_s;
    struct Case {
        const char *what;
        bool commitsWhenAsked; // else the view takes the composition in itself
        QChar clickedBefore;   // in the next paragraph, or further on in the composition's
    };
    const Case cases[] = {
        {"the input method commits, a click in the next paragraph", true, u'八'},
        {"the input method commits, a click further on in the paragraph", true, u'五'},
        {"the input method keeps it, a click in the next paragraph", false, u'八'},
        {"the input method keeps it, a click further on in the paragraph", false, u'五'},
    };
    for (const bool vertical : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(vertical ? "vertical: " : "horizontal: ") + c.what);
            inputMethod_.commitsWhenAsked = c.commitsWhenAsked;
            view_.setVertical(vertical);
            setText(u"一二三四五\n六七八九十"_s);
            setPosition(2);
            inputMethod_.compose(u"にほん"_s);
            QApplication::processEvents();
            // Where the character is seen: 八 not moved by the composition,
            // 五 two cells on from the caret after it.
            QPoint at = view_.rectAt(8).center();
            if (c.clickedBefore == u'五') {
                const int along = qRound(2 * em);
                at = view_.rectAt(-1).center() + (vertical ? QPoint(0, along) : QPoint(along, 0));
            }
            const int resets = inputMethod_.resets;
            click(at);

            EXPECT_EQ(view_.document()->toPlainText(), committed);
            EXPECT_EQ(view_.textCursor().position(), committed.indexOf(c.clickedBefore));
            const QTextLayout *layout = view_.paragraphLayout(0);
            EXPECT_TRUE(!layout || layout->preeditAreaText().isEmpty());
            EXPECT_TRUE(inputMethod_.composing().isEmpty());
            EXPECT_EQ(inputMethod_.resets > resets, !c.commitsWhenAsked);
        }
    }
}

} // namespace
} // namespace kuvo
