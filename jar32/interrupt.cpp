#include "jar32/interrupt.h"

#include <atomic>

#include "jar32/exitcodes.h"
#include "platform/win32/tty.h"

namespace jar32 {

namespace {

// The request's exit code, and whether requests are held off: one word, so that the handler and
// HoldInterrupts never both think they came first.
constexpr int kHeld = 0x100;
std::atomic<int> state{0};
static_assert(std::atomic<int>::is_always_lock_free, "the state is changed from a signal handler");

void OnConsoleSignal(win32::ConsoleSignal signal)
{
    const int code = signal == win32::ConsoleSignal::Interrupt ? Interrupted : Terminated;
    int seen = 0;
    if (state.compare_exchange_strong(seen, code))
        return;
    if (seen & kHeld)
        return; // the commit has begun: the run completes
    // Asked twice: the engine did not get to stop; the old archive is whole anyway.
    win32::ExitAtOnce(seen);
}

} // namespace

void InstallInterruptHandler()
{
    win32::SetConsoleSignalHandler(OnConsoleSignal);
    win32::IgnoreBrokenPipes();
}

bool InterruptRequested() noexcept
{
    const int now = state.load(std::memory_order_relaxed);
    return now != 0 && !(now & kHeld);
}

int InterruptExitCode() noexcept
{
    const int now = state.load();
    return now & kHeld ? 0 : now;
}

void RequestInterrupt(int exitCode) noexcept
{
    int none = 0;
    state.compare_exchange_strong(none, exitCode);
}

bool HoldInterrupts() noexcept
{
    int none = 0;
    return state.compare_exchange_strong(none, kHeld) || none == kHeld;
}

bool InterruptsHeld() noexcept
{
    return state.load() == kHeld;
}

void ClearInterrupt() noexcept
{
    state.store(0);
    win32::ClearConsoleSignal();
}

} // namespace jar32
