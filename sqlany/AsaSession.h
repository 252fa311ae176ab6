// TAsaSession: the SQL Anywhere session component. It binds the session side
// of the embedded-SQL client library, connects as client, by starting an
// engine or as workgroup, checks statuses, runs transactions, turns server
// events into component events and offers the library's services (options,
// connection information, backup, ping, start and stop of databases).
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

class EAsaException : public ESolenException {
public:
    using ESolenException::ESolenException;
};

enum TAsaServerType : int { stClient, stServer, stWorkgroup };

enum TAsaTransIsolation : int {
    atUnchanged,
    atReadUncommitted,
    atReadCommitted,
    atReapeatableRead,
    atSerializable
};

enum TBackupType : int {
    btFull,
    btFullRenameLog,
    btRenameLog,
    btFullRenameLocalLog,
    btRenameLocalLog,
    btFullRestartLog,
    btRestartLog
};

enum TServerMessageType : int { smtUnknown, smtInfo, smtWarning, smtAction, smtStatus };

// Passed to the library as 1, 2 and 3.
enum TAsaConnectionInfo : int { ciEngineVersion, ciEngineName, ciDatabaseName };

// Passed to the library as 0.
enum TAsaPropertyType : int { ptServerAddress };

using TBackupEvent = std::function<void(vcl::TObject* Sender, const std::string& BackupFile,
                                        int32_t CurrPage, int32_t NumOfPages, bool& AbortBackup)>;
using TServerWaitEvent = std::function<void(vcl::TObject* Sender, bool& AbortRequest)>;
using TServerMessageEvent = std::function<void(vcl::TObject* Sender, TServerMessageType MessageType,
                                               int32_t MessageCode, const std::string& Msg)>;
using TDebugMessageEvent = std::function<void(vcl::TObject* Sender, const std::string& Msg)>;
using TLocateServersEvent =
    std::function<void(vcl::TObject* Sender, const std::string& ServerName,
                       const std::string& ServerAddress, int32_t ServerPort, bool& AbortLocate)>;

// Backup messages.
inline constexpr char SLXASA_ERR_BACKUP_WRITE[] = "Not able to backup to the selected media.";
inline constexpr char SLXASA_ERR_BACKUP_ABORTED[] = "User aborted backup operation.";
inline constexpr char SLXASA_ERR_BACKUP_RENAMELOG[] = "Unable to rename local transaction log.";
// The busy retry of a backup gives up after this long.
inline constexpr char SLXASA_ERR_BACKUP_BUSY[] =
    "The database server stayed busy; backup operation given up.";

// How long a backup waits for a busy server before it gives up (ms).
extern uint32_t AsaBackupBusyTimeout;

// Name of the machine-wide mutex that serialises workgroup connects.
inline constexpr char SLXASA_CONNECTION_MUTEX[] = "ASA_CONNECTION_TIMING_MUTEX";
inline constexpr uint32_t SLXASA_CONNECTION_MUTEX_WAIT = 10000;

// A connection-string value as the library reads it back as one value:
// quoted (inner quotes doubled) when it holds ';' or '=' or a quote, or has
// blanks at either end; unchanged otherwise.
std::string AsaQuoteParamValue(const std::string& Value);

struct TCallbackPool;

class TAsaSession : public TSolenSession {
public:
    explicit TAsaSession(vcl::TComponent* AOwner);
    ~TAsaSession() override;
    std::string ClassName() const override { return "TAsaSession"; }

    static const TSolenPublishedProperties& PublishedProperties();

    // --- client library state ---------------------------------------------
    asa::SQLCA* ActiveSqlca() const { return FActiveSqlca; }
    asa::SQLCA* OwnSqlca() { return &FOwnSqlca; }
    // Passed after the SQLCA to every dbpp_ call below library version 7.
    void* LegacyContext() { return FLegacyContext; }
    uint8_t LibraryVersion() const { return FLibraryVersion; }
    uint8_t ServerVersion() const { return FServerVersion; }
    TAsaStatementPool* StatementPool() const { return FStatementPool.get(); }

    // --- published settings -----------------------------------------------
    const std::string& LoginEngineName() const { return FLoginEngineName; }
    void SetLoginEngineName(const std::string& Value) { FLoginEngineName = Value; }
    const std::string& ServerParams() const { return FServerParams; }
    void SetServerParams(const std::string& Value);
    TAsaServerType ServerType() const { return FServerType; }
    void SetServerType(TAsaServerType Value);
    const std::string& ClientParams() const { return FClientParams; }
    void SetClientParams(const std::string& Value) { FClientParams = Value; }
    TAsaTransIsolation TransIsolation() const { return FTransIsolation; }
    void SetTransIsolation(TAsaTransIsolation Value);
    bool TrimBlanks() const { return FTrimBlanks; }
    void SetTrimBlanks(bool Value) { FTrimBlanks = Value; }
    bool WantRowCounts() const { return FWantRowCounts; }
    void SetWantRowCounts(bool Value);
    void SetAnsiUpdateConstraints(const std::string& Value);

    // --- events -----------------------------------------------------------
    const TBackupEvent& OnBackup() const { return FOnBackup; }
    void SetOnBackup(TBackupEvent Value) { FOnBackup = std::move(Value); }
    const vcl::TNotifyEvent& OnServerStart() const { return FOnServerStart; }
    void SetOnServerStart(vcl::TNotifyEvent Value) { FOnServerStart = std::move(Value); }
    const vcl::TNotifyEvent& OnServerFinish() const { return FOnServerFinish; }
    void SetOnServerFinish(vcl::TNotifyEvent Value) { FOnServerFinish = std::move(Value); }
    const TServerWaitEvent& OnServerWait() const { return FOnServerWait; }
    void SetOnServerWait(TServerWaitEvent Value) { FOnServerWait = std::move(Value); }
    const TServerMessageEvent& OnServerMessage() const { return FOnServerMessage; }
    void SetOnServerMessage(TServerMessageEvent Value) { FOnServerMessage = std::move(Value); }
    const vcl::TNotifyEvent& OnConnectionDropped() const { return FOnConnectionDropped; }
    void SetOnConnectionDropped(vcl::TNotifyEvent Value) {
        FOnConnectionDropped = std::move(Value);
    }
    const TDebugMessageEvent& OnDebugMessage() const { return FOnDebugMessage; }
    void SetOnDebugMessage(TDebugMessageEvent Value) { FOnDebugMessage = std::move(Value); }
    const TLocateServersEvent& OnLocateServers() const { return FOnLocateServers; }
    void SetOnLocateServers(TLocateServersEvent Value) { FOnLocateServers = std::move(Value); }

    // --- connection strings -----------------------------------------------
    std::string EnginePiece() const;
    std::string DatabaseFilePiece() const;
    std::string DatabaseNamePiece() const;
    std::string DatabaseFileNamePiece() const;
    std::string UserPiece() const;
    std::string PasswordPiece() const;
    std::string ConnectDatabaseString() const;
    std::string ConnectEngineString() const;
    std::string EngineStartString() const;
    std::string StartDatabaseString() const;
    std::string StartRemoteString() const;
    std::string StopRemoteString() const;

    // Starts the engine (and database) from the settings; Started tells
    // whether this call started the engine.
    void StartDatabaseEngine(bool& Started);

    // --- services ---------------------------------------------------------
    bool GetConnectionInfo(TAsaConnectionInfo Info, std::string& Value);
    bool GetOption(const char* Name, std::string& Value);
    bool SetOption(const char* Name, const char* Value);
    bool GetProperty(TAsaPropertyType Prop, std::string& Value);
    bool IsWorking();
    bool LocateServers();
    bool NeedQuotes(const char* Name);
    bool StartDatabase(const char* ConnectParams);
    bool StopDatabase(const char* ConnectParams);
    bool TimeChange();
    bool Backup(const std::string& BackupDir, TBackupType BackupType);

    // --- driver contract --------------------------------------------------
    void InternalLoadLibraryProcs() override;
    void InternalInitLibrary() override;
    void InternalFiniLibrary() override;
    void InternalOpenDatabase(void*& Handle) override;
    void InternalCloseDatabase() override;
    void InternalSetHandle(void* Handle) override;
    bool Check(bool RaiseOnError) override;
    bool CheckPopError(bool RaiseOnError) override;
    // After a call whose status goes unchecked (a cursor close): a lost
    // connection is still noticed and the session closes, without a raise.
    void CheckConnectionLost();
    bool InternalCommit(bool RaiseOnError) override;
    bool InternalRollback() override;
    std::string GetLibraryVersion() override;
    bool Ping(const char* ConnectString) override;
    bool Stop() override;

    // Calls a dbpp_ entry point in the calling form of the loaded library.
    template <class Fn, class... A>
    void CallDbpp(Fn Entry, asa::SQLCA* Sqlca, A... Args) {
        AsaCallDbpp(Entry, AsaUsesLegacyForm(FLibraryVersion), LegacyContext(), Sqlca, Args...);
    }

    // The sqlcode the library left in the active SQLCA.
    int32_t SqlCode() const;

    // Callback instances registered while connected; none otherwise.
    void* StartCallbackInstance() const { return FStartCallbackInstance; }
    void* FinishCallbackInstance() const { return FFinishCallbackInstance; }
    void* WaitCallbackInstance() const { return FWaitCallbackInstance; }
    void* MessageCallbackInstance() const { return FMessageCallbackInstance; }
    void* DroppedCallbackInstance() const { return FDroppedCallbackInstance; }
    void* DebugCallbackInstance() const { return FDebugCallbackInstance; }

    // True while the component is being destroyed (handlers then stay quiet).
    using TSolenSession::IsDestroying;
    bool IsDesigning() const { return ComponentState().Contains(vcl::csDesigning); }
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
#define SLX_DBLIB_CALL(name, user, ...) SLX_DBLIB_FOR_SESSION_##user(asa::T##name name = nullptr;)
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

}  // namespace slx
