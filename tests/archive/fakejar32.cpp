// A stand-in for jar32 that records how it was run and answers as the test scripted it. The test
// side is tests/archive/fakejar32.h, which also describes the folder both sides share.
//
// Each run takes the next free number N (1, 2, ...) and writes into <folder>/run-N/:
//   argv       every argument, argv[0] included, each followed by a NUL byte
//   cwd        the current folder (Linux form)
//   args-name  the argument file's name as argv gave it after its "@" (Windows form), and
//   args       that file's bytes, when it could be read
//   list-name  the list file's name as the argument line gave it after its "@", and
//   list       that file's bytes, when it could be read
// When <folder>/N.hold exists, it then writes run-N/held and waits until <folder>/N.release
// exists (or its parent has gone), so that the test can act while the job runs.
// Then it copies <folder>/N.stdout or else <folder>/stdout to its standard output, the same for
// stderr, and exits with the number in <folder>/N.exit or else <folder>/exit (0 without either).
// The folder is named by the environment variable KVTEST_FAKEJAR32, which its parent inherits.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/cmdline.h"
#include "platform/win32/paths.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// The run's own script file, else the one for every run.
std::optional<std::string> Script(const fs::path& folder, int run, const std::string& what)
{
    if (auto own = Read(folder / (std::to_string(run) + "." + what)))
        return own;
    return Read(folder / what);
}

// Records a job file named in Windows form as <stem>-name and, when readable, its bytes as <stem>.
void RecordFile(const fs::path& runFolder, const std::string& stem, const std::string& windowsName)
{
    Write(runFolder / (stem + "-name"), windowsName);
    if (auto linuxName = win32::ToLinuxPath(windowsName))
        if (auto bytes = Read(*linuxName))
            Write(runFolder / stem, *bytes);
}

} // namespace

int main(int argc, char** argv)
{
    const char* folderName = std::getenv("KVTEST_FAKEJAR32");
    if (!folderName || !*folderName) {
        std::cerr << "fakejar32: KVTEST_FAKEJAR32 names no folder\n";
        return 64;
    }
    const fs::path folder(folderName);
    int run = 1;
    fs::path runFolder;
    for (;; ++run) {
        runFolder = folder / ("run-" + std::to_string(run));
        if (::mkdir(runFolder.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST) {
            std::perror("fakejar32: cannot record the run");
            return 64;
        }
    }

    std::string args;
    for (int i = 0; i < argc; ++i)
        args += std::string(argv[i]) + '\0';
    Write(runFolder / "argv", args);
    Write(runFolder / "cwd", fs::current_path().string());
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '@')
            continue;
        RecordFile(runFolder, "args", argv[i] + 1);
        // The list file is the argument line's own "@" argument, read as jar32 reads the line.
        if (auto text = Read(runFolder / "args"))
            for (const std::string& arg : win32::SplitArguments(*text))
                if (arg.size() > 1 && arg[0] == '@')
                    RecordFile(runFolder, "list", arg.substr(1));
        break;
    }

    const std::string stem = std::to_string(run);
    if (fs::exists(folder / (stem + ".hold"))) {
        Write(runFolder / "held", "");
        const pid_t parent = ::getppid();
        while (!fs::exists(folder / (stem + ".release")) && ::getppid() == parent)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    if (auto out = Script(folder, run, "stdout"))
        std::cout << *out << std::flush;
    if (auto err = Script(folder, run, "stderr"))
        std::cerr << *err << std::flush;
    const std::optional<std::string> code = Script(folder, run, "exit");
    return code ? std::atoi(code->c_str()) : 0;
}
