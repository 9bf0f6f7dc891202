// The View menu's toggles, close-all and the side panes' width.

#include "app/forms.h"
#include "app/main_window.h"
#include "platform/control_bar.h"
#include "platform/cool_bar.h"
#include "platform/mdi_child.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolBar>
#include <QTreeWidget>

namespace kuvo::test {
namespace {

class ViewMenuTest : public AppFixture {};

// Ties a menu action's object name to its settings key and to the widgets it hides.
struct ToggleCase {
    const char *item;
    const char *key;
    // A function and not a list, so that the widgets are fetched from Form2 at the time of each
    // check.
    std::function<QList<QWidget *>()> elements;
};

TEST_F(ViewMenuTest, EachToggleHidesShowsChecksAndWritesItsKey)
{
    // A fixed window size keeps the layout the same from one run to the next.
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=600\n"));
    start();
    const ToggleCase cases[] = {
        {"N6", "TREEVIEW[1]", [] { return QList<QWidget *>{Form2->CoolBar1, Form2->Splitter1}; }},
        {"J1", "JISHO", [] { return QList<QWidget *>{Form2->CoolBar2, Form2->Splitter2}; }},
        {"I1", "TOOLBAR[1]", [] { return QList<QWidget *>{Form2->ToolBar1}; }},
        {"B1", "TOOLBAR[2]", [] { return QList<QWidget *>{Form2->ToolBar2}; }},
        {"S2", "STATUSBAR", [] { return QList<QWidget *>{Form2->Status}; }},
        {"H2", "HINTBAR", [] { return QList<QWidget *>{Form2->StatusBar1}; }},
    };
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(c.item);
        auto *item = Form2->findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        item->trigger();
        processEvents();
        // The check mark works in reverse: checked means hidden, and the settings hold FALSE for
        // that state. A second trigger must undo all three.
        EXPECT_TRUE(item->isChecked());
        for (QWidget *w : c.elements())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        // The file is read while the program still runs, so the key has to be written by the
        // toggle itself and not at the close.
        EXPECT_TRUE(settingsText().contains(QStringLiteral("%1=FALSE").arg(QLatin1String(c.key))));

        item->trigger();
        processEvents();
        EXPECT_FALSE(item->isChecked());
        for (QWidget *w : c.elements())
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(settingsText().contains(QStringLiteral("%1=TRUE").arg(QLatin1String(c.key))));
    }
    EXPECT_TRUE(Form2->Splitter3->isVisible()) << "the control bar's splitter is never hidden";
}

TEST_F(ViewMenuTest, HiddenTreeStaysHiddenAfterTheNextStart)
{
    start();
    Form2->N6->trigger();
    ASSERT_TRUE(closeMainWindow());
    // The forms are destroyed and built anew in the same process, so the hidden state can reach
    // the second start only through what was stored.
    DestroyForms();
    processEvents();
    start();
    EXPECT_TRUE(Form2->CoolBar1->isHidden());
    EXPECT_TRUE(Form2->N6->isChecked());
}

// Where a widget's top and bottom are in the main window's client area.
int topOf(QWidget *w)
{
    return w->mapTo(Form2->centralWidget(), QPoint(0, 0)).y();
}

int bottomOf(QWidget *w)
{
    // One past the last row: a widget at 10 with height 20 gives 30, which is where a widget
    // directly beneath it would start.
    return topOf(w) + w->height();
}

TEST_F(ViewMenuTest, HiddenToolBarsShrinkTheControlBarAndGiveTheirRoomToTheDocuments)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=600\n"));
    start();
    processEvents();
    const int barTop = topOf(Form2->ControlBar1);
    const int handle = Form2->PaneSplitter->handleWidth(); // Splitter3 is never hidden
    const int full = Form2->ControlBar1->height();
    const int documentsTop = topOf(Form2->MDIClient);
    const int documentsBottom = bottomOf(Form2->MDIClient);
    // Establishes the stack from top to bottom, control bar, splitter handle, documents, which the
    // later sums build on.
    ASSERT_EQ(documentsTop, barTop + full + handle);

    Form2->I1->trigger();
    processEvents();
    const int one = Form2->ControlBar1->height();
    EXPECT_LT(one, full);
    EXPECT_EQ(topOf(Form2->MDIClient), barTop + one + handle);
    Form2->B1->trigger();
    processEvents();
    EXPECT_LT(Form2->ControlBar1->height(), one);
    // With both tool bars hidden the control bar takes up no height, yet the handle's pixels
    // remain above the documents.
    EXPECT_EQ(topOf(Form2->MDIClient), barTop + handle);
    // The lower edge stays put, so the height given up by the bars goes to the documents and does
    // not shift them.
    EXPECT_EQ(bottomOf(Form2->MDIClient), documentsBottom);

    Form2->B1->trigger();
    processEvents();
    EXPECT_EQ(topOf(Form2->MDIClient), barTop + one + handle);
    Form2->I1->trigger();
    processEvents();
    EXPECT_EQ(topOf(Form2->MDIClient), documentsTop);
    EXPECT_EQ(bottomOf(Form2->MDIClient), documentsBottom);
}

TEST_F(ViewMenuTest, ToolBarsHiddenAtStartLeaveNoStrip)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=600\n"
                                 "[WINDOW]\nTOOLBAR[1]=FALSE\nTOOLBAR[2]=FALSE\n"));
    start();
    processEvents();
    ASSERT_TRUE(Form2->ToolBar1->isHidden());
    ASSERT_TRUE(Form2->ToolBar2->isHidden());
    const int handle = Form2->PaneSplitter->handleWidth();
    // No toggle has run yet, so the strip must already be closed by the layout made at the start.
    EXPECT_EQ(topOf(Form2->MDIClient), topOf(Form2->ControlBar1) + handle);

    Form2->I1->trigger();
    Form2->B1->trigger();
    processEvents();
    EXPECT_GT(Form2->ControlBar1->height(), 0);
    // Measured from the control bar's real lower edge, since this test never saw its full height
    // before the bars were hidden.
    EXPECT_EQ(topOf(Form2->MDIClient), bottomOf(Form2->ControlBar1) + handle);
}

TEST_F(ViewMenuTest, CoolBarWidthMinusSevenIsThePaneWidth)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=600\n"));
    start();
    QList<int> sizes = Form2->SideSplitter->sizes();
    const int total = sizes[0] + sizes[1] + sizes[2];
    // The three sizes add up to the old total, so QSplitter has nothing to rescale and 200 stays
    // 200. The pane inside is then 200 - 7 = 193 wide.
    Form2->SideSplitter->setSizes({200, total - 200 - 120, 120});
    processEvents();
    EXPECT_EQ(Form2->CoolBar1->width(), 200);
    EXPECT_EQ(Form2->TreeView1->width(), 193);
    EXPECT_EQ(Form2->ListBox1->width(), Form2->CoolBar2->width() - 7);
}

TEST_F(ViewMenuTest, UnwritableSettingsStillToggleAndReport)
{
    // A folder under the settings file's name makes writing the file fail.
    ASSERT_TRUE(QDir(programFolder()).mkdir(QStringLiteral("SET.INI")));
    start();
    // Queued ahead of the trigger, because the message is asked for while the action runs.
    questions_.answerMessage(IDOK);
    Form2->H2->trigger();
    EXPECT_TRUE(Form2->H2->isChecked());
    EXPECT_TRUE(Form2->StatusBar1->isHidden());
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_TRUE(questions_.messages().first().endsWith(QStringLiteral("に書き込めません (フォルダーです)")));
}

// A document window that records its caption when asked to close and gives a fixed answer. The log
// is borrowed and must outlive the window.
class Child : public TMDIChild {
public:
    Child(const QString &caption, bool allow, QStringList *log) : allow_(allow), log_(log) { setCaption(caption); }
    bool CloseQuery() override
    {
        log_->append(Caption());
        return allow_;
    }

private:
    bool allow_;
    QStringList *log_;
};

TEST_F(ViewMenuTest, CloseAllAsksEveryWindowOnceAndKeepsTheOneThatRefuses)
{
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=600\n"));
    start();
    QStringList log;
    QList<Child *> children;
    for (const auto &[caption, allow] : {std::pair{"first", true}, std::pair{"second", false}, std::pair{"third", true}}) {
        auto *c = new Child(QString::fromLatin1(caption), allow, &log);
        Form2->MDIClient->addSubWindow(c);
        c->show();
        // Activating each window in turn sets the focus history to first, second, third, which
        // closing all then goes through backwards.
        Form2->MDIClient->setActiveSubWindow(c);
        children.append(c);
    }
    Form2->A3Click();
    processEvents();
    // The most recently focused window comes first.
    EXPECT_EQ(log, QStringList({QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("first")}));
    ASSERT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(Form2->MDIChildren(0)->windowTitle(), QStringLiteral("second"));

    // Emptied so that the second command's questions stand alone: only the window that refused is
    // left to be asked.
    log.clear();
    Form2->A4Click();
    processEvents();
    EXPECT_EQ(log, QStringList({QStringLiteral("second")}));
    // The refusing window has to go before log leaves scope, as it points to it. The others may be
    // deleted already, so the area's own list decides which pointers are still good.
    for (Child *c : children)
        if (Form2->MDIClient->subWindowList().contains(c))
            delete c;
}

TEST_F(ViewMenuTest, WindowActionsAreEnabledOnlyWithDocuments)
{
    start();
    EXPECT_FALSE(Form2->TileHorizontal1->isEnabled());
    EXPECT_FALSE(Form2->Close1->isEnabled());
    auto *c = new TMDIChild;
    Form2->MDIClient->addSubWindow(c);
    c->show();
    Form2->MDIClient->setActiveSubWindow(c);
    processEvents();
    EXPECT_TRUE(Form2->TileHorizontal1->isEnabled());
    EXPECT_TRUE(Form2->Cascade1->isEnabled());
    EXPECT_TRUE(Form2->Close1->isEnabled());
    // A plain TMDIChild has no refusal of its own, so this close goes through; events are then
    // processed before the count and the actions are checked.
    Form2->Close2->trigger();
    processEvents();
    EXPECT_EQ(Form2->MDIChildCount(), 0);
    EXPECT_FALSE(Form2->MinimizeAll1->isEnabled());
}

} // namespace
} // namespace kuvo::test
