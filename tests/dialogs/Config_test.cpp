// The configuration form: built as designed, reading the configuration (with every message of a
// value that cannot be read, in order), handing it out, saving it, and its buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/config_fixture.h"

namespace {

using namespace configtest;

std::vector<std::string> Items(TRadioGroup* group)
{
    std::vector<std::string> items;
    for (int i = 0; i < group->Items->Count; ++i)
        items.push_back(AnsiString(group->Items->Strings[i]).str());
    return items;
}

TEST_F(ConfigTest, TheFormIsBuiltAsDesigned)
{
    EXPECT_EQ("Folder Locations", form->Caption.Get().str());
    EXPECT_EQ(bsDialog, form->BorderStyle.Get());
    EXPECT_EQ(poScreenCenter, form->Position.Get());

    EXPECT_EQ("Start-up Folder", form->RadioGroup1->Caption.Get().str());
    EXPECT_EQ((std::vector<std::string>{"&System Default", "Last &Open Archive", "&Folder:"}),
              Items(form->RadioGroup1));
    EXPECT_EQ("Default Extract Folder", form->RadioGroup2->Caption.Get().str());
    EXPECT_EQ((std::vector<std::string>{"O&pen Archive Folder", "Last &Extract Folder", "Fol&der:"}),
              Items(form->RadioGroup2));
    EXPECT_EQ("Default Add Folder", form->RadioGroup3->Caption.Get().str());
    EXPECT_EQ((std::vector<std::string>{"Open Ar&chive Folder", "Last &Add Folder", "Folde&r:"}),
              Items(form->RadioGroup3));
    EXPECT_EQ("Temp Folder", form->RadioGroup4->Caption.Get().str());
    EXPECT_EQ((std::vector<std::string>{"&System Default", "&Folder:"}), Items(form->RadioGroup4));
    for (TRadioGroup* group : {form->RadioGroup1, form->RadioGroup2, form->RadioGroup3, form->RadioGroup4})
        EXPECT_EQ(0, group->ItemIndex.Get());

    for (TDirectoryEdit* edit : {form->StartupDir, form->ExtractDir, form->AddDir}) {
        EXPECT_EQ("", edit->Text.Get().str());
        EXPECT_EQ("c:\\", edit->InitialDir.str());
        EXPECT_FALSE(edit->Enabled.Get());
    }
    EXPECT_TRUE(form->StartupDir->DialogOptions.Contains(sdAllowCreate));
    EXPECT_TRUE(form->StartupDir->DialogOptions.Contains(sdPrompt));
    EXPECT_EQ("c:\\windows\\temp", form->TempDir->Text.Get().str());
    EXPECT_EQ("c:\\windows\\temp", form->TempDir->InitialDir.str());
    EXPECT_FALSE(form->TempDir->Enabled.Get());

    EXPECT_EQ("Jar32.exe:", form->Label1->Caption.Get().str());
    EXPECT_EQ("c:\\jar\\jar32.exe", form->FilenameEdit1->Text.Get().str());
    EXPECT_TRUE(form->FilenameEdit1->Enabled.Get());
    EXPECT_EQ("Jar32.exe|Jar32.exe;jar.exe|All files (*.*)|*.*", form->FilenameEdit1->Filter.Get().str());
    EXPECT_EQ("c:\\", form->FilenameEdit1->InitialDir.Get().str());
    EXPECT_TRUE(form->FilenameEdit1->DialogOptions.Get().Contains(ofPathMustExist));
    EXPECT_TRUE(form->FilenameEdit1->DialogOptions.Get().Contains(ofFileMustExist));

    const std::pair<TCheckBox*, const char*> boxes[] = {{form->CheckBox1, "Use Internal Jar Check"},
                                                        {form->CheckBox2, "Use Batch file"},
                                                        {form->CheckBox3, "Don't Show Dosbox."},
                                                        {form->CheckBox4, "Associate Kavrum with Archives"}};
    for (const auto& [box, caption] : boxes) {
        EXPECT_EQ(caption, box->Caption.Get().str());
        EXPECT_EQ(box == form->CheckBox4, box->Checked.Get()) << caption;
    }
    const std::pair<TButton*, const char*> buttons[] = {{form->Button4, "Associate Now"},
                                                        {form->Button5, "Delete Kavrum Registry Entries"},
                                                        {form->Button1, "OK"},
                                                        {form->Button2, "Cancel"},
                                                        {form->Button3, "Save"}};
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(caption, button->Caption.Get().str());
        EXPECT_EQ(button != form->Button3, button->Enabled.Get()) << caption;
    }
    EXPECT_EQ(mrOk, form->Button1->ModalResult.Get());
    EXPECT_EQ(mrCancel, form->Button2->ModalResult.Get());
    EXPECT_EQ(mrNone, form->Button3->ModalResult.Get());

    EXPECT_EQ("You should leave this at system default,\nunless you get an error message at startup.",
              form->RadioGroup4->Hint.Get().str());
    EXPECT_EQ("A directory name, ended with \\", form->TempDir->Hint.Get().str());
    EXPECT_EQ("The Jar32 executable.", form->GroupBox1->Hint.Get().str());
    EXPECT_EQ("Use the Internal Jar header check,\ninstead of starting Jar32",
              form->CheckBox1->Hint.Get().str());
    EXPECT_EQ(
        "If checked jar will startup in a batchfile, \nso it will use your MS-DOS Box (or 4dos)\nsettings.\n"
        "Jar will not operate at high priority.",
        form->CheckBox2->Hint.Get().str());
    EXPECT_EQ(
        "If checked: No Dos Box is shown, so you \ncan't follow progress. \"Assume Yes to all queries\" is "
        "used,\nso don't use Disk Spanning. \nPro: It's is faster (not output to dosbox writing).",
        form->CheckBox3->Hint.Get().str());
    EXPECT_EQ("Associate/Disassociate Extension .j with Kavrum.\nChange Icon to Whatever one u want (Winzip "
              "icon?).",
              form->Button4->Hint.Get().str());
    EXPECT_EQ(
        "This removes all Kavrum entries in the registry.\nAfter this press CANCEL to close Configuration.\n"
        "Uncheck in Options: \"Save Settings on Exit\"\nAnd exit Kavrum.",
        form->Button5->Hint.Get().str());
    EXPECT_TRUE(form->ShowHint.Get());
}

TEST_F(ConfigTest, FirstUseWithoutTheKeyShowsTheStartingStateAndNoMessage)
{
    bool checked = false;
    const bool cancelled = ExecuteAndPress(&TConfiguration::Button2, [&] {
        for (TRadioGroup* group :
             {form->RadioGroup1, form->RadioGroup2, form->RadioGroup3, form->RadioGroup4})
            EXPECT_EQ(0, group->ItemIndex.Get());
        for (TDirectoryEdit* edit : {form->StartupDir, form->ExtractDir, form->AddDir, form->TempDir})
            EXPECT_FALSE(edit->Enabled.Get());
        EXPECT_EQ("c:\\windows\\temp", form->TempDir->Text.Get().str());
        EXPECT_EQ("c:\\jar\\jar32.exe", form->FilenameEdit1->Text.Get().str());
        EXPECT_FALSE(form->CheckBox1->Checked.Get());
        EXPECT_FALSE(form->CheckBox2->Checked.Get());
        EXPECT_FALSE(form->CheckBox3->Checked.Get());
        EXPECT_TRUE(form->CheckBox4->Checked.Get());
        EXPECT_EQ("Associate Now", form->Button4->Caption.Get().str());
        EXPECT_TRUE(form->Button4->Enabled.Get());
        EXPECT_FALSE(form->Button3->Enabled.Get());
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(KeyExists(kSettings)) << "Cancel saves nothing";
    EXPECT_TRUE(script->Seen().size() == 1) << "the form and nothing else";
}

TEST_F(ConfigTest, AKeyWithoutValuesReportsEachPairAndTheTwoSwitchesInOrder)
{
    PlantEmptyKey();
    form->CheckBox4->Checked = false;
    for (const char* text : {"(#1) Error reading registry, reverting to default !",
                             "(#2) Error reading registry, reverting to default !",
                             "(#3) Error reading registry, reverting to default !",
                             "(#4)Error reading registry, reverting to default !",
                             "Error reading Registry !!", "Error reading Registry !!"})
        ExpectPlain(text);
    const HandOut h = Read();
    EXPECT_EQ("", h.jar32Path.str()) << "a missing string reads as empty, without a message";
    EXPECT_TRUE(form->CheckBox4->Checked.Get());
    EXPECT_TRUE(form->Button4->Enabled.Get());
    EXPECT_EQ("Associate Now", form->Button4->Caption.Get().str());
    EXPECT_EQ(0, h.startUpMode);
    EXPECT_EQ("c:\\windows\\temp", h.tempFolder.str()) << "a failed pair keeps the edit's text";
    EXPECT_TRUE(h.showConsole);
}

TEST_F(ConfigTest, ThePlantedConfigurationIsHandedOutAsItStands)
{
    PlantConfiguration(1, 2, 1, 1);
    const HandOut h = Read();
    HandOut expected;
    expected.startUpMode = 1;
    expected.startUpFolder = "c:\\start";
    expected.extractMode = 2;
    expected.extractFolder = "c:\\extract";
    expected.addMode = 1;
    expected.addFolder = "c:\\add";
    expected.tempMode = 1;
    expected.tempFolder = "c:\\windows\\temp";
    expected.jar32Path = "c:\\jar\\jar32.exe";
    expected.internalCheck = true;
    expected.runDirect = true;
    expected.showConsole = false; // "No Dos Box" is 1
    EXPECT_EQ(expected, h);
    EXPECT_FALSE(form->StartupDir->Enabled.Get());
    EXPECT_TRUE(form->ExtractDir->Enabled.Get());
    EXPECT_TRUE(form->TempDir->Enabled.Get());
    EXPECT_EQ("c:\\extract", form->ExtractDir->InitialDir.str()) << "the browse dialog starts at the folder";
    EXPECT_FALSE(form->CheckBox4->Checked.Get());
    EXPECT_EQ("Disassociate Now", form->Button4->Caption.Get().str());
    EXPECT_FALSE(form->Button4->Enabled.Get()) << "enabled exactly while the box is ticked";
}

// One value stored with the wrong type: the message it gives (none for the silent ones) and what
// the form shows then.
struct WrongTypeCase {
    const char* name;
    bool storeAsString; // else as an integer
    const char* message;
    std::function<void(const TConfiguration&, const HandOut&)> check;
};

TEST_F(ConfigTest, AValueOfTheWrongTypeGivesItsOwnMessageAndDefault)
{
    const WrongTypeCase cases[] = {
        {"Start-up Folder", true, "(#1) Error reading registry, reverting to default !",
         [](const TConfiguration& f, const HandOut& h) {
             EXPECT_EQ(0, h.startUpMode);
             EXPECT_EQ("before", h.startUpFolder.str()) << "the rest of the pair is skipped";
         }},
        {"Start-up Directory", false, "(#1) Error reading registry, reverting to default !",
         [](const TConfiguration& f, const HandOut& h) {
             EXPECT_EQ(0, h.startUpMode) << "the stored item first, then item 0";
             EXPECT_EQ("before", h.startUpFolder.str());
         }},
        {"Extract Directory", false, "(#2) Error reading registry, reverting to default !",
         [](const TConfiguration& f, const HandOut& h) { EXPECT_EQ(0, h.extractMode); }},
        {"Add Folder", true, "(#3) Error reading registry, reverting to default !",
         [](const TConfiguration& f, const HandOut& h) { EXPECT_EQ(0, h.addMode); }},
        {"Temp Directory", false, "(#4)Error reading registry, reverting to default !",
         [](const TConfiguration& f, const HandOut& h) { EXPECT_EQ(0, h.tempMode); }},
        {"Jar32.exe", false,
         "Couldn't read Jar32 location from registry, please specify before use of Kavrum !",
         [](const TConfiguration& f, const HandOut& h) {
             EXPECT_EQ("c:\\utils\\jar32.exe", h.jar32Path.str());
         }},
        {"Internal Check", true, nullptr,
         [](const TConfiguration& f, const HandOut& h) { EXPECT_FALSE(h.internalCheck); }},
        {"Jar32 Exit", true, nullptr,
         [](const TConfiguration& f, const HandOut& h) { EXPECT_FALSE(h.runDirect); }},
        {"Associate", true, "Error reading Registry !!",
         [](const TConfiguration& f, const HandOut& h) {
             EXPECT_TRUE(f.CheckBox4->Checked.Get());
             EXPECT_TRUE(f.Button4->Enabled.Get());
         }},
        {"No Dos Box", true, "Error reading Registry !!",
         [](const TConfiguration& f, const HandOut& h) { EXPECT_TRUE(h.showConsole); }},
    };
    for (const WrongTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlantConfiguration(1, 2, 1, 1);
        Plant(c.name, c.storeAsString ? Str("1") : Dword(1));
        form->StartupDir->Text = "before";
        if (c.message)
            ExpectPlain(c.message);
        const HandOut h = Read();
        c.check(*form, h);
        EXPECT_TRUE(script->Done()) << script->Report();
    }
}

// The scripted service that also looks at the form whenever a box shows.
class WatchedDialogs : public TScriptedDialogs {
public:
    std::function<void()> atBox;
    int ShowBox(const TBoxRequest& request) override
    {
        if (atBox)
            atBox();
        return TScriptedDialogs::ShowBox(request);
    }
};

TEST_F(ConfigTest, AFailedPairIsBackAtItsFirstItemWhenItsMessageShows)
{
    PlantConfiguration(2, 2, 2, 1);
    for (const char* folder : {"Start-up Directory", "Extract Directory", "Add Directory", "Temp Directory"})
        Plant(folder, Dword(1)); // the choice reads, then its folder fails
    TRadioGroup* const groups[] = {form->RadioGroup1, form->RadioGroup2, form->RadioGroup3,
                                   form->RadioGroup4};
    WatchedDialogs watched;
    std::vector<int> itemAtMessage;
    watched.atBox = [&] {
        const std::size_t pair = itemAtMessage.size();
        itemAtMessage.push_back(pair < 4 ? groups[pair]->ItemIndex.Get() : -2);
    };
    for (const char* text : {"(#1) Error reading registry, reverting to default !",
                             "(#2) Error reading registry, reverting to default !",
                             "(#3) Error reading registry, reverting to default !",
                             "(#4)Error reading registry, reverting to default !"})
        watched.ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, text, mrOk);
    Read();
    EXPECT_TRUE(watched.Done()) << watched.Report();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), itemAtMessage);
}

TEST_F(ConfigTest, AChoiceWithoutItsFolderTakesTheItemAndAnEmptyFolderSilently)
{
    PlantConfiguration(2, 0, 0, 0);
    win32::hive::UserHive().Update([](win32::hive::Tree& tree) -> DWORD {
        tree.Find(std::string("HKEY_CURRENT_USER\\") + kSettings)->RemoveValue("Start-up Directory");
        return ERROR_SUCCESS;
    });
    form->StartupDir->Text = "before";
    const HandOut h = Read();
    EXPECT_EQ(2, h.startUpMode);
    EXPECT_EQ("", h.startUpFolder.str());
    EXPECT_TRUE(form->StartupDir->Enabled.Get());
}

TEST_F(ConfigTest, ChoicesOutOfRangeClampOrSelectNothingAndAreSavedSo)
{
    PlantConfiguration(7, 3, -5, 9);
    HandOut h = Read();
    EXPECT_EQ(2, h.startUpMode) << "the last item";
    EXPECT_EQ(2, h.extractMode);
    EXPECT_EQ(-1, h.addMode) << "below 0: no item";
    EXPECT_EQ(1, h.tempMode);
    EXPECT_FALSE(form->AddDir->Enabled.Get());
    form->CheckBox4->Checked = false;
    EXPECT_TRUE(form->SaveSettings());
    EXPECT_EQ(Dword(2), *Setting("Start-up Folder"));
    EXPECT_EQ(Dword(static_cast<DWORD>(-1)), *Setting("Add Folder"));
    h = Read();
    EXPECT_EQ(-1, h.addMode);
}

TEST_F(ConfigTest, WithoutTheHandOutFlagNoReferenceIsTouched)
{
    const HandOut untouched;
    EXPECT_EQ(untouched, Read(false)) << "no key";
    PlantConfiguration(2, 2, 2, 1);
    EXPECT_EQ(untouched, Read(false)) << "a key with values";
    EXPECT_EQ(2, form->RadioGroup1->ItemIndex.Get()) << "the controls are filled all the same";
}

TEST_F(ConfigTest, TheReadFailureSeamGivesEveryMessageInOrder)
{
    PlantConfiguration();
    FailAfter reads(win32::hive::Access::Read, 1); // the key opens; no value can be read
    for (const char* text :
         {"(#1) Error reading registry, reverting to default !",
          "(#2) Error reading registry, reverting to default !",
          "(#3) Error reading registry, reverting to default !",
          "(#4)Error reading registry, reverting to default !",
          "Couldn't read Jar32 location from registry, please specify before use of Kavrum !",
          "Error reading Registry !!", "Error reading Registry !!"})
        ExpectPlain(text);
    const HandOut h = Read();
    EXPECT_EQ("c:\\utils\\jar32.exe", h.jar32Path.str());
    EXPECT_FALSE(h.internalCheck);
    EXPECT_TRUE(form->CheckBox4->Checked.Get());
}

TEST_F(ConfigTest, OKSavesEveryValueWithItsTypeAndCancelNothing)
{
    form->CheckBox4->Checked = false; // the association has tests of its own
    EXPECT_TRUE(ExecuteAndPress(&TConfiguration::Button2, [&] { form->RadioGroup2->ItemIndex = 2; }));
    EXPECT_FALSE(KeyExists(kSettings));

    PlantConfiguration(0, 0, 0, 0);
    const bool cancelled = ExecuteAndPress(&TConfiguration::Button1, [&] {
        EXPECT_EQ(0, form->RadioGroup2->ItemIndex.Get()) << "the cancelled edit was read over";
        form->RadioGroup1->ItemIndex = 2;
        form->StartupDir->Text = "c:\\my start";
        form->RadioGroup4->ItemIndex = 1;
        form->TempDir->Text = "c:\\tmp no slash";
        form->FilenameEdit1->Text = "";
        form->CheckBox1->Checked = false;
        form->CheckBox3->Checked = false;
    });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Dword(2), *Setting("Start-up Folder"));
    EXPECT_EQ(Str("c:\\my start"), *Setting("Start-up Directory"));
    EXPECT_EQ(Dword(0), *Setting("Extract Folder"));
    EXPECT_EQ(Str("c:\\extract"), *Setting("Extract Directory"));
    EXPECT_EQ(Dword(1), *Setting("Temp Folder"));
    EXPECT_EQ(Str("c:\\tmp no slash"), *Setting("Temp Directory")) << "stored as typed";
    EXPECT_EQ(Str(""), *Setting("Jar32.exe")) << "an empty edit writes an empty string";
    EXPECT_EQ(Dword(0), *Setting("Internal Check"));
    EXPECT_EQ(Dword(1), *Setting("Jar32 Exit"));
    EXPECT_EQ(Dword(0), *Setting("Associate"));
    EXPECT_EQ(Dword(0), *Setting("No Dos Box"));
}

TEST_F(ConfigTest, TheSaveButtonFollowsTheClicksAndSavesWithoutClosing)
{
    PlantConfiguration(1, 2, 1, 1);
    Read(false);
    // The controls show the stored values: the form opens with Save disabled.
    bool opened = false;
    ExecuteAndPress(&TConfiguration::Button2, [&] {
        opened = true;
        EXPECT_FALSE(form->Button3->Enabled.Get());
        form->StartupDir->Text = "c:\\typed";
        form->FilenameEdit1->Text = "c:\\other.exe";
        EXPECT_FALSE(form->Button3->Enabled.Get()) << "editing a folder or the path enables nothing";
        form->CheckBox2->Checked = false;
        EXPECT_TRUE(form->Button3->Enabled.Get());
        form->Button3->Click();
        EXPECT_FALSE(form->Button3->Enabled.Get());
        EXPECT_TRUE(form->Visible.Get()) << "Save does not close the form";
        EXPECT_EQ(Dword(0), *Setting("Jar32 Exit"));
        EXPECT_EQ(Str("c:\\other.exe"), *Setting("Jar32.exe"));
        form->CheckBox4->Checked = true;
        EXPECT_TRUE(form->Button3->Enabled.Get()) << "the association box enables Save too";
        form->CheckBox4->Checked = false;
    });
    EXPECT_TRUE(opened);

    // A read that changes a group's item opens the form with Save enabled.
    Plant("Add Folder", Dword(2));
    ExecuteAndPress(&TConfiguration::Button2, [&] { EXPECT_TRUE(form->Button3->Enabled.Get()); });
    for (TRadioGroup* group : {form->RadioGroup1, form->RadioGroup2, form->RadioGroup3, form->RadioGroup4}) {
        form->Button3->Enabled = false;
        group->ItemIndex = group->ItemIndex == 0 ? 1 : 0;
        EXPECT_TRUE(form->Button3->Enabled.Get());
    }
    for (TCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3}) {
        form->Button3->Enabled = false;
        box->Checked = !box->Checked;
        EXPECT_TRUE(form->Button3->Enabled.Get());
    }
}

TEST_F(ConfigTest, EachFolderEditIsEnabledExactlyWithItsFolderItem)
{
    const std::pair<TRadioGroup*, TDirectoryEdit*> pairs[] = {{form->RadioGroup1, form->StartupDir},
                                                              {form->RadioGroup2, form->ExtractDir},
                                                              {form->RadioGroup3, form->AddDir}};
    for (const auto& [group, edit] : pairs) {
        for (int item : {1, 2, 0, 2}) {
            group->ItemIndex = item;
            EXPECT_EQ(item == 2, edit->Enabled.Get());
        }
    }
    form->RadioGroup4->ItemIndex = 1;
    EXPECT_TRUE(form->TempDir->Enabled.Get());
    form->RadioGroup4->ItemIndex = 0;
    EXPECT_FALSE(form->TempDir->Enabled.Get());
}

TEST_F(ConfigTest, EveryWriteFailureHasItsMessageAndFailsTheSave)
{
    PlantEmptyKey();
    form->CheckBox4->Checked = false;
    form->CheckBox1->Checked = true; // every value differs from nothing stored
    FailAfter writes(win32::hive::Access::Write, 0);
    for (const char* text :
         {"Error Writing RadioGroup1", "Error Writing RadioGroup2", "Error Writing RadioGroup3",
          "Error Writing RadioGroup4", "Error Writing Jar32 location", "Error Writing registry !",
          "Error Writing registry", "Error writing Registry !!", "Error writing Registry !!"})
        ExpectPlain(text);
    EXPECT_FALSE(form->SaveSettings());
    EXPECT_FALSE(Setting("Start-up Folder").has_value());
}

TEST_F(ConfigTest, AFailedWriteSkipsOnlyTheRestOfItsStep)
{
    PlantEmptyKey();
    form->CheckBox4->Checked = false;
    int writesSeen = 0;
    win32::hive::SetFaultInjector([&](win32::hive::Access access, const std::string&) {
        return access == win32::hive::Access::Write && ++writesSeen == 1; // "Start-up Folder"
    });
    ExpectPlain("Error Writing RadioGroup1");
    EXPECT_FALSE(form->SaveSettings());
    EXPECT_FALSE(Setting("Start-up Folder").has_value());
    EXPECT_FALSE(Setting("Start-up Directory").has_value()) << "the rest of the step is skipped";
    EXPECT_EQ(Dword(0), *Setting("Extract Folder")) << "the next step is written";
    EXPECT_EQ(Dword(0), *Setting("No Dos Box"));
}

TEST_F(ConfigTest, AKeyThatCannotBeCreatedWritesNothingButTheAssociationIsMade)
{
    // The association's six writes pass; from the settings key on, every write fails.
    FailAfter writes(win32::hive::Access::Write, 6);
    ExpectPlain("Error creating key");
    EXPECT_FALSE(form->SaveSettings());
    EXPECT_FALSE(KeyExists(kSettings));
    EXPECT_EQ(Str("Kavrum"), *StoredValue("HKEY_CLASSES_ROOT\\.j", ""));
    EXPECT_TRUE(StoredValue("HKEY_CLASSES_ROOT\\Kavrum\\Shell\\open\\command", "").has_value());
}

} // namespace
