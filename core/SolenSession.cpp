// TSolenSession: library loading, connect and disconnect, loading from a
// form, datasets and statements bound to the session, text conversion.
#include "core/SolenSession.h"

#include <algorithm>
#include <exception>

#include "core/SlxBase.h"
#include "core/SlxScopeExit.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"

namespace slx {

TSolenSession::TSolenSession(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TSolenSession::~TSolenSession() {
    // Deleted without Free(): the driver's slots are gone, so nothing can be
    // closed here, but no statement may keep a reference to a freed session.
    for (TSolenSQL* Statement : FQueries)
        if (Statement->FSession == this)
            Statement->FSession = nullptr;
    FQueries.clear();
}

bool TSolenSession::IsDestroying() const {
    return ComponentState().Contains(vcl::csDestroying);
}

// ---------------------------------------------------------------------------
// Connection

void TSolenSession::Open() {
    if (FHandle)
        return;
    if (FBeforeConnect)
        FBeforeConnect(this);
    InternalNeedLibrary();
    InternalSetHandle(nullptr);
    // The driver stores the handle as soon as it counts as connected.
    InternalOpenDatabase(FHandle);
    FInTransaction = false;
    if (FAfterConnect)
        FAfterConnect(this);
}

void TSolenSession::Close() {
    if (!FHandle || FClosing)
        return;
    // Statement close events may lead back here (a dataset leaving the
    // session); the nested call must not disconnect a second time.
    FClosing = true;
    TSlxScopeExit Closing([this] { FClosing = false; });
    InternalCloseQueries();
    const bool Events = !IsDestroying();
    if (Events && FBeforeDisconnect)
        FBeforeDisconnect(this);
    // The driver's close may report a failure (a commit at disconnect) after
    // it disconnected: the session still ends closed, then the error passes on.
    std::exception_ptr Failure;
    if (FHandleAttached) {
        InternalSetHandle(nullptr);
        FHandleAttached = false;
    } else {
        try {
            InternalCloseDatabase();
        } catch (...) {
            Failure = std::current_exception();
        }
    }
    FInTransaction = false;
    FHandle = nullptr;
    FSessionCount = 0;
    if (Events && FAfterDisconnect)
        FAfterDisconnect(this);
    if (Failure)
        std::rethrow_exception(Failure);
}

void TSolenSession::SetConnected(bool Value) {
    if (ComponentState().Contains(vcl::csLoading)) {
        FStreamedConnected = Value;
        return;
    }
    if (Value)
        Open();
    else
        Close();
}

void TSolenSession::OpenSession(vcl::TComponent* Component) {
    Open();
    ++FSessionCount;
    if (Component)
        FDataSets.push_back(Component);
}

void TSolenSession::CloseSession(vcl::TComponent* Component) {
    if (Component) {
        auto It = std::find(FDataSets.begin(), FDataSets.end(), Component);
        if (It != FDataSets.end())
            FDataSets.erase(It);
    }
    if (FSessionCount > 0)
        --FSessionCount;
    if (FSessionCount == 0 && !FKeepConnection)
        Close();
}

void TSolenSession::SetKeepConnection(bool Value) {
    if (Value == FKeepConnection)
        return;
    FKeepConnection = Value;
    if (!Value && FSessionCount == 0)
        Close();
}

void TSolenSession::SetHandle(void* Handle) {
    if (Connected())
        Close();
    if (!Handle) {
        InternalSetHandle(nullptr);
        return;
    }
    InternalNeedLibrary();
    if (FBeforeConnect)
        FBeforeConnect(this);
    InternalSetHandle(Handle);
    FHandle = Handle;
    FHandleAttached = true;
    if (FAfterConnect)
        FAfterConnect(this);
}

void TSolenSession::Loaded() {
    vcl::TComponent::Loaded();
    const bool Designing = ComponentState().Contains(vcl::csDesigning);
    try {
        if (!Designing && !FConnectOnLoading)
            SetConnected(false);
        else if (FStreamedConnected)
            Open();
    } catch (...) {
        if (!Designing)
            throw;
        SlxApplicationHandleException(this);
    }
}

// ---------------------------------------------------------------------------
// Transactions

bool TSolenSession::StartTransaction() {
    if (FInTransaction)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_SESS_TRANS_ACTIVE, 0);
    const bool Result = InternalCommit(FWantExceptions);
    FInTransaction = true;
    return Result;
}

bool TSolenSession::Commit() {
    const bool Result = InternalCommit(FWantExceptions);
    FInTransaction = false;
    return Result;
}

bool TSolenSession::Rollback() {
    const bool Result = InternalRollback();
    FInTransaction = false;
    return Result;
}

// ---------------------------------------------------------------------------
// Client library

void TSolenSession::InternalNeedLibrary() {
    // A library whose start failed is started again on the next need, so no
    // client call ever runs against an unstarted library.
    if (FLibraryHandle && FLibraryStarted)
        return;
    if (!FLibraryHandle)
        InternalLoadLibrary();
    InternalLoadLibraryProcs();
    InternalInitLibrary();
    FLibraryStarted = true;
}

void TSolenSession::InternalLoadLibrary() {
    std::string Dir = vcl::Trim(FLibraryPath);
    if (Dir.empty()) {
        char Found[win::MAX_PATH];
        const win::DWORD Len =
            win::SearchPathA(nullptr, FLibraryFile.c_str(), nullptr, win::MAX_PATH, Found, nullptr);
        if (Len > 0 && Len < win::MAX_PATH)
            Dir = vcl::ExtractFilePath(std::string(Found, Len));
    }
    if (!Dir.empty() && Dir.back() != '/')
        Dir += '/';

    void* Module = nullptr;
    std::string SystemText;
    {
        // The current folder comes back however loading ends.
        TSlxScopeExit RestoreDir([Saved = win::GetCurrentDir()] { win::SetCurrentDir(Saved); });
        if (!Dir.empty() && !win::SetCurrentDir(Dir)) {
            SystemText = win::LastSystemErrorText();
            RaiseLastError(
                SlxExceptionClass<ESolenException>(),
                std::string(SLX_ERR_LIB_PATH_NOT_FOUND) + " (" + Dir + "," + SystemText + ")", 0);
        }
        // dlopen wants a path, not a bare name, to load from the folder just
        // entered; a bare name without a folder is left to the platform search.
        std::string Name = FLibraryFile;
        if (!Dir.empty() && Name.find('/') == std::string::npos)
            Name = vcl::IncludeTrailingPathDelimiter(win::GetCurrentDir()) + Name;
        Module = win::LoadLibraryA(Name);
        if (!Module)
            SystemText = win::LastSystemErrorText();
    }
    if (!Module)
        RaiseLastError(
            SlxExceptionClass<ESolenException>(),
            std::string(SLX_ERR_LIB_LOAD_FAILED) + " (" + FLibraryFile + "," + SystemText + ")", 0);
    FLibraryHandle = Module;
    FLibraryStarted = false;
    FLibraryDirectory = Dir;
}

void TSolenSession::InternalFreeLibrary() {
    if (!FLibraryHandle)
        return;
    InternalInvalidateQueries();
    // Only a started library is shut down.
    if (FLibraryStarted)
        InternalFiniLibrary();
    win::FreeLibrary(FLibraryHandle);
    FLibraryHandle = nullptr;
    FLibraryStarted = false;
    FLibraryDirectory.clear();
}

void TSolenSession::SetLibraryFile(const std::string& Value) {
    if (Value == FLibraryFile)
        return;
    if (Connected())
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_SESS_CONNECTED, 0);
    InternalFreeLibrary();
    FLibraryFile = Value;
}

void TSolenSession::SetLibraryPath(const std::string& Value) {
    if (Value == FLibraryPath)
        return;
    if (Connected())
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_SESS_CONNECTED, 0);
    InternalFreeLibrary();
    FLibraryPath = Value;
}

// ---------------------------------------------------------------------------
// Statements and datasets

void TSolenSession::AddQuery(TSolenSQL* Statement) {
    if (!Statement)
        return;
    FQueries.push_back(Statement);
    Statement->FSession = this;
}

void TSolenSession::RemoveQuery(TSolenSQL* Statement) {
    if (!Statement)
        return;
    if (!IsDestroying()) {
        Statement->UnprepareOpen();
        Statement->UnprepareExecute();
        Statement->InternalInvalidateLibrary();
    }
    if (Statement->FSession == this)
        Statement->FSession = nullptr;
    auto It = std::find(FQueries.begin(), FQueries.end(), Statement);
    if (It != FQueries.end())
        FQueries.erase(It);
}

TSolenSQL* TSolenSession::GetQuery(int32_t Index) const {
    if (Index < 0 || Index >= QueryCount())
        return nullptr;
    return FQueries[static_cast<size_t>(Index)];
}

vcl::TComponent* TSolenSession::GetDataSet(int32_t Index) const {
    if (Index < 0 || Index >= GetDataSetCount())
        vcl::TList::Error(Index);
    return FDataSets[static_cast<size_t>(Index)];
}

void TSolenSession::InternalCloseQueries() {
    // Close handlers may bind or unbind statements: walk a snapshot and skip
    // those that have left in the meantime.
    const std::vector<TSolenSQL*> Snapshot = FQueries;
    for (TSolenSQL* Statement : Snapshot) {
        if (std::find(FQueries.begin(), FQueries.end(), Statement) == FQueries.end())
            continue;
        Statement->UnprepareOpen();
        if (std::find(FQueries.begin(), FQueries.end(), Statement) == FQueries.end())
            continue;
        Statement->UnprepareExecute();
    }
}

void TSolenSession::InternalInvalidateQueries() {
    for (TSolenSQL* Statement : FQueries)
        Statement->InternalInvalidateLibrary();
}

// ---------------------------------------------------------------------------
// Errors and conversion

void TSolenSession::CheckPushError() {
    Check(false);
    FPushedError = FLastError;
    FPushedErrorCode = FLastErrorCode;
}

void TSolenSession::RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                                   int32_t Code) {
    FLastError = Msg;
    FLastErrorCode = Code;
    if (!ExceptionClass)
        ExceptionClass = SlxExceptionClass<ESolenException>();
    ExceptionClass(Msg, Code);
    // The class routine always raises.
    throw ESolenException(Msg, Code);
}

void TSolenSession::TranslateChar(const char* Src, char* Dest, int32_t Len, bool ToOem) const {
    if (!FOEMConvert || Len <= 0 || !Src || !Dest)
        return;
    if (ToOem)
        win::CharToOemBuffA(Src, Dest, static_cast<uint32_t>(Len));
    else
        win::OemToCharBuffA(Src, Dest, static_cast<uint32_t>(Len));
}

const TSolenPublishedProperties& TSolenSession::PublishedProperties() {
    static const TSolenPublishedProperties Table = {
        {"AutoCommit", "True", true},
        {"CommitOnDisconnect", "True", true},
        {"Connected", "False", true},
        {"ConnectOnLoading", "True", true},
        {"KeepConnection", "True", true},
        {"LibraryFile", nullptr, true},
        {"LibraryPath", nullptr, true},
        {"LoginDatabase", nullptr, true},
        // Set at run time only; a password never goes into a form.
        {"LoginPassword", nullptr, false},
        {"LoginUser", nullptr, true},
        {"OEMConvert", "False", true},
        {"WantExceptions", "False", true},
        {"AfterConnect", nullptr, true},
        {"BeforeConnect", nullptr, true},
        {"AfterDisconnect", nullptr, true},
        {"BeforeDisconnect", nullptr, true},
        {"OnConnectionTerminated", nullptr, true},
        {"OnError", nullptr, true},
    };
    return Table;
}

// ---------------------------------------------------------------------------
// Contract defaults

void TSolenSession::InternalInitLibrary() {}

void TSolenSession::InternalFiniLibrary() {}

bool TSolenSession::Execute(const std::string& /*SQL*/) {
    return false;
}

bool TSolenSession::Ping(const char* /*ConnectString*/) {
    return false;
}

// ---------------------------------------------------------------------------
// Destruction

void TSolenSession::BeforeDestruction() {
    // Marked as destroying first, so the disconnect below fires no events
    // and statements are let go without being unprepared.
    vcl::TComponent::Destroying();
    try {
        Close();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    try {
        InternalFreeLibrary();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    FDataSets.clear();
    while (!FQueries.empty())
        RemoveQuery(FQueries.back());
    vcl::TComponent::BeforeDestruction();
}

}  // namespace slx
