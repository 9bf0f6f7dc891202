#pragma once

#include "platform/dialog_form.h"

namespace kuvo {

class TForm4 : public TDialogForm {
public:
    explicit TForm4(QWidget *parent);
};

} // namespace kuvo
