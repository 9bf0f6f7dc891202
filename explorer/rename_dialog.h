#pragma once

#include "platform/dialog_form.h"

namespace kuvo {

class TForm8 : public TDialogForm {
public:
    explicit TForm8(QWidget *parent);
};

} // namespace kuvo
