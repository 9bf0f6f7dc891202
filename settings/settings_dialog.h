#pragma once

#include "platform/dialog_form.h"

namespace kuvo {

class TForm5 : public TDialogForm {
public:
    explicit TForm5(QWidget *parent);
};

} // namespace kuvo
