// The listing: the parser over a table of listings (every failure, the protected and hidden forms,
// the empty archive, blocks and totals wherever they may stand, short lines), listings recorded
// from jar32 itself, the list job with the real jar32, the status-bar totals and the signature test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "tests/archive/fakejar32.h"
#include "tests/mainwin/main_fixture.h"
using listingtest::MainWindowTest;
using listingtest::Row;

namespace {

namespace fs = std::filesystem;

// The worked rows below and Member's default argument take this value, so it must stay defined
// above them. Its 19 characters fill the time column exactly.
const std::string T = "2001-05-17 13:45:10";

// A member line in the listing's fixed columns: size 1-10, attributes 13-16, time 20-38, name 41-.
std::string Member(const std::string& size, const std::string& name, const std::string& attr = "a---",
                   const std::string& time = T)
{
    // The padding count is unsigned, so size must be at most 10 characters long. "512" gets 7
    // blanks in front and ends in column 10, which leaves the attributes starting in column 13 and
    // the name in column 41.
    return std::string(10 - size.size(), ' ') + size + "  " + attr + "   " + time + "  " + name;
}

// The three head lines, a skipped line and the analysing line (A = 4), then an unread line.
std::vector<std::string> Head()
{
    // Counting from 0, the analysing line is index 4, so lines joined to this head start at index
    // 6. That puts the first folder line at 6, its two heading lines at 7 and 8, and the first
    // member line at 9.
    return {
        "JAR32 1.00  test banner", "****************", "*** (c) nobody", "", "Analyzing C:\\data\\a.j", ""};
}
// The first list is taken by value, so the caller's own list stays as it was and calls can be
// nested to build longer listings.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::vector<std::string> Headings = {"      Size  Attr   Modified             Name",
                                           "----------  ----   -------------------  ----------"};
// The default figures agree with the worked listing: three files, and 512 + 300 + 175 = 987 bytes.
// The ratio is fixed text that nothing here computes, so "46%" turns up in cases of very different
// sizes.
std::vector<std::string> Totals(const std::string& files = "3", const std::string& bytes = "987")
{
    return {"Total files: " + files, "Total bytes: " + bytes, "Ratio (packed/full) = 46%"};
}

// The worked listing: notes.txt and plan.doc in the root, a.txt in docs\.
std::vector<std::string> Worked()
{
    return Join(
        Join(Head(), {"Root directory", Headings[0], Headings[1], Member("512", "notes.txt"),
                      Member("300", "plan.doc"), "", "\"docs\\\" directory", Member("175", "a.txt"), ""}),
        Totals());
}
// The rows come in listing order with the size trimmed. Root members carry a lone backslash as
// their folder, the others the text between the quotes, with its closing backslash.
const std::vector<Row> WorkedRows = {{"notes.txt", "512", "a---", T, "\\"},
                                     {"plan.doc", "300", "a---", T, "\\"},
                                     {"a.txt", "175", "a---", T, "docs\\"}};
// The blank in " 3" is intended: the file count is cut directly after the colon, while the byte
// count is cut one character later and so loses its blank.
const std::array<std::string, 3> WorkedPanels = {" 3", "987", "46%"};

// What the window showed before the parse.
const std::vector<Row> OldRows = {{"old.txt", "1", "a---", "2001-01-01 00:00:00", "\\"}};
// A case that still expects these texts shows that the parse ended before the totals were written,
// whatever had happened to the rows by then.
const std::array<std::string, 3> OldPanels = {"p0", "p1", "p2"};
const std::string Archive = "C:\\data\\a.j";

// False and Throws are different failures: with False the parser returns by itself, with Throws a
// read past the last line leaves it as an EStringListError.
enum class Outcome { True, False, Throws };

// One message box a case expects. The button and the answer are not stored, because the parse test
// uses OK for both.
struct Box {
    TMsgDlgType type;
    std::string text;
};
Box Error(const std::string& text)
{
    return {mtError, text};
}

struct ParseCase {
    const char* name;
    std::vector<std::string> lines;
    Outcome outcome;
    std::vector<Box> boxes;
    std::vector<Row> rows;
    std::array<std::string, 3> panels;
    std::string mark = {}; // after the archive's name in the title's caption text
};

// Googletest finds this overload by argument type and prints the case's name in messages instead
// of a dump of the structure's bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ParseCase> Cases()
{
    std::vector<ParseCase> cases;
    // The case is taken by value, so a listing held in a variable is copied into it. The blocks
    // below rely on that when they change one line and add the same variable again.
    auto add = [&](ParseCase c) { cases.push_back(std::move(c)); };

    // The head.
    add({"EmptyOutput",
         {},
         Outcome::False,
         {Error("Error #1: ParseStrings(): File to small")},
         OldRows,
         OldPanels});
    // With EmptyOutput this covers the lower limit on the line count. Five lines fail here
    // although the first three are correct, so the count is tested before their contents; six
    // lines get past this test, as SixLinesWithAnalyzing shows.
    add({"FiveLines",
         {"JAR", "***", "***", "Analyzing", ""},
         Outcome::False,
         {Error("Error #1: ParseStrings(): File to small")},
         OldRows,
         OldPanels});
    {
        auto lines = Worked();
        lines[0] = "jar32 in lower case";
        add({"FirstLineNotJAR", lines, Outcome::False, {Error("Error #-1")}, OldRows, OldPanels});
        // Two characters are fewer than the three being compared, and the result must be the
        // ordinary error, not an exception.
        lines[0] = "JA";
        add({"FirstLineTooShortForJAR", lines, Outcome::False, {Error("Error #-1")}, OldRows, OldPanels});
    }
    {
        auto lines = Worked();
        lines[1] = "**-";
        add({"SecondLineNotStars",
             lines,
             Outcome::False,
             {Error("Error #2: ParseStrings()")},
             OldRows,
             OldPanels});
        // A fresh listing is needed here. With "**-" still in the second line the parser would
        // stop at error 2 and the third line would not be tested.
        lines = Worked();
        // The stars must start in the first column: one leading blank is enough for error 3.
        lines[2] = " ***";
        add({"ThirdLineNotStars",
             lines,
             Outcome::False,
             {Error("Error #3: ParseStrings()")},
             OldRows,
             OldPanels});
    }
    // The stop line and the analysing line.
    add({"SixLinesWithAnalyzing",
         Head(),
         Outcome::False,
         {Error("Error #6: ParseString()")},
         OldRows,
         OldPanels});
    // Eight lines are still one too few. With the analysing line at index 4 the listing needs at
    // least nine, which is what the empty archive has: six head lines and three totals.
    add({"EightLinesWithAnalyzing",
         Join(Head(), {"Root directory", "x"}),
         Outcome::False,
         {Error("Error #6: ParseString()")},
         OldRows,
         OldPanels});
    // The search for the stop line has no end test of its own. None of these nine lines matches,
    // so it goes on to index 9 and the list raises its index error, with rows, panels and caption
    // still untouched.
    add({"NoStopLineReadsPastTheEnd",
         {"JAR", "***", "***", "a", "b", "c", "d", "e", "f"},
         Outcome::Throws,
         {},
         OldRows,
         OldPanels});
    // The mark in the caption is set before the next line is checked, so it stays there although
    // the parse then fails. The old rows stay too, as the list has not been cleared yet.
    add({"AnalyzingAndProtectedOnOneLineNeedAnalyzingNext",
         Join({"JAR", "***", "***", "Analyzing PROTECTED"},
              {"Root directory", "", "h", "-", Member("1", "a")}),
         Outcome::False,
         {Error("Error #5: ParseStrings()")},
         OldRows,
         OldPanels,
         " (PROTECTED)"});
    // The word HIDDEN alone puts no mark in the caption, and the parse ends with error 5 even
    // though an analysing line follows directly.
    add({"HiddenWithoutProtected",
         Join({"JAR", "***", "***", "", "HIDDEN"},
              {"Analyzing", "", "Root directory", "h", "-", Member("1", "a")}),
         Outcome::False,
         {Error("Error #5: ParseStrings()")},
         OldRows,
         OldPanels});
    // The line after the protected and hidden line is not an analysing line, so the contents were
    // not listed. This counts as success: the box is shown, the list is emptied and the panels
    // keep their old texts.
    add({"ProtectedHiddenWithoutPassword",
         {"JAR32", "***", "***", "", "PROTECTED, HIDDEN", "The contents are hidden"},
         Outcome::True,
         {Error("Archive contents are hidden, password needed!")},
         {},
         OldPanels,
         " (PROTECTED, HIDDEN)"});
    // The two words may come in either order, while the mark has a fixed wording. The stop line is
    // the last one, so looking at the line after it raises the index error, by which time the list
    // is already empty.
    add({"ProtectedHiddenAsTheLastLine",
         {"JAR32", "***", "***", "", "", "HIDDEN and PROTECTED"},
         Outcome::Throws,
         {},
         {},
         OldPanels,
         " (PROTECTED, HIDDEN)"});
    {
        auto lines = Worked();
        lines[3] = "PROTECTED, HIDDEN";
        lines[4] = "Analyzing";
        // The analysing line is one further down: A = 4 still, since S = 3.
        add({"ProtectedHiddenWithPassword",
             lines,
             Outcome::True,
             {},
             WorkedRows,
             WorkedPanels,
             " (PROTECTED, HIDDEN)"});
        // The same variable is changed again, so the analysing line is still at index 4. Only the
        // mark in the caption differs from the case before.
        lines[3] = "PROTECTED";
        add({"Protected", lines, Outcome::True, {}, WorkedRows, WorkedPanels, " (PROTECTED)"});
    }
    {
        // Skipped lines before the stop line move everything down.
        auto lines = Worked();
        // Two extra lines move the analysing line from index 4 to 6 and the first folder line from
        // 6 to 8. The unchanged rows and panels show that the later positions are counted from the
        // stop line and not from the top.
        lines.insert(lines.begin() + 3, {"skipped", "also skipped"});
        add({"StopLineFurtherDown", lines, Outcome::True, {}, WorkedRows, WorkedPanels});
    }
    // The first folder line.
    add({"EmptyArchive",
         Join(Head(), Join({"Total files: 0"}, {"Total bytes: 0", "Ratio = 0%"})),
         Outcome::True,
         {{mtInformation, "Archive is Empty !"}},
         {},
         OldPanels});
    // Eleven lines are enough to pass the count test, so it is the wording "Root folder" that
    // gives error 7.
    add({"NeitherFolderLineNorTotal",
         Join(Head(), {"Root folder", Headings[0], Headings[1], Member("1", "a"), ""}),
         Outcome::False,
         {Error("Error #7: ParseString()")},
         OldRows,
         OldPanels});
    // Nine lines pass the count test, but the first member line would be index 9, one past the
    // end. That is caught as error 8 before the list is cleared, so the old rows remain.
    add({"NoFirstMemberLine",
         Join(Head(), {"Root directory", Headings[0], Headings[1]}),
         Outcome::False,
         {Error("Error #8: ParseStrings()")},
         OldRows,
         OldPanels});
    add({"FirstFolderQuoted",
         Join(Join(Head(), {"\"docs\\\" directory", "h", "-", Member("5", "a.txt"), ""}), Totals("1", "5")),
         Outcome::True,
         {},
         {{"a.txt", "5", "a---", T, "docs\\"}},
         {" 1", "5", "46%"}});
    // No text stands before " directory", so the folder is empty. It does not fall back to the
    // root's backslash.
    add({"DirectoryAtTheStartOfTheFirstFolderLine",
         Join(Join(Head(), {" directory", "h", "-", Member("5", "a.txt"), ""}), Totals("1", "5")),
         Outcome::True,
         {},
         {{"a.txt", "5", "a---", T, ""}},
         {" 1", "5", "46%"}});
    // Blocks and where the totals may stand.
    add({"EndsRightAfterABlock",
         Join(Head(), {"Root directory", "h", "-", Member("1", "a"), Member("2", "b"), ""}),
         Outcome::False,
         {Error("Error #9: ParseStrings()")},
         {{"a", "1", "a---", T, "\\"}, {"b", "2", "a---", T, "\\"}},
         OldPanels});
    // Without a closing short line the block's loop reads on past the last member and raises the
    // index error. Both rows had been added by then and are not taken back. In the case before,
    // the empty line ends the block and the missing continuation is reported as error 9.
    add({"MembersRunToTheEnd",
         Join(Head(), {"Root directory", "h", "-", Member("1", "a"), Member("2", "b")}),
         Outcome::Throws,
         {},
         {{"a", "1", "a---", T, "\\"}, {"b", "2", "a---", T, "\\"}},
         OldPanels});
    // No empty line is needed between a single first member and the totals. After a second member
    // line the same totals would be taken for rows, as TotalRightAfterAMemberLineIsARow shows.
    add({"TotalsRightAfterASingleFirstMember",
         Join(Join(Head(), {"Root directory", "h", "-", Member("7", "only")}), Totals("1", "7")),
         Outcome::True,
         {},
         {{"only", "7", "a---", T, "\\"}},
         {" 1", "7", "46%"}});
    add({"TotalsRightAfterALaterFolderLine",
         Join(Join(Head(), {"Root directory", "h", "-", Member("7", "only"), "", "\"empty\\\" directory"}),
              Totals("1", "7")),
         Outcome::True,
         {},
         {{"only", "7", "a---", T, "\\"}},
         {" 1", "7", "46%"}});
    // The panels keep their old texts although the file count is present, so nothing is written to
    // the status bar until the byte and ratio lines have been read as well.
    add({"TotalsMissingTheirLastLines",
         Join(Head(), {"Root directory", "h", "-", Member("7", "only"), "", "Total files: 1"}),
         Outcome::Throws,
         {},
         {{"only", "7", "a---", T, "\\"}},
         OldPanels});
    // A block ends at a line shorter than two characters, not just at an empty one: "x" closes the
    // first block and a single blank the second. Two characters already make a row, see "xy" in
    // ShortMemberLines.
    add({"BlockEndsAtALineOfOneCharacter",
         Join(Join(Head(), {"Root directory", "h", "-", Member("1", "a"), "x", "\"d\\\" directory",
                            Member("2", "b"), " "}),
              Totals("2", "3")),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"}, {"b", "2", "a---", T, "d\\"}},
         {" 2", "3", "46%"}});
    // Inside a block a line is cut by columns whatever it says. "Total files: 2" gives "Total
    // file" from columns 1-10 and " 2" from column 13 on, with no time or name. The empty line
    // then closes the block, and the second set of totals is the one that reaches the panels.
    add({"TotalRightAfterAMemberLineIsARow",
         Join(Head(), {"Root directory", "h", "-", Member("1", "a"), Member("2", "b"), "Total files: 2",
                       "Total bytes: 3", "", "Total files: 9", "Total bytes: 10", "Ratio = 5%"}),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"},
          {"b", "2", "a---", T, "\\"},
          {"", "Total file", " 2", "", "\\"},
          {"", "Total byte", " 3", "", "\\"}},
         {" 9", "10", "5%"}});
    // "Root directory" means the root in the first folder line only. Further down the folder is
    // taken from the quoted form, so this wording and an unquoted name both leave it empty.
    add({"LaterFolderLinesWithoutTheQuotedForm",
         Join(Join(Head(), {"Root directory", "h", "-", Member("1", "a"), "", "Root directory",
                            Member("2", "b"), "", "docs\\ directory", Member("3", "c"), ""}),
              Totals("3", "6")),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"}, {"b", "2", "a---", T, ""}, {"c", "3", "a---", T, ""}},
         {" 3", "6", "46%"}});
    add({"SeveralFolders",
         Join(Join(Head(),
                   {"Root directory", "h", "-", Member("1", "a"), "", "\"x\\\" directory", Member("2", "b"),
                    Member("3", "c"), "", "\"x\\y z\\\" directory", Member("4", "d"), ""}),
              Totals("4", "10")),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"},
          {"b", "2", "a---", T, "x\\"},
          {"c", "3", "a---", T, "x\\"},
          {"d", "4", "a---", T, "x\\y z\\"}},
         {" 4", "10", "46%"}});
    // Short member lines and odd columns.
    add({"ShortMemberLines",
         Join(Join(Head(),
                   {"Root directory", "h", "-", "         7  a---   " + T, "        12  ar", "xy", ""}),
              Totals("3", "19")),
         Outcome::True,
         {},
         {{"", "7", "a---", T, "\\"}, {"", "12", "ar", "", "\\"}, {"", "xy", "", "", "\\"}},
         {" 3", "19", "46%"}});
    // The line at the first member's place becomes a row without a test of its length, so an empty
    // one gives a row of empty texts. The test for short lines applies to the lines after it.
    add({"FirstMemberLineTakenEvenWhenEmpty",
         Join(Join(Head(), {"Root directory", "h", "-", ""}), Totals("0", "0")),
         Outcome::True,
         {},
         {{"", "", "", "", "\\"}},
         {" 0", "0", "46%"}});
    // The tab and the \x01 lie within the ten size columns, so the other columns do not move, and
    // trimming removes them together with the blanks, leaving "42".
    add({"SizeWithLeadingControlCharacters",
         Join(Join(Head(), {"Root directory", "h", "-", "\t   \x01   42  a---   " + T + "  tab.txt", ""}),
              Totals("1", "42")),
         Outcome::True,
         {},
         {{"tab.txt", "42", "a---", T, "\\"}},
         {" 1", "42", "46%"}});
    add({"NamesWithBlanksAndNonAscii",
         Join(Join(Head(),
                   {"Root directory", "h", "-", Member("3", "a b  c.txt"), Member("4", "日本語 ü.txt"), ""}),
              Totals("2", "7")),
         Outcome::True,
         {},
         {{"a b  c.txt", "3", "a---", T, "\\"}, {"日本語 ü.txt", "4", "a---", T, "\\"}},
         {" 2", "7", "46%"}});
    // The totals' texts.
    add({"TotalsWithoutColonsEqualsOrParenthesis",
         Join(Join(Head(), {"Root directory", "h", "-", Member("1", "a"), ""}),
              {"Total files 1", "Total bytes 1", "  Ratio 46%  "}),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"}},
         {"Total files 1", "otal bytes 1", "Ratio 46%"}});
    // The fixed offsets show here: "Total files:1" gives "1", and "Total bytes:  1" loses one of
    // its two blanks and gives " 1". The ratio is trimmed, so its trailing blank goes.
    add({"RatioWithoutParenthesis",
         Join(Join(Head(), {"Root directory", "h", "-", Member("1", "a"), ""}),
              {"Total files:1", "Total bytes:  1", "Ratio = 46% "}),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"}},
         {"1", " 1", "46%"}});
    // A parenthesis after the equals sign shortens the ratio to "4". The usual line has its
    // parenthesis before the equals sign and gives the full "46%".
    add({"RatioWithParenthesisAfterTheEquals",
         Join(Join(Head(), {"Root directory", "h", "-", Member("1", "a"), ""}),
              {"Total files: 1", "Total bytes: 1", "Ratio = 46% (x)"}),
         Outcome::True,
         {},
         {{"a", "1", "a---", T, "\\"}},
         {" 1", "1", "4"}});
    add({"WorkedListing", Worked(), Outcome::True, {}, WorkedRows, WorkedPanels});
    return cases;
}

// The caller owns the list and passes the bare pointer to ParseStrings, so the list has to outlive
// that call.
std::unique_ptr<TStringList> ToList(const std::vector<std::string>& lines)
{
    auto list = std::make_unique<TStringList>();
    for (const std::string& line : lines)
        list->Add(AnsiString(line));
    return list;
}

// Gives the window an earlier listing to start from, one row and three panel texts, so that a test
// can tell "left alone" from "cleared".
class ListingTest : public listingtest::MainWindowTest {
protected:
    void SetUp() override
    {
        // The base's set-up comes first because the lines after it already use the window.
        MainWindowTest::SetUp();
        main->CurrentArchive = Archive.c_str();
        // The caption gets the same name as CurrentArchive, so a parse that fails before setting a
        // mark leaves exactly this text for the comparison.
        main->MSOfficeCaption1->CaptionText->Caption = Archive.c_str();
        AddRow("old.txt");
        SetPanels("p0", "p1", "p2");
    }
    fs::path Recorded(const std::string& name) { return fs::path(KV_LISTINGS_DIR) / name; }
    // Loads a recorded listing as the list job loads the output file, and parses it.
    bool ParseRecorded(const std::string& name)
    {
        TStringList lines;
        lines.LoadFromFile(AnsiString(listingtest::Win(Recorded(name))));
        return main->ParseStrings(&lines);
    }
};

class ParseTable : public ListingTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseTable, ReadsTheListing)
{
    const ParseCase& c = GetParam();
    // The boxes are announced before the parse because it shows them while it runs.
    for (const Box& box : c.boxes)
        script->ExpectBox(box.type, TMsgDlgButtons{mbOK}, AnsiString(box.text), mrOk);
    auto list = ToList(c.lines);
    switch (c.outcome) {
    case Outcome::True:
        EXPECT_TRUE(main->ParseStrings(list.get()));
        break;
    case Outcome::False:
        EXPECT_FALSE(main->ParseStrings(list.get()));
        break;
    case Outcome::Throws:
        // Written out instead of using EXPECT_THROW so that the message can be compared too.
        // ADD_FAILURE does not end the test, so the state below is checked even when no exception
        // came.
        try {
            main->ParseStrings(list.get());
            ADD_FAILURE() << "no index error";
        } catch (const EStringListError& e) {
            EXPECT_EQ("List index out of bounds", e.Message.str());
        }
        break;
    }
    // Checked for the three outcomes alike, because a parse that fails or throws may already have
    // changed the rows or the caption.
    EXPECT_EQ(c.rows, Rows());
    EXPECT_EQ(c.panels, Panels());
    EXPECT_EQ(Archive + c.mark, CaptionText());
    EXPECT_EQ("Kavrum 1.23 - " + Archive + c.mark, Title());
}

INSTANTIATE_TEST_SUITE_P(Listings, ParseTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             // Googletest accepts letters, digits and underscores in these names
                             // and wants them unique, so a new case's name must keep to that.
                             return std::string(info.param.name);
                         });

TEST_F(ListingTest, EmptyArchiveSetsTheDefaultCursor)
{
    main->Cursor = crHourGlass;
    script->ExpectBox(mtInformation, TMsgDlgButtons{mbOK}, "Archive is Empty !", mrOk);
    auto list = ToList(Join(Head(), Totals("0", "0")));
    EXPECT_TRUE(main->ParseStrings(list.get()));
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(ListingTest, NoFolderLineSetsTheDefaultCursor)
{
    main->Cursor = crHourGlass;
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Error #7: ParseString()", mrOk);
    // The five extra lines bring the listing to eleven, so it passes the count test and fails at
    // the folder line, which is the path that must reset the cursor.
    auto list = ToList(Join(Head(), {"nothing", "", "", "", ""}));
    EXPECT_FALSE(main->ParseStrings(list.get()));
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(ListingTest, KeepSortedListPlacesTheNewRows)
{
    // The click has to come before the parse. The listing's own order is notes.txt, plan.doc,
    // a.txt, so the expected order below can only come from sorting the rows as they are added.
    main->ByName1Click(main->ByName1); // a sort column chosen: the list keeps itself sorted
    auto list = ToList(Worked());
    EXPECT_TRUE(main->ParseStrings(list.get()));
    std::vector<std::string> names;
    for (const Row& r : Rows())
        names.push_back(r.name);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "notes.txt", "plan.doc"}), names);
}

TEST_F(ListingTest, SetStatusBarWritesTheFirstThreePanelsOnly)
{
    main->StatusBar1->Panels->Items[3]->Text = "selection";
    // The texts go in as given: " b " keeps its blanks and the empty text replaces "p2". The
    // fourth panel is given a text first to show that it is left alone.
    main->SetStatusBar("a", " b ", "");
    EXPECT_EQ((std::array<std::string, 3>{"a", " b ", ""}), Panels());
    EXPECT_EQ("selection", main->StatusBar1->Panels->Items[3]->Text.Get().str());
}

// ---- Listings recorded from jar32 (tests/archive/listings/record.sh) ----

TEST_F(ListingTest, RecordedSeveralFoldersAndNonAsciiNames)
{
    EXPECT_TRUE(ParseRecorded("folders.txt"));
    const std::vector<Row> expected = {
        {"café.txt", "5", "a---", T, "\\"},
        {"notes.txt", "6", "a---", T, "\\"},
        {"what\xEF\x80\xBF.txt", "4", "a---", T, "\\"}, // '?' travels as U+F03F
        {"plan.doc", "5", "a---", T, "docs\\"},
        {"with blank.txt", "6", "a---", T, "docs\\"},
        {"deep.txt", "5", "a---", T, "docs\\sub\\"},
        {"zeros.bin", "70000", "a---", T, "img\\"},
        {"日本語.txt", "3", "a---", T, "Ünïcödé\\"},
    };
    EXPECT_EQ(expected, Rows());
    // The byte total is the sum of the sizes above: 70000 for zeros.bin and 34 for the other seven
    // files.
    EXPECT_EQ((std::array<std::string, 3>{" 8", "70034", "0%"}), Panels());
    EXPECT_EQ(Archive, CaptionText());
}

TEST_F(ListingTest, RecordedProtected)
{
    EXPECT_TRUE(ParseRecorded("protected.txt"));
    EXPECT_EQ((std::vector<Row>{{"notes.txt", "6", "a---", T, "\\"}, {"plan.doc", "5", "a---", T, "docs\\"}}),
              Rows());
    EXPECT_EQ(" 2", Panels()[0]);
    EXPECT_EQ("11", Panels()[1]);
    EXPECT_EQ(Archive + " (PROTECTED)", CaptionText());
}

TEST_F(ListingTest, RecordedHiddenWithoutPassword)
{
    // The box has the error icon, yet the parse returns true: hidden contents count as a listing
    // that was read.
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Archive contents are hidden, password needed!", mrOk);
    EXPECT_TRUE(ParseRecorded("hidden.txt"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(OldPanels, Panels());
    EXPECT_EQ(Archive + " (PROTECTED, HIDDEN)", CaptionText());
}

TEST_F(ListingTest, RecordedHiddenWithPassword)
{
    EXPECT_TRUE(ParseRecorded("hidden_password.txt"));
    EXPECT_EQ((std::vector<Row>{{"notes.txt", "6", "a---", T, "\\"}, {"plan.doc", "5", "a---", T, "docs\\"}}),
              Rows());
    EXPECT_EQ(Archive + " (PROTECTED, HIDDEN)", CaptionText());
}

TEST_F(ListingTest, RecordedEmpty)
{
    script->ExpectBox(mtInformation, TMsgDlgButtons{mbOK}, "Archive is Empty !", mrOk);
    EXPECT_TRUE(ParseRecorded("empty.txt"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(OldPanels, Panels());
}

TEST_F(ListingTest, RecordedSingleMember)
{
    EXPECT_TRUE(ParseRecorded("single.txt"));
    EXPECT_EQ((std::vector<Row>{{"notes.txt", "6", "a---", T, "\\"}}), Rows());
    EXPECT_EQ((std::array<std::string, 3>{" 1", "6", "300%"}), Panels());
}

// ---- The list job with the real jar32 ----

TEST_F(ListingTest, ListRunsJar32AndShowsItsListing)
{
    const std::string archive =
        MakeArchive("live.j", {{"one.txt", "1"}, {"sub/two.txt", "22"}, {"sub/deeper/three.txt", "333"}});
    main->CurrentArchive = archive.c_str();
    // The archive items are switched off first, so finding them enabled at the end proves that
    // List switched them on.
    main->SetButtonsTo(false);
    EXPECT_TRUE(main->List());
    // The root block comes first; jar32 orders the other folders as it pleases.
    std::vector<Row> rows = Rows();
    ASSERT_EQ(3u, rows.size());
    // The time is copied from the row itself because it depends on when the file was made. The
    // length check further down covers its format instead.
    EXPECT_EQ((Row{"one.txt", "1", "a---", rows[0].time, "\\"}), rows[0]);
    // Sorting starts at the second row, which keeps the check that the root block comes first. By
    // name, three.txt comes before two.txt.
    std::sort(rows.begin() + 1, rows.end(), [](const Row& x, const Row& y) { return x.name < y.name; });
    EXPECT_EQ((Row{"three.txt", "3", "a---", rows[1].time, "sub\\deeper\\"}), rows[1]);
    EXPECT_EQ((Row{"two.txt", "2", "a---", rows[2].time, "sub\\"}), rows[2]);
    EXPECT_EQ(19u, rows[0].time.size());
    EXPECT_EQ(" 3", Panels()[0]);
    EXPECT_EQ("6", Panels()[1]);
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_FALSE(fs::exists(listingtest::Linux(main->ArgsFile))); // it may have held a password
}

TEST_F(ListingTest, ListShowsNonAsciiNamesAndSeveralFolders)
{
    const std::string archive = MakeArchive(
        "names.j",
        {{"café.txt", "1"}, {"Ünïcödé/日本語.txt", "22"}, {"a b/c d.txt", "333"}, {"what?.txt", "4"}});
    main->CurrentArchive = archive.c_str();
    EXPECT_TRUE(main->List());
    std::vector<std::string> seen;
    for (const Row& r : Rows())
        seen.push_back(r.folder + r.name + "=" + r.size);
    // Sorted because the order of the folders is not fixed. The comparison goes by bytes, so the
    // root's backslash comes before "a" and the UTF-8 "Ü" comes last.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"\\café.txt=1", "\\what\xEF\x80\xBF.txt=1", "a b\\c d.txt=3",
                                        "Ünïcödé\\日本語.txt=2"}),
              seen);
}

TEST_F(ListingTest, ListPassesThePasswordButNeverAQuestionMark)
{
    const std::string archive =
        MakeArchive("secret.j", {{"hidden.txt", "h"}, {"more/x.txt", "x"}}, "-gsecret99 -jx");
    main->CurrentArchive = archive.c_str();
    main->Password = "?"; // never passed: jar32 is not asked, and the contents stay hidden
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Archive contents are hidden, password needed!", mrOk);
    EXPECT_TRUE(main->List());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(archive + " (PROTECTED, HIDDEN)", CaptionText());

    // The same archive is listed again with the right password, so the rows that now appear are
    // due to the password alone.
    main->Password = "secret99";
    EXPECT_TRUE(main->List());
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("hidden.txt", rows[0].name);
    EXPECT_EQ("more\\", rows[1].folder);
}

TEST_F(ListingTest, ListReportsJar32sExitCodeAndLeavesTheRows)
{
    // Not an archive at all: jar32 answers with its exit code, the output is never read.
    kvtest::WriteText(work / "plain.j", std::string(100, 'x'));
    main->CurrentArchive = listingtest::Win(work / "plain.j").c_str();
    // With the items off beforehand, the check below shows that a failed run does not enable them.
    main->SetButtonsTo(false);
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, main->CurrentArchive + " is not a JAR archive !", mrOk);
    EXPECT_FALSE(main->List());
    EXPECT_EQ(OldRows, Rows());
    EXPECT_EQ(OldPanels, Panels());
    EXPECT_FALSE(ArchiveItemsEnabled());
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(ListingTest, ListWithAnUnwritableArgumentFileRunsNothing)
{
    // The argument file is written before the archiver is started, so a path that cannot be opened
    // ends the job with one box and nothing left running.
    main->ArgsFile = "Q:\\no\\such\\drive\\args.txt";
    script->ExpectBox(mtInformation, TMsgDlgButtons{mbOK}, "Error opening: Q:\\no\\such\\drive\\args.txt",
                      mrOk);
    EXPECT_FALSE(main->List());
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(OldRows, Rows());
}

TEST_F(ListingTest, ListWithARedirectFileThatCannotBeMadeReadsNoOutput)
{
    const std::string archive = MakeArchive("ok.j", {{"a.txt", "a"}});
    main->CurrentArchive = archive.c_str();
    // The old rows below show that the parser was not reached. It would have cleared the list on a
    // good listing.
    main->OutputFile = listingtest::Win(work).c_str(); // a folder: the worker cannot make the file
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Error with Handles", mrOk);
    EXPECT_FALSE(main->List());
    EXPECT_EQ(OldRows, Rows());
}

// ---- What the list job hands the archiver (the recording fakejar32) ----

std::string Text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct ArgumentsCase {
    const char* name;
    const char* password;
    const char* before; // the argument line up to the archive's name in double quotes
};

void PrintTo(const ArgumentsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListArguments : public ListingTest, public ::testing::WithParamInterface<ArgumentsCase> {};

// The archive's folder and name hold blanks: only the quotes keep it one argument.
TEST_P(ListArguments, TheArgumentFileHoldsTheLineByteForByte)
{
    kvtest::FakeJar32 jar(root / "jar");
    jar.Answer(Text(Worked()));
    main->Jar32Path = kvtest::FakeJar32::Program().c_str();
    const std::string archive = listingtest::Win(work / "my archives" / "two words.j");
    main->CurrentArchive = archive.c_str();
    main->Password = GetParam().password;
    EXPECT_TRUE(main->List());
    const kvtest::FakeJar32::Run run = jar.Only();
    EXPECT_EQ(std::string(GetParam().before) + "\"" + archive + "\"",
              run.args.value_or("<no argument file>"));
    EXPECT_EQ((std::vector<std::string>{kvtest::FakeJar32::Program(), "@" + main->ArgsFile.str()}), run.argv);
    EXPECT_EQ(fs::canonical(listingtest::Linux(main->TempFolder)).string(), run.cwd);
    EXPECT_FALSE(run.listName.has_value()) << "a listing names no list file";
    EXPECT_EQ(WorkedRows, Rows()) << "the answer was read as the listing";
    EXPECT_FALSE(fs::exists(listingtest::Linux(main->ArgsFile)));
}

INSTANTIATE_TEST_SUITE_P(Passwords, ListArguments,
                         ::testing::Values(ArgumentsCase{"None", "", " l "},
                                           ArgumentsCase{"AskedFor", "?", " l "},
                                           ArgumentsCase{"Given", "secret99", " l -gsecret99 "},
                                           ArgumentsCase{"GivenWithSigns", "s3cr@t-%!", " l -gs3cr@t-%! "}),
                         [](const ::testing::TestParamInfo<ArgumentsCase>& info) {
                             return std::string(info.param.name);
                         });

// With a blank in the Jar32 path, the search for an unquoted program tries "...\my" first.
TEST_F(ListingTest, AJar32PathWithABlankRunsThatProgramAndNoShorterName)
{
    kvtest::FakeJar32 jar(root / "jar");
    jar.Answer(Text(Worked()));
    const fs::path decoy = work / "my.exe";
    kvtest::WriteText(decoy, "#!/bin/sh\n: > \"$0.ran\"\n");
    fs::permissions(decoy, fs::perms::owner_all);
    const std::string program = kvtest::FakeJar32::InstallAt(work / "my tools" / "jar32.exe");
    main->Jar32Path = program.c_str();
    EXPECT_TRUE(main->List());
    EXPECT_FALSE(fs::exists(work / "my.exe.ran")) << "the decoy ran";
    EXPECT_EQ((std::vector<std::string>{program, "@" + main->ArgsFile.str()}), jar.Only().argv);
    EXPECT_EQ(WorkedRows, Rows());
}

TEST_F(ListingTest, AJar32PathThatIsNoProgramAsAWholeGoesOntoTheLineAsWritten)
{
    kvtest::FakeJar32 jar(root / "jar");
    jar.Answer(Text(Worked()));
    main->Jar32Path = (kvtest::FakeJar32::Program() + " -x").c_str(); // a switch of its own
    EXPECT_TRUE(main->List());
    EXPECT_EQ((std::vector<std::string>{kvtest::FakeJar32::Program(), "-x", "@" + main->ArgsFile.str()}),
              jar.Only().argv);
}

// A stand-in for jar32 that runs this shell text in the temporary folder.
void FakeArchiver(TMain* main, const fs::path& folder, const std::string& body)
{
    const fs::path fake = folder / "fakejar.sh";
    kvtest::WriteText(fake, "#!/bin/sh\n" + body);
    fs::permissions(fake, fs::perms::owner_all);
    main->Jar32Path = listingtest::Win(fake).c_str();
}

TEST_F(ListingTest, ListShowsTheLibrarysErrorWhenTheOutputCannotBeRead)
{
    // The pattern is relative, so it works because the script runs in the folder that holds the
    // output file. With -f, rm reports success, and the failure appears only when List loads the
    // output.
    FakeArchiver(main, work, "rm -f kvr*.TMP\n"); // the output file goes, the job succeeds
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK},
                      "Cannot open file \"" + main->OutputFile + "\". No such file or directory", mrOk);
    main->SetButtonsTo(false);
    EXPECT_FALSE(main->List());
    EXPECT_EQ(OldRows, Rows());
    EXPECT_FALSE(ArchiveItemsEnabled()); // nothing was loaded
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

TEST_F(ListingTest, ListShowsTheIndexErrorOfAListingCutShort)
{
    // A listing that stops inside the first block.
    FakeArchiver(main, work,
                 "printf 'JAR\\n***\\n***\\nAnalyzing\\n\\nRoot directory\\nh\\n-\\n"
                 "         1  a---   2001-05-17 13:45:10  a\\n'\n");
    main->CurrentArchive = "C:\\whatever.j";
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "List index out of bounds", mrOk);
    EXPECT_FALSE(main->List());
    EXPECT_EQ((std::vector<Row>{{"a", "1", "a---", T, "\\"}}), Rows());
    EXPECT_TRUE(ArchiveItemsEnabled()); // enabled as soon as the output was loaded
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

// ---- The signature test ----

struct HeaderCase {
    const char* name;
    std::string bytes;
    bool jar;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// The length is given because the last byte is zero: built from the pointer alone, the string
// would end before it and have five bytes.
const std::string Signature("\x1A\x4A\x61\x72\x1B\x00", 6);

class HeaderTable : public listingtest::MainWindowTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTable, TestsBytesFourteenToNineteen)
{
    const fs::path file = work / "file.j";
    kvtest::WriteText(file, GetParam().bytes);
    EXPECT_EQ(GetParam().jar, main->IsJARHeader(listingtest::Win(file).c_str()));
}

// Counted from 0, the signature fills bytes 14 to 19, so 20 bytes is the shortest file that can
// match. SignatureOneByteEarly is 20 bytes long as well, 13 + 6 + 1, and so fails on the position
// and not on the length.
INSTANTIATE_TEST_SUITE_P(
    Signatures, HeaderTable,
    ::testing::Values(HeaderCase{"Empty", "", false},
                      HeaderCase{"NineteenBytes", std::string(14, 'x') + Signature.substr(0, 5), false},
                      HeaderCase{"TwentyBytes", std::string(14, 'x') + Signature, true},
                      HeaderCase{"LongerFile", std::string(14, 'x') + Signature + std::string(5000, 'y'),
                                 true},
                      HeaderCase{"OneByteWrong", std::string(14, 'x') + "\x1A\x4A\x61\x72\x1B" + "x", false},
                      HeaderCase{"SignatureOneByteEarly", std::string(13, 'x') + Signature + "x", false},
                      HeaderCase{"TextFile", std::string(200, 'J'), false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, IsJARHeaderAcceptsAnArchiveMadeByJar32)
{
    const std::string archive = MakeArchive("real.j", {{"a.txt", "a"}});
    EXPECT_TRUE(main->IsJARHeader(archive.c_str()));
}

// A file that cannot be opened gives a box as well as false, whereas a readable file with the
// wrong bytes gives false without one.
TEST_F(MainWindowTest, IsJARHeaderReportsAFileItCannotOpen)
{
    const std::string missing = listingtest::Win(work / "missing.j");
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK},
                      AnsiString("Can't open file: \"") + missing.c_str() + "\"", mrOk);
    EXPECT_FALSE(main->IsJARHeader(missing.c_str()));
}

TEST_F(MainWindowTest, IsJARHeaderNeverReadsADevice)
{
    // A terminal or a FIFO could keep a read waiting: only regular files are read.
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Can't open file: \"Z:\\dev\\zero\"", mrOk);
    // The device exists and could be opened, yet the answer and the box are those of a missing
    // file.
    EXPECT_FALSE(main->IsJARHeader("Z:\\dev\\zero"));
}

} // namespace
