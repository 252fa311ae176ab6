// Fuzz target: the parameter list's form stream "Data". A damaged stream is
// refused with an exception; one that reads must write back the same bytes
// that its own written form reads back to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "dataset/SlxBasDS.h"

namespace {

std::vector<uint8_t> Written(const slx::TSolenParams& L) {
    vcl::TMemoryStream S;
    L.WriteBinaryData(&S);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.Size());
}

void Read(slx::TSolenParams& L, const uint8_t* Data, size_t Size) {
    vcl::TMemoryStream S;
    if (Size > 0)
        S.WriteBuffer(Data, int32_t(Size));
    S.SetPosition(0);
    L.ReadBinaryData(&S);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    slx::TSolenParams L(nullptr);
    try {
        Read(L, Data, Size);
    } catch (const std::exception&) {
        return 0;  // refused: fine, as long as nothing was read past the end
    }
    // A list that was read but cannot be written again (a value the format
    // cannot hold) is refused by the writer; anything written must read back.
    std::vector<uint8_t> First;
    try {
        First = Written(L);
    } catch (const std::exception&) {
        return 0;
    }
    slx::TSolenParams Back(nullptr);
    Read(Back, First.data(), First.size());
    if (Written(Back) != First)
        std::abort();
    return 0;
}
