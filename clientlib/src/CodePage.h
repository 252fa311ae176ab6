// Texts at the client boundary: the client speaks Windows-1252, the database
// file holds UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace slxlib {

// True when no byte has its high bit set: such text is the same in both forms.
inline bool IsAscii(const char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80)
            return false;
    return true;
}
inline bool IsAscii(std::string_view s) {
    return IsAscii(s.data(), s.size());
}

// Client bytes to UTF-8: every byte is one character, so nothing is lost.
std::string ClientToUtf8(std::string_view client);
// UTF-8 to client bytes. A character the code page cannot hold becomes '?';
// a byte that is no part of a valid UTF-8 sequence is taken as it is.
std::string Utf8ToClient(std::string_view utf8);
// Characters of UTF-8 text counted as the client counts them (its bytes).
size_t ClientLength(std::string_view utf8);
// The longest head of UTF-8 text that holds at most n client characters.
std::string_view Utf8Head(std::string_view utf8, size_t n);

}  // namespace slxlib
