// The worker thread on its own: what it holds before its thread starts, the redirect files, the
// child it starts, and the completion message it posts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/TPZExec_unit.h"
#include "tests/archive/job_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Arg;
using kvtest::Linux;
using kvtest::OpenDescriptors;
using kvtest::ReadText;
using kvtest::WriteText;

// Runs one TPZExecute at a time and checks it from the window thread. Worker() hands it the main
// window's folder and redirect file names and the recorder window as its target, either suspended,
// so that a test can look at it before Resume(), or running at once. AwaitJobDone() then pumps
// messages until WM_JOBDONE reaches the recorder, and its parameters are compared with what
// WaitFor() returns. Descriptor counts taken before the worker is built show whether its redirect
// files were closed again.
class WorkerTest : public kvtest::MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        UseSystemTempFolder();
    }
    // The three names go in as error, input, output, an easy order to mix up since all are
    // AnsiString. The recorder's handle is read here, so the recorder must exist; the tag comes
    // back as WParam of WM_JOBDONE.
    std::unique_ptr<TPZExecute> Worker(bool suspended, const std::string& commandLine, bool showConsole,
                                       std::uintptr_t tag = 7)
    {
        return std::make_unique<TPZExecute>(suspended, AnsiString(commandLine), main->TempFolder,
                                            main->ErrorFile, main->InputFile, main->OutputFile, showConsole,
                                            recorder->Handle, tag);
    }
    // Handles messages until the recorder has the completion message.
    const TMessage& AwaitJobDone()
    {
        // There is no time limit: a worker that fails to post its message keeps the test in this
        // loop.
        while (recorder->Find(WM_JOBDONE) == nullptr)
            Application->HandleMessage();
        // The result points into recorder->Received, which may move when another message is added,
        // so read it before pumping messages again.
        return *recorder->Find(WM_JOBDONE);
    }
};

TEST_F(WorkerTest, BeforeItsThreadStartsItHoldsEverythingTheBodyReads)
{
    // Old text is put in first so that the empty file checked below proves the worker made it
    // anew, before its thread ran.
    WriteText(Linux(main->OutputFile), "an older listing");
    auto worker = Worker(true, Child() + " --exit 0", false);
    EXPECT_EQ(AnsiString(Child() + " --exit 0"), worker->CommandLine);
    EXPECT_EQ(main->TempFolder, worker->WorkingDir);
    EXPECT_FALSE(worker->ShowConsole);
    EXPECT_EQ(recorder->Handle.Get(), worker->NotifyWindow);
    EXPECT_EQ(0, worker->ReturnValue);
    // bInheritHandle matters most here: without it the child could not inherit the redirect
    // handles. A null descriptor means default security.
    for (const SECURITY_ATTRIBUTES* sa :
         {&worker->RedirectSecurity, &worker->ProcessSecurity, &worker->ThreadSecurity}) {
        EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), sa->nLength);
        EXPECT_EQ(nullptr, sa->lpSecurityDescriptor);
        EXPECT_TRUE(sa->bInheritHandle);
    }
    EXPECT_NE(INVALID_HANDLE_VALUE, worker->ErrorHandle);
    EXPECT_NE(INVALID_HANDLE_VALUE, worker->OutputHandle);
    EXPECT_NE(INVALID_HANDLE_VALUE, worker->InputHandle);
    EXPECT_EQ(sizeof(STARTUPINFOA), worker->StartupInfo.cb);
    ASSERT_NE(nullptr, worker->StartupInfo.lpTitle);
    EXPECT_STREQ("Kavrum - Jar32", worker->StartupInfo.lpTitle);
    // Windows ignores the three standard handles unless this flag is set. The comparison is exact,
    // so an additional start flag fails too.
    EXPECT_EQ(STARTF_USESTDHANDLES, worker->StartupInfo.dwFlags);
    EXPECT_EQ(worker->InputHandle, worker->StartupInfo.hStdInput);
    EXPECT_EQ(worker->OutputHandle, worker->StartupInfo.hStdOutput);
    EXPECT_EQ(worker->ErrorHandle, worker->StartupInfo.hStdError);
    EXPECT_EQ("", ReadText(Linux(main->OutputFile))) << "a redirect file is always made anew";
    EXPECT_FALSE(worker->Finished.Get());
    EXPECT_TRUE(recorder->Received.empty());
}

TEST_F(WorkerTest, AShownConsoleWorkerOpensNoRedirectFile)
{
    // The names are cleared first, so a file found afterwards can only have been made by the
    // worker.
    for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
        fs::remove(Linux(*file));
    auto worker = Worker(true, Child(), true);
    EXPECT_TRUE(worker->ShowConsole);
    EXPECT_EQ(0u, worker->StartupInfo.dwFlags);
    EXPECT_STREQ("Kavrum - Jar32", worker->StartupInfo.lpTitle);
    for (const AnsiString* file : {&main->ErrorFile, &main->OutputFile, &main->InputFile})
        EXPECT_FALSE(fs::exists(Linux(*file))) << file->c_str();
}

TEST_F(WorkerTest, AWorkerNeverStartedIsDeletedWithoutWaitingAndClosesItsFiles)
{
    // The count must be taken before the worker exists; the three added descriptors are its error,
    // output and input files.
    const std::size_t before = OpenDescriptors();
    auto worker = Worker(true, Child() + " --args " + Arg(root / "ran.txt"), false);
    EXPECT_EQ(before + 3, OpenDescriptors());
    // Nobody resumes this thread, so a destructor that waited for the body would hang here.
    worker.reset();
    EXPECT_EQ(before, OpenDescriptors());
    EXPECT_FALSE(fs::exists(root / "ran.txt"));
}

TEST_F(WorkerTest, ItRunsTheChildAndPostsItsExitCodeWithTheJobsTag)
{
    // The tag differs from the default 7, so a match shows that the caller's value travelled
    // through.
    auto worker = Worker(false, Child() + " --out hello --exit 9", false, 4242);
    const TMessage& done = AwaitJobDone();
    EXPECT_EQ(WPARAM(4242), done.WParam);
    EXPECT_EQ(LPARAM(9), done.LParam);
    EXPECT_EQ(9, worker->WaitFor());
    EXPECT_TRUE(worker->StartFailure.IsEmpty());
    EXPECT_EQ("hello", ReadText(Linux(main->OutputFile)));
}

TEST_F(WorkerTest, CreatedSuspendedItWaitsForResume)
{
    auto worker = Worker(true, Child() + " --exit 3", false);
    Application->ProcessMessages();
    EXPECT_EQ(nullptr, recorder->Find(WM_JOBDONE));
    worker->Resume();
    EXPECT_EQ(LPARAM(3), AwaitJobDone().LParam);
}

TEST_F(WorkerTest, ARedirectFileThatCannotBeMadeIsReportedBeforeTheThreadStarts)
{
    // The folder does not exist, so the output file fails while the error and input files can
    // still be made.
    main->OutputFile = "C:\\no such folder\\Ouput_.txt";
    const std::size_t before = OpenDescriptors();
    auto worker = Worker(true, Child() + " --args " + Arg(root / "ran.txt"), false);
    EXPECT_EQ(RedirectErrorCode, worker->ReturnValue);
    EXPECT_EQ(INVALID_HANDLE_VALUE, worker->OutputHandle);
    // The constructor does not throw; the failure waits in ReturnValue, and the body must still
    // run to post it.
    worker->Resume();
    const TMessage& done = AwaitJobDone();
    EXPECT_EQ(LPARAM(RedirectErrorCode), done.LParam);
    EXPECT_EQ(RedirectErrorCode, worker->WaitFor());
    EXPECT_EQ(before, OpenDescriptors()) << "the two files that were made are closed";
    EXPECT_FALSE(fs::exists(root / "ran.txt"));
}

TEST_F(WorkerTest, AChildThatCannotStartStillEndsTheWait)
{
    const std::size_t before = OpenDescriptors();
    auto worker = Worker(false, "\"C:\\jar\\no such jar32.exe\" @args", false);
    const TMessage& done = AwaitJobDone();
    EXPECT_EQ(LPARAM(-1), done.LParam);
    EXPECT_EQ(-1, worker->WaitFor());
    EXPECT_EQ(AnsiString("the program was not found"), worker->StartFailure);
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(WorkerTest, AWorkerWhoseThreadCannotBeMadeClosesItsFilesAndRunsNothing)
{
    const std::size_t before = OpenDescriptors();
    TThread::FailStartsForTesting(1);
    EXPECT_THROW(Worker(false, Child() + " --args " + Arg(root / "ran.txt"), false), EThread);
    EXPECT_EQ(before, OpenDescriptors()) << "the three redirect files it had made are closed";
    Application->ProcessMessages();
    EXPECT_EQ(nullptr, recorder->Find(WM_JOBDONE));
    EXPECT_FALSE(fs::exists(root / "ran.txt"));
}

TEST_F(WorkerTest, AWindowThatIsGoneGetsNoMessageAndTheWorkerStillEnds)
{
    auto worker = Worker(true, Child() + " --exit 5", false);
    // The window goes before Resume(), so the handle the worker holds is already dead when the
    // child ends with 5.
    delete recorder;
    recorder = nullptr;
    worker->Resume();
    EXPECT_EQ(5, worker->WaitFor());
    Application->ProcessMessages();
    recorder = new kvtest::TRecorder(Application); // for TearDown
}

TEST_F(WorkerTest, DeletingAStartedWorkerWaitsForItsThread)
{
    auto worker = Worker(false, Child() + " --args " + Arg(root / "ran.txt") + " --exit 0", false);
    worker.reset(); // waits for the child and the body
    EXPECT_TRUE(fs::exists(root / "ran.txt"));
    // WM_JOBDONE was posted, not sent, so it still lies in the queue until messages are handled
    // here.
    Application->ProcessMessages();
    ASSERT_NE(nullptr, recorder->Find(WM_JOBDONE)) << "the message was posted before the body ended";
}

} // namespace
