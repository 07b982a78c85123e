// The form is made at start; its controls and its operation come with the command that uses it.
#pragma once

#include "platform/vcl/Forms.h"

class TExtractDialog : public TForm {
public:
    explicit TExtractDialog(TComponent* Owner);
};

extern TExtractDialog* ExtractDialog;
