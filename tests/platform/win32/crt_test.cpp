/*
 * Exercises the C runtime style calls for listing folders, reading file data and formatting times,
 * with Windows names on a test prefix. Two helpers wrap the listing calls: one opens and closes a
 * folder, the other collects and sorts its entries. The expected results follow from the files and
 * drive mappings each test sets up first. The time test changes the process's time zone and puts
 * it back at the end.
 */
#include "platform/win32/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The folder test as the program does it: the listing opens and closes again.
bool FolderExists(const char* name)
{
    // A raw pointer, which has to go back through closedir. List below uses OpenDir instead, whose
    // result owns the listing.
    crt::DIR* d = crt::opendir(name);
    if (!d)
        return false;
    return crt::closedir(d) == 0;
}

// Returns the entries sorted, because the order of a listing is not fixed. A folder that cannot be
// opened gives an empty list, the same as one without entries.
Names List(const char* name)
{
    Names out;
    auto d = crt::OpenDir(name);
    if (!d)
        return out;
    while (crt::dirent* e = crt::readdir(d.get()))
        out.push_back(e->d_name);
    std::sort(out.begin(), out.end());
    return out;
}

class Crt : public PrefixTest {};

TEST_F(Crt, ReaddirListsTheFolder)
{
    EXPECT_EQ(List("C:\\windows"), (Names{".", "..", "system32", "temp"}));
    EXPECT_EQ(List("C:\\windows\\"), (Names{".", "..", "system32", "temp"}));
    // A drive root has no "." and "..", unlike the folders below it.
    EXPECT_EQ(List("C:\\"), (Names{"jar", "windows"}));
    EXPECT_EQ(List("C:\\jar"), (Names{".", "..", "jar32.exe"}));
}

TEST_F(Crt, TheFolderTest)
{
    WriteText(DriveC() / "file.txt", "");
    fs::create_directories(DriveC() / "empty");
    fs::create_directories(root / "blank");
    // Two drives that fail for different reasons: e: leads to a real but empty folder, m: to
    // nothing.
    MapDrive('e', root / "blank");
    MapDrive('m', root / "missing");
    // The names "" and "C:" mean the current folder, so it is set to one that holds entries.
    fs::current_path(DriveC() / "windows");
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"", true}, // the current folder, which holds entries
        {"C:\\windows", true},
        {"c:\\windows\\", true},
        {"C:/windows/", true},
        {"C:\\", true},
        {"C:", true}, // the current folder of C:
        {"Z:\\", true},
        {"C:\\empty", true}, // "." and ".." are there
        {"C:\\file.txt", false},
        {"C:\\missing", false},
        {"E:\\", false}, // a drive root without any entry
        {"E:", false},
        {"M:\\", false},
        {"Q:\\", false},
        {"\\\\server\\share", false},
    };
    // Opening needs at least one entry. An empty subfolder still has its two dots and passes,
    // while the root of e: has none and fails.
    for (const auto& tc : cases)
        EXPECT_EQ(FolderExists(tc.name), tc.exists) << tc.name;
}

TEST_F(Crt, EmptyCurrentFolderIsListedToo)
{
    fs::create_directories(DriveC() / "empty");
    fs::current_path(DriveC() / "empty");
    EXPECT_TRUE(FolderExists(""));
    EXPECT_EQ(List(""), (Names{".", ".."}));
}

TEST_F(Crt, OpendirFailures)
{
    // Cleared before each call, so that a value left by an earlier one cannot pass the check.
    errno = 0;
    EXPECT_EQ(crt::opendir("C:\\missing"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(crt::opendir(nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(crt::closedir(nullptr), -1);
    EXPECT_EQ(crt::readdir(nullptr), nullptr);
}

TEST_F(Crt, ReaddirAtTheEndStaysAtTheEnd)
{
    auto d = crt::OpenDir("C:\\jar");
    ASSERT_TRUE(d);
    int n = 0;
    while (crt::readdir(d.get()))
        ++n;
    // The three are ".", ".." and jar32.exe.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(crt::readdir(d.get()), nullptr);
}

TEST_F(Crt, Stat)
{
    WriteText(DriveC() / "five.txt", "12345");
    // This moment is 884008989 seconds after 1970: 10231 days make 883958400, and 14:03:09 adds
    // 50589.
    auto when = std::chrono::sys_days{std::chrono::year{1998} / 1 / 5} + std::chrono::hours{14} +
                std::chrono::minutes{3} + std::chrono::seconds{9};
    fs::last_write_time(DriveC() / "five.txt", std::chrono::file_clock::from_sys(when));
    // The word struct is needed because crt::stat is also the name of a function.
    struct crt::stat st {};
    ASSERT_EQ(crt::stat("C:\\five.txt", &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(st.st_mtime_sec, 884008989);
    EXPECT_EQ(st.st_mode & crt::ST_IFMT, crt::ST_IFREG);
    EXPECT_NE(st.st_mode & crt::ST_IWRITE, 0u);

    // Without the owner's write permission the file must show as read-only, even to a user such as
    // root who could write to it anyway.
    fs::permissions(DriveC() / "five.txt", fs::perms::owner_read);
    ASSERT_EQ(crt::stat("C:\\five.txt", &st), 0);
    EXPECT_EQ(st.st_mode & crt::ST_IWRITE, 0u);
    EXPECT_NE(st.st_mode & crt::ST_IREAD, 0u);

    ASSERT_EQ(crt::stat("C:\\windows", &st), 0);
    EXPECT_EQ(st.st_mode & crt::ST_IFMT, crt::ST_IFDIR);
    // Folders report size 0, whatever size Linux gives them.
    EXPECT_EQ(st.st_size, 0);

    WriteText(DriveC() / "q?.txt", "");
    // "?" cannot stand in a Windows name, so the Linux file is reached through its escaped form.
    EXPECT_EQ(crt::stat(("C:\\" + win32::EscapeName("q?.txt")).c_str(), &st), 0);

    // A missing file, an unmapped drive, a network name and a device name all end in the same
    // error.
    for (const char* missing : {"C:\\none.txt", "Q:\\x", "\\\\srv\\x", "C:\\NUL"}) {
        errno = 0;
        EXPECT_EQ(crt::stat(missing, &st), -1) << missing;
        EXPECT_EQ(errno, ENOENT) << missing;
    }
}

TEST(CrtTime, CtimeHasALeadingZeroAndALineFeed)
{
    // Copied into a string, since the setenv calls below may invalidate the pointer from getenv.
    // The flag beside it tells an unset TZ from an empty one.
    std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    bool hadTz = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    struct Case {
        std::int64_t t;
        const char* text;
    } cases[] = {
        {884008989, "Mon Jan 05 14:03:09 1998\n"},
        {0, "Thu Jan 01 00:00:00 1970\n"},
        {951868799, "Tue Feb 29 23:59:59 2000\n"},
        {-86400, "Wed Dec 31 00:00:00 1969\n"},
    };
    for (const auto& tc : cases) {
        const char* got = crt::ctime(&tc.t);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, tc.text);
    }
    // The year for this many seconds does not fit the calendar fields, so the result is null and
    // not a text.
    std::int64_t absurd = INT64_MAX;
    EXPECT_EQ(crt::ctime(&absurd), nullptr);
    EXPECT_EQ(crt::ctime(nullptr), nullptr);
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    std::int64_t t = 884008989;
    // EST5 lies five hours behind UTC, so 14:03:09 is shown as 09:03:09: the text gives local
    // time.
    EXPECT_STREQ(crt::ctime(&t), "Mon Jan 05 09:03:09 1998\n");
    if (hadTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
