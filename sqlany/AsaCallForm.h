/// @file
/// The two calling forms of the client library's dbpp_ entry points: below
/// version 7 each takes the session's legacy context block right after the
/// SQLCA. The one place that picks the form, for calls and for placeholders.
#pragma once

#include <cstdint>

#include "core/SlxMessages.h"
#include "sqlany/dblib.h"

namespace slx {

/// Library versions below 7 take the legacy context after the SQLCA.
constexpr bool AsaUsesLegacyForm(uint8_t LibraryVersion) {
    return LibraryVersion < 7;
}

/// The legacy form of the entry-point type F.
template <class F>
struct TAsaLegacyForm;
/// The legacy form of an entry point: the context pointer after the SQLCA.
template <class R, class... A>
struct TAsaLegacyForm<R (*)(asa::SQLCA*, A...)> {
    /// The entry point's type with the context pointer added.
    using Type = R (*)(asa::SQLCA*, void*, A...);
};

/// Calls Entry in the legacy form (Context after the SQLCA) when Legacy,
/// in the modern form otherwise.
template <class... A, class... P>
inline void AsaCallDbpp(void (*Entry)(asa::SQLCA*, A...), bool Legacy, void* Context,
                        asa::SQLCA* Sqlca, P&&... Args) {
    if (Legacy) {
        using Old = typename TAsaLegacyForm<void (*)(asa::SQLCA*, A...)>::Type;
        reinterpret_cast<Old>(reinterpret_cast<void (*)()>(Entry))(Sqlca, Context,
                                                                   static_cast<A>(Args)...);
    } else {
        Entry(Sqlca, static_cast<A>(Args)...);
    }
}

/// The placeholder bound for a missing dbpp_ entry point of type Fn: it
/// raises when called, in whichever form it is called.
template <class Fn>
Fn AsaMissingDbpp(bool Legacy) {
    using Old = typename TAsaLegacyForm<Fn>::Type;
    return Legacy ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(SlxDummyProcFor<Old>()))
                  : SlxDummyProcFor<Fn>();
}

}  // namespace slx
