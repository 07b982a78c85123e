// The jar32 program as the front end runs it: "C:\jar\jar32.exe @ARGSFILE" started with
// CreateProcessA, hidden, its input an empty file and its output and errors in files, the job files
// in the temporary folder. Exit codes, messages, questions at the end of input, the password.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "jar32/exitcodes.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/tty.h"
#include "platform/win32/windows.h"
#include "tests/platform/win32/child_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Quote;
using kvtest::ReadText;
using kvtest::Win;
using kvtest::WriteText;

// What one finished run leaves behind. The exit code says something only when started is true, so
// tests that could fail to launch assert started first; out and err hold the whole text of the two
// redirect files.
struct Job {
    bool started = false;
    DWORD code = 0;
    std::string out;
    std::string err;
};

class CliTest : public kvtest::ChildTest {
protected:
    void SetUp() override
    {
        // The base class is set up first, before its DriveC() and root are used for the folders
        // below.
        ChildTest::SetUp();
        temp = DriveC() / "windows" / "temp";
        data = root / "data";
        fs::create_directories(temp);
        fs::create_directories(data);
    }

    // The command line the front end starts: the archiver's path, " @" and the argument file.
    static std::string Jar32() { return "C:\\jar\\jar32.exe"; }

    // Starts a command line hidden, with the three redirect files, and waits for it.
    Job Start(const std::string& commandLine, const fs::path& folder)
    {
        // Nothing in this class writes text to kvrIN.TMP, so a question asked by the child meets
        // the end of input at once instead of waiting for a key.
        HANDLE in = OpenRedirect(temp / "kvrIN.TMP");
        HANDLE out = OpenRedirect(temp / "kvrOUT.TMP");
        HANDLE err = OpenRedirect(temp / "kvrERR.TMP");
        STARTUPINFOA si = Redirected(in, out, err);
        // Kept in a named string because the pointer from c_str() must stay valid until Run
        // returns.
        const std::string dir = Win(folder);
        const kvtest::RunResult r =
            Run(commandLine, DETACHED_PROCESS | HIGH_PRIORITY_CLASS, dir.c_str(), &si);
        // Our handles are closed once the run is over and before the files are opened again by
        // name for reading.
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
        Job job;
        job.started = r.started;
        job.code = r.exitCode;
        // Read only after the child has ended, so the text is complete. The names are the same for
        // each run, so the result is copied into the Job before another run can replace it.
        job.out = ReadText(temp / "kvrOUT.TMP");
        job.err = ReadText(temp / "kvrERR.TMP");
        return job;
    }

    // One job: the argument line (and the list file's text, when given) written as the front end
    // writes them, without a line end; "@LIST" in the line stands for the list file's name.
    Job RunJob(std::string line, const std::string* list = nullptr)
    {
        // The name is fixed and the file stays after the job. A later line with "@LIST" but no
        // list text would therefore pick up the list of an earlier job in the same test.
        const fs::path listFile = temp / "kvr2.TMP";
        const std::string marker = "@LIST";
        // Only the first marker is replaced, and the "@" is put back in front of the path: " @LIST
        // -y" becomes " @", the path of kvr2.TMP, then " -y". A line without the marker goes
        // through unchanged.
        if (const auto at = line.find(marker); at != std::string::npos) {
            line.replace(at, marker.size(), "@" + Win(listFile));
        }
        // Null and empty differ: null writes no file, while an empty string writes a list file of
        // no bytes, which is a case of its own in ListFileErrorsExitSeven.
        if (list != nullptr) {
            WriteText(listFile, *list);
        }
        const fs::path argsFile = temp / "kvr1.TMP";
        WriteText(argsFile, line);
        return Start(Jar32() + " @" + Win(argsFile), temp);
    }
    // Passing the address picks the overload above, since a pointer does not convert to a string
    // reference. The list outlives the call, so the pointer stays good.
    Job RunJob(const std::string& line, const std::string& list) { return RunJob(line, &list); }

    // An archive holding the given files of the data folder, made by jar32 itself.
    fs::path MakeArchive(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& switches = "")
    {
        // Each name gets a leading blank and quotes, so "a b.txt" stays one word and two files
        // give two quoted words on one line.
        std::string list;
        for (const auto& [name, text] : files) {
            WriteText(data / name, text);
            list += " " + Quote(Win(data / name));
        }
        // The path is the same on each call. A test that needs a second, separate archive has to
        // move the first one away before calling again.
        const fs::path archive = root / "arc.j";
        // The switches stand directly against the quoted archive path, so a caller must end them
        // with a blank, as in "-gSecret1 "; without it the path would run on from the password.
        const Job job = RunJob(" a -m2 " + switches + Quote(Win(archive)) + " @LIST", list);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. After a failure the test is marked failed but still goes on with the
        // returned path.
        EXPECT_EQ(job.code, jar32::Success) << job.err;
        return archive;
    }

    // Every regular file below folder, by file name.
    static std::vector<fs::path> FilesBelow(const fs::path& folder)
    {
        std::vector<fs::path> found;
        // A folder that was never made counts as holding no files. Without this check the iterator
        // would throw, and tests expecting nothing to be extracted could not use this function.
        if (fs::exists(folder)) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) {
                    found.push_back(entry.path());
                }
            }
        }
        return found;
    }

    fs::path temp;
    fs::path data;
};

// ---- Exit codes and messages

TEST_F(CliTest, MissingArgumentFile)
{
    const Job job = Start(Jar32() + " @" + Win(temp / "none.TMP"), temp);
    ASSERT_TRUE(job.started);
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_NE(job.err.find("argument file"), std::string::npos) << job.err;
}

TEST_F(CliTest, NoArgumentsAtAll)
{
    // No "@" and no words at all: the usage text is expected in the error file.
    const Job job = Start(Jar32(), temp);
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_NE(job.err.find("Usage"), std::string::npos) << job.err;
}

TEST_F(CliTest, UnknownSwitchIsNamed)
{
    // The archive named here is not created by the test, yet the code is BadParameters and not
    // CannotOpen: the switch is judged before the archive is opened.
    const Job job = RunJob(" l -z \"C:\\a.j\"");
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_NE(job.err.find("-z"), std::string::npos) << job.err;
    EXPECT_EQ(job.out, "");
}

TEST_F(CliTest, MissingArchiveForListing)
{
    const Job job = RunJob(" l " + Quote(Win(root / "none.j")));
    EXPECT_EQ(job.code, jar32::CannotOpen) << job.err;
    EXPECT_FALSE(job.err.empty());
}

TEST_F(CliTest, FolderAsArchive)
{
    // A folder exists but cannot be opened as a file, so it shares the code of a missing archive.
    const Job job = RunJob(" l " + Quote(Win(data)));
    EXPECT_EQ(job.code, jar32::CannotOpen) << job.err;
}

TEST_F(CliTest, FileThatIsNoArchive)
{
    // This file can be opened, so the failure moves on from CannotOpen to NotJarArchive.
    WriteText(root / "plain.j", "This is a text file, long enough to hold a signature.\n");
    const Job job = RunJob(" l " + Quote(Win(root / "plain.j")));
    EXPECT_EQ(job.code, jar32::NotJarArchive) << job.err;
}

TEST_F(CliTest, ListFileErrorsExitSeven)
{
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}});
    const std::string before = ReadText(archive);
    // Four lists that yield no usable name: no bytes, blanks only, blanks with a line end, and a
    // quote that is never closed. Both extracting and deleting must refuse them and not take them
    // to mean all files.
    for (const std::string list : {"", "  ", "   \r\n", " \"open"}) {
        const Job x = RunJob(" x -y " + Quote(Win(archive)) + " @LIST -o" + Quote(Win(root / "out")), list);
        EXPECT_EQ(x.code, jar32::BadParameters) << "[" << list << "] " << x.err;
        const Job d = RunJob(" d  -y " + Quote(Win(archive)) + " @LIST", list);
        EXPECT_EQ(d.code, jar32::BadParameters) << "[" << list << "] " << d.err;
    }
    // One comparison after the loop covers all four delete jobs, since they ran on the same
    // archive.
    EXPECT_EQ(ReadText(archive), before);
    EXPECT_TRUE(FilesBelow(root / "out").empty());
}

TEST_F(CliTest, MissingListFile)
{
    // RunJob without a list leaves any older list file alone, so it is removed here; fs::remove
    // does not throw when there is none. The archive a.j is absent too, and BadParameters shows
    // that the list file is reported first.
    fs::remove(temp / "kvr2.TMP");
    const Job job = RunJob(" x -y " + Quote(Win(root / "a.j")) + " @LIST");
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_NE(job.err.find("list file"), std::string::npos) << job.err;
}

TEST_F(CliTest, DeleteWithoutNamesDeletesNothing)
{
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    const std::string before = ReadText(archive);
    // With no list file named at all, the job must fail and leave every byte of the archive as it
    // was.
    const Job job = RunJob(" d  -y " + Quote(Win(archive)));
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_EQ(ReadText(archive), before);
}

TEST_F(CliTest, MissingExcludeFile)
{
    // The job is refused before any output: the new archive must not exist afterwards, not even as
    // an empty file.
    const Job job = RunJob(" a -m4 -x!" + Win(root / "none.txt") + " " + Quote(Win(root / "n.j")) + " @LIST",
                           std::string(" ") + Quote(Win(data)));
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_FALSE(fs::exists(root / "n.j"));
}

// ---- Jobs that work

TEST_F(CliTest, AddListExtractRoundTrip)
{
    const fs::path archive = MakeArchive({{"a b.txt", "alpha beta"}, {"c.txt", "gamma"}});
    const Job list = RunJob(" l " + Quote(Win(archive)));
    EXPECT_EQ(list.code, jar32::Success) << list.err;
    // rfind with position 0 looks only at the start of the text, so the result is 0 exactly when
    // the listing begins with "JAR".
    EXPECT_EQ(list.out.rfind("JAR", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("a b.txt"), std::string::npos) << list.out;

    const fs::path out = root / "out dir";
    const Job x = RunJob(" x -y " + Quote(Win(archive)) + " @LIST -o" + Quote(Win(out)), std::string(" * "));
    EXPECT_EQ(x.code, jar32::Success) << x.err;
    const auto files = FilesBelow(out);
    // Asserted before the loop, which would pass without comparing anything if no file had been
    // extracted.
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        // Matched by file name alone, so the check does not depend on the folders below "out dir".
        // It works because the two names differ and both originals lie directly in data.
        EXPECT_EQ(ReadText(file), ReadText(data / file.filename())) << file;
    }
}

TEST_F(CliTest, ArgumentAndListFilesInAFolderWithBlanks)
{
    // A configured temporary folder with blanks: the front end writes "@" and the names unquoted.
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}});
    const fs::path spaced = DriveC() / "My Temp";
    fs::create_directories(spaced);
    const fs::path out = root / "out";
    // The files are written by hand because RunJob puts its own in temp. The list file's name
    // holds a blank and is followed by " -o", so the program has to find where the unquoted name
    // ends.
    WriteText(spaced / "kvr2.TMP", " * ");
    WriteText(spaced / "kvr1.TMP",
              " x -y " + Quote(Win(archive)) + " @" + Win(spaced / "kvr2.TMP") + " -o" + Quote(Win(out)));
    const Job job = Start(Jar32() + " @" + Win(spaced / "kvr1.TMP"), spaced);
    EXPECT_EQ(job.code, jar32::Success) << job.err;
    const auto files = FilesBelow(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadText(files[0]), "alpha");
}

TEST_F(CliTest, SwitchesAfterTheListFile)
{
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}});
    const fs::path out = root / "out";
    // Here -y and -o come after the list file's name and must still count as switches, while the
    // mask "*.txt" comes from the list.
    const Job job =
        RunJob(" x " + Quote(Win(archive)) + " @LIST -y -o" + Quote(Win(out)), std::string(" *.txt "));
    EXPECT_EQ(job.code, jar32::Success) << job.err;
    EXPECT_EQ(FilesBelow(out).size(), 1u);
}

TEST_F(CliTest, ThroughTheBatchFile)
{
    // When "Jar32 Exit" is off the command line is the only line of a batch file.
    const fs::path args = temp / "kvr1.TMP";
    // The archive is missing on purpose: CannotOpen at the end shows that the program's own exit
    // code passes through the batch file to the caller.
    WriteText(args, " l " + Quote(Win(root / "none.j")));
    const fs::path batch = temp / "kvr3.TMP.bat";
    WriteText(batch, Jar32() + " @" + Win(args));
    const Job job = Start(Win(batch), temp);
    ASSERT_TRUE(job.started);
    EXPECT_EQ(job.code, jar32::CannotOpen) << job.err;
}

TEST_F(CliTest, WordsTypedAtATerminal)
{
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}});
    // Words given directly, without an argument file, and the command as a capital letter: "L" has
    // to list just as "l" does.
    const Job list = Start(Jar32() + " L " + Quote(Win(archive)), temp);
    EXPECT_EQ(list.code, jar32::Success) << list.err;
    EXPECT_NE(list.out.find("a.txt"), std::string::npos);
    const Job bad = Start(Jar32() + " x " + Quote(Win(archive)) + " -q9", temp);
    EXPECT_EQ(bad.code, jar32::BadParameters);
    EXPECT_NE(bad.err.find("-q9"), std::string::npos) << bad.err;
}

// ---- Questions and the password

TEST_F(CliTest, QuestionAtEndOfInputIsNo)
{
    const fs::path archive = MakeArchive({{"a.txt", "from the archive"}});
    const fs::path out = root / "out";
    // The first extraction puts a file in place for the next one to collide with. Its results are
    // asserted because files[0] is used from here on.
    const Job first =
        RunJob(" x -y " + Quote(Win(archive)) + " @LIST -o" + Quote(Win(out)), std::string(" * "));
    ASSERT_EQ(first.code, jar32::Success) << first.err;
    const auto files = FilesBelow(out);
    ASSERT_EQ(files.size(), 1u);
    // A text unlike the archived one, so the content alone tells afterwards whether the file was
    // overwritten.
    WriteText(files[0], "changed on disk");

    // Shown console, no -y: the question is asked, the empty input answers no, nothing is lost.
    const Job again = RunJob(" x " + Quote(Win(archive)) + " @LIST -o" + Quote(Win(out)), std::string(" * "));
    // Declining to overwrite may end as a success or as a warning; the test accepts both, but the
    // file on disk must keep its changed text.
    EXPECT_TRUE(again.code == jar32::Success || again.code == jar32::Warning) << again.code << again.err;
    EXPECT_EQ(ReadText(files[0]), "changed on disk");
    EXPECT_NE(again.out.find("no"), std::string::npos) << again.out;

    // The same job with -y does overwrite, which shows that the job before left the file alone
    // because of the answer.
    const Job yes =
        RunJob(" x -y " + Quote(Win(archive)) + " @LIST -o" + Quote(Win(out)), std::string(" * "));
    EXPECT_EQ(yes.code, jar32::Success) << yes.err;
    EXPECT_EQ(ReadText(files[0]), "from the archive");
}

TEST_F(CliTest, PasswordPromptAtEndOfInput)
{
    const Job job =
        RunJob(" a -m4 -g? " + Quote(Win(root / "new.j")) + " @LIST", std::string(" ") + Quote(Win(data)));
    EXPECT_EQ(job.code, jar32::BadParameters);
    EXPECT_NE(job.err.find("password"), std::string::npos) << job.err;
    EXPECT_FALSE(fs::exists(root / "new.j")); // never stored without the password asked for
}

TEST_F(CliTest, PasswordNeverInTheOutput)
{
    const std::string password = "TopSecret99";
    // The blank after the password is needed, since MakeArchive puts the archive's path right
    // behind the switches.
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}}, "-g" + password + " ");
    std::vector<Job> jobs;
    // Four jobs carry the password down different paths: a listing that succeeds, an unknown
    // switch, a delete without names and a missing archive. The error messages must not repeat the
    // command line with the password in it.
    jobs.push_back(RunJob(" l -g" + password + " " + Quote(Win(archive))));
    jobs.push_back(RunJob(" x -y  -g" + password + " " + Quote(Win(archive)) + " @LIST -o" +
                              Quote(Win(root / "out")) + " -z",
                          std::string(" * ")));
    jobs.push_back(RunJob(" d -g" + password + "  -y " + Quote(Win(archive))));
    jobs.push_back(
        RunJob(" x -y  -g" + password + " " + Quote(Win(root / "none.j")) + " @LIST", std::string(" * ")));
    // The exit codes confirm that each job reached the outcome it was chosen for; otherwise the
    // search for the password would prove little.
    EXPECT_EQ(jobs[0].code, jar32::Success) << jobs[0].err;
    EXPECT_EQ(jobs[1].code, jar32::BadParameters);
    EXPECT_EQ(jobs[2].code, jar32::BadParameters);
    EXPECT_EQ(jobs[3].code, jar32::CannotOpen);
    for (const Job& job : jobs) {
        EXPECT_EQ(job.out.find(password), std::string::npos) << job.out;
        EXPECT_EQ(job.err.find(password), std::string::npos) << job.err;
    }
}

// The front end passes "-g?" to extract and delete whatever the archive; at the end of input only
// an archive that has a password fails for the want of one.
TEST_F(CliTest, PasswordAskedForOnlyByAnArchiveThatHasOne)
{
    const fs::path open = MakeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    // The input is empty, so a password prompt could not be answered. Success here means that -g?
    // alone does not make the job fail.
    const Job extract =
        RunJob(" x -y -g? " + Quote(Win(open)) + " @LIST -o" + Quote(Win(root / "out")), std::string(" * "));
    EXPECT_EQ(extract.code, jar32::Success) << extract.err;
    EXPECT_EQ(ReadText(root / "out" / "a.txt"), "alpha");
    const Job test = RunJob(" t -y -g? " + Quote(Win(open)));
    EXPECT_EQ(test.code, jar32::Success) << test.err;
    // The list holds "\a.txt" in quotes: the leading backslash is accepted for a file at the top
    // of the archive, and the listing below shows that only b.txt is left.
    const Job del = RunJob(" d -g? -y " + Quote(Win(open)) + " @LIST", std::string(" \"\\a.txt\""));
    EXPECT_EQ(del.code, jar32::Success) << del.err;
    const Job list = RunJob(" l " + Quote(Win(open)));
    EXPECT_EQ(list.code, jar32::Success) << list.err;
    EXPECT_EQ(list.out.find("a.txt"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("b.txt"), std::string::npos) << list.out;
    // Deleting rewrites the archive with -g? on the line, and that must not turn it into a
    // protected one.
    EXPECT_EQ(list.out.find("PROTECTED"), std::string::npos) << list.out;

    // MakeArchive uses the same path each time, so the open archive is moved away first. From here
    // on the variable open no longer names that archive's file.
    fs::rename(open, root / "open.j");
    const fs::path sealed = MakeArchive({{"c.txt", "gamma"}}, "-gSecret1 ");
    // A fresh output folder, so the check for c.txt is not mixed up with the files extracted
    // before.
    const Job asked = RunJob(" x -y -g? " + Quote(Win(sealed)) + " @LIST -o" + Quote(Win(root / "out2")),
                             std::string(" * "));
    EXPECT_EQ(asked.code, jar32::BadParameters);
    EXPECT_NE(asked.err.find("No password entered."), std::string::npos) << asked.err;
    EXPECT_FALSE(fs::exists(root / "out2" / "c.txt"));
}

// ---- Standard output nobody reads

// A reader that went away ("jar32 l a.j | head -1") must not kill jar32 by SIGPIPE half-way: the
// failed write is exit 5, and a change is given up with its temporary file, old archive and
// sources as they were.
TEST_F(CliTest, ClosedPipeIsAWriteError)
{
    const fs::path archive = MakeArchive({{"a.txt", "alpha"}});
    const std::string before = ReadText(archive);
    WriteText(data / "b.txt", "beta");
    WriteText(data / "c.txt", "gamma");
    struct Case {
        std::string line;
        fs::path kept; // must still be there afterwards
    };
    for (const Case& c : std::vector<Case>{
             {" l " + Quote(Win(archive)), archive},
             {" a -y " + Quote(Win(archive)) + " " + Quote(Win(data / "b.txt")), data / "b.txt"},
             {" m -y " + Quote(Win(archive)) + " " + Quote(Win(data / "c.txt")), data / "c.txt"},
             {" a -y " + Quote(Win(root / "new.j")) + " " + Quote(Win(data / "b.txt")), data / "b.txt"}}) {
        WriteText(temp / "kvr1.TMP", c.line);
        win32::InputPipe output;
        output.CloseReadEnd(); // nobody will read what jar32 writes
        HANDLE in = OpenRedirect(temp / "kvrIN.TMP");
        HANDLE out = Borrow(output.WriteEnd());
        HANDLE err = OpenRedirect(temp / "kvrERR.TMP");
        STARTUPINFOA si = Redirected(in, out, err);
        const std::string dir = Win(temp);
        const kvtest::RunResult r =
            Run(Jar32() + " @" + Win(temp / "kvr1.TMP"), DETACHED_PROCESS, dir.c_str(), &si);
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, static_cast<DWORD>(jar32::WriteError))
            << c.line << ReadText(temp / "kvrERR.TMP");
        EXPECT_NE(ReadText(temp / "kvrERR.TMP").find("standard output"), std::string::npos) << c.line;
        EXPECT_EQ(ReadText(archive), before) << c.line;
        EXPECT_TRUE(fs::exists(c.kept)) << c.line;
        EXPECT_FALSE(fs::exists(root / "new.j")) << c.line;
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_EQ(entry.path().filename().string().find(".jar32-"), std::string::npos) << entry.path();
    }
}

// ---- Ctrl-C

class CliSignalTest : public CliTest {};

TEST_F(CliSignalTest, CtrlCWhileAskingForThePassword)
{
    WriteText(data / "a.txt", "alpha");
    WriteText(temp / "kvr2.TMP", " " + Quote(Win(data / "a.txt")));
    WriteText(temp / "kvr1.TMP", " a -g? " + Quote(Win(root / "new.j")) + " @" + Win(temp / "kvr2.TMP"));

    win32::InputPipe input;  // stays open: the prompt waits
    win32::InputPipe output; // the prompt comes back through it
    // These handles are for the child and are closed after the start; each pipe still has its own
    // ends, which is why output needs a separate CloseWriteEnd below.
    HANDLE in = Borrow(input.ReadEnd());
    HANDLE out = Borrow(output.WriteEnd());
    HANDLE err = OpenRedirect(temp / "kvrERR.TMP");
    STARTUPINFOA si = Redirected(in, out, err);
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a pointer to writable text, so the command line is a local string that
    // is not const. TRUE in the call lets the child inherit the redirected handles.
    std::string line = Jar32() + " @" + Win(temp / "kvr1.TMP");
    const std::string dir = Win(temp);
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                               dir.c_str(), &si, &info));
    CloseHandle(in);
    CloseHandle(out);
    output.CloseWriteEnd(); // only the child holds it now

    std::string shown;
    win32::ConsoleInput reader(output.ReadEnd());
    // The prompt may arrive in pieces, such as "Pass" and then "word: ", so the search runs over
    // all text collected so far and not over the last piece.
    while (shown.find("Password: ") == std::string::npos) {
        const auto more = reader.ReadSome(256);
        // If the child ends without asking, its end of the pipe closes and the read gives no
        // value; the test then stops here with the text shown so far.
        ASSERT_TRUE(more.has_value()) << "the prompt never came: " << shown;
        shown += *more;
    }
    // Sent only once the prompt has been seen, so the event arrives after the question has been
    // asked and while the input is still open.
    EXPECT_TRUE(win32::GenerateConsoleCtrlEvent(win32::CTRL_C_EVENT, info.dwProcessId));
    // The exit code is read after this wait, because GetExitCodeProcess reports STILL_ACTIVE for a
    // process that is still running.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(err);
    EXPECT_EQ(code, static_cast<DWORD>(jar32::Interrupted));
    // Our own exit after the handler, not death by the signal.
    EXPECT_NE(ReadText(temp / "kvrERR.TMP").find("Interrupted"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "new.j"));
}

TEST(GenerateConsoleCtrlEvent, RefusesTheCallersOwnConsole)
{
    // In Win32 a group of 0 means all processes sharing the caller's console, which here would
    // include the test itself; this function returns false instead. The second call checks an
    // event number that is neither Ctrl-C (0) nor Ctrl-Break (1).
    EXPECT_FALSE(win32::GenerateConsoleCtrlEvent(win32::CTRL_C_EVENT, 0));
    EXPECT_FALSE(win32::GenerateConsoleCtrlEvent(7, 1));
}

} // namespace
