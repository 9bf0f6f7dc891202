// The editor view's keys, headless, in both writing directions, as tables:
// a key with its modifiers and text, the text with the caret and selection
// before, and after: what each of the moves, the edit commands and the
// edits does with its keys, and the keys named like an edit's that a command
// takes (Shift+Delete, Ctrl+Insert, Shift+Insert).

#include "text/text_cursor.h"
#include "text/text_document.h"
#include "view/text_view.h"
#include "view/view_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// A text written with its caret '|' and, when something is selected, the
// selection's anchor '^'.
struct Marked {
    // The text without its marks. Both positions below count UTF-16 units in it, as the cursor
    // does, so a character outside the BMP takes two.
    QString text;
    int position = 0;
    int anchor = 0;
};

// Both marks are looked up in the marked text, and each index then loses one if the other mark
// stood before it. "か^きく|け" has the anchor at 1 and the caret at 4; the result is "かきくけ" with
// anchor 1 and position 3. A text has to hold one '|', while '^' may be absent.
Marked unmark(QString marked)
{
    const int caret = int(marked.indexOf(u'|'));
    const int anchor = int(marked.indexOf(u'^'));
    marked.remove(u'|');
    marked.remove(u'^');
    // The test for 0 matters when there is no '^': its index is then -1, which is less than any
    // caret, and "か|き" would give position 0 instead of 1.
    const auto unmarked = [&](int at, int other) { return other >= 0 && other < at ? at - 1 : at; };
    const int position = unmarked(caret, anchor);
    // Without '^' the anchor equals the position, which is how a cursor without a selection reads.
    return {marked, position, anchor < 0 ? position : unmarked(anchor, caret)};
}

// The reverse of unmark(), so that text, caret and anchor are compared as one string. Position 3
// and anchor 1 in "あいうえ" give "あ^いう|え". An anchor equal to the caret writes no '^'.
QString mark(const Marked &m)
{
    QString marked = m.text;
    // The later mark first, so that the earlier one's place still holds.
    if (m.anchor != m.position && m.anchor > m.position)
        marked.insert(m.anchor, u'^');
    // An anchor before the caret is not shifted by this insertion, so it can still go in at its
    // own index afterwards. An anchor after the caret would be, and has gone in already.
    marked.insert(m.position, u'|');
    if (m.anchor != m.position && m.anchor < m.position)
        marked.insert(m.anchor, u'^');
    return marked;
}

// One row of a table. The rows use designated initializers, which C++ requires in the order of
// declaration: moving a field here breaks the rows that name it. Fields with defaults can be left
// out of a row.
struct KeyCase {
    const char *what;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Sent along with the key just as written, so a row can pair a letter with a modifier that
    // must keep it from being typed.
    QString typed = {};              // the key event's text
    QString before = {}, after = {}; // marked
    // The key in vertical writing, where the arrows turn with the text; 0:
    // the same key.
    int verticalKey = 0;
    // The mode set before the key and the one expected after it. Both default to inserting, so a
    // row that overwrites and stays in that mode sets both, and "Insert ends it" sets just the
    // first.
    bool overwrite = false, overwriteAfter = false;
    // The clipboard before the key (unless empty), and after (unless empty).
    QString clipboard = {}, clipboardAfter = {};
    // Compared with the event's accepted flag. Rows where nothing changes still expect true unless
    // they say otherwise: Backspace at the start of the text is taken, though there is nothing to
    // delete.
    bool taken = true; // the view accepted the key
};

class KeysTest : public ViewFixture {
protected:
    void SetUp() override
    {
        // Wide and tall enough that no paragraph of the tables wraps.
        QFont font(u"Noto Sans CJK JP"_s);
        font.setPixelSize(20);
        showWith(font, QSize(400, 300));
    }

    // Plays each row in horizontal and then in vertical writing. Text, selection and overwrite
    // mode are set anew for each row, so rows do not build on each other; the clipboard is the
    // exception. The checks are EXPECTs, so a failing row does not keep the later ones from
    // running.
    void run(const std::vector<KeyCase> &cases)
    {
        for (const bool vertical : {false, true}) {
            view_.setVertical(vertical);
            for (const KeyCase &c : cases) {
                const Marked before = unmark(c.before);
                // The text goes in first because the position and the anchor are places in it.
                setText(before.text);
                setPosition(before.position, before.anchor);
                view_.setOverwriteMode(c.overwrite);
                // A row that names no clipboard finds what the row before left there. Rows that
                // check a copy therefore put 前 in first, so that いう left by an earlier row cannot
                // pass for a fresh copy.
                if (!c.clipboard.isEmpty())
                    QApplication::clipboard()->setText(c.clipboard);
                const int key = vertical && c.verticalKey ? c.verticalKey : c.key;
                // A press alone, without a release. sendEvent() returns after the view has handled
                // it, so the results can be read right away.
                QKeyEvent event(QEvent::KeyPress, key, c.modifiers, c.typed);
                QApplication::sendEvent(&view_, &event);

                const TextCursor cursor = view_.textCursor();
                const QString after = mark({view_.document()->toPlainText(), cursor.position(), cursor.anchor()});
                const std::string where = std::string(vertical ? "vertical: " : "horizontal: ") + c.what;
                EXPECT_EQ(after.toStdString(), c.after.toStdString()) << where;
                // A Qt event starts out accepted, so a row with taken = false passes just when the
                // key's handling has ignored the event.
                EXPECT_EQ(event.isAccepted(), c.taken) << where;
                EXPECT_EQ(view_.overwriteMode(), c.overwriteAfter) << where;
                // An empty clipboardAfter means "not checked", so a row cannot demand that the
                // clipboard be empty.
                if (!c.clipboardAfter.isEmpty()) {
                    EXPECT_EQ(QApplication::clipboard()->text(), c.clipboardAfter) << where;
                }
            }
        }
        view_.setOverwriteMode(false);
    }
};

// What the movement tables of each direction leave out: a selection made
// and ended by the arrows, whose keys turn in vertical writing.
TEST_F(KeysTest, MovesSelectAndEndSelections)
{
    // In vertical writing the text runs down and the next line is the column to the left, so Left,
    // Right, Up and Down become Up, Down, Right and Left. The rows for End name no other key and
    // use it in both directions. Where a selection is made backwards the caret precedes the
    // anchor: Shift+Left from "あい|うえ" gives "あ|い^うえ".
    run({
        {.what = "Left ends a selection at its start", .key = Qt::Key_Left,
         .before = u"あ^いう|え"_s, .after = u"あ|いうえ"_s, .verticalKey = Qt::Key_Up},
        {.what = "Right ends a selection at its end", .key = Qt::Key_Right,
         .before = u"あ|いう^え"_s, .after = u"あいう|え"_s, .verticalKey = Qt::Key_Down},
        {.what = "Shift+Right selects on", .key = Qt::Key_Right, .modifiers = Qt::ShiftModifier,
         .before = u"あ^い|うえ"_s, .after = u"あ^いう|え"_s, .verticalKey = Qt::Key_Down},
        {.what = "Shift+Left selects back", .key = Qt::Key_Left, .modifiers = Qt::ShiftModifier,
         .before = u"あい|うえ"_s, .after = u"あ|い^うえ"_s, .verticalKey = Qt::Key_Up},
        {.what = "Shift+Down selects into the next line", .key = Qt::Key_Down, .modifiers = Qt::ShiftModifier,
         .before = u"あ|いう\nかきく"_s, .after = u"あ^いう\nか|きく"_s, .verticalKey = Qt::Key_Left},
        {.what = "Shift+Up selects into the line before", .key = Qt::Key_Up, .modifiers = Qt::ShiftModifier,
         .before = u"あいう\nかき|く"_s, .after = u"あい|う\nかき^く"_s, .verticalKey = Qt::Key_Right},
        {.what = "Shift+Ctrl+Right selects a word", .key = Qt::Key_Right,
         .modifiers = Qt::ShiftModifier | Qt::ControlModifier, .before = u"|東京タワー"_s,
         .after = u"^東京|タワー"_s, .verticalKey = Qt::Key_Down},
        {.what = "Shift+End selects to the line's end", .key = Qt::Key_End, .modifiers = Qt::ShiftModifier,
         .before = u"あ|いう\nか"_s, .after = u"あ^いう|\nか"_s},
        {.what = "Shift+Ctrl+End selects to the end", .key = Qt::Key_End,
         .modifiers = Qt::ShiftModifier | Qt::ControlModifier, .before = u"あ|い\nか"_s,
         .after = u"あ^い\nか|"_s},
    });
}

TEST_F(KeysTest, CommandsTakeTheirKeysBeforeTheEdits)
{
    // The Ctrl rows with letters carry the control character that comes with such a key, such as
    // \x01 for Ctrl+A, and none of these may end up in the text. In the last row the paste goes in
    // before い although the view overwrites: "あ|いう" becomes "あ貼る|いう", with い still there.
    run({
        {.what = "Ctrl+A selects all", .key = Qt::Key_A, .modifiers = Qt::ControlModifier, .typed = u"\x01"_s,
         .before = u"あい|う\nか"_s, .after = u"^あいう\nか|"_s},
        {.what = "Ctrl+C copies", .key = Qt::Key_C, .modifiers = Qt::ControlModifier, .typed = u"\x03"_s,
         .before = u"あ^いう|え"_s, .after = u"あ^いう|え"_s, .clipboard = u"前"_s, .clipboardAfter = u"いう"_s},
        {.what = "Ctrl+Insert copies and leaves the mode", .key = Qt::Key_Insert, .modifiers = Qt::ControlModifier,
         .before = u"あ^いう|え"_s, .after = u"あ^いう|え"_s, .clipboard = u"前"_s, .clipboardAfter = u"いう"_s},
        {.what = "Ctrl+X cuts", .key = Qt::Key_X, .modifiers = Qt::ControlModifier, .typed = u"\x18"_s,
         .before = u"あ^いう|え"_s, .after = u"あ|え"_s, .clipboard = u"前"_s, .clipboardAfter = u"いう"_s},
        {.what = "Shift+Delete cuts", .key = Qt::Key_Delete, .modifiers = Qt::ShiftModifier,
         .before = u"あ^いう|え"_s, .after = u"あ|え"_s, .clipboard = u"前"_s, .clipboardAfter = u"いう"_s},
        {.what = "Ctrl+X without a selection leaves all", .key = Qt::Key_X, .modifiers = Qt::ControlModifier,
         .typed = u"\x18"_s, .before = u"あ|い"_s, .after = u"あ|い"_s, .clipboard = u"前"_s,
         .clipboardAfter = u"前"_s},
        {.what = "Ctrl+V pastes over the selection", .key = Qt::Key_V, .modifiers = Qt::ControlModifier,
         .typed = u"\x16"_s, .before = u"あ^い|う"_s, .after = u"あ貼る|う"_s, .clipboard = u"貼る"_s},
        {.what = "Shift+Insert pastes, also in overwrite mode", .key = Qt::Key_Insert,
         .modifiers = Qt::ShiftModifier, .before = u"あ|いう"_s, .after = u"あ貼る|いう"_s, .overwrite = true,
         .overwriteAfter = true, .clipboard = u"貼る"_s},
    });
}

TEST_F(KeysTest, UndoAndRedoKeys)
{
    for (const bool vertical : {false, true}) {
        view_.setVertical(vertical);
        // Redo has two keys. Each starts from a fresh text, so the second round does not depend on
        // what the first left in the history.
        const std::pair<int, Qt::KeyboardModifiers> redoKeys[] = {
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_Y, Qt::ControlModifier},
        };
        for (const auto &[redoKey, redo] : redoKeys) {
            setText(u"あい"_s);
            setPosition(1);
            // The x makes "あxい" with the caret at 2. Undo has to give back "あい", and redo has to
            // bring back both the x and the caret behind it.
            press(Qt::Key_X, Qt::NoModifier, u"x"_s);
            press(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(view_.document()->toPlainText(), u"あい"_s);
            press(redoKey, redo);
            EXPECT_EQ(view_.document()->toPlainText(), u"あxい"_s) << "redo " << redo;
            EXPECT_EQ(view_.textCursor().position(), 2);
        }
    }
}

TEST_F(KeysTest, EditKeysTable)
{
    // The modifiers, not the event's text, decide whether a letter is typed: Ctrl+Q comes with "q"
    // and still changes nothing. Overwriting replaces what is left of the paragraph and inserts
    // the rest, so "xyz" over the lone き gives "かxyz" and keeps the line break. U+20BB7 is two
    // UTF-16 units, so Backspace takes the caret from 3 to 1 there. Return arrives as "\r" but
    // reads back as '\n'.
    run({
        // Typing.
        {.what = "a typed character", .key = Qt::Key_A, .typed = u"あ"_s, .before = u"か|き"_s,
         .after = u"かあ|き"_s},
        {.what = "typing replaces the selection", .key = Qt::Key_X, .typed = u"x"_s, .before = u"か^きく|け"_s,
         .after = u"かx|け"_s},
        {.what = "Shift types too", .key = Qt::Key_X, .modifiers = Qt::ShiftModifier, .typed = u"X"_s,
         .before = u"か|き"_s, .after = u"かX|き"_s},
        {.what = "Tab is typed", .key = Qt::Key_Tab, .typed = u"\t"_s, .before = u"か|き"_s,
         .after = u"か\t|き"_s},
        {.what = "Ctrl with a letter is left to others", .key = Qt::Key_Q, .modifiers = Qt::ControlModifier,
         .typed = u"q"_s, .before = u"か|き"_s, .after = u"か|き"_s, .taken = false},
        {.what = "Alt with a letter is left to others", .key = Qt::Key_X, .modifiers = Qt::AltModifier,
         .typed = u"x"_s, .before = u"か|き"_s, .after = u"か|き"_s, .taken = false},
        {.what = "a key that types nothing is left to others", .key = Qt::Key_F7, .before = u"か|き"_s,
         .after = u"か|き"_s, .taken = false},
        // Overwriting.
        {.what = "overwriting", .key = Qt::Key_X, .typed = u"x"_s, .before = u"か|きく"_s, .after = u"かx|く"_s,
         .overwrite = true, .overwriteAfter = true},
        {.what = "overwriting stops at the paragraph's end", .key = Qt::Key_X, .typed = u"xyz"_s,
         .before = u"か|き\nく"_s, .after = u"かxyz|\nく"_s, .overwrite = true, .overwriteAfter = true},
        {.what = "overwriting a selection replaces it only", .key = Qt::Key_X, .typed = u"x"_s,
         .before = u"か^き|くけ"_s, .after = u"かx|くけ"_s, .overwrite = true, .overwriteAfter = true},
        {.what = "Insert starts overwriting", .key = Qt::Key_Insert, .before = u"か|き"_s, .after = u"か|き"_s,
         .overwriteAfter = true},
        {.what = "Insert ends it", .key = Qt::Key_Insert, .before = u"か|き"_s, .after = u"か|き"_s,
         .overwrite = true},
        // Line breaks.
        {.what = "Return", .key = Qt::Key_Return, .typed = u"\r"_s, .before = u"か|き"_s, .after = u"か\n|き"_s},
        {.what = "Shift+Return", .key = Qt::Key_Return, .modifiers = Qt::ShiftModifier, .typed = u"\r"_s,
         .before = u"か|き"_s, .after = u"か\n|き"_s},
        {.what = "Enter on the keypad", .key = Qt::Key_Enter, .modifiers = Qt::KeypadModifier, .typed = u"\r"_s,
         .before = u"か|き"_s, .after = u"か\n|き"_s},
        {.what = "Return replaces the selection", .key = Qt::Key_Return, .typed = u"\r"_s,
         .before = u"か^きく|け"_s, .after = u"か\n|け"_s},
        {.what = "Return does not overwrite", .key = Qt::Key_Return, .typed = u"\r"_s, .before = u"か|き"_s,
         .after = u"か\n|き"_s, .overwrite = true, .overwriteAfter = true},
        {.what = "Ctrl+Return is left to others", .key = Qt::Key_Return, .modifiers = Qt::ControlModifier,
         .typed = u"\r"_s, .before = u"か|き"_s, .after = u"か|き"_s, .taken = false},
        // Backspace and Delete.
        {.what = "Backspace", .key = Qt::Key_Backspace, .typed = u"\b"_s, .before = u"かき|く"_s,
         .after = u"か|く"_s},
        {.what = "Shift+Backspace", .key = Qt::Key_Backspace, .modifiers = Qt::ShiftModifier, .typed = u"\b"_s,
         .before = u"かき|く"_s, .after = u"か|く"_s},
        {.what = "Backspace takes a surrogate pair whole", .key = Qt::Key_Backspace, .typed = u"\b"_s,
         .before = u"a\U00020BB7|b"_s, .after = u"a|b"_s},
        {.what = "Backspace joins paragraphs", .key = Qt::Key_Backspace, .typed = u"\b"_s,
         .before = u"か\n|き"_s, .after = u"か|き"_s},
        {.what = "Backspace at the start", .key = Qt::Key_Backspace, .typed = u"\b"_s, .before = u"|かき"_s,
         .after = u"|かき"_s},
        {.what = "Backspace takes the selection", .key = Qt::Key_Backspace, .typed = u"\b"_s,
         .before = u"か|きく^け"_s, .after = u"か|け"_s},
        {.what = "Delete", .key = Qt::Key_Delete, .typed = u"\x7f"_s, .before = u"か|きく"_s, .after = u"か|く"_s},
        {.what = "Delete takes a surrogate pair whole", .key = Qt::Key_Delete, .typed = u"\x7f"_s,
         .before = u"a|\U00020BB7b"_s, .after = u"a|b"_s},
        {.what = "Delete joins paragraphs", .key = Qt::Key_Delete, .typed = u"\x7f"_s, .before = u"か|\nき"_s,
         .after = u"か|き"_s},
        {.what = "Delete at the end", .key = Qt::Key_Delete, .typed = u"\x7f"_s, .before = u"かき|"_s,
         .after = u"かき|"_s},
        {.what = "Delete takes the selection", .key = Qt::Key_Delete, .typed = u"\x7f"_s,
         .before = u"か^きく|け"_s, .after = u"か|け"_s},
    });
}

} // namespace
} // namespace kuvo
