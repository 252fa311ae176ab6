// Server events of the stand-in: the callbacks registered per SQLCA, the
// request state that the wait callback and cancel work on.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Engine.h"

namespace slxlib {

// A request of a connection runs between these two (they nest): working is
// set, a stale cancel is cleared and SQLite's progress handler fires the wait
// callback now and then and interrupts a cancelled statement.
void BeginRequest(Connection& c);
void EndRequest(Connection& c);

struct RequestScope {
    explicit RequestScope(Connection& c) : conn(c) { BeginRequest(c); }
    ~RequestScope() { EndRequest(conn); }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
    Connection& conn;
};

// db_cancel_request: marks the running request of ca cancelled and wakes a
// waiting one. Harmless when nothing runs.
void CancelRequest(SQLCA* ca);
bool CancelPending(SQLCA* ca);

// While a request blocks in the stand-in itself (waitfor, alert receive), the
// waker is what cancel calls to end the wait.
void SetWaker(SQLCA* ca, std::function<void()> waker);

// Sleeps for d, firing the wait callback; false with -299 left in the SQLCA
// when the request was cancelled.
bool Delay(Connection& c, std::chrono::milliseconds d);

// Interval between two wait callbacks of one request.
constexpr std::chrono::milliseconds kWaitInterval{50};

// Callback firing (synchronous, on the caller's thread; never under a lock).
bool HasCallback(SQLCA* ca, int kind);
void FireWait(SQLCA* ca);
void FireStart(SQLCA* ca);
void FireFinish(SQLCA* ca);
void FireMessage(SQLCA* ca, uint16_t type, int32_t code, const std::string& text);
void FireDropped(SQLCA* ca, const std::string& name);
// Lines separated by CR LF, handed over in a writable buffer.
void FireDebug(SQLCA* ca, const std::string& text);

}  // namespace slxlib
