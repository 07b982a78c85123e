// What the process layer costs: starting kvchild (exit 0) and collecting its exit code through
// CreateProcessA / WaitForSingleObject / GetExitCodeProcess / CloseHandle, against a bare
// posix_spawn + waitpid of the same program. The ratio of the two is the layer's overhead (command-
// line parsing, the program search, path mapping, the watcher thread, the handle table).
//
// bench/ may include POSIX headers: it measures the layer against the system underneath.
#include "platform/win32/paths.h"
#include "platform/win32/windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A private prefix, so that the benchmark never touches the user's.
struct Prefix {
    std::filesystem::path root;
    Prefix()
    {
        root = std::filesystem::temp_directory_path() / ("kvbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        win32::ResetPrefix();
        win32::PrefixDir();
    }
    ~Prefix()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

std::string ChildLinux()
{
    return win32::ProgramDir() + "/kvchild";
}

void BM_CreateProcessA(benchmark::State& state)
{
    Prefix prefix;
    const std::string line = "\"" + win32::ToWindowsPath(ChildLinux()) + "\" --exit 0";
    for (auto _ : state) {
        std::string commandLine = line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &info)) {
            state.SkipWithError("CreateProcessA failed");
            break;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        if (code != 0) {
            state.SkipWithError("kvchild did not exit with 0");
            break;
        }
    }
}
BENCHMARK(BM_CreateProcessA)->UseRealTime();

void BM_PosixSpawn(benchmark::State& state)
{
    const std::string program = ChildLinux();
    std::string a0 = program, a1 = "--exit", a2 = "0";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("kvchild did not exit with 0");
            break;
        }
    }
}
BENCHMARK(BM_PosixSpawn)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
