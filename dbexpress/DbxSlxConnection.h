// TSQLConnectionSLX: the dbExpress connection over one TAsaSession. It maps
// connect, options and transactions onto the session, makes the commands that
// run on it and sends the trace messages of the connection and its commands.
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

// Trace message texts.
inline constexpr char SLX_TRACE_CONNECT[] = "SLX - Connect";
inline constexpr char SLX_TRACE_DISCONNECT[] = "SLX - Disconnect";
inline constexpr char SLX_TRACE_START_TRANSACTION[] = "SLX - StartTransaction";
inline constexpr char SLX_TRACE_COMMIT[] = "SLX - Commit";
inline constexpr char SLX_TRACE_ROLLBACK[] = "SLX - Rollback";
inline constexpr char SLX_TRACE_ERROR[] = "SLX - Error";
// From here on the texts are not sent by the connection's own methods.
inline constexpr char SLX_TRACE_PREPARE[] = "SLX - Prepare";
inline constexpr char SLX_TRACE_OPEN[] = "SLX - Open";
inline constexpr char SLX_TRACE_EXECUTE[] = "SLX - Execute";
inline constexpr char SLX_TRACE_EXECUTE_IMMEDIATE[] = "SLX - ExecuteImmediate";
inline constexpr char SLX_TRACE_RESUME[] = "SLX - Resume";

class TSQLConnectionSLX : public TDbxInterfaced<dbx::ISQLConnection, dbx::IID_ISQLConnection> {
public:
    explicit TSQLConnectionSLX(TSQLDriverSLX* Driver);
    ~TSQLConnectionSLX() override;

    SQLResult connect(const char* ServerName, const char* UserName, const char* Password) override;
    SQLResult disconnect() override;
    SQLResult getSQLCommand(dbx::ISQLCommand** Command) override;
    SQLResult getSQLMetaData(dbx::ISQLMetaData** MetaData) override;
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    SQLResult beginTransaction(uint32_t TransactionId) override;
    SQLResult commit(uint32_t TransactionId) override;
    SQLResult rollback(uint32_t TransactionId) override;
    SQLResult getErrorMessage(char* Buffer) override;
    SQLResult getErrorMessageLen(int16_t* Length) override;

    // Sends Msg to the host's trace callback, when one is set.
    void Trace(const std::string& Msg);

    // Not null while the connection lives: the constructor creates the session and only the
    // destructor frees it.
    TAsaSession* Session() const { return FSession.get(); }
    // May be null; ResetSession tests for that.
    TSQLDriverSLX* Driver() const { return FDriver.get(); }
    int32_t BlobSize() const { return FBlobSize; }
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
