// The extract dialog: what to extract (the selected rows, all members, or names and wildcards as
// typed) and where to, on a folder list with its drive picker. It builds nothing for Jar32: the
// extract command reads its controls and ChosenFolder afterwards. Made once at start and only
// hidden between uses, so the wildcard text, the check boxes and the folder list keep their state.
#pragma once

#include "platform/vcl/Forms.h"

class TRzDirectoryListBox;
class TRzDriveComboBox;
class TEdit;
class TButton;
class TGroupBox;
class TRadioButton;
class TLabel;
class TCheckBox;

class TExtractDialog : public TForm {
public:
    TRzDirectoryListBox* DirBox;
    TRzDriveComboBox* DriveBox;
    TEdit* FileBox;
    TButton* Button1;
    TGroupBox* GroupBox1;
    TEdit* WildCard;
    TRadioButton* AllFiles;
    TRadioButton* SelFiles;
    TRadioButton* WildCardFiles;
    TButton* OKBtn;
    TButton* CancelBtn;
    TLabel* Label1;
    TButton* NewFolderBtn;
    TGroupBox* GroupBox2;
    TCheckBox* OverwriteCheckBox;
    TCheckBox* FolderNamesCheckBox;

    // Whether the last use was cancelled.
    bool Cancelled = false;
    // The destination edit's text when the dialog last closed, either way, exactly as it stood.
    AnsiString ChosenFolder;

    explicit TExtractDialog(TComponent* Owner);

    // Presets the choice for SelectedCount selected rows (none: "All files"), opens the folder
    // list on Folder ("c:\" when empty) and shows the dialog; true when the user cancelled. A
    // folder the list cannot show raises EInOutError before the dialog shows.
    bool Execute(int SelectedCount, const AnsiString& Folder);

private:
    void DirBoxChange(TObject* Sender);
    void Button1Click(TObject* Sender);
    void AllFilesClick(TObject* Sender);
    void SelFilesClick(TObject* Sender);
    void WildCardFilesClick(TObject* Sender);
};

extern TExtractDialog* ExtractDialog;
