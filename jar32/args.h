// jar32's command-line reader: the argument file (jar32 @ARGSFILE), the same words typed on the
// command line, the list files (@LISTFILE) and exclude files (-x!FILE) they name.
//
// An argument line: blanks separate words; double quotes group and are removed, also inside a
// word (-o"C:\dest"); a backslash is never an escape. A word whose first character is not quoted
// and is '-' is a switch, '@' names a list file; switches and list files may stand anywhere. Of
// the other words the first is the command, the next the archive (kept exactly), the rest names.
// A list file holds names only: " * ", a wildcard between blanks, or quoted names.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "jar32/exitcodes.h"
#include "jar32/options.h"

namespace jar32 {

// A command line that cannot be carried out: the message for standard error and the exit code.
// The message never holds the password.
class ArgsError : public std::runtime_error {
public:
    explicit ArgsError(const std::string& message, int exitCode = BadParameters)
        : std::runtime_error(message), code_(exitCode)
    {
    }
    int code() const noexcept { return code_; }

private:
    int code_;
};

// One word of a line.
struct Word {
    std::string text;    // quotes removed
    bool quoted = false; // its first character stood inside quotes: never a switch or list file
    std::string raw;     // as written, quotes included
    std::string gap;     // the blanks written before it on its line; empty for a line's first word
};

// Splits text into words. Every line (CR, LF or CR LF ends one) is split on its own: a quote that
// is still open at the end of a line is an error. NUL bytes are an error.
std::vector<Word> SplitWords(std::string_view text, std::string_view what);

// The content of a file named in Windows form, as a reader sees it.
struct FileText {
    enum Status { Ok, Missing, NotAFile, TooBig, Unreadable };
    Status status = Missing;
    std::string text;
};
using FileSource = std::function<FileText(const std::string& windowsName, std::size_t maxBytes)>;

// Reads a file from disk: maps the Windows-form name with win32::ToLinuxPath; only regular files
// of at most maxBytes are read.
FileText ReadDiskFile(const std::string& windowsName, std::size_t maxBytes);

// Size limits: far above anything the front end writes, low enough to refuse garbage early.
constexpr std::size_t MaxArgsFileBytes = 1 << 20;
constexpr std::size_t MaxListFileBytes = std::size_t{256} << 20;
constexpr std::size_t MaxExcludeFileBytes = std::size_t{16} << 20;
constexpr std::size_t MaxNames = 4'000'000;

// Where the words came from. In an argument file names and paths are in Windows form already; on
// a Linux command line the shell has split and unquoted them, and absolute Linux paths ("/home/
// ann/a.j") and '/' separators are turned into Windows form.
enum class Origin { ArgsFile, CommandLine };

// Reads the words into Options: every switch, the list files and exclude files (through files),
// the command, archive and names. Throws ArgsError. Does not check that the command has what it
// needs (see Validate) and leaves a "-g?" password as "?".
Options ReadWords(const std::vector<Word>& words, Origin origin, const FileSource& files);

// Reads the argument file's text (SplitWords + ReadWords + Validate).
Options ReadArgsText(std::string_view text, const FileSource& files);

// Reads the command line without the program name: "@ARGSFILE" as the first word reads that file
// (any further words are read after its words), otherwise the words themselves.
Options ReadCommandLine(const std::vector<std::string>& args, const FileSource& files);

// Checks that the command has what it needs: a command and an archive; names (or " * ") for the
// commands that change the archive (a f m u d), so that a forgotten list never means "everything";
// a list file that named nothing. Throws ArgsError.
void Validate(const Options& options);

// A word fit to be shown in a message: control bytes as '?', cut to a readable length.
std::string Printable(std::string_view word);

} // namespace jar32
