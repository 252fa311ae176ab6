// Values of a plain type at any address, as records, slots and the host's
// buffers hold them: no alignment assumed. Header-only, so that the stand-in
// client library can use it without linking the platform libraries.
#pragma once

#include <cstring>

namespace vcl {

template <class T>
T LoadUnaligned(const void* P) {
    T V;
    std::memcpy(&V, P, sizeof V);
    return V;
}

template <class T>
void StoreUnaligned(void* P, T V) {
    std::memcpy(P, &V, sizeof V);
}

}  // namespace vcl
