// Running jobs with real children: the busy state, the wait that keeps the window alive, the job
// files around a job, the completion message, and the children that cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/ErrorForm_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/Testing.h"
#include "tests/archive/job_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Arg;
using kvtest::Gate;
using kvtest::Linux;
using kvtest::OpenDescriptors;
using kvtest::Quote;
using kvtest::ReadText;
using kvtest::Win;
using kvtest::WriteText;

// Splits a file at its line feeds. A last line without one still counts, a final line feed adds no
// empty entry, and an empty file gives an empty list.
std::vector<std::string> Lines(const fs::path& p)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadText(p));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class JobsTest : public kvtest::MainTest {
protected:
    // The base class goes first because the call after it works on the main window. Afterwards the
    // six job files have their names, and a test may use them without further preparation.
    void SetUp() override
    {
        MainTest::SetUp();
        UseSystemTempFolder();
    }
};

// ---- the busy state ------------------------------------------------------------------------------

TEST_F(JobsTest, StartAndDoneSwitchTheFourCursorsAndOnlyStartTouchesRunning)
{
    EXPECT_FALSE(main->IsRunning());
    main->Start();
    EXPECT_TRUE(main->IsRunning());
    EXPECT_EQ(crHourGlass, main->Cursor.Get());
    EXPECT_EQ(crHourGlass, main->ListView->Cursor.Get());
    EXPECT_EQ(crHourGlass, main->StatusBar1->Cursor.Get());
    EXPECT_EQ(crHourGlass, main->SpeedBar1->Cursor.Get());
    main->Done();
    // Done restores only the cursors. Running goes false when the completion message is handled,
    // so code that runs between the two must not take the cursor as a sign that the job is over.
    EXPECT_TRUE(main->IsRunning()) << "Done leaves Running to WM_JOBDONE";
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_EQ(crDefault, main->ListView->Cursor.Get());
    EXPECT_EQ(crDefault, main->StatusBar1->Cursor.Get());
    EXPECT_EQ(crDefault, main->SpeedBar1->Cursor.Get());
    // No job was started, so no completion message will come to clear the flag. Without this line
    // the window would go into TearDown still counting as busy.
    main->Running = false;
}

TEST_F(JobsTest, ExecuteLeavesTheBusyLookToTheCallersDone)
{
    TScriptedDialogs script;
    EXPECT_TRUE(main->Execute(AnsiString(Child() + " --exit 0"), main->TempFolder, false));
    // When Execute returns, the job is over but the hourglass is still there. Whoever calls
    // Execute directly must call Done afterwards, or the window keeps its busy look.
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crHourGlass, main->Cursor.Get()) << "a command may finish its work while it still looks busy";
    main->Done();
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, TheStatusPictureIsBusyFromStartUntilDone)
{
    main->FirstActivate = false; // this test is about the picture, not the first activation
    main->Show();
    // Show leaves messages in the queue. They are handled now, so that the picture has its idle
    // state before it is first checked.
    Application->ProcessMessages();
    TStatusPanel* picture = main->StatusBar1->Panels->Items[4];
    ASSERT_EQ(AnsiString("Idle"), picture->AccessibleName.Get());
    TScriptedDialogs script;
    Gate gate(root, 0);
    // Stays empty if the action never runs, so the comparison with "Busy" also proves that it ran
    // while the job was on.
    AnsiString during;
    DuringJob(gate, [&] { during = picture->AccessibleName; });
    EXPECT_TRUE(main->Execute(AnsiString(gate.CommandLine()), main->TempFolder, false));
    EXPECT_EQ(AnsiString("Busy"), during);
    // The order matters: Execute has already cleared Running, so the repaint that Done causes
    // finds the window idle and the picture changes back.
    main->Done();
    EXPECT_EQ(AnsiString("Idle"), picture->AccessibleName.Get()) << "Done repaints once Running is false";
    main->Hide();
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- the wait ------------------------------------------------------------------------------------

TEST_F(JobsTest, TheWindowHandlesMessagesWhileTheChildRuns)
{
    TScriptedDialogs script;
    // The child waits at the gate until the action posted by DuringJob has run. If the wait for
    // the child did not handle messages, the gate would stay shut.
    Gate gate(root, 0);
    std::map<std::string, TCursor> cursors;
    // The cursors are only recorded here and compared after the job, when the wait is over and
    // each mismatch can be traced to its control.
    DuringJob(gate, [&] {
        cursors["form"] = main->Cursor;
        cursors["list"] = main->ListView->Cursor;
        cursors["status"] = main->StatusBar1->Cursor;
        cursors["speedbar"] = main->SpeedBar1->Cursor;
        main->Repaint(); // a repaint during the job
    });
    EXPECT_TRUE(RunLine(gate.CommandLine()));
    EXPECT_TRUE(gate.Opened()) << "the posted message was handled while the child waited for it";
    EXPECT_TRUE(actedWhileRunning);
    EXPECT_FALSE(main->IsRunning());
    for (const auto& [control, cursor] : cursors) {
        SCOPED_TRACE(control);
        EXPECT_EQ(crHourGlass, cursor);
    }
    // Guards the loop above: with an empty map it would compare nothing and pass.
    EXPECT_EQ(4u, cursors.size());
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, TheChildGetsItsCommandLineAndWorkingFolder)
{
    // The blank in the folder name shows that the working folder arrives whole, although it is
    // passed as plain text without quotes.
    const fs::path work = root / "work folder";
    fs::create_directories(work);
    TScriptedDialogs script;
    EXPECT_TRUE(main->Execute(AnsiString(Child() + " --args " + Arg(root / "argv.txt") + " --cwd " +
                                         Arg(root / "cwd.txt") + " -- @" + Win(root / "args file.txt")),
                              AnsiString(Win(work)), false));
    main->Done();
    const std::vector<std::string> argv = Lines(root / "argv.txt");
    // The eight are the program, --args and its path, --cwd and its path, the "--", and the last
    // argument in two pieces, which is why "@...args" is argv[6] and "file.txt" is argv[7].
    ASSERT_EQ(8u, argv.size());
    EXPECT_EQ((root / "argv.txt").string(), argv[2]);
    EXPECT_EQ("@" + Win(root / "args"), argv[6]) << "unquoted blanks split the argument";
    EXPECT_EQ("file.txt", argv[7]);
    // The folder is given by its Windows name, but the child, an ordinary Linux program, must see
    // the Linux path.
    EXPECT_EQ(work.string() + "\n", ReadText(root / "cwd.txt"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, AHiddenJobsStandardHandlesAreTheThreeRedirectFiles)
{
    // Old contents in two of the files show that they are emptied before the child starts: stale
    // input would reach the child, and stale output, being longer, would stick out behind the new
    // text.
    WriteText(Linux(main->InputFile), "stale input");
    WriteText(Linux(main->OutputFile), "stale output that is longer than the new one");
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--stdin " + Arg(root / "stdin.txt") + " --out \"listing line\" --err warning"));
    EXPECT_EQ("", ReadText(root / "stdin.txt")) << "standard input is the emptied input file";
    EXPECT_EQ("", ReadText(Linux(main->InputFile)));
    EXPECT_EQ("listing line", ReadText(Linux(main->OutputFile)));
    EXPECT_EQ("warning", ReadText(Linux(main->ErrorFile)));
    // The files still have to be private after the job, so opening them for the child must not
    // loosen their mode.
    for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(Linux(*file)).permissions())
            << file->c_str();
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, TwoJobsInARowEachGiveTheirOwnVerdict)
{
    TScriptedDialogs script;
    // Just one box is scripted. If the verdict of the first job leaked into the second, another
    // box would appear and the script would object.
    script.ExpectBox(mtError, {mbOK}, "cannot open archive", mrOk);
    EXPECT_FALSE(RunChild("--exit 6"));
    EXPECT_TRUE(RunChild("--exit 0"));
    EXPECT_EQ(0, main->ExitCode);
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- jobs through the batch file -----------------------------------------------------------------

TEST_F(JobsTest, ABatchFileJobRunsItsOneLine)
{
    // The batch file must be written first, as choosing the names does not create it. The command
    // line is then only its path, and the exit code of the one line inside, here 6, becomes that
    // of the job.
    main->WriteFile(main->BatchFile, AnsiString(Child() + " --args " + Arg(root / "argv.txt") + " --exit 6"));
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "cannot open archive", mrOk);
    EXPECT_FALSE(RunLine(main->BatchFile.str()));
    EXPECT_EQ(6, main->ExitCode);
    const std::vector<std::string> argv = Lines(root / "argv.txt");
    ASSERT_EQ(5u, argv.size());
    EXPECT_EQ("6", argv[4]);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, ABatchLineWhoseProgramCannotStartIsAFailureThatNamesIt)
{
    // The batch file itself can be started, so this does not end in the "Could not start" box. The
    // job fails like one whose program ran badly, and the missing program is named only in the
    // error output.
    main->WriteFile(main->BatchFile, AnsiString("\"C:\\jar\\no jar32.exe\" @" + main->ArgsFile.str()));
    // Tells a form that never opened from one that opened with no text, which a plain string could
    // not.
    std::optional<std::string> shown;
    TScriptedDialogs script;
    script
        .ExpectBox(mtError, {mbYes, mbNo},
                   "A fatal error has happened !\nDo you want to see the Jar32 output ?", mrYes)
        .ExpectModal("Error", [&](TCustomForm& form) {
            shown = dynamic_cast<TErrorForm&>(form).Memo1->Lines->Text.Get().str();
            // The form is modal, so Execute cannot return until it is closed. The text has to be
            // copied before this click, while the form is still there.
            dynamic_cast<TErrorForm&>(form).BitBtn1->Click();
        });
    EXPECT_FALSE(RunLine(main->BatchFile.str()));
    EXPECT_TRUE(script.Done()) << script.Report();
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(std::string::npos, shown->find("C:\\jar\\no jar32.exe")) << *shown;
}

// ---- the argument file ---------------------------------------------------------------------------

struct ArgsCase {
    // Becomes the last part of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    // A function, not a finished string, so the command line is put together when the test runs
    // and not when the cases are registered. It must not capture anything, because only such a
    // lambda converts to a function pointer.
    std::string (*commandLine)(const fs::path& root);
    bool verdict;
    // In the order in which the boxes must appear. An empty list means that the job ends without
    // one.
    std::vector<std::pair<const char*, int>> boxes; // text, answer
};

class ArgsFileGone : public JobsTest, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(ArgsFileGone, AfterTheJobWhateverItsEnd)
{
    const ArgsCase& c = GetParam();
    main->WriteFile(main->ArgsFile, " x -y -gsecret99 \"Z:\\a.j\" @list");
    // Without this check a file that was never written would pass for one that the job deleted.
    ASSERT_TRUE(fs::exists(Linux(main->ArgsFile)));
    TScriptedDialogs script;
    // The answer also decides the buttons: mrNo can only be given to a question with Yes and No,
    // while any other answer here belongs to a box with OK alone. So the Failure case expects two
    // buttons and NotStarted one.
    for (const auto& [text, answer] : c.boxes)
        script.ExpectBox(mtError, answer == mrNo ? TMsgDlgButtons{mbYes, mbNo} : TMsgDlgButtons{mbOK}, text,
                         answer);
    EXPECT_EQ(c.verdict, RunLine(c.commandLine(root)));
    // Holds for all three ends. In the NotStarted case no child ever ran, so the deletion cannot
    // depend on one having finished.
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile)));
    EXPECT_TRUE(script.Done()) << script.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ArgsFileGone,
    ::testing::Values(
        ArgsCase{"Success", [](const fs::path&) { return kvtest::ChildProgram() + " --exit 0"; }, true, {}},
        ArgsCase{"Failure",
                 [](const fs::path&) { return kvtest::ChildProgram() + " --exit 2"; },
                 false,
                 {{"A fatal error has happened !\nDo you want to see the Jar32 output ?", mrNo}}},
        ArgsCase{"NotStarted",
                 [](const fs::path&) {
                     // The explicit std::string is needed: a lambda that returns a const char*
                     // would not convert to the function pointer in ArgsCase, whose return type
                     // must match exactly.
                     return std::string("\"C:\\jar\\no jar32.exe\" @C:\\windows\\temp\\kvr1.TMP");
                 },
                 false,
                 {{"Could not start \"C:\\jar\\no jar32.exe\": the program was not found", mrOk}}}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

TEST_F(JobsTest, TheFallbackArgumentFileIsDeletedToo)
{
    // This name does not match the pattern of the sweep. The file goes because the job deletes
    // whatever ArgsFile names at the time, not because of how the name looks.
    main->ArgsFile = main->TempFolder + "Args_.txt";
    main->WriteFile(main->ArgsFile, " l \"Z:\\a.j\"");
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--exit 0"));
    EXPECT_FALSE(fs::exists(TempDir() / "Args_.txt"));
}

TEST_F(JobsTest, AnArgumentFileThatIsGoneAlreadyIsNoError)
{
    // The file was made when the names were chosen, so it has to be taken away for this test. The
    // job must then end without a box and keep its good verdict.
    fs::remove(Linux(main->ArgsFile));
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--exit 0"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- redirect files ------------------------------------------------------------------------------

// A sweep during the job (another Kavrum's, at its start, say) leaves the files the job writes.
TEST_F(JobsTest, TheRunningJobsRedirectFilesOutliveASweep)
{
    WriteText(Linux(main->OutputFile), "");
    Gate gate(root, 0);
    std::size_t left = 0;
    DuringJob(gate, [&] {
        main->DeleteTempFile();
        for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
            left += fs::exists(Linux(*file));
    });
    TScriptedDialogs script;
    EXPECT_TRUE(RunLine(gate.CommandLine()));
    EXPECT_TRUE(actedWhileRunning);
    EXPECT_EQ(3u, left);
    EXPECT_FALSE(fs::exists(Linux(main->ListFile))) << "a job file nobody holds is swept";
    EXPECT_TRUE(script.Done()) << script.Report();
}

struct RedirectCase {
    const char* name;
    // Selects which of the redirect files is spoiled. The others keep their good names, so the
    // failure can come only from this one.
    AnsiString TMain::*file;
    enum { FolderMissing, AFolder, ALink } kind;
};

class RedirectFailure : public JobsTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectFailure, EndsTheJobWithErrorWithHandlesAndTheChildNeverRuns)
{
    const RedirectCase& c = GetParam();
    // Written for each case but reachable only through the link cases. There it shows that the
    // refused file was neither emptied nor written to.
    const fs::path target = root / "precious.txt";
    WriteText(target, "not for the child");
    switch (c.kind) {
    case RedirectCase::FolderMissing:
        main->*c.file = "C:\\no such folder\\redirect.txt";
        break;
    case RedirectCase::AFolder:
        // A folder stands where the file should be, so the path exists and yet cannot be opened
        // for writing.
        main->*c.file = main->TempFolder + "a folder";
        fs::create_directory(TempDir() / "a folder");
        break;
    case RedirectCase::ALink: // a redirect file is never opened through a link
        // The file was already made when the names were chosen, and creating a link fails if
        // something has that name, so the file must go first.
        fs::remove(Linux(main->*c.file));
        fs::create_symlink(target, Linux(main->*c.file));
        break;
    }
    // The argument file has to disappear even though the job ends before there is a child to read
    // it.
    main->WriteFile(main->ArgsFile, " l \"Z:\\a.j\"");
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Error with Handles", mrOk);
    // Had the child started, it would have left ran.txt behind and given exit code 0. Both are
    // checked below, so neither a late start nor a child's code can pass for the redirect failure.
    EXPECT_FALSE(RunChild("--args " + Arg(root / "ran.txt") + " --exit 0"));
    EXPECT_FALSE(fs::exists(root / "ran.txt")) << "the child must not run";
    EXPECT_EQ(RedirectErrorCode, main->ExitCode);
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile)));
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ("not for the child", ReadText(target));
    EXPECT_TRUE(script.Done()) << script.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RedirectFailure,
    ::testing::Values(RedirectCase{"ErrorFolderMissing", &TMain::ErrorFile, RedirectCase::FolderMissing},
                      RedirectCase{"OutputFolderMissing", &TMain::OutputFile, RedirectCase::FolderMissing},
                      RedirectCase{"InputFolderMissing", &TMain::InputFile, RedirectCase::FolderMissing},
                      RedirectCase{"ErrorIsAFolder", &TMain::ErrorFile, RedirectCase::AFolder},
                      RedirectCase{"OutputIsAFolder", &TMain::OutputFile, RedirectCase::AFolder},
                      RedirectCase{"ErrorIsALink", &TMain::ErrorFile, RedirectCase::ALink},
                      RedirectCase{"OutputIsALink", &TMain::OutputFile, RedirectCase::ALink},
                      RedirectCase{"InputIsALink", &TMain::InputFile, RedirectCase::ALink}),
    [](const ::testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.name); });

TEST_F(JobsTest, AFailedRedirectLeavesNoDescriptorOpen)
{
    // With the input file as the bad one, the error and output files have already been opened when
    // the failure comes, so there is something to close again.
    main->InputFile = "C:\\no such folder\\Input_.txt";
    // Counted before the job and compared after it. A handle left open on this path would add up
    // with each failed job until no more files could be opened.
    const std::size_t before = OpenDescriptors();
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Error with Handles", mrOk);
    EXPECT_FALSE(RunChild("--exit 0"));
    EXPECT_EQ(before, OpenDescriptors()) << "the two files that were made are closed again";
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- shown consoles ------------------------------------------------------------------------------

class ShownConsoleTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // The outcome of these tests depends on the environment of the process. The values are
        // kept so that neither the developer's desktop nor an earlier test decides which console
        // is used.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KAVRUM_TERMINAL"}) {
            const char* value = std::getenv(name);
            // Copied into a string, because the memory that getenv points to may change with a
            // later setenv or unsetenv. A variable that was not set is kept as nullopt, which is
            // different from one set to nothing.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override
    {
        // A variable that did not exist before is removed again and not set to an empty string, so
        // programs that only ask whether it exists see no difference.
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        JobsTest::TearDown();
    }
    // A terminal emulator that notes its arguments and runs the command after -e in place.
    void FakeTerminal()
    {
        // The script writes its arguments one per line, skips ahead to -e and replaces itself with
        // the command that follows. Through exec the command's exit code becomes that of the
        // terminal. Its output and errors go to one file, and without an -e the script ends with
        // 3, so a wrong call does not look like success.
        const fs::path script = root / "fake-terminal";
        WriteText(script, "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > " +
                              Arg(root / "term-args.txt") +
                              "\n"
                              "while [ $# -gt 0 ]; do\n"
                              "  if [ \"$1\" = -e ]; then shift; exec \"$@\" </dev/null >" +
                              Arg(root / "term-out.txt") +
                              " 2>&1; fi\n"
                              "  shift\n"
                              "done\n"
                              "exit 3\n");
        // A file can be run as a program only with execute permission. The two variables are set
        // after that, and DISPLAY needs no real screen, since the script never connects to one.
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("DISPLAY", ":kvtest", 1);
        ::setenv("KAVRUM_TERMINAL", script.c_str(), 1);
    }
    // SetUp has already removed WAYLAND_DISPLAY, so after this neither variable names a screen.
    void NoDisplay() { ::unsetenv("DISPLAY"); }
    // Old contents in the three redirect files, as an earlier hidden job left them.
    void OldRedirects()
    {
        // The texts differ from anything that the shown jobs print, so a file that was emptied or
        // written again is noticed at once.
        WriteText(Linux(main->ErrorFile), "old error output");
        WriteText(Linux(main->OutputFile), "old output");
        WriteText(Linux(main->InputFile), "");
    }
    // A shown job has its own console and must not open these files, not even to empty them.
    void ExpectOldRedirects()
    {
        EXPECT_EQ("old error output", ReadText(Linux(main->ErrorFile)));
        EXPECT_EQ("old output", ReadText(Linux(main->OutputFile)));
        EXPECT_EQ("", ReadText(Linux(main->InputFile)));
    }
    // Filled in SetUp and read back in TearDown. nullopt stands for a variable that was not set.
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(ShownConsoleTest, RunsInANewTerminalTitledKavrumJar32AndLeavesTheRedirectFilesAlone)
{
    // Must come before the job, because the terminal is looked up in the environment at the time
    // the job starts.
    FakeTerminal();
    OldRedirects();
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--out \"to the console\" --err \"and its errors\" --exit 0", true));
    ExpectOldRedirects();
    // The two texts run together because the child writes no line end and both streams share the
    // console, in the order in which they were written.
    EXPECT_EQ("to the consoleand its errors", ReadText(root / "term-out.txt"));
    const std::vector<std::string> args = Lines(root / "term-args.txt");
    // Stops the test here if there are too few lines, as the two checks below would otherwise read
    // past the end of the list.
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ("-T", args[0]);
    EXPECT_EQ("Kavrum - Jar32", args[1]);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ShownConsoleTest, WithoutADisplayItRunsOnOurTerminalAndStillLeavesTheFilesAlone)
{
    NoDisplay();
    OldRedirects();
    TScriptedDialogs script;
    // The text goes to the terminal in which the tests run and cannot be read back, so only the
    // verdict and the untouched files are checked. The brackets mark it in the test log as
    // expected.
    EXPECT_TRUE(RunChild("--out \"[shown console output]\" --exit 0", true));
    ExpectOldRedirects();
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ShownConsoleTest, MissingRedirectFilesAreNotMade)
{
    NoDisplay();
    // The files exist since the names were chosen, so they are removed first. If a shown job
    // opened them for writing, they would be there again afterwards.
    for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
        fs::remove(Linux(*file));
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--exit 0", true));
    for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
        EXPECT_FALSE(fs::exists(Linux(*file))) << file->c_str();
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ShownConsoleTest, AShownJobsFailureDoesNotOfferAnOlderJobsErrorOutput)
{
    NoDisplay();
    TScriptedDialogs script;
    // A hidden job that fails and leaves its error output, which the user looks at.
    script.ExpectBox(mtError, {mbYes, mbNo}, "CRC error!\nDo you want to see the Jar32 output ?", mrNo);
    // Puts real error output into the file. The box offers it, and the answer No leaves it in
    // place for the shown jobs that follow.
    EXPECT_FALSE(RunChild("--err \"bad CRC in a.txt\" --exit 3"));
    ASSERT_EQ("bad CRC in a.txt", ReadText(Linux(main->ErrorFile)));
    // Then a shown job fails the same ways: its output was in its own console; nothing is offered.
    script.ExpectBox(mtError, {mbOK}, "A fatal error has happened !", mrOk)
        .ExpectBox(mtError, {mbOK}, "CRC error!", mrOk)
        .ExpectBox(mtError, {mbOK}, "Bad parameters !", mrOk);
    // In the order of the three boxes above: 2 is the fatal error, 3 the CRC error and 7 the bad
    // parameters. Each has only an OK button, because the text still in the error file belongs to
    // the hidden job.
    for (int code : {2, 3, 7})
        EXPECT_FALSE(RunChild("--exit " + std::to_string(code), true));
    EXPECT_EQ("bad CRC in a.txt", ReadText(Linux(main->ErrorFile)));
    // A hidden job afterwards offers its own output again.
    script.ExpectBox(mtError, {mbYes, mbNo}, "Bad parameters !\nDo you want to see the Jar32 output ?", mrNo);
    // Shows that the earlier shown jobs did not switch the offer off for good: it depends on how
    // the job at hand was run.
    EXPECT_FALSE(RunChild("--err \"unknown switch\" --exit 7"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ShownConsoleTest, AShownJobWhoseProgramCannotStartIsReportedToo)
{
    NoDisplay();
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Could not start \"C:\\jar\\no jar32.exe\": the program was not found",
                     mrOk);
    EXPECT_FALSE(RunLine("\"C:\\jar\\no jar32.exe\" @" + main->ArgsFile.str(), true));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ShownConsoleTest, AProgramThatCannotStartInTheNewTerminalIsReported)
{
    FakeTerminal();
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Could not start \"C:\\jar\\no jar32.exe\": the program was not found",
                     mrOk);
    // Here the terminal starts without trouble and only the program inside it is missing. The user
    // must still get the same message as without a terminal, naming the program and not the
    // terminal.
    EXPECT_FALSE(RunLine("\"C:\\jar\\no jar32.exe\" @" + main->ArgsFile.str(), true));
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- the completion message ----------------------------------------------------------------------

TEST_F(JobsTest, ACompletionMessageFromAnotherJobIsIgnored)
{
    TScriptedDialogs script; // a foreign code taken for this job's would show its box
    Gate gate(root, 0);
    // wParam is the job's tag and lParam the exit code. None of the three tags belongs to the
    // running job, so their codes must not end the wait, change ExitCode or bring up a box.
    DuringJob(gate, [&] {
        PostMessageA(main->Handle, WM_JOBDONE, 0, 6);
        PostMessageA(main->Handle, WM_JOBDONE, ~WPARAM(0), 8);
        PostMessageA(main->Handle, WM_JOBDONE, 0xDEAD, 5);
    });
    EXPECT_TRUE(RunLine(gate.CommandLine()));
    EXPECT_EQ(0, main->ExitCode);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, ACompletionMessageWithNoJobRunningChangesNothing)
{
    TScriptedDialogs script;
    EXPECT_TRUE(RunChild("--exit 0"));
    // Once the job is over no tag is valid any more, so several small ones are tried with a code
    // that would be noticed.
    for (WPARAM tag : {WPARAM(0), WPARAM(1), WPARAM(2), WPARAM(3)})
        PostMessageA(main->Handle, WM_JOBDONE, tag, 9);
    // Posting only puts the messages in the queue. Without this call they would not be handled
    // before the checks, which would then prove nothing.
    Application->ProcessMessages();
    EXPECT_EQ(0, main->ExitCode);
    EXPECT_FALSE(main->IsRunning());
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- children that cannot start ------------------------------------------------------------------

struct UnstartableCase {
    const char* name;
    // Without quotes, since the test adds them for the command line and the message puts its own
    // around the name.
    std::string program; // as the command line names it
    // The end of the message, after the colon, word for word.
    const char* reason;
};

class Unstartable : public JobsTest, public ::testing::WithParamInterface<UnstartableCase> {};

TEST_P(Unstartable, IsAFailureTheUserSeesWithTheProgramsName)
{
    const UnstartableCase& c = GetParam();
    WriteText(DriveC() / "not a program.exe", "MZ but not really");
    // The file is there but has no execute permission, which separates this case from a missing
    // program. It is made for all cases, though only one of them names it.
    fs::permissions(DriveC() / "not a program.exe", fs::perms::owner_read | fs::perms::owner_write);
    // Taken after the files are prepared, so that only what the failed job leaves open can make a
    // difference.
    const std::size_t before = OpenDescriptors();
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK},
                     AnsiString("Could not start \"") + c.program.c_str() + "\": " + c.reason, mrOk);
    // The quotes mark where the program's name ends, so the blanks in it do not cut it short and
    // the argument stays out of the message.
    EXPECT_FALSE(RunLine(Quote(c.program) + " @" + main->ArgsFile.str()));
    EXPECT_EQ(before, OpenDescriptors()) << "the worker closed its redirect files";
    EXPECT_FALSE(main->IsRunning());
    EXPECT_TRUE(script.Done()) << script.Report();

    // The next job is judged on its own.
    TScriptedDialogs next;
    // The new script expects nothing, so any box would count as an error. A failed start must not
    // leave a code or a message behind that the next job picks up.
    EXPECT_TRUE(RunChild("--exit 0"));
    EXPECT_TRUE(next.Done()) << next.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Unstartable,
    ::testing::Values(UnstartableCase{"Missing", "C:\\jar\\no jar32.exe", "the program was not found"},
                      UnstartableCase{"MissingDrive", "Q:\\jar32.exe", "the program was not found"},
                      UnstartableCase{"AFolder", "C:\\windows",
                                      "the program may not be run (no permission, or it is a folder)"},
                      UnstartableCase{"NotExecutable", "C:\\not a program.exe",
                                      "the program may not be run (no permission, or it is a folder)"}),
    [](const ::testing::TestParamInfo<UnstartableCase>& info) { return std::string(info.param.name); });

TEST_F(JobsTest, AJobWhoseThreadCannotBeMadeIsAFailureTheUserSees)
{
    WriteText(Linux(main->ArgsFile), " l -gsecret99 \"C:\\a.j\"");
    const std::size_t before = OpenDescriptors();
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK},
                     AnsiString("Could not start \"") +
                         Win(fs::path(win32::ProgramDir()) / "kvchild").c_str() +
                         "\": the job could not be set up (Thread creation error: Resource temporarily "
                         "unavailable)",
                     mrOk);
    TThread::FailStartsForTesting(1);
    EXPECT_FALSE(RunChild("--args " + Arg(root / "ran.txt")));
    EXPECT_TRUE(script.Done()) << script.Report();
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_EQ(before, OpenDescriptors()) << "no redirect file stays open";
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile))) << "it held the password";
    EXPECT_FALSE(fs::exists(root / "ran.txt"));

    TScriptedDialogs next; // the next job is judged on its own
    EXPECT_TRUE(RunChild("--exit 0"));
    EXPECT_TRUE(next.Done()) << next.Report();
}

TEST_F(JobsTest, AnUnquotedProgramWithBlanksIsNamedWholeWithoutItsArguments)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Could not start \"C:\\jar\\no jar32.exe\": the program was not found",
                     mrOk);
    // Without quotes the end of the name has to be worked out. The message must not stop at the
    // first blank, which would give "C:\jar\no", and must not take in the "@" argument either.
    EXPECT_FALSE(RunLine("C:\\jar\\no jar32.exe @" + main->ArgsFile.str()));
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- commands during a job -----------------------------------------------------------------------

TEST_F(JobsTest, OutsideAJobTheCommandsDoTheirWork)
{
    // The counterpart of the next test: the same clicks with no job running ask for a file.
    TScriptedDialogs script;
    // Both dialogs are answered without a file, so the clicks have no further effect. That the
    // dialogs were asked for at all is what counts.
    script.ExpectFile(std::nullopt).ExpectFile(std::nullopt);
    main->OpenBtn->Click();
    main->NewBtn->Click();
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobsTest, ACommandClickedDuringAJobDoesNothing)
{
    TScriptedDialogs script; // the open dialog or any box would be unexpected
    // Something for Close and the recent item to act on. With no archive open and no recent entry,
    // their clicks could do nothing for reasons other than the running job.
    main->CurrentArchive = "Z:\\home\\ann\\open.j";
    main->RecentList->Add("Z:\\home\\ann\\recent.j");
    main->Recent1->Caption = "&1 Z:\\home\\ann\\recent.j";
    main->SetButtonsTo(true); // Close is enabled: only the busy guard keeps it from acting
    // The sizes run against the names: by size b.txt (1) comes before a.txt (300), by name after
    // it. The rows start in name order, so each of the two sorts has to move them.
    for (const auto& [name, size] : {std::pair{"a.txt", "300"}, std::pair{"b.txt", "1"}}) {
        TListItem* row = main->ListView->Items->Add();
        row->Caption = name;
        for (const char* text : {size, "a---", "2001-05-17 13:45:10", "\\"})
            row->SubItems->Add(text);
    }
    // Reads the captions from top to bottom, so each call records the order of the rows at that
    // moment.
    auto names = [this] {
        std::vector<std::string> order;
        for (int i = 0; i < main->ListView->Items->Count; ++i)
            order.push_back((*main->ListView->Items)[i]->Caption.Get().str());
        return order;
    };
    Gate gate(root, 0);
    bool sortItemsEnabled = false, listEnabled = false;
    std::vector<std::string> bySize, byName;
    DuringJob(gate, [&] {
        // Calls the handler as a click on the second column, the size, would. The order is
        // recorded before the next sort changes it again.
        main->ListView->OnColumnClick(main->ListView, main->ListView->Columns->Items[1]);
        bySize = names();
        main->ByName1->Click();
        byName = names();
        // From here on the clicks must have no effect. The same commands are reached through
        // buttons and several menus, so each way in has to respect the running job.
        main->OpenBtn->Click();
        main->NewBtn->Click();
        main->Open1->Click();
        main->New1->Click();
        main->Openarchive1->Click();
        main->Newarchive1->Click();
        main->Recent1->Click();
        main->Close1->Click();
        // Read while the job runs, because the state after it would say nothing about the busy
        // time. Sorting only rearranges rows that are already there, so it stays allowed.
        sortItemsEnabled = main->Sort1->Enabled && main->ByName1->Enabled && main->BySize1->Enabled &&
                           main->ByAttributes1->Enabled && main->ByModified1->Enabled &&
                           main->ByPath1->Enabled;
        listEnabled = main->ListView->Enabled;
    });
    EXPECT_TRUE(RunLine(gate.CommandLine()));
    // If the action had not run during the job, the archive and the rows would be unchanged for
    // the wrong reason.
    EXPECT_TRUE(actedWhileRunning);
    EXPECT_EQ(AnsiString("Z:\\home\\ann\\open.j"), main->CurrentArchive) << "neither closed nor replaced";
    EXPECT_TRUE(sortItemsEnabled) << "the list can still be re-sorted during a job";
    EXPECT_TRUE(listEnabled);
    EXPECT_EQ((std::vector<std::string>{"b.txt", "a.txt"}), bySize) << "a column click still sorts";
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt"}), byName) << "and so does the Sort menu";
    EXPECT_EQ(2, main->ListView->Items->Count.Get()) << "the rows stay: nothing was closed";
    // Completes the proof for Open and New: outside a job they ask for a file, so here a single
    // unexpected dialog would show that a click got through.
    EXPECT_TRUE(script.Done()) << script.Report();
}

} // namespace
