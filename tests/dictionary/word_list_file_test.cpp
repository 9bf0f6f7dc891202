/*
 * Pins down how word-list bytes become entries and how entries become bytes again, first in memory
 * and then through real files. Table cases feed ParseWordList and FormatWordList; ReadWordList is
 * checked both for the offset where reading fell short and for giving the same entries as
 * ParseWordList. The file tests share a fixture with a temporary folder of their own, so a test
 * writes its input before it reads or saves. Failures are matched by exception type and by the
 * full message.
 */
#include "dictionary/word_list_file.h"

#include "platform/errors.h"
#include "tests/platform/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

using test::folderEntries;
using test::readBytes;
using test::writeBytes;

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

struct ParseCase {
    QByteArray bytes;
    QStringList entries;
};

class ParseWordListTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseWordListTest, SplitsAtEveryLineBreak)
{
    EXPECT_EQ(ParseWordList(GetParam().bytes), GetParam().entries);
}

// A QByteArray made from a bare literal stops at the first NUL, so the cases with bytes behind a
// NUL must pass their length: "a\r\nb\0c\r\nd\r\n" is 11 bytes.
QByteArray bytes(const char *data, qsizetype size) { return QByteArray(data, size); }

// In the last row both ソ (83 5C) and 表 (95 5C) have the ASCII backslash as second byte, so code
// that takes single bytes for characters fails there.
INSTANTIATE_TEST_SUITE_P(Table, ParseWordListTest, testing::Values(
    ParseCase{"a\r\nb\r\n", {u("a"), u("b")}},
    ParseCase{"a\nb\n", {u("a"), u("b")}},
    ParseCase{"a\rb\r", {u("a"), u("b")}},
    ParseCase{"a\r\nb", {u("a"), u("b")}},                      // last line without a break
    ParseCase{"a\n\rb", {u("a"), u(""), u("b")}},               // LF CR is two breaks
    ParseCase{"a\r\r\nb", {u("a"), u(""), u("b")}},
    ParseCase{"a\n\nb", {u("a"), u(""), u("b")}},
    ParseCase{"a\r\n\r\nb\r\n", {u("a"), u(""), u("b")}},       // blank line
    ParseCase{"a\r\n\r\n", {u("a"), u("")}},                    // one trailing break adds nothing
    ParseCase{"", {}},
    ParseCase{"\r\n", {u("")}},
    ParseCase{"\r", {u("")}},
    ParseCase{"\n\r", {u(""), u("")}},
    ParseCase{"  a \t\r\n", {u("  a \t")}},                     // no trimming
    ParseCase{bytes("a\r\nb\0c\r\nd\r\n", 11), {u("a"), u("b")}}, // NUL ends the text
    ParseCase{bytes("\0a\r\n", 4), {}},
    ParseCase{bytes("a\r\n\0b", 5), {u("a")}},
    ParseCase{"\x93\xFA\x96\x7B\r\n\x83\x5C\x95\x5C\r\n", {u("日本"), u("ソ表")}}));

struct FormatCase {
    QStringList entries;
    QByteArray bytes;
};

class FormatWordListTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatWordListTest, CrLfAfterEveryEntry)
{
    EXPECT_EQ(FormatWordList(GetParam().entries), GetParam().bytes);
}

// The emoji is two UTF-16 units but one character, and one question mark is expected for it.
INSTANTIATE_TEST_SUITE_P(Table, FormatWordListTest, testing::Values(
    FormatCase{{}, ""},
    FormatCase{{u("")}, "\r\n"},
    FormatCase{{u("a"), u(""), u("b")}, "a\r\n\r\nb\r\n"},
    FormatCase{{u("日本"), u("ソ表")}, "\x93\xFA\x96\x7B\r\n\x83\x5C\x95\x5C\r\n"},
    FormatCase{{u("a😀b")}, "a?b\r\n"}));

class WordListFileTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(u(name)); }
    // Deleted with its contents when the fixture goes, so no test sees another's files.
    QTemporaryDir dir;
};

TEST(ReadWordList, SaysWhereTheReadingFellShort)
{
    struct Case {
        QByteArray bytes;
        // Byte offset of the first shortfall, or -1 when the whole input was read.
        qsizetype damagedAt;
    };
    const Case cases[] = {
        {QByteArray("a\r\nb\r\n"), -1},
        {QByteArray(), -1},
        {QByteArray("a\r\n\x93\xfa\x96\x7b\r\n"), -1}, // 日本
        {QByteArray("a\r\n\0b", 5), 3},                     // a NUL ends the reading
        {QByteArray("ab\x85\x40\r\n"), 2},                  // no character at 8540
        {QByteArray("ab\x93"), 2},                             // half a character at the end
        {QByteArray("a\0\x85\x40", 4), 1},                   // what follows a NUL is not read
        {QByteArray("\x85\x40\0", 3), 0},                    // the first shortfall counts
    };
    for (const Case &c : cases) {
        const WordListRead read = ReadWordList(c.bytes);
        // Printed as hex because some inputs hold NULs or broken characters.
        EXPECT_EQ(read.damagedAt, c.damagedAt) << c.bytes.toHex().toStdString();
        EXPECT_EQ(read.entries, ParseWordList(c.bytes)) << c.bytes.toHex().toStdString();
    }
}

TEST_F(WordListFileTest, CrLfLfAndCrFilesLoadTheSameAndSaveAsCrLf)
{
    // The third content lacks a break after its last line; saving adds one, so the three files end
    // up identical.
    const QStringList expected{u("日本"), u(""), u("last")};
    for (const QByteArray &content : {QByteArray("\x93\xFA\x96\x7B\r\n\r\nlast\r\n"),
                                      QByteArray("\x93\xFA\x96\x7B\n\nlast\n"),
                                      QByteArray("\x93\xFA\x96\x7B\r\rlast")}) {
        ASSERT_TRUE(writeBytes(path("jisho.txt"), content));
        const QStringList entries = ReadWordListFile(path("jisho.txt")).entries;
        EXPECT_EQ(entries, expected);
        SaveWordList(path("jisho.txt"), entries);
        EXPECT_EQ(readBytes(path("jisho.txt")), QByteArray("\x93\xFA\x96\x7B\r\n\r\nlast\r\n"));
    }
}

TEST_F(WordListFileTest, SaveReplacesTheFile)
{
    ASSERT_TRUE(writeBytes(path("jisho.txt"), "old one\r\nold two\r\nold three\r\n"));
    SaveWordList(path("jisho.txt"), {u("new")});
    EXPECT_EQ(readBytes(path("jisho.txt")), QByteArray("new\r\n"));
    // The listing also shows that saving left no helper file beside the target.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{u("jisho.txt")});
}

TEST_F(WordListFileTest, UnopenableFilesThrowTheOpenError)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("folder.txt")));
    // The device is in the table because it yields zeros without end: reading it to its end would
    // hang.
    const std::pair<QString, const char *> cases[] = {
        {path("missing.txt"), "ファイルがありません"},
        {path("folder.txt"), "フォルダーです"},
        {path("missing/x.txt"), "フォルダーがありません"},
        {u("/dev/zero"), "ファイルではありません (デバイスかパイプです)"},
    };
    for (const auto &[target, reason] : cases) {
        SCOPED_TRACE(target.toStdString());
        try {
            ReadWordListFile(target);
            // Not FAIL(), which would return and skip the remaining targets.
            ADD_FAILURE() << "no exception";
        } catch (const EFOpenError &e) {
            // Both values go into one arg() call, so a percent sign in the path is not taken for a
            // placeholder.
            EXPECT_EQ(e.message(), u("ファイル %1 は開けません (%2)").arg(target, u(reason)));
        }
    }
}

TEST_F(WordListFileTest, SaveIntoAMissingFolderThrowsTheCreateError)
{
    const QString target = path("missing/jisho.txt");
    try {
        SaveWordList(target, {u("a")});
        FAIL() << "no exception";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.message(), u("ファイル %1 を作成できません (フォルダー %2 がありません)")
                                   .arg(target, QFileInfo(target).absolutePath()));
    }
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace kuvo
