// The program's entry point: the application object, its six forms and the message loop.
#include "app/kavrum.h"

#include "dialogs/AddDialog1_unit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/Config_unit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

int WinMain()
{
    try {
        Application->Initialize();
        Application->Title = "Kavrum 1.23";
        // The pause is in milliseconds, so a hint stays up for ten seconds.
        Application->HintHidePause = 10000;
        // The first form made here becomes the application's main form, whose closing ends Run, so
        // Main must stay ahead of the dialogs.
        Application->CreateForm(Main);
        Application->CreateForm(ExtractDialog);
        Application->CreateForm(DeleteDialog);
        Application->CreateForm(AddDialog2);
        Application->CreateForm(Configuration);
        Application->CreateForm(AddDialog1);
        Application->Run();
    } catch (Exception& exception) {
        // Form creation is inside the try as well, so a failure there skips Run.
        Application->ShowException(&exception);
    }
    return 0;
}
