// Declared SQL types -> described client types and catalog domains.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace slxlib {

struct TypeInfo {
    int16_t described = 0;  // described type code, without the nullable bit
    int16_t len = 0;        // described sqllen (decimal: precision | scale << 8)
    int domain = 0;         // catalog domain number
    int width = 0;          // catalog width
    int scale = 0;          // catalog scale
    bool exact = true;      // a type we know by name, not one guessed from SQLite's affinity
};

TypeInfo MapDeclaredType(std::string_view declared);
const char* DomainName(int domain);

}  // namespace slxlib
