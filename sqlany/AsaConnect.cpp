// TAsaSession: connection strings, the client, server and workgroup connect
// roads, callback registration and disconnect.
#include <charconv>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "platform/win/Mutex.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaCallbacks.h"
#include "sqlany/AsaSession.h"

namespace slx {

namespace {

// White space alone counts as no value, so such a setting adds no piece to a connection string.
bool Blank(const std::string& S) {
    return vcl::Trim(S).empty();
}

// Only the value is quoted; Key must be a plain parameter name.
std::string Piece(const char* Key, const std::string& Value) {
    return std::string(Key) + "=" + AsaQuoteParamValue(Value);
}

// File name without its folder; both separators count.
std::string FileNamePart(const std::string& Path) {
    // "C:\data\sales.db" and "C:sales.db" both give "sales.db". A path that ends in a separator
    // gives an empty name, which the caller then leaves out.
    const size_t Pos = Path.find_last_of("/\\:");
    return Pos == std::string::npos ? Path : Path.substr(Pos + 1);
}

// The pieces keep the order of the list, and missing ones arrive here as empty strings.
std::string Join(std::initializer_list<std::string> Pieces) {
    std::string S;
    for (const auto& P : Pieces)
        SlxConcateEmptyField(S, ";", P);
    return S;
}

bool OneOf(int32_t Status, std::initializer_list<int32_t> Codes) {
    for (int32_t C : Codes)
        if (Status == C)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- strings

std::string TAsaSession::EnginePiece() const {
    // An explicit engine name wins. Without one the engine is named after the database file, so
    // start, connect and stop strings built from the same settings all address the same engine.
    if (!Blank(FLoginEngineName))
        return Piece("eng", FLoginEngineName);
    const std::string Prefix = SlxExtractFilePrefix(LoginDatabase());
    if (!Prefix.empty())
        return Piece("eng", Prefix);
    return "";
}

std::string TAsaSession::DatabaseFilePiece() const {
    return Blank(LoginDatabase()) ? "" : Piece("dbf", LoginDatabase());
}

std::string TAsaSession::DatabaseNamePiece() const {
    const std::string Prefix = SlxExtractFilePrefix(LoginDatabase());
    return Blank(Prefix) ? "" : Piece("dbn", Prefix);
}

// Unlike DatabaseFilePiece, this drops the folder; StopRemoteString uses it.
std::string TAsaSession::DatabaseFileNamePiece() const {
    const std::string Name = FileNamePart(LoginDatabase());
    return Blank(Name) ? "" : Piece("dbf", Name);
}

std::string TAsaSession::UserPiece() const {
    return Blank(LoginUser()) ? "" : Piece("uid", LoginUser());
}

std::string TAsaSession::PasswordPiece() const {
    return Blank(LoginPassword()) ? "" : Piece("pwd", LoginPassword());
}

// Of the strings built here, this is the one that carries user and password. It names the database
// but not its file, so the file must already have been given when the database was started.
std::string TAsaSession::ConnectDatabaseString() const {
    return Join({EnginePiece(), FClientParams, DatabaseNamePiece(), UserPiece(), PasswordPiece()});
}

std::string TAsaSession::ConnectEngineString() const {
    return Join({EnginePiece(), FClientParams});
}

// From library version 6 on, the engine start loads the database too. Below that the string names
// just the engine, and StartDatabaseEngine starts the database with a second call.
std::string TAsaSession::EngineStartString() const {
    if (FLibraryVersion >= 6)
        return Join({FServerParams, EnginePiece(), DatabaseFilePiece(), DatabaseNamePiece()});
    return Join({FServerParams, EnginePiece()});
}

std::string TAsaSession::StartDatabaseString() const {
    return Join({EnginePiece(), DatabaseFilePiece(), DatabaseNamePiece()});
}

std::string TAsaSession::StartRemoteString() const {
    return Join({EnginePiece(), FClientParams, DatabaseFilePiece(), DatabaseNamePiece()});
}

std::string TAsaSession::StopRemoteString() const {
    return Join({EnginePiece(), FClientParams, DatabaseFileNamePiece(), DatabaseNamePiece()});
}

// ---------------------------------------------------------------- engine start

void TAsaSession::StartDatabaseEngine(bool& Started) {
    const std::string StartString = EngineStartString();
    db_start_engine(&FOwnSqlca, StartString.c_str());
    int32_t Status = FOwnSqlca.sqlcode;
    // Set before any Check can raise, because the caller's scope guard reads it while unwinding.
    // An engine that was already running leaves it false, so a failed connect does not stop an
    // engine this session did not start.
    Started = Status == 0;
    // An engine that was already running has not loaded this database, and old libraries were not
    // told of it, so both cases need a separate database start.
    if (Status == asa::SQLE_ENGINE_ALREADY_RUNNING || FLibraryVersion <= 5) {
        // On an old library the engine start may have failed for some other reason. That has to be
        // raised now, since the next call overwrites the status.
        if (Status != asa::SQLE_ENGINE_ALREADY_RUNNING)
            Check(true);
        const std::string DatabaseString = StartDatabaseString();
        db_start_database(&FOwnSqlca, DatabaseString.c_str());
        Status = FOwnSqlca.sqlcode;
        // These four statuses do not raise here. The connect that follows runs anyway, and its own
        // check decides. Other errors raise at once.
        if (!OneOf(Status, {asa::SQLE_DATABASE_NAME_NOT_UNIQUE, asa::SQLE_DATABASE_NOT_FOUND,
                            asa::SQLE_DATABASE_IN_USE, asa::SQLE_ENGINE_NOT_RUNNING}))
            Check(true);
    } else {
        Check(true);
    }
}

// ---------------------------------------------------------------- connect roads

void TAsaSession::ConnectClientTail() {
    if (FLibraryVersion <= 5 && FOwnSqlca.sqlcode == asa::SQLE_INVALID_LOGON) {
        // Old libraries leave the engine of a refused logon running.
        const std::string Engine = EnginePiece();
        db_stop_engine(&FOwnSqlca, Engine.c_str());
        // Stopping the engine has overwritten the status. The refused logon is put back so that
        // Check reports it and not the outcome of the stop.
        FOwnSqlca.sqlcode = asa::SQLE_INVALID_LOGON;
    }
    Check(true);
}

void TAsaSession::ConnectServerRoad() {
    bool Started = false;
    // An engine started here for a connect that fails is stopped again.
    TSlxScopeExit StopEngine([this, &Started] {
        if (Started) {
            const std::string Engine = EnginePiece();
            db_stop_engine(&FOwnSqlca, Engine.c_str());
        }
    });
    // If this raises after the engine came up, Started is already true and the guard stops the
    // engine again.
    StartDatabaseEngine(Started);
    const std::string Connect = ConnectDatabaseString();
    db_string_connect(&FOwnSqlca, Connect.c_str());
    Check(true);
    // Must stay behind the check: once dismissed, the guard no longer stops the engine.
    StopEngine.Dismiss();
}

void TAsaSession::InternalOpenDatabase(void*& Handle) {
    {
        // The current directory belongs to the whole process, so it is changed just for the
        // connect and put back at the end of this block, also on a raise.
        const std::string SavedDir = win::GetCurrentDir();
        if (!LibraryDirectory().empty() && !win::SetCurrentDir(LibraryDirectory()))
            RaiseLastError(
                SlxExceptionClass<EAsaException>(),
                std::string(SLX_ERR_LIB_PATH_NOT_FOUND) + " (" + LibraryDirectory() + ")", 0);
        // Created after the change has succeeded; when the change fails there is nothing to
        // restore.
        TSlxScopeExit RestoreDir([&SavedDir] { win::SetCurrentDir(SavedDir); });

        // Registered before connecting, so that messages sent during the connect reach the event.
        // The other callbacks follow once the connection stands.
        if (!IsDesigning() && FOnDebugMessage)
            RegisterCallback(FDebugCallbackInstance, asa::DB_CALLBACK_DEBUG_MESSAGE,
                             DebugCallbackPool(), DebugCallbackStub(),
                             reinterpret_cast<void*>(&DebugMessageCall));
        // Takes the debug callback back if the connect raises. After a successful connect it is
        // dismissed, and the callback stays until UnregisterCallbacks.
        TSlxScopeExit ReleaseDebug([this] { ReleaseDebugCallback(); });
        {
            switch (FServerType) {
                case stClient: {
                    const std::string Connect = ConnectDatabaseString();
                    db_string_connect(&FOwnSqlca, Connect.c_str());
                    ConnectClientTail();
                    break;
                }
                case stServer:
                    ConnectServerRoad();
                    break;
                case stWorkgroup: {
                    // Held over both the first connect and a possible engine start, so that
                    // processes opening at the same moment take turns: the later one can find the
                    // engine the earlier one started.
                    win::TNamedMutex Mutex;
                    // The connect goes on whether the wait succeeds or not.
                    if (Mutex.Open(SLXASA_CONNECTION_MUTEX))
                        Mutex.Wait(SLXASA_CONNECTION_MUTEX_WAIT);
                    const std::string Connect = ConnectDatabaseString();
                    db_string_connect(&FOwnSqlca, Connect.c_str());
                    // The first attempt assumes a running engine. Statuses that say the engine or
                    // database is not up lead to the server road, which starts them and connects
                    // again. Anything else, success included, goes to the client tail for its
                    // check.
                    if (OneOf(FOwnSqlca.sqlcode,
                              {asa::SQLE_ENGINE_NOT_RUNNING, asa::SQLE_DATABASE_NAME_NOT_UNIQUE,
                               asa::SQLE_DATABASE_NOT_FOUND, asa::SQLE_UNABLE_TO_START_DATABASE,
                               asa::SQLE_DATABASE_NOT_ACTIVE}))
                        ConnectServerRoad();
                    else
                        ConnectClientTail();
                    break;  // Mutex releases and closes here, also on a raise
                }
            }
        }
        ReleaseDebug.Dismiss();
    }

    if (!IsDesigning()) {
        // No instance to be had: do not stay connected half registered.
        TSlxScopeExit Disconnect([this] {
            UnregisterCallbacks();
            db_string_disconnect(&FOwnSqlca, nullptr);
        });
        {
            // Each callback is taken only if its event is assigned at this point. The other fields
            // stay null, which UnregisterCallbacks accepts.
            if (FOnServerStart)
                RegisterCallback(FStartCallbackInstance, asa::DB_CALLBACK_START,
                                 SqlcaCallbackPool(), SqlcaCallbackStub(),
                                 reinterpret_cast<void*>(&StartCall));
            if (FOnServerFinish)
                RegisterCallback(FFinishCallbackInstance, asa::DB_CALLBACK_FINISH,
                                 SqlcaCallbackPool(), SqlcaCallbackStub(),
                                 reinterpret_cast<void*>(&FinishCall));
            if (FOnServerWait)
                RegisterCallback(FWaitCallbackInstance, asa::DB_CALLBACK_WAIT, SqlcaCallbackPool(),
                                 SqlcaCallbackStub(), reinterpret_cast<void*>(&WaitCall));
            if (FOnServerMessage)
                RegisterCallback(FMessageCallbackInstance, asa::DB_CALLBACK_MESSAGE,
                                 MessageCallbackPool(), MessageCallbackStub(),
                                 reinterpret_cast<void*>(&ServerMessageCall));
            if (FOnConnectionDropped)
                RegisterCallback(FDroppedCallbackInstance, asa::DB_CALLBACK_CONN_DROPPED,
                                 DroppedCallbackPool(), DroppedCallbackStub(),
                                 reinterpret_cast<void*>(&ConnDroppedCall));
        }
        Disconnect.Dismiss();
    }

    Handle = &FOwnSqlca;

    // A failing status here raises and leaves the session closed: a connect
    // must not return as if it had connected (after -308 the check has
    // already closed it), nor stay half set up.
    auto ConnectionInfo = [this, &Handle](TAsaConnectionInfo Info, std::string& Value) {
        // False with a code of zero or more means the value is merely unavailable, and the caller
        // carries on with its default.
        if (GetConnectionInfo(Info, Value))
            return true;
        if (LastErrorCode() >= 0)
            return false;
        // A null Handle means the connection has been closed already, so it is not disconnected a
        // second time.
        if (Handle) {
            Handle = nullptr;
            UnregisterCallbacks();
            db_string_disconnect(&FOwnSqlca, nullptr);  // not checked: the info's error is reported
        }
        RaiseLastError(SlxExceptionClass<EAsaException>(), LastError(), LastErrorCode());
    };
    if (FLibraryVersion < 6) {
        FServerVersion = FLibraryVersion;
    } else {
        std::string Version;
        // The library's own version stands in until the server's answer has been parsed, and
        // remains if that fails.
        FServerVersion = FLibraryVersion;
        if (ConnectionInfo(ciEngineVersion, Version)) {
            const std::string Major = SlxExtractField(Version, ".", 1);
            int Number = 0;
            auto [End, Err] = std::from_chars(Major.data(), Major.data() + Major.size(), Number);
            // The whole field must be a number that fits a byte. "9.0.2" gives 9, while "9a" or
            // "300" as first field leaves the library version in place.
            if (Err == std::errc() && End == Major.data() + Major.size() && !Major.empty() &&
                Number >= 0 && Number <= 255)
                FServerVersion = static_cast<uint8_t>(Number);
        }
    }

    std::string DatabaseName;
    // The version test comes first, so older libraries are never asked for the name. The utility
    // database skips the session settings below.
    const bool Utility = FLibraryVersion >= 6 && ConnectionInfo(ciDatabaseName, DatabaseName) &&
                         vcl::SameText(DatabaseName, "UTILITY_DB");
    if (!Utility) {
        SetTransIsolation(FTransIsolation);
        SetWantRowCounts(FWantRowCounts);
        SetAnsiUpdateConstraints("OFF");
    }
}

// ---------------------------------------------------------------- callbacks

void TAsaSession::RegisterCallback(void*& Field, int Kind, TCallbackPool& Pool, const void* Stub,
                                   void* Handler) {
    // The field is set before the registration, so the cleanup can find the instance. It must be
    // null on entry, or the instance it held would be lost to the pool. If no instance can be had,
    // this raises and the field keeps its value.
    Field = TakeCallbackInstance(Pool, Stub, reinterpret_cast<TCallbackHandler>(Handler), this);
    db_register_a_callback(&FOwnSqlca, Kind, reinterpret_cast<asa::Tdb_callback>(Field));
}

void TAsaSession::ReleaseDebugCallback() {
    if (!FDebugCallbackInstance)
        return;
    // The library must let go of the instance before it returns to the pool, where the next
    // session may take it.
    db_register_a_callback(&FOwnSqlca, asa::DB_CALLBACK_DEBUG_MESSAGE, nullptr);
    ReturnCallbackInstance(DebugCallbackPool(), FDebugCallbackInstance);
    FDebugCallbackInstance = nullptr;
}

void TAsaSession::UnregisterCallbacks() {
    // All six kinds are cleared first, registered or not, before any instance goes back to a pool.
    for (int Kind :
         {asa::DB_CALLBACK_DEBUG_MESSAGE, asa::DB_CALLBACK_CONN_DROPPED, asa::DB_CALLBACK_MESSAGE,
          asa::DB_CALLBACK_START, asa::DB_CALLBACK_FINISH, asa::DB_CALLBACK_WAIT})
        db_register_a_callback(&FOwnSqlca, Kind, nullptr);
    // Each instance must return to the pool that RegisterCallback took it from, since a pool's
    // instances all share one stub.
    ReturnCallbackInstance(DebugCallbackPool(), FDebugCallbackInstance);
    ReturnCallbackInstance(DroppedCallbackPool(), FDroppedCallbackInstance);
    ReturnCallbackInstance(MessageCallbackPool(), FMessageCallbackInstance);
    ReturnCallbackInstance(SqlcaCallbackPool(), FWaitCallbackInstance);
    ReturnCallbackInstance(SqlcaCallbackPool(), FFinishCallbackInstance);
    ReturnCallbackInstance(SqlcaCallbackPool(), FStartCallbackInstance);
    // With the fields null, a second call returns nothing twice; putting an instance on a free
    // list twice would give it to two owners.
    FDebugCallbackInstance = FDroppedCallbackInstance = FMessageCallbackInstance = nullptr;
    FWaitCallbackInstance = FFinishCallbackInstance = FStartCallbackInstance = nullptr;
}

// ---------------------------------------------------------------- disconnect

void TAsaSession::InternalCloseDatabase() {
    // Pooled statements are let go while the connection they belong to is still open.
    FStatementPool->Clear();
    // A failed commit loses the pending changes: it is reported once the
    // connection is closed all the same (by Check, as the session's rules say).
    bool Committed = true;
    if (CommitOnDisconnect()) {
        CallDbpp(dbpp_commit, &FOwnSqlca, 0);
        // Warnings are positive and count as committed.
        Committed = FOwnSqlca.sqlcode >= 0;
    }
    // The whole SQLCA is copied, because the disconnect reuses it and would overwrite the commit's
    // error.
    asa::SQLCA CommitStatus = FOwnSqlca;
    // The disconnect's and the unregistrations' statuses are not checked: the
    // session ends closed either way, and the commit's error is the one to report.
    db_string_disconnect(&FOwnSqlca, nullptr);
    // A session in design mode registers nothing when it opens, but instances it may still hold
    // have to be given back. The test follows the disconnect, so callbacks made during it can
    // still reach the session.
    const bool AnyInstance = FDebugCallbackInstance || FDroppedCallbackInstance ||
                             FMessageCallbackInstance || FWaitCallbackInstance ||
                             FFinishCallbackInstance || FStartCallbackInstance;
    if (!IsDesigning() || AnyInstance)
        UnregisterCallbacks();
    // When the connection is being closed because it was lost, the failed commit is not reported.
    if (!Committed && !FClosingLost) {
        // Check reads the session's SQLCA, so the saved commit status is put back first.
        FOwnSqlca = CommitStatus;
        Check(WantExceptions());
    }
}

}  // namespace slx
