#include "dialogs/DeleteDialog_unit.h"

#include "dialogs/MemberChoice.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

TDeleteDialog* DeleteDialog = nullptr;

TDeleteDialog::TDeleteDialog(TComponent* Owner) : TForm(Owner)
{
    Caption = "Delete what ?";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 242;
    ClientHeight = 175;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;

    Panel1 = new TPanel(this);
    Panel1->Parent = this;
    Panel1->SetBounds(8, 8, 226, 121);
    Panel1->BevelInner = bvRaised;
    Panel1->BevelOuter = bvLowered;
    Panel1->Caption = "";

    OKBtn = new TButton(this);
    OKBtn->Parent = this;
    OKBtn->SetBounds(38, 140, 75, 25);
    OKBtn->Caption = "&OK";
    OKBtn->Default = true;
    OKBtn->ModalResult = mrOk;
    CancelBtn = new TButton(this);
    CancelBtn->Parent = this;
    CancelBtn->SetBounds(129, 140, 75, 25);
    CancelBtn->Caption = "&Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;

    AllFiles = new TRadioButton(this);
    AllFiles->Parent = Panel1;
    AllFiles->SetBounds(16, 14, 194, 17);
    AllFiles->Caption = "All files";
    AllFiles->OnClick = Bind(this, &TDeleteDialog::AllFilesClick);
    SelFiles = new TRadioButton(this);
    SelFiles->Parent = Panel1;
    SelFiles->SetBounds(16, 44, 194, 17);
    SelFiles->Caption = "Selected files";
    SelFiles->OnClick = Bind(this, &TDeleteDialog::SelFilesClick);
    WildCardFiles = new TRadioButton(this);
    WildCardFiles->Parent = Panel1;
    WildCardFiles->SetBounds(16, 76, 72, 17);
    WildCardFiles->Caption = "Wildcard";
    WildCardFiles->OnClick = Bind(this, &TDeleteDialog::WildCardFilesClick);
    WildCard = new TEdit(this);
    WildCard->Parent = Panel1;
    WildCard->SetBounds(92, 74, 118, 21);
    WildCard->Enabled = false;
}

bool TDeleteDialog::Execute(int SelectedCount)
{
    PresetMemberChoice(SelectedCount, AllFiles, SelFiles);
    return ShowModal() != mrOk;
}

void TDeleteDialog::AllFilesClick(TObject* Sender)
{
    ApplyMemberChoice(SelFiles, WildCardFiles, WildCard, false);
}

void TDeleteDialog::SelFilesClick(TObject* Sender)
{
    ApplyMemberChoice(AllFiles, WildCardFiles, WildCard, false);
}

void TDeleteDialog::WildCardFilesClick(TObject* Sender)
{
    ApplyMemberChoice(AllFiles, SelFiles, WildCard, true);
}
