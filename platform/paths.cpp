/*
 * Takes path text apart, checks that folders and files belong to the user alone, and decides where
 * settings and state are kept. The checks return an empty text when all is well and otherwise a
 * message for the user, with reasonOf wording system errors. For settings, settingsFolder gathers
 * facts from disk and environment, chooseSettingsFolder decides from these alone, and
 * settingsFolder then makes the folder and brings older files along. An override set by
 * setProgramFolder changes where that search starts.
 */
#include "platform/paths.h"

#include "platform/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // A dot before the last slash belongs to a folder, so "/a.b/c" has no extension. A leading dot
    // does count: ".profile" is all extension.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return -1;
    return dot;
}

// The user's name for a user number, or the number.
QString userName(uid_t uid)
{
    // The strings of entry lie in buffer, so the name is copied into a QString before buffer goes.
    struct passwd entry {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Makes the missing folders of an absolute path, each 0700 (whatever the
// umask says); false with errno set when one cannot be made.
bool makeFolders(const QString &path)
{
    QString done;
    // Walks down from the root. Folders already there answer EEXIST and keep their mode; only
    // those made here are set to 0700. A file in the way also answers EEXIST, and then the next
    // mkdir or the caller's type check fails.
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        done += u'/' + part;
        const QByteArray native = nativePath(done);
        if (::mkdir(native.constData(), 0700) == 0) {
            if (::chmod(native.constData(), 0700) != 0)
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// Takes away the access a folder of the user's own gives others to read
// it, on the folder lstat saw (not on whatever may have replaced it since).
bool makePrivate(const QByteArray &native, const struct stat &seen)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Device and inode tie the open descriptor to the folder whose owner was checked, and fchmod
    // works on the descriptor, not on the name. The mask only removes access: 0755 becomes 0700,
    // 0500 stays.
    const bool ok = ::fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino
                    && ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空きが足りません");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限を超えます");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EACCES:
    case EPERM: return QStringLiteral("書き込みが許可されていません");
    case EROFS: return QStringLiteral("読み取り専用のファイルシステムです");
    case EISDIR: return QStringLiteral("フォルダーです");
    case ENOENT: return QStringLiteral("フォルダーがありません");
    case ENOTDIR: return QStringLiteral("途中にフォルダーでないものがあります");
    case ENXIO: return QStringLiteral("読み手のいないパイプかデバイスです");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString ensurePrivateFolder(const QString &given)
{
    // makeFolders builds from "/", so a relative path has to be made absolute first.
    const QString path = QFileInfo(given).absoluteFilePath();
    const QByteArray native = nativePath(path);
    struct stat st {};
    // lstat does not follow a link at the end of the path, so the link itself is seen and refused
    // below.
    if (::lstat(native.constData(), &st) != 0) {
        // Only a missing folder is made; other failures are reported. The second lstat fills st,
        // so a new folder goes through the same checks as an old one.
        if (errno != ENOENT || !makeFolders(path) || ::lstat(native.constData(), &st) != 0)
            return QStringLiteral("フォルダー %1 を作成できません (%2)").arg(path, reasonOf(errno));
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 はシンボリックリンクです").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 はフォルダーではありません").arg(path);
    // The owner is checked before the mode: the owner can change the mode at any time, so the bits
    // of another user's folder promise nothing.
    if (st.st_uid != ::geteuid())
        return QStringLiteral("フォルダー %1 は他のユーザー (%2) のものです").arg(path, userName(st.st_uid));
    // Others may have put anything there.
    if (st.st_mode & 022)
        return QStringLiteral("フォルダー %1 は他のユーザーも書き込めます").arg(path);
    // Only read by others: nothing in it is theirs, but it is closed now.
    if ((st.st_mode & 077) && !makePrivate(native, st))
        return QStringLiteral("フォルダー %1 は他のユーザーも読めます").arg(path);
    // Reached with 0700 as found, or with 0755 narrowed to 0700; 0775 was refused above for its
    // group write bit.
    return QString();
}

QString ensurePrivateFolders(const QStringList &paths)
{
    // Stops at the first problem, so the paths after it are neither made nor checked.
    for (const QString &path : paths) {
        const QString problem = ensurePrivateFolder(path);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QString privateFileProblem(const QString &path)
{
    struct stat st {};
    if (::lstat(nativePath(path).constData(), &st) != 0)
        return QStringLiteral("%1 を調べられません (%2)").arg(path, reasonOf(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 はシンボリックリンクです").arg(path);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 は通常のファイルではありません").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 は他のユーザー (%2) のファイルです").arg(path, userName(st.st_uid));
    // Unlike the folder check, this one changes nothing: 0600 passes, while 0644 is reported and
    // stays as it is.
    if (st.st_mode & 077)
        return QStringLiteral("%1 は他のユーザーも読み書きできます").arg(path);
    return QString();
}

QString stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset and an empty variable both lead to the default. The folder is only named here, not
    // made.
    const QString base = !state.isEmpty() ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/kuvo-text-editor");
}

QString ExtractFileName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the whole text is the name; a path ending in a
    // slash gives an empty one.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString ShownName(const QString &name)
{
    QString shown = name;
    // CR LF goes first, or one line break would show as two marks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        shown.replace(lineBreak, QStringLiteral("⏎"));
    // A byte of the name that is not UTF-8 would draw as an empty box.
    return withStrayBytesShown(shown);
}

QString ExtractFilePath(const QString &path)
{
    // Keeps the slash, so this and ExtractFileName together give the path back: "/a/b.txt" splits
    // into "/a/" and "b.txt". Without a slash the result is empty.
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
    // ext brings its own dot: "/a/b.txt" with ".bak" gives "/a/b.bak". An empty ext strips the
    // extension.
    return (start < 0 ? path : path.left(start)) + ext;
}

QString WithExtension(const QString &path, const QString &extension, const QString &patterns)
{
    const QString name = ExtractFileName(path);
    // For patterns such as "*.txt;*.log" the endings are extension, ".txt" and ".log". They are
    // compared as plain text, so "*.*" does not match every name.
    QStringList endings = {extension};
    for (const QString &pattern : patterns.split(u';', Qt::SkipEmptyParts))
        if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2)
            endings << pattern.mid(1);
    // The name must be longer than the ending, so a file called just ".txt" is not taken as having
    // that extension. "A.TXT" matches ".txt" and is returned unchanged.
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
    // An empty override means none, so setting an empty folder goes back to the executable's own.
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

// Touches neither disk nor environment. A program folder that cannot be written is still chosen
// when it already holds settings, so that these go on being read.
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
    // Both signs are needed: a program in /usr/local/bin counts as installed only with
    // /usr/local/share/applications/kuvo.desktop present.
    const bool installed = QFileInfo(program).fileName() == QStringLiteral("bin")
                           && QFileInfo::exists(program + QStringLiteral("/../share/applications/kuvo.desktop"));
    // The facts are given by position, and several are of the same type, so a swapped pair would
    // still compile.
    const QString folder = chooseSettingsFolder({program, QFileInfo(program).isWritable(),
                                                 QFileInfo::exists(program + QStringLiteral("/SET.INI")),
                                                 qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(), installed});
    // Has to come before the copying, as QFile::copy makes no folders. Once SET.INI is in the new
    // folder, later calls skip the copying of both files.
    if (folder != program)
        QDir().mkpath(folder);
    // An installed program's settings and word list left in its own folder
    // by an earlier version come along (copied: the old files stay).
    if (installed && folder != program && !QFileInfo::exists(folder + QStringLiteral("/SET.INI")))
        for (const QString &name : {QStringLiteral("SET.INI"), QStringLiteral("jisho.txt")})
            if (!QFileInfo::exists(folder + u'/' + name))
                QFile::copy(program + u'/' + name, folder + u'/' + name);
    return folder;
}

QString SameFileName(const QString &path)
{
    // Names that reach one file through links or ".." give the same text. A file that does not
    // exist yet has no real path, so its absolute name is used.
    const QString real = realPath(path);
    return real.isEmpty() ? QFileInfo(path).absoluteFilePath() : real;
}

} // namespace kuvo
