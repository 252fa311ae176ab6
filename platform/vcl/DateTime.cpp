// Date-time values: encoding and decoding days and times, the clock, and
// date-time text.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TrimView.h"

namespace vcl {

namespace {

// Converts between a date-time number, whose whole part counts days and whose fraction is the time
// of day, and calendar fields, clock fields or text. Decoding starts in Split, which yields a day
// number and milliseconds; DaysToDate then turns the day number into year, month and day. Encoding
// has Try forms that return false for bad fields and wrappers that raise EConvertError instead.
// Parsing moves a single index through the text, and ReadNum leaves it on the first character it
// did not use.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Splits a date-time into whole days since 0001-01-01 and milliseconds of the day.
void Split(double DT, int64_t& Days, int64_t& MSecs) {
    double Whole = std::trunc(DT);
    // The fraction loses its sign, so time runs forward from midnight on negative days too: -1.25
    // is day -1 at 06:00, not 18:00.
    double Frac = std::fabs(DT - Whole);
    MSecs = int64_t(std::llround(Frac * MSecsPerDay));
    Days = DateDelta + int64_t(Whole);
    if (MSecs >= MSecsPerDay) {
        // Rounding reached the next midnight.
        MSecs -= MSecsPerDay;
        Days += DT < 0 ? -1 : 1;
    }
}

void DaysToDate(int64_t Days, int& Y, int& M, int& D) {
    // Days is >= 1 for dates from 0001-01-01 on.
    int64_t T = Days - 1;
    int64_t Y400 = T / 146097;
    T %= 146097;
    int64_t Y100 = T / 36524;
    T %= 36524;
    // Four centuries of 36524 days fall one day short of 146097, so the last day of a 400-year
    // cycle divides into a fifth century. T = 146096 gives Y100 = 4 and remainder 0; these become
    // 3 and 36524, which ends as December 31 of year 400.
    if (Y100 == 4) {
        Y100 = 3;
        T += 36524;
    }
    int64_t Y4 = T / 1461;
    T %= 1461;
    int64_t Y1 = T / 365;
    T %= 365;
    // The same correction for the 366th day of a leap year: T = 1460 gives 4 and 0, which become 3
    // and 365.
    if (Y1 == 4) {
        Y1 = 3;
        T += 365;
    }
    Y = int(Y400 * 400 + Y100 * 100 + Y4 * 4 + Y1 + 1);
    const int* Tbl = kMonthDays[IsLeapYear(Y) ? 1 : 0];
    M = 1;
    // T is now the zero-based day of the year. In a leap year 59 loses 31 for January, and the 28
    // left over is February 29.
    while (T >= Tbl[M - 1]) {
        T -= Tbl[M - 1];
        ++M;
    }
    D = int(T + 1);
}

}  // namespace

// Time is set only on success. Hour 24 and second 60 are refused.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
    if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 ||
        MSec >= 1000)
        return false;
    Time = TDateTime(double(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime D;
    if (!TryEncodeDate(Year, Month, Day, D))
        throw EConvertError("Invalid argument to date encode");
    return D;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime T;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, T))
        throw EConvertError("Invalid argument to time encode");
    return T;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
    double D = std::trunc(Date.Val);
    double T = std::fabs(Time.Val - std::trunc(Time.Val));
    // The time must point away from zero for Split to read it back: day -2 with 0.25 gives -2.25,
    // whereas -1.75 would decode as day -1 at 18:00.
    return TDateTime(D < 0 ? D - T : D + T);
}

// The result tells whether the year is a leap year, not whether decoding worked. A date before
// 0001-01-01 sets all four fields to 0 and returns false.
bool DecodeDateFully(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day,
                     uint16_t& DOW) {
    int64_t Days, MSecs;
    Split(Date.Val, Days, MSecs);
    if (Days <= 0) {
        Year = Month = Day = DOW = 0;
        return false;
    }
    int Y, M, D;
    DaysToDate(Days, Y, M, D);
    Year = uint16_t(Y);
    Month = uint16_t(M);
    Day = uint16_t(D);
    // 0001-01-01 is day 1 and a Monday, so it gives 2; Sunday is 1.
    DOW = uint16_t(Days % 7 + 1);
    return IsLeapYear(Y);
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    uint16_t DOW;
    DecodeDateFully(Date, Year, Month, Day, DOW);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    int64_t Days, MS;
    Split(Time.Val, Days, MS);
    Hour = uint16_t(MS / 3600000);
    Min = uint16_t(MS / 60000 % 60);
    Sec = uint16_t(MS / 1000 % 60);
    MSec = uint16_t(MS % 1000);
}

int DayOfWeek(TDateTime Date) {
    int64_t Days, MSecs;
    Split(Date.Val, Days, MSecs);
    int64_t R = Days % 7;
    // In C++ the remainder of a negative number is not positive; day -1 gives -1, which becomes 6
    // here and keeps the result within 1 to 7.
    if (R < 0)
        R += 7;
    return int(R + 1);
}

int DayOfYear(TDateTime Date) {
    uint16_t Y, M, D;
    DecodeDate(Date, Y, M, D);
    // Year 0 is how DecodeDate reports a date before 0001-01-01.
    if (Y == 0)
        return 0;
    return int(DateToDays(Y, M, D) - DateToDays(Y, 1, 1) + 1);
}

TDateTime Now() {
    using namespace std::chrono;
    auto Tp = system_clock::now();
    std::time_t T = system_clock::to_time_t(Tp);
    std::tm Tm{};
    localtime_r(&T, &Tm);
    int Ms = int(duration_cast<milliseconds>(Tp.time_since_epoch()).count() % 1000);
    // A leap second, reported as 60, is held at 59 because EncodeTime would raise on it.
    return ComposeDateTime(EncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday),
                           EncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec > 59 ? 59 : Tm.tm_sec, Ms));
}

TDateTime Date() {
    return TDateTime(std::trunc(Now().Val));
}

// Reads the clock anew, so a date and time that must belong together should come from one Now()
// value.
TDateTime Time() {
    double N = Now().Val;
    return TDateTime(N - std::trunc(N));
}

std::string DateToStr(TDateTime D) {
    uint16_t Y, M, Dd;
    DecodeDate(D, Y, M, Dd);
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u", unsigned(Y), unsigned(M), unsigned(Dd));
    return Buf;
}

std::string TimeToStr(TDateTime T) {
    uint16_t H, N, S, Ms;
    DecodeTime(T, H, N, S, Ms);
    char Buf[32];
    if (Ms)
        std::snprintf(Buf, sizeof Buf, "%02u:%02u:%02u.%03u", unsigned(H), unsigned(N), unsigned(S),
                      unsigned(Ms));
    else
        std::snprintf(Buf, sizeof Buf, "%02u:%02u:%02u", unsigned(H), unsigned(N), unsigned(S));
    return Buf;
}

std::string DateTimeToStr(TDateTime DT) {
    int64_t Days, MSecs;
    Split(DT.Val, Days, MSecs);
    // A time of day alone (day 0) shows only the time, as the platform does.
    if (Days == DateDelta && MSecs)
        return TimeToStr(DT);
    // Day 0 at exact midnight also arrives here and prints as a date, since a time-only text is
    // used just for a nonzero time.
    std::string S = DateToStr(DT);
    if (MSecs)
        S += " " + TimeToStr(DT);
    return S;
}

namespace {

// The digit limit keeps V from overflowing and leaves further digits unread, so a five-digit year
// fails at the caller's separator check.
bool ReadNum(const std::string& S, size_t& I, int MaxDigits, int& Out) {
    size_t Start = I;
    int V = 0;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9' && int(I - Start) < MaxDigits)
        V = V * 10 + (S[I++] - '0');
    if (I == Start)
        return false;
    Out = V;
    return true;
}

bool ParseTime(const std::string& S, size_t& I, TDateTime& T) {
    int H, N, Sec = 0, Ms = 0;
    if (!ReadNum(S, I, 2, H) || I >= S.size() || S[I] != ':')
        return false;
    ++I;
    if (!ReadNum(S, I, 2, N))
        return false;
    if (I < S.size() && S[I] == ':') {
        ++I;
        if (!ReadNum(S, I, 2, Sec))
            return false;
        if (I < S.size() && S[I] == '.') {
            ++I;
            size_t St = I;
            if (!ReadNum(S, I, 3, Ms))
                return false;
            // Scales a short fraction to milliseconds: ".5" becomes 500 and ".05" becomes 50.
            for (size_t K = I - St; K < 3; ++K)
                Ms *= 10;
        }
    }
    return TryEncodeTime(H, N, Sec, Ms, T);
}

}  // namespace

bool TryStrToDateTime(const std::string& Text, TDateTime& Value) {
    std::string S = Trim(Text);
    size_t I = 0;
    TDateTime T;
    // Only text with a colon and no date separator is a time alone; everything else must start
    // with a year.
    if (S.find(':') != std::string::npos && S.find_first_of("-/") == std::string::npos) {
        if (!ParseTime(S, I, T) || I != S.size())
            return false;
        Value = T;
        return true;
    }
    int Y, M, D;
    if (!ReadNum(S, I, 4, Y) || I >= S.size() || (S[I] != '-' && S[I] != '/'))
        return false;
    char Sep = S[I++];
    // The second separator must match the first, so "2024-01/15" is refused.
    if (!ReadNum(S, I, 2, M) || I >= S.size() || S[I] != Sep)
        return false;
    ++I;
    if (!ReadNum(S, I, 2, D))
        return false;
    TDateTime Dt;
    if (!TryEncodeDate(Y, M, D, Dt))
        return false;
    if (I == S.size()) {
        Value = Dt;
        return true;
    }
    if (S[I] != ' ' && S[I] != 'T')
        return false;
    while (I < S.size() && (S[I] == ' ' || S[I] == 'T'))
        ++I;
    // Once a separator follows the date, a time is required and must reach the end of the text.
    if (!ParseTime(S, I, T) || I != S.size())
        return false;
    Value = ComposeDateTime(Dt, T);
    return true;
}

TDateTime StrToDateTime(const std::string& S) {
    TDateTime V;
    if (!TryStrToDateTime(S, V))
        throw EConvertError("'" + S + "' is not a valid date and time");
    return V;
}

}  // namespace vcl
