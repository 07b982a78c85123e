// Opening, creating and closing archives with the real jar32: the missing file and the new
// archive, the signature check, a failed listing (the previous archive back only with its own
// rows), names that are no regular file, relative names, the start-up folder, New, Open, Close and
// the recent list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vcl/Dialogs.h"
#include "tests/mainwin/main_fixture.h"

using listingtest::Linux;
using listingtest::MainWindowTest;
using listingtest::Row;
using listingtest::Win;

namespace {

namespace fs = std::filesystem;

// The tests name the buttons of each expected box with these two sets.
const TMsgDlgButtons YesNo{mbYes, mbNo};
const TMsgDlgButtons OK{mbOK};

// The tests expect the box with exactly this text, so it can change only together with the text in
// the window's own code.
AnsiString MissingQuestion(const std::string& name)
{
    return AnsiString("File: \"") + name.c_str() +
           "\" doesn't exists!\nDo you want to make a new archive with this name ?";
}

class ArchivesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // This override hides the base version, so the call must stay or the main window fixture
        // is not set up.
        MainWindowTest::SetUp();
        fs::current_path(work); // the tests' relative names and the current-folder choices
    }
    // An archive of three members made by jar32.
    std::string ThreeMembers(const std::string& name)
    {
        // The sizes 1, 2 and 3 add up to the total of 6 that the status bar test expects, and two
        // of the three members lie in a folder.
        return MakeArchive(name, {{"a.txt", "a"}, {"docs/b.txt", "bb"}, {"docs/c.txt", "ccc"}});
    }
    std::vector<std::string> Names() const
    {
        // The names come without their folder, in the order of the rows: docs/b.txt gives "b.txt".
        std::vector<std::string> names;
        for (const Row& r : Rows())
            names.push_back(r.name);
        return names;
    }
    // Opens an archive that must open without a box.
    void Open(const std::string& name, bool addToRecent = true)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_TRUE(main->OpenJarFile(name.c_str(), addToRecent));
    }
    // A stand-in for jar32 that prints this text as its listing.
    void FakeListing(const std::string& printfText)
    {
        // The text becomes the format of the shell's printf inside single quotes. Callers
        // therefore write "\\n" for a line end, and must not use a single quote or a bare percent
        // sign. The script needs the execute permission, ignores its arguments and ends with
        // printf's success, so a failure comes from the text alone. Jar32Path keeps pointing at it
        // for the rest of the test.
        const fs::path fake = work / "fakejar.sh";
        kvtest::WriteText(fake, "#!/bin/sh\nprintf '" + printfText + "'\n");
        fs::permissions(fake, fs::perms::owner_all);
        main->Jar32Path = Win(fake).c_str();
    }
    std::string Folder(const std::string& windowsName) const
    {
        // The separator is kept: "C:\\a\\b.j" gives "C:\\a\\" and "C:b.j" gives "C:". Without a
        // separator npos + 1 wraps to 0 and the result is empty.
        return windowsName.substr(0, windowsName.find_last_of("\\:") + 1);
    }
};

// ---- A name that is not there ----

TEST_F(ArchivesTest, MissingFileAnsweredYesStartsANewArchive)
{
    // The row and the panel texts are put in first, so that finding them empty later shows that
    // the new archive cleared them.
    AddRow("old.txt");
    SetPanels("1", "2", "3");
    const std::string name = Win(work / "new.j");
    // The expected box is scripted before the call, because the window asks for its answer while
    // OpenJarFile is still running.
    script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(name), mrYes);
    EXPECT_TRUE(main->OpenJarFile(name.c_str(), true));
    EXPECT_EQ(name, main->CurrentArchive.str());
    EXPECT_EQ("Kavrum 1.23 - " + name, Title());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Panels());
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_EQ(std::vector<std::string>{name}, Recent());
    EXPECT_EQ(name, main->LastOpenArchive.str());
    EXPECT_EQ(Win(work) + "\\", main->StartUpFolder.str());
    EXPECT_FALSE(fs::exists(work / "new.j")); // nothing is written before the first add
}

TEST_F(ArchivesTest, MissingFileNotAnsweredYesChangesNothing)
{
    const std::string current = ThreeMembers("current.j");
    Open(current);
    const auto rows = Rows();
    const auto panels = Panels();
    // Cancel counts as no: only mrYes starts a new archive. Rows, totals and the recent list are
    // compared with copies taken before the question.
    for (int answer : {mrNo, mrCancel}) {
        const std::string name = Win(work / "new.j");
        script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(name), answer);
        EXPECT_FALSE(main->OpenJarFile(name.c_str(), true));
        EXPECT_EQ(current, main->CurrentArchive.str());
        EXPECT_EQ(rows, Rows());
        EXPECT_EQ(panels, Panels());
        EXPECT_EQ(std::vector<std::string>{current}, Recent());
        EXPECT_TRUE(ArchiveItemsEnabled());
    }
}

TEST_F(ArchivesTest, MissingFileNotPutIntoTheRecentListWhenNotAsked)
{
    const std::string name = Win(work / "new.j");
    script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(name), mrYes);
    // The false only keeps the name out of the recent list. LastOpenArchive is set in any case.
    EXPECT_TRUE(main->OpenJarFile(name.c_str(), false));
    EXPECT_TRUE(Recent().empty());
    EXPECT_EQ(name, main->LastOpenArchive.str());
}

TEST_F(ArchivesTest, EmptyNameAnsweredYesLeavesNoArchive)
{
    const std::string current = ThreeMembers("current.j");
    Open(current);
    // Yes to an empty name is no success, yet it does close the current archive. The recent list
    // and LastOpenArchive still hold the archive that was open before.
    script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(""), mrYes);
    EXPECT_FALSE(main->OpenJarFile("", true));
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_FALSE(ArchiveItemsEnabled());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(std::vector<std::string>{current}, Recent());
    EXPECT_EQ(current, main->LastOpenArchive.str());
}

// A folder, a FIFO or a device never reaches the signature test or the listing.
TEST_F(ArchivesTest, NamesThatAreNoRegularFileCountAsMissing)
{
    fs::create_directory(work / "folder.j");
    // A FIFO without a writer blocks whoever opens it for reading, so the test would hang if the
    // window tried to look inside.
    ASSERT_EQ(0, std::system(("mkfifo '" + (work / "pipe.j").string() + "'").c_str()));
    // With the check switched on, any of these names taken for a file would have its content read.
    main->UseInternalCheck = true;
    for (const std::string& name :
         {Win(work / "folder.j"), Win(work / "pipe.j"), std::string("Z:\\dev\\null")}) {
        script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(name), mrNo);
        EXPECT_FALSE(main->OpenJarFile(name.c_str(), true)) << name;
        EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    }
    // Yes makes a new archive of the name without ever opening what is there.
    const std::string pipe = Win(work / "pipe.j");
    script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(pipe), mrYes);
    EXPECT_TRUE(main->OpenJarFile(pipe.c_str(), true));
    EXPECT_EQ(pipe, main->CurrentArchive.str());
    EXPECT_TRUE(Rows().empty());
}

// ---- The signature check ----

TEST_F(ArchivesTest, NonArchiveWithTheInternalCheckChangesNothing)
{
    const std::string current = ThreeMembers("current.j");
    Open(current);
    kvtest::WriteText(work / "text.j", std::string(100, 't'));
    const std::string name = Win(work / "text.j");
    // The check comes before the current archive is given up. That is why there is one box,
    // without the "Could not open archive" that follows a failed listing, and nothing has to be
    // brought back.
    main->UseInternalCheck = true;
    script->ExpectBox(mtError, OK, AnsiString("File: \"") + name.c_str() + "\" is not a jar archive", mrOk);
    EXPECT_FALSE(main->OpenJarFile(name.c_str(), true));
    EXPECT_EQ(current, main->CurrentArchive.str());
    EXPECT_EQ(3u, Rows().size());
    EXPECT_EQ(std::vector<std::string>{current}, Recent());
}

TEST_F(ArchivesTest, ArchiveWithTheInternalCheckOpens)
{
    // The counterpart of the test above: the check must let a real archive through to the listing.
    main->UseInternalCheck = true;
    Open(ThreeMembers("checked.j"));
    EXPECT_EQ(3u, Rows().size());
}

// ---- A successful open ----

TEST_F(ArchivesTest, SuccessfulOpenShowsTheMembersTotalsAndTitle)
{
    const std::string name = ThreeMembers("three.j");
    Open(name);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "c.txt"}), Names());
    EXPECT_EQ("docs\\", Rows()[2].folder);
    // The first panel is the number of members, with a blank in front, and the second their total
    // size, 1 + 2 + 3 = 6.
    EXPECT_EQ(" 3", Panels()[0]);
    EXPECT_EQ("6", Panels()[1]);
    EXPECT_EQ("Kavrum 1.23 - " + name, Title());
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_TRUE(main->Close1->Enabled);
    EXPECT_EQ(std::vector<std::string>{name}, Recent());
    EXPECT_EQ("&1 " + std::string(ShortenPath(name.c_str()).str()), RecentCaptions()[0]);
    EXPECT_EQ(name, main->LastOpenArchive.str());
    // The successful open also moves StartUpFolder to the archive's folder, with the backslash at
    // its end.
    EXPECT_EQ(Folder(name), main->StartUpFolder.str());
    EXPECT_FALSE(main->IsRunning());
}

TEST_F(ArchivesTest, ProtectedArchiveIsMarkedInTheTitle)
{
    // The extra switch makes jar32 protect the archive, and the mark in the title follows from
    // that.
    const std::string name = MakeArchive("locked.j", {{"a.txt", "a"}}, "-gsecret99");
    Open(name);
    EXPECT_EQ("Kavrum 1.23 - " + name + " (PROTECTED)", Title());
    // The next archive's name replaces the mark.
    const std::string plain = ThreeMembers("plain.j");
    Open(plain);
    EXPECT_EQ("Kavrum 1.23 - " + plain, Title());
}

TEST_F(ArchivesTest, RelativeNameBecomesAbsoluteSoTheListingFindsIt)
{
    ThreeMembers("rel.j");
    Open("rel.j"); // the listing runs in the temporary folder, not here
    const std::string absolute = Win(work / "rel.j");
    EXPECT_EQ(absolute, main->CurrentArchive.str());
    EXPECT_EQ(3u, Rows().size());
    EXPECT_EQ(std::vector<std::string>{absolute}, Recent());
    EXPECT_EQ(Win(work) + "\\", main->StartUpFolder.str());
}

struct RelativeCase {
    const char* name;
    const char* given;
    std::string expected; // with "<cwd>" for the current folder and "<drive>" for its drive
};

TEST_F(ArchivesTest, SetCurrentFileMakesRelativeNamesAbsolute)
{
    // The current folder is one level below work, so that "..\\d.j" has a parent the test knows.
    fs::create_directories(work / "sub");
    fs::current_path(work / "sub");
    const std::string cwd = Win(work / "sub");
    const std::string parent = Win(work);
    const std::string drive = cwd.substr(0, 2);
    // A relative name is put behind the current folder, its dot parts are resolved and "/" becomes
    // "\\", even if a part such as x does not exist. "\\top.j" takes only the drive. A drive
    // without a backslash means the current folder on the current drive, but the root on another
    // one, so "Q:g.j" gives "Q:\\g.j". Names that are already absolute stay letter for letter,
    // with their dots and slashes, and the empty name stays empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.j", cwd + "\\a.j"},
        {".\\b\\c.j", cwd + "\\b\\c.j"},
        {"..\\d.j", parent + "\\d.j"},
        {"x/../e.j", cwd + "\\e.j"},
        {"\\top.j", drive + "\\top.j"},
        {drive + "f.j", cwd + "\\f.j"},
        {"Q:g.j", "Q:\\g.j"},
        {"C:\\keep\\..\\as\\is.j", "C:\\keep\\..\\as\\is.j"},
        {"Z:/slash/h.j", "Z:/slash/h.j"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        main->SetCurrentFile(given.c_str());
        EXPECT_EQ(expected, main->CurrentArchive.str()) << given;
        EXPECT_EQ("Kavrum 1.23 - " + expected, Title()) << given;
    }
}

// SetCurrentFile changes the name and the title and nothing else, even for the empty name. Whoever
// closes or replaces an archive has to clear the rows and switch the items separately.
TEST_F(ArchivesTest, SetCurrentFileLeavesRowsAndItems)
{
    AddRow("kept.txt");
    main->SetButtonsTo(true);
    main->SetCurrentFile("C:\\x.j");
    EXPECT_EQ(1u, Rows().size());
    EXPECT_TRUE(ArchiveItemsEnabled());
    main->SetCurrentFile("");
    EXPECT_EQ("Kavrum 1.23 - ", Title());
    EXPECT_EQ(1u, Rows().size());
    EXPECT_TRUE(ArchiveItemsEnabled());
}

// ---- A failed listing ----

TEST_F(ArchivesTest, FailedListingBeforeTheRowsBringsThePreviousArchiveBack)
{
    // The previous archive is a protected one, so that the test can see whether the mark in the
    // title returns together with the name.
    const std::string previous = MakeArchive("prev.j", {{"a.txt", "a"}}, "-gsecret99");
    Open(previous);
    const auto rows = Rows();
    const auto panels = Panels();
    kvtest::WriteText(work / "bad.j", std::string(100, 'b')); // jar32: not an archive
    const std::string bad = Win(work / "bad.j");
    // There are two boxes in this order: first what jar32 reported, then the window's own message.
    // UseInternalCheck is not switched on here, so the file gets as far as jar32.
    script->ExpectBox(mtError, OK, AnsiString(bad.c_str()) + " is not a JAR archive !", mrOk)
        .ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + bad.c_str(), mrOk);
    EXPECT_FALSE(main->OpenJarFile(bad.c_str(), true));
    EXPECT_EQ(previous, main->CurrentArchive.str());
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(panels, Panels());
    EXPECT_EQ("Kavrum 1.23 - " + previous + " (PROTECTED)", Title()); // its mark comes back too
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_EQ(std::vector<std::string>{previous}, Recent());
    EXPECT_EQ(previous, main->LastOpenArchive.str());
}

// No thread for the listing's job: the parser never ran, so the rule is the one above.
class NoThreadForTheListing : public ArchivesTest {
protected:
    // Opens the archive while the system makes no thread, with the two boxes that follow.
    void FailToOpenWithoutAThread(const std::string& name)
    {
        script
            ->ExpectBox(mtError, OK,
                        "Could not start \"c:\\jar\\jar32.exe\": the job could not be set up (Thread "
                        "creation error: Resource temporarily unavailable)",
                        mrOk)
            .ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + name.c_str(), mrOk);
        TThread::FailStartsForTesting(1);
        EXPECT_FALSE(main->OpenJarFile(name.c_str(), true));
    }
};

TEST_F(NoThreadForTheListing, BringsThePreviousArchiveBack)
{
    const std::string previous = ThreeMembers("prev.j");
    Open(previous);
    const auto rows = Rows();
    const auto panels = Panels();
    const std::string next = ThreeMembers("next.j");
    FailToOpenWithoutAThread(next);
    EXPECT_EQ(previous, main->CurrentArchive.str());
    EXPECT_EQ("Kavrum 1.23 - " + previous, Title());
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(panels, Panels());
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_EQ(std::vector<std::string>{previous}, Recent());
    EXPECT_FALSE(main->IsRunning());
}

TEST_F(NoThreadForTheListing, WithNoArchiveBeforeLeavesNone)
{
    const std::string next = ThreeMembers("next.j");
    AddRow("left over.txt"); // rows of no archive
    SetPanels("p0", "p1", "p2");
    main->SetButtonsTo(true);
    FailToOpenWithoutAThread(next);
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_EQ("Kavrum 1.23 - ", Title());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Panels());
    EXPECT_FALSE(ArchiveItemsEnabled());
}

// One listing that breaks off, with the error boxes it causes in their order. The closing "Could
// not open archive" box is the same for each case, so the test adds it itself.
struct FailedListing {
    const char* name;
    std::string listing; // printf text of the stand-in archiver
    std::vector<std::string> boxes;
};

// GoogleTest finds this function by the argument's type and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FailedListing& c, std::ostream* os)
{
    *os << c.name;
}

class FailedAfterTheRows : public ArchivesTest, public ::testing::WithParamInterface<FailedListing> {};

// When the failed listing replaced the rows, no archive is current: no later command may act on
// one archive with another's member names.
TEST_P(FailedAfterTheRows, LeaveNoArchiveAndAnEmptyList)
{
    // The previous archive has to be opened before FakeListing, while Jar32Path still leads to the
    // real archiver. next.j must really exist too, or the question about a missing file would come
    // instead of the listing.
    const std::string previous = ThreeMembers("prev.j");
    Open(previous);
    ThreeMembers("next.j");
    const std::string next = Win(work / "next.j");
    FakeListing(GetParam().listing);
    for (const std::string& box : GetParam().boxes)
        script->ExpectBox(mtError, OK, box.c_str(), mrOk);
    script->ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + next.c_str(), mrOk);
    EXPECT_FALSE(main->OpenJarFile(next.c_str(), true));
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_EQ("Kavrum 1.23 - ", Title());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Panels());
    EXPECT_FALSE(ArchiveItemsEnabled());
    EXPECT_FALSE(main->Close1->Enabled);
    // A failed open leaves no trace here: the recent list and LastOpenArchive still name the
    // archive that opened properly, although it is no longer the current one.
    EXPECT_EQ(std::vector<std::string>{previous}, Recent());
    EXPECT_EQ(previous, main->LastOpenArchive.str());
}

// The start of a listing up to its first member row. The doubled backslashes reach the script as
// "\\n", and its printf turns them into line ends. No empty line follows the row, so the member
// block is still open where the text stops.
const std::string CutHead = "JAR\\n***\\n***\\nAnalyzing\\n\\nRoot directory\\nh\\n-\\n"
                            "         1  a---   2001-05-17 13:45:10  x\\n";

// CutHead alone ends within the block, and reading on runs past the last line. One more "\\n"
// makes the empty line that closes the block, so the parser gets further and reports its own error
// #9. The hidden listing stops right after its heading. The case names become parts of the test
// names, so they may hold only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Listings, FailedAfterTheRows,
    ::testing::Values(FailedListing{"EndsInsideABlock", CutHead, {"List index out of bounds"}},
                      FailedListing{"EndsAfterABlock", CutHead + "\\n", {"Error #9: ParseStrings()"}},
                      FailedListing{"HiddenCutShort",
                                    "JAR\\n***\\n***\\n\\n\\nPROTECTED, HIDDEN\\n",
                                    {"List index out of bounds"}}),
    [](const ::testing::TestParamInfo<FailedListing>& info) { return std::string(info.param.name); });

TEST_F(ArchivesTest, FailedListingWithNoArchiveBeforeDisablesTheItems)
{
    // Only the listing is faked. The file itself must be there, so that OpenJarFile does not ask
    // about making a new archive.
    ThreeMembers("next.j");
    const std::string next = Win(work / "next.j");
    FakeListing("JAR\\n***\\n***\\nno stop line\\n\\n\\n\\n\\n\\n"); // loaded, then an index error
    script->ExpectBox(mtError, OK, "List index out of bounds", mrOk)
        .ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + next.c_str(), mrOk);
    EXPECT_FALSE(main->OpenJarFile(next.c_str(), true));
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_FALSE(ArchiveItemsEnabled());
    EXPECT_TRUE(Recent().empty());
}

// This listing fails before any rows, as in
// FailedListingBeforeTheRowsBringsThePreviousArchiveBack, but the archive before it was only a
// name without a file. It is not brought back, and the window is left without an archive.
TEST_F(ArchivesTest, FailedListingAfterANewArchiveLeavesNoArchive)
{
    const std::string fresh = Win(work / "fresh.j");
    script->ExpectBox(mtConfirmation, YesNo, MissingQuestion(fresh), mrYes);
    ASSERT_TRUE(main->OpenJarFile(fresh.c_str(), true));
    kvtest::WriteText(work / "bad.j", std::string(100, 'b'));
    const std::string bad = Win(work / "bad.j");
    script->ExpectBox(mtError, OK, AnsiString(bad.c_str()) + " is not a JAR archive !", mrOk)
        .ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + bad.c_str(), mrOk);
    EXPECT_FALSE(main->OpenJarFile(bad.c_str(), true));
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_FALSE(ArchiveItemsEnabled());
}

// ---- Close, New, Open ----

TEST_F(ArchivesTest, CloseLeavesNoArchiveAndKeepsTheRecentList)
{
    const std::string name = ThreeMembers("three.j");
    Open(name);
    // Close empties the first three panels only. This text in the fourth one must outlast it.
    main->StatusBar1->Panels->Items[3]->Text = "2 selected";
    main->Close1Click(main->Close1);
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_EQ("Kavrum 1.23 - ", Title());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Panels());
    EXPECT_EQ("2 selected", main->StatusBar1->Panels->Items[3]->Text.Get().str());
    EXPECT_FALSE(ArchiveItemsEnabled());
    EXPECT_EQ(std::vector<std::string>{name}, Recent());
    EXPECT_EQ(name, main->LastOpenArchive.str());
}

TEST_F(ArchivesTest, NewWithAFreshNameStartsANewArchive)
{
    const std::string name = ThreeMembers("three.j");
    Open(name);
    const auto panels = Panels();
    const std::string fresh = Win(work / "fresh.j");
    // The check inside runs while the dialog is shown, the only time its title is "New file
    // dialog". After the click the title is already "Open file".
    script->ExpectFile(AnsiString(fresh.c_str()),
                       [](const TOpenDialog& d) { EXPECT_EQ("New file dialog", d.Title.str()); });
    main->NewBtnClick(main->NewBtn);
    EXPECT_EQ("Open file", main->OpenDialog1->Title.str());
    // The fresh name does not go through OpenJarFile's bookkeeping: the name, the title, the rows
    // and the items change, while the totals, the recent list, LastOpenArchive and StartUpFolder
    // keep the values of the archive before.
    EXPECT_EQ(fresh, main->CurrentArchive.str());
    EXPECT_EQ("Kavrum 1.23 - " + fresh, Title());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_EQ(panels, Panels());                         // the totals stay
    EXPECT_EQ(std::vector<std::string>{name}, Recent()); // not put into the recent list
    EXPECT_EQ(name, main->LastOpenArchive.str());
    EXPECT_EQ(Folder(name), main->StartUpFolder.str());
    EXPECT_FALSE(fs::exists(work / "fresh.j"));
}

TEST_F(ArchivesTest, NewCancelledChangesNothingButTheTitleOfTheDialog)
{
    EXPECT_EQ("", main->OpenDialog1->Title.str());
    // nullopt stands for a cancelled dialog. Even then the title goes from empty to "Open file",
    // which later dialogs show.
    script->ExpectFile(std::nullopt);
    main->NewBtnClick(main->NewBtn);
    EXPECT_EQ("Open file", main->OpenDialog1->Title.str());
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_FALSE(ArchiveItemsEnabled());
}

TEST_F(ArchivesTest, NewWithAnEmptyNameChangesNothing)
{
    // Unlike nullopt this is a dialog closed with OK but without a name, and it must not start an
    // archive either.
    script->ExpectFile(AnsiString(""));
    main->NewBtnClick(main->NewBtn);
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    EXPECT_FALSE(ArchiveItemsEnabled());
}

TEST_F(ArchivesTest, NewOnAnExistingFile)
{
    // An existing file is opened only after a yes. It then takes the way of an ordinary open, so
    // it gets into the recent list, which a fresh name from New does not.
    const std::string name = ThreeMembers("three.j");
    const AnsiString question = AnsiString("File: \"") + name.c_str() + "\" exists, do you want to open it ?";
    // No: nothing changes, and the next Open shows the title "Open file".
    script->ExpectFile(AnsiString(name.c_str())).ExpectBox(mtConfirmation, YesNo, question, mrNo);
    main->NewBtnClick(main->NewBtn);
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    script->ExpectFile(std::nullopt, [](const TOpenDialog& d) { EXPECT_EQ("Open file", d.Title.str()); });
    main->OpenBtnClick(main->OpenBtn);
    // Yes: it is opened and goes into the recent list.
    script->ExpectFile(AnsiString(name.c_str())).ExpectBox(mtConfirmation, YesNo, question, mrYes);
    main->NewBtnClick(main->NewBtn);
    EXPECT_EQ(name, main->CurrentArchive.str());
    EXPECT_EQ(3u, Rows().size());
    EXPECT_EQ(std::vector<std::string>{name}, Recent());
    EXPECT_EQ(Win(work), main->OpenDialog1->InitialDir.str()); // choice 0: the current folder
}

TEST_F(ArchivesTest, NewOnAnExistingFileThatFailsToOpenStartsANewArchive)
{
    kvtest::WriteText(work / "bad.j", std::string(100, 'b'));
    const std::string bad = Win(work / "bad.j");
    // The boxes come in this order: the question, jar32's report, then the window's message.
    script->ExpectFile(AnsiString(bad.c_str()))
        .ExpectBox(mtConfirmation, YesNo,
                   AnsiString("File: \"") + bad.c_str() + "\" exists, do you want to open it ?", mrYes)
        .ExpectBox(mtError, OK, AnsiString(bad.c_str()) + " is not a JAR archive !", mrOk)
        .ExpectBox(mtError, OK, AnsiString("Could not open archive: ") + bad.c_str(), mrOk);
    main->NewBtnClick(main->NewBtn);
    // After the failed open New goes on with the chosen name as a new, empty archive. The current
    // archive is thus bad.j with its items enabled, although it could not be read, and the recent
    // list stays empty.
    EXPECT_EQ(bad, main->CurrentArchive.str());
    EXPECT_TRUE(ArchiveItemsEnabled());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Recent().empty());
}

TEST_F(ArchivesTest, OpenFromTheDialog)
{
    const std::string name = ThreeMembers("three.j");
    script->ExpectFile(AnsiString(name.c_str()), [](const TOpenDialog& d) {
        EXPECT_EQ("", d.Title.str()); // before any New the system's own title
        EXPECT_EQ("Jar files (*.j)|*.j|All files (*.*)|*.*", d.Filter.str());
        EXPECT_EQ("j", d.DefaultExt.str());
    });
    main->OpenBtnClick(main->OpenBtn);
    EXPECT_EQ(name, main->CurrentArchive.str());
    EXPECT_EQ(3u, Rows().size());
    EXPECT_EQ(std::vector<std::string>{name}, Recent());
    // A cancelled dialog leaves the archive opened above as the current one.
    script->ExpectFile(std::nullopt);
    main->OpenBtnClick(main->OpenBtn);
    EXPECT_EQ(name, main->CurrentArchive.str());
}

TEST_F(ArchivesTest, HandlersDoNothingWhileAJobRuns)
{
    const std::string name = ThreeMembers("three.j");
    Open(name);
    main->Running = true; // no box or dialog is expected: any would fail the test
    main->NewBtn->Click();
    main->OpenBtn->Click();
    main->Close1->Click();
    main->Recent1->Click();
    main->Running = false;
    EXPECT_EQ(name, main->CurrentArchive.str());
    EXPECT_EQ(3u, Rows().size());
}

// ---- The start-up folder ----

TEST_F(ArchivesTest, StartUpFolderByChoice)
{
    fs::create_directories(work / "configured");
    const std::string here = Win(work);
    // The two results differ in form: the current folder of choice 0 comes without a backslash at
    // its end, the configured folder of choice 2 as it was stored, with one.
    main->StartUpFolder = (Win(work / "configured") + "\\").c_str();
    main->StartUpFolderMode = 0;
    EXPECT_EQ(here, main->GetStartUpFolder().str());
    main->StartUpFolderMode = 2;
    EXPECT_EQ(Win(work / "configured") + "\\", main->GetStartUpFolder().str());
    // 1 with no archive ever opened: the empty text passes the folder test.
    for (int mode : {1, -1, 7}) {
        main->StartUpFolderMode = mode;
        EXPECT_EQ("", main->GetStartUpFolder().str()) << mode;
    }
    // Choice 1 takes the folder part of the last opened archive. Only the folder has to exist, as
    // no x.j is ever made here.
    main->LastOpenArchive = (Win(work / "configured") + "\\x.j").c_str();
    main->StartUpFolderMode = 1;
    EXPECT_EQ(Win(work / "configured") + "\\", main->GetStartUpFolder().str());
}

TEST_F(ArchivesTest, MissingConfiguredStartUpFolderFallsBackToTheArchivesFolder)
{
    main->StartUpFolderMode = 2;
    // The configured folder is never created, so choice 2 can't use it. What is left is the folder
    // of the current archive, and without an archive the empty text.
    main->StartUpFolder = (Win(work / "gone") + "\\").c_str();
    EXPECT_EQ("", main->GetStartUpFolder().str());
    main->CurrentArchive = "C:\\some\\where.j";
    EXPECT_EQ("C:\\some\\", main->GetStartUpFolder().str());
}

TEST_F(ArchivesTest, StartUpFolderFollowsTheLastOpenedArchive)
{
    fs::create_directories(work / "configured");
    main->StartUpFolderMode = 2;
    main->StartUpFolder = (Win(work / "configured") + "\\").c_str();
    fs::create_directories(work / "elsewhere");
    const std::string name = MakeArchive("elsewhere/three.j", {{"a.txt", "a"}});
    script->ExpectFile(AnsiString(name.c_str()));
    // The dialog starts from the configured folder, but the successful open replaces StartUpFolder
    // with the archive's own. InitialDir already has the new folder after this one click, so it is
    // set again once the archive is open.
    main->OpenBtnClick(main->OpenBtn);
    EXPECT_EQ(Win(work / "elsewhere") + "\\", main->GetStartUpFolder().str());
    EXPECT_EQ(Win(work / "elsewhere") + "\\", main->OpenDialog1->InitialDir.str());
}

// ---- The recent list ----

TEST(ShortenPath, KeepsTwentyCharactersAndShortensLonger)
{
    // Up to 20 characters a path stays whole. A longer one becomes its first three characters,
    // "...\\" and the name after the last separator. The colon counts as a separator as well, so
    // "Z:hello:week1234567890.j" keeps "Z:h", which is cut in the middle of a word, and gets a
    // backslash it did not have.
    EXPECT_EQ("c:\\abcdefgh\\week12.j", ShortenPath("c:\\abcdefgh\\week12.j").str());  // 20
    EXPECT_EQ("c:\\...\\week12.j", ShortenPath("c:\\abcdefghi\\week12.j").str());      // 21
    EXPECT_EQ("c:\\...\\week12.j", ShortenPath("c:\\archives\\2001\\week12.j").str()); // 27
    EXPECT_EQ("Z:h...\\week1234567890.j", ShortenPath("Z:hello:week1234567890.j").str());
    EXPECT_EQ("", ShortenPath("").str());
}

TEST(ListContains, ComparesExactly)
{
    TStringList list;
    list.Add("C:\\a.j");
    list.Add("C:\\b.j");
    // Case and a blank at the end both make another name. The recent list depends on this:
    // "c:\\2.j" is entered there beside "C:\\2.j".
    EXPECT_TRUE(ListContains("C:\\b.j", &list));
    EXPECT_FALSE(ListContains("c:\\b.j", &list));
    EXPECT_FALSE(ListContains("C:\\b.j ", &list));
    TStringList empty;
    EXPECT_FALSE(ListContains("", &empty));
}

TEST_F(ArchivesTest, RecentListOrderDuplicatesAndTheFifthArchive)
{
    // Only the last path is longer than 20 characters, so it alone has a shortened caption. The
    // list itself keeps the full name, which is needed to open the archive.
    const std::vector<std::string> names = {"C:\\1.j", "C:\\2.j", "C:\\3.j", "C:\\4.j",
                                            "C:\\a very long folder name\\5.j"};
    // An empty name is dropped without a trace, and the captions remain bare numbers.
    main->Add2Recent("");
    EXPECT_TRUE(Recent().empty());
    EXPECT_EQ((std::array<std::string, 4>{"&1", "&2", "&3", "&4"}), RecentCaptions());
    for (int i = 0; i < 4; ++i)
        main->Add2Recent(names[i].c_str());
    // The newest name stands first, so the list runs 4, 3, 2, 1.
    EXPECT_EQ((std::vector<std::string>{names[3], names[2], names[1], names[0]}), Recent());
    EXPECT_EQ((std::array<std::string, 4>{"&1 C:\\4.j", "&2 C:\\3.j", "&3 C:\\2.j", "&4 C:\\1.j"}),
              RecentCaptions());
    main->Add2Recent(names[1].c_str()); // already there: nothing moves
    EXPECT_EQ((std::vector<std::string>{names[3], names[2], names[1], names[0]}), Recent());
    main->Add2Recent("c:\\2.j"); // another name: case counts
    // The list holds four names, so the new one at the top pushes out the oldest, C:\1.j. The next
    // addition pushes out C:\2.j in the same way.
    EXPECT_EQ((std::vector<std::string>{"c:\\2.j", names[3], names[2], names[1]}), Recent());
    main->Add2Recent(names[4].c_str());
    EXPECT_EQ((std::vector<std::string>{names[4], "c:\\2.j", names[3], names[2]}), Recent());
    EXPECT_EQ((std::array<std::string, 4>{"&1 C:\\...\\5.j", "&2 c:\\2.j", "&3 C:\\4.j", "&4 C:\\3.j"}),
              RecentCaptions());
}

TEST_F(ArchivesTest, RecentCaptionsFillOnlyWhatExists)
{
    main->Add2Recent("C:\\1.j");
    main->Add2Recent("C:\\2.j");
    // Items without a name keep their bare "&3" and "&4", so a caption alone does not show that an
    // item can be used.
    EXPECT_EQ((std::array<std::string, 4>{"&1 C:\\2.j", "&2 C:\\1.j", "&3", "&4"}), RecentCaptions());
}

TEST_F(ArchivesTest, OpeningFromTheRecentListKeepsItsOrder)
{
    const std::string a = ThreeMembers("a.j");
    const std::string b = ThreeMembers("b.j");
    Open(a);
    Open(b);
    EXPECT_EQ((std::vector<std::string>{b, a}), Recent());
    // Recent2 is the second entry, a.j, as b.j was opened last. Opening it does not move it to the
    // top, so the items keep their places under the user's hand.
    main->RecentClick(main->Recent2);
    EXPECT_EQ(a, main->CurrentArchive.str());
    EXPECT_EQ((std::vector<std::string>{b, a}), Recent());
    // The dialog gets the bare file name, while the folder goes separately into InitialDir.
    EXPECT_EQ("a.j", main->OpenDialog1->FileName.str());
    EXPECT_EQ(Win(work), main->OpenDialog1->InitialDir.str()); // choice 0: the current folder
    // Opened again from the dialog: already in the list, so still not reordered.
    script->ExpectFile(AnsiString(a.c_str()));
    main->OpenBtnClick(main->OpenBtn);
    EXPECT_EQ((std::vector<std::string>{b, a}), Recent());
}

TEST_F(ArchivesTest, RecentItemsNeverFilledOrForeignSendersDoNothing)
{
    const std::string a = ThreeMembers("a.j");
    Open(a);
    // With the archive closed, an empty CurrentArchive after the clicks shows that none of them
    // opened anything.
    main->CloseFile();
    main->RecentClick(main->Recent2);
    main->RecentClick(main->Recent4);
    main->RecentClick(main->OpenBtn); // not a menu item
    main->RecentClick(nullptr);
    EXPECT_TRUE(main->CurrentArchive.IsEmpty());
    // The one filled item still works after the ignored clicks.
    main->RecentClick(main->Recent1);
    EXPECT_EQ(a, main->CurrentArchive.str());
}

TEST_F(ArchivesTest, FifthOpenedArchiveDropsTheOldest)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) {
        names.push_back(ThreeMembers("archive" + std::to_string(i) + ".j"));
        Open(names.back());
    }
    // The list starts with the fifth archive, names[4], and names[0] has dropped out. Caption i
    // therefore belongs to names[4 - i].
    EXPECT_EQ((std::vector<std::string>{names[4], names[3], names[2], names[1]}), Recent());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ("&" + std::to_string(i + 1) + " " + ShortenPath(names[4 - i].c_str()).str(),
                  RecentCaptions()[i]);
    // The full path must be longer than 20 characters for this, or the caption would show it
    // whole, without the dots.
    EXPECT_NE(std::string::npos, RecentCaptions()[0].find("...\\archive5.j"));
}

} // namespace

namespace {

TEST_F(ArchivesTest, CloseAndNewGiveTheListTheFocusOnAShownWindow)
{
    main->FirstActivate = false; // the first activation is not this test's
    main->Visible = true;
    // The list can take the focus only on a shown window, so the messages of showing it are
    // handled before CanFocus is asked.
    Application->ProcessMessages();
    ASSERT_TRUE(main->ListView->CanFocus());
    // The focus is moved away before each of the two clicks, so that finding it on the list
    // afterwards is the handler's doing.
    main->SpeedBar1->SetFocus();
    ASSERT_FALSE(main->ListView->Focused());
    main->Close1Click(main->Close1);
    EXPECT_TRUE(main->ListView->Focused());
    main->SpeedBar1->SetFocus();
    ASSERT_FALSE(main->ListView->Focused());
    script->ExpectFile(AnsiString(Win(work / "fresh.j").c_str()));
    main->NewBtnClick(main->NewBtn);
    EXPECT_TRUE(main->ListView->Focused());
    main->Visible = false;
}

} // namespace
