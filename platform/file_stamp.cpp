/*
 * Reads a file's size, modification time and inode with stat(); if that fails for whatever reason,
 * the default stamp with size -1 is returned.
 */
#include "platform/file_stamp.h"

#include "platform/native_path.h"

#include <sys/stat.h>

namespace kuvo {

FileStamp fileStamp(const QString &path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0)
        return stamp;
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
    return stamp;
}

} // namespace kuvo
