// The password rule: "?", or eight characters or more without a blank, a tab, a double quote or a
// control character.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/PasswordRule.h"

namespace {

TEST(IsPasswordValid, AcceptsQuestionMarkAndEightCharactersWithoutBreakers)
{
    struct Case {
        std::string password;
        bool valid;
    };
    const Case cases[] = {
        {"?", true},
        {"secret99", true},
        {"12345678", true},
        {"a-much-longer-pass/phrase!with'quotes'", true},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", true}, // 8 umlauts, 16 bytes
        {"", false},
        {"abc", false},
        {"seven77", false},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC", false}, // 7 characters in 14 bytes
        {"??", false},
        {"? ", false},
        {"secret 99", false},
        {" secret99", false},
        {"secret99 ", false},
        {"secret\t99", false},
        {"secret\"99", false},
        {"\"secret99\"", false},
        {"secret\n99", false},
        {"secret\r99", false},
        {std::string("secret\0"
                     "99",
                     9),
         false},
        {"secret\x1b"
         "99",
         false},
        {"secret\x7f"
         "99",
         false},
        {"secret\xC2\x85"
         "99",
         false}, // NEL, a C1 control
        {"secret\xC2\xA0"
         "99",
         true}, // a no-break space is a character like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPasswordValid(AnsiString(c.password)), c.valid) << '"' << c.password << '"';
}

} // namespace
