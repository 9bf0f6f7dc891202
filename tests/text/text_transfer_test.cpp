// Text moving between documents and programs, headless: what copy and cut
// offer, what paste takes, and dragging text with the mouse and dropping it
// (as the platform delivers a drag: enter, move, drop on the viewport), in
// both writing directions.

#include "view/kuvo_edit.h"
#include "text/text_document.h"
#include "text/text_transfer.h"
#include "view/text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// Position is that of the character itself, so the cursor goes one further to report it. The cast
// is there because a cursor needs a document it could edit; this one just reads.
QTextCharFormat formatAt(const TextDocument *doc, int position)
{
    // A cursor reports the format of the character before it.
    TextCursor cursor(const_cast<TextDocument *>(doc));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// The caret ends at to, with the anchor at from. Equal values simply place the caret, as the paste
// test does between its brackets.
void select(KuvoTextView &view, int from, int to)
{
    TextCursor cursor(view.document());
    cursor.setPosition(from);
    cursor.setPosition(to, TextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// The same red as #ff0000 in the HTML below, so one check serves text formatted here and text read
// from HTML.
const QColor kRed(255, 0, 0);

// "一二三四" with 二 bold and 三 red.
void fillFormatted(TextDocument *doc)
{
    // The four characters sit at 0 to 3, so the range 1 to 2 is 二 and 2 to 3 is 三; 一 and 四 stay
    // without a format.
    doc->setPlainText(u"一二三四"_s);
    TextCursor cursor(doc);
    QTextCharFormat bold, red;
    bold.setFontWeight(QFont::Bold);
    red.setForeground(kRed);
    cursor.setPosition(1);
    cursor.setPosition(2, TextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    cursor.setPosition(2);
    cursor.setPosition(3, TextCursor::KeepAnchor);
    cursor.mergeCharFormat(red);
}

// Whether 二 and 三 in doc keep their bold and red.
bool keepsFormats(const TextDocument *doc)
{
    // Looks the characters up by what they are, so it works wherever they were pasted or dropped.
    // A missing one gives -1 and the answer false before any format is asked for.
    const QString text = doc->toPlainText();
    const int two = int(text.indexOf(u'二')), three = int(text.indexOf(u'三'));
    return two >= 0 && three >= 0 && formatAt(doc, two).fontWeight() == QFont::Bold
        && formatAt(doc, three).foreground().color() == kRed;
}

// True as soon as one fragment is bold or has a text colour set. It goes further than keepsFormats
// being false, which would hold even if just one of the two formats had been lost. The property is
// asked for because a format without one still returns a brush.
bool anyFormatOf(const TextDocument *doc)
{
    for (TextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() == QFont::Bold
                || it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
                return true;
    return false;
}

// ---- the clipboard ---------------------------------------------------------------

TEST(TextTransferTest, CopyOffersPlainTextAndHtmlWithTheFormatsShown)
{
    KuvoEdit source;
    // A font unlike the reading document's own, so that it can turn up there solely by way of the
    // HTML.
    source.document()->setDefaultFont(QFont(u"DejaVu Serif"_s, 15));
    fillFormatted(source.document());
    // Takes in 一, which has no format of its own and so shows whether the document's font was
    // written out.
    select(source, 0, 3);
    source.copy();
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->formats().contains(u"text/plain"_s));
    EXPECT_TRUE(offered->formats().contains(u"text/html"_s));
    EXPECT_EQ(offered->text(), u"一二三"_s);

    // What another program reads from the HTML: the formats, and the
    // document's font for text without one of its own.
    TextDocument read;
    // Reads the HTML back with the editor's own reader into a document that knows nothing of the
    // source.
    TextCursor(&read).insertFragment(fragmentFromHtml(offered->html()));
    EXPECT_EQ(read.toPlainText(), u"一二三"_s);
    EXPECT_TRUE(keepsFormats(&read));
    EXPECT_EQ(formatAt(&read, 0).font().family(), u"DejaVu Serif"_s);
    EXPECT_EQ(formatAt(&read, 0).font().pointSize(), 15);
}

TEST(TextTransferTest, PasteTakesFormatsWhereTheyAreAndWelcome)
{
    // Plays another program putting HTML on the clipboard, which takes over the QMimeData. Without
    // the text beside it, plain-text mode must draw its characters from the HTML.
    const auto html = [](bool withText) {
        auto *data = new QMimeData;
        data->setHtml(u"<html><body><!--StartFragment--><b>二</b><span style=\"color:#ff0000\">三</span>"
                      "<!--EndFragment--></body></html>"_s);
        if (withText)
            data->setText(u"二三"_s);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    // Each put fills the clipboard, either from the source with 二三 selected or as another program
    // would. The columns after it give the target's mode, what arrives, whether the formats come
    // along, and what is left in the source.
    const struct {
        const char *name;
        std::function<void(KuvoEdit &source)> put;
        bool plainMode;
        QString pasted;
        bool formatted;
        QString sourceAfter;
    } cases[] = {
        {"copied from another document", [](KuvoEdit &s) { s.copy(); }, false, u"二三"_s, true, u"一二三四"_s},
        {"cut from another document", [](KuvoEdit &s) { s.cut(); }, false, u"二三"_s, true, u"一四"_s},
        {"HTML and text of another program", [&](KuvoEdit &) { html(true); }, false, u"二三"_s, true, u"一二三四"_s},
        {"HTML alone", [&](KuvoEdit &) { html(false); }, false, u"二三"_s, true, u"一二三四"_s},
        {"plain text of another program",
         [](KuvoEdit &) { QGuiApplication::clipboard()->setText(u"二\r\n三"_s); }, false, u"二\n三"_s, false,
         u"一二三四"_s},
        {"copied, into plain-text mode", [](KuvoEdit &s) { s.copy(); }, true, u"二三"_s, false, u"一二三四"_s},
        {"HTML, into plain-text mode", [&](KuvoEdit &) { html(true); }, true, u"二三"_s, false, u"一二三四"_s},
        {"HTML alone, into plain-text mode", [&](KuvoEdit &) { html(false); }, true, u"二三"_s, false,
         u"一二三四"_s},
    };
    for (const auto &c : cases) {
        KuvoEdit source, target;
        fillFormatted(source.document());
        select(source, 1, 3);
        c.put(source);
        // The mode is set before the text goes in, so it holds for the paste.
        target.SetPlainTextMode(c.plainMode);
        target.setPlainText(u"[]"_s);
        // The caret goes between the brackets, which show that the paste lands there and leaves
        // its surroundings alone.
        select(target, 1, 1);
        target.paste();
        EXPECT_EQ(target.toPlainText(), u"["_s + c.pasted + u"]"_s) << c.name;
        EXPECT_EQ(keepsFormats(target.document()), c.formatted) << c.name;
        // Together with the line above, formats arrive either both or not at all.
        EXPECT_EQ(anyFormatOf(target.document()), c.formatted) << c.name;
        EXPECT_EQ(source.toPlainText(), c.sourceAfter) << c.name;
        // The caret after what went in, which is one undo step.
        EXPECT_EQ(target.textCursor().position(), 1 + c.pasted.size()) << c.name;
        target.undo();
        EXPECT_EQ(target.toPlainText(), u"[]"_s) << c.name;
    }
}

TEST(TextTransferTest, HtmlComesInAsTheEditorHoldsText)
{
    const struct {
        const char *name;
        QString html;
        QString text;
    } cases[] = {
        {"inline", u"<b>a</b>b"_s, u"ab"_s},
        {"paragraphs", u"<p>one</p><p>two</p>"_s, u"one\ntwo"_s},
        {"a table's cells", u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"_s,
         u"a\nb\nc\nd"_s},
        {"a table among paragraphs", u"<p>x</p><table><tr><td>a</td><td></td><td>b</td></tr></table><p>y</p>"_s,
         u"x\na\n\nb\ny"_s},
        {"an empty paragraph", u"<p>x</p><p><br></p><p>y</p>"_s, u"x\n\ny"_s},
        {"preformatted lines", u"<pre>a\r\nb\rc\nd</pre>"_s, u"a\nb\nc\nd"_s},
        {"a list", u"<ul><li>x</li><li>y</li></ul>"_s, u"x\ny"_s},
        {"a picture", u"a<img src=\"nowhere.png\">b"_s, u"ab"_s},
        {"a no-break space", u"a&nbsp;b"_s, u"a b"_s},
        {"a line break", u"a<br>b"_s, u"a\u2028b"_s},
    };
    for (const auto &c : cases) {
        // A QTextDocument, because it can hold tables and frames: were any left in the fragment,
        // they would show up here.
        QTextDocument doc;
        QTextCursor(&doc).insertFragment(fragmentFromHtml(c.html));
        QString text;
        // Put together from the blocks, since toPlainText would turn a line separator into a
        // newline and hide the difference the last case is about.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            text += (block == doc.begin() ? u""_s : u"\n"_s) + block.text();
        EXPECT_EQ(text, c.text) << c.name;
        // Paragraphs only: every position is a character of the plain text.
        EXPECT_TRUE(doc.rootFrame()->childFrames().isEmpty()) << c.name;
        // A picture or a table's frame would take up positions that the blocks' text does not
        // account for. For "ab" the count is 3, with the closing separator.
        EXPECT_EQ(doc.characterCount() - 1, text.size()) << c.name;
    }
}

TEST(TextTransferTest, HtmlKeepsFontStyleColourAndAlignmentOnly)
{
    TextDocument doc;
    // The underline and the blue are named in the style itself, so they are to be kept although
    // the link around them goes.
    TextCursor(&doc).insertFragment(fragmentFromHtml(
        u"<p align=\"center\"><a href=\"http://example.com/\">"
        "<span style=\"font-family:'DejaVu Serif'; font-style:italic; text-decoration:underline; color:#0000ff; "
        "background-color:#ffff00\">x</span></a></p>"_s));
    const QTextCharFormat format = formatAt(&doc, 0);
    EXPECT_EQ(format.font().family(), u"DejaVu Serif"_s);
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    // The property is asked for, not the colour, so that no background at all may be set.
    EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_FALSE(format.isAnchor());
    // Being a link and having an address are separate properties, and both must be gone.
    EXPECT_FALSE(format.hasProperty(QTextFormat::AnchorHref));
    // The alignment comes with the paragraph and must replace that of the empty one it is inserted
    // into.
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);
}

// ---- drag and drop --------------------------------------------------------------

// Drags data onto viewport at a point and drops it there, as the platform
// delivers a drag; the drop's action, or IgnoreAction when refused.
Qt::DropAction dropOn(QWidget *viewport, QPoint at, const QMimeData *data, Qt::KeyboardModifiers modifiers = {})
{
    // Both actions are on offer, and the modifiers help decide between them. The data stays the
    // caller's and must last until this returns.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    // A widget that refuses the enter gets neither move nor drop. sendEvent returns once the event
    // is handled, so the answer can be read at once.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &drop);
    // The action is read after the drop, as the receiver left it.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// A view whose drag, in place of the platform's, drops where the test says,
// then finishes as a real drag does.
class DragView : public KuvoTextView {
public:
    // Left null, the drag ends as refused. The point below is in this widget's coordinates.
    QWidget *dropTarget = nullptr;
    QPoint dropAt;
    Qt::KeyboardModifiers dropModifiers;
    int drags = 0;

protected:
    // A real drag would wait for the mouse in a loop of its own; this one runs to its end inside
    // the mouse move that started it.
    void startDrag() override
    {
        ++drags;
        // Held here until dragFinished has seen it, as the drop merely borrows it.
        const std::unique_ptr<TextMimeData> data(createMimeDataFromSelection());
        const Qt::DropAction action =
            dropTarget ? dropOn(dropTarget, dropAt, data.get(), dropModifiers) : Qt::IgnoreAction;
        dragFinished(*data, action);
    }
};

// The parameter is whether the text runs vertically; each test below runs once for either value.
class DragDropTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        int x = 0;
        for (DragView *view : {&a_, &b_}) {
            // Black on white whatever the system's colours, which the count of dark pixels in the
            // drop caret test relies on.
            QPalette palette = view->palette();
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::Text, Qt::black);
            view->setPalette(palette);
            view->setVertical(GetParam());
            QFont font(u"Noto Sans CJK JP"_s);
            // Sized in pixels, so the layout does not change with the screen's resolution.
            font.setPixelSize(20);
            view->document()->setDefaultFont(font);
            view->setGeometry(x, 0, 300, 240);
            view->show();
            // The views are 300 wide and 320 apart, so they do not overlap.
            x += 320;
        }
        // Lets the views be shown and laid out before a test asks where a character is.
        QApplication::processEvents();
    }

    // Handles pending events too, so that rectAt answers for the new text.
    static void setText(KuvoTextView &view, const QString &text)
    {
        view.document()->setPlainText(text);
        QApplication::processEvents();
    }

    // The middle of the character at position.
    static QPoint onCharacter(const KuvoTextView &view, int position)
    {
        // Halfway between the carets before and after the character, which works in both writing
        // directions as long as the two are on one line.
        return (view.rectAt(position).center() + view.rectAt(position + 1).center()) / 2;
    }

    // The buttons are those held once the event has happened: the left one on a press or a move,
    // none on a release.
    static void mouse(KuvoTextView &view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Presses on the character at position and moves the mouse by distance.
    static void pressAndMove(KuvoTextView &view, int position, int distance)
    {
        // Moves along one axis, so the distance is exactly what the drag threshold is measured
        // against. No release is sent; callers that need one send it themselves.
        const QPoint from = onCharacter(view, position);
        mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, from + QPoint(0, distance), Qt::LeftButton);
    }

    DragView a_, b_;
};

TEST_P(DragDropTest, DraggingTheSelectionMovesOrCopiesIt)
{
    // The drop position counts in the text as it is before the drop. For "moved on", 二三 goes from
    // 1 to 3 and is dropped at 5, before 六: taking it out leaves 一四五六 and moves the place to 3,
    // which gives 一四五二三六.
    const struct {
        const char *name;
        QString text;
        int from, to;
        bool toOther; // dropped in the other document ("甲乙")
        int dropAt;
        bool ctrl;
        QString source, target;
    } cases[] = {
        {"moved on", u"一二三四五六"_s, 1, 3, false, 5, false, u"一四五二三六"_s, {}},
        {"moved back", u"一二三四五六"_s, 3, 5, false, 1, false, u"一四五二三六"_s, {}},
        {"moved across paragraphs", u"一二\n三四\n五六"_s, 1, 4, false, 7, false, u"一四\n五二\n三六"_s, {}},
        {"copied with Ctrl", u"一二三四五六"_s, 1, 3, false, 5, true, u"一二三四五二三六"_s, {}},
        {"copied right beside itself", u"一二三四五六"_s, 1, 3, false, 3, true, u"一二三二三四五六"_s, {}},
        {"dropped inside itself", u"一二三四五六"_s, 1, 4, false, 2, false, u"一二三四五六"_s, {}},
        {"dropped at its own edge", u"一二三四五六"_s, 1, 4, false, 4, false, u"一二三四五六"_s, {}},
        {"copied inside itself", u"一二三四五六"_s, 1, 4, false, 2, true, u"一二三四五六"_s, {}},
        {"moved to another document", u"一二三四五六"_s, 1, 3, true, 1, false, u"一四五六"_s, u"甲二三乙"_s},
        {"copied to another document", u"一二三四五六"_s, 1, 3, true, 1, true, u"一二三四五六"_s, u"甲二三乙"_s},
    };
    for (const auto &c : cases) {
        setText(a_, c.text);
        setText(b_, u"甲乙"_s);
        select(a_, c.from, c.to);
        DragView &target = c.toOther ? b_ : a_;
        a_.dropTarget = target.viewport();
        // Worked out after the texts are set, since the place depends on their layout.
        a_.dropAt = target.rectAt(c.dropAt).center();
        a_.dropModifiers = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
        a_.drags = 0;
        // Presses on the first selected character and goes one pixel past the threshold, so the
        // whole drag and drop happens within this call.
        pressAndMove(a_, c.from, QApplication::startDragDistance() + 1);
        ASSERT_EQ(a_.drags, 1) << c.name;
        EXPECT_EQ(a_.document()->toPlainText(), c.source) << c.name;
        EXPECT_EQ(b_.document()->toPlainText(), c.toOther ? c.target : u"甲乙"_s) << c.name;
        // The selection is checked where the text was dropped in its own document and something
        // changed.
        if (c.source != c.text && !c.toOther) {
            EXPECT_EQ(a_.textCursor().selection().toPlainText(), c.text.mid(c.from, c.to - c.from))
                << c.name << ": the dropped text is selected";
        }
        // One undo puts each document back; a drop that changed nothing left
        // nothing to undo.
        EXPECT_EQ(a_.document()->isUndoAvailable(), c.source != c.text) << c.name;
        a_.undo();
        b_.undo();
        EXPECT_EQ(a_.document()->toPlainText(), c.text) << c.name;
        EXPECT_EQ(b_.document()->toPlainText(), u"甲乙"_s) << c.name;
        // Nothing may remain after the single undo, so taking out and putting in within one
        // document are a single step.
        EXPECT_FALSE(a_.document()->isUndoAvailable() || b_.document()->isUndoAvailable()) << c.name;
    }
}

TEST_P(DragDropTest, APressOnTheSelectionDragsOnlyOnceTheMouseMovesFarEnough)
{
    // No drop target is set in this test; the count of drags is what tells whether one began.
    setText(a_, u"一二三四五六"_s);
    select(a_, 1, 4);
    // Less than the distance: still a press.
    pressAndMove(a_, 2, QApplication::startDragDistance() - 1);
    EXPECT_EQ(a_.drags, 0);
    EXPECT_EQ(a_.textCursor().selectedText(), u"二三四"_s) << "the selection stays while pressed";
    // Released without a drag: a click there.
    mouse(a_, QEvent::MouseButtonRelease, onCharacter(a_, 2), Qt::NoButton);
    EXPECT_FALSE(a_.textCursor().hasSelection());
    EXPECT_EQ(a_.textCursor().position(), a_.positionAt(onCharacter(a_, 2)));
    // A press beside the selection selects anew, as ever.
    select(a_, 1, 3);
    // Position 4 lies outside the selection from 1 to 3, so even a move past the threshold must
    // not start a drag.
    pressAndMove(a_, 4, QApplication::startDragDistance() + 1);
    mouse(a_, QEvent::MouseButtonRelease, onCharacter(a_, 4), Qt::NoButton);
    EXPECT_EQ(a_.drags, 0);
    // Shift and a press on the selection extends it.
    select(a_, 1, 3);
    mouse(a_, QEvent::MouseButtonPress, onCharacter(a_, 2), Qt::LeftButton, Qt::ShiftModifier);
    mouse(a_, QEvent::MouseButtonRelease, onCharacter(a_, 2), Qt::NoButton);
    EXPECT_EQ(a_.drags, 0);
    // The anchor stays where the selection began, which sets this apart from a plain click.
    EXPECT_EQ(a_.textCursor().anchor(), 1);
}

TEST_P(DragDropTest, DraggedTextKeepsItsFormatsInAnotherDocument)
{
    fillFormatted(a_.document());
    // Handles the pending events of both views, so the formatted text in the first is laid out as
    // well before the mouse is pressed there.
    setText(b_, u"甲乙"_s);
    select(a_, 1, 3);
    a_.dropTarget = b_.viewport();
    a_.dropAt = b_.rectAt(1).center();
    pressAndMove(a_, 1, QApplication::startDragDistance() + 1);
    EXPECT_EQ(b_.document()->toPlainText(), u"甲二三乙"_s);
    EXPECT_TRUE(keepsFormats(b_.document()));
}

TEST_P(DragDropTest, TextFromOtherProgramsIsDroppedWhereItFalls)
{
    const struct {
        const char *name;
        QString text, html;
        QString result;
        bool formatted;
    } cases[] = {
        {"plain text", u"二\r\n三"_s, {}, u"甲二\n三乙"_s, false},
        {"HTML", u"二三"_s, u"<b>二</b><font color=\"#ff0000\">三</font>"_s, u"甲二三乙"_s, true},
    };
    for (const auto &c : cases) {
        setText(b_, u"甲乙"_s);
        QMimeData data;
        data.setText(c.text);
        if (!c.html.isEmpty())
            data.setHtml(c.html);
        // Without a modifier the drop reports a move, also for data from elsewhere. The \r\n of
        // the first case must come out as one break.
        EXPECT_EQ(dropOn(b_.viewport(), b_.rectAt(1).center(), &data), Qt::MoveAction) << c.name;
        EXPECT_EQ(b_.document()->toPlainText(), c.result) << c.name;
        EXPECT_EQ(keepsFormats(b_.document()), c.formatted) << c.name;
    }
}

TEST_P(DragDropTest, DroppedFilesAreLeftToTheWindowsAround)
{
    setText(b_, u"甲乙"_s);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(u"/tmp/a.txt"_s)});
    // The text alone would be welcome, as the test above shows, so it is the file among the data
    // that has the drag refused.
    data.setText(u"/tmp/a.txt"_s);
    EXPECT_EQ(dropOn(b_.viewport(), b_.rectAt(1).center(), &data), Qt::IgnoreAction);
    EXPECT_EQ(b_.document()->toPlainText(), u"甲乙"_s);
}

TEST_P(DragDropTest, ADropCaretShowsWhereTheDropWouldGo)
{
    setText(b_, u"甲乙"_s);
    // The caret's place behind the last character, with a pixel added on each side.
    const QRect at = b_.rectAt(2).adjusted(-1, -1, 1, 1);
    // Counts the pixels darker than half grey; the check for valid ones leaves out those where the
    // widened rectangle passes the viewport's edge.
    const auto ink = [&] {
        const QImage image = b_.viewport()->grab().toImage();
        int dark = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                dark += image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const int before = ink();
    QMimeData data;
    data.setText(u"x"_s);
    QDragEnterEvent enter(b_.rectAt(2).center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b_.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    // More than five new dark pixels are asked for, enough to tell a caret from a stray pixel.
    EXPECT_GT(ink(), before + 5);
    QDragLeaveEvent leave;
    QApplication::sendEvent(b_.viewport(), &leave);
    // Leaving must bring back the very count from before, with nothing of the caret left.
    EXPECT_EQ(ink(), before);
}

TEST(DragDropPlainTextTest, PlainTextModeTakesDropsPlainButTextMovedWithinKeepsItsFormats)
{
    KuvoEdit edit, other;
    for (KuvoEdit *e : {&edit, &other}) {
        e->SetPlainTextMode(true);
        e->resize(300, 200);
        e->show();
    }
    // The formats are set straight on the document, which plain-text mode does not prevent; the
    // mode matters for what comes in from outside.
    fillFormatted(edit.document());
    other.setPlainText(u"[]"_s);
    QApplication::processEvents();

    select(edit, 1, 3);
    TextMimeData toOther(edit.textCursor());
    // Control makes this a copy, so the first editor keeps its text for the second half.
    dropOn(other.viewport(), other.rectAt(1).center(), &toOther, Qt::ControlModifier);
    EXPECT_EQ(other.toPlainText(), u"[二三]"_s);
    EXPECT_FALSE(anyFormatOf(other.document()));

    TextMimeData within(edit.textCursor());
    // No dragFinished follows, so a move within one editor, taking out as well as putting in, is
    // done by the drop itself.
    dropOn(edit.viewport(), edit.rectAt(4).center(), &within);
    EXPECT_EQ(edit.toPlainText(), u"一四二三"_s);
    EXPECT_TRUE(keepsFormats(edit.document()));
}

// Gives the two runs of each test readable names, such as Vertical, in place of an index.
INSTANTIATE_TEST_SUITE_P(Writing, DragDropTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Vertical" : "Horizontal";
                         });

} // namespace
} // namespace kuvo
