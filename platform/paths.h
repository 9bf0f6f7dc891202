#pragma once
// File-name helpers with the class library's semantics, for '/'-separated paths.

#include <QString>
#include <QStringList>

namespace kuvo {

// The part after the last '/' (the whole path when it has none).
QString ExtractFileName(const QString &path);

// A name as it is shown on one line (a caption, a tree node, the status
// bar): each line break in it becomes "⏎", each byte of it that is not
// UTF-8 (see native_path.h) "\uFFFD". Only for showing; the name
// itself stays as it is.
QString ShownName(const QString &name);

// The part up to and including the last '/' (empty when the path has none).
QString ExtractFilePath(const QString &path);

// The extension: from the last '.' that follows the last '/', with the dot;
// empty when the file name has no dot.
QString ExtractFileExt(const QString &path);

// The path with its extension (see ExtractFileExt) replaced by ext, or with ext
// appended when it has none. ext normally starts with a dot.
QString ChangeFileExt(const QString &path, const QString &ext);

// The path as a save dialog's file type makes it: with extension added,
// unless its name already ends in the extension or in one of the type's
// patterns ("*.htm"), in any letter case.
QString WithExtension(const QString &path, const QString &extension, const QString &patterns = QString());

// The path with one '/' added unless it already ends with one.
QString IncludeTrailingPathDelimiter(const QString &path);

// The folder of the running executable, without a trailing separator, or the
// folder set by setProgramFolder.
QString programFolder();

// The folder of SET.INI and the default word list: for an installed
// program (its bin/ beside share/applications/kuvo.desktop, as
// `cmake --install` lays it out), $XDG_CONFIG_HOME/kuvo (~/.config/kuvo),
// made when first asked for; otherwise the program's folder while it is
// writable or already holds a SET.INI (a copy kept on a stick, a build
// folder), and that config folder when it is not. An installed program's
// SET.INI and jisho.txt that an earlier version left in its own folder are
// copied to the config folder while that has no SET.INI.
QString settingsFolder();

// The rule settingsFolder() follows, from what it finds.
struct SettingsFolderFacts {
    QString programFolder;
    bool programFolderWritable = false;
    bool programFolderHasSettings = false;
    QString configHome; // $XDG_CONFIG_HOME, possibly empty
    QString home;
    bool installed = false; // bin/ beside share/applications/kuvo.desktop
};
QString chooseSettingsFolder(const SettingsFolderFacts &facts);

// The program's folder for what it keeps between runs on this machine:
// $XDG_STATE_HOME (or ~/.local/state)/kuvo-text-editor.
QString stateFolder();

// What an errno means, in words the user can act on.
QString reasonOf(int error);

// Makes path a folder only this user may use, or says why it is not one:
// empty when it is a folder (not a link to one) owned by the user that
// others can neither write into nor, once this returns, read. A missing one
// is made, with any missing folders above it, each 0700; one of the user's
// own that others may only read (as earlier versions left them) is made
// private. Otherwise a sentence naming the folder and what is wrong with
// it (another user's, others may write into it, a link, not a folder...).
// What the program keeps for the user alone (recovery copies, backups, the
// instance socket) goes only into such a folder.
QString ensurePrivateFolder(const QString &path);
// The first of the folders that ensurePrivateFolder refuses, checked in
// order (a folder before the ones inside it); empty when none.
QString ensurePrivateFolders(const QStringList &paths);
// Why a file found in a private folder is not to be trusted: empty when it
// is a regular file (not a link) of the user's own that others cannot
// read or write; otherwise a sentence naming it.
QString privateFileProblem(const QString &path);

// A name that is the same for every path reaching one file (links and
// "." / ".." resolved); for a file that does not exist, its absolute path.
QString SameFileName(const QString &path);

// Replaces programFolder() for the rest of the run (tests run the program
// against a temporary folder); an empty folder restores the executable's.
void setProgramFolder(const QString &folder);

} // namespace kuvo
