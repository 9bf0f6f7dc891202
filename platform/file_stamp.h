#pragma once
// What a file is on disk at one moment: enough to tell that another program
// (or this one) changed or replaced it since, without reading it.

#include <QString>
#include <QtGlobal>

namespace kuvo {

struct FileStamp {
    qint64 size = -1;      // -1: there is no such file
    qint64 modified = 0;   // nanoseconds since the epoch
    quint64 inode = 0;
    bool exists() const { return size >= 0; }
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp fileStamp(const QString &path);

} // namespace kuvo
