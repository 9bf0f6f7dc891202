#include "platform/atomic_file.h"

#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kuvo {

namespace {

// Devices and FIFOs must not be renamed over (we may run as root, where the
// rename would succeed and replace /dev/something with a plain file).
bool existsAsNonRegular(const QByteArray &nativePath)
{
    struct stat st {};
    return ::stat(nativePath.constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool writeAll(int fd, QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// error: errno of the call that failed.
bool writeDirectly(const QByteArray &nativePath, QByteArrayView data, int *error)
{
    // O_NONBLOCK so that a FIFO without a reader fails instead of hanging.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && writeAll(fd, data);
    if (!ok)
        *error = errno;
    if (::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

// What an errno means, in words the user can act on.
QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空きが足りません");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限を超えます");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EACCES:
    case EPERM: return QStringLiteral("書き込みが許可されていません");
    case EROFS: return QStringLiteral("読み取り専用のファイルシステムです");
    case EISDIR: return QStringLiteral("フォルダーです");
    case ENOENT: return QStringLiteral("フォルダーがありません");
    case ENOTDIR: return QStringLiteral("途中にフォルダーでないものがあります");
    case ENXIO: return QStringLiteral("読み手のいないパイプかデバイスです");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Why a regular file at path could not be written with size bytes, found
// after the fact (the temporary file and the rename hide the failing call).
QString whyNotWritten(const QString &path, qsizetype size)
{
    const QFileInfo info(path);
    if (info.isDir())
        return reasonOf(EISDIR);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("フォルダー %1 がありません").arg(folder.absoluteFilePath());
    if (!folder.isDir())
        return QStringLiteral("%1 はフォルダーではありません").arg(folder.absoluteFilePath());
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder.absoluteFilePath()).constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return reasonOf(EROFS);
        if (qint64(fs.f_bavail) * qint64(fs.f_frsize) < size + 4096)
            return reasonOf(ENOSPC);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return reasonOf(EFBIG);
    const QByteArray native = QFile::encodeName(info.exists() ? path : folder.absoluteFilePath());
    if (::access(native.constData(), W_OK) != 0)
        return reasonOf(errno);
    return QString();
}

bool inGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(int(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) != groups.begin() + std::max(n, 0);
}

} // namespace

ReplaceFacts replaceFactsOf(const QString &path)
{
    ReplaceFacts facts;
    const QString real = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.links = st.st_nlink;
    facts.folderWritable = ::access(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), W_OK) == 0;
    facts.ownerKeepable = ::geteuid() == 0 || (st.st_uid == ::geteuid() && inGroup(st.st_gid));
    return facts;
}

bool replaceKeepsTheFile(const ReplaceFacts &facts)
{
    return !facts.exists || (facts.links == 1 && facts.folderWritable && facts.ownerKeepable);
}

namespace {

// Gives the new file the old one's owner, group and permissions (exactly: a
// file marked read-only stays so); false when it cannot. Its extended
// attributes too, as far as the system lets a program set them (a security
// label may be the system's alone): they never stop a save.
bool copyOwnerAndAttributes(int from, int to)
{
    struct stat st {};
    if (::fstat(from, &st) != 0 || ::fchown(to, st.st_uid, st.st_gid) != 0 || ::fchmod(to, st.st_mode & 07777) != 0)
        return false;
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0)
        return true; // none, or a filesystem without them
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; at < got; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char *name = names.data() + at;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(length));
        if (::fgetxattr(from, name, value.data(), value.size()) == length)
            ::fsetxattr(to, name, value.data(), value.size(), 0);
    }
    return true;
}

bool writeThroughTemporary(const QString &path, QByteArrayView data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() does not notice a failure of the final flush of buffered
    // data (a full disk would commit a truncated file), so flush first.
    bool ok = file.write(data.data(), data.size()) == data.size() && file.flush();
    const QString real = QFileInfo(path).canonicalFilePath();
    if (ok && !real.isEmpty()) {
        const int old = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        ok = old >= 0 && copyOwnerAndAttributes(old, int(file.handle()));
        if (old >= 0)
            ::close(old);
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool syncedCopy(const QString &to, QByteArrayView data)
{
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// Writes the whole content into the file itself, from its start, cutting
// what is left of the old one; synced.
bool overwrite(const QByteArray &nativePath, QByteArrayView data)
{
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::ftruncate(fd, data.size()) == 0 && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// The file kept what it was (its links, its owner, its folder) by writing
// into it, after a complete, synced copy of it in the backup folder: a
// failed write puts the old content back, and the copy goes once all is
// well (it stays, and the error names it, when not).
bool writeInPlace(const QString &path, QByteArrayView data)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    const QByteArray nativePath = QFile::encodeName(real);
    // A file this user may not write is left alone before any copy is made:
    // nothing would be written, and no copy should be left to explain.
    const int probe = ::open(nativePath.constData(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    ::close(probe);
    QByteArray old;
    try {
        old = readWholeFile(real);
    } catch (const EFOpenError &) {
        return false;
    }
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder))
        return false;
    QString backup;
    for (int i = 0; backup.isEmpty() || QFileInfo::exists(backup); ++i)
        backup = folder + QStringLiteral("/%1.%2.%3").arg(QFileInfo(real).fileName()).arg(::getpid()).arg(i);
    if (!syncedCopy(backup, old)) {
        QFile::remove(backup);
        return false;
    }
    if (overwrite(nativePath, data)) {
        QFile::remove(backup);
        return true;
    }
    if (overwrite(nativePath, old)) {
        QFile::remove(backup);
        return false;
    }
    const QString why = whyNotWritten(real, data.size());
    const QString kept = QStringLiteral("元の内容は %1 に残っています").arg(backup);
    throw EFCreateError(path, why.isEmpty() ? kept : why + QStringLiteral(". ") + kept);
}

} // namespace

void writeFileAtomically(const QString &path, QByteArrayView data)
{
    if (path.isEmpty())
        throw EFCreateError(path);
    const QByteArray nativePath = QFile::encodeName(path);
    if (existsAsNonRegular(nativePath)) {
        int error = 0;
        if (!writeDirectly(nativePath, data, &error))
            throw EFCreateError(path, reasonOf(error));
        return;
    }
    const bool ok = replaceKeepsTheFile(replaceFactsOf(path)) ? writeThroughTemporary(path, data)
                                                              : writeInPlace(path, data);
    if (!ok)
        throw EFCreateError(path, whyNotWritten(path, data.size()));
}

QString backupFolder()
{
    return stateFolder() + QStringLiteral("/backups");
}

QString whyNotRead(const QString &path, int error)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("フォルダーです");
    if (info.exists() && !info.isFile())
        return QStringLiteral("ファイルではありません (デバイスかパイプです)");
    // Qt reads a name as UTF-8, a byte it cannot read there as U+FFFD, and
    // cannot give the system the name's own bytes back: such a file is
    // missing only by its name.
    if (error == ENOENT && !info.exists() && path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("名前に UTF-8 として読めないバイトがあります");
    switch (error) {
    case ENOENT: return info.dir().exists() ? QStringLiteral("ファイルがありません") : QStringLiteral("フォルダーがありません");
    case EACCES:
    case EPERM: return QStringLiteral("読み取りが許可されていません");
    case ENOTDIR: return reasonOf(ENOTDIR);
    case ENOMEM: return QStringLiteral("メモリが足りません");
    case EIO: return QStringLiteral("ディスクから読めません (入出力エラー)");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QByteArray readWholeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw EFOpenError(path, whyNotRead(path, ENOENT));
    const QString room = memoryShortfall(info.size());
    if (!room.isEmpty())
        throw EFOpenError(path, room);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(path, whyNotRead(path, errno));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        throw EFOpenError(path, whyNotRead(path, ENOMEM));
    }
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(path, whyNotRead(path, errno ? errno : EIO));
    return bytes;
}

} // namespace kuvo
