/*
 * Resolves Windows command lines to a program and its argument vector, first on plain text and
 * then against files on disk. The table tests cover the text rules: cutting a line into arguments,
 * listing the names an unquoted line could mean, and taking what follows the first name. The
 * fixture tests build a small tree below the test root, where candidates are tried from the
 * shortest on and the text after the one that is found becomes the arguments. Failing searches are
 * checked for their error code as well as for the empty result.
 */
#include "platform/win32/cmdline.h"

#include "prefix_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using win32::ProgramCandidate;
using Args = std::vector<std::string>;

// One line of arguments, without a program name, and the pieces it must give. An empty list and a
// list holding one empty string are different results: blanks alone give the first, a pair of
// quotes the second.
struct SplitCase {
    const char* text;
    Args expected;
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};

// The text goes into the failure message because table cases are otherwise told apart by their
// index alone.
TEST_P(SplitArgumentsTest, FollowsTheCRuntimeRules)
{
    EXPECT_EQ(win32::SplitArguments(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

// Each backslash and quote is escaped once more for C++. The entry for three backslashes and a
// quote therefore shows seven signs before its b: the first two backslashes make one, the third
// makes the quote literal, and the argument is a, backslash, quote, b. In the entry with three
// quotes after a, the first two give a literal quote, the third closes, b is read outside, and the
// last quote opens an empty stretch that runs to the end.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitArgumentsTest,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"a b\tc", {"a", "b", "c"}},
        SplitCase{"  a   b  ", {"a", "b"}}, SplitCase{"\"a b\" c", {"a b", "c"}},
        SplitCase{"a\"b c\"d", {"ab cd"}},     // quotes may start and end inside an argument
        SplitCase{"\"\"", {""}},               // an empty argument
        SplitCase{"a \"\" b", {"a", "", "b"}}, // ... between others
        SplitCase{"\"a\"\"b\"", {"a\"b"}},
        SplitCase{"\"a\"\"\"b\"", {"a\"b"}}, // the third quote ends the stretch, b is outside // "" inside
                                             // quotes is one quote
        SplitCase{"\"a\"\"\"\"b\"", {"a\"\"b"}},            // twice
        SplitCase{"\"unclosed arg", {"unclosed arg"}},      // an open quote runs to the end
        SplitCase{"a\\b c\\\\d", {"a\\b", "c\\\\d"}},       // backslashes not before a quote are literal
        SplitCase{"a\\\"b", {"a\"b"}},                      // \" is a literal quote
        SplitCase{"a\\\\\"b c\"", {"a\\b c"}},              // \\" is one backslash, the quote acts
        SplitCase{"a\\\\\\\"b", {"a\\\"b"}},                // \\\" is a backslash and a literal quote
        SplitCase{"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}}, // a quoted folder ending in a backslash
        SplitCase{"\"C:\\dir\\\" x", {"C:\\dir\" x"}},      // ... written wrongly swallows the rest
        SplitCase{" @Z:\\tmp\\kvr1.TMP", {"@Z:\\tmp\\kvr1.TMP"}},
        SplitCase{" l \"Z:\\home\\ann\\my backup.j\"", {"l", "Z:\\home\\ann\\my backup.j"}}));

struct CandidateCase {
    const char* line;
    // The order counts, as the vectors are compared element by element: shorter names come first.
    // The second string of each candidate is the text left after the name, with its leading blanks
    // kept.
    std::vector<ProgramCandidate> expected;
};

class ProgramCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(ProgramCandidatesTest, TriesEachBlankInTurn)
{
    EXPECT_EQ(win32::ProgramCandidates(GetParam().line), GetParam().expected) << "line: " << GetParam().line;
}

// A run of blanks makes one cut, not several: "a  b" gives "a" and "a  b", but never "a " with a
// blank at its end. A name in quotes gives a single candidate, and its closing quote ends it even
// when no blank follows, so the rest may start with "@a" directly.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramCandidatesTest,
    ::testing::Values(CandidateCase{"", {}}, CandidateCase{"   ", {}},
                      CandidateCase{"c:\\jar\\jar32.exe", {{"c:\\jar\\jar32.exe", ""}}},
                      CandidateCase{"c:\\jar\\jar32.exe @a",
                                    {{"c:\\jar\\jar32.exe", " @a"}, {"c:\\jar\\jar32.exe @a", ""}}},
                      CandidateCase{"c:\\program files\\x\\jar32.exe @a",
                                    {{"c:\\program", " files\\x\\jar32.exe @a"},
                                     {"c:\\program files\\x\\jar32.exe", " @a"},
                                     {"c:\\program files\\x\\jar32.exe @a", ""}}},
                      CandidateCase{"  a  b  ", {{"a", "  b"}, {"a  b", ""}}}, // blanks around are dropped
                      CandidateCase{"\"c:\\program files\\x.exe\" @a b",
                                    {{"c:\\program files\\x.exe", " @a b"}}},
                      CandidateCase{"\"c:\\a b\\x.exe\"@a", {{"c:\\a b\\x.exe", "@a"}}},
                      CandidateCase{"\"c:\\unclosed x", {{"c:\\unclosed x", ""}}}));

struct AfterCase {
    const char* line;
    const char* expected;
};

class ArgumentsAfterProgramTest : public ::testing::TestWithParam<AfterCase> {};

// Unlike ProgramCandidates, this gives one answer: the name ends at the first blank outside
// quotes. Blanks before the name are skipped, so "  x" leaves nothing, and an open quote takes the
// whole line.
TEST_P(ArgumentsAfterProgramTest, ReadsTheFirstNameAsArgvZero)
{
    EXPECT_EQ(win32::ArgumentsAfterProgram(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentsAfterProgramTest,
                         ::testing::Values(AfterCase{"x a b", " a b"}, AfterCase{"  x", ""},
                                           AfterCase{"\"a b\" c", " c"}, AfterCase{"\"a b", ""},
                                           AfterCase{"", ""}));

// The search on disk, with real files whose names hold blanks.
class FindProgramTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the tree is built below its root.
        PrefixTest::SetUp();
        tree = root / "tree";
        std::filesystem::create_directories(tree / "program files" / "x");
        std::filesystem::create_directories(tree / "my dir");
        kvtest::WriteText(tree / "program files" / "x" / "jar32.exe", "#!/bin/sh\n");
        // "tool" is also the beginning of "tool two.exe". This pair lets the tests show that an
        // unquoted line stops at the shorter name while a quoted one reaches the longer.
        kvtest::WriteText(tree / "my dir" / "tool", "");
        kvtest::WriteText(tree / "my dir" / "tool two.exe", "");
        // One name exists with .exe only and the other only bare, for the two sides of the rule
        // that appends the extension.
        kvtest::WriteText(tree / "prog.exe", "");
        kvtest::WriteText(tree / "plain", "");
    }
    // Gives the Windows name of a Linux path. Inputs and expected names both come from here, so
    // the tests do not depend on where the root lies.
    std::string Win(const std::filesystem::path& p) { return win32::ToWindowsPath(p.string()); }

    std::filesystem::path tree;
};

TEST_F(FindProgramTest, UnquotedNameWithBlanksIsFoundPrefixByPrefix)
{
    std::string program = Win(tree / "program files" / "x" / "jar32.exe");
    DWORD error = 0;
    // The blank in "program files" offers "<tree>\program" first. Neither that nor the same name
    // with .exe exists yet, so the search moves on to the full name.
    auto resolved = win32::ResolveCommandLine(program + " @Z:\\tmp\\args.txt -y", error);
    // ASSERT and not EXPECT, since the lines below dereference the result.
    ASSERT_TRUE(resolved) << error;
    EXPECT_EQ(resolved->program.windowsName, program);
    EXPECT_EQ(resolved->program.linuxPath, (tree / "program files" / "x" / "jar32.exe").string());
    EXPECT_EQ(resolved->argv, (Args{program, "@Z:\\tmp\\args.txt", "-y"}));
}

TEST_F(FindProgramTest, TheShorterPrefixWinsWhenItExists)
{
    // "<tree>\program" now exists (as "program.exe"), so the blank ends the program's name there.
    kvtest::WriteText(tree / "program.exe", "");
    // The same kind of line as in the test before; the added file alone changes the outcome.
    std::string line = Win(tree / "program") + " files\\x\\jar32.exe @a";
    DWORD error = 0;
    auto resolved = win32::ResolveCommandLine(line, error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->program.linuxPath, (tree / "program.exe").string());
    // The first argument is the name that was found, with its .exe, and not the text as typed.
    // What was the rest of the path before is now an ordinary argument.
    EXPECT_EQ(resolved->argv, (Args{Win(tree / "program") + ".exe", "files\\x\\jar32.exe", "@a"}));
}

TEST_F(FindProgramTest, FoldersOnTheWayAreNotPrograms)
{
    // "<tree>\my dir" is a folder: the search goes on to "<tree>\my dir\tool".
    DWORD error = 0;
    // The blanks cut this line at "<tree>\my" and then at "<tree>\my dir\tool". Nothing is called
    // my or my.exe, so the second name is taken and "a" remains as the argument.
    auto resolved = win32::ResolveCommandLine(Win(tree / "my") + " dir\\tool a", error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->program.linuxPath, (tree / "my dir" / "tool").string());
    EXPECT_EQ(resolved->argv, (Args{Win(tree / "my dir" / "tool"), "a"}));
}

TEST_F(FindProgramTest, ExeIsAppendedWhenTheBareNameIsMissing)
{
    DWORD error = 0;
    auto found = win32::FindProgram(Win(tree / "prog"), error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->windowsName, Win(tree / "prog") + ".exe");
    // The bare name wins when it exists.
    found = win32::FindProgram(Win(tree / "plain"), error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->windowsName, Win(tree / "plain"));
    // A name with an extension is taken as written.
    EXPECT_FALSE(win32::FindProgram(Win(tree / "prog.com"), error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(FindProgramTest, QuotedNameIsTheOnlyCandidate)
{
    std::string program = Win(tree / "my dir" / "tool two.exe");
    DWORD error = 0;
    // The quotes are no part of the program's name: the first argument comes back without them.
    auto resolved = win32::ResolveCommandLine("\"" + program + "\" \"a b\" c", error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->argv, (Args{program, "a b", "c"}));
    // Unquoted, the same name is found by the prefix search as well ("tool" exists, though: the
    // shorter "<tree>\my dir\tool" is the program, as on Windows).
    resolved = win32::ResolveCommandLine(program + " c", error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->program.linuxPath, (tree / "my dir" / "tool").string());
    // The cut after "tool" turns the end of the real file name, "two.exe", into the first
    // argument.
    EXPECT_EQ(resolved->argv, (Args{Win(tree / "my dir" / "tool"), "two.exe", "c"}));
}

TEST_F(FindProgramTest, RelativeNamesUseTheCurrentFolder)
{
    std::filesystem::current_path(tree);
    DWORD error = 0;
    // Two rules at once: the quotes keep "tool" from being tried, and the missing extension is
    // filled in to reach "tool two.exe".
    auto resolved = win32::ResolveCommandLine("\"my dir\\tool two\" x", error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->program.linuxPath, (tree / "my dir" / "tool two.exe").string());
    // A bare name is searched, but never in the current folder.
    EXPECT_FALSE(win32::FindProgram("prog", error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // The leading ".\" makes this a path instead of a bare name, so the current folder is used
    // after all.
    auto explicitlyHere = win32::FindProgram(".\\prog", error);
    ASSERT_TRUE(explicitlyHere);
    EXPECT_EQ(explicitlyHere->linuxPath, (tree / "prog.exe").string());
}

TEST_F(FindProgramTest, BareNamesAreSearchedInSystem32)
{
    std::filesystem::path system32 = DriveC() / "windows" / "system32";
    kvtest::WriteText(system32 / "kvtool.exe", "");
    DWORD error = 0;
    // This name has an extension and is looked up as written, so its capitals do not match
    // kvtool.exe. The next lookup has none and gets a lower-case .exe.
    auto found = win32::FindProgram("KVTOOL.exe", error);
    EXPECT_FALSE(found) << "the rest of a path stays case-sensitive";
    found = win32::FindProgram("kvtool", error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->linuxPath, (system32 / "kvtool.exe").string());
}

struct MissCase {
    const char* name; // relative to the tree, or absolute when it starts with a drive
    DWORD error;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one FindProgramTest already has.
class FindProgramMissTest : public FindProgramTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(FindProgramMissTest, ReportsWhyNothingWasFound)
{
    std::string name = GetParam().name;
    // The length is checked first so that name[1] exists. "Q:\x.exe" stays as it is, while
    // "missing" becomes "<tree>\missing".
    if (name.size() < 2 || name[1] != ':')
        name = Win(tree) + "\\" + name;
    DWORD error = 0;
    EXPECT_FALSE(win32::ResolveCommandLine(name, error));
    EXPECT_EQ(error, GetParam().error) << name;
}

// "my dir" has two candidates: "<tree>\my" is missing and "<tree>\my dir" is a folder. The
// folder's error is the one reported, not that of the missing name.
INSTANTIATE_TEST_SUITE_P(Table, FindProgramMissTest,
                         ::testing::Values(MissCase{"missing", ERROR_FILE_NOT_FOUND},
                                           MissCase{"missing.exe", ERROR_FILE_NOT_FOUND},
                                           MissCase{"my dir", ERROR_ACCESS_DENIED}, // a folder
                                           MissCase{"Q:\\x.exe", ERROR_PATH_NOT_FOUND}));

TEST_F(FindProgramTest, EmptyLineFindsNothing)
{
    // A blank line has no candidates at all, so this checks that the error is set even when no
    // name was tried.
    DWORD error = 0;
    EXPECT_FALSE(win32::ResolveCommandLine("   ", error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

} // namespace
