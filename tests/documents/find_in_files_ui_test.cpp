// Find in files and in every open document through the real main window:
// the dialog that asks (its folder question, an expression's error shown in
// it), the results pane, and a double-click that opens the file, or brings
// the document forward, with the match selected.

#include "app/main_window.h"
#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "documents/find_in_files_dialog.h"
#include "documents/find_results_pane.h"
#include "view/kuvo_edit.h"
#include "text/text_cursor.h"
#include "platform/text_encoding.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCheckBox>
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
        EXPECT_EQ(d.Folder->text(), dir.path());
        d.Patterns->setText(u"*.txt;*.csv"_s);
        // A wrong expression is said in the dialog, which stays open.
        d.What->setText(u"検索(語"_s);
        d.Expression->setChecked(true);
        d.FindButton->click();
        errorShown = d.StatusLine->text().contains(u"文字目"_s);
        EXPECT_NE(d.result(), QDialog::Accepted) << d.StatusLine->text().toStdString();
        d.What->setText(u"検索語"_s);
        d.Expression->setChecked(false);
        // Enter presses 検索.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(d.What, &enter);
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
        d.What->setText(u"かたかな"_s);
        d.IgnoreKana->setChecked(true);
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
        d.What->setText(u"語"_s);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d.What, &escape);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    Form2->FindInFiles1->trigger();
    EXPECT_FALSE(Form2->FindResults->isVisible());
    EXPECT_FALSE(Form2->FindResults->isSearching());
}

} // namespace
} // namespace kuvo::test
