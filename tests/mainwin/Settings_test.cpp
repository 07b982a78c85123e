// The main window's settings: reading and saving them through the configuration form and the
// registry, the two Options commands, the first activation and closing, and the default folders of
// the extract and add dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/AddDialog1_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/processenv.h"
#include "tests/dialogs/config_fixture.h"
#include "tests/mainwin/main_fixture.h"

namespace {

namespace fs = std::filesystem;
using listingtest::Linux;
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

using configtest::Dword;
using configtest::Plant;
using configtest::Setting;
using configtest::Str;

class SettingsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config = new TConfiguration(Application);
        Configuration = config;
        AddDialog1 = new TAddDialog1(Application); // the first activation resets its options
        config->CheckBox4->Checked = false;        // the association has tests of its own
        win32::SetArgumentsForTesting(0, nullptr); // no archive named on the command line
    }
    void TearDown() override
    {
        win32::hive::SetFaultInjector(nullptr);
        delete config;
        Configuration = nullptr;
        delete AddDialog1;
        AddDialog1 = nullptr;
        MainWindowTest::TearDown();
    }
    void ExpectPlain(const char* text) { script->ExpectBox(mtCustom, TMsgDlgButtons{mbOK}, text, mrOk); }
    // The configuration the form saves at first use, but with the association off.
    void Configured()
    {
        configtest::PlantConfiguration(0, 0, 0, 0);
        Plant("Associate", Dword(0));
    }
    std::vector<std::string> JobFiles() const
    {
        return {main->BatchFile.str(), main->ListFile.str(),   main->ArgsFile.str(),
                main->ErrorFile.str(), main->OutputFile.str(), main->InputFile.str()};
    }

    TConfiguration* config = nullptr;
};

TEST_F(SettingsTest, WithoutTheKeyTheLastFoldersAreTheRootAndTheConfigurationItsStart)
{
    main->RecentList->Add("Z:\\kept.j");
    main->LastOpenArchive = "Z:\\old.j";
    main->ReadAllSettings();
    EXPECT_EQ("c:\\", main->LastExtractFolder.str());
    EXPECT_EQ("c:\\", main->LastAddFolder.str());
    EXPECT_EQ("", main->LastOpenArchive.str());
    EXPECT_EQ(std::vector<std::string>{"Z:\\kept.j"}, Recent()) << "the recent list is left as it was";
    EXPECT_EQ(0, main->TempFolderMode);
    EXPECT_EQ(main->SystemTempPath.str(), main->TempFolder.str());
    EXPECT_EQ("c:\\jar\\jar32.exe", main->Jar32Path.str());
    EXPECT_TRUE(main->ShowConsole);
}

TEST_F(SettingsTest, TheConfigurationIsTakenIntoTheMainWindowsFields)
{
    configtest::PlantConfiguration(2, 1, 2, 0);
    Plant("Jar32.exe", Str("c:\\tools\\jar32.exe"));
    main->ReadAllSettings();
    EXPECT_EQ(2, main->StartUpFolderMode);
    EXPECT_EQ("c:\\start", main->StartUpFolder.str());
    EXPECT_EQ(1, main->ExtractFolderMode);
    EXPECT_EQ("c:\\extract", main->ExtractFolder.str());
    EXPECT_EQ(2, main->AddFolderMode);
    EXPECT_EQ("c:\\add", main->AddFolder.str());
    EXPECT_EQ("c:\\windows\\temp", main->ConfiguredTempFolder.str());
    EXPECT_EQ("c:\\tools\\jar32.exe", main->Jar32Path.str());
    EXPECT_TRUE(main->UseInternalCheck);
    EXPECT_TRUE(main->RunDirect);
    EXPECT_FALSE(main->ShowConsole);
}

TEST_F(SettingsTest, AConfiguredTemporaryFolderGetsItsBackslashAndAnEmptyOneIsTheSystemsFolder)
{
    fs::create_directories(DriveC() / "my temp");
    Configured();
    Plant("Temp Folder", Dword(1));
    Plant("Temp Directory", Str("c:\\my temp"));
    main->ReadAllSettings();
    EXPECT_EQ("c:\\my temp\\", main->TempFolder.str());
    EXPECT_EQ("c:\\my temp", main->ConfiguredTempFolder.str()) << "handed over as typed";
    for (const std::string& name : JobFiles())
        EXPECT_EQ(0u, name.find("c:\\my temp\\")) << name << ": inside the folder, not beside it";
    EXPECT_TRUE(fs::exists(DriveC() / "my temp" / fs::path(Linux(main->ListFile.str())).filename()));
    config->SaveSettings();
    EXPECT_EQ(Str("c:\\my temp"), *Setting("Temp Directory")) << "the form stores the text as typed";

    Plant("Temp Folder", Dword(static_cast<DWORD>(-1)));
    Plant("Temp Directory", Str("c:\\my temp\\"));
    main->ReadAllSettings();
    EXPECT_EQ(-1, main->TempFolderMode);
    EXPECT_EQ("c:\\my temp\\", main->TempFolder.str())
        << "-1 uses the configured folder; no second backslash";

    Plant("Temp Folder", Dword(1));
    Plant("Temp Directory", Str(""));
    main->ReadAllSettings();
    EXPECT_EQ(main->SystemTempPath.str(), main->TempFolder.str()) << "never \\ nor the current folder";
}

TEST_F(SettingsTest, LinuxPathsTypedIntoTheConfigurationAreTakenInTheirWindowsForm)
{
    const fs::path temp = root / "linux temp";
    const fs::path extract = root / "linux extract";
    fs::create_directories(temp);
    fs::create_directories(extract);
    Configured();
    Plant("Start-up Folder", Dword(2));
    Plant("Start-up Directory", Str("~/start"));
    Plant("Extract Folder", Dword(2));
    Plant("Extract Directory", Str(extract.string()));
    Plant("Add Directory", Str("\"/srv/add files\""));
    Plant("Temp Folder", Dword(1));
    Plant("Temp Directory", Str(temp.string()));
    Plant("Jar32.exe", Str("/usr/local/bin/jar32"));
    main->ReadAllSettings();
    EXPECT_EQ(Win(root / "home") + "\\start", main->StartUpFolder.str());
    EXPECT_EQ(Win(extract), main->ExtractFolder.str());
    EXPECT_EQ("Z:\\srv\\add files", main->AddFolder.str());
    EXPECT_EQ("Z:\\usr\\local\\bin\\jar32", main->Jar32Path.str());
    EXPECT_EQ(Win(temp) + "\\", main->TempFolder.str());
    EXPECT_TRUE(fs::exists(temp / fs::path(Linux(main->ListFile.str())).filename()))
        << main->ListFile.str() << ": the job files are inside the typed folder";
    EXPECT_EQ(Win(extract), main->GetExtractFolder().str()) << "the configured folder exists";
    config->SaveSettings();
    EXPECT_EQ(Str(temp.string()), *Setting("Temp Directory")) << "the form stores the text as typed";
    EXPECT_EQ(Str("/usr/local/bin/jar32"), *Setting("Jar32.exe"));
}

TEST_F(SettingsTest, TheOwnValuesAreReadWithTheirDefaults)
{
    Configured();
    Plant("Last ExtractFolder", Str(""));
    Plant("Last Add Folder", Dword(3));
    Plant("Last Open Archive", Str(""));
    main->ReadAllSettings();
    EXPECT_EQ("c:\\", main->LastExtractFolder.str()) << "empty";
    EXPECT_EQ("c:\\", main->LastAddFolder.str()) << "unreadable";
    EXPECT_EQ("", main->LastOpenArchive.str());

    Plant("Last ExtractFolder", Str("Z:\\ex"));
    Plant("Last Add Folder", Str("Z:\\add"));
    Plant("Last Open Archive", Str("Z:\\a.j"));
    main->LastExtractFolder = "Z:\\since";
    main->ReadAllSettings();
    EXPECT_EQ("Z:\\ex", main->LastExtractFolder.str()) << "every reading puts the stored one back";
    EXPECT_EQ("Z:\\add", main->LastAddFolder.str());
    EXPECT_EQ("Z:\\a.j", main->LastOpenArchive.str());
}

TEST_F(SettingsTest, OnlyRecent4AndRecent1StoredComeBackWithRecent1First)
{
    Configured();
    Plant("Recent4", Str("Z:\\four.j"));
    Plant("Recent1", Str("Z:\\one.j"));
    main->ReadAllSettings();
    EXPECT_EQ((std::vector<std::string>{"Z:\\one.j", "Z:\\four.j"}), Recent());
    EXPECT_EQ("&1 Z:\\one.j", RecentCaptions()[0]);
}

TEST_F(SettingsTest, ARecentNameWithAQuoteOrAControlCharacterReadsAsUnreadable)
{
    Configured();
    Plant("Recent1", Str("Z:\\a\" -x \"b.j"));
    Plant("Recent2", Str("Z:\\line\nbreak.j"));
    Plant("Recent3", Dword(5));
    Plant("Recent4", Str("Z:\\good.j"));
    main->ReadAllSettings();
    EXPECT_EQ(std::vector<std::string>{"Z:\\good.j"}, Recent());
}

TEST_F(SettingsTest, TwoRecentArchivesSavedLeaveTheStoredThirdAndFourth)
{
    Configured();
    for (const char* name : {"Recent1", "Recent2", "Recent3", "Recent4"})
        Plant(name, Str(std::string("Z:\\old ") + name + ".j"));
    main->RecentList->Add("Z:\\new1.j");
    main->RecentList->Add("Z:\\new2.j");
    main->LastExtractFolder = "";
    main->LastAddFolder = "Z:\\add";
    main->LastOpenArchive = "Z:\\new1.j";
    main->SaveSettings();
    EXPECT_EQ(Str("Z:\\new1.j"), *Setting("Recent1"));
    EXPECT_EQ(Str("Z:\\new2.j"), *Setting("Recent2"));
    EXPECT_EQ(Str("Z:\\old Recent3.j"), *Setting("Recent3"));
    EXPECT_EQ(Str("Z:\\old Recent4.j"), *Setting("Recent4"));
    EXPECT_EQ(Str(""), *Setting("Last ExtractFolder")) << "empty texts are written too";
    EXPECT_EQ(Str("Z:\\add"), *Setting("Last Add Folder"));
    EXPECT_EQ(Str("Z:\\new1.j"), *Setting("Last Open Archive"));

    main->RecentList->Clear();
    main->ReadAllSettings();
    EXPECT_EQ(
        (std::vector<std::string>{"Z:\\new1.j", "Z:\\new2.j", "Z:\\old Recent3.j", "Z:\\old Recent4.j"}),
        Recent());
}

TEST_F(SettingsTest, SavingWithoutAKeyToWriteToIsReportedAndWritesNothing)
{
    configtest::FailAfter writes(win32::hive::Access::Write, 0);
    script->ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Error writing to registry", mrOk);
    main->LastAddFolder = "Z:\\add";
    main->SaveSettings();
    EXPECT_FALSE(configtest::KeyExists(configtest::kSettings));
}

TEST_F(SettingsTest, ASingleFailedWriteIsSilentAndTheNextIsTried)
{
    Configured();
    main->LastExtractFolder = "Z:\\ex";
    main->LastAddFolder = "Z:\\add";
    main->LastOpenArchive = "Z:\\a.j";
    int writes = 0;
    win32::hive::SetFaultInjector([&](win32::hive::Access access, const std::string&) {
        return access == win32::hive::Access::Write && ++writes == 1;
    });
    main->SaveSettings();
    EXPECT_FALSE(Setting("Last ExtractFolder").has_value());
    EXPECT_EQ(Str("Z:\\add"), *Setting("Last Add Folder"));
    EXPECT_EQ(Str("Z:\\a.j"), *Setting("Last Open Archive"));
}

TEST_F(SettingsTest, SaveSettingsNowSavesBothAndConfigurationCancelledStillReReads)
{
    Configured();
    main->ReadAllSettings();
    main->LastExtractFolder = "Z:\\since";
    config->RadioGroup2->ItemIndex = 2;
    main->SaveSettingsnow1->Click();
    EXPECT_EQ(Str("Z:\\since"), *Setting("Last ExtractFolder"));
    EXPECT_EQ(Dword(2), *Setting("Extract Folder")) << "the form's values are saved alongside";

    Plant("Last ExtractFolder", Str("Z:\\stored"));
    script->ExpectModal("Folder Locations", [&](TCustomForm&) { config->Button2->Click(); });
    main->Configure1->Click();
    EXPECT_EQ("Z:\\stored", main->LastExtractFolder.str());
    EXPECT_EQ(2, main->ExtractFolderMode);
}

TEST_F(SettingsTest, DuringAJobTheTwoCommandsDoNothing)
{
    Configured();
    main->Running = true;
    main->LastExtractFolder = "Z:\\since";
    main->SaveSettingsnow1->Click();
    main->Configure1->Click(); // no form is expected
    main->Running = false;
    EXPECT_FALSE(Setting("Last ExtractFolder").has_value());
    EXPECT_EQ("Z:\\since", main->LastExtractFolder.str());
}

TEST_F(SettingsTest, TheFirstActivationWithoutTheKeyAsksSavesAndReads)
{
    main->FirstActivate = true;
    script->ExpectBox(
        mtInformation, TMsgDlgButtons{mbOK},
        "First time use of Kavrum or information registry was deleted!\n Please set configuration.", mrOk);
    script->ExpectModal("Folder Locations", [&](TCustomForm&) { config->Button2->Click(); });
    main->FormActivate(main);
    EXPECT_EQ(Dword(0), *Setting("Start-up Folder")) << "saved although cancelled";
    EXPECT_EQ(Str("c:\\jar\\jar32.exe"), *Setting("Jar32.exe"));
    EXPECT_EQ("c:\\", main->LastExtractFolder.str());
    EXPECT_EQ("c:\\", main->LastAddFolder.str());
    EXPECT_EQ("", main->LastOpenArchive.str());
    EXPECT_EQ("c:\\jar\\jar32.exe", main->Jar32Path.str());
    EXPECT_FALSE(ArchiveItemsEnabled());

    main->FormActivate(main); // nothing again
}

TEST_F(SettingsTest, TheFirstActivationWithTheKeyTakesTheStoredSettings)
{
    Configured();
    Plant("Jar32 Exit", Dword(1));
    Plant("Recent1", Str("Z:\\one.j"));
    main->FirstActivate = true;
    main->FormActivate(main);
    EXPECT_TRUE(main->RunDirect);
    EXPECT_EQ(std::vector<std::string>{"Z:\\one.j"}, Recent());
}

TEST_F(SettingsTest, ClosingSavesOnlyWhileSaveSettingsOnExitIsTicked)
{
    Configured();
    main->ReadAllSettings();
    main->LastAddFolder = "Z:\\on exit";
    main->SaveSettingsOnExit1->Click();
    EXPECT_FALSE(main->SaveSettingsOnExit1->Checked.Get()) << "choosing it unticks it";
    TCloseAction action = caHide;
    main->FormClose(main, action);
    EXPECT_FALSE(Setting("Last Add Folder").has_value()) << "nothing written";
    for (const std::string& name : JobFiles())
        EXPECT_FALSE(fs::exists(Linux(name))) << name << ": the job files are swept all the same";

    main->SaveSettingsOnExit1->Click();
    main->MakeTempFiles();
    main->FormClose(main, action);
    EXPECT_EQ(Str("Z:\\on exit"), *Setting("Last Add Folder"));
    EXPECT_EQ(caHide, action);
}

} // namespace
