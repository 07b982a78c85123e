#include "dialogs/AddDialog1_unit.h"

#include <optional>
#include <string>

#include "dialogs/AddSwitches.h"
#include "dialogs/FormControls.h"
#include "dialogs/PasswordRule.h"
#include "filelist/listviewcomp.h"
#include "platform/components/RzFilSys.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/crt.h"
#include "platform/win32/paths.h"
#include "platform/win32/winuser.h"

TAddDialog1* AddDialog1 = nullptr;

namespace {

void ShowError(const AnsiString& text)
{
    MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
}

// The value of -x or -w as the argument line takes it: in double quotes right after the switch
// when it holds a blank or a tab (Jar32 takes such quotes off again), else exactly as it is. None
// when it holds a double quote or another control character: no quoting carries those, and they
// would end the value or the line, so that what follows read as switches or as the archive.
std::optional<AnsiString> SwitchValue(const AnsiString& value)
{
    bool blank = false;
    for (char c : value.str()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t')
            blank = true;
        else if (c == '"' || byte < ' ' || byte == 0x7F)
            return std::nullopt;
    }
    return blank ? "\"" + value + "\"" : value;
}

TSpeedButton* MakeSpeedButton(TAddDialog1* form, int left, const char* hint, const char* glyph)
{
    auto* button = new TSpeedButton(form);
    button->Parent = form;
    button->SetBounds(left, 4, 23, 22);
    button->Hint = hint;
    button->Flat = true;
    button->Glyph->LoadFromResourceName(HInstance, glyph);
    return button;
}

} // namespace

TAddDialog1::TAddDialog1(TComponent* Owner) : TForm(Owner)
{
    Caption = "Add dialog";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 368;
    ClientHeight = 404;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;
    ShowHint = true;
    OnShow = Bind(this, &TAddDialog1::FormShow);
    OnCloseQuery = Bind(this, &TAddDialog1::FormCloseQuery);

    // The browser row: the drive picker and the five buttons over the browser.
    Label3 = MakeLabel(this, this, 8, 8, 30, "Files:");
    RzDriveComboBox1 = new TRzDriveComboBox(this);
    RzDriveComboBox1->Parent = this;
    RzDriveComboBox1->SetBounds(40, 4, 145, 21);
    RzDriveComboBox1->OnChange = Bind(this, &TAddDialog1::DriveComboBoxChange);
    SpeedButton5 = MakeSpeedButton(this, 217, "Up one level", "UPLEVEL");
    SpeedButton5->OnMouseDown = Bind(this, &TAddDialog1::IEButton1MouseDown);
    SpeedButton1 = MakeSpeedButton(this, 264, "Large icons", "LARGEICONS");
    SpeedButton2 = MakeSpeedButton(this, 287, "Small Icons", "SMALLICONS");
    SpeedButton3 = MakeSpeedButton(this, 310, "List", "LISTVIEW");
    SpeedButton4 = MakeSpeedButton(this, 333, "Details", "DETAILSVIEW");
    for (TSpeedButton* button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        button->GroupIndex = 1;
    SpeedButton3->Down = true;
    SpeedButton1->OnClick = Bind(this, &TAddDialog1::SpeedButton1Click);
    SpeedButton2->OnClick = Bind(this, &TAddDialog1::SpeedButton2Click);
    SpeedButton3->OnClick = Bind(this, &TAddDialog1::SpeedButton3Click);
    SpeedButton4->OnClick = Bind(this, &TAddDialog1::SpeedButton4Click);

    FilesListView1 = new FilesListView(this);
    FilesListView1->Parent = this;
    FilesListView1->SetBounds(8, 30, 352, 164);
    FilesListView1->ViewStyle = vsList;
    FilesListView1->MultiSelect = true;
    FilesListView1->ReadOnly = true;
    FilesListView1->ColumnClick = false;
    FilesListView1->SortType = stBoth; // the browser's own order, folders first
    FilesListView1->HideSelection = false;
    FilesListView1->TopLevelError = Bind(this, &TAddDialog1::FilesListView1TopLevelError);

    PageControl1 = new TPageControl(this);
    PageControl1->Parent = this;
    PageControl1->SetBounds(8, 200, 264, 196);
    auto sheet = [this](const char* caption) {
        auto* page = new TTabSheet(this);
        page->PageControl = PageControl1;
        page->Caption = caption;
        return page;
    };
    TabSheet1 = sheet("&Options");
    TabSheet2 = sheet("&Switches");
    TabSheet3 = sheet("&More switches");

    // "&Options": what to add and how.
    WilcardCheckBox = MakeCheckBox(this, TabSheet1, 6, 8, 100, "Use Wildcard");
    WilcardCheckBox->Hint = "Instead of using the selected file, you can use wildcards.\n"
                            "It must be a legal windows wildcard.";
    WilcardCheckBox->OnClick = Bind(this, &TAddDialog1::WilcardCheckBoxClick);
    WilcardBox = new TEdit(this);
    WilcardBox->Parent = TabSheet1;
    WilcardBox->SetBounds(112, 6, 138, 21);
    WilcardBox->Text = "*.*";
    WilcardBox->Hint = "Warning: content of wildcard is not checked,\n"
                       "so it must be legal.\n"
                       "Win95 style and Dos style wildcards are legal.";
    WilcardBox->Enabled = false;

    Label1 = MakeLabel(this, TabSheet1, 6, 36, 100, "Action:");
    Action = MakeComboBox(this, TabSheet1, 112, 32, 138, {"Add", "Freshen", "Move", "Update"});
    Action->ItemIndex = 0;
    Action->Hint = "What to do ?";
    Action->OnChange = Bind(this, &TAddDialog1::ActionChange);
    Label2 = MakeLabel(this, TabSheet1, 6, 62, 100, "Compression");
    Compression = MakeComboBox(this, TabSheet1, 112, 58, 138, {"Best", "Better", "Normal", "Fast"});
    Compression->ItemIndex = 0;

    SpandiskBox = MakeCheckBox(this, TabSheet1, 6, 86, 244, "Span multiple disk");
    SpandiskBox->OnClick = Bind(this, &TAddDialog1::SpandiskBoxClick);
    Label4 = MakeLabel(this, TabSheet1, 6, 112, 120, "Multiple disk spanning:");
    Label4->Enabled = false;
    Spandisksize = MakeComboBox(this, TabSheet1, 130, 108, 120,
                                {"2880 kb", "1440 kb", "  720 kb", "  360 kb ", "Autodetect"});
    Spandisksize->ItemIndex = 1;
    Spandisksize->Enabled = false;

    RecurseFolders = MakeCheckBox(this, TabSheet1, 6, 138, 118, "Recurse folders");
    FolderNamesCheckBox = MakeCheckBox(this, TabSheet1, 130, 138, 120, "Use Folder names");
    FolderNamesCheckBox->Hint = "This will add with the full path";
    FolderNamesCheckBox->Checked = true;

    // "&Switches": switches that take a value, each value usable while its box is ticked.
    Archivebits = MakeCheckBox(this, TabSheet2, 6, 8, 96, "Archive bits:");
    Archivebits->OnClick = Bind(this, &TAddDialog1::ArchivebitsClick);
    ArchivebitsBox = MakeComboBox(this, TabSheet2, 104, 6, 146, {"Reset", "Set"});
    ArchivebitsBox->ItemIndex = 0;
    ArchivebitsBox->Enabled = false;
    Timestamp = MakeCheckBox(this, TabSheet2, 6, 30, 96, "Time-Stamp:");
    Timestamp->OnClick = Bind(this, &TAddDialog1::TimestampClick);
    TimestampBox = MakeComboBox(this, TabSheet2, 104, 28, 146, {"Newest", "Original"});
    TimestampBox->ItemIndex = 0;
    TimestampBox->Enabled = false;
    FreshenCheckBox = MakeCheckBox(this, TabSheet2, 6, 52, 96, "Freshen:");
    FreshenCheckBox->OnClick = Bind(this, &TAddDialog1::FreshenCheckBoxClick);
    FreshenOptions = MakeComboBox(this, TabSheet2, 104, 50, 146, {"Older files", "Diff. files"});
    FreshenOptions->ItemIndex = 0;
    FreshenOptions->Enabled = false;
    UpdateCheckBox = MakeCheckBox(this, TabSheet2, 6, 74, 96, "Update:");
    UpdateCheckBox->OnClick = Bind(this, &TAddDialog1::UpdateCheckBoxClick);
    UpdateBox = MakeComboBox(this, TabSheet2, 104, 72, 146, {"New + Old", "New + Diff."});
    UpdateBox->ItemIndex = 0;
    UpdateBox->Enabled = false;

    PasswordCheckBox = MakeCheckBox(this, TabSheet2, 6, 96, 96, "Password:");
    PasswordCheckBox->OnClick = Bind(this, &TAddDialog1::PasswordCheckBoxClick);
    Password = new TEdit(this);
    Password->Parent = TabSheet2;
    Password->SetBounds(104, 94, 92, 21);
    Password->Hint = "Password must be at least 8 characters long.\n"
                     "If u specify ? than jar will prompt for a password.";
    Password->Enabled = false;
    Password->OnKeyDown = Bind(this, &TAddDialog1::PasswordKeyDown);
    CheckBox1 = MakeCheckBox(this, TabSheet2, 202, 96, 48, "Hide");
    CheckBox1->OnClick = Bind(this, &TAddDialog1::CheckBox1Click);
    CheckBox1->Checked = true;
    Password->PasswordChar = '#';

    ExcludeCheckBox = MakeCheckBox(this, TabSheet2, 6, 118, 96, "Exclude:");
    ExcludeCheckBox->OnClick = Bind(this, &TAddDialog1::ExcludeCheckBoxClick);
    Exclude = new TEdit(this);
    Exclude->Parent = TabSheet2;
    Exclude->SetBounds(104, 116, 146, 21);
    Exclude->Hint = "Files to leave out: a wildcard such as *.bak.\n"
                    "To leave out more, list their wildcards in a file,\n"
                    "one a line, and type !FILENAME here.\n"
                    "Do not use a double quote.";
    Exclude->Enabled = false;

    WorkdirCheckBox = MakeCheckBox(this, TabSheet2, 6, 140, 96, "Work dir:");
    WorkdirCheckBox->OnClick = Bind(this, &TAddDialog1::WorkdirCheckBoxClick);
    Workdir = new TDirectoryEdit(this);
    Workdir->Parent = TabSheet2;
    Workdir->SetBounds(104, 138, 146, 21);
    Workdir->Text = "c:\\windows\\temp";
    Workdir->Hint = "Use this to assign an other directory as workdir.";
    Workdir->ButtonHint = "Choose the work directory";
    Workdir->InitialDir = "c:\\";
    Workdir->DialogOptions = TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt};
    Workdir->Enabled = false;

    // "&More switches": switches without a value.
    Onlynewfiles = MakeCheckBox(this, TabSheet3, 6, 8, 244, "Only new files");
    Queryeachfile = MakeCheckBox(this, TabSheet3, 6, 30, 244, "Query on each file");
    AssumeYesCheckBox = MakeCheckBox(this, TabSheet3, 6, 52, 244, "Assume Yes on queries");
    StorefullpathCheckBox = MakeCheckBox(this, TabSheet3, 6, 74, 244, "Store full path");
    StorefullpathCheckBox->Hint = "Stores each file with its whole path, drive left out.\n"
                                  "This is not the same as \"Use folder names\".";
    LockarchiveCheckBox = MakeCheckBox(this, TabSheet3, 6, 96, 244, "Lock archive");
    HidearchiveContentsCheckBox = MakeCheckBox(this, TabSheet3, 6, 118, 244, "Hide archive contents");
    HidearchiveContentsCheckBox->Hint = "Needs to be used in combination\nwith a password";

    PageControl1->ActivePage = TabSheet1;

    // Beside the pages: the two buttons and the two notices.
    AddBtn = new TButton(this);
    AddBtn->Parent = this;
    AddBtn->SetBounds(282, 222, 78, 25);
    AddBtn->Caption = "&Add";
    AddBtn->ModalResult = mrOk;
    Button2 = new TButton(this);
    Button2->Parent = this;
    Button2->SetBounds(282, 254, 78, 25);
    Button2->Caption = "&Cancel";
    Button2->Cancel = true;
    Button2->OnClick = Bind(this, &TAddDialog1::Button2Click);
    Label5 = MakeLabel(this, this, 280, 292, 82, "Warning: Not\nall options \nhave been\ntested yet !");
    Label5->Height = 52;
    Label5->Alignment = taCenter;
    Label6 =
        MakeLabel(this, this, 280, 346, 82, "All switches are\nleft on settings\nof previous add\naction.");
    Label6->Height = 52;
    Label6->Alignment = taCenter;

    ActiveControl = FilesListView1;
}

// ---- Running the dialog ----

bool TAddDialog1::Execute(const AnsiString& folder, AnsiString& switches, AnsiString& fileList, bool reset)
{
    DriveSyncing = true;
    CurrentFolder = folder;
    if (!CurrentFolder.IsEmpty())
        RzDriveComboBox1->Drive = CurrentFolder[1]; // its change is ignored while DriveSyncing
    if (CurrentFolder.Length() > 3 && CurrentFolder[CurrentFolder.Length()] == '\\')
        CurrentFolder = CurrentFolder.SubString(1, CurrentFolder.Length() - 1);
    FilesListView1->Items->Clear(); // nothing stays selected from an earlier run
    if (reset)
        ResetOptions();
    Cancelled = ShowModal() != mrOk;
    DriveSyncing = false; // also when the dialog never got as far as FormShow's end
    CurrentFolder = FilesListView1->CurrentDir;
    if (!MakeCommand())
        Cancelled = true;
    switches = Switches;
    fileList = FileList;
    return Cancelled;
}

void TAddDialog1::FormShow(TObject* Sender)
{
    if (!ShowFolder(CurrentFolder))
        ShowMessage("Error"); // a plain box, no icon
    ReloadBrowser();
    DriveSyncing = false;
}

bool TAddDialog1::ShowFolder(const AnsiString& Folder)
{
    // Each refusal has been reported by the browser (an empty name silently).
    try {
        FilesListView1->SetDirectory(Folder);
        return true;
    } catch (const AnsiString&) {
    }
    const AnsiString fallback = FilesListView1->InitialDir;
    if (fallback.IsEmpty())
        return false;
    try {
        FilesListView1->SetDirectory(fallback);
        return true;
    } catch (const AnsiString&) {
        return false;
    }
}

void TAddDialog1::ReloadBrowser()
{
    try {
        FilesListView1->Reload();
    } catch (const AnsiString&) {
        // The browser has shown why.
    }
}

void TAddDialog1::DriveComboBoxChange(TObject* Sender)
{
    if (DriveSyncing)
        return;
    ShowFolder(AnsiString(RzDriveComboBox1->Drive.Get()) + ":\\");
    ReloadBrowser();
}

void TAddDialog1::FormCloseQuery(TObject* Sender, bool& CanClose)
{
    if (ModalResult != mrOk)
        return;
    const bool withPassword = PasswordCheckBox->Checked && !Password->Text.Get().IsEmpty();
    if (withPassword && !IsPasswordValid(Password->Text)) {
        // The same rule as every command's password: nothing that could split or end the
        // argument line ever reaches it.
        const AnsiString typed = Password->Text;
        Password->Text = "";
        if (typed.Pos(" ") > 0)
            ShowError("A password can't contain spaces !");
        else if (HasPasswordBreaker(typed))
            ShowError("A password can't contain tabs, double quotes or control characters !");
        else
            ShowError("A password must be at least 8 characters long !");
        CanClose = false;
        return;
    }
    if (HidearchiveContentsCheckBox->Checked && !withPassword) {
        ShowError("Hide archive contents needs a password: tick Password: and type one !");
        CanClose = false;
    }
}

void TAddDialog1::ResetOptions()
{
    Action->ItemIndex = 0;
    Compression->ItemIndex = 0;
    ArchivebitsBox->ItemIndex = 0;
    Spandisksize->ItemIndex = 1;
}

// ---- Building the switches and the names ----

bool TAddDialog1::MakeCommand()
{
    auto refuse = [] {
        ShowNoSwitchError();
        return false;
    };
    const char* action = SwitchOf(AddActionSwitches, Action->ItemIndex);
    if (!action)
        return refuse();
    Switches = action;
    const char* compression = SwitchOf(CompressionSwitches, Compression->ItemIndex);
    if (!compression)
        return refuse();
    Switches += compression;
    if (SpandiskBox->Checked) {
        const char* span = SwitchOf(SpanSizeSwitches, Spandisksize->ItemIndex);
        if (!span)
            return refuse();
        Switches += span;
    }
    if (RecurseFolders->Checked)
        Switches += "-r ";
    if (Archivebits->Checked)
        Switches += ArchivebitsBox->ItemIndex == 0 ? "-b0 " : "-b1 ";
    if (Timestamp->Checked)
        Switches += TimestampBox->ItemIndex == 1 ? "-s1 " : "-s ";
    if (FreshenCheckBox->Checked)
        Switches += FreshenOptions->ItemIndex == 0 ? "-f1 " : "-f2 ";
    if (UpdateCheckBox->Checked)
        Switches += UpdateBox->ItemIndex == 0 ? "-u1 " : "-u2 ";
    if (PasswordCheckBox->Checked && !Password->Text.Get().IsEmpty())
        Switches += "-g" + Password->Text + " ";
    if (ExcludeCheckBox->Checked) {
        const std::optional<AnsiString> value = SwitchValue(Exclude->Text);
        if (!value) {
            ShowError("Exclude can't contain a double quote or a control character !");
            return false;
        }
        Switches += "-x" + *value + " ";
    }
    if (WorkdirCheckBox->Checked) {
        // A Linux path typed or pasted in is taken through the drive table; a Windows name stays.
        const AnsiString folder(win32::AbsolutePath(win32::FromTypedPath(Workdir->Text.Get().str())));
        if (!folder.IsEmpty()) {
            const std::optional<AnsiString> value = SwitchValue(folder);
            if (!value) {
                ShowError("Work dir can't contain a double quote or a control character !");
                return false;
            }
            Switches += "-w" + *value + " ";
        }
    }
    if (Onlynewfiles->Checked)
        Switches += "-n ";
    if (Queryeachfile->Checked)
        Switches += "-q ";
    if (AssumeYesCheckBox->Checked)
        Switches += "-y ";
    if (StorefullpathCheckBox->Checked)
        Switches += "-jf ";
    if (LockarchiveCheckBox->Checked)
        Switches += "-jl ";
    if (HidearchiveContentsCheckBox->Checked)
        Switches += "-jx ";

    if (WilcardCheckBox->Checked) {
        FileList = " \"" + WilcardBox->Text + "\" ";
        return true;
    }
    FileList = "";
    const bool root = IsRoot(CurrentFolder);
    for (TListItem* row = FilesListView1->GetNextItem(nullptr, sdAll, TItemStates{isSelected});
         row != nullptr; row = FilesListView1->GetNextItem(row, sdAll, TItemStates{isSelected})) {
        const AnsiString caption = row->Caption;
        const AnsiString fullPath = root ? CurrentFolder + caption : CurrentFolder + "\\" + caption;
        const bool folder = isDirAndExists(fullPath);
        AnsiString entry = FolderNamesCheckBox->Checked ? fullPath : caption;
        if (folder)
            entry += "\\*";
        FileList += " \"" + entry + "\"";
    }
    return true;
}

bool TAddDialog1::isDirAndExists(const AnsiString& Path)
{
    crt::DIR* listing = nullptr;
    try {
        listing = crt::opendir(Path.c_str());
    } catch (const std::exception&) {
        return false;
    }
    if (listing == nullptr)
        return false;
    if (crt::closedir(listing) != 0) {
        ShowError("Unable to close: " + Path);
        return false;
    }
    return true;
}

bool TAddDialog1::IsRoot(const AnsiString& Path)
{
    return Path.Length() == 3 && Path[2] == ':' && Path[3] == '\\';
}

// ---- The controls' handlers ----

void TAddDialog1::PasswordKeyDown(TObject* Sender, WORD& Key, TShiftState Shift)
{
    if (Key != VK_RETURN)
        return;
    const AnsiString typed = Password->Text;
    // The edit is emptied before the box shows.
    if (typed.Pos(" ") > 0) {
        Password->Text = "";
        ShowError("A password can't contain spaces !");
    } else if (PasswordLength(typed) < 8) {
        Password->Text = "";
        ShowError("A password must be at least 8 characters long !");
    }
}

void TAddDialog1::ActionChange(TObject* Sender)
{
    const int chosen = Action->ItemIndex;
    if (chosen >= 0)
        AddBtn->Caption = Action->Items->Strings[chosen];
}

void TAddDialog1::WilcardCheckBoxClick(TObject* Sender)
{
    WilcardBox->Enabled = WilcardCheckBox->Checked;
}

void TAddDialog1::SpandiskBoxClick(TObject* Sender)
{
    Spandisksize->Enabled = SpandiskBox->Checked;
    Label4->Enabled = SpandiskBox->Checked;
}

void TAddDialog1::ArchivebitsClick(TObject* Sender)
{
    ArchivebitsBox->Enabled = Archivebits->Checked;
}

void TAddDialog1::TimestampClick(TObject* Sender)
{
    TimestampBox->Enabled = Timestamp->Checked;
}

void TAddDialog1::FreshenCheckBoxClick(TObject* Sender)
{
    FreshenOptions->Enabled = FreshenCheckBox->Checked;
}

void TAddDialog1::UpdateCheckBoxClick(TObject* Sender)
{
    UpdateBox->Enabled = UpdateCheckBox->Checked;
}

void TAddDialog1::PasswordCheckBoxClick(TObject* Sender)
{
    Password->Enabled = PasswordCheckBox->Checked;
}

void TAddDialog1::ExcludeCheckBoxClick(TObject* Sender)
{
    Exclude->Enabled = ExcludeCheckBox->Checked;
}

void TAddDialog1::WorkdirCheckBoxClick(TObject* Sender)
{
    Workdir->Enabled = WorkdirCheckBox->Checked;
}

void TAddDialog1::CheckBox1Click(TObject* Sender)
{
    Password->PasswordChar = CheckBox1->Checked ? '#' : '\0';
}

void TAddDialog1::SpeedButton1Click(TObject* Sender)
{
    FilesListView1->ViewStyle = vsIcon;
}

void TAddDialog1::SpeedButton2Click(TObject* Sender)
{
    FilesListView1->ViewStyle = vsSmallIcon;
}

void TAddDialog1::SpeedButton3Click(TObject* Sender)
{
    FilesListView1->ViewStyle = vsList;
}

void TAddDialog1::SpeedButton4Click(TObject* Sender)
{
    FilesListView1->ViewStyle = vsReport;
}

void TAddDialog1::IEButton1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button != mbLeft)
        return;
    try {
        FilesListView1->GoUp();
    } catch (const AnsiString&) {
        // The browser has said why, if anything; the dialog stays as it was.
    }
}

void TAddDialog1::FilesListView1TopLevelError(TObject* Sender)
{
    ShowError("You cannot go a level higher !");
}

void TAddDialog1::Button2Click(TObject* Sender)
{
    ModalResult = mrCancel;
}
