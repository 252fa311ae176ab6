// Threads: TThread over std::thread, and the main-thread queue that
// Synchronize posts to and CheckSynchronize drains (the host's message loop
// here is whoever plays the main thread: the program, or a test).
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/vcl/Classes.h"

namespace vcl {

class EThread : public Exception {
public:
    using Exception::Exception;
};

using TThreadMethod = std::function<void()>;

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// The main thread: the one that loaded the platform, unless a host names another.
void SetMainThreadID(std::thread::id Id);
bool IsMainThread();

// Runs the queued Synchronize requests on the main thread. With a Timeout it
// first waits up to that long (ms) for a request to come. True when at least
// one ran. EThread when called from another thread.
bool CheckSynchronize(uint32_t Timeout = 0);

// Waits up to Timeout ms (INFINITE: no limit) until Ready() holds. On the
// main thread the wait keeps running the Synchronize requests, so a thread
// that synchronises while the main thread waits for it cannot block it.
// Ready is evaluated under the queue's lock: it reads atomics only, and
// whoever makes it true calls WakeMainThreadWaiters() afterwards.
bool MainThreadWait(const std::function<bool()>& Ready, uint32_t Timeout);
void WakeMainThreadWaiters();

class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;
    std::string ClassName() const override { return "TThread"; }

    void AfterConstruction() override;
    // A running thread is told to end and waited for; a suspended one that
    // never ran is simply dropped.
    void BeforeDestruction() override;

    // Lets a suspended thread run. EThread when it already runs.
    void Start();
    void Resume() { Start(); }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Suspended() const { return !FStarted; }
    // True once Execute has returned.
    bool Finished() const { return FFinished; }
    // Waits until the thread has ended (OnTerminate included) and returns
    // ReturnValue. On the main thread the wait keeps serving Synchronize.
    // EThread from the thread itself, for a thread never started, and for a
    // free-on-terminate thread (it may be gone by the time the wait ends).
    int32_t WaitFor();

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    // Runs on the main thread after Execute.
    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent Value) { FOnTerminate = std::move(Value); }
    int32_t ReturnValue() const { return FReturnValue; }
    // What escaped Execute, if anything.
    std::exception_ptr FatalException() const { return FFatalException; }
    std::thread::id ThreadID() const { return FThreadID; }

    // Runs Method on the main thread and waits for it; an exception it raises
    // is raised again here. From the main thread Method runs at once.
    static void Synchronize(TThread* Thread, const TThreadMethod& Method);

    // Threads started and not yet at the end of their thread procedure.
    static int RunningCount();

protected:
    virtual void Execute() = 0;
    // Calls OnTerminate through Synchronize when assigned.
    virtual void DoTerminate();
    void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
    void SetReturnValue(int32_t Value) { FReturnValue = Value; }

private:
    static void Run(TThread* Thread);

    std::mutex FStartMutex;
    std::thread FThread;
    std::thread::id FThreadID;
    bool FCreateSuspended;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FDone{false};
    std::atomic<bool> FFreeOnTerminate{false};
    TNotifyEvent FOnTerminate;
    int32_t FReturnValue = 0;
    std::exception_ptr FFatalException;
};

}  // namespace vcl
