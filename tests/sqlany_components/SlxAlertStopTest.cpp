// Ending subscriptions: Stop by server version (wake against cancel), from
// the main thread and from inside handlers, freeing the component from its
// own handlers, Start after Stop, and Stop racing with arriving messages.
#include <atomic>
#include <thread>

#include "support/sqlany_components/AlertFixture.h"

using namespace slx;
using namespace slxtest;

namespace {

// Messages come from a second component on the Other session, so sending does not use the
// connection of the component under test. It is made on the first send and kept for later ones.
class SlxAlertStopTest : public AlertFixture {
protected:
    void SendFromOther(const std::string& Name, const std::string& Msg = "m") {
        if (!FSender)
            FSender = NewAlert("", &Other());
        FSender->Send(Name, Msg, 0);
    }
    vcl::TOwned<TAsaAlert> FSender;
};

// The recorded client library calls tell the two ways of stopping apart. Both must end the wait,
// unsubscribe once and report no error.
TEST_F(SlxAlertStopTest, StopWakesOrCancelsByServerVersion) {
    struct Case {
        const char* Version;
        bool FailStopCall;
        size_t StopCalls, Cancels;
    };
    const Case Cases[] = {
        {"6.0.4.3594", false, 1, 0}, {"6.0.4.3594", true, 1, 1},  // the wake fails: cancel instead
        {"9.0.2.3951", false, 0, 1}, {"7.0.4.3541", false, 0, 1},
        {"", false, 0, 1},  // no version to tell
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Version) + (C.FailStopCall ? " failing" : ""));
        // The empty entry is passed on as "unknown", a text without a version number, and must
        // take the cancel path.
        Lib().SetVersion(0, *C.Version ? C.Version : "unknown");
        auto A = NewAlert("n");
        A->Start();
        WaitForWaiters(1);  // the worker's next call comes only after the wake
        // The worker is already inside its wait, so the one injected failure hits the wake call
        // made by Stop. That call is still recorded, which is why the failing case expects one
        // stop call and one cancel.
        if (C.FailStopCall)
            Lib().InjectStatus("dbpp_execute_into", -300, 1);
        // Recording covers Stop alone, so the calls made by Start and by the wait do not count.
        Lib().RecordCalls(true);
        A->Stop();
        Lib().RecordCalls(false);
        EXPECT_FALSE(A->IsWaiting());
        EXPECT_EQ(Waiters(), 0) << "Stop returns once the worker has left its wait";
        EXPECT_EQ(RecordedCallsOf("vx_alert_stop"), C.StopCalls);
        // A lower bound, because a cancel may be sent more than once before the worker leaves.
        // Where none is expected, the check below asks for exactly zero.
        EXPECT_GE(RecordedWith("db_cancel_request"), C.Cancels);
        if (!C.Cancels) {
            EXPECT_EQ(RecordedWith("db_cancel_request"), 0u);
        }
        EXPECT_EQ(RecordedCallsOf("vx_alert_unsubscribe"), 1u);
        WaitForStopped(*A);
    }
    EXPECT_EQ(Stopped, 5);
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(Reported.empty()) << "a stopped wait is not reported: " << Reported.front();
}

TEST_F(SlxAlertStopTest, StopFromInsideAHandlerReturnsAtOnce) {
    for (bool InTimeout : {false, true}) {
        SCOPED_TRACE(InTimeout ? "OnTimeout" : "OnReceive");
        // The counter belongs to the fixture and would carry over from the first round.
        Stopped = 0;
        auto A = NewAlert("n");
        // Starts as true, so a handler that did not run cannot pass the check further down.
        bool WaitingAfterStop = true;
        int Calls = 0;
        auto StopIt = [&] {
            ++Calls;
            A->Stop();  // would deadlock if it waited for the worker
            WaitingAfterStop = A->IsWaiting();
        };
        if (InTimeout) {
            // A short timeout with no message sent brings up OnTimeout; the other round needs a
            // waiting worker and a message.
            A->SetTimeout(10);
            A->SetOnTimeout([&](vcl::TObject*, bool&) { StopIt(); });
        } else {
            A->SetOnReceive(
                [&](vcl::TObject*, const std::string&, const std::string&, int32_t) { StopIt(); });
        }
        A->Start();
        if (!InTimeout) {
            WaitForWaiters(1);
            SendFromOther("n");
            SendFromOther("n");  // queued: never handed to the stopped component
        }
        // Stop came from a handler and could not wait for the worker, so the end is seen only once
        // the main thread serves the notification.
        SLX_PUMP_UNTIL(Stopped == 1, "OnStopped after the handler's Stop");
        // Two messages were sent in the OnReceive round, so a count of 1 shows that the second was
        // dropped.
        EXPECT_EQ(Calls, 1);
        EXPECT_FALSE(WaitingAfterStop);
        EXPECT_FALSE(A->ListenSession()->Connected());
    }
}

TEST_F(SlxAlertStopTest, FreeingFromInsideItsOwnHandler) {
    for (bool InTimeout : {false, true}) {
        SCOPED_TRACE(InTimeout ? "OnTimeout" : "OnReceive");
        // Ownership is given up here because the handler frees the component; an owning pointer
        // would delete it a second time.
        TAsaAlert* A = NewAlert("n").release();
        bool Freed = false;
        int Calls = 0;
        // This lambda and the variables it refers to are locals of the test, so setting Freed
        // after Free touches nothing that went away with the component.
        auto FreeIt = [&] {
            ++Calls;
            A->Free();
            Freed = true;
        };
        if (InTimeout) {
            A->SetTimeout(10);
            A->SetOnTimeout([&](vcl::TObject*, bool& Continue) {
                FreeIt();
                Continue = true;  // written after the free: a local, not the component
            });
        } else {
            A->SetOnReceive(
                [&](vcl::TObject*, const std::string&, const std::string&, int32_t) { FreeIt(); });
        }
        A->Start();
        if (!InTimeout) {
            WaitForWaiters(1);
            SendFromOther("n");
            SendFromOther("n");
        }
        SLX_PUMP_UNTIL(Freed, "the handler to free the component");
        // The worker may outlive the component for a moment. Its end is awaited before the
        // counters are read, so a late call would still be counted.
        WaitForNoWorkers();
        EXPECT_EQ(Calls, 1) << "no handler of the freed component";
        EXPECT_EQ(Stopped, 0) << "no end notification on the freed component";
        EXPECT_EQ(Waiters(), 0);
    }
    EXPECT_LE(WaitForThreadCount(BaselineThreads), BaselineThreads) << "threads left behind";
}

TEST_F(SlxAlertStopTest, FreeingWhileSubscribedEndsTheWorkerQuietly) {
    auto A = NewAlert("n");
    A->Start();
    WaitForWaiters(1);
    SendFromOther("n");  // may be on its way to the main thread right now
    // The main thread has served nothing since the send, so the message cannot have reached the
    // handler before the component goes.
    A.reset();
    WaitForNoWorkers();
    EXPECT_TRUE(Received.empty());
    EXPECT_EQ(Stopped, 0);
    EXPECT_TRUE(Reported.empty());
}

TEST_F(SlxAlertStopTest, StartAfterStopKeepsTheNewSubscription) {
    auto A = NewAlert("n");
    A->Start();
    WaitForWaiters(1);
    A->Stop();
    A->Start();  // the old end notification is still queued
    WaitForWaiters(1);
    // The main thread has served nothing since Stop, so this first notification can only be the
    // one of the old worker. It must not reset the state that the second Start has set up.
    SLX_PUMP_UNTIL(Stopped == 1, "the old worker's end notification");
    EXPECT_TRUE(A->IsWaiting()) << "the old notification left the new worker alone";
    EXPECT_TRUE(A->ListenSession()->Connected());
    SendFromOther("n", "new");
    WaitForReceived(1);
    EXPECT_EQ(Received[0].Msg, "new");
    A->Stop();
    WaitForStopped(*A);
}

TEST_F(SlxAlertStopTest, StopAndStartInsideAHandlerWhileTheOldWorkerLeaves) {
    auto A = NewAlert("n");
    int Restarts = 0;
    // Replaces the fixture's handler, so it fills Received itself. Only the first message restarts
    // the component; the second is just recorded.
    A->SetOnReceive([&](vcl::TObject*, const std::string&, const std::string& Msg, int32_t) {
        Received.push_back({"n", Msg, 0});
        if (Restarts++ == 0) {
            A->Stop();
            A->Start();  // the old worker is still inside this handler's call
        }
    });
    // Switched on before Start, so that the first subscribe is part of the recorded order.
    Lib().RecordCalls(true);
    A->Start();
    WaitForWaiters(1);
    SendFromOther("n", "first");
    SLX_PUMP_UNTIL(Stopped == 1 && Waiters() == 1, "the old worker to end and the new one to wait");
    Lib().RecordCalls(false);
    // The new worker subscribed only after the old one unsubscribed.
    std::vector<std::string> Order;
    // The list is in call order. The opening bracket and the prefix make the match exact, so each
    // recorded line counts for one of the two procedures at most.
    for (const auto& L : Lib().RecordedCalls())
        for (const char* P : {"vx_alert_subscribe(", "vx_alert_unsubscribe("})
            if (L.find(std::string("?=call DBA.") + P) != std::string::npos)
                Order.push_back(P);
    // Three entries and no fourth: the new worker is still subscribed. The size is asserted
    // because the lines below index into the list.
    ASSERT_EQ(Order.size(), 3u);
    EXPECT_EQ(Order[0], "vx_alert_subscribe(");
    EXPECT_EQ(Order[1], "vx_alert_unsubscribe(");
    EXPECT_EQ(Order[2], "vx_alert_subscribe(");
    SendFromOther("n", "second");
    WaitForReceived(2);
    EXPECT_EQ(Received[1].Msg, "second");
    A->Stop();
    WaitForStopped(*A);
}

TEST_F(SlxAlertStopTest, StopWithoutALinkedSessionEndsTheWorkerFirst) {
    auto A = NewAlert("n");
    A->Start();
    WaitForWaiters(1);
    // Takes the session away while the worker is waiting. Stop then has to raise an error, but
    // only after it has ended the worker, and the end notification must still arrive.
    A->SetSession(nullptr);
    try {
        A->Stop();
        FAIL() << "no exception";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "The session property is not linked to a session");
    }
    EXPECT_FALSE(A->IsWaiting());
    EXPECT_EQ(Waiters(), 0) << "the worker left before the error was raised";
    WaitForStopped(*A);
}

TEST_F(SlxAlertStopTest, StopRacingWithArrivingMessagesNeverDeadlocks) {
    auto A = NewAlert("n");
    // Written by the main thread and read by the sending thread, hence atomic.
    std::atomic<bool> Done{false};
    // The sender runs on its own thread and connection and sends without pause.
    auto Sender = NewSession();
    Sender->Open();
    auto SenderAlert = NewAlert("", Sender.get());
    std::thread Sending([&] {
        while (!Done) {
            try {
                SenderAlert->Send("n", "m", 0);
            } catch (const EAsaAlertException&) {  // between subscriptions
            }
        }
    });
    for (int Round = 0; Round < 30; ++Round) {
        SCOPED_TRACE(Round);
        // Received is not cleared between rounds, so a round waits for growth and not for a fixed
        // count.
        size_t Before = Received.size();
        A->Start();
        ASSERT_TRUE(PumpUntil([&] { return Received.size() > Before; }))
            << "timed out waiting for a message of round " << Round;
        // Counted before Stop: a handler served inside Stop's own wait counts too.
        const size_t AtStop = Received.size();
        A->Stop();
        // The end notification is served before the next Start, so each round deals with one
        // worker. Messages keep coming during this wait, and the count taken before Stop must
        // still hold after it.
        ASSERT_TRUE(PumpUntil([&] { return Stopped == Round + 1; }))
            << "timed out waiting for the end notification of round " << Round;
        EXPECT_EQ(Received.size(), AtStop) << "a handler ran after Stop";
    }
    // The constant sender is ended first, because the last part needs exactly one message on its
    // way.
    Done = true;
    Sending.join();
    // A message on its way to the main thread when Stop comes is not handed over
    // inside Stop's wait either.
    A->Start();
    WaitForWaiters(1);
    SendFromOther("n");
    // Waits without serving the main thread's queue. Once nobody waits on the server and no other
    // thread is awake, the worker must be blocked on handing over its message, which is the state
    // Stop has to resolve without a deadlock.
    ASSERT_TRUE(WaitWithoutServing([&] { return Waiters() == 0 && AwakeOtherThreads() == 0; }))
        << "timed out waiting for the worker to block on the main thread";
    const size_t Queued = Received.size();
    A->Stop();
    EXPECT_EQ(Received.size(), Queued) << "a handler ran inside Stop";
    // Thirty rounds and this last subscription make 31.
    SLX_PUMP_UNTIL(Stopped == 31, "the last end notification");
}

}  // namespace
