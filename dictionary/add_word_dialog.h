#pragma once
// The dictionary editor: one word to add to the list.

#include "platform/dialog_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kuvo {

class TForm3 : public TDialogForm {
public:
    explicit TForm3(QWidget *parent);
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // "OK"
    QPushButton *Button2 = nullptr; // "キャンセル"
    void Button1Click();
    void Button2Click();
};

// The dictionary editor, created once at start-up.
extern TForm3 *Form3;

} // namespace kuvo
