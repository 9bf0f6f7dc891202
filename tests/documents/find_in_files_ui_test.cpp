// Find in files and in every open document through the real main window:
// the dialog that asks (its folder question, an expression's error shown in
// it), the results pane, and a double-click that opens the file, or brings
// the document forward, with the match selected.

#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/find_in_files_dialog.h"
#include "documents/find_results_pane.h"
#include "documents/search_fields.h"
#include "files/find_in_files.h"
#include "view/kuvo_edit.h"
#include "text/text_cursor.h"
#include "platform/text_encoding.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace kuvo::test {
namespace {

class FindInFilesUiTest : public RunningAppFixture {
protected:
    static QString selected(const TForm1 *w)
    {
        const TextCursor c = w->Editor->textCursor();
        return w->Editor->toPlainText().mid(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    }
    static qsizetype selectionStart(const TForm1 *w) { return w->Editor->textCursor().selectionStart(); }
    // Each row of the pane as "where:line:text".
    static QStringList rows()
    {
        QStringList r;
        for (int i = 0; i < Form2->FindResults->Results->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = Form2->FindResults->Results->topLevelItem(i);
            r << item->text(0) + u':' + item->text(1) + u':' + item->text(2);
        }
        return r;
    }
    static void doubleClick(int row)
    {
        QTreeWidget *list = Form2->FindResults->Results;
        emit list->itemActivated(list->topLevelItem(row), 0);
        processEvents();
    }
};

TEST_F(FindInFilesUiTest, FindsInAFolderAndOpensTheFileAtTheMatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    const QString target = dir.filePath(u"sub/euc.txt"_s);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeText(u"はじめ\n\n三行目の検索語です"_s, {TextEncoding::EucJp, LineEnd::Lf}).bytes);
    }
    bool errorShown = false;
    questions_.answerModal([&](QDialog &form) {
        auto &d = dynamic_cast<FindInFilesDialog &>(form);
        EXPECT_EQ(d.windowTitle(), u"ファイルから検索"_s);
        d.show(); // as running it modally does
        d.Browse->click();
        EXPECT_EQ(d.Folder->currentText(), dir.path());
        d.Patterns->setEditText(u"*.txt;*.csv"_s);
        // A wrong expression is said in the dialog, which stays open.
        d.What->setEditText(u"検索(語"_s);
        d.OptionBoxes.RegularExpression->setChecked(true);
        d.FindButton->click();
        errorShown = d.StatusLine->text().contains(u"文字目"_s);
        EXPECT_NE(d.result(), QDialog::Accepted) << d.StatusLine->text().toStdString();
        d.What->setEditText(u"検索語"_s);
        d.OptionBoxes.RegularExpression->setChecked(false);
        // Enter presses 検索.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(d.What->lineEdit(), &enter);
        return d.result();
    });
    questions_.answerFile(dir.path()); // the folder, asked through 参照 while the dialog is open
    ASSERT_TRUE(Form2->FindInFiles1->isEnabled());
    Form2->FindInFiles1->trigger();
    EXPECT_TRUE(errorShown);
    FindResultsPane *pane = Form2->FindResults;
    pane->waitUntilDone();
    processEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_FALSE(pane->StopButton->isEnabled());
    ASSERT_EQ(rows(), QStringList({u"sub/euc.txt:3:三行目の検索語です"_s}));
    EXPECT_TRUE(pane->Progress->text().contains(u"1 件"_s)) << pane->Progress->text().toStdString();

    doubleClick(0);
    TForm1 *opened = active();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(QFileInfo(opened->FilePath).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(selected(opened), u"検索語"_s);
    EXPECT_EQ(selectionStart(opened), opened->Editor->toPlainText().indexOf(u"検索語"_s));
    // A second double-click brings the same window forward, not another one.
    NewDocument();
    processEvents();
    const int windows = Form2->OpenDocumentCount();
    doubleClick(0);
    EXPECT_EQ(active(), opened);
    EXPECT_EQ(Form2->OpenDocumentCount(), windows);
}

TEST_F(FindInFilesUiTest, ListsTheMatchesOfEveryOpenDocument)
{
    TForm1 *first = NewDocument();
    first->Editor->insertPlainText(u"カタカナの行\n二行目もカタカナ"_s);
    TForm1 *second = NewDocument();
    second->Editor->insertPlainText(u"ここにはかたかな"_s);
    NewDocument()->Editor->insertPlainText(u"なにもない"_s);
    processEvents();
    questions_.answerModal([](QDialog &form) {
        auto &d = dynamic_cast<FindInFilesDialog &>(form);
        EXPECT_EQ(d.windowTitle(), u"開いているすべてのドキュメントから検索"_s);
        EXPECT_EQ(d.Folder, nullptr);
        d.What->setEditText(u"かたかな"_s);
        d.OptionBoxes.IgnoreKana->setChecked(true);
        d.FindButton->click();
        return d.result();
    });
    Form2->FindInDocuments1->trigger();
    QStringList got = rows();
    got.sort();
    QStringList expected = {first->Caption() + u":1:カタカナの行"_s, first->Caption() + u":2:二行目もカタカナ"_s,
                            second->Caption() + u":1:ここにはかたかな"_s};
    expected.sort();
    EXPECT_EQ(got, expected);

    // The first document's second match: its window comes forward with it selected.
    int row = -1;
    for (int i = 0; i < Form2->FindResults->Results->topLevelItemCount(); ++i)
        if (Form2->FindResults->Results->topLevelItem(i)->text(2) == u"二行目もカタカナ"_s)
            row = i;
    ASSERT_GE(row, 0);
    doubleClick(row);
    EXPECT_EQ(active(), first);
    EXPECT_EQ(selected(first), u"カタカナ"_s);
    EXPECT_EQ(selectionStart(first), first->Editor->toPlainText().lastIndexOf(u"カタカナ"_s));
}

TEST_F(FindInFilesUiTest, EscapeClosesTheDialogWithoutSearching)
{
    questions_.answerModal([](QDialog &form) {
        auto &d = dynamic_cast<FindInFilesDialog &>(form);
        d.show();
        d.What->setEditText(u"語"_s);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d.What->lineEdit(), &escape);
        EXPECT_FALSE(d.isVisible());
        // Had Escape left the dialog open, the user would go on to search.
        return d.isVisible() ? int(QDialog::Accepted) : d.result();
    });
    Form2->FindInFiles1->trigger();
    EXPECT_FALSE(Form2->FindResults->isVisible());
    EXPECT_FALSE(Form2->FindResults->isSearching());
}

// A search of the open documents started while a find in files has handed
// on matches the window has not shown yet: only the documents' matches show.
TEST_F(FindInFilesUiTest, AStoppedFindInFilesShowsNothingOfItsOwnLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(u"a.txt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("word in a file\n");
    }
    TForm1 *w = NewDocument();
    w->Editor->insertPlainText(u"a word in a document"_s);
    FindInFilesRequest request;
    request.folder = dir.path();
    request.text = u"word"_s;
    Form2->FindResults->findInFiles(request);
    // The worker finds the file's match and queues it for the window, which
    // takes no event meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Form2->FindResults->findInOpenDocuments(u"word"_s, {});
    processEvents();
    EXPECT_EQ(rows(), QStringList{w->Caption() + u":1:a word in a document"_s});
}

// A folder with one file that has the word; the dialog's boxes as a list.
class FindInFilesKeptTest : public FindInFilesUiTest {
protected:
    void SetUp() override
    {
        FindInFilesUiTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        QFile f(dir_.filePath(u"a.txt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("word here\n");
    }
    // Runs the dialog as a person would: fills it in with what, patterns and
    // options, presses 検索, and waits for the pane.
    void search(const QString &what, const QString &patterns, const SearchOptions &options)
    {
        questions_.answerModal([&](QDialog &form) {
            auto &d = dynamic_cast<FindInFilesDialog &>(form);
            d.Folder->setEditText(dir_.path());
            d.Patterns->setEditText(patterns);
            d.What->setEditText(what);
            d.OptionBoxes.setOptions(options);
            d.FindButton->click();
            return d.result();
        });
        Form2->FindInFiles1->trigger();
        Form2->FindResults->waitUntilDone();
        processEvents();
    }
    // The dialog as the next run of the program makes it, from SET.INI.
    static void forgetDialog()
    {
        delete Form2->FindInFilesForm;
        Form2->FindInFilesForm = nullptr;
    }
    // What the dialog shows when it opens next.
    FindInFilesFields opened()
    {
        FindInFilesFields shown;
        questions_.answerModal([&](QDialog &form) {
            auto &d = dynamic_cast<FindInFilesDialog &>(form);
            shown = d.Fields();
            EXPECT_EQ(d.What->currentText(), shown.texts.value(0));
            EXPECT_EQ(d.Folder->currentText(), shown.folders.value(0));
            EXPECT_EQ(d.Patterns->currentText(), shown.patterns.value(0, u"*.txt"_s));
            return int(QDialog::Rejected);
        });
        Form2->FindInFiles1->trigger();
        return shown;
    }
    QTemporaryDir dir_;
};

TEST_F(FindInFilesKeptTest, OpensWithTheTextsAndOptionsOfTheLastSearches)
{
    writeSettings(u"[FindInFiles]\nFind1=前の語\nFolder1=/tmp\nPattern1=*.csv\nIgnoreWidth=1\n"_s);
    FindInFilesFields kept;
    kept.texts = {u"前の語"_s};
    kept.folders = {u"/tmp"_s};
    kept.patterns = {u"*.csv"_s};
    kept.options = {.ignoreWidth = true};
    EXPECT_EQ(opened(), kept);

    search(u"word"_s, u"*.txt"_s, {.matchCase = true, .wholeWord = true});
    ASSERT_EQ(rows(), QStringList({u"a.txt:1:word here"_s}));
    // Shift-JIS has no 😀, so SET.INI cannot keep it: searched, not listed next time.
    search(u"語😀"_s, u"*.txt"_s, {});
    EXPECT_EQ(Form2->FindInFilesForm->Fields().texts.first(), u"語😀"_s);
    for (int i = 0; i < 11; ++i)
        search(u"語%1"_s.arg(i), u"*.txt"_s, {.regularExpression = true, .ignoreKana = true});

    forgetDialog();
    FindInFilesFields expected;
    for (int i = 10; i >= 1; --i)
        expected.texts << u"語%1"_s.arg(i);
    expected.folders = {dir_.path(), u"/tmp"_s};
    expected.patterns = {u"*.txt"_s, u"*.csv"_s};
    expected.options = {.regularExpression = true, .ignoreKana = true};
    EXPECT_EQ(opened(), expected);
    EXPECT_TRUE(settingsText().contains(u"Find1=語10"_s));

    // The dialog for open documents keeps nothing of its own in SET.INI.
    questions_.answerModal([](QDialog &form) {
        auto &d = dynamic_cast<FindInFilesDialog &>(form);
        d.What->setEditText(u"文書の語"_s);
        d.FindButton->click();
        return d.result();
    });
    Form2->FindInDocuments1->trigger();
    EXPECT_FALSE(settingsText().contains(u"文書の語"_s));
}

TEST_F(FindInFilesKeptTest, ASettingsFileThatCannotBeWrittenLeavesTheSearchToRun)
{
    QFile::remove(pathIn(u"SET.INI"_s));
    ASSERT_TRUE(QDir(programFolder()).mkdir(u"SET.INI"_s));
    search(u"word"_s, u"*.txt"_s, {.matchCase = true});
    EXPECT_EQ(rows(), QStringList({u"a.txt:1:word here"_s}));
    EXPECT_TRUE(questions_.messages().isEmpty()) << questions_.messages().join(u"\n"_s).toStdString();
    // The dialog still has them for this run.
    FindInFilesFields expected;
    expected.texts = {u"word"_s};
    expected.folders = {dir_.path()};
    expected.patterns = {u"*.txt"_s};
    expected.options = {.matchCase = true};
    EXPECT_EQ(opened(), expected);
}

} // namespace
} // namespace kuvo::test
