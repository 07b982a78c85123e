// jar32's archive engine: carries out one command on one archive. The program reads the command
// line into Options and hands them here with its terminal.
#pragma once

#include <chrono>

#include "jar32/console.h"
#include "jar32/options.h"

namespace jar32 {

// Runs the command and returns an ExitCode (jar32/exitcodes.h). Never throws: every failure is a
// message through console.Error and a failure code.
int Run(const Options& options, Console& console);

// A change waits this long (60 seconds unless set) for another process to release the lock on
// its archive's folder, then gives up with exit 2. For tests.
void SetLockWaitForTesting(std::chrono::milliseconds wait);

} // namespace jar32
