#include "dialogs/ExtractDialog_unit.h"

#include "dialogs/MemberChoice.h"
#include "platform/components/RzFilSys.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/paths.h"

TExtractDialog* ExtractDialog = nullptr;

TExtractDialog::TExtractDialog(TComponent* Owner) : TForm(Owner)
{
    Caption = "Extract dialog";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 515;
    ClientHeight = 235;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;

    // The middle column: the folder list over its drive picker.
    DirBox = new TRzDirectoryListBox(this);
    DirBox->Parent = this;
    DirBox->SetBounds(216, 8, 206, 181);
    DirBox->OnChange = Bind(this, &TExtractDialog::DirBoxChange);
    DriveBox = new TRzDriveComboBox(this);
    DriveBox->Parent = this;
    DriveBox->SetBounds(216, 197, 206, 21);
    DriveBox->TextCase = tcUpperCase;
    DriveBox->DirList = DirBox;

    // The left column: the destination, what to extract, the options.
    FileBox = new TEdit(this);
    FileBox->Parent = this;
    FileBox->SetBounds(8, 24, 169, 21);
    Button1 = new TButton(this);
    Button1->Parent = this;
    Button1->SetBounds(181, 24, 27, 21);
    Button1->Caption = "->";
    Button1->Font->Name = "Fixedsys";
    Button1->OnClick = Bind(this, &TExtractDialog::Button1Click);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Parent = this;
    GroupBox1->SetBounds(8, 52, 200, 96);
    GroupBox1->Caption = "Extract What ?";
    WildCard = new TEdit(this);
    WildCard->Parent = GroupBox1;
    WildCard->SetBounds(66, 66, 124, 21);
    WildCard->Enabled = false;
    WildCard->Hint = "File names or wildcards";
    WildCard->ShowHint = true;
    AllFiles = new TRadioButton(this);
    AllFiles->Parent = GroupBox1;
    AllFiles->SetBounds(10, 44, 180, 17);
    AllFiles->Caption = "All files";
    AllFiles->OnClick = Bind(this, &TExtractDialog::AllFilesClick);
    SelFiles = new TRadioButton(this);
    SelFiles->Parent = GroupBox1;
    SelFiles->SetBounds(10, 22, 180, 17);
    SelFiles->Caption = "Selected files";
    SelFiles->OnClick = Bind(this, &TExtractDialog::SelFilesClick);
    WildCardFiles = new TRadioButton(this);
    WildCardFiles->Parent = GroupBox1;
    WildCardFiles->SetBounds(10, 68, 54, 17);
    WildCardFiles->Caption = "Files:";
    WildCardFiles->OnClick = Bind(this, &TExtractDialog::WildCardFilesClick);

    // The right column: the two buttons at the top, "New Folder" at the bottom.
    OKBtn = new TButton(this);
    OKBtn->Parent = this;
    OKBtn->SetBounds(432, 8, 75, 25);
    OKBtn->Caption = "&Extract";
    OKBtn->Default = true;
    OKBtn->ModalResult = mrOk;
    CancelBtn = new TButton(this);
    CancelBtn->Parent = this;
    CancelBtn->SetBounds(432, 40, 75, 25);
    CancelBtn->Caption = "&Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;

    Label1 = new TLabel(this);
    Label1->Parent = this;
    Label1->SetBounds(8, 8, 169, 13);
    Label1->Caption = "Directory:";
    NewFolderBtn = new TButton(this);
    NewFolderBtn->Parent = this;
    NewFolderBtn->SetBounds(432, 202, 75, 25);
    NewFolderBtn->Caption = "New Folder";
    NewFolderBtn->Enabled = false;

    GroupBox2 = new TGroupBox(this);
    GroupBox2->Parent = this;
    GroupBox2->SetBounds(8, 156, 200, 71);
    GroupBox2->Caption = "Options";
    OverwriteCheckBox = new TCheckBox(this);
    OverwriteCheckBox->Parent = GroupBox2;
    OverwriteCheckBox->SetBounds(10, 22, 180, 17);
    OverwriteCheckBox->Caption = "Overwrite existing files";
    FolderNamesCheckBox = new TCheckBox(this);
    FolderNamesCheckBox->Parent = GroupBox2;
    FolderNamesCheckBox->SetBounds(10, 44, 180, 17);
    FolderNamesCheckBox->Caption = "Use Folder names";
    FolderNamesCheckBox->Checked = true;
}

bool TExtractDialog::Execute(int SelectedCount, const AnsiString& Folder)
{
    PresetMemberChoice(SelectedCount, AllFiles, SelFiles);
    // As if the user had chosen the folder: the list resolves it, and DirBoxChange puts what it
    // shows into the destination edit, also when the list showed that folder already. A folder it
    // cannot show raises EInOutError here, before the dialog is shown.
    const AnsiString folder = Folder.IsEmpty() ? AnsiString("c:\\") : Folder;
    DirBox->Directory = AnsiString(win32::FromTypedPath(folder.str()));
    Cancelled = ShowModal() != mrOk;
    // Taken as the user left it, even after a cancel: the extract command checks it.
    ChosenFolder = FileBox->Text;
    return Cancelled;
}

void TExtractDialog::DirBoxChange(TObject* Sender)
{
    FileBox->Text = DirBox->Directory;
}

void TExtractDialog::Button1Click(TObject* Sender)
{
    const AnsiString typed = FileBox->Text;
    if (typed.IsEmpty())
        return;
    try {
        DirBox->Directory = AnsiString(win32::FromTypedPath(typed.str()));
    } catch (EInOutError&) {
        // A folder that cannot be shown empties the edit, silently; the list stays where it was.
        FileBox->Text = "";
    }
}

void TExtractDialog::AllFilesClick(TObject* Sender)
{
    ApplyMemberChoice(SelFiles, WildCardFiles, WildCard, false);
}

void TExtractDialog::SelFilesClick(TObject* Sender)
{
    ApplyMemberChoice(AllFiles, WildCardFiles, WildCard, false);
}

void TExtractDialog::WildCardFilesClick(TObject* Sender)
{
    ApplyMemberChoice(AllFiles, SelFiles, WildCard, true);
}
