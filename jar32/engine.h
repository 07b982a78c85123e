// jar32's archive engine: carries out one command on one archive. The program reads the command
// line into Options and hands them here with its terminal.
#pragma once

#include "jar32/console.h"
#include "jar32/options.h"

namespace jar32 {

// Runs the command and returns an ExitCode (jar32/exitcodes.h). Never throws: every failure is a
// message through console.Error and a failure code.
int Run(const Options& options, Console& console);

} // namespace jar32
