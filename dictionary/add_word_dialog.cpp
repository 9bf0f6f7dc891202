/*
 * Takes one word from an edit field and adds it to the workspace's dictionary, or closes without
 * adding anything. Button1Click tests whether the text can be encoded as Shift-JIS before it adds
 * the word and accepts the dialog. A refusal leaves the dialog open with its text, so the word can
 * be changed and OK pressed again.
 */
#include "dictionary/add_word_dialog.h"

#include "platform/error_box.h"
#include "platform/questions.h"
#include "platform/sjis.h"
#include "platform/workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kuvo {

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent) : TDialogForm(parent, QStringLiteral("辞書エディタ"), {406, 83})
{
    Label1 = new QLabel(QStringLiteral("登録する単語を入力してください"), this);
    Label1->move(8, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 16, 393, 20);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(320, 48, 81, 25);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setGeometry(232, 48, 81, 25);
    // A QPushButton in a dialog is auto-default unless told otherwise, and Enter in the edit field
    // would then click one of them.
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, guardedSlot(this, &TForm3::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardedSlot(this, &TForm3::Button2Click));
}

void TForm3::Button1Click()
{
    // The list is saved as Shift-JIS: a word it cannot hold would come back
    // with '?' in it. Refused here, while the user can still change it.
    const sjis::EncodeResult encoded = sjis::encode(Edit1->text());
    if (!encoded.ok()) {
        MessageBoxA(this,
                    QStringLiteral("「%1」には Shift-JIS で保存できない文字があります（%2）。"
                                   "この単語は登録できません。")
                        .arg(Edit1->text(), sjis::listForMessage(encoded.unencodable)),
                    QStringLiteral("辞書エディタ"), MB_OK | MB_ICONWARNING);
        return;
    }
    // accept() comes second, so a word whose adding throws does not close the dialog.
    workspace().AddDictionaryWord(Edit1->text());
    accept();
}

void TForm3::Button2Click()
{
    reject();
}

} // namespace kuvo
