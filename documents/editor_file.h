#pragma once
// Opening a file into an editor: the file read (files/document_file.h), its
// text or formatted document handed to the editor.

#include "files/document_file.h"

#include <optional>

namespace kuvo {

class KuvoEdit;

// Replaces the editor's whole text with the file's: RTF with its formatting
// (while the editor is not in plain-text mode and no encoding is given),
// anything else as text in the given encoding, or the one its bytes are in.
// The editor's FileFormat becomes what the file was read as; its undo
// history and modified flag are cleared. Throws EFOpenError, the editor
// untouched, when the file cannot be read or held. Returns what the file was
// read as, its text and document handed over.
DocumentFile openInEditor(KuvoEdit &editor, const QString &path, std::optional<TextEncoding> encoding = std::nullopt);

} // namespace kuvo
