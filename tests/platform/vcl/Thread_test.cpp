#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "platform/vcl/Classes.h"

namespace {

// A gate that one side opens and the other waits for: hand-offs without sleeping.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(m_);
        // The flag stays set, so a Wait that comes after Open returns at once and the hand-off
        // cannot be missed.
        open_ = true;
        cv_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_);
        // The predicate covers spurious wake-ups as well as a gate that is already open.
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class Worker : public TThread {
public:
    explicit Worker(int result, bool start = false) : TThread(true), result_(result)
    {
        // By the time the constructor body runs, result_ and runs are initialised, so the new
        // thread cannot see them half built.
        if (start)
            Resume();
    }
    std::atomic<int> runs{0};

protected:
    void Execute() override
    {
        ++runs;
        ReturnValue = result_;
    }

private:
    int result_;
};

TEST(Thread, SuspendedUntilResumed)
{
    Worker w(7);
    EXPECT_FALSE(w.Finished);
    EXPECT_EQ(w.runs, 0);
    EXPECT_THROW(w.WaitFor(), EThread) << "waiting for a thread that never starts would hang";
    w.Resume();
    EXPECT_EQ(w.WaitFor(), 7);
    EXPECT_EQ(w.runs, 1);
    EXPECT_TRUE(w.Finished);
    EXPECT_EQ(w.WaitFor(), 7) << "waiting again returns at once";
    w.Resume(); // resuming a thread that ran goes on unchanged
    EXPECT_EQ(w.runs, 1);
    // Start is stricter than Resume: on a thread that has already run it raises instead of doing
    // nothing.
    EXPECT_THROW(w.Start(), EThread);
    EXPECT_EQ(w.runs, 1);
}

TEST(Thread, StartedFromTheDerivedConstructor)
{
    // The smallest int shows that the full range passes through WaitFor and that no negative value
    // is reserved for errors.
    Worker w(-2147483647 - 1, true);
    EXPECT_EQ(w.WaitFor(), -2147483647 - 1);
    EXPECT_EQ(w.ReturnValue, -2147483647 - 1);
    Worker s(3);
    s.Start();
    EXPECT_EQ(s.WaitFor(), 3);
}

TEST(Thread, AThreadTheSystemCannotMakeRaisesEThreadAndStaysSuspended)
{
    Worker w(7);
    TThread::FailStartsForTesting(1);
    try {
        w.Resume();
        ADD_FAILURE() << "Resume made a thread the system had no room for";
    } catch (const EThread& e) {
        EXPECT_EQ(AnsiString("Thread creation error: Resource temporarily unavailable"), e.Message);
    }
    EXPECT_EQ(w.runs, 0);
    EXPECT_THROW(w.WaitFor(), EThread) << "it was never started";
    w.Resume(); // the next start may succeed
    EXPECT_EQ(w.WaitFor(), 7);
    EXPECT_EQ(w.runs, 1);
}

TEST(Thread, CreatingNotSuspendedIsRefused)
{
    class Eager : public TThread {
    public:
        Eager() : TThread(false) {}
        void Execute() override {}
    };
    // The base constructor raises, so no Eager object ever exists and Execute cannot be reached.
    EXPECT_THROW(Eager(), EThread);
}

TEST(Thread, NeverStartedIsDeletedWithoutRunning)
{
    class Counted : public TThread {
    public:
        explicit Counted(std::atomic<int>& runs) : TThread(true), runs_(runs) {}

    protected:
        void Execute() override { ++runs_; }

    private:
        std::atomic<int>& runs_;
    };
    std::atomic<int> runs{0};
    auto* w = new Counted(runs);
    EXPECT_FALSE(w->Finished);
    delete w; // nothing to wait for, and nothing starts on the way out
    EXPECT_EQ(runs, 0);
}

// Runs until told to terminate; tells when it is inside Execute.
class Looper : public TThread {
public:
    Looper() : TThread(true) {}
    Gate entered;
    // Set before Resume, because Execute copies the pointer before it opens the gate.
    std::atomic<bool>* sawTerminated = nullptr;

protected:
    void Execute() override
    {
        // Nothing of the derived part is touched after the gate: deleting the object destroys
        // it before the base waits for this thread.
        std::atomic<bool>* flag = sawTerminated;
        entered.Open();
        while (!Terminated)
            std::this_thread::yield();
        if (flag)
            *flag = true;
        ReturnValue = 13;
    }
};

TEST(Thread, TerminateIsARequestThatExecuteReads)
{
    Looper t;
    EXPECT_FALSE(t.Terminated);
    t.Resume();
    // From here the thread is known to be in its loop, which only Terminate ends, so the check
    // that it has not finished cannot race.
    t.entered.Wait();
    EXPECT_FALSE(t.Finished);
    t.Terminate();
    EXPECT_TRUE(t.Terminated);
    EXPECT_EQ(t.WaitFor(), 13);
}

TEST(Thread, DeletingTerminatesAndWaits)
{
    std::atomic<bool> sawTerminated{false};
    auto* t = new Looper;
    t->sawTerminated = &sawTerminated;
    t->Resume();
    // Without this wait the object could be deleted before Execute had copied the pointer and
    // opened the gate.
    t->entered.Wait();
    delete t; // returns only after Execute has seen Terminated and ended
    EXPECT_TRUE(sawTerminated);
}

TEST(Thread, ExceptionEscapingExecuteIsKept)
{
    class Failing : public TThread {
    public:
        Failing() : TThread(true) { Resume(); }

    protected:
        void Execute() override
        {
            ReturnValue = 5;
            throw EConvertError("'x' is not a valid integer value");
        }
    };
    Failing f;
    // A value stored before the throw is still returned, and WaitFor itself does not rethrow.
    EXPECT_EQ(f.WaitFor(), 5);
    EXPECT_TRUE(f.Finished);
    const std::exception_ptr e = f.FatalException;
    // Rethrowing a null exception pointer is undefined, so the test stops here if nothing was
    // kept.
    ASSERT_TRUE(e);
    try {
        std::rethrow_exception(e);
    } catch (const EConvertError& err) {
        EXPECT_EQ(err.Message, "'x' is not a valid integer value");
    }
}

TEST(Thread, UnreadFatalExceptionIsReportedOnDestruction)
{
    class Failing : public TThread {
    public:
        Failing() : TThread(true) { Resume(); }

    protected:
        void Execute() override { throw std::runtime_error("disk on fire"); }
    };
    testing::internal::CaptureStderr();
    {
        // The inner scope destroys the thread before the captured output is read. Nothing reads
        // FatalException in between, which is the condition for the report.
        Failing f;
        f.WaitFor();
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);

    Worker ok(1, true);
    ok.WaitFor();
    EXPECT_FALSE(static_cast<std::exception_ptr>(ok.FatalException));
}

TEST(Thread, FreeOnTerminateDeletesItself)
{
    class SelfFreeing : public TThread {
    public:
        SelfFreeing(Gate& go, std::promise<void>& gone) : TThread(true), go_(go), gone_(gone)
        {
            // Set before Resume, so the flag is in place however quickly Execute ends.
            FreeOnTerminate = true;
            Resume();
        }
        ~SelfFreeing() override { gone_.set_value(); }

    protected:
        void Execute() override { go_.Wait(); }

    private:
        Gate& go_;
        std::promise<void>& gone_;
    };
    Gate go;
    std::promise<void> gone;
    auto done = gone.get_future();
    // The pointer is not kept: once the gate opens, the object may vanish at any moment. The
    // future tells when it has.
    new SelfFreeing(go, gone);
    go.Open();
    done.wait(); // the destructor ran on the thread
    SUCCEED();
}

TEST(Thread, WaitForFromItselfIsRefused)
{
    class SelfWaiting : public TThread {
    public:
        SelfWaiting() : TThread(true) { Resume(); }
        std::atomic<bool> refused{false};

    protected:
        void Execute() override
        {
            try {
                // A thread waiting for its own end would block forever, so this call has to raise;
                // the wait from the test's thread below is the ordinary case.
                WaitFor();
            } catch (const EThread&) {
                refused = true;
            }
        }
    };
    SelfWaiting t;
    t.WaitFor();
    EXPECT_TRUE(t.refused);
}

} // namespace
