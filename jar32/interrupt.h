// Ctrl-C and termination requests. main installs the handler; the engine polls
// InterruptRequested() between steps, stops, removes what it had begun (a half-built archive) and
// returns; main then exits with InterruptExitCode().
#pragma once

namespace jar32 {

// Sets the handler for Ctrl-C (exit 11), SIGTERM and a closed terminal (exit 13). A second signal
// while the first is being handled leaves at once with its code. A write to a closed pipe fails
// (and is reported) instead of ending the program.
void InstallInterruptHandler();

// True once a signal asked the program to stop.
bool InterruptRequested() noexcept;

// The exit code the request stands for: Interrupted (11) for Ctrl-C, Terminated (13) otherwise;
// 0 while nothing was requested.
int InterruptExitCode() noexcept;

// Called just before a change renames its first file into place: from then on signals no longer
// stop the run, which completes and reports its own outcome (a half-renamed archive would be worse
// than either the old or the new one). False, holding nothing, when a request came first.
bool HoldInterrupts() noexcept;

// True once HoldInterrupts succeeded: the change's commit has begun.
bool InterruptsHeld() noexcept;

// Records a request as the signal handler does (async-signal-safe). Also for tests.
void RequestInterrupt(int exitCode) noexcept;

// Forgets a request and a hold. For tests.
void ClearInterrupt() noexcept;

} // namespace jar32
