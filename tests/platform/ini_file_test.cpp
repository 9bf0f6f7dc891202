/*
 * Pins down how IniFile reads and writes an INI file, down to the bytes on disk. The base fixture
 * supplies a temporary folder and one path in it; tests place bytes there with givenFile(), act
 * through IniFile and compare the returned text or onDisk(). Fixtures derived from it run tables
 * for lookup, the length cut, integers and writes. The file holds Shift-JIS while the calls take
 * QString, so sj() or raw escapes stand for file content and u() for arguments. Tests that set a
 * file's time must do so after writing it, as writing changes the time.
 */
#include "platform/ini_file.h"

#include "platform/errors.h"
#include "platform/sjis.h"
#include "tests/platform/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace kuvo {
namespace {

using test::folderEntries;
using test::readBytes;
using test::writeBytes;

QString u(const char *utf8) { return QString::fromUtf8(utf8); }
QByteArray sj(const char *utf8) { return sjis::encode(QString::fromUtf8(utf8)).bytes; }

// Sets the file's modification time, in nanoseconds since the epoch.
void setModified(const QString &path, qint64 ns)
{
    // The first entry is the access time, left alone through UTIME_OMIT. The second is the
    // modification time, split into seconds and the rest: 1500000000 ns becomes {1, 500000000}.
    // The time must not be negative, since the remainder would then be an invalid nanosecond
    // count.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

qint64 modifiedOf(const QString &path)
{
    // Zeroed first, so that a failed stat yields 0 next to the recorded failure instead of stray
    // memory.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The cast comes before the multiplication so that the product is formed in 64 bits whatever
    // the width of time_t.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// gtest builds a new fixture object for each test and each table row, so every case starts with an
// empty folder of its own.
class IniFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString iniPath() const { return dir.filePath(QStringLiteral("SET.INI")); }
    // A failed ASSERT leaves just this helper, not the calling test, which carries on with the
    // failure recorded.
    void givenFile(const QByteArray &bytes) const { ASSERT_TRUE(writeBytes(iniPath(), bytes)); }
    QByteArray onDisk() const { return readBytes(iniPath()); }
    QTemporaryDir dir;
};

// ---- reading ----

struct ReadCase {
    const char *section;
    const char *key;
    const char *expected; // nullptr: the fallback
};

// One file holding the forms a reader must tell apart.
QByteArray readFixture()
{
    // The first match has to win at both levels. Left=5 comes before LEFT=8 in the same section,
    // and the second [WINDOW STATE] offers Left=6 and Extra, neither of which may be returned. The
    // Japanese lines are joined in through sj() because the file is Shift-JIS while this source is
    // UTF-8.
    return QByteArray("Orphan=before any section\r\n"
                      "; comment\r\n"
                      "[WINDOW STATE]\r\n"
                      ";Commented=9\r\n"
                      "Left=5\r\n"
                      "  TOP  =  7 \t\r\n"
                      "LEFT=8\r\n"
                      "Empty=\r\n"
                      "Blank=   \r\n"
                      "Quoted=\"  a b  \"\r\n"
                      "Single='x'\r\n"
                      "Half=\"x\r\n"
                      "Inner=a\"b\"\r\n"
                      "Twice=a=b\r\n"
                      "junk line\r\n"
                      "=no name\r\n"
                      "\r\n"
                      "  [ Wall ]  trailing\r\n"
                      "URL=C:\\dir\\wall.bmp\r\n"
                      "[WINDOW STATE]\r\n"
                      "Extra=second section of the same name\r\n"
                      "Left=6\r\n"
                      "[")
        + sj("辞書") + "]\r\n" + sj("単語=日本") + "\r\n"
        // Trail bytes that look like '[' (ー 81 5B) and ']' (江 8D 5D) in a
        // section name; keys whose trail bytes are 'A' (ア 83 41) and 'a'
        // (ヂ 83 61) must stay two keys.
        + "[" + sj("ー江") + "]\r\n" + sj("ア=1") + "\r\n" + sj("ヂ=2") + "\r\n";
}

// WithParamInterface adds the table parameter to a fixture that already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class IniReadTest : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeThePrivateProfileFunctions)
{
    givenFile(readFixture());
    const ReadCase &c = GetParam();
    const QString expected = c.expected ? u(c.expected) : QStringLiteral("fallback");
    EXPECT_EQ(IniFile(iniPath()).ReadString(u(c.section), u(c.key), QStringLiteral("fallback")), expected);
}

// An empty expected text means the key was found with no value, which differs from nullptr. Quotes
// go only when the same mark stands at both ends: Quoted keeps its inner spaces, while Half and
// Inner keep their marks. The value starts after the first equals sign, so Twice gives a=b. The
// last row shows that half-width ｱ does not match full-width ア. The array has a name because
// OneReadingAnswersEveryKey walks the same rows.
const ReadCase kReadCases[] = {
    ReadCase{"WINDOW STATE", "Left", "5"},
    ReadCase{"window state", "LEFT", "5"},
    ReadCase{"Window State", "top", "7"},
    ReadCase{" WINDOW STATE ", " Left ", "5"},
    ReadCase{"WINDOW STATE", "Empty", ""},
    ReadCase{"WINDOW STATE", "Blank", ""},
    ReadCase{"WINDOW STATE", "Quoted", "  a b  "},
    ReadCase{"WINDOW STATE", "Single", "x"},
    ReadCase{"WINDOW STATE", "Half", "\"x"},
    ReadCase{"WINDOW STATE", "Inner", "a\"b\""},
    ReadCase{"WINDOW STATE", "Twice", "a=b"},
    ReadCase{"WINDOW STATE", ";Commented", nullptr},
    ReadCase{"WINDOW STATE", "Commented", nullptr},
    ReadCase{"WINDOW STATE", "junk line", nullptr},
    ReadCase{"WINDOW STATE", "", nullptr},
    ReadCase{"WINDOW STATE", "Extra", nullptr},
    ReadCase{"WINDOW STATE", "URL", nullptr},
    ReadCase{"WINDOW STATE", "Orphan", nullptr},
    ReadCase{"", "Orphan", nullptr},
    ReadCase{"wall", "url", "C:\\dir\\wall.bmp"},
    ReadCase{"Missing", "Left", nullptr},
    ReadCase{"辞書", "単語", "日本"},
    ReadCase{"ー江", "ア", "1"},
    ReadCase{"ー江", "ヂ", "2"},
    ReadCase{"ー江", "ｱ", nullptr}};

INSTANTIATE_TEST_SUITE_P(Table, IniReadTest, testing::ValuesIn(kReadCases));

// One reading of the file answers every key, asked in any order and again.
TEST_F(IniFileTest, OneReadingAnswersEveryKey)
{
    givenFile(readFixture());
    setModified(iniPath(), modifiedOf(iniPath()) - 60LL * 1000000000); // trusted: not just written
    const IniFile ini(iniPath());
    // The second round repeats all the questions, to show that answering a key neither uses up nor
    // changes what was read.
    for (int round = 0; round < 2; ++round) {
        for (const ReadCase &c : kReadCases) {
            SCOPED_TRACE(testing::Message() << c.section << " / " << c.key << " round " << round);
            EXPECT_EQ(ini.ReadString(u(c.section), u(c.key), u("fallback")), c.expected ? u(c.expected) : u("fallback"));
        }
    }
}

TEST_F(IniFileTest, MissingFileGivesTheFallbacksAndIsNotCreated)
{
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.ReadString(u("S"), u("K"), u("100")), u("100"));
    EXPECT_EQ(ini.ReadInteger(u("S"), u("K"), 100), 100);
    // Checked after the reads, so a read that created the file would be noticed.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(IniFileTest, UnreadablePathsGiveTheFallbacks)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    // These paths exist but are not regular files. Both devices supply zero bytes without end, so
    // a reader that looked for the end of the file would hang instead of giving the fallback.
    for (const QString &path : {dir.filePath(u("folder.ini")), u("/dev/zero"), u("/dev/full")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(IniFile(path).ReadString(u("S"), u("K"), u("100")), u("100"));
        EXPECT_EQ(IniFile(path).ReadInteger(u("S"), u("K"), 42), 42);
    }
}

// A file read for many keys is read once; any change to it is seen.
TEST_F(IniFileTest, ReadsAreServedFromOneReadingWhileTheFileStaysTheSame)
{
    const IniFile ini(iniPath());
    const qint64 minute = 60LL * 1000000000;
    // Ten minutes before the folder's own recent time, so the reading is old enough to be trusted.
    // The later step to old + minute still lies nine minutes back.
    const qint64 old = modifiedOf(dir.path()) - 10 * minute;

    givenFile("[A]\r\nK=one\r\n");
    setModified(iniPath(), old);
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("one"));

    // The same size, time and inode: taken for the same file, so not read.
    givenFile("[A]\r\nK=two\r\n");
    // Writing moved the time, so it is put back. With one and two being equally long, nothing the
    // reader compares has changed.
    setModified(iniPath(), old);
    // The outdated answer is the proof: the disk now says two, so one can come only from the
    // earlier reading.
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("one"));
    EXPECT_EQ(ini.ReadString(u("a"), u("k"), u("-")), u("one"));

    // Another time: read again.
    setModified(iniPath(), old + minute);
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("two"));

    // Another size, or another file put in its place.
    givenFile("[A]\r\nK=three\r\n");
    // The time stays at old + minute, leaving the size as the difference: three is two bytes
    // longer than two.
    setModified(iniPath(), old + minute);
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("three"));
    const QString other = dir.filePath(u("other.ini"));
    // The value four! is as long as three, and the time is set equal too, so only the inode
    // differs. The new file is made while the old one still exists; otherwise the file system
    // could hand out the same inode again.
    ASSERT_TRUE(writeBytes(other, "[A]\r\nK=four!\r\n"));
    setModified(other, old + minute);
    ASSERT_TRUE(QFile::remove(iniPath()));
    ASSERT_TRUE(QFile::rename(other, iniPath()));
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("four!"));

    // Gone, and back.
    ASSERT_TRUE(QFile::remove(iniPath()));
    // Once the file is gone the remembered value must not be used, so the fallback appears and not
    // four!.
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("-"));
    givenFile("[A]\r\nK=five\r\n");
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("five"));
}

// A file changed just after it was read can keep the same time on disk (the
// clock the file system stamps with moves in steps): a reading made within a
// step of the file's time (here: a time still to come, as a skewed clock
// leaves it) is not trusted, however alike the file looks.
TEST_F(IniFileTest, AChangeWithinTheClocksStepIsSeen)
{
    const IniFile ini(iniPath());
    // Milliseconds are scaled by 1000000 to nanoseconds, then 30 seconds are added. One fixed
    // value serves both writes, so their times are identical.
    const qint64 soon = QDateTime::currentMSecsSinceEpoch() * 1000000 + 30LL * 1000000000;
    givenFile("[A]\r\nK=one\r\n");
    setModified(iniPath(), soon);
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("one"));

    givenFile("[A]\r\nK=two\r\n");
    setModified(iniPath(), soon);
    // Size and time match the earlier reading just as in the test above, yet the new value is
    // expected. The difference is that the time is not safely in the past.
    EXPECT_EQ(ini.ReadString(u("A"), u("K"), u("-")), u("two"));
}

TEST_F(IniFileTest, LfAndCrLineEndsAndNoFinalBreakAreRead)
{
    // The second and third files stop right after B=2, so the last line must also count when the
    // data ends without a break.
    for (const QByteArray &file : {QByteArray("[S]\nA=1\nB=2\n"), QByteArray("[S]\rA=1\rB=2"),
                                   QByteArray("[S]\r\nA=1\r\nB=2")}) {
        givenFile(file);
        EXPECT_EQ(IniFile(iniPath()).ReadString(u("S"), u("A"), u("-")), u("1"));
        EXPECT_EQ(IniFile(iniPath()).ReadString(u("S"), u("B"), u("-")), u("2"));
    }
}

TEST_F(IniFileTest, ByteOrderMarkDoesNotHideTheFirstSection)
{
    givenFile("\xEF\xBB\xBF[S]\r\nA=1\r\n");
    IniFile ini(iniPath());
    EXPECT_EQ(ini.ReadString(u("S"), u("A"), u("-")), u("1"));
    ini.WriteString(u("S"), u("B"), u("2"));
    // The mark stays in front and B joins the existing section. Were the mark taken as part of the
    // header line, [S] would not be found and a second one would be added.
    EXPECT_EQ(onDisk(), QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\nB=2\r\n"));
}

TEST_F(IniFileTest, SeveralKeysWrittenAtOnceLandAsOneByOne)
{
    const QByteArray start = "[S]\r\nA=1\r\n;note\r\n[T]\r\nX=9\r\n";
    givenFile(start);
    // B is new and follows A; a matches A and replaces its value but keeps the spelling A; C
    // follows B and loses everything from the line break on. The new keys land before ;note
    // because they go after the last key, not at the section's end.
    IniFile(iniPath()).WriteStrings(u("S"), {{u("B"), u("2")}, {u("a"), u("one")}, {u("C"), u("3\nlost")}});
    const QByteArray together = onDisk();
    // The same starting bytes again, so that the two ways of writing can be compared exactly.
    givenFile(start);
    for (const auto &[key, value] : {std::pair{"B", "2"}, std::pair{"a", "one"}, std::pair{"C", "3\nlost"}})
        IniFile(iniPath()).WriteString(u("S"), u(key), u(value));
    EXPECT_EQ(together, onDisk());
    // The comparison above would also pass if both ways were wrong alike, so the result is checked
    // against literal bytes too.
    EXPECT_EQ(together, QByteArray("[S]\r\nA=one\r\nB=2\r\nC=3\r\n;note\r\n[T]\r\nX=9\r\n"));
}

// ---- the 2047-byte cut ----

struct CutCase {
    QString stored;
    QString expected;
};

// The limit counts Shift-JIS bytes, not characters: a Latin letter takes one and a kanji two.
class IniCutTest : public IniFileTest, public testing::WithParamInterface<CutCase> {};

TEST_P(IniCutTest, LongValuesAreCutWithoutSplittingACharacter)
{
    IniFile ini(iniPath());
    ini.WriteString(u("S"), u("K"), GetParam().stored);
    EXPECT_EQ(ini.ReadString(u("S"), u("K"), u("100")), GetParam().expected);
    // The file keeps the whole value; only the read is cut.
    EXPECT_TRUE(onDisk().contains(sjis::encode(GetParam().stored).bytes));
}

// These fillers leave two, one and no bytes free below the limit of 2047.
const QString a2045(2045, u'a');
const QString a2046(2046, u'a');
const QString a2047(2047, u'a');

// In the last row 1100 kanji make 2200 bytes. 1023 of them take 2046, and one more would need
// 2048, so the result ends one byte short of the limit.
INSTANTIATE_TEST_SUITE_P(Table, IniCutTest, testing::Values(
    CutCase{a2047, a2047},
    CutCase{QString(3000, u'a'), a2047},
    CutCase{a2045 + u("日本"), a2045 + u("日")}, // 2047 bytes exactly
    CutCase{a2046 + u("日本"), a2046},           // 日 would straddle the cut
    CutCase{a2046 + u("ｱ日"), a2046 + u("ｱ")},   // half-width katakana is one byte
    CutCase{QString(1100, QChar(0x65E5)), QString(1023, QChar(0x65E5))}));

// ---- ReadInteger ----

struct IntCase {
    const char *stored;
    int expected; // the fallback is -77
};

class IniIntegerTest : public IniFileTest, public testing::WithParamInterface<IntCase> {};

TEST_P(IniIntegerTest, ReadsDecimalAndHexadecimal)
{
    // The bytes go straight into the file and not through WriteString, so spaces and the Shift-JIS
    // digits reach the reader exactly as listed.
    givenFile(QByteArray("[S]\r\nK=") + GetParam().stored + "\r\n");
    EXPECT_EQ(IniFile(iniPath()).ReadInteger(u("S"), u("K"), -77), GetParam().expected);
}

// The whole text must be a number: 12abc gives the fallback, not 12. Hex may fill 32 bits and is
// then taken as signed, so $FFFFFFFF is -1, while $100000000 needs a 33rd bit and is refused.
// Decimal must fit an int, so 2147483648 is refused as well. The lowest int is written as
// -2147483647 - 1 because 2147483648 alone is too large for an int literal.
INSTANTIATE_TEST_SUITE_P(Table, IniIntegerTest, testing::Values(
    IntCase{"50", 50},
    IntCase{"-3", -3},
    IntCase{"+4", 4},
    IntCase{"007", 7},
    IntCase{" 7 ", 7},
    IntCase{"0x1F", 31},
    IntCase{"0X1f", 31},
    IntCase{"0X", -77},
    IntCase{"0x", -77},
    IntCase{"$FF", 255},
    IntCase{"$ff", 255},
    IntCase{"-$10", -16},
    IntCase{"$", -77},
    IntCase{"$FFFFFFFF", -1},
    IntCase{"$100000000", -77},
    IntCase{"abc", -77},
    IntCase{"", -77},
    IntCase{"-", -77},
    IntCase{"1 2", -77},
    IntCase{"12abc", -77},
    IntCase{"1.5", -77},
    IntCase{"\x82\x50\x82\x51", -77}, // full-width digits
    IntCase{"2147483647", 2147483647},
    IntCase{"-2147483648", -2147483647 - 1},
    IntCase{"2147483648", -77},
    IntCase{"99999999999", -77}));

TEST_F(IniFileTest, MissingIntegerKeyGivesTheFallback)
{
    givenFile("[S]\r\nOther=1\r\n");
    // First the section exists without the key, then the section itself is absent; both give the
    // fallback.
    EXPECT_EQ(IniFile(iniPath()).ReadInteger(u("S"), u("K"), 100), 100);
    EXPECT_EQ(IniFile(iniPath()).ReadInteger(u("T"), u("K"), 100), 100);
}

// ---- writing ----

struct WriteCase {
    // Becomes part of the gtest name, so it must be unique in the table and consist of letters and
    // digits.
    const char *name;
    QByteArray before; // empty: no file
    const char *section;
    const char *key;
    const char *value;
    QByteArray after;
};

class IniWriteTest : public IniFileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyWhatItMust)
{
    const WriteCase &c = GetParam();
    if (!c.before.isEmpty())
        givenFile(c.before);
    IniFile(iniPath()).WriteString(u(c.section), u(c.key), u(c.value));
    EXPECT_EQ(onDisk(), c.after);
    // A helper file left behind by the write would show up as a second entry.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("SET.INI")});
}

// Replacing keeps the line up to and including the equals sign, so "Left = 5 " becomes "Left =77".
// A new key goes after the last key of the first matching section, ahead of junk, comments and
// blank lines, or right after the header if there are no keys. Line ends become CRLF throughout,
// even on lines the write does not otherwise touch. A value stops at its first line break, so it
// cannot add a line of its own.
INSTANTIATE_TEST_SUITE_P(Table, IniWriteTest, testing::Values(
    WriteCase{"CreatesTheFile", {}, "WINDOW STATE", "LEFT", "5",
              "[WINDOW STATE]\r\nLEFT=5\r\n"},
    WriteCase{"ReplacesInPlaceKeepingSpelling",
              "[Window State]\r\nLeft = 5 \r\nTop=6\r\n", "WINDOW STATE", "LEFT", "77",
              "[Window State]\r\nLeft =77\r\nTop=6\r\n"},
    WriteCase{"ReplacesOnlyTheFirstOfTwoKeys",
              "[S]\r\nK=1\r\nK=2\r\n", "S", "k", "3", "[S]\r\nK=3\r\nK=2\r\n"},
    WriteCase{"ReplacesWithEmpty", "[S]\r\nK=1\r\n", "S", "K", "", "[S]\r\nK=\r\n"},
    WriteCase{"NewKeyAfterTheLastKeyOfItsSection",
              "; head\r\n[A]\r\nx=1\r\njunk\r\n; note\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
              "; head\r\n[A]\r\nx=1\r\nz=3\r\njunk\r\n; note\r\n\r\n[B]\r\ny=2\r\n"},
    WriteCase{"NewKeyInASectionWithoutKeys", "[A]\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "v",
              "[A]\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
    WriteCase{"NewKeyInTheLastSection", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    WriteCase{"NewKeyGoesToTheFirstOfTwoSections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\nw=0\r\n", "A", "y", "2",
              "[A]\r\nx=1\r\ny=2\r\n[B]\r\n[A]\r\nw=0\r\n"},
    WriteCase{"NewSectionAtTheEnd", "[A]\r\nx=1\r\n\r\n", "New", "k", "v",
              "[A]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
    WriteCase{"NamesAreTrimmed", {}, " S ", " K ", "v", "[S]\r\nK=v\r\n"},
    WriteCase{"CommentedKeyIsNotReplaced", "[S]\r\nA=0\r\n;K=1\r\n", "S", "K", "2",
              "[S]\r\nA=0\r\nK=2\r\n;K=1\r\n"},
    WriteCase{"LineEndsBecomeCrLf", "[A]\nx=1\rz=0", "A", "y", "2", "[A]\r\nx=1\r\nz=0\r\ny=2\r\n"},
    WriteCase{"UnknownLinesKeptByteForByte",
              QByteArray("junk \x80\xFF\t \r\n;\x83\x52\x83\x81\x83\x93\x83\x67\r\n[S]\r\n  odd  line  \r\n\r\n"),
              "S", "K", "v",
              QByteArray("junk \x80\xFF\t \r\n;\x83\x52\x83\x81\x83\x93\x83\x67\r\n[S]\r\nK=v\r\n  odd  line  \r\n\r\n")},
    WriteCase{"LineBreakEndsTheValue", {}, "S", "K", "a\r\nb=evil", "[S]\r\nK=a\r\n"},
    WriteCase{"JapaneseAsShiftJis", {}, "辞書", "URL", "/home/日本.txt",
              "[\x8E\xAB\x8F\x91]\r\nURL=/home/\x93\xFA\x96\x7B.txt\r\n"},
    WriteCase{"UnencodableAsQuestionMark", {}, "S", "K", "a😀b", "[S]\r\nK=a?b\r\n"},
    WriteCase{"AsciiFoldingOnlyKeepsKatakanaApart", QByteArray("[S]\r\n\x83\x41=1\r\n"), "S", "ヂ", "2",
              "[S]\r\n\x83\x41=1\r\n\x83\x61=2\r\n"}),
    [](const testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST_F(IniFileTest, ValuesRoundTrip)
{
    IniFile ini(iniPath());
    // Values that could upset the parser: an empty one, ones holding an equals sign, semicolon or
    // brackets, and 表, ソ and 能, whose second Shift-JIS byte is 5C, the backslash.
    const QStringList values{u("TRUE"), u(""), u("$000080FF"), u("/home/ユーザー/辞書.txt"), u("表示ソ能"),
                             u("a=b;c"), u("[x]")};
    for (const QString &v : values) {
        ini.WriteString(u("ー江"), u("キー"), v);
        // Each read follows its write at once through the same object, so a reading kept from the
        // previous round would show up as the wrong value.
        EXPECT_EQ(ini.ReadString(u("ー江"), u("キー"), u("100")), v);
    }
    ini.WriteInteger(u("WINDOW STATE"), u("LEFT"), -5);
    EXPECT_EQ(ini.ReadString(u("WINDOW STATE"), u("LEFT"), u("100")), u("-5"));
    EXPECT_EQ(ini.ReadInteger(u("window state"), u("left"), 100), -5);
    // One section and one key each, however often they were written.
    EXPECT_EQ(onDisk(), sj("[ー江]\r\nキー=[x]\r\n[WINDOW STATE]\r\nLEFT=-5\r\n"));
}

// ---- refused writes ----

TEST_F(IniFileTest, RefusedWriteThrowsWithThePath)
{
    ASSERT_TRUE(writeBytes(dir.filePath(u("plain")), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("folder.ini")));
    // With the reason, as a document's save gives it, where one is known.
    const QList<std::pair<QString, QString>> cases{
        {dir.filePath(u("plain/SET.INI")), // the folder is a regular file
         u(" (%1 はフォルダーではありません)").arg(dir.filePath(u("plain")))},
        {dir.filePath(u("missing/SET.INI")), // the folder does not exist
         u(" (フォルダー %1 がありません)").arg(dir.filePath(u("missing")))},
        {dir.filePath(u("folder.ini")), u(" (フォルダーです)")}, // the file is a folder
        {u("/proc/kuvo-SET.INI"), QString()}, // a reason or none: only the start is checked
        {u("/dev/full"), u(" (ファイルではありません (デバイスかパイプです))")},
    };
    for (const auto &[path, why] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            IniFile(path).WriteString(u("S"), u("K"), u("v"));
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException &e) {
            // A null QString marks the row whose reason is left open; there just the path and the
            // fixed wording after it are compared.
            if (why.isNull()) {
                EXPECT_TRUE(e.message().startsWith(path + u(" に書き込めません"))) << e.message().toStdString();
            } else {
                EXPECT_EQ(e.message().toStdString(), (path + u(" に書き込めません") + why).toStdString());
            }
        }
    }
    struct stat st {};
    // Writing by putting a new file in the target's place would have turned the device into a
    // regular file, so its type is checked after the refused write.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileIntact)
{
    const QByteArray old = "; keep me\r\n[S]\r\nK=old\r\n";
    givenFile(old);
    {
        // The block ends the limit's lifetime before the checks below look at the disk.
        test::FileSizeLimit limit(256);
        ASSERT_TRUE(limit.ok());
        try {
            // The value has 4096 letters against a limit of 256, so the new content cannot be
            // written out in full.
            IniFile(iniPath()).WriteString(u("S"), u("K"), QString(4096, u'x'));
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException &e) {
            EXPECT_EQ(e.message(), iniPath() + u(" に書き込めません (ファイルが大きすぎます)"));
        }
    }
    EXPECT_EQ(onDisk(), old);
    // The failed attempt must also clear away any partly written helper file.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("SET.INI")});
    EXPECT_EQ(IniFile(iniPath()).ReadString(u("S"), u("K"), u("100")), u("old"));
}

} // namespace
} // namespace kuvo
