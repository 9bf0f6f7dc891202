// The dictionary's commands on the main window: load, add, search, delete,
// and inserting the picked word into the active document; and the words its
// dialogs read and add.

#include "app/main_window.h"
#include "dictionary/add_word_dialog.h"
#include "dictionary/search_dialog.h"
#include "dictionary/word_list_file.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "platform/questions.h"

#include <QListWidget>

namespace kuvo {

QStringList TForm2::DictionaryWords() const
{
    QStringList words;
    for (int i = 0; i < ListBox1->count(); ++i)
        words << ListBox1->item(i)->text();
    return words;
}

void TForm2::AddDictionaryWord(const QString &word)
{
    ListBox1->addItem(word);
}

void TForm2::SetDictionaryIndex(int index)
{
    // Selecting from the program is no pick by the user: nothing is inserted.
    const bool was = settingDictionaryIndex_;
    settingDictionaryIndex_ = true;
    ListBox1->setCurrentRow(index);
    if (index < 0)
        ListBox1->clearSelection();
    else
        ListBox1->scrollToItem(ListBox1->item(index));
    settingDictionaryIndex_ = was;
}

void TForm2::N5Click()
{
    if (!ExecuteFileDialog(FileDialogKind::Open, this, {QStringLiteral("辞書ファイル(*.txt)|*.txt")},
                           JishoOpenFilterIndex, JishoOpenFileName))
        return;
    ReadDictionary(JishoOpenFileName);
}

void TForm2::R1Click() { N5Click(); }

void TForm2::E1Click()
{
    questions().showModal(*Form3);
}

void TForm2::E2Click() { E1Click(); }

void TForm2::S1Click()
{
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
}

void TForm2::S3Click() { S1Click(); }

void TForm2::C1Click()
{
    const int index = ListBox1->currentRow();
    if (index < 0 || !ListBox1->item(index)->isSelected())
        return;
    const bool was = settingDictionaryIndex_;
    settingDictionaryIndex_ = true;
    delete ListBox1->takeItem(index);
    settingDictionaryIndex_ = was;
    SetDictionaryIndex(-1);
}

void TForm2::ListBox1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        C1Click();
}

void TForm2::ListBox1Click()
{
    if (settingDictionaryIndex_)
        return;
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    TForm1 *document = ActiveDocument();
    if (!document)
        return;
    document->Editor->Lines()->Add(item->text());
}

} // namespace kuvo
