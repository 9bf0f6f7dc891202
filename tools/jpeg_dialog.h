#pragma once

#include "platform/dialog_form.h"

namespace kuvo {

class TForm9 : public TDialogForm {
public:
    explicit TForm9(QWidget *parent);
};

} // namespace kuvo
