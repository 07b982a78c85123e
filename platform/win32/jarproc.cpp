#include "platform/win32/jarproc.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace win32::jarproc {

namespace {

Ended Decode(int status)
{
    Ended e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signalled = true;
        e.signal = WTERMSIG(status);
    }
    return e;
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
{
    if (argv.empty())
        throw std::invalid_argument("no program");
    // The pointers refer to the strings in argv, so those must stay in place until the spawn
    // returns; a null pointer ends the list.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // posix_spawnp returns its error code instead of setting errno. The actions are destroyed
    // before the check, so the failure path frees them too.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    pid_ = pid;
}

Child::~Child()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool Child::Running()
{
    if (reaped_)
        return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        ended_ = Decode(status);
        return false;
    }
    return true;
}

void Child::Kill()
{
    Send(SIGKILL);
}

void Child::Send(int signal)
{
    if (!reaped_)
        ::kill(pid_, signal);
}

void Child::Interrupt()
{
    Send(SIGINT);
}

void Child::Terminate()
{
    Send(SIGTERM);
}

void Child::Pause()
{
    Send(SIGSTOP);
}

void Child::Resume()
{
    Send(SIGCONT);
}

Ended Child::Wait()
{
    if (!reaped_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR)
                throw std::runtime_error("lost the child");
        }
        // Set together with ended_, so a repeated Wait returns the stored result without asking
        // the kernel.
        reaped_ = true;
        ended_ = Decode(status);
    }
    return ended_;
}

Ended RunLimited(const std::function<int()>& body, const Limits& limits)
{
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        const auto limit = [](int resource, rlim_t value) {
            rlimit r{value, value};
            if (::setrlimit(resource, &r) != 0)
                ::_exit(126);
        };
        if (limits.addressSpace && kAddressSpaceLimits)
            limit(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpace));
        if (limits.cpuSeconds)
            limit(RLIMIT_CPU, limits.cpuSeconds);
        if (limits.watchdogSeconds) {
            ::signal(SIGALRM, SIG_DFL);
            ::alarm(limits.watchdogSeconds);
        }
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("lost the child");
    }
    return Decode(status);
}

} // namespace win32::jarproc
