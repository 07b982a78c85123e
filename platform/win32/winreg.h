// The registry calls Kavrum makes, on the hive file of platform/win32/hive.h.
//
// Keys opened here are small handles into a table; they name a path, so a key deleted while it is
// open answers ERROR_KEY_DELETED. Access rights are accepted and not enforced: the hive is private
// to the user.
#pragma once

#include "platform/win32/wintypes.h"

#include <cstdint>

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LPBYTE = BYTE*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// Opens an existing key (lpSubKey null or "" opens hKey itself again).
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Opens a key, creating it and the keys above it when missing.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

// Sets the default value of hKey\lpSubKey (created when missing) to the text lpData. dwType must be
// REG_SZ; cbData is ignored, the text ends at its NUL.
LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
// Sets a value of hKey (lpValueName null or "" is the default value). A REG_SZ's trailing NUL is
// not stored; a REG_DWORD takes exactly four bytes.
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
// Reads a value: its type into *lpType, its bytes into lpData (a REG_SZ with a trailing NUL) and
// their count into *lpcbData. With lpData null only the size is given; a buffer that is too small
// gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes hKey\lpSubKey with everything below it; with lpSubKey null, only what is below hKey.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
