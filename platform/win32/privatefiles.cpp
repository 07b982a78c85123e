// Removing empty folders, folders of the user's own, and files made safe to open.
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

using win32::detail::ErrorForPath;
using win32::detail::MapName;

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    auto path = MapName(lpPathName);
    if (!path)
        return FALSE;
    if (::rmdir(path->c_str()) != 0) {
        SetLastError(ErrorForPath(errno, *path));
        return FALSE;
    }
    return TRUE;
}

namespace win32 {

std::optional<std::string> MakePrivateFolder(std::string_view parent, std::string_view prefix)
{
    const std::string parentName(parent);
    if (parentName.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    auto linuxParent = MapName(parentName.c_str());
    if (!linuxParent)
        return std::nullopt;
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    const std::string windowsParent =
        parentName.back() == '\\' || parentName.back() == '/' ? parentName : parentName + "\\";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 8; ++i)
            name += letters[pick(random)];
        const std::string linux = *linuxParent + (linuxParent->back() == '/' ? "" : "/") + name;
        if (::mkdir(linux.c_str(), 0700) == 0) {
            // The umask may have taken the owner's bits; the folder is to be exactly private.
            if (::chmod(linux.c_str(), 0700) != 0) {
                const int err = errno;
                ::rmdir(linux.c_str());
                SetLastError(ErrorForPath(err, linux));
                return std::nullopt;
            }
            return windowsParent + name + "\\";
        }
        if (errno != EEXIST) {
            SetLastError(ErrorForPath(errno, linux));
            return std::nullopt;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return std::nullopt;
}

bool PrepareForOpening(std::string_view windowsPath)
{
    const std::string name(windowsPath);
    auto path = MapName(name.c_str());
    if (!path)
        return false;
    // No link is followed, and a FIFO does not block the open.
    const int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool cleared = regular && ::fchmod(fd, st.st_mode & 0666) == 0;
    ::close(fd);
    return cleared;
}

} // namespace win32
