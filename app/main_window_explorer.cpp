// The file-explorer tree's commands: bring a node's document forward, delete,
// rename, previous and next document; and the document nodes the document
// windows and the rename dialog ask for. A node belongs to every document
// window whose caption equals its text (the one it was made for first). The
// tree selects the active document's node and marks a document with changes
// not saved.

#include "app/image_list.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "explorer/rename_dialog.h"
#include "explorer/tree_nodes.h"
#include "platform/mdi_child.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/status_bar.h"
#include "platform/window_walk.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <algorithm>

namespace kuvo {

namespace {
// The mark of a node whose document has changes not saved: the picture of
// 上書き保存, the command that clears it.
constexpr int kModifiedImage = 3;
} // namespace

void TForm2::AddDocumentNode(const QString &name)
{
    // Nodes and window titles show names on one line, and are matched so.
    const QString text = ShownName(name);
    // The node is asked for right after its window is made: the newest
    // window of that caption.
    const QList<QMdiSubWindow *> windows = MDIClient->subWindowList(QMdiArea::CreationOrder);
    const auto newest = std::find_if(windows.rbegin(), windows.rend(),
                                     [&](const QMdiSubWindow *w) { return w->windowTitle() == text; });
    QMdiSubWindow *window = newest == windows.rend() ? nullptr : *newest;
    kuvo::AddDocumentNode(*TreeView1, text, window);
    // The window came forward before it had its node.
    if (window && window == ActiveMDIChild())
        ShowActiveDocument(window);
}

void TForm2::ShowDocumentModified(QMdiSubWindow &window, bool modified)
{
    if (QTreeWidgetItem *node = DocumentNode(*TreeView1, &window, window.windowTitle()))
        node->setIcon(0, modified ? ImageList1(kModifiedImage) : QIcon());
    if (&window == ActiveMDIChild())
        kuvo::ShowModified(*Status, modified);
}

void TForm2::ShowActiveDocument(QMdiSubWindow *window)
{
    // However a document comes forward (a click, the tree, 開く, a window
    // command), even without the focus, it is the one the commands act on,
    // and the tree, the status bar and the menus follow it. None active
    // only matters once none is open: the area also says so while the main
    // window is behind a dialog.
    if (!window) {
        if (OpenDocumentCount() == 0)
            kuvo::ShowModified(*Status, false);
        return;
    }
    if (auto *document = qobject_cast<TForm1 *>(window); document && document->Editor && !document->isClosing())
        document->FormActivate();
    else
        ShowWritingDirection();
    if (QTreeWidgetItem *node = DocumentNode(*TreeView1, window, window->windowTitle()))
        TreeView1->setCurrentItem(node);
}

void TForm2::RemoveDocumentNode(const QString &caption)
{
    kuvo::RemoveDocumentNode(*TreeView1, ShownName(caption));
}

void TForm2::RenameDocumentNode(const QString &oldText, const QString &newText)
{
    kuvo::RenameDocumentNode(*TreeView1, ShownName(oldText), ShownName(newText));
}

void TForm2::RenameSelectedDocument(const QString &caption)
{
    TreeView1Click();
    if (QTreeWidgetItem *node = TreeView1->currentItem())
        node->setText(0, ShownName(caption));
    if (auto *active = dynamic_cast<TMDIChild *>(ActiveMDIChild()))
        active->setCaption(caption);
    else if (QMdiSubWindow *other = ActiveMDIChild())
        other->setWindowTitle(ShownName(caption));
}

void TForm2::TreeView1Click()
{
    if (QTreeWidgetItem *node = TreeView1->currentItem()) {
        const QString text = node->text(0);
        EnumChildWindows(Handle(this), [&](HWND window) {
            if (GetWindowTextA(window) == text)
                BringWindowToTop(window);
            return true;
        });
    }
    TreeView1->setFocus();
}

bool TForm2::TreeView1KeyDown(int key)
{
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        TreeView1Click();
        TreeView1->setFocus();
    }
    return false; // the tree still moves its selection
}

void TForm2::E3Click()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || node->text(0) == kExplorerRoot)
        return;
    for (int i = 0; i < MDIChildCount(); ++i) {
        QMdiSubWindow *window = MDIChildren(i);
        if (window->windowTitle() == node->text(0)) {
            // The window's own close removes its nodes, and only if it closes:
            // a document that stays open keeps its way back from the tree.
            window->close();
            return;
        }
    }
}

void TForm2::A2Click()
{
    A3Click();
}

void TForm2::C3Click()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node)
        return;
    if (node->text(0) == kExplorerRoot) {
        MessageBoxA(this, QStringLiteral("File Explorerの名前は変更できません"), QStringLiteral("ファイル名変更エラー"),
                    MB_OK | MB_ICONERROR);
        return;
    }
    questions().showModal(*Form8);
}

void TForm2::ToolButton25Click()
{
    QMdiSubWindow *active = ActiveMDIChild();
    if (!active)
        return;
    const QList<QTreeWidgetItem *> nodes = NodesByIndex(*TreeView1);
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i)->text(0) == active->windowTitle()) {
            if (i >= 1) {
                TreeView1->setCurrentItem(nodes.at(i - 1));
                TreeView1Click();
            }
            return;
        }
    }
}

void TForm2::ToolButton26Click()
{
    // Only as many nodes as there are documents are compared, so from the
    // last document this does nothing; a missing node or document ends it silently.
    QMdiSubWindow *active = ActiveMDIChild();
    if (!active)
        return;
    const QList<QTreeWidgetItem *> nodes = NodesByIndex(*TreeView1);
    for (int i = 0; i < MDIChildCount() && i < nodes.size(); ++i) {
        if (nodes.at(i)->text(0) == active->windowTitle()) {
            if (i + 1 >= nodes.size())
                return;
            TreeView1->setCurrentItem(nodes.at(i + 1));
            TreeView1Click();
            return;
        }
    }
}

} // namespace kuvo
