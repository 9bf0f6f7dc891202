/*
 * Keeps a two-level tree: the first top-level item is the root, its children stand for documents.
 * Lookup and renaming walk the flat list from NodesByIndex, removal walks the children directly.
 * Matching is by text, except that DocumentNode tries the stored window number first.
 */
#include "explorer/tree_nodes.h"

#include <QTreeWidget>

namespace kuvo {

QList<QTreeWidgetItem *> NodesByIndex(const QTreeWidget &tree)
{
    QList<QTreeWidgetItem *> nodes;
    QTreeWidgetItem *root = tree.topLevelItem(0);
    if (!root)
        return nodes;
    nodes.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        nodes.append(root->child(i));
    return nodes;
}

namespace {
// The window a node was made for, as a number: only ever compared, never
// followed, so a window gone since is harmless.
constexpr int kWindowRole = Qt::UserRole;
} // namespace

void AddDocumentNode(QTreeWidget &tree, const QString &text, const void *window)
{
    auto *node = new QTreeWidgetItem(tree.topLevelItem(0), {text});
    if (window)
        node->setData(0, kWindowRole, QVariant::fromValue(quintptr(window)));
    tree.expandAll();
}

QTreeWidgetItem *DocumentNode(const QTreeWidget &tree, const void *window, const QString &caption)
{
    const QList<QTreeWidgetItem *> nodes = NodesByIndex(tree);
    // Starts at 1 to skip the root. Windows are tried on every node before captions: with nodes 1
    // and 2 both "A", the window of node 2 finds node 2.
    for (int i = 1; i < nodes.size(); ++i)
        if (window && nodes.at(i)->data(0, kWindowRole).value<quintptr>() == quintptr(window))
            return nodes.at(i);
    for (int i = 1; i < nodes.size(); ++i)
        if (nodes.at(i)->text(0) == caption)
            return nodes.at(i);
    return nullptr;
}

void RemoveDocumentNode(QTreeWidget &tree, const QString &caption)
{
    QTreeWidgetItem *root = tree.topLevelItem(0);
    for (int i = root->childCount() - 1; i >= 0; --i)
        if (root->child(i)->text(0) == caption) {
            // takeChild only detaches the node and hands over ownership, so it is deleted here.
            delete root->takeChild(i);
            return;
        }
}

void RenameDocumentNode(QTreeWidget &tree, const QString &oldText, const QString &newText)
{
    for (QTreeWidgetItem *node : NodesByIndex(tree)) {
        if (node->text(0) == oldText) {
            // Selected before the text changes, so a currentItemChanged handler still sees the old
            // text.
            tree.setCurrentItem(node);
            node->setText(0, newText);
            return;
        }
    }
}

} // namespace kuvo
