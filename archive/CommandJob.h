// The steps every archive command ends with: writing its job files and running its one job.
#pragma once

#include <functional>

#include "mainwin/Main_unit.h"

// Runs write, which writes job files. A file that cannot be written is reported in an information
// box and ends the command: false, and the argument file, which may hold the password or a part
// of it, does not stay behind.
bool Written(TMain& main, const std::function<void()>& write);

// Runs the job whose argument file is written, directly or through the batch file as the run
// mode says. False when the batch file cannot be written (reported) or the job failed (reported
// by Execute).
bool RunJob(TMain& main, const AnsiString& WorkingDir, bool ShowConsole);
