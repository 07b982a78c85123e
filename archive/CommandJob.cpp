#include "archive/CommandJob.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win32/fileapi.h"

bool Written(TMain& main, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const AnsiString& text) {
        DeleteFileA(main.ArgsFile.c_str());
        MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
}

bool RunJob(TMain& main, const AnsiString& WorkingDir, bool ShowConsole)
{
    const AnsiString commandLine = main.Jar32CommandLine();
    if (main.RunDirect)
        return main.Execute(commandLine, WorkingDir, ShowConsole);
    if (!Written(main, [&] { main.WriteFile(main.BatchFile, commandLine); }))
        return false;
    return main.Execute(main.BatchFile, WorkingDir, ShowConsole);
}
