// How a change puts its new archive in place, with the real program and real signals: every volume
// is first brought beside its final name (copied there from a work folder on another file
// system), and only then renamed, with signals held off from the first rename on. So a full disk,
// Ctrl-C or SIGTERM before that leaves the old archive exactly as it was, and one after it lets
// the change complete.
#include <map>
#include <set>

#include "engine_fixture.h"
#include "jar32/internal.h"
#include "platform/win32/jarfs.h"
#include "platform/win32/jarproc.h"

namespace jar32test {
namespace {

using jar32::Command;

class Commit : public ProgramTest {
protected:
    // The files of a split archive, by name, with their bytes.
    static std::map<std::string, std::string> Volumes(const stdfs::path& archive)
    {
        std::map<std::string, std::string> files;
        for (std::uint32_t n = 1; stdfs::exists(jar32::VolumeName(archive.string(), n)); ++n)
            files[jar32::VolumeName(archive.string(), n)] = Read(jar32::VolumeName(archive.string(), n));
        return files;
    }
};

// A signal that comes once the new archive has its name no longer stops the run: m removes its
// sources and reports success, rather than exiting 11 or 13 with the sources gone.
TEST_F(Commit, ASignalAfterTheRenameLetsTheMoveComplete)
{
    struct Case {
        const char* what;
        void (win32::jarproc::Child::*send)();
    };
    for (const Case& c : {Case{"Ctrl-C", &win32::jarproc::Child::Interrupt},
                          Case{"SIGTERM", &win32::jarproc::Child::Terminate}}) {
        std::vector<std::string> argv = {jar, "m", "-y", "-m1", Win(root / "n.j")};
        for (int i = 0; i < 4; ++i) {
            Write("big" + std::to_string(i), Noise(32u << 20, 20 + i));
            argv.push_back("big" + std::to_string(i));
        }
        stdfs::remove(root / "n.j");
        win32::jarproc::Child child(argv, (root / "out.txt").string(), (root / "err.txt").string());
        while (!stdfs::exists(root / "n.j") && child.Running()) {
        }
        (child.*c.send)();
        win32::jarproc::Ended end = child.Wait();
        EXPECT_TRUE(end.exited && end.code == jar32::Success)
            << c.what << ": " << end.code << " " << Read(root / "err.txt");
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(stdfs::exists("big" + std::to_string(i))) << c.what;
        EXPECT_EQ(Run(Opts(Command::Test, root / "n.j")).code, 0) << c.what;
    }
}

// -w on another file system: the new volumes are copied beside the old ones first, all of them,
// before the first is renamed. A signal while they are copied leaves every old volume as it was;
// renaming each copy as soon as it was made would already have replaced some.
TEST_F(Commit, ASignalWhileCopyingFromTheWorkFolderLeavesTheOldArchive)
{
    const stdfs::path work = stdfs::path("/dev/shm") / ("jar32e-" + root.filename().string());
    std::error_code ec;
    stdfs::create_directories(work, ec);
    if (ec || win32::jarfs::Inspect(work.string()).device == win32::jarfs::Inspect(root.string()).device)
        GTEST_SKIP() << "no other file system at /dev/shm";
    struct Case {
        const char* what;
        void (win32::jarproc::Child::*send)();
        int code;
    };
    const stdfs::path archive = root / "t.j";
    for (const Case& c : {Case{"Ctrl-C", &win32::jarproc::Child::Interrupt, jar32::Interrupted},
                          Case{"SIGTERM", &win32::jarproc::Child::Terminate, jar32::Terminated}}) {
        for (const auto& [name, data] : Volumes(archive))
            stdfs::remove(name);
        Write("a.bin", Noise(40u << 20, 1));
        auto add = Opts(Command::Add, archive, {"a.bin"});
        add.volumeKiB = 4096;
        ASSERT_EQ(Run(add).code, 0);
        const auto before = Volumes(archive);
        ASSERT_GE(before.size(), 8u);
        // The same member anew: as many volumes, each of them different.
        Write("a.bin", Noise(40u << 20, 2));
        win32::jarproc::Child child(
            {jar, "a", "-y", "-m1", "-v4096", "-w" + Win(work), Win(archive), "a.bin"},
            (root / "out.txt").string(), (root / "err.txt").string());
        // Once a second copy has been begun beside the archive, the first is whole.
        std::set<std::string> copies;
        while (copies.size() < 2 && child.Running())
            for (const auto& e : stdfs::directory_iterator(root))
                if (e.path().filename().string().find(".jar32-") != std::string::npos)
                    copies.insert(e.path().filename().string());
        (child.*c.send)();
        win32::jarproc::Ended end = child.Wait();
        ASSERT_GE(copies.size(), 2u) << c.what << ": jar32 ended before it could be stopped";
        EXPECT_TRUE(end.exited && end.code == c.code)
            << c.what << ": " << end.code << " " << Read(root / "err.txt");
        EXPECT_TRUE(Volumes(archive) == before) << c.what << ": the old archive changed";
        EXPECT_FALSE(HasTempFiles(root)) << c.what;
        EXPECT_FALSE(HasTempFiles(work)) << c.what;
    }
    stdfs::remove_all(work, ec);
}

// The same with a full disk, on a real small file system: the old archive and nothing else.
TEST_F(Commit, AFullDiskWhileCopyingFromTheWorkFolderLeavesTheOldArchive)
{
    Write("a.bin", Noise(1u << 20, 3));
    stdfs::create_directories(root / "old");
    auto add = Opts(Command::Add, root / "old" / "t.j", {"a.bin"});
    add.volumeKiB = 256;
    ASSERT_EQ(Run(add).code, 0);
    ASSERT_TRUE(stdfs::exists(root / "old" / "t.j03"));
    Write("a.bin", Noise(5u << 19, 4)); // 2.5 MiB: beside the old archive it does not fit
    stdfs::create_directories(root / "mnt");
    stdfs::create_directories(root / "work");
    const std::string mnt = (root / "mnt").string();
    const std::string old = (root / "old").string();
    const std::string script =
        "mount -t tmpfs -o size=3m tmpfs '" + mnt + "' || exit 77\n" + "cp '" + old + "'/* '" + mnt +
        "'/ || exit 77\n" + "'" + jar + "' a -y -m1 -v256 '-w" + Win(root / "work") + "' '" +
        Win(root / "mnt" / "t.j") + "' a.bin\n" + "rc=$?\n" +
        // 1 reads as success to the front end; it must not pass for a failed mount.
        "[ $rc -eq 1 ] && exit 80\n" + "for f in '" + old + "'/*; do cmp -s \"$f\" '" + mnt +
        "'/\"${f##*/}\" || exit 78; done\n" + "[ \"$(ls '" + mnt + "' | wc -l)\" = \"$(ls '" + old +
        "' | wc -l)\" ] || exit 78\n" + "ls -A '" + mnt + "' '" + (root / "work").string() +
        "' | grep -q jar32- && exit 79\n" + "exit $rc\n";
    win32::jarproc::Ended end;
    try {
        win32::jarproc::Child child({"unshare", "-m", "sh", "-c", script}, (root / "out.txt").string(),
                                    (root / "err.txt").string());
        end = child.Wait();
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    // 1 is unshare's own failure (jar32's 1 leaves as 80), as in a chroot whose root is no mount.
    if (!end.exited || end.code == 77 || end.code == 127 || end.code == 1)
        GTEST_SKIP() << "cannot mount a small file system here: " << Read(root / "err.txt");
    EXPECT_NE(end.code, 78) << "the old archive changed";
    EXPECT_NE(end.code, 79) << "a temporary file was left";
    EXPECT_NE(end.code, 80) << "a full disk was reported as success";
    EXPECT_EQ(end.code, jar32::WriteError) << Read(root / "err.txt");
}

} // namespace
} // namespace jar32test
