// Fuzz target: the stand-in client library's connection-string parser and
// the masking of the password in what it records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    slxlib::Params P = slxlib::ParseParams(Text.c_str());
    slxlib::MaskParams(Text.c_str());
    slxlib::FilePrefix(P["dbf"]);
    return 0;
}
