// The form is made at start; its controls and its operation come with the command that uses it.
#pragma once

#include "platform/vcl/Forms.h"

class TConfiguration : public TForm {
public:
    explicit TConfiguration(TComponent* Owner);
};

extern TConfiguration* Configuration;
