/*
 * Looks up a typed word in the workspace's dictionary and moves the dictionary's selection to it.
 * The whole entry must match, case included; a word that is not found leaves the selection where
 * it was. A search does not close the dialog, so several words can be looked up in a row.
 */
#include "dictionary/search_dialog.h"

#include "platform/error_box.h"
#include "platform/workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kuvo {

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : TDialogForm(parent, QStringLiteral("辞書サーチ"), {408, 84})
{
    setModal(false);
    Label1 = new QLabel(QStringLiteral("検索する単語を入力してください。"), this);
    Label1->move(8, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 16, 385, 20);
    Button1 = new QPushButton(QStringLiteral("検索"), this);
    Button1->setGeometry(312, 48, 81, 25);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setGeometry(224, 48, 81, 25);
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, guardedSlot(this, &TForm4::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardedSlot(this, &TForm4::Button2Click));
}

void TForm4::Button1Click()
{
    // Of several equal entries the last one ends selected.
    const int found = workspace().DictionaryWords().lastIndexOf(Edit1->text());
    // lastIndexOf gives -1 for no match, while 0 is the first entry.
    if (found >= 0)
        workspace().SetDictionaryIndex(found);
}

void TForm4::Button2Click()
{
    // Hiding keeps the object, so Form4 can be shown again.
    hide();
}

} // namespace kuvo
