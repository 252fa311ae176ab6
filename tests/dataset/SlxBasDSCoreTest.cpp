// The dataset core over a recording statement: the exact statement calls of
// open, close, prepare and execute, the session flags, parameter values, the
// error check and the field definitions.
#include <gtest/gtest.h>
#include <sstream>

#include "support/core/Raised.h"
#include "support/dataset/RecordingDataset.h"

namespace {

using namespace slx;
using slxtest::TDatasetRig;
using slxtest::TRecordingDataset;

// Googletest builds a new fixture for every test, so each starts with its own rig holding three
// integer rows and a plain select. D() is the dataset under test and S() the recording statement
// behind it, whose call list, columns and rows the tests read or replace.
class SlxBasDSCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rig.IntRows(3);
        Rig.Dataset->SQL()->SetText("select a from t");
    }
    TRecordingDataset& D() { return *Rig.Dataset; }
    slxtest::TRecordingSQL& S() { return *Rig.Sql(); }
    TDatasetRig Rig;
};

TEST_F(SlxBasDSCoreTest, ConstructionMakesTheStatementThroughTheDriver) {
    // Nothing has cleared the call list since the rig was built, so its first entry is still the
    // creation of the statement.
    EXPECT_EQ(S().Calls.front(), "CreateSolenSQL");
    EXPECT_EQ(S().Owner(), &D());
    EXPECT_TRUE(D().ReadOnly());
    EXPECT_TRUE(D().ParamCheck());
    EXPECT_FALSE(D().Prepared());
}

TEST_F(SlxBasDSCoreTest, OpenAndCloseCallTheStatementInOrder) {
    // Drops the calls recorded during construction and SetUp, so that the joined text below holds
    // those of Open alone.
    S().ClearCalls();
    D().Open();
    // One record for the one-record ring: the dataset fetches only what is shown.
    EXPECT_EQ(S().Joined(),
              "InternalLoadLibraryProcs InternalPrepareOpen InternalDescribePrepare "
              "InternalBindOpenVariables InternalOpen(true) InternalMoveToFirst Next");
    EXPECT_TRUE(D().HasDBFlag(flagOpen));
    EXPECT_EQ(Rig.Session->GetDataSetCount(), 1);
    S().ClearCalls();
    D().Close();
    // The open was not preceded by Prepare, so Close also gives up the preparation. Both unprepare
    // calls are expected, although nothing was executed.
    EXPECT_EQ(S().Joined(), "InternalClose InternalUnprepareOpen InternalUnprepareExecute");
    EXPECT_EQ(D().DBFlags(), 0);
    EXPECT_EQ(Rig.Session->GetDataSetCount(), 0);
}

// Flags by sequence: which keep the dataset prepared and in its session.
TEST_F(SlxBasDSCoreTest, FlagsJoinAndLeaveTheSession) {
    // Flags is a sum: 1 while open, 2 after an explicit Prepare, so "prepare open" gives 3 and
    // closing it falls back to 2. A plain "open" counts as prepared with flag 1 alone, which is
    // why Prepared has its own column.
    struct Case {
        const char* Steps;
        bool Prepared;
        uint8_t Flags;
    };
    const Case Cases[] = {
        {"open", true, 1},
        {"open close", false, 0},
        {"prepare", true, 2},
        {"prepare open close", true, 2},
        {"prepare open", true, 3},
        {"prepare unprepare", false, 0},
        {"exec", false, 0},
        {"prepare exec", true, 2},
        {"open close open", true, 1},
    };
    for (const Case& C : Cases) {
        // A rig per case keeps the flags and the session's count from carrying over to the next
        // sequence.
        TDatasetRig R;
        R.IntRows(2);
        R.Dataset->SQL()->SetText("select a from t");
        std::istringstream In(C.Steps);
        for (std::string Step; In >> Step;) {
            if (Step == "open")
                R.Dataset->Open();
            if (Step == "close")
                R.Dataset->Close();
            if (Step == "prepare")
                R.Dataset->Prepare();
            if (Step == "unprepare")
                R.Dataset->UnPrepare();
            if (Step == "exec")
                R.Dataset->ExecSQL();
        }
        EXPECT_EQ(R.Dataset->Prepared(), C.Prepared) << C.Steps;
        EXPECT_EQ(R.Dataset->DBFlags(), C.Flags) << C.Steps;
        // The session counts the dataset once while any flag is set: flags 3 still give a count of
        // 1, flags 0 give none.
        EXPECT_EQ(R.Session->GetDataSetCount(), C.Flags ? 1 : 0) << C.Steps;
    }
}

// The two refusals differ in kind: a missing session raises ESolenException with a fixed message,
// an empty text raises vcl::EDatabaseError. Neither may leave a flag behind.
TEST_F(SlxBasDSCoreTest, NoSessionOrNoSQLRefusesToOpen) {
    D().SetSession(nullptr);
    try {
        D().Open();
        FAIL();
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), SLX_ERR_SESS_NIL);
    }
    EXPECT_EQ(D().DBFlags(), 0);
    // The session goes back first, so that the empty text is the only reason left to refuse.
    D().SetSession(Rig.Session);
    D().SQL()->Clear();
    EXPECT_THROW(D().Open(), vcl::EDatabaseError);
    EXPECT_THROW(D().Prepare(), vcl::EDatabaseError);
    EXPECT_FALSE(D().Prepared());
    EXPECT_FALSE(D().Active());
    EXPECT_EQ(D().DBFlags(), 0);
}

// A failed statement call raises whatever the code: a warning with no row
// changed is no success.
TEST_F(SlxBasDSCoreTest, FailedStatementCallsRaise) {
    for (const char* Slot : {"InternalPrepareOpen", "InternalOpen", "InternalExecute"}) {
        TDatasetRig R;
        R.IntRows(1);
        R.Dataset->SQL()->SetText("update t set a = 1");
        // Only the named call fails, so each round stops at another stage: preparing, opening or
        // executing.
        R.Sql()->FailSlots = {Slot};
        const bool Exec = std::string(Slot) == "InternalExecute";
        try {
            if (Exec)
                R.Dataset->ExecSQL();
            else
                R.Dataset->Open();
            // Unlike FAIL, this records the failure without leaving the test, so the remaining
            // slots still run.
            ADD_FAILURE() << Slot;
        } catch (const ESolenDatasetError&) {
        }
        EXPECT_FALSE(R.Dataset->Active()) << Slot;
        // After a failed open the flags are checked once Close has run; a failed execute has to
        // leave them at 0 without it.
        if (!Exec)
            R.Dataset->Close();
        EXPECT_EQ(R.Dataset->DBFlags(), 0) << Slot;
        EXPECT_EQ(R.Session->GetDataSetCount(), 0) << Slot;
    }
}

// The list has one entry per marker, not per name: x, y, x gives three. Only the first x is set,
// and the third marker sends its 5 as well. The large value is 2^53 + 1, which a double cannot
// hold, so a detour through floating point would show as a value one lower.
TEST_F(SlxBasDSCoreTest, ParamValuesOnePerMarker) {
    D().SQL()->SetText("select a from t where a = :x or b = :y or c = :x");
    ASSERT_EQ(D().ParamCount(), 3);
    D().ParamByName("x")->SetAsInteger(5);
    D().ParamByName("y")->SetAsLargeInt(9007199254740993LL);
    const TSolenValues V = D().GetParamValues();
    // The outer list has one entry, an array with bounds 0 to 2 that carries all three values.
    ASSERT_EQ(V.size(), 1u);
    const vcl::Variant& A = V[0];
    ASSERT_EQ(vcl::VarArrayHighBound(A, 1), 2);
    EXPECT_EQ(A.GetElement(0).AsInteger(), 5);
    EXPECT_EQ(A.GetElement(1).VarType(), vcl::varInt64);
    EXPECT_EQ(A.GetElement(1).AsInt64(), 9007199254740993LL);
    EXPECT_EQ(A.GetElement(2).AsInteger(), 5);
}

// A null is a value to send, so it keeps its place in the array. An output parameter is left out,
// and when none remains the result is an empty list, not a list with an empty array.
TEST_F(SlxBasDSCoreTest, ParamValuesSkipOutputAndKeepASingleNull) {
    D().SQL()->SetText("select a from t where a = :x");
    D().ParamByName("x")->SetAsVariant(vcl::Null());
    TSolenValues V = D().GetParamValues();
    ASSERT_EQ(V.size(), 1u);
    EXPECT_TRUE(V[0].GetElement(0).IsNull());
    D().ParamByName("x")->SetParamType(sptOutput);
    EXPECT_TRUE(D().GetParamValues().empty());
}

TEST_F(SlxBasDSCoreTest, ChangingSQLKeepsValuesAndRebuildErrorsReachTheCaller) {
    D().SQL()->SetText("select a from t where a = :a");
    D().ParamByName("a")->SetAsInteger(4);
    D().SQL()->SetText("select a from t where a = :a and b = :b");
    ASSERT_EQ(D().ParamCount(), 2);
    EXPECT_EQ(D().ParamByName("a")->GetAsInteger(), 4);
    EXPECT_FALSE(D().ParamByName("b")->Bound());
    // A value that cannot be copied into the new list: the old list stays
    // and the error is not swallowed.
    TSolenParams* Before = D().Params();
    D().ParamByName("a")->SetDataType(stBinary);
    // An array of Variants is no byte array, so copying this stBinary value during the next
    // rebuild raises.
    D().ParamByName("a")->SetAsVariant(vcl::VarArrayOf({vcl::Variant(1)}));
    EXPECT_THROW(D().SQL()->SetText("select a from t where a = :a"), vcl::Exception);
    EXPECT_EQ(D().Params(), Before);
    // Without the parameter check a new text leaves the list alone: :q is not looked up, and the
    // value that could not be copied raises nothing.
    D().SetParamCheck(false);
    D().SQL()->SetText("select 1 where q = :q");
    EXPECT_EQ(D().Params(), Before);
}

// While a form loads, the parameters come from its "Data"; the text only
// folds its doubled colons. In the designer they are rebuilt regardless.
TEST_F(SlxBasDSCoreTest, LoadingAndDesigningDecideTheRebuild) {
    vcl::LoadFromForm(&D(), [&] { D().SQL()->SetText("select a::int from t where a = :a"); });
    EXPECT_EQ(D().ParamCount(), 0);
    EXPECT_EQ(D().SQLText(), "select a:int from t where a = :a\r\n");
    // The reset parses the text as it now stands. The fold turned a::int into a:int, so ":int"
    // reads as a reference and comes before "a".
    D().ResetParamsList();
    ASSERT_EQ(D().ParamCount(), 2);
    EXPECT_EQ(D().Params()->Items(0)->Name(), "int");
    D().SetParamCheck(false);
    D().SetDesigning(true);
    D().SQL()->SetText("select 1 where b = :b");
    ASSERT_EQ(D().ParamCount(), 1);
    EXPECT_EQ(D().Params()->Items(0)->Name(), "b");
}

TEST_F(SlxBasDSCoreTest, FieldDefinitionsByColumn) {
    // Each column is name, type and size. Repeated names get a counter, so the second and third n
    // become n_1 and n_2. The field size is smaller than the column's: 11 gives 10 for the string,
    // 258 gives 256 for the bytes.
    S().Columns = {{"n", stInteger, 4}, {"n", stString, 11}, {"n", stBinary, 258},
                   {"b", stBoolean, 1}, {"x", stInt64, 8},   {"m", stMemo, 0}};
    // With no rows, the definitions can come only from the column description.
    S().Rows = {};
    D().Open();
    const vcl::TFieldDefs* F = D().FieldDefs();
    ASSERT_EQ(F->Count(), 6);
    EXPECT_EQ(F->Items(1)->Name(), "n_1");
    EXPECT_EQ(F->Items(2)->Name(), "n_2");
    EXPECT_EQ(F->Items(1)->DataType(), vcl::ftString);
    EXPECT_EQ(F->Items(1)->Size(), 10);
    EXPECT_EQ(F->Items(2)->DataType(), vcl::ftBytes);
    EXPECT_EQ(F->Items(2)->Size(), 256);
    EXPECT_EQ(F->Items(3)->DataType(), vcl::ftBoolean);
    EXPECT_EQ(F->Items(4)->DataType(), vcl::ftLargeint);
    EXPECT_EQ(F->Items(5)->DataType(), vcl::ftMemo);
    // FieldNo counts from 1, while Items counts from 0.
    EXPECT_EQ(F->Items(5)->FieldNo(), 6);
    EXPECT_TRUE(D().IsEmpty());
}

// Here the statement is closed and unprepared directly, behind the dataset's back; the dataset
// must drop its own state and flags with it.
TEST_F(SlxBasDSCoreTest, ClosingOrUnpreparingTheStatementFollowsThroughTheDataset) {
    D().Open();
    S().Close();
    EXPECT_FALSE(D().Active());
    D().Prepare();
    EXPECT_TRUE(D().Prepared());
    S().Unprepare();
    EXPECT_FALSE(D().Prepared());
    EXPECT_EQ(D().DBFlags(), 0);
}

// Being prepared is enough to refuse a change of read-only mode or session; ExecSQL and
// SetSyncInserts are tried once the dataset is open too. A refusal changes nothing: ReadOnly stays
// true and the flags stay 3, prepared plus open.
TEST_F(SlxBasDSCoreTest, SettersRefusedWhilePrepared) {
    D().Prepare();
    EXPECT_THROW(D().SetReadOnly(false), vcl::EDatabaseError);
    EXPECT_TRUE(D().ReadOnly());
    EXPECT_THROW(D().SetSession(nullptr), vcl::EDatabaseError);
    D().Open();
    EXPECT_THROW(D().ExecSQL(), vcl::EDatabaseError);
    EXPECT_THROW(D().SetSyncInserts(true), vcl::EDatabaseError);
    EXPECT_EQ(D().DBFlags(), 3);
}

TEST_F(SlxBasDSCoreTest, SQLEqualToTheCurrentOneChangesNothing) {
    D().Open();
    vcl::TStringList Same;
    Same.SetText("select a from t");
    // The list is another object with equal text, so the comparison must be by content; a real
    // change of text would not be expected to leave the dataset open.
    D().SetQuery(&Same);
    EXPECT_TRUE(D().Active());
}

TEST_F(SlxBasDSCoreTest, ResumeWithoutFurtherResultsRaises) {
    D().Open();
    EXPECT_EQ(slxtest::RaisedText<vcl::EDatabaseError>([&] { D().Resume(); }),
              SSlxStoredProcCompleted);
}

}  // namespace
