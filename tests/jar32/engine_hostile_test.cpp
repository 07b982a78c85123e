// Hostile input: crafted archives, volumes and sources that are not regular files, and names that
// hold control characters. Every command ends with its documented code and a message, and its work
// and memory stay proportional to what is really there: shown by running it in a child under a
// memory or processor-time limit (and a watchdog for hangs), never by timing it.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "crafted_archive.h"
#include "engine_fixture.h"
#include "jar32/crypto.h"
#include "jar32/internal.h"
#include "jar32/interrupt.h"
#include "platform/win32/jarproc.h"

namespace jar32test {
namespace {

using jar32::Command;
namespace proc = win32::jarproc;

class Hostile : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
    }

    // The exit code of body run in a child under limits; -1 (and a failure) when it did not exit.
    static int Bounded(const std::function<int()>& body, proc::Limits limits)
    {
        if (limits.watchdogSeconds == 0)
            limits.watchdogSeconds = 120;
        proc::Ended end = proc::RunLimited(body, limits);
        EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
        return end.exited ? end.code : -1;
    }

    static void MakeFifo(const stdfs::path& p)
    {
        std::error_code ec;
        stdfs::remove(p, ec);
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    }
};

// A console whose questions run an action first, to change the disk between gathering and reading.
class ActingConsole : public ScriptedConsole {
public:
    std::function<void()> onAsk;
    bool Ask(const std::string& question) override
    {
        if (onAsk)
            onAsk();
        return ScriptedConsole::Ask(question);
    }
};

TEST_F(Hostile, FifoInPlaceOfAVolumeIsRefusedWithoutWaiting)
{
    Write("v/noise.bin", Noise(200 * 1024, 1));
    jar32::Options add = Opts(Command::Add, root / "t.j", {"v\\*"});
    add.volumeKiB = 64;
    ASSERT_EQ(Run(add).code, 0);
    ASSERT_TRUE(stdfs::exists(root / "t.j02"));
    MakeFifo(root / "t.j01");
    for (Command c : {Command::List, Command::Test}) {
        int code = Bounded(
            [&] {
                Result r = Run(Opts(c, root / "t.j"));
                return r.err.find("not a regular file") != std::string::npos ? r.code : 100 + r.code;
            },
            {});
        EXPECT_EQ(code, jar32::CannotOpen) << static_cast<char>(c);
    }
}

TEST_F(Hostile, SourceTurnedIntoAFifoIsSkippedWithoutWaiting)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    int code = Bounded(
        [&] {
            jar32::Options o = Opts(Command::Add, root / "t.j", {"a.txt", "b.txt"});
            o.queryEach = true;
            o.assumeYes = false;
            ActingConsole console;
            console.answers = {true, true};
            // Gathered as a file, a FIFO by the time it is read.
            console.onAsk = [&] { MakeFifo(root / "src/b.txt"); };
            int rc = jar32::Run(o, console);
            return rc == jar32::FatalError && console.err.find("not a regular file") != std::string::npos
                       ? 0
                       : 100 + rc;
        },
        {});
    EXPECT_EQ(code, 0);
    Result l = Run(Opts(Command::List, root / "t.j"));
    EXPECT_EQ(l.code, 0);
    EXPECT_NE(l.out.find("a.txt"), std::string::npos);
    EXPECT_EQ(l.out.find("b.txt"), std::string::npos);
}

// 200,000 plain -x patterns and 10,000 names to pick, against 20,000 members: each member costs a
// few lookups, so the selection takes a fraction of the 20 s of processor time it is given
// (comparing every pattern with every member takes minutes). Plain patterns keep their meaning:
// -x case-blind on the last part or the whole name, names exact or as a folder ending in "\\".
TEST_F(Hostile, ManyPlainPatternsCostLookupsNotComparisons)
{
    int code = Bounded(
        [] {
            std::vector<jar32::format::Member> members(20000);
            for (std::size_t i = 0; i < members.size(); ++i)
                members[i].name = "dir" + std::to_string(i % 100) + "\\file" + std::to_string(i) + ".txt";
            std::vector<std::string> excludes;
            for (int i = 0; i < 200000; ++i)
                excludes.push_back("OTHER" + std::to_string(i) + ".TXT");
            excludes.push_back("FILE8.TXT");         // the last part, any case
            excludes.push_back("DIR1\\FILE101.TXT"); // the whole name, any case
            std::vector<std::string> names;
            for (std::size_t i = 0; i < members.size(); i += 2)
                names.push_back(members[i].name);
            names.push_back("dir1\\");        // a folder: what lies in it
            names.push_back("\\nothing.txt"); // picks nothing
            jar32::Selection selection(names, excludes);
            for (std::size_t i = 0; i < members.size(); ++i) {
                const bool expected = (i % 2 == 0 || i % 100 == 1) && i != 8 && i != 101;
                if (selection.Picks(members[i]) != expected)
                    return 1;
            }
            // The name of an excluded member picks nothing either.
            const std::vector<std::string> unused{"dir8\\file8.txt", "\\nothing.txt"};
            return selection.Unused() == unused ? 0 : 2;
        },
        {.cpuSeconds = 20});
    EXPECT_EQ(code, 0);
}

// Deriving the key takes seconds by design; Ctrl-C during it ends the command at once with 11. The
// derivation is held back until the command has ended, so only the signal can have ended it.
TEST_F(Hostile, CtrlCEndsTheWaitForTheKey)
{
    Write("a.txt", "a");
    jar32::Options add = Opts(Command::Add, root / "t.j", {"a.txt"});
    add.password = "password1";
    ASSERT_EQ(Run(add).code, 0);
    int code = Bounded(
        [&] {
            struct Gate {
                std::mutex mutex;
                std::condition_variable opened;
                bool open = false;
                std::atomic<bool> reached{false};
            };
            jar32::ClearInterrupt(); // the add's commit held interrupts off
            auto gate = std::make_shared<Gate>();
            jar32::crypto::SetBeforeDerivationForTesting([gate] {
                gate->reached = true;
                std::unique_lock<std::mutex> lock(gate->mutex);
                gate->opened.wait(lock, [&] { return gate->open; });
            });
            std::thread ctrlC([gate] {
                while (!gate->reached)
                    std::this_thread::yield();
                jar32::RequestInterrupt(jar32::Interrupted);
            });
            jar32::Options test = Opts(Command::Test, root / "t.j");
            test.password = "password1";
            Result r = Run(test);
            ctrlC.join();
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                gate->open = true;
            }
            gate->opened.notify_all();
            return r.code;
        },
        {});
    EXPECT_EQ(code, jar32::Interrupted);
}

// The control characters of a line: anything below a blank but the line end itself.
std::string ControlsIn(const std::string& text)
{
    std::string found;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            found += std::to_string(static_cast<int>(c)) + " ";
    return found;
}

// Crafted names with line breaks and escape sequences, raw or as the path layer escapes them:
// every command prints them escaped as the listing does, and none is made a file name on disk.
TEST_F(Hostile, ControlCharactersInNamesNeverReachTheOutputNorTheDisk)
{
    const std::string esc = "\xEF\x80\x9B"; // U+F01B: ESC as a stored name carries it
    Craft(root / "bad.j", {
                              {"evil\x1b[2Jname.txt", "1"},
                              {"line\nTotal files: 9.txt", "2"},
                              {"dir\rx\\in.txt", "3"},
                              {"esc" + esc + "[31m.txt", "4"},
                              {"fine.txt", "5"},
                          });
    struct Case {
        Command command;
        std::vector<std::string> names;
        int code;
    };
    const Case cases[] = {
        {Command::Extract, {"*", "no\x1bmatch"}, jar32::FatalError},
        {Command::ExtractFlat, {"*"}, jar32::FatalError},
        {Command::Test, {}, jar32::FatalError},
        {Command::List, {}, jar32::Success},
        {Command::Delete, {"*"}, jar32::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.command));
        stdfs::remove_all(root / "out");
        stdfs::copy_file(root / "bad.j", root / "t.j", stdfs::copy_options::overwrite_existing);
        jar32::Options o = Opts(c.command, root / "t.j", c.names);
        o.outputDir = Win(root / "out");
        Result r = Run(o);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(ControlsIn(r.out), "") << r.out;
        EXPECT_EQ(ControlsIn(r.err), "") << r.err;
        if (c.command == Command::Extract || c.command == Command::ExtractFlat) {
            std::vector<std::string> made;
            for (const auto& e : stdfs::recursive_directory_iterator(root / "out"))
                made.push_back(e.path().filename().string());
            EXPECT_EQ(made, std::vector<std::string>{"fine.txt"});
            EXPECT_NE(r.err.find("control character"), std::string::npos) << r.err;
        }
    }
}

// A file whose name holds a control character could never be extracted again: a and m leave it
// where it is, with a warning, and take the rest.
TEST_F(Hostile, FilesWithControlCharactersInTheirNamesAreNotTaken)
{
    Write("d/bad\nname.txt", "kept on disk");
    Write("d/good.txt", "good");
    Result m = Run(Opts(Command::Move, root / "t.j", {"d\\*"}));
    EXPECT_EQ(m.code, jar32::Warning) << m.err;
    EXPECT_EQ(ControlsIn(m.err), "") << m.err;
    EXPECT_NE(m.err.find("control character"), std::string::npos) << m.err;
    EXPECT_EQ(Read(root / "src/d/bad\nname.txt"), "kept on disk");
    EXPECT_FALSE(stdfs::exists(root / "src/d/good.txt"));
    Result l = Run(Opts(Command::List, root / "t.j"));
    EXPECT_NE(l.out.find("good.txt"), std::string::npos);
    EXPECT_EQ(l.out.find("name.txt"), std::string::npos);
}

// Members whose data overlaps: no archive jar32 writes has them, and they would let a few bytes
// of directory make every reader go over the same data again and again.
TEST_F(Hostile, MembersSharingDataAreADamagedArchive)
{
    const std::string data = Noise(1000, 5);
    const std::string_view bytes = data;
    using jar32::format::Member;
    struct Shape {
        const char* what;
        std::vector<Member> members;
    };
    const Shape shapes[] = {
        {"the same data twice", {RawMember("a.txt", 0, 0, data), RawMember("b.txt", 0, 0, data)}},
        {"one inside another",
         {RawMember("a.txt", 0, 0, data), RawMember("b.txt", 0, 100, data.substr(100, 50))}},
        {"overlapping by a byte",
         {RawMember("a.txt", 0, 0, data.substr(0, 600)), RawMember("b.txt", 0, 599, data.substr(599))}},
    };
    for (const Shape& shape : shapes) {
        for (Command c : {Command::List, Command::Test, Command::Extract, Command::Delete}) {
            SCOPED_TRACE(std::string(shape.what) + " " + static_cast<char>(c));
            WriteRaw(root / "t.j", {{bytes}, true, shape.members});
            jar32::Options o =
                Opts(c, root / "t.j",
                     c == Command::Delete ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
            o.outputDir = Win(root / "out");
            Result r = Run(o);
            EXPECT_EQ(r.code, jar32::FatalError);
            EXPECT_NE(r.err.find("share data"), std::string::npos) << r.err;
        }
    }
    // Neighbours that only touch are a sound archive, whatever order the directory lists them in.
    WriteRaw(root / "t.j",
             {{bytes},
              true,
              {RawMember("b.txt", 0, 600, data.substr(600)), RawMember("a.txt", 0, 0, data.substr(0, 600))}});
    Result t = Run(Opts(Command::Test, root / "t.j"));
    EXPECT_EQ(t.code, jar32::Success) << t.err;
}

// 100,000 members that each claim the same 200 blocks of 16 MiB (some 200 KB of archive): the
// listing is refused as damaged within 512 MiB of memory, instead of tracking members times
// blocks pieces of data.
TEST_F(Hostile, MembersClaimingTheSameBlocksCostTheListingNothing)
{
    const std::string zeros(16u << 20, '\0');
    RawArchive raw;
    raw.blocks.assign(200, zeros);
    for (int i = 0; i < 100000; ++i) {
        jar32::format::Member m;
        m.name = "m" + std::to_string(i);
        m.size = std::uint64_t{200} * zeros.size();
        m.block = 0;
        raw.members.push_back(m);
    }
    WriteRaw(root / "t.j", raw);
    ASSERT_LT(stdfs::file_size(root / "t.j"), 1u << 20);
    int code = Bounded([&] { return Run(Opts(Command::List, root / "t.j")).code; },
                       {.addressSpace = std::uint64_t{512} << 20});
    EXPECT_EQ(code, jar32::FatalError);
}

// A directory that unpacks into far more members than its stored bytes could describe: 200,000
// empty members of one name in a few kilobytes. Refused before the members are built.
TEST_F(Hostile, DirectoryOfMoreMembersThanItsBytesIsRefused)
{
    RawArchive raw;
    raw.members.assign(200000, RawMember("a", 0, 0, ""));
    WriteRaw(root / "t.j", raw);
    ASSERT_LT(stdfs::file_size(root / "t.j"), 64u << 10);
    for (Command c : {Command::List, Command::Test}) {
        Result r = Run(Opts(c, root / "t.j"));
        EXPECT_EQ(r.code, jar32::FatalError) << static_cast<char>(c);
        EXPECT_NE(r.err.find("more members than"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Total files"), std::string::npos);
    }
}

// What the writer makes is read back, also a list that zstd would pack tighter than readers take:
// it is stored as it is.
TEST_F(Hostile, TheWriterKeepsItsDirectoriesWithinTheReadersLimit)
{
    Craft(root / "t.j", std::vector<std::pair<std::string, std::string>>(100000, {"same", ""}));
    Result r = Run(Opts(Command::List, root / "t.j"));
    EXPECT_EQ(r.code, jar32::Success) << r.err;
    EXPECT_NE(r.out.find("Total files: 100000"), std::string::npos);
}

// Members that run from one block into the next tie those blocks together: a change copies such a
// run whole or packs it again whole. Here A spans blocks 0 and 1, B blocks 1 and 2, and C, deleted,
// sits in block 2.
TEST_F(Hostile, BlocksJoinedByMembersAreCopiedOrRepackedTogether)
{
    const std::string a = Noise(150, 1), b = Noise(100, 2), c = Noise(30, 3);
    const std::string block0 = a.substr(0, 100), block1 = a.substr(100) + b.substr(0, 50),
                      block2 = b.substr(50) + c, lone = Noise(40, 4);
    WriteRaw(root / "t.j", {{block0, block1, block2, lone},
                            false,
                            {RawMember("a", 0, 0, a), RawMember("b", 1, 50, b), RawMember("c", 2, 50, c),
                             RawMember("d", 3, 0, lone)}});
    ASSERT_EQ(Run(Opts(Command::Test, root / "t.j")).code, jar32::Success);
    Result d = Run(Opts(Command::Delete, root / "t.j", {"c"}));
    ASSERT_EQ(d.code, jar32::Success) << d.err;
    jar32::Options x = Opts(Command::Extract, root / "t.j");
    x.outputDir = Win(root / "out");
    Result r = Run(x);
    ASSERT_EQ(r.code, jar32::Success) << r.err;
    EXPECT_TRUE(Read(root / "out/a") == a);
    EXPECT_TRUE(Read(root / "out/b") == b);
    EXPECT_TRUE(Read(root / "out/d") == lone);
    EXPECT_FALSE(stdfs::exists(root / "out/c"));
}

// A change packs the kept members of changed blocks again in the order their data lies in, so each
// old block is unpacked once: 100,000 members listed alternately from two blocks of 8 MB, one
// member of each deleted, within a minute of processor time (unpacking a block per member would
// take hours).
TEST_F(Hostile, RepackingUnpacksEachOldBlockOnce)
{
    const std::string zeros(160, '\0');
    const std::string block(8000000, '\0');
    RawArchive raw;
    raw.blocks = {block, block};
    for (std::uint32_t i = 0; i < 100000; ++i)
        raw.members.push_back(RawMember("m" + std::to_string(i), i % 2, (i / 2) * 160, zeros));
    WriteRaw(root / "t.j", raw);
    int code = Bounded(
        [&] {
            Result d = Run(Opts(Command::Delete, root / "t.j", {"m0", "m1"}));
            if (d.code != jar32::Success)
                return 100 + d.code;
            Result t = Run(Opts(Command::Test, root / "t.j"));
            return t.out.find("99998 member(s) tested") != std::string::npos ? t.code : 200 + t.code;
        },
        {.cpuSeconds = 60});
    EXPECT_EQ(code, jar32::Success);
}

class Authenticated : public Hostile {
protected:
    void SetUp() override
    {
        Hostile::SetUp();
        Write("a.txt", "alpha");
        Write("b.txt", "beta");
        stdfs::create_directories(root / "src/d");
        jar32::Options add = Opts(Command::Add, root / "t.j", {"a.txt", "b.txt", "d"});
        add.password = "password1";
        ASSERT_EQ(Run(add).code, jar32::Success);
        ASSERT_EQ(Test().code, jar32::Success);
    }
    Result WithPassword(Command c, std::vector<std::string> names = {})
    {
        jar32::Options o = Opts(c, root / "t.j", std::move(names));
        o.password = "password1";
        o.outputDir = Win(root / "out");
        return Run(o);
    }
    Result Test() { return WithPassword(Command::Test); }
};

// In a protected archive whose contents are not hidden, the directory is open to read but
// authenticated with the key: whoever has the password notices any member added, dropped or
// changed in it, and any attempt to pass the archive off as one of the format before that.
TEST_F(Authenticated, ChangesToTheDirectoryAreNoticedWithThePassword)
{
    using jar32::format::Directory;
    const auto erase = [](Directory& d, const std::string& name) {
        std::erase_if(d.members, [&](const jar32::format::Member& m) { return m.name == name; });
    };
    struct Case {
        const char* what;
        std::function<void(Directory&)> change;
        bool dropAuthenticator;
        int code;
    };
    const Case cases[] = {
        {"a member dropped", [&](Directory& d) { erase(d, "b.txt"); }, false, jar32::FatalError},
        {"a folder dropped", [&](Directory& d) { erase(d, "d"); }, false, jar32::FatalError},
        {"an empty member added",
         [](Directory& d) {
             jar32::format::Member m;
             m.name = "new.txt";
             d.members.push_back(m);
         },
         false, jar32::FatalError},
        {"a mode changed",
         [](Directory& d) {
             for (auto& m : d.members)
                 m.mode = 0777;
         },
         false, jar32::FatalError},
        {"the authenticator dropped", [](Directory&) {}, true, jar32::FatalError},
    };
    const std::string before = Read(root / "t.j");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(root / "t.j", before);
        RewriteDirectory(root / "t.j", c.change, c.dropAuthenticator);
        const std::string tampered = Read(root / "t.j");
        for (Command command : {Command::Test, Command::List, Command::Extract, Command::Delete}) {
            Result r = WithPassword(command, command == Command::Delete ? std::vector<std::string>{"a.txt"}
                                                                        : std::vector<std::string>{});
            EXPECT_EQ(r.code, c.code) << static_cast<char>(command) << " " << r.err;
        }
        EXPECT_TRUE(Read(root / "t.j") == tampered); // d changed nothing
        EXPECT_FALSE(stdfs::exists(root / "out/a.txt"));
    }
    // Claiming the format before authentication, without the password to make the verifier
    // agree: the verifier fails.
    Write(root / "t.j", before);
    RewriteDirectory(
        root / "t.j", [&](Directory& d) { erase(d, "b.txt"); }, true);
    RewriteHeader(root / "t.j", [](jar32::format::Header& h) { h.version = 1; });
    EXPECT_EQ(Test().code, jar32::CrcError);
}

// Archives written before the directory was authenticated are read as they were; t says that
// their directory is not authenticated, and any change writes it authenticated.
TEST_F(Authenticated, ArchivesOfTheFormerFormatStillReadAndAreAuthenticatedByAChange)
{
    RewriteDirectory(
        root / "t.j", [](jar32::format::Directory&) {}, true);
    RewriteHeader(root / "t.j", [](jar32::format::Header& h) {
        const jar32::crypto::Key key = jar32::crypto::Unlock(h, "password1");
        h.version = 1;
        const jar32::format::Bytes verifier =
            jar32::crypto::Seal(key, nullptr, 0, jar32::format::VerifierData(h));
        std::copy(verifier.begin(), verifier.end(), h.verifier.begin());
    });
    Result t = Test();
    EXPECT_EQ(t.code, jar32::Warning) << t.err;
    EXPECT_NE(t.err.find("not authenticated"), std::string::npos) << t.err;
    Result x = WithPassword(Command::Extract);
    EXPECT_EQ(x.code, jar32::Success) << x.err;
    EXPECT_EQ(Read(root / "out/b.txt"), "beta");
    Write("c.txt", "gamma");
    EXPECT_EQ(WithPassword(Command::Add, {"c.txt"}).code, jar32::Success);
    EXPECT_EQ(ReadBytes(root / "t.j")[20], jar32::format::kVersion);
    t = Test();
    EXPECT_EQ(t.code, jar32::Success) << t.err;
    EXPECT_EQ(t.err, "");
}

} // namespace
} // namespace jar32test
