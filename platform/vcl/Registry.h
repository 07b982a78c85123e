// The class library's registry object, on the Reg* calls of platform/win32/winreg.h.
//
// A TRegistry works on one key at a time, its current key, under RootKey (HKEY_CURRENT_USER unless
// set). Key paths beginning with '\' start at RootKey; others are relative to the current key (or to
// RootKey when no key is open). Value reads and writes act on the current key; with no key open,
// writes raise ERegistryException and reads find nothing.
#pragma once

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Property.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/winreg.h"

// Raised by TRegistry: "Invalid data type for '<name>'", "Failed to get data for '<name>'",
// "Failed to set data for '<name>'", "Failed to create key <key>".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    TRegistry();
    ~TRegistry() override;

    // Makes Key the current key. CanCreate creates it (and the keys above it) when missing;
    // otherwise a missing key gives false and leaves the current key as it was.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    // Leaves the current key; CurrentKey becomes 0 and CurrentPath empty.
    void CloseKey();
    // Creates Key without opening it; true when it exists afterwards. Raises ERegistryException
    // "Failed to create key <Key>" when it cannot be made.
    bool CreateKey(const AnsiString& Key);
    bool KeyExists(const AnsiString& Key);
    // Deletes Key with all its subkeys and values; false when it does not exist or cannot be
    // deleted.
    bool DeleteKey(const AnsiString& Key);

    // The value Name of the current key ("" is the key's default value).
    bool ValueExists(const AnsiString& Name);
    bool DeleteValue(const AnsiString& Name);
    // "" when the value does not exist; ERegistryException when it is no string or cannot be read.
    AnsiString ReadString(const AnsiString& Name);
    void WriteString(const AnsiString& Name, const AnsiString& Value);
    // ERegistryException when the value does not exist, is no integer or cannot be read.
    int ReadInteger(const AnsiString& Name);
    void WriteInteger(const AnsiString& Name, int Value);
    // Stored as integers: true is 1, and any integer but 0 reads as true.
    bool ReadBool(const AnsiString& Name);
    void WriteBool(const AnsiString& Name, bool Value);

private:
    HKEY GetRootKey() const { return rootKey_; }
    void SetRootKey(HKEY value);
    HKEY GetCurrentKey() const { return currentKey_; }
    AnsiString GetCurrentPath() const { return currentPath_; }

    HKEY BaseKey(bool relative) const;
    void PutData(const AnsiString& Name, DWORD type, const void* data, DWORD size);

    HKEY rootKey_ = HKEY_CURRENT_USER;
    HKEY currentKey_ = nullptr;
    AnsiString currentPath_;

public:
    // Setting another root closes the current key.
    Property<&TRegistry::GetRootKey, &TRegistry::SetRootKey> RootKey{this};
    Property<&TRegistry::GetCurrentKey> CurrentKey{this};
    // The current key's path under RootKey, without a leading '\'.
    Property<&TRegistry::GetCurrentPath> CurrentPath{this};
};
