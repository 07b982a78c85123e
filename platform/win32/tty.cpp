#include "platform/win32/tty.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace win32 {

namespace {

// The terminal mode to give back when a signal ends the process while echo is off.
termios savedMode{};
volatile std::sig_atomic_t savedFd = -1;

void (*signalHandler)(ConsoleSignal) = nullptr;

extern "C" void OnSignal(int signal)
{
    if (signalHandler != nullptr) {
        signalHandler(signal == SIGINT ? ConsoleSignal::Interrupt : ConsoleSignal::Terminate);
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
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a question waiting for input ends on Ctrl-C
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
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
