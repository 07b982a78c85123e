// The delete dialog: what to delete (the selected rows, all members, or names and wildcards as
// typed). The delete command reads its radio buttons and wildcard text afterwards. Made once at
// start and only hidden between uses, so the wildcard text stays.
#pragma once

#include "platform/vcl/Forms.h"

class TPanel;
class TButton;
class TRadioButton;
class TEdit;

class TDeleteDialog : public TForm {
public:
    TPanel* Panel1;
    TButton* OKBtn;
    TButton* CancelBtn;
    TRadioButton* AllFiles;
    TRadioButton* SelFiles;
    TRadioButton* WildCardFiles;
    TEdit* WildCard;

    explicit TDeleteDialog(TComponent* Owner);

    // Presets the choice for SelectedCount selected rows (none: "All files") and shows the
    // dialog; true when the user cancelled.
    bool Execute(int SelectedCount);

private:
    void AllFilesClick(TObject* Sender);
    void SelFilesClick(TObject* Sender);
    void WildCardFilesClick(TObject* Sender);
};

extern TDeleteDialog* DeleteDialog;
