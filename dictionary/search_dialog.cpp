#include "dictionary/search_dialog.h"

#include "app/main_window.h"
#include "platform/error_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
    // Every match is selected in turn, so the last one ends selected.
    int found = -1;
    for (int i = 0; i < Form2->ListBox1->count(); ++i)
        if (Form2->ListBox1->item(i)->text() == Edit1->text())
            found = i;
    if (found >= 0)
        Form2->SetDictionaryIndex(found);
}

void TForm4::Button2Click()
{
    hide();
}

} // namespace kuvo
