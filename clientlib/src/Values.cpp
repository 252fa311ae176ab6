// Values: SQLite values, host-variable entries in every bound type, date-time
// text, and the password digest.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "CodePage.h"
#include "Common.h"
#include "Slots.h"

namespace slxlib {

const Value* LookupVariable(Connection* conn, std::string_view name);  // Registry.cpp

// ---------------------------------------------------------------------------
void Value::Bind(sqlite3_stmt* st, int index) const {
    switch (type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(st, index, i);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(st, index, d);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(st, index);
            break;
    }
}

std::string Value::AsText() const {
    switch (type) {
        case SQLITE_INTEGER:
            return std::to_string(i);
        case SQLITE_FLOAT: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return s;
        default:
            return {};
    }
}

int64_t Value::AsInt() const {
    switch (type) {
        case SQLITE_INTEGER:
            return i;
        case SQLITE_FLOAT: {
            if (FitsInt64(d))
                return int64_t(d);
            return d > 0 ? INT64_MAX : d < 0 ? INT64_MIN : 0;  // saturates; NaN is 0
        }
        case SQLITE_TEXT:
            return std::strtoll(s.c_str(), nullptr, 10);
        default:
            return 0;
    }
}

double Value::AsFloat() const {
    switch (type) {
        case SQLITE_INTEGER:
            return double(i);
        case SQLITE_FLOAT:
            return d;
        case SQLITE_TEXT:
            return std::strtod(s.c_str(), nullptr);
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Date-time text.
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
    size_t b = 0, e = text.size();
    while (b < e && (unsigned char)text[b] <= ' ')
        ++b;
    while (e > b && (unsigned char)text[e - 1] <= ' ')
        --e;
    std::string_view v = text.substr(b, e - b);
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

// A day of the calendar: month 1 to 12, day within it (any year).
bool ValidDate(int y, int mo, int d) {
    // What SetDate accepts, without working out the rest of the record.
    if (mo < 1 || mo > 12 || d < 1)
        return false;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return d <= kMonthDays[mo - 1] + int(leap && mo == 2);
}

// Writes v as `width` digits (v below 10^width) and returns the end.
char* PutDigits(char* p, unsigned v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + width;
}

}  // namespace

namespace {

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

}  // namespace

std::string FormatDateTime(const asa::Tsqldatetime& r, int described) {
    char text[32];
    return std::string(text, FormatDateTimeTo(text, r, described));
}

// ---------------------------------------------------------------------------
// Numbers in text.
bool ParseNumber(std::string_view t, Value& out) {
    size_t b = 0, e = t.size();
    while (b < e && (unsigned char)t[b] <= ' ')
        ++b;
    while (e > b && (unsigned char)t[e - 1] <= ' ')
        --e;
    size_t p = b, digits = 0;
    if (p < e && (t[p] == '+' || t[p] == '-'))
        ++p;
    while (p < e && t[p] >= '0' && t[p] <= '9')
        ++p, ++digits;
    bool integral = true;
    if (p < e && t[p] == '.') {
        integral = false;
        ++p;
        while (p < e && t[p] >= '0' && t[p] <= '9')
            ++p, ++digits;
    }
    if (!digits)
        return false;
    if (p < e && (t[p] == 'e' || t[p] == 'E')) {
        integral = false;
        ++p;
        if (p < e && (t[p] == '+' || t[p] == '-'))
            ++p;
        size_t exp = 0;
        while (p < e && t[p] >= '0' && t[p] <= '9')
            ++p, ++exp;
        if (!exp)
            return false;
    }
    if (p != e)
        return false;
    std::string text(t.substr(b, e - b));
    if (integral) {
        errno = 0;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno != ERANGE) {
            out.SetInt(v);
            return true;
        }
    }
    out.SetFloat(std::strtod(text.c_str(), nullptr));
    return true;
}

const char* TypeName(int type) {
    switch (type & asa::DT_TYPES) {
        case asa::DT_INT:
            return "integer";
        case asa::DT_SMALLINT:
            return "smallint";
        case asa::DT_TINYINT:
            return "tinyint";
        case asa::DT_BIGINT:
            return "bigint";
        case asa::DT_UNSINT:
            return "unsigned int";
        case asa::DT_UNSSMALLINT:
            return "unsigned smallint";
        case asa::DT_UNSBIGINT:
            return "unsigned bigint";
        case asa::DT_DOUBLE:
            return "double";
        case asa::DT_FLOAT:
            return "float";
        case asa::DT_DECIMAL:
            return "numeric";
        case asa::DT_BIT:
            return "bit";
        case asa::DT_DATE:
            return "date";
        case asa::DT_TIME:
            return "time";
        case asa::DT_TIMESTAMP:
        case asa::DT_TIMESTAMP_STRUCT:
            return "timestamp";
        case asa::DT_BINARY:
        case asa::DT_LONGBINARY:
            return "binary";
        default:
            return "varchar";
    }
}

// ---------------------------------------------------------------------------
// Host-variable entries.
std::string EntryName(const SQLVAR& v) {
    int n = v.sqlname.length;
    if (n < 0)
        n = 0;
    if (n > 30)
        n = 30;
    size_t len = 0;
    while (len < size_t(n) && v.sqlname.data[len])
        ++len;
    return ClientToUtf8(std::string_view(v.sqlname.data, len));
}

void SetEntryName(SQLVAR& v, std::string_view name) {
    std::string client = Utf8ToClient(name);
    size_t n = client.size() < 30 ? client.size() : 30;
    std::memset(v.sqlname.data, 0, sizeof v.sqlname.data);
    std::memcpy(v.sqlname.data, client.data(), n);
    v.sqlname.length = int16_t(n);
}

namespace {

// Zero-terminated text within cap bytes.
size_t TextLength(const char* p, size_t cap) {
    const void* z = std::memchr(p, 0, cap);
    return z ? size_t(static_cast<const char*>(z) - p) : cap;
}

// Bytes a slot of a fixed-size type takes; 0 for the types of varying length.
size_t FixedSize(int16_t type) {
    switch (type) {
        case asa::DT_DOUBLE:
        case asa::DT_BIGINT:
        case asa::DT_UNSBIGINT:
            return 8;
        case asa::DT_FLOAT:
        case asa::DT_INT:
        case asa::DT_UNSINT:
            return 4;
        case asa::DT_SMALLINT:
        case asa::DT_UNSSMALLINT:
            return 2;
        case asa::DT_TINYINT:
        case asa::DT_BIT:
            return 1;
        case asa::DT_TIMESTAMP_STRUCT:
            return sizeof(asa::Tsqldatetime);
        default:
            return 0;
    }
}

bool Refuse(SQLCA* ca, const std::string& what) {
    SetStatus(ca, asa::SQLE_INVALID_HOST_VAR, what);
    return false;
}

std::string TooSmall(const SQLVAR& v) {
    return "sqllen " + std::to_string(v.sqllen) + " too small for type " +
           std::to_string(v.sqltype & asa::DT_TYPES);
}

void SetClientText(Value& out, const char* p, size_t n) {
    if (IsAscii(p, n))
        out.SetText(std::string_view(p, n));
    else
        out.SetText(ClientToUtf8(std::string_view(p, n)));
}

// A record the server could store: a real date (or none) and a time of day.
bool ValidRecord(const asa::Tsqldatetime& r) {
    if (r.Hour > 23 || r.Minute > 59 || r.Second > 59 || r.Microsecond < 0 ||
        r.Microsecond > 999999)
        return false;
    if (r.Year == 0 && r.Month == 0 && r.Day == 0)
        return true;
    return ValidDate(r.Year, r.Month + 1, r.Day);
}

int16_t TruncIndicator(size_t full) {
    return int16_t(full > 32767 ? 32767 : full);
}

}  // namespace

bool ReadEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, Value& out, int described) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    if ((v.sqlind && Load<int16_t>(v.sqlind) < 0) || !v.sqldata) {
        out.SetNull();
        return true;
    }
    const char* p = static_cast<const char*>(v.sqldata);
    // Nothing is read past the buffer the entry's sqllen gives.
    const size_t fixed = FixedSize(type);
    if (fixed && (v.sqllen < 0 || size_t(v.sqllen) < fixed))
        return Refuse(ca, TooSmall(v));
    switch (type) {
        case asa::DT_STRING:
        case asa::DT_LONGVARCHAR:
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP:
            if (v.sqllen <= 0)
                return Refuse(ca, TooSmall(v));
            SetClientText(out, p, TextLength(p, size_t(v.sqllen)));
            return true;
        case asa::DT_FIXCHAR:
            if (v.sqllen < 0)
                return Refuse(ca, TooSmall(v));
            SetClientText(out, p, size_t(v.sqllen));
            return true;
        case asa::DT_VARCHAR:
        case asa::DT_BINARY: {
            if (v.sqllen < 2)
                return Refuse(ca, TooSmall(v));
            int16_t n = Load<int16_t>(p);
            if (n < 0 || n > v.sqllen - 2)
                return Refuse(ca, "length " + std::to_string(n) + " beyond sqllen " +
                                      std::to_string(v.sqllen));
            if (type == asa::DT_BINARY)
                out.SetBlob(std::string_view(p + 2, size_t(n)));
            else
                SetClientText(out, p + 2, size_t(n));
            return true;
        }
        case asa::DT_TIMESTAMP_STRUCT: {
            const auto rec = Load<asa::Tsqldatetime>(p);
            if (!ValidRecord(rec)) {
                SetStatus(ca, asa::SQLE_CONVERSION_ERROR,
                          "'" + FormatDateTime(rec) + "' to timestamp");
                return false;
            }
            out.SetText(FormatDateTime(rec, described));
            return true;
        }
        case asa::DT_DOUBLE:
            out.SetFloat(Load<double>(p));
            return true;
        case asa::DT_FLOAT:
            out.SetFloat(Load<float>(p));
            return true;
        case asa::DT_INT:
            out.SetInt(Load<int32_t>(p));
            return true;
        case asa::DT_SMALLINT:
            out.SetInt(Load<int16_t>(p));
            return true;
        case asa::DT_TINYINT:
            out.SetInt(Load<uint8_t>(p));
            return true;
        case asa::DT_BIGINT:
            out.SetInt(Load<int64_t>(p));
            return true;
        case asa::DT_UNSINT:
            out.SetInt(Load<uint32_t>(p));
            return true;
        case asa::DT_UNSSMALLINT:
            out.SetInt(Load<uint16_t>(p));
            return true;
        case asa::DT_UNSBIGINT: {
            uint64_t u = Load<uint64_t>(p);
            if (u > uint64_t(INT64_MAX))
                out.SetFloat(double(u));
            else
                out.SetInt(int64_t(u));
            return true;
        }
        case asa::DT_BIT:
            out.SetInt(Load<uint8_t>(p) ? 1 : 0);
            return true;
        case asa::DT_VARIABLE: {
            // The name is zero-terminated; without a length it is an
            // identifier of at most 128 characters.
            size_t cap = v.sqllen > 0 ? size_t(v.sqllen) : 129;
            size_t n = TextLength(p, cap);
            if (v.sqllen <= 0 && n == cap)
                return Refuse(ca, "variable name without end");
            std::string name = ClientToUtf8(std::string_view(p, n));
            const Value* var = LookupVariable(conn, name);
            if (!var) {
                SetStatus(ca, asa::SQLE_VARIABLE_NOT_FOUND, name);
                return false;
            }
            out = *var;
            return true;
        }
        default:
            SetStatus(ca, asa::SQLE_INVALID_HOST_VAR, "type " + std::to_string(type));
            return false;
    }
}

bool BindEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, sqlite3_stmt* st, int index,
               bool& borrowed, char* scratch) {
    const int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    if ((v.sqlind && Load<int16_t>(v.sqlind) < 0) || !v.sqldata) {
        sqlite3_bind_null(st, index);
        return true;
    }
    const char* p = static_cast<const char*>(v.sqldata);
    // The common types straight from the entry; the rest as ReadEntry reads them.
    const size_t fixed = FixedSize(type);
    if (!fixed || (v.sqllen >= 0 && size_t(v.sqllen) >= fixed)) {
        switch (type) {
            case asa::DT_INT:
                sqlite3_bind_int64(st, index, Load<int32_t>(p));
                return true;
            case asa::DT_BIGINT:
                sqlite3_bind_int64(st, index, Load<int64_t>(p));
                return true;
            case asa::DT_DOUBLE:
                sqlite3_bind_double(st, index, Load<double>(p));
                return true;
            case asa::DT_STRING:
                if (v.sqllen > 0) {
                    const size_t n = TextLength(p, size_t(v.sqllen));
                    if (n < size_t(v.sqllen) && IsAscii(p, n)) {
                        // Length -1: SQLite then knows the text ends in a
                        // zero and reads it where it is, without a copy.
                        sqlite3_bind_text(st, index, p, -1, SQLITE_STATIC);
                        borrowed = true;
                        return true;
                    }
                }
                break;
            case asa::DT_TIMESTAMP_STRUCT: {
                const auto rec = Load<asa::Tsqldatetime>(p);
                if (ValidRecord(rec)) {
                    char text[kEntryScratch];
                    char* t = scratch ? scratch : text;
                    t[FormatDateTimeTo(t, rec, 0)] = 0;
                    sqlite3_bind_text(st, index, t, -1, scratch ? SQLITE_STATIC : SQLITE_TRANSIENT);
                    borrowed = borrowed || scratch;
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    Value value;
    if (!ReadEntry(ca, conn, v, value))
        return false;
    value.Bind(st, index);
    return true;
}

Value ValueView::ToValue() const {
    Value r;
    r.type = type;
    r.i = i;
    r.d = d;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        r.s.assign(p, n);
    return r;
}

int32_t PutEntry(const Value& value, SQLVAR& v) {
    return PutEntry(ValueView::Of(value), v);
}

int32_t PutEntry(const ValueView& value, SQLVAR& v) {
    return PutSlot(value, v);
}

void SetPutStatus(SQLCA* ca, int32_t status, const ValueView& value, const SQLVAR& v) {
    SetPutStatus(ca, status, value.ToValue(), v);
}

void SetPutStatus(SQLCA* ca, int32_t status, const Value& value, const SQLVAR& v) {
    switch (status) {
        case asa::SQLE_VALUE_OUT_OF_RANGE:
            SetStatus(ca, status, value.AsText());
            break;
        case asa::SQLE_CONVERSION_ERROR:
            SetStatus(ca, status, "'" + value.AsText() + "' to " + TypeName(v.sqltype));
            break;
        case asa::SQLE_INVALID_HOST_VAR:
            SetStatus(ca, status, TooSmall(v));
            break;
        default:
            SetStatus(ca, status);
            break;
    }
}

namespace {

// Value as a number for a numeric slot; false when text is no number.
bool AsNumber(const ValueView& value, Value& number) {
    if (value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT) {
        number = value.ToValue();
        return true;
    }
    return ParseNumber(value.s(), number);
}

// Integer into a slot of type T: 0, or the status that refuses it.
template <class T>
int32_t StoreInt(void* p, const ValueView& value) {
    Value num;
    if (!AsNumber(value, num))
        return asa::SQLE_CONVERSION_ERROR;
    int64_t v;
    if (num.type == SQLITE_FLOAT) {
        double d = num.d;
        if (!FitsInt64(d))
            return asa::SQLE_VALUE_OUT_OF_RANGE;
        v = int64_t(d);
    } else {
        v = num.i;
    }
    if (v < int64_t(std::numeric_limits<T>::min()) ||
        (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
        return asa::SQLE_VALUE_OUT_OF_RANGE;
    Store<T>(p, T(v));
    return 0;
}

int32_t StoreUnsigned64(void* p, const ValueView& value) {
    Value num;
    if (!AsNumber(value, num))
        return asa::SQLE_CONVERSION_ERROR;
    if (num.type == SQLITE_FLOAT) {
        double d = num.d;
        // 2^64 is the double nearest the maximum, the form the database
        // holds the maximum in.
        if (d == 18446744073709551616.0) {
            Store<uint64_t>(p, UINT64_MAX);
            return 0;
        }
        if (!(d >= 0 && d < 18446744073709551616.0) || d != double(uint64_t(d)))
            return asa::SQLE_VALUE_OUT_OF_RANGE;
        Store<uint64_t>(p, uint64_t(d));
        return 0;
    }
    if (num.i < 0)
        return asa::SQLE_VALUE_OUT_OF_RANGE;
    Store<uint64_t>(p, uint64_t(num.i));
    return 0;
}

// At most cap of the value's bytes as the client sees them; full gets the
// length of the whole. Only the part that fits is converted.
std::string_view ClientBytes(const ValueView& value, size_t cap, std::string& work, size_t& full) {
    if (value.type == SQLITE_TEXT && !IsAscii(value.p, value.n)) {
        std::string_view head = Utf8Head(value.s(), cap);
        work = Utf8ToClient(head);
        full = head.size() == value.n ? work.size() : ClientLength(value.s());
        return work;
    }
    std::string_view t = value.s();
    if (value.type != SQLITE_TEXT && value.type != SQLITE_BLOB)
        t = work = value.ToValue().AsText();
    full = t.size();
    return t.substr(0, cap);
}

int32_t PutNull(SQLVAR& v, int16_t type, char* p) {
    if (!v.sqlind)
        return asa::SQLE_NO_INDICATOR;
    SetIndicator(v, -1);
    if (!p)
        return 0;
    switch (type) {
        case asa::DT_STRING:
        case asa::DT_LONGVARCHAR:
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP:
            if (v.sqllen > 0)
                p[0] = 0;
            break;
        case asa::DT_VARCHAR:
        case asa::DT_BINARY:
            if (v.sqllen >= 2)
                Store<int16_t>(p, 0);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

// Every other pair; kept apart so the fast pairs run without its stack frame.
[[gnu::noinline]] int32_t PutEntryGeneral(ValueView value, SQLVAR& v) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    char* p = static_cast<char*>(v.sqldata);
    if (value.type == SQLITE_NULL)
        return PutNull(v, type, p);
    if (!p) {
        SetIndicator(v, 0);
        return 0;
    }
    const size_t fixed = FixedSize(type);
    if (fixed && (v.sqllen < 0 || size_t(v.sqllen) < fixed))
        return asa::SQLE_INVALID_HOST_VAR;
    int32_t status = 0;
    std::string work;
    switch (type) {
        case asa::DT_STRING:
        case asa::DT_LONGVARCHAR:
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP:
        case asa::DT_FIXCHAR: {
            if (v.sqllen <= 0)
                return asa::SQLE_INVALID_HOST_VAR;
            const size_t cap = size_t(v.sqllen) - 1;
            size_t full;
            std::string_view t = ClientBytes(value, cap, work, full);
            std::memcpy(p, t.data(), t.size());
            p[t.size()] = 0;
            SetIndicator(v, full > cap ? TruncIndicator(full) : 0);
            return 0;
        }
        case asa::DT_VARCHAR:
        case asa::DT_BINARY: {
            if (v.sqllen < 2)
                return asa::SQLE_INVALID_HOST_VAR;
            const size_t cap = size_t(v.sqllen) - 2;
            size_t full;
            std::string_view t = ClientBytes(value, cap, work, full);
            Store<int16_t>(p, int16_t(t.size()));
            std::memcpy(p + 2, t.data(), t.size());
            SetIndicator(v, full > cap ? TruncIndicator(full) : 0);
            return 0;
        }
        case asa::DT_TIMESTAMP_STRUCT: {
            asa::Tsqldatetime rec;
            if (value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT ||
                !ParseDateTime(value.s(), rec))
                return asa::SQLE_CONVERSION_ERROR;
            Store(p, rec);
            break;
        }
        case asa::DT_DOUBLE:
        case asa::DT_FLOAT: {
            Value num;
            if (!AsNumber(value, num))
                return asa::SQLE_CONVERSION_ERROR;
            if (type == asa::DT_DOUBLE)
                Store<double>(p, num.AsFloat());
            else
                Store<float>(p, float(num.AsFloat()));
            break;
        }
        case asa::DT_INT:
            status = StoreInt<int32_t>(p, value);
            break;
        case asa::DT_SMALLINT:
            status = StoreInt<int16_t>(p, value);
            break;
        case asa::DT_TINYINT:
            status = StoreInt<uint8_t>(p, value);
            break;
        case asa::DT_BIGINT:
            status = StoreInt<int64_t>(p, value);
            break;
        case asa::DT_UNSINT:
            status = StoreInt<uint32_t>(p, value);
            break;
        case asa::DT_UNSSMALLINT:
            status = StoreInt<uint16_t>(p, value);
            break;
        case asa::DT_UNSBIGINT:
            status = StoreUnsigned64(p, value);
            break;
        case asa::DT_BIT: {
            Value num;
            if (!AsNumber(value, num))
                return asa::SQLE_CONVERSION_ERROR;
            // A number no integer holds is refused, as for the integer types.
            if (num.type == SQLITE_FLOAT && !FitsInt64(num.d))
                return asa::SQLE_VALUE_OUT_OF_RANGE;
            Store<uint8_t>(p, num.AsFloat() != 0 ? 1 : 0);
            break;
        }
        default:
            break;
    }
    if (status == 0)
        SetIndicator(v, 0);
    return status;
}

}  // namespace slxlib
