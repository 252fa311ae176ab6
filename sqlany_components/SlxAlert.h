/// @file
/// TAsaAlert: named messages through the database's alert procedures, sent on
/// the linked session and received by a worker thread (TAsaAlertThread) on a
/// private listening session, handed to OnReceive on the main thread.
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

/// What a subscription listens for: mtByNames the MessageNames,
/// mtByUserID the listening session's LoginUser, mtByUserIDAndNames both,
/// joined by ";".
enum TSubscriptionType : int { mtByNames, mtByUserID, mtByUserIDAndNames };

/// OnReceive: a message arrived (main thread).
using TReceiveEvent = std::function<void(vcl::TObject* Sender, const std::string& MsgName,
                                         const std::string& Msg, int32_t MsgParam)>;
/// OnTimeout: a wait ended by time-out; set Continue false to stop listening.
using TTimeoutEvent = std::function<void(vcl::TObject* Sender, bool& Continue)>;

/// Raised for a failing result code of an alert procedure; carries the
/// message and the code.
class EAsaAlertException : public EAsaException {
public:
    /// EAsaException's constructors: the message and the result code.
    using EAsaException::EAsaException;
};

// Result codes of the alert procedures and their messages.
/// Result -1.
inline constexpr char SSlxAlertInvalidHandle[] = "Invalid subscriber handle specified";
/// Result -2.
inline constexpr char SSlxAlertRequestCancelled[] = "Operation was cancelled";
/// Result -3.
inline constexpr char SSlxAlertInvalidMessageName[] = "The message-name is unknown";
/// Result -4; never raised.
inline constexpr char SSlxAlertNoMessageWaiting[] = "No messages are waiting";
/// Result -5.
inline constexpr char SSlxAlertTimeout[] = "The operation timed out";
/// Result -6.
inline constexpr char SSlxAlertNoSubscribers[] = "No subscribers registered for this message";
/// Result -7.
inline constexpr char SSlxAlertSubscriberLimitExceeded[] = "No subscriber handles available";
/// Result -9.
inline constexpr char SSlxAlertIllegalFuncCall[] = "External functions not properly installed";
/// Result -10.
inline constexpr char SSlxAlertUnspecifiedError[] = "Unspecified error";
/// A negative result code that none of the above names.
inline constexpr char SSlxAlertUnknownResult[] = "The alert procedure failed with result code %d";

class TAsaAlertThread;

/// What one subscription's worker and the component share: the listening
/// session and the finish event. Both hold it, so whichever goes last frees it.
struct TAsaAlertLink {
    /// A listening session with WantExceptions off and an unset event.
    TAsaAlertLink();
    vcl::TOwned<TAsaSession> ListenSession;  ///< the worker's own connection
    vcl::TOwned<vcl::TEvent> FinishEvent;    ///< set when the worker has left its work
    bool Used = false;                       ///< a worker has run on it (main thread only)
};

/// The alert component. Sends and clears messages on the linked session;
/// Start listens on a connection of its own, and OnReceive, OnTimeout and
/// OnStopped run on the main thread.
class TAsaAlert : public vcl::TComponent {
public:
    /// A stopped alert with no session; its statement raises its errors.
    explicit TAsaAlert(vcl::TComponent* AOwner);
    /// Destroys the alert; BeforeDestruction has stopped the worker.
    ~TAsaAlert() override;
    /// "TAsaAlert".
    std::string ClassName() const override { return "TAsaAlert"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();

    /// The linked session; none when unlinked. Raises EConvertError when the
    /// statement's session is no TAsaSession.
    TAsaSession* Session() const;
    /// Links the session that sends and whose settings Start copies.
    void SetSession(TAsaSession* Value);
    /// Names of the messages to listen for.
    const std::string& MessageNames() const { return FMessageNames; }
    /// Sets MessageNames; used at the next Start.
    void SetMessageNames(const std::string& Value) { FMessageNames = Value; }
    /// What the subscription listens for (default mtByNames).
    TSubscriptionType SubscriptionType() const { return FSubscriptionType; }
    /// Sets SubscriptionType; used at the next Start.
    void SetSubscriptionType(TSubscriptionType Value) { FSubscriptionType = Value; }
    /// Time-out of each wait, handed to the receive procedure as it is (default 0).
    int32_t Timeout() const { return FTimeout; }
    /// Sets Timeout; used at the next Start.
    void SetTimeout(int32_t Value) { FTimeout = Value; }

    /// Fired on the main thread for each message received.
    const TReceiveEvent& OnReceive() const { return FOnReceive; }
    /// Sets OnReceive.
    void SetOnReceive(TReceiveEvent Value) { FOnReceive = std::move(Value); }
    /// Fired on the main thread when the worker has ended.
    const vcl::TNotifyEvent& OnStopped() const { return FOnStopped; }
    /// Sets OnStopped.
    void SetOnStopped(vcl::TNotifyEvent Value) { FOnStopped = std::move(Value); }
    /// Fired on the main thread when a wait timed out.
    const TTimeoutEvent& OnTimeout() const { return FOnTimeout; }
    /// Sets OnTimeout.
    void SetOnTimeout(TTimeoutEvent Value) { FOnTimeout = std::move(Value); }

    /// A worker is listening and has not been told to end.
    bool IsWaiting() const;
    /// The subscription text by SubscriptionType while IsWaiting; empty otherwise.
    std::string SubscribingFor() const;
    /// The message of Code (empty for codes without one); with RaiseIt an
    /// EAsaAlertException instead, for the codes with a message other than -4.
    static std::string Check(int32_t Code, bool RaiseIt);
    /// "owner." of the procedure, looked up on Statement; empty when unknown.
    static std::string GetProcCreator(const std::string& ProcName, TAsaSQL* Statement);

    /// Sends message MsgName with text Msg and parameter MsgParam. A failing
    /// call raises EAsaException, a negative result (other than -4)
    /// EAsaAlertException.
    void Send(const std::string& MsgName, const std::string& Msg, int32_t MsgParam);
    /// Clears the waiting messages of MsgName; raises as Send does.
    void Clear(const std::string& MsgName);
    /// Connects the listening session with the linked session's settings
    /// and starts the worker; nothing while IsWaiting. Raises ESolenException
    /// without a linked session, EAsaException when the connect fails.
    void Start();
    /// Tells the worker to end, wakes its wait and waits until it has left
    /// its work (not from inside a handler: then it ends after the handler
    /// returns). Nothing unless IsWaiting; raises ESolenException without a
    /// linked session.
    void Stop();
    /// The worker's end notification (main thread): fires OnStopped, reports
    /// the worker's failure to the application, closes the listening session.
    void ThreadDone(vcl::TObject* Sender);

    /// The private session the worker listens on.
    TAsaSession* ListenSession() const { return FLink->ListenSession.get(); }
    /// The statement that sends and clears on the linked session.
    TAsaSQL* Statement() const { return FStatement; }

protected:
    /// Stops the worker; a failure goes to the application's handler.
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

/// The worker of one subscription. Frees itself when it ends; never touches
/// the component from its own thread: what it needs is handed over at Start,
/// and handlers reach the component on the main thread only.
class TAsaAlertThread : public vcl::TThread {
public:
    /// A suspended worker for Alert on Link's session; it first waits for
    /// the worker of Previous (none: no wait) to leave. Timeout: of each wait.
    TAsaAlertThread(TAsaAlert* Alert, std::shared_ptr<TAsaAlertLink> Link,
                    std::shared_ptr<TAsaAlertLink> Previous, int32_t Timeout);
    /// Frees the worker (it frees itself when it ends).
    ~TAsaAlertThread() override;
    /// "TAsaAlertThread".
    std::string ClassName() const override { return "TAsaAlertThread"; }

    /// The worker has not been told to end.
    bool IsWaiting() const { return !Terminated(); }
    /// The handle the subscribe procedure returned; 0 before.
    int32_t SubscriberHandle() const { return FSubscriberHandle; }
    /// What the worker shares with the component.
    const std::shared_ptr<TAsaAlertLink>& Link() const { return FLink; }
    // Read on the main thread once the worker has left its work.
    /// Text of the error that ended the worker.
    const std::string& ErrorText() const { return FErrorText; }
    /// Code of the error that ended the worker; 0 for none.
    int32_t ErrorCode() const { return FErrorCode; }
    /// The subscribe call only warned and brought no handle.
    bool SubscribeWarning() const { return FSubscribeWarning; }
    /// What a call or a handler raised on the worker; none otherwise.
    std::exception_ptr Failure() const { return FFailure; }

    /// For a negative Code: records Msg (with HaveMsg false, the alert
    /// message of Code) and Code, and tells the worker to end.
    void CheckToTerminate(std::string Msg, int32_t Code, bool HaveMsg);

protected:
    /// Subscribes, waits for messages until told to end, unsubscribes, then
    /// sets the finish event.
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

/// Registration of the unit SlxAlert.
namespace SlxAlert {
/// Puts TAsaAlert on the palette page "Solenix".
void Register();
}  // namespace SlxAlert

}  // namespace slx
