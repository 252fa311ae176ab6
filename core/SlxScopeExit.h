// TSlxScopeExit: the platform's TScopeExit under the name the core and the
// drivers use (a restore or clean-up on every way out, unless dismissed).
#pragma once

#include "platform/vcl/ScopeExit.h"

namespace slx {

template <class F>
class TSlxScopeExit : public vcl::TScopeExit<F> {
public:
    using vcl::TScopeExit<F>::TScopeExit;
};

template <class F>
TSlxScopeExit(F) -> TSlxScopeExit<F>;

}  // namespace slx
