#pragma once
// The rename dialog: a new caption for the selected node's document.

#include "platform/dialog_form.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kuvo {

class TForm8 : public TDialogForm {
public:
    explicit TForm8(QWidget *parent);
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // "変更"
    QPushButton *Button2 = nullptr; // "キャンセル"
    void Button1Click();
    void Button2Click();
};

// The rename dialog, created once at start-up.
extern TForm8 *Form8;

} // namespace kuvo
