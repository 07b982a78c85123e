// The main window's one-time set-up at its first activation, and what its closing does.
#include <memory>

#include "dialogs/AddDialog1_unit.h"
#include "dialogs/Config_unit.h"
#include "mainwin/Main_unit.h"
#include "mainwin/filedrag.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Registry.h"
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

void TMain::FormActivate(TObject* Sender)
{
    if (!FirstActivate)
        return;
    // Cleared first: the boxes and forms below activate the window again.
    FirstActivate = false;
    {
        auto registry = std::make_unique<TRegistry>();
        registry->RootKey = HKEY_CURRENT_USER;
        if (registry->OpenKey(SettingsKey, false)) {
            registry->CloseKey();
        } else {
            MessageDlg(
                "First time use of Kavrum or information registry was deleted!\n Please set configuration.",
                mtInformation, TMsgDlgButtons{mbOK}, 0);
            Configuration->Execute();
            // Saved whatever the user chose, so that the key exists from now on.
            Configuration->SaveSettings();
        }
    }
    ReadAllSettings();
    OpenDialog1->InitialDir = GetStartUpFolder();
    DeleteTempFile();
    AddDialog1->ResetOptions();
    SetCurrentFile("");
    FileDrag1->EnableDrop = true;
    if (ParamCount() >= 1)
        OpenJarFile(CommandLineArchive(), true);
    FocusList();
}

void TMain::FormClose(TObject* Sender, TCloseAction& Action)
{
    if (SaveSettingsOnExit1->Checked) {
        SaveSettings();
        Configuration->SaveSettings();
    }
    DeleteTempFile();
}
