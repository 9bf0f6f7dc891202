/*
 * Lays out a one-field dialog at fixed pixel positions; confirming passes the typed text to the
 * workspace and then accepts, cancelling rejects without touching the workspace.
 */
#include "explorer/rename_dialog.h"

#include "platform/error_box.h"
#include "platform/workspace.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace kuvo {

TForm8 *Form8 = nullptr;

TForm8::TForm8(QWidget *parent)
    : TDialogForm(parent, QStringLiteral("ファイル名変更"), {393, 97}, false)
{
    GroupBox1 = new QGroupBox(QStringLiteral("変更するファイル名を入力してください"), this);
    GroupBox1->setGeometry(0, 8, 393, 45);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setGeometry(8, 16, 377, 20);
    Button1 = new QPushButton(QStringLiteral("変更"), this);
    Button1->setGeometry(296, 64, 89, 25);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setGeometry(192, 64, 89, 25);
    for (QPushButton *b : {Button1, Button2}) {
        // Push buttons in a QDialog are auto-default, so Enter in the edit could click one;
        // clearing both flags prevents that.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, guardedSlot(this, &TForm8::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardedSlot(this, &TForm8::Button2Click));
}

void TForm8::Button1Click()
{
    // Called before accept(), so an exception here leaves the dialog unaccepted.
    workspace().RenameSelectedDocument(Edit1->text());
    accept();
}

void TForm8::Button2Click()
{
    reject();
}

} // namespace kuvo
