/*
 * Checks that text kept in a recovery folder comes back once the run that wrote it has ended, and
 * that doubtful copies are refused. Copies are written through a RecoveryCopies or by hand, and
 * leftBehind, mostly of a second object on the same folder, tells what would be offered. The owner
 * of a copy is read from its file name, so a test has to rename what it wrote before leftBehind
 * offers it: under its own name it belongs to this running process. finishWrites has to come
 * between keep or remove and any look at the files.
 */
#include "files/recovery_copies.h"

#include "platform/native_path.h"
#include "tests/platform/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuvo {
namespace {

using test::readBytes;
using test::writeBytes;

unsigned modeOf(const QString &path)
{
    // Zeroed so that a failed stat gives mode 0 and not whatever was on the stack.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class RecoveryCopiesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Only a path: the folder does not exist until a RecoveryCopies writes into it or a test makes
    // it.
    QString folder() const { return dir_.filePath(QStringLiteral("recovery")); }

    // Moves a copy this run wrote to a name whose owner is another run
    // ("<boot>_<pid>_<start>"), changed as change says.
    static QString asIfWrittenBy(const QString &copy, const std::function<QStringList(QStringList)> &change)
    {
        // Splits at the first dot: "b_12_34.1.recovery" has the owner "b_12_34" and the rest
        // "1.recovery". change gets the owner's three parts and must return three, or the name no
        // longer has the form of a copy's.
        const QFileInfo info(copy);
        const QString owner = info.fileName().section(u'.', 0, 0);
        const QString rest = info.fileName().section(u'.', 1);
        const QString moved = info.dir().filePath(change(owner.split(u'_')).join(u'_') + u'.' + rest);
        EXPECT_TRUE(QFile::rename(copy, moved));
        return moved;
    }

    QTemporaryDir dir_;
};

// The encoding and line ends come back as they were kept, in every form the
// save dialog offers: UTF-8 and UTF-16 with a byte order mark and without.
TEST_F(RecoveryCopiesTest, ACopyKeepsEveryEncodingAndLineEnd)
{
    QList<TextFormat> formats;
    for (TextEncoding encoding : textEncodings())
        for (LineEnd lineEnd : lineEnds())
            formats.append({encoding, lineEnd});
    QStringList copies;
    {
        RecoveryCopies mine(folder());
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const int id = mine.newDocument();
            // The path carries the index of the format, "/f7" for the eighth, so that each copy
            // can be matched to its format when it is read back.
            mine.keep(id, QStringLiteral("/f%1").arg(i), QStringLiteral("doc.txt"), QStringLiteral("text"), formats[i]);
            mine.finishWrites();
            copies.append(mine.copyPath(id));
        }
    }
    // One more in the third part, the start, means another process that had the same number in the
    // same boot. The copies outlive the object that wrote them, so they are still there to be
    // renamed.
    for (const QString &copy : std::as_const(copies))
        asIfWrittenBy(copy, [](QStringList o) { o[2] = QString::number(o[2].toLongLong() + 1); return o; });
    const QList<RecoveredDocument> left = RecoveryCopies(folder()).leftBehind();
    ASSERT_EQ(left.size(), formats.size());
    for (const RecoveredDocument &doc : left) {
        // No order of the list is assumed. "/f12" without its first two characters gives 12, the
        // place of its format.
        const qsizetype i = doc.filePath.mid(2).toInt();
        EXPECT_EQ(doc.format, formats.value(i))
            << encodingName(doc.format.encoding).toStdString() << " " << lineEndName(doc.format.lineEnd).toStdString();
    }
}

TEST_F(RecoveryCopiesTest, ACopyComesBackWholeOnceItsRunHasEnded)
{
    // The line feed in the path would break a header made of lines if it were written as it is, so
    // it has to be escaped and restored.
    const QString path = QStringLiteral("/home/u/日本語\nfile.txt");
    // The text begins its second line with a blank one and later holds lines that look like a
    // copy's own header. Only the first blank line of the file may end the header; all after it is
    // text.
    const QString text = QStringLiteral("一行目\n\n  ｶﾅ ①Ⅰ纊 😀\ttab\nKUVO RECOVERY 1\nfile=x\n");
    const TextFormat format{TextEncoding::EucJp, LineEnd::Cr, EucJpForm::EucJpMs};
    QString copy;
    {
        RecoveryCopies mine(folder());
        const int id = mine.newDocument();
        // As a document holds it: paragraphs apart, a forced line break inside one.
        QString raw = text;
        raw.replace(u'\n', QChar(QChar::ParagraphSeparator));
        // Every break is now a paragraph separator, and this turns the first into a line
        // separator. Both must come back as a line feed, as the comparison with text shows.
        raw.replace(raw.indexOf(QChar(QChar::ParagraphSeparator)), 1, QChar(QChar::LineSeparator));
        mine.keep(id, path, QStringLiteral("doc.txt"), raw, format);
        mine.finishWrites();
        copy = mine.copyPath(id);
        ASSERT_TRUE(QFileInfo::exists(copy));
        // The user's text: only the user may read it.
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(modeOf(folder()), 0700u);
        // A running program's copies are its own.
        EXPECT_TRUE(RecoveryCopies(folder()).leftBehind().isEmpty());
    }

    // A run that is over: the same process number started at another time,
    // or in another boot of the machine.
    const std::function<QStringList(QStringList)> ended[] = {
        [](QStringList o) { o[2] = QString::number(o[2].toLongLong() + 1); return o; },
        [](QStringList o) { o[0] = QStringLiteral("00000000-0000-0000-0000-000000000000"); return o; },
    };
    // The changes add up, as each renames the file left by the one before: first the start
    // differs, then the boot as well.
    for (const auto &change : ended) {
        copy = asIfWrittenBy(copy, change);
        const QList<RecoveredDocument> left = RecoveryCopies(folder()).leftBehind();
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left[0].copy, copy);
        EXPECT_EQ(left[0].filePath, path);
        EXPECT_EQ(left[0].name, QStringLiteral("doc.txt"));
        EXPECT_EQ(left[0].text, text);
        EXPECT_EQ(left[0].format, format);
    }
    // leftBehind only lists copies and removes none, so the document can be asked for again here.
    // The file goes when it is discarded.
    RecoveryCopies::discard(RecoveryCopies(folder()).leftBehind().value(0));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// A file named in bytes that are not UTF-8 (Shift-JIS "あ.txt") comes back
// under that very name, not one with U+FFFD in it.
TEST_F(RecoveryCopiesTest, ANameThatIsNotUtf8ComesBackExactly)
{
    const QString path = pathFromNative("/home/u/\x82\xA0.txt");
    const QString name = pathFromNative("\x82\xA0.txt");
    {
        RecoveryCopies mine(folder());
        const int id = mine.newDocument();
        mine.keep(id, path, name, QStringLiteral("text"));
        mine.finishWrites();
        // Renamed only after finishWrites, when the file is sure to be there.
        asIfWrittenBy(mine.copyPath(id), [](QStringList o) { o[2] = QString::number(o[2].toLongLong() + 1); return o; });
    }
    const QList<RecoveredDocument> left = RecoveryCopies(folder()).leftBehind();
    ASSERT_EQ(left.size(), 1);
    // Compared as native bytes, since these are what opens the file: 82 A0 must not have become
    // the UTF-8 of a replacement character.
    EXPECT_EQ(nativePath(left[0].filePath), QByteArray("/home/u/\x82\xA0.txt"));
    EXPECT_EQ(nativePath(left[0].name), QByteArray("\x82\xA0.txt"));
    EXPECT_EQ(left[0].text, QStringLiteral("text"));
}

TEST_F(RecoveryCopiesTest, TheNewestTextIsKeptAndARemovalWinsOverEarlierWrites)
{
    RecoveryCopies copies(folder());
    const int a = copies.newDocument();
    const int b = copies.newDocument();
    ASSERT_NE(a, b);
    // Writes for one document may overtake each other or be skipped, but the last text must be
    // what stays. The check for "\n\n49" also shows that the file is replaced: with older texts
    // before it, 49 would not follow the blank line that ends the header.
    for (int i = 0; i < 50; ++i)
        copies.keep(a, QString(), QStringLiteral("新規テキスト文書1"), QString::number(i));
    copies.keep(b, QString(), QStringLiteral("新規テキスト文書2"), QStringLiteral("b"));
    copies.finishWrites();
    EXPECT_TRUE(readBytes(copies.copyPath(a)).endsWith("\n\n49"));
    EXPECT_TRUE(readBytes(copies.copyPath(b)).endsWith("\n\nb"));

    // No finishWrites between the two calls, so the removal may come before the write has been
    // done. The write must not bring the file back afterwards.
    copies.keep(a, QString(), QStringLiteral("x"), QStringLiteral("late"));
    copies.remove(a);
    copies.finishWrites();
    EXPECT_FALSE(QFileInfo::exists(copies.copyPath(a)));

    // Removing a copy does not retire the number: the document can be kept again, at the same
    // path.
    copies.keep(a, QString(), QStringLiteral("x"), QStringLiteral("again"));
    copies.finishWrites();
    EXPECT_TRUE(readBytes(copies.copyPath(a)).endsWith("\n\nagain"));

    copies.removeAll();
    copies.finishWrites();
    // Hidden files are listed too, so that a temporary file with a leading dot would not go
    // unnoticed.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RecoveryCopiesTest, WhatIsNoCopyIsNeitherOfferedNorRemoved)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString other = folder() + QStringLiteral("/notes.txt");
    // The content is that of a good copy and only the name is not. The name alone must keep it
    // from being offered or removed.
    ASSERT_TRUE(writeBytes(other, "KUVO RECOVERY 1\nfile=\nname=n\n\ntext"));
    RecoveryCopies copies(folder());
    EXPECT_TRUE(copies.leftBehind().isEmpty());
    copies.removeAll();
    copies.finishWrites();
    EXPECT_TRUE(QFileInfo::exists(other));
}

// A copy names the file it is restored over: one that another user could
// have put there (into a folder not the user's alone, or as a copy not the
// user's own) is never offered, and the refusal names where it is. Nothing
// of the user's text is written into such a folder either.
TEST_F(RecoveryCopiesTest, CopiesAnotherUserCouldHavePlantedAreNeitherOfferedNorWrittenBeside)
{
    const struct passwd *nobody = ::getpwnam("nobody");
    // Only root can give a file to another user, and the system must have a user nobody for it;
    // otherwise the rows that need this are skipped.
    const bool canGiveAway = ::geteuid() == 0 && nobody && nobody->pw_uid != 0;
    // A copy left by a run that has ended, in folder.
    const auto plant = [this](const QString &folder, const QString &name) {
        // Written by a real RecoveryCopies, so the planted file has the genuine header and mode
        // 0600. The scratch folder lies in the same temporary folder, which lets a plain rename
        // move it.
        const QString scratch = dir_.filePath(QStringLiteral("scratch"));
        RecoveryCopies other(scratch);
        const int id = other.newDocument();
        other.keep(id, QStringLiteral("/etc/important.conf"), QStringLiteral("important.conf"), QStringLiteral("planted"));
        other.finishWrites();
        const QString planted = folder + u'/' + name;
        EXPECT_TRUE(QFile::rename(other.copyPath(id), planted));
        return planted;
    };
    const auto chmodTo = [](const QString &path, mode_t mode) {
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const auto giveAway = [nobody](const QString &path) {
        // A group of -1 leaves the group as it is. nobody may be null, so this is called only from
        // rows marked needsRoot.
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, gid_t(-1)), 0);
    };
    struct Case {
        const char *what;
        bool needsRoot;
        std::function<QString(const QString &folder)> make; // returns what the refusal names
        const char *why;
    };
    const Case cases[] = {
        {"a folder others may write into", false,
         [&](const QString &folder) {
             plant(folder, QStringLiteral("0_1_1.1.recovery"));
             chmodTo(folder, 0777);
             return folder;
         },
         "書き込めます"},
        {"a link to a folder", false,
         [&](const QString &folder) {
             const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
             EXPECT_TRUE(QDir().mkpath(elsewhere));
             // The target is private and the copy in it sound, so the link itself is the one thing
             // left to refuse.
             chmodTo(elsewhere, 0700);
             plant(elsewhere, QStringLiteral("0_1_1.1.recovery"));
             // rmdir takes only an empty folder, which is why the copy is planted elsewhere; the
             // link then takes the folder's name.
             EXPECT_TRUE(QDir().rmdir(folder));
             EXPECT_TRUE(QFile::link(elsewhere, folder));
             return folder;
         },
         "シンボリックリンク"},
        {"a copy others may read and write", false,
         [&](const QString &folder) {
             const QString planted = plant(folder, QStringLiteral("0_1_1.1.recovery"));
             chmodTo(planted, 0666);
             return planted;
         },
         "他のユーザーも読み書きできます"},
        {"another user's folder, open to all", true,
         [&](const QString &folder) {
             plant(folder, QStringLiteral("0_1_1.1.recovery"));
             // Wrong in two ways, by mode and by owner. The expected reason is the owner, so that
             // must be the one reported.
             chmodTo(folder, 0777);
             giveAway(folder);
             return folder;
         },
         "他のユーザー (nobody) のもの"},
        {"another user's copy", true,
         [&](const QString &folder) {
             const QString planted = plant(folder, QStringLiteral("0_1_1.1.recovery"));
             giveAway(planted);
             return planted;
         },
         "他のユーザー (nobody) のファイル"},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !canGiveAway) {
            std::cout << "skipped without root: " << c.what << "\n";
            continue;
        }
        const QString folder = dir_.filePath(QStringLiteral("recovery%1").arg(++row));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Set outright, because the mode of a new folder depends on the umask. Each row then
        // spoils just what it is about.
        chmodTo(folder, 0700);
        const QString named = c.make(folder);
        QStringList refused;
        RecoveryCopies copies(folder);
        EXPECT_TRUE(copies.leftBehind(&refused).isEmpty());
        // Fatal, as refused[0] is read next. A refused folder counts once, by its own name, and
        // not once more for the copy in it.
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused[0].contains(named)) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QString::fromUtf8(c.why))) << refused[0].toStdString();
        // This run's text goes there only when the folder is the user's alone.
        const bool folderRefused = named == folder;
        const int id = copies.newDocument();
        copies.keep(id, QString(), QStringLiteral("新規テキスト文書1"), QStringLiteral("secret"));
        copies.finishWrites();
        // A refused folder gets no file at all. Where only the planted copy was refused, the
        // folder is still good and this run's copy is written beside it.
        EXPECT_EQ(QFileInfo::exists(copies.copyPath(id)), !folderRefused);
    }
    // The same copy in a folder of the user's alone is offered.
    const QString mine = dir_.filePath(QStringLiteral("mine"));
    // The comma operator makes the folder, then sets its mode, then yields its path, all before
    // plant is called.
    plant((QDir().mkpath(mine), chmodTo(mine, 0700), mine), QStringLiteral("0_1_1.1.recovery"));
    QStringList refused;
    EXPECT_EQ(RecoveryCopies(mine).leftBehind(&refused).size(), 1);
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(RecoveryCopiesTest, ACopyWithADamagedHeaderComesBackWithWhatCanBeRead)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString name;
        QString text;
    };
    // A copy with a broken header is still worth offering. With no name to read it takes the
    // copy's own file name; %0A in a name is decoded to a line feed; and if the blank line is
    // lost, the text starts at the first line that is no header field. The NUL is added as a char,
    // since a literal holding it would be cut there.
    const Case cases[] = {
        {"cut before the text", "KUVO RECOVERY 1\nfile=\n", QStringLiteral("x_1_1.1.recovery"), QString()},
        {"its name line damaged", "KUVO RECOVERY 1\nfile=/home/u/a.txt\nnaXe=a.txt\n\nthe text\n二行目\n",
         QStringLiteral("a.txt"), QStringLiteral("the text\n二行目\n")},
        {"its first line damaged", QByteArray("KUVO REC") + '\0' + "VERY 1\nfile=/f\nname=b%0A.txt\n\nbody",
         QStringLiteral("b\n.txt"), QStringLiteral("body")},
        {"the header's end lost", "KUVO RECOVERY 1\nfile=/f\nname=c.txt\ntext without the blank line\nmore",
         QStringLiteral("c.txt"), QStringLiteral("text without the blank line\nmore")},
    };
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = folder() + QStringLiteral("/x_1_1.1.recovery");
        ASSERT_TRUE(writeBytes(copy, c.bytes));
        // With wider permissions the copy would be refused, as in the test above, and its header
        // never judged.
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner)); // as copies are
        RecoveryCopies copies(folder());
        const QList<RecoveredDocument> left = copies.leftBehind();
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left[0].damaged);
        EXPECT_EQ(left[0].copy, copy);
        EXPECT_EQ(left[0].name.toStdString(), c.name.toStdString());
        EXPECT_EQ(left[0].text.toStdString(), c.text.toStdString());
        EXPECT_TRUE(left[0].filePath.isEmpty()) << "a damaged header names no file to write over";
        EXPECT_TRUE(offeredName(left[0]).contains(QStringLiteral("壊れています")));
        // Another run's: this one's removals leave it; giving it up removes it.
        copies.removeAll();
        copies.finishWrites();
        // Fatal, so that the file's absence below can only be the work of discard. That also frees
        // the name for the next row, which uses the same one.
        ASSERT_TRUE(QFileInfo::exists(copy));
        RecoveryCopies::discard(left[0]);
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

} // namespace
} // namespace kuvo
