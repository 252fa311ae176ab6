// Callbacks and the state of the running request per SQLCA.
#include "Events.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CodePage.h"

namespace slxlib {

namespace {

using Clock = std::chrono::steady_clock;

// State hangs on the SQLCA and not on the connection, because a cancel call brings nothing but the
// SQLCA. m guards conn, depth and waker; cancel is atomic since Tick reads it without the lock.
struct ReqState {
    std::mutex m;
    std::condition_variable cv;  // Delay sleeps on it
    SQLCA* ca = nullptr;
    Connection* conn = nullptr;
    int depth = 0;
    std::atomic<bool> cancel{false};
    bool waitCb = false;  // a wait callback was registered when the request began
    std::function<void()> waker;
    Clock::time_point lastWait;  // the request's own thread only
};

std::mutex gStatesMutex;
std::map<SQLCA*, std::shared_ptr<ReqState>>& gStates =
    *new std::map<SQLCA*, std::shared_ptr<ReqState>>;
SLX_FREE_AT_UNLOAD(gStates)

std::shared_ptr<ReqState> StateOf(SQLCA* ca) {
    std::lock_guard<std::mutex> lock(gStatesMutex);
    auto& s = gStates[ca];
    // operator[] leaves an empty pointer under a new key, so the first use of an SQLCA creates its
    // state here, from whichever thread it comes.
    if (!s) {
        s = std::make_shared<ReqState>();
        s->ca = ca;
    }
    return s;
}

// Copies the pointer out under the registry lock and lets the caller invoke it after the release,
// so a callback can itself fire or look up callbacks without a deadlock. A kind out of range gives
// nullptr, just like one with nothing registered.
asa::Tdb_callback CallbackOf(SQLCA* ca, int kind) {
    if (kind < 0 || kind >= asa::DB_CALLBACK_KIND_COUNT)
        return nullptr;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.callbacks.find(ca);
    return it == r.callbacks.end() ? nullptr : it->second[size_t(kind)];
}

// Wait callback at most every kWaitInterval; true when the request is
// cancelled. Runs on the request's thread only.
bool Tick(ReqState& s) {
    if (s.cancel.load(std::memory_order_relaxed))
        return true;
    if (!s.waitCb)
        return false;
    auto now = Clock::now();
    if (now - s.lastWait < kWaitInterval)
        return false;
    // Stamped before the callback runs, so its own duration counts towards the interval: with a
    // stamp at 100 ms, ticks at 120 and 149 ms stay silent and one at 150 ms fires.
    s.lastWait = now;
    FireWait(s.ca);
    // Read again, since the callback may have called CancelRequest.
    return s.cancel.load();
}

// SQLite interrupts the running statement when its progress handler returns nonzero.
int Progress(void* p) {
    return Tick(*static_cast<ReqState*>(p)) ? 1 : 0;
}

}  // namespace

void BeginRequest(Connection& c) {
    auto s = StateOf(c.ca);
    bool first;
    {
        std::lock_guard<std::mutex> lock(s->m);
        first = s->depth++ == 0;
        if (first) {
            // Cleared by the outermost begin alone; a nested one must not wipe a cancel meant for
            // the request around it.
            s->cancel = false;
            s->conn = &c;
            s->lastWait = Clock::now();
        }
    }
    if (first) {
        s->waitCb = HasCallback(c.ca, asa::DB_CALLBACK_WAIT);
        c.working = true;
        // Checked now and then by SQLite: a cancel that came before the
        // statement started still ends it.
        if (c.h)
            sqlite3_progress_handler(c.h, s->waitCb ? 1000 : 4000, &Progress, s.get());
    }
}

void EndRequest(Connection& c) {
    auto s = StateOf(c.ca);
    bool last;
    {
        std::lock_guard<std::mutex> lock(s->m);
        // The depth test turns an unmatched end into a no-op rather than a negative depth.
        last = s->depth > 0 && --s->depth == 0;
        if (last) {
            s->conn = nullptr;
            s->waker = nullptr;
            s->cancel = false;
        }
    }
    if (last) {
        if (c.h)
            sqlite3_progress_handler(c.h, 0, nullptr, nullptr);
        c.working = false;
    }
}

void CancelRequest(SQLCA* ca) {
    if (!ca)
        return;
    auto s = StateOf(ca);
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(s->m);
        if (s->depth == 0)
            return;  // nothing runs
        s->cancel = true;
        // Copied here and called after the unlock, so the waker may take locks of its own or come
        // back to SetWaker.
        waker = s->waker;
    }
    // The flag was set under s->m, which Delay holds while testing it, so this wake-up cannot slip
    // in between that test and the sleep.
    s->cv.notify_all();
    if (waker)
        waker();
}

bool CancelPending(SQLCA* ca) {
    return StateOf(ca)->cancel.load();
}

void SetWaker(SQLCA* ca, std::function<void()> waker) {
    auto s = StateOf(ca);
    std::lock_guard<std::mutex> lock(s->m);
    s->waker = std::move(waker);
}

bool Delay(Connection& c, std::chrono::milliseconds d) {
    auto s = StateOf(c.ca);
    RequestScope scope(c);
    auto end = Clock::now() + d;
    bool waitCb = HasCallback(c.ca, asa::DB_CALLBACK_WAIT);
    for (;;) {
        if (Tick(*s))
            break;
        auto now = Clock::now();
        if (now >= end)
            return true;
        // With a wait callback a delay of 120 ms is slept as 50, 50 and 20 ms, with a Tick in
        // between; without one it is a single sleep that a cancel cuts short.
        auto until = end;
        if (waitCb && now + kWaitInterval < until)
            until = now + kWaitInterval;
        std::unique_lock<std::mutex> lock(s->m);
        s->cv.wait_until(lock, until, [&] { return s->cancel.load(); });
    }
    SetStatus(c.ca, asa::SQLE_INTERRUPTED);
    return false;
}

bool HasCallback(SQLCA* ca, int kind) {
    return CallbackOf(ca, kind) != nullptr;
}

void FireWait(SQLCA* ca) {
    if (auto fn = CallbackOf(ca, asa::DB_CALLBACK_WAIT))
        reinterpret_cast<asa::Tdb_start_callback>(fn)(ca);
}

void FireStart(SQLCA* ca) {
    if (auto fn = CallbackOf(ca, asa::DB_CALLBACK_START))
        reinterpret_cast<asa::Tdb_start_callback>(fn)(ca);
}

void FireFinish(SQLCA* ca) {
    if (auto fn = CallbackOf(ca, asa::DB_CALLBACK_FINISH))
        reinterpret_cast<asa::Tdb_start_callback>(fn)(ca);
}

void FireMessage(SQLCA* ca, uint16_t type, int32_t code, const std::string& text) {
    auto fn = CallbackOf(ca, asa::DB_CALLBACK_MESSAGE);
    if (!fn)
        return;
    const std::string client = Utf8ToClient(text);
    std::vector<char> buf(client.begin(), client.end());
    buf.push_back(0);
    // The length travels in 16 bits: a text of 70000 bytes is reported as 65535, though the buffer
    // holds all of it and a closing zero.
    uint16_t len = client.size() > 65535 ? 65535 : uint16_t(client.size());
    reinterpret_cast<asa::Tdb_message_callback>(fn)(ca, type, code, len, buf.data());
}

void FireDropped(SQLCA* ca, const std::string& name) {
    auto fn = CallbackOf(ca, asa::DB_CALLBACK_CONN_DROPPED);
    if (!fn)
        return;
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back(0);
    reinterpret_cast<asa::Tdb_dropped_callback>(fn)(ca, buf.data());
}

void FireDebug(SQLCA* ca, const std::string& text) {
    auto fn = CallbackOf(ca, asa::DB_CALLBACK_DEBUG_MESSAGE);
    if (!fn)
        return;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    reinterpret_cast<asa::Tdb_debug_callback>(fn)(ca, buf.data());
}

}  // namespace slxlib
