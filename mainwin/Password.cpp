// The password check of the commands that pass the password on.
#include "mainwin/Main_unit.h"

bool TMain::CheckPassword()
{
    if (Password.IsEmpty() || IsPasswordValid(Password))
        return true;
    ErrorMsg("Password not valid !");
    return false;
}
