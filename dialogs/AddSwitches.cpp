#include "dialogs/AddSwitches.h"

#include "platform/vcl/Dialogs.h"

void ShowNoSwitchError()
{
    MessageDlg("Contact author, this can't happen", mtError, TMsgDlgButtons{mbOK}, 0);
}
