// TAsaAlert: named messages through the database's alert procedures, sent on
// the linked session and received by a worker thread (TAsaAlertThread) on a
// private listening session, handed to OnReceive on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/SyncObjs.h"
#include "platform/vcl/Threads.h"
#include "sqlany/AsaSQL.h"
#include "sqlany/AsaSession.h"

namespace slx {

enum TSubscriptionType : int { mtByNames, mtByUserID, mtByUserIDAndNames };

using TReceiveEvent = std::function<void(vcl::TObject* Sender, const std::string& MsgName,
                                         const std::string& Msg, int32_t MsgParam)>;
using TTimeoutEvent = std::function<void(vcl::TObject* Sender, bool& Continue)>;

class EAsaAlertException : public EAsaException {
public:
    using EAsaException::EAsaException;
};

// Result codes of the alert procedures and their messages.
inline constexpr char SSlxAlertInvalidHandle[] = "Invalid subscriber handle specified";
inline constexpr char SSlxAlertRequestCancelled[] = "Operation was cancelled";
inline constexpr char SSlxAlertInvalidMessageName[] = "The message-name is unknown";
inline constexpr char SSlxAlertNoMessageWaiting[] = "No messages are waiting";
inline constexpr char SSlxAlertTimeout[] = "The operation timed out";
inline constexpr char SSlxAlertNoSubscribers[] = "No subscribers registered for this message";
inline constexpr char SSlxAlertSubscriberLimitExceeded[] = "No subscriber handles available";
inline constexpr char SSlxAlertIllegalFuncCall[] = "External functions not properly installed";
inline constexpr char SSlxAlertUnspecifiedError[] = "Unspecified error";
// A negative result code that none of the above names.
inline constexpr char SSlxAlertUnknownResult[] = "The alert procedure failed with result code %d";

class TAsaAlertThread;

// What one subscription's worker and the component share: the listening
// session and the finish event. Both hold it, so whichever goes last frees it.
struct TAsaAlertLink {
    TAsaAlertLink();
    vcl::TOwned<TAsaSession> ListenSession;
    vcl::TOwned<vcl::TEvent> FinishEvent;
    bool Used = false;  // a worker has run on it (main thread only)
};

class TAsaAlert : public vcl::TComponent {
public:
    explicit TAsaAlert(vcl::TComponent* AOwner);
    ~TAsaAlert() override;
    std::string ClassName() const override { return "TAsaAlert"; }

    static const TSolenPublishedProperties& PublishedProperties();

    TAsaSession* Session() const;
    void SetSession(TAsaSession* Value);
    const std::string& MessageNames() const { return FMessageNames; }
    void SetMessageNames(const std::string& Value) { FMessageNames = Value; }
    TSubscriptionType SubscriptionType() const { return FSubscriptionType; }
    void SetSubscriptionType(TSubscriptionType Value) { FSubscriptionType = Value; }
    int32_t Timeout() const { return FTimeout; }
    void SetTimeout(int32_t Value) { FTimeout = Value; }

    const TReceiveEvent& OnReceive() const { return FOnReceive; }
    void SetOnReceive(TReceiveEvent Value) { FOnReceive = std::move(Value); }
    const vcl::TNotifyEvent& OnStopped() const { return FOnStopped; }
    void SetOnStopped(vcl::TNotifyEvent Value) { FOnStopped = std::move(Value); }
    const TTimeoutEvent& OnTimeout() const { return FOnTimeout; }
    void SetOnTimeout(TTimeoutEvent Value) { FOnTimeout = std::move(Value); }

    bool IsWaiting() const;
    std::string SubscribingFor() const;
    // The message of Code; with RaiseIt an EAsaAlertException instead, for
    // the codes with a message other than -4.
    static std::string Check(int32_t Code, bool RaiseIt);
    // "owner." of the procedure, looked up on Statement; empty when unknown.
    static std::string GetProcCreator(const std::string& ProcName, TAsaSQL* Statement);

    void Send(const std::string& MsgName, const std::string& Msg, int32_t MsgParam);
    void Clear(const std::string& MsgName);
    void Start();
    void Stop();
    // The worker's end notification (main thread).
    void ThreadDone(vcl::TObject* Sender);

    TAsaSession* ListenSession() const { return FLink->ListenSession.get(); }
    TAsaSQL* Statement() const { return FStatement; }

protected:
    void BeforeDestruction() override;

private:
    friend class TAsaAlertThread;
    // Ends the current worker and waits for it to leave unless a handler of
    // this component runs; false when no session is linked.
    bool StopWorker();
    int32_t CheckedResult(const std::string& ProcName);
    void Detach(TAsaAlertThread* Worker);

    TAsaAlertThread* FWorker = nullptr;      // the current subscription
    std::vector<TAsaAlertThread*> FWorkers;  // end notification still to come
    std::shared_ptr<TAsaAlertLink> FLink;
    TAsaSQL* FStatement = nullptr;  // owned as a component
    std::string FMessageNames;
    TSubscriptionType FSubscriptionType = mtByNames;
    int32_t FTimeout = 0;
    TReceiveEvent FOnReceive;
    vcl::TNotifyEvent FOnStopped;
    TTimeoutEvent FOnTimeout;
    int FInHandler = 0;  // handlers of ours on the stack
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The worker of one subscription. Frees itself when it ends; never touches
// the component from its own thread: what it needs is handed over at Start,
// and handlers reach the component on the main thread only.
class TAsaAlertThread : public vcl::TThread {
public:
    TAsaAlertThread(TAsaAlert* Alert, std::shared_ptr<TAsaAlertLink> Link,
                    std::shared_ptr<TAsaAlertLink> Previous, int32_t Timeout);
    ~TAsaAlertThread() override;
    std::string ClassName() const override { return "TAsaAlertThread"; }

    bool IsWaiting() const { return !Terminated(); }
    bool InSynchronize() const { return FInSynchronize; }
    int32_t SubscriberHandle() const { return FSubscriberHandle; }
    const std::shared_ptr<TAsaAlertLink>& Link() const { return FLink; }
    // Read on the main thread once the worker has left its work.
    const std::string& ErrorText() const { return FErrorText; }
    int32_t ErrorCode() const { return FErrorCode; }
    bool SubscribeWarning() const { return FSubscribeWarning; }
    std::exception_ptr Failure() const { return FFailure; }

    void CheckToTerminate(std::string Msg, int32_t Code, bool HaveMsg);

protected:
    void Execute() override;

private:
    friend class TAsaAlert;
    void Subscribe();
    void ReceiveLoop();
    void Unsubscribe();
    bool Call(const std::string& ProcName, const std::string& Places, const TSolenValues& Values);
    // Runs Method on the main thread unless the worker has been told to end.
    void SyncHandler(void (TAsaAlertThread::*Method)());
    void DoReceive();
    void DoTimeout();

    TAsaAlert* FAlert;  // main thread only; none once the component is gone
    std::shared_ptr<TAsaAlertLink> FLink;
    std::shared_ptr<TAsaAlertLink> FPrevious;
    std::string FSubscribingFor;
    int32_t FTimeout;
    std::atomic<bool> FInSynchronize{false};
    vcl::TOwned<TAsaSQL> FStatement;
    std::atomic<int32_t> FSubscriberHandle{0};
    bool FSubscribed = false;
    std::string FMsgName;
    std::string FMsg;
    int32_t FMsgParam = 0;
    std::string FErrorText;
    int32_t FErrorCode = 0;
    bool FSubscribeWarning = false;
    std::exception_ptr FFailure;
};

// Registration of the unit SlxAlert: TAsaAlert on the palette page "Solenix".
namespace SlxAlert {
void Register();
}  // namespace SlxAlert

}  // namespace slx
