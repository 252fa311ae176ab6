// Conversion between the client library's packed date-time record and the
// platform's date-time value (days since 1899-12-30, fraction = time of day).
#pragma once

#include <cstdint>

#include "sqlany/dblib.h"

namespace slx {

using asa::Tsqldatetime;

namespace asa_detail {

// Longest length of each month (February's leap day is judged apart) and the
// days before each month in a common year.
inline constexpr uint8_t kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
inline constexpr uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Days from 0001-01-01 (day 1) to 1899-12-30, the platform's day 0.
inline constexpr uint32_t kDayZero = 693594;

// A year divisible by 100 is divisible by 400 exactly when it is by 16.
constexpr bool IsLeap(uint32_t Year) {
    return (Year & 3) == 0 && (Year % 100 != 0 || (Year & 15) == 0);
}

}  // namespace asa_detail

// Reads a record. Date and time are judged separately: an invalid date keeps
// only the time, an invalid time keeps only the date (midnight). Inline, with
// unsigned arithmetic and the leap rule only where it matters: every fetched
// date passes here.
inline double GetAsaTimeStamp(const Tsqldatetime& Rec) {
    using namespace asa_detail;
    double DatePart = 0;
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
            const uint32_t P = Year - 1;
            const uint32_t C = P / 100;
            const uint32_t Days = P * 365 + P / 4 - C + C / 4 + kDaysBefore[Month] + LeapDay + Day;
            DatePart = static_cast<double>(static_cast<int32_t>(Days - kDayZero));
        }
    }
    // Midnight, the time of every plain date, adds nothing.
    if ((Rec.Hour | Rec.Minute | Rec.Second | Rec.Microsecond) == 0)
        return DatePart;
    double TimePart = 0;
    // A negative microsecond is no valid time either.
    const uint32_t Micro = static_cast<uint32_t>(Rec.Microsecond);
    if (Rec.Hour < 24 && Rec.Minute < 60 && Rec.Second < 60 && Micro < 1000000) {
        const uint32_t MSecs =
            ((uint32_t(Rec.Hour) * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Micro / 1000;
        TimePart = static_cast<double>(MSecs) / 86400000.0;
    }
    return DatePart >= 0 ? DatePart + TimePart : DatePart - TimePart;
}

// Fills Rec from Value. With WithDate false a value that lies on 1899-12-30
// (a pure time) leaves the date fields zero.
void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec);

}  // namespace slx
