#include "dialogs/AddDialog2_unit.h"

#include "dialogs/FormControls.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/paths.h"

TAddDialog2* AddDialog2 = nullptr;

namespace {

const char* const BothTitles = "New file/Open file";

} // namespace

TAddDialog2::TAddDialog2(TComponent* Owner) : TForm(Owner)
{
    Caption = "Drag & Drop Add dialog";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 285;
    ClientHeight = 366;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;
    ShowHint = true;

    Label5 = MakeLabel(this, this, 8, 10, 0, "Number of files dropped:");
    Label6 = MakeLabel(this, this, 148, 10, 0, "0");
    Label6->AutoSize = false;
    Label6->Width = 60;

    // The archive: its edit and the two buttons that run the edit's file dialog.
    Panel1 = new TPanel(this);
    Panel1->Parent = this;
    Panel1->SetBounds(8, 32, 269, 88);
    Panel1->BevelInner = bvRaised;
    Panel1->BevelOuter = bvLowered;
    Panel1->Caption = "";
    Label1 = MakeLabel(this, Panel1, 10, 8, 0, "Add to Archive:");
    FilenameEdit1 = new TFilenameEdit(this);
    FilenameEdit1->Parent = Panel1;
    FilenameEdit1->SetBounds(10, 26, 249, 21);
    FilenameEdit1->ButtonHint = "Select an new/existing file";
    FilenameEdit1->Filter = "Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*";
    FilenameEdit1->DialogOptions = TOpenOptions{ofHideReadOnly};
    FilenameEdit1->DialogTitle = BothTitles;
    NewBtn = new TButton(this);
    NewBtn->Parent = Panel1;
    NewBtn->SetBounds(10, 55, 75, 25);
    NewBtn->Caption = "&New...";
    NewBtn->OnClick = Bind(this, &TAddDialog2::NewBtnClick);
    OpenBtn = new TButton(this);
    OpenBtn->Parent = Panel1;
    OpenBtn->SetBounds(93, 55, 75, 25);
    OpenBtn->Caption = "&Open...";
    OpenBtn->OnClick = Bind(this, &TAddDialog2::OpenBtnClick);

    // How: the three boxes, whose texts stand in until the commands choose an item before each use.
    Label2 = MakeLabel(this, this, 8, 134, 0, "Action:");
    Action = MakeComboBox(this, this, 136, 130, 141, {"Add", "Freshen", "Move", "Update"});
    Action->Text = "Action";
    Action->OnChange = Bind(this, &TAddDialog2::ActionChange);
    Label3 = MakeLabel(this, this, 8, 162, 0, "Compression:");
    Compression = MakeComboBox(this, this, 136, 158, 141, {"Best", "Better", "Normal", "Fast"});
    Compression->Text = "Compression";
    SpandiskBox = MakeCheckBox(this, this, 8, 188, 269, "Span multiple disk");
    SpandiskBox->OnClick = Bind(this, &TAddDialog2::SpandiskBoxClick);
    Label4 = MakeLabel(this, this, 8, 214, 0, "Multiple disk spanning:");
    Label4->Enabled = false;
    Spandisksize =
        MakeComboBox(this, this, 136, 210, 141,
                     {"    2880 kb", "    1440 kb", "      720 kb", "      360 kb ", "Autodetect"});
    Spandisksize->Text = "";
    Spandisksize->Enabled = false;

    GroupBox2 = new TGroupBox(this);
    GroupBox2->Parent = this;
    GroupBox2->SetBounds(8, 240, 269, 86);
    GroupBox2->Caption = "Options";
    RecurseFolders = MakeCheckBox(this, GroupBox2, 10, 18, 249, "Recurse folders");
    FolderNamesCheckBox = MakeCheckBox(this, GroupBox2, 10, 38, 249, "Use Folder names");
    FolderNamesCheckBox->Hint = "This will add with the full path";
    FolderNamesCheckBox->Checked = true;
    FolderNamesCheckBox->OnClick = Bind(this, &TAddDialog2::FolderNamesCheckBoxClick);
    DirectoryEdit1 = new TDirectoryEdit(this);
    DirectoryEdit1->Parent = GroupBox2;
    DirectoryEdit1->SetBounds(10, 58, 249, 21);
    DirectoryEdit1->Text = "DirectoryEdit1";
    DirectoryEdit1->Enabled = false;
    DirectoryEdit1->Hint = "With \"Use Folder Names\" unticked, the files are added from this folder:\n"
                           "the archive keeps their names as seen from here.\n"
                           "Otherwise the temporary folder is used.";

    AddBtn = new TButton(this);
    AddBtn->Parent = this;
    AddBtn->SetBounds(56, 334, 75, 25);
    AddBtn->Caption = "&Add";
    AddBtn->ModalResult = mrOk;
    CancelBtn = new TButton(this);
    CancelBtn->Parent = this;
    CancelBtn->SetBounds(154, 334, 75, 25);
    CancelBtn->Caption = "&Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;

    ActiveControl = FilenameEdit1;
    OnCloseQuery = Bind(this, &TAddDialog2::FormCloseQuery);
}

bool TAddDialog2::Execute(const AnsiString& ArchiveName, const AnsiString& InitialFolder, int DroppedCount)
{
    FilenameEdit1->FileName = ArchiveName;
    FilenameEdit1->InitialDir = InitialFolder;
    Label6->Caption = IntToStr(DroppedCount);
    ActiveControl = FilenameEdit1;
    Cancelled = ShowModal() != mrOk;
    if (!Cancelled)
        this->ArchiveName = TypedArchiveName();
    return Cancelled;
}

AnsiString TAddDialog2::TypedArchiveName() const
{
    return AnsiString(win32::FromTypedPath(FilenameEdit1->FileName.Get().str()));
}

void TAddDialog2::FormCloseQuery(TObject* Sender, bool& CanClose)
{
    // Only a name with a folder part can be the archive. A double quote left inside it would end
    // the quoted archive name on Jar32's argument line and let the rest be read as switches.
    const AnsiString name = TypedArchiveName();
    if (!name.SubString(1, name.LastDelimiter("\\:")).IsEmpty() && name.Pos("\"") == 0)
        return;
    if (MessageDlg("No file specified !", mtError, TMsgDlgButtons{mbCancel, mbRetry}, 0) == mrRetry)
        CanClose = false;
    else
        ModalResult = mrCancel;
}

void TAddDialog2::RunFileDialog(const AnsiString& Title)
{
    FilenameEdit1->DialogTitle = Title;
    bool confirmed = false;
    FilenameEdit1->OnAfterDialog = [&confirmed](TObject*, AnsiString&, bool& Action) { confirmed = Action; };
    try {
        FilenameEdit1->DoClick();
    } catch (...) {
        FilenameEdit1->OnAfterDialog = nullptr;
        throw;
    }
    FilenameEdit1->OnAfterDialog = nullptr;
    if (!confirmed)
        FilenameEdit1->DialogTitle = BothTitles;
}

void TAddDialog2::NewBtnClick(TObject* Sender)
{
    RunFileDialog("New file");
}

void TAddDialog2::OpenBtnClick(TObject* Sender)
{
    RunFileDialog("Open file");
}

void TAddDialog2::ActionChange(TObject* Sender)
{
    // A typed text chooses no item and leaves the caption.
    if (Action->ItemIndex >= 0)
        AddBtn->Caption = Action->Items->Strings[Action->ItemIndex];
}

void TAddDialog2::SpandiskBoxClick(TObject* Sender)
{
    Spandisksize->Enabled = SpandiskBox->Checked;
    Label4->Enabled = SpandiskBox->Checked;
}

void TAddDialog2::FolderNamesCheckBoxClick(TObject* Sender)
{
    DirectoryEdit1->Enabled = !FolderNamesCheckBox->Checked;
}
