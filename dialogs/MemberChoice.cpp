#include "dialogs/MemberChoice.h"

#include "platform/vcl/StdCtrls.h"

void PresetMemberChoice(int SelectedCount, TRadioButton* AllFiles, TRadioButton* SelFiles)
{
    if (SelectedCount <= 0) {
        SelFiles->Enabled = false;
        AllFiles->Checked = true;
    } else {
        SelFiles->Enabled = true;
        SelFiles->Checked = true;
    }
}

void ApplyMemberChoice(TRadioButton* Other1, TRadioButton* Other2, TEdit* WildCard, bool WildCardChosen)
{
    Other1->Checked = false;
    Other2->Checked = false;
    WildCard->Enabled = WildCardChosen;
}
