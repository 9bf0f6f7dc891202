#pragma once

#include "platform/dialog_form.h"

namespace kuvo {

class TForm3 : public TDialogForm {
public:
    explicit TForm3(QWidget *parent);
};

} // namespace kuvo
