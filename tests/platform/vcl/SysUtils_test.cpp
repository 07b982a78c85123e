#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/locale_fixture.h"

namespace {

TEST(IntToStr, Decimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    // The next line passes a value above the int range, which must not wrap to -1.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(4294967295LL), "4294967295");
}

TEST(StrToInt, AcceptsTheClassLibrarysSyntax)
{
    // Hexadecimal takes a $ or 0x prefix, in either case: $1A is 1*16+10 = 26. A sign goes before
    // the prefix, so -$10 is -16. Eight hex digits fill the whole int, which is why $FFFFFFFF
    // reads as -1.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},
        {"512", 512},
        {"+12", 12},
        {"-12", -12},
        {"   7", 7}, // leading blanks are skipped
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$1A", 26},
        {"0x1a", 26},
        {"0X1A", 26},
        {"-$10", -16},
        {"$FFFFFFFF", -1}, // hexadecimal uses all 32 bits
        {"0x80000000", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        // No case expects 99, so a wrong fall back to the default would show up.
        EXPECT_EQ(StrToIntDef(c.text, 99), c.value) << c.text;
    }
}

TEST(StrToInt, RaisesConvertErrorWithTheText)
{
    // Leading blanks are accepted, but a trailing blank, an inner blank or a tab is not. A sign or
    // prefix without digits fails too. 2147483648 and -2147483649 are each one past the decimal
    // range, and $100000000 needs a 33rd bit.
    const char* bad[] = {"abc", "",           " ",           "12 ",        "1 2",
                         "1.5", "+",          "-",           "$",          "0x",
                         "12a", "2147483648", "-2147483649", "$100000000", "99999999999999999999",
                         "--1", "\t5",        "1e3"};
    for (const char* text : bad) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            // The text is quoted in full, blanks included, so an empty input gives '' in the
            // message.
            EXPECT_EQ(e.Message, "'" + AnsiString(text) + "' is not a valid integer value");
        }
        // The same texts must yield the default instead of an exception.
        EXPECT_EQ(StrToIntDef(text, -5), -5) << text;
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const Exception& e) { // caught as the class library's base exception
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST(TextHelpers, FileNameParts)
{
    // The path runs up to and including the last backslash or colon, and the file name is the
    // rest, so the two joined give the input again. The extension starts at the last dot of the
    // file name alone: "C:\\a.b\\name" has its dot in a folder and so has no extension, while
    // "archive.tar.j" gives ".j".
    const struct {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
    } cases[] = {
        {"C:\\windows\\temp\\kvr1A.TMP", "C:\\windows\\temp\\", "kvr1A.TMP", ".TMP"},
        {"C:\\a.b\\name", "C:\\a.b\\", "name", ""},
        {"C:name.j", "C:", "name.j", ".j"},
        {"archive.tar.j", "", "archive.tar.j", ".j"},
        {"Z:\\", "Z:\\", "", ""},
        {"", "", "", ""},
        {"C:\\dir\\.hidden", "C:\\dir\\", ".hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
}

TEST(TextHelpers, IncludeTrailingBackslash)
{
    EXPECT_EQ(IncludeTrailingBackslash("C:\\temp"), "C:\\temp\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\temp\\"), "C:\\temp\\");
    // An empty name still gets its backslash, and a bare drive becomes that drive's root.
    EXPECT_EQ(IncludeTrailingBackslash(""), "\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:"), "C:\\");
}

TEST(Exceptions, HierarchyAndPlainText)
{
    // The list error is caught as the class library's list error and as its base exception.
    EXPECT_THROW(throw EStringListError("List index out of bounds"), EListError);
    EXPECT_THROW(throw EFOpenError("x"), EStreamError);
    EXPECT_THROW(throw EReadError("x"), Exception);
    EInOutError io("Disk full", 28);
    EXPECT_EQ(io.ErrorCode, 28);
    EXPECT_EQ(io.Message, "Disk full");

    // A handler may rewrite the message.
    try {
        throw EConvertError("a");
    } catch (Exception& e) {
        // what() must follow the changed Message, so it cannot return text fixed at construction.
        e.Message = "b";
        EXPECT_STREQ(e.what(), "b");
    }

    // A plain-text throw does not reach a handler for class-library exceptions.
    bool sawText = false;
    // The inner handler must let the text pass and the outer one receives it; the flag proves that
    // the outer handler ran.
    try {
        try {
            throw AnsiString("Error opening: C:\\x");
        } catch (const Exception&) {
            ADD_FAILURE() << "plain text caught as a class-library exception";
        }
    } catch (const AnsiString& text) {
        sawText = text == "Error opening: C:\\x";
    }
    EXPECT_TRUE(sawText);
}

// ---- FormatFloat

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

// The C locale has no thousands separator and a point for decimals.
class FormatFloatC : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running under some other locale.
    void SetUp() override { ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C")); }
};

TEST_F(FormatFloatC, PatternsRoundingAndSigns)
{
    // A 0 forces a digit and a # shows one only if needed, so 0.5 is ".50" under "#.00" and 7 is
    // "007" under "000". The comma asks for grouping, which shows nothing here as the C locale has
    // no separator. Rounding goes by the stored value: 2560/1024 is exactly 2.5 and gives 3, and
    // 5000/1024 is 4.8828 and gives 4.88. Quoted text is copied without its quotes.
    const FloatCase cases[] = {
        {"#,", 0, ""}, // no digits at all for zero
        {"#,", 1000000, "1000000"},
        {"0,", 0, "0"},
        {"0,", -1, "-1"},
        {"#,#", 2560.0 / 1024, "3"}, // halves away from zero
        {"#,#", 1025.0 / 1024, "1"},
        {"#,#", 0.4, ""},
        {"0,.00", 5000.0 / 1024, "4.88"},
        {"0,.00", 5000000.0 / 1048576, "4.77"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -0.5, "-1"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"}, // rounds to zero: no minus sign
        {"#", -0.4, ""},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", 0.375, "0.38"},
        {"0.00", 1.005, "1.00"}, // 1.005 is stored a little below the half
        {"0.00", 9.996, "10.00"},
        {"0.00", 4.5, "4.50"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2, "2"},
        {"0.0#", 2, "2.0"},
        {"#.00", 0.5, ".50"},
        {".00", 0.25, ".25"},
        {"000", 7, "007"},
        {"#,##0", 0, "0"},
        {"0", 1e15, "1000000000000000"},
        {"0", 123456789.5, "123456790"},
        {"0", 4294967295.0, "4294967295"},
        {"\"<\"0\" kb\"", 3, "<3 kb"},
        {"0' b'", 12, "12 b"},
        {"0 b", 12, "12 b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << "'" << c.format << "' " << c.value;
}

TEST_F(FormatFloatC, SpecialValuesAndErrors)
{
    // NaN and the infinities ignore the picture and come out as fixed words.
    EXPECT_EQ(FormatFloat("0,", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatFloat("0,", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FormatFloat("0,", -std::numeric_limits<double>::infinity()), "-INF");
    // An empty picture means general format: as many decimals as the value needs, and none for a
    // whole number.
    EXPECT_EQ(FormatFloat("", 1.5), "1.5");
    EXPECT_EQ(FormatFloat("", 3), "3");
    // Sections split by a semicolon, exponents and digit places interrupted by other text are
    // refused with an error, not formatted approximately.
    EXPECT_THROW(FormatFloat("0;(0)", 1), EConvertError);
    EXPECT_THROW(FormatFloat("0.00E+00", 1), EConvertError);
    EXPECT_THROW(FormatFloat("0 x 0", 1), EConvertError);
    const NumericSeparators seps = CurrentNumericSeparators();
    EXPECT_EQ(seps.Thousand, "");
    EXPECT_EQ(seps.Decimal, ".");
}

// Real locales, so that the test does not depend on the locales installed on the machine.
class FormatFloatLocale : public testing::Test {
protected:
    bool Use(const std::string& source, const std::string& charmap) { return locales_.Use(source, charmap); }
    kvtest::CompiledLocales locales_;
};

TEST_F(FormatFloatLocale, EnglishSeparators)
{
    if (!Use("en_US", "ISO-8859-1"))
        GTEST_SKIP() << "localedef or the en_US locale source is not available";
    EXPECT_EQ(CurrentNumericSeparators().Thousand, ",");
    EXPECT_EQ(CurrentNumericSeparators().Decimal, ".");
    // Rounding comes before grouping: 999.5 becomes 1000 and then "1,000". 2000000000/1048576 is
    // about 1907.35 and gives "1,907". A value that rounds to zero, such as -0.004 with two
    // decimals, loses its sign here as well.
    const FloatCase cases[] = {
        {"#,", 1000000, "1,000,000"},
        {"#,", 4030, "4,030"},
        {"#,", 0, ""},
        {"#,", 4294967295.0, "4,294,967,295"},
        {"#,", 999, "999"},
        {"#,", 999.5, "1,000"},
        {"0,", 1024, "1,024"},
        {"0,", 0, "0"},
        {"0,", -1, "-1"},
        {"0,", -1234567, "-1,234,567"},
        {"#,#", 102400, "102,400"},
        {"#,#", 102401.0 / 1024, "100"},
        {"#,#", 2560.0 / 1024, "3"},
        {"0,", 2000000000.0 / 1048576, "1,907"},
        {"0,.00", 5000.0 / 1024, "4.88"},
        {"0,.00", 1234.5, "1,234.50"},
        {"0", 1234567, "1234567"}, // no comma in the picture: no grouping
        {"#,##0.00", -0.004, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << "'" << c.format << "' " << c.value;
}

TEST_F(FormatFloatLocale, GermanAndMultiByteSeparators)
{
    if (!Use("de_DE", "ISO-8859-1"))
        GTEST_SKIP() << "localedef or the de_DE locale source is not available";
    EXPECT_EQ(FormatFloat("#,", 1000000), "1.000.000");
    EXPECT_EQ(FormatFloat("0,.00", 5000000.0 / 1048576), "4,77");
    // The comma and point in a picture are fixed symbols; the locale supplies the characters
    // printed for them, here the other way round.
    EXPECT_EQ(FormatFloat("0,.00", 1234.5), "1.234,50");
    EXPECT_EQ(FormatFloat("", 1.5), "1,5");

    // Replaces the German locale. Skipping at this point marks the whole test as skipped, although
    // the German checks have already run.
    if (!Use("fr_FR", "UTF-8"))
        GTEST_SKIP() << "the fr_FR locale source is not available";
    // The separator may take several bytes in UTF-8, so the expected text is built from the one
    // reported instead of a literal.
    const AnsiString sep = CurrentNumericSeparators().Thousand;
    EXPECT_GE(sep.Length(), 1);
    EXPECT_EQ(FormatFloat("#,", 1000000), "1" + sep + "000" + sep + "000");
    EXPECT_EQ(FormatFloat("0,.00", 1.5), "1,50");
}

} // namespace

namespace {

// Lowering by LC_CTYPE; the test puts the locale back.
class AnsiLowerCaseTest : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }
    std::string saved_ = std::setlocale(LC_CTYPE, nullptr);
};

TEST_F(AnsiLowerCaseTest, LowersEveryLetterOfAUtf8Locale)
{
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},               // ÉTÉ
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"}, // ΣΟΦ
        {"\xEF\x80\xBA", "\xEF\x80\xBA"},                         // an escaped ':' has no case
        {"A\xFF"
         "B",
         "a\xFF"
         "b"},            // a stray byte stays
        {"\xC3", "\xC3"}, // so does a cut character
        {"", ""},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(AnsiLowerCase(tc.in), AnsiString(tc.out)) << tc.in;
}

TEST_F(AnsiLowerCaseTest, TheCLocaleLowersAsciiOnly)
{
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
    EXPECT_EQ(AnsiLowerCase("\xC3\x89T\xC3\x89 AB"), AnsiString("\xC3\x89t\xC3\x89 ab"));
}

} // namespace
