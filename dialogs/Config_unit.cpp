// The configuration form: its controls as designed, reading and saving the configuration values.
#include "dialogs/Config_unit.h"

#include <functional>
#include <memory>

#include "platform/components/ToolEdit.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StdCtrls.h"

TConfiguration* Configuration = nullptr;

namespace {

TRadioGroup* MakeGroup(TConfiguration* form, int left, int top, int height, const char* caption,
                       std::initializer_list<const char*> items)
{
    auto* group = new TRadioGroup(form);
    group->Parent = form;
    group->SetBounds(left, top, 225, height);
    group->Caption = caption;
    for (const char* item : items)
        group->Items->Add(item);
    group->ItemIndex = 0;
    return group;
}

TDirectoryEdit* MakeFolderEdit(TConfiguration* form, int left, int top, const char* folder)
{
    auto* edit = new TDirectoryEdit(form);
    edit->Parent = form;
    edit->SetBounds(left, top, 225, 21);
    edit->Text = folder;
    edit->InitialDir = folder[0] != '\0' ? folder : "c:\\";
    edit->Enabled = false;
    return edit;
}

TCheckBox* MakeCheckBox(TConfiguration* form, int left, int top, const char* caption, const char* hint)
{
    auto* box = new TCheckBox(form);
    box->Parent = form;
    box->SetBounds(left, top, 225, 17);
    box->Caption = caption;
    box->Hint = hint;
    return box;
}

TButton* MakeButton(TConfiguration* form, int left, int top, int width, const char* caption)
{
    auto* button = new TButton(form);
    button->Parent = form;
    button->SetBounds(left, top, width, 25);
    button->Caption = caption;
    return button;
}

// Runs one read or write of a registry value; a failure shows its message and answers false.
bool RegistryStep(const char* message, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const ERegistryException&) {
        ShowMessage(message);
        return false;
    }
}

} // namespace

TConfiguration::TConfiguration(TComponent* Owner) : TForm(Owner)
{
    Caption = "Folder Locations";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 474;
    ClientHeight = 419;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;
    ShowHint = true;

    // Two columns of choices, each group with its folder edit right below it.
    constexpr int left = 8;
    constexpr int right = 241;
    RadioGroup1 = MakeGroup(this, left, 8, 81, "Start-up Folder",
                            {"&System Default", "Last &Open Archive", "&Folder:"});
    StartupDir = MakeFolderEdit(this, left, 93, "");
    StartupDir->DialogOptions = TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt};
    RadioGroup2 = MakeGroup(this, right, 8, 81, "Default Extract Folder",
                            {"O&pen Archive Folder", "Last &Extract Folder", "Fol&der:"});
    ExtractDir = MakeFolderEdit(this, right, 93, "");
    RadioGroup3 = MakeGroup(this, left, 122, 81, "Default Add Folder",
                            {"Open Ar&chive Folder", "Last &Add Folder", "Folde&r:"});
    AddDir = MakeFolderEdit(this, left, 207, "");
    RadioGroup4 = MakeGroup(this, right, 122, 81, "Temp Folder", {"&System Default", "&Folder:"});
    RadioGroup4->Hint =
        "You should leave this at system default,\nunless you get an error message at startup.";
    TempDir = MakeFolderEdit(this, right, 207, "c:\\windows\\temp");
    TempDir->Hint = "A directory name, ended with \\";

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Parent = this;
    GroupBox1->SetBounds(left, 236, 458, 58);
    GroupBox1->Caption = "";
    GroupBox1->Hint = "The Jar32 executable.";
    Label1 = new TLabel(this);
    Label1->Parent = GroupBox1;
    Label1->SetBounds(10, 12, 60, 13);
    Label1->Caption = "Jar32.exe:";
    FilenameEdit1 = new TFilenameEdit(this);
    FilenameEdit1->Parent = GroupBox1;
    FilenameEdit1->SetBounds(10, 28, 438, 21);
    FilenameEdit1->Text = "c:\\jar\\jar32.exe";
    FilenameEdit1->Filter = "Jar32.exe|Jar32.exe;jar.exe|All files (*.*)|*.*";
    FilenameEdit1->InitialDir = "c:\\";
    FilenameEdit1->DialogOptions = TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist};

    CheckBox1 = MakeCheckBox(this, left, 302, "Use Internal Jar Check",
                             "Use the Internal Jar header check,\ninstead of starting Jar32");
    CheckBox2 =
        MakeCheckBox(this, left, 324, "Use Batch file",
                     "If checked jar will startup in a batchfile, \nso it will use your MS-DOS Box (or "
                     "4dos)\nsettings.\nJar will not operate at high priority.");
    CheckBox3 =
        MakeCheckBox(this, left, 346, "Don't Show Dosbox.",
                     "If checked: No Dos Box is shown, so you \ncan't follow progress. \"Assume Yes to "
                     "all queries\" is used,\nso don't use Disk Spanning. \nPro: It's is faster (not "
                     "output to dosbox writing).");
    CheckBox4 = MakeCheckBox(this, right, 302, "Associate Kavrum with Archives", "");
    CheckBox4->Checked = true;

    Button4 = MakeButton(this, right, 322, 120, "Associate Now");
    Button4->Hint = "Associate/Disassociate Extension .j with Kavrum.\nChange Icon to Whatever one u want "
                    "(Winzip icon?).";
    Button5 = MakeButton(this, right, 352, 225, "Delete Kavrum Registry Entries");
    Button5->Hint = "This removes all Kavrum entries in the registry.\nAfter this press CANCEL to close "
                    "Configuration.\nUncheck in Options: \"Save Settings on Exit\"\nAnd exit Kavrum.";

    Button1 = MakeButton(this, 224, 386, 75, "OK");
    Button1->ModalResult = mrOk;
    Button1->Default = true;
    Button2 = MakeButton(this, 307, 386, 75, "Cancel");
    Button2->ModalResult = mrCancel;
    Button2->Cancel = true;
    Button3 = MakeButton(this, 390, 386, 75, "Save");
    Button3->Enabled = false;

    // Bound last: building the form as designed is no user's click.
    RadioGroup1->OnClick = Bind(this, &TConfiguration::RadioGroup1Click);
    RadioGroup2->OnClick = Bind(this, &TConfiguration::RadioGroup2Click);
    RadioGroup3->OnClick = Bind(this, &TConfiguration::RadioGroup3Click);
    RadioGroup4->OnClick = Bind(this, &TConfiguration::RadioGroup4Click);
    for (TCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        box->OnClick = Bind(this, &TConfiguration::CheckBox1Click);
    CheckBox4->OnClick = Bind(this, &TConfiguration::CheckBox4Click);
    Button3->OnClick = Bind(this, &TConfiguration::Button3Click);
    Button4->OnClick = Bind(this, &TConfiguration::Button4Click);
    Button5->OnClick = Bind(this, &TConfiguration::Button5Click);
}

bool TConfiguration::Execute()
{
    Button3->Enabled = false;
    int startUpMode = 0, extractMode = 0, addMode = 0, tempMode = 0;
    AnsiString startUpFolder, extractFolder, addFolder, tempFolder, jar32Path;
    bool internalCheck = false, runDirect = false, showConsole = false;
    ReadSettings(startUpMode, startUpFolder, extractMode, extractFolder, addMode, addFolder, tempMode,
                 tempFolder, jar32Path, internalCheck, runDirect, showConsole, false);
    const int result = ShowModal();
    if (result == mrOk)
        SaveSettings();
    return result == mrCancel;
}

bool TConfiguration::ReadSettings(int& startUpMode, AnsiString& startUpFolder, int& extractMode,
                                  AnsiString& extractFolder, int& addMode, AnsiString& addFolder,
                                  int& tempMode, AnsiString& tempFolder, AnsiString& jar32Path,
                                  bool& internalCheck, bool& runDirect, bool& showConsole, bool HandOut)
{
    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CURRENT_USER;
    if (!registry->OpenKey(SettingsKey, false)) {
        // No configuration yet: the choices start over, everything else stays as shown.
        for (TRadioGroup* group : {RadioGroup4, RadioGroup3, RadioGroup2, RadioGroup1})
            group->ItemIndex = 0;
    } else {
        struct FolderPair {
            TRadioGroup* group;
            TDirectoryEdit* edit;
            const char* choice;
            const char* folder;
            const char* message;
        };
        const FolderPair pairs[] = {
            {RadioGroup1, StartupDir, "Start-up Folder", "Start-up Directory",
             "(#1) Error reading registry, reverting to default !"},
            {RadioGroup2, ExtractDir, "Extract Folder", "Extract Directory",
             "(#2) Error reading registry, reverting to default !"},
            {RadioGroup3, AddDir, "Add Folder", "Add Directory",
             "(#3) Error reading registry, reverting to default !"},
            {RadioGroup4, TempDir, "Temp Folder", "Temp Directory",
             "(#4)Error reading registry, reverting to default !"},
        };
        for (const FolderPair& pair : pairs) {
            try {
                pair.group->ItemIndex = registry->ReadInteger(pair.choice);
                const AnsiString folder = registry->ReadString(pair.folder);
                pair.edit->Text = folder;
                pair.edit->InitialDir = folder;
            } catch (const ERegistryException&) {
                // The group is back at its first item by the time its message shows.
                pair.group->ItemIndex = 0;
                ShowMessage(pair.message);
            }
        }
        if (!RegistryStep("Couldn't read Jar32 location from registry, please specify before use of Kavrum !",
                          [&] { FilenameEdit1->Text = registry->ReadString("Jar32.exe"); }))
            FilenameEdit1->Text = "c:\\utils\\jar32.exe";
        // Unreadable switches fall back without a word, as an unset switch would read.
        try {
            CheckBox1->Checked = registry->ReadBool("Internal Check");
        } catch (const ERegistryException&) {
            CheckBox1->Checked = false;
        }
        try {
            CheckBox2->Checked = registry->ReadBool("Jar32 Exit");
        } catch (const ERegistryException&) {
            CheckBox2->Checked = false;
        }
        if (!RegistryStep("Error reading Registry !!",
                          [&] { CheckBox4->Checked = registry->ReadBool("Associate"); }))
            CheckBox4->Checked = true;
        if (!RegistryStep("Error reading Registry !!",
                          [&] { CheckBox3->Checked = registry->ReadBool("No Dos Box"); }))
            CheckBox3->Checked = false;
        Button4->Enabled = CheckBox4->Checked;
        registry->CloseKey();
    }
    if (HandOut) {
        startUpMode = RadioGroup1->ItemIndex;
        startUpFolder = StartupDir->Text;
        extractMode = RadioGroup2->ItemIndex;
        extractFolder = ExtractDir->Text;
        addMode = RadioGroup3->ItemIndex;
        addFolder = AddDir->Text;
        tempMode = RadioGroup4->ItemIndex;
        tempFolder = TempDir->Text;
        jar32Path = FilenameEdit1->Text;
        internalCheck = CheckBox1->Checked;
        runDirect = CheckBox2->Checked;
        showConsole = !CheckBox3->Checked;
    }
    return true;
}

bool TConfiguration::SaveSettings()
{
    if (CheckBox4->Checked)
        Associate_JarFile();
    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CURRENT_USER;
    if (!registry->OpenKey(SettingsKey, true)) {
        ShowMessage("Error creating key");
        return false;
    }
    struct FolderPair {
        const char* choice;
        TRadioGroup* group;
        const char* folder;
        TDirectoryEdit* edit;
        const char* message;
    };
    const FolderPair pairs[] = {
        {"Start-up Folder", RadioGroup1, "Start-up Directory", StartupDir, "Error Writing RadioGroup1"},
        {"Extract Folder", RadioGroup2, "Extract Directory", ExtractDir, "Error Writing RadioGroup2"},
        {"Add Folder", RadioGroup3, "Add Directory", AddDir, "Error Writing RadioGroup3"},
        {"Temp Folder", RadioGroup4, "Temp Directory", TempDir, "Error Writing RadioGroup4"},
    };
    bool saved = true;
    for (const FolderPair& pair : pairs)
        saved &= RegistryStep(pair.message, [&] {
            registry->WriteInteger(pair.choice, pair.group->ItemIndex);
            registry->WriteString(pair.folder, pair.edit->Text);
        });
    saved &= RegistryStep("Error Writing Jar32 location",
                          [&] { registry->WriteString("Jar32.exe", FilenameEdit1->Text); });
    struct Switch {
        const char* name;
        TCheckBox* box;
        const char* message;
    };
    const Switch switches[] = {
        {"Internal Check", CheckBox1, "Error Writing registry !"},
        {"Jar32 Exit", CheckBox2, "Error Writing registry"},
        {"Associate", CheckBox4, "Error writing Registry !!"},
        {"No Dos Box", CheckBox3, "Error writing Registry !!"},
    };
    for (const Switch& item : switches)
        saved &= RegistryStep(item.message, [&] { registry->WriteBool(item.name, item.box->Checked); });
    registry->CloseKey();
    return saved;
}

void TConfiguration::RadioGroup1Click(TObject* Sender)
{
    StartupDir->Enabled = RadioGroup1->ItemIndex == 2;
    Button3->Enabled = true;
}

void TConfiguration::RadioGroup2Click(TObject* Sender)
{
    ExtractDir->Enabled = RadioGroup2->ItemIndex == 2;
    Button3->Enabled = true;
}

void TConfiguration::RadioGroup3Click(TObject* Sender)
{
    AddDir->Enabled = RadioGroup3->ItemIndex == 2;
    Button3->Enabled = true;
}

void TConfiguration::RadioGroup4Click(TObject* Sender)
{
    TempDir->Enabled = RadioGroup4->ItemIndex == 1;
    Button3->Enabled = true;
}

void TConfiguration::CheckBox1Click(TObject* Sender)
{
    Button3->Enabled = true;
}

void TConfiguration::Button3Click(TObject* Sender)
{
    SaveSettings();
    Button3->Enabled = false;
}
