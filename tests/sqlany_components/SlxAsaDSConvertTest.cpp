// The converters between a statement row slot and a field buffer: bytes
// written on each side, terminators, and date-times that cannot be stored.
#include <cstring>
#include <gtest/gtest.h>

#include "sqlany/AsaTimeStamp.h"
#include "sqlany_components/SlxAsaDS.h"

namespace {

using namespace slx;

// Def points at the definition that Defs creates, so Defs has to be declared first: members are
// initialized in declaration order. The name "col" given here is the one the refused date-time
// test looks for in the error text.
struct TDef {
    TSolenFieldDefs Defs;
    TSolenFieldDef* Def;
    TDef(TSolenFieldTypes Type, int32_t Size) : Def(Defs.AddFieldDef("col")) {
        Def->SetFieldType(Type);
        Def->SetSize(Size);
    }
};

TEST(SlxAsaDSConvertTest, DateAndTimeFillFourBytes) {
    Tsqldatetime Rec{};
    const vcl::TDateTime When =
        vcl::ComposeDateTime(vcl::EncodeDate(2020, 6, 5), vcl::EncodeTime(13, 45, 30, 250));
    PutAsaTimeStamp(true, When, Rec);
    for (TSolenFieldTypes T : {stDate, stTime}) {
        TDef D(T, 14);
        // Twice the four bytes a date or time field needs, though the definition says size 14. The
        // 0xAB fill shows whether the converter went by that size and wrote past byte 3.
        uint8_t Field[8];
        std::memset(Field, 0xAB, sizeof Field);
        ConvertRecBufToField(D.Def, reinterpret_cast<const uint8_t*>(&Rec), Field);
        int32_t V;
        std::memcpy(&V, Field, 4);
        const vcl::TTimeStamp TS = vcl::DateTimeToTimeStamp(When);
        EXPECT_EQ(V, T == stDate ? TS.Date : TS.Time);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(Field[i], 0xAB) << "byte " << i << " of a 4-byte field buffer";
    }
}

// The day number of a date field, plain dates and dates with a time alike,
// on both sides of 1899-12-30, at the calendar's ends and off it.
TEST(SlxAsaDSConvertTest, DateFieldDayNumberMatchesTheTimeStamp) {
    struct TCase {
        int16_t Year;
        uint8_t Month, Day, Hour, Minute, Second;
        int32_t Micro;
    };
    // Months count from 0 here, so {2020, 5, 5} is 5 June 2020 and the failure text adds 1. The
    // entries off the calendar are 29 February 2021, a thirteenth month, the all-zero date with
    // and without a time, and hour 24. The one with 999600 microseconds would pass into the next
    // day if it were rounded to milliseconds.
    const TCase Cases[] = {
        {2020, 5, 5, 0, 0, 0, 0},
        {2020, 5, 5, 13, 45, 30, 250000},
        {1899, 11, 30, 0, 0, 0, 0},
        {1899, 11, 29, 0, 0, 0, 0},
        {1899, 11, 29, 18, 0, 0, 0},
        {1850, 0, 1, 23, 59, 59, 999999},
        {1, 0, 1, 0, 0, 0, 0},
        {9999, 11, 31, 0, 0, 0, 0},
        {9999, 11, 31, 23, 59, 59, 999600},
        {2155, 11, 31, 0, 0, 0, 0},
        {2156, 0, 1, 0, 0, 0, 0},
        {2021, 1, 29, 0, 0, 0, 0},
        {2021, 12, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 12, 0, 0, 0},
        {2020, 5, 5, 24, 0, 0, 0},
    };
    TDef D(stDate, 14);
    for (const TCase& C : Cases) {
        Tsqldatetime Rec{};
        Rec.Year = C.Year;
        Rec.Month = C.Month;
        Rec.Day = C.Day;
        Rec.Hour = C.Hour;
        Rec.Minute = C.Minute;
        Rec.Second = C.Second;
        Rec.Microsecond = C.Micro;
        int32_t V = 0;
        ConvertRecBufToField(D.Def, reinterpret_cast<const uint8_t*>(&Rec), &V);
        // The expected day comes from GetAsaTimeStamp on the same record, so this pins the
        // agreement of the two conversions, for impossible dates too, and not a day number written
        // out by hand.
        EXPECT_EQ(V, vcl::DateTimeToTimeStamp(GetAsaTimeStamp(Rec)).Date)
            << C.Year << "-" << int(C.Month) + 1 << "-" << int(C.Day) << " " << int(C.Hour);
    }
}

// Number fields copy exactly their own width, extremes included.
TEST(SlxAsaDSConvertTest, NumberFieldsCopyTheirWidth) {
    struct TCase {
        TSolenFieldTypes Type;
        int32_t Size;
    };
    const TCase Cases[] = {{stInteger, 2}, {stInteger, 4}, {stInt64, 8},
                           {stFloat, 8},   {stFloat, 4},   {stCurrency, 8}};
    for (const TCase& C : Cases) {
        TDef D(C.Type, C.Size);
        uint8_t Slot[16];
        // The slot holds 0xF0 to 0xFF, all different and none equal to the 0xAB fill, so a
        // shifted, short or long copy shows. For size 2 the field must read F0 F1 and then
        // fourteen times AB.
        for (int i = 0; i < 16; ++i)
            Slot[i] = uint8_t(0xF0 + i);
        uint8_t Field[16];
        std::memset(Field, 0xAB, sizeof Field);
        ConvertRecBufToField(D.Def, Slot, Field);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Field[i], i < C.Size ? Slot[i] : 0xAB)
                << "type " << int(C.Type) << " size " << C.Size << " byte " << i;
    }
}

TEST(SlxAsaDSConvertTest, TimeWritesNoDateAndDateNoTime) {
    TDef T(stTime, 14);
    // A time field holds milliseconds since midnight: 13:45:30.250 is 49530 * 1000 + 250 =
    // 49530250. The last 250 must come out as 250000 microseconds.
    const int32_t MSecs = ((13 * 60 + 45) * 60 + 30) * 1000 + 250;
    Tsqldatetime Rec{};
    ConvertFieldToRecBuf(T.Def, reinterpret_cast<uint8_t*>(&Rec), &MSecs);
    // The unary plus makes a temporary: EXPECT_EQ takes its arguments by reference, which cannot
    // bind to a packed multi-byte member.
    EXPECT_EQ(+Rec.Year, 0);
    EXPECT_EQ(Rec.Month, 0);
    EXPECT_EQ(Rec.Day, 0);
    EXPECT_EQ(Rec.DayOfWeek, 0);
    EXPECT_EQ(+Rec.DayOfYear, 0);
    EXPECT_EQ(Rec.Hour, 13);
    EXPECT_EQ(Rec.Minute, 45);
    EXPECT_EQ(Rec.Second, 30);
    const int32_t Micro = Rec.Microsecond;  // a packed field: read it by value
    EXPECT_EQ(Micro, 250000);
    TDef D(stDate, 14);
    const int32_t Day = vcl::DateTimeToTimeStamp(vcl::EncodeDate(2020, 6, 5)).Date;
    Tsqldatetime DRec{};
    ConvertFieldToRecBuf(D.Def, reinterpret_cast<uint8_t*>(&DRec), &Day);
    EXPECT_EQ(+DRec.Year, 2020);
    EXPECT_EQ(DRec.Day, 5);
    const int32_t DMicro = DRec.Microsecond;
    EXPECT_EQ(DRec.Hour + DRec.Minute + DRec.Second + DMicro, 0);
}

TEST(SlxAsaDSConvertTest, StringSlotAlwaysEndsInATerminator) {
    // Size 11 counts the terminator. Of the eleven 'a' in the field ten are kept, and the last
    // slot byte becomes 0.
    TDef D(stString, 11);
    uint8_t Slot[11];
    // Filled with a non-zero byte, so that the final 0 can only come from the converter.
    std::memset(Slot, 'z', sizeof Slot);
    char Field[11];
    std::memset(Field, 'a', sizeof Field);  // no terminator within the size
    ConvertFieldToRecBuf(D.Def, Slot, Field);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Slot), 10), std::string(10, 'a'));
    EXPECT_EQ(Slot[10], 0);
    char Out[11];
    ConvertRecBufToField(D.Def, Slot, Out);
    EXPECT_EQ(std::string(Out), std::string(10, 'a'));
}

TEST(SlxAsaDSConvertTest, BooleanAndBinary) {
    TDef B(stBoolean, 1);
    const uint8_t Seven = 7;
    int16_t Flag = 0;
    ConvertRecBufToField(B.Def, &Seven, &Flag);
    EXPECT_EQ(Flag, 1);
    // The low byte is zero: plain narrowing to one byte would turn this true value into false.
    const int16_t Wide = 0x0100;
    uint8_t Byte = 0;
    ConvertFieldToRecBuf(B.Def, &Byte, &Wide);
    EXPECT_EQ(Byte, 1);
    // Size 6 is a two-byte length word followed by four data bytes.
    TDef Bin(stBinary, 6);
    const uint8_t Data[4] = {0, 1, 2, 3};
    uint8_t Slot[6] = {};
    ConvertFieldToRecBuf(Bin.Def, Slot, Data);
    uint16_t Len;
    std::memcpy(&Len, Slot, 2);
    EXPECT_EQ(Len, 4);
    EXPECT_EQ(std::memcmp(Slot + 2, Data, 4), 0);
    // All four bytes must still come back although the length now says 1, so the count follows
    // from the definition's size.
    Slot[0] = 1;  // the length word is not read back
    uint8_t Back[4] = {};
    ConvertRecBufToField(Bin.Def, Slot, Back);
    EXPECT_EQ(std::memcmp(Back, Data, 4), 0);
}

TEST(SlxAsaDSConvertTest, DateTimeThatFormsNoTimeStampIsRefused) {
    TDef D(stDateTime, 14);
    for (double MSecs : {0.0, -5.0, 1e300}) {
        Tsqldatetime Rec{};
        // A marker year: a converter that cleared or partly filled the slot before refusing the
        // value would change it.
        Rec.Year = 1999;
        try {
            ConvertFieldToRecBuf(D.Def, reinterpret_cast<uint8_t*>(&Rec), &MSecs);
            ADD_FAILURE() << MSecs;
        } catch (const vcl::EConvertError& E) {
            EXPECT_NE(E.Message().find("'col'"), std::string::npos);
        }
        EXPECT_EQ(+Rec.Year, 1999);  // the slot is left as it was
    }
    // A date-time field holds its time stamp as a double count of milliseconds. This valid one
    // shows that the refusals above depend on the value and not on the definition.
    const double Good =
        vcl::TimeStampToMSecs(vcl::DateTimeToTimeStamp(vcl::EncodeDate(2001, 2, 3)));
    Tsqldatetime Rec{};
    ConvertFieldToRecBuf(D.Def, reinterpret_cast<uint8_t*>(&Rec), &Good);
    EXPECT_EQ(+Rec.Year, 2001);
}

TEST(SlxAsaDSConvertTest, LongValuesAreNotTouched) {
    for (TSolenFieldTypes T : {stMemo, stBlob, stUnknown}) {
        TDef D(T, 4);
        // Slot and field start out different, so a copy in either direction shows: the first call
        // would turn Field[0] into 9, the second alone would turn Slot[0] into 7.
        uint8_t Slot[4] = {9, 9, 9, 9}, Field[4] = {7, 7, 7, 7};
        ConvertRecBufToField(D.Def, Slot, Field);
        ConvertFieldToRecBuf(D.Def, Slot, Field);
        EXPECT_EQ(Slot[0], 9);
        EXPECT_EQ(Field[0], 7);
    }
}

}  // namespace
