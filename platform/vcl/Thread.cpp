#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/vcl/Classes.h"

namespace {

std::atomic<int> failStarts{0};

// One more start that fails on purpose, while tests ask for them.
bool FailThisStart()
{
    int left = failStarts.load();
    while (left > 0)
        if (failStarts.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

} // namespace

void TThread::FailStartsForTesting(int count)
{
    failStarts.store(count);
}

TThread::TThread(bool CreateSuspended)
{
    if (!CreateSuspended)
        throw EThread("A thread must be created suspended and started once its object is complete");
}

TThread::~TThread()
{
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            // FreeOnTerminate: the thread deletes its own object.
            thread_.detach();
        } else {
            Terminate();
            thread_.join();
        }
    }
    std::lock_guard lock(mutex_);
    // An exception that GetFatalException never handed out goes to stderr here, because it would
    // otherwise vanish with the object.
    if (fatal_ && !fatalSeen_) {
        try {
            std::rethrow_exception(fatal_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavrum: a thread ended by an exception: %s\n", e.what());
        } catch (const AnsiString& text) {
            std::fprintf(stderr, "kavrum: a thread ended by an exception: %s\n", text.c_str());
        } catch (...) {
            std::fprintf(stderr, "kavrum: a thread ended by an unknown exception\n");
        }
    }
}

void TThread::Resume()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    try {
        if (FailThisStart())
            throw std::system_error(EAGAIN, std::generic_category());
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread(AnsiString("Thread creation error: ") + e.code().message().c_str());
    }
    started_ = true;
}

void TThread::Start()
{
    {
        // The lock ends with this block because Resume locks mutex_ itself.
        std::lock_guard lock(mutex_);
        if (started_)
            throw EThread("Cannot call Start on a running or terminated thread");
    }
    Resume();
}

int TThread::WaitFor()
{
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            throw EThread("Cannot wait for a thread that has not been started");
    }
    if (thread_.get_id() == std::this_thread::get_id())
        throw EThread("A thread cannot wait for itself");
    if (thread_.joinable())
        thread_.join();
    return ReturnValue;
}

std::exception_ptr TThread::GetFatalException() const
{
    std::lock_guard lock(mutex_);
    fatalSeen_ = true;
    return fatal_;
}

void TThread::Run()
{
    {
        // Resume holds the lock until thread_ is assigned; the destructor below may read it.
        std::lock_guard lock(mutex_);
    }
    try {
        Execute();
    } catch (...) {
        std::lock_guard lock(mutex_);
        fatal_ = std::current_exception();
    }
    finished_.store(true);
    // The delete runs the destructor on this very thread, which is why that one detaches instead
    // of joining. No member may be touched after it.
    if (FreeOnTerminate)
        delete this;
}
