/*
 * Checks the settings functions against a real SET.INI inside a temporary folder. The fixture
 * installs that folder as the program folder before each test and clears it afterwards, so a test
 * may point it elsewhere without putting it back. Tests compare values read through the settings
 * functions, and in places the file itself, so spelling, order, encoding and line ends are covered
 * as well as the values.
 */
#include "settings/settings.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/platform/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

using test::readBytes;
using test::writeBytes;

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp() and keeps the test body from running, so no test
        // works on an unusable folder.
        ASSERT_TRUE(dir.isValid());
        setProgramFolder(dir.path());
    }
    void TearDown() override { setProgramFolder(QString()); }
    QString iniPath() const { return dir.filePath(u("SET.INI")); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, PathIsSetIniInTheProgramFolder)
{
    EXPECT_EQ(SettingsPath(), dir.path() + u("/SET.INI"));
    // A trailing slash on the folder must not end up doubled in the path.
    setProgramFolder(dir.path() + u("/"));
    EXPECT_EQ(SettingsPath(), dir.path() + u("/SET.INI"));
}

TEST_F(SettingsTest, MissingFileReadsAs100AndStaysMissing)
{
    EXPECT_EQ(ReadSettingText(u("JISHO FILE"), u("URL")), u("100"));
    EXPECT_EQ(ReadSettingInteger(u("WINDOW STATE"), u("LEFT")), 100);
    // An empty default still counts as given: the answer is "" and not 100.
    EXPECT_EQ(ReadSettingText(u("Wall"), u("URL"), u("")), u(""));
    EXPECT_EQ(ReadSettingInteger(u("WINDOW STATE"), u("LEFT"), 7), 7);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsTest, WritesGoToTheFileAndAreReadBack)
{
    WriteSetting(u("WINDOW STATE"), u("LEFT"), u("12"));
    WriteSetting(u("JISHO FILE"), u("URL"), u("/home/日本/辞書.txt"));
    WriteSetting(u("Wall"), u("URL"), u(""));
    // Same section and key as the first write, in other letter case: it must replace 12 in place
    // and keep the first spelling, hence the single LEFT=-30 below.
    WriteSetting(u("window state"), u("left"), u("-30"));

    EXPECT_EQ(ReadSettingInteger(u("WINDOW STATE"), u("LEFT")), -30);
    EXPECT_EQ(ReadSettingText(u("JISHO FILE"), u("URL")), u("/home/日本/辞書.txt"));
    // A key stored with an empty value reads as empty; only an absent one, like the next, reads as
    // 100.
    EXPECT_EQ(ReadSettingText(u("Wall"), u("URL")), u(""));
    EXPECT_EQ(ReadSettingInteger(u("WINDOW"), u("JISHO")), 100);
    EXPECT_EQ(readBytes(iniPath()),
              QByteArray("[WINDOW STATE]\r\nLEFT=-30\r\n[JISHO FILE]\r\nURL=/home/\x93\xFA\x96\x7B/"
                         "\x8E\xAB\x8F\x91.txt\r\n[Wall]\r\nURL=\r\n"));
}

TEST_F(SettingsTest, NothingIsCached)
{
    WriteSetting(u("WINDOW"), u("JISHO"), u("TRUE"));
    // Changes the file behind the settings functions; a value remembered from the write would
    // still read TRUE.
    ASSERT_TRUE(writeBytes(iniPath(), "[WINDOW]\r\nJISHO=FALSE\r\n"));
    EXPECT_EQ(ReadSettingText(u("WINDOW"), u("JISHO")), u("FALSE"));

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    setProgramFolder(other.path());
    EXPECT_EQ(ReadSettingText(u("WINDOW"), u("JISHO")), u("100"));
}

TEST_F(SettingsTest, RefusedWriteReportsTheSettingsPath)
{
    // No program folder to write in, and a configuration folder that cannot
    // be made (a file stands where it would go).
    setProgramFolder(dir.filePath(u("missing")));
    ASSERT_TRUE(writeBytes(dir.filePath(u("config")), "a file"));
    qputenv("XDG_CONFIG_HOME", dir.filePath(u("config")).toUtf8());
    try {
        WriteSetting(u("WINDOW"), u("JISHO"), u("TRUE"));
        // Unlike FAIL(), this does not return, so the environment variable is still unset below.
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message().toStdString(), (dir.filePath(u("config/kuvo/SET.INI")) + u(" に書き込めません (フォルダー %1 がありません)")
                                                            .arg(dir.filePath(u("config/kuvo"))))
                                               .toStdString());
    }
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace kuvo
