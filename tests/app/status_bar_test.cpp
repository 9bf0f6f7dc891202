// The status bar's panels and the key-state rule.

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/window_state.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "app/status_panels.h"
#include "platform/key_state.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QKeyEvent>

namespace kuvo::test {
namespace {

// Reads panels through the live main window, so panel() may be called only after start() has built
// Form2.
class StatusBarTest : public AppFixture {
protected:
    QString panel(int i) const { return Form2->Status->Panels(i)->Text(); }
    // Writes both bits of a key straight into the shared tracker, without a key event. GetKeyState
    // and ApplyKeyStateRule then see that state, and it stays until the next write, so a test sets
    // each key it depends on.
    static void setKey(int vk, bool toggled, bool down)
    {
        KeyStateTracker::instance().setToggled(vk, toggled);
        KeyStateTracker::instance().setDown(vk, down);
    }
};

// Whether a panel's text shows whole within its frame and indent.
bool showsWholeText(const TStatusPanel &panel)
{
    // contentsRect() has the frame taken off already, so only the indent is subtracted, once for
    // each side.
    return panel.fontMetrics().horizontalAdvance(panel.text()) <= panel.contentsRect().width() - 2 * panel.indent();
}

// Asks the same for a width the panel does not have at present, so the frame must be subtracted
// here as well. With a frame of 1 and an indent of 2, a width of 50 leaves 50 - 2 * 3 = 44 pixels
// for text.
bool fits(const TStatusPanel &panel, int width)
{
    return panel.fontMetrics().horizontalAdvance(panel.text()) <= width - 2 * (panel.frameWidth() + panel.indent());
}

TEST_F(StatusBarTest, PanelsGrowWithTheirTextAndShrinkBackToTheirWidth)
{
    start();
    TStatusPanel *bytes = Form2->Status->Panels(kPanelBytes);
    // Noted before any long text is set, as the width the panel must come back to after growing.
    const int given = bytes->width();
    for (const QString &text : {u"52428844"_qs, u"2147483647"_qs, u"12345678901234"_qs}) {
        bytes->setText(text);
        EXPECT_TRUE(showsWholeText(*bytes)) << text.toStdString() << " in " << bytes->width();
    }
    bytes->setText(u"12"_qs);
    EXPECT_EQ(bytes->width(), given);
    // At a larger font, as at a higher scale factor, the text still shows whole.
    bytes->setText(u"52428844"_qs);
    QFont big = bytes->font();
    big.setPointSize(big.pointSize() * 2);
    bytes->setFont(big);
    EXPECT_TRUE(showsWholeText(*bytes)) << bytes->width();
}

TEST_F(StatusBarTest, PanelsStartWithTheirTextsAndWidths)
{
    // Set before start(), because the texts checked below are those of the first display: Num Lock
    // on and not held gives "NUM" in panel 9.
    setKey(VK_NUMLOCK, true, false);
    start();
    ASSERT_EQ(Form2->Status->panelCount(), 17);
    const QStringList texts = {u"桁"_qs, u"0"_qs, u"行"_qs, u"0"_qs, u"Char"_qs, u"0"_qs, u"Byte"_qs, u"0"_qs,
                               QString(), u"NUM"_qs, QString(), QString(), QString(), u"Files"_qs,
                               u"0 Files"_qs, u"KUVO TEXT EDITOR Ver. 1.5.0"_qs, QString()};
    const int widths[] = {17, 50, 17, 50, 30, 50, 30, 50, 250, 30, 38, 35, 50, 30, 55, 160, 50};
    Form2->resize(1400, 600); // room for every panel at its width
    processEvents();
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(panel(i), texts[i]) << i;
        // The given width, or more where the text needs it.
        const TStatusPanel *p = Form2->Status->Panels(i);
        // Text widths depend on the font of the machine, so the table's numbers are exact only
        // where the text fits. Elsewhere the panel must be wider than its entry, and the
        // whole-text check below covers both cases.
        if (fits(*p, widths[i]))
            EXPECT_EQ(p->width(), widths[i]) << i;
        else
            EXPECT_GT(p->width(), widths[i]) << i;
        EXPECT_TRUE(showsWholeText(*p)) << i;
    }
    EXPECT_EQ(Form2->Status->height(), 19);
    ASSERT_EQ(Form2->StatusBar1->panelCount(), 1);
    EXPECT_EQ(Form2->StatusBar1->Panels(0)->width(), 50);
    EXPECT_TRUE(Form2->StatusBar1->Panels(0)->Text().isEmpty());
}

TEST_F(StatusBarTest, TheVersionPanelSaysWhatVersionSays)
{
    start();
    const QString panelText = panel(15);
    ASSERT_TRUE(panelText.startsWith(u"KUVO TEXT EDITOR Ver. "_qs));
    // The prefix "KUVO TEXT EDITOR Ver. " is 22 characters long, so mid(22) leaves "1.5.0" and the
    // expected text is "KUVO TEXT EDITOR 1.5.0" with a line feed.
    EXPECT_EQ(VersionText(), u"KUVO TEXT EDITOR "_qs + panelText.mid(22) + u'\n');
}

// However narrow the window and however large the font, no panel is drawn
// over another or under the size grip: the bar cuts off the last ones.
TEST_F(StatusBarTest, PanelsNeverOverlapAtAnyWidthOrFontSize)
{
    start();
    TStatusBar *bar = Form2->Status;
    Form2->Status->Panels(kPanelBytes)->setText(u"52428844"_qs);
    for (int scale : {1, 2}) {
        QFont font = Form2->font();
        font.setPixelSize(12 * scale);
        bar->setFont(font);
        for (int width : {1200, 700, 300}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
            Form2->resize(width, 500);
            processEvents();
            // The panels sit in a child widget of the bar. Its geometry is in the bar's
            // coordinates, which the size grip check needs, while the panels' own positions count
            // from that child's left edge.
            const QRect room = bar->Panels(0)->parentWidget()->geometry();
            // QRect::right() is the last pixel inside, so bar->width() - 1 is the bar's last
            // column and 10 more are kept free. In a bar 300 wide the room may reach column 289.
            EXPECT_LE(room.right(), bar->width() - 1 - 10) << "the size grip keeps its place";
            for (int i = 0; i < bar->panelCount(); ++i) {
                const TStatusPanel *p = bar->Panels(i);
                EXPECT_TRUE(showsWholeText(*p)) << i;
                if (i + 1 < bar->panelCount()) {
                    EXPECT_LT(p->geometry().right(), bar->Panels(i + 1)->geometry().left()) << i;
                }
            }
            // The caption gives up room before any panel is cut off.
            const TStatusPanel *last = bar->Panels(bar->panelCount() - 1);
            const TStatusPanel *caption = bar->Panels(kPanelCaption);
            // Three outcomes are possible. If the last panel is cut off, the caption must be down
            // to its floor of 80. If the caption is merely narrowed, the last panel must end
            // exactly at the edge of the room. If the caption has its preferred width, nothing is
            // asked.
            if (last->geometry().right() > room.width() - 1) {
                EXPECT_EQ(caption->width(), 80);
            } else if (caption->width() < caption->preferredWidth()) {
                EXPECT_EQ(last->geometry().right(), room.width() - 1);
            }
            // A panel that grows moves the ones after it along.
            const int after = bar->Panels(kPanelCaption)->geometry().left();
            // Fifteen digits in place of the short count make this panel wider, so the caption's
            // left edge has to move right without the next panel being overlapped.
            bar->Panels(kPanelChars)->setText(u"123456789012345"_qs);
            EXPECT_GT(bar->Panels(kPanelCaption)->geometry().left(), after);
            EXPECT_LT(bar->Panels(kPanelChars)->geometry().right(), bar->Panels(kPanelChars + 1)->geometry().left());
            // Put back so that the next window width starts from the same texts.
            bar->Panels(kPanelChars)->setText(u"0"_qs);
        }
    }
}

// At the size the window first opens in, every panel shows whole: the
// caption's panel is the one that gives up room.
TEST_F(StatusBarTest, AtTheFirstSizeEveryPanelShows)
{
    start();
    Form2->resize(kDesignedSize);
    processEvents();
    TStatusBar *bar = Form2->Status;
    // rect() starts at 0,0 like the panels' own coordinates, so the right edges compare directly.
    const QRect room = bar->Panels(0)->parentWidget()->rect();
    for (int i = 0; i < bar->panelCount(); ++i) {
        const TStatusPanel *p = bar->Panels(i);
        EXPECT_LE(p->geometry().right(), room.right()) << i;
        if (i != kPanelCaption) {
            EXPECT_EQ(p->width(), p->preferredWidth()) << i;
        }
    }
    EXPECT_GE(bar->Panels(kPanelCaption)->width(), 80);
    // Together with the floor of 80 above, this brackets the caption at 80 to 249 pixels: it has
    // given way, but not below its minimum.
    EXPECT_LT(bar->Panels(kPanelCaption)->width(), 250);
}

TEST_F(StatusBarTest, KeyStateRuleTable)
{
    // One row of the rule: the key's two bits, the panel's text before, and the text the rule must
    // leave. Rows that expect no change start from a non-empty text, so a rule that cleared the
    // panel would show up.
    struct Case {
        const char *what;
        int vk;
        bool toggled, down;
        QString before, after;
    };
    const Case cases[] = {
        {"held down: the down text", VK_NUMLOCK, true, true, u"NUM"_qs, QString()},
        {"held down while off", VK_CAPITAL, false, true, u"CAPS"_qs, QString()},
        {"up and on: the on text", VK_NUMLOCK, true, false, QString(), u"NUM"_qs},
        {"up and off: kept", VK_CAPITAL, false, false, u"CAPS"_qs, u"CAPS"_qs},
        {"the Insert key's state is not the editor's mode", VK_INSERT, true, true, u"挿入"_qs, u"挿入"_qs},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int p = c.vk == VK_NUMLOCK ? kPanelNum : c.vk == VK_CAPITAL ? kPanelCaps : kPanelInsert;
        // Clears all three keys first, since the tracker is shared and a toggle left by the row
        // before would reach this one.
        for (int vk : {VK_NUMLOCK, VK_CAPITAL, VK_INSERT})
            setKey(vk, false, false);
        Form2->Status->Panels(p)->setText(c.before);
        setKey(c.vk, c.toggled, c.down);
        ApplyKeyStateRule(*Form2->Status);
        EXPECT_EQ(panel(p), c.after);
    }
}

// The panel says what typing does in the active editor, whatever the Insert
// key's toggle said before (another program may have flipped it).
TEST_F(StatusBarTest, TheInsertPanelShowsWhatTypingDoes)
{
    setKey(VK_INSERT, true, false); // toggled on elsewhere before the editor had focus
    start();
    TForm1 *w = NewDocument();
    KuvoEdit *edit = w->Editor;
    edit->setFocus();
    edit->insertPlainText(u"abc"_qs);
    // Sends the press and its release as a pair. sendEvent delivers at once, so the text and the
    // panel can be checked right after the call.
    auto key = [&](Qt::Key k, const QString &text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    };
    struct Step {
        Qt::Key key;
        const char16_t *text;
        const char16_t *document;
        const char16_t *panel;
    };
    // Home puts the caret before "abc". Insert switches to overwriting, so X replaces "a" and
    // gives "Xbc" with the caret after X. Insert switches back, so Y goes in between and gives
    // "XYbc".
    const Step steps[] = {
        {Qt::Key_Home, u"", u"abc", u"挿入"},
        {Qt::Key_Insert, u"", u"abc", u"上書き"},
        {Qt::Key_X, u"X", u"Xbc", u"上書き"},
        {Qt::Key_Insert, u"", u"Xbc", u"挿入"},
        {Qt::Key_Y, u"Y", u"XYbc", u"挿入"},
    };
    for (const Step &s : steps) {
        key(s.key, QString::fromUtf16(s.text));
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf16(s.document));
        EXPECT_EQ(panel(kPanelInsert), QString::fromUtf16(s.panel)) << "after " << QString::fromUtf16(s.document).toStdString();
    }
}

TEST_F(StatusBarTest, GetKeyStateIsSignedSixteenBit)
{
    setKey(VK_INSERT, true, true);
    // The held state is the top bit of a 16-bit short, which makes the value negative; the toggle
    // is bit 0. Toggled and held is 0x8001, or -32767.
    EXPECT_LT(GetKeyState(VK_INSERT), 0);
    EXPECT_EQ(GetKeyState(VK_INSERT) & 1, 1);
    setKey(VK_INSERT, true, false);
    EXPECT_EQ(GetKeyState(VK_INSERT), 1);
    setKey(VK_INSERT, false, false);
    EXPECT_EQ(GetKeyState(VK_INSERT), 0);
    EXPECT_EQ(GetKeyState(0x41), 0);
}

TEST_F(StatusBarTest, KeyEventsFlipTogglesOnPressAndTrackTheHeldBit)
{
    KeyStateTracker &keys = KeyStateTracker::instance();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // The last argument marks the event as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
    // The values that follow need Insert to begin up and toggled off: the first press turns the
    // toggle on, the release drops only the held bit, and the second press turns the toggle off
    // again.
    keys.observe(press);
    EXPECT_EQ(GetKeyState(VK_INSERT), short(0x8001));
    keys.observe(repeat);
    EXPECT_EQ(GetKeyState(VK_INSERT), short(0x8001)) << "auto-repeat does not flip the toggle";
    keys.observe(release);
    EXPECT_EQ(GetKeyState(VK_INSERT), 1);
    keys.observe(press);
    keys.observe(release);
    EXPECT_EQ(GetKeyState(VK_INSERT), 0);
}

TEST_F(StatusBarTest, HiddenBarKeepsItsTexts)
{
    start();
    Form2->S2->trigger();
    // Written while the bar is hidden: the text must be stored in the panel and not depend on the
    // bar being on the screen.
    Form2->Status->Panels(kPanelFiles)->setText(u"1 Files"_qs);
    Form2->S2->trigger();
    EXPECT_EQ(panel(kPanelFiles), u"1 Files"_qs);
}

} // namespace
} // namespace kuvo::test
