// The recording stand-in for jar32 (the program fakejar32, built beside the tests in build/bin),
// for tests of any command that runs a job:
//
//     kvtest::FakeJar32 jar(root / "jar");      // its folder; the children find it by environment
//     main->Jar32Path = jar.Program().c_str();  // or jar.InstallAt(folder / "my tools" / "jar32.exe")
//     jar.Answer("JAR...\n", 0);                // every run: standard output and exit code
//     jar.AnswerRun(2, "", 7, "bad\n");         // run 2 only: stdout, exit code, stderr
//     jar.Hold(1);                               // run 1 waits, once recorded, until Release(1)
//     ... run the command ...
//     const kvtest::FakeJar32::Run run = jar.Only();   // or jar.Runs(), in the order they ran
//     EXPECT_EQ(" l \"" + archive + "\"", run.args);   // the argument file's bytes
//
// A Run holds what the child saw: argv (argv[0] included, as the program was found), its working
// folder (Linux form), the argument file named by its "@" argument (name in Windows form and
// bytes), and the list file named by the argument line's own "@" argument (the same). A file that
// was named but could not be read has its name and no bytes. Nothing is recorded or answered from
// memory: every run writes its record before it answers, so the test reads it after the job.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace kvtest {

class FakeJar32 {
public:
    struct Run {
        std::vector<std::string> argv;
        std::string cwd;
        std::optional<std::string> argsName; // after the "@", as argv gave it
        std::optional<std::string> args;     // the argument file's bytes
        std::optional<std::string> listName; // after the argument line's "@"
        std::optional<std::string> list;     // the list file's bytes
    };

    // Makes the folder and names it in the environment that jobs inherit.
    explicit FakeJar32(const fs::path& folder) : folder_(folder)
    {
        fs::create_directories(folder_);
        ::setenv("KVTEST_FAKEJAR32", folder_.c_str(), 1);
    }
    ~FakeJar32()
    {
        for (int n : held_)
            Release(n);
        ::unsetenv("KVTEST_FAKEJAR32");
    }
    FakeJar32(const FakeJar32&) = delete;
    FakeJar32& operator=(const FakeJar32&) = delete;

    // The program in Windows form, unquoted.
    static std::string Program() { return win32::ToWindowsPath(Binary().string()); }
    // A link to the program at this Linux path (its folders made); returns its Windows form.
    static std::string InstallAt(const fs::path& where)
    {
        fs::create_directories(where.parent_path());
        fs::create_symlink(Binary(), where);
        return win32::ToWindowsPath(where.string());
    }

    // What every run writes to standard output and standard error, and its exit code.
    void Answer(const std::string& out, int exitCode = 0, const std::string& err = "")
    {
        WriteText(folder_ / "stdout", out);
        WriteText(folder_ / "stderr", err);
        WriteText(folder_ / "exit", std::to_string(exitCode));
    }
    // The same for run n alone (counted from 1); other runs keep the answer for every run.
    void AnswerRun(int n, const std::string& out, int exitCode = 0, const std::string& err = "")
    {
        const std::string stem = std::to_string(n);
        WriteText(folder_ / (stem + ".stdout"), out);
        WriteText(folder_ / (stem + ".stderr"), err);
        WriteText(folder_ / (stem + ".exit"), std::to_string(exitCode));
    }

    // Run n (counted from 1) waits, once it has recorded itself, until Release(n): the job stays
    // running while the test acts. A run held when the stand-in goes is let go then.
    void Hold(int n)
    {
        WriteText(folder_ / (std::to_string(n) + ".hold"), "");
        held_.push_back(n);
    }
    // Run n has started and waits.
    bool Held(int n) const { return fs::exists(folder_ / ("run-" + std::to_string(n)) / "held"); }
    void Release(int n) { WriteText(folder_ / (std::to_string(n) + ".release"), ""); }

    // Every run so far, in the order they ran.
    std::vector<Run> Runs() const
    {
        std::vector<Run> runs;
        for (int n = 1;; ++n) {
            const fs::path dir = folder_ / ("run-" + std::to_string(n));
            if (!fs::is_directory(dir))
                return runs;
            Run run;
            const std::string argv = ReadText(dir / "argv");
            for (std::size_t start = 0; start < argv.size();) {
                const std::size_t end = argv.find('\0', start);
                run.argv.push_back(argv.substr(start, end - start));
                start = end == std::string::npos ? argv.size() : end + 1;
            }
            run.cwd = ReadText(dir / "cwd");
            run.argsName = Optional(dir / "args-name");
            run.args = Optional(dir / "args");
            run.listName = Optional(dir / "list-name");
            run.list = Optional(dir / "list");
            runs.push_back(std::move(run));
        }
    }
    // The one run there was; fails the test (and gives an empty record) unless there was exactly one.
    Run Only() const
    {
        std::vector<Run> runs = Runs();
        EXPECT_EQ(1u, runs.size()) << "runs of the recording archiver";
        return runs.size() == 1 ? runs[0] : Run{};
    }

private:
    static fs::path Binary() { return fs::path(win32::ProgramDir()) / "fakejar32"; }
    static std::optional<std::string> Optional(const fs::path& p)
    {
        if (!fs::exists(p))
            return std::nullopt;
        return ReadText(p);
    }
    fs::path folder_;
    std::vector<int> held_;
};

} // namespace kvtest
