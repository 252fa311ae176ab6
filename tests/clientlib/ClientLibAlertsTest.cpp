// The alert procedures between connections on their own threads: send and
// receive, time-out, stop and cancel, result codes, and the owner lookup.
#include <cstring>
#include <thread>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Tests the vx_alert procedures through the client library's own prepare and execute calls. Alerts
// wraps one connection and builds the statement and descriptors for each procedure call, while the
// fixture opens a sender and a listener on the same new database. A receive that must wait runs on
// a second thread over the listener's connection; the test thread first waits until that request
// is in progress, then sends, stops or cancels.
struct Received {
    int status = 0;  // sqlcode of the call
    int result = 0;  // the procedure's return value
    // The name, message and parameter are filled only when status and result are both 0; otherwise
    // they keep their defaults.
    std::string name, msg;
    int param = 0;
};

// Calls the alert procedures as the alert component does: "?=call ...", the
// values bound to the input places, outputs read by the output describe.
struct Alerts {
    const TClientLib& lib;
    Conn& conn;
    std::string owner;  // "" or "DBA."

    // Builds the call with one input mark per argument: five arguments for vx_alert_receive give
    // "?=call vx_alert_receive(?,?,?,?,?)". Returns the statement number, which Call takes as
    // failed when it is 0.
    int16_t Prepare(const std::string& proc, int args) {
        std::string sql = "?=call " + owner + proc + "(";
        for (int i = 0; i < args; ++i)
            sql += i ? ",?" : "?";
        return conn.Prepare(sql + ")");
    }
    // Executes with int/text inputs (nullptr text: an output place).
    int Call(const std::string& proc, const std::vector<const char*>& texts,
             const std::vector<int>& ints, Received* out = nullptr) {
        // Counts the inputs only. A receive has 2, so with its three outputs it prepares 5
        // arguments, and the descriptor below has 6 places including the return value.
        int args = int(texts.size() + ints.size());
        int16_t n = Prepare(proc, out ? args + 3 : args);
        if (!n)
            return conn.Code();
        int total = 1 + args + (out ? 3 : 0);
        Descriptor in(lib, total);
        // Place 0 belongs to the "?=" return value. It has no value on the way in, so its
        // indicator is -1 for null; the types with the low bit set are those that carry an
        // indicator.
        in.Bind(0, asa::DT_INT | 1, 4);
        *in[0].sqlind = -1;
        int k = 1;
        // Texts are bound before numbers, so this fits only procedures whose text arguments come
        // first. SetText has already moved k on, hence k - 1 for the type.
        for (const char* t : texts)
            in.SetText(k++, t), in[k - 1].sqltype = asa::DT_STRING | 1;
        for (int v : ints) {
            in.Bind(k, asa::DT_INT | 1, 4);
            std::memcpy(in[k++].sqldata, &v, 4);
        }
        // The places left over are the three outputs, sent as null. Without outputs k already
        // equals total and the loop does not run.
        for (; k < total; ++k) {
            in.Bind(k, asa::DT_STRING | 1, 8);
            *in[k].sqlind = -1;
        }
        Descriptor o(lib, out ? 4 : 1);
        o.Bind(0, asa::DT_INT | 1, 4);
        if (out) {
            o.Bind(1, asa::DT_STRING | 1, 200);
            o.Bind(2, asa::DT_STRING | 1, 300);
            o.Bind(3, asa::DT_INT | 1, 4);
        }
        lib.dbpp_execute_into(&conn.ca, nullptr, "SLX", &n, in.da, o.da);
        // Saved now because the drop below reports into the same SQLCA.
        int status = conn.Code();
        int result = 0;
        std::memcpy(&result, o[0].sqldata, 4);
        if (out) {
            out->status = status;
            out->result = result;
            // After a time-out, for example, result is -5 and the outputs are not read.
            if (status == 0 && result == 0) {
                out->name = o.Text(1);
                out->msg = o.Text(2);
                std::memcpy(&out->param, o[3].sqldata, 4);
            }
        }
        lib.dbpp_dropstmt(&conn.ca, nullptr, "SLX", &n);
        // A failed execute answers with its SQL code, a completed one with the procedure's result:
        // status 0 and result -6 give -6. So 0 means that both went well.
        return status == 0 ? result : status;
    }
    int Subscribe(const char* text) { return Call("vx_alert_subscribe", {text}, {}); }
    int Send(const char* name, const char* msg, int param) {
        return Call("vx_alert_send", {name, msg}, {param});
    }
    // The value returned by Call is dropped because r holds status and result separately.
    Received Receive(int handle, int timeout) {
        Received r;
        Call("vx_alert_receive", {}, {handle, timeout}, &r);
        return r;
    }
};

class ClientLibAlertsTest : public ClientLibTest {
protected:
    void SetUp() override {
        ClientLibTest::SetUp();
        db = NewDatabase();
        sender = Connect(db);
        listener = Connect(db);
        // A fatal failure in a called function ends only that function, so it is checked here
        // before the members are used.
        ASSERT_FALSE(HasFatalFailure());
        working = lib->Get<asa::Tdb_is_working>("db_is_working");
        cancel = lib->Get<asa::Tdb_cancel_request>("db_cancel_request");
    }
    // Spins with no time limit, so the request must stay in progress long enough to be seen, as a
    // receive with a long time-out does.
    void WaitUntilWorking(Conn& c) {
        while (!working(&c.ca))
            std::this_thread::yield();
    }
    std::string db;
    Conn* sender = nullptr;
    Conn* listener = nullptr;
    asa::Tdb_is_working working = nullptr;
    asa::Tdb_cancel_request cancel = nullptr;
};

TEST_F(ClientLibAlertsTest, ReceiveWaitsForAMessageFromAnotherConnection) {
    Alerts tx{*lib, *sender, ""}, rx{*lib, *listener, ""};
    int handle = rx.Subscribe("orders;stock");
    // Handles start from 0 upwards; negative answers are error codes.
    ASSERT_GE(handle, 0);
    Received got;
    // The thread writes got, so it may be read only after the join.
    std::thread t([&] { got = rx.Receive(handle, 10000); });
    // Without this wait the message could be queued before the receive starts, and the waking of a
    // waiting receive would go untested.
    WaitUntilWorking(*listener);
    EXPECT_EQ(tx.Send("orders", "new order", 42), 0);
    t.join();
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.name, "orders");
    EXPECT_EQ(got.msg, "new order");
    EXPECT_EQ(got.param, 42);

    // Queued messages come in order; a cleared name is gone; other names never arrive.
    EXPECT_EQ(tx.Send("stock", "s1", 1), 0);
    EXPECT_EQ(tx.Send("orders", "o2", 2), 0);
    EXPECT_EQ(tx.Send("stock", "s3", 3), 0);
    EXPECT_EQ(tx.Call("vx_alert_clear", {"orders"}, {}), 0);
    EXPECT_EQ(tx.Send("other", "x", 9), -6);  // nobody subscribed to it
    for (const char* want : {"s1", "s3"})
        EXPECT_EQ(rx.Receive(handle, 1000).msg, want);
    // Both messages are taken, so this short receive runs into its time-out.
    EXPECT_EQ(rx.Receive(handle, 20).result, -5);
    EXPECT_EQ(rx.Call("vx_alert_unsubscribe", {}, {handle}), 0);
    EXPECT_EQ(tx.Send("orders", "after", 0), -6);
}

TEST_F(ClientLibAlertsTest, ResultCodesOfBadCalls) {
    Alerts rx{*lib, *listener, ""};
    // The calls run while the array is being filled, from top to bottom; the loop afterwards only
    // compares.
    const struct {
        int got, want;
        const char* what;
    } cases[] = {
        {rx.Subscribe(""), -3, "empty subscription"},
        {rx.Subscribe(" ; "), -3, "only separators"},
        {rx.Receive(999, 10).result, -1, "receive, unknown handle"},
        {rx.Call("vx_alert_stop", {}, {999}), -1, "stop, unknown handle"},
        {rx.Call("vx_alert_unsubscribe", {}, {999}), -1, "unsubscribe, unknown handle"},
        {rx.Call("vx_alert_send", {"nobody", "m"}, {0}), -6, "send without subscribers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // Handles run out at the subscriber limit; an unsubscribe frees one.
    std::vector<int> handles;
    int last = 0;
    // Stops at the first negative answer. The bound of 1000 ends the loop if no limit is met, and
    // then last is not -7 and the test fails.
    for (int i = 0; i < 1000 && (last = rx.Subscribe("n")) >= 0; ++i)
        handles.push_back(last);
    EXPECT_EQ(last, -7);
    EXPECT_FALSE(handles.empty());
    EXPECT_EQ(rx.Call("vx_alert_unsubscribe", {}, {handles.back()}), 0);
    EXPECT_GE(rx.Subscribe("n"), 0);
}

TEST_F(ClientLibAlertsTest, StopAndCancelEndAWaitingReceive) {
    Alerts tx{*lib, *sender, ""}, rx{*lib, *listener, ""};
    int handle = rx.Subscribe("DBA;news");
    ASSERT_GE(handle, 0);
    // Both rounds use the same handle, so the second also shows that a stop leaves the
    // subscription usable.
    for (int round = 0; round < 2; ++round) {
        Received got;
        std::thread t([&] { got = rx.Receive(handle, 10000); });
        WaitUntilWorking(*listener);
        if (round == 0)
            EXPECT_EQ(tx.Call("vx_alert_stop", {}, {handle}), 0);
        else
            cancel(&listener->ca);
        t.join();
        // A stop lets the procedure finish with its own result -2, while a cancel breaks the
        // request off and shows up as an SQL code.
        if (round == 0) {
            EXPECT_EQ(got.status, 0);
            EXPECT_EQ(got.result, -2);
        } else {
            EXPECT_EQ(got.status, asa::SQLE_INTERRUPTED);
        }
    }
    // The subscription still works: a message by user id arrives.
    EXPECT_EQ(tx.Send("DBA", "to the user", 5), 0);
    EXPECT_EQ(rx.Receive(handle, 1000).msg, "to the user");
}

TEST_F(ClientLibAlertsTest, ProceduresAreOwnedAndCallableWithTheOwner) {
    const char* procs[] = {"vx_alert_subscribe", "vx_alert_receive", "vx_alert_unsubscribe",
                           "vx_alert_send",      "vx_alert_clear",   "vx_alert_stop"};
    // Expecting exactly one row also shows that no second user owns a procedure of that name.
    for (const char* p : procs)
        EXPECT_EQ(sender->Rows(
                      std::string("select user_name from sys.sysprocedure, sys.sysuserperms where "
                                  "creator=user_id and proc_name='") +
                      p + "'"),
                  (std::vector<std::vector<std::string>>{{"DBA"}}))
            << p;
    Alerts tx{*lib, *sender, "DBA."}, rx{*lib, *listener, "DBA."};
    int handle = rx.Subscribe("a");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(tx.Send("a", "owned", 1), 0);
    EXPECT_EQ(rx.Receive(handle, 1000).msg, "owned");
    // A user's own procedure cannot take an alert procedure's name.
    EXPECT_EQ(sender->Exec("create procedure vx_alert_send(in a integer) begin end"),
              asa::SQLE_ITEM_EXISTS);
}

TEST_F(ClientLibAlertsTest, ClosedConnectionLeavesNoSubscription) {
    Alerts tx{*lib, *sender, ""}, rx{*lib, *listener, ""};
    ASSERT_GE(rx.Subscribe("gone"), 0);
    EXPECT_EQ(tx.Send("gone", "m", 0), 0);
    // The listener leaves without unsubscribing; the same send that gave 0 must now find nobody.
    lib->db_string_disconnect(&listener->ca, nullptr);
    EXPECT_EQ(tx.Send("gone", "m", 0), -6);
}

}  // namespace
