// Positioned update, insert and delete through an updatable cursor, read
// back with a second statement.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenBlob.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Changes rows of a small table through a cursor opened for writing, then reads the outcome with a
// separate query, so that the checks see what the server stored and not what the cursor's buffer
// holds. Table m is created with three rows before each test, and OpenRow puts a statement on one
// of them. A test edits fields of the current row, calls Modify, Append or Delete, and lets the
// cursor go before it queries. Where the traffic to the client library matters, the change runs
// inside Recorded, which hands back the calls made to one entry point.
std::string Bytes(int N, int Seed) {
    std::string S(static_cast<size_t>(N), '\0');
    // The remainder plus 1 lies between 1 and 251, so no byte is zero; Seed 3 starts with 4, 11,
    // 18. The pattern repeats after 251 bytes, which does not divide the usual piece lengths, so
    // pieces stored in the wrong order would show.
    for (int i = 0; i < N; ++i)
        S[static_cast<size_t>(i)] = static_cast<char>((i * 7 + Seed) % 251 + 1);
    return S;
}

vcl::Variant ByteArray(const std::string& S) {
    return TSolenSQL::StrToVarByte(S.data(), static_cast<int32_t>(S.size()));
}

// Walks the array by its own bounds instead of assuming that it starts at zero. A value that is no
// array, null included, gives an empty string, so a comparison with expected bytes fails in the
// ordinary way.
std::string ArrayText(const vcl::Variant& V) {
    std::string S;
    if (!vcl::VarIsArray(V))
        return S;
    for (int i = vcl::VarArrayLowBound(V, 1); i <= vcl::VarArrayHighBound(V, 1); ++i)
        S += static_cast<char>(V.GetElement(i).AsInteger());
    return S;
}

class AsaSQLModifyTest : public AsaSqlFixture {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base set-up
        // has to be asked for here; otherwise the statements below would run on a fixture that is
        // not ready.
        if (HasFatalFailure())
            return;
        // The inserts below leave out memo and pic, so both long columns start as null in all
        // three rows. The prices are halves, which a double holds exactly, so they can be compared
        // as text.
        Exec(
            "create table m (id integer primary key, name varchar(20), qty integer, price double, "
            "memo long varchar, pic long binary)");
        Exec("insert into m (id, name, qty, price) values (1, 'one', 10, 1.5)");
        Exec("insert into m (id, name, qty, price) values (2, 'two', 20, 2.5)");
        Exec("insert into m (id, name, qty, price) values (3, 'three', 30, 3.5)");
    }
    // The caller owns the returned statement, which stands on the row with its six columns loaded.
    // A fatal assertion cannot be used in a function that returns a value, so after a failed open
    // the caller still goes on.
    vcl::TOwned<TAsaSQL> OpenRow(int Id) {
        auto S = NewSQL(true);
        EXPECT_TRUE(S->OpenWrite("select id, name, qty, price, memo, pic from m where id = ?",
                                 {vcl::Variant(Id)}))
            << S->GetLastError();
        return S;
    }
};

TEST_F(AsaSQLModifyTest, ModifySendsOnlyTheChangedColumns) {
    auto S = OpenRow(2);
    S->SetFieldValue(vcl::Variant("qty"), vcl::Variant(21));
    // Changed behind the cursor's back after the fetch: an update that sent
    // every column would put the fetched values back.
    Exec("update m set name = 'TWO', price = 9.5 where id = 2");
    const auto Updates =
        Recorded("dbpp_update", [&] { EXPECT_TRUE(S->Modify()) << S->GetLastError(); });
    EXPECT_EQ(Updates.size(), 1u);
    EXPECT_FALSE(S->IsDirty());
    S->Close();
    // Row 2 combines both writers: 21 comes from the cursor, TWO and 9.5 from the direct
    // statement. Rows 1 and 3 show that the update touched the current row alone.
    EXPECT_EQ(Query("select id, name, qty, price from m order by id"),
              (std::vector<std::string>{"1|one|10|1.5", "2|TWO|21|9.5", "3|three|30|3.5"}));
}

// Loading a row marks no field as dirty, so Modify reports success without a call and a caller
// need not ask IsDirty first.
TEST_F(AsaSQLModifyTest, ModifyWithNothingDirtySendsNothing) {
    auto S = OpenRow(1);
    const auto Updates = Recorded("dbpp_update", [&] { EXPECT_TRUE(S->Modify()); });
    EXPECT_TRUE(Updates.empty());
}

TEST_F(AsaSQLModifyTest, ModifyToNull) {
    auto S = OpenRow(3);
    // Assigning null counts as a change like any other value: it marks the field dirty and must
    // reach the server, not be passed over as a missing value.
    S->SetFieldValue(vcl::Variant("name"), vcl::Null());
    EXPECT_TRUE(S->IsFieldDirty(vcl::Variant("name")));
    EXPECT_TRUE(S->Modify());
    S->Close();
    EXPECT_EQ(Query("select name, qty from m where id = 3"),
              (std::vector<std::string>{"<null>|30"}));
}

TEST_F(AsaSQLModifyTest, FailedModifyKeepsTheChangesForAnotherTry) {
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenWrite("select id, name from m where id = 1"));
    S->SetFieldValue(vcl::Variant("id"), vcl::Variant(2));  // taken
    EXPECT_FALSE(S->Modify());
    EXPECT_LT(S->GetLastErrorCode(), 0);
    // The mark has to survive the refusal: were it cleared, a plain second Modify would find
    // nothing dirty, send nothing and still return true.
    EXPECT_TRUE(S->IsFieldDirty(vcl::Variant("id")));
    S->SetFieldValue(vcl::Variant("id"), vcl::Variant(7));
    EXPECT_TRUE(S->Modify()) << S->GetLastError();
    S->Close();
    // Row 1 has become 7 and sorts last; the refused change to 2 left no trace.
    EXPECT_EQ(Query("select id from m order by id"), (std::vector<std::string>{"2", "3", "7"}));
}

TEST_F(AsaSQLModifyTest, LongColumnsTravelThroughServerVariablesBothWays) {
    const std::string Memo(70000, 'x');
    const std::string Pic = Bytes(40000, 3);
    {
        // The writing statement ends with this block, so the values checked further down come from
        // the server through R.
        auto S = OpenRow(1);
        S->SetFieldValue(vcl::Variant("memo"), vcl::Variant(Memo));
        S->SetFieldValue(vcl::Variant("pic"), ByteArray(Pic));
        std::vector<std::string> Calls;
        // Recording is switched by hand because the checks search one joined text of all calls,
        // not the calls of a single entry point.
        Lib().RecordCalls(true);
        EXPECT_TRUE(S->Modify()) << S->GetLastError();
        Calls = Lib().RecordedCalls();
        Lib().RecordCalls(false);
        std::string All;
        for (auto& L : Calls)
            All += L + "\n";
        // The variable bears the column's name and is long binary even though memo is a long
        // varchar.
        EXPECT_NE(All.find("create variable \"memo\" long binary"), std::string::npos) << All;
        EXPECT_NE(All.find("drop variable \"memo\""), std::string::npos) << All;
        EXPECT_NE(All.find("drop variable \"pic\""), std::string::npos) << All;
    }
    auto R = NewSQL(true);
    ASSERT_TRUE(R->OpenRead("select memo, pic from m where id = 1"));
    EXPECT_EQ(R->GetFieldValue(vcl::Variant("memo")).AsString(), Memo);
    // Comparing inside EXPECT_TRUE keeps 40000 binary bytes out of the output when the values
    // differ.
    EXPECT_TRUE(ArrayText(R->GetFieldValue(vcl::Variant("pic"))) == Pic);
}

TEST_F(AsaSQLModifyTest, AppendReadsTheInsertedRowBack) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite("select id, name, qty, price, memo, pic from m where id = 1"));
    // Without Clear the buffer would still hold row 1; after it, qty and pic, which are not
    // assigned, go in as null.
    S->Clear();
    S->SetFieldValue(vcl::Variant("id"), vcl::Variant(10));
    S->SetFieldValue(vcl::Variant("name"), vcl::Variant("ten"));
    S->SetFieldValue(vcl::Variant("memo"), vcl::Variant(std::string(9000, 'm')));
    const auto Creates =
        Recorded("dbpp_execute_imm", [&] { EXPECT_TRUE(S->Append()) << S->GetLastError(); });
    std::string All;
    for (auto& L : Creates)
        All += L + "\n";
    // Only the long column that holds a value goes through a variable.
    EXPECT_NE(All.find("\"memo\""), std::string::npos) << All;
    EXPECT_EQ(All.find("\"pic\""), std::string::npos) << All;
    // The cursor selects id = 1, yet the buffer now shows row 10: the new row is read back
    // although it does not meet the where clause.
    EXPECT_EQ(S->GetFieldValue(vcl::Variant("id")).AsInteger(), 10);
    EXPECT_EQ(S->GetFieldValue(vcl::Variant("name")).AsString(), "ten");
    EXPECT_TRUE(S->IsFieldNull(vcl::Variant("qty")));
    EXPECT_FALSE(S->IsDirty());
    S->Close();
    EXPECT_EQ(Query("select id, name, qty, length(memo), pic from m where id = 10"),
              (std::vector<std::string>{"10|ten|<null>|9000|<null>"}));
}

TEST_F(AsaSQLModifyTest, DeleteRemovesTheCurrentRow) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite("select id from m order by id"));
    // The open already stands on id 1, so one Next reaches id 2 at row number 1, and the middle
    // row is the one deleted.
    ASSERT_TRUE(S->Next());
    EXPECT_TRUE(S->Delete());
    EXPECT_EQ(S->RowNo(), 1);  // position fields stay
    S->Close();
    EXPECT_EQ(Query("select id from m order by id"), (std::vector<std::string>{"1", "3"}));
}

TEST_F(AsaSQLModifyTest, EachChangeCommitsUnlessATransactionRuns) {
    // The order of the two rounds matters: the first commits 11, the second writes 99 and rolls it
    // back, so the final 11 confirms both.
    for (bool InTransaction : {false, true}) {
        if (InTransaction) {
            ASSERT_TRUE(Session().StartTransaction());
        }
        auto S = OpenRow(1);
        S->SetFieldValue(vcl::Variant("qty"), vcl::Variant(InTransaction ? 99 : 11));
        const auto Commits = Recorded("dbpp_commit", [&] { EXPECT_TRUE(S->Modify()); });
        EXPECT_EQ(Commits.size(), InTransaction ? 0u : 1u) << InTransaction;
        if (InTransaction) {
            S->Close();
            ASSERT_TRUE(Session().Rollback());
        }
    }
    EXPECT_EQ(Query("select qty from m where id = 1"), (std::vector<std::string>{"11"}));
}

TEST_F(AsaSQLModifyTest, ChangesOnAReadOnlyCursorRaiseBeforeAnyCall) {
    // Both settings are tried because this misuse raises even from a statement that otherwise
    // reports failure through its return value. The error code is 0, since no server call was
    // involved.
    for (bool Want : {false, true}) {
        auto S = NewSQL(Want);
        ASSERT_TRUE(S->OpenRead("select id from m"));
        struct Op {
            const char* Entry;
            std::function<bool()> Run;
        };
        const Op Ops[] = {{"dbpp_update", [&] { return S->Modify(); }},
                          {"dbpp_put_into", [&] { return S->Append(); }},
                          {"dbpp_delete", [&] { return S->Delete(); }}};
        for (const Op& O : Ops) {
            const auto Calls = Recorded(O.Entry, [&] {
                // The exception is caught inside the recorded function so that Recorded returns
                // normally and its list of calls can be checked.
                try {
                    O.Run();
                    ADD_FAILURE() << O.Entry << ": no exception";
                } catch (const EAsaException& E) {
                    EXPECT_EQ(E.Message(), "The cursor is read-only");
                    EXPECT_EQ(E.ErrorCode(), 0);
                }
            });
            EXPECT_TRUE(Calls.empty()) << O.Entry;
        }
    }
}

}  // namespace
