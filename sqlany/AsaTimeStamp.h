// Conversion between the client library's packed date-time record and the
// platform's date-time value (days since 1899-12-30, fraction = time of day).
#pragma once

#include "sqlany/dblib.h"

namespace slx {

using asa::Tsqldatetime;

// Reads a record. Date and time are judged separately: an invalid date keeps
// only the time, an invalid time keeps only the date (midnight).
double GetAsaTimeStamp(const Tsqldatetime& Rec);

// Fills Rec from Value. With WithDate false a value that lies on 1899-12-30
// (a pure time) leaves the date fields zero.
void PutAsaTimeStamp(bool WithDate, double Value, Tsqldatetime& Rec);

}  // namespace slx
