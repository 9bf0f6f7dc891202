/*
 * Exercises the editing of the desktop's list of recently used files, first as text in memory and
 * then on disk. WithRecentlyUsed and WithoutRecentlyUsed take a whole text and give back a whole
 * new one, or no value if it is not a bookmark file; the tests feed each result into the next
 * call. RecentlyUsedIn reads our list from the text, while marksOf parses it separately to see
 * which program's marks it holds. The store tests then go through RememberRecentFile and
 * ForgetRecentFile, where the desktop's file and SET.INI together make up one list.
 */
#include "settings/recently_used.h"

#include "platform/paths.h"
#include "settings/recent_files.h"
#include "tests/platform/test_files.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// As another program (through the desktop's own library) writes the file.
const char kOtherProgram[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/u/%E8%A1%A8.ods\" added=\"2024-03-01T09:00:00.123456Z\" "
    "modified=\"2024-03-01T09:00:00.123456Z\" visited=\"2024-03-01T09:00:00.123456Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    "        <bookmark:groups>\n"
    "          <bookmark:group>Office</bookmark:group>\n"
    "        </bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"calc\" exec=\"&apos;calc %u&apos;\" "
    "modified=\"2024-03-01T09:00:00.123456Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2024-03-02T10:00:00Z\" "
    "modified=\"2024-03-02T10:00:00Z\" visited=\"2024-03-02T10:00:00Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2024-03-02T10:00:00Z\" count=\"1\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// The other program's spreadsheet entry, whole.
QString spreadsheetEntry()
{
    const QString text = u(kOtherProgram);
    // The search text takes in the two leading spaces, so the entry's indentation is part of what
    // has to stay unchanged.
    const qsizetype begin = text.indexOf(u("  <bookmark href=\"file:///home/u/%E8"));
    // 12 is the length of the closing tag with its line break. The tag's own ">" keeps the search
    // from stopping at closing tags such as the one of bookmark:groups.
    const qsizetype end = text.indexOf(u("</bookmark>\n"), begin) + 12;
    return text.mid(begin, end - begin);
}

// A fixed UTC time, so that the stamps in the file can be compared as text: at(2) is written as
// 2024-04-01T12:00:02.000Z. The second has to stay within 0 to 59 to give a valid time.
QDateTime at(int second)
{
    return QDateTime(QDate(2024, 4, 1), QTime(12, 0, second), Qt::UTC);
}

// The file's marks of one program, as (path, count) pairs, and whether the
// text is well-formed XML.
struct Marks {
    bool wellFormed = false;
    QStringList marks;
};
// Walks the start elements and remembers the address of the latest bookmark, so that each
// application element found inside it can be paired with that address. The marks come out in file
// order, not by age. On a parse error the loop ends with the marks found so far, so a caller has
// to look at wellFormed too.
Marks marksOf(const QString &text, const QString &program)
{
    Marks out;
    QXmlStreamReader reader(text);
    QString href;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // name() leaves out the namespace prefix: bookmark:application is seen as "application",
        // and bookmark:groups is not mistaken for a bookmark.
        if (reader.name() == u"bookmark")
            href = reader.attributes().value(QLatin1String("href")).toString();
        else if (reader.name() == u"application" && reader.attributes().value(QLatin1String("name")) == program)
            out.marks << href + u' ' + reader.attributes().value(QLatin1String("count")).toString();
    }
    out.wellFormed = !reader.hasError();
    return out;
}

TEST(RecentlyUsedTest, NamesShiftJisCannotHoldComeBackAsThemselvesNewestFirst)
{
    // The fourth name holds a space, "#", "%" and "?", which mean something else in an address:
    // left unencoded, the path would be cut at "#" or "?" or decoded wrongly at "%".
    const QStringList paths = {u("/home/u/会議〜メモ.txt"), u("/home/u/한국어.txt"), u("/home/u/絵😀.txt"),
                               u("/home/u/a b#%?.txt"), u("/home/u/日本語.txt")};
    // The first call gets an empty text and has to make the whole file, root element included.
    QString text;
    for (int i = 0; i < paths.size(); ++i) {
        const std::optional<QString> next = WithRecentlyUsed(text, paths.at(i), at(0)); // one and the same time
        ASSERT_TRUE(next) << i;
        text = *next;
    }
    EXPECT_TRUE(marksOf(text, u("kuvo")).wellFormed) << text.toStdString();
    // All five entries carry the same time, so comparing times alone cannot give this order: among
    // equals, the one added later has to count as newer.
    EXPECT_EQ(RecentlyUsedIn(text), QStringList({paths[4], paths[3], paths[2], paths[1], paths[0]}));
    // Stored as the desktop stores addresses: percent-encoded UTF-8.
    EXPECT_TRUE(text.contains(u("file:///home/u/%E4%BC%9A%E8%AD%B0%E3%80%9C%E3%83%A1%E3%83%A2.txt")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u("<bookmark:application name=\"kuvo\" exec=\"kuvo %u\" modified=\"")));
    EXPECT_TRUE(text.contains(u("<mime:mime-type type=\"text/plain\"/>")));
}

TEST(RecentlyUsedTest, AnotherProgramsEntriesStayAsTheyWereAndOursIsUpdatedNotDoubled)
{
    const QString other = u(kOtherProgram);
    const QString notes = u("/home/u/notes.txt"), memo = u("/home/u/メモ.txt");
    struct Step {
        const char *what;
        QString path;
        bool remember; // or forget
        QStringList ours;       // our marks afterwards, as "href count"
        QStringList geditMarks; // the other program's
        QStringList list;       // our list, newest first
    };
    const QString notesHref = u("file:///home/u/notes.txt");
    const QString memoHref = u("file:///home/u/%E3%83%A1%E3%83%A2.txt");
    // The ours column follows the file and the list column follows age. In the third step
    // memo.txt's counterpart, メモ.txt, rises to count 2 and to the front of the list, yet its entry
    // still stands after that of notes.txt.
    const Step steps[] = {
        {"a new file", memo, true, {memoHref + u(" 1")}, {notesHref + u(" 1")}, {memo}},
        {"a file the other program used too", notes, true, {notesHref + u(" 1"), memoHref + u(" 1")},
         {notesHref + u(" 1")}, {notes, memo}},
        {"the first one again: updated, not doubled", memo, true, {notesHref + u(" 1"), memoHref + u(" 2")},
         {notesHref + u(" 1")}, {memo, notes}},
        {"forgotten where the other program keeps its mark", notes, false, {memoHref + u(" 2")},
         {notesHref + u(" 1")}, {memo}},
        {"forgotten where it is ours alone", memo, false, {}, {notesHref + u(" 1")}, {}},
    };
    QString text = other;
    // Moves on only in steps that remember a file, so the first three steps get seconds 1, 2 and
    // 3. The shared notes.txt is marked in the second step, hence the 12:00:02 looked for after
    // the loop.
    int second = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const std::optional<QString> next =
            s.remember ? WithRecentlyUsed(text, s.path, at(++second)) : WithoutRecentlyUsed(text, s.path);
        ASSERT_TRUE(next);
        text = *next;
        const Marks ours = marksOf(text, u("kuvo"));
        EXPECT_TRUE(ours.wellFormed) << text.toStdString();
        EXPECT_EQ(ours.marks, s.ours);
        EXPECT_EQ(marksOf(text, u("gedit")).marks, s.geditMarks);
        EXPECT_EQ(RecentlyUsedIn(text), s.list);
        EXPECT_TRUE(text.contains(spreadsheetEntry())) << "the other program's own entry, byte for byte";
        EXPECT_TRUE(text.contains(u("          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
                                    "modified=\"2024-03-02T10:00:00Z\" count=\"1\"/>\n")));
    }
    // Our mark of the shared file moved its entry's times on, as the desktop's own library does.
    EXPECT_TRUE(text.contains(u("<bookmark href=\"file:///home/u/notes.txt\" added=\"2024-03-02T10:00:00Z\" "
                                "modified=\"2024-04-01T12:00:02.000Z\" visited=\"2024-04-01T12:00:02.000Z\">")));
    // With every mark of ours gone, the rest is the other program's file again.
    text.replace(u("modified=\"2024-04-01T12:00:02.000Z\" visited=\"2024-04-01T12:00:02.000Z\""),
                 u("modified=\"2024-03-02T10:00:00Z\" visited=\"2024-03-02T10:00:00Z\""));
    // Equality of the whole text also shows that the entry that was ours alone went with its last
    // mark, and that no stray blanks or empty elements stayed behind.
    EXPECT_EQ(text, other);
}

TEST(RecentlyUsedTest, TextThatIsNoBookmarkFileIsNeitherReadNorRewritten)
{
    // The third text is well-formed XML, so being well-formed is not enough: the root element
    // counts too.
    const char *damaged[] = {
        "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///a\">\n", // cut short
        "<xbel><bookmark href=\"file:///a\"></info></bookmark></xbel>",                     // badly nested
        "<html><body/></html>",                                                              // another format
        "\x01\x02 not XML",
    };
    for (const char *text : damaged) {
        SCOPED_TRACE(text);
        // No value is something other than an empty list. It tells the caller that the text could
        // not be understood, and the two editing calls likewise give nothing that could be written
        // over the file.
        EXPECT_FALSE(RecentlyUsedIn(u(text)));
        EXPECT_FALSE(WithRecentlyUsed(u(text), u("/a"), at(0)));
        EXPECT_FALSE(WithoutRecentlyUsed(u(text), u("/a")));
    }
    // An empty root is an empty list that takes entries.
    const std::optional<QString> filled = WithRecentlyUsed(u("<?xml version=\"1.0\"?><xbel version=\"1.0\"/>"),
                                                           u("/a"), at(0));
    ASSERT_TRUE(filled);
    EXPECT_EQ(RecentlyUsedIn(*filled), QStringList({u("/a")}));
}

// Puts SET.INI and the desktop's list into separate folders below one temporary folder, so that a
// test can read, damage or remove one store and leave the other alone.
class RecentFilesStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramFolder(dir.filePath(u("program")));
        // Only the program folder is made here. The data folder is left out, so the first
        // remembered file has to create it along with the list.
        QDir().mkpath(dir.filePath(u("program")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(u("data"))));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        setProgramFolder(QString());
    }
    QString xbel() const { return dir.filePath(u("data/recently-used.xbel")); }
    QTemporaryDir dir;
};

TEST_F(RecentFilesStoreTest, TheDesktopsListHoldsEveryNameAndSetIniThoseItCan)
{
    EXPECT_EQ(recentlyUsedFile(), xbel());
    EXPECT_TRUE(RecentFiles().isEmpty()) << "no file yet";
    const QStringList names = {u("/d/1.txt"), u("/d/会議〜メモ.txt"), u("/d/한국어.txt"), u("/d/日本語.txt")};
    for (const QString &name : names)
        RememberRecentFile(name);
    EXPECT_TRUE(QFile::exists(xbel())) << "made, with its folder";
    EXPECT_EQ(RecentFiles(), QStringList({names[3], names[2], names[1], names[0]}));
    const QByteArray ini = test::readBytes(dir.filePath(u("program/SET.INI")));
    // Newest first, 日本語.txt takes FILE1 and 1.txt takes FILE2. The two names left out leave no
    // gap, and the key after the last name is empty.
    EXPECT_TRUE(ini.contains("FILE2=/d/1.txt\r\nFILE3=\r\n")) << "only the two names Shift-JIS gives back as they were";
    // These two bytes are the Shift-JIS code for the wave dash, which would be read back as U+FF5E
    // and so name another file.
    EXPECT_FALSE(ini.contains("\x81\x60"));

    ForgetRecentFile(names[1]);
    ForgetRecentFile(names[3]);
    EXPECT_EQ(RecentFiles(), QStringList({names[2], names[0]}));
    // Forgetting names[1], which was in the desktop's list alone, and names[3], which was in both
    // stores, has to leave the same two names in either view.
    EXPECT_EQ(RecentlyUsedFiles(), QStringList({names[2], names[0]}));
}

TEST_F(RecentFilesStoreTest, SetIniAddsWhatTheDesktopsListLacksTenAtMost)
{
    // A list kept before the desktop's was used.
    QStringList before;
    for (int i = 0; i < 10; ++i)
        before << QStringLiteral("/old/%1.txt").arg(i);
    // Goes in from /old/9 to /old/0, so that /old/0 is the newest and the kept list equals before.
    for (int i = 0; i < 10; ++i)
        RememberRecentFile(before[9 - i]);
    // With the desktop's list gone, the ten names can come only from SET.INI.
    ASSERT_TRUE(QFile::remove(xbel()));
    EXPECT_EQ(RecentFiles(), before);
    RememberRecentFile(u("/new/会議〜メモ.txt"));
    // The new name is in the desktop's list only and comes first. The names from SET.INI fill up
    // the remaining nine places, so /old/9 falls off.
    EXPECT_EQ(RecentFiles(), QStringList{u("/new/会議〜メモ.txt")} + before.mid(0, 9));
}

TEST_F(RecentFilesStoreTest, ADamagedBookmarkFileIsLeftAsItIs)
{
    const QByteArray damaged = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///a\"";
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u("data"))));
    ASSERT_TRUE(test::writeBytes(xbel(), damaged));
    RememberRecentFile(u("/d/a.txt"));
    RememberRecentFile(u("/d/会議〜メモ.txt"));
    EXPECT_EQ(test::readBytes(xbel()), damaged);
    // The second name fits in neither store here, since SET.INI cannot hold its wave dash and the
    // damaged list is not written, so it is missing from the result.
    EXPECT_EQ(RecentFiles(), QStringList({u("/d/a.txt")})) << "SET.INI still keeps what it can";
    ForgetRecentFile(u("/d/a.txt"));
    EXPECT_EQ(test::readBytes(xbel()), damaged);
    EXPECT_TRUE(RecentFiles().isEmpty());
}

} // namespace
} // namespace kuvo
