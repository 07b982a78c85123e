// The process's own command line, as a Windows program sees it.
#pragma once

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
// For tests: the arguments GetCommandLineA reports from now on (Linux form, program left as is).
void SetArgumentsForTesting(int argc, const char* const* argv);
} // namespace win32
