#pragma once
// The desktop's own list of recently used files, which other programs share:
// $XDG_DATA_HOME/recently-used.xbel (~/.local/share/recently-used.xbel), in
// the freedesktop bookmark format. It holds any file name, where SET.INI
// holds only the names Shift-JIS can.

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace kuvo {

// The bookmark file's path.
QString recentlyUsedFile();

// The files this program marked in the text of a bookmark file, the one it
// used last first; nullopt when the text is not a bookmark file.
std::optional<QStringList> RecentlyUsedIn(const QString &xbel);
// The text of a bookmark file with path marked as used by this program at
// when (a later time than its other marks, so the order holds within a
// millisecond), or without this program's mark of path (the file's entry
// goes with it when no other program has marked it). Everything else stays
// as it was, byte for byte. An empty text is an empty bookmark file;
// nullopt when the text is not a bookmark file.
std::optional<QString> WithRecentlyUsed(const QString &xbel, const QString &path, const QDateTime &when);
std::optional<QString> WithoutRecentlyUsed(const QString &xbel, const QString &path);

// The same on the bookmark file itself. A missing or damaged file gives no
// files; a damaged one is left as it is rather than replaced, so what other
// programs keep in it is not lost. A file that cannot be written is not
// reported: SET.INI still keeps what it can.
QStringList RecentlyUsedFiles();
void RememberRecentlyUsed(const QString &path);
void ForgetRecentlyUsed(const QString &path);

} // namespace kuvo
