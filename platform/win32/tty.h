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

    // What one read gives: between 1 and maxBytes bytes, as soon as any are there; nullopt at end
    // of input, on an error or an interruption.
    std::optional<std::string> ReadSome(std::size_t maxBytes);

private:
    int fd_;
};

// A pipe between a console program and the one that runs it: for tests and for giving a child its
// input or taking its output. Both ends are owned, close-on-exec, and closed on destruction.
class InputPipe {
public:
    InputPipe(); // throws std::system_error when no pipe can be made
    ~InputPipe();
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    int ReadEnd() const { return read_; }
    int WriteEnd() const { return write_; }
    bool Write(std::string_view text); // false when the write end is closed or the write fails
    void CloseWriteEnd();              // the reader then sees end of input
    void CloseReadEnd();

private:
    int read_ = -1;
    int write_ = -1;
};

// A pseudo-terminal pair, to see what questions do on a real terminal (echo, the typed line).
class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::system_error when none can be opened
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Terminal() const { return terminal_; } // the program's side: a ConsoleInput on it is a terminal
    bool Type(std::string_view keys);          // as if typed at the keyboard
    std::string Shown(); // what the terminal has shown since the last call, without waiting
    bool Echoes() const; // whether typed characters are shown now

private:
    int keyboard_ = -1; // the master side
    int terminal_ = -1;
};

// What a console control signal asks for.
enum class ConsoleSignal { Interrupt, Terminate }; // Ctrl-C (SIGINT); SIGTERM or a closed terminal (SIGHUP)

// Installs handler for SIGINT, SIGTERM and SIGHUP. The handler runs inside the signal handler, so
// it may only do async-signal-safe work (set an atomic flag, call ExitAtOnce). From the first
// signal on, ConsoleInput's reads end at once (nullopt), also one that was already waiting.
void SetConsoleSignalHandler(void (*handler)(ConsoleSignal));

// A write to a pipe whose reader has gone fails with an error (EPIPE) instead of ending the process
// by SIGPIPE, so the program can clean up and report it.
void IgnoreBrokenPipes();

// Forgets that a signal came, so that questions wait for input again. For tests.
void ClearConsoleSignal();

// Console control events for GenerateConsoleCtrlEvent.
constexpr unsigned CTRL_C_EVENT = 0;     // SIGINT
constexpr unsigned CTRL_BREAK_EVENT = 1; // SIGTERM: stop and clean up

// Sends the event to the process group processGroupId (a child started in its own session leads
// one), or to that process when it leads none. 0, which on Windows means every process of this
// console, is refused: it would signal the caller. False when nothing could be signalled.
bool GenerateConsoleCtrlEvent(unsigned ctrlEvent, unsigned long processGroupId);

// Leaves the process at once with code, without running destructors or flushing streams, after
// giving the terminal back its echo if ReadLine had switched it off. Async-signal-safe.
[[noreturn]] void ExitAtOnce(int code) noexcept;

} // namespace win32
