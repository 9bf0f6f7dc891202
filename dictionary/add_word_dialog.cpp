#include "dictionary/add_word_dialog.h"

namespace kuvo {

TForm3::TForm3(QWidget *parent) : TDialogForm(parent, QStringLiteral("辞書エディタ"), {406, 83}) {}

} // namespace kuvo
