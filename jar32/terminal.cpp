#include "jar32/terminal.h"

#include <algorithm>
#include <cctype>

#include "platform/win32/pathparts.h"

namespace jar32 {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

Terminal::Terminal(win32::ConsoleInput input, std::FILE* out, std::FILE* err)
    : input_(input), out_(out), err_(err)
{
}

void Terminal::Out(const std::string& text)
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
        outFailed_ = true;
    }
}

void Terminal::Error(const std::string& text)
{
    // Keep the order of output and messages when both go to one terminal or file.
    if (std::fflush(out_) != 0) {
        outFailed_ = true;
    }
    std::string line = text;
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
}

bool Terminal::Ask(const std::string& question)
{
    if (assumeYes_) {
        return true;
    }
    // A few unclear answers are asked again; endless ones (a stream of other text) end as "no".
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        Out(question + " (y/n) ");
        Flush();
        const auto answer = input_.ReadLine(MaxAnswer, false);
        if (!answer) {
            Out("no\n"); // end of input, or interrupted: the safe answer
            Flush();
            return false;
        }
        if (answer->size() > MaxAnswer) {
            continue; // cut short: not a clear answer
        }
        const std::string word = win32::AsciiLowerCase(Trimmed(*answer));
        if (word == "y" || word == "yes") {
            return true;
        }
        if (word == "n" || word == "no") {
            return false;
        }
    }
    Out("no\n");
    Flush();
    return false;
}

std::string Terminal::AskPassword(const std::string& prompt)
{
    Out(prompt);
    Flush();
    const bool typed = input_.IsTerminal();
    auto password = input_.ReadLine(MaxAnswer, true);
    if (typed) {
        Out("\n"); // the Enter key was not echoed
        Flush();
    }
    if (!password || password->size() > MaxAnswer) {
        return {};
    }
    return *password;
}

bool Terminal::Flush()
{
    if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
        outFailed_ = true;
    }
    return !outFailed_;
}

} // namespace jar32
