// TThread and the main-thread queue. One lock and one condition variable
// serve the queue, the threads' ends and the events, so a main-thread wait
// wakes for whichever comes first.
#include "platform/vcl/Threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "platform/vcl/SyncObjs.h"

namespace vcl {

namespace {

// One pending Synchronize call. It lives on the stack of the blocked caller, so the queue owns
// nothing, and the Method pointer stays valid because that caller cannot return before Done is
// set.
struct TSyncRequest {
    const TThreadMethod* Method;
    std::exception_ptr Error;
    bool Done = false;
};

std::mutex& Lock() {
    static std::mutex* M = new std::mutex;  // never freed: threads may outlive statics
    return *M;
}
std::condition_variable& Cond() {
    static std::condition_variable* C = new std::condition_variable;
    return *C;
}
std::deque<TSyncRequest*>& Queue() {
    static std::deque<TSyncRequest*>* Q = new std::deque<TSyncRequest*>;
    return *Q;
}

std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};
std::atomic<int> gRunning{0};

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(uint32_t Timeout) {
    // INFINITE becomes time_point::max(), a marker the wait loops test for so that they use a
    // plain wait without a deadline; 250 becomes now plus 250 ms.
    return Timeout == INFINITE ? Clock::time_point::max()
                               : Clock::now() + std::chrono::milliseconds(Timeout);
}

// Runs the queued requests; the lock is held on entry and on return.
bool Drain(std::unique_lock<std::mutex>& L) {
    bool Ran = false;
    while (!Queue().empty()) {
        // Popped before the lock is released, so a nested Drain, started by a Method that itself
        // waits, cannot run the same request twice.
        TSyncRequest* R = Queue().front();
        Queue().pop_front();
        // Method runs unlocked, since it may post, wait or wake, and each of these takes the same
        // non-recursive mutex.
        L.unlock();
        try {
            (*R->Method)();
        } catch (...) {
            R->Error = std::current_exception();
        }
        L.lock();
        // Set under the lock. Once the lock is released the caller may return and its request is
        // gone, so R is not touched in a later pass.
        R->Done = true;
        Ran = true;
        // notify_all, because waiters with different conditions share this variable and notify_one
        // could wake the wrong one.
        Cond().notify_all();
    }
    return Ran;
}

}  // namespace

// Shared with SyncObjs.cpp.
bool WaitUntil(const std::function<bool()>& Ready, uint32_t Timeout, bool Serve) {
    Serve = Serve && IsMainThread();
    auto Until = Deadline(Timeout);
    std::unique_lock<std::mutex> L(Lock());
    for (;;) {
        if (Serve)
            Drain(L);
        // Tested before the deadline, so a Timeout of 0 still checks once, and a condition met
        // just as time runs out counts as success.
        if (Ready())
            return true;
        if (Serve && !Queue().empty())
            continue;
        if (Clock::now() >= Until)
            return false;
        if (Until == Clock::time_point::max())
            Cond().wait(L);
        else
            Cond().wait_until(L, Until);
    }
}

void SetMainThreadID(std::thread::id Id) {
    gMainThread = Id;
}
bool IsMainThread() {
    return std::this_thread::get_id() == gMainThread.load();
}

bool CheckSynchronize(uint32_t Timeout) {
    if (!IsMainThread())
        throw EThread("CheckSynchronize called from a thread other than the main thread");
    auto Until = Deadline(Timeout);
    std::unique_lock<std::mutex> L(Lock());
    // Loops because thread ends and other events also signal this variable. A Timeout of 0 skips
    // the wait and only drains what is queued.
    while (Queue().empty() && Timeout && Clock::now() < Until) {
        if (Until == Clock::time_point::max())
            Cond().wait(L);
        else
            Cond().wait_until(L, Until);
    }
    return Drain(L);
}

bool MainThreadWait(const std::function<bool()>& Ready, uint32_t Timeout) {
    return WaitUntil(Ready, Timeout, true);
}

// Passing through the lock closes a gap: a waiter that has just found Ready() false still holds it
// until it sleeps, so the notification cannot fall between its test and its wait.
void WakeMainThreadWaiters() {
    { std::lock_guard<std::mutex> L(Lock()); }
    Cond().notify_all();
}

// ---------------------------------------------------------------- TThread

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    // Free() has waited already; a plain delete of a running thread must
    // not leave std::thread joinable.
    if (FThread.joinable()) {
        // A thread cannot join itself, so when the object dies on its own thread the handle is
        // detached.
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else {
            FTerminated = true;
            FThread.join();
        }
    }
}

void TThread::AfterConstruction() {
    // Started here rather than in the constructor, where Run could reach the pure virtual Execute
    // before the derived object is complete.
    if (!FCreateSuspended)
        Start();
}

void TThread::BeforeDestruction() {
    if (!FStarted)
        return;
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) {
        Terminate();
        // Waits for FDone before joining, because a bare join on the main thread would not serve a
        // Synchronize the ending thread is blocked in.
        MainThreadWait([this] { return FDone.load(); }, INFINITE);
        FThread.join();
    }
}

void TThread::Start() {
    // The exchange lets just one of several concurrent callers go on.
    if (FStarted.exchange(true))
        throw EThread("Cannot call Start on a running or suspended thread");
    // Counted before the thread exists, so its own decrement in Run cannot come first; a failed
    // creation takes it back.
    ++gRunning;
    // The new thread waits for this lock, so it sees FThread set.
    std::lock_guard<std::mutex> L(FStartMutex);
    try {
        FThread = std::thread(&TThread::Run, this);
    } catch (const std::system_error& E) {
        --gRunning;
        FStarted = false;
        throw EThread(std::string("Thread creation error: ") + E.what());
    }
    // Kept apart from FThread, whose get_id() turns empty after a join or detach.
    FThreadID = FThread.get_id();
}

int32_t TThread::WaitFor() {
    if (!FStarted)
        throw EThread("Cannot wait for a thread that was never started");
    if (std::this_thread::get_id() == FThreadID)
        throw EThread("A thread cannot wait for itself");
    if (FFreeOnTerminate)
        throw EThread("Cannot wait for a thread that frees itself");
    MainThreadWait([this] { return FDone.load(); }, INFINITE);
    return FReturnValue;
}

void TThread::DoTerminate() {
    // Blocks the ending thread until the main thread serves the queue.
    if (FOnTerminate)
        Synchronize([this] { FOnTerminate(this); });
}

void TThread::Synchronize(TThread* Thread, const TThreadMethod& Method) {
    (void)Thread;
    if (IsMainThread()) {
        Method();
        return;
    }
    TSyncRequest R{&Method, nullptr, false};
    {
        std::unique_lock<std::mutex> L(Lock());
        Queue().push_back(&R);
        Cond().notify_all();
        Cond().wait(L, [&R] { return R.Done; });
    }
    // Raised after the block has released the lock, so handlers may use the queue again.
    if (R.Error)
        std::rethrow_exception(R.Error);
}

int TThread::RunningCount() {
    return gRunning;
}

void TThread::Run(TThread* T) {
    { std::lock_guard<std::mutex> L(T->FStartMutex); }
    try {
        T->Execute();
    } catch (...) {
        T->FFatalException = std::current_exception();
    }
    // Read before OnTerminate runs, so a change made in that handler no longer decides who frees
    // the object.
    bool FreeIt = T->FFreeOnTerminate;
    T->FFinished = true;
    try {
        T->DoTerminate();
    } catch (...) {
    }
    if (FreeIt) {
        // Detached first, so the destruction that follows on this same thread finds nothing to
        // join.
        T->FThread.detach();
        try {
            T->Free();
        } catch (...) {
        }
    } else {
        T->FDone = true;  // from here on the waiter may free the object
        WakeMainThreadWaiters();
    }
    // Uses globals only, as T may be gone. WaitFor can return before this, so RunningCount may
    // briefly still include the thread.
    --gRunning;
    WakeMainThreadWaiters();
}

}  // namespace vcl
