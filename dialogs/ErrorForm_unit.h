// The output window: one text file shown read-only (Jar32's error output, the last output).
// Created when needed, shown modally and deleted at once; it keeps nothing between showings.
#pragma once

#include "platform/vcl/Forms.h"

class TBevel;
class TRichEdit;
class TBitBtn;

class TErrorForm : public TForm {
public:
    TBevel* Bevel1;
    TRichEdit* Memo1;
    TBitBtn* BitBtn1;

    explicit TErrorForm(TComponent* Owner);
    // Shows the file's text until the user closes the window, then empties the text box.
    void Execute(const AnsiString& FileName);
};
