// The client's packed date-time record and the platform's date-time value.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/vcl/SysUtils.h"
#include "sqlany/AsaTimeStamp.h"

namespace {

using slx::GetAsaTimeStamp;
using slx::PutAsaTimeStamp;
using slx::Tsqldatetime;

// Builds a record with the month counted from 0, so May is 4. The clearing also zeroes the day of
// the week and day of the year, which the parameters do not cover. Values pass through unchecked,
// so invalid dates can be made on purpose.
Tsqldatetime Rec(int Year, int Month0, int Day, int Hour = 0, int Minute = 0, int Second = 0,
                 int32_t Micro = 0) {
    Tsqldatetime R;
    std::memset(&R, 0, sizeof R);
    R.Year = static_cast<uint16_t>(Year);
    R.Month = static_cast<uint8_t>(Month0);
    R.Day = static_cast<uint8_t>(Day);
    R.Hour = static_cast<uint8_t>(Hour);
    R.Minute = static_cast<uint8_t>(Minute);
    R.Second = static_cast<uint8_t>(Second);
    R.Microsecond = Micro;
    return R;
}

double Date(int Y, int M, int D) {
    return vcl::EncodeDate(Y, M, D);
}
double Time(int H, int M, int S, int Ms) {
    return vcl::EncodeTime(H, M, S, Ms);
}

// One record and the value it must read as: whole days from 1899-12-30 plus the time as a fraction
// of a day, so 06:00 is 0.25.
struct ReadCase {
    const char* What;
    Tsqldatetime Record;
    double Expected;
};

// An invalid half counts as zero and the other half survives: 1900-02-29 06:00 has no valid date
// and reads as 0.25, while hour 24 on 2020-01-01 leaves just the date. Before the epoch the time
// is subtracted, so 1899-12-29 06:00 is -1 - 0.25 = -1.25.
TEST(AsaTimeStampReadTest, DateAndTimeAreJudgedSeparately) {
    const ReadCase Cases[] = {
        {"all zero", Rec(0, 0, 0), 0.0},
        {"leap day 2000", Rec(2000, 1, 29, 6), Date(2000, 2, 29) + 0.25},
        {"leap day 2004", Rec(2004, 1, 29), Date(2004, 2, 29)},
        {"no leap day 1900", Rec(1900, 1, 29, 6), 0.25},
        {"no leap day 2001", Rec(2001, 1, 29, 12), 0.5},
        {"micro 999999 is 999 ms", Rec(2020, 4, 17, 10, 20, 30, 999999),
         Date(2020, 5, 17) + Time(10, 20, 30, 999)},
        {"micro 1000000 drops the time", Rec(2020, 4, 17, 10, 20, 30, 1000000), Date(2020, 5, 17)},
        {"negative micro drops the time", Rec(2020, 4, 17, 10, 0, 0, -1), Date(2020, 5, 17)},
        {"year 10000 drops the date", Rec(10000, 0, 1, 18), 0.75},
        {"year 0 drops the date", Rec(0, 0, 1, 18), 0.75},
        {"month 12 drops the date", Rec(2020, 12, 1, 6), 0.25},
        {"day 0 drops the date", Rec(2020, 0, 0, 6), 0.25},
        {"hour 24 drops the time", Rec(2020, 0, 1, 24), Date(2020, 1, 1)},
        {"before 1899-12-30 subtracts the time", Rec(1899, 11, 29, 6), -1.25},
        {"first valid day", Rec(1, 0, 1), Date(1, 1, 1)},
        {"last valid day", Rec(9999, 11, 31, 23, 59, 59, 999000),
         Date(9999, 12, 31) + Time(23, 59, 59, 999)},
    };
    // The tolerance of 1e-9 days is about 0.09 ms, so a result that is off by one millisecond
    // still fails.
    for (const ReadCase& C : Cases)
        EXPECT_NEAR(GetAsaTimeStamp(C.Record), C.Expected, 1e-9) << C.What;
}

TEST(AsaTimeStampReadTest, EveryRecordDateAgreesWithThePlatformCalendar) {
    // Years, months and days a little beyond every edge, valid or not.
    int Wrong = 0;
    // Over four million dates are tried, so mismatches are counted and just the first is named,
    // instead of printing a failure for each.
    std::string First;
    for (int Year = 0; Year <= 10001; ++Year)
        for (int Month0 = 0; Month0 <= 12; ++Month0)
            for (int Day = 0; Day <= 32; ++Day) {
                vcl::TDateTime Want;
                // The platform counts months from 1, hence the added one. Month0 = 12 becomes
                // month 13, which it refuses, so the expected value is 0.0.
                const double Expected =
                    vcl::TryEncodeDate(Year, Month0 + 1, Day, Want) ? Want.Val : 0.0;
                // The increment runs only after a mismatch, and its old value is 0 only once, so
                // First keeps the earliest bad date.
                if (GetAsaTimeStamp(Rec(Year, Month0, Day)) != Expected && Wrong++ == 0)
                    First = std::to_string(Year) + "-" + std::to_string(Month0 + 1) + "-" +
                            std::to_string(Day);
            }
    EXPECT_EQ(Wrong, 0) << "first: " << First;
}

TEST(AsaTimeStampReadTest, IgnoresDayOfWeekAndDayOfYear) {
    Tsqldatetime R = Rec(2004, 2, 1);
    // Both values contradict 2004-03-01, a Monday with day index 60, and the result must still be
    // that date.
    R.DayOfWeek = 5;
    R.DayOfYear = 300;
    EXPECT_DOUBLE_EQ(GetAsaTimeStamp(R), Date(2004, 3, 1));
}

TEST(AsaTimeStampWriteTest, FillsEveryField) {
    Tsqldatetime R;
    // The fill pattern makes any field that the write leaves untouched show up as a wrong value.
    std::memset(&R, 0xAB, sizeof R);
    PutAsaTimeStamp(true, Date(2004, 3, 1) + Time(13, 14, 15, 678), R);
    EXPECT_EQ(R.Year, 2004);
    EXPECT_EQ(R.Month, 2);
    EXPECT_EQ(R.Day, 1);
    EXPECT_EQ(R.DayOfWeek, 1);  // a Monday
    // Counted from 0 in a leap year: 31 days of January and 29 of February come before the first
    // of March.
    EXPECT_EQ(R.DayOfYear, 60);
    EXPECT_EQ(R.Hour, 13);
    EXPECT_EQ(R.Minute, 14);
    EXPECT_EQ(R.Second, 15);
    EXPECT_EQ(int32_t{R.Microsecond}, 678000);
}

TEST(AsaTimeStampWriteTest, DayOfTheYearCountsFromTheFirstOfJanuary) {
    // Common, leap and century years, and the ends of the range.
    for (int Year : {1, 1900, 2000, 2023, 2024, 9999}) {
        const int Days = vcl::IsLeapYear(Year) ? 366 : 365;
        // N is the number of days after the first of January, which is what the record stores. The
        // platform's DayOfYear starts at 1, so one is taken off before comparing.
        for (int N = 0; N < Days; ++N) {
            const double Value = Date(Year, 1, 1) + N;
            Tsqldatetime R;
            PutAsaTimeStamp(true, Value, R);
            ASSERT_EQ(R.DayOfYear, N) << Year << " day " << N;
            ASSERT_EQ(R.DayOfYear, vcl::DayOfYear(vcl::TDateTime(Value)) - 1) << Year;
        }
    }
}

TEST(AsaTimeStampWriteTest, PureTimeLeavesTheDateZero) {
    Tsqldatetime R;
    std::memset(&R, 0xAB, sizeof R);
    // With the flag false and no whole days in the value, the date fields are written as zeros
    // instead of as 1899-12-30, the date of day 0.
    PutAsaTimeStamp(false, 0.5, R);
    EXPECT_EQ(R.Year, 0);
    EXPECT_EQ(R.Month, 0);
    EXPECT_EQ(R.Day, 0);
    EXPECT_EQ(R.DayOfWeek, 0);
    EXPECT_EQ(R.DayOfYear, 0);
    EXPECT_EQ(R.Hour, 12);
    EXPECT_EQ(R.Minute, 0);
    EXPECT_EQ(int32_t{R.Microsecond}, 0);
}

TEST(AsaTimeStampWriteTest, TimeOfAFullTimestampKeepsItsDate) {
    Tsqldatetime R;
    // The flag is false here too, but the whole part is not zero, so the date is written. July is
    // stored as 6.
    PutAsaTimeStamp(false, Date(2021, 7, 4) + 0.25, R);
    EXPECT_EQ(R.Year, 2021);
    EXPECT_EQ(R.Month, 6);
    EXPECT_EQ(R.Day, 4);
    EXPECT_EQ(R.Hour, 6);
}

TEST(AsaTimeStampWriteTest, ValuesOutsideTheCalendarLeaveZeros) {
    // The calendar runs from day -693593 (0001-01-01) to day 2958465 (9999-12-31), so the last two
    // values lie just outside it, while the first two are far beyond any integer day number. Date
    // and time must both come out as zero.
    for (double V : {1e300, -1e300, 3e6, -7e5}) {
        Tsqldatetime R;
        std::memset(&R, 0xAB, sizeof R);
        PutAsaTimeStamp(true, V, R);
        EXPECT_EQ(R.Year, 0) << V;
        EXPECT_EQ(R.Hour, 0) << V;
    }
}

TEST(AsaTimeStampRoundTripTest, WriteThenReadGivesTheValue) {
    const double Values[] = {
        -1.25,  // 1899-12-29 06:00: before the epoch the time counts away from it
        -600000.5,
        Date(1, 1, 1),
        Date(1600, 2, 29) + Time(23, 59, 59, 999),
        Date(1899, 12, 30),
        Date(1970, 1, 1) + Time(0, 0, 0, 1),
        Date(2000, 2, 29) + Time(12, 30, 0, 0),
        Date(9999, 12, 31) + Time(23, 59, 59, 0),
    };
    for (double V : Values) {
        Tsqldatetime R;
        PutAsaTimeStamp(true, V, R);
        // 1e-8 days is a little less than one millisecond (about 1.16e-8), so the case of 1 ms
        // after midnight would fail if its time were lost.
        EXPECT_NEAR(GetAsaTimeStamp(R), V, 1e-8) << V;
    }
    Tsqldatetime R;
    // The whole part is cut towards zero: -1 is 1899-12-29 and the remaining 0.25 is 06:00.
    // Rounding down would give 18:00 on the 28th instead.
    PutAsaTimeStamp(true, -1.25, R);
    EXPECT_EQ(R.Year, 1899);
    EXPECT_EQ(R.Month, 11);
    EXPECT_EQ(R.Day, 29);
    EXPECT_EQ(R.Hour, 6);
}

TEST(AsaTimeStampRoundTripTest, DayOfWeekAndDayOfYearOverAYear) {
    // Sunday 2023-01-01 through the whole year.
    for (int d = 0; d < 365; ++d) {
        Tsqldatetime R;
        const double V = Date(2023, 1, 1) + d;
        PutAsaTimeStamp(true, V, R);
        EXPECT_EQ(R.DayOfYear, d);
        // The year starts on a Sunday, stored as 0, so the remainder is the weekday. The platform
        // numbers Sunday as 1, hence the added one in the next check.
        EXPECT_EQ(R.DayOfWeek, d % 7);
        EXPECT_EQ(R.DayOfWeek + 1, vcl::DayOfWeek(V));
    }
}

}  // namespace
