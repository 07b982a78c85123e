// The Reg* calls on the user's hive. An open key is an entry of a handle table naming the key's
// full path; the predefined roots stand for their paths directly.
#include "platform/win32/hive.h"
#include "platform/win32/paths.h"
#include "platform/win32/winreg.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>

namespace win32::hive {

// The prefix is looked up on each call, and a different one replaces the hive object. A reference
// from an earlier call dies with the old hive, so callers fetch it anew for each access instead of
// keeping it.
Hive& UserHive()
{
    static std::mutex mutex;
    static std::unique_ptr<Hive> hive;
    const std::string file = PrefixDir() + "/user.reg";
    std::lock_guard lock(mutex);
    if (!hive || hive->File() != file)
        hive = std::make_unique<Hive>(file);
    return *hive;
}

} // namespace win32::hive

namespace {

using win32::hive::Key;
using win32::hive::Tree;
using win32::hive::Value;

// What an open key stands for: a path, not a pointer into the tree. The tree can therefore change
// freely while handles are open, and a key deleted in the meantime is noticed at the handle's next
// use.
struct Handle {
    std::string path; // canonical full path
    bool root;        // a predefined root, which exists whatever the hive holds
};

// Guards the table and nextHandle. It is released before the hive is accessed, so the two locks
// are not nested.
std::mutex tableMutex;
std::map<std::uintptr_t, Handle> table;
// Ids run 0x1000, 0x1004, 0x1008 and so on. A closed id is not handed out again, so a stale handle
// fails the lookup instead of reaching another key.
std::uintptr_t nextHandle = 0x1000;

// Returns a copy of the entry, which stays usable after the lock is gone even if another thread
// closes the handle. nullopt means the handle is not open.
std::optional<Handle> Resolve(HKEY hKey)
{
    if (hKey == HKEY_CURRENT_USER)
        return Handle{"HKEY_CURRENT_USER", true};
    if (hKey == HKEY_LOCAL_MACHINE)
        return Handle{"HKEY_LOCAL_MACHINE", true};
    // This root's path comes from CanonicalPath instead of being its own name, so it has the same
    // form as the paths stored for opened keys.
    if (hKey == HKEY_CLASSES_ROOT)
        return Handle{*win32::hive::CanonicalPath("HKEY_CLASSES_ROOT"), true};
    std::lock_guard lock(tableMutex);
    const auto it = table.find(reinterpret_cast<std::uintptr_t>(hKey));
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

HKEY NewHandle(Handle handle)
{
    std::lock_guard lock(tableMutex);
    const std::uintptr_t id = nextHandle;
    nextHandle += 4;
    table.emplace(id, std::move(handle));
    return reinterpret_cast<HKEY>(id);
}

// True when the sub-path has no part that a key name cannot be (empty parts are skipped).
bool ValidSubPath(std::string_view sub)
{
    // Walks the parts between backslashes. The last part has no backslash after it, which ends the
    // loop.
    while (!sub.empty()) {
        const auto cut = sub.find('\\');
        const std::string_view part = sub.substr(0, cut);
        if (!part.empty() && !win32::hive::ValidKeyName(part))
            return false;
        if (cut == std::string_view::npos)
            break;
        sub.remove_prefix(cut + 1);
    }
    return true;
}

// The base path followed by the parts of the sub-path, empty parts left out.
std::string Join(const std::string& base, LPCSTR sub)
{
    // With base "HKEY_CURRENT_USER", the sub-path "\Software\\App\" gives
    // "HKEY_CURRENT_USER\Software\App". A null sub-path, or one of backslashes alone, gives the
    // base unchanged; callers compare the two paths to see that no sub-key was named.
    std::string path = base;
    std::string_view rest = sub == nullptr ? std::string_view() : std::string_view(sub);
    while (!rest.empty()) {
        const auto cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        if (!part.empty()) {
            path += '\\';
            path += part;
        }
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return path;
}

// The key a handle names inside a tree, or nullptr when it is gone. A root that is not there yet
// (HKEY_CLASSES_ROOT before the first association) is made in a tree that is being changed.
const Key* BaseKey(const Tree& tree, const Handle& handle)
{
    return tree.Find(handle.path);
}
Key* BaseKey(Tree& tree, const Handle& handle)
{
    // Only a root is created here. An opened key that has been deleted must stay missing, so that
    // its handle reports ERROR_KEY_DELETED.
    return handle.root ? tree.Create(handle.path) : tree.Find(handle.path);
}

// A root that is absent was simply never stored, while an opened key did exist when its handle was
// made; the two get different errors.
LONG MissingBase(const Handle& handle)
{
    return static_cast<LONG>(handle.root ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
}

// The key a handle names and the full path of a sub-path below it, or the error that refuses
// them: a handle not open, or a sub-path with a part no key name can be.
LONG Locate(HKEY hKey, LPCSTR lpSubKey, Handle& base, std::string& path)
{
    // The handle is checked before the sub-path, so a bad handle wins when both are wrong. The
    // outputs are written only on success.
    const auto resolved = Resolve(hKey);
    if (!resolved)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (lpSubKey != nullptr && !ValidSubPath(lpSubKey))
        return static_cast<LONG>(ERROR_BADKEY);
    base = *resolved;
    path = Join(base.path, lpSubKey);
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Runs a hive access on the user's hive; a prefix that cannot be made is an I/O failure.
template <typename F> LONG OnUserHive(F&& access)
{
    // Exceptions from opening the hive as well as from the access itself end here, because callers
    // of the Reg* functions expect an error code.
    try {
        return static_cast<LONG>(access(win32::hive::UserHive()));
    } catch (const std::exception& e) {
        std::cerr << "kavrum: registry unavailable: " << e.what() << std::endl;
        return static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
    }
}

// Opens a key, or creates it when asked, in three steps: resolve the names, look up or change the
// tree, then issue a handle. The result is set to null first, so it stays null on any later
// failure.
LONG OpenOrCreate(HKEY hKey, LPCSTR lpSubKey, bool create, PHKEY phkResult, LPDWORD disposition)
{
    if (phkResult == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    Handle base{};
    std::string path;
    if (const LONG refused = Locate(hKey, lpSubKey, base, path); refused != static_cast<LONG>(ERROR_SUCCESS))
        return refused;
    const bool sameAsBase = path == base.path;
    bool created = false;
    const LONG code = OnUserHive([&](win32::hive::Hive& hive) -> DWORD {
        // Opening changes nothing, and a root needs no creating, so both take the read path. A
        // root named without a sub-key succeeds even when the tree does not hold it yet.
        if (!create || (sameAsBase && base.root)) {
            return hive.Read([&](const Tree& tree) -> DWORD {
                if (sameAsBase && base.root)
                    return ERROR_SUCCESS;
                if (BaseKey(tree, base) == nullptr)
                    return static_cast<DWORD>(MissingBase(base));
                return tree.Find(path) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
            });
        }
        return hive.Update([&](Tree& tree) -> DWORD {
            // The base is checked before the full path is created; otherwise Create could bring a
            // deleted base back through its old handle.
            if (BaseKey(tree, base) == nullptr)
                return static_cast<DWORD>(MissingBase(base));
            // Must be asked before Create, after which the key exists either way and the
            // disposition could not be told.
            created = tree.Find(path) == nullptr;
            return tree.Create(path) != nullptr ? ERROR_SUCCESS : ERROR_BADKEY;
        });
    });
    // No table entry is made for a failed call. On success the new handle keeps the root flag if
    // it names the root itself, so it too works while the root is absent from the tree.
    if (code != static_cast<LONG>(ERROR_SUCCESS))
        return code;
    *phkResult = NewHandle(Handle{*win32::hive::CanonicalPath(path), sameAsBase && base.root});
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return static_cast<LONG>(ERROR_SUCCESS);
}

// Stores one value, creating the keys of the sub-path that are missing. Both RegSetValueA and
// RegSetValueExA end here once they have checked their data.
LONG SetValue(HKEY hKey, LPCSTR lpSubKey, std::string_view name, Value value)
{
    Handle base{};
    std::string path;
    if (const LONG refused = Locate(hKey, lpSubKey, base, path); refused != static_cast<LONG>(ERROR_SUCCESS))
        return refused;
    return OnUserHive([&](win32::hive::Hive& hive) {
        return hive.Update([&](Tree& tree) -> DWORD {
            // As in OpenOrCreate, this makes a missing root but refuses a deleted key before
            // Create can revive it.
            if (BaseKey(tree, base) == nullptr)
                return static_cast<DWORD>(MissingBase(base));
            Key* key = tree.Create(path);
            if (key == nullptr)
                return ERROR_BADKEY;
            key->SetValue(name, std::move(value));
            return ERROR_SUCCESS;
        });
    });
}

// A null name and an empty one both mean the key's unnamed value, the one RegSetValueA writes.
std::string_view NameOf(LPCSTR lpValueName)
{
    return lpValueName == nullptr ? std::string_view() : std::string_view(lpValueName);
}

} // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return OpenOrCreate(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition)
{
    return OpenOrCreate(hKey, lpSubKey, true, phkResult, lpdwDisposition);
}

LONG RegCloseKey(HKEY hKey)
{
    // Roots have no table entry, so without this test closing one would report an invalid handle.
    // They remain usable afterwards.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT)
        return static_cast<LONG>(ERROR_SUCCESS);
    std::lock_guard lock(tableMutex);
    // Closing the same handle twice fails the second time, since the first call erased its entry.
    return static_cast<LONG>(table.erase(reinterpret_cast<std::uintptr_t>(hKey)) == 1 ? ERROR_SUCCESS
                                                                                      : ERROR_INVALID_HANDLE);
}

LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData)
{
    // Only text is accepted. It is read up to its NUL, and cbData plays no part.
    if (dwType != REG_SZ || lpData == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return SetValue(hKey, lpSubKey, "", Value::String(lpData));
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData)
{
    // Null data with a zero size is allowed and stores an empty value, except for REG_DWORD, which
    // needs its four bytes.
    if (lpData == nullptr && cbData != 0)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::string bytes(reinterpret_cast<const char*>(lpData), lpData == nullptr ? 0 : cbData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
        // Text is stored without its terminator, and one NUL at most is dropped. "abc" passed as 3
        // or as 4 bytes is stored as the same 3; RegQueryValueExA adds the NUL again and returns
        // 4.
        if (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
    } else if (dwType == REG_DWORD && bytes.size() != 4) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    return SetValue(hKey, nullptr, NameOf(lpValueName), Value{dwType, std::move(bytes)});
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (lpData != nullptr && lpcbData == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    const auto base = Resolve(hKey);
    if (!base)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    // Filled with a copy inside the read, so the caller's buffers are written only after the hive
    // access is over.
    Value found;
    const LONG code = OnUserHive([&](win32::hive::Hive& hive) {
        return hive.Read([&](const Tree& tree) -> DWORD {
            const Key* key = BaseKey(tree, *base);
            if (key == nullptr)
                return static_cast<DWORD>(MissingBase(*base));
            const Value* value = key->GetValue(NameOf(lpValueName));
            if (value == nullptr)
                return ERROR_FILE_NOT_FOUND;
            found = *value;
            return ERROR_SUCCESS;
        });
    });
    if (code != static_cast<LONG>(ERROR_SUCCESS))
        return code;
    if (found.type == REG_SZ || found.type == REG_EXPAND_SZ)
        found.data += '\0';
    if (lpType != nullptr)
        *lpType = found.type;
    // The size includes the terminator added above: a stored "C:\KV" counts 6 bytes. With no data
    // buffer the call just reports this size and succeeds.
    const auto size = static_cast<DWORD>(found.data.size());
    if (lpData != nullptr) {
        // For those 6 bytes a 4-byte buffer is left untouched, and the caller gets 6 in lpcbData
        // to retry with. The type has already been reported by then.
        if (*lpcbData < size) {
            *lpcbData = size;
            return static_cast<LONG>(ERROR_MORE_DATA);
        }
        std::memcpy(lpData, found.data.data(), size);
    }
    if (lpcbData != nullptr)
        *lpcbData = size;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    const auto base = Resolve(hKey);
    if (!base)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return OnUserHive([&](win32::hive::Hive& hive) {
        return hive.Update([&](Tree& tree) -> DWORD {
            // Uses Find, not BaseKey, so that deleting from a root that is not there does not
            // create it.
            Key* key = tree.Find(base->path);
            if (key == nullptr)
                return static_cast<DWORD>(MissingBase(*base));
            return key->RemoveValue(NameOf(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey)
{
    Handle base{};
    std::string path;
    if (const LONG refused = Locate(hKey, lpSubKey, base, path); refused != static_cast<LONG>(ERROR_SUCCESS))
        return refused;
    // True when a sub-key was named: that key is removed itself. Otherwise the handle's own key is
    // only cleared and not removed, so the handle still finds it.
    const bool whole = path != base.path;
    return OnUserHive([&](win32::hive::Hive& hive) {
        return hive.Update([&](Tree& tree) -> DWORD {
            if (tree.Find(base.path) == nullptr)
                return static_cast<DWORD>(MissingBase(base));
            if (whole)
                return tree.Remove(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
            // Here path equals base.path, which was found just above in the same update, so the
            // pointer cannot be null.
            tree.Find(path)->Clear();
            return ERROR_SUCCESS;
        });
    });
}
