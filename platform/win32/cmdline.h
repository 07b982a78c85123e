// The Windows command-line rules, as CreateProcessA and the Microsoft C runtime read a line.
#pragma once

#include "platform/win32/wintypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The C runtime's split of an argument text into arguments: blanks and tabs separate; a double
// quote starts or ends a quoted stretch; "" inside a quoted stretch is one literal quote; 2n
// backslashes before a quote give n backslashes and the quote acts, 2n+1 give n and a literal
// quote; other backslashes are literal.
std::vector<std::string> SplitArguments(std::string_view text);

// One reading of a command line's program name and the argument text after it.
struct ProgramCandidate {
    std::string program;
    std::string arguments;
    bool operator==(const ProgramCandidate&) const = default;
};

// The program names CreateProcessA tries, in order. A quoted name runs to its closing quote and is
// the only candidate. An unquoted name ending at a blank is followed by each longer reading up to
// the next blank, the whole line (without trailing blanks) last: "c:\program files\x.exe a" gives
// "c:\program", "c:\program files\x.exe", "c:\program files\x.exe a".
std::vector<ProgramCandidate> ProgramCandidates(std::string_view commandLine);

// A program found on disk.
struct FoundProgram {
    std::string windowsName; // as written, with ".exe" when that is what was found
    std::string linuxPath;   // absolute
};

// Finds one program name. A name without an extension is tried as written, then with ".exe". A
// name with a folder, drive or separator is taken relative to the current folder; a bare name is
// searched in the program's own folder, C:\windows\system32, C:\windows and then $PATH, but not in
// the current folder. Folders never match. nullopt with error ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
// (the name maps to no Linux path) or ERROR_ACCESS_DENIED (it names a folder).
std::optional<FoundProgram> FindProgram(std::string_view name, DWORD& error);

// A command line resolved to its program and the child's argument vector. argv[0] is the program
// name as found; the rest is the argument text split by SplitArguments.
struct ResolvedCommand {
    FoundProgram program;
    std::vector<std::string> argv;
};

// The first candidate of ProgramCandidates that FindProgram finds. When none is found: nullopt with
// ERROR_ACCESS_DENIED if a candidate named a folder, else the shortest candidate's error
// (ERROR_FILE_NOT_FOUND for an empty line).
std::optional<ResolvedCommand> ResolveCommandLine(std::string_view commandLine, DWORD& error);

// The argument text after a command line's first name as the C runtime reads argv[0]: up to the
// closing quote when quoted, else up to the first blank.
std::string_view ArgumentsAfterProgram(std::string_view commandLine);

} // namespace win32
