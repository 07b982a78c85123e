#include "platform/win32/processthreadsapi.h"

#include "platform/win32/cmdline.h"
#include "platform/win32/console.h"
#include "platform/win32/handles.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"
#include "platform/win32/process_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace win32::detail {

// ---- ChildState ------------------------------------------------------------------------------

void ChildState::Finish(DWORD exitCode)
{
    // The first call wins and later ones change nothing, so the exit code is fixed once set. The
    // hook is moved out under the lock but run after it is released, so it may call ExitCode or
    // Wait on this object without deadlocking. Waiters are woken before the hook runs, so a return
    // from Wait does not mean the hook has finished.
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (done_)
            return;
        done_ = true;
        code_ = exitCode;
        hook = std::move(hook_);
    }
    ended_.notify_all();
    if (hook)
        hook();
}

// No timeout means wait without limit. A zero timeout only polls, and a child that has already
// ended gives true at once, because the predicate is tested before sleeping.
bool ChildState::Wait(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(mutex_);
    if (!timeout) {
        ended_.wait(lock, [this] { return done_; });
        return true;
    }
    return ended_.wait_for(lock, *timeout, [this] { return done_; });
}

std::optional<DWORD> ChildState::ExitCode() const
{
    std::lock_guard lock(mutex_);
    if (!done_)
        return std::nullopt;
    return code_;
}

// Must be called before Finish can run: a hook stored afterwards is kept but never called. A
// second call replaces the first hook.
void ChildState::OnFinish(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

// A normal exit keeps only the low 8 bits, as wait statuses do: a child calling exit(300) yields
// 44. Death by SIGINT has its own code, and any other signal counts as terminated.
DWORD ExitCodeFromWaitStatus(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        return EXIT_CODE_INTERRUPTED;
    return EXIT_CODE_TERMINATED;
}

// ---- UniqueFd --------------------------------------------------------------------------------

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Release empties the other object before Reset closes the descriptor held here, so at no
    // point do two objects own the same number.
    if (this != &other)
        Reset(other.Release());
    return *this;
}

UniqueFd::~UniqueFd()
{
    Reset();
}

int UniqueFd::Release() noexcept
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// Takes ownership of fd. It must not be the descriptor already held, since that one is closed
// first and its dead number would then be stored. Negative values mean empty and are not closed.
void UniqueFd::Reset(int fd) noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

// ---- watchers --------------------------------------------------------------------------------

namespace {

struct Watchers {
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by mutex; counts watchers from just before their thread is created until their body
    // has returned.
    int active = 0;
};

Watchers& AllWatchers()
{
    static Watchers* watchers = new Watchers; // outlives static destruction: watchers are detached
    return *watchers;
}

// The pid a watcher is to reap, handed over once posix_spawn has returned.
struct PidSlot {
    std::mutex mutex;
    std::condition_variable set;
    bool ready = false;
    pid_t pid = -1;

    // Called once for each spawn attempt, with -1 when no child came into being; skipping it would
    // leave the watcher blocked in Take for good. The ready flag lets the value arrive before the
    // watcher starts to wait.
    void Give(pid_t value)
    {
        {
            std::lock_guard lock(mutex);
            ready = true;
            pid = value;
        }
        set.notify_all();
    }
    pid_t Take()
    {
        std::unique_lock lock(mutex);
        set.wait(lock, [this] { return ready; });
        return pid;
    }
};

// posix_spawn's attribute and file-action objects, destroyed when they go.
struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes()
    {
        if (posix_spawnattr_init(&attr) != 0)
            throw std::bad_alloc();
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

struct SpawnFileActions {
    posix_spawn_file_actions_t actions;
    SpawnFileActions()
    {
        if (posix_spawn_file_actions_init(&actions) != 0)
            throw std::bad_alloc();
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
};

// The posix_spawn helpers return their error number and do not report it through errno. The
// exception raised here becomes ERROR_NOT_ENOUGH_MEMORY in CreateProcessA.
void Check(int rc)
{
    if (rc != 0)
        throw std::system_error(rc, std::generic_category());
}

// Maps the error number returned by posix_spawn to a Win32 code; anything not listed counts as
// access denied.
DWORD SpawnError(int err, const std::string& program)
{
    switch (err) {
    case ENOENT: {
        // The file is there, so what is missing is the interpreter its "#!" line names.
        struct stat st {};
        return ::stat(program.c_str(), &st) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
    case ETXTBSY:
        return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// What both a process handle and a thread handle point to; the thread flag is what makes
// GetExitCodeProcess refuse the latter. The shared state outlives whichever of the watcher and the
// handles goes first.
struct ProcessObject : KernelObject {
    ProcessObject(std::shared_ptr<ChildState> state, bool thread) : state(std::move(state)), thread(thread) {}
    std::shared_ptr<ChildState> state;
    bool thread;
};

} // namespace

// Runs body on a detached thread. The count goes up before the thread exists, so
// WaitForAllWatchers cannot see zero while a watcher is about to start. An exception must not
// leave body: on a thread of its own it would end the whole program.
void StartWatcher(std::function<void()> body)
{
    Watchers& w = AllWatchers();
    {
        std::lock_guard lock(w.mutex);
        ++w.active;
    }
    try {
        std::thread([body = std::move(body)] {
            body();
            Watchers& w = AllWatchers();
            std::lock_guard lock(w.mutex);
            if (--w.active == 0)
                w.idle.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(w.mutex);
        --w.active;
        throw;
    }
}

// Returns once no watcher is active, which means every child had been reaped and its finish hook
// had returned at that moment. It blocks for as long as the slowest child runs.
void WaitForAllWatchers()
{
    Watchers& w = AllWatchers();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&] { return w.active == 0; });
}

std::optional<Spawned> Spawn(const SpawnRequest& request, DWORD& error, std::function<void()> onFinish)
{
    // argv and envp only point into the strings of request, so request must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (const std::string& arg : request.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An absent environment makes the child inherit environ, while a present but empty one gives
    // it no variables at all: envp then holds just the closing null.
    if (request.environment) {
        for (const std::string& entry : *request.environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    // File actions run in the child in the order they are added: standard descriptors first, then
    // the folder change, then the closing of everything else.
    SpawnFileActions files;
    // A source below 3 could be overwritten by an earlier dup2, so it goes through a copy first.
    std::vector<UniqueFd> lifted;
    for (int target = 0; target < 3; ++target) {
        int source = request.stdFds[static_cast<std::size_t>(target)];
        if (source == kInheritFd)
            continue;
        if (source == kNullFd) {
            Check(posix_spawn_file_actions_addopen(&files.actions, target, "/dev/null", O_RDWR, 0));
            continue;
        }
        // Swapping output and error shows the need: with stdFds[1] = 2 and stdFds[2] = 1, a plain
        // dup2(2, 1) would destroy the old 1 before target 2 could read it. Copies at, say, 5 and
        // 6 keep both originals. A copy is never below 3, so source and target always differ.
        if (source < 3) {
            int copy = ::fcntl(source, F_DUPFD_CLOEXEC, 3);
            if (copy < 0) {
                error = ERROR_INVALID_HANDLE;
                return std::nullopt;
            }
            // The copies must stay open until posix_spawn has run, since the child duplicates from
            // them; lifted closes them when Spawn returns.
            lifted.emplace_back(copy);
            source = copy;
        }
        Check(posix_spawn_file_actions_adddup2(&files.actions, source, target));
    }
    if (!request.workingFolder.empty())
        Check(posix_spawn_file_actions_addchdir_np(&files.actions, request.workingFolder.c_str()));
    // Has to come last: the dup2 sources are themselves 3 or above and would be gone if this ran
    // earlier. It also keeps the parent's other descriptors from leaking into the child.
    Check(posix_spawn_file_actions_addclosefrom_np(&files.actions, 3));

    SpawnAttributes attributes;
    // Blocked and ignored signals survive exec, so the child gets an empty mask and default
    // actions whatever this process has set. SIGKILL and SIGSTOP are left out because their action
    // cannot be changed.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.newSession)
        flags |= POSIX_SPAWN_SETSID;
    Check(posix_spawnattr_setsigmask(&attributes.attr, &none));
    Check(posix_spawnattr_setsigdefault(&attributes.attr, &all));
    Check(posix_spawnattr_setflags(&attributes.attr, flags));

    // The hook is in place before the watcher starts, so even a child that exits at once cannot
    // finish without it.
    auto state = std::make_shared<ChildState>();
    if (onFinish)
        state->OnFinish(std::move(onFinish));
    auto slot = std::make_shared<PidSlot>();
    // The watcher exists before the child does, so a child is never left without its reaper.
    StartWatcher([slot, state] {
        // Blocks until the spawn result is known. Without a child the watcher just leaves: Finish
        // is not called, so onFinish does not run for a failed spawn.
        pid_t pid = slot->Take();
        if (pid <= 0)
            return;
        int status = 0;
        // A signal may interrupt waitpid, which only means trying again.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                // Reaped behind our back: nobody can tell how it ended, so it counts as terminated.
                state->Finish(EXIT_CODE_TERMINATED);
                return;
            }
        }
        state->Finish(ExitCodeFromWaitStatus(status));
    });

    pid_t pid = -1;
    int rc = posix_spawn(&pid, request.program.c_str(), &files.actions, &attributes.attr, argv.data(),
                         request.environment ? envp.data() : environ);
    if (rc != 0) {
        slot->Give(-1);
        error = SpawnError(rc, request.program);
        return std::nullopt;
    }
    slot->Give(pid);

    if (request.highPriority) {
        // -1 is a valid nice value, so only errno, cleared beforehand, tells it from a failure.
        // From nice 0 the child gets -5; from -18 it gets -20, the lowest allowed.
        errno = 0;
        int nice = ::getpriority(PRIO_PROCESS, 0);
        if (errno == 0)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), std::max(-20, nice - 5)); // best effort
    }
    return Spawned{pid, std::move(state)};
}

HANDLE NewProcessHandle(std::shared_ptr<ChildState> state, bool thread)
{
    return NewHandle(std::make_unique<ProcessObject>(std::move(state), thread));
}

std::string DescribeError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "the program was not found";
    case ERROR_PATH_NOT_FOUND:
        return "the path was not found";
    case ERROR_ACCESS_DENIED:
        return "access is denied";
    case ERROR_BAD_EXE_FORMAT:
        return "not a program this system can run";
    case ERROR_DIRECTORY:
        return "the working folder is invalid";
    case ERROR_INVALID_HANDLE:
        return "a standard handle is invalid";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "not enough memory";
    default:
        return "error " + std::to_string(error);
    }
}

// Prefers the cmd.exe of the prefix when it exists and is executable, else the kvcmd beside the
// running binary. The fallback is not checked here, so its absence shows up as a spawn error.
std::string InterpreterPath()
{
    if (std::optional<std::string> inPrefix = ToLinuxPath("C:\\windows\\system32\\cmd.exe")) {
        if (::access(inPrefix->c_str(), X_OK) == 0)
            return *inPrefix;
    }
    return ProgramDir() + "/kvcmd";
}

namespace {

bool EndsWithBat(const std::string& name)
{
    if (name.size() < 4)
        return false;
    return AsciiLowerCase(std::string_view(name).substr(name.size() - 4)) == ".bat";
}

std::optional<ResolvedCommand> ResolveProgram(LPCSTR applicationName, LPCSTR commandLine, DWORD& error)
{
    // commandLine is not null here, because CreateProcessImpl refuses a call in which both are
    // missing.
    if (!applicationName)
        return ResolveCommandLine(commandLine, error);
    // A given program name is taken as written: no search, no ".exe" added.
    std::optional<std::string> onDisk = ToLinuxPath(applicationName);
    if (!onDisk) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    std::string path = *onDisk;
    // The child changes folder before it executes the program, so a relative path would be looked
    // up in the child's working folder instead of the caller's.
    if (path.empty() || path.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            error = ERROR_PATH_NOT_FOUND;
            return std::nullopt;
        }
        path = std::string(cwd) + "/" + path;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    // argv[0] is the application name as given; only what ArgumentsAfterProgram leaves of the
    // command line is added behind it.
    ResolvedCommand resolved{{applicationName, path}, {applicationName}};
    for (std::string& arg : SplitArguments(commandLine ? ArgumentsAfterProgram(commandLine) : ""))
        resolved.argv.push_back(std::move(arg));
    return resolved;
}

// Splits a block of NUL-ended strings closed by one more NUL: "A=1\0B=2\0\0" gives two entries,
// the pointer moving 4 bytes each time. The closing NUL is required, as nothing else stops the
// loop. A null block means inherit, and a block that starts with NUL gives an empty list.
std::optional<std::vector<std::string>> EnvironmentBlock(LPVOID block)
{
    if (!block)
        return std::nullopt;
    std::vector<std::string> entries;
    for (const char* p = static_cast<const char*>(block); *p != '\0';) {
        std::string entry(p);
        p += entry.size() + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Every check that fails returns before lpProcessInformation is written, so the caller's structure
// is filled only on success.
BOOL CreateProcessImpl(LPCSTR lpApplicationName, LPSTR lpCommandLine, BOOL bInheritHandles,
                       DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                       LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation)
{
    if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
        return Fail(ERROR_INVALID_PARAMETER);
    if ((dwCreationFlags & CREATE_NEW_CONSOLE) && (dwCreationFlags & DETACHED_PROCESS))
        return Fail(ERROR_INVALID_PARAMETER);

    DWORD error = ERROR_SUCCESS;
    std::optional<ResolvedCommand> resolved = ResolveProgram(lpApplicationName, lpCommandLine, error);
    if (!resolved)
        return Fail(error);

    SpawnRequest request;
    if (EndsWithBat(resolved->program.windowsName)) {
        // As Windows does: the interpreter runs the batch file, named in full.
        request.program = InterpreterPath();
        request.argv = {"C:\\windows\\system32\\cmd.exe", "/c", ToWindowsPath(resolved->program.linuxPath)};
        // The batch file's own argv[0] is skipped, since its full path already stands after "/c".
        // This needs argv to hold at least that one element. For run.bat with argument x the child
        // sees cmd.exe, /c, the path of run.bat, x.
        request.argv.insert(request.argv.end(), resolved->argv.begin() + 1, resolved->argv.end());
    } else {
        request.program = resolved->program.linuxPath;
        // Only argv is moved out; resolved->program is still read below for the window title.
        request.argv = std::move(resolved->argv);
    }

    if (lpCurrentDirectory) {
        std::optional<std::string> folder = ToLinuxPath(lpCurrentDirectory);
        struct stat st {};
        // Checked here so that a bad folder is reported as ERROR_DIRECTORY and not as a failure to
        // start the program.
        if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY);
        request.workingFolder = *folder;
    }

    const bool useStdHandles = (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) != 0;
    if (useStdHandles) {
        const HANDLE given[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput,
                                 lpStartupInfo->hStdError};
        for (std::size_t i = 0; i < 3; ++i) {
            if (given[i] == nullptr || given[i] == INVALID_HANDLE_VALUE) {
                request.stdFds[i] = kNullFd;
                continue;
            }
            int fd = FileDescriptor(given[i]);
            if (fd < 0)
                return Fail(ERROR_INVALID_HANDLE);
            // A handle reaches the child only when it is inheritable and inheritance is asked for;
            // otherwise the child's descriptor leads nowhere, as its handle would on Windows.
            request.stdFds[i] = bInheritHandles && IsInheritable(given[i]) ? fd : kNullFd;
        }
    }
    request.environment = EnvironmentBlock(lpEnvironment);
    request.newSession = (dwCreationFlags & DETACHED_PROCESS) != 0;
    request.highPriority = (dwCreationFlags & HIGH_PRIORITY_CLASS) != 0;

    std::optional<Spawned> spawned;
    // True means the child is started directly by Spawn. It stays true when no new console was
    // asked for, when standard handles were given, when no terminal is found, or when the one
    // found proves unusable. Any other failure in the new console is final, so the program is not
    // tried twice.
    bool inOwnTerminal = true;
    if ((dwCreationFlags & CREATE_NEW_CONSOLE) && !useStdHandles) {
        if (std::optional<std::string> terminal = FindTerminal()) {
            std::string title =
                lpStartupInfo->lpTitle ? lpStartupInfo->lpTitle : resolved->program.windowsName;
            bool terminalUnusable = false;
            spawned = StartInNewConsole(*terminal, title, request, error, terminalUnusable);
            if (!spawned && !terminalUnusable)
                return Fail(error);
            inOwnTerminal = !spawned;
        }
    }
    if (inOwnTerminal) {
        spawned = Spawn(request, error);
        if (!spawned)
            return Fail(error);
    }

    // Both handles share one state, so waiting on either one ends when the child does. Linux gives
    // no separate thread id to report, so the pid serves as both.
    lpProcessInformation->hProcess = NewProcessHandle(spawned->state, false);
    lpProcessInformation->hThread = NewProcessHandle(spawned->state, true);
    lpProcessInformation->dwProcessId = static_cast<DWORD>(spawned->pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(spawned->pid);
    return TRUE;
}

} // namespace

} // namespace win32::detail

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation)
{
    // Turns exceptions into a last-error code and FALSE. std::system_error derives from
    // std::runtime_error, so its handler must stay in front or spawn failures would be reported as
    // a missing path.
    try {
        return win32::detail::CreateProcessImpl(lpApplicationName, lpCommandLine, bInheritHandles,
                                                dwCreationFlags, lpEnvironment, lpCurrentDirectory,
                                                lpStartupInfo, lpProcessInformation);
    } catch (const std::bad_alloc&) {
        return win32::detail::Fail(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::system_error&) {
        return win32::detail::Fail(ERROR_NOT_ENOUGH_MEMORY); // no thread or spawn resources left
    } catch (const std::runtime_error&) {
        return win32::detail::Fail(ERROR_PATH_NOT_FOUND); // the prefix, and so every drive, is missing
    }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    auto* process = win32::FromHandleAs<win32::detail::ProcessObject>(hHandle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // This copy keeps the state alive during the wait, even if another thread closes the handle
    // meanwhile.
    std::shared_ptr<win32::detail::ChildState> state = process->state;
    std::optional<std::chrono::milliseconds> timeout;
    if (dwMilliseconds != INFINITE)
        timeout = std::chrono::milliseconds(dwMilliseconds);
    return state->Wait(timeout) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Gives STILL_ACTIVE while the child runs and does not wait. A normal exit yields at most 255, so
// it cannot be mistaken for STILL_ACTIVE, which is 259.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto* process = win32::FromHandleAs<win32::detail::ProcessObject>(hProcess);
    if (!process || process->thread || !lpExitCode) {
        // A valid handle with a null result pointer is a parameter error; a foreign handle or a
        // thread handle is an invalid handle.
        SetLastError(process && !lpExitCode ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = process->state->ExitCode().value_or(STILL_ACTIVE);
    return TRUE;
}
