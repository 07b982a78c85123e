// The pieces of a path: folder and name parts of Linux paths, "." and "..", and ASCII folding.
#include "platform/win32/pathparts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace win32;

TEST(PathParts, FolderAndNameOfALinuxPath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"/home/ann/a.j", "/home/ann", "a.j"},
        {"/a.j", "/", "a.j"},
        {"a.j", ".", "a.j"},
        {"sub/a.j", "sub", "a.j"},
        {"/home/ann/", "/home/ann", ""},
        {"/", "/", ""},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxFolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(LinuxNameOf(c.path), c.name) << c.path;
    }
}

TEST(PathParts, DotsAreTakenAndStopAtTheTop)
{
    EXPECT_TRUE(IsDotOrDotDot("."));
    EXPECT_TRUE(IsDotOrDotDot(".."));
    for (const char* other : {"", "...", ".a", "a.", ".. "})
        EXPECT_FALSE(IsDotOrDotDot(other)) << other;

    std::vector<std::string> parts{"a", "b"};
    EXPECT_TRUE(TakeDots(parts, "."));
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(TakeDots(parts, ".."));
    EXPECT_EQ(parts, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(TakeDots(parts, ".."));
    EXPECT_TRUE(TakeDots(parts, ".."));
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(TakeDots(parts, "..."));
    EXPECT_FALSE(TakeDots(parts, ""));
    EXPECT_TRUE(parts.empty());
}

TEST(PathParts, FoldingTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(AsciiLowerCase("C:\\Windows\\CMD.EXE"), "c:\\windows\\cmd.exe");
    EXPECT_EQ(AsciiUpperCase("c:\\jar\\jar32.exe"), "C:\\JAR\\JAR32.EXE");
    // Bytes of UTF-8 and Latin-1 letters stay as they are, whatever the locale says.
    EXPECT_EQ(AsciiLowerCase("\xC3\x89T\xC9"), "\xC3\x89t\xC9");
    EXPECT_EQ(AsciiUpperCase("\xC3\xA9t\xE9"), "\xC3\xA9T\xE9");
    EXPECT_EQ(AsciiLower('@'), '@');
    EXPECT_EQ(AsciiLower('['), '[');
    EXPECT_EQ(AsciiUpper('`'), '`');
    EXPECT_EQ(AsciiUpper('{'), '{');
    EXPECT_TRUE(EqualsAsciiNoCase("HKEY_Current_User", "hkey_current_user"));
    EXPECT_FALSE(EqualsAsciiNoCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(EqualsAsciiNoCase("ab", "abc"));
    EXPECT_FALSE(EqualsAsciiNoCase("a@", "a`"));
}

TEST(PathParts, CutsEndAtTheStartOfACharacter)
{
    struct Case {
        std::string_view text;
        std::size_t max, length;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"abc", 0, 0},
        {"a\xC3\xA9"
         "b",
         2, 1}, // not inside é
        {"a\xC3\xA9"
         "b",
         3, 3},                             // é whole
        {"\xE1\x83\x9C\xE1\x83\x90", 5, 3}, // Georgian letters of three bytes
        {"\xF0\x9F\x98\x80!", 3, 0},        // a character of four bytes, nothing before it
        {"\xF0\x9F\x98\x80!", 4, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8CutLength(c.text, c.max), c.length) << c.text << " " << c.max;
}

} // namespace
