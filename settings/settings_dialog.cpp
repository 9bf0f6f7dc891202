#include "settings/settings_dialog.h"

namespace kuvo {

TForm5::TForm5(QWidget *parent) : TDialogForm(parent, QStringLiteral("KTEの設定"), {494, 206}) {}

} // namespace kuvo
