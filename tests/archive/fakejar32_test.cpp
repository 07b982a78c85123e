// The recording stand-in for jar32 that the command tests rely on: what it records of each run
// (argv, working folder, argument and list files byte for byte) and how it answers (standard
// output and error, exit code, for every run or for one), and a run held running until the test
// lets it go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Testing.h"
#include "tests/archive/fakejar32.h"
#include "tests/archive/job_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::FakeJar32;
using kvtest::Linux;
using kvtest::ReadText;

class FakeJar32Test : public kvtest::MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        UseSystemTempFolder();
        main->Jar32Path = FakeJar32::Program().c_str();
    }
    // A job as the commands run one: the argument line in the argument file, the program, " @" and
    // the argument file's name, in this working folder (Windows form).
    bool Job(const std::string& argumentLine, const AnsiString& workingDir)
    {
        main->WriteFile(main->ArgsFile, argumentLine.c_str());
        const bool verdict = main->Execute(main->Jar32Path + " @" + main->ArgsFile, workingDir, false);
        main->Done();
        return verdict;
    }
};

TEST_F(FakeJar32Test, RecordsEachRunAndAnswersAsScripted)
{
    FakeJar32 jar(root / "jar");
    jar.Answer("every run\n", 0);
    jar.AnswerRun(2, "second\n", 3, "the error output\n");
    fs::create_directories(root / "the folder");
    const std::string list = " \"docs\\a b.txt\" \"c\\\xC3\xA9.txt\"\r\n";
    main->WriteFile(main->ListFile, list.c_str());
    const std::string first = " x -y \"C:\\an archive.j\" @" + main->ListFile.str() + " -o\"C:\\out\\\"";
    EXPECT_TRUE(Job(first, kvtest::Win(root / "the folder").c_str()));
    EXPECT_EQ("every run\n", ReadText(Linux(main->OutputFile)));

    TScriptedDialogs script; // exit code 3 offers the error output
    script.ExpectBox(mtError, {mbYes, mbNo}, "CRC error!\nDo you want to see the Jar32 output ?", mrNo);
    EXPECT_FALSE(Job(" l \"C:\\x.j\"", main->TempFolder));
    EXPECT_TRUE(script.Done()) << script.Report();
    EXPECT_EQ("second\n", ReadText(Linux(main->OutputFile)));
    EXPECT_EQ("the error output\n", ReadText(Linux(main->ErrorFile)));

    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ((std::vector<std::string>{FakeJar32::Program(), "@" + main->ArgsFile.str()}), runs[0].argv);
    EXPECT_EQ((root / "the folder").string(), runs[0].cwd);
    EXPECT_EQ(main->ArgsFile.str(), runs[0].argsName);
    EXPECT_EQ(first, runs[0].args);
    EXPECT_EQ(main->ListFile.str(), runs[0].listName);
    EXPECT_EQ(list, runs[0].list) << "byte for byte, line end and all";

    EXPECT_EQ(" l \"C:\\x.j\"", runs[1].args);
    EXPECT_FALSE(runs[1].listName.has_value());
    EXPECT_EQ(fs::canonical(Linux(main->TempFolder)).string(), runs[1].cwd);
}

TEST_F(FakeJar32Test, AHeldRunWaitsUntilReleasedWhileTheWindowGoesOn)
{
    FakeJar32 jar(root / "jar");
    jar.Answer("done\n", 0);
    jar.Hold(1);
    int roundsWhileHeld = 0;
    // On the window thread, from the job's own message loop: some rounds of it while the run
    // waits, then the release.
    recorder->OnKick = [&](const TMessage&) {
        if (jar.Held(1) && ++roundsWhileHeld == 20) {
            EXPECT_TRUE(main->IsRunning()) << "the held run has not ended";
            EXPECT_EQ(1u, jar.Runs().size()) << "recorded before it waits";
            jar.Release(1);
            return;
        }
        recorder->Kick();
    };
    recorder->Kick();
    EXPECT_TRUE(Job(" l \"C:\\x.j\"", main->TempFolder));
    EXPECT_EQ(20, roundsWhileHeld);
    EXPECT_EQ("done\n", ReadText(Linux(main->OutputFile)));
}

TEST_F(FakeJar32Test, AFileNamedButMissingHasItsNameAndNoBytes)
{
    FakeJar32 jar(root / "jar");
    main->WriteFile(main->ArgsFile, " d \"C:\\a.j\" @C:\\missing.txt");
    EXPECT_TRUE(main->Execute(main->Jar32Path + " @" + main->ArgsFile + " extra", main->TempFolder, false));
    main->Done();
    const FakeJar32::Run run = jar.Only();
    EXPECT_EQ((std::vector<std::string>{FakeJar32::Program(), "@" + main->ArgsFile.str(), "extra"}),
              run.argv);
    EXPECT_EQ("C:\\missing.txt", run.listName);
    EXPECT_FALSE(run.list.has_value());

    main->Execute(main->Jar32Path + " @C:\\gone.txt", main->TempFolder, false);
    main->Done();
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ("C:\\gone.txt", runs[1].argsName);
    EXPECT_FALSE(runs[1].args.has_value());
}

TEST_F(FakeJar32Test, InstalledUnderAnotherNameItStillRecords)
{
    FakeJar32 jar(root / "jar");
    const std::string program = FakeJar32::InstallAt(root / "my tools" / "jar32.exe");
    main->WriteFile(main->ArgsFile, " t \"C:\\a.j\"");
    EXPECT_TRUE(main->Execute(AnsiString(("\"" + program + "\" @").c_str()) + main->ArgsFile,
                              main->TempFolder, false));
    main->Done();
    const FakeJar32::Run run = jar.Only();
    ASSERT_FALSE(run.argv.empty());
    EXPECT_EQ(program, run.argv[0]);
    EXPECT_EQ(" t \"C:\\a.j\"", run.args);
}

} // namespace
