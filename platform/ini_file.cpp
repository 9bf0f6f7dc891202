#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/sjis.h"
#include "platform/str_to_int.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <optional>

namespace kuvo {

namespace {

// One line of the file without its line break. raw is what the file holds;
// text is its decoded form, used for finding names, because a Shift-JIS
// trail byte can look like '[', ']' or an ASCII letter.
struct Line {
    QByteArray raw;
    QString text;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key lines only, trimmed
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Only ASCII letters fold; other characters (full-width letters included)
// must match exactly.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

Parsed parse(const Line &line)
{
    const QStringView text = trimmed(line.text);

    Parsed p;
    if (text.isEmpty() || text.front() == u';')
        return p;
    if (text.front() == u'[') {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = trimmed(text.sliced(1, close - 1)).toString();
        }
        return p;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        const QStringView name = trimmed(text.first(eq));
        if (!name.isEmpty()) {
            p.kind = Kind::Key;
            p.name = name.toString();
            p.value = trimmed(text.sliced(eq + 1)).toString();
        }
    }
    return p;
}

// Splits at CR LF, lone LF and lone CR. Neither byte can be part of a
// double-byte character, so splitting the bytes is safe.
QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray raw = bytes.sliced(start, i - start);
        lines.append({raw, sjis::decode(raw)});
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n) {
        const QByteArray raw = bytes.sliced(start);
        lines.append({raw, sjis::decode(raw)});
    }
    // A UTF-8 byte-order mark that some editors put at the start would hide
    // the first section; look past it (the bytes stay in the file).
    if (!lines.isEmpty() && lines.front().raw.startsWith("\xEF\xBB\xBF"))
        lines.front().text = sjis::decode(QByteArrayView(lines.front().raw).sliced(3));
    return lines;
}

enum class LoadResult { Loaded, Missing, Unreadable };

LoadResult load(const QString &path, QList<Line> &lines)
{
    lines.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    // A device or FIFO could block or never end; it is no settings file.
    if (!info.isFile())
        return LoadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    lines = splitLines(bytes);
    return LoadResult::Loaded;
}

struct Location {
    qsizetype section = -1; // index of the section's header line
    qsizetype key = -1;     // index of the key's line
    qsizetype lastKey = -1; // index of the section's last key line
};

Location locate(const QList<Line> &lines, QStringView section, QStringView key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines[i]);
        if (loc.section < 0) {
            if (p.kind == Kind::Section && sameName(p.name, section))
                loc.section = i;
            continue;
        }
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key) {
            loc.lastKey = i;
            if (loc.key < 0 && sameName(p.name, key))
                loc.key = i;
        }
    }
    return loc;
}

std::optional<QString> readValue(const QString &path, const QString &section, const QString &key)
{
    QList<Line> lines;
    if (load(path, lines) != LoadResult::Loaded)
        return std::nullopt;
    const Location loc = locate(lines, trimmed(section), trimmed(key));
    if (loc.key < 0)
        return std::nullopt;

    const QString stored = parse(lines[loc.key]).value;
    QStringView value = stored;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > IniFile::MaxValueBytes / 2)
        value = value.first(sjis::charIndex(value, IniFile::MaxValueBytes));
    return value.toString();
}

QByteArray encoded(QStringView text)
{
    return sjis::encode(text).bytes;
}

// A value is one line; what follows a line break would become a line of its own.
QStringView firstLine(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\r' || value[i] == u'\n')
            return value.first(i);
    }
    return value;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &fallback) const
{
    return readValue(path_, section, key).value_or(fallback);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int fallback) const
{
    const std::optional<QString> text = readValue(path_, section, key);
    return text ? StrToIntDef(*text, fallback) : fallback;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QList<Line> lines;
    if (load(path_, lines) == LoadResult::Unreadable)
        throw EIniFileException(path_);

    const QStringView sectionName = trimmed(section);
    const QStringView keyName = trimmed(key);
    const QByteArray valueBytes = encoded(firstLine(value));
    const Location loc = locate(lines, sectionName, keyName);

    if (loc.key >= 0) {
        // Keep the stored key spelling and blanks; '=' never occurs inside a
        // double-byte character, so the first '=' byte is the separator.
        QByteArray &raw = lines[loc.key].raw;
        raw = raw.first(raw.indexOf('=') + 1) + valueBytes;
    } else {
        const QByteArray keyLine = encoded(keyName) + '=' + valueBytes;
        if (loc.section >= 0) {
            const qsizetype at = (loc.lastKey >= 0 ? loc.lastKey : loc.section) + 1;
            lines.insert(at, {keyLine, {}});
        } else {
            lines.append({'[' + encoded(sectionName) + ']', {}});
            lines.append({keyLine, {}});
        }
    }

    QByteArray bytes;
    for (const Line &line : std::as_const(lines)) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    try {
        writeFileAtomically(path_, bytes);
    } catch (const KuvoError &) {
        throw EIniFileException(path_);
    }
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace kuvo
