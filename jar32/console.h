// The archive engine's view of the terminal: output, error messages, questions and the password.
// The program gives it the real terminal; tests give a scripted one.
#pragma once

#include <string>

namespace jar32 {

class Console {
public:
    virtual ~Console() = default;
    virtual void Out(const std::string& text) = 0;   // standard output, as is
    virtual void Error(const std::string& text) = 0; // standard error, one message a call
    // A yes/no question; false at the end of input, never a hang. -y answers yes before asking.
    virtual bool Ask(const std::string& question) = 0;
    // The password typed at the terminal (for -g?), without echo; empty at end of input.
    virtual std::string AskPassword(const std::string& prompt) = 0;
    // Writes out what Out has buffered; false once anything written to standard output was lost
    // (a full disk under the output file, a pipe nobody reads any more).
    virtual bool Flush() { return true; }
};

} // namespace jar32
