// The dbExpress connection: connect through the connect-string parser,
// options, transactions, trace messages and the commands it makes.
#include "dbexpress/DbxSlxConnection.h"

#include "dbexpress/DbxSlxCommand.h"
#include "dbexpress/DbxSlxDriver.h"
#include "dbexpress/DbxSlxMetaData.h"

namespace slx {

// Turns the host's connection calls into settings and calls on one session, which is created here
// and lives as long as the connection. Work on the session runs inside SlxGuard with FErrors, from
// which the host then reads the error text. A connect first resets the session, then applies the
// connect string, then the login, and only then opens it. Auto-commit and isolation are outside
// that reset, so values set through SetOption before connecting stay in force. Commands and
// metadata objects are made with a pointer to this connection.
TSQLConnectionSLX::TSQLConnectionSLX(TSQLDriverSLX* Driver)
    : FDriver(Driver), FSession(vcl::MakeOwned<TAsaSession>(nullptr)) {
    FSession->SetAutoCommit(true);
    FSession->SetTransIsolation(atUnchanged);
    FSession->SetWantExceptions(true);
}

TSQLConnectionSLX::~TSQLConnectionSLX() {
    // Freeing the session disconnects it; nothing may escape a destructor.
    try {
        // Freed here and not left to member destruction, which would run after the body and
        // outside this try. The other members still exist at this point.
        FSession.reset();
    } catch (...) {
        SlxApplicationHandleException(nullptr);
    }
}

// Does nothing without a callback. The one descriptor is reused for each message, so the host can
// rely on its content only until the next trace.
void TSQLConnectionSLX::Trace(const std::string& Msg) {
    if (!FTraceCallback)
        return;
    // Clearing removes the tail of a longer earlier message; otherwise "SLX - Commit" after "SLX -
    // StartTransaction" would read "SLX - Commitransaction". The copy below cuts a text that is
    // longer than the field.
    std::memset(&FTraceDesc, 0, sizeof FTraceDesc);
    std::memcpy(FTraceDesc.Message, Msg.data(), std::min(Msg.size(), sizeof FTraceDesc.Message));
    FTraceDesc.ClientData = FTraceClientData;
    FTraceCallback(dbx::cbTrace, &FTraceDesc);
}

// Puts back what an earlier connect string may have changed, so that a second connect does not
// inherit it. ApplyConnectString relies on this, as it takes the session's current values as its
// defaults. Without a driver the library file and path stay as they are.
void TSQLConnectionSLX::ResetSession() {
    TAsaSession& S = *FSession;
    S.SetClientParams("");
    S.SetCommitOnDisconnect(true);
    if (FDriver) {
        const std::string& Vendor = FDriver->VendorLib();
        S.SetLibraryFile(vcl::ExtractFileName(Vendor));
        S.SetLibraryPath(vcl::ExtractFilePath(Vendor));
    }
    S.SetLoginEngineName("");
    S.SetLoginDatabase("");
    S.SetOEMConvert(false);
    S.SetServerParams("");
    S.SetServerType(stClient);
    S.SetTrimBlanks(false);
    S.SetWantRowCounts(false);
}

void TSQLConnectionSLX::ApplyConnectString(const std::string& Database) {
    TAsaSession& S = *FSession;
    // Text without an equals sign is a plain name: "demo" becomes both engine name and database.
    // With one, both stay empty from ResetSession and any names travel among the other parameters.
    if (Database.find('=') == std::string::npos) {
        S.SetClientParams("");
        S.SetLoginEngineName(Database);
        S.SetLoginDatabase(Database);
        return;
    }
    FParamsParser.SetParamsText(Database);
    // The first getter parses the text, the others reuse the entries. Passing the current value as
    // the default leaves a setting unchanged when its key is missing.
    S.SetCommitOnDisconnect(FParamsParser.GetCommitOnDisconnect(S.CommitOnDisconnect()));
    S.SetOEMConvert(FParamsParser.GetOEMConvert(S.OEMConvert()));
    S.SetServerType(FParamsParser.GetServerType(S.ServerType()));
    S.SetTrimBlanks(FParamsParser.GetTrimBlanks(S.TrimBlanks()));
    S.SetWantRowCounts(FParamsParser.GetWantRowCounts(S.WantRowCounts()));
    // The session is not left on stServer by a connect string; stWorkgroup takes its place. This
    // must come before the choice below, which sends the other parameters to either the server or
    // the client side. The side not chosen keeps the empty text from ResetSession.
    if (S.ServerType() == stServer)
        S.SetServerType(stWorkgroup);
    const std::string Others = FParamsParser.GetOtherParams("");
    if (S.ServerType() == stServer || S.ServerType() == stWorkgroup)
        S.SetServerParams(Others);
    else
        S.SetClientParams(Others);
}

SQLResult TSQLConnectionSLX::connect(const char* ServerName, const char* UserName,
                                     const char* Password) {
    return SlxGuard(FErrors, [&] {
        Trace(SLX_TRACE_CONNECT);
        // The reset has to come before the connect string, which would otherwise be overwritten.
        // ServerName carries that string; null counts as an empty plain name.
        ResetSession();
        ApplyConnectString(ServerName ? ServerName : "");
        // The session quotes both values when it builds its connection
        // string, so neither can add a connection parameter.
        FSession->SetLoginUser(UserName ? UserName : "");
        FSession->SetLoginPassword(Password ? Password : "");
        FSession->Open();
        return dbx::DBX_OK;
    });
}

SQLResult TSQLConnectionSLX::disconnect() {
    return SlxGuard(FErrors, [&] {
        Trace(SLX_TRACE_DISCONNECT);
        FSession->Close();
        return dbx::DBX_OK;
    });
}

// Op is called on the session through its base class. Its bool result is not looked at: the
// constructor turns on WantExceptions, and an error has to arrive as an exception for SlxGuard to
// see it.
SQLResult TSQLConnectionSLX::Transaction(const char* TraceMsg, bool (TSolenSession::*Op)()) {
    return SlxGuard(FErrors, [&] {
        Trace(TraceMsg);
        (FSession.get()->*Op)();
        return dbx::DBX_OK;
    });
}

// The transaction number is ignored here and in commit and rollback; they act on the session's one
// current transaction.
SQLResult TSQLConnectionSLX::beginTransaction(uint32_t) {
    return Transaction(SLX_TRACE_START_TRANSACTION, &TSolenSession::StartTransaction);
}

SQLResult TSQLConnectionSLX::commit(uint32_t) {
    return Transaction(SLX_TRACE_COMMIT, &TSolenSession::Commit);
}

SQLResult TSQLConnectionSLX::rollback(uint32_t) {
    return Transaction(SLX_TRACE_ROLLBACK, &TSolenSession::Rollback);
}

SQLResult TSQLConnectionSLX::getSQLCommand(dbx::ISQLCommand** Command) {
    // Cleared before the guarded part, so the host does not keep an old pointer when making the
    // command fails.
    if (Command)
        *Command = nullptr;
    return SlxGuard(FErrors, [&] {
        auto* C = new TSQLCommandSLX(this);
        SlxHandOut<dbx::ISQLCommand>(C, Command);
        // The command gets the blob size as it is now. A later eConnBlobSize changes only
        // FBlobSize and so reaches only commands made after it.
        C->SetOption(dbx::eCommBlobSize, FBlobSize);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLConnectionSLX::getSQLMetaData(dbx::ISQLMetaData** MetaData) {
    if (MetaData)
        *MetaData = nullptr;
    return SlxGuard(FErrors, [&] {
        SlxHandOut<dbx::ISQLMetaData>(new TSQLMetaDataSLX(this), MetaData);
        return dbx::DBX_OK;
    });
}

// Value is a number or a pointer carried as an integer, depending on Option.
SQLResult TSQLConnectionSLX::SetOption(int32_t Option, dbx::TDbxOptionValue Value) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        switch (Option) {
            case dbx::eConnAutoCommit:
                FSession->SetAutoCommit(Value != 0);
                return dbx::DBX_OK;
            case dbx::eConnBlobSize:
                FBlobSize = static_cast<int32_t>(Value);
                return dbx::DBX_OK;
            case dbx::eConnTxnIsoLevel:
                // Any code other than these three gives atUnchanged, which GetOption reports as
                // xilCustom.
                FSession->SetTransIsolation(Value == dbx::xilReadCommitted    ? atReadCommitted
                                            : Value == dbx::xilRepeatableRead ? atReapeatableRead
                                            : Value == dbx::xilDirtyRead      ? atReadUncommitted
                                                                              : atUnchanged);
                return dbx::DBX_OK;
            case dbx::eConnCallBack:
                // A null value switches tracing off, since Trace tests the pointer.
                FTraceCallback = reinterpret_cast<dbx::TDbxTraceCallback>(Value);
                return dbx::DBX_OK;
            case dbx::eConnCallBackInfo:
                FTraceClientData = static_cast<uintptr_t>(Value);
                return dbx::DBX_OK;
            case dbx::eConnTrimChar:
                FSession->SetTrimBlanks(Value != 0);
                return dbx::DBX_OK;
            case dbx::eConnQualifiedName: {
                const char* Text = reinterpret_cast<const char*>(Value);
                // The text is copied, so the host's buffer need not outlive the call; null clears
                // the name.
                FQualifiedName = Text ? Text : "";
                return dbx::DBX_OK;
            }
            // Accepted without being stored, so a host that sets them gets no error.
            case dbx::eConnCatalogName:
            case dbx::eConnSchemaName:
            case dbx::eConnObjectName:
                return dbx::DBX_OK;
            default:
                return dbx::DBX_NOTSUPPORTED;
        }
    });
}

namespace {

// The reverse of the mapping in SetOption; levels without a code of their own become xilCustom.
int32_t IsolationCode(TAsaTransIsolation T) {
    switch (T) {
        case atReadCommitted:
            return dbx::xilReadCommitted;
        case atReapeatableRead:
            return dbx::xilRepeatableRead;
        case atReadUncommitted:
            return dbx::xilDirtyRead;
        default:
            return dbx::xilCustom;
    }
}

// T fixes how many bytes are written, so callers name it explicitly and the host's buffer must
// hold that many. Copying bytes also works for an unaligned Value, and a null one is skipped.
template <class T>
void Put(void* Value, T V) {
    if (Value)
        std::memcpy(Value, &V, sizeof V);
}

}  // namespace

SQLResult TSQLConnectionSLX::GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                       int16_t* Length) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        switch (Option) {
            case dbx::eConnAutoCommit:
                Put<uint8_t>(Value, FSession->AutoCommit() ? 1 : 0);
                return dbx::DBX_OK;
            case dbx::eConnBlockingMode:
                Put<uint8_t>(Value, 0);
                return dbx::DBX_OK;
            case dbx::eConnBlobSize:
                Put<int32_t>(Value, FBlobSize);
                return dbx::DBX_OK;
            case dbx::eConnTxnIsoLevel:
                Put<int32_t>(Value, IsolationCode(FSession->TransIsolation()));
                return dbx::DBX_OK;
            case dbx::eConnNativeHandle:
                // The handle is a pointer here, so it takes pointer size.
                Put<void*>(Value, FSession->Handle());
                if (Length)
                    *Length = sizeof(void*);
                return dbx::DBX_OK;
            case dbx::eConnServerVersion:
                SlxWriteOptionText(FSession->GetLibraryVersion(), Value, MaxLength, Length);
                return dbx::DBX_OK;
            // All three return the text last set through eConnQualifiedName.
            case dbx::eConnQualifiedName:
            case dbx::eConnObjectName:
            case dbx::eConnQuotedObjectName:
                SlxWriteOptionText(FQualifiedName, Value, MaxLength, Length);
                return dbx::DBX_OK;
            case dbx::eConnCatalogName:
            case dbx::eConnSchemaName:
                SlxWriteOptionText("", Value, MaxLength, Length);
                return dbx::DBX_OK;
            default:
                return dbx::DBX_NOTSUPPORTED;
        }
    });
}

SQLResult TSQLConnectionSLX::getErrorMessage(char* Buffer) {
    return SlxGetErrorMessage(FErrors, Buffer);
}

// Only the length query is given the error trace; reading the message itself sends none.
SQLResult TSQLConnectionSLX::getErrorMessageLen(int16_t* Length) {
    return SlxGetErrorMessageLen(FErrors, Length, [this] { Trace(SLX_TRACE_ERROR); });
}

}  // namespace slx
