// The status check over the statuses the library reports, the push/pop
// protocol, lost connections, and transactions on a real database.
#include <gtest/gtest.h>
#include <regex>
#include <sqlite3.h>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;

namespace {

// Checks how a session turns the status of a library call into a result, an error text, events
// and, for a lost connection, a disconnect. This fixture connects and hooks the events to
// counters; its tests mostly inject a status into commit or rollback and then compare counters,
// text and connection state. The second fixture below runs real SQL through the library's
// dbpp_execute_imm and counts committed rows by opening the database file with SQLite, apart from
// the session.
class AsaSessionCheckTest : public AsaFixture {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is tested here
        // before Connect() relies on what the base prepared.
        if (HasFatalFailure())
            return;
        Connect();
        Session().SetOnError([this](vcl::TObject*) {
            ++Errors;
            // The text is copied while the event runs, because a lost connection replaces
            // LastError with a shorter text afterwards.
            ErrorTextSeen = Session().LastError();
        });
        Session().SetOnConnectionTerminated([this](vcl::TObject*) {
            ++Terminated;
            ConnectedWhenTerminated = Session().Connected();
        });
        Session().SetAfterDisconnect([this](vcl::TObject*) { ++Disconnects; });
    }

    int Errors = 0;
    int Terminated = 0;
    int Disconnects = 0;
    // Starts as true so that a handler that never ran cannot pass for one that saw a closed
    // session.
    bool ConnectedWhenTerminated = true;
    std::string ErrorTextSeen;
};

// One row of the table: the status to inject and what the session must make of it. Pattern has to
// match the whole of LastError, so "" demands an empty text.
struct TStatusCase {
    const char* Name;
    int Status;
    bool Success;
    const char* Pattern;  // LastError
    bool FiresError;
    bool EndsConnection;
};

class AsaSessionCheckTableTest : public AsaSessionCheckTest,
                                 public ::testing::WithParamInterface<TStatusCase> {};

TEST_P(AsaSessionCheckTableTest, RecordsReportsAndRaises) {
    const TStatusCase& C = GetParam();
    for (bool Raise : {false, true}) {
        // A status that ends the connection closes the session in the first pass, so the second
        // pass has to connect again.
        if (!Session().Connected())
            Connect();
        // Reset after the reconnect, so the counters cover only the commit below.
        Errors = Terminated = Disconnects = 0;
        Lib().InjectStatus("dbpp_commit", C.Status);
        bool Result = false;
        bool Raised = false;
        try {
            Result = Session().InternalCommit(Raise);
        } catch (const EAsaException& E) {
            Raised = true;
            EXPECT_EQ(E.ErrorCode(), C.Status);
            EXPECT_EQ(Session().LastError(), E.what());
        }
        // Only negative statuses raise, and only on request: -131 raises when Raise is true, while
        // 100 just returns false.
        EXPECT_EQ(Raised, Raise && C.Status < 0) << "raise " << Raise;
        // When the call raises, Result still holds its initial false, so it is compared only after
        // a normal return.
        if (!Raised) {
            EXPECT_EQ(Result, C.Success);
        }
        EXPECT_EQ(Session().LastErrorCode(), C.Status);
        EXPECT_TRUE(std::regex_match(Session().LastError(), std::regex(C.Pattern)))
            << Session().LastError();
        EXPECT_EQ(Errors, C.FiresError ? 1 : 0);
        EXPECT_EQ(Terminated, C.EndsConnection ? 1 : 0);
        EXPECT_EQ(Disconnects, C.EndsConnection ? 1 : 0);
        EXPECT_EQ(Session().Connected(), !C.EndsConnection);
        if (C.EndsConnection) {
            // The session must already be disconnected when the termination handler runs, so a
            // handler may connect again or clean up on that basis.
            EXPECT_FALSE(ConnectedWhenTerminated);
            // OnError still saw the long text with the state.
            EXPECT_TRUE(std::regex_match(ErrorTextSeen, std::regex("Error -?\\d+: .+ \\(.*\\)")))
                << ErrorTextSeen;
        }
    }
}

// Status 122 counts as success and leaves no text, although it is not 0. Ordinary warnings and
// errors end with a part in parentheses, which the patterns for -101 and -308 rule out, because
// those statuses end the connection and shorten the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsaSessionCheckTableTest,
    ::testing::Values(
        TStatusCase{"Success", 0, true, "", false, false},
        TStatusCase{"Success122", 122, true, "", false, false},
        TStatusCase{"WarningNoRow", 100, false, "Warning: .+ \\(.*\\)", false, false},
        TStatusCase{"WarningTruncated", 101, false, "Warning: .+ \\(.*\\)", false, false},
        TStatusCase{"Error", -131, false, "Error -131: .+ \\(.*\\)", true, false},
        TStatusCase{"ErrorLocked", -210, false, "Error -210: .+ \\(.*\\)", true, false},
        TStatusCase{"NotConnected", -101, false, "Error -101: [^()]+", true, true},
        TStatusCase{"Terminated", -308, false, "Error -308: [^()]+", true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(AsaSessionCheckTest, DroppedConnectionEndsSessionWithStatements) {
    // The connection is cut behind the session's back, so the session learns of it only from the
    // status of its next call.
    ASSERT_TRUE(Lib().DropConnection(Session().OwnSqlca()));
    EXPECT_FALSE(Session().Commit());
    EXPECT_EQ(Session().LastErrorCode(), -308);
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(Terminated, 1);
    // The session connects again afterwards.
    Connect();
    EXPECT_TRUE(Session().Commit());
}

TEST_F(AsaSessionCheckTest, LostStatusWhileDisconnectedKeepsLongText) {
    Session().Close();
    // The status is written straight into the SQLCA because no connection is open. Check still
    // reports the error, but with nothing left to lose it fires no termination and keeps the long
    // text.
    Session().OwnSqlca()->sqlcode = -101;
    EXPECT_FALSE(Session().Check(false));
    EXPECT_TRUE(std::regex_match(Session().LastError(), std::regex("Error -101: .+ \\(.*\\)")))
        << Session().LastError();
    EXPECT_EQ(Errors, 1);
    EXPECT_EQ(Terminated, 0);
}

TEST_F(AsaSessionCheckTest, PopReportsFirstFailure) {
    struct TCase {
        int Pushed;
        bool Result;
        bool Raises;
    };
    // A pop returns true for 0 only: 122, which a commit accepts as success, gives false here.
    // Only the negative status raises.
    for (const TCase& C : {TCase{0, true, false}, TCase{122, false, false},
                           TCase{100, false, false}, TCase{-131, false, true}}) {
        Lib().InjectStatus("dbpp_commit", C.Pushed);
        Session().InternalCommit(false);
        // Saves the current status so that the clean-up call below, which resets LastErrorCode to
        // 0, cannot hide it.
        Session().CheckPushError();
        EXPECT_EQ(Session().PushedErrorCode(), C.Pushed);
        // A later clean-up call succeeds; the pushed status is what counts.
        Session().InternalCommit(false);
        EXPECT_EQ(Session().LastErrorCode(), 0);
        EXPECT_EQ(Session().CheckPopError(false), C.Result) << C.Pushed;
        EXPECT_EQ(Session().LastErrorCode(), C.Pushed);
        EXPECT_EQ(Session().LastError(), Session().PushedError());
        // A pop does not use up the pushed status: this second one still raises for -131.
        if (C.Raises)
            EXPECT_THROW(Session().CheckPopError(true), EAsaException);
        else
            EXPECT_NO_THROW(Session().CheckPopError(true));
    }
}

TEST_F(AsaSessionCheckTest, RollbackRaisesByWantExceptions) {
    for (bool Want : {false, true}) {
        // InternalRollback is called without a raise argument, so this property alone decides
        // between an exception and a false result.
        Session().SetWantExceptions(Want);
        Lib().InjectStatus("dbpp_rollback", -131);
        if (Want)
            EXPECT_THROW(Session().InternalRollback(), EAsaException);
        else
            EXPECT_FALSE(Session().InternalRollback());
    }
}

TEST_F(AsaSessionCheckTest, OemConvertedMessage) {
    Session().SetOEMConvert(true);
    Lib().InjectStatus("dbpp_commit", -131);
    EXPECT_FALSE(Session().InternalCommit(false));
    EXPECT_FALSE(Session().LastError().empty());
}

// ---------------------------------------------------------------- transactions

class AsaSessionCheckTransactionsTest : public AsaFixture {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        // Fetched from the library itself, so that test SQL runs on the session's SQLCA without
        // any statement object in between.
        Exec = reinterpret_cast<asa::Tdbpp_execute_imm>(Lib().Symbol("dbpp_execute_imm"));
        ASSERT_NE(Exec, nullptr);
        Run("create table t (id integer primary key, name varchar(20))");
        // Committed at once, so that no later rollback can remove the table and other connections
        // can see it.
        ASSERT_TRUE(Session().Commit());
    }

    // The direct call only sets the SQLCA, so Check(false) has to follow to bring the status into
    // the session. A failed ASSERT here leaves this helper but not the calling test.
    void Run(const char* Sql) {
        Exec(Session().ActiveSqlca(), Sql, 0);
        ASSERT_TRUE(Session().Check(false)) << Sql << ": " << Session().LastError();
    }

    // Rows of t as another connection sees them.
    int CommittedRows() {
        sqlite3* Db = nullptr;
        // Stays -1 if the file cannot be opened or queried, which keeps a failure apart from an
        // empty table.
        int Count = -1;
        if (sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            // Waits up to 2000 ms for a lock held by the session's side instead of failing at
            // once.
            sqlite3_busy_timeout(Db, 2000);
            sqlite3_stmt* St = nullptr;
            if (sqlite3_prepare_v2(Db, "select count(*) from t", -1, &St, nullptr) == SQLITE_OK &&
                sqlite3_step(St) == SQLITE_ROW)
                Count = sqlite3_column_int(St, 0);
            // The statement must be finalized before the close, which would otherwise refuse with
            // SQLITE_BUSY. Both calls accept null, so the failure paths need no branch.
            sqlite3_finalize(St);
        }
        sqlite3_close(Db);
        return Count;
    }

    asa::Tdbpp_execute_imm Exec = nullptr;
};

TEST_F(AsaSessionCheckTransactionsTest, CommitMakesWorkVisibleRollbackDropsIt) {
    EXPECT_TRUE(Session().StartTransaction());
    EXPECT_TRUE(Session().InTransaction());
    Run("insert into t values (1, 'a')");
    EXPECT_TRUE(Session().Rollback());
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(CommittedRows(), 0);

    // Work done without StartTransaction is still pending until Commit. The count is 1 because row
    // 1 was rolled back.
    Run("insert into t values (2, 'b')");
    EXPECT_TRUE(Session().Commit());
    EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(AsaSessionCheckTransactionsTest, StartTransactionTwiceIsRefused) {
    EXPECT_TRUE(Session().StartTransaction());
    try {
        Session().StartTransaction();
        FAIL();
    } catch (const ESolenException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_SESS_TRANS_ACTIVE);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    // The refused second start must not disturb the transaction already running.
    EXPECT_TRUE(Session().InTransaction());
}

TEST_F(AsaSessionCheckTransactionsTest, StartTransactionCommitsEarlierWork) {
    Run("insert into t values (1, 'a')");
    // Starting a transaction commits what was pending, so row 1 survives the rollback below and
    // only row 2 is lost: the count is 1 both times.
    EXPECT_TRUE(Session().StartTransaction());
    EXPECT_EQ(CommittedRows(), 1);
    Run("insert into t values (2, 'b')");
    EXPECT_TRUE(Session().Rollback());
    EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(AsaSessionCheckTransactionsTest, DisconnectCommitsPendingWork) {
    // With false the pending row is dropped at Close and the count is 0; with true it is
    // committed. The second count is therefore 1 and not 2.
    for (bool CommitOnDisconnect : {false, true}) {
        if (!Session().Connected())
            Connect();
        Session().SetCommitOnDisconnect(CommitOnDisconnect);
        Run(CommitOnDisconnect ? "insert into t values (2, 'b')" : "insert into t values (1, 'a')");
        Session().Close();
        EXPECT_EQ(CommittedRows(), CommitOnDisconnect ? 1 : 0);
    }
}

TEST_F(AsaSessionCheckTransactionsTest, FailedCommitReportsAndClearsFlag) {
    EXPECT_TRUE(Session().StartTransaction());
    Lib().InjectStatus("dbpp_commit", -131);
    EXPECT_FALSE(Session().Commit());
    // The flag is cleared even though the commit failed, so the session does not stay marked as in
    // a transaction.
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(Session().LastErrorCode(), -131);
}

}  // namespace
