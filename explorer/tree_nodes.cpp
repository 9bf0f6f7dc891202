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

void AddDocumentNode(QTreeWidget &tree, const QString &text)
{
    new QTreeWidgetItem(tree.topLevelItem(0), {text});
    tree.expandAll();
}

void RemoveDocumentNode(QTreeWidget &tree, const QString &caption)
{
    QTreeWidgetItem *root = tree.topLevelItem(0);
    for (int i = root->childCount() - 1; i >= 0; --i)
        if (root->child(i)->text(0) == caption) {
            delete root->takeChild(i);
            return;
        }
}

void RenameDocumentNode(QTreeWidget &tree, const QString &oldText, const QString &newText)
{
    for (QTreeWidgetItem *node : NodesByIndex(tree)) {
        if (node->text(0) == oldText) {
            tree.setCurrentItem(node);
            node->setText(0, newText);
            return;
        }
    }
}

} // namespace kuvo
