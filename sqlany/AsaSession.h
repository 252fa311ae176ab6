/// @file
/// TAsaSession: the SQL Anywhere session component. It binds the session side
/// of the embedded-SQL client library, connects as client, by starting an
/// engine or as workgroup, checks statuses, runs transactions, turns server
/// events into component events and offers the library's services (options,
/// connection information, backup, ping, start and stop of databases).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/SolenSession.h"
#include "sqlany/AsaCallForm.h"
#include "sqlany/AsaStatementPool.h"
#include "sqlany/dblib.h"

namespace slx {

/// Raised by the SQL Anywhere driver; carries the text (for a server error
/// with its SQLSTATE) and the status code.
class EAsaException : public ESolenException {
public:
    /// ESolenException's constructors: the message and the error code.
    using ESolenException::ESolenException;
};

/// How a session reaches its database: stClient connects to a running
/// server, stServer starts the engine (and database) first, stWorkgroup
/// connects under a machine-wide mutex and starts the engine when it must.
enum TAsaServerType : int { stClient, stServer, stWorkgroup };

/// Isolation level set on the server: atReadUncommitted to atSerializable
/// are levels 0 to 3; atUnchanged sets none and leaves the server's own.
enum TAsaTransIsolation : int {
    atUnchanged,
    atReadUncommitted,
    atReadCommitted,
    atReapeatableRead,
    atSerializable
};

/// What Backup copies and what becomes of the server's transaction log.
/// The btFull kinds copy the database files and the log; btRenameLocalLog
/// copies the log only; btRenameLog and btRestartLog copy nothing. Then:
/// btFull keeps the log; the RenameLog kinds have the server rename it; the
/// RenameLocalLog kinds also rename the local copy to match; the RestartLog
/// kinds have the server delete it.
enum TBackupType : int {
    btFull,
    btFullRenameLog,
    btRenameLog,
    btFullRenameLocalLog,
    btRenameLocalLog,
    btFullRestartLog,
    btRestartLog
};

/// Kind of a message the server sends (OnServerMessage): unknown,
/// information, warning, action or status.
enum TServerMessageType : int { smtUnknown, smtInfo, smtWarning, smtAction, smtStatus };

/// Connection facts GetConnectionInfo asks for: the engine's version text,
/// the engine's name, the database's name. Passed to the library as 1, 2, 3.
enum TAsaConnectionInfo : int { ciEngineVersion, ciEngineName, ciDatabaseName };

/// Server properties GetProperty asks for: the server's address. Passed to
/// the library as 0.
enum TAsaPropertyType : int { ptServerAddress };

/// OnBackup: fired after every page read; set AbortBackup to stop the backup.
using TBackupEvent = std::function<void(vcl::TObject* Sender, const std::string& BackupFile,
                                        int32_t CurrPage, int32_t NumOfPages, bool& AbortBackup)>;
/// OnServerWait: fired while a request waits; set AbortRequest to cancel it.
using TServerWaitEvent = std::function<void(vcl::TObject* Sender, bool& AbortRequest)>;
/// OnServerMessage: a message the server sends to the client.
using TServerMessageEvent = std::function<void(vcl::TObject* Sender, TServerMessageType MessageType,
                                               int32_t MessageCode, const std::string& Msg)>;
/// OnDebugMessage: a debug line of the client library.
using TDebugMessageEvent = std::function<void(vcl::TObject* Sender, const std::string& Msg)>;
/// OnLocateServers: one server found; set AbortLocate to end the search.
using TLocateServersEvent =
    std::function<void(vcl::TObject* Sender, const std::string& ServerName,
                       const std::string& ServerAddress, int32_t ServerPort, bool& AbortLocate)>;

/// Backup: a page could not be written to the backup folder.
inline constexpr char SLXASA_ERR_BACKUP_WRITE[] = "Not able to backup to the selected media.";
/// Backup: an OnBackup handler set AbortBackup.
inline constexpr char SLXASA_ERR_BACKUP_ABORTED[] = "User aborted backup operation.";
/// Backup: the local copy of the log could not be renamed.
inline constexpr char SLXASA_ERR_BACKUP_RENAMELOG[] = "Unable to rename local transaction log.";
/// Backup: the server stayed busy for AsaBackupBusyTimeout.
inline constexpr char SLXASA_ERR_BACKUP_BUSY[] =
    "The database server stayed busy; backup operation given up.";

/// How long a backup waits for a busy server before it gives up (ms).
extern uint32_t AsaBackupBusyTimeout;

/// Name of the machine-wide mutex that serialises workgroup connects.
inline constexpr char SLXASA_CONNECTION_MUTEX[] = "ASA_CONNECTION_TIMING_MUTEX";
/// How long a workgroup connect waits for that mutex (ms); it connects anyway.
inline constexpr uint32_t SLXASA_CONNECTION_MUTEX_WAIT = 10000;

/// A connection-string value as the library reads it back as one value:
/// quoted (inner quotes doubled) when it holds ';' or '=' or a quote, or has
/// blanks at either end; unchanged otherwise.
std::string AsaQuoteParamValue(const std::string& Value);

struct TCallbackPool;

/// The SQL Anywhere session component. Connecting makes the client
/// library's folder the current folder for the connect, so a relative
/// database path is taken from there. A failed connect raises
/// EAsaException; the services raise as WantExceptions says and otherwise
/// return false with the error in LastError and LastErrorCode.
class TAsaSession : public TSolenSession {
public:
    /// A disconnected session: its own SQLCA active, ServerType stClient,
    /// TransIsolation atUnchanged, WantRowCounts on, LibraryFile "dblib7.dll".
    explicit TAsaSession(vcl::TComponent* AOwner);
    /// Destroys the session and detaches its statements; Free() disconnects
    /// it and frees the library before.
    ~TAsaSession() override;
    /// "TAsaSession".
    std::string ClassName() const override { return "TAsaSession"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- client library state ---------------------------------------------
    /// The SQLCA every client call uses: OwnSqlca, or an attached handle.
    asa::SQLCA* ActiveSqlca() const { return FActiveSqlca; }
    /// The session's own SQLCA; every connect and disconnect uses it.
    asa::SQLCA* OwnSqlca() { return &FOwnSqlca; }
    /// Passed after the SQLCA to every dbpp_ call below library version 7.
    void* LegacyContext() { return FLegacyContext; }
    /// Major version of the loaded client library (4 to 11); 0 until started.
    uint8_t LibraryVersion() const { return FLibraryVersion; }
    /// Major version of the connected server.
    uint8_t ServerVersion() const { return FServerVersion; }
    /// Client statement numbers of this session's statements.
    TAsaStatementPool* StatementPool() const { return FStatementPool.get(); }

    // --- published settings -----------------------------------------------
    /// Engine name for the connection string; empty takes the database
    /// file's name.
    const std::string& LoginEngineName() const { return FLoginEngineName; }
    /// Sets LoginEngineName; used at the next connect.
    void SetLoginEngineName(const std::string& Value) { FLoginEngineName = Value; }
    /// Extra parameters of the engine start line (stServer, stWorkgroup).
    const std::string& ServerParams() const { return FServerParams; }
    /// Sets ServerParams; used at the next engine start.
    void SetServerParams(const std::string& Value);
    /// How the session reaches its database (default stClient).
    TAsaServerType ServerType() const { return FServerType; }
    /// A changed value disconnects a connected session first (not while
    /// read from a form); it takes effect at the next connect.
    void SetServerType(TAsaServerType Value);
    /// Extra connection-string parameters, placed right after the engine.
    const std::string& ClientParams() const { return FClientParams; }
    /// Sets ClientParams; used at the next connect.
    void SetClientParams(const std::string& Value) { FClientParams = Value; }
    /// Isolation level set at each connect (default atUnchanged).
    TAsaTransIsolation TransIsolation() const { return FTransIsolation; }
    /// Sets the server's "isolation_level" option at once while connected
    /// (not for atUnchanged), then stores Value; a raise keeps the old value.
    void SetTransIsolation(TAsaTransIsolation Value);
    /// Statements cut trailing blanks off fetched text columns (default off);
    /// a statement copies it when its cursor opens.
    bool TrimBlanks() const { return FTrimBlanks; }
    /// Sets TrimBlanks; open cursors keep the value they opened with.
    void SetTrimBlanks(bool Value) { FTrimBlanks = Value; }
    /// The server counts the rows of a result (option "row_counts", default on).
    bool WantRowCounts() const { return FWantRowCounts; }
    /// Sets "row_counts" at once while connected when it differs, then stores Value.
    void SetWantRowCounts(bool Value);
    /// Sets "ansi_update_constraints" while connected when it differs; never
    /// raises and stores nothing (each connect sets "OFF").
    void SetAnsiUpdateConstraints(const std::string& Value);

    // --- events -----------------------------------------------------------
    /// Fired after every page Backup reads.
    const TBackupEvent& OnBackup() const { return FOnBackup; }
    /// Sets OnBackup.
    void SetOnBackup(TBackupEvent Value) { FOnBackup = std::move(Value); }
    /// Fired when the client library starts a request on the server.
    const vcl::TNotifyEvent& OnServerStart() const { return FOnServerStart; }
    /// Sets OnServerStart; registered at the next connect.
    void SetOnServerStart(vcl::TNotifyEvent Value) { FOnServerStart = std::move(Value); }
    /// Fired when a request on the server is finished.
    const vcl::TNotifyEvent& OnServerFinish() const { return FOnServerFinish; }
    /// Sets OnServerFinish; registered at the next connect.
    void SetOnServerFinish(vcl::TNotifyEvent Value) { FOnServerFinish = std::move(Value); }
    /// Fired repeatedly while a request waits for the server.
    const TServerWaitEvent& OnServerWait() const { return FOnServerWait; }
    /// Sets OnServerWait; registered at the next connect.
    void SetOnServerWait(TServerWaitEvent Value) { FOnServerWait = std::move(Value); }
    /// Fired for a message the server sends to the client.
    const TServerMessageEvent& OnServerMessage() const { return FOnServerMessage; }
    /// Sets OnServerMessage; registered at the next connect.
    void SetOnServerMessage(TServerMessageEvent Value) { FOnServerMessage = std::move(Value); }
    /// Fired when the library reports a dropped connection.
    const vcl::TNotifyEvent& OnConnectionDropped() const { return FOnConnectionDropped; }
    /// Sets OnConnectionDropped; registered at the next connect.
    void SetOnConnectionDropped(vcl::TNotifyEvent Value) {
        FOnConnectionDropped = std::move(Value);
    }
    /// Fired for each debug line of the client library, from the connect on.
    const TDebugMessageEvent& OnDebugMessage() const { return FOnDebugMessage; }
    /// Sets OnDebugMessage; registered at the next connect.
    void SetOnDebugMessage(TDebugMessageEvent Value) { FOnDebugMessage = std::move(Value); }
    /// Fired by LocateServers for each server found.
    const TLocateServersEvent& OnLocateServers() const { return FOnLocateServers; }
    /// Sets OnLocateServers.
    void SetOnLocateServers(TLocateServersEvent Value) { FOnLocateServers = std::move(Value); }

    // --- connection strings -----------------------------------------------
    // Each piece is empty or key=value, its value quoted by AsaQuoteParamValue;
    // the strings join the non-empty pieces with ";".
    /// "eng=" with LoginEngineName, else with the database file's name
    /// without folder and extension; empty when both are blank.
    std::string EnginePiece() const;
    /// "dbf=" with LoginDatabase; empty when it is blank.
    std::string DatabaseFilePiece() const;
    /// "dbn=" with the database file's name without folder and extension.
    std::string DatabaseNamePiece() const;
    /// "dbf=" with the database file's name without folder.
    std::string DatabaseFileNamePiece() const;
    /// "uid=" with LoginUser; empty when it is blank.
    std::string UserPiece() const;
    /// "pwd=" with LoginPassword; empty when it is blank. Holds the password
    /// in the clear: never log it.
    std::string PasswordPiece() const;
    /// Engine, ClientParams, database name, user and password: the connect.
    std::string ConnectDatabaseString() const;
    /// Engine and ClientParams: a connect to the engine alone.
    std::string ConnectEngineString() const;
    /// ServerParams and engine, from library version 6 also database file
    /// and name: the engine start line.
    std::string EngineStartString() const;
    /// Engine, database file and name: starting the database on the engine.
    std::string StartDatabaseString() const;
    /// Engine, ClientParams, database file and name: StartDatabase's string.
    std::string StartRemoteString() const;
    /// Engine, ClientParams, database file name and name: StopDatabase's string.
    std::string StopRemoteString() const;

    /// Starts the engine (and database) from the settings; Started tells
    /// whether this call started the engine. Raises EAsaException on a
    /// client error.
    void StartDatabaseEngine(bool& Started);

    // --- services ---------------------------------------------------------
    /// Value := the connection fact Info (empty when unavailable); true when
    /// the library reported no error. Never raises.
    bool GetConnectionInfo(TAsaConnectionInfo Info, std::string& Value);
    /// Value := the server option Name (at most 31 characters); true on success.
    bool GetOption(const char* Name, std::string& Value);
    /// Sets the server option Name to Value for this connection; true on success.
    bool SetOption(const char* Name, const char* Value);
    /// Value := the server property Prop; false, with nothing recorded, when
    /// the library lacks the call.
    bool GetProperty(TAsaPropertyType Prop, std::string& Value);
    /// A request of this connection is under way on the server.
    bool IsWorking();
    /// Searches the network for servers, firing OnLocateServers for each;
    /// false without a search when the library lacks the call or no handler
    /// is set.
    bool LocateServers();
    /// Name must be quoted in SQL (the library answers with warning 200).
    bool NeedQuotes(const char* Name);
    /// Starts the database on a running engine without staying connected,
    /// through ConnectParams when not blank. Raises EAsaException when the
    /// session is connected.
    bool StartDatabase(const char* ConnectParams);
    /// Stops the database on a running engine, as StartDatabase connects.
    /// Raises EAsaException when the session is connected.
    bool StopDatabase(const char* ConnectParams);
    /// Tells the server the system clock changed; false, with nothing
    /// recorded, when the library lacks the call.
    bool TimeChange();
    /// Copies the connected database's files and log into BackupDir page by
    /// page, firing OnBackup; true when a database file was copied. A busy
    /// server is waited for up to AsaBackupBusyTimeout. Failures raise
    /// ESolenException with the backup messages when WantExceptions is set.
    bool Backup(const std::string& BackupDir, TBackupType BackupType);

    // --- driver contract --------------------------------------------------
    /// Binds the session's entry points from the loaded library; a missing
    /// one raises when called, an optional one stays empty.
    void InternalLoadLibraryProcs() override;
    /// Starts the library on OwnSqlca and finds LibraryVersion; raises
    /// EAsaException when the library refuses to start.
    void InternalInitLibrary() override;
    /// Ends the library's use.
    void InternalFiniLibrary() override;
    /// Connects by ServerType from the library's folder; Handle := OwnSqlca.
    /// Registers the callbacks of the assigned events and sets the initial
    /// options. Raises EAsaException on every client error, stopping an
    /// engine it started.
    void InternalOpenDatabase(void*& Handle) override;
    /// Commits when CommitOnDisconnect (status unchecked), disconnects and
    /// unregisters the callbacks.
    void InternalCloseDatabase() override;
    /// Makes Handle the active SQLCA (none: OwnSqlca); raises EAsaException
    /// for a handle that is no SQLCA.
    void InternalSetHandle(void* Handle) override;
    /// Records the last call's status in LastError and LastErrorCode; true
    /// for success. A warning returns false without raising; an error fires
    /// OnError, closes a lost connection and raises EAsaException when
    /// RaiseOnError.
    bool Check(bool RaiseOnError) override;
    /// Restores the pushed status; true only when it was 0. Raises
    /// EAsaException for a pushed error when RaiseOnError.
    bool CheckPopError(bool RaiseOnError) override;
    /// After a call whose status goes unchecked (a cursor close): a lost
    /// connection is still noticed and the session closes, without a raise.
    void CheckConnectionLost();
    /// Commits; the status check raises when RaiseOnError.
    bool InternalCommit(bool RaiseOnError) override;
    /// Rolls back; the status check raises as WantExceptions says.
    bool InternalRollback() override;
    /// The connected engine's version text; empty when unavailable.
    std::string GetLibraryVersion() override;
    /// Pings the server ConnectString names; true when it answered.
    bool Ping(const char* ConnectString) override;
    /// Cancels the request under way; true when none runs or the cancel went
    /// out. Touches no session state, so another thread may call it.
    bool Stop() override;

    /// Calls a dbpp_ entry point in the calling form of the loaded library.
    template <class Fn, class... A>
    void CallDbpp(Fn Entry, asa::SQLCA* Sqlca, A... Args) {
        AsaCallDbpp(Entry, AsaUsesLegacyForm(FLibraryVersion), LegacyContext(), Sqlca, Args...);
    }

    /// The sqlcode the library left in the active SQLCA; 0 without one.
    int32_t SqlCode() const;

    // Callback instances registered while connected; none otherwise.
    /// The OnServerStart instance.
    void* StartCallbackInstance() const { return FStartCallbackInstance; }
    /// The OnServerFinish instance.
    void* FinishCallbackInstance() const { return FFinishCallbackInstance; }
    /// The OnServerWait instance.
    void* WaitCallbackInstance() const { return FWaitCallbackInstance; }
    /// The OnServerMessage instance.
    void* MessageCallbackInstance() const { return FMessageCallbackInstance; }
    /// The OnConnectionDropped instance.
    void* DroppedCallbackInstance() const { return FDroppedCallbackInstance; }
    /// The OnDebugMessage instance.
    void* DebugCallbackInstance() const { return FDebugCallbackInstance; }

    /// True while the component is being destroyed (handlers then stay quiet).
    using TSolenSession::IsDestroying;
    /// The component is in design mode: no callbacks are registered.
    bool IsDesigning() const { return ComponentState().Contains(vcl::csDesigning); }
    /// The component is being read from a form: setters touch no server.
    bool IsReading() const { return ComponentState().Contains(vcl::csReading); }

private:
    void ConnectClientTail();
    void ConnectServerRoad();
    void RegisterCallback(void*& Field, int Kind, TCallbackPool& Pool, const void* Stub,
                          void* Handler);
    void UnregisterCallbacks();
    void ReleaseDebugCallback();
    bool StartStopDatabase(bool Start, const char* ConnectParams);
    bool BackupFile(int32_t FileNo);
    bool ReadBackupPage(int32_t FileNo, int32_t Page, int16_t ReadOp);

    asa::SQLCA FOwnSqlca{};
    asa::SQLCA* FActiveSqlca = nullptr;
    alignas(8) uint8_t FLegacyContext[asa::SLX_LEGACY_CONTEXT_SIZE]{};
    uint8_t FLibraryVersion = 0;
    uint8_t FServerVersion = 0;
    std::unique_ptr<TAsaStatementPool> FStatementPool;
    std::string FLoginEngineName;
    std::string FServerParams;
    TAsaServerType FServerType = stClient;
    std::string FClientParams;
    TAsaTransIsolation FTransIsolation = atUnchanged;
    bool FTrimBlanks = false;
    bool FWantRowCounts = true;
    TBackupEvent FOnBackup;
    vcl::TNotifyEvent FOnServerStart;
    vcl::TNotifyEvent FOnServerFinish;
    TServerWaitEvent FOnServerWait;
    TServerMessageEvent FOnServerMessage;
    vcl::TNotifyEvent FOnConnectionDropped;
    TDebugMessageEvent FOnDebugMessage;
    TLocateServersEvent FOnLocateServers;
    void* FStartCallbackInstance = nullptr;
    void* FFinishCallbackInstance = nullptr;
    void* FWaitCallbackInstance = nullptr;
    void* FMessageCallbackInstance = nullptr;
    void* FDroppedCallbackInstance = nullptr;
    void* FDebugCallbackInstance = nullptr;

    // State of the running backup.
    struct TBackupState;
    TBackupState* FBackup = nullptr;
    std::string FBackupFileName;
    int32_t FBackupPages = 0;

    // Set while a status check closes a lost connection: that loss is the
    // error reported, not the commit at disconnect that follows from it.
    bool FClosingLost = false;

public:
    // --- entry points, in binding order -----------------------------------
    // The session's entries of sqlany/dblib.def, bound on load; an optional
    // one stays null when the library lacks it.
/// Makes a member of each line of dblib.def (undefined at its end).
#define SLX_DBLIB_CALL(name, user, ...) SLX_DBLIB_FOR_SESSION_##user(asa::T##name name = nullptr;)
/// The dbpp_ lines make their members the same way.
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

}  // namespace slx
