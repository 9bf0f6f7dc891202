#pragma once
// The dictionary search: selects the last entry equal to the word; modeless.

#include "platform/dialog_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kuvo {

class TForm4 : public TDialogForm {
public:
    explicit TForm4(QWidget *parent);
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // "検索"
    QPushButton *Button2 = nullptr; // "キャンセル"
    void Button1Click();
    void Button2Click();
};

// The dictionary search, created once at start-up.
extern TForm4 *Form4;

} // namespace kuvo
