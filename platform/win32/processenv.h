// The process's own command line, as a Windows program sees it.
#pragma once

#include <string>

#include "platform/win32/wintypes.h"

// The program's full name in Windows form, in double quotes, then each argument as a blank and
// the argument in double quotes. Arguments are names given by the desktop or a shell: each is
// mapped to its Windows form (relative ones against the current folder), so a Linux name never
// brings a quote or another separator into the line.
LPSTR GetCommandLineA();

namespace win32 {
// The program's full name in Windows form (the class library's parameter 0).
const char* ProgramFileName();
// The command-line arguments after the program, each mapped as GetCommandLineA maps it.
int ArgumentCount();
const char* Argument(int index); // 1-based; nullptr outside 1..ArgumentCount()
// The arguments after the program joined by single blanks as they came, then mapped as one name
// the way each argument is mapped: a name with blanks that a shell split into words comes back
// whole ("/home/ann/my" "archive.j" is "Z:\home\ann\my archive.j"). One argument gives that
// argument; none, or only empty ones, give "".
std::string JoinedArguments();
// For tests: the arguments GetCommandLineA reports from now on (Linux form, program left as is).
void SetArgumentsForTesting(int argc, const char* const* argv);
} // namespace win32
