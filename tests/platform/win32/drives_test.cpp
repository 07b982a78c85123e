/*
 * Tests the drive functions: which letters exist, what kind of drive each is, and how much space
 * it has. Drives are links in the prefix, so the tests map letters to folders, files or missing
 * targets and query them again. DriveTypeOf and ClusterViewOf take plain numbers and get fixed
 * tables, while checks on the real disk compare results with each other, as its size and type
 * depend on the machine.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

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
    // The removable flag only matters where the file system alone would give a fixed drive: 0xEF53
    // changes from fixed to removable with it, but 0x9660 is a CD-ROM either way.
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
    for (const auto& tc : cases)
        EXPECT_EQ(win32::DriveTypeOf(tc.magic, tc.removable), tc.type) << std::hex << tc.magic;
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
