// TSolenParam values, conversions and copies; TSolenParams lookups and copies.
#include <cstring>
#include <gtest/gtest.h>

#include "dataset/SlxBasDS.h"
#include "platform/db/Params.h"

namespace {

using namespace slx;

// Builds a byte array with bounds 0 to size - 1. The copy goes by length, so zero bytes inside S
// survive, and the lock is released before the array is handed out.
vcl::Variant Bytes(const std::string& S) {
    vcl::Variant A = vcl::VarArrayCreate(0, int(S.size()) - 1, vcl::varByte);
    std::memcpy(vcl::VarArrayLock(A), S.data(), S.size());
    vcl::VarArrayUnlock(A);
    return A;
}

// The reverse of Bytes, for arrays that start at 0: a high bound of 3 means 4 bytes. It locks a
// local copy rather than the const argument and passes the length, so a zero byte does not end the
// string.
std::string BytesOf(const vcl::Variant& V) {
    vcl::Variant C = V;
    const int N = vcl::VarArrayHighBound(C, 1) + 1;
    std::string S(static_cast<const char*>(vcl::VarArrayLock(C)), size_t(N));
    vcl::VarArrayUnlock(C);
    return S;
}

// Unbound and null are separate states: a new parameter has no value bound, yet it is not null and
// reads as integer 0.
TEST(SlxBasDSParamsTest, NewParamIsUnboundZeroUnknown) {
    TSolenParam P(nullptr, "p");
    EXPECT_FALSE(P.Bound());
    EXPECT_FALSE(P.IsNull());
    EXPECT_EQ(P.DataType(), stUnknown);
    EXPECT_EQ(P.ParamType(), sptUnknown);
    EXPECT_EQ(P.GetAsVariant().VarType(), vcl::varInteger);
    EXPECT_EQ(P.GetAsVariant().AsInteger(), 0);
}

// Clear makes the value null but leaves the parameter bound. The getters then give the empty value
// of what is asked for, "" or 0, rather than a null.
TEST(SlxBasDSParamsTest, ClearKeepsTypeAndBound) {
    TSolenParam P(nullptr, "p");
    P.SetAsInteger(5);
    P.Clear();
    EXPECT_EQ(P.DataType(), stInteger);
    EXPECT_TRUE(P.Bound());
    EXPECT_TRUE(P.IsNull());
    EXPECT_EQ(P.GetAsString(), "");
    EXPECT_EQ(P.GetAsVariant().AsInteger(), 0);
}

TEST(SlxBasDSParamsTest, SetTextConvertsByType) {
    struct Case {
        TSolenFieldTypes Type;
        const char* Text;
        vcl::Variant Expected;
    };
    const Case Cases[] = {
        {stUnknown, "abc", vcl::Variant("abc")},
        {stInteger, "42", vcl::Variant(42)},
        {stInt64, "9007199254740993", vcl::Variant(9007199254740993LL)},
        {stFloat, "12.5", vcl::Variant(12.5)},
        {stBoolean, "True", vcl::Variant(true)},
        {stMemo, "12.5", vcl::Variant("12.5")},
    };
    for (const Case& C : Cases) {
        TSolenParam P(nullptr, "p");
        P.SetDataType(C.Type);
        P.SetText(C.Text);
        EXPECT_TRUE(P.Bound());
        EXPECT_FALSE(P.IsNull());
        // Text given to an untyped parameter makes it a string; the other types stay as set.
        EXPECT_EQ(P.DataType(), C.Type == stUnknown ? stString : C.Type);
        EXPECT_TRUE(P.Value() == C.Expected) << C.Text;
        // The kind of variant is compared as well, so 42 kept as text would not pass for a
        // converted integer.
        EXPECT_EQ(P.Value().VarType(), C.Expected.VarType()) << C.Text;
    }
}

// The conversion has to succeed before anything is stored: after the exception the parameter is
// still unbound, of its old type and 0. "12.5" is refused for an integer instead of being rounded,
// and "1e" is refused as a whole.
TEST(SlxBasDSParamsTest, SetTextThatDoesNotConvertRaisesAndKeepsTheParam) {
    const std::pair<TSolenFieldTypes, const char*> Cases[] = {
        {stInteger, "12.5"},    {stInteger, "x"}, {stFloat, "abc"},
        {stDate, "not a date"}, {stInt64, "1e"},
    };
    for (const auto& [Type, Text] : Cases) {
        TSolenParam P(nullptr, "p");
        P.SetDataType(Type);
        EXPECT_THROW(P.SetText(Text), vcl::Exception) << Text;
        EXPECT_FALSE(P.Bound()) << Text;
        EXPECT_EQ(P.DataType(), Type);
        EXPECT_EQ(P.Value().AsInteger(), 0);
    }
}

TEST(SlxBasDSParamsTest, SetAsVariantTypesAnUnknownParam) {
    // The type follows the kind of the value. 4000000000 is above the largest 32-bit signed
    // integer, 2147483647, and becomes a float, while 1 << 60 arrives as a 64-bit integer and
    // stays one. Null gives no hint, so the type stays unknown, but the parameter counts as bound.
    const std::pair<vcl::Variant, TSolenFieldTypes> Cases[] = {
        {vcl::Variant(short(1)), stInteger},
        {vcl::Variant(7), stInteger},
        {vcl::Variant(1.5), stFloat},
        {vcl::Variant(unsigned(4000000000u)), stFloat},
        {vcl::Variant(vcl::TDateTime(3.5)), stDateTime},
        {vcl::Variant("s"), stString},
        {vcl::Variant(true), stBoolean},
        {vcl::Variant(1LL << 60), stInt64},
        {vcl::Null(), stUnknown},
    };
    for (const auto& [V, Type] : Cases) {
        TSolenParam P(nullptr, "p");
        P.SetAsVariant(V);
        EXPECT_EQ(P.DataType(), Type) << vcl::VarTypeAsText(V.VarType());
        EXPECT_EQ(P.IsNull(), V.IsNull());
        EXPECT_TRUE(P.Bound());
    }
    TSolenParam E(nullptr, "e");
    // An empty Variant also reads as null, but unlike Null() it leaves the parameter unbound.
    E.SetAsVariant(vcl::Variant());
    EXPECT_FALSE(E.Bound());
    EXPECT_TRUE(E.IsNull());
    // A typed parameter keeps its type and the value as given.
    TSolenParam S(nullptr, "s");
    S.SetDataType(stString);
    S.SetAsVariant(vcl::Variant(1LL << 60));
    EXPECT_EQ(S.DataType(), stString);
    EXPECT_EQ(S.Value().VarType(), vcl::varInt64);
}

TEST(SlxBasDSParamsTest, DateParamDropsTheTimeAndTimeParamTheDate) {
    const vcl::TDateTime When =
        vcl::ComposeDateTime(vcl::EncodeDate(2020, 6, 5), vcl::EncodeTime(14, 30, 0, 0));
    TSolenParam D(nullptr, "d");
    D.SetDataType(stDate);
    D.SetAsVariant(vcl::Variant(When));
    EXPECT_DOUBLE_EQ(D.GetAsDateTime(), vcl::EncodeDate(2020, 6, 5));
    // Null must pass through the date conversion as null and not turn into day 0.
    D.SetAsVariant(vcl::Null());
    EXPECT_TRUE(D.Value().IsNull());
    TSolenParam T(nullptr, "t");
    T.SetAsTime(When);
    // Compared with a tolerance, because cutting a large day number off a double leaves a rounding
    // error in the fraction.
    EXPECT_NEAR(T.GetAsDateTime(), vcl::EncodeTime(14, 30, 0, 0), 1e-9);
}

TEST(SlxBasDSParamsTest, BinaryValuesAreByteArraysWithZeroBytes) {
    // The length is given because the literal contains a zero byte; without it the string would
    // end after "a".
    const std::string Raw("a\0b\xff", 4);
    TSolenParam P(nullptr, "p");
    P.SetAsBinary(Raw);
    const vcl::Variant V = P.GetAsVariant();
    ASSERT_EQ(V.VarType(), vcl::varArray | vcl::varByte);
    EXPECT_EQ(BytesOf(V), Raw);
    TSolenParam Copy(nullptr, "c");
    Copy.AssignParam(&P);
    EXPECT_EQ(Copy.DataType(), stBlob);
    EXPECT_EQ(BytesOf(Copy.GetAsVariant()), Raw);
    TSolenParam Empty(nullptr, "e");
    Empty.SetAsBlob("");
    // An empty blob reads as Null, not as an array without elements.
    EXPECT_TRUE(Empty.GetAsByteArray().IsNull());
    // A byte array given as a Variant keeps its bytes too.
    TSolenParam A(nullptr, "a");
    A.SetDataType(stBlob);
    A.SetAsVariant(Bytes(Raw));
    EXPECT_EQ(BytesOf(A.GetAsVariant()), Raw);
}

// Each value is written to a buffer, compared byte by byte and read back. Numbers go low byte
// first: 2^53 + 1 has 1 in byte 0 and 0x20 in byte 6. A string carries a closing zero, binary data
// does not, and a boolean takes two bytes. Day 0 is sent as 0x0A955A, which is 693594, and one
// second as 0x03E8, which is 1000 milliseconds.
TEST(SlxBasDSParamsTest, BufferFormatOfEachType) {
    struct Case {
        std::function<void(TSolenParam&)> Set;
        std::vector<uint8_t> Bytes;
    };
    const Case Cases[] = {
        {[](TSolenParam& P) { P.SetAsString("abc"); }, {0x61, 0x62, 0x63, 0}},
        {[](TSolenParam& P) { P.SetAsInteger(7); }, {7, 0, 0, 0}},
        {[](TSolenParam& P) { P.SetAsLargeInt((1LL << 53) + 1); }, {1, 0, 0, 0, 0, 0, 0x20, 0}},
        {[](TSolenParam& P) { P.SetAsBoolean(true); }, {1, 0}},
        {[](TSolenParam& P) { P.SetAsDate(vcl::TDateTime(0)); }, {0x5A, 0x95, 0x0A, 0}},
        {[](TSolenParam& P) { P.SetAsTime(vcl::EncodeTime(0, 0, 1, 0)); }, {0xE8, 3, 0, 0}},
        {[](TSolenParam& P) { P.SetAsBinary(std::string("\0\1", 2)); }, {0, 1}},
    };
    for (const Case& C : Cases) {
        TSolenParam P(nullptr, "p");
        C.Set(P);
        // This has to stop the test on a mismatch: Out is sized from the expected bytes, and
        // GetData would write past it if the parameter needed more.
        ASSERT_EQ(P.GetDataSize(), int32_t(C.Bytes.size()));
        std::vector<uint8_t> Out(C.Bytes.size());
        P.GetData(Out.data());
        EXPECT_EQ(Out, C.Bytes);
        TSolenParam Back(nullptr, "b");
        Back.SetDataType(P.DataType());
        Back.SetData(Out.data(), int32_t(Out.size()));
        if (P.DataType() != stBinary) {
            EXPECT_TRUE(Back.Value() == P.Value());
        }
    }
    TSolenParam U(nullptr, "u");
    // Without a type there is no buffer format, so asking for the size raises.
    EXPECT_THROW(U.GetDataSize(), vcl::EDatabaseError);
}

TEST(SlxBasDSParamsTest, LargeIntegersStayExact) {
    TSolenParam P(nullptr, "p");
    P.SetAsVariant(vcl::Variant(9007199254740993LL));
    uint8_t Buf[8];
    P.GetData(Buf);
    TSolenParam Back(nullptr, "b");
    Back.SetDataType(stInt64);
    Back.SetData(Buf, 8);
    EXPECT_EQ(Back.DataType(), stInt64);
    EXPECT_EQ(Back.GetAsLargeInt(), 9007199254740993LL);
}

TEST(SlxBasDSParamsTest, LoadFromStreamReadsTheWholeStream) {
    vcl::TMemoryStream S;
    S.WriteBuffer("hello", 5);  // position is at the end
    TSolenParam P(nullptr, "p");
    // The load has to go back to the start itself; reading from the current position would yield
    // nothing.
    P.LoadFromStream(&S, stMemo);
    EXPECT_EQ(P.DataType(), stMemo);
    EXPECT_EQ(P.GetAsString(), "hello");
    EXPECT_TRUE(P.Bound());
}

// An object that saves itself to a stream, as a picture does.
class TPersisting : public vcl::TPersistent, public vcl::IStreamPersist {
public:
    // Empty because the parameter only ever takes data from this object.
    void LoadFromStream(vcl::TStream*) override {}
    // Four bytes with a leading zero, so a copy that treated them as a C string would come out
    // empty.
    void SaveToStream(vcl::TStream* S) const override { S->WriteBuffer("\0img", 4); }
};

// The source decides the type: a string list gives a memo, an object that can stream itself gives
// a blob, even on a parameter that was a memo before. A parameter list is neither and is refused.
TEST(SlxBasDSParamsTest, AssignTakesTextsAndStreamedObjects) {
    TSolenParam P(nullptr, "p");
    vcl::TStringList Lines;
    Lines.Add("a");
    P.Assign(&Lines);
    EXPECT_EQ(P.DataType(), stMemo);
    EXPECT_EQ(P.GetAsString(), Lines.Text());
    TPersisting Picture;
    P.Assign(&Picture);
    EXPECT_EQ(P.DataType(), stBlob);
    EXPECT_EQ(P.GetAsString(), std::string("\0img", 4));
    vcl::TParams Other(nullptr);
    EXPECT_THROW(P.Assign(&Other), vcl::EConvertError);
}

TEST(SlxBasDSParamsTest, BooleanTextAndBuffer) {
    TSolenParam P(nullptr, "p");
    P.SetAsBoolean(true);
    EXPECT_EQ(P.GetAsString(), "True");
    // The low byte is 0 and the high byte 1, so the value is 256. It reads as true only if both
    // bytes are looked at.
    const uint8_t B256[2] = {0, 1};
    P.SetData(B256, 2);
    EXPECT_TRUE(P.GetAsBoolean());
}

// ---------------------------------------------------------------- the list

TEST(SlxBasDSParamsListTest, RepeatsShowTheirFirstItem) {
    TSolenParams L(nullptr);
    L.CreateParam("a")->SetAsInteger(1);
    L.CreateParam("b")->SetAsInteger(2);
    L.CreateParam("A")->SetAsInteger(3);
    L.CreateParam("?")->SetAsInteger(4);
    L.CreateParam("?")->SetAsInteger(5);
    // Names are compared without regard to case, so "A" at index 2 resolves to the first "a". Each
    // "?" stands for itself: index 4 gives its own 5, not the 4 of the earlier one.
    EXPECT_EQ(L.GetParam(2), L.Items(0));
    EXPECT_EQ(L.ParamByName("B"), L.Items(1));
    EXPECT_EQ(L.GetParam(4)->GetAsInteger(), 5);
    EXPECT_THROW(L.GetParam(5), vcl::EListError);
    try {
        L.ParamByName("zz");
        FAIL();
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.ErrorCode(), 0);
        EXPECT_EQ(E.Message(), "Host variable \"zz\" not found");
    }
    // The alias is looked up apart from the name, again without regard to case.
    L.Items(1)->SetAlias("Bee");
    EXPECT_EQ(L.ParamByAlias("bee"), L.Items(1));
    EXPECT_THROW(L.ParamByAlias("x"), ESolenException);
}

TEST(SlxBasDSParamsListTest, FreeingAnItemLeavesTheList) {
    TSolenParams L(nullptr);
    TSolenParam* A = L.CreateParam("a");
    L.CreateParam("b");
    // A freed item takes itself out of the list that holds it, so the list must not keep a pointer
    // to it.
    A->Free();
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.Items(0)->Name(), "b");
}

// Unlike the lookup by name, this match respects case: "p" does not fill "P". Values go only into
// parameters already there, so the count stays 3 and those without a partner stay unbound.
TEST(SlxBasDSParamsListTest, AssignValuesMatchesExactNames) {
    TSolenParams Old(nullptr), New(nullptr);
    Old.CreateParam("a")->SetAsInteger(1);
    Old.CreateParam("p")->SetAsInteger(2);
    New.CreateParam("a");
    New.CreateParam("P");
    New.CreateParam("b");
    New.AssignValues(&Old);
    EXPECT_EQ(New.Items(0)->GetAsInteger(), 1);
    EXPECT_TRUE(New.Items(0)->Bound());
    EXPECT_FALSE(New.Items(1)->Bound());
    EXPECT_FALSE(New.Items(2)->Bound());
    EXPECT_EQ(New.Count(), 3);
}

TEST(SlxBasDSParamsListTest, AssignCopiesRepeatsAsTheirFirst) {
    TSolenParams S(nullptr), D(nullptr);
    S.CreateParam("a")->SetAsInteger(1);
    // The second "a" gets no value of its own; the copy stores the first one's 1 in it, and the
    // lists still count as equal.
    S.CreateParam("a");
    D.Assign(&S);
    ASSERT_EQ(D.Count(), 2);
    EXPECT_EQ(D.Items(1)->GetAsInteger(), 1);
    EXPECT_TRUE(D.IsEqual(&S));
}

// Type and direction are mapped to the dataset's own kinds, the alias is filled from the name, and
// the value arrives bound.
TEST(SlxBasDSParamsListTest, AssignFromFrameworkParams) {
    vcl::TParams F(nullptr);
    F.CreateParam(vcl::ftInteger, "x", vcl::ptOutput)->SetValue(vcl::Variant(3));
    TSolenParams L(nullptr);
    L.Assign(&F);
    ASSERT_EQ(L.Count(), 1);
    const TSolenParam* P = L.Items(0);
    EXPECT_EQ(P->Name(), "x");
    EXPECT_EQ(P->Alias(), "x");
    EXPECT_EQ(P->ParamType(), sptOutput);
    EXPECT_EQ(P->DataType(), stInteger);
    EXPECT_EQ(P->GetAsInteger(), 3);
    EXPECT_TRUE(P->Bound());
    EXPECT_FALSE(P->IsNull());
}

}  // namespace
