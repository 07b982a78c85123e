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

// The archive named on the command line: the program's arguments joined by blanks (a name with
// blanks typed without quotes in a shell arrives as several), without a leading quote, up to the
// next quote. The path mapping escapes a quote of a Linux name, so such a name arrives whole.
AnsiString CommandLineArchive()
{
    AnsiString name(win32::JoinedArguments());
    if (name.Length() > 0 && name[1] == '"')
        name = name.SubString(2, name.Length());
    const int quote = name.Pos("\"");
    if (quote > 0)
        name = name.SubString(1, quote - 1);
    return name;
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
    if (ParamCount() >= 1) {
        const AnsiString archive = CommandLineArchive();
        if (!archive.IsEmpty()) // an empty argument names nothing to open
            OpenJarFile(archive, true);
    }
    FocusList();
}

void TMain::FormCloseQuery(TObject* Sender, bool& CanClose)
{
    // Saving, sweeping the job files or ending the program from under a running job would pull
    // its files away and leave the archiver orphaned: the window stays, busy, until the job has
    // ended, and Execute then closes it.
    if (Running) {
        CloseAfterJob = true;
        CanClose = false;
    }
}

void TMain::FormClose(TObject* Sender, TCloseAction& Action)
{
    CloseAfterJob = false;
    if (SaveSettingsOnExit1->Checked) {
        SaveSettings();
        Configuration->SaveSettings();
    }
    DeleteTempFile();
}
