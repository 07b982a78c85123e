#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/holder.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;

// Looks at the entry itself and does not follow a link, so a link cannot pass with its target's
// permissions.
fs::perms Perms(const fs::path& p)
{
    return fs::symlink_status(p).permissions() & fs::perms::mask;
}

// The open flags of one of our descriptors, from /proc.
long OpenFlags(int fd)
{
    // The kernel prints the flags in octal, hence base 8. The 6 skips the letters of "flags:", and
    // strtol passes over the blank space after it. Without such a line the result is -1, which a
    // later test uses to tell that a descriptor is closed.
    std::string info = ReadText("/proc/self/fdinfo/" + std::to_string(fd));
    auto at = info.find("flags:");
    return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + 6, nullptr, 8);
}
// Written in octal like the number in /proc, so the two can be compared bit by bit.
constexpr long kCloseOnExec = 02000000;

// How many of our descriptors are open on the file at this path.
std::size_t DescriptorsOn(const fs::path& file)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file)
            ++n;
    }
    return n;
}

class Files : public PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        temp = DriveC() / "windows/temp";
        // The start number is shared by the process. It is reset both before and after each test,
        // so that a number forced by one test does not steer the names in the next.
        win32::SetTempNameStart(0);
    }
    void TearDown() override
    {
        win32::SetTempNameStart(0);
        PrefixTest::TearDown();
    }
    // Opens for reading and writing with an explicit inherit flag. The attributes structure lives
    // on the stack and is needed for the duration of the call. Tests that want read access only,
    // or no attributes at all, call CreateFileA directly.
    HANDLE Create(const std::string& name, DWORD disposition = CREATE_ALWAYS, BOOL inherit = TRUE,
                  DWORD attrs = FILE_ATTRIBUTE_NORMAL)
    {
        SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, inherit};
        return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &sa, disposition,
                           attrs, nullptr);
    }
    fs::path temp;
};

// ---------------------------------------------------------------------------------------------
// GetTempPathA / GetTempFileNameA

TEST_F(Files, TempPathIsThePrefixTempFolderWithBackslash)
{
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buf);
    EXPECT_EQ(std::string(buf), "C:\\windows\\temp\\");
    // The length without the closing NUL: 3 for "C:\", 8 for "windows\" and 5 for "temp\". A
    // buffer of 16 is thus one short, and 17 is enough.
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(GetTempPathA(16, buf), 17u); // too small: the size needed, with the NUL
    EXPECT_EQ(GetTempPathA(0, nullptr), 17u);
    EXPECT_EQ(GetTempPathA(17, buf), 16u);
}

TEST_F(Files, TempFileNameMadeUpAndCreated)
{
    char name[MAX_PATH];
    // With 0 as the number the function picks one itself, creates the file to claim the name and
    // returns the number. The expected name is built from that result, in capital hex digits
    // without leading zeros.
    UINT n = GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0, name);
    ASSERT_NE(n, 0u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "C:\\windows\\temp\\kvr%X.TMP", n);
    EXPECT_EQ(std::string(name), expected);
    auto file = win32::ToLinuxPath(name);
    ASSERT_TRUE(file);
    EXPECT_TRUE(fs::is_regular_file(*file));
    EXPECT_EQ(fs::file_size(*file), 0u);
    // Readable and writable by the owner alone, since job files may hold private data.
    EXPECT_EQ(Perms(*file), fs::perms::owner_read | fs::perms::owner_write);

    // Six in a row, as the job files are made: six different files.
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0, name), 0u);
        names.push_back(name);
    }
    // unique drops only neighbours that are equal, so the names are sorted first. Getting end()
    // back means that nothing was dropped.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST_F(Files, TempFileNameNumbersAndFolders)
{
    char name[MAX_PATH];
    // Fixing the start makes the names predictable: 0x1A gives kvr1A.TMP, and as that file then
    // exists, the next call moves on to 1B.
    win32::SetTempNameStart(0x1A);
    EXPECT_EQ(GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0, name), 0x1Au);
    EXPECT_STREQ(name, "C:\\windows\\temp\\kvr1A.TMP");
    // Taken: the next number.
    EXPECT_EQ(GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0, name), 0x1Bu);
    EXPECT_STREQ(name, "C:\\windows\\temp\\kvr1B.TMP");
    // A folder without its backslash gets one; only three letters of the prefix count.
    win32::SetTempNameStart(0xABC);
    EXPECT_EQ(GetTempFileNameA("C:\\windows\\temp", "kvrlong", 0, name), 0xABCu);
    EXPECT_STREQ(name, "C:\\windows\\temp\\kvrABC.TMP");
    EXPECT_TRUE(fs::exists(temp / "kvrABC.TMP"));
    // The numbers wrap from FFFF to 1.
    WriteText(temp / "kvrFFFF.TMP", "");
    win32::SetTempNameStart(0xFFFF);
    // FFFF is occupied, so the search wraps. It goes to 1 and leaves out 0, because a return value
    // of 0 means failure.
    EXPECT_EQ(GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0, name), 1u);
    EXPECT_STREQ(name, "C:\\windows\\temp\\kvr1.TMP");
}

TEST_F(Files, TempFileNameWithAGivenNumberOnlyFormsTheName)
{
    char name[MAX_PATH];
    // A number other than 0 is used as given: the name is formed, but no file is created and
    // nothing on disk is claimed.
    EXPECT_EQ(GetTempFileNameA("C:\\windows\\temp\\", "kvr", 0x2F, name), 0x2Fu);
    EXPECT_STREQ(name, "C:\\windows\\temp\\kvr2F.TMP");
    EXPECT_FALSE(fs::exists(temp / "kvr2F.TMP"));
}

TEST_F(Files, TempFileNameFailures)
{
    WriteText(DriveC() / "afile", "");
    // A marker for the end of the test: none of the failing calls may write to the caller's
    // buffer.
    char name[MAX_PATH] = "untouched";
    // Any unusable folder gives ERROR_DIRECTORY, whether it is missing, a plain file, on an
    // unmapped drive or on a server. The last two rows have a good folder and a prefix with a sign
    // that names may not contain.
    struct Case {
        const char* folder;
        const char* prefix;
        DWORD err;
    } cases[] = {
        {"C:\\missing\\", "kvr", ERROR_DIRECTORY},
        {"C:\\afile\\", "kvr", ERROR_DIRECTORY},
        {"Q:\\", "kvr", ERROR_DIRECTORY},
        {"\\\\server\\share\\", "kvr", ERROR_DIRECTORY},
        {"C:\\windows\\temp\\", "a\\b", ERROR_INVALID_NAME},
        {"C:\\windows\\temp\\", "a*", ERROR_INVALID_NAME},
    };
    for (const auto& tc : cases) {
        SetLastError(0);
        EXPECT_EQ(GetTempFileNameA(tc.folder, tc.prefix, 0, name), 0u) << tc.folder;
        EXPECT_EQ(GetLastError(), tc.err) << tc.folder;
    }
    EXPECT_STREQ(name, "untouched");
}

TEST_F(Files, TempFileNameTooLongForMaxPath)
{
    std::string deep = "C:";
    fs::path linux = DriveC();
    // Each round adds 41 characters to the first 2. After six rounds the length is 248, still
    // below 252, and the seventh makes it 289, past MAX_PATH. Parts of 40 letters stay within what
    // Linux allows for a single name.
    while (deep.size() < MAX_PATH - 8) {
        deep += "\\" + std::string(40, 'd');
        linux /= std::string(40, 'd');
    }
    fs::create_directories(linux);
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA(deep.c_str(), "kvr", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // The length must be checked before the file is made, or an unreachable one would stay behind.
    EXPECT_TRUE(fs::is_empty(linux));
}

TEST_F(Files, TempFileNameWhenEveryNumberIsTaken)
{
    fs::path full = DriveC() / "full";
    fs::create_directories(full);
    char hex[16];
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        std::snprintf(hex, sizeof hex, "kvr%X.TMP", n);
        // The stream is a temporary and closes at the end of the statement, so 65535 files do not
        // use up the descriptors. The one letter inside shows later whether a file was emptied.
        std::ofstream(full / hex).put('x');
    }
    char name[MAX_PATH];
    // No number is free, so the search has to stop after one full round instead of going on
    // forever.
    EXPECT_EQ(GetTempFileNameA("C:\\full\\", "kvr", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadText(full / "kvr1A.TMP"), "x"); // nothing was emptied
}

// ---------------------------------------------------------------------------------------------
// CreateFileA and friends

TEST_F(Files, CreateAlwaysMakesAPrivateInheritableFile)
{
    HANDLE h = Create("C:\\windows\\temp\\out.txt");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS sets the last error on success too: zero for a new file, ERROR_ALREADY_EXISTS
    // for one that was there.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    int fd = win32::FileDescriptor(h);
    ASSERT_GE(fd, 0);
    // Inheritance is a mark on the handle, separate from the descriptor's own flag. The descriptor
    // stays close-on-exec even for a handle that may be inherited.
    EXPECT_TRUE(win32::IsInheritable(h));
    EXPECT_NE(OpenFlags(fd) & kCloseOnExec, 0); // only the process layer hands it on
    EXPECT_EQ(Perms(temp / "out.txt"), fs::perms::owner_read | fs::perms::owner_write);

    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    // Starts at 7 to prove that the call overwrites it with the upper half of the size, which is
    // 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);
    // After the write the position is 5, at the end. Moving it to 1 makes the read return "ello".
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    char buf[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "ello");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr)); // at the end: TRUE, nothing read
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadText(temp / "out.txt"), "hello");
}

TEST_F(Files, CreateAlwaysEmptiesAnExistingFile)
{
    WriteText(temp / "err.txt", "old contents");
    // "WINDOWS\.." cancels out before the disk is asked, so the capitals do no harm. What remains
    // is written exactly as on disk.
    HANDLE h = Create("c:\\WINDOWS\\..\\windows\\temp\\err.txt", CREATE_ALWAYS, FALSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(win32::IsInheritable(h));
    EXPECT_EQ(fs::file_size(temp / "err.txt"), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, WithoutSecurityAttributesTheHandleIsNotInheritable)
{
    HANDLE h = CreateFileA("C:\\windows\\temp\\a", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(win32::IsInheritable(h));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, NeverWritesThroughASymlink)
{
    WriteText(root / "victim", "precious");
    fs::create_symlink(root / "victim", temp / "out.txt");
    fs::create_symlink(root / "nowhere", temp / "dangling.txt");
    // Five ways to open, each on a link with a target and on one without. The helper asks for
    // write access, and that must be refused every time, even where the disposition would not
    // empty the file.
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, CREATE_NEW, TRUNCATE_EXISTING, OPEN_EXISTING}) {
        for (const char* name : {"C:\\windows\\temp\\out.txt", "C:\\windows\\temp\\dangling.txt"}) {
            SetLastError(0);
            EXPECT_EQ(Create(name, disposition), INVALID_HANDLE_VALUE) << name << " " << disposition;
            // The code differs between the cases, so here it only has to be set. The combination
            // that matters most is checked for its exact value below.
            EXPECT_NE(GetLastError(), ERROR_SUCCESS);
        }
    }
    EXPECT_EQ(Create("C:\\windows\\temp\\out.txt"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadText(root / "victim"), "precious");
    // Opening the dangling link must not create the file it points to.
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

TEST_F(Files, OpenExistingForReadingFollowsALink)
{
    WriteText(root / "real.j", "archive");
    fs::create_symlink(root / "real.j", DriveC() / "link.j");
    // Reading alone cannot harm the target, so links are followed here. The size of 7 is that of
    // "archive", the target's text, and not the length of the link.
    HANDLE h = CreateFileA("C:\\link.j", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 7u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, CreateFailures)
{
    WriteText(DriveC() / "exists.txt", "x");
    // A missing last part gives ERROR_FILE_NOT_FOUND when an existing file is wanted, while a
    // missing or unusable folder before it gives ERROR_PATH_NOT_FOUND. "C:\exists.txt\x" belongs
    // to the second kind, since a file cannot hold other files. The last two rows pass numbers
    // that are no disposition.
    struct Case {
        const char* name;
        DWORD disposition;
        DWORD err;
    } cases[] = {
        {"", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\missing\\out.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"C:\\missing.txt", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {"C:\\exists.txt", CREATE_NEW, ERROR_FILE_EXISTS},
        {"C:\\exists.txt\\x", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\windows", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\windows", CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"C:\\windows\\", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {"Q:\\out.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\out.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\NUL", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\exists.txt", 0, ERROR_INVALID_PARAMETER},
        {"C:\\exists.txt", 9, ERROR_INVALID_PARAMETER},
    };
    for (const auto& tc : cases) {
        SetLastError(0);
        EXPECT_EQ(Create(tc.name, tc.disposition), INVALID_HANDLE_VALUE) << tc.name;
        EXPECT_EQ(GetLastError(), tc.err) << tc.name;
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Emptying a file needs write access, so this pair of arguments is refused before the file is
    // touched. The text is checked below.
    EXPECT_EQ(CreateFileA("C:\\exists.txt", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadText(DriveC() / "exists.txt"), "x");
}

TEST_F(Files, OtherDispositions)
{
    HANDLE h = Create("C:\\new.txt", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    h = Create("C:\\new.txt", OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(h));
    h = Create("C:\\other.txt", OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(h));
    // The handle is closed by now, and the file gets some text so that the next open has something
    // to empty.
    WriteText(DriveC() / "other.txt", "abc");
    h = Create("C:\\other.txt", TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(fs::file_size(DriveC() / "other.txt"), 0u);
}

TEST_F(Files, ReadOnlyAttributeMakesAReadOnlyFile)
{
    HANDLE h = Create("C:\\ro.txt", CREATE_ALWAYS, FALSE, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "x", 1, &written, nullptr)); // the handle itself may write
    EXPECT_TRUE(CloseHandle(h));
    // The attribute applies to the file's permissions and not to the handle that created it, so
    // the write above worked although later opens for writing find a read-only file.
    EXPECT_EQ(Perms(DriveC() / "ro.txt"), fs::perms::owner_read);
}

TEST_F(Files, EscapedNamesReachTheirLinuxFile)
{
    WriteText(DriveC() / "a?b", "q");
    // The name on disk holds a "?", which Windows does not allow. The escaped form leads back to
    // it, and the size of 1 shows that the right file was opened.
    std::string win = "C:\\" + win32::EscapeName("a?b");
    HANDLE h = CreateFileA(win.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 1u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, CloseHandleReportsFailures)
{
    HANDLE h = Create("C:\\c.txt");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    // The closed handle must not be given to something else at once, or this call would close a
    // stranger's object.
    EXPECT_FALSE(CloseHandle(h)); // already closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(win32::FileDescriptor(h), -1);

    // A descriptor whose close() fails: CloseHandle says FALSE, and the handle is gone.
    HANDLE bad = win32::NewHandle(std::make_unique<win32::FileObject>(1 << 20, false));
    // The descriptor number, 1 << 20, is one that nothing has opened. Making the handle works all
    // the same, as the number is not tried until the close.
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    // The entry is gone although the close failed, so a caller that tries again gets an invalid
    // handle and does not close the descriptor twice.
    EXPECT_EQ(win32::FromHandle(bad), nullptr);
}

TEST_F(Files, ReadWriteOnBadHandles)
{
    char buf[4];
    // A value no call would return, to show that a failing read sets the count to 0.
    DWORD n = 99;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(nullptr, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    HANDLE h = CreateFileA("C:\\r.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr)); // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Its type does not matter: any pointer in this place is refused, because overlapped reads are
    // not supported.
    int overlapped = 0;
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, LargeFileSizes)
{
    HANDLE h = Create("C:\\big.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Goes in as the upper half of the distance and comes back as the upper half of the new
    // position. 1 and 5 together mean 4 GiB + 5.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u); // 4 GiB + 5
    EXPECT_EQ(high, 1);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    DWORD sizeHigh = 0;
    // One byte written at offset 4 GiB + 5 makes the file 4 GiB + 6 long, so the halves are 6 and
    // 1. The gap before it was never written.
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 6u);
    EXPECT_EQ(sizeHigh, 1u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER); // does not fit 32 bits
    EXPECT_TRUE(CloseHandle(h));
}

// ---------------------------------------------------------------------------------------------
// The handle table

struct Probe : win32::KernelObject {
    // The counter belongs to the test and must outlive the object, whose destructor writes to it.
    // The second value is what Close will return.
    Probe(int* destroyed, DWORD closeResult) : destroyed(destroyed), closeResult(closeResult) {}
    ~Probe() override { ++*destroyed; }
    DWORD Close() override { return closeResult; }
    int* destroyed;
    DWORD closeResult;
};

TEST(Handles, CloseDestroysTheObjectAndReportsItsClose)
{
    int destroyed = 0;
    // NewHandle takes over the object, so from here on only closing the handle destroys it. The
    // two probes differ in what their Close reports.
    HANDLE ok = win32::NewHandle(std::make_unique<Probe>(&destroyed, ERROR_SUCCESS));
    HANDLE bad = win32::NewHandle(std::make_unique<Probe>(&destroyed, ERROR_DISK_FULL));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok, INVALID_HANDLE_VALUE);
    EXPECT_NE(ok, bad);
    EXPECT_NE(win32::FromHandleAs<Probe>(ok), nullptr);
    // The kind is checked on lookup: a valid handle to something else gives null, so file calls
    // cannot treat a probe as a file.
    EXPECT_EQ(win32::FromHandleAs<win32::FileObject>(ok), nullptr); // another kind of object
    EXPECT_EQ(win32::FileDescriptor(ok), -1);
    EXPECT_FALSE(win32::IsInheritable(ok));

    EXPECT_TRUE(CloseHandle(ok));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(win32::FromHandle(ok), nullptr);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The object is destroyed even when its Close reports an error. The error reaches the caller
    // as the last error, not as a handle that is still open.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(win32::NewHandle(nullptr), nullptr);
}

TEST(Handles, BorrowedDescriptorsStayOpen)
{
    // The last argument says that the descriptor is not owned. Closing such a handle drops the
    // table entry and leaves standard output open for the rest of the process.
    HANDLE h = win32::NewHandle(std::make_unique<win32::FileObject>(1, true, false)); // standard output
    EXPECT_EQ(win32::FileDescriptor(h), 1);
    EXPECT_TRUE(win32::IsInheritable(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_NE(OpenFlags(1), -1); // still open
}

// ---------------------------------------------------------------------------------------------
// DeleteFileA, GetFileAttributesA

TEST_F(Files, DeleteFile)
{
    WriteText(temp / "kvr1.TMP", "");
    EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\kvr1.TMP"));
    EXPECT_FALSE(fs::exists(temp / "kvr1.TMP"));

    WriteText(root / "target", "keep");
    // Deleting works on the link and leaves its target alone, which is the reason for the text
    // that is read back below.
    fs::create_symlink(root / "target", temp / "link");
    EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\link"));
    // symlink_status is needed because a plain exists() would follow the link and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link")));
    EXPECT_EQ(ReadText(root / "target"), "keep");

    // The first row relies on the deletion at the top of the test. It differs from the second in
    // what is missing: the file itself, or the folder before it.
    struct Case {
        const char* name;
        DWORD err;
    } cases[] = {
        {"C:\\windows\\temp\\kvr1.TMP", ERROR_FILE_NOT_FOUND},
        {"C:\\nowhere\\kvr1.TMP", ERROR_PATH_NOT_FOUND},
        {"C:\\windows\\temp", ERROR_ACCESS_DENIED},
        {"Q:\\x", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& tc : cases) {
        EXPECT_FALSE(DeleteFileA(tc.name)) << tc.name;
        EXPECT_EQ(GetLastError(), tc.err) << tc.name;
    }
    EXPECT_TRUE(fs::is_directory(temp));
}

// ---- a file held open is not deleted ----

struct HeldCase {
    const char* name;
    bool shareDelete; // the holder's handle shares deletion
    bool crash;       // the holder dies rather than closing its handle
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldByAnotherProcess : public Files, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldByAnotherProcess, StaysUntilItsHandleIsGone)
{
    const fs::path file = temp / "kvrBEEF.TMP";
    WriteText(file, "another program's listing");
    Holder holder({file}, GetParam().shareDelete);
    ASSERT_TRUE(holder.Ready());
    if (GetParam().shareDelete) {
        EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\kvrBEEF.TMP"));
        EXPECT_FALSE(fs::exists(file));
        return;
    }
    EXPECT_FALSE(DeleteFileA("C:\\windows\\temp\\kvrBEEF.TMP"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ("another program's listing", ReadText(file));
    if (GetParam().crash)
        holder.Kill();
    else
        holder.Release();
    EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\kvrBEEF.TMP"));
    EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldByAnotherProcess,
                         ::testing::Values(HeldCase{"Closing", false, false},
                                           HeldCase{"Crashing", false, true},
                                           HeldCase{"SharingDeletion", true, false}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Files, AHandleOfThisProcessHoldsItsFileToo)
{
    HANDLE h = Create("C:\\windows\\temp\\kvr1.TMP");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA("C:\\windows\\temp\\kvr1.TMP"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\kvr1.TMP"));
}

TEST_F(Files, ALinkIsDeletedWhateverHoldsItsTarget)
{
    WriteText(root / "target", "keep");
    Holder holder({root / "target"});
    ASSERT_TRUE(holder.Ready());
    fs::create_symlink(root / "target", temp / "link");
    EXPECT_TRUE(DeleteFileA("C:\\windows\\temp\\link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link")));
    EXPECT_EQ("keep", ReadText(root / "target"));
}

// A DeleteFileA that removes the file while CreateFileA opens it (here: the exclusive lock taken
// and the name removed between the open and the hold) leaves the handle on the file at that name.
TEST_F(Files, AFileRemovedWhileItIsOpenedIsMadeAnew)
{
    const fs::path file = temp / "kvr2.TMP";
    WriteText(file, "old");
    const int deleter = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(deleter, 0);
    ASSERT_EQ(0, ::flock(deleter, LOCK_EX));
    HANDLE h = INVALID_HANDLE_VALUE;
    std::thread opener([&] { h = Create("C:\\windows\\temp\\kvr2.TMP", OPEN_ALWAYS); });
    // Once the opener has the old file open (it waits for the lock), the name goes.
    while (DescriptorsOn(file) < 2)
        std::this_thread::yield();
    ASSERT_EQ(0, ::unlink(file.c_str()));
    ::close(deleter);
    opener.join();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "new", 3, &written, nullptr));
    EXPECT_EQ("new", ReadText(file)) << "the handle is on the file at the name, not the removed one";
    EXPECT_FALSE(DeleteFileA("C:\\windows\\temp\\kvr2.TMP")) << "and holds it";
    CloseHandle(h);
}

TEST_F(Files, FileAttributes)
{
    WriteText(DriveC() / "plain.txt", "");
    WriteText(DriveC() / "ro.txt", "");
    fs::permissions(DriveC() / "ro.txt", fs::perms::owner_read);
    WriteText(DriveC() / ".hidden", "");
    // The attributes are derived from what Linux knows: a missing write permission gives READONLY
    // and a leading dot gives HIDDEN. Files also carry ARCHIVE, folders do not, and names that
    // lead nowhere give the invalid value.
    struct Case {
        const char* name;
        DWORD attrs;
    } cases[] = {
        {"C:\\plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {"C:\\ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {"C:\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"C:\\windows", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\missing", INVALID_FILE_ATTRIBUTES},
        {"Q:\\", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(GetFileAttributesA(tc.name), tc.attrs) << tc.name;
}

// ---------------------------------------------------------------------------------------------
// The current folder

TEST_F(Files, CurrentDirectory)
{
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
    char buf[MAX_PATH];
    // "C:\windows" has 10 characters. As with the temp path, success returns the length without
    // the NUL, while a buffer that is too small returns the size needed, 11.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), 10u);
    EXPECT_STREQ(buf, "C:\\windows");
    EXPECT_EQ(GetCurrentDirectoryA(10, buf), 11u);
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 11u);

    WriteText(DriveC() / "f.txt", "");
    struct Case {
        const char* name;
        DWORD err;
    } cases[] = {
        {"C:\\f.txt", ERROR_DIRECTORY},
        {"C:\\missing", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
        {"Q:\\", ERROR_PATH_NOT_FOUND},
        {"", ERROR_INVALID_PARAMETER},
    };
    for (const auto& tc : cases) {
        EXPECT_FALSE(SetCurrentDirectoryA(tc.name)) << tc.name;
        EXPECT_EQ(GetLastError(), tc.err) << tc.name;
    }
    // None of the failed changes may have moved the current folder.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), 10u);
    EXPECT_STREQ(buf, "C:\\windows");
}

// ---------------------------------------------------------------------------------------------
// File times

FILETIME FromUnix(std::int64_t seconds, std::int64_t ms = 0)
{
    // File times count steps of 100 ns from 1601, and 11644473600 seconds lie between that and
    // 1970. A second is 10000000 steps and a millisecond 10000, so second 0 becomes
    // 116444736000000000.
    auto ticks = static_cast<std::uint64_t>((seconds + 11644473600LL) * 10000000LL + ms * 10000);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

TEST(FileTime, ToSystemTime)
{
    // The weekday stands between month and day, with Sunday as 0. The row for 1998 therefore reads
    // month 1, weekday 1 for Monday, day 5.
    struct Case {
        FILETIME ft;
        SYSTEMTIME st;
    } cases[] = {
        {FILETIME{0, 0}, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {FromUnix(0), {1970, 1, 4, 1, 0, 0, 0, 0}},
        {FromUnix(884008989, 123), {1998, 1, 1, 5, 14, 3, 9, 123}}, // Mon Jan 05 14:03:09 1998
        {FromUnix(951782400), {2000, 2, 2, 29, 0, 0, 0, 0}},        // leap day
        {FromUnix(4102444799), {2099, 12, 4, 31, 23, 59, 59, 0}},
    };
    for (const auto& tc : cases) {
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&tc.ft, &st));
        EXPECT_EQ(st.wYear, tc.st.wYear);
        EXPECT_EQ(st.wMonth, tc.st.wMonth);
        EXPECT_EQ(st.wDayOfWeek, tc.st.wDayOfWeek);
        EXPECT_EQ(st.wDay, tc.st.wDay);
        EXPECT_EQ(st.wHour, tc.st.wHour);
        EXPECT_EQ(st.wMinute, tc.st.wMinute);
        EXPECT_EQ(st.wSecond, tc.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, tc.st.wMilliseconds);
    }
    // The top bit is set, so the value would be negative as a signed 64-bit number. Such times are
    // refused.
    FILETIME tooBig{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileTime, ToLocalFileTime)
{
    std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    // Tells an unset TZ from an empty one, because the saved string is empty in both cases and the
    // end of the test must restore the right state.
    bool hadTz = std::getenv("TZ") != nullptr;
    FILETIME utc = FromUnix(884008989);
    FILETIME local{};

    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(local.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(local.dwHighDateTime, utc.dwHighDateTime);

    ::setenv("TZ", "EST5", 1);
    ::tzset();
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // EST5 is five hours behind UTC, so the local time is 18000 seconds less. Both halves are
    // compared, as the subtraction can borrow from the upper one.
    FILETIME expected = FromUnix(884008989 - 5 * 3600);
    EXPECT_EQ(local.dwLowDateTime, expected.dwLowDateTime);
    EXPECT_EQ(local.dwHighDateTime, expected.dwHighDateTime);

    if (hadTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
