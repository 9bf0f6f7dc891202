/*
 * Checks path handling in three areas: cutting names apart and rebuilding them as text, choosing
 * the program's own folder and the one its settings go to, and judging whether a folder or file is
 * the user's alone. The text tests run tables through the functions without touching the disk,
 * while the later ones build real folders under QTemporaryDir and look at what is there
 * afterwards. The program folder override and XDG_CONFIG_HOME belong to the whole process, so the
 * tests that set them clear them at their end.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

namespace kuvo {
namespace {

// One row of the splitting table. In the rows below folder and name joined give path again, and
// ext is the tail of name, with its dot.
struct PathCase {
    const char *path;
    const char *name;
    const char *folder;
    const char *ext;
    const char *withBak; // ChangeFileExt(path, ".bak")
};

class PathsTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathsTest, SplitsLikeTheClassLibrary)
{
    const PathCase &c = GetParam();
    // The table holds narrow strings, so both the input and the expected parts are read as UTF-8;
    // the Japanese row depends on it.
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(c.name));
    EXPECT_EQ(ExtractFilePath(path), QString::fromUtf8(c.folder));
    EXPECT_EQ(ExtractFileExt(path), QString::fromUtf8(c.ext));
    EXPECT_EQ(ChangeFileExt(path, QStringLiteral(".bak")), QString::fromUtf8(c.withBak));
}

// The extension starts at the last dot after the last slash. "/home/u.d/memo" therefore has none,
// its dot being the folder's, and "/a/b.tar.gz" loses only ".gz". In "/a/.profile" the whole name
// is extension, so changing it leaves "/a/.bak". Where there is no extension the new one is
// appended, even to a bare folder or an empty path.
INSTANTIATE_TEST_SUITE_P(Table, PathsTest, testing::Values(
    PathCase{"/home/u/memo.txt", "memo.txt", "/home/u/", ".txt", "/home/u/memo.bak"},
    PathCase{"memo.txt", "memo.txt", "", ".txt", "memo.bak"},
    PathCase{"/home/u/memo", "memo", "/home/u/", "", "/home/u/memo.bak"},
    PathCase{"/home/u.d/memo", "memo", "/home/u.d/", "", "/home/u.d/memo.bak"},
    PathCase{"/a/b.tar.gz", "b.tar.gz", "/a/", ".gz", "/a/b.tar.bak"},
    PathCase{"/a/.profile", ".profile", "/a/", ".profile", "/a/.bak"},
    PathCase{"/a/name.", "name.", "/a/", ".", "/a/name.bak"},
    PathCase{"/a/dir/", "", "/a/dir/", "", "/a/dir/.bak"},
    PathCase{"/", "", "/", "", "/.bak"},
    PathCase{"", "", "", "", ".bak"},
    PathCase{"/日本/辞書.txt", "辞書.txt", "/日本/", ".txt", "/日本/辞書.bak"}));

// The dot goes along with the extension: "/a/b.txt" becomes "/a/b", without a trailing dot. A path
// that has no extension comes back as it was.
TEST(PathsTest, ChangeFileExtToEmptyRemovesTheExtension)
{
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/b.txt"), QString()), QStringLiteral("/a/b"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/b"), QString()), QStringLiteral("/a/b"));
}

TEST(PathsTest, WithExtensionAddsTheExtensionOnlyWhereTheNameLacksIt)
{
    struct Case {
        const char *path, *extension, *patterns, *expected;
    };
    // The comparison ignores case, so "MEMO.Txt" already has ".txt". Patterns name further endings
    // that are accepted as they are: with ".html" and "*.html;*.htm;*.shtml", "x.htm" stays while
    // "x.txt" becomes "x.txt.html". An empty extension adds nothing.
    const Case cases[] = {
        {"/d/memo", ".txt", "", "/d/memo.txt"},
        {"/d/memo.txt", ".txt", "", "/d/memo.txt"},
        {"/d/MEMO.Txt", ".txt", "", "/d/MEMO.Txt"},
        {"/d/memo.txt.bak", ".txt", "", "/d/memo.txt.bak.txt"},
        {"/d/.txt", ".txt", "", "/d/.txt.txt"},           // a name that is only the extension
        {"/d.txt/memo", ".txt", "", "/d.txt/memo.txt"},   // the folder's name does not count
        {"/d/x.htm", ".html", "*.html;*.htm;*.shtml", "/d/x.htm"},
        {"/d/x.shtml", ".html", "*.html;*.htm;*.shtml", "/d/x.shtml"},
        {"/d/x.txt", ".html", "*.html;*.htm;*.shtml", "/d/x.txt.html"},
        {"/d/x", "", "*.*", "/d/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension), QString::fromUtf8(c.patterns)),
                  QString::fromUtf8(c.expected))
            << c.path << " " << c.extension;
}

// A path that already ends in a slash is unchanged, the root included. An empty path gets the
// slash too and so turns into the root, which matters to a caller that means the current folder by
// an empty one.
TEST(PathsTest, IncludeTrailingPathDelimiterAddsExactlyOne)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QString()), QStringLiteral("/"));
}

TEST(PathsTest, ProgramFolderIsTheExecutablesFolderUnlessOverridden)
{
    // applicationDirPath() needs an application object.
    int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they are declared before app and
    // outlive it.
    char arg0[] = "kuvo_core_tests";
    char *argv[] = {arg0, nullptr};
    // Qt allows one application object at a time. The optional stays empty if one already exists,
    // and otherwise destroys the new one when the test ends.
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);

    // On Linux this link leads to the running executable; resolving it gives the expected folder
    // without asking programFolder().
    const QString exeFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    ASSERT_FALSE(exeFolder.isEmpty());
    EXPECT_EQ(programFolder(), exeFolder);

    setProgramFolder(QStringLiteral("/tmp/kuvo-program"));
    EXPECT_EQ(programFolder(), QStringLiteral("/tmp/kuvo-program"));

    // An empty folder drops the override and brings back the executable's folder. The settings
    // tests below end with the same call, so that no temporary folder stays set for the tests
    // after them.
    setProgramFolder(QString());
    EXPECT_EQ(programFolder(), exeFolder);
}

TEST(PathsTest, SettingsStayBesideTheProgramOnlyWhereTheyCanBeKeptThere)
{
    // One row of facts and the folder they must lead to. installed comes last with a default, so
    // that only the rows about an installed program need to name it.
    struct Case {
        const char *what;
        bool writable, hasSettings;
        const char *configHome;
        const char *expected;
        bool installed = false;
    };
    // An installed program uses the config folder whatever its own folder allows or holds. Any
    // other stays in its own folder if that is writable or already has a SET.INI. Failing both,
    // "/kuvo" is added to XDG_CONFIG_HOME when that is absolute: "/home/u/.cfg" gives
    // "/home/u/.cfg/kuvo", while "" and the relative "cfg" both fall back to
    // "/home/u/.config/kuvo".
    const Case cases[] = {
        {"a writable program folder", true, false, "/home/u/.cfg", "/opt/kuvo/bin"},
        {"a writable folder holding SET.INI", true, true, "", "/opt/kuvo/bin"},
        {"a read-only folder holding SET.INI", false, true, "/home/u/.cfg", "/opt/kuvo/bin"},
        {"a read-only folder without SET.INI", false, false, "/home/u/.cfg", "/home/u/.cfg/kuvo"},
        {"no XDG_CONFIG_HOME", false, false, "", "/home/u/.config/kuvo"},
        {"a relative XDG_CONFIG_HOME is ignored", false, false, "cfg", "/home/u/.config/kuvo"},
        {"installed in a writable prefix (~/.local)", true, false, "", "/home/u/.config/kuvo", true},
        {"installed, its folder holding a SET.INI", true, true, "/home/u/.cfg", "/home/u/.cfg/kuvo", true},
        {"installed in a read-only prefix", false, false, "", "/home/u/.config/kuvo", true},
    };
    for (const Case &c : cases) {
        // The facts are passed in by hand, so the choice is tested without real folders,
        // permissions or environment variables.
        const SettingsFolderFacts facts{QStringLiteral("/opt/kuvo/bin"), c.writable, c.hasSettings,
                                        QString::fromUtf8(c.configHome), QStringLiteral("/home/u"), c.installed};
        EXPECT_EQ(chooseSettingsFolder(facts), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(PathsTest, SettingsFolderLooksAtTheRealProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setProgramFolder(dir.path());
    EXPECT_EQ(settingsFolder(), dir.path()); // writable

    // Root may write anywhere, so the read-only case is checked as an
    // ordinary user only.
    if (::geteuid() != 0) {
        QTemporaryDir config;
        // Read and search permission remain, so the folder can still be looked into; only writing
        // in it is refused. It holds no SET.INI, so the settings have to go elsewhere.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        EXPECT_EQ(settingsFolder(), config.path() + QStringLiteral("/kuvo"));
        EXPECT_TRUE(QFileInfo(config.path() + QStringLiteral("/kuvo")).isDir()); // made for the first write
        qunsetenv("XDG_CONFIG_HOME");
        // Removing entries from a folder needs write permission on it, so that is given back
        // before QTemporaryDir cleans up.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    setProgramFolder(QString());
}

TEST(PathsTest, AnInstalledProgramKeepsItsSettingsInTheConfigFolderThoughItsOwnIsWritable)
{
    // What `cmake --install --prefix ~/.local` lays out.
    QTemporaryDir prefix, config;
    ASSERT_TRUE(prefix.isValid() && config.isValid());
    // The program goes in bin, and the desktop entry later goes in share/applications beside it,
    // both under the same prefix.
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    setProgramFolder(bin);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // XDG_CONFIG_HOME is already set here, yet the writable program folder wins. Only the desktop
    // entry changes between this call and the next one, so it alone accounts for the different
    // answer.
    EXPECT_EQ(settingsFolder(), bin) << "no desktop entry beside it: a folder like any other";
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
    // The entry is left empty: that it exists is enough to mark the program as installed.
    QFile entry(prefix.filePath(QStringLiteral("share/applications/kuvo.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_EQ(settingsFolder(), config.path() + QStringLiteral("/kuvo"));
    qunsetenv("XDG_CONFIG_HOME");
    setProgramFolder(QString());
}

// Settings an earlier version kept beside the installed program are not
// left behind: they are copied once, and never over settings already there.
TEST(PathsTest, AnInstalledProgramBringsAlongTheSettingsItsFolderStillHolds)
{
    QTemporaryDir prefix, config;
    ASSERT_TRUE(prefix.isValid() && config.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
    // True only when each byte was taken. The file is closed as the lambda returns, so the content
    // is on disk before settingsFolder() looks for it.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The marker keeps a file that cannot be opened apart from one that is empty.
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    ASSERT_TRUE(write(prefix.filePath(QStringLiteral("share/applications/kuvo.desktop")), {}));
    ASSERT_TRUE(write(bin + QStringLiteral("/SET.INI"), "[WINDOW]\r\nTOOLBAR[1]=FALSE\r\n"));
    ASSERT_TRUE(write(bin + QStringLiteral("/jisho.txt"), "word\r\n"));
    setProgramFolder(bin);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString folder = config.path() + QStringLiteral("/kuvo");
    // Asking for the folder is also what copies the files, so this call must come before the reads
    // below.
    EXPECT_EQ(settingsFolder(), folder);
    EXPECT_EQ(read(folder + QStringLiteral("/SET.INI")), "[WINDOW]\r\nTOOLBAR[1]=FALSE\r\n");
    EXPECT_EQ(read(folder + QStringLiteral("/jisho.txt")), "word\r\n");
    EXPECT_TRUE(QFileInfo::exists(bin + QStringLiteral("/SET.INI"))) << "the old file stays";
    // Settings written since are theirs: an old file never comes over them.
    ASSERT_TRUE(write(folder + QStringLiteral("/SET.INI"), "[WINDOW]\r\n"));
    // The config folder now has SET.INI but no jisho.txt, while bin still holds both. A copy
    // decided file by file would bring jisho.txt back; the next call must not, or a file the user
    // removed would return at each start.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/jisho.txt")));
    EXPECT_EQ(settingsFolder(), folder);
    EXPECT_EQ(read(folder + QStringLiteral("/SET.INI")), "[WINDOW]\r\n");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/jisho.txt")));
    qunsetenv("XDG_CONFIG_HOME");
    setProgramFolder(QString());
}

// What the program keeps for the user alone goes only into a folder that is
// theirs alone; each row prepares one kind of folder or file.
enum class Made { Missing, Private, ReadableByOthers, WritableByOthers, Link, NotAFolder, OthersPrivate, OthersOpen };

// One row for either suite, folders or files. problem is only a part of the message, so the tests
// search for it and look for the path separately.
struct PrivateCase {
    const char *what;
    Made made;
    const char *problem; // in the refusal; nullptr: accepted, and 0700 after
};

// Serves both the folder suite and the file suite. A test calls make() to prepare its row, then
// must check IsSkipped() before going on.
class PrivateFolderTest : public testing::TestWithParam<PrivateCase> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The permission bits without the file type. lstat looks at a link itself rather than its
    // target, and 0 stands for a path that cannot be examined, so a missing folder never passes
    // for 0700.
    static unsigned modeOf(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Another user's number, where this run may give a file away (as root,
    // which the tests run as in CI); none otherwise.
    static std::optional<uid_t> anotherUser()
    {
        // An account numbered 0 would be root itself and so no other user for a test run as root.
        const struct passwd *nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || !nobody || nobody->pw_uid == 0)
            return std::nullopt;
        return nobody->pw_uid;
    }
    // Makes path as the row says (a folder, or a file when file is set).
    void make(const QString &path, Made made, bool file)
    {
        const QByteArray native = QFile::encodeName(path);
        // The mode is set by chmod afterwards because the umask cuts down the one given at
        // creation: under 022, asking mkdir for 0777 would give 0755 and the row would test
        // something else.
        const auto create = [&](mode_t mode) {
            if (file) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            } else {
                ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
            }
            ASSERT_EQ(::chmod(native.constData(), mode), 0);
        };
        const mode_t own = file ? 0600 : 0700;
        switch (made) {
        case Made::Missing: break;
        case Made::Private: create(own); break;
        case Made::ReadableByOthers: create(file ? 0644 : 0755); break;
        case Made::WritableByOthers: create(file ? 0666 : 0777); break;
        // The target is private in itself, so a refusal can only be due to the link.
        case Made::Link: {
            const QString target = dir_.filePath(QStringLiteral("target"));
            make(target, Made::Private, file);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), native.constData()), 0);
            break;
        }
        case Made::NotAFolder: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            break;
        }
        case Made::OthersPrivate:
        case Made::OthersOpen: {
            // A skip here leaves only make(), not the test that called it, which is why the tests
            // ask IsSkipped() next.
            const std::optional<uid_t> other = anotherUser();
            if (!other)
                GTEST_SKIP() << "giving a file to another user needs root";
            create(made == Made::OthersOpen ? (file ? 0666 : 0777) : own);
            // Only the owner changes; gid_t(-1) tells chown to leave the group alone.
            ASSERT_EQ(::chown(native.constData(), *other, gid_t(-1)), 0);
            break;
        }
        }
    }

    QTemporaryDir dir_;
};

TEST_P(PrivateFolderTest, AFolderIsUsedOnlyWhenItIsTheUsersAlone)
{
    const PrivateCase &c = GetParam();
    SCOPED_TRACE(c.what);
    // The missing folder lies three levels deep, so that the modes of the parents made on the way
    // can be checked as well.
    const QString path = dir_.filePath(c.made == Made::Missing ? QStringLiteral("state/kuvo/recovery")
                                                                : QStringLiteral("recovery"));
    make(path, c.made, false);
    if (IsSkipped())
        return;
    // Taken before the call, to show that a refusal changes nothing. For the link row this is the
    // mode of the link.
    const unsigned before = modeOf(path);
    const QString problem = ensurePrivateFolder(path);
    if (!c.problem) {
        EXPECT_EQ(problem, QString());
        EXPECT_EQ(modeOf(path), 0700u) << "a folder of the user's alone";
        if (c.made == Made::Missing) {
            EXPECT_EQ(modeOf(dir_.filePath(QStringLiteral("state"))), 0700u) << "made above it too";
            EXPECT_EQ(modeOf(dir_.filePath(QStringLiteral("state/kuvo"))), 0700u);
        }
    } else {
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(path)) << "the refusal names the folder: " << problem.toStdString();
        EXPECT_EQ(modeOf(path), before) << "a folder refused is left as it was";
        // QTemporaryDir makes its folder for the owner only, so the first of the list passes and
        // the message must be the one for path.
        EXPECT_EQ(ensurePrivateFolders({dir_.path(), path}), problem) << "the first refused one of a list";
    }
}

// A folder others can only read is tightened to 0700 and accepted, but one they can write to is
// refused. The owner rows expect the name "nobody", the account anotherUser() picks. Test names
// are built from the row index because googletest does not accept spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(Table, PrivateFolderTest, testing::Values(
    PrivateCase{"missing: made, with the folders above it", Made::Missing, nullptr},
    PrivateCase{"the user's, 0700", Made::Private, nullptr},
    PrivateCase{"the user's, 0755: made private", Made::ReadableByOthers, nullptr},
    PrivateCase{"the user's, 0777", Made::WritableByOthers, "他のユーザーも書き込めます"},
    PrivateCase{"a link to a private folder", Made::Link, "シンボリックリンク"},
    PrivateCase{"a file", Made::NotAFolder, "フォルダーではありません"},
    PrivateCase{"another user's, 0700", Made::OthersPrivate, "他のユーザー (nobody) のもの"},
    PrivateCase{"another user's, 0777", Made::OthersOpen, "他のユーザー (nobody) のもの"}),
    [](const testing::TestParamInfo<PrivateCase> &info) { return "Row" + std::to_string(info.index); });

using PrivateFileTest = PrivateFolderTest;

// PrivateFileTest is another name for the same fixture class, but googletest matches tables to
// tests by the name written here, so this test gets only the file rows.
TEST_P(PrivateFileTest, AFileFoundThereIsTrustedOnlyWhenItIsTheUsersAlone)
{
    const PrivateCase &c = GetParam();
    SCOPED_TRACE(c.what);
    const QString path = dir_.filePath(QStringLiteral("copy"));
    make(path, c.made, true);
    if (IsSkipped())
        return;
    const QString problem = privateFileProblem(path);
    if (!c.problem) {
        EXPECT_EQ(problem, QString());
    } else {
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
    }
}

// Files are judged more strictly than folders: 0644 is refused, where a 0755 folder was made
// private and used. A missing file is a problem too, as nothing is created for it.
INSTANTIATE_TEST_SUITE_P(Table, PrivateFileTest, testing::Values(
    PrivateCase{"the user's, 0600", Made::Private, nullptr},
    PrivateCase{"the user's, 0644", Made::ReadableByOthers, "他のユーザーも読み書きできます"},
    PrivateCase{"the user's, 0666", Made::WritableByOthers, "他のユーザーも読み書きできます"},
    PrivateCase{"a link to a private file", Made::Link, "シンボリックリンク"},
    PrivateCase{"missing", Made::Missing, "調べられません"},
    PrivateCase{"another user's, 0600", Made::OthersPrivate, "他のユーザー (nobody) のファイル"}),
    [](const testing::TestParamInfo<PrivateCase> &info) { return "Row" + std::to_string(info.index); });

} // namespace
} // namespace kuvo
