// Plans, base table names, resumable procedure calls and further result sets.
#include <gtest/gtest.h>
#include <string>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Checks what an open cursor can tell about its query and how a procedure call yields one result
// set after another. The tests make their tables and procedures first, since the statements are
// prepared against them, then open or execute and look at the flags and values left on the object.
// Where a client failure is needed, InjectStatus plants a status for the named library function
// ahead of the call under test.
class AsaSQLResultsTest : public AsaSqlFixture {};

TEST_F(AsaSQLResultsTest, ExplainNeedsAnOpenCursor) {
    MakeRows(3);
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenRead("select id from t where id > 1"));
    EXPECT_FALSE(S->Explain().empty());
    S->Close();
    // A closed cursor raises, while a failed client call, in the last test here, gives an empty
    // plan and leaves its code.
    EXPECT_THROW(S->Explain(), EAsaException);
}

TEST_F(AsaSQLResultsTest, TableNameOfTheOpenCursor) {
    MakeRows(1);
    Exec("create table other (id integer)");
    auto S = NewSQL(true);
    // Closed: the name after FROM in the text.
    ASSERT_TRUE(S->Prepare("select id from t"));
    EXPECT_EQ(S->GetTableName(), "t");
    ASSERT_TRUE(S->Open("select t.id from t, other where t.id = other.id", {}, true));
    EXPECT_FALSE(S->GetTableName().empty());
}

TEST_F(AsaSQLResultsTest, ResumableFlagFollowsThePrepare) {
    MakeRows(1);
    auto S = NewSQL(true);
    S->SetResumable(true);
    ASSERT_TRUE(S->Prepare("select id from t"));
    EXPECT_FALSE(S->GetResumable());  // a plain query is never resumable
    // Prepare overwrote the earlier setting, so a value set by hand has to be set after it.
    S->SetResumable(true);
    EXPECT_TRUE(S->GetResumable());
}

TEST_F(AsaSQLResultsTest, ResumeStepsThroughTwoResultSets) {
    auto S = NewSQL(false);
    if (!S->ExecuteImmediate(
            "create procedure two_sets() begin select 1 as a; select 'x' as b, 2 as c; end"))
        FAIL() << "the stand-in client library lacks procedures with result sets ("
               << S->GetLastError() << ")";
    ASSERT_TRUE(S->OpenRead("call two_sets()")) << S->GetLastError();
    EXPECT_TRUE(S->GetResumable());
    EXPECT_TRUE(S->GetStillInProc());
    EXPECT_EQ(S->GetFieldName(0), "a");
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 1);
    ASSERT_TRUE(S->Resume()) << S->GetLastError();
    EXPECT_EQ(S->GetFieldCount(), 2);
    EXPECT_EQ(S->GetFieldValue(vcl::Variant("b")).AsString(), "x");
    // Still true on the last set: that no set follows is learned from the next Resume, which
    // returns false and leaves the cursor open.
    EXPECT_TRUE(S->GetStillInProc());
    EXPECT_FALSE(S->Resume());
    EXPECT_FALSE(S->GetStillInProc());
    EXPECT_TRUE(S->Opened());
    const auto Calls = Recorded("dbpp_resume", [&] { EXPECT_FALSE(S->Resume()); });
    // Another Resume still asks the library rather than answering from the cleared flag.
    EXPECT_EQ(Calls.size(), 1u);
    S->Close();
    EXPECT_FALSE(S->GetStillInProc());
}

TEST_F(AsaSQLResultsTest, OutputOnlyParametersTakeNoValue) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->ExecuteImmediate(
        "create procedure p_out(in a integer, out b integer, in c varchar(10), out d varchar(20)) "
        "begin set b = a * 2; set d = c + '!'; end"));
    // Two values for four markers: the output-only ones are skipped.
    ASSERT_TRUE(S->Execute("call p_out(?, ?, ?, ?)", {vcl::Variant(21), vcl::Variant("hi")}))
        << S->GetLastError();
    ASSERT_EQ(S->OutVariables()->GetCount(), 2);
    // b is twice a, so 21 gives 42, and the second run with 5 gives 10.
    EXPECT_EQ(S->GetOutVar(vcl::Variant(0)).AsInteger(), 42);
    EXPECT_EQ(S->GetOutVar(vcl::Variant(1)).AsString(), "hi!");
    // Again with new values: the bound variables are reused.
    ASSERT_TRUE(S->ExecutePrepared({vcl::Variant(5), vcl::Variant("yo")}));
    EXPECT_EQ(S->GetOutVar(vcl::Variant(0)).AsInteger(), 10);
    EXPECT_EQ(S->GetOutVar(vcl::Variant(1)).AsString(), "yo!");
}

TEST_F(AsaSQLResultsTest, NoFurtherResultSetIsAWarningNotAnError) {
    MakeRows(2);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select id from t"));
    Lib().InjectStatus("dbpp_resume", asa::SQLE_PROCEDURE_COMPLETE, 1);
    // Starts true so that the false checked below can only come from Resume.
    bool Result = true;
    EXPECT_NO_THROW(Result = S->Resume());
    EXPECT_FALSE(Result);
    EXPECT_FALSE(S->GetStillInProc());
    EXPECT_TRUE(S->Opened());
}

TEST_F(AsaSQLResultsTest, TableNameAndPlanWhenTheirClientCallsFail) {
    MakeRows(3);
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenRead("select id from t where id > 1"));
    // A failed names describe records nothing and answers from the text.
    Lib().InjectStatus("dbpp_describe_names", -300, 1);
    EXPECT_EQ(S->GetTableName(), "t");
    // The planted -300 stays out of the error code here, whereas the failed explain below reports
    // it.
    EXPECT_EQ(S->GetLastErrorCode(), 0);
    Lib().InjectStatus("dbpp_explain", -300, 1);
    EXPECT_EQ(S->Explain(), "");
    EXPECT_EQ(S->GetLastErrorCode(), -300);
}

}  // namespace
