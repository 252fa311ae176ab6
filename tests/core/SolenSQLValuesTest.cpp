// Parameter values: the value-array rule, typing of host variables with the
// memo/blob overflow rule, reuse and rebuilding of variable lists (runs on a
// kept prepared statement leave what a fresh one does), unique descriptor
// names.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::TSqlRig;

namespace {

// The cast wraps at 256, so element 255 holds 255 and element 256 holds 0 again. Large arrays
// therefore carry a repeating pattern instead of plain zeros.
vcl::Variant Bytes(int Count) {
    vcl::Variant V = vcl::VarArrayCreate(0, Count - 1, vcl::varByte);
    // The lock gives a raw pointer to the elements, which is valid until the matching unlock. The
    // unlock has to come before the array is handed on.
    auto* P = static_cast<uint8_t*>(vcl::VarArrayLock(V));
    for (int I = 0; I < Count; ++I)
        P[I] = uint8_t(I);
    vcl::VarArrayUnlock(V);
    return V;
}

// Both bounds are inclusive, hence the added one: bounds 0 and 2 give 3 elements. Only the first
// dimension is looked at.
int Count(const vcl::Variant& V) {
    return vcl::VarArrayHighBound(V, 1) - vcl::VarArrayLowBound(V, 1) + 1;
}

// googletest builds a new fixture object for each test, so every test starts with its own rig.
// Columns, prepared statements and recorded calls do not carry over.
class SolenSQLValuesTest : public ::testing::Test {
protected:
    slxtest::TRecordingSQL& Sql() { return *Rig.Sql; }
    TSqlRig Rig;
};

// --- the value-array rule --------------------------------------------------

TEST_F(SolenSQLValuesTest, ValueListsWithoutValuesGiveNull) {
    // An empty list, a lone null, a lone unassigned variant and the empty parameter are all
    // equivalent here. Their sizes are 0, 1, 1 and 1, so the trace tells just the empty list from
    // the others.
    const TSolenValues Cases[] = {{}, {vcl::Null()}, {vcl::Variant()}, {SlxEmptyParam}};
    for (const TSolenValues& Values : Cases) {
        SCOPED_TRACE(Values.size());
        EXPECT_TRUE(vcl::VarIsNull(Sql().InternalCheckVarValues(Values)));
    }
}

TEST_F(SolenSQLValuesTest, OtherValueListsBecomeAZeroBasedArrayOfAllElements) {
    struct Case {
        const char* Name;
        TSolenValues Values;
        int Elements;
    };
    // Two nulls make an array, so the rule that turns null into no values holds for a lone null
    // and not for a list of them. A lone byte array is one value, whereas an array of variants
    // standing alone is taken as the list itself.
    const Case Cases[] = {
        {"one value", {5}, 1},
        {"two nulls", {vcl::Null(), vcl::Null()}, 2},
        {"null then value", {vcl::Null(), 1}, 2},
        {"a byte array alone", {Bytes(3)}, 1},
        {"an array followed by more values", {vcl::VarArrayOf({1, 2}), 3, "x"}, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const vcl::Variant V = Sql().InternalCheckVarValues(C.Values);
        // Reading elements below relies on an array of variants, so a wrong type has to end the
        // test here.
        ASSERT_EQ(vcl::VarType(V), vcl::varArray | vcl::varVariant);
        EXPECT_EQ(vcl::VarArrayLowBound(V, 1), 0);
        ASSERT_EQ(Count(V), C.Elements);
        for (int I = 0; I < C.Elements; ++I)
            EXPECT_EQ(V.GetElement(I), C.Values[size_t(I)]) << I;
    }
}

// The three prepared elements come back as three values. Wrapping the array once more would give
// one element that holds an array, and so one host variable instead of three.
TEST_F(SolenSQLValuesTest, APreparedArrayAsTheOnlyElementStandsForTheWholeList) {
    const vcl::Variant Prepared = vcl::VarArrayOf({1, "two", 3.5});
    const vcl::Variant V = Sql().InternalCheckVarValues({Prepared});
    EXPECT_EQ(V, Prepared);
}

TEST_F(SolenSQLValuesTest, AnArrayFollowedByMoreValuesKeepsEveryValue) {
    // Taking the first element's array would silently drop 3.
    Sql().Columns = {{"ID", stInteger, 4}};
    ASSERT_TRUE(
        Sql().Open("select ID from T where A = ? and B = ?", {vcl::VarArrayOf({1, 2}), 3}, true));
    ASSERT_EQ(Sql().OpenVariables()->GetCount(), 2);
    // An array of variants has no field type of its own, so its slot is unknown with length 0. The
    // integer after it still gets a proper slot.
    EXPECT_EQ(Sql().OpenVariables()->GetItem(0)->FieldType(), stUnknown);
    EXPECT_EQ(Sql().OpenVariables()->GetItem(1)->FieldType(), stInteger);
    int32_t I = 0;
    // The slot is found through its own offset and copied out, because the buffer is plain bytes
    // and need not be aligned for an integer.
    std::memcpy(&I, Sql().OpenVariables()->Buffer() + Sql().OpenVariables()->GetItem(1)->Offset(),
                4);
    EXPECT_EQ(I, 3);
}

// --- typing ----------------------------------------------------------------

struct TypeCase {
    const char* Name;
    vcl::Variant Value;
    // The type expected for the value; together with the length it decides whether a kept variable
    // list can take a later value.
    TSolenFieldTypes Type;
    // For text and byte arrays that fit, this is the full slot length of the driver and not the
    // length of the value. For memo and blob it is the length of the value itself.
    int32_t Len;
};

class SolenSQLValuesTypingTest : public SolenSQLValuesTest,
                                 public ::testing::WithParamInterface<TypeCase> {};

// Text needs one more byte for its terminator: 8192 characters fill the slot of 8193 and stay a
// string, while 8193 characters become a memo. A byte array needs two more for its length word:
// 32765 bytes give 32767 and stay binary, while 32766 bytes become a blob.
TEST_P(SolenSQLValuesTypingTest, TypeAndLengthFollowTheVariantType) {
    const TypeCase& C = GetParam();
    // No case expects -1, so a call that leaves the length unwritten fails the comparison below.
    int32_t Len = -1;
    EXPECT_EQ(Sql().InternalGetVariableTypeAndLength(C.Value, Len), C.Type);
    EXPECT_EQ(Len, C.Len);
}

// Variable lengths of the recording driver: text 8193, byte array 32767.
INSTANTIATE_TEST_SUITE_P(
    VariantTypes, SolenSQLValuesTypingTest,
    ::testing::Values(
        TypeCase{"Smallint", vcl::Variant(short(1)), stInteger, 4},
        TypeCase{"Integer", vcl::Variant(1), stInteger, 4},
        TypeCase{"ShortInt", vcl::Variant(static_cast<signed char>(1)), stInteger, 4},
        TypeCase{"Byte", vcl::Variant(static_cast<unsigned char>(1)), stInteger, 4},
        TypeCase{"Word", vcl::Variant(static_cast<unsigned short>(1)), stInteger, 4},
        TypeCase{"LongWord", vcl::Variant(1u), stFloat, 8},
        TypeCase{"Single", vcl::Variant(1.5f), stFloat, 8},
        TypeCase{"Double", vcl::Variant(1.5), stFloat, 8},
        TypeCase{"Currency", vcl::Variant(vcl::Currency::FromScaled(15000)), stCurrency, 8},
        TypeCase{"Date", vcl::Variant(vcl::TDateTime(40000.5)), stDateTime, 8},
        TypeCase{"Boolean", vcl::Variant(true), stBoolean, 1},
        TypeCase{"Int64", vcl::Variant(1LL), stInt64, 8},
        TypeCase{"Empty", vcl::Variant(), stUnknown, 0},
        TypeCase{"Null", vcl::Null(), stUnknown, 0},
        TypeCase{"ArrayOfVariants", vcl::VarArrayOf({1}), stUnknown, 0},
        TypeCase{"String8192", vcl::Variant(std::string(8192, 'a')), stString, 8193},
        TypeCase{"String8193", vcl::Variant(std::string(8193, 'a')), stMemo, 8193},
        TypeCase{"String9000", vcl::Variant(std::string(9000, 'a')), stMemo, 9000},
        TypeCase{"EmptyString", vcl::Variant(""), stString, 8193},
        TypeCase{"OleStr8193", vcl::Variant::OleStr(std::string(8193, 'a')), stMemo, 8193},
        TypeCase{"Bytes32765", Bytes(32765), stBinary, 32767},
        TypeCase{"Bytes32766", Bytes(32766), stBlob, 32766},
        TypeCase{"Bytes32768", Bytes(32768), stBlob, 32768}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The integer codes accept an ordinal of another width, so an Int64 passes for varSmallint. The
// other codes tried here want their exact type: an Integer does not pass for varInt64, nor a
// Single for varDouble.
TEST_F(SolenSQLValuesTest, CheckVarTypeTakesAnyOrdinalForTheIntegerCodes) {
    struct Case {
        vcl::Variant V;
        uint16_t Code;
        bool Expected;
    };
    const Case Cases[] = {
        {vcl::Variant(short(1)), vcl::varInteger, true},
        {vcl::Variant(1LL), vcl::varSmallint, true},
        {vcl::Variant(static_cast<unsigned char>(1)), vcl::varWord, true},
        {vcl::Variant("1"), vcl::varInteger, false},
        {vcl::Variant(1.0), vcl::varInteger, false},
        {vcl::Variant(1.0), vcl::varDouble, true},
        {vcl::Variant(1.0f), vcl::varDouble, false},
        {vcl::Variant("x"), vcl::varString, true},
        {vcl::Variant(1), vcl::varInt64, false},
    };
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(TSolenSQL::CheckVarType(Cases[I].V, Cases[I].Code), Cases[I].Expected) << I;
}

// --- building, reusing and rebuilding variable lists ------------------------

TEST_F(SolenSQLValuesTest, VariablesAreLaidOutAndFilledFromTheValues) {
    Sql().Columns = {{"ID", stInteger, 4}};
    ASSERT_TRUE(Sql().Open("select ID from T", {7, "abc", vcl::Null()}, true));
    TSolenVariableDefs* Vars = Sql().OpenVariables();
    ASSERT_EQ(Vars->GetCount(), 3);
    // The integer takes bytes 0 to 3 and the text slot the 8193 bytes from 4 on, so the null
    // starts at 8197. The text slot has its full length although "abc" needs four bytes.
    const int32_t Offsets[] = {0, 4, 4 + 8193};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Vars->GetItem(I)->Name(), "?");
        EXPECT_EQ(Vars->GetItem(I)->Offset(), Offsets[I]);
        // The recording driver maps a field type to its external type by adding 1000, so this
        // shows that the mapping was applied to each variable.
        EXPECT_EQ(Vars->GetItem(I)->ExtType(), 1000 + int(Vars->GetItem(I)->FieldType()));
        EXPECT_EQ(Vars->GetItem(I)->KeyIndicator(), kiRegularField);
    }
    // The null has length 0 and adds nothing, so the buffer ends where its slot begins.
    EXPECT_EQ(Vars->BufSize(), 4 + 8193);
    int32_t I = 0;
    std::memcpy(&I, Vars->Buffer(), 4);
    EXPECT_EQ(I, 7);
    // The comparison reads up to a zero byte, so the text has to be stored with its terminator.
    EXPECT_STREQ(reinterpret_cast<const char*>(Vars->Buffer() + 4), "abc");
}

// A list is kept when the number of values and each slot's type and length stay the same. Memo and
// blob values and an empty list are the exceptions: they bind anew on every open, even when
// nothing changed.
TEST_F(SolenSQLValuesTest, VariablesAreRebuiltOnlyWhenTheValuesStopFitting) {
    Sql().Columns = {{"ID", stInteger, 4}};
    const char* Q = "select ID from T where A = ? and B = ?";
    struct Step {
        const char* Name;
        TSolenValues Values;
        bool Rebind;
    };
    // Each flag is relative to the step before, so moving or inserting a step can change the flag
    // of the next one. The text of 8192 characters fills the slot of the short text exactly and
    // needs no new binding.
    const Step Steps[] = {
        {"first open", {1, "abc"}, true},
        {"same types", {2, "xyz"}, false},
        {"longer text still fits", {3, std::string(8192, 'q')}, false},
        {"second type changed", {4, 5}, true},
        {"same again", {6, 7}, false},
        {"one value fewer", {6}, true},
        {"no values", {}, true},
        {"no values again", {}, true},
        {"memo-sized text", {std::string(9000, 'm')}, true},
        {"memo-sized text again", {std::string(9000, 'm')}, true},
        {"large byte array", {Bytes(40000)}, true},
        {"large byte array again", {Bytes(40000)}, true},
        {"fitting byte array", {Bytes(10)}, true},
        {"fitting byte array again", {Bytes(20)}, false},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        // The recorder adds up calls over the whole test, so it is emptied before each step to
        // count that step alone.
        Sql().ClearCalls();
        ASSERT_TRUE(Sql().Open(Q, S.Values, true));
        EXPECT_EQ(Sql().CountOf("InternalBindOpenVariables"), S.Rebind ? 1 : 0);
        // The statement text stays the same, so it is prepared at the first open and kept even
        // when the variables are bound anew. The address comparison needs the loop to take its
        // steps by reference; a copy would match no element.
        EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), &S == &Steps[0] ? 1 : 0);
        EXPECT_EQ(Sql().OpenVariables()->GetCount(), int(S.Values.size()));
    }
}

TEST_F(SolenSQLValuesTest, KeptVariablesAreOverwrittenInPlace) {
    Sql().Columns = {{"ID", stInteger, 4}};
    ASSERT_TRUE(Sql().Open("select ID from T", {1, "longer"}, true));
    const uint8_t* Buffer = Sql().OpenVariables()->Buffer();
    // The second text is shorter on purpose: without a new terminator the slot would read
    // "abnger".
    ASSERT_TRUE(Sql().Open("select ID from T", {2, "ab"}, true));
    EXPECT_EQ(Sql().OpenVariables()->Buffer(), Buffer);  // the client holds this address
    EXPECT_STREQ(reinterpret_cast<const char*>(Buffer + 4), "ab");
}

// The open and execute sides hold separate variable lists. Both are filled first, so that clearing
// one can be seen to leave the other with its two variables.
TEST_F(SolenSQLValuesTest, UnpreparingClearsTheVariablesOfItsSide) {
    Sql().Columns = {{"ID", stInteger, 4}};
    ASSERT_TRUE(Sql().Open("select ID from T", {1}, true));
    ASSERT_TRUE(Sql().Execute("update T set A = ?", {1, 2}));
    Sql().UnprepareOpen();
    EXPECT_EQ(Sql().OpenVariables()->GetCount(), 0);
    EXPECT_FALSE(Sql().OpenVariables()->Bound());
    EXPECT_EQ(Sql().ExecVariables()->GetCount(), 2);
    Sql().UnprepareExecute();
    EXPECT_EQ(Sql().ExecVariables()->GetCount(), 0);
    EXPECT_FALSE(Sql().ExecVariables()->Bound());
}

TEST_F(SolenSQLValuesTest, ExecuteClearsTheOutputBufferBeforeEachRun) {
    Sql().OutColumns = {{"R", stInteger, 4}};
    Sql().OutValues = {42};
    ASSERT_TRUE(Sql().Execute("call P(?)", {1}));
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(42));
    // With nothing written by the driver, whatever the output variable shows afterwards was left
    // there by the session's own preparation of the run.
    Sql().OutValues.clear();  // the next run writes nothing
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Execute("call P(?)", {2}));
    // The new value fits the kept integer slot, so the list is not bound again. The zero below
    // therefore comes from clearing the buffer and not from building it anew.
    EXPECT_EQ(Sql().CountOf("InternalBindExecVariables"), 0);
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(0));
}

// --- runs on one prepared statement -----------------------------------------

// The layout of a variable list and the value each slot holds (a text up to
// its end, a byte array as long as its length word says, else every byte):
// what a slot kept beyond its value from an earlier run does not count.
struct Layout {
    // Type and size of each slot in list order. Offsets are used to find the bytes but are not
    // compared on their own.
    std::vector<std::pair<TSolenFieldTypes, int32_t>> Slots;
    // The meaningful bytes of each slot, in the same order as the slots.
    std::vector<std::string> Values;
    bool operator==(const Layout&) const = default;
};

// Reduces a list to what two statements must agree on. A slot reused for a shorter value may still
// hold the tail of the longer one, so text and byte arrays are cut at their own end before they
// are compared.
Layout LayoutOf(const TSolenVariableDefs* Defs) {
    Layout L;
    for (int32_t I = 0; I < Defs->GetCount(); ++I) {
        const TSolenFieldDef* D = Defs->GetItem(I);
        L.Slots.emplace_back(D->FieldType(), D->Size());
        const char* P = reinterpret_cast<const char*>(Defs->Buffer() + D->Offset());
        if (D->FieldType() == stString) {
            // Building the string from a pointer stops at the first zero byte, which drops
            // leftovers of a longer earlier text.
            L.Values.emplace_back(P);
        } else if (D->FieldType() == stBinary) {
            uint16_t N = 0;
            std::memcpy(&N, P, 2);
            // The length word counts the data without itself, hence the added two: a byte array of
            // 10 gives 12 bytes to compare.
            L.Values.emplace_back(P, size_t(N) + 2);
        } else {
            // A null slot has size 0 and gives an empty string, so its type and size alone are
            // compared.
            L.Values.emplace_back(P, size_t(D->Size()));
        }
    }
    return L;
}

// One run in a sequence. The flag says whether the variables must be bound anew compared with the
// step before it.
struct PlanStep {
    const char* Name;
    TSolenValues Values;
    bool Rebind;
};

// Runs each step's values on one prepared statement and on a statement
// prepared for that step alone.
void RunSteps(const std::vector<PlanStep>& Steps, bool Open) {
    // This rig lives through all steps and is prepared once, so each run meets the variables that
    // the previous one left.
    TSqlRig Kept;
    Kept.Sql->Columns = {{"ID", stInteger, 4}};
    Kept.Sql->Rows = {{1}};
    // The single placeholder serves lists of none to three values, because the variables are built
    // from the values and not from the statement text.
    const char* Q = "select ID from T where A = ?";
    ASSERT_TRUE(Open ? Kept.Sql->PrepareOpen(Q) : Kept.Sql->PrepareExecute(Q));
    for (const PlanStep& S : Steps) {
        SCOPED_TRACE(S.Name);
        Kept.Sql->ClearCalls();
        // The googletest macros guard against a dangling else, so these branches pair up as they
        // are indented even without braces.
        if (Open)
            ASSERT_TRUE(Kept.Sql->OpenReadPrepared(S.Values));
        else
            ASSERT_TRUE(Kept.Sql->ExecutePrepared(S.Values));
        EXPECT_EQ(
            Kept.Sql->CountOf(Open ? "InternalBindOpenVariables" : "InternalBindExecVariables"),
            S.Rebind ? 1 : 0);
        // A new rig for each step has no earlier variables to reuse, so its list is the reference
        // for what the kept one should hold.
        TSqlRig Fresh;
        Fresh.Sql->Columns = Kept.Sql->Columns;
        Fresh.Sql->Rows = Kept.Sql->Rows;
        if (Open)
            ASSERT_TRUE(Fresh.Sql->OpenRead(Q, S.Values));
        else
            ASSERT_TRUE(Fresh.Sql->Execute(Q, S.Values));
        TSolenVariableDefs* Got = Open ? Kept.Sql->OpenVariables() : Kept.Sql->ExecVariables();
        TSolenVariableDefs* Want = Open ? Fresh.Sql->OpenVariables() : Fresh.Sql->ExecVariables();
        EXPECT_TRUE(LayoutOf(Got) == LayoutOf(Want));
    }
}

// Both the execute and the open test walk through this one list. It is built on first use and not
// changed afterwards.
const std::vector<PlanStep>& ChangingValues() {
    // The order matters, since each flag compares a step with its predecessor. Short, OleStr and
    // Single map to the same slots as Integer, String and Double, so they reuse the list. An empty
    // variant equals a null, as both are unknown with length 0. The prepared array holding 1 is
    // unwrapped to the same single integer as the step before, but next to another value it
    // becomes an unknown slot and forces a new binding.
    static const std::vector<PlanStep> Steps = {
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

TEST_F(SolenSQLValuesTest, ExecuteRunsKeepWhatAFreshPrepareMakes) {
    RunSteps(ChangingValues(), false);
}

// Each run here opens again without closing the previous one first, so reuse of the variables has
// to work on a statement that is already open.
TEST_F(SolenSQLValuesTest, OpenRunsKeepWhatAFreshPrepareMakes) {
    RunSteps(ChangingValues(), true);
}

// A new prepare makes the earlier binding void, even for the same text and for values that would
// still fit. Both the unchanged and the changed text are tried for that reason.
TEST_F(SolenSQLValuesTest, PreparingAgainBindsTheSameValuesAnew) {
    ASSERT_TRUE(Rig.Sql->PrepareExecute("update T set A = ?"));
    ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
    for (const char* Text : {"update T set A = ?", "update T set B = ?"}) {
        SCOPED_TRACE(Text);
        ASSERT_TRUE(Rig.Sql->PrepareExecute(Text));
        // Emptied after the prepare, so that the count covers the run alone.
        Rig.Sql->ClearCalls();
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        EXPECT_EQ(Rig.Sql->CountOf("InternalBindExecVariables"), 1);
        ASSERT_EQ(Rig.Sql->ExecVariables()->GetCount(), 2);
        // The integer in front takes four bytes, so the text starts at offset 4.
        EXPECT_STREQ(reinterpret_cast<const char*>(Rig.Sql->ExecVariables()->Buffer() + 4), "a");
    }
}

// The same values are run before and after each change, so they give no reason to rebuild. The run
// has to notice that the list or the driver's lengths no longer match.
TEST_F(SolenSQLValuesTest, VariablesChangedBehindThePlanAreRebuilt) {
    ASSERT_TRUE(Rig.Sql->PrepareExecute("update T set A = ?"));
    ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
    struct Case {
        const char* Name;
        std::function<void(TSolenSQL&)> Change;
    };
    const Case Cases[] = {
        {"a variable list of another value",
         [](TSolenSQL& S) {
             // Two integers keep the count at two but turn the text slot into an integer slot, so
             // comparing the count alone would not notice the change.
             S.InternalSetVariables(vcl::VarArrayOf({1, 2}), S.ExecVariables());
         }},
        {"another length for the text kind",
         [this](TSolenSQL&) { Sql().VariableLength[stString] = 100; }},
        {"the list cleared", [](TSolenSQL& S) { S.ExecVariables()->Clear(); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Brings the list back to one integer and one text before the next change, whatever the
        // previous case left behind.
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        C.Change(*Rig.Sql);
        Rig.Sql->ClearCalls();
        ASSERT_TRUE(Rig.Sql->ExecutePrepared({1, "a"}));
        EXPECT_EQ(Rig.Sql->CountOf("InternalBindExecVariables"), 1);
        ASSERT_EQ(Rig.Sql->ExecVariables()->GetCount(), 2);
        EXPECT_EQ(Rig.Sql->ExecVariables()->GetItem(1)->FieldType(), stString);
        // The length of 100 set by the second case stays in force for the third, so the size is
        // compared with the driver's current length and not with 8193.
        EXPECT_EQ(Rig.Sql->ExecVariables()->GetItem(1)->Size(), Rig.Sql->VariableLength[stString]);
    }
}

// --- descriptor names ------------------------------------------------------

TEST_F(SolenSQLValuesTest, RepeatedColumnNamesAreMadeUnique) {
    struct Case {
        std::vector<std::string> In;
        std::vector<std::string> Out;
    };
    // Names clash regardless of case, yet each keeps its own spelling in front of the suffix. In
    // the third case the last "A" first meets the existing "A_1" and moves on to "A_2".
    const Case Cases[] = {
        {{"Total", "total", "TOTAL"}, {"Total", "total_1", "TOTAL_2"}},
        {{"ID", "ID", "ID"}, {"ID", "ID_1", "ID_2"}},
        {{"A", "A_1", "A"}, {"A", "A_1", "A_2"}},
        {{"X", "Y"}, {"X", "Y"}},
    };
    for (const Case& C : Cases) {
        // The columns are appended below, so those of the previous case have to go first.
        Sql().Columns.clear();
        for (const auto& N : C.In)
            Sql().Columns.push_back({N, stInteger, 4});
        ASSERT_TRUE(Sql().PrepareOpen("select"));
        ASSERT_EQ(Sql().GetFieldCount(), int(C.Out.size()));
        for (size_t I = 0; I < C.Out.size(); ++I)
            EXPECT_EQ(Sql().GetFieldName(int(I)), C.Out[I]);
    }
}

TEST_F(SolenSQLValuesTest, HostVariablesKeepTheirNameUnlessAColumnIsCalledSo) {
    Sql().Columns = {{"?", stInteger, 4}};
    ASSERT_TRUE(Sql().Open("select", {1, 2}, true));
    // Typed before the first prepare: no column was known yet.
    EXPECT_EQ(Sql().OpenVariables()->GetItem(0)->Name(), "?");
    // The second value turns from integer into text, which forces the list to be rebuilt. By now
    // the column "?" is known from the first prepare.
    ASSERT_TRUE(Sql().Open("select", {1, "x"}, true));
    EXPECT_EQ(Sql().OpenVariables()->GetItem(0)->Name(), "?_1");
    // Both variables carry the same name: they are made distinct from the columns, not from each
    // other.
    EXPECT_EQ(Sql().OpenVariables()->GetItem(1)->Name(), "?_1");
    // The execute side yields to the column names of the open side as well.
    ASSERT_TRUE(Sql().Execute("update", {1}));
    EXPECT_EQ(Sql().ExecVariables()->GetItem(0)->Name(), "?_1");
}

}  // namespace
