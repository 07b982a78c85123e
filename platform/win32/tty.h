// The console of a console program: reading answers and passwords from standard input, and the
// Ctrl-C / termination signals. jar32 uses it for its questions and its password prompt.
//
// Questions are read from standard input, never from /dev/tty: a job that the front end runs
// hidden gets an empty file there and must read "end of input", not wait on whatever terminal the
// front end itself was started from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// Reads lines from a file descriptor it does not own (standard input by default).
class ConsoleInput {
public:
    explicit ConsoleInput(int fd = 0) noexcept : fd_(fd) {}

    // True when the descriptor is a terminal (answers are typed; echo can be switched off).
    bool IsTerminal() const;

    // One line without its line end (a trailing CR is dropped too). nullopt at end of input, on a
    // read error, and when a signal interrupted the wait. A line longer than maxBytes comes back
    // cut to maxBytes + 1 bytes, so the caller can tell; the rest of it stays unread. With
    // hideEcho on a terminal, the typed characters are not shown; the terminal's mode is restored
    // before returning, also after an interruption.
    std::optional<std::string> ReadLine(std::size_t maxBytes, bool hideEcho);

private:
    int fd_;
};

// A pipe that feeds a ConsoleInput: for tests and for giving a child its input. Both ends are
// owned and closed on destruction.
class InputPipe {
public:
    InputPipe(); // throws std::system_error when no pipe can be made
    ~InputPipe();
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    int ReadEnd() const { return read_; }
    bool Write(std::string_view text); // false when the write end is closed or the write fails
    void CloseWriteEnd();              // the reader then sees end of input

private:
    int read_ = -1;
    int write_ = -1;
};

// What a console control signal asks for.
enum class ConsoleSignal { Interrupt, Terminate }; // Ctrl-C (SIGINT); SIGTERM or a closed terminal (SIGHUP)

// Installs handler for SIGINT, SIGTERM and SIGHUP. The handler runs inside the signal handler, so
// it may only do async-signal-safe work (set an atomic flag, call ExitAtOnce). Blocking reads are
// not restarted after the signal, so a pending question ends at once.
void SetConsoleSignalHandler(void (*handler)(ConsoleSignal));

// Leaves the process at once with code, without running destructors or flushing streams, after
// giving the terminal back its echo if ReadLine had switched it off. Async-signal-safe.
[[noreturn]] void ExitAtOnce(int code) noexcept;

} // namespace win32
