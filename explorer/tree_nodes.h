#pragma once
// The document nodes of the file-explorer tree: a node belongs to every
// document window whose caption equals its text.

#include <QString>

namespace kuvo {

// Appends a node under "File Explorer" and expands the tree.
void AddDocumentNode(const QString &text);
// Removes every document node (never the root) whose text equals caption.
void RemoveDocumentNodes(const QString &caption);
// Every node, by index from the root, whose text equals oldText is selected
// and renamed to newText.
void RenameDocumentNodes(const QString &oldText, const QString &newText);

} // namespace kuvo
