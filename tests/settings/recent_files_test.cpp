/*
 * Exercises the list of recently opened files, first the plain rule that puts a name into a list,
 * then the kept list through RememberRecentFile, ForgetRecentFile and RecentFiles. Each test has a
 * temporary folder that is both the program folder, where SET.INI goes, and the parent of
 * XDG_DATA_HOME, so neither store is the user's own. RecentFiles shows the two stores as one list;
 * reading the bytes of SET.INI shows which names that file took.
 */
#include "settings/recent_files.h"

#include "platform/native_path.h"
#include "platform/paths.h"
#include "tests/platform/test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

class RecentFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramFolder(dir.path());
        // The desktop's list of the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    }
    void TearDown() override
    {
        // The environment and the program folder belong to the whole process, so both are put back
        // before the temporary folder goes away with the fixture.
        qunsetenv("XDG_DATA_HOME");
        setProgramFolder(QString());
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(RecentFilesTest, NewestFirstOnceEachAndTenAtMost)
{
    ASSERT_TRUE(test::writeBytes(path("a.txt"), "a"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    struct Case {
        const char *what;
        QStringList before;
        QString added;
        QStringList after;
    };
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("/f%1").arg(i);
    // In the spelling case the added text wins over the one already listed. In the last case /f0
    // to /f9 go in, and /new followed by /f0 to /f8 comes out.
    const Case cases[] = {
        {"into an empty list", {}, "/x", {"/x"}},
        {"to the front", {"/x", "/y"}, "/z", {"/z", "/x", "/y"}},
        {"moved up, not doubled", {"/x", "/y", "/z"}, "/z", {"/z", "/x", "/y"}},
        {"another spelling of the same file", {path("a.txt")}, path("sub/../a.txt"), {path("sub/../a.txt")}},
        {"the eleventh falls off", eleven.mid(0, 10), "/new", QStringList{"/new"} + eleven.mid(0, 9)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithRecentFile(c.before, c.added), c.after) << c.what;
}

TEST_F(RecentFilesTest, KeptInTheSettingsFileAndForgottenOnRequest)
{
    EXPECT_TRUE(RecentFiles().isEmpty());
    for (const char *name : {"1.txt", "日本語.txt", "3.txt"})
        RememberRecentFile(path(name));
    EXPECT_EQ(RecentFiles(), QStringList({path("3.txt"), path("日本語.txt"), path("1.txt")}));
    // Names Shift-JIS cannot hold would come back from SET.INI as other
    // names: only the desktop's list keeps them.
    RememberRecentFile(path("emoji😀.txt"));
    // A line break would cut the value short in SET.INI, where an entry is one line.
    RememberRecentFile(path("line\nbreak.txt"));
    EXPECT_EQ(RecentFiles().size(), 5);
    ForgetRecentFile(path("emoji😀.txt"));
    ForgetRecentFile(path("line\nbreak.txt"));
    ForgetRecentFile(path("日本語.txt"));
    EXPECT_EQ(RecentFiles(), QStringList({path("3.txt"), path("1.txt")}));
    const QByteArray ini = test::readBytes(dir.filePath(QStringLiteral("SET.INI")));
    EXPECT_TRUE(ini.contains("[RECENT FILES]\r\nFILE1=" + QFile::encodeName(path("3.txt")))) << ini.constData();
    EXPECT_FALSE(ini.contains("emoji")) << ini.constData();
}

// A name in bytes that are not UTF-8 is kept in neither list: each would
// give it back with U+FFFD or '?' for those bytes, naming another file.
TEST_F(RecentFilesTest, ANameThatIsNotUtf8IsLeftOut)
{
    RememberRecentFile(path("1.txt"));
    // The byte 0x82 cannot begin a UTF-8 character, so this name does not decode.
    const QString sjisName = pathFromNative(QFile::encodeName(dir.path()) + "/\x82\xA0.txt");
    RememberRecentFile(sjisName);
    EXPECT_EQ(RecentFiles(), QStringList{path("1.txt")});
    const QByteArray ini = test::readBytes(dir.filePath(QStringLiteral("SET.INI")));
    EXPECT_TRUE(ini.contains("FILE1=" + QFile::encodeName(path("1.txt")) + "\r\n")) << ini.constData();
    // An emptied FILE2 key may be present; only a path after it, beginning with a slash, would
    // mean the name was kept.
    EXPECT_FALSE(ini.contains("FILE2=/")) << ini.constData();
}

TEST_F(RecentFilesTest, AnUnwritableSettingsFileDoesNotStopTheCaller)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("SET.INI"))); // a folder where the file would go
    EXPECT_NO_THROW(RememberRecentFile(path("a.txt")));
    EXPECT_EQ(RecentFiles(), QStringList({path("a.txt")})) << "the desktop's list still has it";
}

} // namespace
} // namespace kuvo
