// Alert procedures: subscriptions and queued messages per database, shared
// by every connection of the engine.
#include "Alerts.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Events.h"

namespace slxlib {

namespace {

// Send puts a copy into the queue of every subscriber that listens for the name; Receive moves it
// out, and AlertCall writes its three fields to the output arguments.
struct Message {
    std::string name, text;
    int64_t param = 0;
};

struct Subscriber {
    // Serves as an identity only: AlertForget compares it to find the subscriptions of a closed
    // connection.
    SQLCA* owner = nullptr;
    std::set<std::string, CiLess> names;  // message names (a user id is one too)
    std::deque<Message> queue;
    // Set by Stop and reset by the Receive that reports it. With no receive waiting it stays set,
    // and the next one returns kAlertCancelled at once.
    bool stop = false;
};

// The mutex guards next and subs. All subscriptions share one condition variable, so a wake-up
// reaches every waiting receive and each has to check its own handle again.
struct Hub {
    std::mutex m;
    std::condition_variable cv;
    // Only counts up, so the handle of a removed subscription is not given to a later one.
    int next = 1;
    std::map<int, Subscriber> subs;
};

// Atomic because receives change it under the mutexes of different hubs, and AlertWaiters reads it
// with no lock.
std::atomic<int> gWaiters{0};

std::mutex gHubsMutex;
std::map<std::string, std::shared_ptr<Hub>>& gHubs =
    *new std::map<std::string, std::shared_ptr<Hub>>;
SLX_FREE_AT_UNLOAD(gHubs)

std::shared_ptr<Hub> HubOf(Connection& c) {
    // Connections to the same database file share a hub whatever engine name they used. Without a
    // file, engine "e1" and database "d" give the key "e1/d".
    std::string key = !c.dbFile.empty() ? c.dbFile : c.engineName + "/" + c.dbName;
    std::lock_guard<std::mutex> lock(gHubsMutex);
    // A first lookup inserts a null pointer, which is filled under the same lock, so two
    // connections cannot end up with separate hubs for one database.
    auto& h = gHubs[key];
    if (!h)
        h = std::make_shared<Hub>();
    return h;
}

// Cuts at semicolons, trims, and drops empty pieces and duplicates: "a; b;;a" gives a and b.
std::set<std::string, CiLess> SplitNames(const std::string& text) {
    std::set<std::string, CiLess> out;
    size_t i = 0;
    // An index equal to the size is still valid for substr and yields an empty piece. The last
    // piece sets i to size + 1, which ends the loop.
    while (i <= text.size()) {
        size_t e = text.find(';', i);
        if (e == std::string::npos)
            e = text.size();
        std::string n = Trim(std::string_view(text).substr(i, e - i));
        if (!n.empty())
            out.insert(n);
        i = e + 1;
    }
    return out;
}

// Returns a positive handle or a negative result code, so the caller can tell them apart by sign.
int Subscribe(Hub& h, SQLCA* ca, const std::string& text) {
    auto names = SplitNames(text);
    if (names.empty())
        return kAlertUnknownName;
    std::lock_guard<std::mutex> lock(h.m);
    // Counts the subscriptions that exist now: with 256 present the next is refused, until one is
    // removed.
    if (h.subs.size() >= size_t(kMaxSubscribers))
        return kAlertLimit;
    int handle = h.next++;
    Subscriber& s = h.subs[handle];
    s.owner = ca;
    s.names = std::move(names);
    return handle;
}

// Nothing is stored for later subscribers: a message that matches nobody is dropped with
// kAlertNoSubscribers.
int Send(Hub& h, const std::string& name, const std::string& text, int64_t param) {
    int delivered = 0;
    {
        std::lock_guard<std::mutex> lock(h.m);
        for (auto& [handle, s] : h.subs)
            if (s.names.count(name)) {
                s.queue.push_back({name, text, param});
                ++delivered;
            }
    }
    if (!delivered)
        return kAlertNoSubscribers;
    h.cv.notify_all();
    return 0;
}

// Removes waiting messages from the queues but keeps the subscriptions. It answers 0 even when
// nothing matched, and wakes nobody because no receive waits for a queue to become empty.
int Clear(Hub& h, const std::string& name) {
    std::lock_guard<std::mutex> lock(h.m);
    for (auto& [handle, s] : h.subs)
        for (auto it = s.queue.begin(); it != s.queue.end();)
            it = IEquals(it->name, name) ? s.queue.erase(it) : it + 1;
    return 0;
}

// Ends one receive but keeps the subscription and its queue, unlike Unsubscribe.
int Stop(Hub& h, int handle) {
    {
        std::lock_guard<std::mutex> lock(h.m);
        auto it = h.subs.find(handle);
        if (it == h.subs.end())
            return kAlertInvalidHandle;
        it->second.stop = true;
    }
    h.cv.notify_all();
    return 0;
}

int Unsubscribe(Hub& h, int handle) {
    int r;
    {
        std::lock_guard<std::mutex> lock(h.m);
        r = h.subs.erase(handle) ? 0 : kAlertInvalidHandle;
    }
    // A receive waiting on the erased handle wakes, no longer finds it and returns
    // kAlertInvalidHandle.
    h.cv.notify_all();
    return r;
}

// Waits for a message of the subscription. Time-out in milliseconds, 0 or
// less waits without limit. False when the request was cancelled.
bool Receive(Connection& c, const std::shared_ptr<Hub>& hub, int handle, int64_t timeout,
             int& result, Message& msg) {
    using Clock = std::chrono::steady_clock;
    Hub& h = *hub;
    // The waker holds the hub weakly, so a registered waker does not keep it alive, and does
    // nothing once the hub is gone.
    std::weak_ptr<Hub> weak = hub;
    // The waker takes the hub's mutex before it notifies. Receive holds that mutex from its cancel
    // check until the wait begins, so a cancel cannot slip in between and have its wake-up lost.
    SetWaker(c.ca, [weak] {
        if (auto hp = weak.lock()) {
            std::lock_guard<std::mutex> lock(hp->m);
            hp->cv.notify_all();
        }
    });
    bool waitCb = HasCallback(c.ca, asa::DB_CALLBACK_WAIT);
    auto deadline =
        timeout > 0 ? Clock::now() + std::chrono::milliseconds(timeout) : Clock::time_point::max();
    bool cancelled = false;
    std::unique_lock<std::mutex> lock(h.m);
    for (;;) {
        // Looked up anew on each pass: the mutex is released during the wait and the callback, and
        // the subscription may be erased meanwhile.
        auto it = h.subs.find(handle);
        if (it == h.subs.end()) {
            result = kAlertInvalidHandle;
            break;
        }
        Subscriber& s = it->second;
        // The order of the checks decides ties. A stop comes before queued messages, which stay
        // for the next receive; a message comes before a cancel or a time-out, so one that arrives
        // right at the deadline is still delivered.
        if (s.stop) {
            s.stop = false;
            result = kAlertCancelled;
            break;
        }
        if (!s.queue.empty()) {
            msg = std::move(s.queue.front());
            s.queue.pop_front();
            result = 0;
            break;
        }
        if (CancelPending(c.ca)) {
            cancelled = true;
            break;
        }
        auto now = Clock::now();
        if (now >= deadline) {
            result = kAlertTimeout;
            break;
        }
        auto until = deadline;
        // With a wait callback the wait is cut into slices of kWaitInterval so the callback gets
        // its turn; without one a single wait lasts until the deadline.
        if (waitCb && now + kWaitInterval < until)
            until = now + kWaitInterval;
        // Raised while the mutex is held, which the wait gives up atomically. Whoever sees the
        // count and then locks the hub finds the receive already waiting.
        ++gWaiters;
        h.cv.wait_until(lock, until);
        --gWaiters;
        // The callback runs without the mutex, since a call from it into this hub would otherwise
        // block on a lock its own thread holds.
        if (waitCb && Clock::now() < deadline) {
            lock.unlock();
            FireWait(c.ca);
            lock.lock();
        }
    }
    lock.unlock();
    SetWaker(c.ca, nullptr);
    if (cancelled) {
        SetStatus(c.ca, asa::SQLE_INTERRUPTED);
        return false;
    }
    return true;
}

}  // namespace

// The bodies are empty because AlertCall does the work. The parameter order here is the order in
// which it indexes args.
const std::vector<std::string>& AlertDeclarations() {
    static const std::vector<std::string> decl = {
        "create procedure vx_alert_subscribe(in subscription varchar(255)) begin end",
        "create procedure vx_alert_receive(in handle integer, in timeout integer, out msg_name "
        "varchar(128),"
        " out msg varchar(255), out msg_param integer) begin end",
        "create procedure vx_alert_unsubscribe(in handle integer) begin end",
        "create procedure vx_alert_send(in msg_name varchar(128), in msg varchar(255), in "
        "msg_param integer)"
        " begin end",
        "create procedure vx_alert_clear(in msg_name varchar(128)) begin end",
        "create procedure vx_alert_stop(in handle integer) begin end",
    };
    return decl;
}

int AlertWaiters() {
    return gWaiters;
}

namespace {

std::mutex gAnswersMutex;
std::map<std::string, std::pair<int, int>, CiLess> gAnswers;  // name -> result, count

// Uses up one prepared answer. With a count of 2 the second call erases the entry, and the third
// runs the real procedure.
bool FixedAnswer(std::string_view name, int64_t& result) {
    std::lock_guard<std::mutex> lock(gAnswersMutex);
    auto it = gAnswers.find(std::string(name));
    if (it == gAnswers.end())
        return false;
    result = it->second.first;
    if (--it->second.second <= 0)
        gAnswers.erase(it);
    return true;
}

}  // namespace

void ClearAlertAnswers() {
    std::lock_guard<std::mutex> lock(gAnswersMutex);
    gAnswers.clear();
}

// Replaces an earlier answer for the name rather than adding to its count.
void SetAlertAnswer(std::string_view name, int result, int count) {
    std::lock_guard<std::mutex> lock(gAnswersMutex);
    gAnswers.erase(std::string(name));
    if (count > 0)
        gAnswers[std::string(name)] = {result, count};
}

// Lengths are checked before prepared answers, so a refused call does not use one up. Missing or
// null arguments count as empty text or 0.
bool AlertCall(Connection& c, std::string_view name, std::vector<Value>& args, int64_t& result) {
    auto hub = HubOf(c);
    auto text = [&](size_t i) {
        return i < args.size() && !args[i].IsNull() ? args[i].AsText() : std::string();
    };
    // The declared lengths hold: a longer text is refused, not cut.
    auto tooLong = [&](size_t i, size_t max) { return text(i).size() > max; };
    bool isSend = IEquals(name, "vx_alert_send"), isClear = IEquals(name, "vx_alert_clear");
    if ((IEquals(name, "vx_alert_subscribe") && tooLong(0, kMaxTextLength)) ||
        ((isSend || isClear) && tooLong(0, kMaxNameLength)) ||
        (isSend && tooLong(1, kMaxTextLength))) {
        SetStatus(c.ca, asa::SQLE_RIGHT_TRUNCATION);
        return false;
    }
    if (FixedAnswer(name, result))
        return true;
    auto num = [&](size_t i) {
        return i < args.size() && !args[i].IsNull() ? args[i].AsInt() : int64_t(0);
    };
    if (IEquals(name, "vx_alert_subscribe")) {
        result = Subscribe(*hub, c.ca, text(0));
    } else if (IEquals(name, "vx_alert_receive")) {
        int r = 0;
        Message msg;
        if (!Receive(c, hub, int(num(0)), num(1), r, msg))
            return false;
        result = r;
        // The outputs are written only for a delivered message; after a time-out or a stop they
        // keep their old values.
        if (r == 0 && args.size() >= 5) {
            args[2].SetText(msg.name);
            args[3].SetText(msg.text);
            args[4].SetInt(msg.param);
        }
    } else if (IEquals(name, "vx_alert_unsubscribe")) {
        result = Unsubscribe(*hub, int(num(0)));
    } else if (IEquals(name, "vx_alert_send")) {
        result = Send(*hub, text(0), text(1), num(2));
    } else if (IEquals(name, "vx_alert_clear")) {
        result = Clear(*hub, text(0));
    } else if (IEquals(name, "vx_alert_stop")) {
        result = Stop(*hub, int(num(0)));
    } else {
        SetStatus(c.ca, asa::SQLE_PROCEDURE_NOT_FOUND, std::string(name));
        return false;
    }
    return true;
}

// Copies the hub pointers first and then locks one hub at a time, so the map's mutex and a hub's
// mutex are not held together.
void AlertForget(SQLCA* ca) {
    std::vector<std::shared_ptr<Hub>> hubs;
    {
        std::lock_guard<std::mutex> lock(gHubsMutex);
        for (auto& [k, h] : gHubs)
            hubs.push_back(h);
    }
    for (auto& h : hubs) {
        {
            std::lock_guard<std::mutex> lock(h->m);
            for (auto it = h->subs.begin(); it != h->subs.end();)
                it = it->second.owner == ca ? h->subs.erase(it) : std::next(it);
        }
        // Wakes receives still waiting on an erased subscription, which then end with
        // kAlertInvalidHandle.
        h->cv.notify_all();
    }
}

}  // namespace slxlib
