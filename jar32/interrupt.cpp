/*
 * Keeps the first stop request as an exit code in one atomic, set by the console signal handler or
 * RequestInterrupt and polled by the engine until ClearInterrupt resets it.
 */
#include "jar32/interrupt.h"

#include <atomic>

#include "jar32/exitcodes.h"
#include "platform/win32/tty.h"

namespace jar32 {

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

void OnConsoleSignal(win32::ConsoleSignal signal)
{
    const int code = signal == win32::ConsoleSignal::Interrupt ? Interrupted : Terminated;
    int none = 0;
    // Succeeds only while the flag is 0, so Ctrl-C followed by SIGTERM still leaves with 11.
    if (!requested.compare_exchange_strong(none, code)) {
        // Asked twice: the engine did not get to stop; the old archive is whole anyway.
        win32::ExitAtOnce(requested.load());
    }
}

} // namespace

void InstallInterruptHandler()
{
    win32::SetConsoleSignalHandler(OnConsoleSignal);
}

bool InterruptRequested() noexcept
{
    // Relaxed order is enough, as the flag guards no other data.
    return requested.load(std::memory_order_relaxed) != 0;
}

int InterruptExitCode() noexcept
{
    return requested.load();
}

void RequestInterrupt(int exitCode) noexcept
{
    int none = 0;
    requested.compare_exchange_strong(none, exitCode);
}

void ClearInterrupt() noexcept
{
    requested.store(0);
    win32::ClearConsoleSignal();
}

} // namespace jar32
