// The password prompt, and the password check of the commands that pass the password on.
#include "mainwin/Main_unit.h"
#include "platform/vcl/Dialogs.h"

bool TMain::CheckPassword()
{
    if (Password.IsEmpty() || IsPasswordValid(Password))
        return true;
    ErrorMsg("Password not valid !");
    return false;
}

void TMain::Password1Click(TObject* Sender)
{
    auto ask = [this] {
        AnsiString typed = Password;
        if (PasswordQuery("Password", "Give password: ", typed))
            Password = typed;
    };
    ask();
    if (Password.IsEmpty()) {
        MessageDlg("No Password set.", mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    while (!IsPasswordValid(Password)) {
        // Cancel, or the box closed without an answer, keeps the text; no command passes it on
        // (CheckPassword refuses it first).
        if (MessageDlg("Password not valid !", mtError, TMsgDlgButtons{mbCancel, mbRetry}, 0) != mrRetry)
            return;
        ask();
    }
}
