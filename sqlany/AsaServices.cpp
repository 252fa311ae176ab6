// TAsaSession: connection information, options, property, busy test and
// cancel, server search, quoting test, ping, start and stop of databases,
// clock change, and the setters of the server-related properties.
#include <cstring>
#include <vector>

#include "core/SlxScopeExit.h"
#include "sqlany/AsaCallbacks.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaSqlda.h"

namespace slx {

namespace {

// A one-variable descriptor from the library, freed on every way out.
class TDescriptor {
public:
    // The library both allocates and frees the descriptor. The allocation can fail, so callers
    // test Get before Bind, which uses the descriptor without a check.
    explicit TDescriptor(TAsaSession& Session)
        : FSqlda(Session.alloc_sqlda(1), Session.free_sqlda) {
        if (FSqlda)
            FSqlda->sqld = FSqlda->sqln;
    }

    asa::SQLDA* Get() const { return FSqlda.Get(); }
    // Only the pointer is stored, so Data must live until the library call is over.
    void Bind(int16_t Type, int16_t Len, void* Data) {
        asa::SQLVAR& Var = FSqlda->sqlvar[0];
        Var.sqltype = Type;
        Var.sqllen = Len;
        Var.sqldata = Data;
        Var.sqlind = nullptr;
    }

private:
    TAsaSqlda FSqlda;
};

// Does not rely on a closing zero byte: a buffer filled to Max gives exactly Max characters.
std::string TextUpTo(const char* Buffer, size_t Max) {
    return std::string(Buffer, strnlen(Buffer, Max));
}

const char* IsolationText(TAsaTransIsolation Value) {
    switch (Value) {
        case atReadUncommitted:
            return "0";
        case atReadCommitted:
            return "1";
        case atReapeatableRead:
            return "2";
        case atSerializable:
            return "3";
        default:
            // No text exists for atUnchanged. SetTransIsolation rules that value out beforehand,
            // because SetOption takes the length of the text without a null test.
            return nullptr;
    }
}

}  // namespace

bool TAsaSession::GetConnectionInfo(TAsaConnectionInfo Info, std::string& Value) {
    Value.clear();
    InternalNeedLibrary();
    TDescriptor Descriptor(*this);
    if (!Descriptor.Get())
        return false;
    // One byte more than the library is told of, and zeroed, so the text is terminated even when
    // it fills the buffer.
    std::vector<char> Buffer(32767 + 1, 0);
    Descriptor.Bind(asa::DT_STRING, 32767, Buffer.data());
    // The enumeration counts from 0 and the library from 1, so enumerator 0 asks for item 1. Only
    // the low 16 bits of the answer are compared.
    const uint16_t Answer = static_cast<uint16_t>(
        db_connection_info(FActiveSqlca, static_cast<int>(Info) + 1, Descriptor.Get()));
    if (Answer == 1)
        Value = TextUpTo(Buffer.data(), 32767);
    return Check(false);
}

// A failed query is not reported here; the result is then an empty text.
std::string TAsaSession::GetLibraryVersion() {
    std::string Version;
    GetConnectionInfo(ciEngineVersion, Version);
    return Version;
}

bool TAsaSession::GetOption(const char* Name, std::string& Value) {
    Value.clear();
    InternalNeedLibrary();
    TDescriptor Descriptor(*this);
    if (!Descriptor.Get())
        return false;
    char Buffer[32] = {};
    // The library may fill 30 of the 32 zeroed bytes, so a zero byte follows the text in any case.
    Descriptor.Bind(asa::DT_STRING, 30, Buffer);
    CallDbpp(dbpp_getoption, FActiveSqlca, 0, 0, Name, Descriptor.Get());
    const bool Result = Check(WantExceptions());
    if (Result)
        Value = TextUpTo(Buffer, 31);
    return Result;
}

bool TAsaSession::SetOption(const char* Name, const char* Value) {
    InternalNeedLibrary();
    TDescriptor Descriptor(*this);
    if (!Descriptor.Get())
        return false;
    // The length includes the closing zero byte, so "ON" is bound with 3. The cast is needed
    // because the descriptor takes a pointer to non-const data.
    Descriptor.Bind(asa::DT_STRING, static_cast<int16_t>(std::strlen(Value) + 1),
                    const_cast<char*>(Value));
    CallDbpp(dbpp_setoption, FActiveSqlca, 1, 0, Name, Descriptor.Get());
    return Check(WantExceptions());
}

bool TAsaSession::GetProperty(TAsaPropertyType Prop, std::string& Value) {
    InternalNeedLibrary();
    // The client library may not offer this function. The result is then false and Value keeps its
    // content.
    if (!db_get_property)
        return false;
    char Buffer[31] = {};
    db_get_property(FActiveSqlca, static_cast<int>(Prop), Buffer, 30);
    const bool Result = Check(WantExceptions());
    if (Result)
        Value = TextUpTo(Buffer, 30);
    return Result;
}

bool TAsaSession::IsWorking() {
    InternalNeedLibrary();
    return db_is_working(FActiveSqlca) == 1;
}

// True means that nothing is left to cancel or that the cancel was accepted. False means that a
// request is running and the cancel was refused.
bool TAsaSession::Stop() {
    // Runs on another thread while a request is under way: touch nothing of
    // the session's state, only tell whether the cancel went out.
    if (!IsWorking())
        return true;
    return db_cancel_request(FActiveSqlca) != 0;
}

bool TAsaSession::LocateServers() {
    InternalNeedLibrary();
    if (!db_locate_servers || !FOnLocateServers)
        return false;
    TCallbackPool Pool;
    void* Instance = nullptr;
    TSlxScopeExit Release([&] {
        ReturnCallbackInstance(Pool, Instance);
        FreeCallbackPages(Pool);
    });
    Instance = TakeCallbackInstance(Pool, LocateCallbackStub(), &LocateServerCall, this);
    db_locate_servers(FActiveSqlca, reinterpret_cast<asa::Tdb_locate_callback>(Instance), nullptr);
    return Check(WantExceptions());
}

// The answer comes as an error code and not as a return value, so it is read from the session
// after the check.
bool TAsaSession::NeedQuotes(const char* Name) {
    InternalNeedLibrary();
    sql_needs_quotes(FActiveSqlca, Name);
    Check(WantExceptions());
    return LastErrorCode() == asa::SQLE_NEEDS_QUOTES;
}

bool TAsaSession::Ping(const char* ConnectString) {
    InternalNeedLibrary();
    if (db_string_ping_server) {
        db_string_ping_server(FActiveSqlca, ConnectString, 0);
    } else {
        std::string S = ConnectString ? ConnectString : "";
        // The search runs on a lower-case copy but the cut is made in the original, so the engine
        // name keeps its case. "UID=a;ENG=Demo;DBN=b" gives "Demo", and a text without the key is
        // passed on whole.
        const size_t Pos = vcl::LowerCase(S).find("eng=");
        if (Pos != std::string::npos) {
            S.erase(0, Pos + 4);
            const size_t Semi = S.find(';');
            if (Semi != std::string::npos)
                S.erase(Semi);
        }
        db_find_engine(FActiveSqlca, S.c_str());
    }
    return Check(WantExceptions());
}

bool TAsaSession::StartStopDatabase(bool Start, const char* ConnectParams) {
    if (Connected())
        RaiseLastError(SlxExceptionClass<EAsaException>(), SLX_ERR_SESS_CONNECTED, 0);
    InternalNeedLibrary();
    const std::string Params = Start ? StartRemoteString() : StopRemoteString();
    auto Call = [&] {
        if (Start)
            db_start_database(FActiveSqlca, Params.c_str());
        else
            db_stop_database(FActiveSqlca, Params.c_str());
    };
    const std::string Given = ConnectParams ? ConnectParams : "";
    if (!vcl::Trim(Given).empty()) {
        db_string_connect(FActiveSqlca, Given.c_str());
        if (FActiveSqlca->sqlcode < 0)
            return Check(WantExceptions());
        TSlxScopeExit Disconnect([&] { db_string_disconnect(FActiveSqlca, Given.c_str()); });
        Call();
        return Check(WantExceptions());
    }
    Call();
    if (FActiveSqlca->sqlcode != asa::SQLE_ENGINE_NOT_RUNNING)
        return Check(WantExceptions());
    // No engine answered: reach it through the engine string and try again,
    // leaving no connection behind on a session that counts as disconnected.
    const std::string Engine = ConnectEngineString();
    db_string_connect(FActiveSqlca, Engine.c_str());
    TSlxScopeExit Disconnect([&] { db_string_disconnect(FActiveSqlca, nullptr); });
    Call();
    return Check(WantExceptions());
}

bool TAsaSession::StartDatabase(const char* ConnectParams) {
    return StartStopDatabase(true, ConnectParams);
}

bool TAsaSession::StopDatabase(const char* ConnectParams) {
    return StartStopDatabase(false, ConnectParams);
}

bool TAsaSession::TimeChange() {
    InternalNeedLibrary();
    if (!db_time_change)
        return false;
    db_time_change(FActiveSqlca);
    return Check(WantExceptions());
}

// ---------------------------------------------------------------- setters

void TAsaSession::SetServerParams(const std::string& Value) {
    if (Value != FServerParams)
        FServerParams = Value;
}

void TAsaSession::SetServerType(TAsaServerType Value) {
    if (Value == FServerType)
        return;
    // A change of type closes the session first, except while properties are being read in, when
    // the value is only stored.
    if (!IsReading())
        Close();
    FServerType = Value;
}

void TAsaSession::SetTransIsolation(TAsaTransIsolation Value) {
    if (!IsReading() && Connected() && Value != atUnchanged) {
        // Keep the old value when the server did not take the new one.
        if (!SetOption("isolation_level", IsolationText(Value)))
            return;
    }
    FTransIsolation = Value;
}

void TAsaSession::SetWantRowCounts(bool Value) {
    if (!IsReading() && Connected()) {
        // The current setting is read first, so the server is asked to change it only when it
        // differs. If reading or writing fails, the property keeps its old value.
        std::string Current;
        if (!GetOption("row_counts", Current))
            return;
        const char* Wanted = Value ? "ON" : "OFF";
        if (Current != Wanted && !SetOption("row_counts", Wanted))
            return;
    }
    FWantRowCounts = Value;
}

void TAsaSession::SetAnsiUpdateConstraints(const std::string& Value) {
    // The value is not stored in the session, so without a connection the call has no effect.
    if (IsReading() || !Connected())
        return;
    // The flag is saved as the guard is made, before the next line turns it off. A server that
    // refuses the option therefore raises nothing here.
    TSlxScopeExit Restore([this, Saved = WantExceptions()] { SetWantExceptions(Saved); });
    SetWantExceptions(false);
    std::string Current;
    if (GetOption("ansi_update_constraints", Current) && Current != Value)
        SetOption("ansi_update_constraints", Value.c_str());
}

}  // namespace slx
