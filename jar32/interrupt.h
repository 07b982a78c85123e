// Ctrl-C and termination requests. main installs the handler; the engine polls
// InterruptRequested() between steps, stops, removes what it had begun (a half-built archive) and
// returns; main then exits with InterruptExitCode().
#pragma once

namespace jar32 {

// Sets the handler for Ctrl-C (exit 11), SIGTERM and a closed terminal (exit 13). A second signal
// while the first is being handled leaves at once with its code.
void InstallInterruptHandler();

// True once a signal asked the program to stop.
bool InterruptRequested() noexcept;

// The exit code the request stands for: Interrupted (11) for Ctrl-C, Terminated (13) otherwise;
// 0 while nothing was requested.
int InterruptExitCode() noexcept;

// Records a request as the signal handler does (async-signal-safe). Also for tests.
void RequestInterrupt(int exitCode) noexcept;

// Forgets a request. For tests.
void ClearInterrupt() noexcept;

} // namespace jar32
