// The real program, driven the way the front end drives it: an argument file of one line without a
// line end, a list file, standard input empty, the listing read from standard output.
#include <optional>
#include <thread>

#include "engine_fixture.h"
#include "jar32/engine.h"
#include "listing_parser.h"
#include "platform/win32/jarfs.h"
#include "platform/win32/jarproc.h"

namespace jar32test {
namespace {

class Program : public ProgramTest {
protected:
    // Runs "jar32 @ARGS" in the current folder with the argument line given.
    int Job(const std::string& argumentLine, const std::string& listLine = "")
    {
        Write(root / "args.txt", argumentLine);
        if (!listLine.empty())
            Write(root / "list.txt", listLine);
        win32::jarproc::Child child({jar, "@" + Win(root / "args.txt")}, (root / "out.txt").string(),
                                    (root / "err.txt").string());
        win32::jarproc::Ended end = child.Wait();
        out = Read(root / "out.txt");
        err = Read(root / "err.txt");
        return end.exited ? end.code : -1;
    }
    std::string Quoted(const stdfs::path& p) { return "\"" + Win(p) + "\""; }
    std::string out, err;
};

TEST_F(Program, FrontEndRoadsEndToEnd)
{
    Write("Sub/a b.txt", "in sub");
    Write("top.txt", "top");
    const std::string archive = Quoted(root / "My Archive.j");
    const std::string list = " @" + Win(root / "list.txt");
    // The add dialog: switches, -y, the archive, the list file of quoted names.
    ASSERT_EQ(Job(" a -m4 -r -y " + archive + list, " \"top.txt\" \"Sub\\*\""), 0) << err;
    // The listing.
    ASSERT_EQ(Job(" l " + archive), 0) << err;
    Parsed p = ParseListing(Lines(out));
    ASSERT_TRUE(p.ok) << p.error << out;
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].folder + p.rows[0].name, "\\top.txt");
    EXPECT_EQ(p.rows[1].folder + p.rows[1].name, "Sub\\a b.txt");
    // Extract the selected rows, named folder and name, into a quoted destination.
    ASSERT_EQ(
        Job(" x -y " + archive + list + " -o" + Quoted(root / "dest dir"), " \"\\top.txt\" \"Sub\\a b.txt\""),
        0)
        << err;
    EXPECT_EQ(Read(root / "dest dir/Sub/a b.txt"), "in sub");
    EXPECT_EQ(Read(root / "dest dir/top.txt"), "top");
    // The test and the delete of everything.
    EXPECT_EQ(Job(" t -y " + archive), 0) << err;
    ASSERT_EQ(Job(" d -y " + archive + list, " * "), 0) << err;
    ASSERT_EQ(Job(" l " + archive), 0) << err;
    EXPECT_TRUE(ParseListing(Lines(out)).empty) << out;
}

TEST_F(Program, PasswordNeverReachesTheOutput)
{
    Write("s.txt", "secret");
    const std::string archive = Quoted(root / "p.j");
    ASSERT_EQ(Job(" a -m2 -y -gSesame123 -jx " + archive + " @" + Win(root / "list.txt"), " \"s.txt\""), 0)
        << err;
    ASSERT_EQ(Job(" l " + archive), 0) << err;
    Parsed hidden = ParseListing(Lines(out));
    EXPECT_TRUE(hidden.ok && hidden.hiddenNeedsPassword) << out;
    ASSERT_EQ(Job(" l -gSesame123 " + archive), 0) << err;
    EXPECT_EQ(ParseListing(Lines(out)).rows.size(), 1u) << out;
    EXPECT_EQ(Job(" x -y -gWrong4567 " + archive + " @" + Win(root / "list.txt") + " -o" + Quoted(root / "d"),
                  " * "),
              jar32::CrcError);
    EXPECT_NE(err.find("wrong password"), std::string::npos) << err;
    EXPECT_EQ((out + err).find("Wrong4567"), std::string::npos);
    // A question at the end of the (empty) input is answered no, without a hang.
    Write(root / "d/s.txt", "mine");
    EXPECT_EQ(
        Job(" x -gSesame123 " + archive + " @" + Win(root / "list.txt") + " -o" + Quoted(root / "d"), " * "),
        jar32::Warning)
        << err;
    EXPECT_EQ(Read(root / "d/s.txt"), "mine");
    EXPECT_EQ((out + err).find("Sesame123"), std::string::npos);
}

TEST_F(Program, ChangesInOneFolderWaitForEachOther)
{
    Write("a.txt", "a");
    const std::string archive = Quoted(root / "w.j");
    Write(root / "args.txt", " a -y " + archive + " a.txt");
    std::optional<win32::jarproc::Child> child;
    {
        win32::jarfs::FolderLock held(root.string());
        ASSERT_TRUE(held.TryLock());
        child.emplace(std::vector<std::string>{jar, "@" + Win(root / "args.txt")},
                      (root / "out.txt").string(), (root / "err.txt").string());
        // It says it waits, and waits: the archive does not appear while the lock is held.
        while (Read(root / "err.txt").find("Waiting") == std::string::npos)
            ASSERT_TRUE(child->Running()) << Read(root / "err.txt");
        EXPECT_FALSE(stdfs::exists(root / "w.j"));
    }
    win32::jarproc::Ended end = child->Wait();
    EXPECT_TRUE(end.exited && end.code == 0) << Read(root / "err.txt");
    EXPECT_TRUE(stdfs::exists(root / "w.j"));
}

// A split archive with far more volumes than the process may open files: the reader opens a
// volume while it reads it, so every command works under a small "ulimit -n".
TEST_F(Program, ManyVolumesUnderALowOpenFileLimit)
{
    Write("noise.bin", Noise(1200 * 1024, 10));
    auto add = Opts(jar32::Command::Add, root / "v.j", {"noise.bin"});
    add.volumeKiB = 4;
    ASSERT_EQ(Run(add).code, 0);
    ASSERT_TRUE(stdfs::exists(root / "v.j299"));
    Write("more.txt", "more");
    const std::string archive = Quoted(root / "v.j");
    const std::string out = Quoted(root / "out");
    for (const std::string& line : {" t -y " + archive, " l " + archive, " x -y " + archive + " -o" + out,
                                    " a -y -v4 " + archive + " more.txt", " t -y " + archive}) {
        Write(root / "args.txt", line);
        win32::jarproc::Child child(
            {"sh", "-c", "ulimit -n 40 && exec \"$0\" \"$1\"", jar, "@" + Win(root / "args.txt")},
            (root / "out.txt").string(), (root / "err.txt").string());
        win32::jarproc::Ended end = child.Wait();
        EXPECT_TRUE(end.exited && end.code == 0) << line << ": " << end.code << " " << Read(root / "err.txt");
    }
    EXPECT_TRUE(Read(root / "out/noise.bin") == Noise(1200 * 1024, 10));
}

// Another process that takes the folder's lock and keeps it (a shell that locks the folder with
// flock(1) and becomes a long sleep, so the holder is the one process killed at the end) does
// not keep a change waiting for ever: after the wait it gives up, changing nothing; and a Ctrl-C
// during the wait ends it at once.
TEST_F(Program, AFolderLockNobodyReleasesEndsTheWait)
{
    std::optional<win32::jarproc::Child> holder;
    try {
        holder.emplace(std::vector<std::string>{"sh", "-c", "exec 9<\"$0\" && flock 9 && exec sleep 120",
                                                root.string()});
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    for (;;) {
        win32::jarfs::FolderLock probe(root.string());
        if (!probe.TryLock())
            break; // the holder has it
        ASSERT_TRUE(holder->Running()) << "flock ended before it took the lock";
    }
    Write("a.txt", "a");
    jar32::SetLockWaitForTesting(std::chrono::milliseconds(300));
    Result r = Run(Opts(jar32::Command::Add, root / "w.j", {"a.txt"}));
    EXPECT_EQ(r.code, jar32::FatalError) << r.err;
    EXPECT_NE(r.err.find("Waiting"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("still locked by another process"), std::string::npos) << r.err;
    EXPECT_FALSE(stdfs::exists(root / "w.j"));

    jar32::SetLockWaitForTesting(std::chrono::minutes(10));
    std::thread ctrlC([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        jar32::RequestInterrupt(jar32::Interrupted);
    });
    r = Run(Opts(jar32::Command::Add, root / "w.j", {"a.txt"}));
    ctrlC.join();
    EXPECT_EQ(r.code, jar32::Interrupted) << r.err;
    EXPECT_FALSE(stdfs::exists(root / "w.j"));
    jar32::SetLockWaitForTesting(std::chrono::seconds(60));
    holder->Kill();
}

} // namespace
} // namespace jar32test
