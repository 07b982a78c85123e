#include "archive/TPZExec_unit.h"

#include "mainwin/Main_unit.h"

namespace {

HANDLE CreateRedirect(const AnsiString& name, DWORD attributes, SECURITY_ATTRIBUTES* security)
{
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, security, CREATE_ALWAYS,
                       attributes, nullptr);
}

bool Valid(HANDLE h)
{
    return h != INVALID_HANDLE_VALUE && h != nullptr;
}

// The text completes HandleError's message after the colon; an unlisted code such as 87 becomes
// "system error 87".
AnsiString StartErrorText(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return "the program was not found";
    case ERROR_ACCESS_DENIED:
        return "the program may not be run (no permission, or it is a folder)";
    case ERROR_BAD_EXE_FORMAT:
        return "the file is not a program";
    case ERROR_DIRECTORY:
        return "the working folder does not exist";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "not enough memory";
    default:
        return AnsiString("system error ") + AnsiString(static_cast<int>(error));
    }
}

} // namespace

TPZExecute::TPZExecute(bool CreateSuspended, const AnsiString& CommandLine, const AnsiString& WorkingDir,
                       const AnsiString& ErrorFile, const AnsiString& InputFile, const AnsiString& OutputFile,
                       bool ShowConsole, HWND NotifyWindow, std::uintptr_t JobTag)
    : TThread(true), CommandLine(CommandLine), WorkingDir(WorkingDir), ShowConsole(ShowConsole),
      NotifyWindow(NotifyWindow), JobTag(JobTag)
{
    ReturnValue = 0;
    for (SECURITY_ATTRIBUTES* sa : {&RedirectSecurity, &ProcessSecurity, &ThreadSecurity}) {
        sa->nLength = sizeof(SECURITY_ATTRIBUTES);
        sa->lpSecurityDescriptor = nullptr;
        sa->bInheritHandle = TRUE;
    }
    if (!ShowConsole) {
        ErrorHandle = CreateRedirect(ErrorFile, FILE_ATTRIBUTE_NORMAL, &RedirectSecurity);
        OutputHandle =
            CreateRedirect(OutputFile, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NORMAL, &RedirectSecurity);
        InputHandle =
            CreateRedirect(InputFile, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NORMAL, &RedirectSecurity);
        if (!Valid(ErrorHandle) || !Valid(OutputHandle) || !Valid(InputHandle))
            ReturnValue = RedirectErrorCode;
    }
    StartupInfo.cb = sizeof(STARTUPINFOA);
    StartupInfo.lpTitle = ConsoleTitle;
    StartupInfo.dwFlags = ShowConsole ? 0 : STARTF_USESTDHANDLES;
    StartupInfo.hStdInput = InputHandle;
    StartupInfo.hStdOutput = OutputHandle;
    StartupInfo.hStdError = ErrorHandle;
    if (!CreateSuspended) {
        try {
            Resume();
        } catch (...) {
            // No destructor runs for an object whose construction failed: its files go here.
            CloseRedirects(false);
            throw;
        }
    }
}

TPZExecute::~TPZExecute()
{
    // The body reads this object's fields, so wait here rather than in the base's destructor.
    if (!Finished) {
        try {
            WaitFor();
        } catch (const EThread&) {
            // Never started: there is no body to wait for.
        }
    }
    // A worker whose body never ran still owns its redirect files.
    CloseRedirects(false);
}

void TPZExecute::CloseRedirects(bool countFailures)
{
    // Each handle is reset after closing, so a second call, such as the destructor's after
    // RunChild, does nothing.
    for (HANDLE* h : {&ErrorHandle, &InputHandle, &OutputHandle}) {
        if (Valid(*h) && !CloseHandle(*h) && countFailures)
            ReturnValue = RedirectErrorCode;
        *h = INVALID_HANDLE_VALUE;
    }
}

void TPZExecute::Execute()
{
    try {
        RunChild();
    } catch (...) {
        // The window waits for this message whatever happened here; the exception itself is kept
        // by the thread (FatalException).
        StartFailure = "the job could not be run";
        // HandleError looks at StartFailure first, so this -1 is not judged as an exit code.
        ReturnValue = -1;
        CloseRedirects(false);
        PostMessageA(NotifyWindow, WM_JOBDONE, JobTag, ReturnValue);
        throw;
    }
}

void TPZExecute::RunChild()
{
    if (ReturnValue == RedirectErrorCode) {
        CloseRedirects(false);
        PostMessageA(NotifyWindow, WM_JOBDONE, JobTag, RedirectErrorCode);
        return;
    }
    const DWORD flags = HIGH_PRIORITY_CLASS | (ShowConsole ? CREATE_NEW_CONSOLE : DETACHED_PROCESS);
    // CreateProcessA may write into the command line, as on Windows: give it a private copy.
    std::string line = CommandLine.str();
    if (CreateProcessA(nullptr, line.data(), &ProcessSecurity, &ThreadSecurity, TRUE, flags, nullptr,
                       WorkingDir.IsEmpty() ? nullptr : WorkingDir.c_str(), &StartupInfo, &ProcessInfo)) {
        // Only this thread blocks; the window thread keeps handling messages in TMain::Execute.
        WaitForSingleObject(ProcessInfo.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(ProcessInfo.hProcess, &code);
        ReturnValue = static_cast<int>(code);
        CloseHandle(ProcessInfo.hProcess);
        CloseHandle(ProcessInfo.hThread);
    } else {
        // Nothing ran: the window must not take this for a verdict of Jar32's.
        StartFailure = StartErrorText(GetLastError());
        ReturnValue = -1;
    }
    // Closing comes before the post so that a failed close can still replace the exit code the
    // message carries.
    if (!ShowConsole)
        CloseRedirects(true);
    PostMessageA(NotifyWindow, WM_JOBDONE, JobTag, ReturnValue);
}
