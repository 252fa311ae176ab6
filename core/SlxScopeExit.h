// TSlxScopeExit: the platform's TScopeExit under the name the core and the
// drivers use (a restore or clean-up on every way out, unless dismissed).
#pragma once

#include "platform/vcl/ScopeExit.h"

namespace slx {

/// Runs Action when the scope is left, however it is left, unless dismissed first.
template <class F>
class TSlxScopeExit : public vcl::TScopeExit<F> {
public:
    /// Action runs when the scope is left; Dismiss() cancels it.
    using vcl::TScopeExit<F>::TScopeExit;
};

/// Takes the action's type from the action: TSlxScopeExit Guard([&] { ... });
template <class F>
TSlxScopeExit(F) -> TSlxScopeExit<F>;

}  // namespace slx
