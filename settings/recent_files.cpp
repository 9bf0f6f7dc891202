#include "settings/recent_files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "settings/recently_used.h"
#include "settings/settings.h"

namespace kuvo {

namespace {

const QString kSection = QStringLiteral("RECENT FILES");

QString keyOf(int index)
{
    return QStringLiteral("FILE%1").arg(index + 1);
}

QStringList storedList()
{
    QStringList list;
    for (int i = 0; i < kRecentFilesKept; ++i) {
        const QString path = ReadSettingText(kSection, keyOf(i), QString());
        if (path.startsWith(u'/'))
            list << path;
    }
    return list;
}

void store(const QStringList &list)
{
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < kRecentFilesKept; ++i)
        values.append({keyOf(i), list.value(i)});
    // One write of the file for the whole list: opening a file costs one
    // synced write of SET.INI, not ten.
    try {
        WriteSettings(kSection, values);
    } catch (const KuvoError &) {
        // Said once, when the program closes and writes its state.
    }
}

} // namespace

QStringList RecentFiles()
{
    // The desktop's list holds every name; SET.INI adds what only it has
    // (a list kept before, or while the desktop's could not be written).
    QStringList list;
    QStringList same;
    for (const QString &path : RecentlyUsedFiles() + storedList()) {
        const QString name = SameFileName(path);
        if (!same.contains(name)) {
            list << path;
            same << name;
        }
    }
    return list.mid(0, kRecentFilesKept);
}

QStringList WithRecentFile(const QStringList &list, const QString &path)
{
    const QString same = SameFileName(path);
    QStringList result{path};
    for (const QString &other : list)
        if (other != path && SameFileName(other) != same)
            result << other;
    return result.mid(0, kRecentFilesKept);
}

void RememberRecentFile(const QString &path)
{
    if (path.isEmpty())
        return;
    RememberRecentlyUsed(path);
    if (!StorableSetting(path))
        return;
    const QStringList before = storedList();
    const QStringList after = WithRecentFile(before, path);
    if (after != before)
        store(after);
}

void ForgetRecentFile(const QString &path)
{
    ForgetRecentlyUsed(path);
    QStringList list = storedList();
    if (list.removeAll(path) > 0)
        store(list);
}

} // namespace kuvo
