// The worker thread of one Jar32 job: starts the child, waits for it without a time-out, reads its
// exit code, closes its handles and posts WM_JOBDONE to the window it was given. Everything it
// reads is set before its thread starts; from then on it shares nothing with the window thread.
#pragma once

#include <cstdint>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/win32/windows.h"

class TPZExecute : public TThread {
public:
    // Creates the three redirect files unless ShowConsole; starts the thread unless
    // CreateSuspended. JobTag travels back in WM_JOBDONE's wParam, so the window can tell this
    // job's message from any other.
    TPZExecute(bool CreateSuspended, const AnsiString& CommandLine, const AnsiString& WorkingDir,
               const AnsiString& ErrorFile, const AnsiString& InputFile, const AnsiString& OutputFile,
               bool ShowConsole, HWND NotifyWindow, std::uintptr_t JobTag = 0);
    ~TPZExecute() override;

    AnsiString CommandLine;
    AnsiString WorkingDir;
    bool ShowConsole;
    HWND NotifyWindow;
    SECURITY_ATTRIBUTES RedirectSecurity{};
    SECURITY_ATTRIBUTES ProcessSecurity{};
    SECURITY_ATTRIBUTES ThreadSecurity{};
    HANDLE ErrorHandle = INVALID_HANDLE_VALUE;
    HANDLE InputHandle = INVALID_HANDLE_VALUE;
    HANDLE OutputHandle = INVALID_HANDLE_VALUE;
    STARTUPINFOA StartupInfo{};
    PROCESS_INFORMATION ProcessInfo{};
    // Set when the child could not be started at all: the program's name and the reason.
    AnsiString StartFailure;

protected:
    void Execute() override;

private:
    void RunChild();
    void CloseRedirects(bool countFailures);
    std::uintptr_t JobTag;
    char ConsoleTitle[16] = "Kavrum - Jar32";
};
