// The real terminal: questions answered from standard input, "no" at the end of input, the
// password read without showing up in the output, output and message order, lost output.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "jar32/exitcodes.h"
#include "jar32/interrupt.h"
#include "jar32/terminal.h"
#include "platform/win32/tty.h"

namespace {

// A unique_ptr calls its deleter only for a non-null pointer, so a File whose tmpfile or fopen
// failed closes nothing when it goes.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Contents(std::FILE* file)
{
    // The text was written through this same stream, so it is flushed and the position set back
    // before reading. The loop then stops at the end of the file, which lets a test go on writing
    // afterwards, as AssumeYesAsksNothing does.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

// A terminal whose input is a pipe fed by the test and whose output and errors are files.
class TerminalTest : public ::testing::Test {
protected:
    // The terminal gets plain pointers to out and err, while the fixture keeps owning them. A
    // terminal local to a test is gone before the fixture closes the files.
    jar32::Terminal MakeTerminal()
    {
        return jar32::Terminal(win32::ConsoleInput(pipe.ReadEnd()), out.get(), err.get());
    }
    // The tests call this before anything reads, on the same thread, so the text has to fit into
    // what the pipe holds unread. A failed ASSERT here leaves only Feed, not the test, and the
    // write end then stays open.
    void Feed(const std::string& text, bool thenClose = true)
    {
        ASSERT_TRUE(pipe.Write(text));
        if (thenClose) {
            // With the write end closed the reader meets the end of input after the text, where it
            // would otherwise wait for more.
            pipe.CloseWriteEnd();
        }
    }

    win32::InputPipe pipe;
    File out{std::tmpfile()};
    File err{std::tmpfile()};
};

// Nobody types an answer or an Enter here, so the terminal itself writes "no" and the line end
// after its " (y/n) " prompt.
TEST_F(TerminalTest, EndOfInputAnswersNo)
{
    Feed("");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_FALSE(terminal.Ask("Overwrite C:\\a.txt?"));
    EXPECT_EQ(Contents(out.get()), "Overwrite C:\\a.txt? (y/n) no\n");
}

// The one line is used up by the first question. The later ones must meet the end of input and not
// repeat the "yes" given before.
TEST_F(TerminalTest, EveryLaterQuestionIsNoToo)
{
    Feed("y\n");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_TRUE(terminal.Ask("First?"));
    EXPECT_FALSE(terminal.Ask("Second?"));
    EXPECT_FALSE(terminal.Ask("Third?"));
}

struct AnswerCase {
    const char* input;
    bool answer;
};

class AnswerTest : public TerminalTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, Answer)
{
    Feed(GetParam().input);
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_EQ(terminal.Ask("Go on?"), GetParam().answer) << GetParam().input;
}

// Blanks, case, "\r" and a missing line end do not matter: "  YES \r\n" and a bare "y" both count.
// "maybe\n\ny\n" takes three attempts, as an empty line is unclear too, so MaxAttempts must be at
// least 3. "yeah" is not a yes although it starts with "y".
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest,
                         ::testing::Values(AnswerCase{"y\n", true}, AnswerCase{"Y\n", true},
                                           AnswerCase{"yes\n", true}, AnswerCase{"  YES \r\n", true},
                                           AnswerCase{"y", true}, AnswerCase{"n\n", false},
                                           AnswerCase{"No\n", false}, AnswerCase{"maybe\n\ny\n", true},
                                           AnswerCase{"maybe\n", false}, AnswerCase{"yeah\nno\n", false},
                                           AnswerCase{"", false}));

TEST_F(TerminalTest, UnclearAnswersAreAskedAgainThenNo)
{
    std::string noise;
    // There are five more unclear lines than attempts, with a "y" behind them. If the limit did
    // not hold, that "y" would be reached and the answer would be yes.
    for (int i = 0; i < jar32::Terminal::MaxAttempts + 5; ++i) {
        noise += "what\n";
    }
    noise += "y\n";
    Feed(noise);
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_FALSE(terminal.Ask("Go on?"));
    const std::string shown = Contents(out.get());
    std::size_t asked = 0;
    for (std::size_t at = shown.find("Go on?"); at != std::string::npos; at = shown.find("Go on?", at + 1)) {
        ++asked;
    }
    EXPECT_EQ(asked, static_cast<std::size_t>(jar32::Terminal::MaxAttempts));
}

TEST_F(TerminalTest, AnAnswerLongerThanTheLimitIsNotTaken)
{
    // Without its trailing blanks this line would be a plain "y". The answer no therefore shows
    // that the length counts before the blanks are dropped; the next read finds the end of input.
    Feed("y" + std::string(jar32::Terminal::MaxAnswer + 10, ' ') + "\n");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_FALSE(terminal.Ask("Go on?"));
}

TEST_F(TerminalTest, AssumeYesAsksNothing)
{
    // The fed "n" serves twice: it would turn the first answer into no if it were read, and it
    // must still be there once the assumption is off.
    Feed("n\n");
    jar32::Terminal terminal = MakeTerminal();
    terminal.SetAssumeYes(true);
    EXPECT_TRUE(terminal.Ask("Overwrite?"));
    EXPECT_EQ(Contents(out.get()), "");
    terminal.SetAssumeYes(false);
    EXPECT_FALSE(terminal.Ask("Overwrite?")); // the "n" is still there to be read
}

TEST_F(TerminalTest, QuestionWaitsForTheAnswer)
{
    Feed("", false); // the pipe stays open: the answer comes after the question is out
    jar32::Terminal terminal = MakeTerminal();
    // The write end is still open, so the line end alone must complete the answer. A reader that
    // waited for the end of input would hang here.
    ASSERT_TRUE(pipe.Write("yes\n"));
    EXPECT_TRUE(terminal.Ask("Go on?"));
}

// The line end "\r\n" is taken off but the blank inside the password is kept. Input from a pipe
// has no echo to hide, so no line end follows the prompt, unlike in AskPasswordEndsTheHiddenLine.
TEST_F(TerminalTest, PasswordIsReadButNeverShown)
{
    Feed("Secret 123\r\n");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_EQ(terminal.AskPassword("Password: "), "Secret 123");
    const std::string shown = Contents(out.get());
    EXPECT_EQ(shown, "Password: ");
    EXPECT_EQ(Contents(err.get()), "");
}

// A caller can't tell the end of input from an empty password: both come back as empty text.
TEST_F(TerminalTest, PasswordAtEndOfInputIsEmpty)
{
    Feed("");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_EQ(terminal.AskPassword("Password: "), "");
}

TEST_F(TerminalTest, OverlongPasswordIsRefusedNotCut)
{
    // One character over the limit gives empty text and not the first MaxAnswer characters, since
    // a shortened password would be a different one. PasswordOfTheLongestLength checks the other
    // side of this limit.
    Feed(std::string(jar32::Terminal::MaxAnswer + 1, 'p') + "\n");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_EQ(terminal.AskPassword("Password: "), "");
}

TEST_F(TerminalTest, PasswordOfTheLongestLength)
{
    const std::string longest(jar32::Terminal::MaxAnswer, 'p');
    Feed(longest + "\n");
    jar32::Terminal terminal = MakeTerminal();
    EXPECT_EQ(terminal.AskPassword("Password: "), longest);
}

// Out adds nothing, so "part" stays without a line end. Error adds one only where it is missing:
// the first message gets it, and "Second\n" does not get a second one.
TEST_F(TerminalTest, OutputAsIsMessagesOnALineEach)
{
    Feed("");
    jar32::Terminal terminal = MakeTerminal();
    terminal.Out("JAR 1.0\n");
    terminal.Out("part");
    terminal.Error("Cannot open C:\\a.j");
    terminal.Error("Second\n");
    EXPECT_TRUE(terminal.Flush());
    EXPECT_EQ(Contents(out.get()), "JAR 1.0\npart");
    EXPECT_EQ(Contents(err.get()), "Cannot open C:\\a.j\nSecond\n");
}

TEST(TerminalOutput, LostOutputIsReported)
{
    // On Linux every write to /dev/full fails for lack of space, which stands for a full disk.
    File full(std::fopen("/dev/full", "w"));
    if (!full) {
        GTEST_SKIP() << "no /dev/full here";
    }
    File err(std::tmpfile());
    win32::InputPipe pipe;
    jar32::Terminal terminal(win32::ConsoleInput(pipe.ReadEnd()), full.get(), err.get());
    // This is more than a usual stdio buffer holds, so the failure may come inside Out already.
    // Flush has to report it all the same.
    terminal.Out(std::string(100000, 'x'));
    EXPECT_FALSE(terminal.Flush());
}

TEST(ConsoleInput, LinesAndEnds)
{
    win32::InputPipe pipe;
    // This gives four lines: "\r\n" counts as one line end, the empty line comes back as "" and
    // "last" needs no line end. Only after them comes nullopt, and it stays so on further calls,
    // so an empty line and the end of input remain distinct.
    ASSERT_TRUE(pipe.Write("one\r\ntwo\n\nlast"));
    pipe.CloseWriteEnd();
    win32::ConsoleInput input(pipe.ReadEnd());
    EXPECT_FALSE(input.IsTerminal());
    EXPECT_EQ(input.ReadLine(100, false), "one");
    EXPECT_EQ(input.ReadLine(100, true), "two");
    EXPECT_EQ(input.ReadLine(100, false), "");
    EXPECT_EQ(input.ReadLine(100, false), "last");
    EXPECT_EQ(input.ReadLine(100, false), std::nullopt);
    EXPECT_EQ(input.ReadLine(100, false), std::nullopt);
}

TEST(ConsoleInput, LongLineComesBackCutByOne)
{
    win32::InputPipe pipe;
    ASSERT_TRUE(pipe.Write("abcdefgh\n"));
    pipe.CloseWriteEnd();
    win32::ConsoleInput input(pipe.ReadEnd());
    // With a limit of 4 five characters come back. The extra one tells the caller that the line
    // was too long, as a result of exactly 4 would look complete.
    EXPECT_EQ(input.ReadLine(4, false), "abcde");
}

TEST(ConsoleInput, ClosedDescriptorIsEndOfInput)
{
    win32::ConsoleInput input(-1);
    EXPECT_FALSE(input.IsTerminal());
    EXPECT_EQ(input.ReadLine(100, true), std::nullopt);
}

// ---- On a real terminal

class TerminalEchoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test body from running, so the tests can use pty
        // without a null check.
        try {
            pty = std::make_unique<win32::PseudoTerminal>();
        } catch (const std::system_error& error) {
            GTEST_SKIP() << "no pseudo-terminal here: " << error.what();
        }
    }
    // Waits (without a clock) until the reader on the other thread has switched echo off.
    bool WaitForEchoOff()
    {
        // The count limits the wait: if echo never goes off, the caller gets false and can fail
        // instead of spinning for ever.
        for (long spins = 0; spins < 100'000'000; ++spins) {
            if (!pty->Echoes()) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    std::unique_ptr<win32::PseudoTerminal> pty;
};

TEST_F(TerminalEchoTest, ThePasswordIsNotShownAsItIsTyped)
{
    win32::ConsoleInput input(pty->Terminal());
    ASSERT_TRUE(input.IsTerminal());
    // Echo has to be on at the start, or WaitForEchoOff would return at once and prove nothing.
    ASSERT_TRUE(pty->Echoes());
    std::optional<std::string> line;
    std::thread reader([&] { line = input.ReadLine(100, true); });
    // Typing starts only after echo is off, because the pseudo-terminal would show whatever
    // arrives before that.
    const bool off = WaitForEchoOff();
    EXPECT_TRUE(pty->Type("Secret 123\n"));
    // The join comes before ASSERT_TRUE(off): leaving the test with a joinable thread would end
    // the whole process. It also makes line ready to be read on this thread.
    reader.join();
    ASSERT_TRUE(off);
    EXPECT_EQ(line, "Secret 123");
    EXPECT_EQ(pty->Shown().find("Secret"), std::string::npos);
    EXPECT_TRUE(pty->Echoes()); // given back
}

TEST_F(TerminalEchoTest, AnswersAreShown)
{
    win32::ConsoleInput input(pty->Terminal());
    // The text can be typed before anyone reads: the terminal echoes it on arrival and keeps it
    // until ReadLine, called here without hiding, fetches it.
    EXPECT_TRUE(pty->Type("yes\n"));
    EXPECT_EQ(input.ReadLine(100, false), "yes");
    EXPECT_NE(pty->Shown().find("yes"), std::string::npos);
}

TEST_F(TerminalEchoTest, AskPasswordEndsTheHiddenLine)
{
    File out(std::tmpfile());
    File err(std::tmpfile());
    jar32::Terminal terminal(win32::ConsoleInput(pty->Terminal()), out.get(), err.get());
    std::string password;
    std::thread asker([&] { password = terminal.AskPassword("Password: "); });
    // The same order as in ThePasswordIsNotShownAsItIsTyped: wait, type, join, and only then
    // assert.
    const bool off = WaitForEchoOff();
    EXPECT_TRUE(pty->Type("pass word\n"));
    asker.join();
    ASSERT_TRUE(off);
    EXPECT_EQ(password, "pass word");
    EXPECT_EQ(Contents(out.get()), "Password: \n"); // the Enter that was not echoed
    EXPECT_EQ(pty->Shown().find("pass"), std::string::npos);
}

// ---- The interrupt flag

class InterruptTest : public ::testing::Test {
protected:
    // The flag belongs to the whole process. It is cleared before and after each test, so that a
    // leftover request can't answer the questions of another test with no.
    void SetUp() override { jar32::ClearInterrupt(); }
    void TearDown() override { jar32::ClearInterrupt(); }
};

// The exit code is 0 until something is requested. After that the first code stays, and the later
// Terminated does not replace Interrupted.
TEST_F(InterruptTest, FirstRequestCounts)
{
    EXPECT_FALSE(jar32::InterruptRequested());
    EXPECT_EQ(jar32::InterruptExitCode(), 0);
    jar32::RequestInterrupt(jar32::Interrupted);
    jar32::RequestInterrupt(jar32::Terminated);
    EXPECT_TRUE(jar32::InterruptRequested());
    EXPECT_EQ(jar32::InterruptExitCode(), jar32::Interrupted);
}

TEST_F(InterruptTest, SignalsSetTheFlag)
{
    jar32::InstallInterruptHandler();
    std::raise(SIGINT);
    EXPECT_TRUE(jar32::InterruptRequested());
    EXPECT_EQ(jar32::InterruptExitCode(), jar32::Interrupted);
    // Clearing between the signals is required: the first request would keep its code, and a
    // second signal on a set flag ends the process. raise returns after the handler has run, so
    // each check can follow directly.
    jar32::ClearInterrupt();
    std::raise(SIGTERM);
    EXPECT_EQ(jar32::InterruptExitCode(), jar32::Terminated);
    jar32::ClearInterrupt();
    std::raise(SIGHUP);
    EXPECT_EQ(jar32::InterruptExitCode(), jar32::Terminated);
}

TEST_F(InterruptTest, QuestionsAfterTheSignalEndAtOnce)
{
    jar32::InstallInterruptHandler();
    std::raise(SIGINT);
    win32::InputPipe pipe; // open and empty: without the signal these would wait
    File out(std::tmpfile());
    File err(std::tmpfile());
    jar32::Terminal terminal(win32::ConsoleInput(pipe.ReadEnd()), out.get(), err.get());
    EXPECT_FALSE(terminal.Ask("Go on?"));
    EXPECT_EQ(terminal.AskPassword("Password: "), "");
}

TEST_F(InterruptTest, TheSignalEndsAQuestionWaitingOnAnotherThread)
{
    jar32::InstallInterruptHandler();
    win32::InputPipe pipe;
    File out(std::tmpfile());
    File err(std::tmpfile());
    jar32::Terminal terminal(win32::ConsoleInput(pipe.ReadEnd()), out.get(), err.get());
    // It starts as true, so the false seen after the join must have come from Ask.
    bool answer = true;
    std::thread asker([&] { answer = terminal.Ask("Go on?"); });
    std::raise(SIGINT); // handled on this thread, before or while the other one waits
    asker.join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(jar32::InterruptExitCode(), jar32::Interrupted);
}

// Clearing must take back all effects of the signal on reading, not only the flag, or this
// question would end with no although "y" is waiting.
TEST_F(InterruptTest, ClearedQuestionsWaitForInputAgain)
{
    jar32::InstallInterruptHandler();
    std::raise(SIGTERM);
    jar32::ClearInterrupt();
    win32::InputPipe pipe;
    ASSERT_TRUE(pipe.Write("y\n"));
    File out(std::tmpfile());
    File err(std::tmpfile());
    jar32::Terminal terminal(win32::ConsoleInput(pipe.ReadEnd()), out.get(), err.get());
    EXPECT_TRUE(terminal.Ask("Go on?"));
}

TEST_F(InterruptTest, SecondSignalLeavesAtOnce)
{
    // The statement runs in a child process, so the test program survives the exit. _Exit(0) is
    // reached only if the second signal did not end the child, and its code 0 then fails the
    // check.
    EXPECT_EXIT(
        {
            jar32::InstallInterruptHandler();
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(jar32::Interrupted), "");
}

} // namespace
