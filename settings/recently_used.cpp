#include "settings/recently_used.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace kuvo {

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kOwner = QStringLiteral("http://freedesktop.org");
const QString kOurName = QStringLiteral("kuvo");

// What a new bookmark file holds before its first entry, as other programs
// write it.
const QString kEmptyFile = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<xbel version=\"1.0\"\n"
                                          "      xmlns:bookmark=\"%1\"\n"
                                          "      xmlns:mime=\"%2\"\n"
                                          ">\n"
                                          "</xbel>\n")
                               .arg(kBookmarkNs, kMimeNs);

// A stretch of the file's text: [begin, end).
struct Span {
    qsizetype begin = -1;
    qsizetype end = -1;
    bool found() const { return begin >= 0; }
};

// The elements that lead to a program's mark, outermost first.
enum class Level { Other, Bookmark, Info, Metadata, Applications, Application };

// One bookmark, as far as this program's mark of it goes.
struct Entry {
    QString path; // the local file it names; empty for other addresses
    Span element;
    qsizetype startTagEnd = -1;
    bool selfClosed = false;
    QString qualifiedName;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations declarations;
    int applications = 0; // every program's marks
    Span ours;
    QString oursPrefix;
    QXmlStreamNamespaceDeclarations oursDeclarations;
    QDateTime oursModified;
    int oursCount = 0;
    // Where a mark goes when there is none: before the end tag of the
    // innermost of the elements leading to it, and which one that is.
    Level container = Level::Bookmark;
    qsizetype containerEndTag = -1;
};

struct Scan {
    QList<Entry> entries;
    qsizetype rootEndTag = -1; // -1 when the root element closes itself
    QString bookmarkPrefix;    // the prefixes the root declares, or empty
    QString mimePrefix;
};

// The start of the tag whose text ends at end: tags hold no '<' but their first.
qsizetype tagStart(const QString &text, qsizetype end)
{
    return text.lastIndexOf(u'<', end - 1);
}

Level levelOf(const QXmlStreamReader &reader, Level parent)
{
    const auto name = reader.name();
    const auto ns = reader.namespaceUri();
    if (parent == Level::Bookmark && ns.isEmpty() && name == u"info")
        return Level::Info;
    if (parent == Level::Info && ns.isEmpty() && name == u"metadata"
        && reader.attributes().value(QLatin1String("owner")) == kOwner)
        return Level::Metadata;
    if (parent == Level::Metadata && ns == kBookmarkNs && name == u"applications")
        return Level::Applications;
    if (parent == Level::Applications && ns == kBookmarkNs && name == u"application")
        return Level::Application;
    return Level::Other;
}

std::optional<Scan> scan(const QString &text)
{
    QXmlStreamReader reader(text);
    Scan result;
    // The levels of the open elements below the root.
    QList<Level> open;
    QList<qsizetype> openedAt; // where each open element's start tag ends
    Entry *entry = nullptr;
    bool inRoot = false;
    qsizetype rootOpenedAt = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        const qsizetype end = reader.characterOffset();
        if (reader.isStartElement()) {
            if (!inRoot) {
                if (reader.name() != u"xbel" || !reader.namespaceUri().isEmpty())
                    return std::nullopt;
                inRoot = true;
                rootOpenedAt = end;
                for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations()) {
                    if (d.namespaceUri() == kBookmarkNs && !d.prefix().isEmpty())
                        result.bookmarkPrefix = d.prefix().toString();
                    else if (d.namespaceUri() == kMimeNs && !d.prefix().isEmpty())
                        result.mimePrefix = d.prefix().toString();
                }
                continue;
            }
            Level level = Level::Other;
            if (open.isEmpty()) {
                if (reader.name() == u"bookmark" && reader.namespaceUri().isEmpty()) {
                    level = Level::Bookmark;
                    result.entries.append(Entry());
                    entry = &result.entries.last();
                    entry->element.begin = tagStart(text, end);
                    entry->startTagEnd = end;
                    entry->selfClosed = text.at(end - 2) == u'/';
                    entry->qualifiedName = reader.qualifiedName().toString();
                    entry->attributes = reader.attributes();
                    entry->declarations = reader.namespaceDeclarations();
                    const QUrl url(reader.attributes().value(QLatin1String("href")).toString());
                    if (url.isLocalFile())
                        entry->path = url.toLocalFile();
                }
            } else if (entry) {
                level = levelOf(reader, open.last());
            }
            if (level == Level::Application) {
                ++entry->applications;
                if (!entry->ours.found() && reader.attributes().value(QLatin1String("name")) == kOurName) {
                    entry->ours.begin = tagStart(text, end);
                    entry->oursPrefix = reader.prefix().toString();
                    entry->oursDeclarations = reader.namespaceDeclarations();
                    entry->oursModified = QDateTime::fromString(reader.attributes().value(QLatin1String("modified")).toString(),
                                                                Qt::ISODateWithMs);
                    entry->oursCount = reader.attributes().value(QLatin1String("count")).toInt();
                }
            }
            open.append(level);
            openedAt.append(end);
        } else if (reader.isEndElement()) {
            if (open.isEmpty()) {
                // The root: its end tag, unless it closed itself.
                if (end != rootOpenedAt)
                    result.rootEndTag = tagStart(text, end);
                inRoot = false;
                continue;
            }
            const Level level = open.takeLast();
            const qsizetype startEnd = openedAt.takeLast();
            // An element that closed itself has no end tag to go before.
            const bool selfClosed = startEnd == end;
            if (!entry)
                continue;
            if (level == Level::Application && entry->ours.found() && entry->ours.end < 0)
                entry->ours.end = end;
            if (!selfClosed && level >= Level::Info && level <= Level::Applications && level > entry->container) {
                entry->container = level;
                entry->containerEndTag = tagStart(text, end);
            }
            if (level == Level::Bookmark) {
                entry->element.end = end;
                if (!selfClosed && entry->container == Level::Bookmark)
                    entry->containerEndTag = tagStart(text, end);
                entry = nullptr;
            }
        }
    }
    if (reader.hasError() || inRoot)
        return std::nullopt;
    return result;
}

QString escaped(QStringView value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'\n': out += QStringLiteral("&#10;"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        case u'\t': out += QStringLiteral("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}

QString stampText(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// A prefix for a namespace in the new elements: the root's, or one the
// element declares itself.
struct Prefix {
    QString name;
    QString declaration;
    QString of(const QString &local) const { return name + u':' + local; }
};

Prefix prefixFor(const QString &rootPrefix, const QString &fallback, const QString &ns)
{
    if (!rootPrefix.isEmpty())
        return {rootPrefix, QString()};
    return {fallback, QStringLiteral(" xmlns:%1=\"%2\"").arg(fallback, ns)};
}

QString declarationsText(const QXmlStreamNamespaceDeclarations &declarations)
{
    QString out;
    for (const QXmlStreamNamespaceDeclaration &d : declarations)
        out += (d.prefix().isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + d.prefix().toString())
             + QStringLiteral("=\"") + escaped(d.namespaceUri()) + u'"';
    return out;
}

class Marks {
public:
    Marks(const Scan &scan, const QDateTime &stamp)
        : bookmark_(prefixFor(scan.bookmarkPrefix, QStringLiteral("bookmark"), kBookmarkNs)),
          mime_(prefixFor(scan.mimePrefix, QStringLiteral("mime"), kMimeNs)), stamp_(stampText(stamp))
    {
    }

    QString application(const Prefix &prefix, int count) const
    {
        return QStringLiteral("<%1%2 name=\"%3\" exec=\"%4\" modified=\"%5\" count=\"%6\"/>")
            .arg(prefix.of(QStringLiteral("application")), prefix.declaration, kOurName,
                 QStringLiteral("kuvo %u"), stamp_)
            .arg(count);
    }

    // What goes inside an element of the given level to hold a new mark,
    // its lines after the first at indent.
    QString inside(Level container, const QString &indent) const
    {
        const QString in = indent + QStringLiteral("  ");
        switch (container) {
        case Level::Applications:
            return application(bookmark_, 1);
        case Level::Metadata:
            return QStringLiteral("<%1%2>\n").arg(bookmark_.of(QStringLiteral("applications")), bookmark_.declaration)
                 + in + inside(Level::Applications, in) + u'\n' + indent
                 + QStringLiteral("</%1>").arg(bookmark_.of(QStringLiteral("applications")));
        case Level::Info:
            return QStringLiteral("<metadata owner=\"%1\">\n").arg(kOwner) + in
                 + QStringLiteral("<%1%2 type=\"text/plain\"/>\n").arg(mime_.of(QStringLiteral("mime-type")), mime_.declaration)
                 + in + inside(Level::Metadata, in) + u'\n' + indent + QStringLiteral("</metadata>");
        default:
            return QStringLiteral("<info>\n") + in + inside(Level::Info, in) + u'\n' + indent + QStringLiteral("</info>");
        }
    }

    // The start tag of a bookmark, used now.
    QString startTag(const QString &name, const QXmlStreamNamespaceDeclarations &declarations,
                     const QXmlStreamAttributes &attributes) const
    {
        QString out = u'<' + name + declarationsText(declarations);
        bool modified = false, visited = false;
        for (const QXmlStreamAttribute &a : attributes) {
            QString value = a.value().toString();
            if (a.namespaceUri().isEmpty() && a.name() == u"modified") {
                value = stamp_;
                modified = true;
            } else if (a.namespaceUri().isEmpty() && a.name() == u"visited") {
                value = stamp_;
                visited = true;
            }
            out += u' ' + a.qualifiedName().toString() + QStringLiteral("=\"") + escaped(value) + u'"';
        }
        if (!modified)
            out += QStringLiteral(" modified=\"") + stamp_ + u'"';
        if (!visited)
            out += QStringLiteral(" visited=\"") + stamp_ + u'"';
        return out + u'>';
    }

    QString newBookmark(const QString &path, const QString &indent) const
    {
        const QString in = indent + QStringLiteral("  ");
        const QString href = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
        return QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n")
                   .arg(escaped(href), stamp_)
             + in + inside(Level::Bookmark, in) + u'\n' + indent + QStringLiteral("</bookmark>");
    }

private:
    Prefix bookmark_, mime_;
    QString stamp_;
};

// The blanks before position on its line, when only blanks are there.
QString indentBefore(const QString &text, qsizetype position)
{
    qsizetype start = position;
    while (start > 0 && (text.at(start - 1) == u' ' || text.at(start - 1) == u'\t'))
        --start;
    if (start > 0 && text.at(start - 1) != u'\n')
        return QString();
    return text.mid(start, position - start);
}

// A span widened over its line's leading blanks and the line break before
// them, so that taking it out leaves no empty line.
Span wholeLines(const QString &text, Span span)
{
    qsizetype start = span.begin;
    while (start > 0 && (text.at(start - 1) == u' ' || text.at(start - 1) == u'\t'))
        --start;
    if (start > 0 && text.at(start - 1) == u'\n')
        return {start - 1, span.end};
    return span;
}

struct Edit {
    Span span;
    QString text;
};

QString applied(QString text, QList<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.span.begin > b.span.begin; });
    for (const Edit &e : edits)
        text.replace(e.span.begin, e.span.end - e.span.begin, e.text);
    return text;
}

} // namespace

QString recentlyUsedFile()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative $XDG_DATA_HOME is to be ignored.
    const QString base = QDir::isAbsolutePath(data) ? data : QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/recently-used.xbel");
}

std::optional<QStringList> RecentlyUsedIn(const QString &xbel)
{
    if (xbel.trimmed().isEmpty())
        return QStringList();
    const std::optional<Scan> found = scan(xbel);
    if (!found)
        return std::nullopt;
    QList<const Entry *> ours;
    for (const Entry &e : found->entries)
        if (e.ours.found() && !e.path.isEmpty())
            ours.append(&e);
    // The one used last first; marks without a readable time last.
    std::stable_sort(ours.begin(), ours.end(), [](const Entry *a, const Entry *b) {
        return a->oursModified.isValid() && (!b->oursModified.isValid() || a->oursModified > b->oursModified);
    });
    QStringList paths;
    for (const Entry *e : ours)
        if (!paths.contains(e->path))
            paths.append(e->path);
    return paths;
}

std::optional<QString> WithRecentlyUsed(const QString &xbel, const QString &path, const QDateTime &when)
{
    const std::optional<Scan> read = scan(xbel.trimmed().isEmpty() ? kEmptyFile : xbel);
    if (!read)
        return std::nullopt;
    // A root element that closes itself holds nothing to keep.
    const QString text = read->rootEndTag < 0 || xbel.trimmed().isEmpty() ? kEmptyFile : xbel;
    const std::optional<Scan> found = text == xbel ? read : scan(text);
    // Later than every mark of ours, so the order of the list is the order of use.
    QDateTime stamp = when.toUTC();
    for (const Entry &e : found->entries)
        if (e.ours.found() && e.oursModified.isValid() && e.oursModified >= stamp)
            stamp = e.oursModified.addMSecs(1);
    const Marks marks(*found, stamp);

    const auto entry = std::find_if(found->entries.begin(), found->entries.end(),
                                    [&](const Entry &e) { return e.path == path; });
    if (entry == found->entries.end()) {
        const QString indent = indentBefore(text, found->rootEndTag);
        const QString added = QStringLiteral("  ") + marks.newBookmark(path, indent + QStringLiteral("  ")) + u'\n' + indent;
        return applied(text, {{{found->rootEndTag, found->rootEndTag}, added}});
    }

    const QString startTag = marks.startTag(entry->qualifiedName, entry->declarations, entry->attributes);
    if (entry->selfClosed) {
        const QString indent = indentBefore(text, entry->element.begin);
        const QString in = indent + QStringLiteral("  ");
        return applied(text, {{entry->element,
                               startTag + u'\n' + in + marks.inside(Level::Bookmark, in) + u'\n' + indent
                                   + QStringLiteral("</") + entry->qualifiedName + u'>'}});
    }
    QList<Edit> edits{{{entry->element.begin, entry->startTagEnd}, startTag}};
    if (entry->ours.found()) {
        const Prefix prefix{entry->oursPrefix, declarationsText(entry->oursDeclarations)};
        edits.append({entry->ours, marks.application(prefix, entry->oursCount + 1)});
    } else {
        const QString indent = indentBefore(text, entry->containerEndTag);
        const QString added = QStringLiteral("  ") + marks.inside(entry->container, indent + QStringLiteral("  "))
                            + u'\n' + indent;
        edits.append({{entry->containerEndTag, entry->containerEndTag}, added});
    }
    return applied(text, edits);
}

std::optional<QString> WithoutRecentlyUsed(const QString &xbel, const QString &path)
{
    if (xbel.trimmed().isEmpty())
        return xbel;
    const std::optional<Scan> found = scan(xbel);
    if (!found)
        return std::nullopt;
    QList<Edit> edits;
    for (const Entry &e : found->entries) {
        if (e.path != path || !e.ours.found())
            continue;
        // The file's entry goes when no other program marked it.
        edits.append({wholeLines(xbel, e.applications > 1 ? e.ours : e.element), QString()});
    }
    return applied(xbel, edits);
}

namespace {

// The bookmark file's text: empty when there is none, nullopt when it
// cannot be read or is not UTF-8 text (then it is not written over).
std::optional<QString> fileText()
{
    const QString path = recentlyUsedFile();
    if (!QFileInfo::exists(path))
        return QString();
    try {
        const QByteArray bytes = readWholeFile(path);
        QString text = QString::fromUtf8(bytes);
        if (text.toUtf8() != bytes)
            return std::nullopt;
        return text;
    } catch (const KuvoError &) {
        return std::nullopt;
    }
}

void change(const std::function<std::optional<QString>(const QString &)> &edit)
{
    const std::optional<QString> before = fileText();
    if (!before)
        return;
    const std::optional<QString> after = edit(*before);
    if (!after || *after == *before)
        return;
    const QString path = recentlyUsedFile();
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFileAtomically(path, after->toUtf8());
    } catch (const KuvoError &) {
        // SET.INI keeps what it can; the list is no reason to stop the user.
    }
}

} // namespace

QStringList RecentlyUsedFiles()
{
    const std::optional<QString> text = fileText();
    if (!text)
        return {};
    return RecentlyUsedIn(*text).value_or(QStringList());
}

void RememberRecentlyUsed(const QString &path)
{
    // The address would carry U+FFFD for a byte of the name that is not
    // UTF-8, naming another file: such a name is left out.
    if (hasStrayBytes(path))
        return;
    change([&](const QString &text) { return WithRecentlyUsed(text, path, QDateTime::currentDateTimeUtc()); });
}

void ForgetRecentlyUsed(const QString &path)
{
    change([&](const QString &text) { return WithoutRecentlyUsed(text, path); });
}

} // namespace kuvo
