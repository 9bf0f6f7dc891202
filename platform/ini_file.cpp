#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_stamp.h"
#include "platform/sjis.h"
#include "platform/str_to_int.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>
#include <cerrno>

#include <chrono>
#include <memory>
#include <mutex>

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

Parsed parse(QStringView line)
{
    const QStringView text = trimmed(line);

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

// Calls fn(raw) for each line, split at CR LF, lone LF and lone CR, until it
// returns false. Neither byte can be part of a double-byte character, so
// splitting the bytes is safe.
template<typename Fn>
void forEachLine(QByteArrayView bytes, Fn fn)
{
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        if (!fn(bytes.sliced(start, i - start)))
            return;
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        fn(bytes.sliced(start));
}

// A UTF-8 byte-order mark that some editors put at the start would hide the
// first section; names are looked for past it (the bytes stay in the file).
qsizetype byteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    forEachLine(bytes, [&](QByteArrayView raw) {
        lines.append({raw.toByteArray(), sjis::decode(raw)});
        return true;
    });
    if (!lines.isEmpty())
        lines.front().text = sjis::decode(QByteArrayView(lines.front().raw).sliced(byteOrderMark(lines.front().raw)));
    return lines;
}

enum class LoadResult { Loaded, Missing, Unreadable };

LoadResult readBytes(const QString &path, QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    // A device or FIFO could block or never end; it is no settings file.
    if (!info.isFile())
        return LoadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    return LoadResult::Loaded;
}

LoadResult load(const QString &path, QList<Line> &lines)
{
    QByteArray bytes;
    const LoadResult result = readBytes(path, bytes);
    lines = result == LoadResult::Loaded ? splitLines(bytes) : QList<Line>();
    return result;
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
        const Parsed p = parse(lines[i].text);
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

// Only ASCII letters fold, as in sameName.
QString folded(QStringView name)
{
    QString s = name.toString();
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// A key's name within its section; '\n' cannot occur in either name.
QString valueKey(QStringView section, QStringView key)
{
    return folded(section) + u'\n' + folded(key);
}

// What a read of the key gives: the stored value without a matching pair of
// quotes, cut to MaxValueBytes.
QString readable(QStringView stored)
{
    QStringView value = stored;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > IniFile::MaxValueBytes / 2)
        value = value.first(sjis::charIndex(value, IniFile::MaxValueBytes));
    return value.toString();
}

// The file as it was read, with where the first section of each name lies:
// settings are read key by key all over the program, and a large file must
// not be read again for each. A key is looked for in its section's lines when
// it is first asked for, and the answer kept; no table of every key is built,
// so a large section costs one pass for each key asked for, never more.
class Snapshot {
public:
    FileStamp stamp;
    qint64 readAt = 0; // nanoseconds since the epoch

    Snapshot(const QString &path);
    std::optional<QString> value(QStringView section, QStringView key) const;

private:
    QByteArray bytes_;
    QHash<QString, QByteArrayView> sections_; // folded name -> its lines
    mutable std::mutex answersMutex_;
    // valueKey(section, key) -> the value's bytes, or none when there is no such key.
    mutable QHash<QString, std::optional<QByteArrayView>> answers_;
};

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

// The first byte of the line that is not a blank; 0 for a blank line.
char firstByte(QByteArrayView raw)
{
    for (const char c : raw)
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
            return c;
    return 0;
}

Snapshot::Snapshot(const QString &path) : stamp(fileStamp(path)), readAt(nowNs())
{
    // A missing or unreadable file (a read cut short too) has no section and no key.
    if (readBytes(path, bytes_) != LoadResult::Loaded)
        bytes_.clear();
    const QByteArrayView all = QByteArrayView(bytes_).sliced(byteOrderMark(bytes_));
    QString open;        // the section whose lines are being passed
    const char *from = nullptr;
    auto close = [&](const char *end) {
        if (from && !sections_.contains(open)) // only the first section of a name is seen
            sections_.insert(open, QByteArrayView(from, end));
        from = nullptr;
    };
    forEachLine(all, [&](QByteArrayView raw) {
        // A section line starts with '['; only those are decoded here.
        if (firstByte(raw) != '[')
            return true;
        const Parsed p = parse(sjis::decode(raw));
        if (p.kind == Kind::Section) {
            close(raw.data());
            open = folded(p.name);
            from = raw.data() + raw.size();
        }
        return true;
    });
    close(all.data() + all.size());
}

// The bytes of a line's name: those before '=', without blanks around.
// Blanks are ASCII, below any trail byte, so they never end a character.
QByteArrayView trimmedBytes(QByteArrayView bytes)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!bytes.isEmpty() && blank(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && blank(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// The first key line of the name in the section's lines.
std::optional<QByteArrayView> findKey(QByteArrayView lines, QStringView key)
{
    // The program's own names are ASCII, which Shift-JIS holds as the same
    // bytes: those compare without decoding every line.
    const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray asciiKey = ascii ? folded(key).toLatin1() : QByteArray();
    auto sameAscii = [&](QByteArrayView name) {
        if (name.size() != asciiKey.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
            if (c != asciiKey[i])
                return false;
        }
        return true;
    };
    std::optional<QByteArrayView> found;
    forEachLine(lines, [&](QByteArrayView raw) {
        // '=' is never part of a double-byte character.
        const char first = firstByte(raw);
        const qsizetype eq = raw.indexOf('=');
        if (first == ';' || first == '[' || eq < 0)
            return true;
        const QByteArrayView name = trimmedBytes(raw.first(eq));
        if (!name.isEmpty() && (ascii ? sameAscii(name) : sameName(sjis::decode(name), key)))
            found = raw.sliced(eq + 1);
        return !found;
    });
    return found;
}

std::optional<QString> Snapshot::value(QStringView section, QStringView key) const
{
    const auto lines = sections_.constFind(folded(section));
    if (lines == sections_.cend())
        return std::nullopt;
    std::optional<QByteArrayView> bytes;
    {
        const std::lock_guard lock(answersMutex_);
        const QString name = valueKey(section, key);
        auto answer = answers_.constFind(name);
        if (answer == answers_.cend())
            answer = answers_.insert(name, findKey(*lines, key));
        bytes = *answer;
    }
    if (!bytes)
        return std::nullopt;
    return readable(trimmed(sjis::decode(*bytes)));
}

// A change made within the file system's time step of reading it can leave
// the same time on the file; such a snapshot is not trusted.
bool mayHaveChangedUnseen(const Snapshot &snap)
{
    const qint64 step = snap.stamp.modified % 1000000000 == 0 ? 2000000000 : 100000000;
    return snap.stamp.exists() && snap.readAt - snap.stamp.modified < step;
}

std::mutex cacheMutex;
QHash<QString, std::shared_ptr<const Snapshot>> cache;

std::shared_ptr<const Snapshot> snapshot(const QString &path)
{
    const FileStamp now = fileStamp(path);
    {
        const std::lock_guard lock(cacheMutex);
        const auto it = cache.constFind(path);
        if (it != cache.cend() && (*it)->stamp == now && !mayHaveChangedUnseen(**it))
            return *it;
    }
    auto snap = std::make_shared<const Snapshot>(path);
    const std::lock_guard lock(cacheMutex);
    cache.insert(path, snap);
    return snap;
}

void forget(const QString &path)
{
    const std::lock_guard lock(cacheMutex);
    cache.remove(path);
}

std::optional<QString> readValue(const QString &path, const QString &section, const QString &key)
{
    return snapshot(path)->value(trimmed(section), trimmed(key));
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
    WriteStrings(section, {{key, value}});
}

void IniFile::WriteStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    QList<Line> lines;
    errno = 0;
    if (load(path_, lines) == LoadResult::Unreadable)
        throw EIniFileException(path_, whyNotRead(path_, errno ? errno : EIO));

    const QStringView sectionName = trimmed(section);
    for (const auto &[key, value] : values) {
        const QStringView keyName = trimmed(key);
        const QByteArray valueBytes = encoded(firstLine(value));
        const Location loc = locate(lines, sectionName, keyName);

        if (loc.key >= 0) {
            // Keep the stored key spelling and blanks; '=' never occurs inside a
            // double-byte character, so the first '=' byte is the separator.
            QByteArray &raw = lines[loc.key].raw;
            raw = raw.first(raw.indexOf('=') + 1) + valueBytes;
        } else {
            // With their text, so that the next key of the batch finds them.
            const QByteArray keyLine = encoded(keyName) + '=' + valueBytes;
            if (loc.section >= 0) {
                const qsizetype at = (loc.lastKey >= 0 ? loc.lastKey : loc.section) + 1;
                lines.insert(at, {keyLine, sjis::decode(keyLine)});
            } else {
                const QByteArray sectionLine = '[' + encoded(sectionName) + ']';
                lines.append({sectionLine, sjis::decode(sectionLine)});
                lines.append({keyLine, sjis::decode(keyLine)});
            }
        }
    }

    QByteArray bytes;
    for (const Line &line : std::as_const(lines)) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    forget(path_);
    try {
        writeFileAtomically(path_, bytes);
    } catch (const EFCreateError &e) {
        throw EIniFileException(path_, e.reason());
    } catch (const KuvoError &) {
        throw EIniFileException(path_);
    }
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace kuvo
