// The command-line reader: argument lines as the front end writes them, list files, exclude files,
// every switch, and the errors (exit 7) for what cannot be carried out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "jar32/args.h"
#include "platform/win32/jarproc.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

using jar32::ArgsError;
using jar32::Command;
using jar32::FileText;
using jar32::Options;
using jar32::ReplaceRule;
using Names = std::vector<std::string>;

// Files by their Windows-form name, served without touching the disk.
class FakeFiles {
public:
    // Names are matched exactly, including case and separators. Adding a name again replaces its
    // entry, and the returned reference lets calls be chained.
    FakeFiles& Add(const std::string& name, const std::string& text)
    {
        files_[name] = FileText{FileText::Ok, text};
        return *this;
    }
    // For a name that exists but cannot be read as text, such as a folder; the entry's text is
    // empty.
    FakeFiles& AddStatus(const std::string& name, FileText::Status status)
    {
        files_[name] = FileText{status, {}};
        return *this;
    }
    // The returned function keeps a pointer to this object, so the FakeFiles must outlive it. The
    // default arguments of the helpers below satisfy this, since a temporary lives until the full
    // call expression ends.
    jar32::FileSource Source() const
    {
        return [this](const std::string& name, std::size_t maxBytes) {
            // Recorded before the lookup, so that names which were tried and not found can be
            // checked too.
            asked.push_back(name);
            auto found = files_.find(name);
            if (found == files_.end()) {
                return FileText{FileText::Missing, {}};
            }
            // The limit is inclusive: a text of exactly maxBytes is served, one byte more is
            // TooBig and its text is withheld.
            if (found->second.status == FileText::Ok && found->second.text.size() > maxBytes) {
                return FileText{FileText::TooBig, {}};
            }
            return found->second;
        };
    }
    // The names asked for, in order and with repeats. It is mutable because Source() is const and
    // the helpers take the files by const reference.
    mutable std::vector<std::string> asked;

private:
    std::map<std::string, FileText> files_;
};

// For lines that must be accepted: an ArgsError is not caught here, so the test fails with it.
Options Read(const std::string& line, const FakeFiles& files = FakeFiles())
{
    return jar32::ReadArgsText(line, files.Source());
}

// The exit code and message of a line that must be refused.
struct Refusal {
    // Stays 0 when the line was accepted, which differs from the exit 7 that refusals carry.
    int code = 0;
    std::string message;
};

// An accepted line is reported here with its text, and the empty result then makes the caller's
// checks fail as well. Exceptions other than ArgsError pass through.
Refusal Refuse(const std::string& line, const FakeFiles& files = FakeFiles())
{
    try {
        jar32::ReadArgsText(line, files.Source());
    } catch (const ArgsError& error) {
        return {error.code(), error.what()};
    }
    ADD_FAILURE() << "accepted: " << line;
    return {};
}

// Keeps the unquoted text of each word and drops raw, quoted and gap, which have tests of their
// own.
std::vector<std::string> Texts(const std::vector<jar32::Word>& words)
{
    std::vector<std::string> texts;
    for (const auto& word : words) {
        texts.push_back(word.text);
    }
    return texts;
}

// ---- Splitting a line into words

struct SplitCase {
    // The line is a C string, so a NUL byte cannot be tested through this table; those cases build
    // a std::string with a length.
    const char* line;
    Names words;
};

class SplitWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWordsTest, Words)
{
    EXPECT_EQ(Texts(jar32::SplitWords(GetParam().line, "the test")), GetParam().words) << GetParam().line;
}

// A quote switches quoting on or off and does not end the word, so pre"mid dle"post is one word
// and "a""b" gives ab, not a literal quote. An empty pair of quotes is one empty word, while a
// line of blanks has no words at all.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitWordsTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   ", {}}, SplitCase{"x", {"x"}},
                      SplitCase{"  x   a.j  ", {"x", "a.j"}}, SplitCase{"x\ta.j", {"x", "a.j"}},
                      SplitCase{"\"a b.j\"", {"a b.j"}}, SplitCase{"-o\"C:\\My Dest\"", {"-oC:\\My Dest"}},
                      SplitCase{"a\"\"b", {"ab"}}, SplitCase{"\"\"", {""}}, SplitCase{"\"a\"\"b\"", {"ab"}},
                      SplitCase{"pre\"mid dle\"post x", {"premid dlepost", "x"}},
                      // A backslash is never an escape, also before a quote.
                      SplitCase{"-o\"C:\\dest\\\" x", {"-oC:\\dest\\", "x"}},
                      SplitCase{"C:\\a\\\\b", {"C:\\a\\\\b"}},
                      // Line ends: CR LF, LF and CR; an empty trailing line; more lines are more words.
                      SplitCase{"x a.j\r\n", {"x", "a.j"}}, SplitCase{"x a.j\r\n\r\n", {"x", "a.j"}},
                      SplitCase{"x a.j\n", {"x", "a.j"}}, SplitCase{"x\ra.j", {"x", "a.j"}},
                      SplitCase{"x\r\n  a.j \r\n", {"x", "a.j"}}));

// quoted depends on the first character of the word alone. It decides later whether -y is a switch
// or a name: "-y" is a name, but -"y" begins with the dash and stays a switch whose text is -y.
// raw keeps the quotes as written.
TEST(SplitWords, MarksWordsThatBeginQuoted)
{
    const auto words = jar32::SplitWords("-y \"-y\" -\"y\" \"@l\" @\"l\"", "the test");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_FALSE(words[0].quoted);
    EXPECT_TRUE(words[1].quoted);
    EXPECT_FALSE(words[2].quoted);
    EXPECT_TRUE(words[3].quoted);
    EXPECT_FALSE(words[4].quoted);
    EXPECT_EQ(words[2].text, "-y");
    EXPECT_EQ(words[4].raw, "@\"l\"");
}

// gap holds the blanks before a word, but is empty for the first word of a line even if the line
// is indented. With it a name that was split at two blanks can be put together again exactly.
TEST(SplitWords, KeepsTheBlanksBetweenWordsOfALine)
{
    const auto words = jar32::SplitWords("  a  b\r\nc", "the test");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].gap, "");
    EXPECT_EQ(words[1].gap, "  ");
    EXPECT_EQ(words[2].gap, ""); // first on its line
}

TEST(SplitWords, RefusesOpenQuotesAndNulBytes)
{
    // The second text has two quotes on different lines: a quoted part may not run over a line
    // end. The third needs its length of 5, or the string would end at the NUL byte.
    for (const std::string& text :
         {std::string("x \"a.j"), std::string("x \"a\nb\""), std::string("x a\0b", 5)}) {
        try {
            jar32::SplitWords(text, "the test");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ArgsError& error) {
            EXPECT_EQ(error.code(), jar32::BadParameters);
        }
    }
}

// ---- The lines the front end writes

TEST(ReadArgs, ListingLine)
{
    // The line begins with a blank, as these lines do throughout; it must not produce an empty
    // first word that would be taken for the command.
    const Options o = Read(" l \"C:\\My Archives\\a.j\"");
    EXPECT_EQ(o.command, Command::List);
    EXPECT_EQ(o.archive, "C:\\My Archives\\a.j");
    EXPECT_TRUE(o.names.empty());
    EXPECT_FALSE(o.listFileGiven);
    // No password is an unset optional, which is different from a password with no characters; the
    // latter is refused further down.
    EXPECT_FALSE(o.password.has_value());
}

TEST(ReadArgs, ListingLineWithPassword)
{
    const Options o = Read(" l -gSecret12 \"C:\\a.j\"");
    EXPECT_EQ(o.password, "Secret12");
    EXPECT_EQ(o.archive, "C:\\a.j");
}

TEST(ReadArgs, ExtractLineHiddenWithPassword)
{
    FakeFiles files;
    // The list file name stands unquoted on the line, while the names inside the list are quoted,
    // so a b.txt stays one name.
    files.Add("C:\\windows\\temp\\kvr1A.TMP", " \"\\docs\\a b.txt\" \"\\c.txt\"");
    const Options o =
        Read(" x -y  -gpass?word \"C:\\a b\\arc.j\" @C:\\windows\\temp\\kvr1A.TMP -o\"C:\\out dir\"", files);
    EXPECT_EQ(o.command, Command::Extract);
    EXPECT_TRUE(o.assumeYes);
    EXPECT_EQ(o.password, "pass?word");
    EXPECT_EQ(o.archive, "C:\\a b\\arc.j");
    EXPECT_EQ(o.outputDir, "C:\\out dir");
    EXPECT_EQ(o.names, (Names{"\\docs\\a b.txt", "\\c.txt"}));
    EXPECT_TRUE(o.listFileGiven);
}

TEST(ReadArgs, ExtractLineShownAskingForPassword)
{
    FakeFiles files;
    files.Add("L", " * ");
    const Options o = Read(" x  -g? \"C:\\a.j\" @L -o\"C:\\out\"", files);
    EXPECT_FALSE(o.assumeYes);
    // The question mark is handed on as if it were a password; the reader does not ask for
    // anything.
    EXPECT_EQ(o.password, "?"); // the prompt is main's
    EXPECT_EQ(o.names, Names{"*"});
}

TEST(ReadArgs, DeleteLines)
{
    FakeFiles files;
    files.Add("L", " \"\\a.txt\"");
    // Switches before the archive may come in either order or be absent without changing what is
    // deleted.
    for (const char* line :
         {" d -gSecret12  -y \"C:\\a.j\" @L", " d \"C:\\a.j\" @L", " d  -y \"C:\\a.j\" @L"}) {
        const Options o = Read(line, files);
        EXPECT_EQ(o.command, Command::Delete) << line;
        EXPECT_EQ(o.archive, "C:\\a.j") << line;
        EXPECT_EQ(o.names, Names{"\\a.txt"}) << line;
    }
}

TEST(ReadArgs, ViewLine)
{
    FakeFiles files;
    files.Add("C:\\windows\\temp\\kvr2.TMP", " \"docs\\a.txt\" ");
    // The folder ends in a backslash directly before the closing quote. If that backslash escaped
    // the quote, the quoted part would run to the end of the line and the line would be refused.
    const Options o =
        Read(" e -y \"C:\\a.j\" @C:\\windows\\temp\\kvr2.TMP -o\"C:\\windows\\temp\\\" ", files);
    EXPECT_EQ(o.command, Command::ExtractFlat);
    EXPECT_EQ(o.outputDir, "C:\\windows\\temp\\");
    EXPECT_EQ(o.names, Names{"docs\\a.txt"});
}

TEST(ReadArgs, TestLine)
{
    const Options o = Read(" t -y \"C:\\a.j\"");
    EXPECT_EQ(o.command, Command::Test);
    EXPECT_TRUE(o.assumeYes);
}

TEST(ReadArgs, AddDialogWithEverythingTicked)
{
    FakeFiles files;
    files.Add("L", " \"C:\\Data\\a.txt\" \"C:\\Data\\Sub\\*\"");
    // -y stands here twice, which is accepted. The values are attached to their switches without a
    // blank, so the word after a switch is never its value.
    const Options o =
        Read(" u -m1 -va -r -b1 -s1 -f2 -u2 -gSecret12 -x*.bak -wc:\\windows\\temp -n -q -y -jf -jl -jx  -y "
             "\"C:\\a.j\" @L",
             files);
    EXPECT_EQ(o.command, Command::Update);
    EXPECT_EQ(o.level, 1);
    // volumeKiB has three kinds of value: -1 for -va, 0 when there is no -v, and otherwise the
    // number given, such as 1440.
    EXPECT_EQ(o.volumeKiB, -1);
    EXPECT_TRUE(o.recurse);
    EXPECT_EQ(o.archiveBits, 1);
    EXPECT_EQ(o.stamp, 2);
    EXPECT_EQ(o.freshen, ReplaceRule::Different);
    EXPECT_EQ(o.update, ReplaceRule::Different);
    EXPECT_EQ(o.password, "Secret12");
    EXPECT_EQ(o.excludes, Names{"*.bak"});
    EXPECT_EQ(o.workDir, "c:\\windows\\temp");
    EXPECT_TRUE(o.onlyNew);
    EXPECT_TRUE(o.queryEach);
    EXPECT_TRUE(o.assumeYes);
    EXPECT_TRUE(o.fullPaths);
    EXPECT_TRUE(o.lockArchive);
    EXPECT_TRUE(o.hideContents);
    EXPECT_EQ(o.names, (Names{"C:\\Data\\a.txt", "C:\\Data\\Sub\\*"})); // "\*" kept for the engine
}

TEST(ReadArgs, AddDialogDefaults)
{
    FakeFiles files;
    files.Add("L", " \"C:\\Data\\a.txt\"");
    const Options o = Read(" a -m4 \"C:\\a.j\" @L", files);
    EXPECT_EQ(o.command, Command::Add);
    EXPECT_EQ(o.level, 4);
    EXPECT_FALSE(o.recurse);
    // archiveBits is optional because -b0 is a real choice, so 0 cannot also mean that the switch
    // is absent. stamp needs no such care: it is 0 without -s, 1 for -s and 2 for -s1.
    EXPECT_FALSE(o.archiveBits.has_value());
    EXPECT_EQ(o.stamp, 0);
    EXPECT_FALSE(o.freshen.has_value());
    EXPECT_FALSE(o.update.has_value());
    EXPECT_TRUE(o.excludes.empty());
    EXPECT_FALSE(o.workDir.has_value());
    EXPECT_EQ(o.volumeKiB, 0);
}

TEST(ReadArgs, DropRoadWithSpanAndRecurse)
{
    FakeFiles files;
    files.Add("L", " \"C:\\Data\\Sub\\*\" \"C:\\Data\\b.txt\"");
    const Options o = Read(" m -m2 -v1440  -y -r \"C:\\new.j\" @L", files);
    EXPECT_EQ(o.command, Command::Move);
    EXPECT_EQ(o.level, 2);
    EXPECT_EQ(o.volumeKiB, 1440);
    EXPECT_TRUE(o.recurse);
}

// ---- Every switch, one at a time

struct SwitchCase {
    const char* word;
    // Tests the one option that the word should set; the shared test body checks archive and names
    // for all cases.
    std::function<bool(const Options&)> holds;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// Each word is read in three places, nine checks in all per case. That archive and names come out
// unchanged shows that a switch neither uses up a neighbouring word nor counts as the command or
// the archive.
TEST_P(SwitchTest, HasItsMeaning)
{
    FakeFiles files;
    files.Add("L", " \"a.txt\"");
    files.Add("C:\\ex.txt", "*.bak\r\n  *.tmp  \n\n");
    const std::string word = GetParam().word;
    // Before the command, between command and archive, and after the list file.
    for (const std::string& line :
         {word + " a \"C:\\a.j\" @L", " a " + word + " \"C:\\a.j\" @L", " a \"C:\\a.j\" @L " + word}) {
        const Options o = Read(line, files);
        EXPECT_TRUE(GetParam().holds(o)) << line;
        EXPECT_EQ(o.archive, "C:\\a.j") << line;
        EXPECT_EQ(o.names, Names{"a.txt"}) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::
        Values(
            SwitchCase{"-gabcdefgh", [](const Options& o) { return o.password == "abcdefgh"; }},
            SwitchCase{"-gAbC\"d e\"F", [](const Options& o) { return o.password == "AbCd eF"; }},
            SwitchCase{"-g?", [](const Options& o) { return o.password == "?"; }},
            SwitchCase{"-G12345678", [](const Options& o) { return o.password == "12345678"; }},
            SwitchCase{"-y", [](const Options& o) { return o.assumeYes; }},
            SwitchCase{"-Y", [](const Options& o) { return o.assumeYes; }},
            SwitchCase{"-o\"C:\\out\"", [](const Options& o) { return o.outputDir == "C:\\out"; }},
            SwitchCase{"-oC:\\Out", [](const Options& o) { return o.outputDir == "C:\\Out"; }},
            SwitchCase{"-m1", [](const Options& o) { return o.level == 1; }},
            SwitchCase{"-m2", [](const Options& o) { return o.level == 2; }},
            SwitchCase{"-m3", [](const Options& o) { return o.level == 3; }},
            SwitchCase{"-M4", [](const Options& o) { return o.level == 4; }},
            SwitchCase{"-v2880", [](const Options& o) { return o.volumeKiB == 2880; }},
            SwitchCase{"-v1440", [](const Options& o) { return o.volumeKiB == 1440; }},
            SwitchCase{"-v720", [](const Options& o) { return o.volumeKiB == 720; }},
            SwitchCase{"-v360", [](const Options& o) { return o.volumeKiB == 360; }},
            SwitchCase{"-v100000", [](const Options& o) { return o.volumeKiB == 100000; }},
            SwitchCase{"-va", [](const Options& o) { return o.volumeKiB == -1; }},
            SwitchCase{"-VA", [](const Options& o) { return o.volumeKiB == -1; }},
            SwitchCase{"-r", [](const Options& o) { return o.recurse; }},
            SwitchCase{"-b0", [](const Options& o) { return o.archiveBits == 0; }},
            SwitchCase{"-b1", [](const Options& o) { return o.archiveBits == 1; }},
            SwitchCase{"-s", [](const Options& o) { return o.stamp == 1; }},
            SwitchCase{"-s1", [](const Options& o) { return o.stamp == 2; }},
            SwitchCase{"-f", [](const Options& o) { return o.freshen == ReplaceRule::Older; }},
            SwitchCase{"-f1", [](const Options& o) { return o.freshen == ReplaceRule::Older; }},
            SwitchCase{"-f2", [](const Options& o) { return o.freshen == ReplaceRule::Different; }},
            SwitchCase{"-u", [](const Options& o) { return o.update == ReplaceRule::Older; }},
            SwitchCase{"-u1", [](const Options& o) { return o.update == ReplaceRule::Older; }},
            SwitchCase{"-u2", [](const Options& o) { return o.update == ReplaceRule::Different; }},
            SwitchCase{"-x*.bak", [](const Options& o) { return o.excludes == Names{"*.bak"}; }},
            SwitchCase{"-x\"my *.bak\"", [](const Options& o) { return o.excludes == Names{"my *.bak"}; }},
            SwitchCase{
                "-x!C:\\ex.txt",
                [](const Options& o) {
                    return o.excludes == (Names{"*.bak", "*.tmp"});
                }},
            SwitchCase{"-x", [](const Options& o) { return o.excludes.empty(); }},
            SwitchCase{"-wC:\\work", [](const Options& o) { return o.workDir == "C:\\work"; }},
            SwitchCase{"-w", [](const Options& o) { return !o.workDir.has_value(); }},
            SwitchCase{"-w\"\"", [](const Options& o) { return !o.workDir.has_value(); }},
            SwitchCase{"-n", [](const Options& o) { return o.onlyNew; }},
            SwitchCase{"-q", [](const Options& o) { return o.queryEach; }},
            SwitchCase{"-jf", [](const Options& o) { return o.fullPaths; }},
            SwitchCase{"-JL", [](const Options& o) { return o.lockArchive; }},
            SwitchCase{"-jx", [](const Options& o) { return o.hideContents; }},
            SwitchCase{"-jk", [](const Options& o) { return o.existing == jar32::ExistingFiles::Keep; }},
            SwitchCase{"-JO", [](const Options& o) { return o.existing == jar32::ExistingFiles::Replace; }}));

TEST(ReadArgs, LaterSwitchWins)
{
    FakeFiles files;
    files.Add("L", " \"a.txt\"");
    const Options o = Read(" a -m1 -m4 -v720 -va -s1 -s \"C:\\a.j\" @L -m2", files);
    EXPECT_EQ(o.level, 2);
    EXPECT_EQ(o.volumeKiB, -1);
    EXPECT_EQ(o.stamp, 1);
    EXPECT_EQ(Read(" x -jo -jk \"C:\\a.j\"", files).existing, jar32::ExistingFiles::Keep);
    EXPECT_EQ(Read(" x -jk -jo \"C:\\a.j\"", files).existing, jar32::ExistingFiles::Replace);
    EXPECT_EQ(Read(" x \"C:\\a.j\"", files).existing, jar32::ExistingFiles::Ask);
}

// Exclusions are collected instead of replaced. The bare -x between the two adds nothing and does
// not clear *.bak.
TEST(ReadArgs, SeveralExclusionsAddUp)
{
    FakeFiles files;
    files.Add("L", " \"a.txt\"").Add("ex", "*.o\n");
    const Options o = Read(" a -x*.bak -x -x!ex \"C:\\a.j\" @L", files);
    EXPECT_EQ(o.excludes, (Names{"*.bak", "*.o"}));
}

// ---- Words that are names, not switches or list files

TEST(ReadArgs, QuotedWordsAreNames)
{
    const Options o = Read(" x \"C:\\a.j\" \"-y\" \"@L\" \"-o\" plain");
    EXPECT_FALSE(o.assumeYes);
    EXPECT_FALSE(o.outputDir.has_value());
    EXPECT_FALSE(o.listFileGiven);
    EXPECT_EQ(o.names, (Names{"-y", "@L", "-o", "plain"}));
}

// A password quoted whole ("-gMy Secret") would be stored in clear as a name, and the archive left
// unprotected: in whatever place the word stands it is refused, and the message does not repeat it.
TEST(ReadArgs, QuotedPasswordSwitchIsNoName)
{
    for (const std::string line :
         {" a -y \"C:\\a.j\" \"-gMy Secret\"", " a \"-gMy Secret\" \"C:\\a.j\" b.txt",
          " a \"C:\\a.j\" \"-GMy Secret\" b.txt", " \"-gMy Secret\" a \"C:\\a.j\" b",
          " x \"C:\\a.j\" \"-g\"My\" Secret\""}) {
        const Refusal r = Refuse(line);
        EXPECT_EQ(r.code, jar32::BadParameters) << line;
        EXPECT_NE(r.message.find("-g"), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("Secret"), std::string::npos) << r.message;
    }
    // Quoted after -g, or by the shell at a terminal, it is the password; a name may still start
    // with "-g" when it is written as a path.
    EXPECT_EQ(Read(" a -g\"My Secret\" \"C:\\a.j\" b").password, "My Secret");
    EXPECT_EQ(jar32::ReadCommandLine({"a", "-gMy Secret", "a.j", "b"}, FakeFiles().Source()).password,
              "My Secret");
    EXPECT_EQ(Read(" a \"C:\\a.j\" \".\\-gadget.txt\"").names, Names{".\\-gadget.txt"});
}

// The same protection holds for the archive's own name.
TEST(ReadArgs, QuotedArchiveThatLooksLikeASwitch)
{
    const Options o = Read(" l \"-odd.j\"");
    EXPECT_EQ(o.archive, "-odd.j");
}

TEST(ReadArgs, ArchiveKeptExactly)
{
    // The archive is passed on as written: no full path is built, the dot-dot stays, a drive
    // without a backslash stays relative, and upper and lower case are kept.
    for (const char* archive :
         {"b.j", "C:a.j", "\\\\server\\share\\a.j", "Z:\\home\\ann\\x y\\..\\a.J", "a b"}) {
        const Options o = Read(std::string(" l \"") + archive + "\"");
        EXPECT_EQ(o.archive, archive);
    }
}

TEST(ReadArgs, CommandIsCaseInsensitive)
{
    EXPECT_EQ(Read("X \"a.j\"").command, Command::Extract);
    EXPECT_EQ(Read("L a.j").command, Command::List);
    EXPECT_EQ(Read("T a.j").command, Command::Test);
}

// All nine letters are given the same list file. The commands that change an archive refuse to run
// without names, and the ones that read accept them, so one line works for all.
TEST(ReadArgs, EveryCommandLetter)
{
    FakeFiles files;
    files.Add("L", " * ");
    const std::vector<std::pair<const char*, Command>> commands = {
        {"l", Command::List},    {"a", Command::Add},         {"f", Command::Freshen},
        {"m", Command::Move},    {"u", Command::Update},      {"d", Command::Delete},
        {"x", Command::Extract}, {"e", Command::ExtractFlat}, {"t", Command::Test}};
    for (const auto& [letter, command] : commands) {
        EXPECT_EQ(Read(std::string(letter) + " a.j @L", files).command, command) << letter;
    }
}

// ---- List files

struct ListCase {
    const char* text;
    Names names;
};

class ListFileTest : public ::testing::TestWithParam<ListCase> {};

// The whole file text comes from the case, so leading and trailing blanks and line ends are part
// of what is tested.
TEST_P(ListFileTest, Names)
{
    FakeFiles files;
    files.Add("C:\\t\\kvr1.TMP", GetParam().text);
    const Options o = Read(" x \"C:\\a.j\" @C:\\t\\kvr1.TMP", files);
    EXPECT_EQ(o.names, GetParam().names) << GetParam().text;
    EXPECT_TRUE(o.listFileGiven);
}

// List files use the same quoting as argument lines but not the same meaning: -y and @other are
// plain names here, quoted or not. This keeps a file whose name looks like a switch from changing
// the job.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListFileTest,
    ::testing::Values(ListCase{" * ", {"*"}}, ListCase{" *.txt ", {"*.txt"}}, ListCase{" \"*.*\" ", {"*.*"}},
                      ListCase{" \"\\a.txt\"", {"\\a.txt"}},
                      ListCase{" \"\\docs\\a b.txt\" \"\\c.txt\"", {"\\docs\\a b.txt", "\\c.txt"}},
                      ListCase{" \"C:\\Data\\Sub\\*\"", {"C:\\Data\\Sub\\*"}},
                      ListCase{" \"Sub\\*\" \"a.txt\"", {"Sub\\*", "a.txt"}},
                      // Names are names: no switches or list files inside a list.
                      ListCase{" -y @other \"-x\"", {"-y", "@other", "-x"}},
                      // Backslashes stay, also before a quote.
                      ListCase{" \"a\\\" b", {"a\\", "b"}},
                      // With and without a line end.
                      ListCase{" * \r\n", {"*"}}, ListCase{" * \n", {"*"}},
                      ListCase{" \"a\"\r\n \"b\"\r\n", {"a", "b"}},
                      // Names with characters the path layer escapes pass unchanged.
                      ListCase{" \"a\xef\x80\xaa.txt\"", {"a\xef\x80\xaa.txt"}}));

// Names keep the order in which they are met, with each list's content put in at the place of its
// @ word. The -r between the two lists is still read as a switch.
TEST(ReadArgs, NamesOfSeveralListsAndTheLineAddUp)
{
    FakeFiles files;
    files.Add("L1", " \"a\"").Add("L2", " \"b\" \"c\"");
    const Options o = Read(" a \"C:\\a.j\" first @L1 -r @L2 last", files);
    EXPECT_EQ(o.names, (Names{"first", "a", "b", "c", "last"}));
    EXPECT_TRUE(o.recurse);
}

TEST(ReadArgs, ListFileNameWithBlanksWrittenUnquoted)
{
    FakeFiles files;
    files.Add("C:\\My Temp\\kvr1.TMP", " \"\\a.txt\"");
    // C:\My is asked for first and is missing, so the next word is joined with the blank that
    // stood before it, which gives the existing C:\My Temp\kvr1.TMP.
    const Options o = Read(" x -y \"C:\\a.j\" @C:\\My Temp\\kvr1.TMP -o\"C:\\out\"", files);
    EXPECT_EQ(o.names, Names{"\\a.txt"}); // "Temp\kvr1.TMP" is part of the name, not a name
    EXPECT_EQ(o.outputDir, "C:\\out");

    FakeFiles doubled;
    // Both blanks between a and b must be put back: joined with a single blank, the name would not
    // match this entry.
    doubled.Add("C:\\a  b c\\kvr1.TMP", " * ");
    EXPECT_EQ(Read(" d \"C:\\a.j\" @C:\\a  b c\\kvr1.TMP", doubled).names, Names{"*"});
}

TEST(ReadArgs, ListFileNameCutWhereAFolderOfThatNameIs)
{
    FakeFiles files;
    // A folder called C:\My exists, so the first attempt answers NotAFile instead of Missing. That
    // has to be treated as a reason to go on joining, not as the final error.
    files.AddStatus("C:\\My", FileText::NotAFile).Add("C:\\My Temp\\kvr1.TMP", " * ");
    EXPECT_EQ(Read(" x \"C:\\a.j\" @C:\\My Temp\\kvr1.TMP -y", files).names, Names{"*"});
}

TEST(ReadArgs, ListFileNameThatNoJoinFinds)
{
    FakeFiles files;
    // Here joining fails too. The refusal then names the word as it stood on the line, not one of
    // the longer names that were tried.
    const Refusal r = Refuse(" x \"C:\\a.j\" @C:\\My Temp\\kvr1.TMP -o\"C:\\out\"", files);
    EXPECT_EQ(r.code, jar32::BadParameters);
    EXPECT_NE(r.message.find("C:\\My:"), std::string::npos) << r.message; // names it as written
    // The quoted -o word is never taken as part of the name.
    for (const std::string& asked : files.asked) {
        EXPECT_EQ(asked.find("-o"), std::string::npos) << asked;
    }
}

// The shortest name wins if it can be read, even when a longer one exists too. C:\My is used, so
// Temp is left over and becomes a name, giving "a" and "Temp".
TEST(ReadArgs, ListFileNameAsWrittenComesFirst)
{
    FakeFiles files;
    files.Add("C:\\My", " \"a\"").Add("C:\\My Temp", " \"b\"");
    const Options o = Read(" x \"C:\\a.j\" @C:\\My Temp", files);
    EXPECT_EQ(o.names, (Names{"a", "Temp"}));
}

// The at sign stands before the quote, so the word does not count as quoted and is still a list
// file; its blanks are already inside the word and nothing needs joining.
TEST(ReadArgs, QuotedListFileName)
{
    FakeFiles files;
    files.Add("C:\\My Temp\\kvr1.TMP", " * ");
    const Options o = Read(" x \"C:\\a.j\" @\"C:\\My Temp\\kvr1.TMP\"", files);
    EXPECT_EQ(o.names, Names{"*"});
}

TEST(ReadArgs, ListFileErrors)
{
    FakeFiles files;
    files.Add("empty", "").Add("blanks", "   ").Add("twoblanks", "  ").Add("crlf", "\r\n");
    // The explicit length of 6 keeps the NUL byte and the text after it; without it the list would
    // end at the a and be refused for its open quote.
    files.Add("open", " \"a.txt").Add("nul", std::string(" \"a\0b\"", 6)).Add("emptyname", " \"\" ");
    files.AddStatus("folder", FileText::NotAFile).AddStatus("locked", FileText::Unreadable);
    files.Add("big", std::string(jar32::MaxListFileBytes + 1, ' '));
    // "missing" is deliberately not among the files added above.
    for (const char* name : {"empty", "blanks", "twoblanks", "crlf", "open", "nul", "emptyname", "folder",
                             "locked", "big", "missing"}) {
        const Refusal r = Refuse(std::string(" x \"C:\\a.j\" @") + name, files);
        EXPECT_EQ(r.code, jar32::BadParameters) << name;
        EXPECT_NE(r.message.find("list file"), std::string::npos) << name << ": " << r.message;
    }
}

// A list within its size limit but with more names than jar32 takes is refused as soon as the
// limit is passed, not once every word of it is split: 32 million names' worth of list, read in a
// child with 1 GiB of address space.
TEST(ReadArgs, ListWithTooManyNamesIsRefusedWhileItIsSplit)
{
    const win32::jarproc::Ended end = win32::jarproc::RunLimited(
        [] {
            std::string text;
            text.reserve(std::size_t{64} << 20);
            while (text.size() < (std::size_t{64} << 20)) {
                text += "a ";
            }
            FakeFiles files;
            files.Add("L", text);
            text = std::string();
            try {
                Read(" x \"C:\\a.j\" @L", files);
                return 1;
            } catch (const ArgsError& e) {
                return std::string(e.what()).find("Too many names") != std::string::npos ? 0 : 2;
            } catch (const std::bad_alloc&) {
                return 3;
            }
        },
        {.addressSpace = std::uint64_t{1} << 30, .watchdogSeconds = 120});
    ASSERT_TRUE(end.exited) << end.signal;
    EXPECT_EQ(end.code, 0);
}

// A list without names must not be mixed up with no list at all. x, e, t and l act on the whole
// archive when no names are given, so accepting an empty list would turn "nothing selected" into
// "everything".
TEST(ReadArgs, EmptyListMeansNothingAlsoForDelete)
{
    FakeFiles files;
    files.Add("L", " ");
    for (const char* command : {"x", "e", "d", "t", "l", "a"}) {
        EXPECT_EQ(Refuse(std::string(command) + " \"C:\\a.j\" @L", files).code, jar32::BadParameters)
            << command;
    }
}

// -x! without a name is an error, unlike a bare -x. The length of 4 keeps the NUL byte at the end
// of the pattern.
TEST(ReadArgs, ExcludeFileErrors)
{
    FakeFiles files;
    files.Add("L", " * ").Add("nul", std::string("*.a\0", 4)).AddStatus("dir", FileText::NotAFile);
    for (const char* word : {"-x!", "-x!missing", "-x!nul", "-x!dir"}) {
        EXPECT_EQ(Refuse(std::string(" x \"C:\\a.j\" @L ") + word, files).code, jar32::BadParameters) << word;
    }
}

// An exclude file without patterns is accepted, in contrast to a list file without names:
// excluding nothing is a harmless reading, and the names still come from the list.
TEST(ReadArgs, ExcludeFileWithBlankLinesOnly)
{
    FakeFiles files;
    files.Add("L", " * ").Add("ex", "\r\n   \r\n");
    EXPECT_TRUE(Read(" x \"C:\\a.j\" @L -x!ex", files).excludes.empty());
}

// ---- Refused lines

struct RefusalCase {
    // Usually the switch at fault, or a word that says what is missing from the line.
    const char* line;
    const char* inMessage; // a piece the message names
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The list file exists and is good, so a refusal comes from the line and not from the list.
TEST_P(RefusalTest, ExitsSevenWithAMessage)
{
    FakeFiles files;
    files.Add("L", " * ");
    const Refusal r = Refuse(GetParam().line, files);
    EXPECT_EQ(r.code, jar32::BadParameters);
    EXPECT_NE(r.message.find(GetParam().inMessage), std::string::npos) << r.message;
}

// Single-letter switches cannot be run together, so -yy and -nq are refused whole, and -m12 is not
// -m1 with something after it. The long -v value is too large even for 64 bits and must be
// refused, not wrapped. -o and -g need a value, and an empty pair of quotes does not count as one.
// In x -y @L the list file is not taken for the missing archive.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusalTest,
    ::testing::Values(
        RefusalCase{" x \"C:\\a.j\" @L -z", "-z"}, RefusalCase{" x -k \"C:\\a.j\" @L", "-k"},
        RefusalCase{" x \"C:\\a.j\" @L -", "Unknown switch"}, RefusalCase{" x \"C:\\a.j\" @L -yy", "-yy"},
        RefusalCase{" x \"C:\\a.j\" @L -r2", "-r2"}, RefusalCase{" x \"C:\\a.j\" @L -nq", "-nq"},
        RefusalCase{" a -m0 \"C:\\a.j\" @L", "-m0"}, RefusalCase{" a -m5 \"C:\\a.j\" @L", "-m5"},
        RefusalCase{" a -m \"C:\\a.j\" @L", "-m"}, RefusalCase{" a -m12 \"C:\\a.j\" @L", "-m12"},
        RefusalCase{" a -v \"C:\\a.j\" @L", "-v"}, RefusalCase{" a -v0 \"C:\\a.j\" @L", "-v0"},
        RefusalCase{" a -v-5 \"C:\\a.j\" @L", "-v-5"}, RefusalCase{" a -v1x \"C:\\a.j\" @L", "-v1x"},
        RefusalCase{" a -v99999999999999999999 \"C:\\a.j\" @L", "-v9"},
        RefusalCase{" a -vb \"C:\\a.j\" @L", "-vb"}, RefusalCase{" a -b \"C:\\a.j\" @L", "-b"},
        RefusalCase{" a -b2 \"C:\\a.j\" @L", "-b2"}, RefusalCase{" a -s2 \"C:\\a.j\" @L", "-s2"},
        RefusalCase{" a -f3 \"C:\\a.j\" @L", "-f3"}, RefusalCase{" a -u0 \"C:\\a.j\" @L", "-u0"},
        RefusalCase{" a -j \"C:\\a.j\" @L", "-j"}, RefusalCase{" a -jz \"C:\\a.j\" @L", "-jz"},
        RefusalCase{" a -jff \"C:\\a.j\" @L", "-jff"}, RefusalCase{" x -o \"C:\\a.j\" @L", "-o"},
        RefusalCase{" x -o\"\" \"C:\\a.j\" @L", "-o"}, RefusalCase{" x -g \"C:\\a.j\" @L", "-g"},
        RefusalCase{" x -g\"\" \"C:\\a.j\" @L", "-g"}, RefusalCase{"", "command"},
        RefusalCase{"   ", "command"}, RefusalCase{" -y -r", "command"}, RefusalCase{" z \"C:\\a.j\"", "z"},
        RefusalCase{" xx \"C:\\a.j\"", "xx"}, RefusalCase{" \"\" \"C:\\a.j\"", "command"},
        RefusalCase{" l", "archive"}, RefusalCase{" x -y @L", "archive"}, RefusalCase{" l \"\"", "archive"},
        RefusalCase{" x \"C:\\a.j\" \"\"", "empty name"}, RefusalCase{" x \"C:\\a.j\" @", "list file"},
        RefusalCase{" x \"C:\\a.j", "quote"},
        // Commands that change the archive need names: no list means nothing, never everything.
        RefusalCase{" d \"C:\\a.j\"", "No files"}, RefusalCase{" d -y \"C:\\a.j\"", "No files"},
        RefusalCase{" a \"C:\\a.j\"", "No files"}, RefusalCase{" m -m4 \"C:\\a.j\"", "No files"},
        RefusalCase{" f \"C:\\a.j\"", "No files"}, RefusalCase{" u \"C:\\a.j\"", "No files"}));

// The counterpart of the "No files" refusals above: these four commands do not change the archive,
// so leaving out names is allowed. Empty names with listFileGiven false is how that is told to the
// caller.
TEST(ReadArgs, CommandsThatReadActOnAllWithoutNames)
{
    for (const char* command : {"l", "t", "x", "e"}) {
        const Options o = Read(std::string(command) + " \"C:\\a.j\"");
        EXPECT_TRUE(o.names.empty()) << command;
        EXPECT_FALSE(o.listFileGiven) << command;
    }
}

// Deleting everything has to be asked for with a star. A name typed straight on the line is enough
// as well; no list file is needed.
TEST(ReadArgs, DeleteWithStarOrNames)
{
    FakeFiles files;
    files.Add("L", " * ");
    EXPECT_EQ(Read(" d \"C:\\a.j\" @L", files).names, Names{"*"});
    EXPECT_EQ(Read(" d \"C:\\a.j\" \\docs\\a.txt").names, Names{"\\docs\\a.txt"});
}

TEST(ReadArgs, MessagesNeverHoldThePassword)
{
    FakeFiles files;
    files.Add("L", " * ").Add("bad", " \"open");
    // The lines fail at different stages: unknown switch, list file, missing names, open quote,
    // exclude file, command, missing archive and NUL byte. In the fifth, the stray quote inside
    // the password leaves three quotes on the line, so the open-quote message must not repeat the
    // text around it.
    const std::vector<std::string> lines = {" x -gSecret123 \"C:\\a.j\" @L -z",
                                            " x -gSecret123 \"C:\\a.j\" @missing",
                                            " x -gSecret123 \"C:\\a.j\" @bad",
                                            " d -gSecret123 \"C:\\a.j\"",
                                            " x -gSec\"ret123 \"C:\\a.j\"",
                                            " x -gSecret123 \"C:\\a.j\" -x!missing",
                                            " zz -gSecret123 \"C:\\a.j\"",
                                            " x -gSecret123",
                                            std::string(" x -gSecret123 \"a\0\"", 19)};
    for (const std::string& line : lines) {
        const Refusal r = Refuse(line, files);
        EXPECT_EQ(r.code, jar32::BadParameters);
        // Searches for the tail "ret123" instead of the whole password, because in the fifth line
        // a quote splits it after "Sec".
        EXPECT_EQ(r.message.find("ret123"), std::string::npos) << r.message;
    }
}

TEST(ReadArgs, MessagesShowControlBytesAsQuestionMarks)
{
    // The escape byte would be acted on by a terminal that prints the message. It becomes a
    // question mark, and the printable rest, [2J, stays readable.
    const Refusal r = Refuse(" x \"C:\\a.j\" -z\x1b[2J");
    EXPECT_EQ(r.message.find('\x1b'), std::string::npos);
    EXPECT_NE(r.message.find("-z?[2J"), std::string::npos) << r.message;
}

TEST(ReadArgs, ArgumentFileLimits)
{
    // The length of 6 includes a NUL byte at the very end, which is refused even though a complete
    // command stands before it.
    EXPECT_EQ(Refuse(std::string("l a.j\0", 6)).code, jar32::BadParameters);
    FakeFiles files;
    files.Add("args", std::string(jar32::MaxArgsFileBytes + 1, ' '));
    try {
        jar32::ReadCommandLine({"@args"}, files.Source());
        ADD_FAILURE();
    } catch (const ArgsError& error) {
        EXPECT_EQ(error.code(), jar32::BadParameters);
        // The file holds blanks, so it would also be refused for having no command; the text "too
        // big" shows that the size was the reason.
        EXPECT_NE(std::string(error.what()).find("too big"), std::string::npos);
    }
}

// ---- The command line: @ARGSFILE, or the words typed at a terminal

Options ReadArgv(const Names& args, const FakeFiles& files = FakeFiles())
{
    // Takes the words as a program receives them, without its own name: the first element is
    // already the command or the @ word.
    return jar32::ReadCommandLine(args, files.Source());
}

// Returns -1 for an accepted line, which matches no expected code, so the comparison at the call
// fails there. Unlike Refuse() it does not report the words.
int RefuseArgv(const Names& args, const FakeFiles& files = FakeFiles())
{
    try {
        jar32::ReadCommandLine(args, files.Source());
    } catch (const ArgsError& error) {
        return error.code();
    }
    return -1;
}

// Two files are read in turn: the first word names the file with the argument line, and that line
// then names the list file.
TEST(ReadCommandLine, ArgumentFile)
{
    FakeFiles files;
    files.Add("C:\\windows\\temp\\kvr3.TMP", " x -y \"C:\\a b.j\" @C:\\windows\\temp\\kvr4.TMP -o\"C:\\o\"");
    files.Add("C:\\windows\\temp\\kvr4.TMP", " * ");
    const Options o = ReadArgv({"@C:\\windows\\temp\\kvr3.TMP"}, files);
    EXPECT_EQ(o.command, Command::Extract);
    EXPECT_EQ(o.archive, "C:\\a b.j");
    EXPECT_EQ(o.names, Names{"*"});
    EXPECT_EQ(o.outputDir, "C:\\o");
}

// A name with a blank arrives as two arguments. They are joined again with one blank, and the
// joined name is tried after C:\My was not found.
TEST(ReadCommandLine, ArgumentFileNameSplitAtBlanks)
{
    FakeFiles files;
    files.Add("C:\\My Temp\\kvr3.TMP", " l \"C:\\a.j\"");
    const Options o = ReadArgv({"@C:\\My", "Temp\\kvr3.TMP"}, files);
    EXPECT_EQ(o.command, Command::List);
    EXPECT_EQ(o.archive, "C:\\a.j");
}

// As with list files, a folder that has the first part's name must not stop the joining.
TEST(ReadCommandLine, ArgumentFileNameCutWhereAFolderOfThatNameIs)
{
    FakeFiles files;
    files.AddStatus("C:\\My", FileText::NotAFile).Add("C:\\My Temp\\kvr3.TMP", " l \"C:\\a.j\"");
    EXPECT_EQ(ReadArgv({"@C:\\My", "Temp\\kvr3.TMP"}, files).archive, "C:\\a.j");
}

TEST(ReadCommandLine, WordsAfterTheArgumentFile)
{
    FakeFiles files;
    files.Add("args", " x \"C:\\a.j\"");
    const Options o = ReadArgv({"@args", "-y", "\\a.txt"}, files);
    EXPECT_TRUE(o.assumeYes);
    EXPECT_EQ(o.names, Names{"\\a.txt"});
}

// An empty file fails because no command is left, and so does an empty argument list. The open
// quote shows that the file's text goes through the same splitting as a line.
TEST(ReadCommandLine, ArgumentFileErrors)
{
    FakeFiles files;
    files.AddStatus("dir", FileText::NotAFile).Add("bad", " x \"open").Add("empty", "");
    EXPECT_EQ(RefuseArgv({"@missing"}, files), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"@dir"}, files), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"@bad"}, files), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"@empty"}, files), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"@"}, files), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({}, files), jar32::BadParameters);
}

TEST(ReadCommandLine, TypedWordsAreWholeWords)
{
    // The shell has split and unquoted them: blanks and quotes are part of the word.
    const Options o = ReadArgv({"x", "a.j", "-y", "b c.txt", "say\"hi\"", "\\d.txt"});
    EXPECT_TRUE(o.assumeYes);
    EXPECT_EQ(o.archive, "a.j");
    EXPECT_EQ(o.names, (Names{"b c.txt", "say\"hi\"", "\\d.txt"}));
}

// Typed words are taken whole, but the content of a typed list file is still split and unquoted
// like any list.
TEST(ReadCommandLine, TypedListFile)
{
    FakeFiles files;
    files.Add("list.txt", " \"a\" \"b\"");
    const Options o = ReadArgv({"a", "-m1", "new.j", "@list.txt"}, files);
    EXPECT_EQ(o.names, (Names{"a", "b"}));
    EXPECT_EQ(o.level, 1);
}

TEST(ReadCommandLine, TypedErrors)
{
    EXPECT_EQ(RefuseArgv({"x"}), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"x", "a.j", "-z"}), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"d", "a.j"}), jar32::BadParameters);
    EXPECT_EQ(RefuseArgv({"x", "a.j", ""}), jar32::BadParameters);
    // The word needs its length of 4, because a plain literal would end at the NUL byte and leave
    // the valid name a.
    EXPECT_EQ(RefuseArgv({"x", std::string("a\0.j", 4)}), jar32::BadParameters);
}

// Linux paths typed at a terminal become Windows form through the drive table.
class TypedPathsTest : public kvtest::PrefixTest {};

// The command adds files, so its names are files on disk and /home/ann/a.txt gets a drive. The
// folders in -o and -w and the file names after -x! and @ are mapped too, while the relative
// docs/b.txt just gets backslashes. The name from the list is passed on unchanged and comes last,
// since its @ word was last.
TEST_F(TypedPathsTest, AbsolutePathsGoThroughTheDriveTable)
{
    FakeFiles files;
    files.Add("Z:\\tmp\\list.txt", " \"a\"").Add("Z:\\tmp\\ex.txt", "*.o");
    const Options o = ReadArgv({"a", "/tmp/arc.j", "-o/tmp/out", "-w/var/tmp", "-x!/tmp/ex.txt",
                                "/home/ann/*.txt", "/home/ann/a.txt", "docs/b.txt", "@/tmp/list.txt"},
                               files);
    EXPECT_EQ(o.archive, "Z:\\tmp\\arc.j");
    EXPECT_EQ(o.outputDir, "Z:\\tmp\\out");
    EXPECT_EQ(o.workDir, "Z:\\var\\tmp");
    EXPECT_EQ(o.excludes, Names{"*.o"});
    EXPECT_EQ(o.names, (Names{"Z:\\home\\ann\\*.txt", "Z:\\home\\ann\\a.txt", "docs\\b.txt", "a"}));
}

TEST_F(TypedPathsTest, PathsUnderAnotherDrive)
{
    // With D: mapped to this folder, the path is expressed through D: and not through Z:, where
    // the previous test's paths end up.
    MapDrive('d', root / "data");
    std::filesystem::create_directories(root / "data");
    const Options o = ReadArgv({"l", (root / "data" / "a.j").string()});
    EXPECT_EQ(o.archive, "D:\\a.j");
}

// For an extraction the names mean members of the archive, not files on disk. The leading slash
// therefore becomes a backslash and no drive is put before it, although the same word after the
// command a would be mapped.
TEST_F(TypedPathsTest, MemberNamesOnlyChangeTheirSeparators)
{
    const Options o = ReadArgv({"x", "a.j", "/docs/a.txt", "docs/*.c"});
    EXPECT_EQ(o.names, (Names{"\\docs\\a.txt", "docs\\*.c"}));
}

// Text from an argument file is taken to be in Windows form already, so even a word with slashes
// stays as it is. The mapping is meant for words typed directly.
TEST_F(TypedPathsTest, ArgumentFileWordsAreNotMapped)
{
    FakeFiles files;
    files.Add("args", " x \"/tmp/a.j\" /docs/a.txt");
    const Options o = ReadArgv({"@args"}, files);
    EXPECT_EQ(o.archive, "/tmp/a.j");
    EXPECT_EQ(o.names, Names{"/docs/a.txt"});
}

// ---- Reading files from disk

class DiskFileTest : public kvtest::PrefixTest {};

// The real counterpart of FakeFiles: it takes a Windows name and a byte limit and answers with a
// status and the text, quotes and blanks untouched.
TEST_F(DiskFileTest, ReadsRegularFilesByWindowsName)
{
    kvtest::WriteText(root / "list.txt", " \"a b\"");
    const FileText file = jar32::ReadDiskFile(win32::ToWindowsPath((root / "list.txt").string()), 100);
    EXPECT_EQ(file.status, FileText::Ok);
    EXPECT_EQ(file.text, " \"a b\"");
}

// An empty file is read successfully. Refusing it is left to the code that knows whether it is a
// list or an argument file.
TEST_F(DiskFileTest, EmptyFile)
{
    kvtest::WriteText(root / "empty.txt", "");
    const FileText file = jar32::ReadDiskFile(win32::ToWindowsPath((root / "empty.txt").string()), 100);
    EXPECT_EQ(file.status, FileText::Ok);
    EXPECT_EQ(file.text, "");
}

TEST_F(DiskFileTest, Refusals)
{
    kvtest::WriteText(root / "big.txt", std::string(101, 'x'));
    std::filesystem::create_directory(root / "folder");
    EXPECT_EQ(jar32::ReadDiskFile(win32::ToWindowsPath((root / "big.txt").string()), 100).status,
              FileText::TooBig);
    EXPECT_EQ(jar32::ReadDiskFile(win32::ToWindowsPath((root / "folder").string()), 100).status,
              FileText::NotAFile);
    EXPECT_EQ(jar32::ReadDiskFile(win32::ToWindowsPath((root / "none.txt").string()), 100).status,
              FileText::Missing);
    EXPECT_EQ(jar32::ReadDiskFile("Q:\\nothing.txt", 100).status, FileText::Missing); // unmapped drive
    // A FIFO is refused as it is, without waiting for a writer.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(jar32::ReadDiskFile(win32::ToWindowsPath((root / "fifo").string()), 100).status,
              FileText::NotAFile);
}

// A name without a drive is looked up in the current folder, so the folder is changed before the
// read. That setting belongs to the whole process, not to this test alone.
TEST_F(DiskFileTest, RelativeToTheCurrentFolder)
{
    kvtest::WriteText(root / "rel.txt", "x");
    std::filesystem::current_path(root);
    EXPECT_EQ(jar32::ReadDiskFile("rel.txt", 10).text, "x");
}

} // namespace
