// Writing values into the caller's slots: the common pairs of stored and
// bound type in line, for the inner loop of a fetch; the rest in Values.cpp.
#pragma once

#include "CodePage.h"
#include "Common.h"
#include "platform/vcl/Unaligned.h"

namespace slxlib {

inline void SetIndicator(SQLVAR& v, int16_t value) {
    if (v.sqlind)
        vcl::StoreUnaligned<int16_t>(v.sqlind, value);
}

// n bytes from src to dst; the short texts of most columns without a call.
inline void CopyBytes(char* dst, const char* src, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else if (n) {
        std::memcpy(dst, src, n);
    }
}

// PutEntry for the pairs PutSlot does not write itself (the value by copy,
// so that the fast pairs keep theirs in registers).
int32_t PutEntryGeneral(ValueView value, SQLVAR& v);

// PutEntry, with the common pairs in line.
[[gnu::always_inline]] inline int32_t PutSlot(const ValueView& value, SQLVAR& v) {
    const int16_t type = int16_t(v.sqltype & asa::DT_TYPES);
    char* p = static_cast<char*>(v.sqldata);
    if (p) {
        switch (type) {
            case asa::DT_INT:
                if (value.type == SQLITE_INTEGER && value.i >= INT32_MIN && value.i <= INT32_MAX &&
                    v.sqllen >= 4) {
                    vcl::StoreUnaligned<int32_t>(p, int32_t(value.i));
                    SetIndicator(v, 0);
                    return 0;
                }
                break;
            case asa::DT_BIGINT:
                if (value.type == SQLITE_INTEGER && v.sqllen >= 8) {
                    vcl::StoreUnaligned<int64_t>(p, value.i);
                    SetIndicator(v, 0);
                    return 0;
                }
                break;
            case asa::DT_DOUBLE:
                if (value.type == SQLITE_FLOAT && v.sqllen >= 8) {
                    vcl::StoreUnaligned<double>(p, value.d);
                    SetIndicator(v, 0);
                    return 0;
                }
                if (value.type == SQLITE_INTEGER && v.sqllen >= 8) {
                    vcl::StoreUnaligned<double>(p, double(value.i));
                    SetIndicator(v, 0);
                    return 0;
                }
                break;
            case asa::DT_STRING:
                // Text that fits and needs no conversion; the rest in general.
                if (value.type == SQLITE_TEXT && v.sqllen > 0 && value.n < size_t(v.sqllen) &&
                    IsAscii(value.p, value.n)) {
                    CopyBytes(p, value.p, value.n);
                    p[value.n] = 0;
                    SetIndicator(v, 0);
                    return 0;
                }
                break;
            case asa::DT_TIMESTAMP_STRUCT:
                if (value.type == SQLITE_TEXT && v.sqllen >= int16_t(sizeof(asa::Tsqldatetime))) {
                    asa::Tsqldatetime rec;
                    const int stored = ParseStoredDateTime(value.s(), rec);
                    if (stored == 0)
                        return asa::SQLE_CONVERSION_ERROR;
                    if (stored > 0) {
                        vcl::StoreUnaligned(p, rec);
                        SetIndicator(v, 0);
                        return 0;
                    }
                }
                break;
            default:
                break;
        }
    }
    return PutEntryGeneral(value, v);
}

}  // namespace slxlib
