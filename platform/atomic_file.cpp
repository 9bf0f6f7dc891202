#include "platform/atomic_file.h"

#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/native_path.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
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

// A file descriptor closed when it goes: a lock on it goes with it, as it
// does when the program is killed.
struct OpenFile {
    explicit OpenFile(int fd) : fd(fd) {}
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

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

// Why a regular file at path could not be written with size bytes, found
// after the fact (the temporary file and the rename hide the failing call).
QString whyNotWritten(const QString &path, qsizetype size)
{
    const PathFacts file = pathFacts(path);
    if (file.isDir)
        return reasonOf(EISDIR);
    const QString folderPath = QFileInfo(path).absolutePath();
    const PathFacts folder = pathFacts(folderPath);
    if (!folder.exists)
        return QStringLiteral("フォルダー %1 がありません").arg(folderPath);
    if (!folder.isDir)
        return QStringLiteral("%1 はフォルダーではありません").arg(folderPath);
    struct statvfs fs {};
    if (::statvfs(nativePath(folderPath).constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return reasonOf(EROFS);
        if (qint64(fs.f_bavail) * qint64(fs.f_frsize) < size + 4096)
            return reasonOf(ENOSPC);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return reasonOf(EFBIG);
    const QByteArray native = nativePath(file.exists ? path : folderPath);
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
    const QString real = realPath(path);
    struct stat st {};
    if (real.isEmpty() || ::stat(nativePath(real).constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.links = st.st_nlink;
    facts.folderWritable = ::access(nativePath(QFileInfo(real).absolutePath()).constData(), W_OK) == 0;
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

// A new file beside native under a name not taken, open for writing; -1
// with errno set when none can be made. The umask gives it the permissions
// a new file gets.
int createBeside(const QByteArray &native, QByteArray *temporary)
{
    for (int tries = 0; tries < 100; ++tries) {
        *temporary = native + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Where a link leads, through any links after it, when nothing is there yet.
QString danglingTarget(const QString &path)
{
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = nativePath(at);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length <= 0)
            return at;
        target.truncate(length);
        at = target.startsWith('/') ? pathFromNative(target) : ExtractFilePath(at) + pathFromNative(target);
    }
    return path;
}

// A file without a name in native's folder, open for writing: a save cut
// short (kill -9, a crash, a power cut) then leaves nothing beside the
// document. -1 where the filesystem cannot make one.
int openUnnamedBeside(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the unnamed file fd a name beside native not taken yet; false when
// the system cannot (no /proc, say).
bool nameBeside(int fd, const QByteArray &native, QByteArray *temporary)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int tries = 0; tries < 100; ++tries) {
        *temporary = native + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary->constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The new content goes into a synced file beside the old one, renamed over
// it once whole. The file gets its name only then, so that no half-written
// file is ever left beside the document. A link is written through: the
// file it leads to is replaced (or made).
bool writeThroughTemporary(const QString &path, QByteArrayView data)
{
    const QString real = realPath(path);
    const QByteArray native = nativePath(real.isEmpty() ? danglingTarget(path) : real);
    const auto fill = [&](int fd) {
        bool ok = writeAll(fd, data);
        if (ok && !real.isEmpty()) {
            const OpenFile old(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            ok = old.fd >= 0 && copyOwnerAndAttributes(old.fd, fd);
        }
        return ok && ::fsync(fd) == 0;
    };
    QByteArray temporary;
    {
        const OpenFile unnamed(openUnnamedBeside(native));
        if (unnamed.fd >= 0) {
            if (!fill(unnamed.fd))
                return false;
            if (nameBeside(unnamed.fd, native, &temporary)) {
                if (::rename(temporary.constData(), native.constData()) == 0)
                    return true;
                const int why = errno;
                ::unlink(temporary.constData());
                errno = why;
                return false;
            }
        }
    }
    // A filesystem without unnamed files: a named one from the start.
    const OpenFile file(createBeside(native, &temporary));
    if (file.fd < 0)
        return false;
    if (fill(file.fd) && ::rename(temporary.constData(), native.constData()) == 0)
        return true;
    const int why = errno;
    ::unlink(temporary.constData());
    errno = why;
    return false;
}

bool syncedCopy(const QString &to, QByteArrayView data)
{
    const int fd = ::open(nativePath(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// A new or removed name in the folder is on disk only once the folder is synced.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the whole content into the open file, from its start, cutting what
// is left of the old one; synced.
bool overwrite(int fd, QByteArrayView data)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data) && ::ftruncate(fd, data.size()) == 0 &&
           ::fsync(fd) == 0;
}

qsizetype killAfterForTests = -1;

const QByteArray kMarkerMagic = "KUVO IN-PLACE WRITE 1";
const QString kMarkerSuffix = QStringLiteral(".writing");

// What a marker says.
struct Marker {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 born = 0; // when the file was made, in ns; 0: the filesystem does not say
    QString backup;
    // The new content's size and digest: a file found holding exactly it
    // was written whole, and the save kept.
    qint64 size = -1;
    QByteArray digest;
};

QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// When the open file was made, in ns since 1970, where the filesystem keeps
// it (0 where not): a file removed and another made may get its inode number
// again, but not its birth.
qint64 birthOf(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME))
        return 0;
    return qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
}

QByteArray encodeMarker(const Marker &m)
{
    // Paths may hold line breaks, and bytes that are not UTF-8; encoded,
    // each is one line that reads back exactly.
    return kMarkerMagic + "\nfile=" + nativePath(m.path).toPercentEncoding() + "\ndevice=" +
           QByteArray::number(quint64(m.device)) + "\ninode=" + QByteArray::number(quint64(m.inode)) +
           "\nborn=" + QByteArray::number(m.born) + "\nbackup=" + QUrl::toPercentEncoding(m.backup) +
           "\nsize=" + QByteArray::number(m.size) + "\nsha256=" + m.digest + "\n";
}

std::optional<Marker> decodeMarker(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != kMarkerMagic)
        return std::nullopt;
    Marker m;
    bool device = false, inode = false;
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1);
        if (key == "file")
            m.path = pathFromNative(QByteArray::fromPercentEncoding(value));
        else if (key == "device")
            m.device = dev_t(value.toULongLong(&device));
        else if (key == "inode")
            m.inode = ino_t(value.toULongLong(&inode));
        else if (key == "born")
            m.born = value.toLongLong();
        else if (key == "backup")
            m.backup = QUrl::fromPercentEncoding(value);
        else if (key == "size")
            m.size = value.toLongLong();
        else if (key == "sha256")
            m.digest = value;
    }
    if (m.path.isEmpty() || m.backup.isEmpty() || !device || !inode)
        return std::nullopt;
    return m;
}

// Puts the marker in place, synced, and returns it open and locked for as
// long as the write lasts: a start of the program that finds it locked
// leaves it to the running one. It is written under another name first, so
// a marker under its own name is always whole and locked while in use.
int placeMarker(const Marker &m, const QString &markerPath)
{
    const QString fresh = markerPath + QStringLiteral(".new");
    const QByteArray native = nativePath(fresh);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray bytes = encodeMarker(m);
    if (::flock(fd, LOCK_EX) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0 &&
        ::rename(native.constData(), nativePath(markerPath).constData()) == 0 &&
        syncFolder(QFileInfo(markerPath).absolutePath()))
        return fd;
    ::close(fd);
    QFile::remove(fresh);
    QFile::remove(markerPath);
    return -1;
}

// Removes the marker and, where it is no longer needed, the copy, so that
// the folder does not grow; synced, so that the marker does not come back.
void removeMarker(const QString &markerPath, const QString &backup)
{
    QFile::remove(markerPath);
    if (!backup.isEmpty())
        QFile::remove(backup);
    syncFolder(QFileInfo(markerPath).absolutePath());
}

// The file kept what it was (its links, its owner, its folder) by writing
// into it, after a complete, synced copy of it in the backup folder and a
// synced marker naming both: a failed write puts the old content back, a
// write cut short is mended at the next start, and the copy goes once all
// is well (it stays, and the error names it, when not).
bool writeInPlace(const QString &path, QByteArrayView data)
{
    const QString real = realPath(path);
    // A file this user may not write is left alone before any copy is made:
    // nothing would be written, and no copy should be left to explain.
    const OpenFile file(::open(nativePath(real).constData(), O_WRONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        return false;
    QByteArray old;
    try {
        old = readWholeFile(real);
    } catch (const EFOpenError &) {
        return false;
    }
    const QString folder = backupFolder();
    // The copy goes only where the user alone can reach it; the user is
    // told which folder stood in the way, not left to guess.
    const QString refused = ensurePrivateFolders({stateFolder(), folder});
    if (!refused.isEmpty())
        throw EFCreateError(path, QStringLiteral("書き換える前の写しを置けません: %1").arg(refused));
    QString backup;
    for (int i = 0; backup.isEmpty() || QFileInfo::exists(backup) || QFileInfo::exists(backup + kMarkerSuffix); ++i)
        // Named as shown: the backup folder's names are all UTF-8.
        backup = folder + QStringLiteral("/%1.%2.%3").arg(withStrayBytesShown(QFileInfo(real).fileName()))
                              .arg(::getpid()).arg(i);
    if (!syncedCopy(backup, old) || !syncFolder(folder)) {
        QFile::remove(backup);
        return false;
    }
    const QString markerPath = backup + kMarkerSuffix;
    const OpenFile marker(placeMarker({real, st.st_dev, st.st_ino, birthOf(file.fd), backup, data.size(), digestOf(data)},
                                      markerPath));
    if (marker.fd < 0) {
        QFile::remove(backup);
        return false;
    }
    if (killAfterForTests >= 0) {
        const qsizetype written = std::min(killAfterForTests, data.size());
        killAfterForTests = -1;
        writeAll(file.fd, data.first(written));
        throw SimulatedKill();
    }
    if (overwrite(file.fd, data)) {
        removeMarker(markerPath, backup);
        return true;
    }
    if (overwrite(file.fd, old)) {
        removeMarker(markerPath, backup);
        return false;
    }
    // The user is told where the copy is now; a marker left would put it
    // back at the next start, over whatever is saved after this.
    removeMarker(markerPath, QString());
    const QString why = whyNotWritten(real, data.size());
    const QString kept = QStringLiteral("元の内容は %1 に残っています").arg(backup);
    throw EFCreateError(path, why.isEmpty() ? kept : why + QStringLiteral("。") + kept);
}

// Mends the file a marker names, or says why it is left alone.
InterruptedWrite mend(const Marker &m)
{
    InterruptedWrite found;
    found.path = m.path;
    found.backup = m.backup;
    QByteArray old;
    try {
        old = readWholeFile(m.backup);
    } catch (const EFOpenError &) {
        found.why = QStringLiteral("保存前の内容を読めません");
        return found;
    }
    // Opened without following a link: a link now at the path is another file.
    const OpenFile file(::open(nativePath(m.path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    const int error = errno;
    struct stat st {};
    if (file.fd < 0 && (error == ENOENT || error == ELOOP)) {
        found.why = error == ENOENT ? QStringLiteral("ファイルがありません")
                                    : QStringLiteral("別のファイルに置き換えられています");
        return found;
    }
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        found.why = reasonOf(error);
        return found;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != m.device || st.st_ino != m.inode ||
        (m.born != 0 && birthOf(file.fd) != 0 && birthOf(file.fd) != m.born)) {
        found.why = QStringLiteral("別のファイルに置き換えられています");
        return found;
    }
    QByteArray now(qsizetype(st.st_size), Qt::Uninitialized);
    const bool read = ::pread(file.fd, now.data(), size_t(now.size()), 0) == now.size();
    if (read && now == old) {
        found.outcome = InterruptedWrite::Outcome::Untouched;
        return found;
    }
    // Killed between the last byte and the marker's removal: the save is
    // whole, and putting the old content back would undo it.
    if (read && m.size == now.size() && !m.digest.isEmpty() && digestOf(now) == m.digest) {
        found.outcome = InterruptedWrite::Outcome::Saved;
        return found;
    }
    if (!overwrite(file.fd, old)) {
        found.why = reasonOf(errno);
        return found;
    }
    found.outcome = InterruptedWrite::Outcome::Restored;
    return found;
}

} // namespace

QList<InterruptedWrite> mendInterruptedWrites()
{
    QList<InterruptedWrite> found;
    // A marker planted where another user can write would have old content
    // of theirs written over a file of ours: only our own folder is read.
    if (!ensurePrivateFolders({stateFolder(), backupFolder()}).isEmpty())
        return found;
    const QDir folder(backupFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*") + kMarkerSuffix}, QDir::Files, QDir::Name)) {
        const QString markerPath = folder.filePath(name);
        const QByteArray native = nativePath(markerPath);
        const OpenFile marker(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // Locked: a running editor is writing that file now.
        if (marker.fd < 0 || ::flock(marker.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Another start may have mended it and removed it meanwhile.
        struct stat held {}, there {};
        if (::fstat(marker.fd, &held) != 0 || ::stat(native.constData(), &there) != 0 || held.st_ino != there.st_ino)
            continue;
        QByteArray bytes(qsizetype(std::min<off_t>(held.st_size, 64 * 1024)), Qt::Uninitialized);
        if (::pread(marker.fd, bytes.data(), size_t(bytes.size()), 0) != bytes.size())
            continue;
        const std::optional<Marker> m = decodeMarker(bytes);
        if (!m || !privateFileProblem(markerPath).isEmpty() || !privateFileProblem(m->backup).isEmpty() ||
            QFileInfo(m->backup).absolutePath() != folder.absolutePath())
            continue; // not ours to judge: left where it is
        const InterruptedWrite write = mend(*m);
        removeMarker(markerPath, write.outcome == InterruptedWrite::Outcome::NotRestored ? QString() : m->backup);
        found << write;
    }
    return found;
}

QString interruptedWriteMessage(const InterruptedWrite &write)
{
    const QString what = QStringLiteral("前回、ファイル %1 の保存が途中で終わりました。").arg(write.path);
    switch (write.outcome) {
    case InterruptedWrite::Outcome::Restored:
        return what + QStringLiteral("保存前の内容に戻しました。");
    case InterruptedWrite::Outcome::Untouched:
        return what + QStringLiteral("ファイルは保存前の内容のままです。");
    case InterruptedWrite::Outcome::Saved:
        return QStringLiteral("前回、ファイル %1 の保存は最後まで書き終えていました。保存した内容のままです。").arg(write.path);
    case InterruptedWrite::Outcome::NotRestored:
        break;
    }
    return what + QStringLiteral("保存前の内容に戻せませんでした (%1)。保存前の内容は %2 に残っています。")
                      .arg(write.why, write.backup);
}

void killInPlaceWriteAfterForTests(qsizetype bytes)
{
    killAfterForTests = bytes;
}

void writeFileAtomically(const QString &path, QByteArrayView data)
{
    if (path.isEmpty())
        throw EFCreateError(path);
    const QByteArray native = nativePath(path);
    if (existsAsNonRegular(native)) {
        int error = 0;
        if (!writeDirectly(native, data, &error))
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
    const PathFacts facts = pathFacts(path);
    if (facts.isDir)
        return QStringLiteral("フォルダーです");
    if (facts.exists && !facts.isFile)
        return QStringLiteral("ファイルではありません (デバイスかパイプです)");
    // A name that came through Qt's own file classes (picked in its file
    // dialog) has each byte that is not UTF-8 as U+FFFD, and the file's own
    // bytes are lost: such a file is missing only by its name.
    if (error == ENOENT && !facts.exists && path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("名前に UTF-8 として読めないバイトがあります");
    switch (error) {
    case ENOENT: return pathFacts(QFileInfo(path).absolutePath()).isDir ? QStringLiteral("ファイルがありません") : QStringLiteral("フォルダーがありません");
    case EACCES:
    case EPERM: return QStringLiteral("読み取りが許可されていません");
    case ENOTDIR: return reasonOf(ENOTDIR);
    case ENOMEM: return QStringLiteral("メモリが足りません");
    case EIO: return QStringLiteral("ディスクから読めません (入出力エラー)");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QByteArray readWholeFile(const QString &path, bool checkRoom)
{
    const PathFacts facts = pathFacts(path);
    if (!facts.isFile)
        throw EFOpenError(path, whyNotRead(path, ENOENT));
    const QString room = checkRoom ? memoryShortfall(facts.size) : QString();
    if (!room.isEmpty())
        throw EFOpenError(path, room);
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw EFOpenError(path, whyNotRead(path, error));
    }
    errno = 0;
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
