#include "platform/win32/paths.h"

#include "platform/win32/pathparts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// ---------------------------------------------------------------------------------------------
// Small helpers on Linux paths

std::string Getenv(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string RealCwd()
{
    std::string buf(PATH_MAX, '\0');
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        // ERANGE means the buffer was too small and is retried at twice the size. Other failures,
        // such as a current directory that has been deleted, give an empty string, which callers
        // must check.
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
}

std::vector<std::string> SplitLinux(std::string_view path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        if (j > i)
            parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Lexically normalises an absolute Linux path: no "." or "..", no doubled or trailing '/'.
std::string NormalizeAbsolute(std::string_view path)
{
    std::vector<std::string> out;
    for (auto& part : SplitLinux(path)) {
        if (!TakeDots(out, part))
            out.push_back(std::move(part));
    }
    std::string result;
    for (const auto& part : out)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

std::string MakeAbsolute(std::string_view path)
{
    if (!path.empty() && path[0] == '/')
        return std::string(path);
    std::string cwd = RealCwd();
    if (cwd.empty())
        cwd = "/";
    // The result may hold doubled slashes or "..", so callers pass it through NormalizeAbsolute.
    // An unknown current directory counts as "/".
    return cwd + "/" + std::string(path);
}

// Length of `target` as a prefix of `path` at a component boundary, or -1.
long PrefixMatch(const std::string& target, const std::string& path)
{
    // The root matches with length 0, so a longer target beats it and the rest keeps its leading
    // slash. Target "/home/a" gives 7 for "/home/a/b" but -1 for "/home/ab", where the match ends
    // inside a component.
    if (target == "/")
        return 0;
    if (path.size() < target.size() || path.compare(0, target.size(), target) != 0)
        return -1;
    if (path.size() == target.size() || path[target.size()] == '/')
        return static_cast<long>(target.size());
    return -1;
}

void MakeDir(const std::string& path, mode_t mode, bool tighten)
{
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode); // not left to the umask
        return;
    }
    // Saved because the stat below may overwrite errno.
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // An existing folder loses its group and other permissions just when the caller asks for
        // it and the user owns it: 0755 becomes 0700.
        if (tighten && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
            ::chmod(path.c_str(), st.st_mode & 0700);
        return;
    }
    if (err == EEXIST)
        err = ENOTDIR;
    throw std::runtime_error("Cannot create the folder " + path + ": " + std::strerror(err));
}

void MakeDirs(const std::string& path, mode_t mode)
{
    std::string sofar;
    for (const auto& part : SplitLinux(path)) {
        sofar += "/" + part;
        struct stat st {};
        if (::stat(sofar.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        MakeDir(sofar, mode, false);
    }
}

std::optional<std::string> ReadLink(const std::string& path)
{
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    // readlink cuts off a long target without an error, so a completely filled buffer is treated
    // as a failure rather than as a possibly shortened path.
    if (n < 0 || static_cast<size_t>(n) >= buf.size())
        return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// A drive link in dosdevices/: made when missing; anything already there is the user's.
void EnsureDriveLink(const std::string& link, const char* target)
{
    struct stat st {};
    // lstat also finds a link whose target is gone, so a dangling drive link is left alone. EEXIST
    // below covers another process making the link in between.
    if (::lstat(link.c_str(), &st) == 0 || errno != ENOENT)
        return;
    if (::symlink(target, link.c_str()) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the drive link " + link + ": " + std::strerror(errno));
}

// A program link ("C:\jar\jar32.exe" -> the installed jar32). Made when missing; replaced only when
// it is a link of ours (to a program of that name) whose target has gone, so a file or a link the
// user put there stays.
void EnsureProgramLink(const std::string& link, const std::string& target)
{
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return;
        auto old = ReadLink(link);
        if (!old || *old == target)
            return;
        struct stat tst {};
        if (::stat(link.c_str(), &tst) == 0)
            return; // still points at something that exists
        if (LinuxNameOf(*old) != LinuxNameOf(target))
            return; // not one of ours
        std::string tmp = link + ".kvnew" + std::to_string(::getpid());
        ::unlink(tmp.c_str());
        if (::symlink(target.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), link.c_str()) != 0)
            ::unlink(tmp.c_str());
        return;
    }
    if (errno == ENOENT)
        ::symlink(target.c_str(), link.c_str()); // a racing copy may have made it: fine either way
}

// ---------------------------------------------------------------------------------------------
// The prefix and the drive table

struct Table {
    std::vector<DriveMapping> drives;
    std::vector<std::pair<char, std::string>> realTargets; // realpath of each existing target
};

struct State {
    std::mutex mutex;
    bool ready = false;
    std::string prefix;
    std::shared_ptr<const Table> table;
    bool haveStamp = false;
    struct timespec stamp {};
    // True when the folder's time stamp was old enough at the last read to be relied on; while it
    // is false the cached table is not reused.
    bool stampStable = false;
};

State& TheState()
{
    static State state;
    return state;
}

// An XDG base folder: $NAME when it is absolute (XDG ignores relative values), else the home
// folder followed by fallback.
std::string XdgBase(const char* name, const char* fallback)
{
    std::string xdg = Getenv(name);
    if (!xdg.empty() && xdg[0] == '/')
        return NormalizeAbsolute(xdg);
    std::string home = Getenv("HOME");
    if (home.empty()) {
        struct passwd pw {};
        struct passwd* res = nullptr;
        std::array<char, 4096> buf{};
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
            home = res->pw_dir;
    }
    if (home.empty())
        throw std::runtime_error(std::string("Cannot find the home folder for ") + name);
    return NormalizeAbsolute(MakeAbsolute(home) + fallback);
}

std::string ChoosePrefix()
{
    std::string p = Getenv("KAVRUM_PREFIX");
    if (!p.empty())
        return NormalizeAbsolute(MakeAbsolute(p));
    return XdgBase("XDG_DATA_HOME", "/.local/share") + "/kavrum";
}

void BuildPrefix(const std::string& prefix)
{
    auto slash = prefix.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeDirs(prefix.substr(0, slash), 0700);
    MakeDir(prefix, 0700, true);
    MakeDir(prefix + "/dosdevices", 0755, false);
    // The target is relative to dosdevices, so the prefix can be moved as a whole. A symbolic link
    // may be made before its target exists, so drive_c can follow below.
    EnsureDriveLink(prefix + "/dosdevices/c:", "../drive_c");
    EnsureDriveLink(prefix + "/dosdevices/z:", "/");
    MakeDir(prefix + "/drive_c", 0755, false);
    MakeDir(prefix + "/drive_c/windows", 0755, false);
    MakeDir(prefix + "/drive_c/windows/temp", 0700, true);
    MakeDir(prefix + "/drive_c/windows/system32", 0755, false);
    MakeDir(prefix + "/drive_c/jar", 0755, false);
    // ProgramDir takes no lock, which matters because PrefixLocked calls this function with the
    // mutex held.
    std::string bin = ProgramDir();
    if (!bin.empty()) {
        EnsureProgramLink(prefix + "/drive_c/windows/system32/cmd.exe", bin + "/kvcmd");
        EnsureProgramLink(prefix + "/drive_c/jar/jar32.exe", bin + "/jar32");
    }
}

// Caller holds the mutex.
const std::string& PrefixLocked(State& s)
{
    if (!s.ready) {
        std::string prefix = ChoosePrefix();
        BuildPrefix(prefix);
        s.prefix = std::move(prefix);
        s.table.reset();
        s.haveStamp = false;
        // Set last: if choosing or building the prefix throws, ready stays false and the next call
        // starts again. The table is dropped because it belonged to an earlier prefix.
        s.ready = true;
    }
    return s.prefix;
}

std::shared_ptr<const Table> ReadTable(const std::string& prefix)
{
    auto table = std::make_shared<Table>();
    std::string dir = prefix + "/dosdevices";
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
    if (!d)
        return table;
    while (struct dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name.size() != 2 || name[1] != ':')
            continue;
        char letter = name[0];
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter - 'A' + 'a');
        if (letter < 'a' || letter > 'z')
            continue;
        auto text = ReadLink(dir + "/" + name);
        if (!text || text->empty())
            continue;
        // Relative link text counts from dosdevices: under prefix "/p", "../drive_c" becomes
        // "/p/dosdevices/../drive_c" and then "/p/drive_c".
        std::string target = (*text)[0] == '/' ? *text : dir + "/" + *text;
        target = NormalizeAbsolute(target);
        auto same = std::find_if(table->drives.begin(), table->drives.end(),
                                 [&](const DriveMapping& m) { return m.letter == letter; });
        if (same != table->drives.end())
            continue; // "c:" and "C:" both present: the first one read wins
        table->drives.push_back({letter, target});
        // getcwd returns a path with links resolved, which would not match a drive target that
        // passes through a link. The resolved form is kept as a second candidate for BestDrive
        // when it differs. A target that does not exist still has its drive listed.
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real) && target != real)
            table->realTargets.emplace_back(letter, real);
    }
    std::sort(table->drives.begin(), table->drives.end(),
              [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
    return table;
}

// The drive table, re-read when dosdevices/ has changed. A folder modified within the last two
// seconds is re-read on every call: its time stamp is too coarse to tell a second change apart.
std::shared_ptr<const Table> CurrentTable()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    const std::string& prefix = PrefixLocked(s);
    struct stat st {};
    // The stamp is taken before the links are read. If the folder changes during the read, the
    // stored stamp is the older one and the next call sees a difference and reads again; the other
    // order could hide that change.
    bool exists = ::stat((prefix + "/dosdevices").c_str(), &st) == 0;
    struct timespec stamp = exists ? st.st_mtim : timespec{};
    if (s.table && s.haveStamp && s.stampStable && stamp.tv_sec == s.stamp.tv_sec &&
        stamp.tv_nsec == s.stamp.tv_nsec)
        return s.table;
    s.table = ReadTable(prefix);
    s.stamp = stamp;
    s.haveStamp = true;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: a stamp of 100 is not yet stable at 102 but is at 103.
    s.stampStable = now.tv_sec - stamp.tv_sec > 2;
    return s.table;
}

// ---------------------------------------------------------------------------------------------
// Windows-form names

bool IsEscaped(unsigned char c)
{
    // strchr also finds the terminating zero of its string, so 0 has to be excluded first. '/' is
    // not in the set, since it cannot occur in a Linux name.
    return (c >= 0x01 && c <= 0x1F) || (c != 0 && std::strchr("\\:*?\"<>|", c) != nullptr);
}

bool IsDeviceName(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> fixed{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto dev : fixed)
        if (EqualsAsciiNoCase(name, dev))
            return true;
    if (name.size() == 4 && name[3] >= '1' && name[3] <= '9')
        return EqualsAsciiNoCase(name.substr(0, 3), "COM") || EqualsAsciiNoCase(name.substr(0, 3), "LPT");
    return false;
}

// A raw character that no Windows name component can hold.
bool IsForbiddenRaw(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':';
}

struct Base {
    char letter = 0;                // 0 when the folder lies under no drive
    std::string root;               // Linux folder of that drive's root ("/" when none)
    std::vector<std::string> parts; // the rest, below the root
};

struct Match {
    char letter = 0;
    long length = -1;
    std::string root;
};

Match BestDrive(const Table& table, const std::string& path)
{
    Match best;
    auto consider = [&](char letter, const std::string& target) {
        long len = PrefixMatch(target, path);
        // The longest matching target wins, and a tie goes to the lower letter. With z: on "/" and
        // c: on "/p/drive_c", the path "/p/drive_c/jar" scores 0 and 10, so it belongs to c:. If
        // nothing matches, the length stays -1, which callers test for.
        if (len > best.length || (len == best.length && len >= 0 && letter < best.letter)) {
            best.letter = letter;
            best.length = len;
            best.root = target;
        }
    };
    for (const auto& d : table.drives)
        consider(d.letter, d.target);
    for (const auto& [letter, real] : table.realTargets)
        consider(letter, real);
    return best;
}

std::optional<Base> CurrentBase(const Table& table)
{
    std::string cwd = RealCwd();
    if (cwd.empty())
        return std::nullopt;
    Match m = BestDrive(table, cwd);
    Base base;
    if (m.length < 0) {
        base.root = "/";
        base.parts = SplitLinux(cwd);
        return base;
    }
    base.letter = m.letter;
    base.root = m.root;
    base.parts = SplitLinux(std::string_view(cwd).substr(static_cast<size_t>(m.length)));
    return base;
}

std::string JoinLinux(const std::string& root, const std::vector<std::string>& parts)
{
    // A root of "/" is treated as empty, because each part brings its own slash and the result
    // would otherwise begin with two.
    std::string out = root == "/" ? std::string() : root;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? std::string("/") : out;
}

} // namespace

// -------------------------------------------------------------------------------------------------

const std::string& PrefixDir()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return PrefixLocked(s);
}

std::string XdgDataHome()
{
    return XdgBase("XDG_DATA_HOME", "/.local/share");
}

std::string XdgConfigHome()
{
    return XdgBase("XDG_CONFIG_HOME", "/.config");
}

void ResetPrefix()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    // The next call that needs the prefix chooses and builds it again, so a changed environment
    // takes effect then. Tables already handed out stay valid for their holders.
    s.ready = false;
    s.table.reset();
    s.haveStamp = false;
}

std::string ProgramDir()
{
    static const std::string dir = [] {
        auto exe = ReadLink("/proc/self/exe");
        if (!exe)
            return std::string();
        return LinuxFolderOf(*exe); // the link is always absolute
    }();
    return dir;
}

std::vector<DriveMapping> DriveTable()
{
    return CurrentTable()->drives;
}

std::optional<std::string> DriveTarget(char letter)
{
    letter = AsciiLower(letter);
    auto table = CurrentTable();
    for (const auto& d : table->drives)
        if (d.letter == letter)
            return d.target;
    return std::nullopt;
}

std::optional<std::string> ToLinuxPath(std::string_view windowsPath)
{
    std::string p(windowsPath);
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.find('\0') != std::string::npos)
        return std::nullopt;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\')
        return std::nullopt; // UNC, "\\?\" and "\\.\" names

    auto table = CurrentTable();
    Base base;
    size_t pos = 0;
    if (p.size() >= 2 && p[1] == ':') {
        char letter = AsciiLower(p[0]);
        if (letter < 'a' || letter > 'z')
            return std::nullopt;
        auto it = std::find_if(table->drives.begin(), table->drives.end(),
                               [&](const DriveMapping& d) { return d.letter == letter; });
        if (it == table->drives.end())
            return std::nullopt;
        pos = 2;
        base.letter = letter;
        base.root = it->target;
        if (pos >= p.size() || p[pos] != '\\') {
            auto cur = CurrentBase(*table);
            if (cur && cur->letter == letter)
                base = *cur;
        }
    } else if (!p.empty() && p[0] == '\\') {
        auto cur = CurrentBase(*table);
        if (!cur || cur->letter == 0)
            return std::nullopt;
        base.letter = cur->letter;
        base.root = cur->root;
    } else {
        auto cur = CurrentBase(*table);
        if (!cur)
            return std::nullopt;
        base = *cur;
    }

    std::string_view rest = std::string_view(p).substr(pos);
    std::string_view last;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string_view::npos)
            j = rest.size();
        std::string_view part = rest.substr(i, j - i);
        i = j + 1;
        if (part.empty())
            continue;
        last = part;
        if (TakeDots(base.parts, part))
            continue;
        for (char c : part)
            if (IsForbiddenRaw(static_cast<unsigned char>(c)))
                return std::nullopt;
        base.parts.push_back(UnescapeName(part));
    }
    if (!last.empty() && IsDeviceName(last))
        return std::nullopt;
    return JoinLinux(base.root, base.parts);
}

std::string ToWindowsPath(std::string_view linuxPath)
{
    std::string path = NormalizeAbsolute(MakeAbsolute(linuxPath));
    auto table = CurrentTable();
    Match m = BestDrive(*table, path);
    std::string out;
    std::vector<std::string> parts;
    if (m.length < 0) {
        // A path under no drive gets this form for display; ToLinuxPath refuses names that begin
        // with two backslashes, so it cannot be mapped back.
        out = "\\\\?\\unix";
        parts = SplitLinux(path);
    } else {
        out = std::string(1, static_cast<char>(m.letter - 'a' + 'A')) + ":";
        parts = SplitLinux(std::string_view(path).substr(static_cast<size_t>(m.length)));
        if (parts.empty())
            return out + "\\";
    }
    for (const auto& part : parts)
        out += "\\" + EscapeName(part);
    return out;
}

std::string FromTypedPath(std::string_view typed)
{
    std::string_view text = typed;
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    if (!text.empty() && text[0] == '/')
        return ToWindowsPath(text);
    if (!text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
        const std::string home = Getenv("HOME");
        if (!home.empty() && home[0] == '/')
            return ToWindowsPath(home + std::string(text.substr(1)));
    }
    return std::string(text);
}

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The drive ("X:") followed by rest with "." and ".." resolved, ".." stopping at the root.
std::string JoinResolved(const std::string& drive, std::string_view rest)
{
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (!part.empty() && !TakeDots(parts, part))
            parts.push_back(part);
        part.clear();
    };
    for (char c : rest) {
        if (IsSeparator(c))
            flush();
        else
            part += c;
    }
    flush();
    std::string result = drive + "\\";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i == 0 ? "" : "\\") + parts[i];
    return result;
}

} // namespace

std::string AbsolutePath(std::string_view windowsPath)
{
    const std::string text(windowsPath);
    if (text.empty())
        return text;
    const bool hasDrive = text.size() >= 2 && text[1] == ':';
    if (hasDrive && text.size() >= 3 && IsSeparator(text[2]))
        return text;
    if (!hasDrive && text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]))
        return text; // a network name: never ours to rewrite
    const std::string current = CurrentDirectory();
    if (current.size() < 2 || current[1] != ':')
        return text;
    const std::string currentDrive = current.substr(0, 2);
    const std::string currentRest = current.substr(2);
    if (hasDrive) {
        const std::string drive = text.substr(0, 2);
        const bool sameDrive = AsciiLower(drive[0]) == AsciiLower(currentDrive[0]);
        return JoinResolved(drive, (sameDrive ? currentRest + "\\" : std::string()) + text.substr(2));
    }
    if (IsSeparator(text[0]))
        return JoinResolved(currentDrive, text);
    return JoinResolved(currentDrive, currentRest + "\\" + text);
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text (overlong forms, surrogates
// and code points past U+10FFFF are not), 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned char c)
{
    const unsigned cp = 0xF000u + c;
    out += static_cast<char>(0xE0u | (cp >> 12));
    out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (cp & 0x3Fu));
}

} // namespace

std::string EscapeName(std::string_view linuxName)
{
    std::string out;
    out.reserve(linuxName.size());
    for (std::size_t i = 0; i < linuxName.size();) {
        const auto c = static_cast<unsigned char>(linuxName[i]);
        const std::size_t length = Utf8SequenceLength(linuxName.substr(i));
        if (length == 0 || (length == 1 && IsEscaped(c))) {
            AppendEscape(out, c); // a byte no text can show, or a character no Windows name holds
            ++i;
            continue;
        }
        out.append(linuxName.substr(i, length));
        i += length;
    }
    return out;
}

std::string UnescapeName(std::string_view windowsName)
{
    std::string out;
    out.reserve(windowsName.size());
    for (size_t i = 0; i < windowsName.size(); ++i) {
        auto b0 = static_cast<unsigned char>(windowsName[i]);
        if (b0 == 0xEF && i + 2 < windowsName.size()) {
            auto b1 = static_cast<unsigned char>(windowsName[i + 1]);
            auto b2 = static_cast<unsigned char>(windowsName[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
                const auto byte = static_cast<unsigned char>(cp - 0xF000);
                if (cp >= 0xF000 && cp <= 0xF0FF && (IsEscaped(byte) || byte >= 0x80)) {
                    out += static_cast<char>(byte);
                    i += 2;
                    continue;
                }
            }
        }
        out += windowsName[i];
    }
    return out;
}

std::string CurrentDirectory()
{
    std::string cwd = RealCwd();
    if (cwd.empty())
        return {};
    return ToWindowsPath(cwd);
}

bool SetCurrentDirectory(std::string_view windowsPath)
{
    auto mapped = ToLinuxPath(windowsPath);
    if (!mapped) {
        // Set by hand so that callers can read errno after a false result, whether the mapping or
        // chdir failed.
        errno = ENOENT;
        return false;
    }
    return ::chdir(mapped->c_str()) == 0;
}

namespace {

size_t Utf8Length(std::string_view s, size_t i)
{
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    size_t k = 1;
    // Stops at the end or at the first byte that is not a continuation, so broken UTF-8 still
    // advances by at least one byte and stays within the string.
    while (k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80)
        ++k;
    return k;
}

// '*' and '?' matching with one backtracking point for the last '*' seen.
bool MatchPlain(std::string_view pat, std::string_view name)
{
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            ++p;
            n += Utf8Length(name, n);
        } else if (p < pat.size() && AsciiLower(pat[p]) == AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += Utf8Length(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // The full pattern goes first: "a.*" accepts "a.txt" here, while the name "a" fails and is
    // accepted by the shortened pattern "a".
    if (MatchPlain(pattern, name))
        return true;
    // "x.*" also stands for "x" without any extension, so "*.*" lists every name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return MatchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::string WildcardKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = AsciiLower(c);
    return key;
}

} // namespace win32
