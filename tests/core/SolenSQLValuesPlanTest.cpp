// Value lists run again and again on one prepared statement: the variables
// they leave (types, sizes, bytes) and when they are bound anew are those of
// a statement that types every list afresh.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::TSqlRig;

namespace {

// Makes a byte array variant with indexes 0 to Count - 1. The values depend on the position and
// wrap at 256, so index 37 holds 259 - 256 = 3, and a shifted or shortened copy would not compare
// equal.
vcl::Variant Bytes(int Count) {
    vcl::Variant V = vcl::VarArrayCreate(0, Count - 1, vcl::varByte);
    auto* P = static_cast<uint8_t*>(vcl::VarArrayLock(V));
    for (int I = 0; I < Count; ++I)
        P[I] = uint8_t(I * 7);
    vcl::VarArrayUnlock(V);
    return V;
}

// The layout of a variable list and the value each slot holds (a text up to
// its end, a byte array as long as its length word says, else every byte):
// what a slot kept beyond its value from an earlier run does not count.
struct Layout {
    // Type and size of each variable, in list order. Offsets are left out.
    std::vector<std::pair<TSolenFieldTypes, int32_t>> Slots;
    std::vector<std::string> Values;
    bool operator==(const Layout&) const = default;
};

// Reads each variable at its offset in the shared buffer. How many bytes count depends on the
// type, because a reused slot can still hold the end of a longer earlier value that a fresh one
// does not have.
Layout LayoutOf(const TSolenVariableDefs* Defs) {
    Layout L;
    for (int32_t I = 0; I < Defs->GetCount(); ++I) {
        const TSolenFieldDef* D = Defs->GetItem(I);
        L.Slots.emplace_back(D->FieldType(), D->Size());
        const char* P = reinterpret_cast<const char*>(Defs->Buffer() + D->Offset());
        if (D->FieldType() == stString) {
            L.Values.emplace_back(P);
        } else if (D->FieldType() == stBinary) {
            // The first two bytes hold the length. They are copied out because the slot may start
            // at an odd offset.
            uint16_t N = 0;
            std::memcpy(&N, P, 2);
            // The length word is part of the compared value: a length of 10 gives 12 bytes.
            L.Values.emplace_back(P, size_t(N) + 2);
        } else {
            L.Values.emplace_back(P, size_t(D->Size()));
        }
    }
    return L;
}

// Rebind tells whether the kept statement has to bind its variables again for these values. It
// depends on the step that ran before, so a step cannot be moved without checking its flag and the
// next one's.
struct Step {
    const char* Name;
    TSolenValues Values;
    bool Rebind;
};

// Runs each step's values on one prepared statement and on a statement
// prepared for that step alone.
void RunSteps(const std::vector<Step>& Steps, bool Open) {
    TSqlRig Kept;
    Kept.Sql->Columns = {{"ID", stInteger, 4}};
    Kept.Sql->Rows = {{1}};
    const char* Q = "select ID from T where A = ?";
    ASSERT_TRUE(Open ? Kept.Sql->PrepareOpen(Q) : Kept.Sql->PrepareExecute(Q));
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        // Without this the bind count below would add up over the steps instead of being 0 or 1
        // for the current one.
        Kept.Sql->ClearCalls();
        if (Open)
            ASSERT_TRUE(Kept.Sql->OpenReadPrepared(S.Values));
        else
            ASSERT_TRUE(Kept.Sql->ExecutePrepared(S.Values));
        EXPECT_EQ(
            Kept.Sql->CountOf(Open ? "InternalBindOpenVariables" : "InternalBindExecVariables"),
            S.Rebind ? 1 : 0);
        // A new rig for every step, so nothing from an earlier value list can reach the result
        // that serves as the standard.
        TSqlRig Fresh;
        Fresh.Sql->Columns = Kept.Sql->Columns;
        Fresh.Sql->Rows = Kept.Sql->Rows;
        if (Open)
            ASSERT_TRUE(Fresh.Sql->OpenRead(Q, S.Values));
        else
            ASSERT_TRUE(Fresh.Sql->Execute(Q, S.Values));
        TSolenVariableDefs* Got = Open ? Kept.Sql->OpenVariables() : Kept.Sql->ExecVariables();
        TSolenVariableDefs* Want = Open ? Fresh.Sql->OpenVariables() : Fresh.Sql->ExecVariables();
        // Checked whether or not the step binds again: reused variables must look just like newly
        // typed ones.
        EXPECT_TRUE(LayoutOf(Got) == LayoutOf(Want));
    }
}

// The steps run in order, each against the variables left by the one before. Texts of 1 and 8192
// characters share a slot and 8193 does not; that longer text binds again even when repeated. Null
// and empty share a kind, and so do int and short, but a 64-bit integer does not. A byte array
// fits up to 32765 bytes, which makes 32767 with its length word. An array passed alone counts as
// the list itself, while one among other values does not.
const std::vector<Step>& ChangingValues() {
    static const std::vector<Step> Steps = {
        {"first run", {1, "abc", 2.5}, true},
        {"same kinds", {2, "xyzw", 3.5}, false},
        {"other integer and text kinds", {short(3), vcl::Variant::OleStr("o"), 4.5f}, false},
        {"longest text that fits", {4, std::string(8192, 't'), 1.0}, false},
        {"text one over", {4, std::string(8193, 't'), 1.0}, true},
        {"memo again", {4, std::string(8193, 't'), 1.0}, true},
        {"back to short text", {5, "s", 1.0}, true},
        {"a null", {vcl::Null(), "s", 1.0}, true},
        {"the null again", {vcl::Null(), "s", 1.0}, false},
        {"empty instead of null", {vcl::Variant(), "s", 1.0}, false},
        {"int64 in the first slot", {7LL, "s", 1.0}, true},
        {"date and boolean", {7LL, vcl::Variant(vcl::TDateTime(40000.25)), true}, true},
        {"currency", {7LL, vcl::Variant(vcl::TDateTime(1.5)), vcl::Currency::FromScaled(5)}, true},
        {"fitting bytes", {Bytes(10), "s", 1.0}, true},
        {"other fitting bytes", {Bytes(32765), "s", 1.0}, false},
        {"bytes over the slot", {Bytes(32766), "s", 1.0}, true},
        {"one value fewer", {1, "s"}, true},
        {"one value", {1}, true},
        {"a prepared array alone", {vcl::VarArrayOf({1})}, false},
        {"the list again", {2}, false},
        {"an array among values", {vcl::VarArrayOf({1}), 2}, true},
        {"no values", {}, true},
        {"values again", {1, "abc", 2.5}, true},
    };
    return Steps;
}

// Runs the table on the execute side; the test below runs the same table on the cursor side.
TEST(SolenSQLValuesPlanTest, ExecuteRunsKeepWhatAFreshPrepareMakes) {
    RunSteps(ChangingValues(), false);
}

TEST(SolenSQLValuesPlanTest, OpenRunsKeepWhatAFreshPrepareMakes) {
    RunSteps(ChangingValues(), true);
}

TEST(SolenSQLValuesPlanTest, PreparingAgainBindsTheSameValuesAnew) {
    TSqlRig Rig;
    ASSERT_TRUE(Rig.Sql->PrepareExecute("update T set A = ?"));
    ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
    // The first text is the one already prepared, the second is new. Both must lead to a new bind,
    // although the values and their kinds have not changed since the last run.
    for (const char* Text : {"update T set A = ?", "update T set B = ?"}) {
        SCOPED_TRACE(Text);
        ASSERT_TRUE(Rig.Sql->PrepareExecute(Text));
        Rig.Sql->ClearCalls();
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        EXPECT_EQ(Rig.Sql->CountOf("InternalBindExecVariables"), 1);
        ASSERT_EQ(Rig.Sql->ExecVariables()->GetCount(), 2);
        // The text starts at offset 4, right behind the 4-byte integer.
        EXPECT_STREQ(reinterpret_cast<const char*>(Rig.Sql->ExecVariables()->Buffer() + 4), "a");
    }
}

// The statement may skip the bind only while its variables are still the ones it made. Each case
// changes them, or the length they are made with, between two runs with equal values, and the
// second run has to notice.
TEST(SolenSQLValuesPlanTest, VariablesChangedBehindThePlanAreRebuilt) {
    TSqlRig Rig;
    ASSERT_TRUE(Rig.Sql->PrepareExecute("update T set A = ?"));
    ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
    struct Case {
        const char* Name;
        std::function<void(TSolenSQL&)> Change;
    };
    const Case Cases[] = {
        {"a variable list of another value",
         [](TSolenSQL& S) {
             // Turns the second variable into an integer. Storing the text there without a rebuild
             // would leave the wrong type, which the check for stString below would catch.
             S.InternalSetVariables(vcl::VarArrayOf({1, 2}), S.ExecVariables());
         }},
        {"another length for the text kind",
         [&Rig](TSolenSQL&) { Rig.Sql->VariableLength[stString] = 100; }},
        {"the list cleared", [](TSolenSQL& S) { S.ExecVariables()->Clear(); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starts every case from variables that match the values, so that the bind counted below
        // comes from the change alone.
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        C.Change(*Rig.Sql);
        Rig.Sql->ClearCalls();
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        EXPECT_EQ(Rig.Sql->CountOf("InternalBindExecVariables"), 1);
        ASSERT_EQ(Rig.Sql->ExecVariables()->GetCount(), 2);
        EXPECT_EQ(Rig.Sql->ExecVariables()->GetItem(1)->FieldType(), stString);
        // The size follows the setting in force: 100 once the second case has set it, and still
        // 100 in the third, since the rig is shared by all cases.
        EXPECT_EQ(Rig.Sql->ExecVariables()->GetItem(1)->Size(), Rig.Sql->VariableLength[stString]);
    }
}

}  // namespace
