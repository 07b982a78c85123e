/*
 * Lays out a fixed-size dialog, a read-only text box above an OK button, and fills the box from
 * one file for each modal showing.
 */
#include "dialogs/ErrorForm_unit.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/PageControl.h"

TErrorForm::TErrorForm(TComponent* Owner) : TForm(Owner)
{
    Caption = "Error";
    BorderStyle = bsDialog;
    BorderIcons = TBorderIcons{biSystemMenu};
    // With poDesigned the Left and Top below decide where the window opens.
    Position = poDesigned;
    Left = 143;
    Top = 282;
    ClientWidth = 386;
    ClientHeight = 132;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;

    Bevel1 = new TBevel(this);
    Bevel1->Parent = this;
    Bevel1->Align = alClient;

    Memo1 = new TRichEdit(this);
    Memo1->Parent = this;
    Memo1->SetBounds(0, 0, 385, 97);
    Memo1->ReadOnly = true;
    Memo1->ScrollBars = ssBoth;
    // Unwrapped lines keep the output's own layout; long ones scroll sideways.
    Memo1->WordWrap = false;
    Memo1->Lines->Text = "Memo1";

    BitBtn1 = new TBitBtn(this);
    BitBtn1->Parent = this;
    BitBtn1->SetBounds(160, 100, 75, 25);
    BitBtn1->Caption = "OK";
    BitBtn1->Default = true;
    BitBtn1->ModalResult = mrOk;
}

// Loading must come first, because ShowModal returns only after the window has closed.
void TErrorForm::Execute(const AnsiString& FileName)
{
    Memo1->Lines->LoadFromFile(FileName);
    ShowModal();
    Memo1->Lines->Clear();
}
