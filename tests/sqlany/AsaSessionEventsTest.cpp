// Server events for real: callback registration on connect and disconnect,
// messages from the server, debug lines, the wait callback cancelling a
// request, and Stop from another thread.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;

namespace {

// Follows server callbacks from their registration to the session's event handlers, and cancels
// long requests from a wait handler or from another thread. Handlers for server callbacks are
// assigned before the connect, since that is when the session registers them, and closing
// unregisters them. Requests are sent by calling the library's dbpp_execute_imm directly on the
// session's SQLCA, so a test has to call Check itself to see the outcome.
class AsaSessionEventsTest : public AsaFixture {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        if (HasFatalFailure())
            return;
        Exec = reinterpret_cast<asa::Tdbpp_execute_imm>(Lib().Symbol("dbpp_execute_imm"));
        ASSERT_NE(Exec, nullptr);
    }

    // Empty handlers are enough, because registration depends on a handler being assigned and not
    // on what it does.
    void AssignAll(TAsaSession& S) {
        S.SetOnServerStart([](vcl::TObject*) {});
        S.SetOnServerFinish([](vcl::TObject*) {});
        S.SetOnServerWait([](vcl::TObject*, bool&) {});
        S.SetOnServerMessage([](vcl::TObject*, TServerMessageType, int32_t, const std::string&) {});
        S.SetOnConnectionDropped([](vcl::TObject*) {});
        S.SetOnDebugMessage([](vcl::TObject*, const std::string&) {});
    }

    // Kinds of the recorded db_register_a_callback calls, with "-" for a
    // call that unregisters.
    std::vector<std::string> Registrations() {
        std::vector<std::string> Kinds;
        for (const auto& Line : Lib().CallsOf("db_register_a_callback")) {
            // A line has the form name|kind|callback, so "db_register_a_callback|9|0" becomes
            // "-9".
            const auto First = Line.find('|');
            const auto Second = Line.find('|', First + 1);
            // Without a second separator the length is far too large, which substr cuts to the end
            // of the line; Rest is then empty and the call counts as unregistering.
            std::string Kind = Line.substr(First + 1, Second - First - 1);
            const std::string Rest = Second == std::string::npos ? "" : Line.substr(Second + 1);
            const bool None = Rest.empty() || Rest == "0" || Rest == "none";
            Kinds.push_back(None ? "-" + Kind : Kind);
        }
        return Kinds;
    }

    asa::Tdbpp_execute_imm Exec = nullptr;
};

TEST_F(AsaSessionEventsTest, CallbacksRegisteredInOrderAndReturned) {
    AssignAll(Session());
    Lib().RecordCalls(true);
    Connect();
    EXPECT_NE(Session().DebugCallbackInstance(), nullptr);
    EXPECT_NE(Session().StartCallbackInstance(), nullptr);
    EXPECT_NE(Session().WaitCallbackInstance(), nullptr);
    // Kept for the end of the test, since the getter returns null once the session is closed.
    void* LastReturned = Session().StartCallbackInstance();
    const auto OnConnect = Registrations();
    // Kind 9 leads because it is registered before the connection is made; the failed connect in a
    // later test shows it alone.
    EXPECT_EQ(OnConnect, (std::vector<std::string>{"9", "0", "2", "1", "7", "8"}));
    Lib().RecordCalls(false);
    // Turning recording off and on starts a new list, so the calls made at connect do not show up
    // among those made at close.
    Lib().RecordCalls(true);
    Session().Close();
    EXPECT_EQ(Registrations(), (std::vector<std::string>{"-9", "-8", "-7", "-0", "-2", "-1"}));
    EXPECT_EQ(Session().DebugCallbackInstance(), nullptr);
    EXPECT_EQ(Session().StartCallbackInstance(), nullptr);
    EXPECT_EQ(Session().MessageCallbackInstance(), nullptr);

    // The start instance went back last, so the next start registration gets it.
    auto Next = NewSession();
    Next->SetOnServerStart([](vcl::TObject*) {});
    Next->Open();
    EXPECT_EQ(Next->StartCallbackInstance(), LastReturned);
}

TEST_F(AsaSessionEventsTest, NothingRegisteredWhileDesigning) {
    AssignAll(Session());
    // Set before the connect, as it has to stop registration even though every handler above is
    // assigned.
    Session().SetDesigning(true);
    Lib().RecordCalls(true);
    Connect();
    EXPECT_TRUE(Registrations().empty());
    EXPECT_EQ(Session().DebugCallbackInstance(), nullptr);
}

TEST_F(AsaSessionEventsTest, FailedConnectUnregistersDebugCallback) {
    AssignAll(Session());
    Session().SetLoginPassword("wrong");
    Lib().RecordCalls(true);
    EXPECT_THROW(Session().Open(), EAsaException);
    // The other kinds wait for a successful connect, so only kind 9 was registered and only it has
    // to be undone.
    EXPECT_EQ(Registrations(), (std::vector<std::string>{"9", "-9"}));
    EXPECT_EQ(Session().DebugCallbackInstance(), nullptr);
}

TEST_F(AsaSessionEventsTest, MessageFromServerReachesHandler) {
    std::vector<std::pair<TServerMessageType, std::string>> Messages;
    Session().SetOnServerMessage(
        [&](vcl::TObject* Sender, TServerMessageType Type, int32_t, const std::string& Msg) {
            EXPECT_EQ(Sender, &Session());
            Messages.emplace_back(Type, Msg);
        });
    Connect();
    Exec(Session().ActiveSqlca(), "message 'hello there' type info to client", 0);
    if (!Session().Check(false) || Messages.empty())
        FAIL() << "the stand-in client library lacks message ... to client ("
               << Session().LastError() << ")";
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].first, smtInfo);
    EXPECT_EQ(Messages[0].second, "hello there");
    Exec(Session().ActiveSqlca(), "message 'careful' type warning to client", 0);
    // The handler appends, so the second message sits at index 1 and the first is still in the
    // list.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1].first, smtWarning);
}

TEST_F(AsaSessionEventsTest, DebugLinesArrive) {
    std::vector<std::string> Lines;
    Session().SetOnDebugMessage(
        [&](vcl::TObject*, const std::string& Line) { Lines.push_back(Line); });
    Connect();
    Exec(Session().ActiveSqlca(), "select 1", 0);
    if (Lines.empty())
        FAIL() << "the stand-in client library lacks debug callback";
    // Line breaks must be removed before a debug line reaches the handler.
    for (const auto& Line : Lines)
        EXPECT_EQ(Line.find_first_of("\r\n"), std::string::npos);
}

// A request that runs long enough to be interrupted.
const char* kLongRequest =
    "select count(*) from (with recursive r(n) as (select 1 union all select n + 1 from r where n "
    "< "
    "20000000) select n from r) x";

TEST_F(AsaSessionEventsTest, WaitHandlerCancelsRequest) {
    std::atomic<int> Waits{0};
    Session().SetOnServerWait([&](vcl::TObject*, bool& Abort) {
        ++Waits;
        // Setting Abort during the wait makes the session cancel the running request, which then
        // ends with -299.
        Abort = true;
    });
    Connect();
    Exec(Session().ActiveSqlca(), kLongRequest, 0);
    if (Waits == 0)
        FAIL() << "the stand-in client library lacks wait callback during long requests";
    EXPECT_FALSE(Session().Check(false));
    EXPECT_EQ(Session().LastErrorCode(), -299);
    // A cancelled request is an error but not a lost connection, so the session stays usable.
    EXPECT_TRUE(Session().Connected());
}

TEST_F(AsaSessionEventsTest, StopFromAnotherThreadCancelsWithoutTouchingSession) {
    Connect();
    // Atomic because the handler could run on the worker while this thread reads the count.
    std::atomic<int> Errors{0};
    Session().SetOnError([&](vcl::TObject*) { ++Errors; });
    std::atomic<bool> Finished{false};
    std::thread Worker([&] {
        Exec(Session().ActiveSqlca(), kLongRequest, 0);
        Finished = true;
    });
    bool Working = false;
    // Polls for at most 500 times 10 ms, about 5 seconds, and ends early once the request is seen
    // running or has finished.
    for (int I = 0; I < 500 && !Finished && !(Working = Session().IsWorking()); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Working) {
        // FAIL returns from the test, and destroying a thread that is still joinable would end the
        // program, so it is joined first.
        Worker.join();
        FAIL() << "the stand-in client library lacks db_is_working during a request";
    }
    EXPECT_TRUE(Session().Stop());
    Worker.join();
    // Stop itself ran no status check: no error event, no disconnect.
    EXPECT_EQ(Errors, 0);
    EXPECT_TRUE(Session().Connected());
    // Runs only after the join, when the worker no longer uses the SQLCA. This check, not Stop, is
    // what records the -299.
    EXPECT_FALSE(Session().Check(false));
    EXPECT_EQ(Session().LastErrorCode(), -299);
}

}  // namespace
