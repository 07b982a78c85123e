#include "platform/win32/crt.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"

namespace crt {

struct DIR {
    std::string name; // as opened, for the test fault
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data{};
    bool pending = false; // data holds an entry not yet returned
    dirent entry{};
};

namespace {

// Errors without a case of their own, a missing file or folder among them, become ENOENT.
int ErrnoFor(DWORD err)
{
    switch (err) {
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return ENOENT;
    }
}

std::function<int(std::string_view, const char*)>& Fault()
{
    static std::function<int(std::string_view, const char*)> fault;
    return fault;
}

// The test fault's word on a call: 0 to go on, else the errno to fail with (it may also throw).
int Faulted(std::string_view call, const char* name)
{
    return Fault() ? Fault()(call, name) : 0;
}

} // namespace

void SetFaultForTesting(std::function<int(std::string_view call, const char* folder)> fault)
{
    Fault() = std::move(fault);
}

DIR* opendir(const char* name)
{
    if (!name) {
        errno = EINVAL;
        return nullptr;
    }
    if (int err = Faulted("opendir", name)) {
        errno = err;
        return nullptr;
    }
    std::string pattern = name;
    char last = pattern.empty() ? ':' : pattern.back();
    pattern += (last == ':' || last == '\\' || last == '/') ? "*.*" : "\\*.*";
    auto dir = std::make_unique<DIR>();
    dir->name = name;
    dir->find = win32::detail::FindFirstName(pattern.c_str(), &dir->data);
    if (dir->find == INVALID_HANDLE_VALUE) {
        errno = ErrnoFor(GetLastError());
        return nullptr;
    }
    dir->pending = true;
    return dir.release(); // owned by the caller until closedir, as in the C runtime
}

dirent* readdir(DIR* dir)
{
    if (!dir) {
        errno = EBADF;
        return nullptr;
    }
    if (!dir->pending) {
        if (!FindNextFileA(dir->find, &dir->data)) {
            // Running out of entries is no failure, so errno is not set for it here, though both
            // cases return nullptr.
            if (GetLastError() != ERROR_NO_MORE_FILES)
                errno = ErrnoFor(GetLastError());
            return nullptr;
        }
    }
    dir->pending = false;
    std::memcpy(dir->entry.d_name, dir->data.cFileName, sizeof dir->entry.d_name);
    return &dir->entry;
}

int closedir(DIR* dir)
{
    if (!dir) {
        errno = EBADF;
        return -1;
    }
    std::unique_ptr<DIR> owned(dir);
    bool closed = FindClose(owned->find);
    if (int err = Faulted("closedir", owned->name.c_str())) {
        errno = err;
        return -1;
    }
    if (!closed) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int stat(const char* name, struct stat* st)
{
    if (!name || !st) {
        errno = EINVAL;
        return -1;
    }
    auto path = win32::detail::MapName(name);
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    struct ::stat ls {};
    if (::stat(path->c_str(), &ls) != 0)
        return -1;
    // Pipes, sockets and block devices get no type bits. A regular file of mode 0644 ends as
    // 0x8180: ST_IFREG, ST_IREAD and ST_IWRITE.
    unsigned mode = S_ISDIR(ls.st_mode)   ? ST_IFDIR
                    : S_ISREG(ls.st_mode) ? ST_IFREG
                    : S_ISCHR(ls.st_mode) ? ST_IFCHR
                                          : 0;
    mode |= ST_IREAD;
    if (ls.st_mode & S_IWUSR)
        mode |= ST_IWRITE;
    if (S_ISDIR(ls.st_mode) || (ls.st_mode & S_IXUSR))
        mode |= ST_IEXEC;
    st->st_mode = mode;
    st->st_size = S_ISDIR(ls.st_mode) ? 0 : static_cast<std::int64_t>(ls.st_size);
    st->st_atime_sec = ls.st_atim.tv_sec;
    st->st_mtime_sec = ls.st_mtim.tv_sec;
    st->st_ctime_sec = ls.st_ctim.tv_sec;
    return 0;
}

char* ctime(const std::int64_t* time)
{
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local char buffer[64];
    if (!time)
        return nullptr;
    std::time_t t = static_cast<std::time_t>(*time);
    struct tm local {};
    // The text has four digits for the year, so years outside 0 to 9999 are refused.
    if (!::localtime_r(&t, &local) || local.tm_year + 1900 > 9999 || local.tm_year + 1900 < 0)
        return nullptr;
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %04d\n", days[local.tm_wday],
                  months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return buffer;
}

} // namespace crt
