/// @file
/// TSQLConnectionSLX: the dbExpress connection over one TAsaSession. It maps
/// connect, options and transactions onto the session, makes the commands that
/// run on it and sends the trace messages of the connection and its commands.
#pragma once

#include <memory>
#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxConnectString.h"
#include "platform/vcl/Classes.h"
#include "sqlany/AsaSession.h"

namespace slx {

// Declares the connection object that the host drives and that its commands and metadata objects
// refer back to. Besides the session it keeps what the host set through options, such as the blob
// size, trace callback and qualified name, so these outlast a disconnect and a new connect. The
// trace texts are shared, because commands report through the connection's Trace as well.
class TSQLDriverSLX;

// Trace messages, sent before the operation runs.
/// connect.
inline constexpr char SLX_TRACE_CONNECT[] = "SLX - Connect";
/// disconnect.
inline constexpr char SLX_TRACE_DISCONNECT[] = "SLX - Disconnect";
/// beginTransaction.
inline constexpr char SLX_TRACE_START_TRANSACTION[] = "SLX - StartTransaction";
/// commit.
inline constexpr char SLX_TRACE_COMMIT[] = "SLX - Commit";
/// rollback.
inline constexpr char SLX_TRACE_ROLLBACK[] = "SLX - Rollback";
/// getErrorMessageLen of a connection or command.
inline constexpr char SLX_TRACE_ERROR[] = "SLX - Error";
/// A command's prepare.
inline constexpr char SLX_TRACE_PREPARE[] = "SLX - Prepare";
/// A command's execute, executeImmediate or getNextCursor that opens a cursor.
inline constexpr char SLX_TRACE_OPEN[] = "SLX - Open";
/// A command's execute without a cursor.
inline constexpr char SLX_TRACE_EXECUTE[] = "SLX - Execute";
/// A command's executeImmediate.
inline constexpr char SLX_TRACE_EXECUTE_IMMEDIATE[] = "SLX - ExecuteImmediate";
/// A command's getNextCursor.
inline constexpr char SLX_TRACE_RESUME[] = "SLX - Resume";

/// The dbExpress connection. Operations return 0 or a result code; a
/// failure returns 256 with its text in the error list.
class TSQLConnectionSLX : public TDbxInterfaced<dbx::ISQLConnection, dbx::IID_ISQLConnection> {
public:
    /// A disconnected connection of Driver on a session of its own
    /// (committing on its own, raising its errors).
    explicit TSQLConnectionSLX(TSQLDriverSLX* Driver);
    /// Frees the session, which disconnects it.
    ~TSQLConnectionSLX() override;

    /// Connects the session: ServerName without "=" names the engine and the
    /// database, otherwise it is a connect string (TSQLConnectionParamsParser);
    /// UserName and Password go quoted into the session's connection string.
    SQLResult connect(const char* ServerName, const char* UserName, const char* Password) override;
    /// Disconnects the session.
    SQLResult disconnect() override;
    /// Command := a new command on this connection, with the connection's blob size.
    SQLResult getSQLCommand(dbx::ISQLCommand** Command) override;
    /// MetaData := a new metadata object of this connection.
    SQLResult getSQLMetaData(dbx::ISQLMetaData** MetaData) override;
    /// Auto-commit, blob size, isolation level, trace callback and its data,
    /// trimming of text values, the qualified name; catalog, schema and
    /// object names are taken and ignored. 5 for any other option.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// Auto-commit, blocking mode (0), blob size, isolation level, the
    /// session's handle, the server version text and the names. Texts are cut
    /// to MaxLength with their zero. 5 for any other option.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    /// Starts a transaction on the session; TransactionId is not used.
    SQLResult beginTransaction(uint32_t TransactionId) override;
    /// Commits the session's transaction.
    SQLResult commit(uint32_t TransactionId) override;
    /// Rolls the session's transaction back.
    SQLResult rollback(uint32_t TransactionId) override;
    /// Copies the error list's text into Buffer and empties the list.
    SQLResult getErrorMessage(char* Buffer) override;
    /// Length of the error list's text, after tracing SLX_TRACE_ERROR.
    SQLResult getErrorMessageLen(int16_t* Length) override;

    /// Sends Msg to the host's trace callback, when one is set.
    void Trace(const std::string& Msg);

    /// The session the connection runs on.
    TAsaSession* Session() const { return FSession.get(); }
    /// The driver that made the connection.
    TSQLDriverSLX* Driver() const { return FDriver.get(); }
    /// Blob size handed to new commands.
    int32_t BlobSize() const { return FBlobSize; }
    /// The connection's error list.
    TSlxErrorList& Errors() { return FErrors; }

private:
    void ResetSession();
    void ApplyConnectString(const std::string& Database);
    SQLResult Transaction(const char* TraceMsg, bool (TSolenSession::*Op)());

    TDbxParentRef<TSQLDriverSLX> FDriver;
    // Holds the last connect string that contained an equals sign; a plain name does not reach it.
    TSQLConnectionParamsParser FParamsParser;
    vcl::TOwned<TAsaSession> FSession;
    int32_t FBlobSize = 0;
    dbx::TDbxTraceCallback FTraceCallback = nullptr;
    // Handed back unchanged in ClientData with each trace message.
    uintptr_t FTraceClientData = 0;
    // Kept as a member because the callback receives its address.
    dbx::TDbxTraceDesc FTraceDesc{};
    std::string FQualifiedName;
    TSlxErrorList FErrors;
};

}  // namespace slx
