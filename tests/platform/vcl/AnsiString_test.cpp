/*
 * Pins down the behaviour of the byte string class AnsiString: construction, one-based access,
 * searching, trimming, conversion, editing and comparison. Lengths and positions count bytes, and
 * a search that finds nothing gives 0. Most groups are tables of inputs and expected results,
 * heavy on the edges: empty text, positions below 1 or past the end, negative and huge counts.
 * Indexing outside the text raises ERangeError, while SubString, Insert and Delete accept such
 * positions without raising.
 */
#include "platform/vcl/AnsiString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unordered_set>

#include "platform/vcl/SysUtils.h"

namespace {

TEST(AnsiString, Construction)
{
    EXPECT_EQ(AnsiString().str(), "");
    EXPECT_EQ(AnsiString("abc").str(), "abc");
    // A null pointer makes an empty string; the cast picks the pointer constructor.
    EXPECT_EQ(AnsiString(static_cast<const char*>(nullptr)).str(), "");
    // The length comes from the std::string, so a NUL in the middle does not end the text.
    EXPECT_EQ(AnsiString(std::string("a\0b", 3)).Length(), 3);
    EXPECT_EQ(AnsiString('x').str(), "x");
    // The literal 0 could also be taken for a null pointer, which would give an empty text; it has
    // to count as a number.
    EXPECT_EQ(AnsiString(0).str(), "0");
    EXPECT_EQ(AnsiString(-42).str(), "-42");
    // The largest 32-bit unsigned value; passed through a signed int it would come out as -1.
    EXPECT_EQ(AnsiString(4294967295u).str(), "4294967295");
    EXPECT_EQ(AnsiString(-9000000000LL).str(), "-9000000000");
    EXPECT_EQ(AnsiString("abcdef", 3).str(), "abc");
    EXPECT_EQ(AnsiString("abc", -1).str(), "");
    EXPECT_STREQ(AnsiString("héllo").c_str(), "héllo");
    // The accented letter takes two bytes in UTF-8, so five letters make a length of 6.
    EXPECT_EQ(AnsiString("héllo").Length(), 6) << "lengths count bytes";
}

TEST(AnsiString, EmptyAndLength)
{
    EXPECT_TRUE(AnsiString().IsEmpty());
    EXPECT_TRUE(AnsiString("").IsEmpty());
    EXPECT_FALSE(AnsiString(" ").IsEmpty());
    EXPECT_EQ(AnsiString("abc").Length(), 3);
}

TEST(AnsiString, IndexIsOneBased)
{
    AnsiString s("abc");
    EXPECT_EQ(s[1], 'a');
    EXPECT_EQ(s[3], 'c');
    s[2] = 'X';
    EXPECT_EQ(s, "aXc");
    const AnsiString& c = s;
    EXPECT_EQ(c[2], 'X');
    // The three ways to miss a text of length 3: just below the first index, just past the last,
    // and negative. Both the const and the writable operator are checked, as they are separate
    // overloads.
    for (int bad : {0, 4, -1}) {
        EXPECT_THROW(s[bad], ERangeError) << bad;
        EXPECT_THROW(c[bad], ERangeError) << bad;
    }
    EXPECT_THROW(AnsiString()[1], ERangeError);
}

// One row for SubString: start is one-based and count is in bytes.
struct SubCase {
    const char* text;
    int start;
    int count;
    const char* expected;
};

class SubStringTest : public testing::TestWithParam<SubCase> {};

TEST_P(SubStringTest, FollowsTheTextRules)
{
    const SubCase& c = GetParam();
    EXPECT_EQ(AnsiString(c.text).SubString(c.start, c.count), c.expected)
        << "'" << c.text << "' from " << c.start << " for " << c.count;
}

// A start below 1 is moved to 1 without shortening the count, so 0 for 2 gives "ab" and not "a".
// The row with 2147483647 guards the end calculation: adding start and count in an int would
// overflow, so the count has to be limited by what is left of the text.
INSTANTIATE_TEST_SUITE_P(Cases, SubStringTest,
                         testing::Values(SubCase{"abcdef", 1, 3, "abc"}, SubCase{"abcdef", 2, 2, "bc"},
                                         SubCase{"abcdef", 6, 1, "f"}, SubCase{"abcdef", 6, 5, "f"},
                                         SubCase{"abcdef", 7, 1, ""},        // start past the end
                                         SubCase{"abcdef", 100, 1, ""},      // far past the end
                                         SubCase{"abcdef", 0, 2, "ab"},      // start below 1 counts as 1
                                         SubCase{"abcdef", -5, 2, "ab"},     // negative start counts as 1
                                         SubCase{"abcdef", 3, -1, ""},       // negative count
                                         SubCase{"abcdef", 3, 0, ""},        // zero count
                                         SubCase{"abcdef", 3, 1000, "cdef"}, // count stops at the end
                                         SubCase{"abcdef", 1, 2147483647, "abcdef"}, SubCase{"", 1, 1, ""},
                                         SubCase{"", 0, 0, ""}, SubCase{"x", 1, 1, "x"}));

// The expected value is the one-based position of the first match, or 0 for none.
struct PosCase {
    const char* text;
    const char* sub;
    int expected;
};

TEST(AnsiString, Pos)
{
    // Worked positions: two blanks and "Root" fill 1 to 6, so " directory" starts at 7. In the
    // last row the first quote is at 2, but the blank after it is missing there, so the match is
    // the quote at 8.
    const PosCase cases[] = {
        {"Analyzing archive", "Analyzing", 1},
        {"  Root directory", " directory", 7},
        {"abcabc", "c", 3}, // the first occurrence
        {"abc", "abcd", 0}, // longer than the text
        {"abc", "B", 0},    // case-sensitive
        {"abc", "", 0},     // an empty text is never found
        {"", "a", 0},
        {"PROTECTED, HIDDEN", "HIDDEN", 12},
        {"x\"docs\\\" directory", "\" directory", 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiString(c.text).Pos(c.sub), c.expected) << "'" << c.sub << "' in '" << c.text << "'";
}

TEST(AnsiString, LastDelimiter)
{
    // The argument is a set of single characters, not a text to find. The colon is at 2 and
    // backslashes are at 3 and 5; the rightmost of them all wins.
    EXPECT_EQ(AnsiString("C:\\a\\b.txt").LastDelimiter("\\:"), 5);
    EXPECT_EQ(AnsiString("C:x").LastDelimiter("\\:"), 2);
    EXPECT_EQ(AnsiString("name").LastDelimiter("\\:"), 0);
    EXPECT_EQ(AnsiString("name").LastDelimiter(""), 0);
}

// The fields are std::string and not char pointers because some rows contain NUL bytes.
struct TrimCase {
    std::string text, both, left, right;
};

TEST(AnsiString, TrimRemovesBlanksAndControlCharacters)
{
    using namespace std::string_literals;
    // Bytes up to and including the blank are cut from the ends, and those inside the text stay.
    // The comparison must be unsigned: 0xC3 held in a signed char is negative and would be cut as
    // if it were a control character.
    const TrimCase cases[] = {
        {"  512", "512", "512", "  512"},
        {"512  ", "512", "512  ", "512"},
        {" \t\r\n a b \x01\x1f ", "a b", "a b \x01\x1f ", " \t\r\n a b"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"\0x\0"s, "x", "x\0"s, "\0x"s},                    // NUL is a control character
        {"\xc3\xa9 ", "\xc3\xa9", "\xc3\xa9 ", "\xc3\xa9"}, // bytes above 0x7f stay
        {"\x7f", "\x7f", "\x7f", "\x7f"},                   // so does DEL, as in the class library
    };
    for (const auto& c : cases) {
        const AnsiString s(c.text);
        EXPECT_EQ(s.Trim().str(), c.both) << c.text;
        EXPECT_EQ(s.TrimLeft().str(), c.left) << c.text;
        EXPECT_EQ(s.TrimRight().str(), c.right) << c.text;
        // The free functions have to agree with the methods, so they run over the same rows.
        EXPECT_EQ(Trim(s).str(), c.both) << c.text;
        EXPECT_EQ(TrimLeft(s).str(), c.left) << c.text;
        EXPECT_EQ(TrimRight(s).str(), c.right) << c.text;
    }
}

TEST(AnsiString, CaseOfAsciiLettersOnly)
{
    EXPECT_EQ(AnsiString("Kavrum 1.23 - ÄÖ").LowerCase(), "kavrum 1.23 - ÄÖ");
    EXPECT_EQ(AnsiString("jar archive äö").UpperCase(), "JAR ARCHIVE äö");
    // The signs here and in the next line are the direct neighbours of the letter ranges in ASCII,
    // such as @ before A and [ after Z, so a range that is one too wide shows up.
    EXPECT_EQ(LowerCase("ABC[@]"), "abc[@]");
    EXPECT_EQ(UpperCase("abc{`}"), "ABC{`}");
}

TEST(AnsiString, ToInt)
{
    EXPECT_EQ(AnsiString("512").ToInt(), 512);
    EXPECT_EQ(AnsiString(" -7").ToInt(), -7);
    // Leading blanks are accepted, but text after the digits is an error. ToIntDef turns that same
    // error into the given default.
    EXPECT_THROW(AnsiString("12a").ToInt(), EConvertError);
    EXPECT_EQ(AnsiString("12a").ToIntDef(-3), -3);
    EXPECT_EQ(AnsiString("40").ToIntDef(-3), 40);
}

TEST(AnsiString, Concatenation)
{
    AnsiString s = "Selected ";
    // The number is appended as its digits and not as the character with code 3.
    s += 3;
    s += " file(s); ";
    EXPECT_EQ(s, "Selected 3 file(s); ");
    EXPECT_EQ("\"" + AnsiString("a b") + "\"", "\"a b\"");
    EXPECT_EQ(AnsiString("a") + 'b' + std::string("c") + 1, "abc1");
    AnsiString self = "ab";
    // Source and target are the same object here, so the append must not lose the old text while
    // the buffer grows.
    self += self;
    EXPECT_EQ(self, "abab");
}

TEST(AnsiString, Comparisons)
{
    EXPECT_TRUE(AnsiString("abc") == "abc");
    EXPECT_TRUE("abc" == AnsiString("abc"));
    EXPECT_TRUE(AnsiString("abc") != AnsiString("ABC"));
    EXPECT_TRUE(AnsiString("abc") < AnsiString("abd"));
    EXPECT_TRUE(AnsiString("ab") < AnsiString("abc"));
    EXPECT_TRUE(AnsiString("b") > "abc");
    // The first byte, 0xC3, is above z at 0x7A. As a signed char it would be negative and sort
    // before it.
    EXPECT_TRUE(AnsiString("\xc3\xa9") > AnsiString("z")) << "bytes compare unsigned";
    EXPECT_TRUE(AnsiString("x") >= "x");
    EXPECT_TRUE(AnsiString("x") <= "y");
}

TEST(AnsiString, InsertAndDelete)
{
    // Positions are forced into range: 0 and -4 insert at the front, 99 appends.
    struct InsertCase {
        const char* text;
        const char* add;
        int at;
        const char* expected;
    } inserts[] = {
        {"ac", "b", 2, "abc"}, {"bc", "a", 1, "abc"},  {"ab", "c", 3, "abc"}, {"ab", "c", 99, "abc"},
        {"bc", "a", 0, "abc"}, {"bc", "a", -4, "abc"}, {"", "x", 1, "x"},
    };
    for (const auto& c : inserts) {
        AnsiString s(c.text);
        EXPECT_EQ(s.Insert(c.add, c.at), c.expected) << c.text << " " << c.at;
    }
    // Unlike Insert and SubString, a start below 1 is not moved to 1: the text stays whole. Too
    // large a count is cut back, so 5 for 100 removes just "ef".
    struct DeleteCase {
        const char* text;
        int at;
        int count;
        const char* expected;
    } deletes[] = {
        {"abcdef", 2, 2, "adef"},    {"abcdef", 1, 1, "bcdef"},  {"abcdef", 5, 100, "abcd"},
        {"abcdef", 0, 2, "abcdef"},  {"abcdef", 7, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 2, -1, "abcdef"},
    };
    for (const auto& c : deletes) {
        AnsiString s(c.text);
        EXPECT_EQ(s.Delete(c.at, c.count), c.expected) << c.text << " " << c.at << " " << c.count;
    }
}

TEST(AnsiString, HashAndStdAccess)
{
    // The repeated "a" is dropped only if equal strings also hash equally.
    std::unordered_set<AnsiString> set{"a", "b", "a"};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.count("b"));
    AnsiString s("abc");
    EXPECT_EQ(s.str(), std::string("abc"));
    // The writable str() gives access to the stored text itself and not to a copy, so the change
    // shows in s.
    s.str() += "d";
    EXPECT_EQ(s, "abcd");
    // Leaving the class takes an explicit str() or c_str(). An implicit conversion added later
    // would stop this file from compiling.
    static_assert(!std::is_convertible_v<AnsiString, std::string>);
    static_assert(!std::is_convertible_v<AnsiString, const char*>);
}

TEST(AnsiString, Streams)
{
    std::ostringstream os;
    os << AnsiString("x y");
    EXPECT_EQ(os.str(), "x y");
}

} // namespace
