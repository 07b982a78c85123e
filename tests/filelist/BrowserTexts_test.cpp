// The browser's texts and names: size and drive-size texts, the time text, drive roots from
// captions, drive type texts, the root test and the joining of names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "filelist/listviewcomp.h"
#include "tests/filelist/browser_fixture.h"
#include "tests/locale_fixture.h"

namespace {

using namespace browsertest;

constexpr std::int64_t KB = 1024;
constexpr std::int64_t MB = 1024 * KB;
constexpr std::int64_t GB = 1024 * MB;

class SizeTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!locales.Use("en_US", "UTF-8"))
            GTEST_SKIP() << "localedef or the en_US locale source is not available";
    }
    kvtest::CompiledLocales locales;
};

TEST_F(SizeTexts, FileSizes)
{
    struct Case {
        std::int64_t size;
        const char* text;
    } cases[] = {
        {0, "0  b"},
        {1, "1  b"},
        {1024, "1,024  b"},
        {1025, "1 kb"},
        {1535, "1 kb"},
        {1536, "2 kb"}, // halves away from zero
        {2560, "3 kb"},
        {1000 * KB, "1,000 kb"},
        {102400 * KB, "102,400 kb"},
        {102400 * KB + 1, "100 Mb"}, // strictly above: the real size, not a float's
        {102401 * KB, "100 Mb"},
        {2 * GB - 1, "2,048 Mb"},
        {4 * GB + 1, "4,096 Mb"}, // beyond 32 bits: the real size
        {5 * GB + 512 * MB, "5,632 Mb"},
        {3 * 1024 * GB, "3,145,728 Mb"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(FormatFileSize(tc.size), AnsiString(tc.text)) << tc.size;
}

TEST_F(SizeTexts, DriveSizes)
{
    struct Case {
        std::int64_t size;
        const char* text;
    } cases[] = {
        {-1, "-1 b"}, // a failed query
        {0, "0 b"},
        {1024, "1,024 b"},
        {1025, "1.00 kb"},
        {5000, "4.88 kb"},
        {10239, "10.00 kb"}, // 9.999 kb rounds up, still with the decimals of a small count
        {10240, "10 kb"},
        {1048576, "1,024 kb"},
        {1048577, "1.00 Mb"},
        {5000000, "4.77 Mb"},
        {2000000000, "1,907 Mb"},
        {3 * 1024 * GB, "3,145,728 Mb"}, // a 3 TiB disk, whole
        {6 * GB, "6,144 Mb"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(FormatDriveSize(tc.size), AnsiString(tc.text)) << tc.size;
}

TEST(SizeTextsWithoutGrouping, TheCLocaleHasNoThousandsSeparator)
{
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C"));
    EXPECT_EQ(FormatFileSize(1024), AnsiString("1024  b"));
    EXPECT_EQ(FormatFileSize(102400 * KB), AnsiString("102400 kb"));
    EXPECT_EQ(FormatDriveSize(5000), AnsiString("4.88 kb"));
    EXPECT_EQ(FormatDriveSize(2000000000), AnsiString("1907 Mb"));
}

// The time text in a time zone fixed for the test (POSIX rules, no zone files needed).
class TimeText : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void Zone(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(TimeText, TheCRuntimesFormWithATwoDigitDay)
{
    struct Case {
        const char* zone;
        std::int64_t time;
        const char* text;
    } cases[] = {
        {"UTC0", 884008989, "Mon Jan 05 14:03:09 1998\n"}, // glibc would write "Jan  5"
        {"UTC0", 0, "Thu Jan 01 00:00:00 1970\n"},
        {"UTC0", -86400, "Wed Dec 31 00:00:00 1969\n"},
        {"UTC0", 1709251199, "Thu Feb 29 23:59:59 2024\n"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1625140800, "Thu Jul 01 14:00:00 2021\n"}, // summer time
        {"CET-1CEST,M3.5.0,M10.5.0/3", 884008989, "Mon Jan 05 15:03:09 1998\n"},
        {"EST5", 0, "Wed Dec 31 19:00:00 1969\n"},
        {"UTC0", 253402300800, ""}, // the year 10000: no text rather than a wrong one
    };
    for (const auto& tc : cases) {
        Zone(tc.zone);
        EXPECT_EQ(FormatFileTime(tc.time), AnsiString(tc.text)) << tc.zone << " " << tc.time;
    }
}

TEST(DriveCaptions, TheRootIsTheLetterBeforeTheFirstColonAndParenthesis)
{
    struct Case {
        const char* caption;
        const char* root;
    } cases[] = {
        {"Local Disk (C:)", "C:\\"},
        {"Removable Disk (a:)", "a:\\"},
        {"Network Drive (N:) (X:)", "N:\\"}, // the first
        {"My (Q:) stick (R:)", "Q:\\"},
        {"Backup", "B:\\"}, // no ":)": the first character
        {"(Z:", "(:\\"},    // no ":)" either
        {"x", "x:\\"},
        {":)", ""}, // no letter before it
        {"", ""},   // an empty caption makes up no root
    };
    for (const auto& tc : cases)
        EXPECT_EQ(DriveRootFromCaption(tc.caption), AnsiString(tc.root)) << "'" << tc.caption << "'";
}

TEST(DriveTypes, TheDriveViewsTexts)
{
    struct Case {
        UINT type;
        const char* text;
    } cases[] = {
        {DRIVE_UNKNOWN, ""},
        {DRIVE_NO_ROOT_DIR, ""},
        {DRIVE_REMOVABLE, "Removeable media"},
        {DRIVE_FIXED, "Fixed media"},
        {DRIVE_REMOTE, "Remote media"},
        {DRIVE_CDROM, "CD-Rom Disk"},
        {DRIVE_RAMDISK, "Ramdisk"},
        {7, "Unknown"},
        {0xFFFFFFFFu, "Unknown"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(DriveTypeText(tc.type), AnsiString(tc.text)) << tc.type;
}

class Paths : public BrowserTest {};

TEST_F(Paths, RootsAndJoinedNames)
{
    struct Case {
        const char* folder;
        bool root;
        const char* joined; // MakePath("a.txt")
    } cases[] = {
        {"c:\\", true, "c:\\a.txt"},
        {"Z:\\", true, "Z:\\a.txt"},
        {"c:\\windows", false, "c:\\windows\\a.txt"},
        {"c:\\windows\\", false, "c:\\windows\\\\a.txt"}, // as given: the path layer reads "\\" as one
        {"c:", false, "c:\\a.txt"},
        {"c:/", false, "c:/\\a.txt"},
        {"cc\\", false, "cc\\\\a.txt"},
        {"My Computer", false, "My Computer\\a.txt"},
        {"", false, "\\a.txt"},
    };
    for (const auto& tc : cases) {
        view->CurrentDir = tc.folder;
        EXPECT_EQ(view->IsRoot(), tc.root) << tc.folder;
        EXPECT_EQ(view->MakePath("a.txt"), AnsiString(tc.joined)) << tc.folder;
        EXPECT_EQ(view->MakePath(""), AnsiString(tc.folder)) << tc.folder; // an empty name: the folder
    }
}

TEST_F(Paths, GoingUpCutsAtTheLastBackslash)
{
    int changes = 0;
    view->AfterChangeDir = [&](TObject* sender) {
        EXPECT_EQ(view, sender);
        ++changes;
    };
    fs::create_directories(DriveC() / "temp" / "deep");
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {
        {"c:\\temp\\deep", "c:\\temp"},
        {"c:\\temp\\", "c:\\temp"}, // a trailing "\" goes first: the same folder again
        {"c:\\temp", "c:\\"},
        {"c:", "c:\\"}, // no "\" at all
        {"C:\\windows\\temp", "C:\\windows"},
    };
    for (const auto& tc : cases) {
        view->CurrentDir = tc.from;
        int before = changes;
        view->GoUp();
        EXPECT_EQ(view->CurrentDir, AnsiString(tc.to)) << tc.from;
        EXPECT_EQ(changes, before + 1) << tc.from;
        EXPECT_FALSE(view->DriveMode);
    }
    EXPECT_NE(std::nullopt, Find("temp")); // C:\windows lists its folder temp
}

} // namespace
