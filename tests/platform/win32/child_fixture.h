// Running real children (kvchild, kvcmd) through CreateProcessA in a fresh prefix.
#pragma once

#include "child_args.h"
#include "prefix_fixture.h"

#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

inline std::vector<std::string> ReadLines(const fs::path& p)
{
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fields of a /proc/<pid>/stat line after the command name: [0] is the state (field 3).
inline std::vector<std::string> StatFields(const std::string& stat)
{
    std::istringstream in(stat.substr(stat.rfind(')') + 1));
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
        fields.push_back(f);
    return fields;
}
constexpr std::size_t kStatSession = 3; // field 6
constexpr std::size_t kStatTty = 4;     // field 7
constexpr std::size_t kStatNice = 16;   // field 19

struct RunResult {
    bool started = false;
    DWORD error = 0;    // GetLastError when not started
    DWORD exitCode = 0; // when started
    DWORD pid = 0;
};

class ChildTest : public PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir(); // the prefix with its links, before anything runs
    }

    // kvchild, quoted, in Windows form.
    static std::string Child() { return ChildProgram(); }

    // Starts a command line, waits for it and closes its handles.
    RunResult Run(const std::string& commandLine, DWORD flags = 0, const char* folder = nullptr,
                  STARTUPINFOA* startup = nullptr)
    {
        STARTUPINFOA own{};
        own.cb = sizeof own;
        if (!startup)
            startup = &own;
        PROCESS_INFORMATION info{};
        std::string line = commandLine;
        RunResult result;
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, folder, startup,
                            &info)) {
            result.error = GetLastError();
            return result;
        }
        result.started = true;
        result.pid = info.dwProcessId;
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &result.exitCode));
        EXPECT_TRUE(CloseHandle(info.hThread));
        EXPECT_TRUE(CloseHandle(info.hProcess));
        return result;
    }

    // Start-up information that hands the child these standard handles.
    static STARTUPINFOA Redirected(HANDLE in, HANDLE out, HANDLE err)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
        return si;
    }
    // A handle that borrows a descriptor this process keeps (a pipe's end), for a child's standard
    // handle; closing the handle leaves the descriptor open.
    static HANDLE Borrow(int fd)
    {
        return win32::NewHandle(std::make_unique<win32::FileObject>(fd, true, false));
    }

    // A file handle made by CreateFileA (inheritable unless told otherwise).
    HANDLE OpenRedirect(const fs::path& p, bool inheritable = true)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, inheritable ? TRUE : FALSE};
        HANDLE h = CreateFileA(Win(p).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &sa,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << p;
        return h;
    }

    // A script file with the given text and mode.
    fs::path Script(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_all)
    {
        fs::path p = root / name;
        WriteText(p, text);
        fs::permissions(p, perms);
        return p;
    }
};

} // namespace kvtest
