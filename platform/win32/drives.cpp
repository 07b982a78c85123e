// Drives: the links of the prefix's dosdevices/, their types and sizes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"
#include "platform/win32/paths.h"

namespace {

constexpr std::uint64_t kMaxReportedBytes =
    0x7FFF8000u; // what Windows reports at most through the 32-bit call
constexpr DWORD kBytesPerSector = 512;

// The drive letter a root names: "X:\", "X:/" or "X:"; NULL is the current folder's drive.
std::optional<char> RootLetter(LPCSTR root)
{
    // An empty root differs from NULL: it fails the length test below and names no drive.
    std::string r;
    if (root) {
        r = root;
    } else {
        try {
            r = win32::CurrentDirectory().substr(0, 3);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    bool letter =
        r.size() >= 2 && r[1] == ':' && ((r[0] >= 'a' && r[0] <= 'z') || (r[0] >= 'A' && r[0] <= 'Z'));
    // A longer path such as "C:\dir" is refused, since a root has at most three characters.
    if (!letter || r.size() > 3 || (r.size() == 3 && r[2] != '\\' && r[2] != '/'))
        return std::nullopt;
    // Setting bit 0x20 folds the letter to lower case ('C' 0x43 becomes 'c' 0x63), the form used
    // for the drive lookup.
    return static_cast<char>(r[0] | 0x20);
}

// Turns an exception from the lookup into nullopt, so callers treat a failed lookup like a drive
// that does not exist and nothing is thrown through the Win32 calls.
std::optional<std::string> Target(char letter)
{
    try {
        return win32::DriveTarget(letter);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ReadFlag(const std::string& path)
{
    std::ifstream in(path);
    char c = 0;
    // A file that cannot be opened or is empty fails the extraction and reads as false.
    return in >> c && c == '1';
}

// Whether the block device holding `dev` is removable (partitions ask their disk).
bool RemovableDevice(dev_t dev)
{
    std::string sys = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    struct stat st {};
    // File systems without a block device behind them, such as network mounts, have no entry here
    // and count as not removable.
    if (::stat(sys.c_str(), &st) != 0)
        return false;
    if (::stat((sys + "/partition").c_str(), &st) == 0)
        return ReadFlag(sys + "/../removable");
    return ReadFlag(sys + "/removable");
}

} // namespace

namespace win32 {

UINT DriveTypeOf(unsigned long fsMagic, bool removableDevice)
{
    // Keeping the low 32 bits lets a magic with its top bit set match even when it arrives
    // sign-extended from a signed f_type. The removable flag counts only for file systems not
    // listed, so an iso9660 stick is still a CD-ROM.
    switch (static_cast<std::uint32_t>(fsMagic)) {
    case 0x9660u:     // iso9660
    case 0x15013346u: // udf
        return DRIVE_CDROM;
    case 0x6969u:     // nfs
    case 0x517Bu:     // smb
    case 0xFE534D42u: // smb2
    case 0xFF534D42u: // cifs
    case 0x65735546u: // fuse
    case 0x5346414Fu: // afs
    case 0x73757245u: // coda
    case 0x564Cu:     // ncp
    case 0x01021997u: // 9p
    case 0x00C36400u: // ceph
        return DRIVE_REMOTE;
    case 0x01021994u: // tmpfs
    case 0x858458F6u: // ramfs
        return DRIVE_RAMDISK;
    default:
        return removableDevice ? DRIVE_REMOVABLE : DRIVE_FIXED;
    }
}

ClusterView ClusterViewOf(std::uint64_t fragmentSize, std::uint64_t totalBlocks,
                          std::uint64_t availableBlocks)
{
    std::uint64_t unit = fragmentSize ? fragmentSize : kBytesPerSector;
    // The clamp keeps a cluster between 512 bytes and 64 KiB. A 4096-byte unit gives 8 sectors; a
    // 1 MiB unit would give 2048 and is held to 128, so each of its blocks counts as 16 clusters.
    DWORD sectorsPerCluster = static_cast<DWORD>(std::clamp<std::uint64_t>(unit / kBytesPerSector, 1, 128));
    std::uint64_t cluster = std::uint64_t{sectorsPerCluster} * kBytesPerSector;
    // With 4096-byte clusters the limit is 524280, so a 100 GiB drive of 26214400 blocks reports
    // 524280 clusters.
    std::uint64_t maxClusters = kMaxReportedBytes / cluster;
    // Bytes first, then clusters: a fragment size that is not a multiple of the cluster still counts.
    auto clusters = [&](std::uint64_t blocks) {
        // The division tests for overflow before multiplying; a byte count too large for 64 bits
        // saturates and is then cut to maxClusters.
        std::uint64_t bytes = blocks > UINT64_MAX / unit ? UINT64_MAX : blocks * unit;
        return static_cast<DWORD>(std::min(bytes / cluster, maxClusters));
    };
    return ClusterView{sectorsPerCluster, kBytesPerSector, clusters(availableBlocks), clusters(totalBlocks)};
}

} // namespace win32

DWORD GetLogicalDrives()
{
    try {
        DWORD mask = 0;
        for (const auto& d : win32::DriveTable())
            mask |= 1u << (d.letter - 'a');
        // An empty table also returns 0, so the last error is what separates it from a failure.
        SetLastError(ERROR_SUCCESS);
        return mask;
    } catch (const std::exception&) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
}

UINT GetDriveTypeA(LPCSTR lpRootPathName)
{
    auto letter = RootLetter(lpRootPathName);
    if (!letter)
        return DRIVE_NO_ROOT_DIR;
    auto target = Target(*letter);
    if (!target)
        return DRIVE_NO_ROOT_DIR;
    struct stat st {};
    struct statfs fs {};
    // stat supplies the device number for the removable test and statfs the magic. A target that
    // is missing or not a folder is reported as no root.
    if (::stat(target->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::statfs(target->c_str(), &fs) != 0)
        return DRIVE_NO_ROOT_DIR;
    return win32::DriveTypeOf(static_cast<unsigned long>(fs.f_type), RemovableDevice(st.st_dev));
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    auto letter = RootLetter(lpRootPathName);
    if (!letter) {
        // A malformed root and a well-formed letter without a drive get different errors.
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    auto target = Target(*letter);
    if (!target) {
        SetLastError(ERROR_INVALID_DRIVE);
        return FALSE;
    }
    struct statvfs vfs {};
    if (::statvfs(target->c_str(), &vfs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Block counts are in f_frsize units, with f_bsize standing in when that is 0. f_bavail leaves
    // out blocks reserved for privileged users.
    auto view = win32::ClusterViewOf(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize, vfs.f_blocks, vfs.f_bavail);
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = view.sectorsPerCluster;
    if (lpBytesPerSector)
        *lpBytesPerSector = view.bytesPerSector;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = view.freeClusters;
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = view.totalClusters;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                         ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes)
{
    auto dir = win32::detail::MapName(lpDirectoryName ? lpDirectoryName : "");
    if (!dir)
        return FALSE;
    struct statvfs vfs {};
    if (::statvfs(dir->c_str(), &vfs) != 0) {
        SetLastError(win32::detail::ErrorForPath(errno, *dir));
        return FALSE;
    }
    // Unlike GetDiskFreeSpaceA, this neither rounds to clusters nor applies the 2 GiB limit.
    std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
    // f_bfree includes the reserved blocks, so this can exceed the caller's figure: with 4096-byte
    // units, 1000 free and 950 available blocks give 4096000 and 3891200 bytes.
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * unit;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
