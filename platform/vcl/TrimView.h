// TrimView: a text without the chars <= ' ' at both ends, as a view of it.
// Header-only, for the units that build on their own (the stand-in client
// library, the connect-string parser).
#pragma once

#include <string_view>

namespace vcl {

inline std::string_view TrimView(std::string_view S) {
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return S.substr(B, E - B);
}

}  // namespace vcl
