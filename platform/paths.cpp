#include "platform/paths.h"

#include <QDir>
#include <QFile>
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

QString ShownName(const QString &name)
{
    QString shown = name;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        shown.replace(lineBreak, QStringLiteral("⏎"));
    return shown;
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

QString WithExtension(const QString &path, const QString &extension, const QString &patterns)
{
    const QString name = ExtractFileName(path);
    QStringList endings = {extension};
    for (const QString &pattern : patterns.split(u';', Qt::SkipEmptyParts))
        if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2)
            endings << pattern.mid(1);
    for (const QString &ending : endings)
        if (!ending.isEmpty() && name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive))
            return path;
    return path + extension;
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

QString chooseSettingsFolder(const SettingsFolderFacts &facts)
{
    // An installed program's folder is shared by everything installed
    // there (~/.local/bin, /usr/local/bin), writable or not.
    if (!facts.installed && (facts.programFolderWritable || facts.programFolderHasSettings))
        return facts.programFolder;
    // A relative $XDG_CONFIG_HOME is to be ignored.
    const QString base = QDir::isAbsolutePath(facts.configHome) ? facts.configHome
                                                                : facts.home + QStringLiteral("/.config");
    return base + QStringLiteral("/kuvo");
}

QString settingsFolder()
{
    const QString program = programFolder();
    const bool installed = QFileInfo(program).fileName() == QStringLiteral("bin")
                           && QFileInfo::exists(program + QStringLiteral("/../share/applications/kuvo.desktop"));
    const QString folder = chooseSettingsFolder({program, QFileInfo(program).isWritable(),
                                                 QFileInfo::exists(program + QStringLiteral("/SET.INI")),
                                                 qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(), installed});
    if (folder != program)
        QDir().mkpath(folder);
    // An installed program's settings and word list left in its own folder
    // by an earlier version come along (copied: the old files stay).
    if (installed && folder != program && !QFileInfo::exists(folder + QStringLiteral("/SET.INI")))
        for (const QString name : {QStringLiteral("SET.INI"), QStringLiteral("jisho.txt")})
            if (!QFileInfo::exists(folder + u'/' + name))
                QFile::copy(program + u'/' + name, folder + u'/' + name);
    return folder;
}

QString SameFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace kuvo
