/*
 * Wraps registry calls around one open handle, the current key, and the path text kept beside it.
 * Key methods split a path into a base handle and a remainder, so a leading backslash restarts
 * from the root while other paths build on the current key. Value methods pass the current handle
 * straight to the registry, so a key must be opened before values can be written or integers read.
 * String, integer and boolean writes all end in one raw write, which turns a failure into an
 * exception.
 */
#include "platform/vcl/Registry.h"

#include <vector>

namespace {

// A key path that starts with '\' is taken from the root; its text without that '\'.
bool IsRelative(const AnsiString& key)
{
    // AnsiString counts characters from 1, so the emptiness test has to come before key[1] is
    // read. An empty path counts as relative and names the base key itself.
    return key.IsEmpty() || key[1] != '\\';
}

AnsiString WithoutLeadingBackslash(const AnsiString& key)
{
    // For "\Software", 9 characters long, this takes 8 characters from position 2 and gives
    // "Software". Only one backslash is removed, and "\" alone becomes an empty path.
    return IsRelative(key) ? key : key.SubString(2, key.Length() - 1);
}

// Being noreturn lets ReadString end with a call to this instead of a return value.
[[noreturn]] void Raise(const char* format, const AnsiString& name)
{
    throw ERegistryException(AnsiString(format) + "'" + name + "'");
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    CloseKey();
}

void TRegistry::SetRootKey(HKEY value)
{
    if (value != rootKey_) {
        rootKey_ = value;
        CloseKey();
    }
}

void TRegistry::CloseKey()
{
    // The null test makes repeated calls harmless, and clearing the handle keeps the destructor
    // from closing it twice. The root handle is not closed here.
    if (currentKey_ != nullptr) {
        RegCloseKey(currentKey_);
        currentKey_ = nullptr;
        currentPath_ = AnsiString();
    }
}

HKEY TRegistry::BaseKey(bool relative) const
{
    return (currentKey_ == nullptr || !relative) ? rootKey_ : currentKey_;
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate)
{
    const bool relative = IsRelative(Key);
    AnsiString path = WithoutLeadingBackslash(Key);
    HKEY opened = nullptr;
    // An empty path names a key that is already there, so it is opened rather than created even
    // when CanCreate is set. Full access is requested, so an existing key that grants less also
    // gives false.
    const LONG code =
        (!CanCreate || path.IsEmpty())
            ? RegOpenKeyExA(BaseKey(relative), path.c_str(), 0, KEY_ALL_ACCESS, &opened)
            : RegCreateKeyExA(BaseKey(relative), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &opened, nullptr);
    if (code != static_cast<LONG>(ERROR_SUCCESS))
        return false;
    // The full path must be built before CloseKey, which clears currentPath_. With "Software\App"
    // current, "View" gives "Software\App\View", while "\Other" gives just "Other".
    if (currentKey_ != nullptr && relative && !currentPath_.IsEmpty())
        path = currentPath_ + (path.IsEmpty() ? AnsiString() : AnsiString("\\") + path);
    CloseKey();
    currentKey_ = opened;
    currentPath_ = path;
    return true;
}

bool TRegistry::CreateKey(const AnsiString& Key)
{
    const bool relative = IsRelative(Key);
    const AnsiString path = WithoutLeadingBackslash(Key);
    HKEY created = nullptr;
    if (RegCreateKeyExA(BaseKey(relative), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &created, nullptr) != static_cast<LONG>(ERROR_SUCCESS))
        throw ERegistryException("Failed to create key " + Key);
    // Only existence matters here, so the handle is closed at once and the current key stays as it
    // was. A key that already exists also succeeds.
    RegCloseKey(created);
    return true;
}

bool TRegistry::KeyExists(const AnsiString& Key)
{
    const bool relative = IsRelative(Key);
    const AnsiString path = WithoutLeadingBackslash(Key);
    HKEY opened = nullptr;
    // Asks for read access only, so this can be true for a key that OpenKey, wanting full access,
    // fails to open.
    if (RegOpenKeyExA(BaseKey(relative), path.c_str(), 0, KEY_READ, &opened) !=
        static_cast<LONG>(ERROR_SUCCESS))
        return false;
    RegCloseKey(opened);
    return true;
}

bool TRegistry::DeleteKey(const AnsiString& Key)
{
    const bool relative = IsRelative(Key);
    const AnsiString path = WithoutLeadingBackslash(Key);
    // An empty name would only empty the base key; the key itself is what is to go.
    if (path.IsEmpty())
        return false;
    return RegDeleteTreeA(BaseKey(relative), path.c_str()) == static_cast<LONG>(ERROR_SUCCESS);
}

bool TRegistry::ValueExists(const AnsiString& Name)
{
    return RegQueryValueExA(currentKey_, Name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           static_cast<LONG>(ERROR_SUCCESS);
}

bool TRegistry::DeleteValue(const AnsiString& Name)
{
    return RegDeleteValueA(currentKey_, Name.c_str()) == static_cast<LONG>(ERROR_SUCCESS);
}

AnsiString TRegistry::ReadString(const AnsiString& Name)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG code = RegQueryValueExA(currentKey_, Name.c_str(), nullptr, &type, nullptr, &size);
    // A value that is not there reads as "", also when no key is open or the key is gone.
    if (code == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || code == static_cast<LONG>(ERROR_KEY_DELETED) ||
        code == static_cast<LONG>(ERROR_INVALID_HANDLE))
        return AnsiString();
    std::vector<BYTE> buffer;
    // Another running copy may change the value between asking its size and reading it.
    for (int attempt = 0; code == static_cast<LONG>(ERROR_SUCCESS) && attempt < 8; ++attempt) {
        // Checked on every pass, because the type can change between the calls as well as the
        // size.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            Raise("Invalid data type for ", Name);
        buffer.resize(size);
        code = RegQueryValueExA(currentKey_, Name.c_str(), nullptr, &type, buffer.data(), &size);
        // The failed call has stored the larger size needed, so the code is reset to let the next
        // pass grow the buffer. After eight passes without a result, the read raises.
        if (code == static_cast<LONG>(ERROR_MORE_DATA))
            code = static_cast<LONG>(ERROR_SUCCESS);
        else if (code == static_cast<LONG>(ERROR_SUCCESS) && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            std::string text(reinterpret_cast<const char*>(buffer.data()), size);
            // The stored size normally counts the terminating zero: "ab" arrives as 3 bytes and
            // becomes 2 characters. Data stored without a terminator is kept whole.
            if (!text.empty() && text.back() == '\0')
                text.pop_back();
            return AnsiString(std::move(text));
        }
    }
    Raise("Failed to get data for ", Name);
}

void TRegistry::PutData(const AnsiString& Name, DWORD type, const void* data, DWORD size)
{
    if (RegSetValueExA(currentKey_, Name.c_str(), 0, type, static_cast<const BYTE*>(data), size) !=
        static_cast<LONG>(ERROR_SUCCESS))
        Raise("Failed to set data for ", Name);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value)
{
    // The extra byte stores the terminating zero, so an empty string is written as 1 byte.
    PutData(Name, REG_SZ, Value.c_str(), static_cast<DWORD>(Value.Length() + 1));
}

int TRegistry::ReadInteger(const AnsiString& Name)
{
    DWORD type = REG_NONE;
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    const LONG code = RegQueryValueExA(currentKey_, Name.c_str(), nullptr, &type, bytes, &size);
    // More data means the value exceeds four bytes and so is no integer. This must be tested
    // before the general failure below, which would otherwise report it as unreadable.
    if (code == static_cast<LONG>(ERROR_MORE_DATA) ||
        (code == static_cast<LONG>(ERROR_SUCCESS) && (type != REG_DWORD || size != sizeof bytes)))
        Raise("Invalid data type for ", Name);
    if (code != static_cast<LONG>(ERROR_SUCCESS))
        Raise("Failed to get data for ", Name);
    // Lowest byte first, matching WriteInteger: 258 is stored as 2, 1, 0, 0 and read back as 2 + 1
    // * 256. Negative numbers survive the trip through DWORD: -1 is four bytes of 0xFF.
    const DWORD number = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                         (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return static_cast<int>(number);
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value)
{
    const auto number = static_cast<DWORD>(Value);
    const BYTE bytes[4] = {static_cast<BYTE>(number & 0xFF), static_cast<BYTE>((number >> 8) & 0xFF),
                           static_cast<BYTE>((number >> 16) & 0xFF),
                           static_cast<BYTE>((number >> 24) & 0xFF)};
    PutData(Name, REG_DWORD, bytes, sizeof bytes);
}

bool TRegistry::ReadBool(const AnsiString& Name)
{
    // A missing value raises, as in ReadInteger, rather than reading as false.
    return ReadInteger(Name) != 0;
}

void TRegistry::WriteBool(const AnsiString& Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}
