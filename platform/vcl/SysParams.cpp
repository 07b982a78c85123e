/*
 * Passes parameter requests on to the win32 layer, turning its null for a missing argument into an
 * empty string.
 */
#include "platform/vcl/SysParams.h"

#include "platform/win32/processenv.h"

AnsiString ParamStr(int Index)
{
    if (Index == 0)
        return win32::ProgramFileName();
    const char* argument = win32::Argument(Index);
    return argument == nullptr ? AnsiString() : AnsiString(argument);
}

int ParamCount()
{
    return win32::ArgumentCount();
}
