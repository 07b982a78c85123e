// The real Console: standard output and error, and questions and the password read from standard
// input. At the end of input every question is answered "no" and the password is empty, so a job
// run with an empty input file never waits.
#pragma once

#include <cstdio>
#include <string>

#include "jar32/console.h"
#include "platform/win32/tty.h"

namespace jar32 {

class Terminal : public Console {
public:
    // out and err are not owned; input is read by the given console input.
    Terminal(win32::ConsoleInput input = win32::ConsoleInput(), std::FILE* out = stdout,
             std::FILE* err = stderr);

    // -y: every question is answered yes without being asked.
    void SetAssumeYes(bool yes) { assumeYes_ = yes; }

    void Out(const std::string& text) override;
    void Error(const std::string& text) override;
    bool Ask(const std::string& question) override;
    std::string AskPassword(const std::string& prompt) override;

    // Flushes standard output; false when anything written to it was lost (a full disk under the
    // front end's output file, a closed pipe), so that a listing cut short is not reported as
    // success.
    bool Flush() override;

    // Longest answer or password taken; longer ones are refused rather than cut.
    static constexpr std::size_t MaxAnswer = 1024;
    // Answers other than yes or no before a question counts as answered "no".
    static constexpr int MaxAttempts = 10;

private:
    win32::ConsoleInput input_;
    std::FILE* out_;
    std::FILE* err_;
    bool assumeYes_ = false;
    bool outFailed_ = false;
};

} // namespace jar32
