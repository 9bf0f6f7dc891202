// The View menu's pane and bar toggles, close-all, and the side panes' width.

#include "app/main_window.h"
#include "platform/cool_bar.h"
#include "platform/mdi_child.h"
#include "platform/status_bar.h"
#include "settings/settings.h"

#include <QAction>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QSplitterHandle>
#include <QToolBar>
#include <QTreeWidget>

namespace kuvo {

void TForm2::Toggle(QAction *item, const QList<QWidget *> &elements, const char *key)
{
    const bool show = item->isChecked();
    for (QWidget *e : elements)
        e->setVisible(show);
    item->setChecked(!show);
    WriteSetting(QStringLiteral("WINDOW"), QString::fromLatin1(key),
                 show ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// A side pane's splitter follows its cool bar: the splitter hides the handle
// beside a hidden pane itself, so only the pane is toggled here.
void TForm2::N6Click() { Toggle(N6, {CoolBar1}, "TREEVIEW[1]"); }
void TForm2::J1Click() { Toggle(J1, {CoolBar2}, "JISHO"); }
void TForm2::I1Click() { Toggle(I1, {ToolBar1}, "TOOLBAR[1]"); }
void TForm2::B1Click() { Toggle(B1, {ToolBar2}, "TOOLBAR[2]"); }
void TForm2::S2Click() { Toggle(S2, {Status}, "STATUSBAR"); }
void TForm2::H2Click() { Toggle(H2, {StatusBar1}, "HINTBAR"); }

void TForm2::A3Click()
{
    // Closed windows stay counted until they are destroyed after this command,
    // so the loop asks as many windows as there were when it began.
    QList<QMdiSubWindow *> windows;
    for (int i = 0; i < MDIChildCount(); ++i)
        windows.append(MDIChildren(i));
    for (QMdiSubWindow *w : windows) {
        w->close();
        if (MDIChildCount() == 0)
            break;
    }
}

void TForm2::A4Click()
{
    A3Click();
}

void TForm2::CoolBar1Resize()
{
    TreeView1->resize(CoolBar1->width() - 7, TreeView1->height());
}

void TForm2::CoolBar2Resize()
{
    ListBox1->resize(CoolBar2->width() - 7, ListBox1->height());
}

} // namespace kuvo
