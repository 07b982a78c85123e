// The listing of l, read the way the front end reads it.
#include "engine_fixture.h"
#include "jar32/crypto.h"
#include "listing_parser.h"

namespace jar32test {
namespace {

using jar32::Command;

// Runs the engine's list command and hands its output to ParseListing; the raw text stays in
// lastOut for checks on columns and for failure messages.
class ListTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Set before any archive is made, so packing and listing within a test work under the same
        // limits.
        jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
    }
    Parsed List(const stdfs::path& archive, std::optional<std::string> password = std::nullopt)
    {
        auto o = Opts(Command::List, archive);
        o.password = password;
        Result r = Run(o);
        // ASSERT needs a void function, so this only records the failure and still parses; callers
        // check ok themselves before they use the rows.
        EXPECT_EQ(r.code, jar32::Success) << r.err;
        lastOut = r.out;
        return ParseListing(Lines(r.out));
    }
    void Add(const stdfs::path& archive, std::vector<std::string> names,
             std::optional<std::string> password = {}, bool hide = false)
    {
        auto o = Opts(Command::Add, archive, std::move(names));
        // Lets a pattern such as "in\*" reach the files in deeper folders too.
        o.recurse = true;
        o.password = password;
        o.hideContents = hide;
        Result r = Run(o);
        // Ends only this helper when it fails; the calling test goes on.
        ASSERT_EQ(r.code, jar32::Success) << r.err;
    }
    std::string lastOut;
};

TEST_F(ListTest, RowsFoldersAndTotalsParse)
{
    // The sizes are 512, 4 and 3 bytes, which gives the total of 519 expected in panel1.
    Write("notes.txt", std::string(512, 'n'));
    Write("plan.doc", "plan");
    Write("docs/a.txt", "abc");
    Add(root / "t.j", {"notes.txt", "plan.doc", "docs\\*"});
    Parsed p = List(root / "t.j");
    ASSERT_TRUE(p.ok) << p.error << "\n" << lastOut;
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].name, "notes.txt");
    EXPECT_EQ(p.rows[0].size, "512");
    EXPECT_EQ(p.rows[0].attr, "a---");
    // The root is shown as a lone backslash; other folders have no leading backslash but end with
    // one.
    EXPECT_EQ(p.rows[0].folder, "\\");
    EXPECT_EQ(p.rows[1].name, "plan.doc");
    EXPECT_EQ(p.rows[2].name, "a.txt");
    EXPECT_EQ(p.rows[2].folder, "docs\\");
    // The blank before the count is part of what the parser returns.
    EXPECT_EQ(p.panel0, " 3");
    EXPECT_EQ(p.panel1, "519");
    // Only the percent sign is checked, as the figure depends on how well the data packs.
    EXPECT_EQ(p.panel2.back(), '%');
    EXPECT_EQ(p.mark, "");
    // The time column is a real date and time.
    EXPECT_EQ(p.rows[0].time.size(), 19u);
    // With 19 characters, a dash at index 4 and a colon at 13 fit year-month-day
    // hour:minute:second.
    EXPECT_EQ(p.rows[0].time[4], '-');
    EXPECT_EQ(p.rows[0].time[13], ':');
}

TEST_F(ListTest, AwkwardNamesComeBackExactly)
{
    // Names the parser could stumble on: blanks, non-ASCII, characters the path layer escapes,
    // the parser's own words, and a folder holding " directory".
    const std::vector<std::pair<std::string, std::string>> files = {
        {"with blanks  .txt", "with blanks  .txt"},
        {"Grüße – 日本.txt", "Grüße – 日本.txt"},
        {"q?uo\"te*:|.txt", win32::EscapeName("q?uo\"te*:|.txt")},
        {"Analyzing.txt", "Analyzing.txt"},
        {"PROTECTED HIDDEN", "PROTECTED HIDDEN"},
        {"Total files 9", "Total files 9"},
        {"Total: 9", win32::EscapeName("Total: 9")},
    };
    // The first of each pair is the name on disk, the second the name the listing must show.
    for (const auto& [disk, shown] : files)
        Write(stdfs::path("in") / disk, "x");
    Write("in/my directory/b.txt", "b");
    Write("in/sub/\"quoted\" directory/c.txt", "c");
    Add(root / "t.j", {"in\\*"});
    Parsed p = List(root / "t.j");
    ASSERT_TRUE(p.ok) << p.error << "\n" << lastOut;
    std::vector<std::pair<std::string, std::string>> got;
    for (const Row& r : p.rows)
        got.emplace_back(r.folder, r.name);
    // Rows are searched for by folder and name, so this test does not depend on their order.
    for (const auto& [disk, shown] : files)
        EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(std::string("in\\"), shown)), got.end())
            << shown;
    EXPECT_NE(std::find(got.begin(), got.end(),
                        std::make_pair(std::string("in\\my directory\\"), std::string("b.txt"))),
              got.end());
    // The folder's own name is escaped alone and the separators are put round it afterwards, so
    // they stay plain backslashes.
    std::string quoted = "in\\sub\\" + win32::EscapeName("\"quoted\" directory") + "\\";
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(quoted, std::string("c.txt"))), got.end());
    // The two extra files are b.txt and c.txt: 7 + 2 gives 9 rows, and panel0 must be " 9".
    EXPECT_EQ(p.rows.size(), files.size() + 2);
    EXPECT_EQ(p.panel0, " " + std::to_string(files.size() + 2));
    // Nothing of a name stands on or before the stop line.
    std::vector<std::string> lines = Lines(lastOut);
    // Goes through the lines above the first one with "Analyzing" and looks for the archive's own
    // name there.
    for (std::size_t i = 0; i < lines.size() && !Has(lines[i], "Analyzing"); ++i)
        EXPECT_FALSE(Has(lines[i], "t.j")) << lines[i];
}

TEST_F(ListTest, EmptyArchiveGivesTotalsWhereTheFolderWouldStand)
{
    Write("a.txt", "a");
    Add(root / "t.j", {"a.txt"});
    // Removing the last member must leave a valid archive with nothing in it, not a missing file.
    ASSERT_EQ(Run(Opts(Command::Delete, root / "t.j", {"\\a.txt"})).code, jar32::Success);
    Parsed p = List(root / "t.j");
    EXPECT_TRUE(p.ok) << p.error << "\n" << lastOut;
    EXPECT_TRUE(p.empty) << lastOut;
}

TEST_F(ListTest, SizeColumnHoldsDigitsOnlyRightAligned)
{
    Write("one", "1");
    Write("many", std::string(123456, 'm'));
    Add(root / "t.j", {"one", "many"});
    List(root / "t.j");
    int checked = 0;
    for (const std::string& line : Lines(lastOut)) {
        // The length test passes over short lines that happen to contain one of the names.
        if (line.size() > 40 && (Has(line, " one") || Has(line, " many"))) {
            ++checked;
            std::string size = line.substr(0, 10);
            // In a field of 10 the first digit must stand at 10 less the number of digits: index 4
            // for 123456, index 9 for 1. A blank after the digits would break this.
            EXPECT_EQ(size.find_first_not_of(' '), 10 - Trim(size).size()) << line;
            EXPECT_EQ(Trim(size).find_first_not_of("0123456789"), std::string::npos) << line;
            EXPECT_EQ(line.substr(10, 2), "  ");
        }
    }
    // Makes sure both rows were found; otherwise the loop could pass without checking anything.
    EXPECT_EQ(checked, 2) << lastOut;
}

TEST_F(ListTest, ProtectedArchiveIsMarked)
{
    Write("a.txt", "secret");
    Add(root / "t.j", {"a.txt"}, "password1");
    Parsed open = List(root / "t.j");
    ASSERT_TRUE(open.ok) << open.error << lastOut;
    // Without hideContents the names stay readable with no password given; the mark alone tells
    // that the data is sealed.
    EXPECT_EQ(open.mark, " (PROTECTED)");
    ASSERT_EQ(open.rows.size(), 1u);
    EXPECT_FALSE(Has(lastOut, "password1"));
}

TEST_F(ListTest, HiddenArchiveWithoutPasswordShowsOnlyTheMark)
{
    Write("a.txt", "secret");
    Add(root / "t.j", {"a.txt"}, "password1", true);
    Parsed hidden = List(root / "t.j");
    ASSERT_TRUE(hidden.ok) << hidden.error << lastOut;
    EXPECT_EQ(hidden.mark, " (PROTECTED, HIDDEN)");
    // Listing a hidden archive without its password still succeeds, so the reader learns from this
    // flag, not from the exit code, that it must ask for one.
    EXPECT_TRUE(hidden.hiddenNeedsPassword);
    EXPECT_FALSE(Has(lastOut, "Analyzing"));
    EXPECT_FALSE(Has(lastOut, "a.txt"));

    Parsed shown = List(root / "t.j", "password1");
    ASSERT_TRUE(shown.ok) << shown.error << lastOut;
    EXPECT_EQ(shown.mark, " (PROTECTED, HIDDEN)");
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_EQ(shown.rows[0].name, "a.txt");
}

TEST_F(ListTest, WrongPasswordIsAClearError)
{
    Write("a.txt", "secret");
    Add(root / "t.j", {"a.txt"}, "password1", true);
    // Goes through Run because the List helper expects success.
    auto o = Opts(Command::List, root / "t.j");
    o.password = "password2";
    Result r = Run(o);
    EXPECT_EQ(r.code, jar32::CrcError);
    EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
    // Standard output must stay empty, so that a failed listing cannot be taken for an archive
    // without files.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Has(r.err, "password2"));
}

TEST_F(ListTest, ListingOnlyReadsTheDirectory)
{
    // Damage every member's data: the listing still works, the test does not.
    std::string noise(300000, '\0');
    // A fixed seed gives the same bytes each time. Random bytes hardly compress, so the member's
    // data fills nearly all of the archive and the damage below falls inside it.
    std::mt19937 random(7);
    for (char& c : noise)
        c = static_cast<char>(random());
    Write("big.bin", noise);
    Add(root / "t.j", {"big.bin"});
    std::string bytes = Read(root / "t.j");
    // XOR with a value other than zero changes each of these 60 bytes, whatever it held before.
    for (std::size_t i = 200; i < 260; ++i)
        bytes[i] ^= 0x55;
    Write(root / "t.j", bytes);
    Parsed p = List(root / "t.j");
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_NE(Run(Opts(Command::Test, root / "t.j")).code, jar32::Success);
}

} // namespace
} // namespace jar32test
