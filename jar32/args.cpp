#include "jar32/args.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <system_error>

#include "platform/win32/jarfs.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace jar32 {

namespace {

// Line ends are not blanks here: Lines has removed them before a line is cut into words.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Calls onLine for each line of text, in order: CR LF, CR and LF each end one. One line at a time,
// so a file of line ends costs no more than the file.
template <class OnLine> void ForEachLine(std::string_view text, OnLine onLine)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            onLine(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        onLine(text.substr(start));
    }
}

template <class OnWord> void SplitLine(std::string_view line, std::string_view what, OnWord onWord)
{
    std::size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        const std::size_t gapStart = i;
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        Word word;
        if (!first) {
            word.gap = std::string(line.substr(gapStart, i - gapStart));
        }
        first = false;
        const std::size_t begin = i;
        bool inQuotes = false;
        word.quoted = line[i] == '"';
        while (i < line.size() && (inQuotes || !IsBlank(line[i]))) {
            if (line[i] == '"') {
                inQuotes = !inQuotes;
            } else {
                word.text.push_back(line[i]);
            }
            ++i;
        }
        if (inQuotes) {
            throw ArgsError("A double quote is not closed in " + std::string(what) + ".");
        }
        word.raw = std::string(line.substr(begin, i - begin));
        onWord(std::move(word));
    }
}

// The words of text, handed to onWord one at a time as they are split.
template <class OnWord> void ForEachWord(std::string_view text, std::string_view what, OnWord onWord)
{
    if (text.find('\0') != std::string_view::npos) {
        throw ArgsError("A NUL byte in " + std::string(what) + ".");
    }
    ForEachLine(text, [&](std::string_view line) { SplitLine(line, what, onWord); });
}

// The digit test comes first because std::from_chars would accept a leading minus. A number too
// large for long long is reported by from_chars as an error, so it also gives false.
bool ParseNumber(std::string_view digits, long long& value)
{
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

// The start of a password switch (switch letters are case-insensitive).
bool LooksLikePassword(std::string_view text)
{
    return text.size() >= 2 && text[0] == '-' && win32::AsciiLower(text[1]) == 'g';
}

// A file name written unquoted may have been cut at a blank: nothing there, or a folder of that
// name ("C:\My" beside "C:\My Temp\").
bool MayBeCut(FileText::Status status)
{
    return status == FileText::Missing || status == FileText::NotAFile;
}

[[noreturn]] void UnknownSwitch(const std::string& word)
{
    throw ArgsError("Unknown switch: " + Printable(word));
}

[[noreturn]] void BadSwitch(const std::string& word, const std::string& why)
{
    throw ArgsError("Bad switch " + Printable(word) + ": " + why);
}

// There is no default label, so a compiler can warn when a status is left out; the last return
// serves values outside the enumeration.
const char* Describe(FileText::Status status)
{
    switch (status) {
    case FileText::Ok:
        return "read";
    case FileText::Missing:
        return "not found";
    case FileText::NotAFile:
        return "not a regular file";
    case FileText::TooBig:
        return "too big";
    case FileText::Unreadable:
        return "unreadable";
    }
    return "unreadable";
}

// Turns a word typed on a Linux command line into Windows form. disk: the word names a file on
// disk (an absolute Linux path goes through the drive table); otherwise it names an archive member,
// where only the separators change. A trailing wildcard part is kept as typed.
std::string FromCommandLine(const std::string& word, bool disk)
{
    if (disk && !word.empty() && word.front() == '/') {
        std::string last = win32::LinuxNameOf(word);
        if (last.find_first_of("*?") == std::string::npos) {
            return win32::ToWindowsPath(word);
        }
        std::string folder = win32::ToWindowsPath(win32::LinuxFolderOf(word));
        if (folder.empty() || folder.back() != '\\') {
            folder.push_back('\\');
        }
        return folder + last;
    }
    std::string out = word;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

class Reader {
public:
    Reader(Origin origin, const FileSource& files) : origin_(origin), files_(files) {}

    Options Read(const std::vector<Word>& words)
    {
        for (std::size_t i = 0; i < words.size(); ++i) {
            const Word& word = words[i];
            if (word.quoted && LooksLikePassword(word.text)) {
                // "-gMy Secret" quoted whole: the user meant a password, and taken as a name it
                // would end up in clear on disk while the archive goes unprotected.
                throw ArgsError("A quoted word begins with \"-g\": a password is written -g\"...\", "
                                "with the quotes after -g (a file of such a name: .\\-g...).");
            }
            if (!word.quoted && !word.text.empty() && word.text.front() == '-') {
                ApplySwitch(word.text);
            } else if (!word.quoted && !word.text.empty() && word.text.front() == '@') {
                i = ReadListFile(words, i);
            } else if (!haveCommand_) {
                SetCommand(word.text);
            } else if (!haveArchive_) {
                if (word.text.empty()) {
                    throw ArgsError("The archive name is empty.");
                }
                options_.archive = Path(word.text);
                haveArchive_ = true;
            } else {
                // The command is known by now: it tells files on disk from archive members.
                AddName(origin_ == Origin::CommandLine ? FromCommandLine(word.text, AddsFiles()) : word.text,
                        "on the command line");
            }
        }
        if (!haveCommand_) {
            throw ArgsError("No command given (one of l, a, f, m, u, d, x, e, t).");
        }
        if (!haveArchive_) {
            throw ArgsError("No archive name given.");
        }
        return options_;
    }

private:
    // The answer counts only once SetCommand has run. Delete is not here: its names are archive
    // members, so an absolute Linux path among them is not mapped to a drive.
    bool AddsFiles() const
    {
        switch (options_.command) {
        case Command::Add:
        case Command::Freshen:
        case Command::Move:
        case Command::Update:
            return true;
        default:
            return false;
        }
    }

    // Converts a disk name typed on the command line; words from an argument file are used as they
    // stand, being in Windows form already.
    std::string Path(const std::string& text) const
    {
        return origin_ == Origin::CommandLine ? FromCommandLine(text, true) : text;
    }

    void SetCommand(const std::string& text)
    {
        static constexpr std::string_view letters = "lafmudxet";
        if (text.size() != 1 || letters.find(win32::AsciiLower(text[0])) == std::string_view::npos) {
            throw ArgsError("Unknown command: " + Printable(text) + " (one of l, a, f, m, u, d, x, e, t)");
        }
        options_.command = static_cast<Command>(win32::AsciiLower(text[0]));
        haveCommand_ = true;
    }

    void AddName(std::string name, const char* where)
    {
        if (name.empty()) {
            throw ArgsError(std::string("An empty name ") + where + ".");
        }
        if (options_.names.size() >= MaxNames) {
            throw ArgsError("Too many names to act on.");
        }
        options_.names.push_back(std::move(name));
    }

    // Reads a file that must be there; any status but Ok becomes an error. ReadListFile asks
    // files_ directly instead, because a missing file there may still be found under a longer
    // name.
    FileText Fetch(const std::string& name, std::size_t maxBytes, const char* what)
    {
        FileText file = files_(name, maxBytes);
        if (file.status != FileText::Ok) {
            throw ArgsError(std::string("Cannot open the ") + what + " " + Printable(name) + ": " +
                            Describe(file.status) + ".");
        }
        return file;
    }

    // Reads the list file named by words[at] ("@NAME") and returns the index of the last word used.
    // The front end writes the list file's name unquoted, so a folder with blanks in it splits the
    // name into several words: when the name as written is missing, the name running on over the
    // following words of the line (blanks as written, no quotes) is tried.
    std::size_t ReadListFile(const std::vector<Word>& words, std::size_t at)
    {
        std::string name = Path(words[at].text.substr(1));
        if (name.empty()) {
            throw ArgsError("A list file name is missing after '@'.");
        }
        FileText file = files_(name, MaxListFileBytes);
        std::size_t last = at;
        if (MayBeCut(file.status) && origin_ == Origin::ArgsFile &&
            words[at].raw.find('"') == std::string::npos) {
            std::string longer = name;
            for (std::size_t next = at + 1; next < words.size() && next <= at + 16; ++next) {
                const Word& word = words[next];
                if (word.gap.empty() || word.raw.find('"') != std::string::npos) {
                    break; // another line, or a quoted word: no part of an unquoted name
                }
                longer += word.gap + word.raw;
                FileText joined = files_(longer, MaxListFileBytes);
                if (!MayBeCut(joined.status)) {
                    file = std::move(joined);
                    name = longer;
                    last = next;
                    break;
                }
            }
        }
        if (file.status != FileText::Ok) {
            throw ArgsError("Cannot open the list file " + Printable(name) + ": " + Describe(file.status) +
                            ".");
        }
        // Each name is taken as it is split, so the limit on names holds before a huge list has
        // cost more than the file itself.
        const std::size_t before = options_.names.size();
        ForEachWord(file.text, "the list file",
                    [&](Word&& entry) { AddName(std::move(entry.text), "in the list file"); });
        if (options_.names.size() == before) {
            throw ArgsError("The list file " + Printable(name) + " names no files.");
        }
        options_.listFileGiven = true;
        return last;
    }

    void ReadExcludeFile(const std::string& word, const std::string& name)
    {
        if (name.empty()) {
            BadSwitch(word, "a file name must follow -x!");
        }
        const FileText file = Fetch(Path(name), MaxExcludeFileBytes, "exclude file");
        if (file.text.find('\0') != std::string::npos) {
            throw ArgsError("The exclude file " + Printable(name) + " holds a NUL byte.");
        }
        ForEachLine(file.text, [&](std::string_view line) {
            while (!line.empty() && IsBlank(line.front())) {
                line.remove_prefix(1);
            }
            while (!line.empty() && IsBlank(line.back())) {
                line.remove_suffix(1);
            }
            if (!line.empty()) {
                options_.excludes.emplace_back(line);
            }
        });
    }

    void ApplySwitch(const std::string& word)
    {
        const std::string lower = win32::AsciiLowerCase(word);
        if (lower.size() < 2) {
            UnknownSwitch(word);
        }
        const std::string value = word.substr(2);
        const std::string lowValue = lower.substr(2);
        switch (lower[1]) {
        case 'g':
            // The password is never repeated in a message.
            if (value.empty()) {
                throw ArgsError("The switch -g needs a password (or -g? to be asked for it).");
            }
            options_.password = value;
            return;
        case 'y':
        case 'r':
        case 'n':
        case 'q':
            if (!value.empty()) {
                UnknownSwitch(word);
            }
            switch (lower[1]) {
            case 'y':
                options_.assumeYes = true;
                break;
            case 'r':
                options_.recurse = true;
                break;
            case 'n':
                options_.onlyNew = true;
                break;
            default:
                options_.queryEach = true;
                break;
            }
            return;
        case 'o':
            if (value.empty()) {
                BadSwitch(word, "a destination folder must follow -o");
            }
            options_.outputDir = Path(value);
            return;
        case 'w':
            if (!value.empty()) { // an empty work folder means the archive's own folder
                options_.workDir = Path(value);
            }
            return;
        case 'x':
            if (value.empty()) {
                return; // an empty exclusion excludes nothing
            }
            if (value.front() == '!') {
                ReadExcludeFile(word, value.substr(1));
            } else {
                options_.excludes.push_back(value);
            }
            return;
        case 'm':
            if (lowValue.size() != 1 || lowValue[0] < '1' || lowValue[0] > '4') {
                BadSwitch(word, "the compression is -m1 (fast) to -m4 (best)");
            }
            options_.level = lowValue[0] - '0';
            return;
        case 'v': {
            if (lowValue == "a") {
                options_.volumeKiB = -1;
                return;
            }
            long long kib = 0;
            if (!ParseNumber(lowValue, kib) || kib <= 0 || kib > MaxVolumeKiB) {
                BadSwitch(word, "the volume size is -va or a number of kilobytes (-v1440)");
            }
            options_.volumeKiB = kib;
            return;
        }
        case 'b':
            if (lowValue != "0" && lowValue != "1") {
                BadSwitch(word, "the archive bits switch is -b0 or -b1");
            }
            options_.archiveBits = lowValue[0] - '0';
            return;
        case 's':
            if (lowValue.empty()) {
                options_.stamp = 1;
            } else if (lowValue == "1") {
                options_.stamp = 2;
            } else {
                BadSwitch(word, "the time stamp switch is -s or -s1");
            }
            return;
        case 'f':
        case 'u': {
            ReplaceRule rule = ReplaceRule::Older;
            if (lowValue == "2") {
                rule = ReplaceRule::Different;
            } else if (!lowValue.empty() && lowValue != "1") {
                BadSwitch(word, std::string("the switch is -") + lower[1] + "1 or -" + lower[1] + "2");
            }
            (lower[1] == 'f' ? options_.freshen : options_.update) = rule;
            return;
        }
        case 'j':
            if (lowValue == "f") {
                options_.fullPaths = true;
            } else if (lowValue == "l") {
                options_.lockArchive = true;
            } else if (lowValue == "x") {
                options_.hideContents = true;
            } else if (lowValue == "k") {
                options_.existing = ExistingFiles::Keep;
            } else if (lowValue == "o") {
                options_.existing = ExistingFiles::Replace;
            } else {
                UnknownSwitch(word);
            }
            return;
        default:
            UnknownSwitch(word);
        }
    }

    // 2^32 KiB is 2^42 bytes, so a size within the limit can be turned into bytes without
    // overflowing long long.
    static constexpr long long MaxVolumeKiB = 1LL << 32; // 4 TiB

    Origin origin_;
    const FileSource& files_;
    Options options_;
    bool haveCommand_ = false;
    bool haveArchive_ = false;
};

} // namespace

std::vector<Word> SplitWords(std::string_view text, std::string_view what)
{
    std::vector<Word> words;
    ForEachWord(text, what, [&](Word&& word) { words.push_back(std::move(word)); });
    return words;
}

FileText ReadDiskFile(const std::string& windowsName, std::size_t maxBytes)
{
    namespace fs = win32::jarfs;
    FileText file;
    const auto linuxPath = win32::ToLinuxPath(windowsName);
    if (!linuxPath) {
        file.status = FileText::Missing;
        return file;
    }
    // Opened before anything is asked of it, and without waiting: a FIFO or a device in its place
    // is "not a regular file", never a hang.
    fs::File in;
    fs::Info info;
    try {
        in = fs::File::OpenRead(*linuxPath);
        info = in.Stat();
    } catch (const fs::IoError& e) {
        file.status = e.NotFound()     ? FileText::Missing
                      : e.NotRegular() ? FileText::NotAFile
                                       : FileText::Unreadable;
        return file;
    }
    if (info.size > maxBytes) {
        file.status = FileText::TooBig;
        return file;
    }
    // Read at most one byte past the limit, in case the file grew since its size was taken.
    file.text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(info.size, maxBytes) + 1));
    try {
        file.text.resize(in.Read(file.text.data(), file.text.size()));
    } catch (const fs::IoError&) {
        file.status = FileText::Unreadable;
        file.text.clear();
        return file;
    }
    if (file.text.size() > maxBytes) {
        file.status = FileText::TooBig;
        file.text.clear();
        return file;
    }
    file.status = FileText::Ok;
    return file;
}

// Parses without the final check on names; ReadArgsText and ReadCommandLine call Validate
// themselves afterwards.
Options ReadWords(const std::vector<Word>& words, Origin origin, const FileSource& files)
{
    return Reader(origin, files).Read(words);
}

// Takes the argument file's content, not its name. Only list and exclude files named inside it are
// read through files.
Options ReadArgsText(std::string_view text, const FileSource& files)
{
    Options options = ReadWords(SplitWords(text, "the argument file"), Origin::ArgsFile, files);
    Validate(options);
    return options;
}

// Takes the arguments without the program's name. When the first is "@" with a name, that file
// supplies the words; otherwise the arguments are the words. Both ways end in the same ReadWords
// and Validate.
Options ReadCommandLine(const std::vector<std::string>& args, const FileSource& files)
{
    if (args.empty()) {
        throw ArgsError("Usage: jar32 @ARGSFILE, or jar32 COMMAND [switches] ARCHIVE [names] "
                        "[@LISTFILE]; COMMAND is one of l a f m u d x e t.");
    }
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) {
            throw ArgsError("A NUL byte on the command line.");
        }
    }
    // The shell has already removed quotes and gaps, so raw equals text and gap stays empty. The
    // empty gap also keeps ReadListFile from joining a typed word to a list file name at the
    // argument file's end.
    const auto typed = [](const std::string& arg) {
        Word word;
        word.text = arg;
        word.raw = arg;
        return word;
    };
    std::vector<Word> words;
    Origin origin = Origin::CommandLine;
    std::size_t next = 0;
    // A lone "@" is left to the Reader, which reports the missing list file name.
    if (args[0].size() > 1 && args[0].front() == '@') {
        // The front end writes "@" and the file's name unquoted, so a name with blanks arrives in
        // several words: when the first word names no file, the name running on is tried.
        const std::string written = args[0].substr(1);
        std::string name = written;
        FileText file = files(name, MaxArgsFileBytes);
        std::string longer = name;
        next = 1;
        // Single blanks are put back, since the shell does not pass on how many there were. For
        // "@C:\My" and "Temp\args.txt" the first try is "C:\My Temp\args.txt"; when it is found,
        // next becomes 2 and reading goes on after both words. A hit changes file.status, which
        // ends the loop.
        for (std::size_t more = 1; MayBeCut(file.status) && more < args.size() && more <= 16; ++more) {
            longer += " " + args[more];
            FileText joined = files(longer, MaxArgsFileBytes);
            if (!MayBeCut(joined.status)) {
                file = std::move(joined);
                name = longer;
                next = more + 1;
            }
        }
        if (file.status != FileText::Ok) {
            throw ArgsError("Cannot open the argument file " + Printable(name) + ": " +
                            Describe(file.status) + ".");
        }
        words = SplitWords(file.text, "the argument file");
        // From here on the typed words that follow count as argument file words too, so their
        // paths are not converted.
        origin = Origin::ArgsFile;
    }
    // Words typed after the argument file's name count as written at its end.
    for (std::size_t i = next; i < args.size(); ++i) {
        words.push_back(typed(args[i]));
    }
    Options options = ReadWords(words, origin, files);
    Validate(options);
    return options;
}

// Checks what can be known only after every word is read: commands that add, move, update or
// delete need at least one name, whether typed or from a list file. Without this, leaving the
// names out could not be told from meaning every member.
void Validate(const Options& options)
{
    switch (options.command) {
    case Command::Add:
    case Command::Freshen:
    case Command::Move:
    case Command::Update:
    case Command::Delete:
        if (options.names.empty()) {
            throw ArgsError(std::string("No files named for the command ") +
                            static_cast<char>(options.command) + " (use \"*\" for all).");
        }
        break;
    default:
        break; // l, x, e and t act on every member when no names are given
    }
}

// Makes a word fit for a one-line message: control bytes, line ends among them, become '?', and
// text past 200 bytes is cut and marked, so a 250-byte word gives 203 bytes. Bytes from 0x80 up
// are kept, so names in other scripts stay readable.
std::string Printable(std::string_view word)
{
    constexpr std::size_t limit = 200;
    std::string out;
    for (char c : word.substr(0, limit)) {
        // As plain char, bytes above 0x7F could be negative and would pass for control bytes in
        // the test below.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
    }
    if (word.size() > limit) {
        out += "...";
    }
    return out;
}

} // namespace jar32
