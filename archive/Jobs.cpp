// Running one Jar32 job: the busy state, the worker, and the wait that keeps the window alive.
#include <memory>

#include "archive/TPZExec_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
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
    Start();
    CurrentJob = ++jobs;
    LastCommandLine = CommandLine;
    JobRedirected = !ShowConsole;
    std::unique_ptr<TPZExecute> worker;
    try {
        worker = std::make_unique<TPZExecute>(false, CommandLine, WorkingDir, ErrorFile, InputFile,
                                              OutputFile, ShowConsole, Handle, CurrentJob);
    } catch (...) {
        // No job runs (no thread could be made): leave the busy state and the password behind.
        Running = false;
        CurrentJob = 0;
        DeleteFileA(ArgsFile.c_str());
        throw;
    }
    while (Running)
        Application->HandleMessage();
    worker->Terminate();
    worker->WaitFor();
    StartError = worker->StartFailure;
    worker.reset();
    CurrentJob = 0;
    DeleteFileA(ArgsFile.c_str()); // it may hold the password; a failure to delete is ignored
    return HandleError();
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
