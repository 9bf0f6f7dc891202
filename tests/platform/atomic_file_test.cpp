/*
 * Saves are run against real files, devices and pipes, and then judged by the bytes, inode, mode
 * and folder listing they leave. An ordinary file is replaced by a new one, while a file with
 * several hard links is written in place, with a copy of the old content and a marker kept until
 * the write ends. The fixtures build on each other: a temporary folder, then a second hard link
 * and a state folder of its own, then a write stopped after a set number of bytes and mended by
 * mendInterruptedWrites. The environment variable and the stop count are process-wide, so each
 * TearDown undoes its own.
 */
#include "platform/atomic_file.h"

#include "platform/errors.h"
#include "tests/platform/test_files.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <sys/resource.h>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kuvo {
namespace {

using test::folderEntries;
using test::readBytes;
using test::writeBytes;

// Uses lstat, so a symbolic link reports itself and not its target. A path that cannot be examined
// gives 0, which equals none of the S_IF types compared with here.
mode_t fileType(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

class AtomicFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, CreatesAMissingFile)
{
    writeFileAtomically(path("new.txt"), "abc\r\n");
    EXPECT_EQ(readBytes(path("new.txt")), QByteArray("abc\r\n"));
    // The exact listing also shows that no temporary file stayed behind.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("new.txt")});
}

TEST_F(AtomicFileTest, ReplacesTheWholeContent)
{
    // The old content is longer than the new, so a write that failed to cut the file would leave a
    // visible tail.
    ASSERT_TRUE(writeBytes(path("f.txt"), "a much longer old content\r\n"));
    writeFileAtomically(path("f.txt"), "new");
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
    // Empty content is a valid save: it must give an empty file, not be skipped.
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
        // An explicit chmod sets exactly these bits; a mode given on creation would be narrowed by
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path("f.txt")).constData(), mode), 0);
        // With 0444 an ordinary user ends the round here; the other three modes include the
        // owner's write bit and are checked for everyone.
        if (::geteuid() != 0 && !(mode & S_IWUSR))
            continue; // only root may write over it here
        writeFileAtomically(path("f.txt"), "new");
        EXPECT_EQ(readBytes(path("f.txt")), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &st), 0);
        // The mask drops the file type from st_mode and keeps the permission, set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink)
{
    ASSERT_TRUE(writeBytes(path("target.txt"), "old"));
    // The link holds a relative name, which is resolved from the link's own folder, not from the
    // working directory of the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path("link.txt")));

    writeFileAtomically(path("link.txt"), "new");

    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave target.txt with the old text; these checks tell the two apart.
    EXPECT_EQ(fileType(path("link.txt")), mode_t(S_IFLNK));
    EXPECT_EQ(fileType(path("target.txt")), mode_t(S_IFREG));
    EXPECT_EQ(readBytes(path("target.txt")), QByteArray("new"));
}

TEST_F(AtomicFileTest, CreatesTheTargetOfADanglingLink)
{
    // The target does not exist yet, so resolving the link must still yield a name to create.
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
    // The defaults describe a one-byte write without a size limit; only the too-large case sets
    // both, 4000 bytes against 1024.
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
            // Declared inside the try block, so it is destroyed during unwinding, before the
            // handler compares the message.
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit != RLIM_INFINITY) {
                limit.emplace(c.sizeLimit);
                ASSERT_TRUE(limit->ok());
            }
            writeFileAtomically(c.target, QByteArray(c.size, 'x'));
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError &e) {
            // The whole message is compared, with the path exactly as the caller gave it and the
            // reason in brackets.
            EXPECT_EQ(e.message(), QStringLiteral("ファイル %1 を作成できません (%2)").arg(c.target, c.reason));
        }
    }
}

TEST_F(AtomicFileTest, UnwritablePathsThrow)
{
    ASSERT_TRUE(writeBytes(path("plain"), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // Each target fails for a different cause, the empty path among them, yet callers need to
    // catch only one exception type.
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
    // A refused save must not have removed or replaced what stood in its way.
    EXPECT_EQ(fileType(path("folder")), mode_t(S_IFDIR));
    EXPECT_EQ(readBytes(path("plain")), QByteArray("x"));
}

TEST_F(AtomicFileTest, FullDeviceThrowsAndStaysADevice)
{
    // Checked first, so that a missing /dev/full is not mistaken for a failed save. Writes to this
    // device fail with "no space left".
    ASSERT_EQ(fileType(QStringLiteral("/dev/full")), mode_t(S_IFCHR));
    EXPECT_THROW(writeFileAtomically(QStringLiteral("/dev/full"), "some text"), EFCreateError);
    EXPECT_EQ(fileType(QStringLiteral("/dev/full")), mode_t(S_IFCHR));
}

TEST_F(AtomicFileTest, NullDeviceIsWrittenNotReplaced)
{
    // For root, renaming a new file over /dev/null could succeed and break the device for the
    // whole system, hence the check of its type afterwards.
    writeFileAtomically(QStringLiteral("/dev/null"), "discarded");
    EXPECT_EQ(fileType(QStringLiteral("/dev/null")), mode_t(S_IFCHR));
}

TEST_F(AtomicFileTest, FifoWithoutReaderThrowsInsteadOfBlocking)
{
    // Opening a pipe for writing normally waits until someone opens it for reading. Nobody does
    // here, so a blocking open would hang the test instead of failing it.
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
            // The inner block ends the limit's life before the checks below. Both sizes, 2000 and
            // 65536, are over 1024.
            test::FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.ok());
            EXPECT_THROW(writeFileAtomically(path("f.txt"), QByteArray(size, 'x')), EFCreateError);
        }
        EXPECT_EQ(readBytes(path("f.txt")), old);
        // Besides the old file no partial temporary may remain, whichever moment the write failed
        // at.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("f.txt")});
    }
}

// A save cut short by the end of the process (here the signal a file over
// the size limit brings, as sudden as kill -9) leaves the old file and
// nothing else: no half-written temporary beside it.
TEST_F(AtomicFileTest, ASaveKilledWhileWritingLeavesNothingBesideTheFile)
{
    const QByteArray old = "old content\r\n";
    ASSERT_TRUE(writeBytes(path("f.txt"), old));
    // Two situations: f.txt has old content to protect, while new.txt does not exist and must not
    // appear half made.
    for (const char *name : {"f.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        // The kill has to hit a real process, so the save runs in a child and the parent inspects
        // what is left.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 1 MiB against a limit of 4096 bytes is sure to cross it. The signal gets its default
            // action back because, if ignored, the write would merely return an error and the
            // child would live on. The core limit of 0 keeps the death from leaving a core file.
            const rlimit noCore{0, 0}, small{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &small);
            // No exception may carry the child back into the test runner. _exit also skips
            // destructors and exit handlers, so a surviving child does not delete the temporary
            // folder that the parent still uses.
            try {
                writeFileAtomically(path(name), QByteArray(1024 * 1024, 'x'));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that reached _exit shows up here as a normal end, which would make the checks
        // below prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not cut short";
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        EXPECT_EQ(readBytes(path("f.txt")), old);
        // Holds in the new.txt round too: neither the finished name nor a temporary is there.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("f.txt")});
    }
}

// A file with more names than one, written in place: every name reads the
// new content, and the copy made first is gone.
class InPlaceTest : public AtomicFileTest {
protected:
    // The base SetUp comes first because path() needs its folder. The state folder is a separate
    // one, so backups never show up in the listings of dir.
    void SetUp() override
    {
        AtomicFileTest::SetUp();
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        ASSERT_TRUE(writeBytes(path("f.txt"), "old content\r\n"));
        // The second name raises the link count to 2, which is what rules out replacing the file:
        // after a rename g.txt would still hold the old content.
        ASSERT_EQ(::link(QFile::encodeName(path("f.txt")).constData(), QFile::encodeName(path("g.txt")).constData()), 0);
    }
    // The variable outlives the fixture object, so it is removed here; otherwise later tests would
    // be pointed at a deleted folder.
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
    // The same inode proves that the file was written in place; equal content under both names
    // alone would not.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, nlink_t(2));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(folderEntries(dir.path()), QStringList({QStringLiteral("f.txt"), QStringLiteral("g.txt")}));
}

// No copy of the old text goes where others may write (or read): the save
// is refused, the file untouched, and the reason names the folder.
TEST_F(InPlaceTest, ABackupFolderOthersMayWriteIntoRefusesTheSaveAndSaysWhich)
{
    ASSERT_TRUE(QDir().mkpath(backupFolder()));
    // chmod is needed for 0777, since the umask narrows what mkpath creates.
    ASSERT_EQ(::chmod(QFile::encodeName(backupFolder()).constData(), 0777), 0);
    try {
        writeFileAtomically(path("f.txt"), "new");
        // Reached only if no exception came; without it a save that went through would skip the
        // handler and its checks.
        ADD_FAILURE() << "saved with a copy in a folder others may write into";
    } catch (const EFCreateError &e) {
        // Both paths must appear: the folder to be put right and the file that was not saved.
        EXPECT_TRUE(e.message().contains(backupFolder())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path("f.txt"))) << e.message().toStdString();
    }
    // The refusal has to come before the first byte is written, because without a copy nothing
    // could be put back.
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("old content\r\n"));
    EXPECT_EQ(readBytes(path("g.txt")), QByteArray("old content\r\n"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(InPlaceTest, AFailedWritePutsTheOldContentBack)
{
    {
        // The new 4000 bytes cross the limit, but the 13 bytes of old content fit under it, so
        // they can be put back while the limit still holds.
        test::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_THROW(writeFileAtomically(path("f.txt"), QByteArray(4000, 'x')), EFCreateError);
    }
    EXPECT_EQ(readBytes(path("f.txt")), QByteArray("old content\r\n"));
    EXPECT_EQ(readBytes(path("g.txt")), QByteArray("old content\r\n"));
    EXPECT_TRUE(backups().isEmpty());
}

// A write in place cut short by a kill (the test seam stops it after so many
// bytes and leaves what a kill leaves), then the next start's mending.
class InterruptedWriteTest : public InPlaceTest {
protected:
    void SetUp() override
    {
        // The base has already made both names; f.txt now gets the longer content, so that a write
        // can be cut at many places within it.
        InPlaceTest::SetUp();
        ASSERT_TRUE(writeBytes(path("f.txt"), old));
        ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &before), 0);
    }
    void TearDown() override
    {
        // -1 switches the stop off. It must happen even after a failed test, or later saves in
        // this process would be stopped as well.
        killInPlaceWriteAfterForTests(-1);
        InPlaceTest::TearDown();
    }
    // Writes the new content in place, killed after bytes of it.
    void killAfter(qsizetype bytes)
    {
        killInPlaceWriteAfterForTests(bytes);
        // The stop surfaces as SimulatedKill, not as the EFCreateError of an ordinary failure,
        // after which the old content would be put back and the copy removed.
        EXPECT_THROW(writeFileAtomically(path("f.txt"), fresh), SimulatedKill);
    }
    QString markerPath() const
    {
        const QStringList markers = QDir(backupFolder()).entryList({QStringLiteral("*.writing")}, QDir::Files);
        // Empty both when there is no marker and when there are several, so a non-empty result
        // means exactly one.
        return markers.size() == 1 ? QDir(backupFolder()).filePath(markers.first()) : QString();
    }
    ino_t inodeOf(const char *name) const
    {
        struct stat st {};
        // 0 stands for a file that cannot be examined.
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? st.st_ino : 0;
    }
    const QByteArray old = QByteArray(3000, 'o') + "\r\n";
    // The lengths differ, old 3002 bytes and fresh 2 + 3000 + 2 = 3004, and so do the first bytes.
    // The stop counts used below are measured against 3004.
    const QByteArray fresh = "K1" + QByteArray(3000, 'n') + "\r\n";
    struct stat before {};
};

TEST_F(InterruptedWriteTest, TheCopyAndTheMarkerAreInPlaceBeforeTheFirstByte)
{
    // Stopped before any byte of the new content, so whatever lies in the backup folder was put
    // there beforehand.
    killAfter(0);
    EXPECT_EQ(readBytes(path("f.txt")), old);
    const QString marker = markerPath();
    ASSERT_FALSE(marker.isEmpty()) << backups().join(u' ').toStdString();
    // A marker is named after its copy with .writing added, so cutting the suffix off gives the
    // copy's path.
    const QString backup = marker.chopped(QStringLiteral(".writing").size());
    EXPECT_EQ(readBytes(backup), old);
    const QByteArray says = readBytes(marker);
    // The line breaks around each field make the match cover a whole line. Percent-encoding the
    // path keeps a line break in a file name from splitting it.
    EXPECT_TRUE(says.contains("\nfile=" + QUrl::toPercentEncoding(path("f.txt")) + "\n")) << says.toStdString();
    // Inode and device identify the file itself, so the next start can tell whether the path still
    // leads to the one that was being written.
    EXPECT_TRUE(says.contains("\ninode=" + QByteArray::number(quint64(before.st_ino)) + "\n")) << says.toStdString();
    EXPECT_TRUE(says.contains("\ndevice=" + QByteArray::number(quint64(before.st_dev)) + "\n")) << says.toStdString();
    EXPECT_TRUE(says.contains("\nbackup=" + QUrl::toPercentEncoding(backup) + "\n")) << says.toStdString();
    // Just the copy and its marker, no further temporary.
    EXPECT_EQ(backups().size(), 2) << backups().join(u' ').toStdString();
}

TEST_F(InterruptedWriteTest, TheNextStartPutsTheOldContentBackOrKeepsTheCopy)
{
    using Outcome = InterruptedWrite::Outcome;
    // What happens to the file between the kill and the next start.
    enum class After { Nothing, FileRemoved, FileReplaced };
    struct Case {
        const char *name;
        qsizetype killedAfter;
        After after;
        Outcome outcome;
        QString why;
    };
    // The outcome follows from how much of the 3004 bytes arrived: 0 leaves the old text, 1000 a
    // mixture, 3000 lacks the final four bytes, and 3004 is the full new text with only the marker
    // left over. The last two cases take the file away, so the copy can no longer be put back into
    // it.
    const Case cases[] = {
        {"intact", 0, After::Nothing, Outcome::Untouched, {}},
        {"mixed", 1000, After::Nothing, Outcome::Restored, {}},
        {"all but the last bytes", 3000, After::Nothing, Outcome::Restored, {}},
        {"the new text whole, the marker not yet gone", 3004, After::Nothing, Outcome::Saved, {}},
        {"gone", 1000, After::FileRemoved, Outcome::NotRestored, QStringLiteral("ファイルがありません")},
        {"another inode", 1000, After::FileReplaced, Outcome::NotRestored,
         QStringLiteral("別のファイルに置き換えられています")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, and a NotRestored case leaves its copy behind by design; it
        // would upset the next case's check for an empty folder.
        for (const QString &f : backups())
            QFile::remove(QDir(backupFolder()).filePath(f));
        // Both names go because link fails if g.txt exists, and because f.txt may be another file
        // after the previous case.
        QFile::remove(path("f.txt"));
        QFile::remove(path("g.txt"));
        ASSERT_TRUE(writeBytes(path("f.txt"), old));
        ASSERT_EQ(::link(QFile::encodeName(path("f.txt")).constData(), QFile::encodeName(path("g.txt")).constData()), 0);
        // Taken anew in each round, since the file has just been made again and the fixture's
        // before no longer describes it.
        const ino_t inode = inodeOf("f.txt");

        killAfter(c.killedAfter);
        // Noted before the mending, which removes the marker this path is derived from.
        const QString backup = markerPath().chopped(QStringLiteral(".writing").size());
        ASSERT_FALSE(backup.isEmpty());
        if (c.killedAfter > 0) {
            EXPECT_NE(readBytes(path("f.txt")), old) << "the kill left the old file whole: nothing to mend";
        }
        // The other file is made while the old one lives, so that it
        // cannot get the old one's inode number.
        if (c.after == After::FileReplaced) {
            ASSERT_TRUE(writeBytes(path("h.txt"), "another file"));
        }
        // Removing both names is what gives up the old inode; with g.txt left, the file being
        // written would live on under that name.
        if (c.after != After::Nothing) {
            ASSERT_TRUE(QFile::remove(path("f.txt")));
            ASSERT_TRUE(QFile::remove(path("g.txt")));
        }
        if (c.after == After::FileReplaced) {
            // The rename brings h.txt's inode to the recorded path: the name matches the marker,
            // the file does not.
            ASSERT_TRUE(QFile::rename(path("h.txt"), path("f.txt")));
        }

        const QList<InterruptedWrite> found = mendInterruptedWrites();

        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().path, path("f.txt"));
        EXPECT_EQ(found.first().backup, backup);
        EXPECT_EQ(found.first().outcome, c.outcome);
        EXPECT_EQ(found.first().why, c.why);
        // Files, folder and user message are checked per outcome, so a message cannot promise
        // something other than what lies on disk.
        switch (c.outcome) {
        case Outcome::Restored:
        case Outcome::Untouched:
            // Both names, one file: the old content, in place.
            EXPECT_EQ(readBytes(path("f.txt")), old);
            EXPECT_EQ(readBytes(path("g.txt")), old);
            // Putting the content back must not replace the file, or the two names would part.
            EXPECT_EQ(inodeOf("f.txt"), inode);
            EXPECT_EQ(inodeOf("g.txt"), inode);
            EXPECT_TRUE(backups().isEmpty()) << backups().join(u' ').toStdString();
            EXPECT_EQ(interruptedWriteMessage(found.first()),
                      QStringLiteral("前回、ファイル %1 の保存が途中で終わりました。%2")
                          .arg(path("f.txt"), c.outcome == Outcome::Restored
                                                  ? QStringLiteral("保存前の内容に戻しました。")
                                                  : QStringLiteral("ファイルは保存前の内容のままです。")));
            break;
        case Outcome::Saved:
            // The save stands, in both names, and the copy goes.
            EXPECT_EQ(readBytes(path("f.txt")), fresh);
            EXPECT_EQ(readBytes(path("g.txt")), fresh);
            EXPECT_EQ(inodeOf("f.txt"), inode);
            EXPECT_TRUE(backups().isEmpty()) << backups().join(u' ').toStdString();
            EXPECT_EQ(interruptedWriteMessage(found.first()),
                      QStringLiteral("前回、ファイル %1 の保存は最後まで書き終えていました。保存した内容のままです。")
                          .arg(path("f.txt")));
            break;
        case Outcome::NotRestored:
            // Nothing written; the copy stays where the message says.
            EXPECT_EQ(readBytes(path("f.txt")), c.after == After::FileReplaced ? QByteArray("another file")
                                                                               : QByteArray("<cannot read>"));
            // Mending does not bring back a removed name.
            EXPECT_FALSE(QFileInfo::exists(path("g.txt")));
            EXPECT_EQ(readBytes(backup), old);
            // The marker is gone and only the copy is left, under the name the message gives.
            EXPECT_EQ(backups(), QStringList{QFileInfo(backup).fileName()});
            EXPECT_EQ(interruptedWriteMessage(found.first()),
                      QStringLiteral("前回、ファイル %1 の保存が途中で終わりました。保存前の内容に戻せませんでした "
                                     "(%2)。保存前の内容は %3 に残っています。")
                          .arg(path("f.txt"), c.why, backup));
            break;
        }
        EXPECT_TRUE(markerPath().isEmpty());
        // The second run finds no marker, so even a failed restoration is not reported at every
        // start.
        EXPECT_TRUE(mendInterruptedWrites().isEmpty()) << "told once";
    }
}

// Markers and copies are read only from the user's own folder: one that
// others may write into could hold a marker planted to have its "old
// content" written over a file of the user's.
TEST_F(InterruptedWriteTest, AMarkerInAFolderOthersMayWriteIntoIsNotActedOn)
{
    // Stopped after 1000 of 3004 bytes, the file really needs mending, so leaving it alone is a
    // visible decision.
    killAfter(1000);
    const QByteArray mixed = readBytes(path("f.txt"));
    ASSERT_NE(mixed, old);
    const QByteArray folder = QFile::encodeName(backupFolder());
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    EXPECT_TRUE(mendInterruptedWrites().isEmpty());
    EXPECT_EQ(readBytes(path("f.txt")), mixed) << "nothing written";
    EXPECT_FALSE(markerPath().isEmpty()) << "nor the marker taken away";
    // A copy of another folder's named by a marker is not taken either.
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    const QString marker = markerPath();
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray says = file.readAll();
    file.close();
    const QString elsewhere = path("planted.txt");
    ASSERT_TRUE(writeBytes(elsewhere, "planted"));
    // Only the backup field changes; file, inode and device still match, and the named copy exists
    // and can be read.
    says.replace("\nbackup=" + QUrl::toPercentEncoding(marker.chopped(QStringLiteral(".writing").size())),
                 "\nbackup=" + QUrl::toPercentEncoding(elsewhere));
    ASSERT_TRUE(writeBytes(marker, says));
    EXPECT_TRUE(mendInterruptedWrites().isEmpty());
    // Had the planted path been accepted, its text would now stand in f.txt.
    EXPECT_EQ(readBytes(path("f.txt")), mixed);
}

// A marker still locked is a write under way in a running editor.
TEST_F(InterruptedWriteTest, AWriteUnderWayIsLeftAlone)
{
    killAfter(1000);
    const QByteArray mixed = readBytes(path("f.txt"));
    QFile marker(markerPath());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // A flock belongs to the open file, not to the process, so a second open of the marker
    // conflicts with this lock even though both happen in the same process.
    ASSERT_EQ(::flock(marker.handle(), LOCK_EX), 0);
    EXPECT_TRUE(mendInterruptedWrites().isEmpty());
    EXPECT_EQ(readBytes(path("f.txt")), mixed);
    marker.close(); // the lock goes with it, as with the editor that held it
    // The same marker counts as soon as the lock is gone: the lock, not the marker's presence,
    // tells a running write from a dead one.
    EXPECT_EQ(mendInterruptedWrites().size(), 1);
    EXPECT_EQ(readBytes(path("f.txt")), old);
}

// A save that ends, well or not, leaves neither its copy nor its marker.
TEST_F(InterruptedWriteTest, FinishedSavesLeaveNothingInTheBackupFolder)
{
    // First the save that succeeds; g.txt reads the new content because the write went into the
    // shared file.
    writeFileAtomically(path("f.txt"), fresh);
    EXPECT_EQ(readBytes(path("g.txt")), fresh);
    EXPECT_TRUE(backups().isEmpty()) << backups().join(u' ').toStdString();
    {
        test::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        // Now the old content is itself 3004 bytes, over the limit of 1024, unlike the 13 bytes in
        // AFailedWritePutsTheOldContentBack. It still has to be whole afterwards.
        EXPECT_THROW(writeFileAtomically(path("f.txt"), QByteArray(4000, 'x')), EFCreateError);
    }
    EXPECT_EQ(readBytes(path("g.txt")), fresh);
    EXPECT_TRUE(backups().isEmpty()) << backups().join(u' ').toStdString();
    // An ordinary failure is reported at once by the exception, so the next start has nothing to
    // tell.
    EXPECT_TRUE(mendInterruptedWrites().isEmpty());
}

TEST(ReplaceFacts, ANewFileIsRenamedOverOnlyWhenItCanBeWhatTheOldWas)
{
    struct Case {
        ReplaceFacts facts;
        bool replace;
    };
    // The facts are, in order: exists, links, folderWritable, ownerKeepable. Without a file the
    // other three do not count, as there is nothing to preserve; with one, a single unfavourable
    // fact is enough for writing in place.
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

    // The table above tests the decision on made-up facts; from here the facts are read from a
    // real file with one name in a folder of the user's own.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(writeBytes(file, "x"));
    const ReplaceFacts facts = replaceFactsOf(file);
    EXPECT_TRUE(facts.exists);
    EXPECT_EQ(facts.links, 1u);
    EXPECT_TRUE(facts.folderWritable);
    EXPECT_TRUE(facts.ownerKeepable);
    // A missing file is an ordinary answer, not an error.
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
    // chown takes plain numbers, so no account with this id needs to exist.
    ASSERT_EQ(::chown(f.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(f.constData(), 0640), 0);
    // Not every file system accepts user attributes; where it refuses, only the attribute check is
    // left out. The value is stored as 2 bytes, without a terminating zero.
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
        // The zeroed buffer supplies the terminator that the stored value lacks, which the string
        // comparison needs.
        char value[8] = {};
        EXPECT_EQ(::getxattr(f.constData(), "user.kuvo", value, sizeof value), 2);
        EXPECT_STREQ(value, "v1");
    }
}

} // namespace
} // namespace kuvo
