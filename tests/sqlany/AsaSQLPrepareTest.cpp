// Prepare, describe, declare and open, execute and unprepare, and what
// the client library is asked for on the way.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Takes statement objects through prepare, open, execute and unprepare and compares what they
// report with the client calls recorded meanwhile. A test fills tables through the fixture, gets
// an object from NewSQL and wraps the step of interest in Recorded, which hands back one
// bar-separated text per call to the named function; the helper here cuts such a text into parts.
// The parameterised suite at the end closes the fixture's session and repeats reading, changing
// and inserting on a session for another library name.
std::vector<std::string> Fields(const std::string& Line) {
    std::vector<std::string> Out;
    std::istringstream In(Line);
    // An empty part between two bars is kept, but nothing is added after a closing bar: "a||b"
    // gives three parts, "a|b|" gives two.
    for (std::string F; std::getline(In, F, '|');)
        Out.push_back(F);
    return Out;
}

class AsaSQLPrepareTest : public AsaSqlFixture {};

TEST_F(AsaSQLPrepareTest, CursorOptionsAndIsolationByKind) {
    MakeRows(3);
    struct Case {
        TAsaCursorType Type;
        TAsaTransIsolation Isolation;
        bool ReadOnly;
        unsigned Options;
        int IsolationArg;
    };
    // The options are a sum. The first term follows the way of opening, 0x0002 for reading and
    // 0x1000 for writing; some cursor types add one of their own, and any isolation but
    // atUnchanged adds 0x0040. Read committed opened for writing thus expects 0x1000 + 0x0040 =
    // 4160. atUnchanged and atReadUncommitted both pass isolation 0, so that last term alone tells
    // them apart.
    const Case Cases[] = {
        {actDefault, atUnchanged, true, 0x0002, 0},
        {actDynamicScroll, atUnchanged, true, 0x0002, 0},
        {actFixedScroll, atUnchanged, true, 0x0002 + 0x0080, 0},
        {actInsensitive, atUnchanged, false, 0x1000 + 0x0400, 0},
        {actNoScroll, atUnchanged, true, 0x0002 + 0x0004, 0},
        {actUnique, atUnchanged, false, 0x1000 + 0x0800, 0},
        {actDefault, atReadUncommitted, true, 0x0002 + 0x0040, 0},
        {actDefault, atReadCommitted, false, 0x1000 + 0x0040, 1},
        {actDefault, atReapeatableRead, true, 0x0002 + 0x0040, 2},
        {actDefault, atSerializable, true, 0x0002 + 0x0040, 3},
    };
    for (const Case& C : Cases) {
        auto S = NewSQL(true);
        S->SetCursorType(C.Type);
        S->SetTransIsolation(C.Isolation);
        const auto Opens = Recorded("dbpp_open", [&] {
            ASSERT_TRUE(C.ReadOnly ? S->OpenRead("select id from t order by id")
                                   : S->OpenWrite("select id from t order by id"));
        });
        ASSERT_EQ(Opens.size(), 1u);
        const auto F = Fields(Opens[0]);
        ASSERT_EQ(F.size(), 5u) << Opens[0];
        // The cursor name is built from the statement number, so statement 3 would open as SLX-3.
        EXPECT_EQ(F[1], "SLX-" + std::to_string(S->OpenStatement())) << Opens[0];
        EXPECT_EQ(S->CursorName(), F[1]);
        EXPECT_EQ(F[3], std::to_string(C.IsolationArg)) << Opens[0];
        EXPECT_EQ(F[4], std::to_string(C.Options)) << Opens[0];
        // Opening already stands on the first row, so a value can be read without a Next.
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 1);
        EXPECT_EQ(S->InternalIsUniDirectional(), C.Type == actNoScroll);
    }
}

TEST_F(AsaSQLPrepareTest, PrepareThenUnprepareDropsTheSharedStatementOnce) {
    MakeRows(1);
    auto S = NewSQL(true);
    const auto Drops = Recorded("dbpp_dropstmt", [&] {
        ASSERT_TRUE(S->Prepare("select id from t"));
        EXPECT_EQ(S->OpenStatement(), S->ExecStatement());
        EXPECT_TRUE(S->CursorPrepared());
        EXPECT_TRUE(S->ExecPrepared());
        S->Unprepare();
    });
    // Both sides hold the same statement number; a drop per side would give two here.
    EXPECT_EQ(Drops.size(), 1u);
    EXPECT_FALSE(S->CursorPrepared());
    EXPECT_FALSE(S->ExecPrepared());
}

TEST_F(AsaSQLPrepareTest, UnpreparingOneSideLeavesTheOtherWorking) {
    MakeRows(3);
    {
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Prepare("update t set v = ? where id = ?"));
        // The number is shared, so giving up the cursor side must not drop it while the execute
        // side still needs it.
        S->UnprepareOpen();
        ASSERT_TRUE(S->ExecPrepared());
        EXPECT_NE(S->ExecStatement(), 0);
        // Changes row 2, which the second block reads back; the two blocks depend on this order.
        EXPECT_TRUE(S->ExecutePrepared({vcl::Variant("via exec"), vcl::Variant(2)}))
            << S->GetLastError();
        EXPECT_EQ(S->RowsProcessed(), 1);
        const auto Drops = Recorded("dbpp_dropstmt", [&] { S->UnprepareExecute(); });
        EXPECT_EQ(Drops.size(), 1u);
    }
    {
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Prepare("select v from t where id = ?"));
        S->UnprepareExecute();
        ASSERT_TRUE(S->CursorPrepared());
        EXPECT_NE(S->OpenStatement(), 0);
        ASSERT_TRUE(S->OpenReadPrepared({vcl::Variant(2)})) << S->GetLastError();
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "via exec");
    }
}

TEST_F(AsaSQLPrepareTest, StatementNumbersComeBackFromThePool) {
    MakeRows(1);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->PrepareOpen("select id from t"));
    const int16_t First = S->OpenStatement();
    S->Unprepare();
    const auto Prepares =
        Recorded("dbpp_prepare_describe", [&] { ASSERT_TRUE(S->PrepareOpen("select v from t")); });
    ASSERT_EQ(Prepares.size(), 1u);
    // The freed number is handed to the library for reuse.
    EXPECT_EQ(Fields(Prepares[0])[1], std::to_string(First)) << Prepares[0];
    EXPECT_EQ(S->OpenStatement(), First);
}

TEST_F(AsaSQLPrepareTest, DescribeOfAStatementWithoutColumns) {
    MakeRows(1);
    auto S = NewSQL(true);
    // False means that there are no columns to describe, not a failure: the statement stays
    // prepared, with a field count of 0 and no output area.
    EXPECT_FALSE(S->Describe("update t set v = 'x'"));
    EXPECT_TRUE(S->CursorPrepared());
    EXPECT_EQ(S->GetFieldCount(), 0);
    EXPECT_EQ(S->OutputSqlda(), nullptr);
    // The same text again answers true, so a caller can't take the result as a test for columns.
    EXPECT_TRUE(S->Describe("update t set v = 'x'"));
}

TEST_F(AsaSQLPrepareTest, FailedPrepareLeavesNothingBehind) {
    auto S = NewSQL(false);
    const auto Drops =
        Recorded("dbpp_dropstmt", [&] { EXPECT_FALSE(S->Prepare("select * from nowhere")); });
    EXPECT_TRUE(Drops.empty());
    EXPECT_FALSE(S->CursorPrepared());
    EXPECT_FALSE(S->ExecPrepared());
    EXPECT_EQ(S->OutputSqlda(), nullptr);
    EXPECT_LT(S->GetLastErrorCode(), 0);
}

TEST_F(AsaSQLPrepareTest, ColumnNamesLongAndRepeated) {
    // 26 letters and 4 digits make exactly 30 characters, while the second name has 41, so a cut
    // at 30 would show in that one alone.
    const std::string Thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string Long = "a_column_name_well_over_thirty_characters";
    Exec("create table n (" + Thirty + " integer, " + Long + " integer, total integer)");
    Exec("insert into n values (1, 2, 3)");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select " + Thirty + ", " + Long +
                            ", total, total as total, total as TOTAL from n"));
    ASSERT_EQ(S->GetFieldCount(), 5);
    EXPECT_EQ(S->GetFieldName(0), Thirty);
    EXPECT_EQ(S->GetFieldName(1), Long);
    EXPECT_EQ(S->GetFieldName(2), "total");
    // Repeats get a counter as suffix: the first total keeps its name, the second becomes total_1,
    // the third TOTAL_2. Names are compared without regard to case, but each keeps its own
    // spelling.
    EXPECT_EQ(S->GetFieldName(3), "total_1");
    EXPECT_EQ(S->GetFieldName(4), "TOTAL_2");
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(Long)).AsInteger(), 2);
}

TEST_F(AsaSQLPrepareTest, ExecuteFillsOutputVariables) {
    MakeRows(3);
    auto S = NewSQL(true);
    // Of three rows, ids 1 and 2 match, so the count is 2 and the highest v is row2. The result
    // columns become the output variables; the bound value isn't counted among them.
    ASSERT_TRUE(S->Execute("select count(*), max(v) from t where id <= ?", {vcl::Variant(2)}))
        << S->GetLastError();
    EXPECT_EQ(S->OutVariables()->GetCount(), 2);
    EXPECT_EQ(S->GetOutVar(vcl::Variant(0)).AsInteger(), 2);
    EXPECT_EQ(S->GetOutVar(vcl::Variant(1)).AsString(), "row2");
}

TEST_F(AsaSQLPrepareTest, CloseCommitsAndFiresItsEvents) {
    MakeRows(2);
    auto S = NewSQL(true);
    std::vector<std::string> Events;
    S->SetBeforeOpen([&](vcl::TObject*) { Events.push_back("BeforeOpen"); });
    S->SetAfterOpen([&](vcl::TObject*) { Events.push_back("AfterOpen"); });
    S->SetBeforeClose([&](vcl::TObject*) { Events.push_back("BeforeClose"); });
    S->SetAfterClose([&](vcl::TObject*) { Events.push_back("AfterClose"); });
    S->SetAfterPrepare([&](vcl::TObject*) { Events.push_back("AfterPrepare"); });
    S->SetAfterUnprepare([&](vcl::TObject*) { Events.push_back("AfterUnprepare"); });
    ASSERT_TRUE(S->OpenRead("select id from t"));
    const auto Commits = Recorded("dbpp_commit", [&] { S->Close(); });
    EXPECT_EQ(Commits.size(), 1u);
    S->Unprepare();
    // OpenRead prepares by itself, hence AfterPrepare before BeforeOpen. Unprepare comes after
    // Close and finds no cursor to close, so the close events appear once.
    EXPECT_EQ(Events, (std::vector<std::string>{"AfterPrepare", "BeforeOpen", "AfterOpen",
                                                "BeforeClose", "AfterClose", "AfterUnprepare"}));
}

// The older calling forms: the context block after the SQLCA (below 7) and
// no statement-number reuse (5 and lower).
TEST_F(AsaSQLPrepareTest, DestroyingAnOpenStatementClosesItQuietly) {
    MakeRows(2);
    int Events = 0;
    // The object lives inside the lambda, so its destructor runs while calls are still being
    // recorded.
    const auto Closes = Recorded("dbpp_close", [&] {
        auto S = NewSQL(true);
        S->SetBeforeClose([&](vcl::TObject*) { ++Events; });
        S->SetAfterClose([&](vcl::TObject*) { ++Events; });
        S->SetAfterUnprepare([&](vcl::TObject*) { ++Events; });
        ASSERT_TRUE(S->OpenRead("select id from t"));
    });
    EXPECT_EQ(Closes.size(), 1u);
    EXPECT_EQ(Events, 0);
}

class AsaSQLPrepareLibraryVersionTest : public AsaSqlFixture,
                                        public ::testing::WithParamInterface<const char*> {};

TEST_P(AsaSQLPrepareLibraryVersionTest, OpenFetchChangeAndExecute) {
    MakeRows(30);
    Exec("create table lv (id integer, s long varchar)");
    Session().Close();
    auto Other = NewSession(GetParam());
    Other->Open();
    ASSERT_TRUE(Other->Connected());
    auto S = vcl::MakeOwned<TAsaSQL>(nullptr);
    S->SetSession(Other.get());
    S->SetWantExceptions(true);
    int Rows = 0;
    // OpenRead gives the first row and Next the later ones, so one flag drives the loop. Rows
    // doubles as the expected offset: ids run from 6 to 30, which makes 25.
    for (bool Row = S->OpenRead("select id, v from t where id > ? order by id", {vcl::Variant(5)});
         Row; Row = S->Next())
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 6 + Rows++);
    EXPECT_EQ(Rows, 25);
    ASSERT_TRUE(S->OpenWrite("select id, v from t where id = 1"));
    S->SetFieldValue(vcl::Variant(1), vcl::Variant("changed"));
    EXPECT_TRUE(S->Modify());
    ASSERT_TRUE(S->OpenRead("select v from t where id = 1"));
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "changed");
    EXPECT_TRUE(S->Execute("insert into lv values (?, ?)",
                           {vcl::Variant(1), vcl::Variant(std::string(9000, 'L'))}));
    ASSERT_TRUE(S->OpenRead("select s from lv"));
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), std::string(9000, 'L'));
    // The statement was given a plain pointer to the session, so it goes before the session is
    // closed.
    S.reset();
    Other->Close();
}

INSTANTIATE_TEST_SUITE_P(Libraries, AsaSQLPrepareLibraryVersionTest,
                         ::testing::Values("dblib6.dll", "dblib5.dll", "dblib9.dll"),
                         [](const auto& I) {
                             const std::string File = I.param;
                             return File.substr(0, File.find('.'));
                         });

}  // namespace
