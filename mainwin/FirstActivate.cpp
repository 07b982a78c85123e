// The main window's one-time set-up at its first activation.
#include "mainwin/Main_unit.h"

#include "mainwin/filedrag.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysParams.h"
#include "platform/win32/processenv.h"

namespace {

// The archive named on the command line: everything after the program's path and the one
// character that follows it, without a leading quote, up to the next quote.
AnsiString CommandLineArchive()
{
    const AnsiString line(GetCommandLineA());
    int skip = ParamStr(0).Length() + 1;
    if (line.Length() > 0 && line[1] == '"')
        skip += 2;
    AnsiString rest = line.SubString(skip + 1, line.Length());
    if (rest.Length() > 0 && rest[1] == '"')
        rest = rest.SubString(2, rest.Length());
    const int quote = rest.Pos("\"");
    if (quote > 0)
        rest = rest.SubString(1, quote - 1);
    return rest;
}

} // namespace

void TMain::ApplyConfiguration()
{
    // The configuration's first-use values; the configuration form, when it is there, hands over
    // what the user chose instead.
    Jar32Path = "c:\\jar\\jar32.exe";
    UseInternalCheck = false;
    RunDirect = false;
    ShowConsole = true;
    TempFolder = TempFolderMode != 0 ? ConfiguredTempFolder : SystemTempPath;
    MakeTempFiles();
}

void TMain::FormActivate(TObject* Sender)
{
    if (!FirstActivate)
        return;
    FirstActivate = false;
    ApplyConfiguration();
    OpenDialog1->InitialDir = GetStartUpFolder();
    DeleteTempFile();
    SetCurrentFile("");
    FileDrag1->EnableDrop = true;
    if (ParamCount() >= 1)
        OpenJarFile(CommandLineArchive(), true);
    FocusList();
}
