// The file-explorer tree's commands: bring a node's document forward, delete,
// rename, previous and next document; and the document nodes the document
// windows and the rename dialog ask for. A node belongs to every document
// window whose caption equals its text.

#include "app/main_window.h"
#include "explorer/rename_dialog.h"
#include "explorer/tree_nodes.h"
#include "platform/mdi_child.h"
#include "platform/questions.h"
#include "platform/window_walk.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace kuvo {

void TForm2::AddDocumentNode(const QString &text)
{
    kuvo::AddDocumentNode(*TreeView1, text);
}

void TForm2::RemoveDocumentNode(const QString &caption)
{
    kuvo::RemoveDocumentNode(*TreeView1, caption);
}

void TForm2::RenameDocumentNode(const QString &oldText, const QString &newText)
{
    kuvo::RenameDocumentNode(*TreeView1, oldText, newText);
}

void TForm2::RenameSelectedDocument(const QString &caption)
{
    TreeView1Click();
    if (QTreeWidgetItem *node = TreeView1->currentItem())
        node->setText(0, caption);
    if (QMdiSubWindow *active = ActiveMDIChild())
        active->setWindowTitle(caption);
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
