/// @file
/// TAsaSqlda: the one owner of a client-library descriptor. It frees the
/// descriptor with the call that matches how it was made: with indicators,
/// without them, or filled with data buffers.
#pragma once

#include <utility>

#include "sqlany/dblib.h"

namespace slx {

/// Owns one descriptor (SQLDA) and frees it with the call it was made for.
class TAsaSqlda {
public:
    /// The library call that frees the descriptor.
    using TFree = void (*)(asa::SQLDA*);

    /// Owns nothing.
    TAsaSqlda() noexcept = default;
    /// Owns Da (none is allowed), to be freed with Free.
    TAsaSqlda(asa::SQLDA* Da, TFree Free) noexcept : FDa(Da), FFree(Free) {}
    /// Takes Other's descriptor over; Other owns nothing after.
    TAsaSqlda(TAsaSqlda&& Other) noexcept
        : FDa(std::exchange(Other.FDa, nullptr)), FFree(Other.FFree) {}
    /// Frees the own descriptor, then takes Other's over.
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
    /// Frees the descriptor.
    ~TAsaSqlda() { Reset(); }

    /// Frees the descriptor now; owns nothing after.
    void Reset() noexcept {
        if (FDa && FFree)
            FFree(FDa);
        FDa = nullptr;
    }
    /// Gives up ownership, for a descriptor that another call takes over.
    asa::SQLDA* Release() noexcept { return std::exchange(FDa, nullptr); }

    /// The descriptor; none when empty.
    asa::SQLDA* Get() const noexcept { return FDa; }
    /// The descriptor's fields.
    asa::SQLDA* operator->() const noexcept { return FDa; }
    /// A descriptor is owned.
    explicit operator bool() const noexcept { return FDa != nullptr; }

private:
    asa::SQLDA* FDa = nullptr;
    TFree FFree = nullptr;
};

}  // namespace slx
