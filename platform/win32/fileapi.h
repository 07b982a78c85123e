// Win32 files, folders, temporary names and drives on Linux. Every name is in Windows form and is
// mapped with platform/win32/paths.h at the boundary.
//
// What Linux cannot do as Windows did:
// - Share modes are accepted and not enforced (Linux has no mandatory file locking), but for one
//   rule of Windows that several programs sharing a folder rely on: a regular file that a handle
//   holds open is not deleted by DeleteFileA unless the handle shares deletion (FILE_SHARE_DELETE).
//   It holds across processes, as the handle holds a shared flock(2) on its open file description:
//   released when the last descriptor of it closes, also by a crash, and kept by a child that
//   inherited the handle. Other programs that unlink the file directly are not stopped, and on a
//   file system without flock (some network ones) nothing is held.
// - CreateFileA never writes through a symlink: a call that may create or write a file refuses a
//   symlink in the file's place (ERROR_ACCESS_DENIED). A read-only OPEN_EXISTING follows links as any
//   reader does.
// - Folder listings give "." and ".." first for every folder but a drive root, as Windows does; the
//   rest comes in the file system's order. A name whose Windows form does not fit cFileName is left
//   out of FindFirstFileA's listing.
// - Attributes come from the owner's permission bits and the name: READONLY without the owner's write
//   bit, HIDDEN for a name starting with '.', ARCHIVE for every regular file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/handles.h"
#include "platform/win32/wintypes.h"

constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Files. The handle's descriptor is close-on-exec; bInheritHandle of the security attributes is kept
// on the handle for the process layer (win32::IsInheritable). New files get mode 0600 (0400 with
// FILE_ATTRIBUTE_READONLY). A folder, or anything but a regular file or a character device, is
// refused with ERROR_ACCESS_DENIED. After CREATE_ALWAYS or OPEN_ALWAYS the last error is
// ERROR_ALREADY_EXISTS when the file was there, else ERROR_SUCCESS. Without FILE_SHARE_DELETE in
// dwShareMode, the handle holds a regular file against DeleteFileA until it is closed (above); a
// file that a DeleteFileA removes while it is being opened is opened (or made) again.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// lpOverlapped must be NULL. A read at the end gives TRUE with 0 bytes.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPVOID lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Removes a file (a symlink itself, never its target); a folder gives ERROR_ACCESS_DENIED. A
// regular file that a handle of this or another process holds open (CreateFileA without
// FILE_SHARE_DELETE) stays, with ERROR_SHARING_VIOLATION.
BOOL DeleteFileA(LPCSTR lpFileName);
DWORD GetFileAttributesA(LPCSTR lpFileName);

// The prefix's "C:\windows\temp\", with its trailing backslash. Returns the length without the
// terminating NUL, or the size needed (with it) when the buffer is too small; 0 on failure.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// lpPathName, a backslash unless it ends with one, the first three characters of lpPrefixString, the
// number in upper-case hexadecimal and ".TMP", into a buffer of MAX_PATH characters. uUnique 0: a
// number is made up and the file created empty (exclusively, mode 0600); otherwise the name is only
// formed. Returns the number used, or 0 with the last error (ERROR_DIRECTORY for a folder that is
// not one, ERROR_FILE_EXISTS when every number is taken, ERROR_BUFFER_OVERFLOW for a name too long).
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// A search over one folder; the pattern is the last component, matched as win32::WildcardMatch does.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Removes an empty folder; a folder that holds anything, a file or a link fails (errno and the last
// error tell why).
BOOL RemoveDirectoryA(LPCSTR lpPathName);

// The current folder (paths.h's CurrentDirectory); same length rules as GetTempPathA.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);

// Drives: the links of the prefix's dosdevices/. A root is "X:\" (or "X:"); NULL is the current
// folder's drive. What a drive is comes from the volume its target lies on (win32::VolumeFacts):
// a CD (iso9660, udf, an optical drive), a network share (nfs, cifs, sshfs and the other network
// file systems), a RAM disk (tmpfs, ramfs, a RAM block device), removable media (a removable or
// USB device, or a volume mounted under /media or /run/media, as desktops mount sticks), else a
// fixed disk. A target that is missing or no folder is DRIVE_NO_ROOT_DIR.
DWORD GetLogicalDrives();
UINT GetDriveTypeA(LPCSTR lpRootPathName);
// Sectors of 512 bytes; the cluster counts are clamped so that each byte count stays within
// 0x7FFF8000 (2 GiB less 32 KiB), as Windows reports large drives through this call. The free
// count is what the caller may use (not the blocks kept for the superuser).
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
// The full 64-bit counts, for any folder of a drive.
BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                         ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes);

// Times: FILETIME counts 100 ns since 1601-01-01 UTC.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// Local time by the time zone rules in force at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);

namespace win32 {
// What the drive calls learn of the volume a folder lies on: statfs, the mount (from
// /proc/self/mountinfo) and the block device behind it (from /sys).
struct VolumeFacts {
    unsigned long fsMagic = 0;      // statfs f_type
    std::string fsType;             // the mount's type ("ext4", "fuseblk", "fuse.sshfs"); "" unknown
    std::string mountPoint;         // where that volume is mounted; "" unknown
    bool removableDevice = false;   // the block device (or its disk) is removable or sits on USB
    bool opticalDevice = false;     // the block device is an optical drive
    bool ramDevice = false;         // the block device is memory (ram0, zram0)
    std::uint64_t fragmentSize = 0; // statvfs: the unit of the block counts
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;
    std::uint64_t availableBlocks = 0; // free to an unprivileged user
};
// The facts for a Linux folder; nullopt when it is missing or no folder.
std::optional<VolumeFacts> ProbeVolume(const std::string& linuxFolder);
// For tests: answers in place of the system for every folder the drive calls look at (a planted
// drive table of every kind); an empty function puts the system back.
void SetVolumeProbeForTesting(std::function<std::optional<VolumeFacts>(const std::string&)> probe);
// The drive type of a volume with these facts (GetDriveTypeA's rule).
UINT DriveTypeOf(const VolumeFacts& facts);
// GetDiskFreeSpaceA's view of a file system with this fragment size and block counts.
struct ClusterView {
    DWORD sectorsPerCluster;
    DWORD bytesPerSector;
    DWORD freeClusters;
    DWORD totalClusters;
};
ClusterView ClusterViewOf(std::uint64_t fragmentSize, std::uint64_t totalBlocks,
                          std::uint64_t availableBlocks);
// A new folder of the user's own (mode 0700, whatever the umask) inside parent (Windows form),
// named prefix followed by eight random lower-case letters and digits and made exclusively, so that
// whatever is found in it later was put there by this process or its children. Its Windows name
// with a trailing '\', or nullopt with the last error set.
std::optional<std::string> MakePrivateFolder(std::string_view parent, std::string_view prefix);
// For a file about to be handed to the desktop's opener: true when the name is a regular file
// itself (not a symlink, a folder, a FIFO or a device) that can be opened for reading; its execute
// and set-id bits are then cleared, so that the opener shows it and never runs it. False, and
// nothing changed, for anything else.
bool PrepareForOpening(std::string_view windowsPath);
// For tests: the number GetTempFileNameA tries first (0: a random start, the default).
void SetTempNameStart(UINT start);
} // namespace win32
