// Arbitrary bytes as a settings file, then a read, a write and a read back of
// one key. The input is the file, optionally followed by NUL section NUL key
// NUL value (a field starting with a UTF-8 byte-order mark is UTF-8, otherwise
// Shift-JIS, so that names and values Shift-JIS cannot hold reach the writer).
//
// Whatever the names, reading never fails and a write changes one line, or
// adds one key line or a section and its key, and keeps every other line byte
// for byte. Where the names can be stored (one line, Shift-JIS, a key without
// '=' that does not read as a comment or section), the value reads back as
// written: its first line, trimmed, unquoted and cut at MaxValueBytes as the
// reader promises; an integer written reads back as that integer.

#include "platform/ini_file.h"
#include "platform/sjis.h"
#include "platform/str_to_int.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using kuvo::IniFile;

// Longer than any value a read returns, so it is never mistaken for one.
const QString kFallback(IniFile::MaxValueBytes + 50, u'F');

QString folderForFiles()
{
    // A memory file system keeps the writes (temporary file, rename) cheap.
    const QString shm = QStringLiteral("/dev/shm");
    return QDir(shm).exists() ? shm : QDir::tempPath();
}

const QString &iniPath()
{
    static QTemporaryDir dir(folderForFiles() + QStringLiteral("/kuvo-ini-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("SET.INI"));
    if (!dir.isValid())
        std::abort();
    return path;
}

QByteArray fileBytes()
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

void setFileBytes(const QByteArray &bytes)
{
    QFile f(iniPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

QString field(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    return kuvo::sjis::decode(bytes);
}

// The line split every reader of such files uses: CR LF, lone CR, lone LF.
QList<QByteArray> lines(const QByteArray &bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        out.append(bytes.sliced(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        out.append(bytes.sliced(start));
    return out;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

QString trimmed(QString s)
{
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    return s;
}

bool hasLineBreak(const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); }

QString firstLine(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] != u'\r' && s[i] != u'\n')
        ++i;
    return s.first(i);
}

bool survivesShiftJis(const QString &s) { return kuvo::sjis::decode(kuvo::sjis::encode(s).bytes) == s; }

// A write of value: every line of before is still there byte for byte, but
// for one replaced or one or two added lines, and the changed line ends with
// the stored value.
void checkOneLineChanged(const QByteArray &before, const QByteArray &after, const QByteArray &storedValue)
{
    if (!after.endsWith("\r\n"))
        std::abort();
    const QList<QByteArray> old = lines(before);
    const QList<QByteArray> now = lines(after);
    const QByteArray tail = '=' + storedValue;
    qsizetype changed = -1;
    if (now.size() == old.size()) {
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (now[i] != old[i]) {
                if (changed >= 0)
                    std::abort(); // two lines changed
                changed = i;
            }
        }
        if (changed >= 0 && !now[changed].endsWith(tail))
            std::abort();
        // An unchanged file is possible only when the key already held this value.
        if (changed < 0 && !std::any_of(now.begin(), now.end(), [&](const QByteArray &l) { return l.endsWith(tail); }))
            std::abort();
    } else if (now.size() == old.size() + 1) {
        qsizetype i = 0;
        while (i < old.size() && now[i] == old[i])
            ++i;
        if (!now[i].endsWith(tail) || now.sliced(i + 1) != old.sliced(i))
            std::abort();
    } else if (now.size() == old.size() + 2) {
        if (now.first(old.size()) != old || !now[old.size()].startsWith('[') || !now.back().endsWith(tail))
            std::abort();
    } else {
        std::abort();
    }
}

// What reading the value back must give: the stored value (blanks around it
// are not kept, a quoted one loses its quotes), cut at MaxValueBytes without
// splitting a character.
void checkReadBack(const QString &value, const QString &got)
{
    QString stored = trimmed(kuvo::sjis::decode(kuvo::sjis::encode(firstLine(value)).bytes));
    if (stored.size() >= 2 && (stored.front() == u'"' || stored.front() == u'\'') && stored.back() == stored.front())
        stored = stored.sliced(1, stored.size() - 2);
    if (kuvo::sjis::byteLength(stored) <= IniFile::MaxValueBytes) {
        if (got != stored)
            std::abort();
        return;
    }
    if (!stored.startsWith(got) || got.size() == stored.size())
        std::abort();
    const qsizetype bytes = kuvo::sjis::byteLength(got);
    if (bytes > IniFile::MaxValueBytes || bytes + kuvo::sjis::byteWidth(stored[got.size()].unicode()) <= IniFile::MaxValueBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    QByteArray file = input.toByteArray();
    QString section = QStringLiteral("S");
    QString key = QStringLiteral("K");
    QString value = QStringLiteral("v");
    const qsizetype v = input.lastIndexOf('\0');
    const qsizetype k = v > 0 ? input.first(v).lastIndexOf('\0') : -1;
    const qsizetype s = k > 0 ? input.first(k).lastIndexOf('\0') : -1;
    if (s >= 0) {
        file = input.first(s).toByteArray();
        section = field(input.sliced(s + 1, k - s - 1));
        key = field(input.sliced(k + 1, v - k - 1));
        value = field(input.sliced(v + 1));
    }

    setFileBytes(file);
    IniFile ini(iniPath());

    // Reading: a value found is never longer than the cut; the integer read
    // agrees with the text read.
    const QString read = ini.ReadString(section, key, kFallback);
    const bool found = read != kFallback;
    if (found && kuvo::sjis::byteLength(read) > IniFile::MaxValueBytes)
        std::abort();
    if (ini.ReadInteger(section, key, -424242) != (found ? kuvo::StrToIntDef(read, -424242) : -424242))
        std::abort();
    if (fileBytes() != file)
        std::abort(); // reading never writes

    // Writing.
    ini.WriteString(section, key, value);
    const QByteArray written = fileBytes();
    const bool oneLineNames = !hasLineBreak(section) && !hasLineBreak(key);
    if (oneLineNames)
        checkOneLineChanged(file, written, kuvo::sjis::encode(firstLine(value)).bytes);

    const QString sectionName = trimmed(section);
    const QString keyName = trimmed(key);
    const bool storable = oneLineNames && survivesShiftJis(sectionName) && survivesShiftJis(keyName)
        && !sectionName.contains(u']') && !keyName.isEmpty() && !keyName.contains(u'=')
        && keyName.front() != u';' && keyName.front() != u'[';
    if (!storable)
        return 0;
    checkReadBack(value, ini.ReadString(section, key, kFallback));

    // The key exists now: an integer replaces its line.
    const int number = int(std::uint32_t(size) * 2654435761u);
    ini.WriteInteger(section, key, number);
    checkOneLineChanged(written, fileBytes(), QByteArray::number(number));
    if (ini.ReadInteger(section, key, number ^ 1) != number)
        std::abort();
    return 0;
}
