// Files, temporary names, the current folder and file times.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace {

// FILETIME counts steps of 100 ns, so one second is ten million of them. Both conversions in this
// file rest on this and on the next constant.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochDelta = 11'644'473'600; // seconds from 1601-01-01 to 1970-01-01

// Guards tempNameStart, which SetTempNameStart writes and GetTempFileNameA reads.
std::mutex tempNameMutex;
// The first number GetTempFileNameA tries; 0 means that it picks a random one on each call.
UINT tempNameStart = 0;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Sets the last error itself, so a caller that gets null just returns its own failure value. An
// object whose descriptor is negative counts as an invalid handle too.
win32::FileObject* FileOf(HANDLE h)
{
    auto* file = win32::FromHandleAs<win32::FileObject>(h);
    if (!file || file->fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return file;
}

HANDLE Fail(DWORD err)
{
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
}

// Windows keeps a file that a handle holds open from DeleteFileA, unless the handle shares
// deletion. Here a handle holds its file by a shared flock on its open file description: the
// kernel drops it when the last descriptor of that description closes, also when the process
// dies, and a child that inherited the handle keeps it. DeleteFileA takes the exclusive lock
// before it removes the name, so it cannot while any handle, in any process, holds the file.
enum class Hold { Held, Unheld, Gone };

Hold HoldAgainstDelete(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Hold::Unheld;
    // An exclusive lock is a DeleteFileA removing the file at this instant (it keeps it no longer
    // than that), or someone else's lock: after a while the handle goes on without a hold.
    for (int wait = 0; wait < 500;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return ::fstat(fd, &st) == 0 && st.st_nlink == 0 ? Hold::Gone : Hold::Held;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Hold::Unheld; // a file system without flock: no hold to be had
        ::usleep(1000);
        ++wait;
    }
    return Hold::Unheld;
}

// Opens or makes the file as the disposition asks; -1 with errno on failure.
int OpenForCreateFile(const std::string& path, int base, bool create, bool exclusive, bool& existed)
{
    existed = false;
    if (!create) {
        const int fd = ::open(path.c_str(), base);
        existed = fd >= 0;
        return fd;
    }
    // First try to make it; when it is there, open what is there. A file removed in between is
    // made on the next round.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST || exclusive)
            return fd;
        fd = ::open(path.c_str(), base);
        if (fd >= 0) {
            existed = true;
            return fd;
        }
        if (errno != ENOENT)
            return -1;
    }
    return -1;
}

} // namespace

// -------------------------------------------------------------------------------------------------
// Shared helpers

namespace win32 {

// Knows the error number alone, so ENOENT becomes ERROR_FILE_NOT_FOUND here; ErrorForPath tells a
// missing folder from a missing file. Numbers not listed end as ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    // Opening a symlink with O_NOFOLLOW fails with ELOOP, so a link that CreateFileA refuses to
    // write through is reported as access denied.
    case ELOOP:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EIO:
        return ERROR_WRITE_FAULT;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return ERROR_NOT_READY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

namespace detail {

FILETIME ToFileTime(const struct timespec& ts)
{
    // The seconds are moved to the 1601 epoch before scaling. 1970-01-01 00:00:00 gives
    // 11,644,473,600 * 10,000,000 = 116,444,736,000,000,000 ticks.
    std::int64_t ticks =
        (static_cast<std::int64_t>(ts.tv_sec) + kEpochDelta) * kTicksPerSecond + ts.tv_nsec / 100;
    // A time before 1601 has no FILETIME form, as the two halves are unsigned; it becomes 0
    // instead of wrapping to a huge date.
    if (ticks < 0)
        ticks = 0;
    auto u = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

std::int64_t FileTimeTicks(const FILETIME& ft)
{
    std::uint64_t u = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // A value with the top bit set does not fit the signed result. It becomes -1, which TicksOf
    // turns into ERROR_INVALID_PARAMETER.
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? -1
               : static_cast<std::int64_t>(u);
}

DWORD AttributesOf(const struct stat& st, std::string_view linuxName)
{
    DWORD attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= FILE_ATTRIBUTE_READONLY;
    if (!linuxName.empty() && linuxName[0] == '.' && !win32::IsDotOrDotDot(linuxName))
        attr |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISREG(st.st_mode))
        attr |= FILE_ATTRIBUTE_ARCHIVE;
    return attr == 0 ? FILE_ATTRIBUTE_NORMAL : attr;
}

// An empty name is passed on to ToLinuxPath, not refused: FindFirstFileA relies on that for a
// pattern without a folder. Callers that need a name go through MapGivenName.
std::optional<std::string> MapName(LPCSTR windowsName)
{
    if (!windowsName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    try {
        auto mapped = ToLinuxPath(windowsName);
        if (!mapped)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return mapped;
    } catch (const std::exception&) {
        // The prefix cannot be made, so no drive can be reached: reported like a missing path.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
}

DWORD ErrorForPath(int err, const std::string& linuxPath)
{
    if (err == ENOENT) {
        struct stat st {};
        if (::stat(win32::LinuxFolderOf(linuxPath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    return ErrorFromErrno(err);
}

DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    // The two results differ by the terminator. For "C:\" a size of 4 copies the text and returns
    // 3; a size of 3, or a null buffer, copies nothing and returns 4, the size needed. A caller
    // sees success by a result below its size.
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace detail

void SetTempNameStart(UINT start)
{
    std::lock_guard lock(tempNameMutex);
    // Keeps the start within 16 bits like the numbers in the names. A start of 0x10000 is masked
    // to 0 and so means a random start again.
    tempNameStart = start & 0xFFFFu;
}

} // namespace win32

using win32::detail::CopyOut;
using win32::detail::ErrorForPath;
using win32::detail::MapName;

namespace {

// A name a call needs: none or an empty one fails with the given error, before any mapping.
std::optional<std::string> MapGivenName(LPCSTR windowsName, DWORD emptyError)
{
    // Tested before MapName because MapName accepts an empty string. The error differs by caller:
    // a bad path for the file calls, a bad parameter for SetCurrentDirectoryA.
    if (!windowsName || !*windowsName) {
        SetLastError(emptyError);
        return std::nullopt;
    }
    return MapName(windowsName);
}

} // namespace

// -------------------------------------------------------------------------------------------------
// Files

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (!lpFileName || !*lpFileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string_view name(lpFileName);
    if (IsSeparator(name.back()))
        return Fail(ERROR_INVALID_NAME);
    auto path = MapName(lpFileName);
    if (!path)
        return INVALID_HANDLE_VALUE;

    const bool wantRead = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool wantWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
    int access = wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
    // O_NONBLOCK keeps a FIFO in the file's place from hanging the open; it is cleared afterwards.
    int base = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

    bool create = false, exclusive = false, truncate = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        create = exclusive = true;
        break;
    case CREATE_ALWAYS:
        create = truncate = true;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        create = true;
        break;
    case TRUNCATE_EXISTING:
        if (!wantWrite)
            return Fail(ERROR_INVALID_PARAMETER);
        truncate = true;
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Whatever may create or change the file never goes through a symlink in its place.
    if (create || wantWrite || truncate)
        base |= O_NOFOLLOW;

    int fd = -1;
    bool existed = false;
    const bool holds = (dwShareMode & FILE_SHARE_DELETE) == 0;
    // A file that a DeleteFileA removed while it was being opened is gone once held: open again
    // (which makes it anew where the disposition may create it).
    for (int round = 0; round < 8; ++round) {
        fd = OpenForCreateFile(*path, base, create, exclusive, existed);
        if (fd < 0 || !holds || HoldAgainstDelete(fd) != Hold::Gone)
            break;
        ::close(fd);
        fd = -1;
        errno = ENOENT;
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST && exclusive)
            return Fail(ERROR_FILE_EXISTS);
        return Fail(ErrorForPath(err, *path));
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    // In a folder others may write to (a configured temporary folder), a file someone else made
    // first under our name is never written or emptied: what we write may be a password.
    if (existed && wantWrite && S_ISREG(st.st_mode) && st.st_uid != ::geteuid()) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Emptied only now, after the checks, so a refused file keeps its contents.
    if (existed && truncate && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return Fail(win32::ErrorFromErrno(err));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!existed && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(fd, 0400);

    bool inherit = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
    HANDLE h = win32::NewHandle(std::make_unique<win32::FileObject>(fd, inherit));
    bool reportExisting =
        existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPVOID lpOverlapped)
{
    // Cleared before the checks, so each failure below leaves a count of 0.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* file = FileOf(hFile);
    if (!file)
        return FALSE;
    ssize_t n;
    // A signal may interrupt the read before any data has come; that is no error, so the call is
    // repeated.
    do
        n = ::read(file->fd, lpBuffer, nNumberOfBytesToRead);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return FALSE;
    }
    // The count may be below the request. At the end of the file it is 0 and the call still
    // returns TRUE, which is how a caller notices the end.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* file = FileOf(hFile);
    if (!file)
        return FALSE;
    const char* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    // write may take less than it is given, so the rest is offered again: of 100 bytes, 60 may go
    // first and then 40 from p + 60. A request of 0 bytes skips the loop and succeeds.
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = ::write(file->fd, p + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is treated as a failure as well, since going on could loop without
        // progress. The count still tells how many bytes went out before.
        if (n <= 0) {
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            SetLastError(n < 0 ? win32::ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto* file = FileOf(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // Split into two halves: 5 GiB is 0x140000000, so the high part is 1 and the low part
    // 0x40000000. Without lpFileSizeHigh the caller gets the low part alone.
    auto size = static_cast<std::uint64_t>(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS); // so that a size of 0xFFFFFFFF can be told from a failure
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto* file = FileOf(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high half, the low half is taken as unsigned so that its top bit is not spread over
    // the high one: high 0 with low 0x80000000 moves 2 GiB forward, and high -1 with low -10 gives
    // -10. Without a high half, the low one is a signed distance by itself.
    std::int64_t distance = lpDistanceToMoveHigh ? (static_cast<std::int64_t>(*lpDistanceToMoveHigh) << 32) |
                                                       static_cast<std::uint32_t>(lDistanceToMove)
                                                 : lDistanceToMove;
    // A method above FILE_END also lands on SEEK_END here; the check that follows rejects it
    // before the seek.
    int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (dwMoveMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = ::lseek(file->fd, static_cast<off_t>(distance), whence);
    if (pos < 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    auto u = static_cast<std::uint64_t>(pos);
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(u >> 32);
    else if (u > 0xFFFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A low half of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so the cleared error is what marks
    // it as a position.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(u & 0xFFFFFFFFu);
}

namespace {

// A descriptor of the regular file at path for DeleteFileA's exclusive lock (HoldAgainstDelete);
// -1 when it cannot be opened at all, which leaves nothing to test.
int OpenToProbe(const std::string& path)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(path.c_str(), O_RDONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::open(path.c_str(), O_WRONLY | flags);
}

// False when a handle holds the file (its shared lock stands in the way).
bool NoHandleHolds(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            return true; // a file system without flock holds nothing
    }
    return true;
}

} // namespace

BOOL DeleteFileA(LPCSTR lpFileName)
{
    auto path = MapGivenName(lpFileName, ERROR_PATH_NOT_FOUND);
    if (!path)
        return FALSE;
    struct stat st {};
    const bool there = ::lstat(path->c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const int probe = there && S_ISREG(st.st_mode) ? OpenToProbe(*path) : -1;
    if (probe >= 0 && !NoHandleHolds(probe)) {
        ::close(probe);
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const bool removed = ::unlink(path->c_str()) == 0;
    const int err = errno;
    if (probe >= 0)
        ::close(probe); // only now, so that nobody holds the file between the test and the removal
    if (!removed) {
        SetLastError(ErrorForPath(err, *path));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    auto path = MapGivenName(lpFileName, ERROR_PATH_NOT_FOUND);
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0 && ::lstat(path->c_str(), &st) != 0) {
        SetLastError(ErrorForPath(errno, *path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return win32::detail::AttributesOf(st, win32::LinuxNameOf(*path));
}

// -------------------------------------------------------------------------------------------------
// Temporary names

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string path;
    try {
        // The path ends in a backslash, so a caller can append a file name directly. PrefixDir and
        // ToWindowsPath are both inside the try because an exception must not reach a Win32
        // caller.
        path = win32::ToWindowsPath(win32::PrefixDir() + "/drive_c/windows/temp") + "\\";
    } catch (const std::exception&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOut(path, nBufferLength, lpBuffer);
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    // Three characters of the prefix count: "report" becomes "rep". A null prefix is the same as
    // an empty one.
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    // The prefix becomes part of a file name, so separators, which would lead to another folder,
    // are refused along with control characters and the others Windows forbids.
    for (char c : prefix) {
        auto u = static_cast<unsigned char>(c);
        if (IsSeparator(c) || u < 0x20 || std::strchr(":*?\"<>|", c)) {
            SetLastError(ERROR_INVALID_NAME);
            return 0;
        }
    }
    auto dir = MapName(folder.c_str());
    struct stat st {};
    // Replaces any error MapName has set: whatever is wrong with the folder is reported as
    // ERROR_DIRECTORY.
    if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // The name handed back keeps the caller's spelling of the folder; the mapped path in dir is
    // used for the file itself.
    std::string stem = folder;
    if (!stem.empty() && !IsSeparator(stem.back()))
        stem += '\\';
    stem += prefix;

    auto form = [&](unsigned n) {
        // Both uses pass at most 0xFFFF, so four digits and the terminator fit. There is no
        // padding: 26 gives "1A.TMP".
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", n);
        return std::string(hex) + ".TMP";
    };
    // Copies without a length check: both uses test the name against MAX_PATH first, and the
    // caller's buffer must hold MAX_PATH bytes.
    auto deliver = [&](unsigned n, const std::string& name) -> UINT {
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return n;
    };

    // With a number from the caller the name is just composed; no file is made and none is looked
    // for. The name uses the low 16 bits while the full number is returned: 0x1002A gives
    // "2A.TMP".
    if (uUnique != 0) {
        std::string name = stem + form(uUnique & 0xFFFFu);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        return deliver(uUnique, name);
    }

    unsigned start;
    {
        std::lock_guard lock(tempNameMutex);
        start = tempNameStart;
    }
    // The random start falls in 1 to 65535, so processes that use the same folder seldom begin at
    // the same name.
    if (start == 0)
        start = std::random_device{}() % 0xFFFFu + 1;
    std::string linuxStem = *dir + "/" + win32::UnescapeName(prefix);
    for (unsigned i = 0; i < 0xFFFFu; ++i) {
        // Walks 1 to 65535 as a ring, trying each number once: from 65535 the next is (65534 + 1)
        // % 65535 + 1 = 1. Zero is left out because returning it means failure.
        unsigned n = (start - 1 + i) % 0xFFFFu + 1;
        std::string tail = form(n);
        std::string name = stem + tail;
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string linuxName = linuxStem + tail;
        // Making the file is what reserves the name: with O_EXCL two callers cannot both get it.
        // The file stays behind, empty, for the caller to open, and mode 0600 keeps other users
        // out.
        int fd =
            ::open(linuxName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            // EINTR is accepted, as Linux has released the descriptor by then. On other errors the
            // new file is removed, after errno has been read, since unlink may change it.
            if (::close(fd) != 0 && errno != EINTR) {
                SetLastError(win32::ErrorFromErrno(errno));
                ::unlink(linuxName.c_str());
                return 0;
            }
            return deliver(n, name);
        }
        // EEXIST alone leads on to the next number. Another error, such as a folder without write
        // access, would meet each name in turn.
        if (errno != EEXIST) {
            SetLastError(ErrorForPath(errno, linuxName));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// -------------------------------------------------------------------------------------------------
// The current folder

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string cwd;
    try {
        cwd = win32::CurrentDirectory();
    } catch (const std::exception&) {
        cwd.clear();
    }
    // An exception and an empty result are treated alike. Without this test CopyOut would return 0
    // for an empty text with no error set.
    if (cwd.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return CopyOut(cwd, nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    auto path = MapGivenName(lpPathName, ERROR_INVALID_PARAMETER);
    if (!path)
        return FALSE;
    // The current folder belongs to the process, so this moves relative Linux paths in all its
    // threads.
    if (::chdir(path->c_str()) != 0) {
        int err = errno;
        SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : ErrorForPath(err, *path));
        return FALSE;
    }
    return TRUE;
}

// -------------------------------------------------------------------------------------------------
// File times

namespace {

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. 1970-01-01
    // comes in as 0 and goes on as 719468.
    z += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment rounds
    // negative days down, as C++ division rounds towards zero. 719468 gives era 4 and day 135080
    // within it.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365: (135080 - 92 + 3 - 0) / 365 = 369, which
    // makes y 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March on repeat in groups of five with 153 days. Day 306 of the year gives (1530
    // + 2) / 153 = 10 and then day 306 - 306 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February of the next calendar year. In the
    // example mp 10 gives month 1, and the year goes from 1969 to 1970.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (month <= 2));
}

} // namespace

namespace {

// The time's 100 ns ticks since 1601; -1 (with ERROR_INVALID_PARAMETER) for a missing argument or
// a time before 1601.
std::int64_t TicksOf(const FILETIME* time, const void* out)
{
    // The output pointer is tested here too, so both callers need just one check before they write
    // through it.
    const std::int64_t ticks = time && out ? win32::detail::FileTimeTicks(*time) : -1;
    if (ticks < 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return ticks;
}

} // namespace

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime)
{
    const std::int64_t ticks = TicksOf(lpFileTime, lpSystemTime);
    if (ticks < 0)
        return FALSE;
    // Ticks below a millisecond are dropped, as SYSTEMTIME has no field for them.
    std::int64_t ms = ticks / 10'000;
    std::int64_t days = ms / 86'400'000;
    std::int64_t inDay = ms % 86'400'000;
    int year;
    unsigned month, day;
    CivilFromDays(days - 134'774, year, month, day); // 1601-01-01 is day -134774 of 1970's count
    // The largest tick count TicksOf lets through lies in the year 30828, so the year fits a WORD.
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month);
    lpSystemTime->wDay = static_cast<WORD>(day);
    // Sunday is 0. For 1970-01-01 this gives (134774 + 1) % 7 = 4, a Thursday.
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    // For example, 49,530,250 ms into the day is 13:45:30.250.
    lpSystemTime->wHour = static_cast<WORD>(inDay / 3'600'000);
    lpSystemTime->wMinute = static_cast<WORD>(inDay / 60'000 % 60);
    lpSystemTime->wSecond = static_cast<WORD>(inDay / 1000 % 60);
    lpSystemTime->wMilliseconds = static_cast<WORD>(inDay % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime)
{
    const std::int64_t ticks = TicksOf(lpFileTime, lpLocalFileTime);
    if (ticks < 0)
        return FALSE;
    // Whole seconds are enough to look up the zone offset. The shift below is applied to the full
    // ticks, so the fraction of a second is kept.
    std::time_t t = static_cast<std::time_t>(ticks / kTicksPerSecond - kEpochDelta);
    struct tm local {};
    if (!::localtime_r(&t, &local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset is the one in force at that moment, summer time included. Two hours east of UTC
    // adds 7200 * 10,000,000 = 72,000,000,000 ticks.
    std::int64_t shifted = ticks + static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
    // West of UTC, a time in the first hours of 1601 would fall before the epoch, which FILETIME
    // cannot hold.
    if (shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto u = static_cast<std::uint64_t>(shifted);
    *lpLocalFileTime = FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
    return TRUE;
}
