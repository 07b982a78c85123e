#include "platform/win32/hive.h"

#include "platform/win32/pathparts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::hive {

namespace {

// The parser wants this exact line first, so changing it would make every existing hive count as
// damaged and be moved aside.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
constexpr std::string_view kClassesHome = "HKEY_CURRENT_USER\\Software\\Classes";

// Calls `part` for each non-empty piece of a '\'-separated path; stops at the first false.
template <typename F> bool ForEachPart(std::string_view path, F&& part)
{
    // Empty pieces are skipped, so "a\\b\" with a doubled and a trailing backslash yields just "a"
    // and "b". When no backslash is left, cut is npos and substr takes the whole remainder.
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const std::string_view piece = path.substr(0, cut);
        if (!piece.empty() && !part(piece))
            return false;
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return true;
}

// Splits "ROOT\rest" into the root name and the rest.
std::pair<std::string_view, std::string_view> SplitRoot(std::string_view path)
{
    // Leading backslashes are ignored here, and a path without any other backslash is all root
    // with an empty rest.
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    const auto cut = path.find('\\');
    if (cut == std::string_view::npos)
        return {path, {}};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

// --- the reporting hook and the fault seam ---

std::mutex hookMutex;
// Both hooks are guarded by hookMutex, since they can be replaced while another thread is using a
// hive.
Reporter reporter;
FaultInjector faultInjector;

void Report(const std::string& message)
{
    // The hook is copied under the mutex and called after it is released, so a hook may itself
    // call SetReporter without a deadlock.
    Reporter hook;
    {
        std::lock_guard lock(hookMutex);
        hook = reporter;
    }
    if (hook)
        hook(message);
    else
        std::cerr << "kavrum: " << message << std::endl;
}

bool FaultInjected(Access access, const std::string& file)
{
    FaultInjector injector;
    {
        std::lock_guard lock(hookMutex);
        injector = faultInjector;
    }
    return injector && injector(access, file);
}

// --- serialising ---

void AppendEscaped(std::string& out, std::string_view text)
{
    // Line breaks have to be escaped because the parser works line by line; a raw one would cut
    // the string in two. An escape added here also needs a case in ParseQuoted.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
}

void AppendValue(std::string& out, std::string_view name, const Value& value)
{
    if (name.empty()) {
        out += '@';
    } else {
        out += '"';
        AppendEscaped(out, name);
        out += '"';
    }
    out += '=';
    // Sixteen bytes hold the longest pieces: "dword:" with eight digits is 14 characters, and
    // "hex(ffffffff):" is 14 as well, plus the NUL.
    char buffer[16];
    if (value.type == REG_SZ) {
        out += '"';
        AppendEscaped(out, value.data);
        out += '"';
    } else if (const auto number = value.AsDword()) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(*number));
        out += buffer;
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
            out += buffer;
        }
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            // The cast to unsigned char stops a byte such as 0xFF from being sign-extended and
            // printed as ffffffff.
            std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(value.data[i])));
            out += buffer;
        }
    }
    out += '\n';
}

void AppendKey(std::string& out, const std::string& path, const Key& key, bool isRoot)
{
    // A root without values gets no section, because Tree's constructor makes both roots anyway.
    // Any other key is written even when empty, or it would be gone after the next load.
    if (!isRoot || !key.Values().empty()) {
        out += '[';
        // The path goes out unescaped. This relies on ValidKeyName refusing control characters, as
        // a line break in a name would split the section line.
        out += path;
        out += "]\n";
        // The default value comes first wherever it stands in the list, and the loop below then
        // skips it.
        if (const Value* byDefault = key.GetValue(""))
            AppendValue(out, "", *byDefault);
        for (const auto& [name, value] : key.Values())
            if (!name.empty())
                AppendValue(out, name, value);
        out += '\n';
    }
    // A parent is written before its children, each with its full path, so the parser can handle
    // every section without knowing the one before.
    for (const Key& sub : key.Subkeys())
        AppendKey(out, path + '\\' + sub.Name(), sub, false);
}

// --- parsing ---

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Tree> Run(std::string* error)
    {
        if (text_.starts_with("\xEF\xBB\xBF"))
            text_.remove_prefix(3);
        Tree tree;
        bool sawHeader = false;
        Key* current = nullptr;
        std::string_view line;
        while (NextLine(line)) {
            // Only the right end is trimmed. An indented key, value or comment line therefore does
            // not match the tests on the first character and ends as an unexpected line.
            const std::string_view trimmed = TrimRight(line);
            if (!sawHeader) {
                if (trimmed.empty())
                    continue;
                if (trimmed != kHeader)
                    return Fail(error, "the header \"" + std::string(kHeader) + "\" is missing");
                sawHeader = true;
                continue;
            }
            if (TrimLeft(trimmed).empty() || trimmed.front() == ';')
                continue;
            if (trimmed.front() == '[') {
                if (trimmed.size() < 2 || trimmed.back() != ']')
                    return Fail(error, "a key line does not end with ']'");
                const std::string_view path = trimmed.substr(1, trimmed.size() - 2);
                const auto canonical = CanonicalPath(path);
                if (!canonical)
                    return Fail(error, "unknown root key in \"" + std::string(path) + "\"");
                if (!ValidPath(path))
                    return Fail(error, "invalid key name in \"" + std::string(path) + "\"");
                // Create may move keys in memory when a vector grows, which would leave older Key
                // pointers dangling. That is harmless here because current is replaced at each
                // section line. A section that appears twice goes on filling the same key.
                current = tree.Create(*canonical);
                if (current == nullptr)
                    return Fail(error, "invalid key \"" + std::string(path) + "\"");
                continue;
            }
            if (trimmed.front() == '"' || trimmed.front() == '@') {
                if (current == nullptr)
                    return Fail(error, "a value stands before the first key");
                std::string name;
                Value value;
                if (!ParseValue(trimmed, name, value))
                    return Fail(error, "malformed value line");
                // When a name occurs twice in a section, the later value wins but the spelling of
                // the first name stays.
                current->SetValue(name, std::move(value));
                continue;
            }
            return Fail(error, "unexpected line");
        }
        return tree; // a blank file is an empty hive
    }

private:
    static std::string_view TrimRight(std::string_view s)
    {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }
    static std::string_view TrimLeft(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        return s;
    }

    // Also called by ParseHexBytes for continuation lines, so the position and the line number
    // stay right for whatever Run reads next. A newline at the very end of the text does not
    // produce an extra empty line.
    bool NextLine(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        const auto end = text_.find('\n', pos_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(pos_, stop - pos_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos_ = stop + 1;
        ++lineNumber_;
        return true;
    }

    // Returns nullopt so that a caller can report and give up in one statement. The number is that
    // of the last line read, which for a continued hex value is its last line, not its first.
    std::nullopt_t Fail(std::string* error, const std::string& why) const
    {
        if (error != nullptr)
            *error = "line " + std::to_string(lineNumber_) + ": " + why;
        return std::nullopt;
    }

    static bool ValidPath(std::string_view path)
    {
        // An empty rest is valid only for a bare root name; "HKEY_CURRENT_USER\" has an empty rest
        // too but contains a backslash and is refused.
        const auto [root, rest] = SplitRoot(path);
        if (root.empty())
            return false;
        // Empty parts ("a\\b") are not written by us and not accepted from a file.
        if (rest.empty())
            return path.find('\\') == std::string_view::npos;
        // Does not use ForEachPart, which would silently skip the empty parts that have to be
        // refused here.
        std::string_view remaining = rest;
        while (true) {
            const auto cut = remaining.find('\\');
            const std::string_view piece = remaining.substr(0, cut);
            if (!ValidKeyName(piece))
                return false;
            if (cut == std::string_view::npos)
                return true;
            remaining.remove_prefix(cut + 1);
        }
    }

    // A quoted text starting at s[0] == '"'; on success `s` is left after the closing quote.
    static bool ParseQuoted(std::string_view& s, std::string& out)
    {
        std::size_t i = 1;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '"') {
                s.remove_prefix(i + 1);
                return true;
            }
            if (c == '\\') {
                if (i + 1 >= s.size())
                    return false;
                // An unknown escape fails the whole line instead of being kept as it is, since
                // saving would then write it back differently.
                switch (s[i + 1]) {
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '0':
                    out += '\0';
                    break;
                default:
                    return false;
                }
                i += 2;
                continue;
            }
            out += c;
            ++i;
        }
        // The text ended before a closing quote. A string cannot continue on the next line.
        return false;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = AsciiLower(c);
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    // First joins the continued lines, then reads two-digit bytes with commas between them. For
    // example "01,\" followed by "  ff" joins to "01,ff" and gives the bytes 01 and FF.
    bool ParseHexBytes(std::string_view s, std::string& out)
    {
        // Continuation lines: a line ending in '\' goes on with the next one.
        std::string joined;
        while (true) {
            s = TrimRight(s);
            if (!s.empty() && s.back() == '\\') {
                joined += s.substr(0, s.size() - 1);
                std::string_view next;
                if (!NextLine(next))
                    return false;
                s = TrimLeft(next);
                continue;
            }
            joined += s;
            break;
        }
        std::string_view rest = joined;
        // No digits at all is valid: it is how AppendValue writes a value with empty data.
        if (TrimLeft(rest).empty())
            return true;
        while (true) {
            // After a comma another byte must follow, so a list ending in "01," fails here.
            rest = TrimLeft(rest);
            if (rest.size() < 2)
                return false;
            const int high = HexDigit(rest[0]);
            const int low = HexDigit(rest[1]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            rest = TrimLeft(rest.substr(2));
            if (rest.empty())
                return true;
            if (rest.front() != ',')
                return false;
            rest.remove_prefix(1);
        }
    }

    bool ParseValue(std::string_view s, std::string& name, Value& value)
    {
        // '@' leaves the name empty, which is how the default value is stored; a quoted empty name
        // comes to the same thing.
        if (s.front() == '@') {
            s.remove_prefix(1);
        } else if (!ParseQuoted(s, name)) {
            return false;
        }
        s = TrimLeft(s);
        if (s.empty() || s.front() != '=')
            return false;
        s = TrimLeft(s.substr(1));
        if (s.empty())
            return false;
        if (s.front() == '"') {
            value.type = REG_SZ;
            if (!ParseQuoted(s, value.data))
                return false;
            // Only blanks may follow the closing quote; anything else makes the line malformed.
            return TrimLeft(s).empty();
        }
        if (s.starts_with("dword:")) {
            s.remove_prefix(6);
            // Eight hex digits fill a 32-bit number exactly, so this limit keeps the loop from
            // overflowing. Fewer are accepted: "1f" gives 1 * 16 + 15 = 31.
            if (s.empty() || s.size() > 8)
                return false;
            DWORD number = 0;
            for (char c : s) {
                const int digit = HexDigit(c);
                if (digit < 0)
                    return false;
                number = number * 16 + static_cast<DWORD>(digit);
            }
            value = Value::Dword(number);
            return true;
        }
        if (s.starts_with("hex:")) {
            value.type = REG_BINARY;
            return ParseHexBytes(s.substr(4), value.data);
        }
        if (s.starts_with("hex(")) {
            const auto close = s.find("):");
            // The digits start at index 4, so a close of 4 means there are none and a close above
            // 12 means more than eight, too many for a DWORD.
            if (close == std::string_view::npos || close == 4 || close > 12)
                return false;
            DWORD type = 0;
            for (char c : s.substr(4, close - 4)) {
                const int digit = HexDigit(c);
                if (digit < 0)
                    return false;
                type = type * 16 + static_cast<DWORD>(digit);
            }
            value.type = type;
            return ParseHexBytes(s.substr(close + 2), value.data);
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0;
};

// --- files ---

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static Identity Of(const struct stat& st)
    {
        return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const Identity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Owns one descriptor and cannot be copied, so it is closed once, on every way out of a function.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Closes now and tells whether the close succeeded (it may report a late write error).
    bool Close()
    {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the same number again even
        // when the close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string ErrnoText(int code)
{
    return std::strerror(code);
}

bool WriteAll(int fd, std::string_view data)
{
    // A write may take only part of the data; what was written is dropped from the front and the
    // loop goes on with the rest.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads the whole file; false with errno set on failure.
bool ReadAll(int fd, std::string& out)
{
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string AsideName(const std::string& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + ".damaged-" + stamp;
    std::string name = base;
    struct stat st;
    // Looks for a free name, because rename would replace an existing file and lose an earlier
    // damaged copy. A second one within the same second gets "-2", the next "-3". With lstat a
    // dangling symbolic link also counts as taken.
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

// --- Value, names, Key, Tree ---

Value Value::Dword(DWORD number)
{
    // The bytes are laid out by shifting, so the order does not depend on the machine: 0x12345678
    // becomes 78 56 34 12.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return Value{REG_DWORD, std::move(bytes)};
}

std::optional<DWORD> Value::AsDword() const
{
    if (type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    DWORD number = 0;
    // Starts with the last byte, the most significant one, and shifts it up as the others follow.
    // Without the unsigned cast a byte of 0x80 or more would set all the higher bits.
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    return number;
}

bool SameName(std::string_view a, std::string_view b)
{
    return EqualsAsciiNoCase(a, b);
}

bool ValidKeyName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '\\' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F;
    });
}

Key* Key::FindChild(std::string_view name)
{
    for (Key& sub : subkeys_)
        if (SameName(sub.name_, name))
            return &sub;
    return nullptr;
}

const Key* Key::FindChild(std::string_view name) const
{
    // The cast only lets both versions share one search; the search itself changes nothing.
    return const_cast<Key*>(this)->FindChild(name);
}

Key* Key::Find(std::string_view path)
{
    Key* key = this;
    ForEachPart(path, [&](std::string_view part) {
        key = key->FindChild(part);
        return key != nullptr;
    });
    return key;
}

const Key* Key::Find(std::string_view path) const
{
    return const_cast<Key*>(this)->Find(path);
}

Key* Key::Create(std::string_view path)
{
    Key* key = this;
    // Parts are created one after another, so when a later part is invalid the keys made before it
    // stay. Hive::Update drops them if the change then returns an error, since it works on a copy.
    ForEachPart(path, [&](std::string_view part) {
        if (!ValidKeyName(part)) {
            key = nullptr;
            return false;
        }
        Key* next = key->FindChild(part);
        if (next == nullptr) {
            // Adding to the vector may move the sibling keys, so pointers to them obtained earlier
            // from Find or Create must not be used afterwards.
            key->subkeys_.emplace_back(std::string(part));
            next = &key->subkeys_.back();
        }
        key = next;
        return true;
    });
    return key;
}

bool Key::RemoveSubkey(std::string_view name)
{
    const auto it = std::find_if(subkeys_.begin(), subkeys_.end(),
                                 [&](const Key& sub) { return SameName(sub.name_, name); });
    if (it == subkeys_.end())
        return false;
    subkeys_.erase(it);
    return true;
}

const Value* Key::GetValue(std::string_view name) const
{
    for (const auto& [stored, value] : values_)
        if (SameName(stored, name))
            return &value;
    return nullptr;
}

void Key::SetValue(std::string_view name, Value value)
{
    for (auto& [stored, old] : values_) {
        if (SameName(stored, name)) {
            // Only the value is replaced, so its place in the list, and with it the order in the
            // file, stays the same.
            old = std::move(value);
            return;
        }
    }
    values_.emplace_back(std::string(name), std::move(value));
}

bool Key::RemoveValue(std::string_view name)
{
    const auto it = std::find_if(values_.begin(), values_.end(),
                                 [&](const auto& entry) { return SameName(entry.first, name); });
    if (it == values_.end())
        return false;
    values_.erase(it);
    return true;
}

void Key::Clear()
{
    values_.clear();
    subkeys_.clear();
}

// Only the root is matched and rewritten; the rest is copied as given. For example
// "hkey_classes_root\.zip" becomes "HKEY_CURRENT_USER\Software\Classes\.zip".
std::optional<std::string> CanonicalPath(std::string_view path)
{
    const auto [root, rest] = SplitRoot(path);
    std::string canonical;
    if (SameName(root, kCurrentUser))
        canonical = kCurrentUser;
    else if (SameName(root, kLocalMachine))
        canonical = kLocalMachine;
    else if (SameName(root, kClassesRoot))
        canonical = kClassesHome;
    else
        return std::nullopt;
    if (!rest.empty()) {
        canonical += '\\';
        canonical += rest;
    }
    return canonical;
}

// The nameless top key holds the two roots as its subkeys. Tree's own methods reach it only with
// canonical paths, so they never add a third one.
Tree::Tree() : root_("")
{
    root_.Create(kCurrentUser);
    root_.Create(kLocalMachine);
}

Key* Tree::Find(std::string_view path)
{
    const auto canonical = CanonicalPath(path);
    return canonical ? root_.Find(*canonical) : nullptr;
}

const Key* Tree::Find(std::string_view path) const
{
    return const_cast<Tree*>(this)->Find(path);
}

Key* Tree::Create(std::string_view path)
{
    const auto canonical = CanonicalPath(path);
    return canonical ? root_.Create(*canonical) : nullptr;
}

bool Tree::Remove(std::string_view path)
{
    const auto canonical = CanonicalPath(path);
    if (!canonical)
        return false;
    std::string_view whole = *canonical;
    const auto cut = whole.rfind('\\');
    if (cut == std::string_view::npos)
        return false; // a root
    // The last part is the key to remove and everything before it is the parent. A path ending in
    // a backslash has an empty last part, which matches no key, so the result is false.
    Key* parent = root_.Find(whole.substr(0, cut));
    return parent != nullptr && parent->RemoveSubkey(whole.substr(cut + 1));
}

std::string Serialize(const Tree& tree)
{
    std::string out(kHeader);
    out += "\n\n";
    for (const Key& root : tree.Root().Subkeys())
        AppendKey(out, root.Name(), root, true);
    return out;
}

std::optional<Tree> Parse(std::string_view text, std::string* error)
{
    return Parser(text).Run(error);
}

// --- Hive ---

struct HiveState {
    std::mutex mutex;
    bool cached = false; // tree/text/identity describe the file as last seen
    bool exists = false; // the file existed then
    Identity identity;
    std::string text;
    Tree tree;
    std::optional<Identity> stuck; // a damaged file that could not be moved aside, reported once
};

Hive::Hive(std::string file) : file_(std::move(file)), state_(std::make_unique<HiveState>()) {}

// Defined here and not in the header because unique_ptr needs the complete HiveState to delete it.
Hive::~Hive() = default;

namespace {

enum class Load { Ok, Damaged, Stuck, Failed };

// Brings the state up to date with the file. Only a caller holding the lock may move a damaged
// file aside; the others get Damaged back. Stuck: the file is damaged and could not be moved aside,
// so it reads as empty but must not be overwritten.
Load Refresh(const std::string& file, HiveState& state, bool locked)
{
    if (FaultInjected(Access::Read, file))
        return Load::Failed;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        // Only a missing file counts as an empty hive. Any other error, such as a denied access,
        // must fail, or the next Update could replace settings that were merely unreadable.
        if (errno != ENOENT)
            return Load::Failed;
        state.cached = true;
        state.exists = false;
        state.text.clear();
        state.tree = Tree();
        return Load::Ok;
    }
    if (state.cached && state.exists && state.identity == Identity::Of(st))
        return Load::Ok;

    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) {
        // The file vanished between stat and open, so the whole check starts again and normally
        // finds it missing.
        if (errno == ENOENT) {
            state.cached = false;
            return Refresh(file, state, locked);
        }
        return Load::Failed;
    }
    struct stat opened;
    std::string text;
    // The identity is taken from the open descriptor and before reading. It thus belongs to the
    // file actually read, even if the path was replaced after the stat above, and a later write
    // shows up as a difference on the next call.
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !ReadAll(fd.get(), text))
        return Load::Failed;
    fd.Close();

    std::string why;
    // Parsed into a local first, so a damaged file does not leave a half-filled tree in the state.
    std::optional<Tree> tree = Parse(text, &why);
    if (tree) {
        state.cached = true;
        state.exists = true;
        state.identity = Identity::Of(opened);
        state.text = std::move(text);
        state.tree = std::move(*tree);
        return Load::Ok;
    }
    if (!locked)
        return Load::Damaged;

    const std::string aside = AsideName(file);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        // Saved at once, since building the report may change errno.
        const int code = errno;
        // The same damaged file is met again on every call, so it is reported only when its
        // identity differs from the one reported last.
        if (!state.stuck || !(*state.stuck == Identity::Of(opened)))
            Report("The registry file \"" + file + "\" is damaged (" + why +
                   ") and could not be moved aside (" + ErrnoText(code) +
                   "); settings cannot be saved until it is repaired or removed.");
        state.stuck = Identity::Of(opened);
        // Not cached, so the next call looks at the file again and notices when it has been
        // repaired or removed.
        state.cached = false;
        state.tree = Tree();
        return Load::Stuck;
    }
    // The hook runs while the caller holds the state mutex and the file lock, so it must not use
    // the same Hive.
    Report("The registry file \"" + file + "\" was damaged (" + why + "). It was kept as \"" + aside +
           "\" and Kavrum goes on with empty settings.");
    state.cached = true;
    state.exists = false;
    state.text.clear();
    state.tree = Tree();
    return Load::Ok;
}

// The exclusive lock on "<hive>.lock", held while the object lives.
class FileLock {
public:
    explicit FileLock(const std::string& hiveFile)
        : fd_(::open((hiveFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (!fd_.ok())
            return;
        // Waits until the other holder is done, starting over when a signal interrupts the wait.
        // On any other error locked() stays false, which callers must check before they go on.
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                fd_.Close();
                return;
            }
        }
        locked_ = true;
    }
    bool locked() const { return locked_; }

private:
    Fd fd_;
    bool locked_ = false;
};

} // namespace

DWORD Hive::Read(const std::function<DWORD(const Tree&)>& view)
{
    std::lock_guard guard(state_->mutex);
    Load load = Refresh(file_, *state_, false);
    // An ordinary read takes no file lock. Only when the file is damaged does it take the lock and
    // look again, as another process may have moved or replaced the file in the meantime.
    if (load == Load::Damaged) {
        const FileLock lock(file_);
        if (!lock.locked())
            return ERROR_REGISTRY_IO_FAILED;
        load = Refresh(file_, *state_, true);
    }
    // A stuck file still lets the view run, on an empty tree.
    if (load != Load::Ok && load != Load::Stuck)
        return ERROR_REGISTRY_IO_FAILED;
    // The view runs with the state mutex held, so it must not call Read or Update on this Hive,
    // and must not keep pointers into the tree after it returns.
    return view(state_->tree);
}

DWORD Hive::Update(const std::function<DWORD(Tree&)>& change)
{
    std::lock_guard guard(state_->mutex);
    const FileLock lock(file_);
    if (!lock.locked())
        return ERROR_REGISTRY_IO_FAILED;
    if (Refresh(file_, *state_, true) != Load::Ok)
        return ERROR_REGISTRY_IO_FAILED;

    Tree changed = state_->tree;
    if (const DWORD code = change(changed); code != ERROR_SUCCESS)
        return code;
    std::string text = Serialize(changed);
    if (state_->exists && text == state_->text)
        return ERROR_SUCCESS;
    if (FaultInjected(Access::Write, file_))
        return ERROR_REGISTRY_IO_FAILED;

    const std::string fresh = file_ + ".new";
    Fd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.ok())
        return ERROR_REGISTRY_IO_FAILED;
    const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    if (!fd.Close() || !written || ::rename(fresh.c_str(), file_.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The rename is what makes the change durable; a folder that cannot be synced (some file
    // systems refuse) still holds the new file.
    if (Fd dir(::open(LinuxFolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.ok())
        ::fsync(dir.get());

    struct stat st;
    state_->cached = ::stat(file_.c_str(), &st) == 0;
    state_->exists = true;
    if (state_->cached)
        state_->identity = Identity::Of(st);
    state_->text = std::move(text);
    state_->tree = std::move(changed);
    return ERROR_SUCCESS;
}

void SetReporter(Reporter hook)
{
    std::lock_guard lock(hookMutex);
    reporter = std::move(hook);
}

void SetFaultInjector(FaultInjector injector)
{
    std::lock_guard lock(hookMutex);
    faultInjector = std::move(injector);
}

} // namespace win32::hive
