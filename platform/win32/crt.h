// The C runtime's folder listing, stat and ctime, on Windows-form names.
//
// crt::opendir lists a folder the way the Windows C runtime does: it searches the folder's name
// followed by "\*.*" ("*.*" alone when the name is empty or ends with ':', '\' or '/'), so it fails
// when that search finds nothing: for a file, a missing or unreadable folder and a drive root
// without any entry. Other folders always hold "." and "..". The time members of crt::stat end in
// "_sec": glibc makes st_atime, st_mtime and st_ctime macros.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/win32/wintypes.h"

namespace crt {

struct dirent {
    char d_name[MAX_PATH]; // Windows form
};
struct DIR;

// nullptr with errno ENOENT (nothing found, missing folder), EACCES or EINVAL (null name).
DIR* opendir(const char* name);
// The next entry, "." and ".." included; nullptr at the end. Valid until the next call.
dirent* readdir(DIR* dir);
// 0, or -1 with errno when the listing cannot be closed; the DIR is gone either way.
int closedir(DIR* dir);
// Owns a listing and closes it.
using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;
inline DirPtr OpenDir(const char* name)
{
    return DirPtr(opendir(name), &closedir);
}

constexpr unsigned ST_IFMT = 0xF000;
constexpr unsigned ST_IFDIR = 0x4000;
constexpr unsigned ST_IFCHR = 0x2000;
constexpr unsigned ST_IFREG = 0x8000;
constexpr unsigned ST_IREAD = 0x0100;
constexpr unsigned ST_IWRITE = 0x0080;
constexpr unsigned ST_IEXEC = 0x0040;

struct stat {
    unsigned st_mode;          // ST_IF* | ST_IREAD | ST_IWRITE (owner may write) | ST_IEXEC
    std::int64_t st_size;      // bytes; 0 for a folder
    std::int64_t st_atime_sec; // seconds since 1970, UTC
    std::int64_t st_mtime_sec;
    std::int64_t st_ctime_sec;
};
// 0, or -1 with errno (ENOENT also for a name that does not map).
int stat(const char* name, struct stat* st);

// For tests: a fault in opendir or closedir, as no folder on a healthy disk gives one. The fault
// is called with the call's name ("opendir", "closedir") and the folder's name (for closedir, the
// one the listing was opened with); what it throws leaves the call, and a nonzero result is the
// errno the call fails with (0: the call goes on). An empty function removes the fault.
void SetFaultForTesting(std::function<int(std::string_view call, const char* folder)> fault);

// The C runtime's ctime form in local time, "Mon Jan 05 14:03:09 1998\n" (day of the month with a
// leading zero). A thread's own buffer, overwritten by its next call; nullptr when the time cannot
// be converted.
char* ctime(const std::int64_t* time);

} // namespace crt
