#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/paths.h"
#include "platform/win32/processenv.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

class CommandLineTest : public kvtest::PrefixTest {};

TEST_F(CommandLineTest, ProgramStandsQuotedFirst)
{
    // With no arguments the line is just the quoted program name, with no trailing blank.
    win32::SetArgumentsForTesting(0, nullptr);
    const std::string line = GetCommandLineA();
    const std::string program = win32::ProgramFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(line, "\"" + program + "\"");
    EXPECT_EQ(program.substr(1, 2), ":\\");
    EXPECT_EQ(win32::ArgumentCount(), 0);
    EXPECT_EQ(win32::Argument(1), nullptr);
}

TEST_F(CommandLineTest, ArgumentsAreMappedNamesInQuotes)
{
    // The array holds no program name, so its entry 0 comes back as Argument(1).
    const char* argv[] = {"/tmp/with blank/a.j", "/tmp/quo\"te.j"};
    win32::SetArgumentsForTesting(2, argv);
    ASSERT_EQ(win32::ArgumentCount(), 2);
    const std::string first = win32::Argument(1);
    EXPECT_EQ(first, win32::ToWindowsPath("/tmp/with blank/a.j"));
    EXPECT_EQ(first, "Z:\\tmp\\with blank\\a.j");
    // A quote in a Linux name travels escaped, so it cannot end the quoted argument early.
    const std::string second = win32::Argument(2);
    EXPECT_EQ(second.find('"'), std::string::npos);
    EXPECT_EQ(win32::ToLinuxPath(second).value_or(""), "/tmp/quo\"te.j");
    const std::string line = GetCommandLineA();
    EXPECT_EQ(line, "\"" + std::string(win32::ProgramFileName()) + "\" \"" + first + "\" \"" + second + "\"");
}

TEST_F(CommandLineTest, JoinedArgumentsAreOneNameMappedAfterJoining)
{
    struct Case {
        std::vector<const char*> argv;
        std::string joined; // "" for none
    };
    const Case cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"", ""}, ""},
        {{"/tmp/a.j"}, "Z:\\tmp\\a.j"},
        {{"/tmp/with blank/a.j"}, "Z:\\tmp\\with blank\\a.j"},
        // A name with blanks that a shell split into words.
        {{"/tmp/my", "old", "archive.j"}, "Z:\\tmp\\my old archive.j"},
        // Joined before mapping: the second word is no name of its own.
        {{"/tmp/x", "/y.j"}, "Z:\\tmp\\x \\y.j"},
    };
    for (const Case& c : cases) {
        win32::SetArgumentsForTesting(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(c.joined, win32::JoinedArguments()) << c.argv.size() << " arguments";
    }
    // A quote in the joined name travels escaped, as in each argument.
    const char* quoted[] = {"/tmp/a\"b", "c.j"};
    win32::SetArgumentsForTesting(2, quoted);
    const std::string joined = win32::JoinedArguments();
    EXPECT_EQ(joined.find('"'), std::string::npos);
    EXPECT_EQ(win32::ToLinuxPath(joined).value_or(""), "/tmp/a\"b c.j");
    win32::SetArgumentsForTesting(0, nullptr);
}

} // namespace
