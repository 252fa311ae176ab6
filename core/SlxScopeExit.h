// TSlxScopeExit: runs a restore or clean-up when the scope is left, however
// it is left, unless dismissed first.
#pragma once

#include <exception>
#include <utility>

namespace slx {

/// Runs Action when the scope is left, however it is left, unless dismissed first.
template <class F>
class TSlxScopeExit {
public:
    /// Action runs at the end of the scope.
    explicit TSlxScopeExit(F Action) : FAction(std::move(Action)) {}
    /// Runs the action. A raise from the action reaches the caller, except
    /// while an exception already leaves the scope: that one goes on.
    ~TSlxScopeExit() noexcept(false) {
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
    TSlxScopeExit(const TSlxScopeExit&) = delete;
    TSlxScopeExit& operator=(const TSlxScopeExit&) = delete;

    /// The way out was the good one: nothing to undo.
    void Dismiss() { FActive = false; }

private:
    F FAction;
    int FUncaught = std::uncaught_exceptions();
    bool FActive = true;
};

}  // namespace slx
