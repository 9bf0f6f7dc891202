/*
 * Checks that an owner can write over a file marked read-only and have it stay so, that another's
 * file is refused, and which files count as read-only at all. Permission bits do not hold root
 * back, so the fixture prepares files in the test process and runs the writes as an ordinary user,
 * in a forked child when the tests run as root. Only success or failure comes back from that
 * child; content, mode and inode are then read from the disk.
 */
#include "platform/read_only.h"

#include "platform/errors.h"
#include "tests/platform/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kuvo {
namespace {

using test::readBytes;
using test::writeBytes;

// Both fields stay 0 when the file cannot be examined.
struct Stat {
    mode_t mode = 0;
    ino_t inode = 0;
};
// Follows symbolic links, and keeps the permission bits without the file type so that they compare
// directly with a mode such as 0444.
Stat statOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {mode_t(st.st_mode & 07777), st.st_ino};
}

// Runs fn as an ordinary user, where permissions apply: this process when
// it is not root, else a child become nobody. Its files belong to that user.
class AsAUser : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                GTEST_SKIP() << "no user nobody to become";
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        } else {
            uid = ::geteuid();
            gid = ::getegid();
        }
        // QTemporaryDir makes its folder for the owner only, so nobody could not even enter it.
        // With 0755 they can pass through but not write, which is why the state folder is made and
        // handed over separately.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("state")));
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(QStringLiteral("state"))).constData(), uid, gid), 0);
    }

    // A file of old content in folder (made if missing), with mode, owned by
    // the user unless theirs is false (then by root, where we are root).
    QString file(const QString &folder, const char *name, mode_t mode, bool theirs = true)
    {
        QDir().mkpath(dir.filePath(folder));
        ::chown(QFile::encodeName(dir.filePath(folder)).constData(), uid, gid);
        const QString path = dir.filePath(folder + u'/' + QString::fromUtf8(name));
        EXPECT_TRUE(writeBytes(path, "old"));
        if (theirs) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
        }
        // The mode comes last: once it is 0444, an ordinary owner could no longer open the file to
        // put the content in.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }

    // With 0555 no name can be added, renamed or removed in the folder, so a temporary file cannot
    // replace the old one. Existing files can still be opened.
    void lockFolder(const QString &folder)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0555), 0);
    }

    // fn's result, run as the user: true when it returned true.
    bool asTheUser(const std::function<bool()> &fn)
    {
        // Set before the fork, so that the child inherits it.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        if (::geteuid() != 0)
            return fn();
        const pid_t child = ::fork();
        if (child == 0) {
            // The groups must go while the process is still root; after setuid it would no longer
            // have the right to change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(3);
            bool ok = false;
            // An exception must not leave the child, which would then carry on as a second test
            // run. It ends through _exit, so dir is not destroyed there and the parent keeps its
            // files.
            try {
                ok = fn();
            } catch (...) {
                ok = false;
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        // A child that crashed or could not change user counts as false. Variables fn changes in
        // the child do not reach the parent.
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    QTemporaryDir dir;
    uid_t uid = 0;
    gid_t gid = 0;
};

TEST_F(AsAUser, TheOwnerWritesOverTheirReadOnlyFileWhichStaysReadOnly)
{
    struct Case {
        const char *what;
        bool lockedFolder;
        bool hardLink;
    };
    for (const Case &c : {Case{"in a folder the user may write", false, false},
                          Case{"in a folder the user may not write", true, false},
                          Case{"with a second hard link", false, true}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, such as "with-a-second-hard-link".
        const QString folder = QString::fromUtf8(c.what).replace(u' ', u'-');
        const QString path = file(folder, "ro.txt", 0444);
        const QString other = dir.filePath(folder + QStringLiteral("/other.txt"));
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        }
        if (c.lockedFolder)
            lockFolder(folder);
        const ino_t inode = statOf(path).inode;
        EXPECT_TRUE(asTheUser([&] {
            const ReadOnlyFacts facts = readOnlyFactsOf(path);
            if (!facts.readOnly || !facts.mayUnmark)
                return false;
            writeAsOwner(path, "new");
            return true;
        }));
        EXPECT_EQ(readBytes(path), QByteArray("new"));
        EXPECT_EQ(statOf(path).mode, mode_t(0444)) << "still marked read-only";
        if (c.hardLink) {
            EXPECT_EQ(readBytes(other), QByteArray("new"));
        }
        // Replacing the file would need a new name in the locked folder, or would leave other.txt
        // with the old content. The same inode shows that neither was tried; the plain case leaves
        // the method open.
        if (c.lockedFolder || c.hardLink) {
            EXPECT_EQ(statOf(path).inode, inode) << "written in place";
        }
        // So that the temporary folder can go, whoever runs the test.
        ::chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0755);
    }
}

TEST_F(AsAUser, AReadOnlyFileOfAnotherIsNotTheUsersToUnmark)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    // The file stays root's, but its folder belongs to the user, so the folder's permissions alone
    // would not prevent a replacement.
    const QString path = file(QStringLiteral("docs"), "theirs.txt", 0444, false);
    EXPECT_TRUE(asTheUser([&] {
        const ReadOnlyFacts facts = readOnlyFactsOf(path);
        if (!facts.readOnly || facts.mayUnmark)
            return false;
        // The refusal is caught inside the child, since asTheUser() turns an escaping exception
        // into false.
        try {
            writeAsOwner(path, "new");
        } catch (const EFCreateError &) {
            return true;
        }
        return false;
    }));
    EXPECT_EQ(readBytes(path), QByteArray("old"));
    EXPECT_EQ(statOf(path).mode, mode_t(0444));
}

TEST_F(AsAUser, AFileSomeoneMayWriteIsNotReadOnly)
{
    // The write bit is given to the owner, the group and the others in turn; any one of them is
    // enough.
    for (const mode_t mode : {mode_t(0644), mode_t(0464), mode_t(0446)}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(readOnlyFactsOf(file(QStringLiteral("docs"), "f.txt", mode)).readOnly);
    }
    EXPECT_FALSE(readOnlyFactsOf(dir.filePath(QStringLiteral("missing.txt"))).readOnly);
    EXPECT_FALSE(readOnlyFactsOf(dir.path()).readOnly) << "a folder";
}

} // namespace
} // namespace kuvo
