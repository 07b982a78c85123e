// The form is made at start; its controls and its operation come with the command that uses it.
#pragma once

#include "platform/vcl/Forms.h"

class TAddDialog2 : public TForm {
public:
    explicit TAddDialog2(TComponent* Owner);
};

extern TAddDialog2* AddDialog2;
