// Slot values of the SQL Anywhere statement and the described-type map, on a
// statement bound to an unconnected session (no client call is made).
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/SolenBlob.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Variants.h"
#include "sqlany/AsaSQL.h"

namespace {

using namespace slx;

vcl::Variant Bytes(std::initializer_list<uint8_t> B) {
    std::vector<uint8_t> V(B);
    return TSolenSQL::StrToVarByte(V.data(), static_cast<int32_t>(V.size()));
}

// A value that isn't an array gives an empty list, so a wrong type shows up as a mismatch wherever
// bytes are expected.
std::vector<uint8_t> ToBytes(const vcl::Variant& V) {
    std::vector<uint8_t> Out;
    if (!vcl::VarIsArray(V))
        return Out;
    for (int i = vcl::VarArrayLowBound(V, 1); i <= vcl::VarArrayHighBound(V, 1); ++i)
        Out.push_back(static_cast<uint8_t>(V.GetElement(i).AsInteger()));
    return Out;
}

class AsaSQLFieldsSlotTest : public ::testing::Test {
protected:
    // The slot functions work on memory handed in by the caller, so the tests can lay out slots by
    // hand and need no server.
    void SetUp() override {
        Session = vcl::MakeOwned<TAsaSession>(nullptr);
        SQL = vcl::MakeOwned<TAsaSQL>(nullptr);
        SQL->SetSession(Session.get());
    }
    // Declared before SQL on purpose: members are destroyed in reverse order, so the statement
    // goes first while its session still exists.
    vcl::TOwned<TAsaSession> Session;
    vcl::TOwned<TAsaSQL> SQL;
};

TEST_F(AsaSQLFieldsSlotTest, BinaryReadsTheBytesItsLengthWordSays) {
    // The first two bytes are the length, low byte first, so 3, 0 means three bytes. The x
    // characters behind them are leftovers that must not be read.
    uint8_t Slot[12] = {3, 0, 'a', 'b', 'c', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(ToBytes(SQL->GetFieldData(Slot, 0, 12, stBinary, nullptr)),
              (std::vector<uint8_t>{'a', 'b', 'c'}));
    // A length word beyond the slot is held to the slot.
    Slot[0] = 200;
    // Of the 12 bytes two hold the length, so at most 10 can be data, whatever the length word
    // claims.
    EXPECT_EQ(ToBytes(SQL->GetFieldData(Slot, 0, 12, stBinary, nullptr)).size(), 10u);
}

TEST_F(AsaSQLFieldsSlotTest, BinaryWriteKeepsToTheSlot) {
    uint8_t Slot[12] = {};
    // Twenty bytes are offered to a slot with room for ten. The length written must be that of the
    // bytes stored, or a later read would trust a length beyond the slot.
    std::vector<uint8_t> Twenty(20);
    for (int i = 0; i < 20; ++i)
        Twenty[i] = static_cast<uint8_t>(i + 1);
    SQL->PutFieldData(Slot, 0, 12, stBinary, TSolenSQL::StrToVarByte(Twenty.data(), 20), nullptr);
    uint16_t Len;
    // Copied out and not read through a cast pointer, because a byte array needn't be aligned for
    // a 16-bit value.
    std::memcpy(&Len, Slot, 2);
    EXPECT_EQ(Len, 10);
    EXPECT_EQ(0, std::memcmp(Slot + 2, Twenty.data(), 10));
}

TEST_F(AsaSQLFieldsSlotTest, WrongKindsLeaveLongAndBinarySlotsAlone) {
    for (TSolenFieldTypes T : {stBinary, stMemo, stBlob}) {
        uint8_t Slot[8];
        // A fill pattern makes any write visible, including a length word or a terminator written
        // before the kind of the value was checked.
        std::memset(Slot, 0x5A, sizeof Slot);
        // A text is no byte array, a number neither text nor bytes.
        SQL->PutFieldData(Slot, 0, 8, T,
                          vcl::Variant(T == stMemo ? vcl::Variant(42) : vcl::Variant("abc")),
                          nullptr);
        for (uint8_t B : Slot)
            EXPECT_EQ(B, 0x5A) << T;
    }
}

TEST_F(AsaSQLFieldsSlotTest, StringSlotTakesSizeMinusOneCharactersAndATerminator) {
    uint8_t Slot[12];
    std::memset(Slot, 'z', sizeof Slot);
    // The slot starts at offset 1 and is 11 bytes long: ten characters go to bytes 1 to 10 and the
    // terminator to byte 11. Byte 0 lies before the slot and must keep its z.
    SQL->PutFieldData(Slot, 1, 11, stString, vcl::Variant("0123456789ABCDEF"), nullptr);
    EXPECT_EQ(0, std::memcmp(Slot + 1, "0123456789", 10));
    EXPECT_EQ(Slot[11], 0);
    EXPECT_EQ(Slot[0], 'z');
    EXPECT_EQ(SQL->GetFieldData(Slot, 1, 11, stString, nullptr).AsString(), "0123456789");
}

TEST_F(AsaSQLFieldsSlotTest, ScalarRoundTrips) {
    // In is what is written and Out what must come back. They differ where the slot's type
    // converts the input: the text "77" becomes 77, true becomes 1, and a text that is no number
    // becomes 0 without raising.
    struct Case {
        TSolenFieldTypes Type;
        int32_t Size;
        vcl::Variant In;
        vcl::Variant Out;
    };
    const Case Cases[] = {
        {stInteger, 4, vcl::Variant(-123456), vcl::Variant(-123456)},
        {stInteger, 4, vcl::Variant("77"), vcl::Variant(77)},
        {stInteger, 4, vcl::Variant(true), vcl::Variant(1)},
        {stInt64, 8, vcl::Variant(int64_t(-9000000000000000000)),
         vcl::Variant(int64_t(-9000000000000000000))},
        {stFloat, 8, vcl::Variant(2.5), vcl::Variant(2.5)},
        {stCurrency, 8, vcl::Variant(1234.5678), vcl::Variant(1234.5678)},
        {stBoolean, 1, vcl::Variant(true), vcl::Variant(true)},
        {stBoolean, 1, vcl::Variant(false), vcl::Variant(false)},
        {stString, 21, vcl::Variant("grün"), vcl::Variant("grün")},
        {stInteger, 4, vcl::Variant("not a number"), vcl::Variant(0)},
    };
    for (const Case& C : Cases) {
        // Larger than the biggest size in the table, which is 21, and zeroed for each case so
        // nothing carries over.
        uint8_t Slot[32] = {};
        SQL->PutFieldData(Slot, 0, C.Size, C.Type, C.In, nullptr);
        EXPECT_EQ(SQL->GetFieldData(Slot, 0, C.Size, C.Type, nullptr), C.Out) << C.Type;
    }
}

TEST_F(AsaSQLFieldsSlotTest, DateSlotsByType) {
    const double DateTime = vcl::EncodeDate(2012, 6, 30) + vcl::EncodeTime(8, 9, 10, 11);
    const double TimeOnly = vcl::EncodeTime(8, 9, 10, 11);
    struct Case {
        TSolenFieldTypes Type;
        double In;
        int Year;
    };
    // A time slot doesn't force the date away: a pure time is stored with year 0, but a time that
    // comes with a date keeps its year 2012.
    for (const Case& C : {Case{stDateTime, DateTime, 2012}, Case{stDate, DateTime, 2012},
                          Case{stTime, TimeOnly, 0}, Case{stTime, DateTime, 2012}}) {
        uint8_t Slot[14];
        SQL->PutFieldData(Slot, 0, 14, C.Type, vcl::Variant(vcl::TDateTime(C.In)), nullptr);
        Tsqldatetime R;
        // The slot holds the client's date structure byte for byte, so its parts can be checked by
        // copying it out.
        std::memcpy(&R, Slot, 14);
        EXPECT_EQ(R.Year, C.Year) << C.Type;
        EXPECT_EQ(R.Hour, 8);
        const vcl::Variant Back = SQL->GetFieldData(Slot, 0, 14, C.Type, nullptr);
        EXPECT_EQ(vcl::VarType(Back), vcl::varDate);
        // One millisecond is about 1.16e-8 of a day, so this tolerance absorbs rounding but would
        // still notice a value that is off by a millisecond.
        EXPECT_NEAR(Back.AsDouble(), C.In, 1e-8);
    }
}

TEST_F(AsaSQLFieldsSlotTest, NullIndicators) {
    uint8_t Ind[6];
    // Each column has one 16-bit indicator: -1 for null, 0 for a complete value, and a positive
    // number for a value that was cut.
    const int16_t Values[3] = {-1, 5, 0};
    std::memcpy(Ind, Values, sizeof Ind);
    EXPECT_TRUE(SQL->GetNullIndicator(Ind, 0));
    EXPECT_FALSE(SQL->GetNullIndicator(Ind, 1));  // cut, but present
    EXPECT_FALSE(SQL->GetNullIndicator(Ind, 2));
    // One indicator is set and another cleared while the one between them stays at 5, which shows
    // that a write touches only the two bytes of its own column.
    SQL->PutNullIndicator(Ind, 2, true);
    SQL->PutNullIndicator(Ind, 0, false);
    int16_t After[3];
    std::memcpy(After, Ind, sizeof After);
    EXPECT_EQ(After[0], 0);
    EXPECT_EQ(After[1], 5);
    EXPECT_EQ(After[2], -1);
}

TEST_F(AsaSQLFieldsSlotTest, BlobTruncationIndicator) {
    uint8_t Ind[6];
    const int16_t Values[3] = {-1, 5, 0};
    std::memcpy(Ind, Values, sizeof Ind);
    // Without a reserved slot every long value comes through its stream.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SQL->GetBlobTruncIndicator(Ind, i)) << i;
    // From now on the slot has room for 100 bytes, so only a value that didn't fit needs its
    // stream. That is the positive indicator; a null and a complete value have nothing more to
    // fetch.
    SQL->SetBlobSize(100);
    EXPECT_FALSE(SQL->GetBlobTruncIndicator(Ind, 0));
    EXPECT_TRUE(SQL->GetBlobTruncIndicator(Ind, 1));
    EXPECT_FALSE(SQL->GetBlobTruncIndicator(Ind, 2));
}

TEST_F(AsaSQLFieldsSlotTest, LongValuesWithoutStreamUseTheSlot) {
    uint8_t Slot[10];
    std::memset(Slot, 0, sizeof Slot);
    // The null stream argument is what sends a long value to the slot.
    SQL->PutFieldData(Slot, 0, 10, stMemo, vcl::Variant("abc"), nullptr);
    EXPECT_EQ(SQL->GetFieldData(Slot, 0, 10, stMemo, nullptr).AsString(), "abc");
    // A column's blob slot carries the value's length: zero bytes stay.
    std::memset(Slot, 0x77, sizeof Slot);
    // The zero in the middle matters: a read that stopped at a terminator would return only the
    // first byte.
    SQL->PutFieldData(Slot, 0, 10, stBlob, Bytes({1, 0, 3}), nullptr);
    EXPECT_EQ(ToBytes(SQL->GetFieldData(Slot, 0, 10, stBlob, nullptr)),
              (std::vector<uint8_t>{1, 0, 3}));
}

// ---------------------------------------------------------------------------
// Described-type map

struct MapCase {
    int16_t Described;
    int16_t Len;
    TSolenFieldTypes Type;
    int32_t Bound;
    int32_t Size;
    int32_t Length;
    int32_t Precision;
    int32_t Decimals;
};

class AsaSQLFieldsTypeMapTest : public AsaSQLFieldsSlotTest {
protected:
    // One descriptor entry described as Described / Len, mapped with LongSize.
    TSolenFieldDef* Map(int16_t Described, int16_t Len, int32_t LongSize, const char* Name = "c") {
        // A zeroed buffer sized for one column stands in for the descriptor the client would fill.
        Storage.assign(asa::SqldaSize(1), 0);
        asa::SQLDA* Da = reinterpret_cast<asa::SQLDA*>(Storage.data());
        Da->sqln = Da->sqld = 1;
        Da->sqlvar[0].sqltype = Described;
        Da->sqlvar[0].sqllen = Len;
        Da->sqlvar[0].sqlname.length = static_cast<int16_t>(std::strlen(Name));
        // Only 30 characters fit the name field, while the length set above may be larger. A name
        // of 34 therefore arrives with a length beyond its data, which the mapping has to handle.
        std::memcpy(Da->sqlvar[0].sqlname.data, Name, std::min<size_t>(30, std::strlen(Name)));
        SQL->InternalInitFieldDef(&Defs, 0, Da, LongSize);
        // The mapping rewrites the entry in place, so it is kept here for the tests to compare
        // with the field definition.
        Var = Da->sqlvar[0];
        // The definition is taken from Defs, so it must be used before the next Defs.Clear().
        return Defs.GetItem(Defs.GetCount() - 1);
    }
    std::vector<uint8_t> Storage;
    TSolenFieldDefs Defs;
    asa::SQLVAR Var{};
};

TEST_F(AsaSQLFieldsTypeMapTest, EveryDescribedType) {
    const int LS = 104;  // BlobSize 100 + 4
    // Strings get one byte more for the terminator, so 10 becomes 11, up to a length of 8192; from
    // 8193 on they are memos. Decimals pack precision into the low byte and scale into the high
    // byte: scale 4 gives currency with precision 10, 19 or 20, but 18 with 4 and 19 with 2 are
    // floats. Binaries add two bytes for their length word, so 10 becomes 12, but 32767 stays as
    // it is, since a 16-bit length can't hold 32769.
    const MapCase Cases[] = {
        {384, 10, stDate, 390, 14, 10, 0, 0},
        {388, 8, stTime, 390, 14, 8, 0, 0},
        {390, 14, stDateTime, 390, 14, 19, 0, 0},
        {392, 26, stDateTime, 390, 14, 19, 0, 0},
        {448, 10, stString, 460, 11, 10, 0, 0},
        {452, 20, stString, 460, 21, 20, 0, 0},
        {460, 5, stString, 460, 6, 5, 0, 0},
        {448, 8192, stString, 460, 8193, 8192, 0, 0},
        {448, 8193, stMemo, 460, LS, 0, 0, 0},
        {456, 32767, stMemo, 460, LS, 0, 0, 0},
        {480, 8, stFloat, 480, 8, 10, 0, 0},
        {482, 4, stFloat, 480, 8, 10, 0, 0},
        {484, 19 | (4 << 8), stCurrency, 480, 8, 10, 19, 4},
        {484, 10 | (4 << 8), stCurrency, 480, 8, 10, 10, 4},
        {484, 20 | (4 << 8), stCurrency, 480, 8, 10, 20, 4},
        {484, 19 | (2 << 8), stFloat, 480, 8, 10, 19, 2},
        {484, 18 | (4 << 8), stFloat, 480, 8, 10, 18, 4},
        {496, 4, stInteger, 496, 4, 10, 0, 0},
        {500, 2, stInteger, 496, 4, 10, 0, 0},
        {604, 1, stInteger, 496, 4, 10, 0, 0},
        {616, 2, stInteger, 496, 4, 10, 0, 0},
        {612, 4, stInteger, 612, 4, 10, 0, 0},
        {608, 8, stInt64, 608, 8, 10, 0, 0},
        {620, 8, stInt64, 620, 8, 10, 0, 0},
        {624, 1, stBoolean, 624, 1, 5, 0, 0},
        {524, 10, stBinary, 524, 12, 10, 0, 0},
        {524, 32767, stBinary, 524, 32767, 32767, 0, 0},
        {528, 32767, stBlob, 524, LS, 0, 0, 0},
        {640, 4, stUnknown, 0, 0, 0, 0, 0},
    };
    for (const MapCase& C : Cases) {
        // The lowest bit of the described type says whether the column may be null, so each even
        // type is tried as it is and with 1 added: 496 and 497.
        for (int Nullable = 0; Nullable < 2; ++Nullable) {
            // Each mapping adds to the list, so it is emptied to keep the cases apart.
            Defs.Clear();
            TSolenFieldDef* D = Map(static_cast<int16_t>(C.Described | Nullable), C.Len, LS);
            ASSERT_NE(D, nullptr);
            SCOPED_TRACE(testing::Message()
                         << C.Described << "/" << C.Len << " nullable " << Nullable);
            EXPECT_EQ(D->FieldType(), C.Type);
            EXPECT_EQ(D->ExtType(), C.Bound);
            EXPECT_EQ(D->Size(), C.Size);
            EXPECT_EQ(D->Length(), C.Length);
            EXPECT_EQ(D->Precision(), C.Precision);
            EXPECT_EQ(D->Decimals(), C.Decimals);
            EXPECT_EQ(D->Nulls(), Nullable == 1);
            EXPECT_EQ(D->KeyIndicator(), kiRegularField);
            // The entry is rewritten for binding.
            EXPECT_EQ(Var.sqltype, C.Bound | Nullable);
            EXPECT_EQ(Var.sqllen, C.Size);
        }
    }
}

TEST_F(AsaSQLFieldsTypeMapTest, NamesAreCutAtThirtyCharacters) {
    // Thirty characters are the most the descriptor's name field holds, so this name must pass
    // whole, while the 34 characters below lose their tail.
    const std::string Thirty(30, 'n');
    EXPECT_EQ(Map(496, 4, 4, Thirty.c_str())->Name(), Thirty);
    Defs.Clear();
    const std::string Longer = Thirty + "tail";
    EXPECT_EQ(Map(496, 4, 4, Longer.c_str())->Name(), Thirty);
}

}  // namespace
