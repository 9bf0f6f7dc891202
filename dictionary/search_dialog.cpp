#include "dictionary/search_dialog.h"

namespace kuvo {

TForm4::TForm4(QWidget *parent) : TDialogForm(parent, QStringLiteral("辞書サーチ"), {408, 84}) {}

} // namespace kuvo
