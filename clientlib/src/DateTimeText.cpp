// Date-time text of the stand-in: parsing what a client or the database
// file writes, and the text for a record.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Common.h"
#include "platform/vcl/TrimView.h"

namespace slxlib {

namespace {

// Reads n digits at p; false when they are not all digits.
bool Digits(std::string_view t, size_t& p, size_t minN, size_t maxN, int& out) {
    size_t start = p;
    out = 0;
    while (p < t.size() && p - start < maxN && t[p] >= '0' && t[p] <= '9')
        out = out * 10 + (t[p++] - '0');
    return p - start >= minN;
}

bool ParseTime(std::string_view t, size_t& p, asa::Tsqldatetime& r) {
    int h, m, s = 0, micro = 0;
    if (!Digits(t, p, 1, 2, h) || p >= t.size() || t[p] != ':')
        return false;
    ++p;
    if (!Digits(t, p, 1, 2, m))
        return false;
    if (p < t.size() && t[p] == ':') {
        ++p;
        if (!Digits(t, p, 1, 2, s))
            return false;
        if (p < t.size() && t[p] == '.') {
            ++p;
            size_t start = p;
            int digits = 0;
            while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
                if (digits < 6) {
                    micro = micro * 10 + (t[p] - '0');
                    ++digits;
                }
                ++p;
            }
            if (p == start)
                return false;
            while (digits++ < 6)
                micro *= 10;
        }
    }
    r.Hour = uint8_t(h);
    r.Minute = uint8_t(m);
    r.Second = uint8_t(s);
    r.Microsecond = micro;
    return h < 24 && m < 60 && s < 60;
}

}  // namespace

namespace {

// Days of each month in a common year.
constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Out of line: the stored dates of most years take SetTableDate below.
[[gnu::noinline]] bool SetDate(asa::Tsqldatetime& r, int y, int mo, int d) {
    if (mo < 1 || mo > 12 || d < 1)
        return false;
    // Leap year and the tables without branches the varying dates would
    // mispredict.
    static const uint16_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const uint8_t tt[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int leap = int((y % 4 == 0) & ((y % 100 != 0) | (y % 400 == 0)));
    const int m0 = mo - 1;
    if (d > kMonthDays[m0] + (leap & int(m0 == 1)))
        return false;
    r.Year = uint16_t(y);
    r.Month = uint8_t(m0);
    r.Day = uint8_t(d);
    r.DayOfYear = uint16_t(before[m0] + d - 1 + (leap & int(mo > 2)));
    // Day of the week (Sakamoto), Sunday 0.
    const int yy = y - int(mo < 3);
    r.DayOfWeek = uint8_t((yy + yy / 4 - yy / 100 + yy / 400 + tt[m0] + d) % 7);
    return true;
}

inline int D(char c) {
    return c - '0';
}

// Eight bytes of text from p, first byte lowest.
inline uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// True when the bytes of w under mask are digits and the rest under seps
// equal want (all tested together).
inline bool DigitsAt(uint64_t w, uint64_t mask, uint64_t seps, uint64_t want) {
    constexpr uint64_t hi = 0xF0F0F0F0F0F0F0F0ull, zeros = 0x3030303030303030ull;
    // 0x30..0x3F in the digit bytes, then nothing past '9'; the separators
    // are below 0x3F, so adding 6 carries into no other byte.
    return ((w & mask & hi) == (mask & zeros)) & ((w & seps) == want) &
           (((w + 0x0606060606060606ull) & mask & hi) == (mask & zeros));
}

inline int Two(const char* t) {
    return D(t[0]) * 10 + D(t[1]);
}

// For each month of the years dates mostly fall in: its days, the day of
// the year and the day of the week (Sunday 0) of its first day, so that the
// fetch of a date column divides nothing.
constexpr int kFirstYear = 1900, kYears = 256;
struct MonthTable {
    uint32_t m[kYears][12] = {};
    uint8_t week[48] = {};  // i % 7
    constexpr MonthTable() {
        for (int k = 0; k < kYears; ++k) {
            const int y = kFirstYear + k, yy = y - 1;
            const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
            const int jan1 = (yy + yy / 4 - yy / 100 + yy / 400 + 1) % 7;
            int before = 0;
            for (int mo = 0; mo < 12; ++mo) {
                const int n = kMonthDays[mo] + (leap && mo == 1 ? 1 : 0);
                m[k][mo] = uint32_t(n | (before << 5) | (((jan1 + before) % 7) << 14));
                before += n;
            }
        }
        for (int i = 0; i < 48; ++i)
            week[i] = uint8_t(i % 7);
    }
};
constexpr MonthTable kMonths;

// SetDate for a year of the table.
inline bool SetTableDate(asa::Tsqldatetime& r, int y, int mo, int d) {
    if (unsigned(mo - 1) > 11u)
        return false;
    const uint32_t e = kMonths.m[y - kFirstYear][mo - 1];
    if (unsigned(d - 1) >= (e & 31))
        return false;
    r.Year = uint16_t(y);
    r.Month = uint8_t(mo - 1);
    r.Day = uint8_t(d);
    r.DayOfYear = uint16_t(((e >> 5) & 511) + unsigned(d) - 1);
    r.DayOfWeek = kMonths.week[(e >> 14) + unsigned(d) - 1];
    return true;
}

// YYYY-MM-DD at t, its digits checked.
inline bool SetStoredDate(asa::Tsqldatetime& r, const char* t) {
    // Digit values in the low nibbles; then each byte gets ten times its
    // digit plus the next one (no byte carries): the pairs YY, YY and MM.
    const uint64_t w = Word(t) & 0x0F0F0F0F0F0F0F0Full;
    const uint64_t pairs = w * 10 + (w >> 8);
    const int y = int(pairs & 0xFF) * 100 + int((pairs >> 16) & 0xFF);
    const int mo = int((pairs >> 40) & 0xFF), d = Two(t + 8);
    if (unsigned(y - kFirstYear) < unsigned(kYears))
        return SetTableDate(r, y, mo, d);
    return SetDate(r, y, mo, d);
}

// HH:MM:SS[.f] at t (n bytes, 8 to 15), fraction of 1 to 6 digits: -1
// another form, else whether it is a time of day.
inline int SetStoredTime(asa::Tsqldatetime& r, const char* t, size_t n) {
    if (n < 8 || n == 9 || n > 15)
        return -1;
    uint64_t w = Word(t);
    if (!DigitsAt(w, 0xFFFF00FFFF00FFFFull, 0x0000FF0000FF0000ull, 0x00003A00003A0000ull))
        return -1;
    int micro = 0;
    if (n > 8) {
        if (t[8] != '.')
            return -1;
        for (size_t k = 9; k < 15; ++k) {
            const int c = k < n ? D(t[k]) : 0;
            if (unsigned(c) > 9u)
                return -1;
            micro = micro * 10 + c;
        }
    }
    const int h = Two(t), m = Two(t + 3), s = Two(t + 6);
    r.Hour = uint8_t(h);
    r.Minute = uint8_t(m);
    r.Second = uint8_t(s);
    r.Microsecond = micro;
    return (h < 24) & (m < 60) & (s < 60);
}

// Two digits in the two bytes of x.
inline bool TwoDigits(uint16_t x) {
    return ((x & 0xF0F0) == 0x3030) & (((x + 0x0606) & 0xF0F0) == 0x3030);
}

// A date YYYY-MM-DD at t (10 bytes): 1, 0 or -1 as for ParseStored.
inline int StoredDate(const char* t, asa::Tsqldatetime& r) {
    uint16_t dd;
    std::memcpy(&dd, t + 8, 2);
    if (!(int(DigitsAt(Word(t), 0x00FFFF00FFFFFFFFull, 0xFF0000FF00000000ull,
                       0x2D00002D00000000ull)) &
          int(TwoDigits(dd))))
        return -1;
    std::memset(&r, 0, sizeof r);
    return SetStoredDate(r, t) ? 1 : 0;
}

// The forms the database stores date-times in, read at fixed places:
// YYYY-MM-DD, HH:MM:SS[.f], YYYY-MM-DD HH:MM:SS[.f] with 1 to 6 fraction
// digits. 1 a valid value (r set as ParseDateTime sets it), 0 that form but
// no valid value, -1 another form (the general parse reads it).
[[gnu::noinline]] int ParseStored(std::string_view text, asa::Tsqldatetime& r) {
    const char* t = text.data();
    const size_t n = text.size();
    if (n == 10 && t[4] == '-')
        return StoredDate(t, r);
    asa::Tsqldatetime k;
    const int date = n > 10 ? StoredDate(t, k) : -1;
    if (date >= 0) {
        if (t[10] != ' ')
            return -1;
        const int time = SetStoredTime(k, t + 11, n - 11);
        if (time < 0)
            return -1;
        if (!date || !time)
            return 0;
        r = k;
        return 1;
    }
    if (n >= 8 && t[2] == ':') {
        std::memset(&k, 0, sizeof k);
        const int time = SetStoredTime(k, t, n);
        if (time > 0)
            r = k;
        return time;
    }
    return -1;
}

}  // namespace

int ParseStoredDateTime(std::string_view text, asa::Tsqldatetime& r) {
    // Date columns first: their values come here on every row.
    if (text.size() == 10 && text[4] == '-')
        return StoredDate(text.data(), r);
    return ParseStored(text, r);
}

bool ParseDateTime(std::string_view text, asa::Tsqldatetime& r) {
    const int stored = ParseStored(text, r);
    if (stored >= 0)
        return stored == 1;
    std::memset(&r, 0, sizeof r);
    std::string_view v = vcl::TrimView(text);
    size_t p = 0;
    int y, mo, d;
    if (Digits(v, p, 4, 4, y) && p < v.size() && (v[p] == '-' || v[p] == '/')) {
        char sep = v[p++];
        if (!Digits(v, p, 1, 2, mo) || p >= v.size() || v[p] != sep)
            return false;
        ++p;
        if (!Digits(v, p, 1, 2, d) || !SetDate(r, y, mo, d))
            return false;
        if (p < v.size() && (v[p] == ' ' || v[p] == 'T')) {
            ++p;
            while (p < v.size() && v[p] == ' ')
                ++p;
            if (!ParseTime(v, p, r))
                return false;
        }
        return p == v.size();
    }
    p = 0;
    return ParseTime(v, p, r) && p == v.size();
}

namespace {

// Writes v as `width` digits (v below 10^width) and returns the end.
char* PutDigits(char* p, unsigned v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + width;
}

}  // namespace

// A day of the calendar: month 1 to 12, day within it (any year).
bool ValidDate(int y, int mo, int d) {
    // What SetDate accepts, without working out the rest of the record.
    if (mo < 1 || mo > 12 || d < 1)
        return false;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return d <= kMonthDays[mo - 1] + int(leap && mo == 2);
}

// FormatDateTime into out (room for 27 characters); returns the length.
// Values are written on every inserted row: digits by hand, not snprintf.
size_t FormatDateTimeTo(char* out, const asa::Tsqldatetime& r, int described) {
    int micro = r.Microsecond;
    if (micro < 0 || micro > 999999)
        micro = 0;
    bool withDate = true, withTime = true;
    switch (described) {
        case asa::DT_DATE:
            withTime = false;
            break;
        case asa::DT_TIME:
            withDate = false;
            break;
        case asa::DT_TIMESTAMP:
            break;
        default:
            if (r.Year == 0 && r.Month == 0 && r.Day == 0)
                withDate = false;
            else if (r.Hour == 0 && r.Minute == 0 && r.Second == 0 && micro == 0)
                withTime = false;  // midnight
            break;
    }
    char* e = out;
    if (withDate) {
        e = PutDigits(e, unsigned(r.Year) % 10000u, 4);
        *e++ = '-';
        e = PutDigits(e, unsigned(r.Month + 1) % 100u, 2);
        *e++ = '-';
        e = PutDigits(e, unsigned(r.Day) % 100u, 2);
        if (withTime)
            *e++ = ' ';
    }
    if (withTime) {
        char* time = e;
        e = PutDigits(e, unsigned(r.Hour) % 100u, 2);
        *e++ = ':';
        e = PutDigits(e, unsigned(r.Minute) % 100u, 2);
        *e++ = ':';
        e = PutDigits(e, unsigned(r.Second) % 100u, 2);
        if (micro) {
            *e++ = '.';
            e = PutDigits(e, unsigned(micro), 6);
            while (e - time > 12 && e[-1] == '0')
                --e;  // keep at least milliseconds
        }
    }
    return size_t(e - out);
}

std::string FormatDateTime(const asa::Tsqldatetime& r, int described) {
    char text[32];
    return std::string(text, FormatDateTimeTo(text, r, described));
}

}  // namespace slxlib
