#include "platform/atomic_file.h"

#include "platform/errors.h"
#include "tests/platform/test_files.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/resource.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kuvo {
namespace {

using test::folderEntries;
using test::readBytes;
using test::writeBytes;

mode_t fileType(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, CreatesAMissingFile)
{
    writeFileAtomically(path("new.txt"), "abc\r\n");
    EXPECT_EQ(readBytes(path("new.txt")), QByteArray("abc\r\n"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("new.txt")});
}

TEST_F(AtomicFileTest, ReplacesTheWholeContent)
{
    ASSERT_TRUE(writeBytes(path("f.txt"), "a much longer old content\r\n"));
    writeFileAtomically(path("f.txt"), "new");
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
    writeFileAtomically(path("f.txt"), "");
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("f.txt")});
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheReplacedFile)
{
    // 0444: a file marked read-only (written over as its owner may) stays so.
    for (const mode_t mode : {mode_t(0640), mode_t(0444), mode_t(0600), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        ::chmod(QFile::encodeName(path("f.txt")).constData(), 0644); // the last round's file
        ASSERT_TRUE(writeBytes(path("f.txt"), "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(path("f.txt")).constData(), mode), 0);
        if (::geteuid() != 0 && !(mode & S_IWUSR))
            continue; // only root may write over it here
        writeFileAtomically(path("f.txt"), "new");
        EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink)
{
    ASSERT_TRUE(writeBytes(path("target.txt"), "old"));
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path("link.txt")));

    writeFileAtomically(path("link.txt"), "new");

    EXPECT_EQ(fileType(path("link.txt")), mode_t(S_IFLNK));
    EXPECT_EQ(fileType(path("target.txt")), mode_t(S_IFREG));
    EXPECT_EQ(readBytes(path("target.txt")), QByteArray("new"));
}

TEST_F(AtomicFileTest, CreatesTheTargetOfADanglingLink)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("later.txt"), path("link.txt")));
    writeFileAtomically(path("link.txt"), "new");
    EXPECT_EQ(fileType(path("link.txt")), mode_t(S_IFLNK));
    EXPECT_EQ(readBytes(path("later.txt")), QByteArray("new"));
}

// The error names the file and says why, in words the user can act on.
TEST_F(AtomicFileTest, FailureNamesThePathAndTheReasonInTheCreateError)
{
    ASSERT_TRUE(writeBytes(path("plain"), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    struct Case {
        QString target;
        QString reason;
        qsizetype size = 1;
        rlim_t sizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {path("missing-folder/f.txt"), QStringLiteral("フォルダー %1 がありません").arg(path("missing-folder"))},
        {path("plain/f.txt"), QStringLiteral("%1 はフォルダーではありません").arg(path("plain"))},
        {path("folder"), QStringLiteral("フォルダーです")},
        {QStringLiteral("/dev/full"), QStringLiteral("ディスクの空きが足りません")},
        {path("fifo"), QStringLiteral("読み手のいないパイプかデバイスです")},
        {path("big.txt"), QStringLiteral("ファイルが大きすぎます"), 4000, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        try {
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit != RLIM_INFINITY) {
                limit.emplace(c.sizeLimit);
                ASSERT_TRUE(limit->ok());
            }
            writeFileAtomically(c.target, QByteArray(c.size, 'x'));
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 を作成できません (%2)").arg(c.target, c.reason));
        }
    }
}

TEST_F(AtomicFileTest, UnwritablePathsThrow)
{
    ASSERT_TRUE(writeBytes(path("plain"), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList targets{
        path("missing-folder/f.txt"), // the folder does not exist
        path("plain/f.txt"),          // the "folder" is a regular file
        path("folder"),               // the target is a folder
        QStringLiteral("/proc/kuvo-test.txt"),
        QString(),
    };
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_THROW(writeFileAtomically(target, "x"), EFCreateError);
    }
    EXPECT_EQ(fileType(path("folder")), mode_t(S_IFDIR));
    EXPECT_EQ(readBytes(path("plain")), QByteArray("x"));
}

TEST_F(AtomicFileTest, FullDeviceThrowsAndStaysADevice)
{
    ASSERT_EQ(fileType(QStringLiteral("/dev/full")), mode_t(S_IFCHR));
    EXPECT_THROW(writeFileAtomically(QStringLiteral("/dev/full"), "some text"), EFCreateError);
    EXPECT_EQ(fileType(QStringLiteral("/dev/full")), mode_t(S_IFCHR));
}

TEST_F(AtomicFileTest, NullDeviceIsWrittenNotReplaced)
{
    writeFileAtomically(QStringLiteral("/dev/null"), "discarded");
    EXPECT_EQ(fileType(QStringLiteral("/dev/null")), mode_t(S_IFCHR));
}

TEST_F(AtomicFileTest, FifoWithoutReaderThrowsInsteadOfBlocking)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    EXPECT_THROW(writeFileAtomically(path("fifo"), "x"), EFCreateError);
    EXPECT_EQ(fileType(path("fifo")), mode_t(S_IFIFO));
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileIntact)
{
    const QByteArray old = "old content\r\n";
    ASSERT_TRUE(writeBytes(path("f.txt"), old));
    // A small write stays in the file's buffer until the end, a large one
    // goes to disk at once; both must fail the same way.
    for (const qsizetype size : {qsizetype(2000), qsizetype(64 * 1024)}) {
        SCOPED_TRACE(size);
        {
            test::FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.ok());
            EXPECT_THROW(writeFileAtomically(path("f.txt"), QByteArray(size, 'x')), EFCreateError);
        }
        EXPECT_EQ(readBytes(path("f.txt")), old);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("f.txt")});
    }
}

// A file with more names than one, written in place: every name reads the
// new content, and the copy made first is gone.
class InPlaceTest : public AtomicFileTest {
protected:
    void SetUp() override
    {
        AtomicFileTest::SetUp();
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        ASSERT_TRUE(writeBytes(path("f.txt"), "old content\r\n"));
        ASSERT_EQ(::link(QFile::encodeName(path("f.txt")).constData(), QFile::encodeName(path("g.txt")).constData()), 0);
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }
    QStringList backups() const { return folderEntries(backupFolder()); }
    QTemporaryDir state;
};

TEST_F(InPlaceTest, HardLinksKeepSharingTheFile)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &before), 0);
    writeFileAtomically(path("f.txt"), "new");
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
    EXPECT_EQ(readBytes(path("g.txt")), QByteArray("new"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, nlink_t(2));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(folderEntries(dir.path()), QStringList({QStringLiteral("f.txt"), QStringLiteral("g.txt")}));
}

TEST_F(InPlaceTest, AFailedWritePutsTheOldContentBack)
{
    {
        test::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_THROW(writeFileAtomically(path("f.txt"), QByteArray(4000, 'x')), EFCreateError);
    }
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("old content\r\n"));
    EXPECT_EQ(readBytes(path("g.txt")), QByteArray("old content\r\n"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST(ReplaceFacts, ANewFileIsRenamedOverOnlyWhenItCanBeWhatTheOldWas)
{
    struct Case {
        ReplaceFacts facts;
        bool replace;
    };
    const Case cases[] = {
        {{false, 0, false, false}, true}, // no file yet
        {{true, 1, true, true}, true},
        {{true, 2, true, true}, false},   // hard links
        {{true, 1, false, true}, false},  // a folder not writable
        {{true, 1, true, false}, false},  // an owner that could not be given back
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceKeepsTheFile(c.facts), c.replace)
            << c.facts.links << c.facts.folderWritable << c.facts.ownerKeepable;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(writeBytes(file, "x"));
    const ReplaceFacts facts = replaceFactsOf(file);
    EXPECT_TRUE(facts.exists);
    EXPECT_EQ(facts.links, 1u);
    EXPECT_TRUE(facts.folderWritable);
    EXPECT_TRUE(facts.ownerKeepable);
    EXPECT_FALSE(replaceFactsOf(dir.filePath(QStringLiteral("none"))).exists);
}

// As root, a file of another user keeps its owner, group, mode and extended
// attributes when it is replaced.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwnerAndAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file another owner";
    const QByteArray f = QFile::encodeName(path("f.txt"));
    ASSERT_TRUE(writeBytes(path("f.txt"), "old"));
    ASSERT_EQ(::chown(f.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(f.constData(), 0640), 0);
    const bool attributes = ::setxattr(f.constData(), "user.kuvo", "v1", 2, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(f.constData(), &before), 0);
    writeFileAtomically(path("f.txt"), "new");
    struct stat after {};
    ASSERT_EQ(::stat(f.constData(), &after), 0);
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_uid, uid_t(65534));
    EXPECT_EQ(after.st_gid, gid_t(65534));
    EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
    if (attributes) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(f.constData(), "user.kuvo", value, sizeof value), 2);
        EXPECT_STREQ(value, "v1");
    }
}

} // namespace
} // namespace kuvo
