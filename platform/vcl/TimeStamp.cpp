// Time stamps: date-time values as a day number and milliseconds of the day.
#include <cmath>

#include "platform/vcl/SysUtils.h"

namespace vcl {

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
    double Whole = std::trunc(DateTime.Val);
    // A plain date (every fetched date column): no time of day to round.
    if (Whole == DateTime.Val) {
        TTimeStamp R;
        R.Date = int32_t(DateDelta + int64_t(Whole));
        R.Time = 0;
        return R;
    }
    int64_t MSecs = std::llround(std::fabs(DateTime.Val - Whole) * MSecsPerDay);
    int64_t Days = DateDelta + int64_t(Whole);
    if (MSecs >= MSecsPerDay) {
        // Rounding reached the next midnight.
        MSecs -= MSecsPerDay;
        Days += DateTime.Val < 0 ? -1 : 1;
    }
    TTimeStamp R;
    R.Date = int32_t(Days);
    R.Time = int32_t(MSecs);
    return R;
}

TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
    if (TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay || TimeStamp.Date <= 0)
        throw EConvertError(
            Format("'%d.%d' is not a valid timestamp", TimeStamp.Date, TimeStamp.Time));
    double Days = double(TimeStamp.Date - DateDelta);
    double Frac = double(TimeStamp.Time) / MSecsPerDay;
    // One day before DateDelta with a quarter day of milliseconds gives -1 - 0.25 = -1.25.
    return TDateTime(Days < 0 ? Days - Frac : Days + Frac);
}

double TimeStampToMSecs(const TTimeStamp& TimeStamp) {
    return double(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs) {
    // Written as a negation so that NaN, which fails every ordered comparison, is refused too.
    if (!(MSecs >= 0) || MSecs > 3.2e17)
        throw EConvertError("Invalid argument to time stamp");
    int64_t Total = int64_t(MSecs);
    TTimeStamp R;
    R.Date = int32_t(Total / MSecsPerDay);
    R.Time = int32_t(Total % MSecsPerDay);
    return R;
}

}  // namespace vcl
