// Windows-1252 <-> UTF-8. The five bytes the code page leaves undefined map
// to the control characters of the same number, so every byte round-trips.
#include "CodePage.h"

namespace slxlib {

namespace {

// Characters of the bytes 0x80 to 0x9F.
const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character, or -1 when the code page has none.
int ByteOf(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

// One UTF-8 sequence at p: its character and length, or -1 (length 1) when
// the byte starts no valid sequence.
int32_t Decode(const unsigned char* p, size_t n, size_t& len) {
    len = 1;
    unsigned char b = p[0];
    if (b < 0x80)
        return b;
    size_t need;
    uint32_t c, min;
    if ((b & 0xE0) == 0xC0)
        need = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0)
        need = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0)
        need = 4, c = b & 0x07, min = 0x10000;
    else
        return -1;
    if (n < need)
        return -1;
    for (size_t i = 1; i < need; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    len = need;
    return int32_t(c);
}

void Append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ClientToUtf8(std::string_view client) {
    if (IsAscii(client))
        return std::string(client);
    std::string out;
    out.reserve(client.size() + client.size() / 2);
    for (char ch : client) {
        unsigned char b = static_cast<unsigned char>(ch);
        Append(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}

std::string Utf8ToClient(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0, n = utf8.size(), len;
    while (i < n) {
        int32_t c = Decode(p + i, n - i, len);
        if (c < 0) {
            out += char(p[i]);  // not UTF-8: a byte the client wrote as it is
        } else {
            int b = ByteOf(uint32_t(c));
            out += b < 0 ? '?' : char(b);
        }
        i += len;
    }
    return out;
}

size_t ClientLength(std::string_view utf8) {
    if (IsAscii(utf8))
        return utf8.size();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0, n = utf8.size(), count = 0, len;
    while (i < n) {
        Decode(p + i, n - i, len);
        i += len;
        ++count;
    }
    return count;
}

std::string_view Utf8Head(std::string_view utf8, size_t chars) {
    if (utf8.size() <= chars)
        return utf8;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0, n = utf8.size(), len;
    while (i < n && chars > 0) {
        Decode(p + i, n - i, len);
        i += len;
        --chars;
    }
    return utf8.substr(0, i);
}

}  // namespace slxlib
