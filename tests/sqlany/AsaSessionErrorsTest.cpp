// Failures that used to be reported as success, injected through the
// stand-in's test control: the commit at disconnect, a long-value read, the
// cursor declare, and the connection info asked for at connect.
#include <gtest/gtest.h>

#include "core/SolenBlob.h"
#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaSqlFixture.h"

using namespace slx;
using slxtest::AsaSqlFixture;

namespace {

class AsaSessionErrorsTest : public AsaSqlFixture {};

TEST_F(AsaSessionErrorsTest, FailedCommitAtDisconnectIsReportedAndStillCloses) {
    for (bool Raise : {true, false}) {
        SCOPED_TRACE(Raise ? "WantExceptions" : "no exceptions");
        if (!Session().Connected())
            Connect();
        Exec("drop table if exists p");
        Exec("create table p (i integer)");
        ASSERT_TRUE(Session().Commit());
        Session().SetAutoCommit(false);
        for (int I = 0; I < 4; ++I)
            Exec("insert into p values (" + std::to_string(I) + ")");
        Session().SetCommitOnDisconnect(true);
        Session().SetWantExceptions(Raise);
        int AfterDisconnect = 0;
        Session().SetAfterDisconnect([&](vcl::TObject*) { ++AfterDisconnect; });
        Lib().InjectStatus("dbpp_commit", -300, 1);
        if (Raise) {
            try {
                Session().Close();
                ADD_FAILURE() << "no exception";
            } catch (const EAsaException& E) {
                EXPECT_EQ(E.ErrorCode(), -300);
            }
        } else {
            EXPECT_NO_THROW(Session().Close());
        }
        EXPECT_EQ(Session().LastErrorCode(), -300);
        EXPECT_FALSE(Session().Connected());
        EXPECT_EQ(AfterDisconnect, 1);
        EXPECT_EQ(slxtest::CountRows(DatabaseFile(), "p"),
                  0);  // the pending rows are lost, and that was said
        Session().SetAfterDisconnect(nullptr);
    }
}

TEST_F(AsaSessionErrorsTest, FailedLongValueReadRaises) {
    Exec("create table lv (id integer primary key, m long varchar)");
    Exec("insert into lv values (1, 'a long value')");
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenRead("select m from lv"));
    // Two in a row: the first read and the retry of a stream read both fail.
    Lib().InjectStatus("dbpp_get_data", -300, 2);
    try {
        const std::string Text = S->GetFieldValue(vcl::Variant(0)).AsString();
        ADD_FAILURE() << "read as \"" << Text << "\"";
    } catch (const EAsaException& E) {
        EXPECT_EQ(E.ErrorCode(), -300);
    }
    Lib().InjectStatus("dbpp_get_data", 0, 0);
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "a long value");
}

// A failed declare on a first open, and on an open that could reuse the
// statement's earlier declaration.
TEST_F(AsaSessionErrorsTest, FailedDeclareIsReportedWhereItHappens) {
    MakeRows(3);
    for (bool Reopen : {false, true}) {
        SCOPED_TRACE(Reopen ? "reopen" : "first open");
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Prepare("select id from t"));
        if (Reopen) {
            ASSERT_TRUE(S->OpenReadPrepared());
            S->Close();
        }
        Lib().RecordCalls(true);
        Lib().InjectStatus("dbpp_declare", -685, 1);
        try {
            S->OpenReadPrepared();
            ADD_FAILURE() << "opened";
        } catch (const EAsaException& E) {
            EXPECT_EQ(E.ErrorCode(), -685);
        }
        EXPECT_FALSE(S->Opened());
        EXPECT_TRUE(Lib().CallsOf("dbpp_open").empty());
        Lib().RecordCalls(false);
        ASSERT_TRUE(S->OpenReadPrepared()) << S->GetLastError();
    }
}

TEST_F(AsaSessionErrorsTest, FailedConnectionInfoAtConnectRaises) {
    Session().Close();
    for (int Status : {-300, -308}) {
        SCOPED_TRACE(Status);
        Lib().InjectStatus("db_connection_info", Status, 1);
        try {
            Session().Open();
            ADD_FAILURE() << "connected";
        } catch (const EAsaException& E) {
            EXPECT_EQ(E.ErrorCode(), Status);
        }
        EXPECT_FALSE(Session().Connected());
        Connect();
        Session().Close();
    }
}

}  // namespace
