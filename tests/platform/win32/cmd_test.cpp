// The batch interpreter kvcmd, reached through CreateProcessA as ".bat" files are, and new consoles
// run inside a (fake) terminal window.
#include "child_fixture.h"
#include "platform/win32/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::Arg;
using kvtest::Quote;
using kvtest::ReadLines;
using kvtest::ReadText;
using kvtest::RunResult;
using kvtest::Win;
using kvtest::WriteText;
using Lines = std::vector<std::string>;

// Starts batch files and console commands through CreateProcessA and compares exit codes, start
// errors and written files. A test writes its batch or script under root, calls Run, which waits
// for the process to end, and then reads what kvchild, the interpreter or the terminal left
// behind. For new consoles a shell script plays the terminal; it notes its arguments in
// term-args.txt, so that file also tells whether a window was asked for at all. Those tests change
// environment variables of the test process itself, which SetUp saves and TearDown puts back.
class CmdTest : public kvtest::ChildTest {
protected:
    fs::path Batch(const std::string& name, const std::string& text)
    {
        fs::path p = root / name;
        WriteText(p, text);
        return p;
    }
    // Quoted, since the program's folder may have a space in its path.
    std::string Kvcmd() { return Quote(Win(fs::path(win32::ProgramDir()) / "kvcmd")); }
    fs::path TempFolder() { return DriveC() / "windows" / "temp"; }
    // Lists the names left in the temp folder. The console tests compare this with an empty list
    // to see that the request folder was removed, on success and on failure alike.
    Lines Leftovers()
    {
        Lines found;
        for (const auto& entry : fs::directory_iterator(TempFolder()))
            found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(CmdTest, EachLineRunsAndTheLastLinesCodeIsTheResult)
{
    fs::path bat =
        Batch("job.bat", "@echo off\r\n"
                         "rem a comment\r\n"
                         "REM\r\n"
                         "\r\n"
                         "   \r\n"
                         "@" +
                             Child() + " --args " + Arg(root / "first.txt") + " --exit 3 -- \"a b\"\r\n" +
                             Child() + " --args " + Arg(root / "second.txt") + " --exit 9\r\n" + "\r\n");
    RunResult r = Run(Quote(Win(bat)));
    ASSERT_TRUE(r.started) << r.error;
    // The first child ends with 3 and the second with 9, and the blank line at the end does not
    // change the result.
    EXPECT_EQ(r.exitCode, 9u);
    Lines first = ReadLines(root / "first.txt");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), "a b"); // no CR, quotes read as on a command line
    // The second file shows that a nonzero code from one line does not stop the batch.
    EXPECT_TRUE(fs::exists(root / "second.txt"));
}

TEST_F(CmdTest, TheExtensionIsMatchedInAnyCase)
{
    // The name the system makes for the batch file: a ".TMP" name with ".bat" after it.
    fs::path bat = Batch("kvr1A.TMP.BAT", Child() + " --exit 4\n");
    // This batch ends its line with a bare line feed, where most of the others use CR and LF.
    RunResult r = Run(Win(bat));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 4u);
}

TEST_F(CmdTest, AnEmptyBatchSucceeds)
{
    RunResult r = Run(Win(Batch("empty.bat", "@echo off\r\nrem nothing\r\n")));
    ASSERT_TRUE(r.started) << r.error;
    // No line started a program, so there is no child's code to pass on and the result is 0.
    EXPECT_EQ(r.exitCode, 0u);
}

TEST_F(CmdTest, ALineThatCannotStartIsReportedAndFails)
{
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(nullptr, nullptr, err);
    fs::path bat = Batch("job.bat", Child() + " --exit 0\r\nZ:\\no\\such\\jar32.exe @args\r\n");
    RunResult r = Run(Win(bat), DETACHED_PROCESS, nullptr, &si);
    CloseHandle(err);
    ASSERT_TRUE(r.started) << r.error;
    // The first line ended with 0, so the 2 comes from the line that could not start.
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_EQ(ReadText(root / "err.txt"),
              "kvcmd: cannot run \"Z:\\no\\such\\jar32.exe @args\": the program was not found\n");

    // A later line that runs decides the result.
    bat = Batch("job2.bat", "Z:\\no\\such\\jar32.exe @args\r\n" + Child() + " --exit 6\r\n");
    r = Run(Win(bat));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 6u);
}

TEST_F(CmdTest, AMissingBatchFile)
{
    // Here CreateProcessA itself refuses, so there is no process and no exit code, only the error.
    RunResult r = Run(Win(root / "missing.bat"));
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, ERROR_FILE_NOT_FOUND);

    // Named to the interpreter itself: a message and the archiver's fatal error 2, a code that the
    // front end counts as a failure (cmd.exe's 1 would count as success although nothing ran).
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(nullptr, nullptr, err);
    r = Run(Kvcmd() + " /c " + Quote(Win(root / "missing.bat")), 0, nullptr, &si);
    CloseHandle(err);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_EQ(ReadText(root / "err.txt"),
              "kvcmd: cannot open the batch file " + Win(root / "missing.bat") + "\n");

    r = Run(Kvcmd());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 2u) << "no batch file named";
}

TEST_F(CmdTest, LinesRunInTheJobsWorkingFolder)
{
    fs::path work = root / "work dir";
    fs::create_directories(work);
    // The copy exists only in the working folder and the batch calls it without its extension, so
    // exit code 8 shows that the relative name was resolved there and ".exe" was added.
    fs::copy_file(fs::path(win32::ProgramDir()) / "kvchild", work / "tool.exe");
    fs::path bat = Batch("job.bat", Child() + " --cwd " + Arg(root / "cwd.txt") + "\r\n.\\tool --exit 8\r\n");
    RunResult r = Run(Quote(Win(bat)), 0, Win(work).c_str());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 8u);
    EXPECT_EQ(ReadText(root / "cwd.txt"), work.string() + "\n");
}

TEST_F(CmdTest, AHiddenJobsOutputGoesToItsFiles)
{
    HANDLE in = OpenRedirect(root / "in.txt");
    HANDLE out = OpenRedirect(root / "out.txt");
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(in, out, err);
    // lpTitle is a pointer to non-const char in the Windows API, hence the cast of the literal.
    si.lpTitle = const_cast<LPSTR>("Kavrum - Jar32");
    fs::path bat = Batch("job.bat", Child() + " --out listing --err problem --exit 7\r\n");
    RunResult r = Run(Win(bat), HIGH_PRIORITY_CLASS | DETACHED_PROCESS, Win(root).c_str(), &si);
    // Run has already waited for the job, so the files are complete by the time these handles are
    // closed and the texts are read.
    EXPECT_TRUE(CloseHandle(err));
    EXPECT_TRUE(CloseHandle(in));
    EXPECT_TRUE(CloseHandle(out));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 7u);
    EXPECT_EQ(ReadText(root / "out.txt"), "listing");
    EXPECT_EQ(ReadText(root / "err.txt"), "problem");
}

TEST_F(CmdTest, BatchFilesNestAndTheInterpreterBesideUsStandsInForTheLink)
{
    fs::path inner = Batch("inner.bat", Child() + " --exit 12\r\n");
    fs::path outer = Batch("outer.bat", Quote(Win(inner)) + "\r\n");
    RunResult r = Run(Win(outer));
    ASSERT_TRUE(r.started) << r.error;
    // The code 12 passes through two interpreters, the inner one's result being the last line's
    // code of the outer one.
    EXPECT_EQ(r.exitCode, 12u);

    // With this link gone the same batch must still run, now by the interpreter in the program's
    // own folder.
    fs::remove(DriveC() / "windows" / "system32" / "cmd.exe");
    r = Run(Win(outer));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 12u);
}

// ---- new consoles --------------------------------------------------------------------------------

class NewConsoleTest : public CmdTest {
protected:
    // Saves the variables first, then sets up a display and a terminal, so that by default a new
    // console opens in the fake window.
    void SetUp() override
    {
        CmdTest::SetUp();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KAVRUM_TERMINAL", "PATH", "TERM"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty optional marks a variable that was not set, which TearDown must remove and
            // not set to an empty text.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("DISPLAY", ":kvtest", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // exec makes the script become the command, so the terminal lives as long as the command
        // does. Both output streams go to term-out.txt, which stands for the window's contents.
        Terminal("exec \"$@\" </dev/null >" + Arg(root / "term-out.txt") + " 2>&1");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // One test shortens this limit to 200 milliseconds; without this line the tests after it
        // would run with the short limit.
        win32::detail::SetConsoleStartTimeout(std::chrono::seconds(30));
        CmdTest::TearDown();
    }

    // A fake terminal: notes its arguments, then does `run` with the command after -e as "$@".
    void Terminal(const std::string& run)
    {
        // The loop drops arguments until it meets -e. For "-T title -e cmd.exe --console folder"
        // it shifts twice, then drops -e itself, and "$@" is left as "cmd.exe --console folder"
        // for `run`. Without any -e the script ends with 3. A second call in a test writes to the
        // same path and so takes the place of the script from SetUp.
        fs::path script = Script("fake-terminal", "#!/bin/sh\n"
                                                  "printf '%s\\n' \"$@\" > " +
                                                      Arg(root / "term-args.txt") +
                                                      "\n"
                                                      "while [ $# -gt 0 ]; do\n"
                                                      "  if [ \"$1\" = -e ]; then shift; " +
                                                      run +
                                                      "; fi\n"
                                                      "  shift\n"
                                                      "done\n"
                                                      "exit 3\n");
        ::setenv("KAVRUM_TERMINAL", script.c_str(), 1);
    }
    // Only the pointer is stored, so the title has to outlive the call that uses it; the tests
    // pass literals.
    STARTUPINFOA Titled(const char* title)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.lpTitle = const_cast<LPSTR>(title);
        return si;
    }

    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(NewConsoleTest, TheCommandRunsInANewTerminalWindowWithTheTitle)
{
    fs::path work = root / "work";
    fs::create_directories(work);
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Child() + " --out hello --cwd " + Arg(root / "cwd.txt") + " --exit 7",
                      HIGH_PRIORITY_CLASS | CREATE_NEW_CONSOLE, Win(work).c_str(), &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 7u);
    Lines args = ReadLines(root / "term-args.txt");
    // The six are -T, the title, -e, the interpreter, --console and the request folder.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "-T");
    EXPECT_EQ(args[1], "Kavrum - Jar32");
    EXPECT_EQ(args[2], "-e");
    // The terminal is a Linux program, so the interpreter is named to it by its Linux path.
    EXPECT_EQ(args[3], (DriveC() / "windows" / "system32" / "cmd.exe").string());
    EXPECT_EQ(args[4], "--console");
    EXPECT_EQ(fs::path(args[5]).parent_path(), TempFolder());
    EXPECT_EQ(ReadText(root / "cwd.txt"), work.string() + "\n");
    EXPECT_EQ(ReadText(root / "term-out.txt"), "hello") << "the command's output is in the window";
    EXPECT_EQ(Leftovers(), Lines{}) << "the private request folder is gone";
}

TEST_F(NewConsoleTest, WithoutATitleTheProgramNameIsTheTitle)
{
    // Run fills in zeroed start-up information when given none, so lpTitle is null here.
    RunResult r = Run(Child() + " --exit 0", CREATE_NEW_CONSOLE);
    ASSERT_TRUE(r.started) << r.error;
    Lines args = ReadLines(root / "term-args.txt");
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[1], Win(fs::path(win32::ProgramDir()) / "kvchild"));
}

TEST_F(NewConsoleTest, ATerminalThatReturnsAtOnceIsNotWhatIsWaitedFor)
{
    // Like terminals that hand the window to a server: the launcher ends with 0 at once.
    Terminal("\"$@\" </dev/null >/dev/null 2>&1 & exit 0");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    fs::path marker = root / "marker.txt";
    // Three things could end the wait: the launcher's 0 would come at once, while the marker and
    // the code 5 come only from the command itself.
    RunResult r =
        Run(Child() + " --sleep 100 --args " + Arg(marker) + " --exit 5", CREATE_NEW_CONSOLE, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 5u) << "the command's code, not the terminal's";
    EXPECT_TRUE(fs::exists(marker)) << "the wait lasted until the command ended";
}

TEST_F(NewConsoleTest, AWindowClosedWhileTheCommandRunsEndsTheWait)
{
    // The terminal goes away (SIGHUP to what it runs) once the command has started; the command
    // itself is ended by the script too, so nothing is left behind.
    fs::path stat = root / "stat.txt";
    // The script starts the interpreter in the background and waits until stat.txt has content.
    // The first word of that line is the command's process id. It then sends HUP to the
    // interpreter and TERM to the command, and collects its child before it leaves with 0.
    Terminal("\"$@\" </dev/null & k=$!; while [ ! -s " + Arg(stat) +
             " ]; do sleep 0.01; done; read pid rest < " + Arg(stat) +
             "; kill -HUP $k; kill -TERM $pid; wait; exit 0");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    // The long sleep keeps the command from ending by itself before the script has sent its
    // signals.
    RunResult r = Run(Child() + " --stat " + Arg(stat) + " --sleep 60000", CREATE_NEW_CONSOLE, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    // The caller gets this code and not the terminal's 0, since the command never reported a
    // result.
    EXPECT_EQ(r.exitCode, EXIT_CODE_TERMINATED);
}

TEST_F(NewConsoleTest, TheCommandGetsOurEnvironmentWithTheWindowsTerminalType)
{
    // Like a terminal server started elsewhere: its environment lacks ours and has its own TERM.
    Terminal("unset KVTEST_MARK; TERM=window-term exec \"$@\" </dev/null >" + Arg(root / "term-out.txt"));
    ::setenv("KVTEST_MARK", "from kavrum", 1);
    ::setenv("TERM", "kavrum-term", 1);
    // TERM is among the variables that SetUp saves and so returns in TearDown. KVTEST_MARK is not,
    // so the test has to unset it itself after the run.
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r =
        Run(Child() + " --getenv KVTEST_MARK --out , --getenv TERM", CREATE_NEW_CONSOLE, nullptr, &si);
    ::unsetenv("KVTEST_MARK");
    ASSERT_TRUE(r.started) << r.error;
    // The mark was removed by the terminal and can only have come from our environment, while TERM
    // keeps the value the terminal gave it and not ours.
    EXPECT_EQ(ReadText(root / "term-out.txt"), "from kavrum,window-term");
}

TEST_F(NewConsoleTest, ABatchFileRunsInTheWindowToo)
{
    fs::path bat = Batch("job.bat", "@echo off\r\n" + Child() + " --exit 3\r\n");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Win(bat), HIGH_PRIORITY_CLASS | CREATE_NEW_CONSOLE, Win(root).c_str(), &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 3u);
}

TEST_F(NewConsoleTest, ACommandThatCannotStartInTheWindowFailsTheCall)
{
    // The file exists but has no execute permission, so the terminal and the interpreter start
    // normally and only the last step, running the command, fails.
    fs::path notExecutable =
        Script("notexec.exe", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Quote(Win(notExecutable)), CREATE_NEW_CONSOLE, nullptr, &si);
    EXPECT_FALSE(r.started);
    // The failure happens inside the window, yet it comes back as the error of the CreateProcessA
    // call.
    EXPECT_EQ(r.error, ERROR_ACCESS_DENIED);
    EXPECT_NE(ReadText(root / "term-out.txt").find("kvcmd: cannot run"), std::string::npos)
        << "the window shows why";
    EXPECT_EQ(Leftovers(), Lines{});
}

TEST_F(NewConsoleTest, ATerminalThatFailsFailsTheCall)
{
    // The script leaves with 3 when it reaches -e, so the interpreter is never started.
    Terminal("exit 3");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Child() + " --args " + Arg(root / "ran.txt"), CREATE_NEW_CONSOLE, nullptr, &si);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(root / "ran.txt"));
    EXPECT_EQ(Leftovers(), Lines{});
}

TEST_F(NewConsoleTest, ATerminalThatNeverRunsTheCommandIsGivenUpOn)
{
    Terminal("exit 0");
    // An exit code of 0 does not prove a failure, as a terminal may hand its window to a server
    // and return at once. Only the time limit can end this wait, so it is made short for the test.
    win32::detail::SetConsoleStartTimeout(std::chrono::milliseconds(200));
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Child() + " --args " + Arg(root / "ran.txt"), CREATE_NEW_CONSOLE, nullptr, &si);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Leftovers(), Lines{});
}

TEST_F(NewConsoleTest, WithoutADisplayTheCommandRunsOnOurOwnTerminal)
{
    ::unsetenv("DISPLAY");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Child() + " --exit 6", CREATE_NEW_CONSOLE, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 6u);
    // No argument file means that the terminal script was not run, although a new console was
    // requested.
    EXPECT_FALSE(fs::exists(root / "term-args.txt"));

    ::setenv("WAYLAND_DISPLAY", "wayland-kvtest", 1); // a Wayland display counts as well
    r = Run(Child() + " --exit 6", CREATE_NEW_CONSOLE, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(fs::exists(root / "term-args.txt"));
}

TEST_F(NewConsoleTest, WithoutATerminalTheCommandRunsOnOurOwnTerminal)
{
    // PATH is pointed at an empty folder so that a terminal installed on the test machine cannot
    // be found.
    fs::create_directories(root / "empty-bin");
    ::setenv("KAVRUM_TERMINAL", (root / "no-such-terminal").c_str(), 1);
    ::setenv("PATH", (root / "empty-bin").c_str(), 1);
    EXPECT_EQ(win32::detail::FindTerminal(), std::nullopt);
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    RunResult r = Run(Child() + " --exit 6", CREATE_NEW_CONSOLE, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 6u);
    EXPECT_FALSE(fs::exists(root / "term-args.txt"));
}

TEST_F(NewConsoleTest, TheTerminalIsSearchedOnThePath)
{
    fs::create_directories(root / "bin");
    fs::path xterm = root / "bin" / "xterm";
    // SetUp has already written the script, and the copy keeps its execute permission.
    fs::copy_file(root / "fake-terminal", xterm);
    ::unsetenv("KAVRUM_TERMINAL");
    ::setenv("PATH", (root / "bin").c_str(), 1);
    EXPECT_EQ(win32::detail::FindTerminal(), xterm.string());
    fs::copy_file(root / "fake-terminal", root / "bin" / "x-terminal-emulator");
    // With both names on the path, x-terminal-emulator is taken before xterm.
    EXPECT_EQ(win32::detail::FindTerminal(), (root / "bin" / "x-terminal-emulator").string());
    ::setenv("KAVRUM_TERMINAL", "xterm", 1); // a name is looked up on the path
    // The variable wins over that order: both programs are still on the path, but the named one is
    // returned.
    EXPECT_EQ(win32::detail::FindTerminal(), xterm.string());
}

TEST_F(NewConsoleTest, GivenHandlesKeepTheCommandOutOfAWindow)
{
    HANDLE out = OpenRedirect(root / "out.txt");
    STARTUPINFOA si = Titled("Kavrum - Jar32");
    // Handles given by the caller win over CREATE_NEW_CONSOLE: the text has to arrive in out.txt
    // and no terminal is started.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    RunResult r = Run(Child() + " --out text", CREATE_NEW_CONSOLE, nullptr, &si);
    CloseHandle(out);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(ReadText(root / "out.txt"), "text");
    EXPECT_FALSE(fs::exists(root / "term-args.txt"));
}

TEST_F(NewConsoleTest, AConsoleRequestThatIsGoneEndsTheInterpreterAtOnce)
{
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(nullptr, nullptr, err);
    // The folder named here was never created, so the interpreter finds no request and has to end
    // with a message and 2.
    RunResult r = Run(Kvcmd() + " --console " + (root / "gone").string(), 0, nullptr, &si);
    CloseHandle(err);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_NE(ReadText(root / "err.txt").find("is gone"), std::string::npos);
}

} // namespace
