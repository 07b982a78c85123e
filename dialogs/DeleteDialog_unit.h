// The form is made at start; its controls and its operation come with the command that uses it.
#pragma once

#include "platform/vcl/Forms.h"

class TDeleteDialog : public TForm {
public:
    explicit TDeleteDialog(TComponent* Owner);
};

extern TDeleteDialog* DeleteDialog;
