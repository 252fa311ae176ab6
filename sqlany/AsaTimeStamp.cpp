#include "sqlany/AsaTimeStamp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace slx {

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Day number of 1899-12-30 when 0001-01-01 is day 1.
constexpr int64_t DateDelta = 693594;

bool IsLeapYear(int Year) {
    return (Year % 4 == 0) && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month /* 1..12 */) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

int DaysBeforeMonth(int Year, int Month /* 1..12 */) {
    static const int Before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return Before[Month - 1] + (Month > 2 && IsLeapYear(Year) ? 1 : 0);
}

// Day number of a Gregorian date, 0001-01-01 being day 1.
int64_t DayNumber(int Year, int Month, int Day) {
    int64_t y = Year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + DaysBeforeMonth(Year, Month) + Day;
}

// Inverse of DayNumber for day numbers from 1 on.
void SplitDayNumber(int64_t N, int& Year, int& Month, int& Day) {
    int64_t d = N - 1;  // days since 0001-01-01
    int64_t y400 = d / 146097;
    d %= 146097;
    int64_t y100 = d / 36524;
    if (y100 == 4) y100 = 3;
    d -= y100 * 36524;
    int64_t y4 = d / 1461;
    d %= 1461;
    int64_t y1 = d / 365;
    if (y1 == 4) y1 = 3;
    d -= y1 * 365;
    Year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    Month = 1;
    while (d >= DaysInMonth(Year, Month)) {
        d -= DaysInMonth(Year, Month);
        ++Month;
    }
    Day = static_cast<int>(d) + 1;
}

}  // namespace

double GetAsaTimeStamp(const Tsqldatetime& Rec) {
    double DatePart = 0;
    double TimePart = 0;
    int Year = Rec.Year;
    int Month = Rec.Month;
    int Day = Rec.Day;
    if (Year >= 1 && Year <= 9999 && Month < 12 && Day >= 1 && Day <= DaysInMonth(Year, Month + 1))
        DatePart = static_cast<double>(DayNumber(Year, Month + 1, Day) - DateDelta);
    int32_t Micro = Rec.Microsecond;
    // A negative microsecond is no valid time either.
    if (Rec.Hour < 24 && Rec.Minute < 60 && Rec.Second < 60 && Micro >= 0 && Micro < 1000000) {
        int64_t ms = ((int64_t(Rec.Hour) * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Micro / 1000;
        if (ms)  // dates alone are common in scans; spare them the divide
            TimePart = static_cast<double>(ms) / MSecsPerDay;
    }
    return DatePart >= 0 ? DatePart + TimePart : DatePart - TimePart;
}

void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec) {
    std::memset(&Rec, 0, sizeof(Rec));
    // Values outside the years 1 to 9999 have no record form; leave it zero.
    if (!std::isfinite(Value) || Value < -693593.0 || Value >= 2958466.0) return;
    int64_t Total = std::llround(Value * MSecsPerDay);
    int64_t Date = DateDelta + Total / MSecsPerDay;
    int64_t Time = (Total < 0 ? -Total : Total) % MSecsPerDay;
    Rec.Hour = static_cast<uint8_t>(Time / 3600000);
    Rec.Minute = static_cast<uint8_t>(Time / 60000 % 60);
    Rec.Second = static_cast<uint8_t>(Time / 1000 % 60);
    Rec.Microsecond = static_cast<int32_t>(Time % 1000) * 1000;
    if (!WithDate && Date == DateDelta) return;
    int Year, Month, Day;
    SplitDayNumber(Date, Year, Month, Day);
    Rec.Year = static_cast<uint16_t>(Year);
    Rec.Month = static_cast<uint8_t>(Month - 1);
    Rec.Day = static_cast<uint8_t>(Day);
    // Day 1 (0001-01-01) was a Monday; Sunday counts as 0.
    Rec.DayOfWeek = static_cast<uint8_t>(Date % 7);
    Rec.DayOfYear = static_cast<uint16_t>(DaysBeforeMonth(Year, Month) + Day - 1);
}

}  // namespace slx
