#pragma once
// Whole-file reads, and whole-file writes that never leave a half-written
// file behind.

#include <QByteArrayView>
#include <QList>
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
// $XDG_STATE_HOME (or ~/.local/state)/kuvo-text-editor/backups. While a file
// is written in place, a marker beside its copy names the file (path, device
// and inode) and the copy; it is synced before the first byte of the file is
// written and goes once the write is synced, so a marker found later is a
// write that was cut short (a kill, a crash, a power cut).
QString backupFolder();

// A write in place that was cut short, and what the next start did about it.
struct InterruptedWrite {
    enum class Outcome {
        Restored,    // the file held other bytes (a mix); its old content was written back into it
        Untouched,   // the write had not begun: the file holds its old content
        Saved,       // the new content was written whole: the save is kept
        NotRestored, // the file is gone, another one, or could not be written: the copy stays
    };
    QString path;   // the file that was being written
    QString backup; // the copy of its old content
    Outcome outcome = Outcome::NotRestored;
    QString why;    // for NotRestored: why the old content was not written back
};
// Finds the writes in place cut short by a run that ended (a write under way
// in a running editor is left alone) and mends each: the file, if it still
// is the one that was written and holds neither its old content nor the
// whole new one, gets its old content back in place (its other names see it
// too) and the copy goes; otherwise nothing is written and the copy stays
// (gone when the file holds the old or the whole new content). Each marker
// found goes.
QList<InterruptedWrite> mendInterruptedWrites();
// What the user is told about it, naming the file (and the copy where it stays).
QString interruptedWriteMessage(const InterruptedWrite &write);

// For tests: the next write in place stops after bytes bytes of the new
// content, throwing SimulatedKill, as if the program were killed there: the
// file, its copy and the marker are left as a kill leaves them. Negative: never.
struct SimulatedKill {};
void killInPlaceWriteAfterForTests(qsizetype bytes);

// The whole content of a regular file. Anything else (missing, a folder, a
// device or FIFO that could block or never end), a file that cannot be read
// or one that would not fit in memory throws EFOpenError(path, reason).
// Without checkRoom the caller has bounded the size itself (find in files
// reads only files under its limit, thousands of them): the memory check
// reads /proc each time, which costs more than reading a small file.
QByteArray readWholeFile(const QString &path, bool checkRoom = true);

// Why a file at path cannot be opened for reading, in words the user can act
// on: the reason for errno error, looking at the path where that helps.
QString whyNotRead(const QString &path, int error);

} // namespace kuvo
