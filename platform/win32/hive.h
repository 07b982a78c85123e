// The registry hive: one text file per user, in the format of regedit export files.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\KAVRUM\Settings]
//   @="default value"
//   "Last Add Folder"="c:\\"
//   "Temp Folder"=dword:00000000
//
// Strings escape \\ and \" as regedit does, and also \n, \r and \0 so that any 8-bit text survives
// a round trip. Other types are kept as hex:.. (REG_BINARY) or hex(N):.. so that a hand-edited file
// loses nothing. Every key is written as a section of its own, so keys without values survive too.
// Key and value names are matched case-insensitively (ASCII letters) and keep the case they were
// created with. HKEY_CLASSES_ROOT lives under HKEY_CURRENT_USER\Software\Classes, as a per-user
// association does on Windows.
//
// Every change is saved at once under an exclusive lock: the file is read again, the change is
// applied, and the result is written to a new file that replaces the old one by rename. Two running
// copies of Kavrum therefore keep each other's changes. A file that cannot be parsed is moved aside
// (user.reg.damaged-<time>), reported, and replaced by an empty hive.
#pragma once

#include "platform/win32/winreg.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32::hive {

// One value: its registry type and its bytes. A string holds its text without a terminating NUL;
// a DWORD holds four bytes, least significant first.
struct Value {
    DWORD type = REG_SZ;
    std::string data;

    static Value String(std::string text) { return Value{REG_SZ, std::move(text)}; }
    static Value Dword(DWORD number);
    // The number of a four-byte REG_DWORD; nullopt for any other value.
    std::optional<DWORD> AsDword() const;

    bool operator==(const Value&) const = default;
};

// Case-insensitive comparison of key and value names (ASCII letters fold, other bytes compare as
// they are).
bool SameName(std::string_view a, std::string_view b);

// A key name may be anything but empty, a backslash or a control character.
bool ValidKeyName(std::string_view name);

// One key with its values and subkeys, in the order they were created.
class Key {
public:
    explicit Key(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    // Looks up a path of subkeys separated by '\' (empty parts are skipped; "" is this key).
    Key* Find(std::string_view path);
    const Key* Find(std::string_view path) const;
    // Like Find, but creates the missing keys. nullptr when a part is not a valid key name.
    Key* Create(std::string_view path);
    // Removes the direct subkey `name` with everything below it; false when there is none.
    bool RemoveSubkey(std::string_view name);

    const Value* GetValue(std::string_view name) const;
    // Sets a value; an existing value keeps the case of its name.
    void SetValue(std::string_view name, Value value);
    bool RemoveValue(std::string_view name);
    void Clear(); // removes every value and subkey

    const std::vector<Key>& Subkeys() const { return subkeys_; }
    const std::vector<std::pair<std::string, Value>>& Values() const { return values_; }

    bool operator==(const Key&) const = default;

private:
    Key* FindChild(std::string_view name);
    const Key* FindChild(std::string_view name) const;

    std::string name_;
    std::vector<std::pair<std::string, Value>> values_;
    std::vector<Key> subkeys_;
};

// The whole hive: the roots HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, which always exist. Paths
// start with a root name ("HKEY_CURRENT_USER\Software\KAVRUM"); HKEY_CLASSES_ROOT\x names
// HKEY_CURRENT_USER\Software\Classes\x. Root names match case-insensitively.
class Tree {
public:
    Tree();

    // nullptr when the path names no known root or a key that does not exist.
    Key* Find(std::string_view path);
    const Key* Find(std::string_view path) const;
    // Creates the missing keys of the path; nullptr for an unknown root or an invalid key name.
    Key* Create(std::string_view path);
    // Removes the key with everything below it; false when it does not exist or is a root (a root
    // can only be emptied, with Key::Clear).
    bool Remove(std::string_view path);

    const Key& Root() const { return root_; }

    bool operator==(const Tree&) const = default;

private:
    Key root_;
};

// The path with HKEY_CLASSES_ROOT replaced by HKEY_CURRENT_USER\Software\Classes and the root's
// name in its canonical case; nullopt for an unknown root.
std::optional<std::string> CanonicalPath(std::string_view path);

// The text of a hive file. Serialize(Parse(x)) keeps every key, value, type and name case.
std::string Serialize(const Tree& tree);
// nullopt when the text is not a hive; `error` then tells where and why.
std::optional<Tree> Parse(std::string_view text, std::string* error = nullptr);

struct HiveState;

// One hive file. The lock file is the hive's name with ".lock" appended. Safe to use from several
// threads; several Hive objects (or processes) on the same file keep each other's changes.
class Hive {
public:
    explicit Hive(std::string file);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::string& File() const { return file_; }

    // Calls `view` with the hive as it is now on disk and returns its result. Returns
    // ERROR_REGISTRY_IO_FAILED (without calling `view`) when the file cannot be read.
    DWORD Read(const std::function<DWORD(const Tree&)>& view);
    // Calls `change` on the hive as it is now on disk, under the lock; when it returns
    // ERROR_SUCCESS the result is saved before the lock is released. A change that fails leaves the
    // file untouched. Returns the change's code, or ERROR_REGISTRY_IO_FAILED when the file cannot
    // be read or written.
    DWORD Update(const std::function<DWORD(Tree&)>& change);

private:
    std::string file_;
    std::unique_ptr<HiveState> state_;
};

// The user's hive, $PREFIX/user.reg. Follows the prefix when tests move it (win32::ResetPrefix).
// Throws std::runtime_error when the prefix cannot be made.
Hive& UserHive();

// Where damage reports go (a damaged hive moved aside). The window layer installs a hook that shows
// them; the default (also after SetReporter(nullptr)) writes them to standard error.
using Reporter = std::function<void(const std::string& message)>;
void SetReporter(Reporter reporter);

// A test seam: when the injector returns true for an access to a hive file, that access fails as
// an I/O error would. nullptr removes it.
enum class Access { Read, Write };
using FaultInjector = std::function<bool(Access access, const std::string& file)>;
void SetFaultInjector(FaultInjector injector);

} // namespace win32::hive
