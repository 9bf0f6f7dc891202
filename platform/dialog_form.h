#pragma once
// A dialog window of the program: a fixed client size, its caption and the
// forms' Japanese font; reused between showings.

#include <QDialog>

namespace kuvo {

class TDialogForm : public QDialog {
public:
    TDialogForm(QWidget *parent, const QString &caption, QSize clientSize, bool fixedFrame = true);
};

} // namespace kuvo
