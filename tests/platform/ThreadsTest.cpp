// Threads, the main-thread queue and the manual-reset event: what runs where,
// waits that keep serving the queue, self-freeing threads and time-outs.
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "platform/vcl/SyncObjs.h"
#include "platform/vcl/Threads.h"
#include "support/platform/Pump.h"

using namespace vcl;
using slxtest::PumpUntil;

namespace {

// A thread whose Execute is a lambda; counts its destruction.
class TLambdaThread : public TThread {
public:
    TLambdaThread(bool Suspended, std::function<void(TLambdaThread&)> Body,
                  std::atomic<int>* Freed = nullptr)
        : TThread(Suspended), FBody(std::move(Body)), FFreed(Freed) {}
    ~TLambdaThread() override {
        if (FFreed)
            ++*FFreed;
    }
    using TThread::SetReturnValue;
    using TThread::Synchronize;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TLambdaThread&)> FBody;
    std::atomic<int>* FFreed;
};

TEST(ThreadsTest, SuspendedThreadRunsOnlyAfterStartAndHandsBackItsValue) {
    std::atomic<bool> Ran{false};
    auto T = MakeOwned<TLambdaThread>(true, [&](TLambdaThread& Self) {
        Ran = true;
        Self.SetReturnValue(42);
    });
    EXPECT_TRUE(T->Suspended());
    EXPECT_FALSE(Ran);
    EXPECT_THROW(T->WaitFor(), EThread) << "never started";
    T->Start();
    EXPECT_THROW(T->Start(), EThread);
    EXPECT_EQ(T->WaitFor(), 42);
    EXPECT_TRUE(Ran);
    EXPECT_TRUE(T->Finished());
}

TEST(ThreadsTest, SynchronizeRunsOnTheMainThreadWhileWaitForServes) {
    std::thread::id SeenOn;
    std::atomic<int> Calls{0};
    auto T = MakeOwned<TLambdaThread>(false, [&](TLambdaThread& Self) {
        for (int i = 0; i < 3; ++i)
            Self.Synchronize([&] {
                SeenOn = std::this_thread::get_id();
                ++Calls;
            });
    });
    T->WaitFor();  // would block for good if the wait did not serve the queue
    EXPECT_EQ(Calls, 3);
    EXPECT_EQ(SeenOn, std::this_thread::get_id());
    EXPECT_TRUE(IsMainThread());
}

TEST(ThreadsTest, AnExceptionInASynchronizedMethodReachesTheThread) {
    std::string Caught;
    auto T = MakeOwned<TLambdaThread>(false, [&](TLambdaThread& Self) {
        try {
            Self.Synchronize([] { throw Exception("from the main thread"); });
        } catch (const Exception& E) {
            Caught = E.Message();
        }
        throw std::runtime_error("escapes Execute");
    });
    T->WaitFor();
    EXPECT_EQ(Caught, "from the main thread");
    ASSERT_TRUE(T->FatalException());
    EXPECT_THROW(std::rethrow_exception(T->FatalException()), std::runtime_error);
}

TEST(ThreadsTest, TerminateIsSeenByTheThreadAndFreeWaitsForIt) {
    std::atomic<bool> Looping{false};
    auto* T = Create<TLambdaThread>(false, [&](TLambdaThread& Self) {
        while (!Self.Terminated()) {
            Looping = true;
            std::this_thread::yield();
        }
    });
    SLX_PUMP_UNTIL(Looping, "the thread to start looping");
    T->Free();  // tells it to end and waits; no leak, no join failure
    EXPECT_TRUE(PumpUntil([] { return TThread::RunningCount() == 0; }))
        << "threads left running: " << TThread::RunningCount();
}

TEST(ThreadsTest, FreeOnTerminateRunsOnTerminateOnTheMainThreadThenFreesItself) {
    std::atomic<int> Freed{0};
    std::thread::id TerminateOn;
    bool FreedBeforeOnTerminate = true;
    auto* T = Create<TLambdaThread>(
        true, [](TLambdaThread&) {}, &Freed);
    T->SetFreeOnTerminate(true);
    T->SetOnTerminate([&](TObject* Sender) {
        EXPECT_EQ(Sender, T);
        TerminateOn = std::this_thread::get_id();
        FreedBeforeOnTerminate = Freed != 0;
    });
    T->Start();
    EXPECT_THROW(T->WaitFor(), EThread) << "a self-freeing thread cannot be waited for";
    SLX_PUMP_UNTIL(Freed == 1, "the thread to free itself");
    EXPECT_EQ(TerminateOn, std::this_thread::get_id());
    EXPECT_FALSE(FreedBeforeOnTerminate);
    SLX_PUMP_UNTIL(TThread::RunningCount() == 0, "the thread procedure to end");
}

TEST(ThreadsTest, CheckSynchronizeBelongsToTheMainThread) {
    std::atomic<bool> Raised{false};
    std::thread Other([&] {
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            Raised = true;
        }
    });
    Other.join();
    EXPECT_TRUE(Raised);
    EXPECT_FALSE(CheckSynchronize()) << "nothing queued";
    EXPECT_FALSE(CheckSynchronize(20)) << "a bounded wait for requests that never come";
}

TEST(ThreadsTest, EventWaitsWithAndWithoutLimit) {
    TEvent E;
    EXPECT_EQ(E.WaitFor(10), wrTimeout);
    EXPECT_EQ(E.WaitFor(0), wrTimeout);
    std::atomic<int> Woken{0};
    std::thread A([&] {
        if (E.WaitFor(INFINITE) == wrSignaled)
            ++Woken;
    });
    std::thread B([&] {
        if (E.WaitFor(10000) == wrSignaled)
            ++Woken;
    });
    E.SetEvent();
    A.join();
    B.join();
    EXPECT_EQ(Woken, 2) << "a manual-reset event wakes every waiter";
    EXPECT_EQ(E.WaitFor(0), wrSignaled) << "and stays set";
    E.ResetEvent();
    EXPECT_EQ(E.WaitFor(0), wrTimeout);
    TEvent Initially(true);
    EXPECT_TRUE(Initially.Signaled());
}

TEST(ThreadsTest, AServingEventWaitRunsRequestsThatComeBeforeTheEvent) {
    TEvent Done;
    int Served = 0;
    auto T = MakeOwned<TLambdaThread>(false, [&](TLambdaThread& Self) {
        Self.Synchronize([&] { ++Served; });
        Done.SetEvent();
    });
    EXPECT_EQ(Done.WaitForServing(10000), wrSignaled) << "timed out waiting for the event";
    EXPECT_EQ(Served, 1);
    T->WaitFor();
}

}  // namespace
