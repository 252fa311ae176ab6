// TAsaSqlda: the one owner of a client-library descriptor. It frees the
// descriptor with the call that matches how it was made: with indicators,
// without them, or filled with data buffers.
#pragma once

#include <utility>

#include "sqlany/dblib.h"

namespace slx {

class TAsaSqlda {
public:
    using TFree = void (*)(asa::SQLDA*);

    TAsaSqlda() noexcept = default;
    TAsaSqlda(asa::SQLDA* Da, TFree Free) noexcept : FDa(Da), FFree(Free) {}
    TAsaSqlda(TAsaSqlda&& Other) noexcept
        : FDa(std::exchange(Other.FDa, nullptr)), FFree(Other.FFree) {}
    TAsaSqlda& operator=(TAsaSqlda&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FDa = std::exchange(Other.FDa, nullptr);
            FFree = Other.FFree;
        }
        return *this;
    }
    TAsaSqlda(const TAsaSqlda&) = delete;
    TAsaSqlda& operator=(const TAsaSqlda&) = delete;
    ~TAsaSqlda() { Reset(); }

    void Reset() noexcept {
        if (FDa && FFree)
            FFree(FDa);
        FDa = nullptr;
    }
    // Gives up ownership, for a descriptor that another call takes over.
    asa::SQLDA* Release() noexcept { return std::exchange(FDa, nullptr); }

    asa::SQLDA* Get() const noexcept { return FDa; }
    asa::SQLDA* operator->() const noexcept { return FDa; }
    explicit operator bool() const noexcept { return FDa != nullptr; }

private:
    asa::SQLDA* FDa = nullptr;
    TFree FFree = nullptr;
};

}  // namespace slx
