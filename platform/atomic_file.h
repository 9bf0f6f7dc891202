#pragma once
// Whole-file reads, and whole-file writes that never leave a half-written
// file behind.

#include <QByteArrayView>
#include <QString>

namespace kuvo {

// Writes data as the whole new content of path. A regular file (or a missing
// one) is replaced by writing a temporary file in the same folder and renaming
// it over the old one, so a crash or a full disk keeps the old content; the
// new file takes the old one's permissions, owner, group and extended
// attributes. Where a new file could not be what the old one was (it has
// other names, hard links; its folder is not writable; its owner could not
// be given back), the file is written in place instead, after a complete,
// synced copy of it in backupFolder() that goes once the write has succeeded
// (a failed write puts the old content back). A symbolic link is written
// through: the file it points to gets the content and the link stays. A
// target that exists but is not a regular file (a device, a FIFO, a folder)
// is never replaced; it is opened and written directly.
// Throws EFCreateError(path, why) when anything fails: the disk full, no
// permission, a folder, no such folder, a file too large... (and where the
// backup is when the old content could not be put back either).
void writeFileAtomically(const QString &path, QByteArrayView data);

// What decides how an existing file is written.
struct ReplaceFacts {
    bool exists = false;
    unsigned long links = 0;     // names of the file (hard links)
    bool folderWritable = false; // a new file can be made beside it
    bool ownerKeepable = false;  // a new file can be given its owner and group
};
ReplaceFacts replaceFactsOf(const QString &path);
// Whether a new file renamed over the old one would keep it what it was.
bool replaceKeepsTheFile(const ReplaceFacts &facts);

// Where the copies made before writing a file in place are kept:
// $XDG_STATE_HOME (or ~/.local/state)/kuvo-text-editor/backups.
QString backupFolder();

// The whole content of a regular file. Anything else (missing, a folder, a
// device or FIFO that could block or never end), a file that cannot be read
// or one that would not fit in memory throws EFOpenError(path, reason).
QByteArray readWholeFile(const QString &path);

// Why a file at path cannot be opened for reading, in words the user can act
// on: the reason for errno error, looking at the path where that helps.
QString whyNotRead(const QString &path, int error);

} // namespace kuvo
