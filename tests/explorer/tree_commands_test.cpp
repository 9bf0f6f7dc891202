// The file-explorer tree: click and keys bring documents forward, delete,
// delete all, rename, previous and next.

#include "app/forms.h"
#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "explorer/rename_dialog.h"
#include "platform/status_bar.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace kuvo::test {
namespace {

// Drives the file-explorer tree of the running main window and checks which document ends up
// active, what the nodes read and which commands are enabled. Index 0 stands for the root node and
// index n for its child n - 1, so node(1) is the first document's node. Selecting a node and
// acting on it are separate steps: a test first sets the current item, then calls the click
// handler, sends a key or triggers a menu action. Answers to save questions, message boxes and the
// rename dialog are handed to questions_ before the action that asks for them.
class TreeTest : public RunningAppFixture {
protected:
    QTreeWidgetItem *node(int index) const
    {
        QTreeWidgetItem *root = Form2->TreeView1->topLevelItem(0);
        return index == 0 ? root : root->child(index - 1);
    }
    QStringList nodeTexts() const
    {
        QStringList out;
        for (int i = 0; i < Form2->TreeView1->topLevelItem(0)->childCount(); ++i)
            out << node(i + 1)->text(0);
        return out;
    }
    void select(int index) { Form2->TreeView1->setCurrentItem(node(index)); }
    // The event goes straight to the tree and is handled before sendEvent returns, so the
    // QKeyEvent can live on the stack. Events posted by the handler are then run, and callers can
    // check the result at once.
    void keyInTree(int key)
    {
        Form2->TreeView1->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Form2->TreeView1, &press);
        processEvents();
    }
};

// Both files show the same text, c.txt, in the tree, so looking a node up by its text would find
// node 1 for both. Expecting node 2 for the second file shows that the selection follows the
// window itself.
TEST_F(TreeTest, TheSelectedNodeIsTheActiveDocumentsHoweverItCameForward)
{
    // Two files of one name in two folders, opened as 開く opens them.
    QStringList paths;
    for (const QString &folder : {u"one"_qs, u"two"_qs}) {
        ASSERT_TRUE(QDir(programFolder()).mkpath(folder));
        // The QFile closes at the end of each pass, so its bytes are on disk before OpenDocument
        // reads the path.
        QFile file(pathIn(folder + u"/c.txt"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(folder.toLatin1());
        paths << file.fileName();
    }
    OpenDocument(paths.at(0));
    TForm1 *one = active();
    EXPECT_EQ(Form2->TreeView1->currentItem(), node(1));
    OpenDocument(paths.at(1));
    TForm1 *two = active();
    ASSERT_NE(one, two);
    EXPECT_EQ(Form2->TreeView1->currentItem(), node(2));
    TForm1 *untitled = NewDocument();
    EXPECT_EQ(Form2->TreeView1->currentItem(), node(3));
    const std::pair<TForm1 *, int> steps[] = {{one, 1}, {two, 2}, {untitled, 3}, {two, 2}};
    for (const auto &[window, index] : steps) {
        Form2->MDIClient->setActiveSubWindow(window);
        processEvents();
        EXPECT_EQ(Form2->TreeView1->currentItem(), node(index)) << index;
    }
}

TEST_F(TreeTest, ADocumentBroughtForwardFromTheTreeIsTheOneTheCommandsActOn)
{
    NewDocument();
    Form2->SetWritingDirection(true);
    NewDocument();
    // The second document starts horizontal although the first was made vertical: the command for
    // vertical writing is enabled only while the active document is horizontal, and H1 is its
    // opposite.
    ASSERT_TRUE(Form2->V1->isEnabled());
    struct Step {
        int node;
        bool vertical;
    };
    // The tree's click comes while the focus is elsewhere (here another
    // window of the program): the document comes forward without the focus.
    QWidget elsewhere;
    elsewhere.show();
    // Neighbouring steps differ in direction, so menu items left over from the previous document
    // would fail the very next check.
    for (const Step &step : {Step{1, true}, Step{2, false}, Step{1, true}}) {
        elsewhere.activateWindow();
        processEvents();
        select(step.node);
        Form2->TreeView1Click();
        processEvents();
        ASSERT_EQ(active()->Caption(), node(step.node)->text(0));
        EXPECT_EQ(Form2->V1->isEnabled(), !step.vertical) << step.node;
        EXPECT_EQ(Form2->H1->isEnabled(), step.vertical) << step.node;
        // Save and Find act on it too.
        EXPECT_EQ(Form2->SaveHandle, Handle(active()->Button13)) << step.node;
    }
}

TEST_F(TreeTest, ADocumentWithChangesNotSavedIsMarkedOnItsNodeAndInTheStatusBar)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    // The node is looked up again on each call, and a null icon means no mark.
    const auto marked = [&](int index) { return !node(index)->icon(0).isNull(); };
    const auto panel = [] { return Form2->Status->Panels(kPanelModified)->Text(); };
    EXPECT_FALSE(marked(1) || marked(2));
    EXPECT_EQ(panel(), QString());

    b->Editor->insertPlainText(u"x"_qs);
    EXPECT_TRUE(marked(2));
    EXPECT_FALSE(marked(1));
    EXPECT_EQ(panel(), u"変更あり"_qs);
    EXPECT_EQ(b->Caption(), node(2)->text(0)) << "the caption stays the file's name";

    Form2->MDIClient->setActiveSubWindow(a);
    processEvents();
    EXPECT_EQ(panel(), QString()) << "the panel is the active document's";
    EXPECT_TRUE(marked(2));

    Form2->MDIClient->setActiveSubWindow(b);
    processEvents();
    EXPECT_EQ(panel(), u"変更あり"_qs);
    // Undoing the only edit returns the document to its unmodified state, which must clear both
    // the node's mark and the panel without a save.
    b->Editor->document()->undo();
    EXPECT_FALSE(marked(2));
    EXPECT_EQ(panel(), QString());
}

TEST_F(TreeTest, ClickBringsTheNodesDocumentForwardAndKeepsTheFocusInTheTree)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    ASSERT_EQ(active(), b);
    // hasFocus() is true only inside the active window, so the main window has to be active before
    // the focus check below.
    Form2->activateWindow();
    select(1);
    Form2->TreeView1Click();
    processEvents();
    EXPECT_EQ(active(), a);
    EXPECT_TRUE(Form2->TreeView1->hasFocus());
    select(0); // the root raises nothing
    Form2->TreeView1Click();
    EXPECT_EQ(active(), a);
    Q_UNUSED(b);
}

TEST_F(TreeTest, OneClickRaisesEveryDocumentOfThatCaptionTheLastInFront)
{
    TForm1 *first = NewDocument();
    TForm1 *other = NewDocument();
    first->close();
    processEvents();
    TForm1 *second = NewDocument(); // numbered 2 again, like `other`
    ASSERT_EQ(second->Caption(), other->Caption());
    TForm1 *third = NewDocument();
    ASSERT_EQ(active(), third);
    // Watching starts after all the documents exist, so activations caused by creating them are
    // not recorded.
    QList<QWidget *> activated;
    const QMetaObject::Connection watching = QObject::connect(
        Form2->MDIClient, &QMdiArea::subWindowActivated, [&](QMdiSubWindow *w) { activated << w; });
    // The closed document's node is gone, so node 1 is now that of `other`, node 2 that of
    // `second` and node 3 that of `third`.
    select(1);
    Form2->TreeView1Click();
    processEvents();
    EXPECT_TRUE(activated.contains(other));
    EXPECT_TRUE(activated.contains(second));
    // The lambda holds `activated` by reference, so it must be disconnected before the list goes
    // out of scope; later activations would write to a dead object.
    QObject::disconnect(watching);
    EXPECT_EQ(active(), second) << "created later, raised last";
}

// The window lags one key behind the selection: with node 1 selected, Down raises document a and
// only then moves to node 2. Document b stays behind although its node is now the selected one.
TEST_F(TreeTest, UpAndDownBringTheNodeSelectedBeforeTheKeyThenMove)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    Q_UNUSED(b);
    select(1);
    keyInTree(Qt::Key_Down);
    EXPECT_EQ(active(), a) << "the document of the node selected when the key went down";
    EXPECT_EQ(Form2->TreeView1->currentItem(), node(2));
    keyInTree(Qt::Key_Return);
    EXPECT_EQ(active(), a) << "other keys bring nothing forward";
}

TEST_F(TreeTest, DeleteClosesTheSelectedNodesDocumentEvenWhenAnotherIsActive)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    ASSERT_EQ(active(), b);
    // Selecting alone raises nothing, so b is still active here and the command has to go by the
    // selected node.
    select(1);
    Form2->E3->trigger();
    processEvents();
    EXPECT_FALSE(Form2->MDIClient->subWindowList().contains(a));
    EXPECT_TRUE(Form2->MDIClient->subWindowList().contains(b));
    EXPECT_EQ(nodeTexts(), QStringList({b->Caption()}));
    select(0);
    Form2->E3->trigger(); // the root is never deleted
    EXPECT_EQ(Form2->MDIChildCount(), 1);
}

TEST_F(TreeTest, DeleteRefusedByTheSaveQuestionKeepsTheNode)
{
    TForm1 *a = NewDocument();
    a->Editor->insertPlainText(u"変更"_qs);
    select(1);
    questions_.answerMessage(IDCANCEL);
    Form2->E3->trigger();
    processEvents();
    EXPECT_TRUE(Form2->MDIClient->subWindowList().contains(a));
    EXPECT_EQ(nodeTexts(), QStringList({a->Caption()})) << "the document stays reachable from the tree";
    // With the change still marked, closing the document again would raise another save question.
    a->Editor->SetModified(false);
}

// The changed document sits between two unchanged ones, so a single refusal must neither stop the
// closing of the one after it nor remove its own node.
TEST_F(TreeTest, DeleteAllWithARefusedSaveQuestion)
{
    NewDocument();
    TForm1 *changed = NewDocument();
    NewDocument();
    changed->Editor->insertPlainText(u"x"_qs);
    questions_.answerMessage(IDCANCEL);
    Form2->A2->trigger();
    processEvents();
    EXPECT_EQ(Form2->MDIChildCount(), 1);
    EXPECT_EQ(nodeTexts(), QStringList({changed->Caption()}));
    changed->Editor->SetModified(false);
}

TEST_F(TreeTest, RenameSetsNodeAndCaptionAndRefusesTheRoot)
{
    TForm1 *a = NewDocument();
    NewDocument();
    select(1);
    // An empty name is accepted like any other, and it is the caption the cancelled rename below
    // starts from.
    for (const QString &name : {u"新しい名前.txt"_qs, QString()}) {
        questions_.answerModal([&](QDialog &form) {
            EXPECT_EQ(&form, static_cast<QDialog *>(Form8));
            Form8->Edit1->setText(name);
            Form8->Button1->click();
            return form.result();
        });
        Form2->C3->trigger();
        EXPECT_EQ(a->Caption(), name);
        EXPECT_EQ(node(1)->text(0), name);
        // On the first pass the second document is active, so this shows that renaming also brings
        // the renamed document forward.
        EXPECT_EQ(active(), a);
    }
    questions_.answerModal([&](QDialog &form) {
        Form8->Edit1->setText(u"ignored"_qs);
        Form8->Button2->click();
        return form.result();
    });
    Form2->C3->trigger();
    EXPECT_EQ(a->Caption(), QString());

    select(0);
    questions_.answerMessage(IDOK);
    Form2->C3->trigger();
    // last() must not be called on an empty list, so the test stops here if no message came up.
    ASSERT_FALSE(questions_.asked().isEmpty());
    EXPECT_EQ(questions_.asked().last().text, u"File Explorerの名前は変更できません"_qs);
    EXPECT_EQ(questions_.asked().last().title, u"ファイル名変更エラー"_qs);
    EXPECT_EQ(questions_.asked().last().type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(node(0)->text(0), u"File Explorer"_qs);
}

TEST_F(TreeTest, PreviousAndNextAtBothEnds)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    TForm1 *c = NewDocument();
    ASSERT_EQ(active(), c);
    Form2->ToolButton26->click(); // next from the last does nothing
    EXPECT_EQ(active(), c);
    Form2->ToolButton25->click();
    EXPECT_EQ(active(), b);
    Form2->ToolButton25->click();
    EXPECT_EQ(active(), a);
    Form2->ToolButton25->click(); // from the first: the root is selected, no window changes
    EXPECT_EQ(active(), a);
    EXPECT_EQ(Form2->TreeView1->currentItem(), node(0));
    // The root is selected but a is still active, and the step leads to b, not back to a.
    Form2->ToolButton26->click();
    EXPECT_EQ(active(), b);
    EXPECT_TRUE(questions_.asked().isEmpty());
}

// One click raises documents by caption, so a long name cut short on either the node or the window
// would leave the click without a match.
TEST_F(TreeTest, LongCaptionsStillReachTheirDocument)
{
    TForm1 *a = NewDocument();
    TForm1 *b = NewDocument();
    const QString longName = QString(200, u'長') + u".txt"_qs; // 404 bytes in Shift-JIS
    select(1);
    questions_.answerModal([&](QDialog &form) {
        Form8->Edit1->setText(longName);
        Form8->Button1->click();
        return form.result();
    });
    Form2->C3->trigger();
    ASSERT_EQ(a->Caption(), longName);
    // Renaming leaves a in front, so b is raised first; otherwise the last check would pass even
    // if the click did nothing.
    Form2->MDIClient->setActiveSubWindow(b);
    select(1);
    Form2->TreeView1Click();
    EXPECT_EQ(active(), a);
}

} // namespace
} // namespace kuvo::test
