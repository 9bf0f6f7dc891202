// Recovery copies of documents with unsaved changes, as the windows keep
// them, and the offer at start-up of those a run left behind.
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "files/recovery_copies.h"
#include "platform/quit_signals.h"
#include "platform/questions.h"
#include "platform/sjis.h"
#include "platform/test_files.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <csignal>

namespace kuvo::test {
namespace {

// Runs the real windows through the life of a recovery copy: written after an edit, removed on
// save or when given up, and offered again at the next start. A test makes an edited document or
// plants a copy with leftBehind, queues the answer to the coming question in questions_, then
// triggers the action and looks at the copies folder, the file's bytes and the number of document
// windows. The answer has to be queued before the action that asks. Writes are finished through
// Form2->Recovery() before the folder is read, since a copy may still be on its way to disk. A
// last test, without the windows, raises quit signals and waits for the event loop to report them.
class RecoveryTest : public RunningAppFixture {
protected:
    QString copiesFolder() const { return stateFolder() + QStringLiteral("/kuvo-text-editor/recovery"); }
    // A folder that does not exist yet gives an empty list, so an isEmpty check holds whether the
    // folder was emptied or never made.
    QStringList copies() const { return QDir(copiesFolder()).entryList(QDir::Files); }
    TForm1 *newDocumentWith(const QString &text)
    {
        Form2->New1->trigger();
        TForm1 *w = active();
        w->Editor->setFocus();
        w->Editor->insertPlainText(text);
        return w;
    }
    // A copy as a run that has ended left it: written by a run of its own,
    // then named after a process that no longer runs.
    QString leftBehind(const QString &filePath, const QString &name, const QString &text,
                       const TextFormat &format = {})
    {
        // The stand-alone writer gets a folder of its own, so its file does not mix with the
        // copies the running program keeps.
        const QString scratch = pathIn(QStringLiteral("scratch"));
        RecoveryCopies other(scratch);
        const int id = other.newDocument();
        other.keep(id, filePath, name, text, format);
        // The rename below needs the finished file at copyPath, so the pending write has to end
        // first.
        other.finishWrites();
        // The name is the same on each call. QFile::rename does not replace an existing file, so a
        // test must get rid of one planted copy before it plants the next.
        const QString left = copiesFolder() + QStringLiteral("/00000000-0000-0000-0000-000000000000_1_1.1.recovery");
        EXPECT_TRUE(QDir().mkpath(copiesFolder()));
        // EXPECT is used since an ASSERT returns without a value, which a function returning a
        // QString cannot do.
        EXPECT_TRUE(QFile::rename(other.copyPath(id), left));
        return left;
    }
};

TEST_F(RecoveryTest, AChangedDocumentKeepsACopyUntilItIsSaved)
{
    TForm1 *w = newDocumentWith(QStringLiteral("途中の\n文"));
    // The timer is found by its type alone; with a second QTimer below the window this could pick
    // the wrong one.
    auto *timer = w->findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive()) << "a change starts the wait before the copy";
    EXPECT_EQ(timer->interval(), 3000);

    // Called directly, so the test does not sit through the timer's three seconds.
    w->KeepRecoveryCopy();
    Form2->Recovery().finishWrites();
    ASSERT_EQ(copies().size(), 1);
    const QByteArray copy = readBytes(copiesFolder() + u'/' + copies().first());
    // The copy is UTF-8 with the editor's own LF line ends. The first line feed ends the last
    // header line, the second makes the empty line that parts header from text.
    EXPECT_TRUE(copy.endsWith(QStringLiteral("\n\n途中の\n文").toUtf8())) << copy.toStdString();
    // Percent-encoding keeps a line break or a non-ASCII letter in a caption from disturbing the
    // header's lines.
    EXPECT_TRUE(copy.contains(QStringLiteral("name=").toUtf8() + QUrl::toPercentEncoding(w->Caption())));

    const QString saved = pathIn(QStringLiteral("saved"));
    // A new document has no path, so saving asks for one; the answer is given without an
    // extension, and the file read below has .txt added.
    questions_.answerFile(saved, 1);
    Form2->Save1->trigger();
    ASSERT_FALSE(w->Editor->Modified());
    Form2->Recovery().finishWrites();
    EXPECT_TRUE(copies().isEmpty()) << "saved: nothing left to recover";
    // The saved file is Shift-JIS with CRLF, unlike the copy of the same text, which was UTF-8
    // with LF.
    EXPECT_EQ(readBytes(saved + QStringLiteral(".txt")), sjis::encode(QStringLiteral("途中の\r\n文")).bytes);
}

TEST_F(RecoveryTest, ADocumentGivenUpLeavesNoCopy)
{
    // Closing the program comes second, because the other pass still needs the main window to make
    // its document.
    for (const bool wholeProgram : {false, true}) {
        SCOPED_TRACE(wholeProgram ? "closing the program" : "closing the document");
        TForm1 *w = newDocumentWith(QStringLiteral("捨てる"));
        w->KeepRecoveryCopy();
        Form2->Recovery().finishWrites();
        ASSERT_EQ(copies().size(), 1);
        questions_.answerMessage(IDNO); // do not save
        if (wholeProgram) {
            ASSERT_TRUE(closeMainWindow());
        } else {
            w->close();
            processEvents();
        }
        // Waits again before looking, so that a removal still in hand is not mistaken for a copy
        // left over.
        Form2->Recovery().finishWrites();
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(RecoveryTest, DocumentsLeftBehindAreOfferedBackUnsaved)
{
    // The file and the copy hold different texts, so the checks after the loop can tell which one
    // was opened and whether the file was written.
    const QString file = pathIn(QStringLiteral("report.txt"));
    ASSERT_TRUE(writeBytes(file, "old text on disk"));

    struct Case {
        const char *what;
        int answer;
        bool restored;
        bool copyKept;
    };
    // Yes comes last: the checks after the loop look at the window it opened.
    for (const Case &c : {Case{"cancel keeps them for next time", IDCANCEL, false, true},
                          Case{"no throws them away", IDNO, false, false},
                          Case{"yes opens them", IDYES, true, false}}) {
        SCOPED_TRACE(c.what);
        const QString copy = leftBehind(file, QStringLiteral("report.txt"), QStringLiteral("new text\n二行目"));
        const int windows = Form2->MDIChildCount();
        // The list of questions grows over the cases, so each case counts from where the last one
        // ended.
        const qsizetype asked = questions_.asked().size();
        questions_.answerMessage(c.answer);
        Form2->OfferRecovery();
        ASSERT_EQ(questions_.asked().size(), asked + 1);
        EXPECT_EQ(questions_.asked().last().title, QStringLiteral("文書の復元"));
        EXPECT_TRUE(questions_.asked().last().text.contains(file));
        EXPECT_EQ(QFileInfo::exists(copy), c.copyKept);
        EXPECT_EQ(Form2->MDIChildCount(), windows + (c.restored ? 1 : 0));
        if (c.copyKept) {
            // The cancelled copy still holds the fixed name; left there, it would make the rename
            // in the next leftBehind fail.
            ASSERT_TRUE(QFile::remove(copy));
        }
    }

    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("report.txt"));
    EXPECT_EQ(w->FilePath, file);
    EXPECT_EQ(w->Editor->toPlainText(), QStringLiteral("new text\n二行目"));
    EXPECT_TRUE(w->Editor->Modified());
    EXPECT_EQ(readBytes(file), "old text on disk") << "nothing is written until the user saves";
    // This run keeps the restored text's copy now.
    EXPECT_EQ(copies().size(), 1);

    // No file answer is queued: the restored document has its path and saves straight to it. The
    // copy was planted with the default format, hence CRLF and Shift-JIS in the bytes below.
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(file), "new text\r\n" + sjis::encode(QStringLiteral("二行目")).bytes);

    // Nothing left: no question.
    const qsizetype asked = questions_.asked().size();
    Form2->OfferRecovery();
    EXPECT_EQ(questions_.asked().size(), asked);
}

// A copy naming a file of the user's, in a folder another user may write
// into (or a link to one), is never offered: the user is told which folder
// and why.
TEST_F(RecoveryTest, ACopyInAFolderOthersControlIsNotOfferedAndTheUserIsToldWhy)
{
    const QString file = pathIn(QStringLiteral("report.txt"));
    ASSERT_TRUE(writeBytes(file, "old text on disk"));
    // Planted before the permissions change, because leftBehind is what creates the folder.
    leftBehind(file, QStringLiteral("report.txt"), QStringLiteral("planted text"));
    // Each hex digit stands for one class of user (owner, current user, group, others), and 7 is
    // read, write and execute, so anybody may write into the folder.
    ASSERT_TRUE(QFile::setPermissions(copiesFolder(), QFileDevice::Permissions(0x7777)));
    const int windows = Form2->MDIChildCount();
    questions_.answerMessage(IDOK);
    Form2->OfferRecovery();
    // The warning is the single message; an offer following it would make two.
    ASSERT_EQ(questions_.messages().size(), 1) << "no offer after the warning";
    const AskedQuestion &told = questions_.asked().last();
    EXPECT_EQ(told.title, QStringLiteral("文書の復元"));
    EXPECT_EQ(told.type, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(told.text.contains(copiesFolder())) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QStringLiteral("他のユーザーも書き込めます"))) << told.text.toStdString();
    EXPECT_EQ(Form2->MDIChildCount(), windows);
    EXPECT_EQ(readBytes(file), "old text on disk");
}

TEST_F(RecoveryTest, ACopyWithADamagedHeaderIsOfferedAsDamagedAndGoesWhenDone)
{
    const QString damaged = copiesFolder() + QStringLiteral("/00000000-0000-0000-0000-000000000000_1_1.2.recovery");
    // IDYES comes last, so the window checked after the loop is the restored one.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(QDir().mkpath(copiesFolder()));
        // The byte FF cannot occur in UTF-8 and spoils the name line, while the file line before
        // it stays whole. The literal is split after \xff because the e that follows would
        // otherwise be read as another hex digit.
        ASSERT_TRUE(writeBytes(damaged, "KUVO RECOVERY 1\nfile=" + QUrl::toPercentEncoding(pathIn(QStringLiteral("r.txt")))
                                            + "\nna\xff" "e=r.txt\n\n読めた文\n"));
        ASSERT_TRUE(QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner)); // as copies are
        const int windows = Form2->MDIChildCount();
        questions_.answerMessage(answer);
        Form2->OfferRecovery();
        ASSERT_FALSE(questions_.asked().isEmpty());
        EXPECT_EQ(questions_.asked().last().title, QStringLiteral("文書の復元"));
        EXPECT_TRUE(questions_.asked().last().text.contains(QStringLiteral("r.txt (コピーが壊れています。読めた部分だけを復元します)")))
            << questions_.asked().last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(damaged)) << "offered once, then restored or given up";
        EXPECT_EQ(Form2->MDIChildCount(), windows + (answer == IDYES ? 1 : 0));
    }
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    // The text after the empty line comes back complete, with its final line break, although the
    // header above it is damaged.
    EXPECT_EQ(w->Editor->toPlainText(), QStringLiteral("読めた文\n"));
    EXPECT_TRUE(w->FilePath.isEmpty()) << "saved only where the user says";
    EXPECT_TRUE(w->Editor->Modified());
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("r.txt"))));
}

TEST_F(RecoveryTest, ARestoredFileAlsoGivenOnTheCommandLineOpensOnce)
{
    const QString file = pathIn(QStringLiteral("report.txt"));
    ASSERT_TRUE(writeBytes(file, "old text on disk"));
    leftBehind(file, QStringLiteral("report.txt"), QStringLiteral("restored text"));
    // As the start-up does: the offer first, then the command line's files.
    questions_.answerMessage(IDYES);
    Form2->OfferRecovery();
    // The path is already open with unsaved text. Opening it again must neither add a window nor
    // put the disk's text in place of the restored one.
    OpenGivenFiles({file});
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(questions_.asked().size(), 1) << "the offer alone: " << questions_.messages().join(u'\n').toStdString();
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Editor->toPlainText(), QStringLiteral("restored text"));
    EXPECT_TRUE(w->Editor->Modified());
}

TEST_F(RecoveryTest, ARestoredDocumentSavesInItsFilesEncodingAndLineEnds)
{
    const QString file = pathIn(QStringLiteral("utf8.txt"));
    ASSERT_TRUE(writeBytes(file, QStringLiteral("古い\n").toUtf8()));
    // What a run kept of a UTF-8 file with LF line ends before it ended.
    questions_.answerFile(file, 1);
    Form2->O1->trigger();
    TForm1 *kept = active();
    // Nobody chose this format: it was taken from the file's bytes on opening, and the copy has to
    // carry it on.
    ASSERT_EQ(kept->Editor->FileFormat(), (TextFormat{TextEncoding::Utf8, LineEnd::Lf}));
    kept->Editor->insertPlainText(QStringLiteral("新しい"));
    kept->KeepRecoveryCopy();
    Form2->Recovery().finishWrites();
    ASSERT_EQ(copies().size(), 1);
    const QByteArray copy = readBytes(copiesFolder() + u'/' + copies().first());
    EXPECT_TRUE(copy.contains("\nencoding=UTF-8\nlineend=LF\n")) << copy.toStdString();
    // The format is read from the kept window here, before that window is closed below.
    leftBehind(file, QStringLiteral("utf8.txt"), QStringLiteral("新しい古い\n"), kept->Editor->FileFormat());
    questions_.answerMessage(IDNO);
    // Giving up this document removes the running program's own copy, which leaves the planted one
    // to be offered.
    kept->close();
    processEvents();

    questions_.answerMessage(IDYES);
    Form2->OfferRecovery();
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Editor->FileFormat(), (TextFormat{TextEncoding::Utf8, LineEnd::Lf}));
    Form2->Save1->trigger();
    // A restored document that lost its format would be written here as Shift-JIS with CRLF, as in
    // the tests above.
    EXPECT_EQ(readBytes(file), QStringLiteral("新しい古い\n").toUtf8());
}

TEST(QuitSignalsTest, EachSignalReachesTheEventLoop)
{
    QObject context;
    int requests = 0;
    onQuitSignals(&context, [&] { ++requests; });
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const int before = requests;
        // raise returns after the handler has run, so the signal is already taken when the loop
        // below starts; with the default action it would end the test program.
        ASSERT_EQ(::raise(signal), 0); // the program goes on: the handler only passes it on
        // The request arrives through the event loop, so a few turns may be needed. The loop stops
        // at the first one and gives up after 50.
        for (int i = 0; i < 50 && requests == before; ++i)
            processEvents();
        EXPECT_EQ(requests, before + 1);
    }
}

} // namespace
} // namespace kuvo::test
