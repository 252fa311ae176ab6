// Server events of the stand-in: message, wait, start/finish, dropped and
// debug callbacks, and cancelling a running request.
#include <atomic>
#include <mutex>
#include <thread>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Checks that library events reach registered C callbacks and that a running request can be
// cancelled. The callbacks take no user pointer, so they write what they receive into one global
// record, which the fixture empties before a test and the tests read back after a call. Cb turns a
// handler into the generic pointer type that registration takes, and registration goes by SQLCA.
// Cancelling is driven in two ways: from inside the wait callback, when a flag in the record is
// set, and from a second thread that first polls until the library reports work.
struct Seen {
    std::mutex m;
    std::vector<std::tuple<int, int32_t, std::string>> messages;
    std::vector<std::string> debug;
    // Atomic because the callbacks bump these without taking the mutex, which guards only the two
    // vectors.
    std::atomic<int> waits{0}, starts{0}, finishes{0}, dropped{0};
    // Clear leaves this pointer alone. SetUp stores it anew, since it belongs to the library
    // loaded for the current test.
    asa::Tdb_cancel_request cancel = nullptr;
    std::atomic<bool> cancelFromWait{false};
    void Clear() {
        std::lock_guard<std::mutex> lock(m);
        messages.clear();
        debug.clear();
        waits = starts = finishes = dropped = 0;
        cancelFromWait = false;
    }
};
Seen gSeen;

// Copies exactly length bytes, so the text does not have to end in a zero byte.
extern "C" void OnMessage(asa::SQLCA*, uint16_t type, int32_t code, uint16_t length, char* text) {
    std::lock_guard<std::mutex> lock(gSeen.m);
    gSeen.messages.emplace_back(type, code, std::string(text, length));
}
// Runs while the request is still waiting and cancels it through the same SQLCA it was called
// with.
extern "C" void OnWait(asa::SQLCA* ca) {
    ++gSeen.waits;
    if (gSeen.cancelFromWait)
        gSeen.cancel(ca);
}
extern "C" void OnStart(asa::SQLCA*) {
    ++gSeen.starts;
}
extern "C" void OnFinish(asa::SQLCA*) {
    ++gSeen.finishes;
}
extern "C" void OnDropped(asa::SQLCA*, char*) {
    ++gSeen.dropped;
}
extern "C" void OnDebug(asa::SQLCA*, char* text) {
    std::lock_guard<std::mutex> lock(gSeen.m);
    gSeen.debug.emplace_back(text);
}

// The cast hides the handler's real signature, so the compiler cannot tell whether a handler fits
// the callback index it is registered under.
template <class F>
asa::Tdb_callback Cb(F f) {
    return reinterpret_cast<asa::Tdb_callback>(f);
}

class ClientLibEventsTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below could use a missing lib.
        ASSERT_FALSE(HasFatalFailure());
        gSeen.Clear();
        cancel = lib->Get<asa::Tdb_cancel_request>("db_cancel_request");
        working = lib->Get<asa::Tdb_is_working>("db_is_working");
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(working, nullptr);
        gSeen.cancel = cancel;
    }
    asa::Tdb_cancel_request cancel = nullptr;
    asa::Tdb_is_working working = nullptr;
};

TEST_F(ClientLibEventsTest, MessagesToClientReachTheCallbackWithTheirType) {
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_MESSAGE, Cb(&OnMessage));
    ASSERT_EQ(conn->Exec("create procedure talk(in who varchar(10)) begin"
                         " message 'hello ' || who type action to client;"
                         " message 'server side only';"
                         " message 'done' type status to client; end"),
              0)
        << conn->Message();
    // Rows of want are type, code and text. The type is 0 for info or when none is given, 1 for
    // warning, 2 for action and 3 for status. talk('bob') sends three messages but only two
    // arrive, because the middle one is not addressed to the client.
    const struct {
        const char* sql;
        std::vector<std::tuple<int, int32_t, std::string>> want;
    } cases[] = {
        {"message 'plain' to client", {{0, 0, "plain"}}},
        {"message 'careful' type warning to client", {{1, 0, "careful"}}},
        {"message 'x' type info to client", {{0, 0, "x"}}},
        {"message 'n=', 1 + 2 to client", {{0, 0, "n=3"}}},
        {"message 'console'", {}},
        {"call talk('bob')", {{2, 0, "hello bob"}, {3, 0, "done"}}},
    };
    for (const auto& c : cases) {
        gSeen.Clear();
        EXPECT_EQ(conn->Exec(c.sql), 0) << c.sql << ": " << conn->Message();
        // Taken only after Exec has returned: OnMessage locks the same non-recursive mutex, and so
        // does Clear at the start of the next round.
        std::lock_guard<std::mutex> lock(gSeen.m);
        EXPECT_EQ(gSeen.messages, c.want) << c.sql;
    }
    // Unregistered: nothing arrives.
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_MESSAGE, nullptr);
    gSeen.Clear();
    EXPECT_EQ(conn->Exec("message 'gone' to client"), 0);
    EXPECT_TRUE(gSeen.messages.empty());
}

TEST_F(ClientLibEventsTest, WaitCallbackFiresDuringAWaitAndMayCancelIt) {
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_WAIT, Cb(&OnWait));
    EXPECT_EQ(conn->Exec("waitfor delay '00:00:00.200'"), 0) << conn->Message();
    EXPECT_GE(gSeen.waits.load(), 1);

    // Cancel from inside the callback ends the request with -299.
    gSeen.Clear();
    // Has to follow Clear, which resets this flag to false.
    gSeen.cancelFromWait = true;
    EXPECT_EQ(conn->Exec("waitfor delay '00:00:30'"), asa::SQLE_INTERRUPTED);
    EXPECT_FALSE(conn->Message().empty());
    EXPECT_GE(gSeen.waits.load(), 1);
    // Left set, the flag would make the next wait cancel itself too.
    gSeen.cancelFromWait = false;
    // The next request runs normally.
    EXPECT_EQ(conn->Exec("waitfor delay '00:00:00.010'"), 0) << conn->Message();
}

TEST_F(ClientLibEventsTest, CancelFromAnotherThreadEndsTheRunningRequest) {
    ASSERT_EQ(
        conn->Exec("create procedure slow() begin message 'a' to client; waitfor delay '00:00:30';"
                   " message 'never' to client; end"),
        0)
        << conn->Message();
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_MESSAGE, Cb(&OnMessage));
    // Harmless with nothing running.
    EXPECT_EQ(working(&conn->ca), 0u);
    // A cancel while idle must not be remembered, or the short wait that follows would end with
    // SQLE_INTERRUPTED instead of 0.
    cancel(&conn->ca);
    EXPECT_EQ(conn->Exec("waitfor delay '00:00:00.010'"), 0) << conn->Message();

    for (const char* sql : {"waitfor delay '00:00:30'", "call slow()"}) {
        std::atomic<bool> sawWorking{false};
        std::thread other([&] {
            // Cancelling before the request has begun would have no effect, as the idle cancel
            // above shows, so the thread holds back until work is reported.
            while (!working(&conn->ca))
                std::this_thread::yield();
            sawWorking = true;
            cancel(&conn->ca);
        });
        int code = conn->Exec(sql);
        // The thread uses sawWorking by reference, so it must end before the checks and before
        // this round's variables go away.
        other.join();
        EXPECT_EQ(code, asa::SQLE_INTERRUPTED) << sql;
        EXPECT_TRUE(sawWorking);
        EXPECT_EQ(working(&conn->ca), 0u);
    }
    std::lock_guard<std::mutex> lock(gSeen.m);
    // Whether 'a' arrived depends on how early the cancel came, so only the message after the wait
    // is checked for absence.
    for (const auto& m : gSeen.messages)
        EXPECT_NE(std::get<2>(m), "never");
}

TEST_F(ClientLibEventsTest, StartFinishDroppedAndDebugCallbacks) {
    Conn admin(*lib);
    lib->db_register_a_callback(&admin.ca, asa::DB_CALLBACK_START, Cb(&OnStart));
    lib->db_register_a_callback(&admin.ca, asa::DB_CALLBACK_FINISH, Cb(&OnFinish));
    std::string second = NewDatabase("second");
    lib->db_start_engine(&admin.ca, ("eng=other;dbf=" + second).c_str());
    ASSERT_EQ(admin.Code(), 0) << admin.Message();
    EXPECT_EQ(gSeen.starts.load(), 1);
    lib->db_stop_engine(&admin.ca, "eng=other");
    EXPECT_EQ(gSeen.finishes.load(), 1);

    Conn watched(*lib);
    // Registered before Connect, because the debug text checked below has to come from connecting.
    lib->db_register_a_callback(&watched.ca, asa::DB_CALLBACK_DEBUG_MESSAGE, Cb(&OnDebug));
    lib->db_register_a_callback(&watched.ca, asa::DB_CALLBACK_CONN_DROPPED, Cb(&OnDropped));
    ASSERT_EQ(watched.Connect(ConnectString(db)), 0) << watched.Message();
    {
        // The inner block frees the mutex before the next library calls, since OnDebug would need
        // it if they sent more text.
        std::lock_guard<std::mutex> lock(gSeen.m);
        EXPECT_FALSE(gSeen.debug.empty());
    }
    ASSERT_EQ(lib->slxt_drop_connection(&watched.ca), 1);
    watched.Exec("select 1");
    EXPECT_EQ(watched.Code(), asa::SQLE_CONNECTION_TERMINATED);
    EXPECT_EQ(gSeen.dropped.load(), 1);
}

TEST_F(ClientLibEventsTest, LongPlainQueryFiresWaitAndCanBeCancelled) {
    // Bounded: without a cancel the query ends by itself after a few seconds.
    const std::string longQuery =
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 30000000) select "
        "count(*) from c";
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_WAIT, Cb(&OnWait));
    gSeen.cancelFromWait = true;
    EXPECT_EQ(conn->Exec(longQuery), asa::SQLE_INTERRUPTED) << conn->Message();
    EXPECT_GE(gSeen.waits.load(), 1);
    gSeen.cancelFromWait = false;
    // With the wait callback gone, only the second thread can end the next run of the query.
    lib->db_register_a_callback(&conn->ca, asa::DB_CALLBACK_WAIT, nullptr);

    std::thread other([&] {
        while (!working(&conn->ca))
            std::this_thread::yield();
        cancel(&conn->ca);
    });
    EXPECT_EQ(conn->Exec(longQuery), asa::SQLE_INTERRUPTED) << conn->Message();
    other.join();
    EXPECT_EQ(conn->Exec("select 1"), 0) << conn->Message();
}

}  // namespace
