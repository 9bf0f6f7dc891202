/*
 * Estimates how much more memory the process may take, and steers how the C library takes and
 * returns it. Each of the three sources behind availableMemory gives bytes, or -1 for unknown, and
 * the least known one counts; memoryShortfall words the result for the user. The LargeBlocksMapped
 * objects share one counter, so nested ones act as one: the first lowers the mapping threshold and
 * the last to go raises it.
 */
#include "platform/memory.h"

#include <QFile>
#include <QList>

#include <algorithm>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kuvo {

namespace {

// The number after name in a "name: value kB" file such as /proc/meminfo; -1
// when it is not there.
qint64 kilobytesAfter(const QByteArray &text, QByteArrayView name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name)) {
            bool ok = false;
            // The result is in bytes: "MemAvailable: 2048 kB" leaves "2048 kB" after the name, and
            // 2048 * 1024 gives 2097152.
            const qint64 kb = line.mid(name.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
    }
    return -1;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the control group (cgroup v2) this program runs in may still take.
qint64 cgroupRoom()
{
    // "0::/path" names the group in the unified hierarchy.
    for (const QByteArray &line : contentOf(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        if (!line.startsWith("0::"))
            continue;
        const QString dir = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3)).trimmed();
        bool limited = false;
        bool used = false;
        // A group without a limit has the word "max" here, which does not parse, so limited stays
        // false and the group counts as unknown. A file that cannot be opened reads as empty and
        // ends the same way.
        const qint64 max = contentOf(dir + QStringLiteral("/memory.max")).trimmed().toLongLong(&limited);
        const qint64 current = contentOf(dir + QStringLiteral("/memory.current")).trimmed().toLongLong(&used);
        if (limited && used)
            return std::max<qint64>(0, max - current);
    }
    return -1;
}

// What the address-space limit (ulimit -v) leaves.
qint64 addressSpaceRoom()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 mapped = kilobytesAfter(contentOf(QStringLiteral("/proc/self/status")), "VmSize:");
    // Held at 0 when the limit is already passed, because a negative result would read as unknown.
    return mapped < 0 ? -1 : std::max<qint64>(0, qint64(limit.rlim_cur) - mapped);
}

// How many LargeBlocksMapped live.
int largeBlocksMapped = 0;

void setMappingThreshold([[maybe_unused]] int bytes)
{
#if defined(__GLIBC__)
    // Setting the threshold also ends glibc's own adjusting of it, so the destructor has to set a
    // value again.
    mallopt(M_MMAP_THRESHOLD, bytes);
#endif
}

} // namespace

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void prefault(void *data, qsizetype size)
{
#if defined(MADV_POPULATE_WRITE)
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    // Only whole pages inside the block are asked for, so the start is rounded up and the end
    // down. With 4096-byte pages, 10000 bytes at 5000 give 8192 to 12288, one page. The edges, and
    // everything if the call fails, are faulted in on first write.
    const quintptr first = (quintptr(data) + page - 1) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

LargeBlocksMapped::LargeBlocksMapped()
{
    if (largeBlocksMapped++ == 0)
        setMappingThreshold(4 * 1024 * 1024);
}

LargeBlocksMapped::~LargeBlocksMapped()
{
    // The most the library would have raised it to by itself.
    if (--largeBlocksMapped == 0)
        setMappingThreshold(32 * 1024 * 1024);
}

qint64 availableMemory()
{
    qint64 room = -1;
    for (const qint64 r : {kilobytesAfter(contentOf(QStringLiteral("/proc/meminfo")), "MemAvailable:"), cgroupRoom(),
                           addressSpaceRoom()}) {
        // Unknown sources are skipped, as -1 would win every comparison; 0 is a real answer and
        // counts.
        if (r >= 0)
            room = room < 0 ? r : std::min(room, r);
    }
    return room;
}

QString memoryShortfall(qint64 bytes)
{
    const qint64 room = availableMemory();
    // Unknown room raises no objection.
    if (room < 0 || bytes <= room)
        return QString();
    constexpr qint64 mb = 1024 * 1024;
    // The need is rounded up and the room down, so the first number is larger even when both lie
    // within one megabyte: 10.5 against 10.2 shows 11 and 10.
    return QStringLiteral("メモリが足りません (約 %1 MB 要りますが、使えるのは %2 MB です)")
        .arg((bytes + mb - 1) / mb)
        .arg(room / mb);
}

} // namespace kuvo
