// The editor's view and the platform's input method, headless, with a
// scripted one in its place, in both writing directions: the view tells it
// where the caret is after whatever moves it, and a click during composition
// commits the composition before it moves the caret.

#include "text/text_document.h"
#include "view/text_view.h"
#include "support/scripted_input_method.h"
#include "view/view_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextCharFormat>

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
            // Where the caret is painted: the rectangle is the caret, but
            // for a composition in vertical writing, which it spans across
            // its column, up to the caret at its end (see the test below).
            const QRect painted = paintedCaret();
            ASSERT_TRUE(painted.isValid());
            const QRect rect = inViewport(told.cursorRectangle);
            if (!view_.isVertical() || inputMethod_.composing().isEmpty()) {
                EXPECT_EQ(rect, painted);
            } else {
                EXPECT_LE(rect.left(), painted.left());
                EXPECT_GE(rect.right(), painted.right());
                EXPECT_LT(rect.top(), painted.top() - 60) << "four characters of the composition";
                EXPECT_NEAR(rect.bottom(), painted.bottom(), 1);
            }
        }
    }
}

// Input methods (ibus's panel, Mozc's window, fcitx) open the candidate
// window below the cursor rectangle from its left edge, above it when there
// is no room below, and push it left to keep it on the screen. In vertical
// writing the rectangle holds the whole composition, across its column: so
// the window, whatever its size, lies below the composition's last character
// or above its first, even pushed over the column by the screen's right edge
// (where the first columns stand), and leaves every character of it in
// sight.
TEST_F(InputMethodTest, InVerticalWritingTheCandidateWindowLeavesTheCompositionInSight)
{
    view_.setVertical(true);
    struct Case {
        const char *what;
        QString text;
        int caret;
        QString composition;
    };
    const Case cases[] = {
        {"the first column of an empty document", QString(), 0, u"にほんご"_s},
        {"inside a column of text", u"一二三四五\n六七八九十"_s, 2, u"にほんご"_s},
        {"over two columns", u"一二三"_s, 3, u"にほんごをにゅうりょくしています"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        inputMethod_.compose(QString());
        setText(c.text);
        setPosition(c.caret);
        // The composition drawn in blue, the text around it red.
        QTextCharFormat blue;
        blue.setForeground(QColor(Qt::blue));
        const int n = int(c.composition.size());
        QInputMethodEvent composing(c.composition, {{QInputMethodEvent::TextFormat, 0, n, blue},
                                                     {QInputMethodEvent::Cursor, n, 1}});
        QApplication::sendEvent(&view_, &composing);
        inputMethod_.forget();
        QApplication::processEvents();
        ASSERT_TRUE(inputMethod_.told().queries & Qt::ImCursorRectangle);
        const QRect rect = inViewport(inputMethod_.told().cursorRectangle);

        QImage image(view_.viewport()->size(), QImage::Format_RGB32);
        view_.viewport()->render(&image);
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qBlue(p) > 150 && qRed(p) < 150 && qGreen(p) < 150)
                    ink |= QRect(x, y, 1, 1);
            }
        ASSERT_TRUE(ink.isValid());
        EXPECT_TRUE(rect.contains(ink)) << "rectangle " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                        << rect.height() << ", composition " << ink.x() << "," << ink.y() << " "
                                        << ink.width() << "x" << ink.height();
        if (c.composition.size() > 10) {
            EXPECT_GT(ink.width(), 40) << "the composition runs over two columns";
        }

        // Candidate windows of several sizes, placed as the input methods
        // place them on a screen whose right edge is the viewport's.
        const QRect screen(view_.viewport()->width() - 1200, -50, 1200, 900);
        for (const QSize window : {QSize(120, 90), QSize(320, 240), QSize(60, 500)}) {
            QPoint at(rect.left(), rect.bottom() + 1);
            if (at.x() + window.width() > screen.right())
                at.setX(screen.right() + 1 - window.width());
            if (at.y() + window.height() > screen.bottom())
                at.setY(rect.top() - window.height());
            EXPECT_FALSE(QRect(at, window).intersects(ink)) << window.width() << "x" << window.height();
        }
    }
    inputMethod_.compose(QString());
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
