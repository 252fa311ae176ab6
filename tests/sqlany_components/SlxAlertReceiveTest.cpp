// Receiving messages across two connections: every subscription type,
// messages in order on the main thread, time-outs, the receive procedure's
// answers and exceptions in handlers.
#include <thread>

#include "support/sqlany_components/AlertFixture.h"

using namespace slx;
using namespace slxtest;

namespace {

class SlxAlertReceiveTest : public AlertFixture {};

// Runs the three ways of subscribing in turn, with the sender on a second connection. By user ID
// the names are ignored: a message to DBA arrives and one to "a" finds no subscriber. By both, the
// user ID is put in front of the names, giving "DBA; a;b".
TEST_F(SlxAlertReceiveTest, EverySubscriptionTypeReceivesWhatItSubscribedTo) {
    struct Case {
        TSubscriptionType Type;
        const char* Names;
        const char* Subscribed;
        std::vector<std::string> Sent;  // the last one is not for us
        // Number of messages that must arrive. They are the first ones in Sent, which lets the
        // check below compare by index.
        size_t Wanted;
    };
    const Case Cases[] = {
        {mtByNames, "a;b", "a;b", {"b", "a", "zz"}, 2},
        {mtByUserID, "a", "DBA", {"DBA", "a"}, 1},
        {mtByUserIDAndNames, " a;b ", "DBA; a;b", {"a", "DBA", "b", "zz"}, 3},
    };
    auto Sender = NewAlert("", &Other());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Subscribed);
        Received.clear();
        auto A = NewAlert(C.Names);
        A->SetSubscriptionType(C.Type);
        EXPECT_EQ(A->SubscribingFor(), "") << "nothing while no subscription runs";
        A->Start();
        EXPECT_EQ(A->SubscribingFor(), C.Subscribed);
        // Start returns before the worker has subscribed. A message sent too early would find no
        // subscriber and be lost in the catch below.
        WaitForWaiters(1);
        int Param = 0;
        for (const auto& Name : C.Sent) {
            try {
                // The parameter counts up from 1 with each message, so the received values prove
                // the order of sending.
                Sender->Send(Name, "to " + Name, ++Param);
            } catch (const EAsaAlertException& E) {
                // Only the name nobody subscribed to may end up here; any other code is a failure.
                EXPECT_EQ(E.ErrorCode(), -6) << Name;
            }
        }
        WaitForReceived(C.Wanted);
        ASSERT_EQ(Received.size(), C.Wanted);
        for (size_t i = 0; i < C.Wanted; ++i) {
            EXPECT_EQ(Received[i].Name, C.Sent[i]);
            EXPECT_EQ(Received[i].Msg, "to " + C.Sent[i]);
            EXPECT_EQ(Received[i].Param, int32_t(i + 1)) << "in the order sent";
        }
        // The worker must be gone before the next case, or its subscription could take that case's
        // messages and WaitForWaiters would count it.
        A->Stop();
        WaitForStopped(*A);
    }
    EXPECT_TRUE(Reported.empty()) << Reported.front();
}

TEST_F(SlxAlertReceiveTest, HandlersRunOnTheMainThread) {
    std::thread::id On;
    auto A = NewAlert("n");
    A->SetOnReceive([&](vcl::TObject* Sender, const std::string&, const std::string&, int32_t) {
        EXPECT_EQ(Sender, A.get());
        On = std::this_thread::get_id();
        // Replacing the handler also replaces the recording, so an empty entry is added for
        // WaitForReceived to count.
        Received.push_back({});
    });
    A->Start();
    A->Start();  // a second Start while the first runs does nothing
    WaitForWaiters(1);
    NewAlert("", &Other())->Send("n", "x", 0);
    WaitForReceived(1);
    EXPECT_EQ(On, std::this_thread::get_id());
    A->Stop();
    WaitForStopped(*A);
    // One stop for two calls of Start shows that the second call created no worker.
    EXPECT_EQ(Stopped, 1);
}

TEST_F(SlxAlertReceiveTest, TimeoutsCallOnTimeoutUntilItSaysStop) {
    auto A = NewAlert("n");
    A->SetTimeout(20);
    int Timeouts = 0;
    A->SetOnTimeout([&](vcl::TObject* Sender, bool& Continue) {
        EXPECT_EQ(Sender, A.get());
        EXPECT_TRUE(Continue) << "preset to go on";
        // The first two time-outs answer true and the third false, so the worker ends by itself
        // without a Stop.
        Continue = ++Timeouts < 3;
    });
    Lib().RecordCalls(true);
    A->Start();
    A->SetTimeout(1000000);  // read once at the start: no effect now
    WaitForStopped(*A);
    Lib().RecordCalls(false);
    EXPECT_EQ(Timeouts, 3);
    // Ending through the handler still gives the subscription back, exactly once.
    EXPECT_EQ(RecordedCallsOf("vx_alert_unsubscribe"), 1u);
    EXPECT_EQ(Stopped, 1);
    EXPECT_TRUE(Reported.empty());
}

TEST_F(SlxAlertReceiveTest, WithoutATimeoutHandlerTheWorkerWaitsAgain) {
    auto A = NewAlert("n");
    // The first two receive calls answer with a time-out at once. With no handler set, the worker
    // must go on, and a message sent afterwards must still arrive.
    AlertAnswer("vx_alert_receive", -5, 2);
    A->Start();
    WaitForWaiters(1);  // past both time-outs, in a real wait again
    NewAlert("", &Other())->Send("n", "after", 7);
    WaitForReceived(1);
    EXPECT_EQ(Received[0], (TReceived{"n", "after", 7}));
    A->Stop();
}

TEST_F(SlxAlertReceiveTest, AnswersOfTheReceiveProcedure) {
    // A positive answer is ignored; -1 ends the worker after unsubscribing,
    // with its message reported.
    auto A = NewAlert("n");
    // The first receive call answers 3, which is neither a message nor an error, so the worker
    // goes back to waiting.
    AlertAnswer("vx_alert_receive", 3, 1);
    A->Start();
    WaitForWaiters(1);
    NewAlert("", &Other())->Send("n", "still here", 1);
    WaitForReceived(1);
    A->Stop();
    WaitForStopped(*A);
    EXPECT_TRUE(Reported.empty()) << "a stopped wait is no failure: " << Reported.front();

    Lib().RecordCalls(true);
    AlertAnswer("vx_alert_receive", -1, 1);
    // The same alert can be started again once its earlier worker has stopped. This time the error
    // code ends the worker, and no Stop is needed.
    A->Start();
    WaitForStopped(*A);
    Lib().RecordCalls(false);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0], "Invalid subscriber handle specified");
    EXPECT_EQ(ReportedCodes[0], -1);
    EXPECT_EQ(RecordedCallsOf("vx_alert_unsubscribe"), 1u);
}

// When subscribing fails there is no handle, so the worker may neither receive nor unsubscribe.
// Start itself does not throw; the failure comes through the error report with the procedure's own
// code and message.
TEST_F(SlxAlertReceiveTest, SubscribeFailuresEndTheWorkerWithoutReceiving) {
    struct Case {
        int Result;
        const char* Msg;
    };
    for (const Case& C :
         {Case{-3, "The message-name is unknown"}, Case{-7, "No subscriber handles available"}}) {
        SCOPED_TRACE(C.Result);
        // Both lists carry over from the previous round and must be emptied for the count of 1 to
        // hold.
        Reported.clear();
        ReportedCodes.clear();
        auto A = NewAlert("n");
        AlertAnswer("vx_alert_subscribe", C.Result, 1);
        Lib().RecordCalls(true);
        A->Start();
        WaitForStopped(*A);
        Lib().RecordCalls(false);
        ASSERT_EQ(Reported.size(), 1u);
        EXPECT_EQ(Reported[0], C.Msg);
        EXPECT_EQ(ReportedCodes[0], C.Result);
        EXPECT_EQ(RecordedCallsOf("vx_alert_receive"), 0u);
        EXPECT_EQ(RecordedCallsOf("vx_alert_unsubscribe"), 0u);
    }
}

TEST_F(SlxAlertReceiveTest, ASubscribeWarningEndsTheWorkerAndIsReported) {
    auto A = NewAlert("n");
    // A warning status on the subscribe call leaves no handle to wait on.
    Lib().InjectStatus("dbpp_execute_into", 100, 1);
    Lib().RecordCalls(true);
    A->Start();
    WaitForStopped(*A);
    Lib().RecordCalls(false);
    EXPECT_EQ(RecordedCallsOf("vx_alert_receive"), 0u);
    ASSERT_EQ(Reported.size(), 1u) << "the warning is reported";
    // The code is the status of the call, 100, and not one of the alert procedures' negative
    // results.
    EXPECT_EQ(ReportedCodes[0], 100);
}

// The handler runs on the main thread, but its exception ends the worker: it unsubscribes once,
// reports the text, and signals its stop like a normal end.
TEST_F(SlxAlertReceiveTest, AnExceptionInAHandlerUnsubscribesAndIsReported) {
    auto A = NewAlert("n");
    A->SetOnReceive([](vcl::TObject*, const std::string&, const std::string&, int32_t) {
        throw vcl::Exception("handler failed");
    });
    Lib().RecordCalls(true);
    A->Start();
    WaitForWaiters(1);
    NewAlert("", &Other())->Send("n", "x", 0);
    // No Stop is called, so this wait only returns if the exception itself ended the worker.
    WaitForStopped(*A);
    Lib().RecordCalls(false);
    EXPECT_EQ(RecordedCallsOf("vx_alert_unsubscribe"), 1u);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0], "handler failed");
    EXPECT_EQ(Stopped, 1);
}

}  // namespace
