// The manual-reset event, on the lock of the main-thread queue.
#include "platform/vcl/SyncObjs.h"

namespace vcl {

bool WaitUntil(const std::function<bool()>& Ready, uint32_t Timeout, bool Serve);

TEvent::TEvent(bool InitialState, const std::string& Name) : FSignaled(InitialState) {
    (void)Name;  // named events are not used here
}

void TEvent::SetEvent() {
    FSignaled = true;
    WakeMainThreadWaiters();
}

void TEvent::ResetEvent() {
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t Timeout) {
    return WaitUntil([this] { return FSignaled.load(); }, Timeout, false) ? wrSignaled : wrTimeout;
}

TWaitResult TEvent::WaitForServing(uint32_t Timeout) {
    return WaitUntil([this] { return FSignaled.load(); }, Timeout, true) ? wrSignaled : wrTimeout;
}

}  // namespace vcl
