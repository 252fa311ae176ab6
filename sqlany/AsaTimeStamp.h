/// @file
/// Conversion between the client library's packed date-time record and the
/// platform's date-time value (days since 1899-12-30, fraction = time of day).
#pragma once

#include <cstdint>

#include "platform/vcl/SysUtils.h"
#include "sqlany/dblib.h"

namespace slx {

using asa::Tsqldatetime;

/// Reads a record. Date and time are judged separately: an invalid date keeps
/// only the time, an invalid time keeps only the date (midnight). Inline, on
/// the platform's inline calendar: every fetched date passes here.
inline double GetAsaTimeStamp(const Tsqldatetime& Rec) {
    double DatePart = 0;
    vcl::TDateTime Date;
    if (Rec.Month < 12 && vcl::TryEncodeDate(Rec.Year, Rec.Month + 1, Rec.Day, Date))
        DatePart = Date.Val;
    // Midnight, the time of every plain date, adds nothing.
    if ((Rec.Hour | Rec.Minute | Rec.Second | Rec.Microsecond) == 0)
        return DatePart;
    double TimePart = 0;
    // A negative microsecond is no valid time either.
    const uint32_t Micro = static_cast<uint32_t>(Rec.Microsecond);
    if (Rec.Hour < 24 && Rec.Minute < 60 && Rec.Second < 60 && Micro < 1000000) {
        const uint32_t MSecs =
            ((uint32_t(Rec.Hour) * 60 + Rec.Minute) * 60 + Rec.Second) * 1000 + Micro / 1000;
        TimePart = static_cast<double>(MSecs) / vcl::MSecsPerDay;
    }
    return DatePart >= 0 ? DatePart + TimePart : DatePart - TimePart;
}

/// Fills Rec from Value. With WithDate false a value that lies on 1899-12-30
/// (a pure time) leaves the date fields zero. A value outside the years 1 to
/// 9999 leaves the whole record zero.
void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec);

}  // namespace slx
