// TAsaAlertThread: subscribes, waits in the receive procedure again and
// again, hands messages and time-outs to the main thread, and unsubscribes.
#include "core/SlxScopeExit.h"
#include "sqlany_components/SlxAlert.h"

namespace slx {

TAsaAlertThread::TAsaAlertThread(TAsaAlert* Alert, std::shared_ptr<TAsaAlertLink> Link,
                                 std::shared_ptr<TAsaAlertLink> Previous, int32_t Timeout)
    : vcl::TThread(true),
      FAlert(Alert),
      FLink(std::move(Link)),
      FPrevious(std::move(Previous)),
      FTimeout(Timeout),
      FStatement(vcl::Create<TAsaSQL>(nullptr)) {
    FStatement->SetSession(FLink->ListenSession.get());
    FStatement->SetWantExceptions(false);
    SetFreeOnTerminate(true);
}

TAsaAlertThread::~TAsaAlertThread() = default;

void TAsaAlertThread::CheckToTerminate(std::string Msg, int32_t Code, bool HaveMsg) {
    if (Code >= 0)
        return;
    if (!HaveMsg)
        Msg = TAsaAlert::Check(Code, false);
    FErrorText = std::move(Msg);
    FErrorCode = Code;
    Terminate();
}

bool TAsaAlertThread::Call(const std::string& ProcName, const std::string& Places,
                           const TSolenValues& Values) {
    std::string Prefix = TAsaAlert::GetProcCreator(ProcName, FStatement.get());
    return FStatement->Execute("?=call " + Prefix + ProcName + "(" + Places + ")", Values);
}

void TAsaAlertThread::Subscribe() {
    if (Call("vx_alert_subscribe", "?", {vcl::Variant(FSubscribingFor)})) {
        int32_t Handle =
            TSolenSQL::SetVarToInt(FStatement->GetOutVar(vcl::Variant("vx_alert_subscribe")));
        FSubscriberHandle = Handle;
        FSubscribed = Handle >= 0;
        CheckToTerminate(std::string(), Handle, false);
        return;
    }
    int32_t Code = FStatement->GetLastErrorCode();
    CheckToTerminate(FStatement->GetLastError(), Code, true);
    if (Code >= 0) {
        // A warning brings no handle: listening on would wait on handle 0.
        FErrorText = FStatement->GetLastError();
        FErrorCode = Code;
        FSubscribeWarning = true;
        Terminate();
    }
}

void TAsaAlertThread::ReceiveLoop() {
    while (!Terminated()) {
        if (!Call("vx_alert_receive", "?,?,?,?,?",
                  {vcl::Variant(int32_t(FSubscriberHandle)), vcl::Variant(FTimeout)})) {
            CheckToTerminate(FStatement->GetLastError(), FStatement->GetLastErrorCode(), true);
            continue;
        }
        int32_t Result =
            TSolenSQL::SetVarToInt(FStatement->GetOutVar(vcl::Variant("vx_alert_receive")));
        if (Result == 0) {
            FMsgName = TSolenSQL::SetVarToStr(FStatement->GetOutVar(vcl::Variant("msg_name")));
            FMsg = TSolenSQL::SetVarToStr(FStatement->GetOutVar(vcl::Variant("msg")));
            FMsgParam = TSolenSQL::SetVarToInt(FStatement->GetOutVar(vcl::Variant("msg_param")));
            SyncHandler(&TAsaAlertThread::DoReceive);
        } else if (Result == -5) {
            SyncHandler(&TAsaAlertThread::DoTimeout);
        } else {
            CheckToTerminate(std::string(), Result, false);
        }
    }
}

void TAsaAlertThread::Unsubscribe() {
    if (!FSubscribed)
        return;
    FSubscribed = false;
    Call("vx_alert_unsubscribe", "?", {vcl::Variant(int32_t(FSubscriberHandle))});
}

void TAsaAlertThread::Execute() {
    // The worker of the previous subscription shares nothing with us, but
    // its unsubscribe comes first.
    if (FPrevious) {
        FPrevious->FinishEvent->WaitFor(vcl::INFINITE);
        FPrevious.reset();
    }
    FInSynchronize = false;
    FErrorCode = 0;
    try {
        if (!Terminated())
            Subscribe();
        ReceiveLoop();
        Unsubscribe();
    } catch (...) {
        // Also what a handler raised: the subscription still ends properly,
        // and the end notification reports it.
        FFailure = std::current_exception();
        Terminate();
        try {
            Unsubscribe();
        } catch (...) {
        }
    }
    // Nothing of the listening session is used past this point.
    FStatement.reset();
    FLink->FinishEvent->SetEvent();
}

void TAsaAlertThread::SyncHandler(void (TAsaAlertThread::*Method)()) {
    // Flag first, then the terminate test; Stop sets them the other way
    // round, so one of the two always sees the other.
    FInSynchronize = true;
    TSlxScopeExit Clear([this] { FInSynchronize = false; });
    if (Terminated())
        return;
    Synchronize([this, Method] {
        // Main thread: a Stop that came first has set the flag already.
        if (!Terminated() && FAlert)
            (this->*Method)();
    });
}

namespace {

// Counts a handler of the component as running while it is on the stack.
struct THandlerScope {
    int& Count;
    std::shared_ptr<bool> Alive;
    THandlerScope(int& C, std::shared_ptr<bool> A) : Count(C), Alive(std::move(A)) { ++Count; }
    ~THandlerScope() {
        if (*Alive)
            --Count;
    }
};

}  // namespace

void TAsaAlertThread::DoReceive() {
    TAsaAlert* A = FAlert;
    if (!A->FOnReceive)
        return;
    TReceiveEvent Handler = A->FOnReceive;  // the handler may free the component
    THandlerScope Scope(A->FInHandler, A->FAlive);
    Handler(A, FMsgName, FMsg, FMsgParam);
}

void TAsaAlertThread::DoTimeout() {
    TAsaAlert* A = FAlert;
    if (!A->FOnTimeout)
        return;
    TTimeoutEvent Handler = A->FOnTimeout;
    bool Continue = true;
    {
        THandlerScope Scope(A->FInHandler, A->FAlive);
        Handler(A, Continue);
    }
    if (!Continue)
        Terminate();
}

}  // namespace slx
