// Shared by the engine tests: a private prefix and home in a temporary folder, a scripted console,
// Windows-form names for the fixtures' Linux paths, and a runner for jar32::Run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "jar32/console.h"
#include "jar32/engine.h"
#include "jar32/exitcodes.h"
#include "jar32/interrupt.h"
#include "jar32/options.h"
#include "platform/win32/paths.h"

namespace jar32test {

namespace stdfs = std::filesystem;

// Keeps all output in memory and answers questions from a prepared queue, so a test can check the
// exact text and runs without a terminal.
class ScriptedConsole : public jar32::Console {
public:
    std::string out, err;
    std::deque<bool> answers; // for Ask; false once they run out (end of input)
    std::vector<std::string> questions;
    std::string password;
    void Out(const std::string& text) override { out += text; }
    // Adds the line end that errors come without, while Out takes its text exactly as given.
    void Error(const std::string& text) override { err += text + "\n"; }
    bool Ask(const std::string& question) override
    {
        questions.push_back(question);
        // The question is already recorded here, so lastQuestions also counts those that got this
        // default no.
        if (answers.empty())
            return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string AskPassword(const std::string&) override { return password; }
};

struct Result {
    // Stays -1 until Run stores the engine's code, so an unfilled Result does not look like
    // success.
    int code = -1;
    std::string out, err;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root = stdfs::temp_directory_path() / ("jar32e-" + std::to_string(rd()) + std::to_string(rd()));
        stdfs::create_directories(root / "home");
        setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "home/.cache").c_str(), 1);
        win32::ResetPrefix();
        previous = stdfs::current_path();
        stdfs::create_directories(root / "src");
        stdfs::current_path(root / "src");
        jar32::ClearInterrupt(); // each test starts with no request and no commit held
    }
    void TearDown() override
    {
        stdfs::current_path(previous);
        std::error_code ec;
        stdfs::remove_all(root, ec);
    }

    // The Windows form of a path below the fixture.
    std::string Win(const stdfs::path& p) const { return win32::ToWindowsPath(p.string()); }

    static void Write(const stdfs::path& p, const std::string& text)
    {
        // A bare name such as "a.txt" has an empty parent path, so there is no folder to make.
        if (!p.parent_path().empty())
            stdfs::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << text;
    }
    static std::string Read(const stdfs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A larger number means an older file: 5000 lies before 1000.
    static void SetTime(const stdfs::path& p, int secondsAgo)
    {
        stdfs::last_write_time(p, stdfs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }

    jar32::Options Opts(jar32::Command command, const stdfs::path& archive,
                        std::vector<std::string> names = {})
    {
        jar32::Options o;
        o.command = command;
        o.archive = Win(archive);
        o.names = std::move(names);
        // Keeps tests that are not about questions from stopping at one; the others switch it off.
        o.assumeYes = true;
        return o;
    }

    Result Run(const jar32::Options& o)
    {
        ScriptedConsole console;
        // A copy, so the same answers serve every later Run until the test sets new ones.
        console.answers = answers;
        Result r;
        r.code = jar32::Run(o, console);
        r.out = console.out;
        r.err = console.err;
        lastQuestions = console.questions;
        return r;
    }

    stdfs::path root;
    stdfs::path previous;
    std::deque<bool> answers;
    std::vector<std::string> lastQuestions;
};

// The jar32 program built beside the tests; empty when there is none.
inline std::string Jar32Program()
{
    const stdfs::path jar = stdfs::path(win32::ProgramDir()) / "jar32";
    return stdfs::exists(jar) ? jar.string() : std::string();
}

// Tests of the real jar32 program: skipped where it was not built.
class ProgramTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        jar = Jar32Program();
        if (jar.empty())
            GTEST_SKIP() << "no jar32 program beside the tests";
    }
    std::string jar;
};

// Whether a temporary file of jar32 (".NAME.jar32-XXXXXXXX") is in folder.
inline bool HasTempFiles(const stdfs::path& folder)
{
    for (const auto& e : stdfs::directory_iterator(folder))
        if (e.path().filename().string().find(".jar32-") != std::string::npos)
            return true;
    return false;
}

// n bytes that do not compress, the same for the same seed.
inline std::string Noise(std::size_t n, unsigned seed)
{
    // The standard fixes this generator's sequence, so a test can call Noise again for the
    // expected bytes instead of keeping them.
    std::mt19937_64 random(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t v = random();
        // The last round copies only what is left: for n = 12, i = 8 it copies 4 bytes.
        std::memcpy(&s[i], &v, std::min<std::size_t>(8, n - i));
    }
    return s;
}

} // namespace jar32test
