// The main window ready to run archive commands against the recording fakejar32 (or, left as
// the main window fixture sets it, the real jar32): an archive whose folder and name hold blanks,
// direct runs with the console hidden, no desktop for a shown console to open a window on, and
// readers for the job's names.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "tests/archive/fakejar32.h"
#include "tests/mainwin/main_fixture.h"

namespace commandstest {

namespace fs = std::filesystem;

inline std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

inline const std::string FatalQuestion =
    "A fatal error has happened !\nDo you want to see the Jar32 output ?";

class JobCommandTest : public listingtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A shown console runs on the test's own terminal, never in a window of the desktop.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (const char* value = std::getenv(name))
                savedEnv.emplace_back(name, value);
            ::unsetenv(name);
        }
        fs::create_directories(work / "my archives");
        archive = listingtest::Win(work / "my archives" / "two words.j");
        main->CurrentArchive = archive.c_str();
        main->RunDirect = true;
        main->ShowConsole = false;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        for (const auto& [name, value] : savedEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The recording archiver in place of jar32, answering every run with this exit code.
    kvtest::FakeJar32& Fake(int exitCode = 0, const std::string& out = "")
    {
        fake.reset(); // its environment goes before the next one's comes
        fake = std::make_unique<kvtest::FakeJar32>(root / ("fake-" + std::to_string(++fakes)));
        fake->Answer(out, exitCode);
        main->Jar32Path = kvtest::FakeJar32::Program().c_str();
        return *fake;
    }
    // A box of this type and text; an error box answered otherwise than OK asks Yes or No.
    void ExpectBox(TMsgDlgType type, const std::string& text, int answer = mrOk)
    {
        script->ExpectBox(
            type, type == mtError && answer != mrOk ? TMsgDlgButtons{mbYes, mbNo} : TMsgDlgButtons{mbOK},
            text.c_str(), answer);
    }
    std::string ListFile() const { return main->ListFile.str(); }
    std::string ArgsFile() const { return main->ArgsFile.str(); }
    std::vector<std::string> JobArgv() const { return {kvtest::FakeJar32::Program(), "@" + ArgsFile()}; }
    std::string TempCwd() const { return fs::canonical(listingtest::Linux(main->TempFolder)).string(); }

    std::string archive;
    std::unique_ptr<kvtest::FakeJar32> fake;
    int fakes = 0;
    std::vector<std::pair<std::string, std::string>> savedEnv;
};

} // namespace commandstest
