#pragma once
// Whole-file reads, and whole-file writes that never leave a half-written
// file behind.

#include <QByteArrayView>
#include <QString>

namespace kuvo {

// Writes data as the whole new content of path. A regular file (or a missing
// one) is replaced by writing a temporary file in the same folder and renaming
// it over the old one, so a crash or a full disk keeps the old content. A
// symbolic link is written through: the file it points to gets the content and
// the link stays. A target that exists but is not a regular file (a device, a
// FIFO, a folder) is never replaced; it is opened and written directly.
// Throws EFCreateError(path) when anything fails.
void writeFileAtomically(const QString &path, QByteArrayView data);

// The whole content of a regular file. Anything else (missing, a folder, a
// device or FIFO that could block or never end) throws EFOpenError(path).
QByteArray readWholeFile(const QString &path);

} // namespace kuvo
