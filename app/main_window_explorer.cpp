// The file-explorer tree's commands: bring a node's document forward, delete,
// rename, previous and next document. A node belongs to every document window
// whose caption equals its text.

#include "app/main_window.h"
#include "explorer/rename_dialog.h"
#include "platform/mdi_child.h"
#include "platform/questions.h"
#include "platform/window_walk.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace kuvo {

namespace {

const QString kRoot = QStringLiteral("File Explorer");

// Nodes by display index: the root is 0, its children follow.
QList<QTreeWidgetItem *> nodesByIndex()
{
    QList<QTreeWidgetItem *> nodes;
    QTreeWidgetItem *root = Form2->TreeView1->topLevelItem(0);
    if (!root)
        return nodes;
    nodes.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        nodes.append(root->child(i));
    return nodes;
}

QTreeWidgetItem *selectedNode()
{
    return Form2->TreeView1->currentItem();
}

} // namespace

void TForm2::TreeView1Click()
{
    if (QTreeWidgetItem *node = selectedNode()) {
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
    QTreeWidgetItem *node = selectedNode();
    if (!node || node->text(0) == kRoot)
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
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    if (node->text(0) == kRoot) {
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
    const QList<QTreeWidgetItem *> nodes = nodesByIndex();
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
    const QList<QTreeWidgetItem *> nodes = nodesByIndex();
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
