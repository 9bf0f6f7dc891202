#pragma once
// The document nodes of the file-explorer tree: a node belongs to every
// document window whose caption equals its text.

#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace kuvo {

// The root node's text; the root is never deleted or renamed.
inline const QString kExplorerRoot = QStringLiteral("File Explorer");

// The nodes by display index: the root is 0, its children follow. Empty
// while the tree has no root.
QList<QTreeWidgetItem *> NodesByIndex(const QTreeWidget &tree);
// Appends a node under the root and expands the tree. The node remembers
// the window it was made for, so that a document whose caption another one
// shares still finds its own node.
void AddDocumentNode(QTreeWidget &tree, const QString &text, const void *window = nullptr);
// The node made for window; when there is none (it went with another
// document of the same caption), the first whose text is the caption.
QTreeWidgetItem *DocumentNode(const QTreeWidget &tree, const void *window, const QString &caption);
// Removes one document node (never the root) whose text equals caption: the
// closing document's. Another document of the same caption keeps its own.
void RemoveDocumentNode(QTreeWidget &tree, const QString &caption);
// The first node, by index from the root, whose text equals oldText is
// selected and renamed to newText; other documents of that caption keep
// theirs.
void RenameDocumentNode(QTreeWidget &tree, const QString &oldText, const QString &newText);

} // namespace kuvo
