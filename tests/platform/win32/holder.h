// A second process that holds files open through CreateFileA (kvhold, beside the tests in
// build/bin), as another Kavrum holds its job's files, until it is told to let go or killed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/paths.h"

extern char** environ;

namespace kvtest {

class Holder {
public:
    explicit Holder(const std::vector<std::filesystem::path>& files, bool shareDelete = false)
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args{(std::filesystem::path(win32::ProgramDir()) / "kvhold").string()};
        if (shareDelete)
            args.push_back("--share-delete");
        for (const auto& file : files)
            args.push_back(file.string());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        std::string said;
        char c;
        while (pid_ > 0 && ::read(fromChild[0], &c, 1) == 1 && c != '\n')
            said += c;
        ::close(fromChild[0]);
        ready_ = said == "ready";
    }
    ~Holder() { Release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Every file is open in the other process.
    bool Ready() const { return ready_; }
    // Ends it as a program ends, closing its handles.
    void Release()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        Reap();
    }
    // Ends it as a crash does: nothing of it closes anything.
    void Kill()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        Release();
    }

private:
    void Reap()
    {
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int input_ = -1;
    bool ready_ = false;
};

} // namespace kvtest
