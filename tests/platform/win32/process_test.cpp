/*
 * Starts real child processes through the Win32-style calls CreateProcessA, WaitForSingleObject,
 * GetExitCodeProcess and CloseHandle, and checks what the caller gets back and what the child saw.
 * The child is driven by switches on its command line, and reports through its exit code, its
 * standard streams or files it writes under root, which the tests read once it has ended. Simple
 * cases go through Run, while tests that look at the handles themselves or act during the child's
 * life call CreateProcessA directly. Where a test needs the child alive at a known moment, it
 * gives it a pipe as input and ends that pipe when ready.
 */
#include "platform/win32/processthreadsapi.h"

#include "child_fixture.h"
#include "platform/win32/process_internal.h"
#include "platform/win32/tty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::Arg;
using kvtest::Quote;
using kvtest::ReadLines;
using kvtest::ReadText;
using kvtest::RunResult;
using kvtest::Win;
using Lines = std::vector<std::string>;

class ProcessTest : public kvtest::ChildTest {
protected:
    // A handle that borrows a pipe's read end, for a child that is to wait on its input.
    static HANDLE PipeHandle(const win32::InputPipe& pipe) { return Borrow(pipe.ReadEnd()); }
};

// ProcessTest already brings the gtest Test base, so only WithParamInterface is added;
// TestWithParam would bring in a second one.
class ProcessExitCodeTest : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProcessExitCodeTest, TheChildsExitStatusComesBack)
{
    RunResult r = Run(Child() + " --exit " + std::to_string(GetParam()));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, static_cast<DWORD>(GetParam()));
}

// A POSIX exit status keeps eight bits, so 0 and 255 are the two ends of what can come back.
INSTANTIATE_TEST_SUITE_P(Codes, ProcessExitCodeTest, ::testing::Values(0, 1, 7, 100, 255));

// Pairs the signal the child dies from with the exit code GetExitCodeProcess has to report for it.
struct SignalCase {
    int signal;
    DWORD code;
};

class ProcessSignalTest : public ProcessTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ProcessSignalTest, ADeathBySignalBecomesTheArchiversCode)
{
    RunResult r = Run(Child() + " --signal " + std::to_string(GetParam().signal));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, GetParam().code);
}

// SIGINT has a code of its own; the other three share one, whether the process could have caught
// the signal (SIGTERM, SIGABRT) or not (SIGKILL).
INSTANTIATE_TEST_SUITE_P(Signals, ProcessSignalTest,
                         ::testing::Values(SignalCase{SIGINT, EXIT_CODE_INTERRUPTED},
                                           SignalCase{SIGTERM, EXIT_CODE_TERMINATED},
                                           SignalCase{SIGABRT, EXIT_CODE_TERMINATED},
                                           SignalCase{9 /* SIGKILL */, EXIT_CODE_TERMINATED}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             // Test names must be unique and alphanumeric, so the number is used:
                             // SIGINT gives "signal2".
                             return "signal" + std::to_string(info.param.signal);
                         });

TEST_F(ProcessTest, ArgumentsArriveAsWindowsTextSplitByTheCRuntimeRules)
{
    fs::path out = root / "argv.txt";
    // With the C++ escapes removed, the tail reads: "a b" c\"d "" x\\y Z:\tmp\f.txt "C:\my dir\\"
    // @Z:\kvr1.TMP. Backslashes are special just before a quote: c\"d becomes c"d, and the doubled
    // one before the closing quote becomes a single one, while x\\y keeps both. The empty pair of
    // quotes must survive as an empty argument.
    RunResult r = Run(Child() + " --args " + Arg(out) +
                      " -- \"a b\" c\\\"d \"\" x\\\\y Z:\\tmp\\f.txt \"C:\\my dir\\\\\" @Z:\\kvr1.TMP");
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0u);
    // The child sees its own name as a Windows path, and the Z: and C: arguments reach it
    // untranslated, even behind an @.
    EXPECT_EQ(ReadLines(out),
              (Lines{Win(fs::path(win32::ProgramDir()) / "kvchild"), "--args", out.string(), "--", "a b",
                     "c\"d", "", "x\\\\y", "Z:\\tmp\\f.txt", "C:\\my dir\\", "@Z:\\kvr1.TMP"}));
}

TEST_F(ProcessTest, UnquotedProgramWithBlanksAndNoExtensionIsFound)
{
    // The blank in the folder name leaves it open where the program ends and its arguments begin,
    // so the search must go on past "my". The copy is named kvchild.exe but the command line says
    // kvchild, so the extension has to be added as well.
    fs::path folder = root / "my progs";
    fs::create_directories(folder);
    fs::copy_file(fs::path(win32::ProgramDir()) / "kvchild", folder / "kvchild.exe");
    RunResult r = Run(Win(folder / "kvchild") + " --exit 4");
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 4u);
}

TEST_F(ProcessTest, AGivenApplicationNameIsTheProgram)
{
    std::string app = Win(fs::path(win32::ProgramDir()) / "kvchild");
    // With an application name given, the first word here is just the child's argv[0] and is not
    // looked up. The string is a named variable because CreateProcessA takes a writable buffer for
    // the command line.
    std::string line = "anything --exit 6";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The exit code is asked for after the wait, since a child still running would give
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 6u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST_F(ProcessTest, TheChildRunsInTheMappedWorkingFolder)
{
    fs::path work = root / "work dir";
    fs::create_directories(work);
    fs::path out = root / "cwd.txt";
    RunResult r = Run(Child() + " --cwd " + Arg(out), 0, Win(work).c_str());
    ASSERT_TRUE(r.started) << r.error;
    // The child reports the Linux path although it was started with the Windows one, so the folder
    // was mapped before the child entered it.
    EXPECT_EQ(ReadText(out), work.string() + "\n");
    // The temporary folder is named with its trailing backslash.
    r = Run(Child() + " --cwd " + Arg(out), 0, (Win(work) + "\\").c_str());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(ReadText(out), work.string() + "\n");

    // Without a folder: ours. A relative program is still found from ours, not from the child's.
    fs::current_path(root);
    // The copy exists in root and not in work. The last run below can therefore succeed only if
    // .\local is resolved against our current folder before the child moves to its own.
    fs::copy_file(fs::path(win32::ProgramDir()) / "kvchild", root / "local.exe");
    r = Run(".\\local --cwd " + Arg(out));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(ReadText(out), root.string() + "\n");
    r = Run(".\\local --cwd " + Arg(out), 0, Win(work).c_str());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(ReadText(out), work.string() + "\n");
}

TEST_F(ProcessTest, AWorkingFolderThatIsNotThereIsAnError)
{
    kvtest::WriteText(root / "a file", "");
    // A missing folder, a file in place of a folder, an unmapped drive and a network share all
    // give ERROR_DIRECTORY. An unmapped drive in the program's path gives ERROR_PATH_NOT_FOUND
    // instead, so the caller can tell which of the two paths was wrong.
    for (std::string folder : {Win(root / "missing"), Win(root / "a file"), std::string("Q:\\nowhere"),
                               std::string("\\\\server\\share")}) {
        RunResult r = Run(Child() + " --exit 0", 0, folder.c_str());
        EXPECT_FALSE(r.started) << folder;
        EXPECT_EQ(r.error, ERROR_DIRECTORY) << folder;
    }
}

TEST_F(ProcessTest, StandardHandlesGoToTheGivenFiles)
{
    kvtest::WriteText(root / "in.txt", "line one\nline two\n");
    // The TRUE makes the handle inheritable; without it the child would read from /dev/null, as
    // the next test shows for its output.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE in = CreateFileA(Win(root / "in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    HANDLE out = OpenRedirect(root / "out.txt");
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(in, out, err);
    // The flags are combined with redirection on purpose of coverage: a detached child must still
    // use the three files it was given.
    RunResult r = Run(Child() + " --stdin " + Arg(root / "copy.txt") + " --out hello --err oops --exit 3",
                      HIGH_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_TRUE(CloseHandle(err));
    EXPECT_TRUE(CloseHandle(in));
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_EQ(ReadText(root / "copy.txt"), "line one\nline two\n");
    EXPECT_EQ(ReadText(root / "out.txt"), "hello");
    EXPECT_EQ(ReadText(root / "err.txt"), "oops");
}

TEST_F(ProcessTest, NullAndNonInheritableHandlesLeadNowhere)
{
    // Three cases in one start: no input handle, an output handle that may not be inherited, and a
    // usable error handle. The first two descriptors must be open on /dev/null rather than closed,
    // or the next file the child opens would take their number.
    HANDLE out = OpenRedirect(root / "out.txt", /*inheritable=*/false);
    HANDLE err = OpenRedirect(root / "err.txt");
    STARTUPINFOA si = Redirected(nullptr, out, err);
    RunResult r =
        Run(Child() + " --fds " + Arg(root / "fds.txt") + " --out lost --err kept", 0, nullptr, &si);
    ASSERT_TRUE(r.started) << r.error;
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_EQ(ReadText(root / "out.txt"), "");
    EXPECT_EQ(ReadText(root / "err.txt"), "kept");
    Lines fds = ReadLines(root / "fds.txt");
    EXPECT_NE(std::find(fds.begin(), fds.end(), "0 /dev/null"), fds.end());
    EXPECT_NE(std::find(fds.begin(), fds.end(), "1 /dev/null"), fds.end());

    // Without inheritance asked for, not even an inheritable handle reaches the child.
    err = OpenRedirect(root / "err.txt");
    // The handle itself is inheritable here; the FALSE passed to CreateProcessA is what holds it
    // back. The file held "kept" from the first run, so the empty text expected at the end also
    // needs the reopening to have cut it to nothing.
    si = Redirected(nullptr, nullptr, err);
    std::string line = Child() + " --err lost";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(err);
    EXPECT_EQ(ReadText(root / "err.txt"), "");
}

TEST_F(ProcessTest, AHandleThatIsNoFileIsRefused)
{
    // An arbitrary value that no open call returned. It must fail the start, unlike a null handle,
    // which is accepted and leads to /dev/null.
    STARTUPINFOA si = Redirected(nullptr, reinterpret_cast<HANDLE>(0x7777), nullptr);
    RunResult r = Run(Child(), 0, nullptr, &si);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, ERROR_INVALID_HANDLE);
}

TEST_F(ProcessTest, WithoutGivenHandlesTheChildHasOurs)
{
    RunResult r = Run(Child() + " --fds " + Arg(root / "fds.txt"));
    ASSERT_TRUE(r.started) << r.error;
    Lines fds = ReadLines(root / "fds.txt");
    for (int fd = 0; fd < 3; ++fd) {
        std::error_code ec;
        // The link's target names what the descriptor is open on, so equal text such as "1
        // /dev/pts/0" on both sides means the child has the same stream.
        fs::path ours = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        if (ec)
            continue; // a standard descriptor we were started without
        std::string expected = std::to_string(fd) + " " + ours.string();
        EXPECT_NE(std::find(fds.begin(), fds.end(), expected), fds.end()) << expected;
    }
}

TEST_F(ProcessTest, NoOtherDescriptorLeaksIntoTheChild)
{
    // Opens descriptors in three ways: an inheritable handle, a plain C++ stream and a pipe. None
    // is named as a standard handle, so none may show up in the child, not even the inheritable
    // one.
    HANDLE inheritable = OpenRedirect(root / "open.txt");
    std::ofstream stream(root / "stream.txt");
    win32::InputPipe pipe;
    RunResult r = Run(Child() + " --fds " + Arg(root / "fds.txt"));
    ASSERT_TRUE(r.started) << r.error;
    CloseHandle(inheritable);
    Lines fds = ReadLines(root / "fds.txt");
    Lines extra;
    for (const std::string& line : fds) {
        std::string fd = line.substr(0, line.find(' '));
        // Skips the standard three and the descriptor the child holds on its own fd folder while
        // listing it, whose target ends in "/fd".
        if (fd != "0" && fd != "1" && fd != "2" && line.substr(line.size() - 3) != "/fd")
            extra.push_back(line);
    }
    EXPECT_EQ(extra, Lines{});
}

TEST_F(ProcessTest, ADetachedChildHasItsOwnSessionAndNoTerminal)
{
    std::string ours = ReadText("/proc/self/stat");
    fs::path stat = root / "stat.txt";
    RunResult r = Run(Child() + " --stat " + Arg(stat), DETACHED_PROCESS);
    ASSERT_TRUE(r.started) << r.error;
    auto fields = kvtest::StatFields(ReadText(stat));
    // In /proc/<pid>/stat the nice value comes after the session and the terminal, so this one
    // check covers both lookups below.
    ASSERT_GT(fields.size(), kvtest::kStatNice);
    // A session's id is the pid of the process that created it, so equality with the child's pid
    // shows it leads a new session. A terminal number of 0 means it has no controlling terminal.
    EXPECT_EQ(fields[kvtest::kStatSession], std::to_string(r.pid));
    EXPECT_EQ(fields[kvtest::kStatTty], "0");

    // The counterpart: without DETACHED_PROCESS the child stays in our session.
    r = Run(Child() + " --stat " + Arg(stat));
    ASSERT_TRUE(r.started) << r.error;
    fields = kvtest::StatFields(ReadText(stat));
    ASSERT_GT(fields.size(), kvtest::kStatNice);
    EXPECT_EQ(fields[kvtest::kStatSession], kvtest::StatFields(ours)[kvtest::kStatSession]);
}

TEST_F(ProcessTest, HighPriorityLowersTheNiceValueWherePermitted)
{
    int ourNice = std::stoi(kvtest::StatFields(ReadText("/proc/self/stat"))[kvtest::kStatNice]);
    // The first number on the Uid line is the real user id. It stands in for the right to lower a
    // nice value.
    bool isRoot = ReadText("/proc/self/status").find("\nUid:\t0\t") != std::string::npos;
    fs::path stat = root / "stat.txt";
    // The child reads its nice value only once its input ends, after CreateProcessA has returned.
    win32::InputPipe pipe;
    HANDLE in = PipeHandle(pipe);
    STARTUPINFOA si = Redirected(in, nullptr, nullptr);
    std::string line = Child() + " --stdin " + Arg(root / "in.txt") + " --stat " + Arg(stat);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, HIGH_PRIORITY_CLASS, nullptr,
                               nullptr, &si, &pi));
    // End of input lets the child go on to --stat; it handles its switches in order, so the value
    // is read after this point.
    pipe.CloseWriteEnd();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(in);
    int childNice = std::stoi(kvtest::StatFields(ReadText(stat))[kvtest::kStatNice]);
    // A lower nice value means a higher priority, and -20 is the lowest there is. Root at 0 must
    // get a child below 0, but root already at -20 can only expect an equal value.
    if (isRoot && ourNice > -20)
        EXPECT_LT(childNice, ourNice);
    else
        EXPECT_LE(childNice, ourNice); // not permitted: started all the same
}

// One program file that cannot be started, made under root, with the error code expected for it.
struct UnstartableCase {
    const char* name;
    const char* content; // nullptr: no file; "/": a folder
    // Applied to files with content only; the missing file and the folder carry none as a filler.
    fs::perms perms;
    DWORD error;
};

class UnstartableProgramTest : public ProcessTest, public ::testing::WithParamInterface<UnstartableCase> {};

TEST_P(UnstartableProgramTest, FailsWithTheReasonAndStartsNothing)
{
    const UnstartableCase& c = GetParam();
    fs::path p = root / c.name;
    if (c.content && std::string(c.content) == "/")
        fs::create_directories(p);
    else if (c.content)
        Script(c.name, c.content, c.perms);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Quoted so that the whole path is the program and no shorter part of it is tried.
    std::string line = Quote(Win(p)) + " --exit 0";
    // Clears the last error, so a code left by an earlier call cannot pass for the one expected.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), c.error);
    // The structure began zeroed and must stay so, leaving the caller no handle to close.
    EXPECT_EQ(pi.hProcess, nullptr);
    EXPECT_EQ(pi.hThread, nullptr);
}

// The interpreter case is the subtle one: exec reports "no such file" for a script whose
// interpreter is missing, just as for a missing program. Since the script itself exists, the
// result has to be ERROR_BAD_EXE_FORMAT and not ERROR_FILE_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnstartableProgramTest,
    ::testing::Values(UnstartableCase{"missing.exe", nullptr, fs::perms::none, ERROR_FILE_NOT_FOUND},
                      UnstartableCase{"notexec.exe", "#!/bin/sh\nexit 0\n",
                                      fs::perms::owner_read | fs::perms::owner_write, ERROR_ACCESS_DENIED},
                      UnstartableCase{"nointerp.exe", "#!/nonexistent/interpreter\n", fs::perms::owner_all,
                                      ERROR_BAD_EXE_FORMAT},
                      UnstartableCase{"text.exe", "just some text\n", fs::perms::owner_all,
                                      ERROR_BAD_EXE_FORMAT},
                      UnstartableCase{"folder.exe", "/", fs::perms::none, ERROR_ACCESS_DENIED}),
    [](const ::testing::TestParamInfo<UnstartableCase>& info) {
        // A dot is not allowed in a test name, so "missing.exe" becomes "missing".
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

TEST_F(ProcessTest, BadCallsAreRefused)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = Child();
    // The two flags contradict each other: one asks for a new console, the other for none.
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                CREATE_NEW_CONSOLE | DETACHED_PROCESS, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CreateProcessA(nullptr, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The drive has no mapping, so the failure lies in the path and not in the file name.
    std::string unknownDrive = "Q:\\jar\\jar32.exe @a";
    EXPECT_FALSE(
        CreateProcessA(nullptr, unknownDrive.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Blanks alone count as a program that is not found, whereas the null command line above is an
    // invalid parameter.
    std::string blank = "  ";
    EXPECT_FALSE(
        CreateProcessA(nullptr, blank.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, AnEnvironmentBlockReplacesOurs)
{
    // Each entry ends with a null and one more null ends the block. That last one is the
    // terminator the compiler adds to the literal.
    char block[] = "KVTEST_VALUE=hello world\0OTHER=1\0";
    HANDLE out = OpenRedirect(root / "out.txt");
    STARTUPINFOA si = Redirected(nullptr, out, nullptr);
    std::string line = Child() + " --getenv KVTEST_VALUE --out , --getenv HOME";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, block, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(out);
    // The child writes the value, then the comma, then "<unset>", because HOME is not in the block
    // and nothing of our environment is merged in.
    EXPECT_EQ(ReadText(root / "out.txt"), "hello world,<unset>");
}

TEST_F(ProcessTest, WaitsTimeOutWhileTheChildRunsAndEndWithIt)
{
    win32::InputPipe pipe;
    HANDLE in = PipeHandle(pipe);
    STARTUPINFOA si = Redirected(in, nullptr, nullptr);
    std::string line = Child() + " --stdin " + Arg(root / "in.txt") + " --exit 5";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_NE(pi.dwProcessId, 0u);

    // The child waits for its input, which only we can end.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    // The thread handle follows the same child, so it is unsignalled for as long as the process
    // handle is.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // Asking early is no error: the call succeeds and gives STILL_ACTIVE as the code.
    EXPECT_EQ(code, STILL_ACTIVE);

    // Several waiters all see the end.
    DWORD otherWait = WAIT_FAILED;
    // The second wait uses the other handle and its own thread. Its result starts as WAIT_FAILED,
    // so success has to come from the wait itself.
    std::thread other([&] { otherWait = WaitForSingleObject(pi.hThread, INFINITE); });
    ASSERT_TRUE(pipe.Write("data"));
    pipe.CloseWriteEnd();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    // Joined before otherWait is read, since the thread writes to it.
    other.join();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0); // still signalled
    EXPECT_EQ(ReadText(root / "in.txt"), "data");
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    CloseHandle(in);
}

TEST_F(ProcessTest, HandlesOfOtherKindsAreNotWaitable)
{
    // A process that was never started: the wait fails at once and the code is left as it was.
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A marker value: the failed call must not overwrite it.
    DWORD kept = static_cast<DWORD>(-1);
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &kept));
    EXPECT_EQ(kept, static_cast<DWORD>(-1));
    HANDLE file = OpenRedirect(root / "f.txt");
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(file, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(file);

    // A thread handle has no exit code of its own.
    std::string line = Child();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    // The thread handle can be waited on, but an exit code is given for the process handle alone.
    EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED); // closed
}

TEST_F(ProcessTest, ClosingTheHandlesNeitherKillsNorLeavesAZombie)
{
    win32::InputPipe pipe;
    HANDLE in = PipeHandle(pipe);
    STARTUPINFOA si = Redirected(in, nullptr, nullptr);
    fs::path marker = root / "marker.txt";
    // The switches run in order, so the marker file appears only after the input has ended.
    std::string line = Child() + " --stdin " + Arg(root / "in.txt") + " --args " + Arg(marker);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    CloseHandle(in);
    // Still absent with both handles closed, which shows the child is waiting and has not run
    // ahead.
    EXPECT_FALSE(fs::exists(marker));
    pipe.CloseWriteEnd(); // now it may finish
    // With the handles gone there is nothing left to wait on, so this call is what makes the two
    // checks below safe from racing the child's end.
    win32::detail::WaitForAllWatchers();
    EXPECT_TRUE(fs::exists(marker)) << "the child ran on to its end";
    // A zombie keeps its /proc entry until its parent collects it, so a missing entry means the
    // child was collected without a handle.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pi.dwProcessId))) << "reaped";
}

} // namespace
