// Filling the client library's date-time record from the platform's
// date-time value (reading one is inline in the header).
#include "sqlany/AsaTimeStamp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/vcl/SysUtils.h"

namespace slx {

namespace {

constexpr int64_t MSecsPerDay = vcl::MSecsPerDay;

}  // namespace

void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec) {
    std::memset(&Rec, 0, sizeof(Rec));
    // Values outside the years 1 to 9999 have no record form; leave it zero.
    // 0001-01-01 is day -693593, its times count down to -693593.999...
    if (!std::isfinite(Value) || Value <= -693594.0 || Value >= 2958466.0)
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
    // Counted from the decoded date rather than decoding it again: every
    // bound date-time value comes through here.
    const int YearDay = Year == 0 || Month < 1 || Month > 12
                            ? 0
                            : Day + vcl::kDaysBeforeMonth[vcl::IsLeapYear(Year) ? 1 : 0][Month - 1];
    Rec.DayOfYear = static_cast<uint16_t>(YearDay - 1);
}

}  // namespace slx
