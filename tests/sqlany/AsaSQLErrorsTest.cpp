// State errors, client errors and a connection lost in the middle of an
// operation.
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "support/platform/CaseName.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Checks how a statement reports trouble, depending on its exception setting: misuse raises in
// either mode, while errors from the client library become an exception or a false result.
// Statuses are injected into single library calls, and recorded calls show what the statement did
// in response. The parameterized tests cut the connection between setup and operation; the session
// must then end closed and the statement empty. Each of those cases opens the session again if the
// one before has closed it.
class AsaSQLErrorsTest : public AsaSqlFixture {};

TEST_F(AsaSQLErrorsTest, CursorStateErrorsRaiseWhateverWantExceptionsSays) {
    MakeRows(2);
    for (bool Want : {false, true}) {
        auto S = NewSQL(Want);
        // Prepared but not opened: the operations below fail for lack of a cursor, not for lack of
        // a statement.
        ASSERT_TRUE(S->Prepare("select id from t"));
        struct Op {
            const char* Name;
            std::function<void()> Run;
        };
        const Op Ops[] = {
            {"First", [&] { S->First(); }},     {"Last", [&] { S->Last(); }},
            {"Next", [&] { S->Next(); }},       {"Prev", [&] { S->Prev(); }},
            {"Curr", [&] { S->Curr(); }},       {"Modify", [&] { S->Modify(); }},
            {"Append", [&] { S->Append(); }},   {"Delete", [&] { S->Delete(); }},
            {"Explain", [&] { S->Explain(); }}, {"Resume", [&] { S->Resume(); }},
            {"Lock", [&] { S->Lock(); }},
        };
        for (const Op& O : Ops) {
            try {
                O.Run();
                ADD_FAILURE() << O.Name << ": no exception";
            } catch (const EAsaException& E) {
                // Lock tests for a read-only cursor before it tests for an open one, so its
                // message depends on the statement while the others share one text.
                const bool ReadOnly = std::string(O.Name) == "Lock" && S->ReadOnly();
                EXPECT_EQ(E.Message(),
                          ReadOnly ? "The cursor is read-only" : "The cursor is not opened")
                    << O.Name;
                // Code 0 separates misuse of the statement from an error of the server, and the
                // stored error has to agree with the exception.
                EXPECT_EQ(E.ErrorCode(), 0) << O.Name;
                EXPECT_EQ(S->GetLastError(), E.Message()) << O.Name;
                EXPECT_EQ(S->GetLastErrorCode(), 0) << O.Name;
            }
        }
    }
}

TEST_F(AsaSQLErrorsTest, NoResultSetOnAUniqueCursorRaisesAndLeavesItOpen) {
    MakeRows(2);
    auto S = NewSQL(false);
    S->SetCursorType(actUnique);
    // Makes the next open report a finished procedure, the status for a statement that has no
    // result set to offer.
    Lib().InjectStatus("dbpp_open", asa::SQLE_PROCEDURE_COMPLETE, 1);
    try {
        S->Open("select id from t", {}, true);
        ADD_FAILURE() << "no exception";
    } catch (const EAsaException& E) {
        EXPECT_EQ(E.Message(), "The statement doesn't return a result-set");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    // The exception comes after the cursor has been opened, so the caller still has to close it.
    // The single recorded close shows that this really reaches the library.
    EXPECT_TRUE(S->Opened());
    const auto Closes = Recorded("dbpp_close", [&] { S->Close(); });
    EXPECT_EQ(Closes.size(), 1u);
}

// The same faulty query runs in both modes. Without exceptions the caller gets false and reads the
// error from the statement; with them, the exception carries that same text.
TEST_F(AsaSQLErrorsTest, ClientErrorWithoutExceptionsReturnsFalse) {
    auto S = NewSQL(false);
    EXPECT_FALSE(S->OpenRead("select * from no_such_table"));
    EXPECT_LT(S->GetLastErrorCode(), 0);
    EXPECT_EQ(S->GetLastError().rfind("Error ", 0), 0u) << S->GetLastError();
    EXPECT_FALSE(S->Opened());

    auto W = NewSQL(true);
    try {
        W->OpenRead("select * from no_such_table");
        ADD_FAILURE() << "no exception";
    } catch (const EAsaException& E) {
        EXPECT_LT(E.ErrorCode(), 0);
        EXPECT_EQ(E.Message(), W->GetLastError());
    }
}

TEST_F(AsaSQLErrorsTest, FailedCommitIsRolledBackAndReported) {
    MakeRows(1);
    auto S = NewSQL(false);
    // Only the commit is made to fail; the update before it has already run.
    Lib().InjectStatus("dbpp_commit", -300, 1);
    std::vector<std::string> Rollbacks = Recorded(
        "dbpp_rollback", [&] { EXPECT_FALSE(S->ExecuteImmediate("update t set v = 'x'")); });
    // The rollback that follows must not replace the commit's error, which is the one the caller
    // needs to see.
    EXPECT_EQ(S->GetLastErrorCode(), -300);
    EXPECT_EQ(Rollbacks.size(), 1u);
    // Reading the old value back proves that the update was undone, not merely that a rollback was
    // called.
    EXPECT_EQ(Query("select v from t"), (std::vector<std::string>{"row1"}));
}

TEST_F(AsaSQLErrorsTest, AWarningOfTheExecuteIsFalseWithoutRaising) {
    MakeRows(1);
    auto S = NewSQL(true);
    Lib().InjectStatus("dbpp_execute_into", asa::SQLE_NEEDS_QUOTES, 1);
    // Starts as true so that the false checked below can come only from the call.
    bool Result = true;
    EXPECT_NO_THROW(Result = S->Execute("update t set v = ?", {vcl::Variant("w")}));
    EXPECT_FALSE(Result);
    // The warning is kept as the last error code. Exceptions are switched on here, so the test
    // also shows that a warning never raises in this call.
    EXPECT_EQ(S->GetLastErrorCode(), asa::SQLE_NEEDS_QUOTES);
}

TEST_F(AsaSQLErrorsTest, OpeningAStatementWithoutColumns) {
    MakeRows(2);
    auto S = NewSQL(false);
    const bool Opened = S->OpenRead("update t set v = 'x'");
    // Either outcome is accepted: the open may fail, or it may succeed with no columns. Only
    // success with columns would be wrong.
    EXPECT_FALSE(Opened && S->GetFieldCount() > 0);
    if (S->Opened()) {
        EXPECT_FALSE(S->Next());
        S->Close();
    }
    // The same statement object must work for a real query afterwards, whichever way the first
    // open went.
    EXPECT_TRUE(S->OpenRead("select id from t"));
}

// The status check closes the session when the connection is gone; the
// operation must stop there without touching the buffers the close freed.
class AsaSQLErrorsLostConnectionTest : public AsaSqlFixture,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(AsaSQLErrorsLostConnectionTest, OperationsStopAfterTheSessionCloses) {
    const bool Want = GetParam();
    struct Case {
        const char* What;
        // Kept apart from Run because the connection is dropped between the two: setup works on a
        // live connection and only the operation meets the loss.
        std::function<void(TAsaSQL&)> Setup;
        std::function<bool(TAsaSQL&)> Run;
    };
    // Covers moving, changing, opening and executing. The 9000-character parameter adds a long
    // value to the open, so the loss is also met with such a value bound.
    const Case Cases[] = {
        {"next",
         [](TAsaSQL& S) {
             // A small block keeps the next row out of the buffer. A step served from the buffer
             // would not reach the server, and the lost connection would go unnoticed.
             S.SetMaxFetchCount(2);
             S.OpenRead("select id, v from t");
             S.Next();
         },
         [](TAsaSQL& S) { return S.Next(); }},
        {"first", [](TAsaSQL& S) { S.Open("select id, v from t", {}, true); },
         [](TAsaSQL& S) { return S.First(); }},
        {"last", [](TAsaSQL& S) { S.Open("select id, v from t", {}, true); },
         [](TAsaSQL& S) { return S.Last(); }},
        {"prev",
         [](TAsaSQL& S) {
             // Two steps forward with blocks of two rows leave the previous row outside the
             // buffered block, so Prev has to fetch.
             S.SetMaxFetchCount(2);
             S.OpenRead("select id, v from t");
             S.Next();
             S.Next();
         },
         [](TAsaSQL& S) { return S.Prev(); }},
        {"curr", [](TAsaSQL& S) { S.OpenRead("select id, v from t"); },
         [](TAsaSQL& S) { return S.Curr(); }},
        {"move", [](TAsaSQL& S) { S.OpenRead("select id, v from t"); },
         [](TAsaSQL& S) { return S.MoveTo(3); }},
        {"modify",
         [](TAsaSQL& S) {
             S.OpenWrite("select id, v from t");
             S.SetFieldValue(vcl::Variant(1), vcl::Variant("z"));
         },
         [](TAsaSQL& S) { return S.Modify(); }},
        {"append",
         [](TAsaSQL& S) {
             S.OpenWrite("select id, v from t");
             S.SetFieldValue(vcl::Variant(0), vcl::Variant(99));
         },
         [](TAsaSQL& S) { return S.Append(); }},
        {"delete", [](TAsaSQL& S) { S.OpenWrite("select id, v from t"); },
         [](TAsaSQL& S) { return S.Delete(); }},
        {"open", [](TAsaSQL& S) { S.Prepare("select id, v from t"); },
         [](TAsaSQL& S) { return S.OpenReadPrepared(); }},
        {"open with long value", [](TAsaSQL& S) { S.Prepare("select id from t where v <> ?"); },
         [](TAsaSQL& S) { return S.OpenReadPrepared({vcl::Variant(std::string(9000, 'q'))}); }},
        {"execute", [](TAsaSQL& S) { S.PrepareExecute("update t set v = ?"); },
         [](TAsaSQL& S) { return S.ExecutePrepared({vcl::Variant("x")}); }},
        {"immediate", [](TAsaSQL&) {},
         [](TAsaSQL& S) { return S.ExecuteImmediate("delete from t"); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // The case before ended with a closed session, so the connection is made again before the
        // table is rebuilt with its eight rows.
        if (!Session().Connected()) {
            Session().Open();
            ASSERT_TRUE(Session().Connected());
        }
        Exec("drop table if exists t");
        MakeRows(8);
        auto S = NewSQL(false);
        C.Setup(*S);
        // Set only after the setup, which runs with exceptions off in both variants.
        S->SetWantExceptions(Want);
        // Cuts the connection behind the session's back. The session still believes it is
        // connected and learns of the loss from the next call's status.
        ASSERT_TRUE(Lib().DropConnection(Session().ActiveSqlca()));
        bool Result = true;
        bool Raised = false;
        try {
            Result = C.Run(*S);
        } catch (const EAsaException& E) {
            Raised = true;
            // Which of the two codes arrives depends on the operation; both count as a lost
            // connection.
            EXPECT_TRUE(E.ErrorCode() == -308 || E.ErrorCode() == -101) << E.Message();
        }
        // With exceptions on, the operation must raise; with them off, nothing needs to be raised
        // but the result has to be false.
        if (Want)
            EXPECT_TRUE(Raised);
        else
            EXPECT_FALSE(Result);
        // The operation itself closes the session on seeing the loss, and the statement loses its
        // cursor and its prepared state along with it.
        EXPECT_FALSE(Session().Connected());
        EXPECT_FALSE(S->Opened());
        EXPECT_FALSE(S->CursorPrepared());
        // Field access on the torn-down statement is safe.
        EXPECT_EQ(S->GetFieldCount(), 0);
    }
}

// Runs the whole table twice, with exceptions off and on, and names each run after the setting.
INSTANTIATE_TEST_SUITE_P(WantExceptions, AsaSQLErrorsLostConnectionTest, ::testing::Bool(),
                         [](const auto& I) { return slxtest::OnOff("WantExceptions", I.param); });

}  // namespace
