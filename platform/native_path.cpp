/*
 * Converts paths between the system's bytes and QString without loss, and wraps system calls so
 * that they get those exact bytes. pathFromNative decodes what sequenceAt accepts and turns each
 * refused byte into a lone low surrogate; nativePath finds these with isStrayAt and restores them.
 * This works because sequenceAt also refuses encoded surrogates, so a lone one in a decoded path
 * has only one meaning.
 */
#include "platform/native_path.h"

#include <QDir>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kuvo {

namespace {

constexpr char16_t kStrayBase = 0xDC00;

// A lone U+DC80..U+DCFF: the low half of a pair is a character, not a byte.
bool isStrayAt(const QString &path, qsizetype at)
{
    const char16_t c = path.at(at).unicode();
    // The range starts at 0x80 because lower bytes decode as ASCII. U+DC83 after U+D800 is the
    // second half of U+10083 and is left alone.
    return c >= 0xDC80 && c <= 0xDCFF && !(at > 0 && path.at(at - 1).isHighSurrogate());
}

// The length of the valid, shortest-form UTF-8 sequence at p (and its code
// point), or 0 when the byte there does not start one.
int sequenceAt(const unsigned char *p, qsizetype left, char32_t *code)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up only numbers past U+10FFFF,
    // so none of them starts a sequence.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a cut sequence.
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E3 81 82 goes from 0x3 to 0xC1 to 0x3042.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and numbers past Unicode are not UTF-8.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    *code = c;
    return length;
}

} // namespace

QString pathFromNative(QByteArrayView bytes)
{
    QString path;
    path.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = sequenceAt(p + at, bytes.size() - at, &code);
        if (length == 0) {
            // Only this byte is given up and decoding resumes at the next: E3 81 41 becomes
            // U+DCE3, U+DC81 and "A".
            path += QChar(char16_t(kStrayBase + p[at]));
            ++at;
            continue;
        }
        if (code > 0xFFFF)
            path += QChar(QChar::highSurrogate(code)), path += QChar(QChar::lowSurrogate(code));
        else
            path += QChar(char16_t(code));
        at += length;
    }
    return path;
}

QByteArray nativePath(const QString &path)
{
    // toUtf8 cannot carry a lone surrogate over as its byte, so only paths without one take this
    // short way.
    if (!hasStrayBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0; // of the run of characters not yet written
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!isStrayAt(path, at))
            continue;
        bytes += QStringView(path).sliced(start, at - start).toUtf8();
        bytes += char(path.at(at).unicode() - kStrayBase);
        start = at + 1;
    }
    bytes += QStringView(path).sliced(start).toUtf8();
    return bytes;
}

bool hasStrayBytes(const QString &path)
{
    for (qsizetype at = 0; at < path.size(); ++at)
        if (isStrayAt(path, at))
            return true;
    return false;
}

QString withStrayBytesShown(const QString &path)
{
    QString shown = path;
    // One unit replaces one unit, so the positions in path and shown stay the same.
    for (qsizetype at = 0; at < shown.size(); ++at)
        if (isStrayAt(path, at))
            shown[at] = QChar::ReplacementCharacter;
    return shown;
}

QString pathFromLocalFileUrl(const QUrl &url)
{
    // Another machine's file (file://host/share) keeps Qt's reading.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and %83 comes back as the
    // byte 0x83 before any decoding.
    return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

PathFacts pathFacts(const QString &path)
{
    PathFacts facts;
    struct stat st {};
    // Any failure of stat, such as a folder that may not be searched, reads as not existing.
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.isFile = S_ISREG(st.st_mode);
    facts.isDir = S_ISDIR(st.st_mode);
    facts.size = st.st_size;
    return facts;
}

QString realPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // With a null buffer realpath allocates the result by malloc, so free has to release it;
    // getcwd below is handled alike.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(nativePath(path).constData(), nullptr), &std::free);
    return real ? pathFromNative(real.get()) : QString();
}

bool removeFile(const QString &path)
{
    return !path.isEmpty() && ::unlink(nativePath(path).constData()) == 0;
}

QString currentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? pathFromNative(folder.get()) : QDir::currentPath();
}

} // namespace kuvo
