#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"
#include "tests/platform/win32/volume_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;

// One bit per letter, starting at a: 'a' gives 1, 'c' gives 4 and 'z' gives 1 << 25. The letter
// must be lower case, or the shift count is wrong.
constexpr DWORD Bit(char letter)
{
    return 1u << (letter - 'a');
}

// The file system type /proc/self/mounts gives for a mount point, or "".
std::string MountType(const std::string& mountPoint)
{
    // Each line holds device, mount point, type and further fields. Blanks within a mount point
    // are written as octal escapes there, so reading word by word keeps the fields apart. Without
    // a match the result stays empty.
    std::istringstream in(ReadText("/proc/self/mounts"));
    std::string dev, point, type, rest, found;
    while (in >> dev >> point >> type && std::getline(in, rest))
        if (point == mountPoint)
            found = type; // the last mount on a point is the one seen
    return found;
}

class Drives : public PrefixTest {};

TEST_F(Drives, LogicalDrivesFollowTheTable)
{
    EXPECT_EQ(GetLogicalDrives(), Bit('c') | Bit('z'));
    MapDrive('d', root);
    // A letter counts as soon as it is mapped, even if its target does not exist. GetDriveTypeA is
    // where such a drive shows as having no root.
    MapDrive('a', root / "missing");
    EXPECT_EQ(GetLogicalDrives(), Bit('a') | Bit('c') | Bit('d') | Bit('z'));
    // Removing the link must show in the very next call, so the set of drives cannot be remembered
    // from earlier ones.
    fs::remove(Prefix() / "dosdevices/z:");
    EXPECT_EQ(GetLogicalDrives(), Bit('a') | Bit('c') | Bit('d'));
}

TEST_F(Drives, DriveTypes)
{
    MapDrive('m', root / "missing");
    WriteText(root / "afile", "");
    MapDrive('f', root / "afile");
    MapDrive('p', "/proc");
    // Only a drive root has a type. "C:\windows" exists and still gets DRIVE_NO_ROOT_DIR, while
    // "P:", "P:/" and "p:\" all count as the same root.
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {
        {"m:\\", DRIVE_NO_ROOT_DIR}, // target gone
        {"F:\\", DRIVE_NO_ROOT_DIR}, // target is no folder
        {"Q:\\", DRIVE_NO_ROOT_DIR}, // no such drive
        {"C:\\windows", DRIVE_NO_ROOT_DIR},
        {"C:\\windows\\", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR},
        {"\\\\server\\share\\", DRIVE_NO_ROOT_DIR},
        {"p:\\", DRIVE_FIXED}, // procfs: no block device, none of the special kinds
        {"P:", DRIVE_FIXED},
        {"P:/", DRIVE_FIXED},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(GetDriveTypeA(tc.root), tc.type) << tc.root;

    // The prefix may lie on any kind of disk, so several answers are accepted. The lines below
    // then require the same answer for the other letter case and for null.
    UINT c = GetDriveTypeA("c:\\");
    EXPECT_TRUE(c == DRIVE_FIXED || c == DRIVE_RAMDISK || c == DRIVE_REMOVABLE || c == DRIVE_REMOTE) << c;
    EXPECT_EQ(GetDriveTypeA("C:\\"), c);
    fs::current_path(DriveC() / "windows");
    EXPECT_EQ(GetDriveTypeA(nullptr), c); // the current folder's drive
}

TEST_F(Drives, RamDisk)
{
    // The next check needs a tmpfs mounted at this place. Where there is none the test is skipped,
    // not failed.
    if (MountType("/dev/shm") != "tmpfs")
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    MapDrive('r', "/dev/shm");
    EXPECT_EQ(GetDriveTypeA("R:\\"), DRIVE_RAMDISK);
}

TEST(DriveTypeOf, FileSystemKinds)
{
    struct Case {
        unsigned long magic;
        bool removable;
        UINT type;
    } cases[] = {
        {0x9660, false, DRIVE_CDROM},       {0x15013346, false, DRIVE_CDROM},
        {0x6969, false, DRIVE_REMOTE},      {0xFF534D42, false, DRIVE_REMOTE},
        {0xFE534D42, false, DRIVE_REMOTE},  {0x517B, false, DRIVE_REMOTE},
        {0x65735546, false, DRIVE_REMOTE},  {0x01021994, false, DRIVE_RAMDISK},
        {0x858458F6, false, DRIVE_RAMDISK}, {0xEF53, false, DRIVE_FIXED},
        {0xEF53, true, DRIVE_REMOVABLE},    {0x4D44, true, DRIVE_REMOVABLE},
        {0x9660, true, DRIVE_CDROM},        {0x9123683E, false, DRIVE_FIXED},
    };
    for (const auto& tc : cases) {
        win32::VolumeFacts f;
        f.fsMagic = tc.magic;
        f.removableDevice = tc.removable;
        EXPECT_EQ(win32::DriveTypeOf(f), tc.type) << std::hex << tc.magic;
    }
}

TEST(DriveTypeOf, TheMountAndTheDeviceTellWhatStatfsCannot)
{
    constexpr unsigned long fuse = 0x65735546, ext4 = 0xEF53, vfat = 0x4D44;
    struct Case {
        unsigned long magic;
        const char* type;
        const char* mountPoint;
        bool removable, optical, ram;
        UINT drive;
    } cases[] = {
        // FUSE by the mount's type: a disk through ntfs-3g, a share through sshfs, a local view.
        {fuse, "fuseblk", "/mnt/win", false, false, false, DRIVE_FIXED},
        {fuse, "fuseblk", "/media/ann/USB", false, false, false, DRIVE_REMOVABLE},
        {fuse, "fuseblk", "/mnt/stick", true, false, false, DRIVE_REMOVABLE},
        {fuse, "fuse.sshfs", "/home/ann/server", false, false, false, DRIVE_REMOTE},
        {fuse, "fuse.gvfsd-fuse", "/run/user/1000/gvfs", false, false, false, DRIVE_REMOTE},
        {fuse, "fuse.bindfs", "/home/ann/view", false, false, false, DRIVE_FIXED},
        {fuse, "fuse", "/mnt/x", false, false, false, DRIVE_REMOTE},
        // Volumes a desktop mounted as media are removable; a look-alike folder is not.
        {ext4, "ext4", "/media/ann/BACKUP", false, false, false, DRIVE_REMOVABLE},
        {vfat, "vfat", "/run/media/ann/CAMERA", false, false, false, DRIVE_REMOVABLE},
        {ext4, "ext4", "/mediastore", false, false, false, DRIVE_FIXED},
        {ext4, "ext4", "/", false, false, false, DRIVE_FIXED},
        // The device's kind.
        {vfat, "vfat", "/mnt/disc", false, true, false, DRIVE_CDROM},
        {ext4, "ext4", "/mnt/fast", false, false, true, DRIVE_RAMDISK},
        // The type alone, when statfs gives a magic number of no known kind.
        {0, "nfs4", "/net/home", false, false, false, DRIVE_REMOTE},
        {0, "cifs", "/mnt/share", false, false, false, DRIVE_REMOTE},
        {0, "tmpfs", "/tmp", false, false, false, DRIVE_RAMDISK},
        {0, "udf", "/mnt/dvd", false, false, false, DRIVE_CDROM},
    };
    for (const auto& tc : cases) {
        win32::VolumeFacts f;
        f.fsMagic = tc.magic;
        f.fsType = tc.type;
        f.mountPoint = tc.mountPoint;
        f.removableDevice = tc.removable;
        f.opticalDevice = tc.optical;
        f.ramDevice = tc.ram;
        EXPECT_EQ(win32::DriveTypeOf(f), tc.drive) << tc.type << " on " << tc.mountPoint;
    }
}

TEST(ClusterView, ClampedLikeWindowsAbove2GiB)
{
    // Mind the order: the input names all blocks before the available ones, the view names free
    // clusters before the total. In the first case 10240 therefore moves from last place to third.
    struct Case {
        std::uint64_t frag, blocks, avail;
        win32::ClusterView view;
    } cases[] = {
        // 100 MiB with 4 KiB blocks, 40 MiB free: the true figures.
        {4096, 25600, 10240, {8, 512, 10240, 25600}},
        // 1 TiB: both counts clamped to 0x7FFF8000 bytes.
        {4096, 268435456, 134217728, {8, 512, 524280, 524280}},
        // 3 GiB of which 1 GiB free: only the total is clamped.
        {4096, 786432, 262144, {8, 512, 262144, 524280}},
        // 1 KiB blocks: two sectors a cluster.
        {1024, 1000, 10, {2, 512, 10, 1000}},
        // Odd sizes: a fragment smaller than a sector still makes one-sector clusters.
        {256, 1000, 1000, {1, 512, 500, 500}},
        // Huge fragments: at most 64 KiB clusters.
        {1 << 20, 10, 10, {128, 512, 160, 160}},
        {0, 10, 10, {1, 512, 10, 10}},
    };
    for (const auto& tc : cases) {
        // Counts are converted from fragments to clusters. With 256-byte fragments, 1000 of them
        // are 256000 bytes, or 500 clusters of 512. With 1 MiB fragments, 10 become 160 clusters
        // of 64 KiB.
        auto v = win32::ClusterViewOf(tc.frag, tc.blocks, tc.avail);
        EXPECT_EQ(v.sectorsPerCluster, tc.view.sectorsPerCluster) << tc.blocks;
        EXPECT_EQ(v.bytesPerSector, tc.view.bytesPerSector) << tc.blocks;
        EXPECT_EQ(v.freeClusters, tc.view.freeClusters) << tc.blocks;
        EXPECT_EQ(v.totalClusters, tc.view.totalClusters) << tc.blocks;
        // Every byte count fits a signed 32-bit number.
        std::uint64_t cluster = std::uint64_t{v.sectorsPerCluster} * v.bytesPerSector;
        // Callers may multiply these figures in signed 32-bit arithmetic, so the clamp has to hold
        // for the product. 524280 clusters of 4096 bytes are 0x7FFF8000, just below the limit.
        EXPECT_LE(cluster * v.totalClusters, 0x7FFFFFFFu);
        EXPECT_LE(cluster * v.freeClusters, 0x7FFFFFFFu);
    }
}

TEST_F(Drives, DiskFreeSpace)
{
    DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeC, &totalC));
    EXPECT_EQ(bps, 512u);
    EXPECT_GE(spc, 1u);
    EXPECT_LE(freeC, totalC);
    EXPECT_GT(totalC, 0u);

    ULARGE_INTEGER avail{}, total{}, totalFree{};
    // The Ex call accepts any folder on the drive, where the older one insists on a root.
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\windows\\temp", &avail, &total, &totalFree));
    EXPECT_LE(avail.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    std::uint64_t cluster = std::uint64_t{spc} * bps;
    // Both calls must describe the same disk, so the expected count is worked out from the byte
    // total with the same clamp. Free space can change between the calls and is left out of the
    // comparison.
    std::uint64_t expectTotal = std::min<std::uint64_t>(total.QuadPart, 0x7FFF8000u) / cluster;
    EXPECT_EQ(totalC, expectTotal);
    // Null outputs are allowed.
    EXPECT_TRUE(GetDiskFreeSpaceA("c:", nullptr, nullptr, nullptr, nullptr));
    // A null path means the current folder, and any output may be left out.
    EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, nullptr, &total, nullptr));
}

TEST_F(Drives, DiskFreeSpaceFailures)
{
    MapDrive('m', root / "missing");
    // Left without values, as each call here fails and nothing reads them.
    DWORD a, b, c, d;
    struct Case {
        const char* root;
        DWORD err;
    } cases[] = {
        {"Q:\\", ERROR_INVALID_DRIVE},
        {"M:\\", ERROR_PATH_NOT_FOUND},
        {"C:\\windows\\", ERROR_INVALID_NAME},
        {"\\\\server\\share\\", ERROR_INVALID_NAME},
    };
    for (const auto& tc : cases) {
        EXPECT_FALSE(GetDiskFreeSpaceA(tc.root, &a, &b, &c, &d)) << tc.root;
        EXPECT_EQ(GetLastError(), tc.err) << tc.root;
    }
    ULARGE_INTEGER x{};
    // The same missing drive gives another code here: ERROR_PATH_NOT_FOUND, where
    // GetDiskFreeSpaceA says ERROR_INVALID_DRIVE.
    EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\missing", &x, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &x, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

} // namespace

namespace {

// A drive table of every kind, its volumes' facts planted in place of the system's.
class PlantedDrives : public PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        struct Plant {
            char letter;
            const char* type;
            bool removable, optical;
        } plants[] = {{'a', "vfat", true, false},
                      {'d', "iso9660", false, true},
                      {'e', "ext4", false, false},
                      {'n', "nfs4", false, false},
                      {'r', "tmpfs", false, false}};
        for (const auto& p : plants) {
            fs::path folder = root / std::string(1, p.letter);
            fs::create_directory(folder);
            MapDrive(p.letter, folder);
            // 3 TiB, of which 6 GiB are free and 5 GiB free to a user.
            win32::VolumeFacts& f = volumes->Plant(folder, p.type, 3ull << 40, 6ull << 30, 5ull << 30);
            f.fragmentSize = 4096;
            f.totalBlocks /= 4096;
            f.freeBlocks /= 4096;
            f.availableBlocks /= 4096;
            f.removableDevice = p.removable;
            f.opticalDevice = p.optical;
        }
    }
    void TearDown() override
    {
        volumes.reset();
        PrefixTest::TearDown();
    }
    std::unique_ptr<PlantedVolumes> volumes = std::make_unique<PlantedVolumes>();
};

TEST_F(PlantedDrives, EveryKindOfDriveFromItsVolume)
{
    MapDrive('m', root / "missing");
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {{"A:\\", DRIVE_REMOVABLE},  {"d:", DRIVE_CDROM},     {"E:/", DRIVE_FIXED},
                 {"N:\\", DRIVE_REMOTE},     {"r:\\", DRIVE_RAMDISK}, {"M:\\", DRIVE_NO_ROOT_DIR},
                 {"C:\\", DRIVE_NO_ROOT_DIR} /* nothing planted for the prefix's C: */};
    for (const auto& tc : cases)
        EXPECT_EQ(GetDriveTypeA(tc.root), tc.type) << tc.root;
    const auto& asked = volumes->Asked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), (root / "n").string()), asked.end());
}

TEST_F(PlantedDrives, SizesAbove4GiBComeWholeThroughTheWideCallAndClampedThroughTheNarrowOne)
{
    ULARGE_INTEGER avail{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\", &avail, &total, &totalFree));
    EXPECT_EQ(total.QuadPart, 3ull << 40);
    EXPECT_EQ(totalFree.QuadPart, 6ull << 30);
    EXPECT_EQ(avail.QuadPart, 5ull << 30);
    // A folder below the root asks about the same volume.
    fs::create_directory(root / "e" / "sub");
    ASSERT_TRUE(GetDiskFreeSpaceExA("E:\\sub", &avail, nullptr, nullptr));
    EXPECT_EQ(avail.QuadPart, 5ull << 30);

    DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("e:\\", &spc, &bps, &freeC, &totalC));
    EXPECT_EQ(std::uint64_t{spc} * bps * totalC, 0x7FFF8000u);
    EXPECT_EQ(std::uint64_t{spc} * bps * freeC, 0x7FFF8000u);
}

TEST_F(Drives, TheSystemsFactsOfTheRootVolume)
{
    if (MountType("/").empty())
        GTEST_SKIP() << "/ is no mount point here (a chroot)";
    auto f = win32::ProbeVolume("/");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->mountPoint, "/");
    EXPECT_EQ(f->fsType, MountType("/"));
    EXPECT_GT(f->fragmentSize, 0u);
    EXPECT_GT(f->totalBlocks, 0u);
    EXPECT_LE(f->availableBlocks, f->freeBlocks);
    EXPECT_FALSE(win32::ProbeVolume((root / "missing").string()));
    WriteText(root / "afile", "");
    EXPECT_FALSE(win32::ProbeVolume((root / "afile").string()));
    if (MountType("/dev/shm") == "tmpfs") {
        auto shm = win32::ProbeVolume("/dev/shm");
        ASSERT_TRUE(shm);
        EXPECT_EQ(shm->mountPoint, "/dev/shm");
        EXPECT_EQ(shm->fsType, "tmpfs");
    }
}

} // namespace
