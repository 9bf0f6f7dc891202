#include "explorer/rename_dialog.h"

namespace kuvo {

TForm8::TForm8(QWidget *parent) : TDialogForm(parent, QStringLiteral("ファイル名変更"), {401, 122}) {}

} // namespace kuvo
