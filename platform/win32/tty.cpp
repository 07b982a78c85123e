#include "platform/win32/tty.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace win32 {

namespace {

// The handler runs on whichever thread the signal lands on, so what it shares with the others is
// atomic (a volatile sig_atomic_t is enough only for the thread it interrupts).

// The terminal mode to give back when a signal ends the process while echo is off: savedMode is
// written before savedFd publishes it.
termios savedMode{};
std::atomic<int> savedFd{-1};

std::atomic<void (*)(ConsoleSignal)> signalHandler{nullptr};

// Set by the handler, so that a question asked after a signal (or while it arrives) ends at once.
std::atomic<int> signalled{0};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<void (*)(ConsoleSignal)>::is_always_lock_free,
              "the handler sets and reads these");
int wakeup[2] = {-1, -1}; // the handler writes a byte into [1]

extern "C" void OnSignal(int signal)
{
    signalled = 1;
    if (wakeup[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t put = write(wakeup[1], "!", 1);
        errno = saved;
    }
    if (auto* handler = signalHandler.load(); handler != nullptr) {
        handler(signal == SIGINT ? ConsoleSignal::Interrupt : ConsoleSignal::Terminate);
    }
}

// Switches echo off for the life of the object when fd is a terminal.
class EchoOff {
public:
    EchoOff(int fd, bool wanted) : fd_(fd)
    {
        if (!wanted || tcgetattr(fd, &savedMode) != 0) {
            return;
        }
        termios quiet = savedMode;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        quiet.c_lflag |= ICANON;
        savedFd = fd;
        if (tcsetattr(fd, TCSAFLUSH, &quiet) != 0) {
            savedFd = -1;
            return;
        }
        active_ = true;
    }
    ~EchoOff()
    {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &savedMode);
            savedFd = -1;
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    bool active_ = false;
};

// Waits until fd has input (or end of input). False when a console signal came, also one that
// came before the wait or went to another thread: the handler leaves a byte in wakeup, which the
// wait watches beside fd.
bool WaitForInput(int fd)
{
    if (fd < 0) {
        return true; // read() reports the bad descriptor
    }
    for (;;) {
        if (signalled != 0) {
            return false;
        }
        pollfd wanted[2] = {{fd, POLLIN, 0}, {wakeup[0], POLLIN, 0}};
        const int got = poll(wanted, wakeup[0] >= 0 ? 2 : 1, -1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got > 0 && wakeup[0] >= 0 && wanted[1].revents != 0) {
            return false;
        }
        return true; // ready, at its end, or not pollable: read() tells
    }
}

} // namespace

bool ConsoleInput::IsTerminal() const
{
    return isatty(fd_) == 1;
}

std::optional<std::string> ConsoleInput::ReadLine(std::size_t maxBytes, bool hideEcho)
{
    EchoOff echo(fd_, hideEcho && IsTerminal());
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        if (!WaitForInput(fd_)) {
            return std::nullopt;
        }
        const ssize_t got = read(fd_, &c, 1);
        if (got < 0) {
            // EINTR included: a signal ends the question instead of restarting the wait.
            return std::nullopt;
        }
        if (got == 0) {
            if (!any) {
                return std::nullopt;
            }
            break; // a last line without its line end
        }
        any = true;
        if (c == '\n') {
            break;
        }
        line.push_back(c);
        if (line.size() > maxBytes) {
            return line; // too long: the caller refuses it; the rest stays unread
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> ConsoleInput::ReadSome(std::size_t maxBytes)
{
    std::string data(maxBytes == 0 ? 1 : maxBytes, '\0');
    if (!WaitForInput(fd_)) {
        return std::nullopt;
    }
    const ssize_t got = read(fd_, data.data(), data.size());
    if (got <= 0) {
        return std::nullopt;
    }
    data.resize(static_cast<std::size_t>(got));
    return data;
}

InputPipe::InputPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    read_ = ends[0];
    write_ = ends[1];
}

InputPipe::~InputPipe()
{
    CloseWriteEnd();
    CloseReadEnd();
}

bool InputPipe::Write(std::string_view text)
{
    while (!text.empty()) {
        if (write_ < 0) {
            return false;
        }
        const ssize_t put = write(write_, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

void InputPipe::CloseReadEnd()
{
    if (read_ >= 0) {
        close(read_);
        read_ = -1;
    }
}

void InputPipe::CloseWriteEnd()
{
    if (write_ >= 0) {
        close(write_);
        write_ = -1;
    }
}

void SetConsoleSignalHandler(void (*handler)(ConsoleSignal))
{
    signalHandler = handler;
    if (wakeup[0] < 0 && pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeup[0] = wakeup[1] = -1; // questions then end on a signal through EINTR alone
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep the engine's file work free of EINTR; a waiting question ends through the
    // wakeup pipe instead.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

void IgnoreBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

PseudoTerminal::PseudoTerminal()
{
    keyboard_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keyboard_ < 0 || grantpt(keyboard_) != 0 || unlockpt(keyboard_) != 0) {
        const int error = errno;
        if (keyboard_ >= 0) {
            close(keyboard_);
        }
        throw std::system_error(error, std::generic_category(), "posix_openpt");
    }
    char name[128];
    if (ptsname_r(keyboard_, name, sizeof name) != 0 ||
        (terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        const int error = errno;
        close(keyboard_);
        throw std::system_error(error, std::generic_category(), "open pty");
    }
}

PseudoTerminal::~PseudoTerminal()
{
    close(terminal_);
    close(keyboard_);
}

bool PseudoTerminal::Type(std::string_view keys)
{
    while (!keys.empty()) {
        const ssize_t put = write(keyboard_, keys.data(), keys.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        keys.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

std::string PseudoTerminal::Shown()
{
    std::string shown;
    for (;;) {
        pollfd wanted{keyboard_, POLLIN, 0};
        if (poll(&wanted, 1, 0) <= 0 || (wanted.revents & POLLIN) == 0) {
            return shown;
        }
        char buffer[256];
        const ssize_t got = read(keyboard_, buffer, sizeof buffer);
        if (got <= 0) {
            return shown;
        }
        shown.append(buffer, static_cast<std::size_t>(got));
    }
}

bool PseudoTerminal::Echoes() const
{
    termios mode{};
    return tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

void ClearConsoleSignal()
{
    signalled = 0;
    if (wakeup[0] >= 0) {
        char drained[64];
        while (read(wakeup[0], drained, sizeof drained) > 0) {
        }
    }
}

bool GenerateConsoleCtrlEvent(unsigned ctrlEvent, unsigned long processGroupId)
{
    if (processGroupId == 0 || processGroupId > static_cast<unsigned long>(INT32_MAX) ||
        (ctrlEvent != CTRL_C_EVENT && ctrlEvent != CTRL_BREAK_EVENT)) {
        return false;
    }
    const int signal = ctrlEvent == CTRL_C_EVENT ? SIGINT : SIGTERM;
    const auto id = static_cast<pid_t>(processGroupId);
    return kill(-id, signal) == 0 || kill(id, signal) == 0;
}

void ExitAtOnce(int code) noexcept
{
    const int fd = savedFd;
    if (fd >= 0) {
        tcsetattr(fd, TCSANOW, &savedMode);
    }
    _exit(code);
}

} // namespace win32
