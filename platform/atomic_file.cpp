#include "platform/atomic_file.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

bool writeDirectly(const QByteArray &nativePath, QByteArrayView data)
{
    // O_NONBLOCK so that a FIFO without a reader fails instead of hanging.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && writeAll(fd, data);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool writeThroughTemporary(const QString &path, QByteArrayView data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() does not notice a failure of the final flush of buffered
    // data (a full disk would commit a truncated file), so flush first.
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

void writeFileAtomically(const QString &path, QByteArrayView data)
{
    if (path.isEmpty())
        throw EFCreateError(path);
    const QByteArray nativePath = QFile::encodeName(path);
    const bool ok = existsAsNonRegular(nativePath) ? writeDirectly(nativePath, data)
                                                   : writeThroughTemporary(path, data);
    if (!ok)
        throw EFCreateError(path);
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EFOpenError(path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(path);
    return bytes;
}

} // namespace kuvo
