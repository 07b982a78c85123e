// The main window in a fresh prefix, ready to run jobs with real children: kvchild (beside the tests
// in build/bin) and a gate script that stops until the test lets it go. A recorder window receives
// the test's own posted messages, so the test can act on the window thread while a job runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mainwin/Main_unit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/windows.h"
#include "tests/platform/win32/child_args.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace kvtest {

// A job file named in Windows form, as a Linux path.
inline fs::path Linux(const AnsiString& windowsName)
{
    return fs::path(win32::ToLinuxPath(windowsName.str()).value_or("<unmapped " + windowsName.str() + ">"));
}

// The descriptors this process has open, once the window system has done what it had queued
// (it opens some of its own on first use).
inline std::size_t OpenDescriptors()
{
    Application->ProcessMessages();
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// A window that hands the test's messages to a function on the window thread.
class TRecorder : public TForm {
public:
    static constexpr UINT WM_TESTKICK = WM_USER + 1000;
    explicit TRecorder(TComponent* owner) : TForm(owner) {}
    std::function<void(const TMessage&)> OnKick;
    std::vector<TMessage> Received;
    // Every message posted or sent to it, in order.
    void Dispatch(TMessage& message) override
    {
        Received.push_back(message);
        if (message.Msg == WM_TESTKICK) {
            if (OnKick)
                OnKick(message);
            return;
        }
        TForm::Dispatch(message);
    }
    // The first message of this kind received, or nullptr.
    const TMessage* Find(UINT msg) const
    {
        for (const TMessage& m : Received)
            if (m.Msg == msg)
                return &m;
        return nullptr;
    }
    void Kick(WPARAM w = 0, LPARAM l = 0) { PostMessageA(Handle, WM_TESTKICK, w, l); }
};

// A child that makes a FIFO, says it is ready and waits for a line on the FIFO, then exits with the
// code it was given. The test lets it go with Open(); nothing waits on the clock.
class Gate {
public:
    Gate(const fs::path& folder, int exitCode)
        : script_(folder / "gate.sh"), fifo_(folder / ("gate-" + std::to_string(exitCode))), code_(exitCode)
    {
        WriteText(script_, "#!/bin/sh\n"
                           "mkfifo \"$1\" || exit 90\n"
                           ": > \"$1.ready\"\n"
                           "read line < \"$1\"\n"
                           "exit \"$2\"\n");
        fs::permissions(script_, fs::perms::owner_all);
    }
    std::string CommandLine() const
    {
        return Quote(Win(script_)) + " " + Arg(fifo_) + " " + std::to_string(code_);
    }
    bool Ready() const { return fs::exists(fs::path(fifo_.string() + ".ready")); }
    // Blocks until the child has the FIFO open, so call it only once Ready().
    void Open()
    {
        if (opened_)
            return;
        opened_ = true;
        std::ofstream(fifo_) << "go\n";
    }
    bool Opened() const { return opened_; }

private:
    fs::path script_;
    fs::path fifo_;
    int code_;
    bool opened_ = false;
};

class MainTest : public PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir(); // the prefix with its drives and C:\windows\temp
        main = new TMain(Application);
        Main = main;
        main->DoCreate();
        recorder = new TRecorder(Application);
    }
    void TearDown() override
    {
        delete recorder;
        delete main;
        Main = nullptr;
        PrefixTest::TearDown();
    }

    // The system's temporary folder as the job files' folder, with the six names made.
    void UseSystemTempFolder()
    {
        main->TempFolder = main->SystemTempPath;
        main->MakeTempFiles();
    }
    fs::path TempDir() { return Linux(main->SystemTempPath); }

    static std::string Child() { return ChildProgram(); }
    // A job of kvchild with these options, in the temporary folder, as the commands run it.
    bool RunChild(const std::string& options, bool showConsole = false)
    {
        return RunLine(Child() + " " + options, showConsole);
    }
    bool RunLine(const std::string& commandLine, bool showConsole = false)
    {
        const bool verdict = main->Execute(AnsiString(commandLine), main->TempFolder, showConsole);
        main->Done();
        return verdict;
    }

    // Runs action on the window thread once the gate's child is running, then lets the child go.
    // The kick re-posts itself until the child is ready, so the window thread never waits on it.
    void DuringJob(Gate& gate, std::function<void()> action)
    {
        recorder->OnKick = [this, &gate, action](const TMessage&) {
            if (gate.Opened())
                return;
            if (!gate.Ready()) {
                if (main->IsRunning())
                    recorder->Kick(); // the child is starting; look again after the next messages
                return;
            }
            actedWhileRunning = main->IsRunning();
            action();
            gate.Open();
        };
        recorder->Kick();
    }

    TMain* main = nullptr;
    TRecorder* recorder = nullptr;
    bool actedWhileRunning = false;
};

} // namespace kvtest
