/*
 * Gives a dialog its caption, 12-pixel font and client size; without a fixed frame that size is
 * only the starting one.
 */
#include "platform/dialog_form.h"

#include "platform/fonts.h"

namespace kuvo {

TDialogForm::TDialogForm(QWidget *parent, const QString &caption, QSize clientSize, bool fixedFrame)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setFont(pixelFont(kPGothic, 12));
    if (fixedFrame) {
        setFixedSize(clientSize);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    } else {
        resize(clientSize);
    }
}

} // namespace kuvo
