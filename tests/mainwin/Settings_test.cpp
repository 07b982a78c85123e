// The main window's settings: the default folders of the extract and add dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mainwin/Main_unit.h"
#include "tests/mainwin/main_fixture.h"

namespace {

namespace fs = std::filesystem;
using listingtest::MainWindowTest;
using listingtest::Win;

class DefaultFolderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fs::create_directories(work / "archives");
        fs::create_directories(work / "last");
        fs::create_directories(work / "configured");
        fs::create_directories(work / "current");
        kvtest::WriteText(work / "a file", "x");
        fs::current_path(work / "current");
    }
    std::string Current() const { return Win(work / "current"); }
    std::string Archives() const { return Win(work / "archives") + "\\"; }
};

// One row of the table: the choice, whether the archive's, the last and the configured folder
// exist, and which folder the dialog starts in.
struct FolderCase {
    int choice;
    bool archiveExists, lastExists, configuredExists;
    enum { Archive, Last, Configured, Current } expected;
};

TEST_F(DefaultFolderTest, EachChoicePicksItsFolderAndAMissingOneGivesTheCurrentFolder)
{
    const FolderCase cases[] = {
        {0, true, true, true, FolderCase::Archive},    {0, false, true, true, FolderCase::Current},
        {1, true, true, true, FolderCase::Last},       {1, true, false, true, FolderCase::Current},
        {2, true, true, true, FolderCase::Configured}, {2, true, true, false, FolderCase::Current},
        {-1, true, true, true, FolderCase::Archive},   {-1, false, true, true, FolderCase::Current},
        {3, true, true, true, FolderCase::Archive},    {7, false, true, true, FolderCase::Current},
    };
    for (const FolderCase& c : cases) {
        const std::string archive = Win(work / (c.archiveExists ? "archives" : "gone")) + "\\a.j";
        const std::string last = Win(work / (c.lastExists ? "last" : "no last"));
        const std::string configured = Win(work / (c.configuredExists ? "configured" : "no configured"));
        main->CurrentArchive = archive;
        main->LastExtractFolder = last;
        main->LastAddFolder = last;
        main->ExtractFolder = configured;
        main->AddFolder = configured;
        main->ExtractFolderMode = c.choice;
        main->AddFolderMode = c.choice;
        const std::string expected[] = {Archives(), last, configured, Current()};
        SCOPED_TRACE("choice " + std::to_string(c.choice) + " archive " + archive);
        EXPECT_EQ(expected[c.expected], main->GetExtractFolder().str());
        EXPECT_EQ(expected[c.expected], main->GetAddFolder().str());
    }
}

TEST_F(DefaultFolderTest, TheTwoChoicesAndFoldersAreApartAndAFileIsNoFolder)
{
    main->ExtractFolderMode = 2;
    main->ExtractFolder = Win(work / "configured");
    main->AddFolderMode = 1;
    main->LastAddFolder = Win(work / "a file");
    EXPECT_EQ(Win(work / "configured"), main->GetExtractFolder().str());
    EXPECT_EQ(Current(), main->GetAddFolder().str());
}

TEST_F(DefaultFolderTest, NoArchiveGivesTheEmptyFolderPartWhichNamesTheCurrentFolder)
{
    main->CurrentArchive = "";
    EXPECT_EQ("", main->GetExtractFolder().str());
    EXPECT_EQ("", main->GetAddFolder().str());
}

TEST_F(DefaultFolderTest, ADriveRootKeepsItsBackslashAndStoredFoldersComeBackAsWritten)
{
    main->ExtractFolderMode = 1;
    main->LastExtractFolder = "c:\\";
    EXPECT_EQ("c:\\", main->GetExtractFolder().str());
    main->AddFolderMode = 2;
    main->AddFolder = Win(work / "configured") + "\\";
    EXPECT_EQ(Win(work / "configured") + "\\", main->GetAddFolder().str());
    fs::current_path(listingtest::Linux("c:\\"));
    main->AddFolder = Win(work / "none");
    EXPECT_EQ("C:\\", main->GetAddFolder().str());
}

} // namespace
