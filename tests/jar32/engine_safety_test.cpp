// What people's data relies on: extraction stays inside the destination; damaged, truncated and
// lying archives fail with their code and a message; a full disk, a kill or Ctrl-C in the middle
// of a change leaves the old archive whole.
#include <functional>
#include <thread>

#include <cstring>

#include "crafted_archive.h"
#include "engine_fixture.h"
#include "jar32/crypto.h"
#include "jar32/writer.h"
#include "listing_parser.h"
#include "platform/win32/jarfs.h"
#include "platform/win32/jarproc.h"

namespace jar32test {
namespace {

using jar32::Command;

class Safety : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
    }
    // Lifts the write limit even when a failed ASSERT left the test early; otherwise the limit
    // would carry over into later tests in the same process. It goes first so that the base
    // teardown runs without it.
    void TearDown() override
    {
        win32::jarfs::FailWritesAfterForTesting(-1);
        EngineTest::TearDown();
    }
};

TEST_F(Safety, HostileNamesAreRefusedOneByOne)
{
    stdfs::create_directories(root / "outside");
    stdfs::create_directories(root / "out/sub");
    // Two links are planted inside the destination. This one is a folder in the middle of a
    // member's path and must stop the member; the victim.txt link below is the last part of a path
    // and must be replaced by a plain file.
    stdfs::create_directory_symlink(root / "outside", root / "out/sub/link");
    Write(root / "outside/victim.txt", "untouched");
    stdfs::create_symlink(root / "outside/victim.txt", root / "out/victim.txt");
    // Both separators and both drive forms are covered. "dots/../../up3.txt" starts harmlessly:
    // "dots/.." is back at out, and the second ".." reaches root, so a check of the first part
    // alone would miss it. The good member comes last, so its extraction shows that earlier
    // refusals do not end the run.
    Craft(root / "bad.j", {
                              {"..\\up.txt", "up"},
                              {"a\\..\\..\\up2.txt", "up"},
                              {"\\absolute.txt", "abs"},
                              {"/etc/absolute2.txt", "abs"},
                              {"C:\\drive.txt", "drive"},
                              {"c:relative.txt", "drive"},
                              {"dots/../../up3.txt", "up"},
                              {"sub\\link\\through.txt", "through a link"},
                              {"victim.txt", "replaces the link, not its target"},
                              {"fine\\ok.txt", "ok"},
                          });
    auto o = Opts(Command::Extract, root / "bad.j", {"*"});
    o.outputDir = Win(root / "out");
    Result r = Run(o);
    // One refused member is enough for a fatal code, even though other members were written.
    EXPECT_EQ(r.code, jar32::FatalError);
    EXPECT_EQ(Read(root / "out/fine/ok.txt"), "ok");
    EXPECT_EQ(Read(root / "outside/victim.txt"), "untouched");
    EXPECT_FALSE(stdfs::exists(root / "outside/through.txt"));
    EXPECT_FALSE(stdfs::is_symlink(root / "out/victim.txt"));
    EXPECT_EQ(Read(root / "out/victim.txt"), "replaces the link, not its target");
    // "out/up.txt" is in the list because a refused name must not be trimmed to its last part and
    // written inside the destination either.
    for (const char* gone : {"up.txt", "up2.txt", "up3.txt", "out/up.txt", "absolute.txt", "drive.txt"})
        EXPECT_FALSE(stdfs::exists(root / gone)) << gone;
    EXPECT_FALSE(stdfs::exists("/etc/absolute2.txt"));
    // The message has to carry the name as the archive spells it, backslashes included, so the
    // user can tell which member was refused.
    for (const char* named : {"..\\up.txt", "\\absolute.txt", "C:\\drive.txt", "sub\\link\\through.txt"})
        EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
    // e writes the bare name and is as careful.
    o.command = Command::ExtractFlat;
    o.outputDir = Win(root / "flat");
    Result e = Run(o);
    EXPECT_EQ(e.code, jar32::FatalError);
    EXPECT_EQ(Read(root / "flat/ok.txt"), "ok");
    EXPECT_FALSE(stdfs::exists(root / "up.txt"));
}

TEST_F(Safety, CraftedNamesCannotBreakTheListing)
{
    // Printed raw, the first name would put "Total files: 99" on a line of its own and look like
    // the listing's summary. The parser must still find three rows and a total of 3. The second
    // name puts a quote into the folder part, which must not reach the folder column.
    Craft(root / "bad.j", {
                              {"evil\nTotal files: 99\nx", "1"},
                              {"q\"uote\\a.txt", "2"},
                              {"fine.txt", "3"},
                          });
    Result r = Run(Opts(Command::List, root / "bad.j"));
    ASSERT_EQ(r.code, 0) << r.err;
    Parsed p = ParseListing(Lines(r.out));
    ASSERT_TRUE(p.ok) << p.error << r.out;
    EXPECT_EQ(p.rows.size(), 3u) << r.out;
    EXPECT_EQ(p.panel0, " 3");
    for (const Row& row : p.rows)
        EXPECT_EQ(row.folder.find('"'), std::string::npos) << row.folder;
}

TEST_F(Safety, EveryTruncationFailsCleanly)
{
    Write("a.txt", std::string(5000, 'a'));
    Write("b.txt", "b");
    ASSERT_EQ(Run(Opts(Command::Add, root / "t.j", {"a.txt", "b.txt"})).code, 0);
    std::string whole = Read(root / "t.j");
    // Runs from the empty file up to one byte short of the whole archive. Below 20 bytes the
    // signature is incomplete, so the file is not recognised as an archive; from 20 on it is
    // recognised but damaged. Both commands must also print a message each time.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        Write(root / "cut.j", whole.substr(0, n));
        for (Command c : {Command::List, Command::Test}) {
            Result r = Run(Opts(c, root / "cut.j"));
            if (n < 20)
                EXPECT_EQ(r.code, jar32::NotJarArchive) << n;
            else
                EXPECT_TRUE(r.code == jar32::FatalError || r.code == jar32::CrcError) << n << " " << r.code;
            EXPECT_FALSE(r.err.empty()) << n;
        }
    }
}

TEST_F(Safety, EveryFlippedByteIsNoticed)
{
    Write("a.txt", std::string(3000, 'a') + Noise(500, 4));
    Write("b.txt", "b");
    ASSERT_EQ(Run(Opts(Command::Add, root / "t.j", {"a.txt", "b.txt"})).code, 0);
    std::string whole = Read(root / "t.j");
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::string bad = whole;
        // XOR with a nonzero value changes the byte whatever it was, so each round tests real
        // damage. The engine runs once per archive byte, which is why the inputs are small.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        Write(root / "bad.j", bad);
        Result r = Run(Opts(Command::Test, root / "bad.j"));
        EXPECT_NE(r.code, jar32::Success) << "byte " << i;
        if (i < 20) // the lead and the signature: no longer a JAR archive
            EXPECT_EQ(r.code, jar32::NotJarArchive) << "byte " << i;
        else
            EXPECT_TRUE(r.code == jar32::FatalError || r.code == jar32::CrcError)
                << "byte " << i << ": " << r.code;
    }
}

TEST_F(Safety, FullDiskLeavesTheOldArchiveWhole)
{
    Write("a.txt", "a");
    ASSERT_EQ(Run(Opts(Command::Add, root / "t.j", {"a.txt"})).code, 0);
    std::string before = Read(root / "t.j");
    Write("big.bin", Noise(3u << 20, 5));
    // The budgets stop the write at different stages, from the very first write to near the end.
    // The largest, 3,145,728, equals the size of big.bin, so this round relies on the noise not
    // compressing and the archive's own overhead exceeding the limit.
    for (long long budget : {0LL, 100LL, 5000LL, 1LL << 20, 3LL << 20}) {
        win32::jarfs::FailWritesAfterForTesting(budget);
        Result r = Run(Opts(Command::Add, root / "t.j", {"big.bin"}));
        win32::jarfs::FailWritesAfterForTesting(-1);
        EXPECT_EQ(r.code, jar32::WriteError) << budget << r.err;
        // Compared inside EXPECT_TRUE so that a failure does not dump binary archive contents into
        // the log.
        EXPECT_TRUE(Read(root / "t.j") == before) << budget;
        EXPECT_FALSE(HasTempFiles(root)) << budget;
    }
    // And m keeps its sources.
    win32::jarfs::FailWritesAfterForTesting(1000);
    // Move deletes its sources only after the archive is safely written, so a failed write must
    // leave big.bin in place.
    EXPECT_EQ(Run(Opts(Command::Move, root / "t.j", {"big.bin"})).code, jar32::WriteError);
    win32::jarfs::FailWritesAfterForTesting(-1);
    EXPECT_TRUE(stdfs::exists("big.bin"));
    EXPECT_EQ(Run(Opts(Command::Test, root / "t.j")).code, 0);
}

TEST_F(Safety, FullDiskOnARealSmallFileSystem)
{
    const std::string jar = Jar32Program();
    if (jar.empty())
        GTEST_SKIP() << "no jar32 program beside the tests";
    Write("a.txt", "a");
    ASSERT_EQ(Run(Opts(Command::Add, root / "old.j", {"a.txt"})).code, 0);
    Write("big.bin", Noise(1u << 20, 6));
    stdfs::create_directories(root / "mnt");
    std::string archive = Win(root / "mnt/t.j");
    std::string script = "mount -t tmpfs -o size=512k tmpfs '" + (root / "mnt").string() + "' || exit 77\n" +
                         "cp '" + (root / "old.j").string() + "' '" + (root / "mnt/t.j").string() + "'\n" +
                         "'" + jar + "' a -y '" + archive + "' big.bin\n" + "rc=$?\n" +
                         // 1 reads as success to the front end; it must not pass for a failed mount.
                         "[ $rc -eq 1 ] && exit 80\n" + "cmp -s '" + (root / "old.j").string() + "' '" +
                         (root / "mnt/t.j").string() + "' || exit 78\n" + "ls -A '" +
                         (root / "mnt").string() + "' | grep -q jar32- && exit 79\n" + "exit $rc\n";
    win32::jarproc::Ended end;
    try {
        win32::jarproc::Child child({"unshare", "-m", "sh", "-c", script});
        end = child.Wait();
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    if (!end.exited || end.code == 77 || end.code == 127 || end.code == 1)
        GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_NE(end.code, 78) << "the old archive changed";
    EXPECT_NE(end.code, 79) << "a temporary file was left";
    EXPECT_NE(end.code, 80) << "a full disk was reported as success";
    EXPECT_EQ(end.code, jar32::WriteError);
}

// A file is replaced by way of a temporary one beside it, whose name keeps within the 255 bytes a
// name may have however long the file's own name is; so is an archive.
TEST_F(Safety, LongNamesCanBeReplaced)
{
    const std::vector<std::string> names = {std::string(250, 'n'), std::string(251, 'o') + ".txt", [] {
                                                std::string s;
                                                for (int i = 0; i < 85; ++i)
                                                    s += "\u8a9e"; // 3 bytes each: 255 in all
                                                return s;
                                            }()};
    std::vector<std::string> members;
    for (const std::string& name : names) {
        ASSERT_EQ(name.size() <= 255, true) << name.size();
        Write(name, "from the archive");
        members.push_back(name);
    }
    const stdfs::path archive = root / (std::string(248, 'a') + ".j");
    ASSERT_EQ(Run(Opts(Command::Add, archive, members)).code, 0);
    Write("more.txt", "more");
    Result again = Run(Opts(Command::Add, archive, {"more.txt"}));
    ASSERT_EQ(again.code, 0) << again.err;

    auto x = Opts(Command::Extract, archive, {"*"});
    x.outputDir = Win(root / "src");
    for (const std::string& name : names)
        Write(name, "changed on disk");
    Result r = Run(x);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& name : names)
        EXPECT_EQ(Read(name), "from the archive") << name.size();
    EXPECT_FALSE(HasTempFiles(root / "src"));
    EXPECT_FALSE(HasTempFiles(root));
}

class Killed : public Safety {
protected:
    // Starts jar32 with these words and returns it once begun() holds; nullptr when there is no
    // jar32 program, or (a failure) when it ended first.
    static std::unique_ptr<win32::jarproc::Child> StartUntil(std::vector<std::string> words,
                                                             const std::function<bool()>& begun)
    {
        const std::string jar = Jar32Program();
        if (jar.empty())
            return nullptr;
        words.insert(words.begin(), jar);
        auto child = std::make_unique<win32::jarproc::Child>(words, "/dev/null", "/dev/null");
        while (!begun()) {
            if (!child->Running()) {
                ADD_FAILURE() << "jar32 ended before it could be stopped";
                return nullptr;
            }
            std::this_thread::yield();
        }
        return child;
    }
    // Starts jar32 adding a big file to an existing archive and returns once the new archive's
    // temporary file is being written.
    std::unique_ptr<win32::jarproc::Child> StartBigAdd()
    {
        if (Jar32Program().empty())
            return nullptr;
        Write("a.txt", "a");
        EXPECT_EQ(Run(Opts(Command::Add, root / "t.j", {"a.txt"})).code, 0);
        before = Read(root / "t.j");
        Write("big.bin", Noise(64u << 20, 7));
        return StartUntil({"a", "-y", "-m4", Win(root / "t.j"), "big.bin"}, [this] {
            for (const auto& e : stdfs::directory_iterator(root)) {
                std::error_code ec;
                if (e.path().filename().string().find(".jar32-") != std::string::npos &&
                    stdfs::file_size(e.path(), ec) > 200)
                    return true;
            }
            return false;
        });
    }
    std::string before;
};

TEST_F(Killed, KillNineMidWriteLeavesTheOldArchive)
{
    auto child = StartBigAdd();
    if (!child) {
        if (!HasFailure())
            GTEST_SKIP() << "no jar32 program beside the tests";
        return;
    }
    // The process gets no chance to tidy up after this, so the test makes no demand about
    // temporary files, unlike the interrupt test below.
    child->Kill();
    win32::jarproc::Ended end = child->Wait();
    EXPECT_TRUE(end.signalled);
    EXPECT_TRUE(Read(root / "t.j") == before);
    EXPECT_EQ(Run(Opts(Command::Test, root / "t.j")).code, 0);
}

TEST_F(Killed, InterruptStopsWithCodeElevenAndCleansUp)
{
    auto child = StartBigAdd();
    if (!child) {
        if (!HasFailure())
            GTEST_SKIP() << "no jar32 program beside the tests";
        return;
    }
    child->Interrupt();
    win32::jarproc::Ended end = child->Wait();
    // The interrupt must end in a normal exit, not death by signal; only then does the exit code
    // mean anything.
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, jar32::Interrupted);
    EXPECT_TRUE(Read(root / "t.j") == before);
    EXPECT_FALSE(HasTempFiles(root));
}

// Extraction writes a member under a temporary name and renames it into place once its CRC
// holds: however it is stopped, the member's own name holds the whole member or nothing.
class KilledExtract : public Killed {
protected:
    // Starts jar32 extracting a big member and returns once its file has been begun.
    std::unique_ptr<win32::jarproc::Child> StartBigExtract()
    {
        if (Jar32Program().empty())
            return nullptr;
        out = root / "out";
        Write("big.bin", Noise(kSize, 8));
        auto add = Opts(Command::Add, root / "x.j", {"big.bin"});
        add.level = 1;
        EXPECT_EQ(Run(add).code, 0);
        return StartUntil({"x", "-y", "-o" + Win(out), Win(root / "x.j")}, [this] {
            std::error_code ec;
            for (const auto& e : stdfs::directory_iterator(out, ec))
                if (e.is_regular_file())
                    return true;
            return false;
        });
    }
    // The member's own name holds nothing, or all of it.
    void ExpectNoPartialFile()
    {
        if (stdfs::exists(out / "big.bin")) {
            EXPECT_TRUE(Read(out / "big.bin") == Noise(kSize, 8)) << "a partial file under the member's name";
        }
    }
    static constexpr std::size_t kSize = 96u << 20;
    stdfs::path out; // the destination, below the fixture's folder
};

TEST_F(KilledExtract, KillNineLeavesNoPartialFile)
{
    auto child = StartBigExtract();
    if (!child) {
        if (!HasFailure())
            GTEST_SKIP() << "no jar32 program beside the tests";
        return;
    }
    child->Kill();
    EXPECT_TRUE(child->Wait().signalled);
    ExpectNoPartialFile();
}

TEST_F(KilledExtract, SecondCtrlCLeavesNoPartialFile)
{
    auto child = StartBigExtract();
    if (!child) {
        if (!HasFailure())
            GTEST_SKIP() << "no jar32 program beside the tests";
        return;
    }
    // Both arrive before jar32 gets to stop: the second one leaves at once, without cleaning up.
    child->Pause();
    child->Interrupt();
    child->Terminate();
    child->Resume();
    win32::jarproc::Ended end = child->Wait();
    ASSERT_TRUE(end.exited);
    // The code of whichever was handled first.
    EXPECT_TRUE(end.code == jar32::Interrupted || end.code == jar32::Terminated) << end.code;
    ExpectNoPartialFile();
}

} // namespace
} // namespace jar32test
