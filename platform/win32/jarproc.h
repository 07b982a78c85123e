// Running a program and stopping it hard, for jar32's crash tests (a kill at any moment must leave
// the old archive whole). Arguments go as a vector, never through a shell.
#pragma once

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

} // namespace win32::jarproc
