// The add dialog: its controls as designed, the switch string and the file list it builds (one
// table of cases, each run through the shown dialog), Execute's folder, drive picker, cancel and
// afterwards, ResetOptions, the password's mask, its Enter check and the check at confirmation,
// "Hide archive contents" without a password, the view-style and up buttons, and the small
// handlers. Clicks, keys and picks go to the shown widgets through QTest.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/AddDialog1_unit.h"
#include "dialogs/AddSwitches.h"
#include "filelist/listviewcomp.h"
#include "platform/components/RzFilSys.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/crt.h"
#include "platform/win32/paths.h"
#include "tests/dialogs/dialog_input.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::WriteText;

using dialoginput::Click;
using dialoginput::Key;
using dialoginput::Pick;
using dialoginput::Tick;
using dialoginput::Type;

class AddDialogTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->Initialize();
        fs::create_directories(DriveC() / "Data" / "Sub");
        for (const char* name : {"a.txt", "b.txt", "two words.txt", "Sub/x.txt"})
            WriteText(DriveC() / "Data" / name, name);
        WriteText(DriveC() / "root.txt", "at the root");
        script = std::make_unique<TScriptedDialogs>();
        dialog = std::make_unique<TAddDialog1>(Application);
    }
    void TearDown() override
    {
        crt::SetFaultForTesting(nullptr);
        EXPECT_TRUE(script->Done()) << script->Report();
        dialog.reset();
        script.reset();
        PrefixTest::TearDown();
    }

    // One use of the dialog on folder: user acts on the shown dialog (and closes it; when it does
    // not, Add is pressed). then, when given, expects what comes after that first script (boxes
    // when the dialog closes, a second script while it stays open). The outputs land in switches
    // and list.
    bool Use(const AnsiString& folder, const std::function<void(TAddDialog1&)>& user, bool reset = false,
             const std::function<void()>& then = nullptr)
    {
        script->ExpectModal("Add dialog", [&](TCustomForm& form) {
            EXPECT_EQ(&form, dialog.get());
            user(*dialog);
            if (dialog->ModalResult == mrNone && dialog->Visible)
                Click(dialog->AddBtn);
        });
        if (then)
            then();
        const bool cancelled = dialog->Execute(folder, switches, list, reset);
        EXPECT_EQ(cancelled, dialog->Cancelled);
        EXPECT_FALSE(dialog->Visible.Get());
        EXPECT_FALSE(dialog->DriveSyncing);
        return cancelled;
    }
    // Selects the browser's rows of these captions (and no other).
    void Select(const std::vector<std::string>& captions)
    {
        TListItems* rows = dialog->FilesListView1->Items;
        for (int i = 0; i < rows->Count; ++i)
            (*rows)[i]->Selected = false;
        EXPECT_EQ(0, dialog->FilesListView1->SelCount.Get());
        for (const std::string& caption : captions) {
            bool found = false;
            for (int i = 0; i < rows->Count; ++i)
                if ((*rows)[i]->Caption.Get().str() == caption) {
                    (*rows)[i]->Selected = true;
                    found = true;
                }
            EXPECT_TRUE(found) << "no row " << caption;
        }
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        TListItems* rows = dialog->FilesListView1->Items;
        for (int i = 0; i < rows->Count; ++i)
            captions.push_back((*rows)[i]->Caption.Get().str());
        return captions;
    }
    void ExpectError(const std::string& text)
    {
        script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, text.c_str(), mrOk);
    }

    std::unique_ptr<TScriptedDialogs> script;
    std::unique_ptr<TAddDialog1> dialog;
    AnsiString switches = "before";
    AnsiString list = "before";
};

// ---- the form as designed --------------------------------------------------------------------

TEST_F(AddDialogTest, IsBuiltAsDesigned)
{
    TAddDialog1& d = *dialog;
    EXPECT_EQ(AnsiString("Add dialog"), d.Caption.Get());
    EXPECT_EQ(bsDialog, d.BorderStyle.Get());
    EXPECT_EQ(poScreenCenter, d.Position.Get());
    EXPECT_EQ(368, d.ClientWidth.Get());
    EXPECT_EQ(404, d.ClientHeight.Get());
    EXPECT_FALSE(d.Cancelled);
    EXPECT_FALSE(d.DriveSyncing);
    EXPECT_EQ(AnsiString(), d.FileList);
    EXPECT_EQ(AnsiString(), d.Switches);
    EXPECT_EQ(AnsiString("c:\\"), d.CurrentFolder);

    // The browser.
    EXPECT_EQ(vsList, d.FilesListView1->ViewStyle.Get());
    EXPECT_TRUE(d.FilesListView1->MultiSelect.Get());
    EXPECT_TRUE(d.FilesListView1->ReadOnly.Get());
    EXPECT_FALSE(d.FilesListView1->ColumnClick.Get());
    EXPECT_FALSE(d.FilesListView1->HideSelection.Get());
    EXPECT_NE(stNone, d.FilesListView1->SortType.Get()) << "rows in the browser's own order";
    EXPECT_EQ(AnsiString(), d.FilesListView1->InitialDir.Get());
    EXPECT_EQ(AnsiString("Files:"), d.Label3->Caption.Get());
    struct Tool {
        TSpeedButton* button;
        const char* hint;
        bool down;
    };
    for (const Tool& t :
         {Tool{d.SpeedButton5, "Up one level", false}, Tool{d.SpeedButton1, "Large icons", false},
          Tool{d.SpeedButton2, "Small Icons", false}, Tool{d.SpeedButton3, "List", true},
          Tool{d.SpeedButton4, "Details", false}}) {
        EXPECT_EQ(AnsiString(t.hint), t.button->Hint.Get());
        EXPECT_EQ(t.down, t.button->Down.Get()) << t.hint;
        EXPECT_FALSE(t.button->Glyph->Empty.Get()) << t.hint << " has its picture";
    }
    EXPECT_EQ(0, d.SpeedButton5->GroupIndex.Get());
    for (TSpeedButton* b : {d.SpeedButton1, d.SpeedButton2, d.SpeedButton3, d.SpeedButton4})
        EXPECT_EQ(d.SpeedButton1->GroupIndex.Get(), b->GroupIndex.Get());
    EXPECT_NE(0, d.SpeedButton1->GroupIndex.Get());

    // The pages, "&Options" first.
    ASSERT_EQ(3, d.PageControl1->PageCount.Get());
    EXPECT_EQ(AnsiString("&Options"), d.PageControl1->Pages[0]->Caption.Get());
    EXPECT_EQ(AnsiString("&More switches"), d.PageControl1->Pages[2]->Caption.Get());
    EXPECT_EQ(d.TabSheet1, d.PageControl1->ActivePage.Get());
    for (TControl* c : std::initializer_list<TControl*>{d.WilcardCheckBox, d.Action, d.Spandisksize,
                                                        d.RecurseFolders, d.FolderNamesCheckBox})
        EXPECT_EQ(static_cast<TWinControl*>(d.TabSheet1), c->Parent.Get());
    for (TControl* c : std::initializer_list<TControl*>{d.Onlynewfiles, d.Queryeachfile, d.AssumeYesCheckBox,
                                                        d.StorefullpathCheckBox, d.LockarchiveCheckBox,
                                                        d.HidearchiveContentsCheckBox})
        EXPECT_EQ(static_cast<TWinControl*>(d.TabSheet3), c->Parent.Get());

    // Every check box with its caption and start; every value control that belongs to one starts
    // disabled.
    struct Box {
        TCheckBox* box;
        const char* caption;
        bool ticked;
        std::vector<TControl*> values;
    };
    const Box boxes[] = {
        {d.WilcardCheckBox, "Use Wildcard", false, {d.WilcardBox}},
        {d.SpandiskBox, "Span multiple disk", false, {d.Spandisksize, d.Label4}},
        {d.RecurseFolders, "Recurse folders", false, {}},
        {d.FolderNamesCheckBox, "Use Folder names", true, {}},
        {d.Archivebits, "Archive bits:", false, {d.ArchivebitsBox}},
        {d.Timestamp, "Time-Stamp:", false, {d.TimestampBox}},
        {d.FreshenCheckBox, "Freshen:", false, {d.FreshenOptions}},
        {d.UpdateCheckBox, "Update:", false, {d.UpdateBox}},
        {d.PasswordCheckBox, "Password:", false, {d.Password}},
        {d.CheckBox1, "Hide", true, {}},
        {d.ExcludeCheckBox, "Exclude:", false, {d.Exclude}},
        {d.WorkdirCheckBox, "Work dir:", false, {d.Workdir}},
        {d.Onlynewfiles, "Only new files", false, {}},
        {d.Queryeachfile, "Query on each file", false, {}},
        {d.AssumeYesCheckBox, "Assume Yes on queries", false, {}},
        {d.StorefullpathCheckBox, "Store full path", false, {}},
        {d.LockarchiveCheckBox, "Lock archive", false, {}},
        {d.HidearchiveContentsCheckBox, "Hide archive contents", false, {}},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(AnsiString(b.caption), b.box->Caption.Get());
        EXPECT_EQ(b.ticked, b.box->Checked.Get()) << b.caption;
        for (TControl* value : b.values)
            EXPECT_FALSE(value->Enabled.Get()) << b.caption;
    }

    // The drop-down boxes: their items, blanks kept, and the item their text shows.
    struct Combo {
        TComboBox* box;
        std::vector<std::string> items;
        int chosen;
    };
    const Combo combos[] = {
        {d.Action, {"Add", "Freshen", "Move", "Update"}, 0},
        {d.Compression, {"Best", "Better", "Normal", "Fast"}, 0},
        {d.Spandisksize, {"2880 kb", "1440 kb", "  720 kb", "  360 kb ", "Autodetect"}, 1},
        {d.ArchivebitsBox, {"Reset", "Set"}, 0},
        {d.TimestampBox, {"Newest", "Original"}, 0},
        {d.FreshenOptions, {"Older files", "Diff. files"}, 0},
        {d.UpdateBox, {"New + Old", "New + Diff."}, 0},
    };
    for (const Combo& c : combos) {
        std::vector<std::string> items;
        for (int i = 0; i < c.box->Items->Count; ++i)
            items.push_back(AnsiString(c.box->Items->Strings[i]).str());
        EXPECT_EQ(c.items, items);
        EXPECT_EQ(c.chosen, c.box->ItemIndex.Get());
        EXPECT_EQ(AnsiString(c.items[c.chosen].c_str()), c.box->Text.Get());
        EXPECT_EQ(csDropDown, c.box->Style.Get()) << "editable";
    }
    EXPECT_EQ(AnsiString("Action:"), d.Label1->Caption.Get());
    EXPECT_EQ(AnsiString("Compression"), d.Label2->Caption.Get());
    EXPECT_EQ(AnsiString("Multiple disk spanning:"), d.Label4->Caption.Get());

    // The edits.
    EXPECT_EQ(AnsiString("*.*"), d.WilcardBox->Text.Get());
    EXPECT_EQ(AnsiString(), d.Password->Text.Get());
    EXPECT_EQ('#', d.Password->PasswordChar.Get());
    EXPECT_EQ(AnsiString(), d.Exclude->Text.Get());
    EXPECT_EQ(AnsiString("c:\\windows\\temp"), d.Workdir->Text.Get());
    EXPECT_EQ(AnsiString("c:\\"), d.Workdir->InitialDir);
    EXPECT_EQ(AnsiString("Choose the work directory"), d.Workdir->ButtonHint.Get());
    EXPECT_TRUE(d.Workdir->DialogOptions.Contains(sdAllowCreate));
    EXPECT_TRUE(d.Workdir->DialogOptions.Contains(sdPrompt));

    // Hints, a line break where the designed hint has one.
    struct Hint {
        TControl* control;
        const char* text;
    };
    for (const Hint& h : {
             Hint{d.WilcardCheckBox, "Instead of using the selected file, you can use wildcards.\nIt must be "
                                     "a legal windows wildcard."},
             Hint{d.WilcardBox,
                  "Warning: content of wildcard is not checked,\nso it must be legal.\nWin95 style and "
                  "Dos style wildcards are legal."},
             Hint{d.Action, "What to do ?"},
             Hint{d.FolderNamesCheckBox, "This will add with the full path"},
             Hint{d.Password,
                  "Password must be at least 8 characters long.\nIf u specify ? than jar will prompt "
                  "for a password."},
             Hint{d.Workdir, "Use this to assign an other directory as workdir."},
             Hint{d.HidearchiveContentsCheckBox, "Needs to be used in combination\nwith a password"},
         })
        EXPECT_EQ(AnsiString(h.text), h.control->Hint.Get());
    const std::string exclude = d.Exclude->Hint.Get().str();
    EXPECT_EQ(3, std::count(exclude.begin(), exclude.end(), '\n')) << "four lines: " << exclude;
    EXPECT_NE(std::string::npos, exclude.find("!FILENAME"));
    EXPECT_NE(std::string::npos, exclude.find("double quote"));
    EXPECT_NE(std::string::npos, d.StorefullpathCheckBox->Hint.Get().str().find("\"Use folder names\""));

    // The buttons and the two notices.
    EXPECT_EQ(AnsiString("&Add"), d.AddBtn->Caption.Get());
    EXPECT_EQ(mrOk, d.AddBtn->ModalResult.Get());
    EXPECT_FALSE(d.AddBtn->Default.Get()) << "Enter in the password edit checks it, it does not add";
    EXPECT_EQ(AnsiString("&Cancel"), d.Button2->Caption.Get());
    EXPECT_TRUE(d.Button2->Cancel.Get());
    EXPECT_EQ(AnsiString("Warning: Not\nall options \nhave been\ntested yet !"), d.Label5->Caption.Get());
    EXPECT_EQ(AnsiString("All switches are\nleft on settings\nof previous add\naction."),
              d.Label6->Caption.Get());
    EXPECT_EQ(taCenter, d.Label5->Alignment.Get());
    EXPECT_EQ(taCenter, d.Label6->Alignment.Get());
}

template <std::size_t N> std::vector<std::string> Texts(const std::array<const char*, N>& table)
{
    return std::vector<std::string>(table.begin(), table.end());
}

TEST(AddSwitchTables, MapEveryItemAndNothingOutside)
{
    EXPECT_EQ((std::vector<std::string>{" a ", " f ", " m ", " u "}), Texts(AddActionSwitches));
    EXPECT_EQ((std::vector<std::string>{"-m4 ", "-m3 ", "-m2 ", "-m1 "}), Texts(CompressionSwitches));
    EXPECT_EQ((std::vector<std::string>{"-v2880 ", "-v1440 ", "-v720 ", "-v360 ", "-va "}),
              Texts(SpanSizeSwitches));
    EXPECT_STREQ(" m ", SwitchOf(AddActionSwitches, 2));
    EXPECT_STREQ("-va ", SwitchOf(SpanSizeSwitches, 4));
    for (int index : {-1, 4, 100})
        EXPECT_EQ(nullptr, SwitchOf(AddActionSwitches, index)) << index;
    EXPECT_EQ(nullptr, SwitchOf(SpanSizeSwitches, 5));
}

// ---- the switch string and the file list -----------------------------------------------------

struct CommandCase {
    const char* name;
    const char* folder;
    std::vector<std::string> selected;
    std::function<void(TAddDialog1&)> set;
    const char* switches;      // as handed out
    const char* list;          // as handed out ("before" when the build left it untouched)
    const char* box = nullptr; // the error box the build shows, if any
};

class Commands : public AddDialogTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, TheControlsBuildTheSwitchesAndTheNames)
{
    const CommandCase& c = GetParam();
    // What an earlier build left: a refused build keeps what it did not reach.
    dialog->Switches = "before";
    dialog->FileList = "before";
    const bool cancelled = Use(
        c.folder,
        [&](TAddDialog1& d) {
            Select(c.selected);
            if (c.set)
                c.set(d);
        },
        false,
        [&] {
            if (c.box)
                ExpectError(c.box);
        });
    EXPECT_EQ(c.box != nullptr, cancelled);
    EXPECT_EQ(std::string(c.switches), switches.str());
    EXPECT_EQ(std::string(c.list), list.str());
    EXPECT_EQ(switches, dialog->Switches);
    EXPECT_EQ(list, dialog->FileList);
}

void TickAllOfTheMorePage(TAddDialog1& d)
{
    for (TCheckBox* box : {d.Onlynewfiles, d.Queryeachfile, d.AssumeYesCheckBox, d.StorefullpathCheckBox,
                           d.LockarchiveCheckBox, d.HidearchiveContentsCheckBox})
        Tick(box);
}

void TickEverythingButThePassword(TAddDialog1& d)
{
    Pick(d.Action, 3);
    Pick(d.Compression, 3);
    Tick(d.SpandiskBox);
    Pick(d.Spandisksize, 4);
    Tick(d.RecurseFolders);
    Tick(d.Archivebits);
    Pick(d.ArchivebitsBox, 1);
    Tick(d.Timestamp);
    Pick(d.TimestampBox, 1);
    Tick(d.FreshenCheckBox);
    Pick(d.FreshenOptions, 1);
    Tick(d.UpdateCheckBox);
    Pick(d.UpdateBox, 1);
    Tick(d.ExcludeCheckBox);
    Type(d.Exclude, "*.bak");
    Tick(d.WorkdirCheckBox);
    TickAllOfTheMorePage(d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Commands,
    ::testing::Values(
        CommandCase{
            "NothingChangedOneFile", "C:\\Data", {"a.txt"}, nullptr, " a -m4 ", " \"C:\\Data\\a.txt\""},
        CommandCase{"AFolderGetsItsStar", "C:\\Data", {"Sub"}, nullptr, " a -m4 ", " \"C:\\Data\\Sub\\*\""},
        CommandCase{"BareNamesWithoutFolderNames",
                    "C:\\Data",
                    {"Sub", "a.txt", "two words.txt"},
                    [](TAddDialog1& d) { Tick(d.FolderNamesCheckBox, false); },
                    " a -m4 ",
                    " \"Sub\\*\" \"a.txt\" \"two words.txt\""},
        CommandCase{"TheDriveRootIsJoinedWithoutASecondBackslash",
                    "C:\\",
                    {"root.txt", "Data"},
                    nullptr,
                    " a -m4 ",
                    " \"C:\\Data\\*\" \"C:\\root.txt\""},
        CommandCase{"RowsInDisplayOrder",
                    "C:\\Data",
                    {"two words.txt", "b.txt", "a.txt"},
                    nullptr,
                    " a -m4 ",
                    " \"C:\\Data\\a.txt\" \"C:\\Data\\b.txt\" \"C:\\Data\\two words.txt\""},
        CommandCase{"NothingSelected", "C:\\Data", {}, nullptr, " a -m4 ", ""},
        CommandCase{"TheWildcardInsteadOfTheSelection",
                    "C:\\Data",
                    {"a.txt", "Sub"},
                    [](TAddDialog1& d) { Tick(d.WilcardCheckBox); },
                    " a -m4 ",
                    " \"*.*\" "},
        CommandCase{"TheWildcardAsTyped",
                    "C:\\Data",
                    {},
                    [](TAddDialog1& d) {
                        Tick(d.WilcardCheckBox);
                        Type(d.WilcardBox, "*.t?t");
                        Tick(d.FolderNamesCheckBox, false);
                    },
                    " a -m4 ",
                    " \"*.t?t\" "},
        CommandCase{
            "EverythingTickedWithAPassword",
            "C:\\Data",
            {"a.txt"},
            [](TAddDialog1& d) {
                TickEverythingButThePassword(d);
                Tick(d.PasswordCheckBox);
                Type(d.Password, "secret99");
            },
            " u -m1 -va -r -b1 -s1 -f2 -u2 -gsecret99 -x*.bak -wc:\\windows\\temp -n -q -y -jf -jl -jx ",
            " \"C:\\Data\\a.txt\""},
        CommandCase{"EverythingButHidingWithoutAPassword",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        TickEverythingButThePassword(d);
                        Tick(d.HidearchiveContentsCheckBox, false);
                    },
                    " u -m1 -va -r -b1 -s1 -f2 -u2 -x*.bak -wc:\\windows\\temp -n -q -y -jf -jl ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"MoveBetterAndTheLargestDisks",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Pick(d.Action, 2);
                        Pick(d.Compression, 1);
                        Tick(d.SpandiskBox);
                        Pick(d.Spandisksize, 0);
                    },
                    " m -m3 -v2880 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"FreshenNormalAndTheStartDiskSize",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Pick(d.Action, 1);
                        Pick(d.Compression, 2);
                        Tick(d.SpandiskBox);
                    },
                    " f -m2 -v1440 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"TheTwoSmallDisks",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.SpandiskBox);
                        Pick(d.Spandisksize, 2);
                    },
                    " a -m4 -v720 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"TheSmallestDisks",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.SpandiskBox);
                        Pick(d.Spandisksize, 3);
                    },
                    " a -m4 -v360 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{
            "SwitchBoxesOnTheirFirstValues",
            "C:\\Data",
            {"a.txt"},
            [](TAddDialog1& d) {
                for (TCheckBox* box : {d.Archivebits, d.Timestamp, d.FreshenCheckBox, d.UpdateCheckBox})
                    Tick(box);
            },
            " a -m4 -b0 -s -f1 -u1 ",
            " \"C:\\Data\\a.txt\""},
        CommandCase{"EmptyEditsAddALoneExcludeAndNothingElse",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        Tick(d.WorkdirCheckBox);
                        Type(d.Workdir, "");
                        Tick(d.PasswordCheckBox);
                    },
                    " a -m4 -x ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"TheCheckBoxesDecideNotTheEnabledState",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.Archivebits);
                        d.ArchivebitsBox->Enabled = false;
                        d.TimestampBox->Enabled = true;
                        d.TimestampBox->ItemIndex = 1;
                        d.SpandiskBox->Checked = false;
                        d.Spandisksize->Enabled = true;
                    },
                    " a -m4 -b0 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AnAskedForPassword",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.PasswordCheckBox);
                        d.Password->Text = "?";
                    },
                    " a -m4 -g? ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AnExclusionWithBlanksIsQuotedAfterTheSwitch",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        Type(d.Exclude, "*.bak *.tmp");
                    },
                    " a -m4 -x\"*.bak *.tmp\" ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AnExclusionWithATab",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        d.Exclude->Text = "*.bak\t*.tmp";
                    },
                    " a -m4 -x\"*.bak\t*.tmp\" ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AnExclusionFileWithABlank",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        Type(d.Exclude, "!C:\\my lists\\skip.txt");
                    },
                    " a -m4 -x\"!C:\\my lists\\skip.txt\" ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AWorkFolderWithABlank",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.WorkdirCheckBox);
                        Type(d.Workdir, "C:\\my work");
                    },
                    " a -m4 -w\"C:\\my work\" ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AWorkFolderTypedAsALinuxPath",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.WorkdirCheckBox);
                        Type(d.Workdir, "/tmp/jobs");
                    },
                    " a -m4 -wZ:\\tmp\\jobs ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AWorkFolderPastedInQuotes",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.WorkdirCheckBox);
                        Type(d.Workdir, "\"C:\\x y\"");
                    },
                    " a -m4 -w\"C:\\x y\" ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"ATextTypedIntoActionIsRefused",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) { Type(d.Action, "Zip"); },
                    "before",
                    "before",
                    "Contact author, this can't happen"},
        CommandCase{"ATextTypedIntoCompressionIsRefused",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) { Type(d.Compression, "Tiny"); },
                    " a ",
                    "before",
                    "Contact author, this can't happen"},
        CommandCase{"ATypedDiskSizeIsRefusedWhileSpanningIsTicked",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.SpandiskBox);
                        Type(d.Spandisksize, "100 kb");
                    },
                    " a -m4 ",
                    "before",
                    "Contact author, this can't happen"},
        CommandCase{"ATypedDiskSizeWithoutSpanningCountsForNothing",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) { Type(d.Spandisksize, "100 kb"); },
                    " a -m4 ",
                    " \"C:\\Data\\a.txt\""},
        CommandCase{"AQuoteInTheExclusionIsRefused",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.RecurseFolders);
                        Tick(d.ExcludeCheckBox);
                        Type(d.Exclude, "*.bak\" -jx \"x");
                        Tick(d.Onlynewfiles);
                    },
                    " a -m4 -r ",
                    "before",
                    "Exclude can't contain a double quote or a control character !"},
        CommandCase{"AQuoteInTheWorkFolderIsRefused",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        Type(d.Exclude, "*.bak");
                        Tick(d.WorkdirCheckBox);
                        Type(d.Workdir, "C:\\a\"b");
                    },
                    " a -m4 -x*.bak ",
                    "before",
                    "Work dir can't contain a double quote or a control character !"},
        CommandCase{"ALineBreakInTheExclusionIsRefused",
                    "C:\\Data",
                    {"a.txt"},
                    [](TAddDialog1& d) {
                        Tick(d.ExcludeCheckBox);
                        d.Exclude->Text = "*.bak\n-jx";
                    },
                    " a -m4 ",
                    "before",
                    "Exclude can't contain a double quote or a control character !"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(AddDialogTest, AFolderWhoseListingCannotBeClosedIsAddedAsAFile)
{
    Use(
        "C:\\Data",
        [&](TAddDialog1&) {
            Select({"Sub", "a.txt"});
            crt::SetFaultForTesting([](std::string_view call, const char* folder) {
                return call == "closedir" && std::string_view(folder) == "C:\\Data\\Sub" ? EIO : 0;
            });
        },
        false, [this] { ExpectError("Unable to close: C:\\Data\\Sub"); });
    EXPECT_EQ(" \"C:\\Data\\Sub\" \"C:\\Data\\a.txt\"", list.str());
}

TEST_F(AddDialogTest, TheFolderAndRootTests)
{
    EXPECT_TRUE(dialog->isDirAndExists("C:\\Data"));
    EXPECT_TRUE(dialog->isDirAndExists("C:\\"));
    EXPECT_FALSE(dialog->isDirAndExists("C:\\Data\\a.txt"));
    EXPECT_FALSE(dialog->isDirAndExists("C:\\missing"));
    EXPECT_FALSE(dialog->isDirAndExists("Q:\\"));
    struct Root {
        const char* path;
        bool root;
    };
    for (const Root r : {Root{"C:\\", true}, Root{"z:\\", true}, Root{"C:", false}, Root{"C:\\a", false},
                         Root{"C:/", false}, Root{"", false}, Root{"My Computer", false}})
        EXPECT_EQ(r.root, dialog->IsRoot(r.path)) << r.path;
}

// ---- Execute --------------------------------------------------------------------------------------

TEST_F(AddDialogTest, TheBrowserHasTheFirstFocus)
{
    Use("C:\\Data", [](TAddDialog1& d) {
        EXPECT_TRUE(d.FilesListView1->Focused());
        Click(d.Button2);
    });
}

TEST_F(AddDialogTest, ExecuteOpensTheFolderWithoutItsTrailingBackslash)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    for (const Case c : {Case{"C:\\Data\\", "C:\\Data"}, Case{"C:\\", "C:\\"}, Case{"C:\\Data", "C:\\Data"},
                         Case{"C:\\Data\\Sub\\", "C:\\Data\\Sub"}}) {
        std::string shown;
        std::vector<std::string> captions;
        Use(c.given, [&](TAddDialog1& d) {
            shown = d.FilesListView1->CurrentDir.str();
            captions = Captions();
            EXPECT_EQ('C', d.RzDriveComboBox1->Drive.Get());
        });
        EXPECT_EQ(c.shown, shown) << c.given;
        EXPECT_EQ(c.shown, dialog->CurrentFolder.str());
        EXPECT_FALSE(captions.empty()) << c.given;
    }
}

TEST_F(AddDialogTest, AFolderThatCannotBeShownKeepsThePreviousOneAfterError)
{
    Use("C:\\Data", [](TAddDialog1&) {});
    // A missing folder: the browser says why, then the dialog says "Error" in a plain box.
    ExpectError("C:\\missing does not exist!");
    script->ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, "Error", mrOk);
    std::vector<std::string> captions;
    Use("C:\\missing", [&](TAddDialog1& d) {
        EXPECT_EQ(AnsiString("C:\\Data"), d.FilesListView1->CurrentDir);
        captions = Captions();
        Click(d.Button2);
    });
    EXPECT_EQ((std::vector<std::string>{"Sub", "a.txt", "b.txt", "two words.txt"}), captions);
    EXPECT_EQ(AnsiString("C:\\Data"), dialog->CurrentFolder);

    // An empty folder: no reason from the browser, the picker left where it was.
    MapDrive('D', root);
    dialog->RzDriveComboBox1->Drive = 'D'; // as the user's pick: the browser shows D:'s root
    EXPECT_EQ(AnsiString("D:\\"), dialog->FilesListView1->CurrentDir);
    script->ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, "Error", mrOk);
    Use("", [](TAddDialog1& d) { EXPECT_EQ('D', d.RzDriveComboBox1->Drive.Get()); });
    EXPECT_EQ(AnsiString("D:\\"), dialog->CurrentFolder);
}

TEST_F(AddDialogTest, TheDrivePickerFollowsTheFolderWithoutMovingTheBrowser)
{
    MapDrive('D', root);
    fs::create_directories(root / "on d");
    MapDrive('E', root / "gone");
    dialog = std::make_unique<TAddDialog1>(Application); // its picker lists the drives as they are now
    dialog->RzDriveComboBox1->Drive = 'D';
    ASSERT_EQ(AnsiString("D:\\"), dialog->FilesListView1->CurrentDir);
    auto indexOf = [this](char drive) {
        for (int i = 0; i < dialog->RzDriveComboBox1->ItemCount(); ++i)
            if (dialog->RzDriveComboBox1->ItemText(i).UpperCase()[1] == drive)
                return i;
        ADD_FAILURE() << "no drive " << drive;
        return 0;
    };
    Use("C:\\Data\\", [&](TAddDialog1& d) {
        EXPECT_EQ('C', d.RzDriveComboBox1->Drive.Get());
        EXPECT_EQ(AnsiString("C:\\Data"), d.FilesListView1->CurrentDir) << "not C:'s root";
        // The user picks D, then a drive whose root is not there.
        emit static_cast<QComboBox*>(d.RzDriveComboBox1->Widget())->activated(indexOf('D'));
        EXPECT_EQ(AnsiString("D:\\"), d.FilesListView1->CurrentDir);
        const std::vector<std::string> onD = Captions();
        EXPECT_NE(onD.end(), std::find(onD.begin(), onD.end(), "on d"));
        ExpectError("E:\\ does not exist!");
        emit static_cast<QComboBox*>(d.RzDriveComboBox1->Widget())->activated(indexOf('E'));
        EXPECT_EQ(0, script->Pending());
        EXPECT_EQ(AnsiString("D:\\"), d.FilesListView1->CurrentDir) << "the browser keeps its folder";
        EXPECT_EQ('E', d.RzDriveComboBox1->Drive.Get()) << "the picker stays on the drive picked";
    });
    EXPECT_EQ(AnsiString("D:\\"), dialog->CurrentFolder);
}

TEST_F(AddDialogTest, CancelStillBuildsAndTheFolderShownLastIsKept)
{
    // Cancel (the button, Esc, the close box) after walking into a folder and selecting in it.
    struct Leave {
        const char* how;
        std::function<void(TAddDialog1&)> leave;
    };
    const Leave leaves[] = {
        {"Cancel", [](TAddDialog1& d) { Click(d.Button2); }},
        {"Esc", [](TAddDialog1& d) { QTest::keyClick(d.FilesListView1->ViewWidget(), Qt::Key_Escape); }},
        {"close box", [](TAddDialog1& d) { d.Close(); }},
    };
    for (const Leave& l : leaves) {
        EXPECT_TRUE(Use("C:\\Data", [&](TAddDialog1& d) {
            Select({"Sub"});
            d.FilesListView1->ItemDblClick(nullptr); // as a double click on it
            ASSERT_EQ(AnsiString("C:\\Data\\Sub"), d.FilesListView1->CurrentDir);
            Select({"x.txt"});
            l.leave(d);
        })) << l.how;
        EXPECT_EQ(" a -m4 ", switches.str()) << l.how;
        EXPECT_EQ(" \"C:\\Data\\Sub\\x.txt\"", list.str()) << l.how;
        EXPECT_EQ(AnsiString("C:\\Data\\Sub"), dialog->CurrentFolder) << l.how;
    }
    // A box that cannot be built is reported after Cancel as well.
    EXPECT_TRUE(Use(
        "C:\\Data",
        [](TAddDialog1& d) {
            Type(d.Action, "Zip");
            Click(d.Button2);
        },
        false, [this] { ExpectError("Contact author, this can't happen"); }));
}

TEST_F(AddDialogTest, ASecondUseSendsOnlyWhatItSelected)
{
    Use("C:\\Data", [this](TAddDialog1&) { Select({"a.txt", "b.txt"}); });
    EXPECT_EQ(" \"C:\\Data\\a.txt\" \"C:\\Data\\b.txt\"", list.str());
    Use("C:\\Data", [this](TAddDialog1& d) {
        EXPECT_EQ(0, d.FilesListView1->SelCount.Get()) << "nothing stays selected";
        Select({"two words.txt"});
    });
    EXPECT_EQ(" \"C:\\Data\\two words.txt\"", list.str());
}

TEST_F(AddDialogTest, ClosingOnTheDrivesLeavesMyComputer)
{
    Use("C:\\", [](TAddDialog1& d) {
        QTest::mousePress(d.SpeedButton5->Widget(), Qt::LeftButton);
        QTest::mouseRelease(d.SpeedButton5->Widget(), Qt::LeftButton);
        EXPECT_TRUE(d.FilesListView1->DriveMode.Get());
        Click(d.Button2);
    });
    EXPECT_EQ(AnsiString("My Computer"), dialog->CurrentFolder);
}

TEST_F(AddDialogTest, ResetOptionsPutsFourBoxesBackAndTouchesNothingElse)
{
    Use(
        "C:\\Data",
        [](TAddDialog1& d) {
            Pick(d.Action, 2);
            Type(d.Compression, "typed");
            Pick(d.ArchivebitsBox, 1);
            Pick(d.Spandisksize, 4);
            Pick(d.TimestampBox, 1);
            Tick(d.RecurseFolders);
            Click(d.Button2);
        },
        false, [this] { ExpectError("Contact author, this can't happen"); }); // the typed compression
    EXPECT_EQ(AnsiString("Move"), dialog->AddBtn->Caption.Get()) << "the pick named the button";
    dialog->ResetOptions();
    struct Chosen {
        TComboBox* box;
        int index;
        const char* text;
    };
    for (const Chosen c :
         {Chosen{dialog->Action, 0, "Add"}, Chosen{dialog->Compression, 0, "Best"},
          Chosen{dialog->ArchivebitsBox, 0, "Reset"}, Chosen{dialog->Spandisksize, 1, "1440 kb"},
          Chosen{dialog->TimestampBox, 1, "Original"}}) {
        EXPECT_EQ(c.index, c.box->ItemIndex.Get()) << c.text;
        EXPECT_EQ(AnsiString(c.text), c.box->Text.Get());
    }
    EXPECT_EQ(AnsiString("Move"), dialog->AddBtn->Caption.Get());
    EXPECT_TRUE(dialog->RecurseFolders->Checked.Get());

    // Execute's reset argument runs it before the dialog shows.
    Pick(dialog->Action, 3);
    Use(
        "C:\\Data", [](TAddDialog1& d) { EXPECT_EQ(0, d.Action->ItemIndex.Get()); }, true);
    EXPECT_EQ(" a -m4 -r ", switches.str());
}

// ---- the password ---------------------------------------------------------------------------------

TEST_F(AddDialogTest, HideMasksThePasswordAndTheBoxEnablesIt)
{
    Use("C:\\Data", [](TAddDialog1& d) {
        d.PageControl1->ActivePage = d.TabSheet2;
        EXPECT_FALSE(d.Password->Enabled.Get());
        Click(d.PasswordCheckBox);
        EXPECT_TRUE(d.Password->Enabled.Get());
        Type(d.Password, "secret99");
        auto* edit = qobject_cast<QLineEdit*>(d.Password->Widget());
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(QLineEdit::Password, edit->echoMode());
        EXPECT_EQ('#', d.Password->PasswordChar.Get());
        Click(d.CheckBox1);
        EXPECT_EQ('\0', d.Password->PasswordChar.Get());
        EXPECT_EQ(QLineEdit::Normal, edit->echoMode());
        Click(d.CheckBox1);
        EXPECT_EQ('#', d.Password->PasswordChar.Get());
        Click(d.PasswordCheckBox);
        EXPECT_FALSE(d.Password->Enabled.Get());
        Click(d.Button2);
    });
}

TEST_F(AddDialogTest, EnterChecksThePasswordAndNoOtherKeyDoes)
{
    struct Case {
        const char* typed;
        const char* box; // nullptr: accepted
    };
    const Case cases[] = {
        {"has blank", "A password can't contain spaces !"},
        {"a very long one with blanks", "A password can't contain spaces !"},
        {"short", "A password must be at least 8 characters long !"},
        {"?", "A password must be at least 8 characters long !"},
        {"", "A password must be at least 8 characters long !"},
        {"secret99", nullptr},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
         "A password must be at least 8 characters long !"}, // 4 in 8 bytes
    };
    Use("C:\\Data", [&](TAddDialog1& d) {
        d.PageControl1->ActivePage = d.TabSheet2;
        Tick(d.PasswordCheckBox);
        for (const Case& c : cases) {
            d.Password->Text = c.typed;
            qobject_cast<QLineEdit*>(d.Password->Widget())->end(false);
            Key(d.Password, Qt::Key_A); // another key: no check
            EXPECT_EQ(std::string(c.typed) + "a", d.Password->Text.Get().str()) << c.typed;
            d.Password->Text = c.typed;
            if (c.box)
                ExpectError(c.box);
            Key(d.Password, Qt::Key_Return);
            EXPECT_EQ(0, script->Pending()) << c.typed;
            EXPECT_EQ(c.box ? std::string() : std::string(c.typed), d.Password->Text.Get().str()) << c.typed;
            EXPECT_TRUE(d.Visible.Get()) << "Enter does not close the dialog";
        }
        Click(d.Button2);
    });
}

TEST_F(AddDialogTest, APasswordThatBreaksTheRuleKeepsTheDialogOpen)
{
    struct Case {
        const char* password;
        const char* box;
    };
    const Case cases[] = {
        {"mysecret pw", "A password can't contain spaces !"},
        {"mysecret\tpw", "A password can't contain tabs, double quotes or control characters !"},
        {"mysecret\"pw", "A password can't contain tabs, double quotes or control characters !"},
        {"short", "A password must be at least 8 characters long !"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Use(
            "C:\\Data",
            [&](TAddDialog1& d) {
                Select({"a.txt"});
                Tick(d.PasswordCheckBox);
                d.Password->Text = c.password;
                Click(d.AddBtn);
            },
            false,
            [&] {
                ExpectError(c.box);
                script->ExpectModal("Add dialog", [&](TCustomForm&) {
                    EXPECT_TRUE(dialog->Visible.Get()) << "still open";
                    EXPECT_EQ(AnsiString(), dialog->Password->Text.Get()) << "emptied";
                    Click(dialog->Button2);
                });
            }))
            << c.password;
        EXPECT_EQ(std::string::npos, switches.str().find("-g")) << c.password;
    }
    // The rule's good passwords go through; a ticked box with an empty edit passes no password.
    for (const char* password : {"secret99", "?", ""}) {
        EXPECT_FALSE(Use("C:\\Data", [&](TAddDialog1& d) {
            Select({"a.txt"});
            Tick(d.PasswordCheckBox);
            d.Password->Text = password;
        })) << password;
        EXPECT_EQ(*password ? " a -m4 -g" + std::string(password) + " " : std::string(" a -m4 "),
                  switches.str());
    }
}

TEST_F(AddDialogTest, HidingTheContentsWithoutAPasswordIsRefused)
{
    const std::string box = "Hide archive contents needs a password: tick Password: and type one !";
    // Unticked password, or ticked with nothing typed: refused, the dialog stays open.
    for (bool ticked : {false, true}) {
        EXPECT_TRUE(Use(
            "C:\\Data",
            [&](TAddDialog1& d) {
                Tick(d.HidearchiveContentsCheckBox);
                Tick(d.PasswordCheckBox, ticked);
                d.Password->Text = "";
                Click(d.AddBtn);
            },
            false,
            [&] {
                ExpectError(box);
                script->ExpectModal("Add dialog", [&](TCustomForm&) {
                    EXPECT_TRUE(dialog->Visible.Get());
                    Click(dialog->Button2);
                });
            }));
    }
    EXPECT_FALSE(Use("C:\\Data", [](TAddDialog1& d) {
        Tick(d.PasswordCheckBox);
        d.Password->Text = "secret99";
    }));
    EXPECT_EQ(" a -m4 -gsecret99 -jx ", switches.str());
}

// ---- the browser's buttons ------------------------------------------------------------------------

TEST_F(AddDialogTest, TheViewButtonsSetTheBrowsersStyle)
{
    Use("C:\\Data", [](TAddDialog1& d) {
        struct Case {
            TSpeedButton* button;
            TViewStyle style;
        };
        for (const Case c : {Case{d.SpeedButton1, vsIcon}, Case{d.SpeedButton2, vsSmallIcon},
                             Case{d.SpeedButton4, vsReport}, Case{d.SpeedButton3, vsList}}) {
            QTest::mouseClick(c.button->Widget(), Qt::LeftButton);
            EXPECT_EQ(c.style, d.FilesListView1->ViewStyle.Get());
            EXPECT_TRUE(c.button->Down.Get());
        }
        Click(d.Button2);
    });
}

TEST_F(AddDialogTest, TheUpButtonWalksUpToTheDrivesAndNoFurther)
{
    Use("C:\\Data\\Sub", [&](TAddDialog1& d) {
        QWidget* up = d.SpeedButton5->Widget();
        QTest::mousePress(up, Qt::RightButton);
        QTest::mouseRelease(up, Qt::RightButton);
        EXPECT_EQ(AnsiString("C:\\Data\\Sub"), d.FilesListView1->CurrentDir) << "the left button only";
        for (const char* expected : {"C:\\Data", "C:\\", "My Computer"}) {
            QTest::mousePress(up, Qt::LeftButton);
            QTest::mouseRelease(up, Qt::LeftButton);
            EXPECT_EQ(AnsiString(expected), d.FilesListView1->CurrentDir);
        }
        ExpectError("You cannot go a level higher !");
        QTest::mousePress(up, Qt::LeftButton);
        QTest::mouseRelease(up, Qt::LeftButton);
        EXPECT_EQ(0, script->Pending());
        EXPECT_EQ(AnsiString("My Computer"), d.FilesListView1->CurrentDir);
        Click(d.Button2);
    });
}

// ---- the small handlers ---------------------------------------------------------------------------

TEST_F(AddDialogTest, EachBoxEnablesItsValueAndActionNamesTheButton)
{
    Use("C:\\Data", [this](TAddDialog1& d) {
        struct Case {
            TCheckBox* box;
            std::vector<TControl*> values;
        };
        const Case cases[] = {
            {d.WilcardCheckBox, {d.WilcardBox}},     {d.SpandiskBox, {d.Spandisksize, d.Label4}},
            {d.Archivebits, {d.ArchivebitsBox}},     {d.Timestamp, {d.TimestampBox}},
            {d.FreshenCheckBox, {d.FreshenOptions}}, {d.UpdateCheckBox, {d.UpdateBox}},
            {d.PasswordCheckBox, {d.Password}},      {d.ExcludeCheckBox, {d.Exclude}},
            {d.WorkdirCheckBox, {d.Workdir}},
        };
        for (const Case& c : cases) {
            for (bool ticked : {true, false}) {
                Click(c.box);
                for (TControl* value : c.values)
                    EXPECT_EQ(ticked, value->Enabled.Get()) << c.box->Caption.Get().str();
            }
        }
        // A pick names the Add button; a typed text leaves it as it was.
        d.PageControl1->ActivePage = d.TabSheet1;
        const char* names[] = {"Freshen", "Move", "Update", "Add"};
        for (int i : {1, 2, 3, 0}) {
            Pick(d.Action, i);
            EXPECT_EQ(AnsiString(names[i == 0 ? 3 : i - 1]), d.AddBtn->Caption.Get());
        }
        Pick(d.Action, 2);
        Type(d.Action, "Mo");
        EXPECT_EQ(-1, d.Action->ItemIndex.Get());
        EXPECT_EQ(AnsiString("Move"), d.AddBtn->Caption.Get());
        ExpectError("Contact author, this can't happen"); // the typed action, when the dialog closes
        Click(d.Button2);
    });
}

} // namespace
