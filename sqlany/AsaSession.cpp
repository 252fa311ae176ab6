// TAsaSession: construction, binding of the session entry points, library
// start and version, status check and transactions.
#include <cstring>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaCallbacks.h"
#include "sqlany/SlxAsa.h"

namespace slx {

namespace {

// The values the legacy context's pointers point to.
const int16_t kLegacyValue4 = 4;
const int16_t kLegacyValue6 = 6;

// Both pointers get the same target, and the context keeps them after this returns, so Value must
// point to storage that outlives the session, as the two constants do. The context is a raw byte
// array, so the block is copied out, changed and copied back, which leaves its other fields as
// they were.
void SetLegacyPointers(uint8_t* Context, const int16_t* Value) {
    asa::LegacyContext Block;
    std::memcpy(&Block, Context, sizeof Block);
    Block.version1 = Value;
    Block.version2 = Value;
    std::memcpy(Context, &Block, sizeof Block);
}

}  // namespace

std::string AsaQuoteParamValue(const std::string& Value) {
    bool Needs = Value.find_first_of(";=\"") != std::string::npos;
    // Only a non-empty value has ends to look at. Control characters count as blanks here, and the
    // unsigned cast keeps bytes from 0x80 up from comparing as negative and so passing for blanks.
    if (!Needs && !Value.empty())
        Needs = static_cast<unsigned char>(Value.front()) <= ' ' ||
                static_cast<unsigned char>(Value.back()) <= ' ';
    if (!Needs)
        return Value;
    // For example a;b"c becomes "a;b""c".
    std::string Quoted = "\"";
    for (char C : Value) {
        if (C == '"')
            Quoted += '"';
        Quoted += C;
    }
    Quoted += '"';
    return Quoted;
}

TAsaSession::TAsaSession(vcl::TComponent* AOwner) : TSolenSession(AOwner) {
    // A null handle selects the session's own SQLCA, so FActiveSqlca is valid from here on.
    InternalSetHandle(nullptr);
    FStatementPool = std::make_unique<TAsaStatementPool>(this, 32767);
    FClientParams.clear();
    FServerParams.clear();
    FServerType = stClient;
    FTransIsolation = atUnchanged;
    FWantRowCounts = true;
    SetLibraryFile("dblib7.dll");
}

TAsaSession::~TAsaSession() = default;

const TSolenPublishedProperties& TAsaSession::PublishedProperties() {
    static const TSolenPublishedProperties Properties = SlxExtendPublished(
        TSolenSession::PublishedProperties(), {
                                                  {"ClientParams", nullptr, true},
                                                  {"LoginEngineName", nullptr, true},
                                                  {"ServerParams", nullptr, true},
                                                  {"ServerType", "stClient", true},
                                                  {"TransIsolation", "atUnchanged", true},
                                                  {"TrimBlanks", "False", true},
                                                  {"WantRowCounts", "True", true},
                                                  {"OnBackup", nullptr, true},
                                                  {"OnConnectionDropped", nullptr, true},
                                                  {"OnDebugMessage", nullptr, true},
                                                  {"OnLocateServers", nullptr, true},
                                                  {"OnServerFinish", nullptr, true},
                                                  {"OnServerMessage", nullptr, true},
                                                  {"OnServerStart", nullptr, true},
                                                  {"OnServerWait", nullptr, true},
                                              });
    return Properties;
}

int32_t TAsaSession::SqlCode() const {
    return FActiveSqlca ? FActiveSqlca->sqlcode : 0;
}

// ---------------------------------------------------------------- binding

void TAsaSession::InternalLoadLibraryProcs() {
    void* H = LibraryHandle();
    // A missing required entry gets a placeholder that raises; the library
    // version is not known yet, so it is the version-7 form's.
#define SLX_BIND_REQUIRED(Name) \
    SlxAssignProcAddress(Name, win::GetProcAddress(H, #Name), SlxDummyProcFor<decltype(Name)>());
#define SLX_BIND_OPTIONAL(Name) SlxAssignProcAddress(Name, win::GetProcAddress(H, #Name), nullptr);
#define SLX_DBLIB_CALL(name, user, need, ...) SLX_DBLIB_FOR_SESSION_##user(SLX_BIND_##need(name))
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
#undef SLX_BIND_REQUIRED
#undef SLX_BIND_OPTIONAL
}

void TAsaSession::InternalInitLibrary() {
    std::memset(FLegacyContext, 0, sizeof FLegacyContext);
    FLibraryVersion = 0;
    // Zero means failure here, unlike sqlcode, where zero is success.
    if (db_init(&FOwnSqlca) == 0)
        RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_LIB_INIT_FAILED, 0);
    // A library without the version call is taken as version 4.
    if (!db_version_check) {
        FLibraryVersion = 4;
        SetLegacyPointers(FLegacyContext, &kLegacyValue4);
    } else {
        // The order must stay descending because the first accepted number wins: a library that
        // accepts 9 and also 8 is recorded as 9. Only the low 16 bits of the answer count.
        for (uint8_t Version : {11, 10, 9, 8, 7, 6})
            if (static_cast<uint16_t>(db_version_check(&FOwnSqlca, Version)) != 0) {
                FLibraryVersion = Version;
                break;
            }
        // Version 6 has its own context value. When no number was accepted the library counts as 5
        // and shares the value of version 4. From 7 on the context stays zeroed.
        if (FLibraryVersion == 6)
            SetLegacyPointers(FLegacyContext, &kLegacyValue6);
        else if (FLibraryVersion == 0) {
            FLibraryVersion = 5;
            SetLegacyPointers(FLegacyContext, &kLegacyValue4);
        }
    }
    // Six bytes take in the terminating zero. The five letters are the mark InternalSetHandle
    // looks for when this SQLCA is passed on as a handle.
    std::memcpy(FOwnSqlca.sqlcaid, "SQLCA", 6);
    FOwnSqlca.sqlcabc = asa::SQLCA_SIZE;
}

void TAsaSession::InternalFiniLibrary() {
    // The entry is null until the library procs have been bound.
    if (db_fini)
        db_fini(&FOwnSqlca);
    FLibraryVersion = 0;
}

void TAsaSession::InternalSetHandle(void* Handle) {
    if (!Handle) {
        FActiveSqlca = &FOwnSqlca;
        return;
    }
    // A foreign handle must start with the SQLCA mark. Only the pointer is stored, so the caller's
    // block has to stay alive while the session uses it.
    if (std::memcmp(Handle, "SQLCA", 5) != 0)
        RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_SESS_INVALID_HANDLE, 0);
    FActiveSqlca = static_cast<asa::SQLCA*>(Handle);
}

// ---------------------------------------------------------------- status check

bool TAsaSession::Check(bool RaiseOnError) {
    // Kept in a local because the handlers and the Close below may lead to further library calls
    // that overwrite the sqlcode.
    const int32_t Status = FActiveSqlca->sqlcode;
    SetLastError("", Status);
    if (Status == asa::SQLE_NOERROR || Status == asa::SQLE_SUCCESS_122)
        return true;

    char Buffer[512] = {};
    sqlerror_message(FActiveSqlca, Buffer, sizeof Buffer);
    Buffer[sizeof Buffer - 1] = 0;
    const int32_t Len = static_cast<int32_t>(std::strlen(Buffer));
    TranslateChar(Buffer, Buffer, Len, false);
    const std::string Msg(Buffer, static_cast<size_t>(Len));
    // The state may fill its whole array with no terminator, so its length is bounded by the array
    // size.
    const std::string State(FActiveSqlca->sqlstate,
                            strnlen(FActiveSqlca->sqlstate, sizeof FActiveSqlca->sqlstate));

    // A positive status is a warning: it returns false but neither fires OnError nor raises, even
    // when RaiseOnError is set.
    if (Status > 0) {
        SetLastError(vcl::Format("Warning: %s (%s)", Msg, State), Status);
        return false;
    }
    SetLastError(vcl::Format("Error %d: %s (%s)", Status, Msg, State), Status);
    if (OnError())
        OnError()(this);
    // A lost connection is closed here before the caller hears of it. Connected() keeps this from
    // running again once the session is closed.
    if ((Status == asa::SQLE_NOT_CONNECTED || Status == asa::SQLE_CONNECTION_TERMINATED) &&
        Connected()) {
        {
            FClosingLost = true;
            // Resets the flag even when Close throws.
            TSlxScopeExit Reset([this] { FClosingLost = false; });
            Close();
        }
        if (OnConnectionTerminated())
            OnConnectionTerminated()(this);
        // Close and the handlers may have replaced the last error, so it is set again from the
        // locals for the raise below.
        SetLastError(vcl::Format("Error %d: %s", Status, Msg), Status);
    }
    if (RaiseOnError)
        RaiseLastError(SlxExceptionClass<EAsaException>(), LastError(), LastErrorCode());
    return false;
}

void TAsaSession::CheckConnectionLost() {
    const int32_t Status = FActiveSqlca ? FActiveSqlca->sqlcode : 0;
    if ((Status == asa::SQLE_NOT_CONNECTED || Status == asa::SQLE_CONNECTION_TERMINATED) &&
        Connected() && !Closing())
        Check(false);
}

// Works like Check but on the pushed error, without touching the SQLCA or firing events. A pushed
// code of 100 returns false without raising, and a negative one raises if asked.
bool TAsaSession::CheckPopError(bool RaiseOnError) {
    SetLastError(PushedError(), PushedErrorCode());
    if (PushedErrorCode() < 0 && RaiseOnError)
        RaiseLastError(SlxExceptionClass<EAsaException>(), LastError(), LastErrorCode());
    return PushedErrorCode() == 0;
}

bool TAsaSession::InternalCommit(bool RaiseOnError) {
    InternalNeedLibrary();
    // The outcome arrives only in the active SQLCA, so Check must follow before any other library
    // call.
    CallDbpp(dbpp_commit, FActiveSqlca, 0);
    return Check(RaiseOnError);
}

bool TAsaSession::InternalRollback() {
    InternalNeedLibrary();
    CallDbpp(dbpp_rollback, FActiveSqlca, 0);
    // With no parameter to decide it, the session's own setting says whether a failure raises.
    return Check(WantExceptions());
}

}  // namespace slx
