// Adding through the add dialog: the argument line and list file the archiver gets (read byte for
// byte by the recording fakejar32) in every form the dialog road writes, the working folder, the
// password and the folder taken back, the refusals and what they leave as it was, job files that
// cannot be written, failed jobs and listings, the busy guard and the controls that reach the
// command; and with the real jar32, files and a folder picked in the browser and listed, and each
// mended way of losing an archive with Move.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/AddDialog1_unit.h"
#include "filelist/listviewcomp.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/archive/commands_fixture.h"
#include "tests/dialogs/dialog_input.h"

namespace {

namespace fs = std::filesystem;
using commandstest::FatalQuestion;
using commandstest::Quoted;
using dialoginput::Click;
using dialoginput::Tick;
using kvtest::FakeJar32;
using kvtest::ReadText;
using kvtest::WriteText;
using listingtest::Linux;
using listingtest::Row;
using listingtest::Win;

const char* const NoFolder =
    "There is a problem getting the right directory, please try this operation again";

class AddCommandTest : public commandstest::JobCommandTest {
protected:
    void SetUp() override
    {
        JobCommandTest::SetUp();
        AddDialog1 = new TAddDialog1(Application);
        data = work / "my data";
        fs::create_directories(data / "Sub");
        for (const char* name : {"a.txt", "b.bak", "c.tmp", "Sub/d.txt"})
            WriteText(data / name, std::string(name) + "\n");
        // The dialog opens in the configured add folder.
        main->AddFolderMode = 2;
        main->AddFolder = Win(data).c_str();
    }
    void TearDown() override
    {
        JobCommandTest::TearDown();
        delete AddDialog1;
        AddDialog1 = nullptr;
    }

    // The add dialog shown: these rows selected, then choose, then Add pressed unless choose
    // closed it or left it to a later script.
    void ExpectAdd(const std::vector<std::string>& selected,
                   std::function<void(TAddDialog1&)> choose = nullptr)
    {
        script->ExpectModal("Add dialog", [selected, choose](TCustomForm&) {
            TListItems* rows = AddDialog1->FilesListView1->Items;
            for (const std::string& caption : selected) {
                bool found = false;
                for (int i = 0; i < rows->Count; ++i)
                    if ((*rows)[i]->Caption.Get().str() == caption) {
                        (*rows)[i]->Selected = true;
                        found = true;
                    }
                EXPECT_TRUE(found) << "no row " << caption;
            }
            if (choose)
                choose(*AddDialog1);
            if (AddDialog1->Visible && AddDialog1->ModalResult == mrNone)
                Click(AddDialog1->AddBtn);
        });
    }
    // Replaces {data}, {archive} and {list} in a pattern.
    std::string Fill(std::string text) const
    {
        const std::map<std::string, std::string> values = {
            {"{data}", Win(data)}, {"{archive}", archive}, {"{list}", ListFile()}};
        for (const auto& [key, value] : values)
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        return text;
    }
    std::string DataCwd() const { return fs::canonical(data).string(); }
    // Once the window is active again after the dialog: whether the command gave the list the
    // focus that the window hands on when it is activated.
    bool ListFocused() const
    {
        // Without a window manager (offscreen) nothing activates the window again: do it as one would.
        main->Widget()->activateWindow();
        QCoreApplication::processEvents();
        return main->ListView->Focused();
    }
    // Shows the main window with the archive's items enabled, as after an open.
    void ShowWindow()
    {
        main->SetButtonsTo(true);
        main->FirstActivate = false; // the first activation's own work is tested elsewhere
        main->Visible = true;
        QCoreApplication::processEvents();
    }

    fs::path data;
};

// ---- argument lines and list files ------------------------------------------------------------

struct AddLine {
    const char* name;
    bool showConsole;
    const char* password; // the window's before the add
    std::vector<std::string> selected;
    std::function<void(TAddDialog1&)> choose;
    const char* args; // with {data}, {archive} and {list}
    const char* list;
    bool inData;               // the job runs in the dialog's folder, else in the temporary folder
    const char* passwordAfter; // the window's after the add
};

class AddLines : public AddCommandTest, public ::testing::WithParamInterface<AddLine> {};

TEST_P(AddLines, TheArgumentFileAndTheListFileHoldTheDialogsChoice)
{
    const AddLine& c = GetParam();
    FakeJar32& jar = Fake(0, "jar32 said this\n");
    main->ShowConsole = c.showConsole;
    main->Password = c.password;
    main->LastAddFolder = "C:\\before";
    ExpectAdd(c.selected, c.choose);
    EXPECT_TRUE(main->AddFiles(main->CurrentArchive, false));
    const FakeJar32::Run run = jar.Only();
    EXPECT_EQ(Fill(c.args), run.args.value_or("<none>"));
    EXPECT_EQ(Fill(c.list), run.list.value_or("<none>"));
    EXPECT_EQ(JobArgv(), run.argv);
    EXPECT_EQ(c.inData ? DataCwd() : TempCwd(), run.cwd);
    EXPECT_EQ(AnsiString(c.passwordAfter), main->Password);
    EXPECT_EQ(Win(data), main->LastAddFolder.str());
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile))) << "the password does not outlive the job";
    EXPECT_EQ(c.showConsole ? "" : "jar32 said this\n", ReadText(Linux(main->OutputFile)));
    EXPECT_TRUE(ReadText(Linux(main->BatchFile)).empty()) << "a direct run writes no batch file";
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get()) << "the busy look has ended";
    EXPECT_EQ(1u, jar.Runs().size()) << "AddFiles lists nothing itself";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AddLines,
    ::testing::Values(
        AddLine{"Shown",
                true,
                "",
                {"a.txt"},
                nullptr,
                " a -m4 \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                ""},
        AddLine{"HiddenAddsY",
                false,
                "",
                {"a.txt", "Sub"},
                nullptr,
                " a -m4  -y \"{archive}\" @{list}",
                " \"{data}\\Sub\\*\" \"{data}\\a.txt\"",
                false,
                ""},
        AddLine{"ThePasswordPresetTravels",
                false,
                "secret99",
                {"a.txt"},
                nullptr,
                " a -m4 -gsecret99  -y \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                "secret99"},
        AddLine{"APasswordChangedInTheDialogIsTakenBack",
                true,
                "secret99",
                {"a.txt"},
                [](TAddDialog1& d) { d.Password->Text = "another99"; },
                " a -m4 -ganother99 \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                "another99"},
        AddLine{"AnAskedForPasswordTravelsAsIs",
                true,
                "?",
                {"a.txt"},
                nullptr,
                " a -m4 -g? \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                "?"},
        AddLine{"UntickedThePasswordStaysAndIsNotSent",
                true,
                "secret99",
                {"a.txt"},
                [](TAddDialog1& d) { Tick(d.PasswordCheckBox, false); },
                " a -m4 \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                "secret99"},
        AddLine{"EmptiedThePasswordIsForgotten",
                true,
                "secret99",
                {"a.txt"},
                [](TAddDialog1& d) { d.Password->Text = ""; },
                " a -m4 \"{archive}\" @{list}",
                " \"{data}\\a.txt\"",
                false,
                ""},
        AddLine{"BareNamesRunInTheDialogsFolder",
                true,
                "",
                {"a.txt", "Sub"},
                [](TAddDialog1& d) { Tick(d.FolderNamesCheckBox, false); },
                " a -m4 \"{archive}\" @{list}",
                " \"Sub\\*\" \"a.txt\"",
                true,
                ""},
        AddLine{"AWildcardRunsInTheDialogsFolderEvenWithFolderNames",
                true,
                "",
                {"a.txt"},
                [](TAddDialog1& d) {
                    Tick(d.WilcardCheckBox);
                    d.WilcardBox->Text = "*.txt";
                },
                " a -m4 \"{archive}\" @{list}",
                " \"*.txt\" ",
                true,
                ""},
        AddLine{"MoveRecursingAndExcludingWithABlank",
                false,
                "",
                {"Sub"},
                [](TAddDialog1& d) {
                    d.Action->ItemIndex = 2;
                    Tick(d.RecurseFolders);
                    Tick(d.ExcludeCheckBox);
                    d.Exclude->Text = "*.bak *.tmp";
                },
                " m -m4 -r -x\"*.bak *.tmp\"  -y \"{archive}\" @{list}",
                " \"{data}\\Sub\\*\"",
                false,
                ""},
        AddLine{"NothingSelected", true, "", {}, nullptr, " a -m4 \"{archive}\" @{list}", "", false, ""}),
    [](const ::testing::TestParamInfo<AddLine>& info) { return std::string(info.param.name); });

TEST_F(AddCommandTest, BatchModeRunsTheCommandLineFromTheBatchFile)
{
    FakeJar32& jar = Fake();
    main->RunDirect = false;
    ExpectAdd({"a.txt"});
    EXPECT_TRUE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_EQ(main->Jar32CommandLine().str(), ReadText(Linux(main->BatchFile)));
    const FakeJar32::Run run = jar.Only();
    EXPECT_EQ(JobArgv(), run.argv);
    EXPECT_EQ(" \"" + Win(data) + "\\a.txt\"", run.list.value_or("<none>"));
}

TEST_F(AddCommandTest, TheDialogOpensOnTheDefaultAddFolderWithThePasswordPreset)
{
    Fake();
    struct Case {
        const char* password;
        bool ticked;
    };
    for (const Case c : {Case{"secret99", true}, Case{"", false}, Case{"?", true}}) {
        main->Password = c.password;
        script->ExpectModal("Add dialog", [&](TCustomForm&) {
            EXPECT_EQ(AnsiString(c.password), AddDialog1->Password->Text.Get());
            EXPECT_EQ(c.ticked, AddDialog1->PasswordCheckBox->Checked.Get());
            EXPECT_EQ(c.ticked, AddDialog1->Password->Enabled.Get()) << "its click handler ran";
            EXPECT_EQ(Win(data), AddDialog1->FilesListView1->CurrentDir.str());
            Click(AddDialog1->Button2);
        });
        EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    }
    // The configured folder gone: the process's current folder, as the default folders fall back.
    fs::remove_all(data);
    fs::current_path(work);
    script->ExpectModal("Add dialog", [&](TCustomForm&) {
        EXPECT_EQ(Win(work), AddDialog1->FilesListView1->CurrentDir.str());
        Click(AddDialog1->Button2);
    });
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
}

// ---- refusals: nothing written, nothing run, nothing remembered --------------------------------

TEST_F(AddCommandTest, ACancelledDialogWritesNothingAndRemembersNothing)
{
    FakeJar32& jar = Fake();
    main->Password = "secret99";
    main->LastAddFolder = "C:\\before";
    ExpectAdd({"a.txt"}, [](TAddDialog1& d) {
        d.Password->Text = "another99";
        Click(d.Button2);
    });
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    // A box that cannot be built: the add is abandoned as after a cancel.
    ExpectAdd({"a.txt"}, [](TAddDialog1& d) {
        d.Password->Text = "another99";
        d.Action->Text = "Zip";
    });
    ExpectBox(mtError, "Contact author, this can't happen");
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_EQ(AnsiString("secret99"), main->Password);
    EXPECT_EQ(AnsiString("C:\\before"), main->LastAddFolder);
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
    EXPECT_TRUE(ReadText(Linux(main->ListFile)).empty());
    EXPECT_FALSE(main->IsRunning());
}

TEST_F(AddCommandTest, TheDrivesOrNoFolderInTheBrowserAreRefusedBeforeAnythingIsRemembered)
{
    FakeJar32& jar = Fake();
    main->Password = "secret99";
    main->LastAddFolder = "C:\\before";
    // Up to the drives, with the folder names either way: neither names nor a folder come from it.
    for (bool folderNames : {true, false}) {
        ExpectAdd({}, [folderNames](TAddDialog1& d) {
            Tick(d.FolderNamesCheckBox, folderNames);
            d.Password->Text = "another99";
            d.FilesListView1->CurrentDir = "C:\\"; // a drive root, one level below the drives
            QTest::mousePress(d.SpeedButton5->Widget(), Qt::LeftButton);
            QTest::mouseRelease(d.SpeedButton5->Widget(), Qt::LeftButton);
            ASSERT_TRUE(d.FilesListView1->DriveMode.Get());
            (*d.FilesListView1->Items)[0]->Selected = true;
        });
        ExpectBox(mtError, NoFolder);
        EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
        EXPECT_EQ(AnsiString("My Computer"), AddDialog1->CurrentFolder);
    }
    // A browser that lost its folder.
    ExpectAdd({"a.txt"}, [](TAddDialog1& d) { d.FilesListView1->CurrentDir = ""; });
    ExpectBox(mtError, NoFolder);
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_EQ(AnsiString("secret99"), main->Password);
    EXPECT_EQ(AnsiString("C:\\before"), main->LastAddFolder) << "\"My Computer\" is never remembered";
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ListFile)).empty());
}

TEST_F(AddCommandTest, AnInvalidPasswordNeverReachesAnArgumentLine)
{
    FakeJar32& jar = Fake();
    // A password the prompt let through when its box was cancelled: preset, ticked, refused by the
    // dialog; unticked, refused by the command, since it would travel with the next command.
    main->Password = "bad pw 1";
    ExpectAdd({"a.txt"});
    ExpectBox(mtError, "A password can't contain spaces !");
    script->ExpectModal("Add dialog", [](TCustomForm&) {
        EXPECT_EQ(AnsiString(), AddDialog1->Password->Text.Get());
        AddDialog1->Password->Text = "tab\there";
        Click(AddDialog1->AddBtn);
    });
    ExpectBox(mtError, "A password can't contain tabs, double quotes or control characters !");
    script->ExpectModal("Add dialog", [](TCustomForm&) { Click(AddDialog1->Button2); });
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_EQ(AnsiString("bad pw 1"), main->Password);

    ExpectAdd({"a.txt"}, [](TAddDialog1& d) { Tick(d.PasswordCheckBox, false); });
    ExpectBox(mtError, "Password not valid !");
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
}

TEST_F(AddCommandTest, TheDropRoadWithNothingDroppedRunsNothing)
{
    FakeJar32& jar = Fake(); // the drop road's own tests are in the drop tests
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, true));
    EXPECT_TRUE(jar.Runs().empty());
}

// ---- job files and failed jobs ------------------------------------------------------------------

TEST_F(AddCommandTest, AJobFileThatCannotBeWrittenEndsTheCommand)
{
    FakeJar32& jar = Fake();
    const AnsiString good = main->ArgsFile;
    const AnsiString missing = "C:\\missing\\job.txt";

    // The list file first: nothing else is written.
    main->ListFile = missing;
    main->LastAddFolder = "C:\\before";
    ExpectAdd({"a.txt"});
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
    EXPECT_EQ(Win(data), main->LastAddFolder.str()) << "remembered before anything was written";
    main->ListFile = good + ".list";

    // The argument file: the list file stays as written.
    main->ArgsFile = missing;
    ExpectAdd({"a.txt"});
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_EQ(" \"" + Win(data) + "\\a.txt\"", ReadText(Linux(main->ListFile)));
    main->ArgsFile = good;

    // The batch file: the argument file, which holds the password, goes at once.
    main->RunDirect = false;
    main->BatchFile = missing;
    main->Password = "secret99";
    ExpectAdd({"a.txt"});
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->AddFiles(main->CurrentArchive, false));
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile)));

    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(AddCommandTest, AfterASuccessTheArchiveIsListedAgainAndTheListFocused)
{
    FakeJar32& jar = Fake();
    jar.AnswerRun(2, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    ShowWindow();
    AddRow("earlier.txt");
    main->SpeedBar1->SetFocus();
    ExpectAdd({"a.txt"});
    main->AddBtnClick(nullptr);
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size()) << "the add and the listing after it";
    EXPECT_EQ(" l " + Quoted(archive), runs[1].args.value_or("<none>"));
    EXPECT_EQ((std::vector<Row>{{"notes.txt", "6", "a---", "2001-05-17 13:45:10", "\\"}}), Rows());
    EXPECT_EQ(archive, main->CurrentArchive.str());
    EXPECT_TRUE(ListFocused());
}

TEST_F(AddCommandTest, AListingThatFailsAfterTheAddClosesTheArchive)
{
    FakeJar32& jar = Fake();
    jar.AnswerRun(2, "", 6);
    ShowWindow();
    main->SpeedBar1->SetFocus();
    ExpectAdd({"a.txt"});
    ExpectBox(mtError, "cannot open archive");
    main->AddBtnClick(nullptr);
    EXPECT_EQ(2u, jar.Runs().size());
    EXPECT_EQ(AnsiString(), main->CurrentArchive);
    EXPECT_FALSE(main->AddBtn->Enabled);
    EXPECT_TRUE(ListFocused());
}

TEST_F(AddCommandTest, AFailedAddListsNothingAndKeepsTheRows)
{
    FakeJar32& jar = Fake(2);
    ShowWindow();
    AddRow("earlier.txt");
    const std::vector<Row> before = Rows();
    main->SpeedBar1->SetFocus();
    ExpectAdd({"a.txt"});
    ExpectBox(mtError, FatalQuestion, mrNo);
    main->AddBtnClick(nullptr);
    EXPECT_EQ(1u, jar.Runs().size()) << "no listing after the failed add";
    EXPECT_EQ(before, Rows());
    EXPECT_EQ(archive, main->CurrentArchive.str());
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_TRUE(ListFocused());

    // A cancelled dialog also gives the list the focus.
    main->SpeedBar1->SetFocus();
    ASSERT_FALSE(ListFocused());
    main->SpeedBar1->SetFocus();
    ExpectAdd({}, [](TAddDialog1& d) { Click(d.Button2); });
    main->AddBtnClick(nullptr);
    EXPECT_TRUE(ListFocused());
}

// ---- the busy guard and what reaches the command -----------------------------------------------

TEST_F(AddCommandTest, TheButtonTheMenuItemsAndCtrlAShowTheDialogExceptDuringAJob)
{
    FakeJar32& jar = Fake();
    ShowWindow();
    auto key = [this] {
        // Without a window manager (offscreen) nothing activates the window again after a dialog.
        main->Widget()->activateWindow();
        QCoreApplication::processEvents();
        main->ListView->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // where a real key goes
    };
    struct Reach {
        const char* name;
        std::function<void()> press;
    };
    const Reach reaches[] = {
        {"Add button", [this] { QTest::mouseClick(main->AddBtn->Button(), Qt::LeftButton); }},
        {"&Add...", [this] { main->Add1->Click(); }},
        {"Add Files", [this] { main->Addfiles1->Click(); }},
        {"Ctrl+A", key},
    };
    for (const Reach& r : reaches) {
        ExpectAdd({}, [](TAddDialog1& d) { Click(d.Button2); });
        r.press();
        EXPECT_EQ(0, script->Pending()) << r.name;
    }
    main->Running = true;
    for (const Reach& r : reaches)
        r.press();
    main->Running = false;
    EXPECT_TRUE(jar.Runs().empty());
}

// ---- with the real jar32 --------------------------------------------------------------------------

class AddWithJar32 : public AddCommandTest {
protected:
    void SetUp() override
    {
        AddCommandTest::SetUp();
        archive = MakeArchive("t.j", {{"old.txt", "old\n"}});
        ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
        ASSERT_EQ(1u, Rows().size());
    }
    // Each member as folder and name ("\old.txt", "Sub\d.txt").
    std::vector<std::string> Members() const
    {
        std::vector<std::string> names;
        for (const Row& r : Rows())
            names.push_back((r.folder == "\\" ? "\\" : r.folder) + r.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the temporary folder holds besides the job files.
    std::vector<std::string> StrayInTemp() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Linux(main->TempFolder)))
            if (e.path().filename().string().rfind("kvr", 0) != 0)
                names.push_back(e.path().filename().string());
        return names;
    }
    // The archive is still where it was, whole, and the temporary folder holds nothing but the
    // job files and what was there before.
    void ExpectArchiveInPlace(const std::string& switches = "", const std::vector<std::string>& there = {})
    {
        EXPECT_TRUE(fs::is_regular_file(Linux(main->CurrentArchive)));
        EXPECT_TRUE(Jar32("t -y " + switches + " \"" + main->CurrentArchive.str() + "\"", work))
            << "the archive tests whole";
        EXPECT_EQ(there, StrayInTemp());
    }
};

TEST_F(AddWithJar32, TwoFilesAndAFolderPickedWithRecursionAreListed)
{
    ExpectAdd({"a.txt", "Sub", "c.tmp"}, [](TAddDialog1& d) { Tick(d.RecurseFolders); });
    main->AddBtnClick(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Sub\\d.txt", "\\a.txt", "\\c.tmp", "\\old.txt"}), Members());
    EXPECT_EQ(" 4", Panels()[0]);
    EXPECT_TRUE(fs::exists(data / "a.txt")) << "added, not moved";
    ExpectArchiveInPlace();
}

TEST_F(AddWithJar32, EverySwitchTheDialogBuildsIsOneJar32Takes)
{
    main->SetCurrentFile(Win(work / "my archives" / "every switch.j").c_str());
    main->SetButtonsTo(true);
    main->ListView->Items->Clear();
    fs::create_directories(work / "my work");
    const std::string workdir = Win(work / "my work");
    ExpectAdd({"a.txt", "b.bak", "Sub"}, [&](TAddDialog1& d) {
        d.Action->ItemIndex = 3;
        d.Compression->ItemIndex = 3;
        Tick(d.SpandiskBox);
        d.Spandisksize->ItemIndex = 4;
        for (TCheckBox* box : {d.RecurseFolders, d.Archivebits, d.Timestamp, d.FreshenCheckBox,
                               d.UpdateCheckBox, d.PasswordCheckBox, d.ExcludeCheckBox, d.WorkdirCheckBox,
                               d.Onlynewfiles, d.Queryeachfile, d.AssumeYesCheckBox, d.StorefullpathCheckBox,
                               d.LockarchiveCheckBox, d.HidearchiveContentsCheckBox})
            Tick(box);
        d.ArchivebitsBox->ItemIndex = 1;
        d.TimestampBox->ItemIndex = 1;
        d.FreshenOptions->ItemIndex = 1;
        d.UpdateBox->ItemIndex = 1;
        d.Password->Text = "secret99";
        d.Exclude->Text = "*.bak";
        d.Workdir->Text = workdir.c_str();
    });
    main->AddBtnClick(nullptr);
    EXPECT_EQ(AnsiString("secret99"), main->Password);
    // Full paths stored (without the drive), the exclusion left out, the contents hidden.
    std::vector<std::string> expected;
    const std::string stored = Win(data).substr(3) + "\\";
    expected.push_back(stored + "Sub\\d.txt");
    expected.push_back(stored + "a.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Members());
    EXPECT_NE(std::string::npos, Title().find("(PROTECTED, HIDDEN)")) << Title();
    EXPECT_TRUE(fs::is_empty(work / "my work")) << "the work folder is left clean";
    ExpectArchiveInPlace("-gsecret99");
}

TEST_F(AddWithJar32, APasswordWithABlankNeverMovesTheArchive)
{
    // A new archive, made by this add with the password.
    main->SetCurrentFile(Win(work / "my archives" / "new one.j").c_str());
    main->SetButtonsTo(true);
    main->ListView->Items->Clear();
    ExpectAdd({"a.txt"}, [](TAddDialog1& d) {
        d.Action->ItemIndex = 2;
        Tick(d.PasswordCheckBox);
        d.Password->Text = "mysecret pw";
    });
    ExpectBox(mtError, "A password can't contain spaces !");
    script->ExpectModal("Add dialog", [](TCustomForm&) {
        AddDialog1->Password->Text = "mysecretpw";
        Click(AddDialog1->AddBtn);
    });
    main->AddBtnClick(nullptr);
    EXPECT_EQ(AnsiString("mysecretpw"), main->Password);
    EXPECT_EQ((std::vector<std::string>{"\\a.txt"}), Members());
    EXPECT_NE(std::string::npos, Title().find("(PROTECTED)"));
    EXPECT_FALSE(fs::exists(data / "a.txt")) << "moved into the archive";
    ExpectArchiveInPlace("-gmysecretpw");
    EXPECT_TRUE(fs::is_regular_file(Linux(archive.c_str()))) << "the first archive is where it was";
}

TEST_F(AddWithJar32, AnExclusionWithABlankNeverMovesTheArchive)
{
    main->ShowConsole = false;
    ExpectAdd({"a.txt", "b.bak"}, [](TAddDialog1& d) {
        d.Action->ItemIndex = 2;
        Tick(d.ExcludeCheckBox);
        d.Exclude->Text = "*.bak *.tmp"; // one wildcard, blank and all: it matches neither
    });
    main->AddBtnClick(nullptr);
    EXPECT_EQ((std::vector<std::string>{"\\a.txt", "\\b.bak", "\\old.txt"}), Members());
    EXPECT_FALSE(fs::exists(data / "b.bak"));
    EXPECT_TRUE(fs::exists(data / "c.tmp"));
    ExpectArchiveInPlace();

    // A single wildcard leaves out what it matches.
    ExpectAdd({"c.tmp", "Sub"}, [](TAddDialog1& d) {
        Tick(d.RecurseFolders);
        d.Exclude->Text = "*.tmp";
    });
    main->AddBtnClick(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Sub\\d.txt", "\\a.txt", "\\b.bak", "\\old.txt"}), Members());
    EXPECT_TRUE(fs::exists(data / "c.tmp")) << "excluded, so not moved";
    ExpectArchiveInPlace();
}

TEST_F(AddWithJar32, AWildcardMovesFromTheDialogsFolderOnly)
{
    WriteText(Linux(main->TempFolder + "someone's.txt"), "not to be moved");
    ExpectAdd({}, [](TAddDialog1& d) {
        d.Action->ItemIndex = 2;
        Tick(d.WilcardCheckBox);
        d.WilcardBox->Text = "*.*";
    });
    main->AddBtnClick(nullptr);
    EXPECT_EQ((std::vector<std::string>{"\\a.txt", "\\b.bak", "\\c.tmp", "\\old.txt"}), Members());
    EXPECT_FALSE(fs::exists(data / "a.txt"));
    EXPECT_TRUE(fs::exists(data / "Sub" / "d.txt")) << "no recursion asked";
    EXPECT_EQ("not to be moved", ReadText(Linux(main->TempFolder + "someone's.txt")));
    ExpectArchiveInPlace("", {"someone's.txt"});
}

TEST_F(AddWithJar32, HiddenContentsWithoutAPasswordAndTheDrivesAreRefused)
{
    const std::vector<std::string> before = Members();
    main->LastAddFolder = "C:\\before";
    ExpectAdd({"a.txt"}, [](TAddDialog1& d) {
        d.Action->ItemIndex = 2;
        Tick(d.HidearchiveContentsCheckBox);
        Tick(d.PasswordCheckBox, false);
    });
    ExpectBox(mtError, "Hide archive contents needs a password: tick Password: and type one !");
    script->ExpectModal("Add dialog", [](TCustomForm&) {
        Tick(AddDialog1->HidearchiveContentsCheckBox, false);
        // Up to the drives, a drive row selected.
        AddDialog1->FilesListView1->CurrentDir = "C:\\";
        QTest::mousePress(AddDialog1->SpeedButton5->Widget(), Qt::LeftButton);
        QTest::mouseRelease(AddDialog1->SpeedButton5->Widget(), Qt::LeftButton);
        (*AddDialog1->FilesListView1->Items)[0]->Selected = true;
        Click(AddDialog1->AddBtn);
    });
    ExpectBox(mtError, NoFolder);
    main->AddBtnClick(nullptr);
    EXPECT_EQ(before, Members());
    EXPECT_TRUE(fs::exists(data / "a.txt"));
    EXPECT_EQ(AnsiString("C:\\before"), main->LastAddFolder);
    ExpectArchiveInPlace();
}

} // namespace
