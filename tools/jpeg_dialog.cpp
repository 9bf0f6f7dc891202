#include "tools/jpeg_dialog.h"

namespace kuvo {

TForm9::TForm9(QWidget *parent) : TDialogForm(parent, QStringLiteral("簡易JPEG→BMP変換"), {261, 286}) {}

} // namespace kuvo
