// The spawn core under CreateProcessA, shared by the console support and the command interpreter.
#pragma once

#include "platform/win32/wintypes.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace win32::detail {

// The end of one child as its handles see it. A watcher (or the console's reader) finishes it once;
// any number of threads wait for that.
class ChildState {
public:
    // Marks the child ended with its exit code and wakes the waiters; then runs the hook, if any.
    void Finish(DWORD exitCode);
    // True once ended; false when the timeout (nullopt: none) passed first.
    bool Wait(std::optional<std::chrono::milliseconds> timeout);
    // nullopt while the child runs.
    std::optional<DWORD> ExitCode() const;
    // Runs once when the child has ended, on the finishing thread. Set it before the child starts.
    void OnFinish(std::function<void()> hook);

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    DWORD code_ = 0;
    std::function<void()> hook_;
};

// A wait status as GetExitCodeProcess reports it: the exit status, or EXIT_CODE_INTERRUPTED for
// SIGINT and EXIT_CODE_TERMINATED for any other signal.
DWORD ExitCodeFromWaitStatus(int status);

// The child's standard descriptors: keep ours, /dev/null, or a descriptor of ours (dup2'd).
constexpr int kInheritFd = -1;
constexpr int kNullFd = -2;

struct SpawnRequest {
    std::string program; // absolute Linux path
    std::vector<std::string> argv;
    std::optional<std::vector<std::string>> environment; // "NAME=value" entries; nullopt: ours
    std::string workingFolder;                           // Linux path; empty: ours
    std::array<int, 3> stdFds{kInheritFd, kInheritFd, kInheritFd};
    bool newSession = false;   // setsid: no controlling terminal
    bool highPriority = false; // a lower nice value where permitted
};

struct Spawned {
    int pid = 0;
    std::shared_ptr<ChildState> state;
};

// Starts the program with posix_spawn, closing every descriptor of ours but the three it is given,
// with default signal handling and an empty signal mask, and a watcher thread that reaps it and
// finishes its state whether or not anybody still holds a handle. onFinish, if given, runs when it
// has ended. nullopt with a Win32 error when it cannot be started.
std::optional<Spawned> Spawn(const SpawnRequest& request, DWORD& error, std::function<void()> onFinish = {});

// Blocks until every child started so far has been reaped.
void WaitForAllWatchers();

// A process handle (thread == false) or the handle of its first thread over the same state.
HANDLE NewProcessHandle(std::shared_ptr<ChildState> state, bool thread);

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int Get() const { return fd_; }
    int Release() noexcept;
    void Reset(int fd = -1) noexcept;
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Runs body on a thread of its own that WaitForAllWatchers counts.
void StartWatcher(std::function<void()> body);

// A short text for the errors CreateProcessA reports, for messages on standard error.
std::string DescribeError(DWORD error);

// The interpreter that runs ".bat" files: the prefix's C:\windows\system32\cmd.exe when it is there,
// else kvcmd beside the running program. A Linux path.
std::string InterpreterPath();

} // namespace win32::detail
