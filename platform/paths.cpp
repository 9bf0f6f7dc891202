#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

#include <QCoreApplication>

namespace kuvo {

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

// Index of the first character of the extension, or -1.
qsizetype extensionStart(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return -1;
    return dot;
}

} // namespace

QString stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/kuvo-text-editor");
}

QString ExtractFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString ExtractFilePath(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString ExtractFileExt(const QString &path)
{
    const qsizetype start = extensionStart(path);
    return start < 0 ? QString() : path.mid(start);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype start = extensionStart(path);
    return (start < 0 ? path : path.left(start)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString programFolder()
{
    const QString &folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

QString SameFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace kuvo
