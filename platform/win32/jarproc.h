// Running a program and stopping it hard, for jar32's crash tests (a kill at any moment must leave
// the old archive whole). Arguments go as a vector, never through a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32::jarproc {

struct Ended {
    bool exited = false; // ended by itself, with code
    int code = 0;
    bool signalled = false;
    int signal = 0;
};

class Child {
public:
    // Starts argv[0] (searched on PATH) with standard input from /dev/null; standard output and
    // error go to the named files when given, else where the caller's go.
    explicit Child(const std::vector<std::string>& argv, const std::string& outPath = "",
                   const std::string& errPath = "");
    ~Child(); // kills and reaps a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Running();   // without waiting
    void Kill();      // SIGKILL
    void Interrupt(); // SIGINT
    void Terminate(); // SIGTERM
    // Stops and continues it (SIGSTOP, SIGCONT): signals sent while it is stopped are all handled
    // at once when it goes on, before it runs another step of its own.
    void Pause();
    void Resume();
    Ended Wait();

private:
    void Send(int signal);
    int pid_ = -1;
    bool reaped_ = false;
    Ended ended_;
};

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow memory
// when the process starts, so under them no address-space limit leaves a child room to allocate
// at all: there RunLimited leaves Limits::addressSpace unapplied, and the plain build's tests are
// the ones that hold work to it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressSpaceLimits = false;
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif

// What a child run by RunLimited may use. 0 leaves a resource unlimited.
struct Limits {
    std::uint64_t addressSpace = 0; // bytes of virtual memory (RLIMIT_AS): a bigger allocation fails
    unsigned cpuSeconds = 0;        // processor time (RLIMIT_CPU): the child is killed past it
    unsigned watchdogSeconds = 0;   // a hang is killed (SIGALRM) instead of holding up the caller
};

// Runs body in a forked copy of the calling process under limits, so that a test can show that
// work stays bounded without timing it. The child ends with body's return value (125 when body
// throws), through _exit: no destructors, no flushing of the parent's buffered output.
Ended RunLimited(const std::function<int()>& body, const Limits& limits);

} // namespace win32::jarproc
