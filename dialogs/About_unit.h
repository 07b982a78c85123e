// The about box: the program's name, version and maker, shown modally and deleted after use.
#pragma once

#include "platform/vcl/Forms.h"

class TPanel;
class TLabel;
class TBitBtn;

class TAboutBox : public TForm {
public:
    TPanel* Panel1;
    TLabel* Label4;
    TBitBtn* BitBtn1;

    explicit TAboutBox(TComponent* Owner);
};
