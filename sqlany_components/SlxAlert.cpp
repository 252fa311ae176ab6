// TAsaAlert: sending and clearing, result codes, the owner lookup, and the
// start and stop of subscriptions with their end notification.
#include "sqlany_components/SlxAlert.h"

#include <algorithm>
#include <thread>

#include "core/SlxMessages.h"
#include "platform/designer/Designer.h"

namespace slx {

namespace {

// Wake-ups of a worker that has not yet entered its wait are lost, so the
// wait for it to leave repeats the wake this often (ms).
constexpr uint32_t kStopRetryInterval = 50;

// Codes with which a wait ends when Stop wakes or cancels it.
bool IsCancelCode(int32_t Code) {
    return Code == -2 || Code == -299 || Code == -302;
}

// Major version of the linked session's server; 0 when unknown.
int ServerMajorVersion(TAsaSession* Session) {
    std::string Version;
    try {
        if (!Session || !Session->GetConnectionInfo(ciEngineVersion, Version))
            return 0;
    } catch (...) {
        return 0;
    }
    int32_t Major = 0;
    return vcl::TryStrToInt(Version.substr(0, Version.find('.')), Major) ? Major : 0;
}

// Hands E to the application's exception hook (it needs a current exception).
template <class E>
void Report(vcl::TObject* Sender, const E& Error) {
    try {
        throw Error;
    } catch (...) {
        SlxApplicationHandleException(Sender);
    }
}

}  // namespace

TAsaAlertLink::TAsaAlertLink()
    : ListenSession(vcl::Create<TAsaSession>(nullptr)),
      FinishEvent(vcl::Create<vcl::TEvent>(false)) {
    ListenSession->SetWantExceptions(false);
}

TAsaAlert::TAsaAlert(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FLink(std::make_shared<TAsaAlertLink>()) {
    FStatement = vcl::Create<TAsaSQL>(this);
    FStatement->SetWantExceptions(true);
}

TAsaAlert::~TAsaAlert() = default;

const TSolenPublishedProperties& TAsaAlert::PublishedProperties() {
    static const TSolenPublishedProperties Properties = {
        {"MessageNames", nullptr, true}, {"SubscriptionType", "mtByNames", true},
        {"Session", nullptr, true},      {"Timeout", "0", true},
        {"OnReceive", nullptr, true},    {"OnStopped", nullptr, true},
        {"OnTimeout", nullptr, true},
    };
    return Properties;
}

TAsaSession* TAsaAlert::Session() const {
    TSolenSession* S = FStatement->GetSessionObject();
    if (!S)
        return nullptr;
    auto* A = dynamic_cast<TAsaSession*>(S);
    if (!A)
        throw vcl::EConvertError("Invalid class typecast");
    return A;
}

void TAsaAlert::SetSession(TAsaSession* Value) {
    if (Value != FStatement->GetSessionObject())
        FStatement->SetSession(Value);
}

bool TAsaAlert::IsWaiting() const {
    return FWorker && FWorker->IsWaiting();
}

std::string TAsaAlert::SubscribingFor() const {
    if (!IsWaiting())
        return std::string();
    switch (FSubscriptionType) {
        case mtByUserID:
            return vcl::Trim(ListenSession()->LoginUser());
        case mtByUserIDAndNames:
            return vcl::Trim(ListenSession()->LoginUser() + ";" + FMessageNames);
        default:
            return FMessageNames;
    }
}

std::string TAsaAlert::Check(int32_t Code, bool RaiseIt) {
    const char* Msg = nullptr;
    switch (Code) {
        case -1:
            Msg = SSlxAlertInvalidHandle;
            break;
        case -2:
            Msg = SSlxAlertRequestCancelled;
            break;
        case -3:
            Msg = SSlxAlertInvalidMessageName;
            break;
        case -4:
            return SSlxAlertNoMessageWaiting;  // never raised
        case -5:
            Msg = SSlxAlertTimeout;
            break;
        case -6:
            Msg = SSlxAlertNoSubscribers;
            break;
        case -7:
            Msg = SSlxAlertSubscriberLimitExceeded;
            break;
        case -9:
            Msg = SSlxAlertIllegalFuncCall;
            break;
        case -10:
            Msg = SSlxAlertUnspecifiedError;
            break;
        default:
            return std::string();
    }
    if (RaiseIt)
        throw EAsaAlertException(Msg, Code);
    return Msg;
}

std::string TAsaAlert::GetProcCreator(const std::string& ProcName, TAsaSQL* Statement) {
    if (!Statement)
        return std::string();
    std::string Prefix;
    try {
        // ProcName is always one of our six procedure names.
        if (Statement->OpenRead(vcl::Format(
                "select user_name from sys.sysprocedure, sys.sysuserperms where creator=user_id "
                "and proc_name='%s'",
                ProcName)) &&
            !Statement->Eof())
            Prefix = TSolenSQL::SetVarToStr(Statement->GetFieldValue(vcl::Variant(0))) + ".";
        Statement->Close();
    } catch (...) {
        try {
            Statement->Close();
        } catch (...) {
        }
        return std::string();
    }
    return Prefix;
}

int32_t TAsaAlert::CheckedResult(const std::string& ProcName) {
    int32_t Result = TSolenSQL::SetVarToInt(FStatement->GetOutVar(vcl::Variant(ProcName)));
    Check(Result, true);
    // -4 is no failure; any other negative code is one, known or not.
    if (Result < 0 && Result != -4)
        throw EAsaAlertException(vcl::Format(SSlxAlertUnknownResult, Result), Result);
    return Result;
}

void TAsaAlert::Send(const std::string& MsgName, const std::string& Msg, int32_t MsgParam) {
    std::string Prefix = GetProcCreator("vx_alert_send", FStatement);
    FStatement->Execute(vcl::Format("?=call %svx_alert_send(?,?,?)", Prefix),
                        {vcl::Variant(MsgName), vcl::Variant(Msg), vcl::Variant(MsgParam)});
    CheckedResult("vx_alert_send");
}

void TAsaAlert::Clear(const std::string& MsgName) {
    std::string Prefix = GetProcCreator("vx_alert_clear", FStatement);
    FStatement->Execute(vcl::Format("?=call %svx_alert_clear(?)", Prefix), {vcl::Variant(MsgName)});
    CheckedResult("vx_alert_clear");
}

void TAsaAlert::Start() {
    if (IsWaiting())
        return;
    // A worker that was told to end from inside a handler may still be on
    // its way out with the current link: the new subscription gets its own,
    // and its worker waits for the old one to leave before subscribing.
    std::shared_ptr<TAsaAlertLink> Previous;
    if (FLink->Used && !FLink->FinishEvent->Signaled()) {
        Previous = FLink;
        FLink = std::make_shared<TAsaAlertLink>();
    }
    TAsaSession* Listen = ListenSession();
    Listen->Close();
    TAsaSession* Linked = Session();
    if (!Linked)
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
    Listen->SetClientParams(Linked->ClientParams());
    Listen->SetLibraryFile(Linked->LibraryFile());
    Listen->SetLibraryPath(Linked->LibraryPath());
    Listen->SetLoginDatabase(Linked->LoginDatabase());
    Listen->SetLoginEngineName(Linked->LoginEngineName());
    Listen->SetLoginPassword(Linked->LoginPassword());
    Listen->SetLoginUser(Linked->LoginUser());
    Listen->SetServerParams(Linked->ServerParams());
    Listen->SetServerType(Linked->ServerType());
    Listen->Open();  // a connect failure raises here; no worker then
    // Reset here, not on the worker: a Stop right after Start must not see
    // the previous worker's signal.
    FLink->FinishEvent->ResetEvent();
    FLink->Used = true;
    auto* W = new TAsaAlertThread(this, FLink, std::move(Previous), FTimeout);
    FWorker = W;
    FWorkers.push_back(W);
    W->FSubscribingFor = SubscribingFor();  // sees the worker held
    // Goes through the worker: the component may be gone by then.
    W->SetOnTerminate([](vcl::TObject* Sender) {
        if (TAsaAlert* A = static_cast<TAsaAlertThread*>(Sender)->FAlert)
            A->ThreadDone(Sender);
    });
    W->Start();
}

bool TAsaAlert::StopWorker() {
    auto* Linked = dynamic_cast<TAsaSession*>(FStatement->GetSessionObject());
    if (!IsWaiting())
        return Linked != nullptr;
    TAsaAlertThread* W = FWorker;
    std::shared_ptr<TAsaAlertLink> Link = W->Link();  // W may be gone once we wait
    int Major = ServerMajorVersion(Linked);
    W->Terminate();
    std::this_thread::yield();
    bool Woken = false;
    if (Linked && Major >= 1 && Major <= 6) {
        try {
            Woken = FStatement->Execute(vcl::Format("?=call %svx_alert_stop(?)",
                                                    GetProcCreator("vx_alert_stop", FStatement)),
                                        {vcl::Variant(W->SubscriberHandle())});
        } catch (...) {
            Woken = false;
        }
    }
    if (!Woken)
        Link->ListenSession->Stop();
    // Inside one of our handlers the worker waits for that handler to
    // return: it ends afterwards, and it calls no handler any more.
    if (FInHandler == 0) {
        while (Link->FinishEvent->WaitForServing(kStopRetryInterval) != vcl::wrSignaled)
            Link->ListenSession->Stop();
    }
    return Linked != nullptr;
}

void TAsaAlert::Stop() {
    if (!IsWaiting())
        return;
    // The worker ends first, through its own session, whatever is linked.
    if (!StopWorker())
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
}

void TAsaAlert::Detach(TAsaAlertThread* Worker) {
    FWorkers.erase(std::remove(FWorkers.begin(), FWorkers.end(), Worker), FWorkers.end());
    Worker->FAlert = nullptr;
}

void TAsaAlert::ThreadDone(vcl::TObject* Sender) {
    auto* W = static_cast<TAsaAlertThread*>(Sender);
    if (W->FAlert != this)
        return;
    Detach(W);
    if (ComponentState().Contains(vcl::csDestroying))
        return;
    std::shared_ptr<bool> Alive = FAlive;
    if (FOnStopped) {
        vcl::TNotifyEvent Handler = FOnStopped;  // the handler may free us
        Handler(this);
        if (!*Alive)
            return;
    }
    if (W->SubscribeWarning() || (W->ErrorCode() < 0 && !IsCancelCode(W->ErrorCode()))) {
        Report(this, EAsaAlertException(W->ErrorText(), W->ErrorCode()));
        if (!*Alive)
            return;
    }
    if (W->Failure()) {
        try {
            std::rethrow_exception(W->Failure());
        } catch (...) {
            SlxApplicationHandleException(this);
        }
        if (!*Alive)
            return;
    }
    if (W == FWorker) {
        FWorker = nullptr;
        ListenSession()->Close();
    }
}

void TAsaAlert::BeforeDestruction() {
    Destroying();
    try {
        StopWorker();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    // Workers still on their way out keep their link; their end
    // notification finds no component.
    for (TAsaAlertThread* W : FWorkers)
        W->FAlert = nullptr;
    FWorkers.clear();
    FWorker = nullptr;
    *FAlive = false;
    FLink.reset();
    vcl::TComponent::BeforeDestruction();
}

void SlxAlert::Register() {
    designer::RegisterComponents("Solenix",
                                 {{"TAsaAlert", [](vcl::TComponent* Owner) -> vcl::TComponent* {
                                       return vcl::Create<TAsaAlert>(Owner);
                                   }}});
}

}  // namespace slx
