// Synchronisation objects: a manual-reset event.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/vcl/Threads.h"

namespace vcl {

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Manual-reset event: once set it stays set until reset; every waiter wakes.
class TEvent : public TObject {
public:
    explicit TEvent(bool InitialState = false, const std::string& Name = std::string());
    ~TEvent() override = default;
    std::string ClassName() const override { return "TEvent"; }

    void SetEvent();
    void ResetEvent();
    bool Signaled() const { return FSignaled; }
    // Timeout in ms, INFINITE for no limit. A plain wait on any thread.
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);
    // The same, but on the main thread it keeps serving Synchronize.
    TWaitResult WaitForServing(uint32_t Timeout = INFINITE);

private:
    std::atomic<bool> FSignaled;
};

}  // namespace vcl
