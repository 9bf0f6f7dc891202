#include "platform/native_path.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_stamp.h"
#include "platform/paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuvo {
namespace {

QString stray(std::initializer_list<int> bytes)
{
    QString s;
    for (int b : bytes)
        s += QChar(char16_t(0xDC00 + b));
    return s;
}

struct MappingCase {
    const char *what;
    QByteArray bytes;
    QString path;
};

// Valid UTF-8 reads as itself; every byte of anything else is one lone
// surrogate, and each comes back to the same bytes.
TEST(NativePathTest, EveryByteStringComesBackExactly)
{
    const MappingCase cases[] = {
        {"ASCII", "/tmp/a b.txt", QStringLiteral("/tmp/a b.txt")},
        {"Japanese", "/tmp/\xE6\x97\xA5\xE6\x9C\xAC.txt", QStringLiteral("/tmp/日本.txt")},
        {"4 bytes", "\xF0\x9F\x98\x80", QStringLiteral("😀")},
        {"4 bytes whose low half looks like a byte", "\xF0\x90\x82\x80", QString::fromUcs4(U"\U00010080")},
        {"Shift-JIS", "\x82\xA0.txt", stray({0x82, 0xA0}) + QStringLiteral(".txt")},
        {"a lone 0xFF", "\xFF", stray({0xFF})},
        {"a lone continuation byte", "a\x80z", u'a' + stray({0x80}) + u'z'},
        {"a cut 3-byte sequence", "\xE6\x97", stray({0xE6, 0x97})},
        {"a cut sequence before ASCII", "\xE6\x97x", stray({0xE6, 0x97}) + u'x'},
        {"a cut 4-byte sequence at the end", "a\xF0\x9F\x98", u'a' + stray({0xF0, 0x9F, 0x98})},
        {"overlong slash", "\xC0\xAF", stray({0xC0, 0xAF})},
        {"overlong 3-byte", "\xE0\x80\xAF", stray({0xE0, 0x80, 0xAF})},
        {"overlong 4-byte", "\xF0\x80\x80\xAF", stray({0xF0, 0x80, 0x80, 0xAF})},
        {"an encoded surrogate", "\xED\xA0\x80", stray({0xED, 0xA0, 0x80})},
        {"an encoded stray-byte surrogate", "\xED\xB2\x82", stray({0xED, 0xB2, 0x82})},
        {"past U+10FFFF", "\xF4\x90\x80\x80", stray({0xF4, 0x90, 0x80, 0x80})},
        {"a pair, then a stray byte", "\xF0\x90\x82\x80\x82", QString::fromUcs4(U"\U00010080") + stray({0x82})},
        {"empty", "", QString()},
    };
    for (const MappingCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pathFromNative(c.bytes), c.path);
        EXPECT_EQ(nativePath(c.path), c.bytes);
        EXPECT_EQ(hasStrayBytes(c.path), c.path != QString::fromUtf8(c.bytes));
    }
    // Every single byte, and every pair of bytes, whatever they are.
    for (int a = 0; a < 256; ++a) {
        const QByteArray one(1, char(a));
        EXPECT_EQ(nativePath(pathFromNative(one)), one) << a;
        for (int b = 0; b < 256; ++b) {
            const QByteArray two = one + char(b);
            ASSERT_EQ(nativePath(pathFromNative(two)), two) << a << " " << b;
        }
    }
}

// Shown, each stray byte is one U+FFFD; the name itself is untouched.
TEST(NativePathTest, StrayBytesAreShownAsReplacementCharacters)
{
    const QString name = pathFromNative("\x82\xA0.txt");
    EXPECT_EQ(ShownName(name), QStringLiteral("\uFFFD\uFFFD.txt"));
    EXPECT_EQ(ShownName(pathFromNative("\xF0\x90\x82\x80\n")), QString::fromUcs4(U"\U00010080⏎"));
    EXPECT_EQ(nativePath(name), QByteArray("\x82\xA0.txt"));
}

// The raw names in a folder, as the system has them.
QList<QByteArray> rawEntries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray rawContent(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<cannot read>";
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return bytes.first(std::max<ssize_t>(n, 0));
}

// A file whose name is Shift-JIS ("あ.txt"), made by its raw bytes, in a
// folder of its own.
class StrayNameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && state.isValid());
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        ASSERT_EQ(::mkdir(folder().constData(), 0700), 0);
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "old", 3), 3);
        ::close(fd);
    }
    void TearDown() override
    {
        // QTemporaryDir cannot find it by its name to remove it.
        ::unlink(raw.constData());
        qunsetenv("XDG_STATE_HOME");
    }
    QByteArray folder() const { return dir.path().toUtf8() + "/docs"; }
    QTemporaryDir dir, state;
    const QByteArray raw = folder() + "/\x82\xA0.txt";
    const QString path = pathFromNative(raw);
};

TEST_F(StrayNameTest, TheFileIsReadStampedAndFoundByItsOwnName)
{
    EXPECT_EQ(readWholeFile(path), QByteArray("old"));
    struct stat st {};
    ASSERT_EQ(::stat(raw.constData(), &st), 0);
    const FileStamp stamp = fileStamp(path);
    EXPECT_EQ(stamp.size, 3);
    EXPECT_EQ(stamp.inode, quint64(st.st_ino));
    EXPECT_TRUE(pathFacts(path).isFile);
    EXPECT_EQ(SameFileName(path), realPath(path));
    EXPECT_EQ(nativePath(SameFileName(pathFromNative(folder() + "/./\x82\xA0.txt"))),
              nativePath(realPath(pathFromNative(dir.path().toUtf8()))) + "/docs/\x82\xA0.txt");
    // The same name with U+FFFD for its bytes is another, missing file.
    const QString lossy = QString::fromUtf8(raw);
    try {
        readWholeFile(lossy);
        ADD_FAILURE() << "a missing file was read";
    } catch (const EFOpenError &) {
    }
    EXPECT_FALSE(fileStamp(lossy).exists());
}

// A save through a temporary file and one in place (the file has a second
// name elsewhere) both write that file, and leave nothing else beside it.
TEST_F(StrayNameTest, SavesGoToThatFileAndLeaveNothingElse)
{
    const FileStamp before = fileStamp(path);
    writeFileAtomically(path, "through a temporary");
    EXPECT_EQ(rawContent(raw), QByteArray("through a temporary"));
    EXPECT_EQ(rawEntries(folder()), QList<QByteArray>{"\x82\xA0.txt"});
    EXPECT_NE(fileStamp(path), before);
    struct stat st {};
    ASSERT_EQ(::stat(raw.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    const QByteArray other = dir.path().toUtf8() + "/other name";
    ASSERT_EQ(::link(raw.constData(), other.constData()), 0);
    const quint64 inode = fileStamp(path).inode;
    writeFileAtomically(path, "in place");
    EXPECT_EQ(rawContent(raw), QByteArray("in place"));
    EXPECT_EQ(rawContent(other), QByteArray("in place"));
    EXPECT_EQ(fileStamp(path).inode, inode);
    EXPECT_EQ(rawEntries(folder()), QList<QByteArray>{"\x82\xA0.txt"});
    EXPECT_TRUE(rawEntries(backupFolder().toUtf8()).isEmpty());
}

// A write in place cut short names the file in its marker: the next start
// finds that very file and puts its old content back.
TEST_F(StrayNameTest, AnInPlaceWriteCutShortIsMendedInThatFile)
{
    const QByteArray other = dir.path().toUtf8() + "/other name";
    ASSERT_EQ(::link(raw.constData(), other.constData()), 0);
    killInPlaceWriteAfterForTests(2);
    EXPECT_THROW(writeFileAtomically(path, "new content"), SimulatedKill);
    killInPlaceWriteAfterForTests(-1);
    EXPECT_EQ(rawContent(raw), QByteArray("ned")); // two new bytes over the old
    const QList<InterruptedWrite> mended = mendInterruptedWrites();
    ASSERT_EQ(mended.size(), 1);
    EXPECT_EQ(mended[0].path, path);
    EXPECT_EQ(mended[0].outcome, InterruptedWrite::Outcome::Restored);
    EXPECT_EQ(rawContent(raw), QByteArray("old"));
    EXPECT_EQ(rawEntries(folder()), QList<QByteArray>{"\x82\xA0.txt"});
}

} // namespace
} // namespace kuvo
