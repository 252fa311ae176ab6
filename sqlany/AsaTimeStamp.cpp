// Conversion between the client library's date-time record and the
// platform's date-time value; the calendar is the platform's.
#include "sqlany/AsaTimeStamp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/vcl/SysUtils.h"

namespace slx {

namespace {

constexpr int64_t MSecsPerDay = vcl::MSecsPerDay;

// Longest length of each month (February's leap day is judged apart) and the
// days before each month in a common year.
constexpr uint8_t kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A year divisible by 100 is divisible by 400 exactly when it is by 16.
constexpr bool IsLeap(uint32_t Year) {
    return (Year & 3) == 0 && (Year % 100 != 0 || (Year & 15) == 0);
}

}  // namespace

// Every fetched date passes here, so the calendar is worked out inline with
// unsigned arithmetic and the leap rule only where it matters.
double GetAsaTimeStamp(const Tsqldatetime& Rec) {
    double DatePart = 0;
    double TimePart = 0;
    const uint32_t Year = Rec.Year;
    const uint32_t Month = Rec.Month;
    const uint32_t Day = Rec.Day;
    if (Year - 1 < 9999 && Month < 12 && Day - 1 < kMonthLength[Month]) {
        bool Valid = true;
        uint32_t LeapDay = 0;
        if (Month == 1 && Day == 29)
            Valid = IsLeap(Year);
        else if (Month >= 2)
            LeapDay = IsLeap(Year) ? 1 : 0;
        if (Valid) {
            // Days from 0001-01-01 (day 1) less those up to 1899-12-30.
            const uint32_t P = Year - 1;
            const uint32_t C = P / 100;
            const uint32_t Days = P * 365 + P / 4 - C + C / 4 + kDaysBefore[Month] + LeapDay + Day;
            DatePart = static_cast<double>(static_cast<int32_t>(Days - vcl::DateDelta));
        }
    }
    const uint32_t Micro = static_cast<uint32_t>(Rec.Microsecond);
    // A negative microsecond is no valid time either.
    if (Rec.Hour < 24 && Rec.Minute < 60 && Rec.Second < 60 && Micro < 1000000) {
        const uint32_t ms =
            ((uint32_t(Rec.Hour) * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Micro / 1000;
        if (ms)  // dates alone are common in scans; spare them the divide
            TimePart = static_cast<double>(ms) / MSecsPerDay;
    }
    return DatePart >= 0 ? DatePart + TimePart : DatePart - TimePart;
}

void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec) {
    std::memset(&Rec, 0, sizeof(Rec));
    // Values outside the years 1 to 9999 have no record form; leave it zero.
    if (!std::isfinite(Value) || Value < -693593.0 || Value >= 2958466.0)
        return;
    int64_t Total = std::llround(Value * MSecsPerDay);
    // Whole days from 1899-12-30 and milliseconds of the day.
    int64_t Days = Total / MSecsPerDay;
    int64_t Time = (Total < 0 ? -Total : Total) % MSecsPerDay;
    Rec.Hour = static_cast<uint8_t>(Time / 3600000);
    Rec.Minute = static_cast<uint8_t>(Time / 60000 % 60);
    Rec.Second = static_cast<uint8_t>(Time / 1000 % 60);
    Rec.Microsecond = static_cast<int32_t>(Time % 1000) * 1000;
    if (!WithDate && Days == 0)
        return;
    const vcl::TDateTime Date(static_cast<double>(Days));
    uint16_t Year, Month, Day, DayOfWeek;
    vcl::DecodeDateFully(Date, Year, Month, Day, DayOfWeek);
    Rec.Year = Year;
    Rec.Month = static_cast<uint8_t>(Month - 1);
    Rec.Day = static_cast<uint8_t>(Day);
    // The record counts Sunday as 0 and 1 January as day 0.
    Rec.DayOfWeek = static_cast<uint8_t>(DayOfWeek - 1);
    Rec.DayOfYear = static_cast<uint16_t>(vcl::DayOfYear(Date) - 1);
}

}  // namespace slx
