// Running one Jar32 job: the busy state, the worker, and the wait that keeps the window alive.
#include <exception>
#include <memory>

#include "archive/TPZExec_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/cmdline.h"
#include "platform/win32/windows.h"

void TMain::Start()
{
    Running = true;
    StatusBar1->Repaint();
    Cursor = crHourGlass;
    ListView->Cursor = crHourGlass;
    StatusBar1->Cursor = crHourGlass;
    SpeedBar1->Cursor = crHourGlass;
}

void TMain::Done()
{
    StatusBar1->Repaint();
    Cursor = crDefault;
    ListView->Cursor = crDefault;
    StatusBar1->Cursor = crDefault;
    SpeedBar1->Cursor = crDefault;
}

bool TMain::Execute(const AnsiString& CommandLine, const AnsiString& WorkingDir, bool ShowConsole)
{
    static std::uintptr_t jobs = 0;
    if (CloseAfterJob)
        return false; // the window closes: a command that goes on after its job starts no other
    Start();
    CurrentJob = ++jobs;
    LastCommandLine = CommandLine;
    JobRedirected = !ShowConsole;
    std::unique_ptr<TPZExecute> worker;
    try {
        worker = std::make_unique<TPZExecute>(false, CommandLine, WorkingDir, ErrorFile, InputFile,
                                              OutputFile, ShowConsole, Handle, CurrentJob);
    } catch (...) {
        // Nothing runs: leave the busy state and the password behind.
        Running = false;
        CurrentJob = 0;
        DeleteFileA(ArgsFile.c_str());
        try {
            throw;
        } catch (const std::exception& e) {
            // No thread could be made, say: a failed job like a program that cannot start, which
            // every command already handles (its sequel abandoned, the busy look ended).
            StartError = AnsiString("the job could not be set up (") + e.what() + ")";
            return HandleError();
        }
    }
    while (Running)
        Application->HandleMessage();
    worker->Terminate();
    worker->WaitFor();
    StartError = worker->StartFailure;
    worker.reset();
    CurrentJob = 0;
    DeleteFileA(ArgsFile.c_str()); // it may hold the password; a failure to delete is ignored
    if (CloseAfterJob) {
        // The window was closed during the job: the command ends silently, as a failure, and the
        // window closes once the command's handler has returned.
        PostMessageA(Handle, WM_CLOSE, 0, 0);
        return false;
    }
    return HandleError();
}

AnsiString TMain::Jar32CommandLine() const
{
    // Unquoted, "Z:\home\ann\my tools\jar32.exe" would run "Z:\home\ann\my.exe" when there is
    // one: the search tries the shorter names first. A path that names no program as a whole (it
    // carries switches of its own, say, or names nothing yet) goes onto the line as written.
    DWORD error = 0;
    const bool whole = !Jar32Path.IsEmpty() && win32::FindProgram(Jar32Path.str(), error).has_value();
    return (whole ? "\"" + Jar32Path + "\"" : Jar32Path) + " @" + ArgsFile;
}

void TMain::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_JOBDONE) {
        // Only the awaited job's worker may end the wait.
        if (Running && CurrentJob != 0 && Message.WParam == CurrentJob)
            JobDone(Message);
        return;
    }
    TForm::Dispatch(Message);
}

void TMain::JobDone(TMessage& Message)
{
    ExitCode = static_cast<std::int32_t>(Message.LParam);
    Running = false;
}
