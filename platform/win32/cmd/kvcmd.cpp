// kvcmd, the command interpreter.
//   kvcmd /c FILE.bat      runs each line of the batch file (FILE in Windows form) as a command
//                          line, one after another, and exits with the last line's exit code.
//   kvcmd --console FOLDER serves a new console's request (see platform/win32/console.h).
//
// A batch line is a command line read by the same rules as CreateProcessA's, so it needs no shell
// quoting and no shell ever sees it. Empty lines, "@echo off", "echo on" and "rem" lines are
// skipped; a leading '@' is dropped (nothing is echoed anyway). Lines may end in CRLF. A line whose
// program cannot be started gets a message on standard error and the exit code 2, the archiver's
// "fatal error", so that the front end sees a failure and offers that message. A batch file that
// cannot be read, and a call without one, end the same way: cmd.exe's code 1 there would count as
// success, although nothing ran.
#include "platform/win32/console.h"
#include "platform/win32/handles.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"
#include "platform/win32/process_internal.h"
#include "platform/win32/processthreadsapi.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCannotStart = 2;

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool IsSkipped(std::string_view line)
{
    std::string lower = win32::AsciiLowerCase(line);
    if (lower == "echo off" || lower == "echo on" || lower == "rem")
        return true;
    return lower.size() > 3 && lower.compare(0, 3, "rem") == 0 && (lower[3] == ' ' || lower[3] == '\t');
}

// Runs one command line with our standard handles and folder; its exit code, or kCannotStart.
int RunLine(std::string_view line)
{
    std::string commandLine(line);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info)) {
        std::cerr << "kvcmd: cannot run \"" << line << "\": " << win32::detail::DescribeError(GetLastError())
                  << '\n';
        return kCannotStart;
    }
    DWORD code = EXIT_CODE_TERMINATED;
    if (WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(info.hProcess, &code))
        code = EXIT_CODE_TERMINATED;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(code & 0xFF);
}

int RunBatch(const std::string& windowsName)
{
    std::optional<std::string> onDisk = win32::ToLinuxPath(windowsName);
    std::ifstream in;
    if (onDisk)
        in.open(*onDisk, std::ios::binary);
    if (!in) {
        std::cerr << "kvcmd: cannot open the batch file " << windowsName << '\n';
        return kCannotStart;
    }
    int last = 0;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = Trim(raw);
        if (!line.empty() && line.front() == '@')
            line = Trim(line.substr(1));
        if (line.empty() || IsSkipped(line))
            continue;
        last = RunLine(line);
    }
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> args(argv, argv + argc);
        if (args.size() >= 3 && args[1] == "--console")
            return win32::detail::RunConsoleRequest(args[2]);
        if (args.size() >= 3 && win32::AsciiLowerCase(args[1]) == "/c")
            return RunBatch(args[2]);
        std::cerr << "usage: kvcmd /c FILE.bat\n";
        return kCannotStart;
    } catch (const std::exception& e) {
        std::cerr << "kvcmd: " << e.what() << '\n';
        return kCannotStart;
    }
}
