/*
 * Turns a Windows command line into a program on disk and the argument vector for it.
 * ResolveCommandLine leads: it takes the possible readings of the program name from
 * ProgramCandidates, looks each one up with FindProgram, and splits the text left over from the
 * first hit with SplitArguments. ArgumentsAfterProgram stands apart and cuts the line by its text
 * alone, without looking at the disk. Nothing is kept between calls, but the outcome depends on
 * the files present, on PATH and, for relative names, on the current folder. The error parameters
 * mean something only when the result is nullopt.
 */
#include "platform/win32/cmdline.h"

#include "platform/win32/paths.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Only the part after the last separator or colon counts: "C:\my.dir\tool" has no extension. A
// trailing dot is enough to count as one, so "tool." is not tried with ".exe".
bool HasExtension(std::string_view name)
{
    std::size_t start = name.find_last_of("\\/:");
    std::string_view last = start == std::string_view::npos ? name : name.substr(start + 1);
    return last.find('.') != std::string_view::npos;
}

bool HasFolderPart(std::string_view name)
{
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// Works on the text alone once the current folder is put in front: "." and ".." are folded without
// resolving links. If the current folder cannot be read, the path comes back unchanged.
std::string Absolute(const std::string& linuxPath)
{
    if (!linuxPath.empty() && linuxPath.front() == '/')
        return linuxPath;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(linuxPath, ec);
    return ec ? linuxPath : abs.lexically_normal().string();
}

enum class Probe { Found, Missing, Folder };

// Follows symbolic links, so a link to a folder is a Folder. Whatever makes stat fail counts as
// Missing, a forbidden parent folder included.
Probe ProbeFile(const std::string& linuxPath)
{
    struct stat st {};
    if (::stat(linuxPath.c_str(), &st) != 0)
        return Probe::Missing;
    return S_ISDIR(st.st_mode) ? Probe::Folder : Probe::Found;
}

std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders;
    // Not the current folder, which Windows searches second: it is wherever the user last browsed
    // to, and a program planted there must not run in place of the one meant.
    folders.push_back(ProgramDir());
    for (const char* windowsFolder : {"C:\\windows\\system32", "C:\\windows"}) {
        if (auto onDisk = ToLinuxPath(windowsFolder))
            folders.push_back(*onDisk);
    }
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            // Empty and relative PATH entries would lead back to the current folder, so only
            // absolute ones are taken: "/usr/bin::bin:/opt" adds /usr/bin and /opt.
            if (!entry.empty() && entry.front() == '/')
                folders.emplace_back(entry);
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    return folders;
}

} // namespace

// The outer loop yields one argument per turn; the inner one takes a run of backslashes and then
// the character after it. A lone pair of quotes gives one empty argument, and an unclosed quote
// runs to the end of the text.
std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool inQuote = false;
        for (;;) {
            std::size_t slashes = 0;
            while (i < n && text[i] == '\\') {
                ++slashes;
                ++i;
            }
            bool copy = true;
            if (i < n && text[i] == '"') {
                // An even run lets the quote act, an odd one makes it literal: two backslashes and
                // a quote give one backslash and toggle inQuote, three give one backslash and a
                // copied quote.
                if (slashes % 2 == 0) {
                    if (inQuote && i + 1 < n && text[i + 1] == '"') {
                        ++i; // "" inside quotes: one literal quote, still quoted
                    } else {
                        copy = false;
                        inQuote = !inQuote;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            // Tested after the backslashes are appended, so an argument that ends in them keeps
            // them.
            if (i >= n || (!inQuote && IsBlank(text[i])))
                break;
            if (copy)
                arg += text[i];
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<ProgramCandidate> ProgramCandidates(std::string_view commandLine)
{
    std::vector<ProgramCandidate> candidates;
    std::string_view line = TrimBlanks(commandLine);
    if (line.empty())
        return candidates;
    if (line.front() == '"') {
        std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos)
            candidates.push_back({std::string(line.substr(1)), ""});
        else
            candidates.push_back(
                {std::string(line.substr(1, close - 1)), std::string(line.substr(close + 1))});
        return candidates;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The index i - 1 is valid because the line is trimmed and cannot start with a blank. Only
        // the first blank of a run ends a reading, so "a  b" gives "a" and "a  b".
        if (IsBlank(line[i]) && !IsBlank(line[i - 1]))
            candidates.push_back({std::string(line.substr(0, i)), std::string(line.substr(i))});
    }
    candidates.push_back({std::string(line), ""});
    return candidates;
}

// Returns a view into the caller's text with its leading blanks kept: "tool  a" gives "  a". An
// unclosed quote leaves no arguments.
std::string_view ArgumentsAfterProgram(std::string_view commandLine)
{
    std::size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    if (i < commandLine.size() && commandLine[i] == '"') {
        std::size_t close = commandLine.find('"', i + 1);
        return close == std::string_view::npos ? std::string_view() : commandLine.substr(close + 1);
    }
    while (i < commandLine.size() && !IsBlank(commandLine[i]))
        ++i;
    return commandLine.substr(i);
}

std::optional<FoundProgram> FindProgram(std::string_view name, DWORD& error)
{
    error = ERROR_FILE_NOT_FOUND;
    if (name.empty() || IsSeparator(name.back()))
        return std::nullopt;
    std::vector<std::string> tries{std::string(name)};
    if (!HasExtension(name))
        tries.push_back(std::string(name) + ".exe");

    bool sawFolder = false;
    // True when the program is at path; a folder in its place is kept for the error.
    auto isProgram = [&sawFolder](const std::string& path) {
        switch (ProbeFile(path)) {
        case Probe::Found:
            return true;
        case Probe::Folder:
            sawFolder = true;
            break;
        case Probe::Missing:
            break;
        }
        return false;
    };
    if (HasFolderPart(name)) {
        bool mapped = false;
        for (const std::string& candidate : tries) {
            std::optional<std::string> onDisk = ToLinuxPath(candidate);
            if (!onDisk)
                continue;
            mapped = true;
            std::string path = Absolute(*onDisk);
            if (isProgram(path))
                return FoundProgram{candidate, path};
        }
        if (!mapped)
            error = ERROR_PATH_NOT_FOUND;
    } else {
        // The folder order outweighs the spelling: "tool.exe" in an earlier folder wins over
        // "tool" in a later one.
        for (const std::string& folder : SearchFolders()) {
            for (const std::string& candidate : tries) {
                std::string path = Absolute(folder + "/" + UnescapeName(candidate));
                if (isProgram(path))
                    return FoundProgram{candidate, path};
            }
        }
    }
    // Overrides the other errors, but only after each place was tried; a folder with the program's
    // name does not stop the search.
    if (sawFolder)
        error = ERROR_ACCESS_DENIED;
    return std::nullopt;
}

std::optional<ResolvedCommand> ResolveCommandLine(std::string_view commandLine, DWORD& error)
{
    std::vector<ProgramCandidate> candidates = ProgramCandidates(commandLine);
    error = ERROR_FILE_NOT_FOUND;
    bool first = true;
    for (const ProgramCandidate& candidate : candidates) {
        DWORD candidateError = ERROR_SUCCESS;
        if (std::optional<FoundProgram> found = FindProgram(candidate.program, candidateError)) {
            ResolvedCommand resolved{std::move(*found), {}};
            // The name as found, so argv[0] can carry an ".exe" that the command line did not
            // have.
            resolved.argv.push_back(resolved.program.windowsName);
            for (std::string& arg : SplitArguments(candidate.arguments))
                resolved.argv.push_back(std::move(arg));
            return resolved;
        }
        // A folder where the program was expected says most; otherwise the program's own name does.
        if (first || candidateError == ERROR_ACCESS_DENIED)
            error = candidateError;
        first = false;
    }
    return std::nullopt;
}

} // namespace win32
