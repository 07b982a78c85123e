// Extract, delete, test and view: the argument line and list file each command hands the archiver
// (read byte for byte by the recording fakejar32), the run modes and consoles, the refusals, job
// files that cannot be written, failed jobs, and with the real jar32 what lands on disk, the list
// after a delete and the file the desktop is asked to open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/archive/commands_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::FakeJar32;
using kvtest::ReadText;
using kvtest::WriteText;
using listingtest::Linux;
using listingtest::Row;
using listingtest::Win;

using commandstest::FatalQuestion;
using commandstest::Quoted;

class CommandsTest : public commandstest::JobCommandTest {
protected:
    void SetUp() override
    {
        JobCommandTest::SetUp();
        ExtractDialog = new TExtractDialog(Application);
        DeleteDialog = new TDeleteDialog(Application);
        destination = Win(work / "out dir");
    }
    void TearDown() override
    {
        delete ExtractDialog;
        ExtractDialog = nullptr;
        delete DeleteDialog;
        DeleteDialog = nullptr;
        JobCommandTest::TearDown();
    }

    // The rows a listing would give, none selected.
    void FourRows()
    {
        AddRow("b.txt", "\\");
        AddRow("a b.txt", "docs\\");
        AddRow("c.txt", "\\");
        AddRow("d.txt", "docs\\sub\\");
    }
    void Select(std::initializer_list<int> rows)
    {
        for (int i : rows)
            (*main->ListView->Items)[i]->Selected = true;
    }

    // The extract dialog, confirmed after choose has set it up; the destination edit holds
    // `destination` unless choose changes it.
    void ExpectExtract(std::function<void(TExtractDialog&)> choose = nullptr)
    {
        script->ExpectModal("Extract dialog", [this, choose](TCustomForm&) {
            ExtractDialog->FileBox->Text = destination.c_str();
            if (choose)
                choose(*ExtractDialog);
            ExtractDialog->OKBtn->Click();
        });
    }
    void ExpectDelete(std::function<void(TDeleteDialog&)> choose = nullptr)
    {
        script->ExpectModal("Delete what ?", [choose](TCustomForm&) {
            if (choose)
                choose(*DeleteDialog);
            DeleteDialog->OKBtn->Click();
        });
    }
    // The view folders left in the temporary folder.
    std::vector<fs::path> ViewFolders() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(Linux(main->TempFolder)))
            if (entry.path().filename().string().rfind("kvview-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }

    std::string destination;
};

// ---- argument lines -------------------------------------------------------------------------------

struct ExtractLine {
    const char* name;
    bool showConsole;
    const char* password;
    bool folderNames;
    bool overwrite;
    const char* command; // the line up to the archive's quoted name
    const char* last;    // after the quoted destination
};

class ExtractLines : public CommandsTest, public ::testing::WithParamInterface<ExtractLine> {};

TEST_P(ExtractLines, TheArgumentFileHoldsEveryPieceInItsPlace)
{
    const ExtractLine& c = GetParam();
    FakeJar32& jar = Fake(0, "jar32 said this\n");
    main->ShowConsole = c.showConsole;
    main->Password = c.password;
    FourRows();
    ExpectExtract([&](TExtractDialog& d) {
        d.FolderNamesCheckBox->Checked = c.folderNames;
        d.OverwriteCheckBox->Checked = c.overwrite;
    });
    EXPECT_TRUE(main->ExtractFiles());
    const FakeJar32::Run run = jar.Only();
    EXPECT_EQ(c.command + Quoted(archive) + " @" + ListFile() + " -o" + Quoted(destination) + c.last,
              run.args.value_or("<none>"));
    EXPECT_EQ(" * ", run.list.value_or("<none>"));
    EXPECT_EQ(JobArgv(), run.argv);
    EXPECT_EQ(TempCwd(), run.cwd) << "extract runs in the temporary folder";
    EXPECT_EQ(destination, main->LastExtractFolder.str());
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile))) << "the password does not outlive the job";
    // A hidden console's output lands in the output file; a shown one has its own.
    EXPECT_EQ(c.showConsole ? "" : "jar32 said this\n", ReadText(Linux(main->OutputFile)));
    EXPECT_TRUE(ReadText(Linux(main->BatchFile)).empty()) << "a direct run writes no batch file";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ExtractLines,
    ::testing::Values(
        ExtractLine{"Shown", true, "", true, false, " x ", " -jk"},
        ExtractLine{"Hidden", false, "", true, false, " x -y ", " -jk"},
        ExtractLine{"ShownWithPassword", true, "secret99", true, false, " x  -gsecret99 ", " -jk"},
        ExtractLine{"HiddenAskingForThePassword", false, "?", true, false, " x -y  -g? ", " -jk"},
        ExtractLine{"HiddenOverwriting", false, "", true, true, " x -y ", " -jo"},
        ExtractLine{"WithoutFolderNames", false, "", false, false, " e -y ", " -jk"},
        ExtractLine{"ShownWithoutFolderNamesOverwriting", true, "", false, true, " e ", " -jo"},
        ExtractLine{"ShownPasswordWithSigns", true, "s3cr@t-%!", true, false, " x  -gs3cr@t-%! ", " -jk"}),
    [](const ::testing::TestParamInfo<ExtractLine>& info) { return std::string(info.param.name); });

struct DeleteLine {
    const char* name;
    bool showConsole;
    const char* password;
    const char* before; // the line up to the archive's name
};

class DeleteLines : public CommandsTest, public ::testing::WithParamInterface<DeleteLine> {};

TEST_P(DeleteLines, TheArgumentFileHoldsEveryPieceInItsPlace)
{
    const DeleteLine& c = GetParam();
    FakeJar32& jar = Fake();
    jar.AnswerRun(2, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    main->ShowConsole = c.showConsole;
    main->Password = c.password;
    FourRows();
    ExpectDelete();
    EXPECT_TRUE(main->DeleteFiles());
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size()) << "the delete and the listing after it";
    EXPECT_EQ(c.before + archive + "\" @" + ListFile(), runs[0].args.value_or("<none>"));
    EXPECT_EQ(" * ", runs[0].list.value_or("<none>"));
    EXPECT_EQ(JobArgv(), runs[0].argv);
    EXPECT_EQ(fs::canonical(work / "my archives").string(), runs[0].cwd) << "delete runs beside the archive";
    EXPECT_EQ(runs[1].args.value_or("").rfind(" l ", 0), 0u) << "then the archive is listed again";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeleteLines,
    ::testing::Values(DeleteLine{"Shown", true, "", " d \""}, DeleteLine{"Hidden", false, "", " d  -y \""},
                      DeleteLine{"ShownWithPassword", true, "secret99", " d -gsecret99 \""},
                      DeleteLine{"HiddenWithPassword", false, "secret99", " d -gsecret99  -y \""},
                      DeleteLine{"HiddenAskingForThePassword", false, "?", " d -g?  -y \""}),
    [](const ::testing::TestParamInfo<DeleteLine>& info) { return std::string(info.param.name); });

// ---- list files ---------------------------------------------------------------------------------

struct ListCase {
    const char* name;
    std::function<void(TRadioButton* all, TRadioButton* sel, TRadioButton* wild, TEdit* wildCard)> choose;
    bool sortByName;
    const char* list;
};

class ListFiles : public CommandsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListFiles, ExtractAndDeleteWriteTheChoiceAsTheListFile)
{
    const ListCase& c = GetParam();
    FakeJar32& jar = Fake();
    jar.AnswerRun(3, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    FourRows();
    Select({3, 0, 1});
    if (c.sortByName)
        main->ByName1Click(nullptr);

    ExpectExtract([&](TExtractDialog& d) { c.choose(d.AllFiles, d.SelFiles, d.WildCardFiles, d.WildCard); });
    EXPECT_TRUE(main->ExtractFiles());
    ExpectDelete([&](TDeleteDialog& d) { c.choose(d.AllFiles, d.SelFiles, d.WildCardFiles, d.WildCard); });
    EXPECT_TRUE(main->DeleteFiles());
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ(c.list, runs[0].list.value_or("<none>")) << "extract";
    EXPECT_EQ(c.list, runs[1].list.value_or("<none>")) << "delete";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ListFiles,
    ::testing::Values(
        ListCase{"AllFiles",
                 [](TRadioButton* all, TRadioButton*, TRadioButton*, TEdit*) { all->Checked = true; }, false,
                 " * "},
        ListCase{"WildcardAsTyped",
                 [](TRadioButton*, TRadioButton*, TRadioButton* wild, TEdit* text) {
                     wild->Checked = true;
                     text->Text = "*.txt  \"docs\\a b.txt\" ";
                 },
                 false, " *.txt  \"docs\\a b.txt\"  "},
        ListCase{"EmptyWildcard",
                 [](TRadioButton*, TRadioButton*, TRadioButton* wild, TEdit* text) {
                     wild->Checked = true;
                     text->Text = "";
                 },
                 false, "  "},
        ListCase{"SelectedRowsInListOrder", [](TRadioButton*, TRadioButton*, TRadioButton*, TEdit*) {}, false,
                 " \"\\b.txt\" \"docs\\a b.txt\" \"docs\\sub\\d.txt\""},
        ListCase{"SelectedRowsInTheSortedOrder", [](TRadioButton*, TRadioButton*, TRadioButton*, TEdit*) {},
                 true, " \"docs\\a b.txt\" \"\\b.txt\" \"docs\\sub\\d.txt\""}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// ---- run modes --------------------------------------------------------------------------------------

TEST_F(CommandsTest, BatchModeRunsTheCommandLineFromTheBatchFile)
{
    FakeJar32& jar = Fake();
    jar.AnswerRun(3, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    main->RunDirect = false;
    const std::string line = Quoted(FakeJar32::Program()) + " @" + ArgsFile();
    FourRows();
    ExpectExtract();
    EXPECT_TRUE(main->ExtractFiles());
    EXPECT_EQ(line, ReadText(Linux(main->BatchFile)));
    ExpectDelete();
    EXPECT_TRUE(main->DeleteFiles()); // its batch file is swept with the job files before the listing
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ(JobArgv(), runs[0].argv);
    EXPECT_EQ(TempCwd(), runs[0].cwd);
    EXPECT_EQ(fs::canonical(work / "my archives").string(), runs[1].cwd);
}

// With a blank in the Jar32 path, the search for an unquoted program tries "...\my" first: in
// the batch file too, whose line is read by the same rules.
TEST_F(CommandsTest, AJar32PathWithABlankRunsThatProgramAndNoShorterNameInBothModes)
{
    const fs::path decoy = work / "my.exe";
    WriteText(decoy, "#!/bin/sh\n: > \"$0.ran\"\n");
    fs::permissions(decoy, fs::perms::owner_all);
    const std::string program = FakeJar32::InstallAt(work / "my tools" / "jar32.exe");
    for (const bool direct : {true, false}) {
        FakeJar32& jar = Fake();
        main->Jar32Path = program.c_str();
        main->RunDirect = direct;
        FourRows();
        ExpectExtract();
        EXPECT_TRUE(main->ExtractFiles());
        EXPECT_FALSE(fs::exists(work / "my.exe.ran")) << "the decoy ran";
        EXPECT_EQ((std::vector<std::string>{program, "@" + ArgsFile()}), jar.Only().argv);
    }
}

TEST_F(CommandsTest, TestRunsOverTheWholeArchiveInBothModes)
{
    struct Case {
        bool direct, console;
        const char* line;
        const char* notice;
    };
    for (const Case c :
         {Case{true, false, " t -y ", "No errors detected !"}, Case{false, true, " t ", "No Errors Detected"},
          Case{false, false, " t -y ", "No Errors Detected"},
          Case{true, true, " t ", "No errors detected !"}}) {
        FakeJar32& jar = Fake();
        main->RunDirect = c.direct;
        main->ShowConsole = c.console;
        main->Password = "secret99";
        ExpectBox(mtInformation, c.notice);
        main->Test();
        const FakeJar32::Run run = jar.Only();
        EXPECT_EQ(c.line + Quoted(archive), run.args.value_or("<none>")) << "no password, no list file";
        EXPECT_FALSE(run.listName.has_value());
        EXPECT_EQ(TempCwd(), run.cwd);
        EXPECT_EQ(c.direct ? "" : Quoted(FakeJar32::Program()) + " @" + ArgsFile(),
                  ReadText(Linux(main->BatchFile)));
        WriteText(Linux(main->BatchFile), "");
    }
    // A failed test shows its error and no notice.
    Fake(3);
    main->ShowConsole = false;
    script->ExpectBox(mtError, TMsgDlgButtons{mbYes, mbNo},
                      "CRC error!\nDo you want to see the Jar32 output ?", mrNo);
    main->Test();
}

// ---- refusals -------------------------------------------------------------------------------------

TEST_F(CommandsTest, NothingToActOnIsRefusedBeforeAnyDialog)
{
    FakeJar32& jar = Fake();
    ExpectBox(mtError, "Nothing to extract !");
    EXPECT_FALSE(main->ExtractFiles());
    ExpectBox(mtError, "Nothing to delete !");
    EXPECT_FALSE(main->DeleteFiles());
    ExpectBox(mtError, "No file selected to view");
    main->ViewBtnClick(nullptr);
    FourRows();
    ExpectBox(mtError, "No file selected to view");
    main->ViewBtnClick(nullptr);
    Select({0, 2});
    ExpectBox(mtError, "Cannot view multiple files");
    main->ViewBtnClick(nullptr);
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ViewFolders().empty());
    EXPECT_FALSE(main->IsRunning());
}

TEST_F(CommandsTest, AnInvalidPasswordNeverReachesAnArgumentLine)
{
    FakeJar32& jar = Fake();
    FourRows();
    for (const char* password : {"short", "has a blank", "tab\tbetween", "quote\"inside", "line\nbreak99"}) {
        main->Password = password;
        ExpectBox(mtError, "Password not valid !");
        EXPECT_FALSE(main->ExtractFiles()) << password;
        ExpectBox(mtError, "Password not valid !");
        EXPECT_FALSE(main->DeleteFiles()) << password;
        ExpectBox(mtError, "Password not valid !");
        EXPECT_FALSE(main->List()) << password;
    }
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
    EXPECT_EQ(4u, Rows().size());
}

TEST_F(CommandsTest, ACancelledDialogWritesNothingAndRemembersNothing)
{
    FakeJar32& jar = Fake();
    FourRows();
    main->LastExtractFolder = "C:\\before";
    script->ExpectModal("Extract dialog", [](TCustomForm&) {
        ExtractDialog->FileBox->Text = "C:\\typed";
        ExtractDialog->CancelBtn->Click();
    });
    EXPECT_FALSE(main->ExtractFiles());
    script->ExpectModal("Delete what ?", [](TCustomForm&) { DeleteDialog->CancelBtn->Click(); });
    EXPECT_FALSE(main->DeleteFiles());
    EXPECT_EQ(AnsiString("C:\\before"), main->LastExtractFolder);
    EXPECT_EQ(AnsiString("C:\\typed"), ExtractDialog->ChosenFolder);
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
    EXPECT_TRUE(ReadText(Linux(main->ListFile)).empty());
}

// ---- the destination ------------------------------------------------------------------------------

TEST_F(CommandsTest, TheDestinationIsTakenInTheFormTheJobNeeds)
{
    fs::create_directories(DriveC() / "shown");
    main->ExtractFolderMode = 2;
    main->ExtractFolder = "C:\\shown";
    const std::string home = Win(root / "home");
    struct Case {
        std::string typed, taken;
    };
    const Case cases[] = {
        {"C:\\x y", "C:\\x y"},
        {"\"C:\\quoted folder\"", "C:\\quoted folder"},
        {"  C:\\padded\t", "C:\\padded"},
        {"/tmp/out", "Z:\\tmp\\out"},
        {(work / "linux out").string(), Win(work / "linux out")},
        {"~/out", home + "\\out"},
        {"out", "C:\\shown\\out"}, // below the folder the list showed, the current folder
        {"..\\up", "C:\\up"},
        {"C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        FakeJar32& jar = Fake();
        FourRows();
        ExpectExtract([&](TExtractDialog& d) { d.FileBox->Text = c.typed.c_str(); });
        EXPECT_TRUE(main->ExtractFiles()) << c.typed;
        const FakeJar32::Run run = jar.Only();
        const std::string args = run.args.value_or("");
        EXPECT_NE(args.find(" -o" + Quoted(c.taken) + " -jk"), std::string::npos) << c.typed << ": " << args;
        EXPECT_EQ(c.taken, main->LastExtractFolder.str()) << c.typed;
        main->ListView->Items->Clear();
    }
}

TEST_F(CommandsTest, NoDestinationOrOneThatWouldBreakTheLineIsRefused)
{
    FakeJar32& jar = Fake();
    FourRows();
    main->LastExtractFolder = "C:\\before";
    for (const char* typed : {"", "   ", "\"\""}) {
        ExpectExtract([&](TExtractDialog& d) { d.FileBox->Text = typed; });
        ExpectBox(mtError, "No destination folder given !");
        EXPECT_FALSE(main->ExtractFiles()) << '"' << typed << '"';
    }
    ExpectExtract([](TExtractDialog& d) { d.FileBox->Text = "C:\\a\" -jx -gx \"b"; });
    ExpectBox(mtError, "Not a valid destination folder: C:\\a\" -jx -gx \"b");
    EXPECT_FALSE(main->ExtractFiles());
    EXPECT_EQ(AnsiString("C:\\before"), main->LastExtractFolder);
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ReadText(Linux(main->ArgsFile)).empty());
}

// ---- job files and failed jobs --------------------------------------------------------------------

TEST_F(CommandsTest, AJobFileThatCannotBeWrittenEndsTheCommand)
{
    FakeJar32& jar = Fake();
    FourRows();
    const AnsiString good = main->ArgsFile;
    const AnsiString missing = "C:\\missing\\job.txt";

    main->ArgsFile = missing;
    ExpectExtract();
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->ExtractFiles());
    EXPECT_EQ(destination, main->LastExtractFolder.str()) << "remembered before anything was written";
    main->ArgsFile = good;

    // The list file fails after the argument file was written: that one goes.
    main->ListFile = missing;
    ExpectDelete();
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->DeleteFiles());
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile)));
    main->ListFile = good + ".list";

    // The batch file fails: the argument file goes, the list file stays as written.
    main->RunDirect = false;
    main->BatchFile = missing;
    ExpectExtract();
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    EXPECT_FALSE(main->ExtractFiles());
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile)));
    EXPECT_EQ(" * ", ReadText(Linux(main->ListFile)));
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    main->Test();

    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(CommandsTest, AViewWhoseJobFileCannotBeWrittenRunsNothingAndLeavesNoFolder)
{
    FakeJar32& jar = Fake();
    FourRows();
    Select({1});
    const AnsiString args = main->ArgsFile;
    const AnsiString list = main->ListFile;
    const AnsiString missing = "C:\\missing\\job.txt";

    // The list file is written before the argument file.
    main->ArgsFile = missing;
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    main->ViewBtnClick(nullptr);
    EXPECT_EQ(" \"docs\\a b.txt\" ", ReadText(Linux(list)));
    main->ArgsFile = args;

    WriteText(Linux(list), "");
    main->ListFile = missing;
    ExpectBox(mtInformation, "Error opening: " + missing.str());
    main->ViewBtnClick(nullptr);
    EXPECT_TRUE(ReadText(Linux(args)).empty()) << "no argument file without its list file";

    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_TRUE(ViewFolders().empty());
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(CommandsTest, AFailedJobKeepsTheDestinationAndListsNothingAgain)
{
    FakeJar32& jar = Fake(2);
    FourRows();
    main->LastExtractFolder = "C:\\before";
    ExpectExtract();
    ExpectBox(mtError, FatalQuestion, mrNo);
    EXPECT_FALSE(main->ExtractFiles());
    EXPECT_EQ(destination, main->LastExtractFolder.str());

    const std::vector<Row> before = Rows();
    ExpectDelete();
    ExpectBox(mtError, FatalQuestion, mrNo);
    EXPECT_FALSE(main->DeleteFiles());
    EXPECT_EQ(2u, jar.Runs().size()) << "no listing after the failed delete";
    EXPECT_EQ(before, Rows());
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(CommandsTest, DeleteOfAnArchiveWithoutAFolderRunsInTheTemporaryFolder)
{
    FakeJar32& jar = Fake();
    jar.AnswerRun(2, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    main->CurrentArchive = "plain.j";
    FourRows();
    ExpectDelete();
    EXPECT_TRUE(main->DeleteFiles());
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(" d  -y \"plain.j\" @" + ListFile(), runs[0].args.value_or("<none>"));
    EXPECT_EQ(TempCwd(), runs[0].cwd);
    EXPECT_EQ((std::vector<Row>{{"notes.txt", "6", "a---", "2001-05-17 13:45:10", "\\"}}), Rows());
}

// ---- view -----------------------------------------------------------------------------------------

TEST_F(CommandsTest, ViewExtractsIntoAFreshPrivateFolderWithoutAPasswordAndOpensNothingUnwritten)
{
    FakeJar32& jar = Fake(1); // a name that matched nothing: success, but no file
    main->RunDirect = false;
    main->ShowConsole = true;
    main->Password = "secret99";
    FourRows();
    Select({1});
    WriteText(Linux(main->TempFolder + "a b.txt"), "an older file of that name");
    main->ViewBtnClick(nullptr);
    const FakeJar32::Run run = jar.Only();
    const std::string args = run.args.value_or("");
    const std::string head =
        " e -y " + Quoted(archive) + " @" + ListFile() + " -o\"" + main->TempFolder.str() + "kvview-";
    EXPECT_EQ(head, args.substr(0, head.size())) << args;
    EXPECT_EQ("\\\" ", args.substr(args.size() - 3))
        << "the folder ends with a backslash, the line with a blank";
    EXPECT_EQ(head.size() + 8 + 3, args.size()) << args;
    EXPECT_EQ(" \"docs\\a b.txt\" ", run.list.value_or("<none>"));
    EXPECT_EQ(JobArgv(), run.argv);
    EXPECT_EQ(TempCwd(), run.cwd);
    EXPECT_TRUE(ReadText(Linux(main->BatchFile)).empty()) << "view always runs directly";
    EXPECT_TRUE(ViewFolders().empty()) << "the empty folder is not left behind";
    EXPECT_EQ("an older file of that name", ReadText(Linux(main->TempFolder + "a b.txt")));
}

TEST_F(CommandsTest, ViewRefusesACaptionThatIsNoPlainFileName)
{
    FakeJar32& jar = Fake();
    for (const char* caption : {"..", ".", "", "a\\b.txt", "c:x.txt", "up/../x"}) {
        main->ListView->Items->Clear();
        AddRow(caption, "docs\\");
        Select({0});
        ExpectBox(mtError, std::string("Cannot view \"") + caption + "\": not a plain file name");
        main->ViewBtnClick(nullptr);
    }
    EXPECT_TRUE(jar.Runs().empty());
}

// ---- the busy guard and the controls that reach the commands -----------------------------------

TEST_F(CommandsTest, DuringAJobTheHandlersDoNothing)
{
    FakeJar32& jar = Fake();
    FourRows();
    Select({0});
    main->SetButtonsTo(true); // the buttons react only while an archive is current
    main->Running = true;
    main->ExtractBtn->Click();
    main->DeleteBtn->Click();
    main->ViewBtn->Click();
    main->Running = false;
    EXPECT_TRUE(jar.Runs().empty());
}

TEST_F(CommandsTest, ToolButtonsMenuItemsAndShortcutsReachTheCommands)
{
    main->SetButtonsTo(true);
    main->FirstActivate = false; // the first activation's own work is tested elsewhere
    main->Visible = true;
    QCoreApplication::processEvents();
    struct Reach {
        const char* name;
        std::function<void()> press;
        const char* box;
    };
    auto key = [this](Qt::Key k, Qt::KeyboardModifiers mods) {
        // Without a window manager (offscreen) nothing activates the window again after a box.
        main->Widget()->activateWindow();
        QCoreApplication::processEvents();
        main->ListView->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), k, mods); // where a real key goes
    };
    const Reach reaches[] = {
        {"Extract button", [this] { QTest::mouseClick(main->ExtractBtn->Button(), Qt::LeftButton); },
         "Nothing to extract !"},
        {"&Extract...", [this] { main->Extract1->Click(); }, "Nothing to extract !"},
        {"Extract Files", [this] { main->Extractfiles1->Click(); }, "Nothing to extract !"},
        {"Ctrl+E", [&] { key(Qt::Key_E, Qt::ControlModifier); }, "Nothing to extract !"},
        {"Delete button", [this] { QTest::mouseClick(main->DeleteBtn->Button(), Qt::LeftButton); },
         "Nothing to delete !"},
        {"&Delete...", [this] { main->Delete1->Click(); }, "Nothing to delete !"},
        {"Delete Files", [this] { main->Deletefiles1->Click(); }, "Nothing to delete !"},
        {"Del", [&] { key(Qt::Key_Delete, Qt::NoModifier); }, "Nothing to delete !"},
        {"View button", [this] { QTest::mouseClick(main->ViewBtn->Button(), Qt::LeftButton); },
         "No file selected to view"},
        {"View file", [this] { main->Viewfile2->Click(); }, "No file selected to view"},
        {"View File", [this] { main->ViewFile1->Click(); }, "No file selected to view"},
        {"Ctrl+F", [&] { key(Qt::Key_F, Qt::ControlModifier); }, "No file selected to view"},
    };
    for (const Reach& r : reaches) {
        script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, r.box, mrOk);
        r.press();
        EXPECT_EQ(0, script->Pending()) << r.name;
    }
    // "&Test" has no handler, and nothing reacts while a job runs.
    main->Test1->Click();
    key(Qt::Key_T, Qt::ControlModifier);
    main->Running = true;
    key(Qt::Key_E, Qt::ControlModifier);
    key(Qt::Key_Delete, Qt::NoModifier);
    key(Qt::Key_F, Qt::ControlModifier);
    main->Running = false;
}

TEST_F(CommandsTest, ExtractAndDeleteGiveTheListTheFocusHoweverTheyEnd)
{
    main->FirstActivate = false; // the first activation is not this test's
    main->Visible = true;
    Application->ProcessMessages();
    ASSERT_TRUE(main->ListView->CanFocus());
    FakeJar32& jar = Fake();
    jar.AnswerRun(3, ReadText(fs::path(KV_LISTINGS_DIR) / "single.txt"));
    const std::function<void()> ways[] = {
        [&] {
            ExpectBox(mtError, "Nothing to extract !");
            main->ExtractBtnClick(main->ExtractBtn);
        },
        [&] {
            ExpectBox(mtError, "Nothing to delete !");
            main->DeleteBtnClick(main->DeleteBtn);
        },
        [&] {
            FourRows();
            ExpectExtract();
            main->ExtractBtnClick(main->ExtractBtn);
        },
        [&] {
            script->ExpectModal("Delete what ?", [](TCustomForm&) { DeleteDialog->CancelBtn->Click(); });
            main->DeleteBtnClick(main->DeleteBtn);
        },
        [&] {
            ExpectDelete();
            main->DeleteBtnClick(main->DeleteBtn);
        },
    };
    for (std::size_t way = 0; way < std::size(ways); ++way) {
        main->SpeedBar1->SetFocus();
        ASSERT_FALSE(main->ListView->Focused());
        ways[way]();
        EXPECT_EQ(0, script->Pending()) << way;
        // The offscreen desktop gives the window no activation back when a dialog over it closes,
        // as a window manager does; the control focused in it is what the user finds then.
        main->Widget()->activateWindow();
        Application->ProcessMessages();
        EXPECT_TRUE(main->ListView->Focused()) << way;
    }
    EXPECT_EQ(3u, jar.Runs().size()) << "the extract, the delete and its listing";
    main->Visible = false;
}

TEST_F(CommandsTest, AFolderTheExtractDialogCannotShowReachesTheErrorBoxAndTheWindowGoesOn)
{
    // A Linux folder whose name ends in a blank lists fine, but a Windows folder list drops the
    // blank and finds nothing there.
    fs::create_directories(DriveC() / "data/trail ");
    main->ExtractFolderMode = 1;
    main->LastExtractFolder = "C:\\data\\trail ";
    FakeJar32& jar = Fake();
    FourRows();
    main->SetButtonsTo(true);
    main->FirstActivate = false; // the first activation's own work is tested elsewhere
    main->Visible = true;
    QCoreApplication::processEvents();
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK},
                      "Cannot open folder \"C:\\data\\trail\": No such file or directory", mrOk);
    QTest::mouseClick(main->ExtractBtn->Button(), Qt::LeftButton);
    EXPECT_EQ(0, script->Pending());
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_FALSE(main->IsRunning());
    // The window is still usable: the next extract goes ahead.
    main->LastExtractFolder = "C:\\data";
    ExpectExtract();
    QTest::mouseClick(main->ExtractBtn->Button(), Qt::LeftButton);
    EXPECT_EQ(1u, jar.Runs().size());
}

// ---- with the real jar32 ----------------------------------------------------------------------

class WithJar32 : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        source = work / "src-t.j";
        archive = MakeArchive(
            "t.j", {{"a.txt", "alpha\n"}, {"docs/b.txt", "bravo\n"}, {"docs/sub/c.txt", "charlie\n"}});
        ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
        ASSERT_EQ(3u, Rows().size());
    }
    // The row of this member ("docs\b.txt").
    int RowOf(const std::string& name) const
    {
        const std::vector<Row> rows = Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if ((rows[i].folder == "\\" ? "" : rows[i].folder) + rows[i].name == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // The regular files below a folder, relative, with '/'.
    static std::vector<std::string> Files(const fs::path& top)
    {
        std::vector<std::string> files;
        if (fs::exists(top))
            for (const auto& e : fs::recursive_directory_iterator(top))
                if (e.is_regular_file())
                    files.push_back(fs::relative(e.path(), top).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    fs::path source;
};

TEST_F(WithJar32, SelectedAndAllMembersLandInANewFolderWithTheirTimes)
{
    Select({RowOf("a.txt"), RowOf("docs\\sub\\c.txt")});
    destination = Win(work / "new one");
    ExpectExtract();
    EXPECT_TRUE(main->ExtractFiles());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "docs/sub/c.txt"}), Files(work / "new one"));
    EXPECT_EQ("charlie\n", ReadText(work / "new one/docs/sub/c.txt"));
    EXPECT_EQ(fs::last_write_time(source / "docs/sub/c.txt"),
              fs::last_write_time(work / "new one/docs/sub/c.txt"));

    destination = Win(work / "everything");
    ExpectExtract([](TExtractDialog& d) { d.AllFiles->Checked = true; });
    EXPECT_TRUE(main->ExtractFiles());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "docs/b.txt", "docs/sub/c.txt"}),
              Files(work / "everything"));
    EXPECT_EQ(fs::last_write_time(source / "a.txt"), fs::last_write_time(work / "everything/a.txt"));

    destination = Win(work / "flat");
    ExpectExtract([](TExtractDialog& d) {
        d.AllFiles->Checked = true;
        d.FolderNamesCheckBox->Checked = false;
    });
    EXPECT_TRUE(main->ExtractFiles());
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "c.txt"}), Files(work / "flat"));
}

TEST_F(WithJar32, ExistingFilesStayUnlessOverwriteIsTicked)
{
    fs::create_directories(work / "out dir");
    for (bool console : {true, false}) {
        main->ShowConsole = console;
        WriteText(work / "out dir/a.txt", "mine");
        ExpectExtract([](TExtractDialog& d) { d.AllFiles->Checked = true; });
        EXPECT_TRUE(main->ExtractFiles()) << "files kept as asked still count as success";
        EXPECT_EQ("mine", ReadText(work / "out dir/a.txt")) << console;
        EXPECT_EQ("bravo\n", ReadText(work / "out dir/docs/b.txt"));
    }
    EXPECT_NE(ReadText(Linux(main->OutputFile)).find("Kept       a.txt"), std::string::npos)
        << "jar32 says so";
    main->ShowConsole = false;
    ExpectExtract([](TExtractDialog& d) {
        d.AllFiles->Checked = true;
        d.OverwriteCheckBox->Checked = true;
    });
    EXPECT_TRUE(main->ExtractFiles());
    EXPECT_EQ("alpha\n", ReadText(work / "out dir/a.txt"));
}

TEST_F(WithJar32, DeletingTwoMembersShrinksTheListAndItsTotals)
{
    Select({RowOf("a.txt"), RowOf("docs\\b.txt")});
    ExpectDelete();
    EXPECT_TRUE(main->DeleteFiles());
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("c.txt", rows[0].name);
    EXPECT_EQ("docs\\sub\\", rows[0].folder);
    EXPECT_EQ(" 1", Panels()[0]);
    EXPECT_EQ("8", Panels()[1]);
    EXPECT_EQ(0, main->ListView->SelCount.Get());
}

TEST_F(WithJar32, ViewOpensOnlyTheExtractedFileMadeUnableToRun)
{
    const fs::path record = root / "opened";
    const fs::path opener = root / "opener.sh";
    WriteText(opener,
              "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$1\"; stat -c %a \"$1\"; cat \"$1\"; } > \"$0.tmp\"\n"
              "mv \"$0.tmp\" " +
                  record.string() + "\n");
    fs::permissions(opener, fs::perms::owner_all);
    ::setenv("KAVRUM_OPEN", opener.c_str(), 1);
    // An executable member in a folder, and a trap in the temporary folder under its name.
    const fs::path scripts = work / "scripts";
    fs::create_directories(scripts / "docs");
    WriteText(scripts / "docs/run.sh", "#!/bin/sh\necho ran\n");
    fs::permissions(scripts / "docs/run.sh", fs::perms(0755));
    archive = Win(work / "x.j");
    ASSERT_TRUE(Jar32("a -r \"" + archive + "\" *.*", scripts));
    ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
    fs::create_symlink(root / "victim", Linux(main->TempFolder + "run.sh"));
    Select({0});
    main->ViewBtnClick(nullptr);

    // The opener runs apart from us; a slow machine gets a minute.
    for (int i = 0; i < 6000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::unsetenv("KAVRUM_OPEN");
    ASSERT_TRUE(fs::exists(record)) << "the opener was not run within a minute";
    const std::vector<fs::path> folders = ViewFolders();
    ASSERT_EQ(1u, folders.size());
    const fs::path viewed = folders[0] / "run.sh";
    EXPECT_EQ("1\n" + viewed.string() + "\n644\n#!/bin/sh\necho ran\n", ReadText(record));
    EXPECT_EQ(fs::perms::owner_all, fs::status(folders[0]).permissions() & fs::perms::mask);
    EXPECT_FALSE(fs::exists(root / "victim")) << "nothing was written through the link";
    EXPECT_TRUE(fs::is_symlink(Linux(main->TempFolder + "run.sh")));
}

} // namespace
