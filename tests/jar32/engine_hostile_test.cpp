// Hostile input: crafted archives, volumes and sources that are not regular files, and names that
// hold control characters. Every command ends with its documented code and a message, and its work
// and memory stay proportional to what is really there: shown by running it in a child under a
// memory or processor-time limit (and a watchdog for hangs), never by timing it.
#include <cstring>

#include <sys/stat.h>

#include "engine_fixture.h"
#include "jar32/crypto.h"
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

} // namespace
} // namespace jar32test
