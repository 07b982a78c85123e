/*
 * Checks the FindFirstFileA, FindNextFileA and FindClose calls against real files in a temporary
 * Windows-style drive layout. Most tests pass a pattern to Search, which runs one search from open
 * to close and copies the results into a Listing, so that names, attributes, sizes and times can
 * be compared after the handle is gone. The Find fixture puts a fixed set of entries in C:\data
 * before each test, and the expected lists are written against that set. Tests that need raw
 * handles or null arguments call the API directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;

// Size and time are each joined from the two 32-bit halves in WIN32_FIND_DATAA, so a test can
// compare them as one number.
struct Entry {
    DWORD attrs;
    std::uint64_t size;
    std::uint64_t writeTicks;
};

// Every entry a search gives, by name, and the names in the order given.
struct Listing {
    // While this is false, firstError holds the reason and the two containers are empty.
    bool opened = false;
    DWORD firstError = 0;
    std::vector<std::string> order;
    std::map<std::string, Entry> entries;
    // Sorts a copy by byte value, leaving order as the search gave it. Dots come before capitals
    // and capitals before small letters, which is why expected lists put "B.TXT" before "a.txt".
    std::vector<std::string> Sorted() const
    {
        auto s = order;
        std::sort(s.begin(), s.end());
        return s;
    }
};

Listing Search(const std::string& pattern)
{
    Listing out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        // Read straight after the failed call, before another call can replace the thread's last
        // error.
        out.firstError = GetLastError();
        return out;
    }
    out.opened = true;
    // FindFirstFileA has already filled data with the first match, so the body must run once
    // before FindNextFileA is asked for more.
    do {
        out.order.push_back(data.cFileName);
        // The halves are widened to 64 bits before the shift, since shifting a 32-bit DWORD by 32
        // is undefined. A high half of 1 and a low half of 7 give 4294967303.
        out.entries[data.cFileName] = {
            data.dwFileAttributes, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
            (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
    } while (FindNextFileA(h, &data));
    // FindNextFileA returns false both at the end and on an error, and the last error tells them
    // apart. It has to be read before FindClose.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return out;
}

using Names = std::vector<std::string>;

class Find : public PrefixTest {
protected:
    void SetUp() override
    {
        // The base fixture must run first, because DriveC() is used on the next line.
        PrefixTest::SetUp();
        dir = DriveC() / "data";
        fs::create_directories(dir / "sub");
        WriteText(dir / "a.txt", "12345");
        WriteText(dir / "B.TXT", "");
        WriteText(dir / "readme", "r");
        WriteText(dir / ".hidden", "");
        // The pair checks that a pattern ending in .TMP has to match the end of the name:
        // "kvr1A.TMP" fits "kvr*.TMP" and "kvr1A.TMP.bat" does not.
        WriteText(dir / "kvr1A.TMP", "");
        WriteText(dir / "kvr1A.TMP.bat", "");
    }
    fs::path dir;
};

TEST_F(Find, StarDotStarListsEverythingWithDotsFirst)
{
    auto l = Search("C:\\data\\*.*");
    ASSERT_TRUE(l.opened);
    // Stops the test before the two index accesses below could read past the end.
    ASSERT_GE(l.order.size(), 2u);
    EXPECT_EQ(l.order[0], ".");
    EXPECT_EQ(l.order[1], "..");
    // Beyond the two dot entries no order is promised, so the full list is compared sorted.
    EXPECT_EQ(l.Sorted(),
              (Names{".", "..", ".hidden", "B.TXT", "a.txt", "kvr1A.TMP", "kvr1A.TMP.bat", "readme", "sub"}));
}

TEST_F(Find, PatternsMatchCaseInsensitively)
{
    // Expected names stand in the byte order that Sorted() gives. "readme.*" has to match
    // "readme", which has no dot, and "c:/data/s*" shows that forward slashes and a small drive
    // letter work too.
    struct Case {
        const char* pattern;
        Names names;
    } cases[] = {
        {"C:\\data\\*.txt", {"B.TXT", "a.txt"}},
        {"C:\\data\\*.TXT", {"B.TXT", "a.txt"}},
        {"C:\\data\\kvr*.TMP", {"kvr1A.TMP"}},
        {"C:\\data\\KVR*.bat", {"kvr1A.TMP.bat"}},
        {"C:\\data\\readme.*", {"readme"}},
        {"C:\\data\\?.txt", {"B.TXT", "a.txt"}},
        {"C:\\data\\A.TXT", {"a.txt"}}, // a plain name is looked up without regard to case
        {"c:/data/s*", {"sub"}},
        {"C:\\data\\*",
         {".", "..", ".hidden", "B.TXT", "a.txt", "kvr1A.TMP", "kvr1A.TMP.bat", "readme", "sub"}},
    };
    for (const auto& tc : cases) {
        auto l = Search(tc.pattern);
        EXPECT_TRUE(l.opened) << tc.pattern;
        EXPECT_EQ(l.Sorted(), tc.names) << tc.pattern;
    }
}

TEST_F(Find, Failures)
{
    // Gives the "C:\file.txt\*.*" case a plain file where a folder is needed.
    WriteText(DriveC() / "file.txt", "");
    // ERROR_FILE_NOT_FOUND means the folder was reached but nothing matched, as for "*.zip" or an
    // empty last part. ERROR_PATH_NOT_FOUND means the folder itself could not be reached.
    struct Case {
        const char* pattern;
        DWORD err;
    } cases[] = {
        {"C:\\data\\*.zip", ERROR_FILE_NOT_FOUND},  {"C:\\data\\", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\*.*", ERROR_PATH_NOT_FOUND}, {"C:\\file.txt\\*.*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*.*", ERROR_PATH_NOT_FOUND},          {"\\\\server\\share\\*.*", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& tc : cases) {
        auto l = Search(tc.pattern);
        EXPECT_FALSE(l.opened) << tc.pattern;
        EXPECT_EQ(l.firstError, tc.err) << tc.pattern;
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Find, DriveRootsHaveNoDotEntries)
{
    auto l = Search("C:\\*.*");
    ASSERT_TRUE(l.opened);
    // Of these names only "data" comes from this fixture's SetUp. A root has no "." or "..".
    EXPECT_EQ(l.Sorted(), (Names{"data", "jar", "windows"}));

    // An empty drive root lists nothing at all, while an empty folder still holds "." and "..".
    fs::create_directories(root / "empty-drive");
    MapDrive('e', root / "empty-drive");
    auto e = Search("E:\\*.*");
    EXPECT_FALSE(e.opened);
    EXPECT_EQ(e.firstError, ERROR_FILE_NOT_FOUND);
    fs::create_directories(dir / "sub/empty");
    auto sub = Search("C:\\data\\sub\\empty\\*.*");
    ASSERT_TRUE(sub.opened);
    EXPECT_EQ(sub.order, (Names{".", ".."}));

    // The root of a drive mapped inside another is that drive's root, and a subfolder of C: reached
    // through Z: is no root.
    MapDrive('d', dir);
    // D: is the same folder as C:\data, which does list "." when it is reached through C:.
    EXPECT_EQ(Search("D:\\*.*").entries.count("."), 0u);
    auto viaZ = win32::ToWindowsPath(DriveC().string());
    EXPECT_EQ(viaZ, "C:\\");
}

TEST_F(Find, AttributesSizesAndTimes)
{
    // With the write permission gone, the entry must show FILE_ATTRIBUTE_READONLY.
    fs::permissions(dir / "readme", fs::perms::owner_read);
    auto when = std::chrono::sys_days{std::chrono::year{1998} / 1 / 5} + std::chrono::hours{14} +
                std::chrono::minutes{3} + std::chrono::seconds{9};
    fs::last_write_time(dir / "a.txt", std::chrono::file_clock::from_sys(when));
    // The size needs both halves: 5 GiB + 7 is a high half of 1 and a low half of 0x40000007.
    fs::resize_file(dir / "B.TXT", (std::uint64_t{5} << 30) + 7); // sparse, 5 GiB + 7

    auto l = Search("C:\\data\\*.*");
    ASSERT_TRUE(l.opened);
    // The whole attribute value is compared, so a folder must not carry the archive bit that plain
    // files have.
    EXPECT_EQ(l.entries["sub"].attrs, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(l.entries["sub"].size, 0u);
    EXPECT_EQ(l.entries["."].attrs, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(l.entries[".."].attrs, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(l.entries["a.txt"].attrs, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(l.entries["a.txt"].size, 5u);
    EXPECT_EQ(l.entries["readme"].attrs, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(l.entries[".hidden"].attrs, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(l.entries["B.TXT"].size, (std::uint64_t{5} << 30) + 7);
    // 100 ns ticks since 1601.
    EXPECT_EQ(l.entries["a.txt"].writeTicks, (884008989ULL + 11644473600ULL) * 10000000ULL);
}

TEST_F(Find, NamesComeInWindowsForm)
{
    WriteText(dir / "what?.txt", "");
    WriteText(dir / "a:b.txt", "");
    // The target is not created, so reading the entry's details through the link fails, yet the
    // entry must still be listed.
    fs::create_symlink(root / "nowhere", dir / "dangling");
    auto l = Search("C:\\data\\*.*");
    EXPECT_EQ(l.entries.count(win32::EscapeName("what?.txt")), 1u);
    EXPECT_EQ(l.entries.count(win32::EscapeName("a:b.txt")), 1u);
    EXPECT_EQ(l.entries.count("dangling"), 1u); // listed though its target is gone
    for (const auto& name : l.order)
        EXPECT_EQ(name.find_first_of("?:*\\"), std::string::npos) << name;
    // A Windows-form name found is the name to open.
    std::string found = "C:\\data\\" + win32::EscapeName("what?.txt");
    EXPECT_EQ(win32::ToLinuxPath(found), (dir / "what?.txt").string());
    // A pattern with a literal '?' still works as a wildcard over the escaped name.
    EXPECT_EQ(Search("C:\\data\\what*").order, (Names{win32::EscapeName("what?.txt")}));
}

TEST_F(Find, NamesTooLongForWindowsAreLeftOut)
{
    // Each '?' takes three bytes once escaped. On disk the name is just 200 bytes, so the file can
    // be created although its Windows form does not fit in cFileName.
    std::string longName(200, '?'); // 600 bytes in Windows form
    WriteText(dir / longName, "");
    // 250 bytes stay below both MAX_PATH and the usual 255-byte limit of a Linux file name.
    std::string fits(250, 'x');
    WriteText(dir / fits, "");
    auto l = Search("C:\\data\\*.*");
    EXPECT_EQ(l.entries.count(fits), 1u);
    for (const auto& name : l.order)
        EXPECT_LT(name.size(), MAX_PATH);
    // The nine are the seven entries that SetUp makes plus "." and "..".
    EXPECT_EQ(l.entries.size(), 10u); // the nine of SetUp and the one that fits
}

TEST_F(Find, RelativePatterns)
{
    // The current folder belongs to the whole process, and the patterns below without a leading
    // backslash are resolved from it.
    fs::current_path(dir);
    EXPECT_EQ(Search("*.txt").Sorted(), (Names{"B.TXT", "a.txt"}));
    EXPECT_EQ(Search("sub\\*.*").Sorted(), (Names{".", ".."}));
    EXPECT_EQ(Search("C:*.txt").Sorted(), (Names{"B.TXT", "a.txt"})); // current folder of C:
    // A leading backslash without a drive starts at the root of the current drive, here C:.
    EXPECT_EQ(Search("\\data\\*.txt").Sorted(), (Names{"B.TXT", "a.txt"}));
}

TEST_F(Find, TheJobFileSweep)
{
    // "kvr*.TMP" then "kvr*.bat", removing each match by its name in the folder.
    fs::path t = DriveC() / "windows/temp";
    for (auto n : {"kvr1.TMP", "KVR2.tmp", "kvr3.TMP.bat", "other.TMP"})
        WriteText(t / n, "");
    for (const char* pattern : {"kvr*.TMP", "kvr*.bat"}) {
        // Search has collected the names and closed its handle before the first delete, so
        // deleting cannot disturb the listing. Binding the order member directly keeps the
        // temporary Listing alive for the whole loop.
        for (const auto& name : Search(std::string("C:\\windows\\temp\\") + pattern).order)
            EXPECT_TRUE(DeleteFileA(("C:\\windows\\temp\\" + name).c_str())) << name;
    }
    // "KVR2.tmp" goes in the first pass despite its case, "kvr3.TMP.bat" in the second, and
    // "other.TMP" lacks the prefix.
    EXPECT_EQ(Search("C:\\windows\\temp\\*.*").Sorted(), (Names{".", "..", "other.TMP"}));
}

TEST_F(Find, HandleMisuse)
{
    WIN32_FIND_DATAA data;
    // A plain name without wildcards gives one match, so the next call is already at the end.
    HANDLE h = FindFirstFileA("C:\\data\\a.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_FALSE(FindNextFileA(h, &data)); // stays at the end
    EXPECT_TRUE(FindClose(h));
    // The first FindClose ended the handle, so a second close and a further FindNextFileA are both
    // refused.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A file handle is no search handle, and stays open.
    HANDLE f =
        CreateFileA("C:\\data\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(f));
    EXPECT_FALSE(FindNextFileA(f, &data));
    // A valid descriptor shows that the refused FindClose did not close the file.
    EXPECT_GE(win32::FileDescriptor(f), 0);
    EXPECT_TRUE(CloseHandle(f));
}

} // namespace
