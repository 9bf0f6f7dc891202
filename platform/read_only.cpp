#include "platform/read_only.h"

#include "platform/atomic_file.h"
#include "platform/native_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kuvo {

namespace {

bool statOf(const QByteArray &nativePath, struct stat *st)
{
    return ::stat(nativePath.constData(), st) == 0 && S_ISREG(st->st_mode);
}

bool mayChangeMode(const struct stat &st)
{
    return ::geteuid() == 0 || st.st_uid == ::geteuid();
}

} // namespace

ReadOnlyFacts readOnlyFactsOf(const QString &path)
{
    ReadOnlyFacts facts;
    struct stat st {};
    if (!statOf(nativePath(path), &st))
        return facts;
    facts.readOnly = !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    facts.mayUnmark = mayChangeMode(st);
    return facts;
}

QString whyReadOnlyNotWritten()
{
    return QStringLiteral("読み取り専用で、書き込みを許せるのはファイルの持ち主だけです");
}

void writeAsOwner(const QString &path, QByteArrayView data)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    // Root writes without the mark changing; anyone else only where the
    // owner's write permission, added here, lets them.
    const bool unmark = statOf(native, &st) && ::access(native.constData(), W_OK) != 0
                        && mayChangeMode(st) && ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
    if (!unmark) {
        writeFileAtomically(path, data);
        return;
    }
    // A replaced file took the mode it had during the write: both get the
    // old one back.
    try {
        writeFileAtomically(path, data);
    } catch (...) {
        ::chmod(native.constData(), st.st_mode & 07777);
        throw;
    }
    ::chmod(native.constData(), st.st_mode & 07777);
}

} // namespace kuvo
