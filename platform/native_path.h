#pragma once
// Paths as the system has them: bytes, most often UTF-8 but not always (a
// name made on an old system may be Shift-JIS). Every byte that is not part
// of valid UTF-8 is kept as the lone surrogate U+DC00 + byte, so that any
// name the system gives comes back to it exactly (Qt's own file classes read
// such a byte as U+FFFD and cannot find the file again). Whatever hands a
// path to the system goes through these.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace kuvo {

// The system's bytes as a path: valid, shortest-form UTF-8 decoded, every
// other byte (a stray one, a cut sequence, an overlong form, an encoded
// surrogate) as U+DC00 + byte.
QString pathFromNative(QByteArrayView bytes);
// Its inverse: U+DC80..U+DCFF alone the byte it stands for, the rest UTF-8.
QByteArray nativePath(const QString &path);
// Whether the path holds such a byte.
bool hasStrayBytes(const QString &path);
// The path to show: each such byte as U+FFFD.
QString withStrayBytesShown(const QString &path);

// The path a local file's address (a dropped file's) names, exactly: its
// percent-encoded bytes as pathFromNative reads them.
QString pathFromLocalFileUrl(const QUrl &url);

// What stat(2) says of a path (links followed).
struct PathFacts {
    bool exists = false;
    bool isFile = false; // a regular file
    bool isDir = false;
    qint64 size = 0;
};
PathFacts pathFacts(const QString &path);
// The path with links, "." and ".." resolved (realpath(3)); empty when it
// does not lead to anything.
QString realPath(const QString &path);
// Removes a file's name; false when there was none or it could not be removed.
bool removeFile(const QString &path);
// The working folder, exactly.
QString currentFolder();

} // namespace kuvo
