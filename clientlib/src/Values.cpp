// Values: SQLite values, host-variable entries in every bound type, date-time
// text, and the password digest.
#include "Common.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace slxlib {

const Value* LookupVariable(Connection* conn, std::string_view name);  // Registry.cpp

// ---------------------------------------------------------------------------
void Value::Bind(sqlite3_stmt* st, int index) const {
    switch (type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, index, i); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, index, d); break;
        case SQLITE_TEXT: sqlite3_bind_text(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT); break;
        case SQLITE_BLOB: sqlite3_bind_blob(st, index, s.data(), int(s.size()), SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(st, index); break;
    }
}

std::string Value::AsText() const {
    switch (type) {
        case SQLITE_INTEGER: return std::to_string(i);
        case SQLITE_FLOAT: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: return s;
        default: return {};
    }
}

int64_t Value::AsInt() const {
    switch (type) {
        case SQLITE_INTEGER: return i;
        case SQLITE_FLOAT: return int64_t(d);
        case SQLITE_TEXT: return std::strtoll(s.c_str(), nullptr, 10);
        default: return 0;
    }
}

double Value::AsFloat() const {
    switch (type) {
        case SQLITE_INTEGER: return double(i);
        case SQLITE_FLOAT: return d;
        case SQLITE_TEXT: return std::strtod(s.c_str(), nullptr);
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Date-time text.
namespace {

// Reads n digits at p; false when they are not all digits.
bool Digits(std::string_view t, size_t& p, size_t minN, size_t maxN, int& out) {
    size_t start = p;
    out = 0;
    while (p < t.size() && p - start < maxN && t[p] >= '0' && t[p] <= '9') out = out * 10 + (t[p++] - '0');
    return p - start >= minN;
}

bool ParseTime(std::string_view t, size_t& p, asa::Tsqldatetime& r) {
    int h, m, s = 0, micro = 0;
    if (!Digits(t, p, 1, 2, h) || p >= t.size() || t[p] != ':') return false;
    ++p;
    if (!Digits(t, p, 1, 2, m)) return false;
    if (p < t.size() && t[p] == ':') {
        ++p;
        if (!Digits(t, p, 1, 2, s)) return false;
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
            if (p == start) return false;
            while (digits++ < 6) micro *= 10;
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

bool SetDate(asa::Tsqldatetime& r, int y, int mo, int d) {
    if (mo < 1 || mo > 12 || d < 1) return false;
    // Every row of a date column comes through here: leap year and the
    // tables without branches the varying dates would mispredict.
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static const uint16_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const uint8_t tt[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int leap = int((y % 4 == 0) & ((y % 100 != 0) | (y % 400 == 0)));
    const int m0 = mo - 1;
    if (d > days[m0] + (leap & int(m0 == 1))) return false;
    r.Year = uint16_t(y);
    r.Month = uint8_t(m0);
    r.Day = uint8_t(d);
    r.DayOfYear = uint16_t(before[m0] + d - 1 + (leap & int(mo > 2)));
    // Day of the week (Sakamoto), Sunday 0.
    const int yy = y - int(mo < 3);
    r.DayOfWeek = uint8_t((yy + yy / 4 - yy / 100 + yy / 400 + tt[m0] + d) % 7);
    return true;
}

inline int D(char c) { return c - '0'; }
inline bool IsD(char c) { return c >= '0' && c <= '9'; }

// The form dates are stored in, YYYY-MM-DD (digits tested together), for
// the fetch to parse in line: 1 a valid date, 0 that form but no valid date
// (r zero), -1 another form (r untouched).
inline int ParseStoredDate(std::string_view text, asa::Tsqldatetime& r) {
    if (!(text.size() == 10 && text[4] == '-' && text[7] == '-' &&
          (IsD(text[0]) & IsD(text[1]) & IsD(text[2]) & IsD(text[3]) & IsD(text[5]) & IsD(text[6]) &
           IsD(text[8]) & IsD(text[9]))))
        return -1;
    std::memset(&r, 0, sizeof r);
    return SetDate(r, D(text[0]) * 1000 + D(text[1]) * 100 + D(text[2]) * 10 + D(text[3]),
                   D(text[5]) * 10 + D(text[6]), D(text[8]) * 10 + D(text[9]))
               ? 1
               : 0;
}

}  // namespace

bool ParseDateTime(std::string_view text, asa::Tsqldatetime& r) {
    const int stored = ParseStoredDate(text, r);
    if (stored >= 0) return stored == 1;
    std::memset(&r, 0, sizeof r);
    size_t b = 0, e = text.size();
    while (b < e && (unsigned char)text[b] <= ' ') ++b;
    while (e > b && (unsigned char)text[e - 1] <= ' ') --e;
    std::string_view v = text.substr(b, e - b);
    size_t p = 0;
    int y, mo, d;
    if (Digits(v, p, 4, 4, y) && p < v.size() && (v[p] == '-' || v[p] == '/')) {
        char sep = v[p++];
        if (!Digits(v, p, 1, 2, mo) || p >= v.size() || v[p] != sep) return false;
        ++p;
        if (!Digits(v, p, 1, 2, d) || !SetDate(r, y, mo, d)) return false;
        if (p < v.size() && (v[p] == ' ' || v[p] == 'T')) {
            ++p;
            while (p < v.size() && v[p] == ' ') ++p;
            if (!ParseTime(v, p, r)) return false;
        }
        return p == v.size();
    }
    p = 0;
    return ParseTime(v, p, r) && p == v.size();
}

std::string FormatDateTime(const asa::Tsqldatetime& r, int described) {
    char date[16], time[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", unsigned(r.Year) % 10000u, unsigned(r.Month + 1) % 100u,
                  unsigned(r.Day) % 100u);
    int micro = r.Microsecond;
    if (micro < 0 || micro > 999999) micro = 0;
    if (micro) {
        std::snprintf(time, sizeof time, "%02u:%02u:%02u.%06d", unsigned(r.Hour) % 100u, unsigned(r.Minute) % 100u,
                      unsigned(r.Second) % 100u, micro);
        size_t n = std::strlen(time);
        while (n > 12 && time[n - 1] == '0') time[--n] = 0;  // keep at least milliseconds
    } else {
        std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(r.Hour) % 100u, unsigned(r.Minute) % 100u,
                      unsigned(r.Second) % 100u);
    }
    bool noDate = r.Year == 0 && r.Month == 0 && r.Day == 0;
    bool midnight = r.Hour == 0 && r.Minute == 0 && r.Second == 0 && micro == 0;
    switch (described) {
        case asa::DT_DATE: return date;
        case asa::DT_TIME: return time;
        case asa::DT_TIMESTAMP: return std::string(date) + " " + time;
        default: break;
    }
    if (noDate) return time;
    if (midnight) return date;
    return std::string(date) + " " + time;
}

// ---------------------------------------------------------------------------
// Host-variable entries.
std::string EntryName(const SQLVAR& v) {
    int n = v.sqlname.length;
    if (n < 0) n = 0;
    if (n > 30) n = 30;
    size_t len = 0;
    while (len < size_t(n) && v.sqlname.data[len]) ++len;
    return std::string(v.sqlname.data, len);
}

void SetEntryName(SQLVAR& v, std::string_view name) {
    size_t n = name.size() < 30 ? name.size() : 30;
    std::memset(v.sqlname.data, 0, sizeof v.sqlname.data);
    std::memcpy(v.sqlname.data, name.data(), n);
    v.sqlname.length = int16_t(n);
}

namespace {

template <class T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

size_t TextLength(const char* p, int16_t sqllen) {
    size_t cap = sqllen > 0 ? size_t(sqllen) : 32767;
    size_t n = 0;
    while (n < cap && p[n]) ++n;
    return n;
}

void SetIndicator(SQLVAR& v, int16_t value) {
    if (v.sqlind) Store<int16_t>(v.sqlind, value);
}

// Integer into a slot of type T; false when out of T's range.
template <class T>
bool StoreInt(void* p, const Value& value) {
    int64_t v;
    if (value.type == SQLITE_FLOAT) {
        double d = value.d;
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
        v = int64_t(d);
    } else {
        v = value.AsInt();
    }
    if (v < int64_t(std::numeric_limits<T>::min()) ||
        (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
        return false;
    Store<T>(p, T(v));
    return true;
}

int16_t TruncIndicator(size_t full) { return int16_t(full > 32767 ? 32767 : full); }

}  // namespace

bool ReadEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, Value& out, int described) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    if ((v.sqlind && Load<int16_t>(v.sqlind) < 0) || !v.sqldata) {
        out.SetNull();
        return true;
    }
    const char* p = static_cast<const char*>(v.sqldata);
    switch (type) {
        case asa::DT_STRING:
        case asa::DT_LONGVARCHAR:
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP: out.SetText(std::string_view(p, TextLength(p, v.sqllen))); return true;
        case asa::DT_FIXCHAR: out.SetText(std::string_view(p, v.sqllen > 0 ? size_t(v.sqllen) : 0)); return true;
        case asa::DT_VARCHAR: {
            int16_t n = Load<int16_t>(p);
            out.SetText(std::string_view(p + 2, n > 0 ? size_t(n) : 0));
            return true;
        }
        case asa::DT_BINARY: {
            int16_t n = Load<int16_t>(p);
            out.SetBlob(std::string_view(p + 2, n > 0 ? size_t(n) : 0));
            return true;
        }
        case asa::DT_TIMESTAMP_STRUCT: out.SetText(FormatDateTime(Load<asa::Tsqldatetime>(p), described)); return true;
        case asa::DT_DOUBLE: out.SetFloat(Load<double>(p)); return true;
        case asa::DT_FLOAT: out.SetFloat(Load<float>(p)); return true;
        case asa::DT_INT: out.SetInt(Load<int32_t>(p)); return true;
        case asa::DT_SMALLINT: out.SetInt(Load<int16_t>(p)); return true;
        case asa::DT_TINYINT: out.SetInt(Load<uint8_t>(p)); return true;
        case asa::DT_BIGINT: out.SetInt(Load<int64_t>(p)); return true;
        case asa::DT_UNSINT: out.SetInt(Load<uint32_t>(p)); return true;
        case asa::DT_UNSSMALLINT: out.SetInt(Load<uint16_t>(p)); return true;
        case asa::DT_UNSBIGINT: {
            uint64_t u = Load<uint64_t>(p);
            if (u > uint64_t(INT64_MAX))
                out.SetFloat(double(u));
            else
                out.SetInt(int64_t(u));
            return true;
        }
        case asa::DT_BIT: out.SetInt(Load<uint8_t>(p) ? 1 : 0); return true;
        case asa::DT_VARIABLE: {
            std::string name(p, TextLength(p, v.sqllen));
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

namespace {
bool WriteEntryGeneral(const Value& value, SQLVAR& v);
}

bool WriteEntry(const Value& value, SQLVAR& v) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    char* p = static_cast<char*>(v.sqldata);
    // The common pairs of stored and bound type first: one array fetch
    // writes thousands of these.
    if (p && value.type != SQLITE_NULL && v.sqllen > 0) {
        switch (type) {
            case asa::DT_INT:
                if (value.type == SQLITE_INTEGER && value.i >= INT32_MIN && value.i <= INT32_MAX) {
                    Store<int32_t>(p, int32_t(value.i));
                    SetIndicator(v, 0);
                    return true;
                }
                break;
            case asa::DT_BIGINT:
                if (value.type == SQLITE_INTEGER) {
                    Store<int64_t>(p, value.i);
                    SetIndicator(v, 0);
                    return true;
                }
                break;
            case asa::DT_DOUBLE:
                if (value.type == SQLITE_FLOAT || value.type == SQLITE_INTEGER) {
                    Store<double>(p, value.type == SQLITE_FLOAT ? value.d : double(value.i));
                    SetIndicator(v, 0);
                    return true;
                }
                break;
            case asa::DT_STRING:
                if (value.type == SQLITE_TEXT) {
                    size_t cap = size_t(v.sqllen) - 1, len = value.s.size();
                    size_t n = len < cap ? len : cap;
                    std::memcpy(p, value.s.data(), n);
                    p[n] = 0;
                    SetIndicator(v, len > cap ? TruncIndicator(len) : 0);
                    return true;
                }
                break;
            case asa::DT_TIMESTAMP_STRUCT:
                if (value.type == SQLITE_TEXT) {
                    // Parsed in place: the record is packed (alignment 1).
                    auto& rec = *reinterpret_cast<asa::Tsqldatetime*>(p);
                    if (ParseStoredDate(value.s, rec) < 0) ParseDateTime(value.s, rec);
                    SetIndicator(v, 0);
                    return true;
                }
                break;
            default: break;
        }
    }
    return WriteEntryGeneral(value, v);
}

namespace {

// Every other pair; kept apart so the fast pairs above run without its
// stack frame.
[[gnu::noinline]] bool WriteEntryGeneral(const Value& value, SQLVAR& v) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    char* p = static_cast<char*>(v.sqldata);
    if (value.IsNull()) {
        SetIndicator(v, -1);
        if (!p) return true;
        switch (type) {
            case asa::DT_STRING:
            case asa::DT_LONGVARCHAR:
            case asa::DT_DATE:
            case asa::DT_TIME:
            case asa::DT_TIMESTAMP:
                if (v.sqllen > 0) p[0] = 0;
                break;
            case asa::DT_VARCHAR:
            case asa::DT_BINARY:
                if (v.sqllen >= 2) Store<int16_t>(p, 0);
                break;
            default: break;
        }
        return true;
    }
    SetIndicator(v, 0);
    if (!p) return true;
    switch (type) {
        case asa::DT_STRING:
        case asa::DT_LONGVARCHAR:
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP:
        case asa::DT_FIXCHAR: {
            if (v.sqllen <= 0) return true;
            bool bytes = value.type == SQLITE_TEXT || value.type == SQLITE_BLOB;
            std::string text;
            if (!bytes) text = value.AsText();
            const std::string& t = bytes ? value.s : text;
            size_t cap = size_t(v.sqllen) - 1;
            size_t n = t.size() < cap ? t.size() : cap;
            std::memcpy(p, t.data(), n);
            p[n] = 0;
            if (t.size() > cap) SetIndicator(v, TruncIndicator(t.size()));
            return true;
        }
        case asa::DT_VARCHAR:
        case asa::DT_BINARY: {
            if (v.sqllen < 2) return true;
            bool bytes = value.type == SQLITE_TEXT || value.type == SQLITE_BLOB;
            std::string text;
            if (!bytes) text = value.AsText();
            const std::string& t = bytes ? value.s : text;
            size_t cap = size_t(v.sqllen) - 2;
            size_t n = t.size() < cap ? t.size() : cap;
            Store<int16_t>(p, int16_t(n));
            std::memcpy(p + 2, t.data(), n);
            if (t.size() > cap) SetIndicator(v, TruncIndicator(t.size()));
            return true;
        }
        case asa::DT_TIMESTAMP_STRUCT: {
            asa::Tsqldatetime rec;
            if (value.type == SQLITE_TEXT)
                ParseDateTime(value.s, rec);
            else
                std::memset(&rec, 0, sizeof rec);
            Store(p, rec);
            return true;
        }
        case asa::DT_DOUBLE: Store<double>(p, value.AsFloat()); return true;
        case asa::DT_FLOAT: Store<float>(p, float(value.AsFloat())); return true;
        case asa::DT_INT: return StoreInt<int32_t>(p, value);
        case asa::DT_SMALLINT: return StoreInt<int16_t>(p, value);
        case asa::DT_TINYINT: return StoreInt<uint8_t>(p, value);
        case asa::DT_BIGINT: return StoreInt<int64_t>(p, value);
        case asa::DT_UNSINT: return StoreInt<uint32_t>(p, value);
        case asa::DT_UNSSMALLINT: return StoreInt<uint16_t>(p, value);
        case asa::DT_UNSBIGINT: {
            if (value.type == SQLITE_FLOAT) {
                double d = value.d;
                if (!(d >= 0 && d < 18446744073709551616.0) || d != double(uint64_t(d))) return false;
                Store<uint64_t>(p, uint64_t(d));
                return true;
            }
            int64_t i = value.AsInt();
            if (i < 0) return false;
            Store<uint64_t>(p, uint64_t(i));
            return true;
        }
        case asa::DT_BIT: Store<uint8_t>(p, value.AsInt() ? 1 : 0); return true;
        default: return true;
    }
}

}  // namespace

}  // namespace slxlib
