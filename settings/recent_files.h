#pragma once
// The files opened or saved most recently, newest first, kept in SET.INI
// for the File menu.

#include <QStringList>

namespace kuvo {

constexpr int kRecentFilesKept = 10;

// The list as stored (paths that were removed from it or damaged are not
// there).
QStringList RecentFiles();
// Puts path first, once (another spelling of the same file goes), and keeps
// the newest kRecentFilesKept. A path the settings file cannot hold (a
// character Shift-JIS lacks, a line break) is not kept; a settings file
// that cannot be written is said so when the program closes, not here.
void RememberRecentFile(const QString &path);
void ForgetRecentFile(const QString &path);

// The list after putting path first; the rule RememberRecentFile keeps.
QStringList WithRecentFile(const QStringList &list, const QString &path);

} // namespace kuvo
