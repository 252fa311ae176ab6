// TScopeExit: runs a restore or clean-up when the scope is left, however it
// is left, unless dismissed first. Header-only, for every layer.
#pragma once

#include <exception>
#include <utility>

namespace vcl {

template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
    // A raise from the action reaches the caller, except while an exception
    // already leaves the scope: that one goes on.
    ~TScopeExit() noexcept(false) {
        if (!FActive)
            return;
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                FAction();
            } catch (...) {
            }
        } else {
            FAction();
        }
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // The way out was the good one: nothing to undo.
    void Dismiss() { FActive = false; }

private:
    F FAction;
    int FUncaught = std::uncaught_exceptions();
    bool FActive = true;
};

}  // namespace vcl
