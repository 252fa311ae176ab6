// Parameter values: the value-array rule, typing of host variables with the
// memo/blob overflow rule, reuse and rebuilding of variable lists, unique
// descriptor names.
#include <cstring>
#include <gtest/gtest.h>

#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::TSqlRig;

namespace {

vcl::Variant Bytes(int Count) {
    vcl::Variant V = vcl::VarArrayCreate(0, Count - 1, vcl::varByte);
    auto* P = static_cast<uint8_t*>(vcl::VarArrayLock(V));
    for (int I = 0; I < Count; ++I)
        P[I] = uint8_t(I);
    vcl::VarArrayUnlock(V);
    return V;
}

int Count(const vcl::Variant& V) {
    return vcl::VarArrayHighBound(V, 1) - vcl::VarArrayLowBound(V, 1) + 1;
}

class SolenSQLValuesTest : public ::testing::Test {
protected:
    slxtest::TRecordingSQL& Sql() { return *Rig.Sql; }
    TSqlRig Rig;
};

// --- the value-array rule --------------------------------------------------

TEST_F(SolenSQLValuesTest, ValueListsWithoutValuesGiveNull) {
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
        ASSERT_EQ(vcl::VarType(V), vcl::varArray | vcl::varVariant);
        EXPECT_EQ(vcl::VarArrayLowBound(V, 1), 0);
        ASSERT_EQ(Count(V), C.Elements);
        for (int I = 0; I < C.Elements; ++I)
            EXPECT_EQ(V.GetElement(I), C.Values[size_t(I)]) << I;
    }
}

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
    EXPECT_EQ(Sql().OpenVariables()->GetItem(0)->FieldType(), stUnknown);
    EXPECT_EQ(Sql().OpenVariables()->GetItem(1)->FieldType(), stInteger);
    int32_t I = 0;
    std::memcpy(&I, Sql().OpenVariables()->Buffer() + Sql().OpenVariables()->GetItem(1)->Offset(),
                4);
    EXPECT_EQ(I, 3);
}

// --- typing ----------------------------------------------------------------

struct TypeCase {
    const char* Name;
    vcl::Variant Value;
    TSolenFieldTypes Type;
    int32_t Len;
};

class SolenSQLValuesTypingTest : public SolenSQLValuesTest,
                                 public ::testing::WithParamInterface<TypeCase> {};

TEST_P(SolenSQLValuesTypingTest, TypeAndLengthFollowTheVariantType) {
    const TypeCase& C = GetParam();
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
    const int32_t Offsets[] = {0, 4, 4 + 8193};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Vars->GetItem(I)->Name(), "?");
        EXPECT_EQ(Vars->GetItem(I)->Offset(), Offsets[I]);
        EXPECT_EQ(Vars->GetItem(I)->ExtType(), 1000 + int(Vars->GetItem(I)->FieldType()));
        EXPECT_EQ(Vars->GetItem(I)->KeyIndicator(), kiRegularField);
    }
    EXPECT_EQ(Vars->BufSize(), 4 + 8193);
    int32_t I = 0;
    std::memcpy(&I, Vars->Buffer(), 4);
    EXPECT_EQ(I, 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(Vars->Buffer() + 4), "abc");
}

TEST_F(SolenSQLValuesTest, VariablesAreRebuiltOnlyWhenTheValuesStopFitting) {
    Sql().Columns = {{"ID", stInteger, 4}};
    const char* Q = "select ID from T where A = ? and B = ?";
    struct Step {
        const char* Name;
        TSolenValues Values;
        bool Rebind;
    };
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
        Sql().ClearCalls();
        ASSERT_TRUE(Sql().Open(Q, S.Values, true));
        EXPECT_EQ(Sql().CountOf("InternalBindOpenVariables"), S.Rebind ? 1 : 0);
        EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), &S == &Steps[0] ? 1 : 0);
        EXPECT_EQ(Sql().OpenVariables()->GetCount(), int(S.Values.size()));
    }
}

TEST_F(SolenSQLValuesTest, KeptVariablesAreOverwrittenInPlace) {
    Sql().Columns = {{"ID", stInteger, 4}};
    ASSERT_TRUE(Sql().Open("select ID from T", {1, "longer"}, true));
    const uint8_t* Buffer = Sql().OpenVariables()->Buffer();
    ASSERT_TRUE(Sql().Open("select ID from T", {2, "ab"}, true));
    EXPECT_EQ(Sql().OpenVariables()->Buffer(), Buffer);  // the client holds this address
    EXPECT_STREQ(reinterpret_cast<const char*>(Buffer + 4), "ab");
}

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
    Sql().OutValues.clear();  // the next run writes nothing
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Execute("call P(?)", {2}));
    EXPECT_EQ(Sql().CountOf("InternalBindExecVariables"), 0);
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(0));
}

// --- descriptor names ------------------------------------------------------

TEST_F(SolenSQLValuesTest, RepeatedColumnNamesAreMadeUnique) {
    struct Case {
        std::vector<std::string> In;
        std::vector<std::string> Out;
    };
    const Case Cases[] = {
        {{"Total", "total", "TOTAL"}, {"Total", "total_1", "TOTAL_2"}},
        {{"ID", "ID", "ID"}, {"ID", "ID_1", "ID_2"}},
        {{"A", "A_1", "A"}, {"A", "A_1", "A_2"}},
        {{"X", "Y"}, {"X", "Y"}},
    };
    for (const Case& C : Cases) {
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
    ASSERT_TRUE(Sql().Open("select", {1, "x"}, true));
    EXPECT_EQ(Sql().OpenVariables()->GetItem(0)->Name(), "?_1");
    EXPECT_EQ(Sql().OpenVariables()->GetItem(1)->Name(), "?_1");
    ASSERT_TRUE(Sql().Execute("update", {1}));
    EXPECT_EQ(Sql().ExecVariables()->GetItem(0)->Name(), "?_1");
}

}  // namespace
