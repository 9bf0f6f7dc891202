// Document windows: New, the save question, routing of Save As / Save to the
// document activated last, Open, dropped files, Save As and Save.

#include "app/forms.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/editor_file.h"
#include "view/kuvo_edit.h"
#include "settings/recent_files.h"
#include "settings/settings_dialog.h"
#include "platform/native_path.h"
#include "platform/sjis.h"
#include "platform/status_bar.h"
#include "platform/test_files.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QStringEncoder>
#include <QToolButton>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace kuvo::test {
namespace {

// Works the main window as a user would. Answers to dialogs and message boxes are scripted in
// questions_ before the command that asks for them, then captions, tree nodes, status panels and
// the bytes on disk are compared.
class DocumentTest : public RunningAppFixture {
protected:
    QString panel(int i) const { return Form2->Status->Panels(i)->Text(); }
    // Documents are the children of the tree's first top-level item. They are returned in tree
    // order, so comparing with a list checks the order as well as the names.
    QStringList nodes() const
    {
        QStringList out;
        QTreeWidgetItem *root = Form2->TreeView1->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            out << root->child(i)->text(0);
        return out;
    }
    // The file opened through File → 開く; its window.
    TForm1 *open(const QString &path)
    {
        // The dialog is asked inside trigger(), so its answer has to be waiting beforehand. The
        // result is the window active afterwards, which for a file already open is its existing
        // window.
        questions_.answerFile(path, 1);
        Form2->O1->trigger();
        return active();
    }
    // Inserts at the caret. In a file just opened that is the start, which is why later
    // expectations read "new old" or "xC"; a second call goes on behind the first, as in "xyold".
    void type(TForm1 *w, const QString &text)
    {
        w->Editor->setFocus();
        w->Editor->insertPlainText(text);
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = pathIn(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    // Reads the state through the "enabled" property, since the list is of plain QObjects. Both
    // flags start true and each object clears one of them, so a mixture leaves both false and
    // fails the check.
    bool commandsEnabled() const
    {
        bool all = true, none = true;
        for (QObject *c : Form2->DocumentCommands()) {
            const bool on = c->property("enabled").toBool();
            all = all && on;
            none = none && !on;
        }
        EXPECT_TRUE(all || none) << "the twelve commands move together";
        return all;
    }
};

// Stem of a new document's caption; the number follows directly, without a space.
const QString kNew = QStringLiteral("新規テキスト文書");

// The number comes from how many windows are open and not from a counter that keeps rising, so two
// open documents can carry the same caption. Closing one of them must then still find the node
// that belongs to it.
TEST_F(DocumentTest, NewNumbersByTheWindowCountAndUpdatesTreePanelsAndCommands)
{
    EXPECT_FALSE(commandsEnabled());
    Form2->New1->trigger();
    TForm1 *first = active();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), kNew + u"1"_qs);
    EXPECT_EQ(first->UntitledName, kNew + u"1"_qs);
    EXPECT_EQ(nodes(), QStringList({kNew + u"1"_qs}));
    EXPECT_EQ(panel(kPanelCaption), kNew + u"1"_qs);
    EXPECT_EQ(panel(kPanelFiles), u"1 Files"_qs);
    EXPECT_TRUE(commandsEnabled());

    Form2->ToolButton1->click();
    EXPECT_EQ(active()->Caption(), kNew + u"2"_qs);
    EXPECT_EQ(panel(kPanelFiles), u"2 Files"_qs);

    // Closing the first and making a new one repeats the number 2.
    first->close();
    // Events queued by the close are run before the panels and the tree are read.
    processEvents();
    EXPECT_EQ(panel(kPanelFiles), u"1 Files"_qs);
    Form2->New1->trigger();
    EXPECT_EQ(active()->Caption(), kNew + u"2"_qs);
    EXPECT_EQ(nodes(), QStringList({kNew + u"2"_qs, kNew + u"2"_qs}));

    // Closing either removes its own node only.
    active()->close();
    processEvents();
    EXPECT_EQ(nodes(), QStringList({kNew + u"2"_qs}));
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    active()->close();
    processEvents();
    EXPECT_TRUE(nodes().isEmpty());
    EXPECT_EQ(Form2->MDIChildCount(), 0);
    EXPECT_FALSE(commandsEnabled());
    // With no document the four counters read 0. A blank counter means something else: that the
    // text is still being counted, as the big file test shows.
    for (int p : {kPanelColumn, kPanelLine, kPanelChars, kPanelBytes})
        EXPECT_EQ(panel(p), u"0"_qs);
    EXPECT_EQ(panel(kPanelCaption), QString());
    EXPECT_EQ(panel(kPanelFiles), u"0 Files"_qs);
}

TEST_F(DocumentTest, RightClickOnTheTextOpensThePopUpMenuThere)
{
    TForm1 *w = NewDocument();
    processEvents();
    // The position is relative to the viewport; the event also needs it in screen coordinates, and
    // the menu's place is compared in those.
    const QPoint at(30, 20);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->Editor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->Editor->viewport(), &click);
    EXPECT_TRUE(Form2->PM1->isVisible());
    // Two pixels of slack are allowed between the click and the menu's corner.
    EXPECT_LE((Form2->PM1->pos() - w->Editor->viewport()->mapToGlobal(at)).manhattanLength(), 2);
    Form2->PM1->hide();
    w->Editor->SetModified(false);
}

TEST_F(DocumentTest, ABigFileOpensAtOnceAndIsCountedAndSavedWhole)
{
    QString text;
    // Numbered lines make the text differ throughout, so a piece lost, repeated or moved would
    // show in the byte comparison at the end.
    for (int i = 0; text.size() < 1'500'000; ++i)
        text += u"%1 行目：吾輩は猫である。\r\n"_qs.arg(i);
    const QByteArray bytes = sjis::encode(text).bytes;
    const QString path = file(u"big.txt"_qs, bytes);
    questions_.answerFile([&](const FileDialogRequest &) { return FileDialogAnswer{true, path, 1}; });
    Form2->O1->trigger();
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    // Opening, showing, activating and painting the window took nothing
    // beyond the first screens.
    processEvents();
    // Painting is forced, since a paint that needed the whole text laid out would finish the
    // background work and fail the check below.
    w->Editor->viewport()->repaint();
    w->FormActivate(); // the window activated again, as by a click
    // Still true after opening, painting and activating: none of these waited for the rest of the
    // file.
    EXPECT_TRUE(w->Editor->hasBackgroundWork());
    // No count of the first screens is shown for the file's.
    EXPECT_EQ(panel(kPanelBytes), QString());
    EXPECT_EQ(panel(kPanelLine), QString());
    EXPECT_FALSE(w->Editor->Modified());
    // The number of rounds is bounded, so work that does not finish fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 10'000 && w->Editor->hasBackgroundWork(); ++i)
        processEvents();
    ASSERT_FALSE(w->Editor->hasBackgroundWork());
    // The text is Shift-JIS with CR LF, the form in which the panel counts, so the count must
    // equal the file's size exactly.
    EXPECT_EQ(panel(kPanelBytes), QString::number(bytes.size()));
    EXPECT_FALSE(w->Editor->Modified());

    // Saved at once after opening: every byte.
    openInEditor(*w->Editor, path);
    // The save has to begin while work is still pending, or the case would prove nothing about
    // text not yet processed.
    ASSERT_TRUE(w->Editor->hasBackgroundWork());
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(path), bytes);
}

// The save question has three answers, and Yes has two outcomes, depending on the save dialog that
// follows. The window may go only if the changes were saved or given up on purpose.
TEST_F(DocumentTest, SaveQuestionAnswers)
{
    struct Case {
        const char *what;
        int answer;
        // Has an effect only when the answer is Yes, as no other answer leads to the save dialog.
        bool cancelSaveDialog;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"cancel keeps the window", IDCANCEL, false, false, false},
        {"no discards the changes", IDNO, false, true, false},
        {"yes saves through Save As and closes", IDYES, false, true, true},
        {"yes, then cancelling the save dialog keeps the window and its text", IDYES, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NewDocument();
        TForm1 *w = active();
        type(w, u"本文"_qs);
        const QString caption = w->Caption();
        const QString target = pathIn(QStringLiteral("saved"));
        // The rows share one target, so a file left from an earlier run of the loop must not count
        // as saved by this one. The dialog's name has no extension; saving adds .txt.
        QFile::remove(target + u".txt"_qs);
        questions_.answerMessage(c.answer);
        if (c.answer == IDYES) {
            if (c.cancelSaveDialog)
                questions_.cancelFile();
            else
                questions_.answerFile(target, 1);
        }
        w->close();
        processEvents();
        // After Yes the file dialog is the last thing asked and the save question the one before
        // it; after No or Cancel the save question itself is last.
        const AskedQuestion &q = questions_.asked().at(questions_.asked().size() - (c.answer == IDYES ? 2 : 1));
        EXPECT_EQ(q.text, caption + u"の内容が変更されています。保存しますか？"_qs);
        EXPECT_EQ(q.title, u"ファイル保存の確認"_qs);
        EXPECT_EQ(q.type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        // Compares the pointer without following it, so the check also holds for a window that is
        // already gone.
        EXPECT_EQ(Form2->MDIClient->subWindowList().contains(w), !c.closes);
        EXPECT_EQ(QFile::exists(target + u".txt"_qs), c.saved);
        if (!c.closes) {
            EXPECT_EQ(w->Editor->UnicodeText(), u"本文"_qs);
            EXPECT_TRUE(w->Editor->Modified());
            EXPECT_TRUE(nodes().contains(caption));
            // Cleared so that the tidying close asks no question, for which no answer is scripted.
            w->Editor->SetModified(false);
            w->close();
            processEvents();
        }
    }
}

// A new document nobody typed in counts as unchanged and goes without the save question.
TEST_F(DocumentTest, UnchangedDocumentClosesWithoutAQuestion)
{
    NewDocument()->close();
    processEvents();
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(DocumentTest, SaveAsAndSaveGoToTheDocumentActivatedLast)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    type(a, u"A"_qs);
    type(b, u"B"_qs);
    // The window created first is brought forward again, so the commands must follow activation
    // and not the order of creation.
    Form2->MDIClient->setActiveSubWindow(a);
    processEvents();
    questions_.answerFile([&](const FileDialogRequest &r) {
        // A document not yet saved offers its caption as the file name.
        EXPECT_EQ(r.fileName, a->Caption());
        EXPECT_EQ(r.kind, FileDialogKind::Save);
        EXPECT_EQ(r.filters.size(), 6);
        return FileDialogAnswer{true, pathIn(u"a"_qs), 1};
    });
    Form2->N1->trigger();
    EXPECT_EQ(readBytes(pathIn(u"a.txt"_qs)), QByteArray("A"));
    EXPECT_EQ(a->Caption(), u"a.txt"_qs);

    Form2->MDIClient->setActiveSubWindow(b);
    processEvents();
    questions_.answerFile(pathIn(u"b"_qs), 1);
    Form2->Save1->trigger(); // b was never saved: Save runs Save As
    EXPECT_EQ(readBytes(pathIn(u"b.txt"_qs)), QByteArray("B"));

    type(b, u"2"_qs);
    Form2->ToolButton5->click(); // now Save writes straight back
    // The caret still stands behind the "B" typed earlier, so the new character is appended.
    EXPECT_EQ(readBytes(pathIn(u"b.txt"_qs)), QByteArray("B2"));
    EXPECT_FALSE(b->Editor->Modified());
}

TEST_F(DocumentTest, SaveAsAddsTheTypesExtensionUnlessTheNameEndsInIt)
{
    // The extension is compared without regard to case, and .htm is accepted for the type that
    // adds .html. An ending of another type does not count: note.txt saved as type 2 becomes
    // note.txt.html.
    struct Case { QString typed; int type; QString written; };
    const Case cases[] = {
        {u"memo"_qs, 1, u"memo.txt"_qs},
        {u"memo.txt"_qs, 1, u"memo.txt"_qs},
        {u"LOUD.TXT"_qs, 1, u"LOUD.TXT"_qs},
        {u"page"_qs, 2, u"page.html"_qs},
        {u"x.htm"_qs, 2, u"x.htm"_qs},
        {u"note.txt"_qs, 2, u"note.txt.html"_qs},
        {u"s"_qs, 3, u"s.cgi"_qs},
        {u"h"_qs, 4, u"h.h"_qs},
        {u"c"_qs, 5, u"c.c"_qs},
        {u"w"_qs, 6, u"w.doc"_qs},
    };
    TForm1 *w = NewDocument();
    type(w, u"x"_qs);
    // One window goes through the whole table, so a row starts from the name the row before it
    // gave. The second row writes over the document's own memo.txt, which brings no replace
    // question.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        const QString before = w->Caption();
        questions_.answerFile([&](const FileDialogRequest &r) {
            // The name offered is the caption up to its last dot: after note.txt.html it is
            // note.txt, and a caption without a dot is offered whole.
            EXPECT_EQ(r.fileName, before.contains(u'.') ? before.left(before.lastIndexOf(u'.')) : before);
            return FileDialogAnswer{true, pathIn(c.typed), c.type};
        });
        Form2->N1->trigger();
        EXPECT_TRUE(QFile::exists(pathIn(c.written)));
        EXPECT_EQ(w->Caption(), c.written);
        // Holds the path as the dialog returned it, without the added extension: after typing memo
        // it ends in memo while the caption says memo.txt. Code that needs the written name must
        // take it from the caption.
        EXPECT_EQ(w->FilePath, pathIn(c.typed));
        EXPECT_TRUE(nodes().contains(c.written));
        EXPECT_EQ(w->SaveFilterIndex, c.type) << "the dialog keeps the type last chosen";
    }
}

TEST_F(DocumentTest, SaveAsAsksOnceBeforeReplacingAnotherFileAndMovesToItsFolder)
{
    // Remembered to show at the end that saving into a subfolder did not change the process's
    // current folder.
    const QString startedIn = QDir::currentPath();
    const QString replaceQuestion = QStringLiteral("名前を付けて保存: %1 は既にあります。置き換えますか？");
    ASSERT_TRUE(QDir().mkpath(pathIn(u"sub"_qs)));
    const QString other = file(u"sub/other.txt"_qs, "other's bytes");
    struct Case {
        const char *what;
        QString typed;   // what the dialog returns
        int answer;      // to the replace question; 0: none expected
        QByteArray otherAfter;
    };
    const Case cases[] = {
        {"the name given whole, declined", pathIn(u"sub/other.txt"_qs), IDNO, "other's bytes"},
        {"the name found only with the extension, declined", pathIn(u"sub/other"_qs), IDNO, "other's bytes"},
        {"replaced when the user says so", pathIn(u"sub/other"_qs), IDYES, "mine"},
        {"its own file again: not asked", pathIn(u"sub/other.txt"_qs), 0, "mine2"},
    };
    TForm1 *w = NewDocument();
    type(w, u"mine"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The last row needs a change of its own, so that the bytes on disk show the file really
        // was written again.
        if (c.answer == 0)
            type(w, u"2"_qs);
        const QString captionBefore = w->Caption();
        // Questions pile up over the loop; the count taken here lets the row look at its own ones.
        const qsizetype before = questions_.messages().size();
        questions_.answerFile([&](const FileDialogRequest &r) {
            // The dialog leaves the question to the command, which asks
            // once it knows the name with its extension.
            EXPECT_FALSE(r.askBeforeReplacing);
            return FileDialogAnswer{true, c.typed, 1};
        });
        if (c.answer)
            questions_.answerMessage(c.answer);
        Form2->N1->trigger();
        EXPECT_EQ(readBytes(other), c.otherAfter);
        const QStringList asked = questions_.messages().mid(before);
        // The question names the full file with its extension, also when only "other" was typed. A
        // check on the typed name would have found no such file and replaced other.txt unasked.
        EXPECT_EQ(asked, c.answer ? QStringList{replaceQuestion.arg(other)} : QStringList());
        if (c.answer == IDNO) {
            // A declined save leaves the document as it was: old caption, still modified.
            EXPECT_EQ(w->Caption(), captionBefore);
            EXPECT_TRUE(w->Editor->Modified());
        } else {
            EXPECT_EQ(w->Caption(), u"other.txt"_qs);
            EXPECT_FALSE(w->Editor->Modified());
        }
        // No scripted answer is left over, so the dialog and, where expected, the question did
        // come up.
        EXPECT_EQ(questions_.pending(), 0);
    }
    // The next dialog starts in the folder saved to; the program's own
    // current folder stays where it was.
    questions_.answerFile([&](const FileDialogRequest &r) {
        EXPECT_EQ(r.initialDir, QFileInfo(other).absolutePath());
        return FileDialogAnswer{};
    });
    Form2->N1->trigger();
    EXPECT_EQ(QDir::currentPath(), startedIn);
}

TEST_F(DocumentTest, SavingPlainTextOverAnRtfFileAsksOnceThatItsFormattingGoes)
{
    // One bold word is enough formatting for a plain text save to lose.
    const QString path = file(u"styled.rtf"_qs, "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 Gothic;}}"
                                                "\\f0\\b bold\\b0  plain\\par}");
    const QByteArray original = readBytes(path);
    TForm1 *w = open(path);
    ASSERT_FALSE(w->RtfSource.isEmpty()) << "read as RTF";
    type(w, u"x"_qs);
    // Declining comes first, so the RTF file can be shown untouched before the same command is
    // accepted.
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_TRUE(questions_.messages().last().contains(u"書式付きの文書 (RTF)"_qs));
    EXPECT_EQ(readBytes(path), original) << "declined: the RTF file is untouched";
    EXPECT_TRUE(w->Editor->Modified());
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    EXPECT_FALSE(readBytes(path).startsWith("{\\rtf"));
    // After the accepted save the file holds the editor's encoded text and nothing of the RTF
    // markup.
    EXPECT_EQ(readBytes(path), w->Editor->Text());
    type(w, u"y"_qs);
    Form2->Save1->trigger(); // plain text now: not asked again
    // Still the two questions from before: the file became plain text with the first accepted
    // save, so there is no formatting left to warn about.
    EXPECT_EQ(questions_.messages().size(), 2);
    EXPECT_FALSE(w->Editor->Modified());
    // A plain text file never asks.
    TForm1 *plain = open(file(u"plain.txt"_qs, "abc"));
    type(plain, u"d"_qs);
    Form2->Save1->trigger();
    EXPECT_EQ(questions_.messages().size(), 2);
}

TEST_F(DocumentTest, CloseAllLeavesTheCountPanelsAndCommandsAsNothingIsOpen)
{
    // Two actions close all documents; both must leave the same state, so the whole sequence runs
    // once for each.
    for (QAction *closeAll : {Form2->A4, Form2->A3}) {
        SCOPED_TRACE(closeAll->objectName().toStdString());
        for (int i = 0; i < 5; ++i)
            type(NewDocument(), u"x"_qs);
        ASSERT_EQ(panel(kPanelFiles), u"5 Files"_qs);
        // One answer for each of the five changed documents, as each asks its own save question.
        for (int i = 0; i < 5; ++i)
            questions_.answerMessage(IDNO); // not saved
        closeAll->trigger();
        processEvents();
        EXPECT_EQ(Form2->MDIChildCount(), 0);
        EXPECT_EQ(panel(kPanelFiles), u"0 Files"_qs);
        EXPECT_FALSE(commandsEnabled());
        EXPECT_FALSE(Form2->H1->isEnabled());
        // The counters go back to 0 and keep nothing from the document closed last.
        for (int p : {kPanelColumn, kPanelLine, kPanelChars, kPanelBytes})
            EXPECT_EQ(panel(p), u"0"_qs) << p;
        EXPECT_EQ(panel(kPanelCaption), QString());
        EXPECT_TRUE(nodes().isEmpty());
    }
}

// A caption does not identify a window here: files from different folders can share one. A
// window's node must follow that window through renaming and closing, even while another node has
// the same text.
TEST_F(DocumentTest, DocumentsOfTheSameCaptionKeepTheirOwnNodes)
{
    ASSERT_TRUE(QDir().mkpath(pathIn(u"x"_qs)));
    ASSERT_TRUE(QDir().mkpath(pathIn(u"y"_qs)));
    TForm1 *first = open(file(u"x/a.txt"_qs, "x"));
    TForm1 *second = open(file(u"y/a.txt"_qs, "y"));
    TForm1 *third = open(file(u"y/b.txt"_qs, "b"));
    ASSERT_NE(first, second);
    EXPECT_EQ(nodes(), QStringList({u"a.txt"_qs, u"a.txt"_qs, u"b.txt"_qs}));
    // Saved under another name: only its own node follows.
    Form2->MDIClient->setActiveSubWindow(second);
    processEvents();
    questions_.answerFile(pathIn(u"y/c"_qs), 1);
    Form2->N1->trigger();
    EXPECT_EQ(second->Caption(), u"c.txt"_qs);
    // The first of the two a.txt nodes changed, so with equal captions the window opened later has
    // the upper node.
    EXPECT_EQ(nodes(), QStringList({u"c.txt"_qs, u"a.txt"_qs, u"b.txt"_qs}));
    // Closed: only one node of its caption goes.
    second->setCaption(u"a.txt"_qs);
    // Caption and node are both set back to a.txt, so the close has to choose between two nodes
    // with the same text.
    Form2->TreeView1->topLevelItem(0)->child(0)->setText(0, u"a.txt"_qs);
    second->close();
    processEvents();
    // One a.txt is left for the window still open; removing nodes by text alone would have taken
    // both.
    EXPECT_EQ(nodes(), QStringList({u"a.txt"_qs, u"b.txt"_qs}));
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    third->close();
    first->close();
    processEvents();
    EXPECT_TRUE(nodes().isEmpty());
}

TEST_F(DocumentTest, RecentFilesReopenAndAGoneOneIsTakenOffTheList)
{
    const QString a = file(u"a.txt"_qs, "aaa");
    const QString b = file(u"b.txt"_qs, "bbb");
    open(a)->close();
    open(b)->close();
    processEvents();
    // The menu as it opens: newest first.
    emit Form2->Recent1->aboutToShow();
    QList<QAction *> items = Form2->Recent1->actions();
    ASSERT_EQ(items.size(), 2);
    // The ampersand makes the digit the entry's mnemonic key; the full path follows it.
    EXPECT_EQ(items.at(0)->text(), u"&1 "_qs + b);
    EXPECT_EQ(items.at(1)->text(), u"&2 "_qs + a);
    items.at(1)->trigger();
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->FilePath, a);
    EXPECT_EQ(active()->Editor->Text(), QByteArray("aaa"));
    // Order is by last use: a was opened before b, but choosing it from the menu puts it first
    // again.
    EXPECT_EQ(RecentFiles().first(), a) << "reopening moves it up";
    // Chosen again while it is open: its window, not a second one.
    emit Form2->Recent1->aboutToShow();
    Form2->Recent1->actions().at(0)->trigger();
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(nodes(), QStringList({u"a.txt"_qs}));

    // b is the second entry at this point, because a was reopened after it.
    ASSERT_TRUE(QFile::remove(b));
    emit Form2->Recent1->aboutToShow();
    questions_.answerMessage(IDOK);
    Form2->Recent1->actions().at(1)->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.messages().first(),
              u"最近使ったファイル: ファイル "_qs + b + u" はありません。最近使ったファイルの一覧から外しました。"_qs);
    // The entry is dropped as part of the report, so the next opening of the menu no longer offers
    // it.
    EXPECT_EQ(RecentFiles(), QStringList{a});
    EXPECT_EQ(Form2->MDIChildCount(), 1) << "nothing opened for the gone file";
}

TEST_F(DocumentTest, SaveAfterARenameWritesTheNewNameInTheSameFolder)
{
    const QString path = file(u"memo.txt"_qs, "old");
    TForm1 *w = open(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), u"memo.txt"_qs);
    // A file opened by the dialog also gets a numbered untitled name. As its caption differs from
    // that name, Save writes straight back without asking for one.
    EXPECT_EQ(w->UntitledName, kNew + u"1"_qs);
    w->setCaption(u"renamed.txt"_qs); // what the tree's rename command does
    type(w, u"new "_qs);
    Form2->Save1->trigger();
    // The folder comes from the path the file was opened with, the name from the caption. The file
    // under the old name is not renamed or touched.
    EXPECT_EQ(readBytes(pathIn(u"renamed.txt"_qs)), QByteArray("new old"));
    EXPECT_EQ(readBytes(path), QByteArray("old"));
}

TEST_F(DocumentTest, LineBreaksInAFileNameAreShownAsMarksAndTheFileKeepsItsName)
{
    // A line break is a legal character in a Unix file name. The caption has to keep it, since
    // Save builds the path from the caption, while places that show a single line use a mark
    // instead.
    const QString path = file(u"二行\nの名前.txt"_qs, "old");
    TForm1 *w = open(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), u"二行\nの名前.txt"_qs) << "the name itself is exact";
    EXPECT_EQ(w->windowTitle(), u"二行⏎の名前.txt"_qs);
    EXPECT_EQ(nodes(), QStringList({u"二行⏎の名前.txt"_qs}));
    EXPECT_EQ(panel(kPanelCaption), u"二行⏎の名前.txt"_qs);
    type(w, u"x"_qs);
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(path), QByteArray("xold"));
    EXPECT_FALSE(w->Editor->Modified());
    // The node's text and the caption differ here, so a search for the node by the exact caption
    // would miss it.
    EXPECT_EQ(nodes(), QStringList({u"二行⏎の名前.txt"_qs})) << "its node still found as its window's";

    // Save As under a name with CR LF and a lone CR: one mark each.
    const QString other = pathIn(u"a\r\nb\rc.txt"_qs);
    questions_.answerFile(other, 1);
    Form2->N1->trigger();
    EXPECT_EQ(readBytes(other), QByteArray("xold"));
    EXPECT_EQ(w->Caption(), u"a\r\nb\rc.txt"_qs);
    EXPECT_EQ(w->windowTitle(), u"a⏎b⏎c.txt"_qs);
    EXPECT_EQ(nodes(), QStringList({u"a⏎b⏎c.txt"_qs}));
    EXPECT_EQ(panel(kPanelCaption), u"a⏎b⏎c.txt"_qs);
    type(w, u"y"_qs);
    Form2->Save1->trigger();
    // After Save As the new name is the document's, and the caret stands behind the first "x",
    // which gives "xyold". The file opened first keeps what the earlier save wrote.
    EXPECT_EQ(readBytes(other), QByteArray("xyold"));
    EXPECT_EQ(readBytes(path), QByteArray("xold"));
}

// A name in bytes that are not UTF-8 (Shift-JIS "あ.txt", made on an old
// system): each such byte is shown as U+FFFD, and the file is read and
// saved under its own bytes, with nothing else made beside it.
TEST_F(DocumentTest, AFileNamedInBytesThatAreNotUtf8IsShownAndSavedUnderItsOwnName)
{
    ASSERT_TRUE(QDir().mkdir(pathIn(u"docs"_qs)));
    // Joined as bytes, because these two bytes are not UTF-8 and would not survive an ordinary
    // conversion to QString and back.
    const QByteArray raw = nativePath(pathIn(u"docs"_qs)) + "/\x82\xA0.txt";
    // Made by a system call, which takes the name as raw bytes. O_EXCL makes the call fail if the
    // file exists already, so a leftover cannot pass for the new one.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    // Removes the file by its raw name however the test ends, including the early return of a
    // failed ASSERT.
    const auto removeIt = qScopeGuard([&] { ::unlink(raw.constData()); });
    // Taken after the file was made, so it is part of the listing; a save under a converted name
    // would add a second entry.
    const QStringList before = folderEntries(pathIn(u"docs"_qs));
    TForm1 *w = open(pathFromNative(raw));
    ASSERT_NE(w, nullptr);
    // pathFromNative and nativePath must undo each other: the caption keeps enough to give back
    // the two bytes, although both are shown as U+FFFD.
    EXPECT_EQ(nativePath(w->Caption()), QByteArray("\x82\xA0.txt")) << "the name itself is exact";
    EXPECT_EQ(w->windowTitle(), u"\uFFFD\uFFFD.txt"_qs);
    EXPECT_EQ(nodes(), QStringList({u"\uFFFD\uFFFD.txt"_qs}));
    EXPECT_EQ(panel(kPanelCaption), u"\uFFFD\uFFFD.txt"_qs);
    EXPECT_EQ(w->Editor->Text(), QByteArray("old"));
    type(w, u"x"_qs);
    Form2->Save1->trigger();
    QFile saved;
    // Read back through a descriptor for the same reason as above; AutoCloseHandle lets the QFile
    // close it.
    const int in = ::open(raw.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(saved.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(saved.readAll(), QByteArray("xold"));
    EXPECT_FALSE(w->Editor->Modified());
    EXPECT_EQ(folderEntries(pathIn(u"docs"_qs)), before) << "nothing made beside it";

    // Dropped, as a file manager gives it: its address holds the bytes.
    w->close();
    processEvents();
    ASSERT_EQ(Form2->MDIChildCount(), 0);
    QMimeData files;
    // Percent-encoding carries the bytes as %82%A0; the slash is exempted so that the path keeps
    // its parts.
    files.setUrls({QUrl(u"file://"_qs + QString::fromLatin1(raw.toPercentEncoding("/")))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // The enter event goes first, as in a real drag: a widget must accept it before it is sent a
    // drop.
    QApplication::sendEvent(Form2, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form2, &dropped);
    processEvents();
    ASSERT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(nativePath(active()->Caption()), QByteArray("\x82\xA0.txt"));
    EXPECT_EQ(active()->Editor->Text(), QByteArray("xold"));
}

TEST_F(DocumentTest, OpenShowsTheFileAndRemembersTheFilter)
{
    const QString path = file(u"メモ.txt"_qs, sjis::encode(u"一行目\r\n二行目"_qs).bytes);
    questions_.answerFile([&](const FileDialogRequest &r) {
        EXPECT_EQ(r.kind, FileDialogKind::Open);
        // The dialog starts with the first filter. It is answered with filter 2, and the request
        // further down must then begin with 2.
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_EQ(r.filters, OpenFilters());
        return FileDialogAnswer{true, path, 2};
    });
    Form2->ToolButton2->click();
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), u"メモ.txt"_qs);
    EXPECT_EQ(w->FilePath, path);
    // UnicodeText gives line ends as CR LF, unlike toPlainText, which gives a bare line feed.
    EXPECT_EQ(w->Editor->UnicodeText(), u"一行目\r\n二行目"_qs);
    EXPECT_FALSE(w->Editor->Modified());
    EXPECT_EQ(nodes(), QStringList({u"メモ.txt"_qs}));
    EXPECT_EQ(panel(kPanelCaption), u"メモ.txt"_qs);
    EXPECT_EQ(panel(kPanelFiles), u"1 Files"_qs);
    // Two lines of three kanji at two bytes make 12, plus 2 for the CR LF between them.
    EXPECT_EQ(panel(kPanelBytes), u"14"_qs);

    // The same file again brings its window forward rather than opening a
    // second one; the filter chosen last is kept.
    questions_.answerFile(file(u"other.txt"_qs, "other"), 2);
    Form2->O1->trigger();
    ASSERT_NE(active(), w);
    questions_.answerFile([&](const FileDialogRequest &r) {
        EXPECT_EQ(r.filterIndex, 2);
        return FileDialogAnswer{true, path, 2};
    });
    Form2->O1->trigger();
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    EXPECT_EQ(active(), w);
    EXPECT_EQ(nodes(), QStringList({u"メモ.txt"_qs, u"other.txt"_qs}));
    // Saved afterwards, it was changed by no other program.
    type(w, u"追記"_qs);
    Form2->Save1->trigger();
    // Opening the file a second time must not upset what is remembered of its state on disk, or
    // this save would ask about a change by another program.
    EXPECT_TRUE(questions_.messages().isEmpty()) << questions_.messages().join(u'\n').toStdString();
    EXPECT_FALSE(w->Editor->Modified());
    // A cancelled dialog opens nothing and leaves the count as it was.
    questions_.cancelFile();
    Form2->O1->trigger();
    EXPECT_EQ(Form2->MDIChildCount(), 2);
}

// Dropping differs from opening through the dialog: an open file is refused with a message and not
// brought forward, and the new document's untitled name is the file's own name.
TEST_F(DocumentTest, DroppedFilesOpenInOrderAndAnOpenOneIsRefused)
{
    const QString a = file(u"a.txt"_qs, "A"), b = file(u"b.txt"_qs, "B"), c = file(u"c.txt"_qs, "C");
    // Given against the alphabet, so the tree can show that the order of the drop is kept; the
    // last file ends in front.
    Form2->FilesDropped({b, a});
    EXPECT_EQ(nodes(), QStringList({u"b.txt"_qs, u"a.txt"_qs}));
    EXPECT_EQ(active()->Caption(), u"a.txt"_qs);
    // Untitled name and caption are the same here, and that is what makes Save ask for a name.
    EXPECT_EQ(active()->UntitledName, u"a.txt"_qs);
    EXPECT_EQ(panel(kPanelFiles), u"2 Files"_qs);

    questions_.answerMessage(IDOK);
    // One new file and one already open: the refusal of the second must not stop the first from
    // opening.
    Form2->FilesDropped({c, a});
    ASSERT_EQ(questions_.asked().size(), 1);
    EXPECT_EQ(questions_.asked().first().text, u"このファイルは既に開かれています"_qs);
    EXPECT_EQ(questions_.asked().first().title, u"このファイルは既に開かれています"_qs);
    EXPECT_EQ(questions_.asked().first().type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(nodes(), QStringList({u"b.txt"_qs, u"a.txt"_qs, u"c.txt"_qs}));

    // A dropped document asks for a name on Save while its caption is its file's name.
    questions_.answerFile(pathIn(u"c2"_qs), 1);
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(pathIn(u"c2.txt"_qs)), QByteArray("C"));
    // Saved under another name, it now counts as that file.
    questions_.answerMessage(IDOK);
    Form2->FilesDropped({pathIn(u"c2.txt"_qs)});
    // The count stays at three, so the path saved to is compared, not the one the file was dropped
    // from.
    EXPECT_EQ(Form2->MDIChildCount(), 3);
}

// Files named at the start, or handed over by a second start, are treated as opened and not as
// dropped: Save writes straight back without a dialog, and a file already open is brought forward
// without a message.
TEST_F(DocumentTest, FilesGivenOnTheCommandLineOrHandedOverSaveInPlace)
{
    ASSERT_TRUE(QDir().mkpath(pathIn(u"data"_qs)));
    const QString c = file(u"data/c.txt"_qs, "C"), d = file(u"data/d.txt"_qs, "D");
    OpenGivenFiles({c});
    TForm1 *w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), u"c.txt"_qs);
    EXPECT_EQ(nodes(), QStringList({u"c.txt"_qs}));
    type(w, u"x"_qs);
    Form2->Save1->trigger();
    EXPECT_TRUE(questions_.asked().isEmpty()) << "no dialog, no question";
    EXPECT_EQ(readBytes(c), QByteArray("xC"));
    // Nothing was written beside the two files, such as a copy with a second extension.
    EXPECT_EQ(folderEntries(pathIn(u"data"_qs)), QStringList({u"c.txt"_qs, u"d.txt"_qs}));
    EXPECT_FALSE(w->Editor->Modified());

    // Given again with another file: the open one is not opened twice, and
    // nothing is asked; the last one given ends in front.
    OpenGivenFiles({c, d});
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    EXPECT_EQ(active()->Caption(), u"d.txt"_qs);
    // Given alone, the open file still has to change the active window, as d was in front.
    OpenGivenFiles({c});
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    EXPECT_EQ(active(), w);
    EXPECT_EQ(nodes(), QStringList({u"c.txt"_qs, u"d.txt"_qs}));
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(DocumentTest, ADroppedFilesSaveAsStartsInItsFolderUnderItsWholeName)
{
    ASSERT_TRUE(QDir().mkpath(pathIn(u"data"_qs)));
    struct Case {
        const char *name;
        // Expected as the preselected filter, so that pressing Enter keeps main.c and does not add
        // .txt to it.
        int type; // the save type its name ends in
    };
    for (const Case &c : {Case{"c.txt", 1}, Case{"main.c", 5}}) {
        SCOPED_TRACE(c.name);
        const QString path = file(u"data/"_qs + QString::fromUtf8(c.name), "old");
        Form2->FilesDropped({path});
        TForm1 *w = active();
        ASSERT_EQ(w->Caption(), QString::fromUtf8(c.name));
        type(w, u"new "_qs);
        // The dialog's Enter: the name and type it offered.
        const auto enter = [&](const FileDialogRequest &r) {
            EXPECT_EQ(r.initialDir, pathIn(u"data"_qs));
            // The whole path is offered, extension included, where other documents offer the
            // caption up to its last dot.
            EXPECT_EQ(r.fileName, path);
            EXPECT_EQ(r.filterIndex, c.type);
            return FileDialogAnswer{true, r.fileName, r.filterIndex};
        };
        // A document saved to its file before is not asked this. A dropped one is, even for the
        // very file it came from.
        const QStringList replace{u"名前を付けて保存: %1 は既にあります。置き換えますか？"_qs.arg(path)};
        qsizetype before = questions_.messages().size();
        questions_.answerFile(enter);
        questions_.answerMessage(IDNO);
        Form2->Save1->trigger();
        EXPECT_EQ(questions_.messages().mid(before), replace);
        // The dialog was accepted and only the replace question declined, so the refusal alone
        // must be enough to keep the file.
        EXPECT_EQ(readBytes(path), QByteArray("old")) << "declined";
        EXPECT_TRUE(w->Editor->Modified());

        before = questions_.messages().size();
        questions_.answerFile(enter);
        questions_.answerMessage(IDYES);
        Form2->Save1->trigger();
        EXPECT_EQ(questions_.messages().mid(before), replace);
        EXPECT_EQ(readBytes(path), QByteArray("new old"));
        EXPECT_FALSE(w->Editor->Modified());
        EXPECT_EQ(w->Caption(), QString::fromUtf8(c.name));
    }
    // Both files were saved under their own names, so the folder holds no extra one.
    EXPECT_EQ(folderEntries(pathIn(u"data"_qs)), QStringList({u"c.txt"_qs, u"main.c"_qs}));
}

TEST_F(DocumentTest, SaveAsShowsTheNewNameInTheStatusBar)
{
    TForm1 *w = NewDocument();
    type(w, u"x"_qs);
    EXPECT_EQ(panel(kPanelCaption), kNew + u"1"_qs);
    questions_.answerFile(pathIn(u"named"_qs), 1);
    Form2->N1->trigger();
    EXPECT_EQ(w->Caption(), u"named.txt"_qs);
    EXPECT_EQ(panel(kPanelCaption), u"named.txt"_qs);
    // Saved while another document is in front: the panel keeps that one's name.
    TForm1 *front = NewDocument();
    // Inserted directly rather than with type(), which would give this editor the focus.
    w->Editor->insertPlainText(u"y"_qs); // typed without bringing it forward
    questions_.answerFile(pathIn(u"renamed"_qs), 1);
    // Called on the window itself, because the main window's commands go to the document in front,
    // which is the other one here.
    w->Button4Click();
    EXPECT_EQ(w->Caption(), u"renamed.txt"_qs);
    EXPECT_EQ(panel(kPanelCaption), front->Caption());
}

TEST_F(DocumentTest, OpenAndSaveDialogsStartInTheActiveDocumentsFolderOrTheOneUsedLast)
{
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(pathIn(u"x"_qs)) && QDir().mkpath(pathIn(u"y"_qs)));
    const QString a = file(u"x/a.txt"_qs, "a"), b = file(u"y/b.txt"_qs, "b");
    const QString x = pathIn(u"x"_qs), y = pathIn(u"y"_qs);
    // Triggers a command and returns the folder its dialog would start in, answering without a
    // choice so that nothing is opened or saved. The marker text tells a dialog that did not come
    // up from one with an empty folder.
    const auto startsIn = [&](QAction *command) {
        QString folder = u"<not asked>"_qs;
        questions_.answerFile([&](const FileDialogRequest &r) {
            folder = r.initialDir;
            return FileDialogAnswer{};
        });
        command->trigger();
        return folder;
    };
    TForm1 *first = open(a);
    EXPECT_EQ(startsIn(Form2->O1), x);
    open(b);
    EXPECT_EQ(startsIn(Form2->O1), y);
    EXPECT_EQ(startsIn(Form2->N1), y) << "Save As: the document's own folder";
    // Activation alone moves the starting folder, without a new open or save.
    Form2->ActivateDocumentWindow(*first);
    EXPECT_EQ(startsIn(Form2->O1), x);
    EXPECT_EQ(startsIn(Form2->N1), x);
    // A document without a file, and then none: the folder opened from last.
    NewDocument();
    // Back to y although a document from x was active just before: y holds the file opened last,
    // and activating a window does not count as use.
    EXPECT_EQ(startsIn(Form2->O1), y);
    EXPECT_EQ(startsIn(Form2->N1), y);
    Form2->A4->trigger(); // close all
    processEvents();
    ASSERT_EQ(Form2->MDIChildCount(), 0);
    // The folder is remembered apart from the windows, so it outlives the last of them.
    EXPECT_EQ(startsIn(Form2->O1), y);
    EXPECT_EQ(QDir::currentPath(), startedIn) << "the program's own current folder stays";
}

TEST_F(DocumentTest, ARenamedNewDocumentIsSavedInTheFolderUsedLast)
{
    ASSERT_TRUE(QDir().mkpath(pathIn(u"x"_qs)));
    // Opened and closed only to make x the folder used last; the new document has no folder of its
    // own.
    open(file(u"x/a.txt"_qs, "a"))->close();
    processEvents();
    TForm1 *w = NewDocument();
    w->setCaption(u"名前.txt"_qs); // what the tree's rename command does
    type(w, u"本文"_qs);
    const qsizetype asked = questions_.asked().size();
    // With its caption changed from the untitled one, the document counts as named: Save writes to
    // the remembered folder without a dialog.
    Form2->Save1->trigger();
    // asked() counts file dialogs as well as message boxes, so an equal count rules out both.
    EXPECT_EQ(questions_.asked().size(), asked);
    EXPECT_EQ(readBytes(pathIn(u"x/名前.txt"_qs)), sjis::encode(u"本文"_qs).bytes);
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(DocumentTest, FilesDroppedOnADocumentsTextOpenAndTextDroppedThereGoesIn)
{
    TForm1 *w = NewDocument();
    processEvents();
    QWidget *text = w->Editor->viewport();
    const QPoint at(20, 20);
    // Delivered as the platform delivers a drag: to the widget under the
    // mouse, which hands on what it does not take.
    const auto drop = [&](const QMimeData &data) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &enter);
        // In a lambda a failed ASSERT leaves only the lambda; the test goes on and its later
        // checks fail too.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &dropped);
    };
    QMimeData files;
    // File managers offer the paths as text too.
    files.setUrls({QUrl::fromLocalFile(file(u"a.txt"_qs, "A"))});
    files.setText(pathIn(u"a.txt"_qs));
    drop(files);
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    EXPECT_EQ(active()->Caption(), u"a.txt"_qs);
    // The files win over the text offered with them: a window opened, and the path was not
    // inserted into the document under the mouse.
    EXPECT_TRUE(w->Editor->toPlainText().isEmpty());

    QMimeData words;
    words.setText(u"言葉"_qs);
    // Without URLs the same gesture is an ordinary text drop, which the editor takes itself and
    // which opens no window.
    drop(words);
    EXPECT_EQ(w->Editor->toPlainText(), u"言葉"_qs);
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    w->Editor->SetModified(false);
}

TEST_F(DocumentTest, LongDroppedPathsAndLongCaptionsAreUsedWhole)
{
    QString folder = programFolder();
    // Each round adds a slash and nine characters of three bytes, 28 in all, until the folder
    // alone reaches 200 bytes.
    while (folder.toUtf8().size() < 200) {
        folder += u"/深い階層のフォルダ"_qs;
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The name is 60 × 3 + 4 = 184 bytes, short enough for one file name on common file systems;
    // the full path comes to at least 385.
    const QString name = QString(60, u'長') + u".txt"_qs; // over 255 bytes with its folder
    const QString path = folder + u'/' + name;
    ASSERT_GT(path.toLocal8Bit().size(), 254);
    ASSERT_TRUE(writeBytes(path, "long"));
    Form2->FilesDropped({path});
    ASSERT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(active()->Caption(), name);
    EXPECT_EQ(active()->Editor->UnicodeText(), u"long"_qs);
    questions_.answerMessage(IDOK);
    // The refusal shows that the open file is recognised by its whole path; no second window
    // appears.
    Form2->FilesDropped({path});
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    active()->close();
    processEvents();
    EXPECT_TRUE(nodes().isEmpty()) << "the whole caption finds its node";
}

// The missing file comes first, so the test also shows that a failure does not end the list: the
// next file opens, and the window begun for the failed one is gone.
TEST_F(DocumentTest, AFileThatCannotBeReadIsReportedAndLeavesNoEmptyWindow)
{
    const QString ok = file(u"ok.txt"_qs, "ok");
    questions_.answerMessage(IDOK);
    Form2->FilesDropped({pathIn(u"missing.txt"_qs), ok});
    EXPECT_EQ(questions_.messages().first(),
              u"KUVO TEXT EDITOR: ファイル %1 は開けません (ファイルがありません)"_qs.arg(pathIn(u"missing.txt"_qs)));
    processEvents();
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(nodes(), QStringList({u"ok.txt"_qs}));
}

TEST_F(DocumentTest, TextShiftJisCannotHoldIsNeverLostSilently)
{
    TForm1 *w = NewDocument();
    // Both 😀 and 𠮷 lie outside the basic plane and take two UTF-16 units each. The question has to
    // count 2 characters, not 4.
    type(w, u"絵文字😀と𠮷"_qs);
    // Cancel: nothing is written, the document stays modified.
    questions_.answerFile(pathIn(u"emoji"_qs), 1);
    questions_.answerMessage(IDCANCEL);
    Form2->N1->trigger();
    EXPECT_TRUE(questions_.asked().last().text.contains(u"2 個"_qs));
    EXPECT_TRUE(questions_.asked().last().text.contains(u"😀"_qs));
    EXPECT_FALSE(QFile::exists(pathIn(u"emoji.txt"_qs)));
    EXPECT_TRUE(w->Editor->Modified());
    // The new name is taken over only after a completed write, so a cancelled Save As leaves the
    // untitled caption.
    EXPECT_EQ(w->Caption(), kNew + u"1"_qs);
    // OK: written with '?' in their place.
    questions_.answerFile(pathIn(u"emoji"_qs), 1);
    questions_.answerMessage(IDOK);
    Form2->N1->trigger();
    // One question mark stands for each character, not one for each half of a surrogate pair.
    EXPECT_EQ(readBytes(pathIn(u"emoji.txt"_qs)), sjis::encode(u"絵文字?と?"_qs).bytes);
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(DocumentTest, AFileMarkedReadOnlyIsWrittenOverOnlyWhenTheUserSaysSo)
{
    const QByteArray old = sjis::encode(u"読み取り専用"_qs).bytes;
    const QString path = file(u"ro.txt"_qs, old);
    // The permissions are taken away before opening, so the file is read as read-only from the
    // start.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TForm1 *w = open(path);
    type(w, u"x"_qs);
    const qsizetype asked = questions_.messages().size();
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    // Counted from here, so that messages shown on opening do not matter.
    ASSERT_EQ(questions_.messages().size(), asked + 1);
    EXPECT_TRUE(questions_.asked().last().text.contains(path));
    EXPECT_TRUE(questions_.asked().last().text.contains(u"読み取り専用"_qs));
    EXPECT_EQ(readBytes(path), old) << "declined: the file is untouched";
    EXPECT_TRUE(w->Editor->Modified());
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(path), sjis::encode(u"x読み取り専用"_qs).bytes);
    EXPECT_FALSE(w->Editor->Modified());
    // Only the write bits are looked at: the accepted save replaced the contents but must not make
    // the file writable.
    EXPECT_EQ(QFile::permissions(path) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions()) << "still marked read-only";
    // A file that may be written is saved without a question.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    type(w, u"y"_qs);
    Form2->Save1->trigger();
    // Two questions in total, the declined and the accepted one; the third save, to a writable
    // file, added none.
    EXPECT_EQ(questions_.messages().size(), asked + 2);
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(DocumentTest, CharactersThatSaveInAnotherCodeAreSaidOnOpenAndAskedAboutBeforeTheFirstSave)
{
    // ≒ as NEC row 13 writes it (saved as 81E0), and ∵ likewise (saved as 81E6).
    const QByteArray bytes("\x87\x90 \x87\x9A\r\n");
    const QString path = file(u"nec.txt"_qs, bytes);
    questions_.answerFile(path, 1);
    questions_.answerMessage(IDOK);
    Form2->O1->trigger();
    // Opening changes nothing, yet the user is told at once how many characters will be saved
    // under another code.
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_TRUE(questions_.asked().last().text.contains(path));
    EXPECT_TRUE(questions_.asked().last().text.contains(u"2 個"_qs)) << questions_.asked().last().text.toStdString();
    TForm1 *w = active();
    type(w, u"x"_qs);
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    EXPECT_EQ(questions_.messages().size(), 2);
    EXPECT_EQ(readBytes(path), bytes) << "declined: the file is untouched";
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    // Both characters come out under the codes named above, while the space and the line end stay
    // as they were. The text is the same, but the bytes are not those that were read.
    EXPECT_EQ(readBytes(path), QByteArray("x\x81\xE0 \x81\xE6\r\n"));
    type(w, u"y"_qs);
    Form2->Save1->trigger(); // asked only before the first save over it
    // The first accepted save put the usual codes on disk, so a later save changes no code and has
    // nothing to ask.
    EXPECT_EQ(questions_.messages().size(), 3);
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(DocumentTest, AFileChangedByAnotherProgramIsNotWrittenOverWithoutAQuestion)
{
    const QString path = file(u"shared.txt"_qs, "ours\r\n");
    TForm1 *w = open(path);
    type(w, u"x"_qs);
    // Written behind the editor's back after the file was opened and changed, so both sides now
    // hold something the other lacks.
    ASSERT_TRUE(writeBytes(path, "theirs, longer\r\n"));
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_TRUE(questions_.messages().last().contains(u"他のプログラムで変更されています"_qs));
    EXPECT_EQ(readBytes(path), QByteArray("theirs, longer\r\n")) << "declined: their change stays";
    EXPECT_TRUE(w->Editor->Modified());
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(path), QByteArray("xours\r\n"));
    // Saved: the file is ours again, and the next save asks nothing.
    type(w, u"y"_qs);
    Form2->Save1->trigger();
    // A successful save has to renew what is remembered of the file. Otherwise the editor's own
    // write would look like another program's at the next save.
    EXPECT_EQ(questions_.messages().size(), 2);
    EXPECT_EQ(readBytes(path), QByteArray("xyours\r\n"));
}

TEST_F(DocumentTest, ComingBackToAWindowWhoseFileChangedOffersToReadItAgain)
{
    const QString path = file(u"shared.txt"_qs, "ours\r\n");
    TForm1 *w = open(path);
    // Calling this directly stands for the user coming back to the window; it is where the file on
    // disk is compared.
    w->FormActivate();
    EXPECT_TRUE(questions_.messages().isEmpty()) << "unchanged: nothing to ask";

    ASSERT_TRUE(writeBytes(path, "theirs\r\n"));
    // The document has no unsaved changes at this point, so reading the file again loses nothing.
    questions_.answerMessage(IDYES);
    w->FormActivate();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.asked().last().title, u"ファイルの変更"_qs);
    // The display text uses a bare line feed whatever the file has.
    EXPECT_EQ(w->Editor->toPlainText(), u"theirs\n"_qs);
    EXPECT_FALSE(w->Editor->Modified());

    // Kept as it is: asked once for that change, and saving over it asks.
    type(w, u"z"_qs);
    ASSERT_TRUE(writeBytes(path, "theirs again\r\n"));
    questions_.answerMessage(IDNO);
    w->FormActivate();
    ASSERT_EQ(questions_.messages().size(), 2);
    EXPECT_TRUE(questions_.messages().last().contains(u"失われます"_qs)) << "the unsaved change is named";
    EXPECT_EQ(w->Editor->toPlainText(), u"ztheirs\n"_qs);
    // The same change is not offered twice: declining is remembered until the file changes again.
    w->FormActivate();
    EXPECT_EQ(questions_.messages().size(), 2);
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    // Declining the offer does not settle the save. The file still differs from what was read, so
    // writing over it needs its own consent.
    EXPECT_EQ(questions_.messages().size(), 3);
    EXPECT_EQ(readBytes(path), QByteArray("ztheirs\r\n"));
}

// The save's question about another program's change is open when the
// window is activated: the offer to read the file again does not come over
// it. What the save writes is what the user last saw when answering: a
// change of the file or of the text while the question was open asks again.
TEST_F(DocumentTest, WhileASaveAsksTheFileIsNotOfferedAgainAndAChangeMeanwhileIsAskedAbout)
{
    const QString path = file(u"shared.txt"_qs, "ours\r\n");
    TForm1 *w = open(path);
    type(w, u"x"_qs);
    ASSERT_TRUE(writeBytes(path, "theirs\r\n"));
    // The answer is computed while the question is open, so the callback can do what another
    // window event would do at that moment.
    questions_.answerMessage([&](const MessageBoxRequest &) {
        w->FormActivate(); // asks nothing: an offer here would be an unscripted question
        return IDOK;
    });
    Form2->Save1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_TRUE(questions_.messages().last().contains(u"読み込んだ後に他のプログラムで変更されています"_qs));
    EXPECT_EQ(readBytes(path), QByteArray("xours\r\n"));
    EXPECT_EQ(w->Editor->toPlainText(), u"xours\n"_qs);
    EXPECT_FALSE(w->Editor->Modified());

    // In these rows something changes between the first question and its answer. The OK then
    // refers to a state that no longer exists, so it must not be acted on and the question comes
    // again.
    struct Case {
        const char *what;
        std::function<void()> meanwhile;
        int secondAnswer;
        // What the file holds at the end: the other program's bytes if the second question was
        // declined, otherwise the editor's text, including a "z" typed in the meantime.
        QByteArray onDisk;
        QString text;
    };
    const Case cases[] = {
        {"the file changed again, the second question declined", [&] { writeBytes(path, "theirs, again\r\n"); },
         IDCANCEL, "theirs, again\r\n", u"yxours\n"_qs},
        {"the file changed again, the second question accepted", [&] { writeBytes(path, "theirs, again\r\n"); },
         IDOK, "yxours\r\n", u"yxours\n"_qs},
        {"the text changed", [&] { w->Editor->insertPlainText(u"z"_qs); }, IDOK, "yzxours\r\n", u"yzxours\n"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(path, "xours\r\n"));
        // Loads the same start into the one window again, which also sets aside the row before,
        // including changes left unsaved by a declined save.
        w->LoadFile(path);
        type(w, u"y"_qs);
        ASSERT_TRUE(writeBytes(path, "theirs\r\n"));
        const qsizetype asked = questions_.messages().size();
        // The first question is answered with OK in every row; the second answer is the one that
        // decides.
        questions_.answerMessage([&](const MessageBoxRequest &) {
            c.meanwhile();
            return IDOK;
        });
        questions_.answerMessage(c.secondAnswer);
        Form2->Save1->trigger();
        ASSERT_EQ(questions_.messages().size(), asked + 2) << "asked again about what is there now";
        // The second question has the same wording as the first: it is repeated and not replaced
        // by another kind.
        EXPECT_EQ(questions_.messages().last(), questions_.messages().at(asked));
        EXPECT_EQ(readBytes(path), c.onDisk);
        EXPECT_EQ(w->Editor->toPlainText(), c.text);
        // After a declined second question the text is still unsaved; after an accepted one, text
        // and file agree.
        EXPECT_EQ(w->Editor->Modified(), c.secondAnswer != IDOK) << "unsaved exactly when the disk differs";
    }
}

// The offer to read the file again is open when Save reaches the window (the
// main window's Ctrl+S): the save neither asks nor writes, so that reading
// the file leaves the document and the file alike.
TEST_F(DocumentTest, WhileTheReloadOfferIsOpenSaveDoesNothing)
{
    const QString path = file(u"shared.txt"_qs, "ours\r\n");
    // Both answers are tried, since the commands given during the offer must be without effect
    // whether the file is read again or not.
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "read again" : "kept");
        TForm1 *w = open(path);
        type(w, u"x"_qs);
        ASSERT_TRUE(writeBytes(path, "theirs\r\n"));
        const qsizetype asked = questions_.messages().size();
        // Save, Save As and closing are tried from inside the open offer. No answers are scripted
        // for them, so a dialog or question from one of them would be counted below.
        questions_.answerMessage([&](const MessageBoxRequest &) {
            Form2->Save1->trigger();
            Form2->N1->trigger(); // Save As: no dialog either
            EXPECT_FALSE(w->CloseQuery()) << "nor does the window close";
            EXPECT_EQ(readBytes(path), QByteArray("theirs\r\n"));
            return answer;
        });
        w->FormActivate();
        ASSERT_EQ(questions_.messages().size(), asked + 1) << "the offer alone";
        EXPECT_EQ(questions_.asked().last().title, u"ファイルの変更"_qs);
        EXPECT_EQ(readBytes(path), QByteArray("theirs\r\n"));
        EXPECT_EQ(w->Editor->toPlainText(), answer == IDYES ? u"theirs\n"_qs : u"xours\n"_qs);
        // Reading again discards the "x" and leaves an unchanged document; keeping the text leaves
        // it modified.
        EXPECT_EQ(w->Editor->Modified(), answer != IDYES);
        // Once it is answered, Save works again (and asks about the change kept).
        if (answer == IDNO) {
            questions_.answerMessage(IDOK);
            Form2->Save1->trigger();
            EXPECT_EQ(readBytes(path), QByteArray("xours\r\n"));
            EXPECT_FALSE(w->Editor->Modified());
        }
        // Restores the file and clears the modified flag, so the second round starts from the same
        // bytes and the close asks nothing.
        ASSERT_TRUE(writeBytes(path, "ours\r\n"));
        w->Editor->SetModified(false);
        w->close();
        processEvents();
    }
}

TEST_F(DocumentTest, AFileValidInNoEncodingWarnsOnOpenAndAsksBeforeTheFirstSaveOverIt)
{
    // Correct Shift-JIS followed by FF, which is no Shift-JIS character: most of the file can
    // still be read, but not all of it.
    const QByteArray broken = sjis::encode(u"壊れた"_qs).bytes + "\xFF\x80 text";
    const QString path = file(u"broken.txt"_qs, broken);
    questions_.answerFile(path, 1);
    questions_.answerMessage(IDOK);
    Form2->O1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.asked().last().text,
              u"ファイル %1 には Shift-JIS として正しくない内容が含まれています。"
              "保存すると Shift-JIS で書き直され、読めなかった部分は元に戻せません。"_qs.arg(path));
    EXPECT_EQ(questions_.asked().last().type, unsigned(MB_OK | MB_ICONWARNING));
    TForm1 *w = active();
    type(w, u"x"_qs);
    // The warning on opening does not stand in for consent; the first save over the file asks
    // again, and declining keeps the original bytes.
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    EXPECT_TRUE(questions_.asked().last().text.contains(u"Shift-JIS として正しくない内容を含んでいました"_qs));
    EXPECT_EQ(readBytes(path), broken) << "declined: the file is untouched";
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    // Only a difference is checked, because the unreadable bytes cannot be written back as they
    // were.
    EXPECT_NE(readBytes(path), broken);
    type(w, u"y"_qs);
    Form2->Save1->trigger(); // asked only before the first save over it
    // The second save had no answer scripted and still completed, so the question is tied to the
    // first save.
    EXPECT_FALSE(w->Editor->Modified());
}

TEST_F(DocumentTest, AFailedWriteLeavesTheOldFileIntactAndTheDocumentUnsaved)
{
    const QString path = file(u"keep.txt"_qs, "precious old contents");
    TForm1 *w = open(path);
    // Far more than the 64 bytes allowed below, so the write fails partway and not at the start.
    type(w, QString(4096, u'x'));
    questions_.answerMessage(IDOK);
    {
        // Kept in a block of its own, so the limit is lifted before the checks and before later
        // writes.
        FileSizeLimit limit(64); // the disk is full
        ASSERT_TRUE(limit.ok());
        Form2->Save1->trigger();
    }
    EXPECT_TRUE(questions_.messages().last().contains(u"を作成できません"_qs));
    EXPECT_EQ(readBytes(path), QByteArray("precious old contents"));
    EXPECT_TRUE(w->Editor->Modified());
    // No partly written file stays beside the old one. Together with the unchanged contents, this
    // shows that the failure happened before the old file was replaced.
    EXPECT_EQ(folderEntries(programFolder()).filter(u"keep"_qs), QStringList({u"keep.txt"_qs}));

    // The same failure from the save question keeps the window open.
    questions_.answerMessage(IDYES);
    questions_.answerFile(pathIn(u"keep"_qs), 1);
    questions_.answerMessage(IDOK);
    {
        FileSizeLimit limit(64);
        w->close();
        processEvents();
    }
    // A close that was to save first must be given up when the save fails, or the text would be
    // lost with the window.
    EXPECT_TRUE(Form2->MDIClient->subWindowList().contains(w));
    EXPECT_EQ(readBytes(path), QByteArray("precious old contents"));
    w->Editor->SetModified(false);
}

TEST_F(DocumentTest, GoldenRoundTripOfShiftJisText)
{
    const QByteArray golden = readBytes(QStringLiteral(KUVO_TEST_DATA "/codec/sample_sjis.txt"));
    // A missing data file would read as empty, and comparing empty with empty would pass.
    ASSERT_FALSE(golden.isEmpty());
    const QString path = file(u"golden.txt"_qs, golden);
    TForm1 *w = open(path);
    EXPECT_EQ(w->Editor->Text(), golden);
    // Marked as changed without an edit, so that the save writes exactly what was read.
    w->Editor->SetModified(true);
    Form2->Save1->trigger();
    EXPECT_EQ(readBytes(path), golden);
}

// Each golden file opens without a question and saves back byte for byte,
// also after an edit: in its own encoding and line ends.
TEST_F(DocumentTest, AFileInAnyEncodingIsSavedBackInItsEncodingAndLineEnds)
{
    // The UTF-16 rows give an explicit length, since one of the two bytes of "x" is zero: behind
    // it in little-endian order, before it in big-endian.
    const struct {
        const char *file;
        QByteArray typedX; // "x" in the file's encoding
    } cases[] = {
        {"shift_jis_crlf.txt", "x"}, {"utf8_lf.txt", "x"},           {"utf8_bom_cr.txt", "x"},
        {"utf16le_crlf.txt", QByteArray("x\0", 2)}, {"utf16be_lf.txt", QByteArray("\0x", 2)},
        {"eucjp_lf.txt", "x"},       {"iso2022jp_crlf.txt", "x"},  {"eucjp_ms_crlf.txt", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray golden = readBytes(QStringLiteral(KUVO_TEST_DATA "/encodings/") + QLatin1StringView(c.file));
        ASSERT_FALSE(golden.isEmpty());
        const QString path = file(QLatin1StringView(c.file), golden);
        TForm1 *w = open(path);
        // No message on opening means that the encoding was recognised and that every character
        // can be written back as it was.
        EXPECT_TRUE(questions_.messages().isEmpty()) << questions_.messages().join(u'\n').toStdString();
        w->Editor->SetModified(true);
        Form2->Save1->trigger();
        EXPECT_EQ(readBytes(path), golden);
        // Typing at the end lets the result be compared as the old bytes plus the new ones, which
        // also shows that a byte order mark is not written a second time.
        w->Editor->moveCursor(TextCursor::End);
        type(w, u"x"_qs);
        Form2->Save1->trigger();
        EXPECT_EQ(readBytes(path), golden + c.typedX);
        EXPECT_TRUE(questions_.messages().isEmpty());
        EXPECT_FALSE(w->Editor->Modified());
        w->close();
        processEvents();
    }
}

// What the document's encoding cannot hold is asked about as for Shift-JIS,
// naming the encoding.
TEST_F(DocumentTest, TextTheFilesEncodingCannotHoldIsNeverLostSilently)
{
    const QByteArray euc("\xC6\xFC\xCB\xDC\xB8\xEC\n"); // 日本語
    const QString path = file(u"euc.txt"_qs, euc);
    TForm1 *w = open(path);
    type(w, u"😀"_qs);
    questions_.answerMessage(IDCANCEL);
    Form2->Save1->trigger();
    ASSERT_EQ(questions_.messages().size(), 1);
    // The whole text is compared because it names the file's own encoding and lists the character;
    // the Shift-JIS wording would be wrong here.
    EXPECT_EQ(questions_.asked().last().text,
              u"EUC-JP で保存できない文字が 1 個あります（😀）。\nこれらの文字を「?」に置き換えて保存しますか？"_qs);
    EXPECT_EQ(readBytes(path), euc) << "declined: the file is untouched";
    EXPECT_TRUE(w->Editor->Modified());
    questions_.answerMessage(IDOK);
    Form2->Save1->trigger();
    // The emoji was typed at the start, so its question mark comes before the untouched old bytes,
    // line feed included.
    EXPECT_EQ(readBytes(path), "?" + euc);
    EXPECT_FALSE(w->Editor->Modified());
}

// Save As offers the encoding and line ends, the document's own to begin
// with (Shift-JIS and CR LF for a new one); what it writes is then the
// document's, for Save too. Declined, the document keeps its own.
TEST_F(DocumentTest, SaveAsChoosesTheEncodingAndLineEnds)
{
    TForm1 *w = NewDocument();
    type(w, u"あ\nい"_qs);
    // The third argument is what the user picks in the dialog; without it the format offered is
    // kept.
    questions_.answerFile(pathIn(u"new"_qs), 1, TextFormat{TextEncoding::Utf8, LineEnd::Lf});
    Form2->N1->trigger();
    // asked() also records the request, so the format offered can be compared with the default one
    // of a new document.
    EXPECT_EQ(questions_.asked().last().file.format, TextFormat());
    EXPECT_EQ(readBytes(pathIn(u"new.txt"_qs)), u"あ\nい"_qs.toUtf8());
    w->Editor->moveCursor(TextCursor::Start);
    type(w, u"x"_qs);
    Form2->Save1->trigger();
    // A plain Save follows the choice made in Save As, with the encoding as well as the line ends.
    EXPECT_EQ(readBytes(pathIn(u"new.txt"_qs)), u"xあ\nい"_qs.toUtf8());

    // Offered as it is: kept.
    questions_.answerFile(pathIn(u"same"_qs), 1);
    Form2->N1->trigger();
    EXPECT_EQ(questions_.asked().last().file.format, (TextFormat{TextEncoding::Utf8, LineEnd::Lf}));
    EXPECT_EQ(readBytes(pathIn(u"same.txt"_qs)), u"xあ\nい"_qs.toUtf8());

    questions_.answerFile(pathIn(u"euc"_qs), 1, TextFormat{TextEncoding::EucJp, LineEnd::CrLf});
    Form2->N1->trigger();
    // The same text in two-byte EUC-JP codes, with its line feed now written as CR LF.
    EXPECT_EQ(readBytes(pathIn(u"euc.txt"_qs)), QByteArray("x\xA4\xA2\r\n\xA4\xA4"));

    // Declined at the question about what EUC-JP cannot hold: the document
    // stays UTF-8 under its name.
    w->Editor->moveCursor(TextCursor::Start);
    type(w, u"😀"_qs);
    questions_.answerFile(pathIn(u"utf8"_qs), 1, TextFormat{TextEncoding::Utf8Bom, LineEnd::Cr});
    Form2->N1->trigger();
    // The expected bytes are the mark EF BB BF, then 😀x, あ, a single CR and い. The emoji fits
    // here, which is why the EUC-JP attempt that follows has something to refuse.
    EXPECT_EQ(readBytes(pathIn(u"utf8.txt"_qs)), "\xEF\xBB\xBF" + u"😀x"_qs.toUtf8() + "\xE3\x81\x82\r\xE3\x81\x84");
    questions_.answerFile(pathIn(u"refused"_qs), 1, TextFormat{TextEncoding::EucJp, LineEnd::Lf});
    questions_.answerMessage(IDCANCEL);
    Form2->N1->trigger();
    EXPECT_TRUE(questions_.asked().last().text.startsWith(u"EUC-JP で保存できない文字が 1 個あります"_qs));
    EXPECT_FALSE(QFile::exists(pathIn(u"refused.txt"_qs)));
    EXPECT_EQ(w->Caption(), u"utf8.txt"_qs);
    // The format picked for the refused save must not stick, or the next Save would write EUC-JP
    // to a UTF-8 file.
    EXPECT_EQ(w->Editor->FileFormat(), (TextFormat{TextEncoding::Utf8Bom, LineEnd::Cr}));
}

// An eucJP-ms file saved as EUC-JP again, with other line ends, keeps its
// IBM extension characters where eucJP-ms has them.
TEST_F(DocumentTest, SavedAsEucJpAgainAnEucJpMsFileKeepsItsForm)
{
    // Each character takes three bytes starting with 8F, the form eucJP-ms uses for them.
    const QByteArray ms("\x8F\xF3\xF3\x8F\xF4\xFB\n"); // ⅰ髙
    TForm1 *w = open(file(u"ms.txt"_qs, ms));
    EXPECT_TRUE(questions_.messages().isEmpty());
    EXPECT_EQ(w->Editor->toPlainText(), u"ⅰ髙\n"_qs);
    questions_.answerFile(pathIn(u"crlf"_qs), 1, TextFormat{TextEncoding::EucJp, LineEnd::CrLf});
    Form2->N1->trigger();
    EXPECT_EQ(readBytes(pathIn(u"crlf.txt"_qs)), QByteArray("\x8F\xF3\xF3\x8F\xF4\xFB\r\n"));
    // EUC-JP was picked without naming a form, and the document's eucJP-ms form was kept; only the
    // line end changed.
    EXPECT_EQ(w->Editor->FileFormat(), (TextFormat{TextEncoding::EucJp, LineEnd::CrLf, EucJpForm::EucJpMs}));
}

// ファイル → 文字コードを指定して開き直す reads the active document's file
// again in the encoding picked; changes are given up only when the user
// says so.
TEST_F(DocumentTest, ReopenReadsTheFileAgainInTheEncodingPicked)
{
    QStringList items;
    for (QAction *a : Form2->Reopen1->actions())
        items << a->text();
    // The list is fixed in order as well as content, and the lambda below finds its action by this
    // text.
    EXPECT_EQ(items, QStringList({u"Shift-JIS"_qs, u"UTF-8"_qs, u"UTF-16LE"_qs, u"UTF-16BE"_qs, u"EUC-JP"_qs,
                                  u"ISO-2022-JP"_qs}));
    auto reopen = [&](const QString &encoding) {
        for (QAction *a : Form2->Reopen1->actions())
            if (a->text() == encoding)
                a->trigger();
    };

    // Two kanji in EUC-JP are four half-width katakana in Shift-JIS.
    const QByteArray euc("\xC2\xBC\xB8\xA9"); // 村県
    const QString path = file(u"short.txt"_qs, euc);
    TForm1 *w = open(path);
    // The bytes are valid in both encodings and the file is too short to tell, so opening settles
    // on Shift-JIS. This is the case the command exists for.
    ASSERT_EQ(w->Editor->toPlainText(), u"ﾂｼｸｩ"_qs);
    reopen(u"EUC-JP"_qs);
    // Without unsaved changes there is nothing to give up, so the file is read again unasked.
    EXPECT_TRUE(questions_.messages().isEmpty());
    EXPECT_EQ(w->Editor->toPlainText(), u"村県"_qs);
    EXPECT_EQ(w->Editor->FileFormat().encoding, TextEncoding::EucJp);
    EXPECT_EQ(w->Caption(), u"short.txt"_qs);

    type(w, u"x"_qs);
    questions_.answerMessage(IDNO);
    reopen(u"Shift-JIS"_qs);
    ASSERT_EQ(questions_.messages().size(), 1);
    EXPECT_EQ(questions_.asked().last().title, u"文字コードを指定して開き直す"_qs);
    EXPECT_EQ(w->Editor->toPlainText(), u"x村県"_qs) << "declined: the change stays";
    questions_.answerMessage(IDYES);
    // Two boxes follow each other: the first gives up the change, the second warns that the bytes
    // are not valid UTF-8.
    questions_.answerMessage(IDOK);
    reopen(u"UTF-8"_qs);
    EXPECT_EQ(questions_.messages().size(), 3);
    EXPECT_EQ(questions_.asked().last().text,
              u"ファイル %1 には UTF-8 として正しくない内容が含まれています。"
              "保存すると UTF-8 で書き直され、読めなかった部分は元に戻せません。"_qs.arg(path));
    EXPECT_FALSE(w->Editor->Modified());
    // Reading again in three encodings has not written to the file at any point.
    EXPECT_EQ(readBytes(path), euc);

    // A document that never came from a file has nothing to read again.
    TForm1 *fresh = NewDocument();
    questions_.answerMessage(IDOK);
    reopen(u"UTF-8"_qs);
    // The message names the document by its caption, since it has no path.
    EXPECT_TRUE(questions_.messages().last().contains(fresh->Caption()));
}

// The hint bar names the active document's encoding and line ends, Shift-JIS
// with CR LF too, and nothing once no document is left; the size counters
// go on counting Shift-JIS bytes.
TEST_F(DocumentTest, TheHintBarNamesTheActiveDocumentsEncodingAndLineEnds)
{
    auto hint = [] { return Form2->StatusBar1->Panels(0)->Text(); };
    TForm1 *utf8 = open(file(u"utf8.txt"_qs, u"日本\n"_qs.toUtf8()));
    EXPECT_EQ(hint(), u"UTF-8 / LF"_qs);
    // The file itself has 7 bytes, but the panel counts 4 for the two kanji in Shift-JIS and 2 for
    // the line end as CR LF.
    EXPECT_EQ(panel(kPanelBytes), u"6"_qs);
    TForm1 *sjis = open(file(u"sjis.txt"_qs, sjis::encode(u"日本\r\n"_qs).bytes));
    EXPECT_EQ(hint(), u"Shift-JIS / CR LF"_qs);
    // Activation alone must refresh the hint, as the two documents differ in both parts of it.
    utf8->FormActivate();
    EXPECT_EQ(hint(), u"UTF-8 / LF"_qs);
    sjis->FormActivate();
    EXPECT_EQ(hint(), u"Shift-JIS / CR LF"_qs);
    questions_.answerFile(pathIn(u"sjis-lf"_qs), 1, TextFormat{TextEncoding::ShiftJis, LineEnd::Lf});
    Form2->N1->trigger();
    // Saving in another form changes the hint at once, without a new activation.
    EXPECT_EQ(hint(), u"Shift-JIS / LF"_qs);
    sjis->close();
    processEvents();
    utf8->FormActivate();
    questions_.answerFile(pathIn(u"utf16"_qs), 1, TextFormat{TextEncoding::Utf16Be, LineEnd::CrLf});
    Form2->N1->trigger();
    EXPECT_EQ(hint(), u"UTF-16BE / CR LF"_qs);
    TForm1 *fresh = NewDocument();
    // A new document has a format before it has a file, so the hint is not empty for it.
    EXPECT_EQ(hint(), u"Shift-JIS / CR LF"_qs);
    fresh->close();
    utf8->close();
    processEvents();
    // Blank with no document left, unlike the counters, which go back to 0.
    EXPECT_EQ(hint(), u""_qs);
}

// A file is saved as it was read: a Shift-JIS file with LF line ends keeps
// them, UTF-16 without a byte order mark stays without one. What was typed
// is added and nothing else changes; nothing is asked.
TEST_F(DocumentTest, SaveKeepsTheEncodingAndLineEndsTheFileWasReadWith)
{
    // The encoder writes no byte order mark unless told to, so these files can be recognised only
    // by their contents.
    auto utf16 = [](QStringConverter::Encoding order, const QString &text) {
        return QByteArray(QStringEncoder(order).encode(text));
    };
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray typed; // 追記, a line end, x
        QString hint;
    } cases[] = {
        {"sjis-lf.txt", sjis::encode(u"日本語の行\nｶﾀｶﾅ\n"_qs).bytes, "\x92\xC7\x8B\x4C\nx", u"Shift-JIS / LF"_qs},
        {"sjis-cr.txt", sjis::encode(u"日本語の行\rｶﾀｶﾅ\r"_qs).bytes, "\x92\xC7\x8B\x4C\rx", u"Shift-JIS / CR"_qs},
        {"utf16le.txt", utf16(QStringConverter::Utf16LE, u"日本語の行\r\nｶﾀｶﾅ 𠮷\r\n"_qs),
         utf16(QStringConverter::Utf16LE, u"追記\r\nx"_qs), u"UTF-16LE (BOMなし) / CR LF"_qs},
        {"utf16be.txt", utf16(QStringConverter::Utf16BE, u"ascii only\n"_qs),
         utf16(QStringConverter::Utf16BE, u"追記\nx"_qs), u"UTF-16BE (BOMなし) / LF"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name), c.bytes);
        TForm1 *w = open(path);
        // A missing mark is named in the hint, because the save has to leave it out again.
        EXPECT_EQ(Form2->StatusBar1->Panels(0)->Text(), c.hint);
        w->Editor->moveCursor(TextCursor::End);
        // The line feed typed here must reach the disk as the file's own line end, for example as
        // a single CR in sjis-cr.txt.
        type(w, u"追記\nx"_qs);
        Form2->Save1->trigger();
        EXPECT_TRUE(questions_.messages().isEmpty());
        EXPECT_FALSE(w->Editor->Modified());
        // Compared as hex text, so a failure stays readable for UTF-16, where every second byte
        // may be zero.
        EXPECT_EQ(readBytes(path).toHex(' ').toStdString(), (c.bytes + c.typed).toHex(' ').toStdString());
        // Save As offers the same form; kept, it writes the same bytes.
        const QString copy = pathIn(u"copy-"_qs + QString::fromLatin1(c.name));
        questions_.answerFile(copy, 1);
        Form2->N1->trigger();
        EXPECT_EQ(readBytes(copy), c.bytes + c.typed);
        w->close();
        processEvents();
    }
}

TEST_F(DocumentTest, NewDocumentTakesTheSettingsDialogsSizeAsItStandsNow)
{
    // The size is read from the dialog's list when a document is made, so the choice has to be set
    // first.
    Form5->ComboBox2->setCurrentIndex(15); // "24"
    TForm1 *big = NewDocument();
    EXPECT_EQ(big->Editor->Font().pointSize(), 24);
    // With nothing selected in the list, a new document falls back to 13 points.
    Form5->ComboBox2->setCurrentIndex(-1);
    TForm1 *plain = NewDocument();
    EXPECT_EQ(plain->Editor->Font().pointSize(), 13);
    // The change concerns new documents only; the one already open keeps its size.
    EXPECT_EQ(big->Editor->Font().pointSize(), 24);
    EXPECT_TRUE(questions_.asked().isEmpty());
}

TEST_F(DocumentTest, NewEditorShowsTheWindowsJapaneseFace)
{
    TForm1 *w = NewDocument();
    // Compared with the window's own font and not with a fixed name, so the test does not depend
    // on one particular face.
    EXPECT_EQ(w->Editor->Font().family(), w->font().family());
    EXPECT_EQ(Form2->ComboBox1->currentText(), w->font().family());
}

TEST_F(DocumentTest, ImeCompositionColoursAreSetOnEveryNewEditor)
{
    // The colours are read from a document just made, without any setting before it. Entry 3,
    // white on blue, is entry 0 reversed.
    const ImeColors c = NewDocument()->Editor->GetImeColor();
    EXPECT_EQ(c[0].crText, QColor(0, 0, 255));
    EXPECT_EQ(c[0].crBackground, QColor(255, 255, 255));
    EXPECT_EQ(c[1].crText, QColor(0, 0, 0));
    EXPECT_EQ(c[1].crBackground, QColor(0, 255, 255));
    EXPECT_EQ(c[2].crText, QColor(0, 0, 255));
    EXPECT_EQ(c[3].crText, QColor(255, 255, 255));
    EXPECT_EQ(c[3].crBackground, QColor(0, 0, 255));
}

} // namespace
} // namespace kuvo::test
