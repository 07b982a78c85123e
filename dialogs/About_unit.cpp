/*
 * Builds a fixed-size dialog in its constructor: a bevelled panel filled by one centred label,
 * with an OK button beneath. There is no click handler; the button's modal result does the
 * closing.
 */
#include "dialogs/About_unit.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

TAboutBox::TAboutBox(TComponent* Owner) : TForm(Owner)
{
    // The caption's version lags the title's; the text the users know is kept.
    Caption = "Kavrum 1.22- About";
    BorderStyle = bsDialog;
    BorderIcons = TBorderIcons{biSystemMenu, biMinimize};
    Position = poScreenCenter;
    ClientWidth = 342;
    ClientHeight = 247;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;

    // The form owns each control and so deletes it; Parent only decides what it is drawn in.
    Panel1 = new TPanel(this);
    Panel1->Parent = this;
    Panel1->SetBounds(4, 0, 333, 209);
    Panel1->BevelInner = bvRaised;
    Panel1->BevelOuter = bvLowered;
    Panel1->Caption = "";

    Label4 = new TLabel(this);
    Label4->Parent = Panel1;
    Label4->Align = alClient;
    Label4->Alignment = taCenter;
    Label4->Layout = tlCenter;
    Label4->WordWrap = true;
    Label4->Caption =
        "Kavrum 1.23\n\nA desktop front end for the Jar32 archiver\nand its \".j\" archives.\n\n"
        "Kavrum for Linux, by its developers.\nReport problems where you got Kavrum.";

    BitBtn1 = new TBitBtn(this);
    BitBtn1->Parent = this;
    BitBtn1->SetBounds(138, 219, 75, 25);
    BitBtn1->Caption = "&OK";
    // Enter presses the default button.
    BitBtn1->Default = true;
    // A click ends ShowModal with this result.
    BitBtn1->ModalResult = mrOk;
}
