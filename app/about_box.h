#pragma once
// The About box: program name, version, author and a link to the home page.

#include "platform/dialog_form.h"

class QLabel;

namespace kuvo {

class TAboutBox : public TDialogForm {
public:
    explicit TAboutBox(QWidget *parent);
    QLabel *Label1 = nullptr; // the home-page link
    // The home page: a setting, and opened only when it is a web address.
    static QString HomePage();
    void Label1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The About box, created once at start-up.
extern TAboutBox *AboutBox;

} // namespace kuvo
