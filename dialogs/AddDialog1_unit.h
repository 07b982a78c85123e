// The form is made at start; its controls and its operation come with the command that uses it.
#pragma once

#include "platform/vcl/Forms.h"

class TAddDialog1 : public TForm {
public:
    explicit TAddDialog1(TComponent* Owner);
};

extern TAddDialog1* AddDialog1;
