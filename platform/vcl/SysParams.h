// The program's parameters as the class library gives them.
#pragma once

#include "platform/vcl/AnsiString.h"

// 0: the program's full file name; 1..ParamCount(): the arguments (Windows form); "" otherwise.
AnsiString ParamStr(int Index);
int ParamCount();
