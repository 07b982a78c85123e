/*
 * Checks the command line and argument list that the Win32 layer builds from the arguments handed
 * to SetArgumentsForTesting. Each test sets its arguments first, then reads them back through
 * GetCommandLineA, ArgumentCount and Argument, so the full line can be compared with its
 * separately quoted parts.
 */
#include <gtest/gtest.h>

#include <string>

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

} // namespace
