// Helpers shared by the file, folder and C runtime parts of the layer. Internal to platform/win32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/win32/fileapi.h"

namespace win32::detail {

// Seconds and nanoseconds since 1970 <-> FILETIME.
FILETIME ToFileTime(const struct timespec& ts);
std::int64_t FileTimeTicks(const FILETIME& ft);

// The Win32 attributes of an entry with this stat result and (Linux) name.
DWORD AttributesOf(const struct stat& st, std::string_view linuxName);

// Maps a Windows name, setting the last error (ERROR_PATH_NOT_FOUND) when it does not map, or when
// the prefix cannot be made.
std::optional<std::string> MapName(LPCSTR windowsName);

// The Win32 error for a failed call on `path` with errno `err`: a missing file in a missing folder
// is ERROR_PATH_NOT_FOUND, in an existing one ERROR_FILE_NOT_FOUND.
DWORD ErrorForPath(int err, const std::string& linuxPath);

// FindFirstFileA for a caller that needs the names alone (the C runtime's readdir): the entries
// are not examined one by one, so a listing costs no call per entry beyond reading the folder.
// Only cFileName of the data is filled, by this call and by FindNextFileA on its handle; "." and
// ".." come first as ever.
HANDLE FindFirstName(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);

// Copies `text` into a caller's buffer by the Win32 length rules.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer);

} // namespace win32::detail
