// The first activation of the shown main window, through real window activation: the job files
// swept (an earlier run's and the six just named), the add dialog's options reset, no archive current, drops
// enabled, the archive named on the command line opened and listed, the list focused; and activating again
// repeats nothing. The recording fakejar32 stands behind "c:\jar\jar32.exe".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/AddDialog1_unit.h"
#include "mainwin/Main_unit.h"
#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "platform/win32/processenv.h"
#include "tests/archive/fakejar32.h"
#include "tests/dialogs/config_fixture.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::FakeJar32;
using kvtest::ReadText;
using kvtest::WriteText;

std::string Win(const fs::path& p)
{
    return win32::ToWindowsPath(p.string());
}

const std::string Listing = "JAR32 test\n***\n***\nAnalyzing\n\nRoot directory\nh\n-\n"
                            "         5  a---   2001-05-17 13:45:10  one.txt\n\n"
                            "Total files: 1\nTotal bytes: 5\nRatio (packed/full) = 80%\n";

class FirstActivateTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        // Not a first run: the settings are there, naming the archiver where it is by default.
        configtest::PlantFirstUseConfiguration();
        jar = std::make_unique<FakeJar32>(root / "jar");
        jar->Answer(Listing);
        const fs::path link = DriveC() / "jar" / "jar32.exe";
        fs::remove(link);
        fs::create_symlink(fs::path(win32::ProgramDir()) / "fakejar32", link);
        Arguments({}); // the test program's own arguments are no archive
        script = std::make_unique<TScriptedDialogs>();
        Configuration = new TConfiguration(Application);
        main = new TMain(Application);
        Main = main;
        main->DoCreate();
        AddDialog1 = new TAddDialog1(Application);
        temp = DriveC() / "windows" / "temp";
    }
    void TearDown() override
    {
        EXPECT_TRUE(script->Done()) << script->Report();
        main->Visible = false;
        delete main;
        Main = nullptr;
        delete Configuration;
        Configuration = nullptr;
        delete AddDialog1;
        AddDialog1 = nullptr;
        script.reset();
        jar.reset();
        Arguments({});
        PrefixTest::TearDown();
    }

    // The program's command-line arguments, in Linux form as a shell gives them.
    static void Arguments(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        win32::SetArgumentsForTesting(static_cast<int>(argv.size()), argv.data());
    }
    // Shows the window, which the window system activates.
    void Show()
    {
        main->Visible = true;
        Application->ProcessMessages();
    }
    // The names in the temporary folder that begin with "kvr", sorted.
    std::vector<std::string> JobFilesLeft() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp))
            if (entry.path().filename().string().rfind("kvr", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> JobFileNames() const
    {
        return {main->BatchFile.str(), main->ListFile.str(),   main->ArgsFile.str(),
                main->ErrorFile.str(), main->OutputFile.str(), main->InputFile.str()};
    }
    std::string Title() const { return main->Caption.Get().str(); }

    std::unique_ptr<FakeJar32> jar;
    std::unique_ptr<TScriptedDialogs> script;
    TMain* main = nullptr;
    fs::path temp;
};

TEST_F(FirstActivateTest, StartsWithNoArchiveAndNoJobFileLeft)
{
    // An earlier run's job files, and a file of someone else's.
    WriteText(temp / "kvr1A2B.TMP", "an old listing");
    WriteText(temp / "kvr1A2B.TMP.bat", "an old batch line");
    WriteText(temp / "notes.txt", "not ours");
    // The add dialog's four boxes left elsewhere, and a text typed into one.
    AddDialog1->Action->ItemIndex = 2;
    AddDialog1->Compression->Text = "typed";
    AddDialog1->ArchivebitsBox->ItemIndex = 1;
    AddDialog1->Spandisksize->ItemIndex = 4;
    AddDialog1->AddBtn->Caption = "Move";
    ASSERT_TRUE(main->FirstActivate);
    Show();
    EXPECT_FALSE(main->FirstActivate);
    // They are back on their first choices (the disk size on its second); the button keeps its
    // caption.
    EXPECT_EQ(0, AddDialog1->Action->ItemIndex.Get());
    EXPECT_EQ(AnsiString("Best"), AddDialog1->Compression->Text.Get());
    EXPECT_EQ(0, AddDialog1->ArchivebitsBox->ItemIndex.Get());
    EXPECT_EQ(AnsiString("1440 kb"), AddDialog1->Spandisksize->Text.Get());
    EXPECT_EQ(AnsiString("Move"), AddDialog1->AddBtn->Caption.Get());
    // The six names are chosen in the temporary folder, and the empty files that choosing them
    // made are swept again, with the earlier run's.
    for (const std::string& name : JobFileNames())
        EXPECT_EQ(0u, name.rfind(main->SystemTempPath.str(), 0)) << name;
    EXPECT_EQ(std::vector<std::string>{}, JobFilesLeft());
    EXPECT_EQ("not ours", ReadText(temp / "notes.txt"));
    EXPECT_EQ(AnsiString(), main->CurrentArchive);
    EXPECT_EQ("Kavrum 1.23 - ", Title());
    EXPECT_FALSE(main->AddBtn->Enabled);
    EXPECT_TRUE(main->FileDrag1->EnableDrop);
    EXPECT_TRUE(main->ListView->Focused());
    EXPECT_TRUE(jar->Runs().empty()) << "no archive named, none listed";
}

TEST_F(FirstActivateTest, OpensAndListsTheArchiveNamedOnTheCommandLine)
{
    const fs::path archive = root / "my archives" / "two words.j";
    fs::create_directories(archive.parent_path());
    WriteText(archive, "whatever: the stand-in reads no archive");
    Arguments({archive.string()});
    Show();
    EXPECT_EQ(AnsiString(Win(archive).c_str()), main->CurrentArchive);
    EXPECT_EQ("Kavrum 1.23 - " + Win(archive), Title());
    const FakeJar32::Run run = jar->Only();
    EXPECT_EQ(" l \"" + Win(archive) + "\"", run.args.value_or("<no argument file>"));
    ASSERT_EQ(1, main->ListView->Items->Count);
    EXPECT_EQ(AnsiString("one.txt"), (*main->ListView->Items)[0]->Caption.Get());
    ASSERT_EQ(1, main->RecentList->Count);
    EXPECT_EQ(AnsiString(Win(archive).c_str()), AnsiString(main->RecentList->Strings[0]));
    EXPECT_TRUE(main->AddBtn->Enabled);
    EXPECT_TRUE(main->ListView->Focused());
}

TEST_F(FirstActivateTest, TheArchiveIsTakenFromTheArgumentsQuotedUnquotedOrNone)
{
    const fs::path folder = root / "my archives";
    fs::create_directories(folder);
    const fs::path blanks = folder / "two words.j";
    const fs::path quote = folder / "say \"cheese\".j";
    WriteText(blanks, "x");
    WriteText(quote, "x");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<fs::path> opened;
    };
    const Case cases[] = {
        // The shell took the quotes: one argument, blanks and all.
        {"quoted", {blanks.string()}, blanks},
        // Typed without quotes: the shell split the name at its blanks.
        {"unquoted with blanks", {(folder / "two").string(), "words.j"}, blanks},
        // A quote of a Linux name is part of the name.
        {"a quote in the name", {quote.string()}, quote},
        {"an empty argument", {""}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start for each.
        main->Visible = false;
        delete main;
        main = new TMain(Application);
        Main = main;
        main->DoCreate();
        const std::size_t runs = jar->Runs().size();
        Arguments(c.args);
        Show();
        EXPECT_TRUE(script->Seen().empty()) << "no question, no message";
        if (c.opened) {
            EXPECT_EQ(Win(*c.opened), main->CurrentArchive.str());
            ASSERT_EQ(runs + 1, jar->Runs().size());
            EXPECT_EQ(" l \"" + Win(*c.opened) + "\"", jar->Runs().back().args.value_or(""));
        } else {
            EXPECT_EQ(AnsiString(), main->CurrentArchive);
            EXPECT_EQ(runs, jar->Runs().size());
        }
    }
}

TEST_F(FirstActivateTest, ACommandLineNameThatIsNotThereIsOfferedAsANewArchive)
{
    const fs::path missing = root / "not there.j";
    Arguments({missing.string()});
    script->ExpectBox(mtConfirmation, {mbYes, mbNo},
                      "File: \"" + AnsiString(Win(missing).c_str()) +
                          "\" doesn't exists!\nDo you want to make a new archive with this name ?",
                      mrNo);
    Show();
    EXPECT_EQ(AnsiString(), main->CurrentArchive);
    EXPECT_TRUE(jar->Runs().empty());
    EXPECT_TRUE(main->ListView->Focused());
}

TEST_F(FirstActivateTest, ActivatingAgainRepeatsNothing)
{
    const fs::path archive = root / "a.j";
    WriteText(archive, "x");
    Arguments({archive.string()});
    int activations = 0; // counted on the way to the window's own handler
    main->OnActivate = [this, &activations](TObject* sender) {
        ++activations;
        main->FormActivate(sender);
    };
    Show();
    ASSERT_EQ(1, activations);
    ASSERT_EQ(1u, jar->Runs().size());
    const std::vector<std::string> names = JobFileNames();
    // What a repeated activation would undo: another archive current, a job file of a job under way.
    main->SetCurrentFile("C:\\other.j");
    WriteText(temp / "kvrBEEF.TMP", "a job's output");

    // Another window takes the activation and gives it back, as a dialog over the window does.
    TForm other(Application);
    other.Visible = true;
    Application->ProcessMessages();
    other.Visible = false;
    main->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(2, activations) << "the window was activated again";

    EXPECT_EQ(1u, jar->Runs().size()) << "the command-line archive is not opened again";
    EXPECT_EQ(AnsiString("C:\\other.j"), main->CurrentArchive);
    EXPECT_EQ(names, JobFileNames()) << "the names are not chosen again";
    EXPECT_EQ("a job's output", ReadText(temp / "kvrBEEF.TMP")) << "nothing is swept again";
}

} // namespace
