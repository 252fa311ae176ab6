// Values: SQLite values, numbers in text and host-variable entries in every
// bound type (date-time text is in DateTimeText.cpp).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "CodePage.h"
#include "Common.h"
#include "Slots.h"
#include "platform/vcl/TrimView.h"

namespace slxlib {

// Carries values between SQLite, the client's host-variable slots and date-time records. On the
// way in, ReadEntry turns a slot into a Value, while BindEntry puts common types straight on the
// statement and falls back to ReadEntry for the rest. On the way out, PutEntryGeneral writes a
// value into a slot and returns a status number, which SetPutStatus later turns into a message.
// Date-time text is first tried at fixed places by ParseStored and then by the slower general
// parse in ParseDateTime. In both directions a slot's sqllen is checked before its buffer is
// touched, and a negative indicator means null.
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
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go away at once;
            // BindEntry relies on this when it binds a local one.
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
            // Fifteen digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001. A
            // whole number such as 3.0 comes out as 3.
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
            // The range is tested before the cast, since converting a double that does not fit is
            // undefined in C++.
            if (FitsInt64(d))
                return int64_t(d);
            return d > 0 ? INT64_MAX : d < 0 ? INT64_MIN : 0;  // saturates; NaN is 0
        }
        case SQLITE_TEXT:
            // Reads the leading number and ignores the rest: "12abc" is 12 and "abc" is 0.
            // ParseNumber is the strict reader.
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
// Numbers in text.
bool ParseNumber(std::string_view t, Value& out) {
    t = vcl::TrimView(t);
    const size_t e = t.size();
    size_t p = 0, digits = 0;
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
    std::string text(t);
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

// The mask drops the flag bits that can accompany a type code. The date-time codes used for text
// slots have their own names, while other codes not listed count as varchar.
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
    // The length comes from the client's structure, so it is held to 0..30 before the data is
    // read. A zero inside that range ends the name early.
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
    // The limit of 30 counts bytes after conversion to the client's code page, not characters of
    // the UTF-8 name.
    size_t n = client.size() < 30 ? client.size() : 30;
    std::memset(v.sqlname.data, 0, sizeof v.sqlname.data);
    std::memcpy(v.sqlname.data, client.data(), n);
    v.sqlname.length = int16_t(n);
}

namespace {

// Zero-terminated text within cap bytes.
size_t TextLength(const char* p, size_t cap) {
    // Without a zero the result equals cap. Callers compare the two to tell terminated text from a
    // buffer filled to its end.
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
    // ASCII text is the same in both encodings and skips the conversion.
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
    // Year, month and day of 0 mark a record that holds just a time, as ParseDateTime leaves it
    // for "12:30". Since months count from 0, the call below adds 1.
    if (r.Year == 0 && r.Month == 0 && r.Day == 0)
        return true;
    return ValidDate(r.Year, r.Month + 1, r.Day);
}

int16_t TruncIndicator(size_t full) {
    // An indicator has 16 bits: a length of 40000 stored as it is would become -25536, and a
    // negative indicator means null.
    return int16_t(full > 32767 ? 32767 : full);
}

}  // namespace

bool ReadEntry(SQLCA* ca, Connection* conn, const SQLVAR& v, Value& out, int described) {
    int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    if ((v.sqlind && vcl::LoadUnaligned<int16_t>(v.sqlind) < 0) || !v.sqldata) {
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
            int16_t n = vcl::LoadUnaligned<int16_t>(p);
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
            const auto rec = vcl::LoadUnaligned<asa::Tsqldatetime>(p);
            if (!ValidRecord(rec)) {
                SetStatus(ca, asa::SQLE_CONVERSION_ERROR,
                          "'" + FormatDateTime(rec) + "' to timestamp");
                return false;
            }
            out.SetText(FormatDateTime(rec, described));
            return true;
        }
        case asa::DT_DOUBLE:
            out.SetFloat(vcl::LoadUnaligned<double>(p));
            return true;
        case asa::DT_FLOAT:
            out.SetFloat(vcl::LoadUnaligned<float>(p));
            return true;
        case asa::DT_INT:
            out.SetInt(vcl::LoadUnaligned<int32_t>(p));
            return true;
        case asa::DT_SMALLINT:
            out.SetInt(vcl::LoadUnaligned<int16_t>(p));
            return true;
        case asa::DT_TINYINT:
            out.SetInt(vcl::LoadUnaligned<uint8_t>(p));
            return true;
        case asa::DT_BIGINT:
            out.SetInt(vcl::LoadUnaligned<int64_t>(p));
            return true;
        case asa::DT_UNSINT:
            out.SetInt(vcl::LoadUnaligned<uint32_t>(p));
            return true;
        case asa::DT_UNSSMALLINT:
            out.SetInt(vcl::LoadUnaligned<uint16_t>(p));
            return true;
        case asa::DT_UNSBIGINT: {
            uint64_t u = vcl::LoadUnaligned<uint64_t>(p);
            if (u > uint64_t(INT64_MAX))
                out.SetFloat(double(u));
            else
                out.SetInt(int64_t(u));
            return true;
        }
        case asa::DT_BIT:
            out.SetInt(vcl::LoadUnaligned<uint8_t>(p) ? 1 : 0);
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
    if ((v.sqlind && vcl::LoadUnaligned<int16_t>(v.sqlind) < 0) || !v.sqldata) {
        sqlite3_bind_null(st, index);
        return true;
    }
    const char* p = static_cast<const char*>(v.sqldata);
    // The common types straight from the entry; the rest as ReadEntry reads them.
    const size_t fixed = FixedSize(type);
    if (!fixed || (v.sqllen >= 0 && size_t(v.sqllen) >= fixed)) {
        switch (type) {
            case asa::DT_INT:
                sqlite3_bind_int64(st, index, vcl::LoadUnaligned<int32_t>(p));
                return true;
            case asa::DT_BIGINT:
                sqlite3_bind_int64(st, index, vcl::LoadUnaligned<int64_t>(p));
                return true;
            case asa::DT_DOUBLE:
                sqlite3_bind_double(st, index, vcl::LoadUnaligned<double>(p));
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
                const auto rec = vcl::LoadUnaligned<asa::Tsqldatetime>(p);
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
    // p and n are read for text and blobs alone; other types carry their value in i or d.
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

// Builds the message after a put has failed, so the put itself returns just a number and formats
// no text on the normal path. PutEntryGeneral gives SQLE_INVALID_HOST_VAR for slots that are too
// small, which is why TooSmall describes it.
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
    // Text must be a number as a whole, so "12abc" and the empty text fail here. Blobs take this
    // way too and are read as text.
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
    vcl::StoreUnaligned<T>(p, T(v));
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
            vcl::StoreUnaligned<uint64_t>(p, UINT64_MAX);
            return 0;
        }
        if (!(d >= 0 && d < 18446744073709551616.0) || d != double(uint64_t(d)))
            return asa::SQLE_VALUE_OUT_OF_RANGE;
        vcl::StoreUnaligned<uint64_t>(p, uint64_t(d));
        return 0;
    }
    if (num.i < 0)
        return asa::SQLE_VALUE_OUT_OF_RANGE;
    vcl::StoreUnaligned<uint64_t>(p, uint64_t(num.i));
    return 0;
}

// At most cap of the value's bytes as the client sees them; full gets the
// length of the whole. Only the part that fits is converted.
std::string_view ClientBytes(const ValueView& value, size_t cap, std::string& work, size_t& full) {
    // The returned view points into the value's own bytes or into work, so both must outlive its
    // use.
    if (value.type == SQLITE_TEXT && !IsAscii(value.p, value.n)) {
        std::string_view head = Utf8Head(value.s(), cap);
        work = Utf8ToClient(head);
        // When the head is the whole text, its converted length is already the full one; otherwise
        // the length is determined separately for the indicator.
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
                vcl::StoreUnaligned<int16_t>(p, 0);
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
            vcl::StoreUnaligned<int16_t>(p, int16_t(t.size()));
            std::memcpy(p + 2, t.data(), t.size());
            SetIndicator(v, full > cap ? TruncIndicator(full) : 0);
            return 0;
        }
        case asa::DT_TIMESTAMP_STRUCT: {
            asa::Tsqldatetime rec;
            if (value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT ||
                !ParseDateTime(value.s(), rec))
                return asa::SQLE_CONVERSION_ERROR;
            vcl::StoreUnaligned(p, rec);
            break;
        }
        case asa::DT_DOUBLE:
        case asa::DT_FLOAT: {
            Value num;
            if (!AsNumber(value, num))
                return asa::SQLE_CONVERSION_ERROR;
            if (type == asa::DT_DOUBLE)
                vcl::StoreUnaligned<double>(p, num.AsFloat());
            else
                vcl::StoreUnaligned<float>(p, float(num.AsFloat()));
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
            vcl::StoreUnaligned<uint8_t>(p, num.AsFloat() != 0 ? 1 : 0);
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
