#include "settings/recent_files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/sjis.h"
#include "settings/settings.h"

namespace kuvo {

namespace {

const QString kSection = QStringLiteral("RECENT FILES");

QString keyOf(int index)
{
    return QStringLiteral("FILE%1").arg(index + 1);
}

bool storable(const QString &path)
{
    return !path.isEmpty() && !path.contains(u'\n') && !path.contains(u'\r') && sjis::encode(path).ok();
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
    QStringList list;
    for (int i = 0; i < kRecentFilesKept; ++i) {
        const QString path = ReadSettingText(kSection, keyOf(i), QString());
        if (path.startsWith(u'/'))
            list << path;
    }
    return list;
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
    if (!storable(path))
        return;
    const QStringList before = RecentFiles();
    const QStringList after = WithRecentFile(before, path);
    if (after != before)
        store(after);
}

void ForgetRecentFile(const QString &path)
{
    QStringList list = RecentFiles();
    if (list.removeAll(path) > 0)
        store(list);
}

} // namespace kuvo
