#include "platform/win32/console.h"

#include "platform/win32/paths.h"
#include "platform/win32/processthreadsapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace win32::detail {

namespace {

// Atomic, so that it can be set while another thread is starting a console. Each start reads it
// once, so a change affects later starts only.
std::atomic<long long> startTimeoutMs{30000};

constexpr char kMagic[] = "kvcon1";

// A name with a slash is tested as it stands and not searched for. Otherwise the first match in
// PATH order wins, and empty entries are skipped.
std::optional<std::string> FindOnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        if (!folder.empty()) {
            std::string candidate = std::string(folder) + "/" + name;
            struct stat st {};
            // The file type is tested too, because a folder usually passes X_OK as well.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

bool NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Each field ends in a NUL, and each list is preceded by its length, so empty arguments survive:
// {"a", ""} becomes the fields "2", "a" and "". No text may contain a NUL itself. A "-" in place
// of the environment's length means that none was given.
std::string Serialize(const std::string& title, const SpawnRequest& command)
{
    std::string out;
    auto field = [&out](const std::string& text) {
        out += text;
        out += '\0';
    };
    field(kMagic);
    field(title);
    field(command.program);
    field(command.workingFolder);
    field(command.highPriority ? "1" : "0");
    field(std::to_string(command.argv.size()));
    for (const std::string& arg : command.argv)
        field(arg);
    if (command.environment) {
        field(std::to_string(command.environment->size()));
        for (const std::string& entry : *command.environment)
            field(entry);
    } else {
        field("-");
    }
    return out;
}

// Cuts the data into fields first and then consumes them in the order Serialize wrote them. On
// false, title and command may be partly filled and must not be used.
bool Deserialize(const std::string& data, std::string& title, SpawnRequest& command)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < data.size()) {
        // The last field needs its NUL too, so a request cut off in the middle of a field is
        // rejected.
        std::size_t end = data.find('\0', start);
        if (end == std::string::npos)
            return false;
        fields.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    std::size_t i = 0;
    auto next = [&](std::string& out) {
        if (i >= fields.size())
            return false;
        out = fields[i++];
        return true;
    };
    // Nine digits at most keep stoul from overflowing, and no list can be longer than the number
    // of fields present, which bounds the resize calls below.
    auto count = [&](std::size_t& n) {
        std::string text;
        if (!next(text) || text.empty() || text.size() > 9 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        n = std::stoul(text);
        return n <= fields.size();
    };
    std::string magic, priority;
    std::size_t argc = 0;
    if (!next(magic) || magic != kMagic || !next(title) || !next(command.program) ||
        !next(command.workingFolder) || !next(priority) || !count(argc))
        return false;
    command.highPriority = priority == "1";
    command.argv.resize(argc);
    for (std::string& arg : command.argv) {
        if (!next(arg))
            return false;
    }
    // Cannot be mistaken for a length, since count accepts digits only.
    if (i < fields.size() && fields[i] == "-") {
        ++i;
    } else {
        std::size_t envc = 0;
        if (!count(envc))
            return false;
        command.environment.emplace(envc);
        for (std::string& entry : *command.environment) {
            if (!next(entry))
                return false;
        }
    }
    // Leftover fields are an error as well. The caller relies on argv not being empty when it
    // names the command in a message.
    return i == fields.size() && !command.program.empty() && !command.argv.empty();
}

// A single write may take only part of the text, so it goes on with the rest, also after an
// interrupting signal. On false, some of the text may already be out.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Status lines from kvcmd, as they arrive on the FIFO.
struct StatusReader {
    // Holds an incomplete line until the rest of it arrives, since a read may end in the middle of
    // one.
    std::string buffer;
    bool eof = false;

    // Reads what is there now (the descriptor is non-blocking).
    void ReadAvailable(int fd)
    {
        char chunk[256];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            // Zero means that no writer has the FIFO open any more. An empty FIFO that still has a
            // writer gives an error instead, which ends the read with eof unset.
            if (n == 0)
                eof = true;
            else if (errno == EINTR)
                continue;
            return;
        }
    }
    std::optional<std::string> NextLine()
    {
        std::size_t end = buffer.find('\n');
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
    }
};

std::optional<DWORD> ParseCode(const std::string& text)
{
    // Ten digits are enough for the largest DWORD, 4294967295, and keep stoull in range;
    // 4294967296 has ten digits too and is turned away by the comparison below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

// The private folder of one console request; removed with what is left in it when it goes.
struct RequestFolder {
    // Stays empty until the folder exists, so an early return removes nothing. The destructor
    // deletes both files first, because rmdir only takes an empty folder.
    std::string path;
    ~RequestFolder()
    {
        if (path.empty())
            return;
        ::unlink((path + "/request").c_str());
        ::unlink((path + "/fifo").c_str());
        ::rmdir(path.c_str());
    }
};

enum class StartState { Waiting, Started, Failed };

// Takes one status line of the start phase.
StartState TakeStartLine(const std::string& line, DWORD& error)
{
    // Unknown lines leave the state at Waiting and are skipped. Only an "F" line changes error,
    // and one with an unreadable code still counts as a failed start.
    if (line == "S")
        return StartState::Started;
    if (line.rfind("F ", 0) == 0) {
        error = ParseCode(line.substr(2)).value_or(ERROR_FILE_NOT_FOUND);
        return StartState::Failed;
    }
    return StartState::Waiting;
}

} // namespace

void SetConsoleStartTimeout(std::chrono::milliseconds timeout)
{
    startTimeoutMs = timeout.count();
}

std::optional<std::string> FindTerminal()
{
    // Without an X11 or Wayland display no terminal could open a window, so none is looked for.
    if (!NonEmptyEnv("DISPLAY") && !NonEmptyEnv("WAYLAND_DISPLAY"))
        return std::nullopt;
    if (NonEmptyEnv("KAVRUM_TERMINAL")) {
        // The whole value is looked up as one program name, so it cannot carry options. If it is
        // not found, the usual names below are tried.
        if (std::optional<std::string> chosen = FindOnPath(std::getenv("KAVRUM_TERMINAL")))
            return chosen;
    }
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        if (std::optional<std::string> found = FindOnPath(name))
            return found;
    }
    return std::nullopt;
}

// Returns once the command has started, has failed, or the time is up. The terminalUnusable flag
// is set only when the terminal itself could not be launched, which lets the caller tell that from
// a command that failed inside the window.
std::optional<Spawned> StartInNewConsole(const std::string& terminal, const std::string& title,
                                         const SpawnRequest& command, DWORD& error, bool& terminalUnusable)
{
    terminalUnusable = false;
    error = ERROR_FILE_NOT_FOUND;
    std::optional<std::string> temp = ToLinuxPath("C:\\windows\\temp");
    if (!temp) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    std::string pattern = *temp + "/kvcon-XXXXXX";
    RequestFolder folder;
    // mkdtemp replaces the X characters in pattern with the name it chose and creates the folder
    // for this user alone.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    folder.path = pattern;
    const std::string fifoPath = folder.path + "/fifo";
    const std::string requestPath = folder.path + "/request";
    if (::mkfifo(fifoPath.c_str(), 0600) != 0) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    {
        // Written completely before the terminal is launched, so kvcmd never meets half a request.
        // O_EXCL makes the open fail if the name already exists.
        UniqueFd out(::open(requestPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // The command gets our environment, not the terminal's: a terminal that hands the window
        // to a server would otherwise give it the server's (another prefix, another PATH).
        SpawnRequest withEnvironment = command;
        if (!withEnvironment.environment) {
            withEnvironment.environment.emplace();
            for (char** entry = environ; *entry; ++entry)
                withEnvironment.environment->push_back(*entry);
        }
        if (!out || !WriteAll(out.Get(), Serialize(title, withEnvironment))) {
            error = ERROR_WRITE_FAULT;
            return std::nullopt;
        }
    }
    // Has to be open before the terminal starts: kvcmd opens its end non-blocking for writing,
    // which fails while there is no reader. O_NONBLOCK here lets this open return although no
    // writer exists yet.
    UniqueFd fifo(::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fifo) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }

    // The terminal's end wakes the wait below through this pipe. The hook may run long after this
    // call has returned, so it keeps both ends: a write to a pipe without reader would raise SIGPIPE.
    struct WakePipe {
        UniqueFd read, write;
    };
    auto wake = std::make_shared<WakePipe>();
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return std::nullopt;
        }
        wake->read.Reset(fds[0]);
        wake->write.Reset(fds[1]);
    }

    SpawnRequest launch;
    launch.program = terminal;
    // Only the folder goes on the terminal's command line. The command travels in the request
    // file, so its arguments need no quoting, whatever they contain.
    launch.argv = {terminal, "-T", title, "-e", InterpreterPath(), "--console", folder.path};
    launch.newSession = true; // the window lives apart from whatever terminal started Kavrum
    DWORD launchError = ERROR_SUCCESS;
    std::optional<Spawned> launched = Spawn(launch, launchError, [wake] {
        char byte = 1;
        (void)!::write(wake->write.Get(), &byte, 1);
    });
    if (!launched) {
        terminalUnusable = true;
        error = launchError;
        return std::nullopt;
    }

    StatusReader reader;
    StartState start = StartState::Waiting;
    bool terminalEnded = false;
    // One deadline covers the whole start phase, and the steady clock keeps changes of the system
    // time out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs.load());
    while (start == StartState::Waiting) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // The wake byte is never read, so the pipe would stay readable and poll would return at
        // once each time. A descriptor of -1 makes poll ignore that entry after the terminal has
        // ended.
        pollfd fds[2] = {{fifo.Get(), POLLIN, 0}, {terminalEnded ? -1 : wake->read.Get(), POLLIN, 0}};
        // The cap keeps the value within int; a longer timeout just takes more turns of the loop.
        int rc = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        // After EINTR both revents are still zero, so the turn does nothing and the remaining time
        // is worked out again.
        if (rc < 0 && errno != EINTR)
            break;
        // On Linux a FIFO that has not had a writer yet reports nothing here, so an end of file
        // seen below means that kvcmd had opened it and closed it again.
        if (fds[0].revents != 0) {
            reader.ReadAvailable(fifo.Get());
            while (std::optional<std::string> line = reader.NextLine()) {
                start = TakeStartLine(*line, error);
                // Stops at the deciding line and leaves the rest in the buffer. A short command
                // can deliver "S" and "E 0" in one read, and the watcher still needs the second.
                if (start != StartState::Waiting)
                    break;
            }
            if (start == StartState::Waiting && reader.eof)
                break; // kvcmd went away before starting anything
        }
        if (fds[1].revents != 0) {
            terminalEnded = true;
            // A terminal that failed has nothing more to show; one that handed the window to a
            // server (and returned at once) gets until the deadline.
            if (launched->state->ExitCode().value_or(0) != 0)
                break;
        }
    }
    if (start == StartState::Waiting) {
        // Give up, but take the request away first so that a late kvcmd finds nothing to run, then
        // look once more in case it started the command just now.
        ::unlink(requestPath.c_str());
        ::unlink(fifoPath.c_str());
        // The FIFO has lost its name but not its contents: the open descriptor still yields what
        // was written.
        reader.ReadAvailable(fifo.Get());
        while (std::optional<std::string> line = reader.NextLine()) {
            start = TakeStartLine(*line, error);
            if (start != StartState::Waiting)
                break;
        }
        if (start == StartState::Waiting)
            error = ERROR_FILE_NOT_FOUND;
    }
    if (start != StartState::Started)
        return std::nullopt;

    auto state = std::make_shared<ChildState>();
    // The watcher outlives this call, so it takes over the read end and a copy of the reader with
    // the lines already buffered. The request folder goes away on return, which does no harm, as
    // both sides have the FIFO open by then.
    StartWatcher([state, fifo = std::make_shared<UniqueFd>(std::move(fifo)), reader]() mutable {
        for (;;) {
            while (std::optional<std::string> line = reader.NextLine()) {
                if (line->rfind("E ", 0) == 0) {
                    state->Finish(ParseCode(line->substr(2)).value_or(EXIT_CODE_TERMINATED));
                    return;
                }
            }
            // Looked at only after the buffered lines, so an "E" line that arrived together with
            // the end of file still counts.
            if (reader.eof) {
                state->Finish(EXIT_CODE_TERMINATED); // the window closed while the command ran
                return;
            }
            pollfd fd{fifo->Get(), POLLIN, 0};
            if (::poll(&fd, 1, -1) < 0 && errno != EINTR) {
                state->Finish(EXIT_CODE_TERMINATED);
                return;
            }
            reader.ReadAvailable(fifo->Get());
        }
    });
    // The process id is the terminal's, while the state is the command's and finishes with the
    // exit code from the FIFO.
    return Spawned{launched->pid, std::move(state)};
}

namespace {

std::optional<std::string> ReadRequest(const std::string& path)
{
    UniqueFd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        return std::nullopt;
    struct stat st {};
    // The checks use the open descriptor and not the path, so they apply to the very file that is
    // read. It must be a regular file of this user with at most 16777216 bytes.
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > (1 << 24))
        return std::nullopt;
    std::string data;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(in.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return data;
}

void WaitForEnter()
{
    // Nobody could press a key without a terminal on both sides, so it returns at once. Otherwise
    // it reads up to a newline, the end of input or an error.
    if (!::isatty(0) || !::isatty(1))
        return;
    // Needed because RunConsoleRequest ignores SIGINT while the command runs.
    std::signal(SIGINT, SIG_DFL); // Ctrl-C closes the window as well
    WriteAll(1, "\nPress Enter to close this window.");
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
}

// The reason in the window, then "F <error>" to the caller.
void ReportRefusal(int fifo, DWORD error, const std::string& what)
{
    WriteAll(2, "kvcmd: " + what + "\n"); // shown before the caller hears of the failure
    if (fifo >= 0)
        WriteAll(fifo, "F " + std::to_string(error) + "\n");
}

int Refuse(int fifo, DWORD error, const std::string& what)
{
    ReportRefusal(fifo, error, what);
    WaitForEnter();
    return 2;
}

volatile std::sig_atomic_t hangUpArrived = 0;

extern "C" void NoteHangUp(int)
{
    hangUpArrived = 1;
}

// Holds off the hang-up of a closing window while the command starts and the start is reported:
// a window closed between the two would otherwise leave the caller believing that the command
// never ran, although it did. The hang-up that came meanwhile is taken when this goes. The
// disposition, not a mask, so that it holds for every thread; the command itself starts with
// every signal at its default.
class HangUpDeferred {
public:
    HangUpDeferred()
    {
        hangUpArrived = 0;
        struct sigaction noted {};
        noted.sa_handler = NoteHangUp;
        noted.sa_flags = SA_RESTART;
        sigemptyset(&noted.sa_mask);
        held_ = ::sigaction(SIGHUP, &noted, &previous_) == 0;
    }
    ~HangUpDeferred()
    {
        if (!held_)
            return;
        ::sigaction(SIGHUP, &previous_, nullptr);
        if (hangUpArrived)
            ::raise(SIGHUP);
    }
    HangUpDeferred(const HangUpDeferred&) = delete;
    HangUpDeferred& operator=(const HangUpDeferred&) = delete;

private:
    struct sigaction previous_ {};
    bool held_ = false;
};

} // namespace

int RunConsoleRequest(const std::string& folder)
{
    const std::string fifoPath = folder + "/fifo";
    // Non-blocking, so that a FIFO nobody reads any more fails at once instead of hanging.
    UniqueFd fifo(::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fifo || ::fstat(fifo.Get(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid())
        return Refuse(-1, ERROR_FILE_NOT_FOUND, "the console request " + folder + " is gone");
    int flags = ::fcntl(fifo.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fifo.Get(), F_SETFL, flags & ~O_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);

    const std::string requestPath = folder + "/request";
    std::optional<std::string> data = ReadRequest(requestPath);
    ::unlink(requestPath.c_str());
    std::string title;
    SpawnRequest command;
    if (!data || !Deserialize(*data, title, command))
        return Refuse(fifo.Get(), ERROR_INVALID_PARAMETER,
                      "the console request " + folder + " is unreadable");

    if (::isatty(1)) {
        std::string clean;
        for (char c : title) {
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
                clean += c;
        }
        WriteAll(1, "\033]0;" + clean + "\007");
    }

    // The window's own terminal type is the one that fits it.
    if (command.environment) {
        for (const char* name : {"TERM", "COLORTERM"}) {
            std::string prefix = std::string(name) + "=";
            auto& env = *command.environment;
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; }),
                      env.end());
            if (const char* own = std::getenv(name))
                env.push_back(prefix + own);
        }
    }

    // Ctrl-C in the window is the command's to handle; this side stays to report its code.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    DWORD error = ERROR_SUCCESS;
    std::optional<Spawned> child;
    {
        const HangUpDeferred deferred;
        child = Spawn(command, error);
        if (child)
            WriteAll(fifo.Get(), "S\n");
        else
            ReportRefusal(fifo.Get(), error,
                          "cannot run " + command.argv.front() + ": " + DescribeError(error));
    }
    if (!child) {
        WaitForEnter();
        return 2;
    }
    child->state->Wait(std::nullopt);
    DWORD code = child->state->ExitCode().value_or(EXIT_CODE_TERMINATED);
    WriteAll(fifo.Get(), "E " + std::to_string(code) + "\n");
    fifo.Reset();
    WaitForEnter();
    return static_cast<int>(code & 0xFF);
}

} // namespace win32::detail
