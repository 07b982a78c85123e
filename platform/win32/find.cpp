// FindFirstFileA / FindNextFileA / FindClose over one folder.
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace {

struct FindObject : win32::KernelObject {
    std::unique_ptr<DIR, int (*)(DIR*)> dir{nullptr, &::closedir};
    std::string linuxDir;
    std::string pattern;
    int dotsLeft = 0;       // "." and ".." still to give, for folders other than a drive root
    bool namesOnly = false; // the entries are not examined: only cFileName is filled
    DWORD Close() override
    {
        DIR* d = dir.release();
        return d && ::closedir(d) != 0 ? win32::ErrorFromErrno(errno) : ERROR_SUCCESS;
    }
};

void Fill(WIN32_FIND_DATAA& data, const struct stat& st, const std::string& linuxName,
          const std::string& winName)
{
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = win32::detail::AttributesOf(st, linuxName);
    // stat gives no creation time, so the time of the last write is used for both.
    data.ftCreationTime = win32::detail::ToFileTime(st.st_mtim);
    data.ftLastAccessTime = win32::detail::ToFileTime(st.st_atim);
    data.ftLastWriteTime = win32::detail::ToFileTime(st.st_mtim);
    auto size = S_ISDIR(st.st_mode) ? 0u : static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // Copied with its terminator and without a check here: the name must be shorter than MAX_PATH,
    // which Next makes sure of.
    std::memcpy(data.cFileName, winName.c_str(), winName.size() + 1);
}

// The next entry that matches; false at the end (errno 0) or on a read error (errno set).
bool Next(FindObject& f, WIN32_FIND_DATAA& data)
{
    while (f.dotsLeft > 0) {
        const char* name = f.dotsLeft == 2 ? "." : "..";
        --f.dotsLeft;
        struct stat st {};
        if (win32::WildcardMatch(f.pattern, name) && ::stat((f.linuxDir + "/" + name).c_str(), &st) == 0) {
            Fill(data, st, name, name);
            return true;
        }
    }
    int fd = ::dirfd(f.dir.get());
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(f.dir.get());
        if (!e)
            return false;
        std::string name = e->d_name;
        if (win32::IsDotOrDotDot(name))
            continue;
        std::string winName = win32::EscapeName(name);
        if (winName.size() >= MAX_PATH || !win32::WildcardMatch(f.pattern, winName))
            continue;
        if (f.namesOnly) {
            std::memcpy(data.cFileName, winName.c_str(), winName.size() + 1);
            return true;
        }
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, 0) != 0 &&
            ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        Fill(data, st, name, winName);
        return true;
    }
}

} // namespace

namespace {

HANDLE FindFirst(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData, bool namesOnly)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string full = lpFileName;
    std::string folder, pattern;
    auto sep = full.find_last_of("\\/");
    if (sep != std::string::npos) {
        folder = full.substr(0, sep + 1);
        pattern = full.substr(sep + 1);
    } else if (full.size() >= 2 && full[1] == ':') {
        folder = full.substr(0, 2);
        pattern = full.substr(2);
    } else {
        pattern = full;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto dir = win32::detail::MapName(folder.c_str());
    if (!dir)
        return INVALID_HANDLE_VALUE;

    auto find = std::make_unique<FindObject>();
    find->dir.reset(::opendir(dir->c_str()));
    if (!find->dir) {
        int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32::ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    find->linuxDir = *dir;
    find->pattern = pattern;
    find->namesOnly = namesOnly;
    std::string asWindows;
    try {
        asWindows = win32::ToWindowsPath(*dir);
    } catch (const std::exception&) {
        asWindows.clear(); // cannot happen once MapName has succeeded; treated as no drive root
    }
    bool driveRoot = asWindows.size() == 3 && asWindows[1] == ':' && asWindows[2] == '\\';
    find->dotsLeft = driveRoot ? 0 : 2;

    if (!Next(*find, *lpFindFileData)) {
        SetLastError(errno != 0 ? win32::ErrorFromErrno(errno) : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return win32::NewHandle(std::move(find));
}

} // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    return FindFirst(lpFileName, lpFindFileData, false);
}

HANDLE win32::detail::FindFirstName(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    return FindFirst(lpFileName, lpFindFileData, true);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto* find = win32::FromHandleAs<FindObject>(hFindFile);
    if (!find || !find->dir) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Next(*find, *lpFindFileData)) {
        SetLastError(errno != 0 ? win32::ErrorFromErrno(errno) : ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // The type is checked first, so a handle of another kind, such as an open file, is refused and
    // stays open.
    if (!win32::FromHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}
