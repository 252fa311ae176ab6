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

}  // namespace

double GetAsaTimeStamp(const Tsqldatetime& Rec) {
    double DatePart = 0;
    double TimePart = 0;
    vcl::TDateTime Date;
    if (Rec.Month < 12 && vcl::TryEncodeDate(Rec.Year, Rec.Month + 1, Rec.Day, Date))
        DatePart = Date.Val;
    int32_t Micro = Rec.Microsecond;
    // A negative microsecond is no valid time either.
    if (Rec.Hour < 24 && Rec.Minute < 60 && Rec.Second < 60 && Micro >= 0 && Micro < 1000000) {
        int64_t ms =
            ((int64_t(Rec.Hour) * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Micro / 1000;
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
