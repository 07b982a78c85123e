// Drives: the links of the prefix's dosdevices/, their types and sizes.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/fileutil.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace {

constexpr std::uint64_t kMaxReportedBytes =
    0x7FFF8000u; // what Windows reports at most through the 32-bit call
constexpr DWORD kBytesPerSector = 512;
constexpr unsigned kScsiCdromMajor = 11; // /dev/sr*
constexpr unsigned kRamDiskMajor = 1;    // /dev/ram*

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

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The block device behind dev, from /sys: removable (its own flag or its disk's, or attached
// through USB), optical, memory.
void ReadDevice(dev_t dev, win32::VolumeFacts& facts)
{
    facts.opticalDevice = major(dev) == kScsiCdromMajor;
    std::string sys = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    std::string real = RealPath(sys);
    struct stat st {};
    if (real == sys || ::stat(sys.c_str(), &st) != 0)
        return; // no block device: a virtual or network file system
    std::string name = win32::LinuxNameOf(real);
    facts.ramDevice = major(dev) == kRamDiskMajor || name.rfind("zram", 0) == 0;
    bool partition = ::stat((sys + "/partition").c_str(), &st) == 0;
    facts.removableDevice = ReadFlag(partition ? sys + "/../removable" : sys + "/removable") ||
                            real.find("/usb") != std::string::npos;
}

// Undoes the octal escapes of a mountinfo field ("\040" for a blank).
std::string Unescape(std::string_view field)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool UnderMount(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The mount that holds path: the longest mount point above it (the later of equals, which covers
// the earlier), preferring mounts of the same device.
void ReadMount(const std::string& path, dev_t dev, win32::VolumeFacts& facts)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    std::size_t bestLength = 0;
    bool bestSameDevice = false;
    bool found = false;
    std::string wantDevice = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        std::string word, type;
        while (fields >> word && word != "-") {
        }
        if (!(fields >> type))
            continue;
        point = Unescape(point);
        if (!UnderMount(path, point))
            continue;
        bool sameDevice = device == wantDevice;
        if (found &&
            (sameDevice < bestSameDevice || (sameDevice == bestSameDevice && point.size() < bestLength)))
            continue;
        found = true;
        bestLength = point.size();
        bestSameDevice = sameDevice;
        facts.fsType = type;
        facts.mountPoint = point;
    }
}

std::mutex& ProbeMutex()
{
    static std::mutex m;
    return m;
}
std::function<std::optional<win32::VolumeFacts>(const std::string&)>& TestProbe()
{
    static std::function<std::optional<win32::VolumeFacts>(const std::string&)> probe;
    return probe;
}

std::optional<win32::VolumeFacts> Probe(const std::string& folder)
{
    {
        std::lock_guard lock(ProbeMutex());
        if (auto& probe = TestProbe())
            return probe(folder);
    }
    return win32::ProbeVolume(folder);
}

// The facts of a drive's target, nullopt for a drive that is not mapped or has no folder there.
std::optional<win32::VolumeFacts> DriveFacts(LPCSTR root, DWORD* error = nullptr)
{
    auto letter = RootLetter(root);
    if (!letter) {
        if (error)
            *error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    auto target = Target(*letter);
    if (!target) {
        if (error)
            *error = ERROR_INVALID_DRIVE;
        return std::nullopt;
    }
    auto facts = Probe(*target);
    if (!facts && error)
        *error = ERROR_PATH_NOT_FOUND;
    return facts;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

} // namespace

namespace win32 {

std::optional<VolumeFacts> ProbeVolume(const std::string& linuxFolder)
{
    struct stat st {};
    struct statfs fs {};
    struct statvfs vfs {};
    if (::stat(linuxFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::statfs(linuxFolder.c_str(), &fs) != 0 || ::statvfs(linuxFolder.c_str(), &vfs) != 0)
        return std::nullopt;
    VolumeFacts facts;
    facts.fsMagic = static_cast<unsigned long>(fs.f_type);
    facts.fragmentSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    facts.totalBlocks = vfs.f_blocks;
    facts.freeBlocks = vfs.f_bfree;
    facts.availableBlocks = vfs.f_bavail;
    ReadDevice(st.st_dev, facts);
    ReadMount(RealPath(linuxFolder), st.st_dev, facts);
    return facts;
}

void SetVolumeProbeForTesting(std::function<std::optional<VolumeFacts>(const std::string&)> probe)
{
    std::lock_guard lock(ProbeMutex());
    TestProbe() = std::move(probe);
}

UINT DriveTypeOf(const VolumeFacts& f)
{
    const std::string& type = f.fsType;
    auto mountedUnder = [&](std::string_view folder) {
        return f.mountPoint.compare(0, folder.size(), folder) == 0;
    };
    // A local volume is removable when its device says so or a desktop mounted it as media.
    UINT local = f.removableDevice || mountedUnder("/media/") || mountedUnder("/run/media/") ? DRIVE_REMOVABLE
                                                                                             : DRIVE_FIXED;
    // FUSE file systems tell their kind by the mount's type: fuseblk (ntfs-3g, exfat) sits on a
    // block device, sshfs and its kind reach another machine, the rest (bindfs, encfs, the
    // document portal) are local views. A FUSE mount of unknown type counts as a network one.
    bool fuse = static_cast<std::uint32_t>(f.fsMagic) == 0x65735546u || type == "fuse" || type == "fuseblk" ||
                type.rfind("fuse.", 0) == 0;
    if (fuse) {
        if (type == "fuseblk")
            return f.opticalDevice ? DRIVE_CDROM : local;
        std::string_view sub =
            type.rfind("fuse.", 0) == 0 ? std::string_view(type).substr(5) : std::string_view();
        bool network =
            sub.empty() || IsOneOf(sub, {"sshfs", "rclone", "s3fs", "gcsfuse", "curlftpfs", "davfs2",
                                         "gvfsd-fuse", "glusterfs", "ceph-fuse", "smbnetfs", "httpfs2",
                                         "goofys", "juicefs", "mfs", "lizardfs"});
        return network ? DRIVE_REMOTE : local;
    }
    switch (static_cast<std::uint32_t>(f.fsMagic)) {
    case 0x9660u:     // iso9660
    case 0x15013346u: // udf
        return DRIVE_CDROM;
    case 0x6969u:     // nfs
    case 0x517Bu:     // smb
    case 0xFE534D42u: // smb2
    case 0xFF534D42u: // cifs
    case 0x5346414Fu: // afs
    case 0x73757245u: // coda
    case 0x564Cu:     // ncp
    case 0x01021997u: // 9p
    case 0x00C36400u: // ceph
    case 0x0BD00BD0u: // lustre
        return DRIVE_REMOTE;
    case 0x01021994u: // tmpfs
    case 0x858458F6u: // ramfs
        return DRIVE_RAMDISK;
    default:
        break;
    }
    if (IsOneOf(type, {"iso9660", "udf"}) || f.opticalDevice)
        return DRIVE_CDROM;
    if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "9p", "ceph", "lustre",
                       "glusterfs", "orangefs", "beegfs"}))
        return DRIVE_REMOTE;
    if (IsOneOf(type, {"tmpfs", "ramfs"}) || f.ramDevice)
        return DRIVE_RAMDISK;
    return local;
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
    auto facts = DriveFacts(lpRootPathName);
    return facts ? win32::DriveTypeOf(*facts) : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    DWORD error = ERROR_SUCCESS;
    auto facts = DriveFacts(lpRootPathName, &error);
    if (!facts) {
        SetLastError(error);
        return FALSE;
    }
    auto view = win32::ClusterViewOf(facts->fragmentSize, facts->totalBlocks, facts->availableBlocks);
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
    auto facts = Probe(*dir);
    if (!facts) {
        struct stat st {};
        int err = ::stat(dir->c_str(), &st) != 0 ? errno : ENOTDIR;
        SetLastError(win32::detail::ErrorForPath(err, *dir));
        return FALSE;
    }
    std::uint64_t unit = facts->fragmentSize ? facts->fragmentSize : 1;
    auto bytes = [unit](std::uint64_t blocks) {
        return blocks > UINT64_MAX / unit ? UINT64_MAX : blocks * unit;
    };
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = bytes(facts->availableBlocks);
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = bytes(facts->totalBlocks);
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = bytes(facts->freeBlocks);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
