#include "explorer/tree_nodes.h"

#include "app/main_window.h"

#include <QTreeWidget>

namespace kuvo {

namespace {
QTreeWidgetItem *root()
{
    return Form2->TreeView1->topLevelItem(0);
}
} // namespace

void AddDocumentNode(const QString &text)
{
    auto *node = new QTreeWidgetItem(root(), {text});
    Q_UNUSED(node);
    Form2->TreeView1->expandAll();
}

void RemoveDocumentNode(const QString &caption)
{
    QTreeWidgetItem *r = root();
    for (int i = r->childCount() - 1; i >= 0; --i)
        if (r->child(i)->text(0) == caption) {
            delete r->takeChild(i);
            return;
        }
}

void RenameDocumentNode(const QString &oldText, const QString &newText)
{
    // Node indices run over the whole tree, the root first.
    QList<QTreeWidgetItem *> nodes{root()};
    for (int i = 0; i < root()->childCount(); ++i)
        nodes.append(root()->child(i));
    for (QTreeWidgetItem *node : nodes) {
        if (node->text(0) == oldText) {
            Form2->TreeView1->setCurrentItem(node);
            node->setText(0, newText);
            return;
        }
    }
}

} // namespace kuvo
