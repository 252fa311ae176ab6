// Internals shared by the stand-in client library's units.
#pragma once

#include <cstdint>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

#include "sqlany/dblib.h"

namespace slxlib {

using asa::SQLCA;
using asa::SQLDA;
using asa::SQLVAR;

// Version of this build (7 default, 6 and 5 take the legacy context block),
// defined per build in Version.cpp.
extern const int kBuildVersion;

// ---------------------------------------------------------------------------
// Process-wide state is made once and never destroyed by a static destructor:
// a caller held in a static object may still call in while the program ends.
// A destructor function of the library frees it instead; that runs when the
// library is unloaded or, at exit, after the exit handlers (so after those
// callers). Put beside the object's definition, in the same namespace.
#define SLX_FREE_AT_UNLOAD(object) SLX_FREE_AT_UNLOAD_(object, __LINE__)
#define SLX_FREE_AT_UNLOAD_(object, line) SLX_FREE_AT_UNLOAD__(object, line)
#define SLX_FREE_AT_UNLOAD__(object, line)                 \
    [[gnu::destructor]] static void FreeAtUnload##line() { \
        delete &(object);                                  \
    }

// ---------------------------------------------------------------------------
// Case-insensitive helpers (ASCII fold: catalog names and keywords).
inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
inline bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}
inline std::string ToLower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        c = Lower(c);
    return r;
}
struct CiLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            char x = Lower(a[i]), y = Lower(b[i]);
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};
std::string Trim(std::string_view s);
// Double-quoted identifier with inner quotes doubled.
std::string QuoteIdent(std::string_view name);
// Single-quoted literal with inner quotes doubled.
std::string QuoteLiteral(std::string_view text);

// ---------------------------------------------------------------------------
// A column or variable value as SQLite holds it.
struct Value {
    int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    int64_t i = 0;
    double d = 0;
    std::string s;  // text or bytes

    bool IsNull() const { return type == SQLITE_NULL; }
    void SetNull() {
        type = SQLITE_NULL;
        s.clear();
    }
    void SetInt(int64_t v) {
        type = SQLITE_INTEGER;
        i = v;
    }
    void SetFloat(double v) {
        type = SQLITE_FLOAT;
        d = v;
    }
    void SetText(std::string_view v) {
        type = SQLITE_TEXT;
        s.assign(v.data(), v.size());
    }
    void SetBlob(std::string_view v) {
        type = SQLITE_BLOB;
        s.assign(v.data(), v.size());
    }
    // Reads column c of a stepped statement. Our connections are opened
    // without SQLite's mutex, so one call gives the value.
    void FromColumn(sqlite3_stmt* st, int c) { FromSqlite(sqlite3_column_value(st, c)); }
    inline void FromSqlite(sqlite3_value* v);
    void Bind(sqlite3_stmt* st, int index) const;
    // Text form (numbers as SQLite prints them).
    std::string AsText() const;
    int64_t AsInt() const;
    double AsFloat() const;
};

// True when d converts to a 64-bit integer (false for NaN): outside that
// range the conversion is undefined.
inline bool FitsInt64(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

inline void Value::FromSqlite(sqlite3_value* v) {
    type = sqlite3_value_type(v);
    switch (type) {
        case SQLITE_INTEGER:
            i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            d = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT: {
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            if (t)
                s.assign(t, size_t(sqlite3_value_bytes(v)));
            else
                s.clear();
            break;
        }
        case SQLITE_BLOB: {
            const void* b = sqlite3_value_blob(v);
            if (b)
                s.assign(static_cast<const char*>(b), size_t(sqlite3_value_bytes(v)));
            else
                s.clear();
            break;
        }
        default:
            type = SQLITE_NULL;
            break;
    }
}

// A value read where it lies: in SQLite's memory for the row a statement
// just stepped, in a cursor's copy of a row, or in a Value. Valid while
// that memory stays.
struct ValueView {
    int type = SQLITE_NULL;
    int64_t i = 0;
    double d = 0;
    const char* p = "";  // text or bytes
    size_t n = 0;

    std::string_view s() const { return {p, n}; }
    static ValueView Of(const Value& v) { return {v.type, v.i, v.d, v.s.data(), v.s.size()}; }
    static inline ValueView Of(sqlite3_value* v);
    Value ToValue() const;
};

inline ValueView ValueView::Of(sqlite3_value* v) {
    ValueView r;
    r.type = sqlite3_value_type(v);
    switch (r.type) {
        case SQLITE_INTEGER:
            r.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            r.d = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
            if (const unsigned char* t = sqlite3_value_text(v)) {
                r.p = reinterpret_cast<const char*>(t);
                r.n = size_t(sqlite3_value_bytes(v));
            }
            break;
        case SQLITE_BLOB:
            if (const void* b = sqlite3_value_blob(v)) {
                r.p = static_cast<const char*>(b);
                r.n = size_t(sqlite3_value_bytes(v));
            }
            break;
        default:
            r.type = SQLITE_NULL;
            break;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Status and message of a call, left in the SQLCA.
void ResetSqlca(SQLCA* ca);
// Sets sqlcode, sqlstate and sqlerrmc (the parameter text); the full text is
// kept for sqlerror_message.
void SetStatus(SQLCA* ca, int32_t code, std::string_view param = {});
// Message text for a code with its parameter.
std::string MessageFor(int32_t code, std::string_view param);
std::string MessageOf(SQLCA* ca);      // for sqlerror_message
void ForgetMessages(const SQLCA* ca);  // db_fini
// Maps a SQLite failure of handle h to a status in the SQLCA.
void SetSqliteError(SQLCA* ca, sqlite3* h, int rc);
// What the connection's authorizer (Confine, Database.cpp) refused last on this thread.
std::string LastRefused();

// ---------------------------------------------------------------------------
// Date-time text <-> record.
bool ParseDateTime(std::string_view text, asa::Tsqldatetime& rec);
// A date-time in the form the database stores it (YYYY-MM-DD, HH:MM:SS[.f],
// YYYY-MM-DD HH:MM:SS[.f]): 1 read into rec, 0 that form but no valid value,
// -1 another form (ParseDateTime reads it).
int ParseStoredDateTime(std::string_view text, asa::Tsqldatetime& rec);
// Text for a record: a date alone when the time is midnight, a time alone
// when the date fields are zero, else a full timestamp.
std::string FormatDateTime(const asa::Tsqldatetime& rec, int described = 0);
// FormatDateTime into out (room for 27 characters); returns the length.
size_t FormatDateTimeTo(char* out, const asa::Tsqldatetime& rec, int described);
// A day of the calendar: month 1 to 12, day within it (any year).
bool ValidDate(int y, int mo, int d);

// ---------------------------------------------------------------------------
// Host variable values: SQLDA entry <-> Value.
class Connection;
// Reads entry v as a value (text in the client's code page becomes UTF-8);
// false (status set) for a type we cannot read, a length beyond the entry's
// buffer, an impossible date-time record or an unknown connection variable.
bool ReadEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, Value& out, int described = 0);
// Binds entry v as parameter index of st, as ReadEntry and Value::Bind
// would. Text that needs no conversion is bound in place, a date-time record
// as text in scratch (kEntryScratch bytes, or none): borrowed is then set, and
// the binding must go before the entry's buffer or scratch does.
constexpr size_t kEntryScratch = 32;
bool BindEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, sqlite3_stmt* st, int index,
               bool& borrowed, char* scratch);
// Writes value into entry v (bound type in v.sqltype), with truncation
// marked in the indicator: 0, or the status that refuses it (a number out of
// the bound type's range, text that is no number or date-time, a NULL without
// an indicator, a buffer too small for the type). A refused slot is left as
// it was.
int32_t PutEntry(const Value& value, SQLVAR& v);
int32_t PutEntry(const ValueView& value, SQLVAR& v);
// Leaves the refusal PutEntry gave for value in the SQLCA.
void SetPutStatus(SQLCA* ca, int32_t status, const Value& value, const SQLVAR& v);
void SetPutStatus(SQLCA* ca, int32_t status, const ValueView& value, const SQLVAR& v);
// Text that is a number, blanks around it allowed: an integer when it is one
// that fits, else a double; false when it is no number.
bool ParseNumber(std::string_view text, Value& out);
// Name of a bound or described type, for messages.
const char* TypeName(int type);

// Entries of a descriptor in use, never more than it has room for.
inline int Entries(const SQLDA* da) {
    if (!da)
        return 0;
    int n = da->sqld < da->sqln ? da->sqld : da->sqln;
    return n > 0 ? n : 0;
}
// Entries to fill when the caller leaves sqld 0 (names, buffers).
inline int EntriesOrRoom(const SQLDA* da) {
    if (!da)
        return 0;
    return da->sqld > 0 ? Entries(da) : (da->sqln > 0 ? da->sqln : 0);
}

// Name of an entry (up to 30 characters).
std::string EntryName(const SQLVAR& v);
void SetEntryName(SQLVAR& v, std::string_view name);

// Password digest (hex SHA-256 of salt and password).
std::string PasswordDigest(std::string_view salt, std::string_view password);

}  // namespace slxlib
