#pragma once
// The document nodes of the file-explorer tree: a node belongs to every
// document window whose caption equals its text.

#include <QString>

namespace kuvo {

// Appends a node under "File Explorer" and expands the tree.
void AddDocumentNode(const QString &text);
// Removes one document node (never the root) whose text equals caption: the
// closing document's. Another document of the same caption keeps its own.
void RemoveDocumentNode(const QString &caption);
// The first node, by index from the root, whose text equals oldText is
// selected and renamed to newText; other documents of that caption keep
// theirs.
void RenameDocumentNode(const QString &oldText, const QString &newText);

} // namespace kuvo
