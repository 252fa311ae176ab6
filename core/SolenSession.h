// TSolenSession: the driver-neutral connection component. It loads the
// client library on first need, keeps the connection state and the login
// settings, counts the datasets that use it and knows the statements bound
// to it. Drivers derive from it and fill in the contract slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "core/SlxPublished.h"
#include "platform/vcl/Classes.h"

namespace slx {

class TSolenSQL;

class TSolenSession : public vcl::TComponent {
public:
    explicit TSolenSession(vcl::TComponent* AOwner);
    ~TSolenSession() override;

    // --- connection -------------------------------------------------------
    void Open();
    void Close();
    bool Connected() const { return FHandle != nullptr; }
    void SetConnected(bool Value);

    void OpenSession(vcl::TComponent* Component);
    void CloseSession(vcl::TComponent* Component);

    void* Handle() const { return FHandle; }
    // Attaches a connection handle made elsewhere (none detaches).
    void SetHandle(void* Handle);
    bool HandleAttached() const { return FHandleAttached; }

    // --- transactions -----------------------------------------------------
    // Each returns the client call's outcome besides keeping InTransaction.
    bool StartTransaction();
    bool Commit();
    bool Rollback();
    bool InTransaction() const { return FInTransaction; }

    // --- client library ---------------------------------------------------
    void InternalNeedLibrary();
    void InternalLoadLibrary();
    void InternalFreeLibrary();
    void* LibraryHandle() const { return FLibraryHandle; }
    const std::string& LibraryDirectory() const { return FLibraryDirectory; }

    // --- statements and datasets ------------------------------------------
    void AddQuery(TSolenSQL* Statement);
    void RemoveQuery(TSolenSQL* Statement);
    int32_t QueryCount() const { return static_cast<int32_t>(FQueries.size()); }
    TSolenSQL* GetQuery(int32_t Index) const;
    int32_t GetDataSetCount() const { return static_cast<int32_t>(FDataSets.size()); }
    vcl::TComponent* GetDataSet(int32_t Index) const;
    void InternalCloseQueries();
    void InternalInvalidateQueries();

    // --- errors -----------------------------------------------------------
    void CheckPushError();
    [[noreturn]] void RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                                     int32_t Code);
    const std::string& LastError() const { return FLastError; }
    int32_t LastErrorCode() const { return FLastErrorCode; }
    void SetLastError(const std::string& Msg, int32_t Code) {
        FLastError = Msg;
        FLastErrorCode = Code;
    }
    const std::string& PushedError() const { return FPushedError; }
    int32_t PushedErrorCode() const { return FPushedErrorCode; }
    void SetPushedError(const std::string& Msg, int32_t Code) {
        FPushedError = Msg;
        FPushedErrorCode = Code;
    }
    const std::string& LastStatement() const { return FLastStatement; }
    void SetLastStatement(const std::string& Value) { FLastStatement = Value; }

    // ANSI <-> OEM conversion of Len bytes, only while OEMConvert is on;
    // Src and Dest may be the same buffer.
    void TranslateChar(const char* Src, char* Dest, int32_t Len, bool ToOem) const;

    // --- settings ---------------------------------------------------------
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value) { FAutoCommit = Value; }
    bool CommitOnDisconnect() const { return FCommitOnDisconnect; }
    void SetCommitOnDisconnect(bool Value) { FCommitOnDisconnect = Value; }
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool Value);
    int32_t SessionCount() const { return FSessionCount; }
    const std::string& LibraryFile() const { return FLibraryFile; }
    void SetLibraryFile(const std::string& Value);
    const std::string& LibraryPath() const { return FLibraryPath; }
    void SetLibraryPath(const std::string& Value);
    const std::string& LoginDatabase() const { return FLoginDatabase; }
    void SetLoginDatabase(const std::string& Value) { FLoginDatabase = Value; }
    const std::string& LoginUser() const { return FLoginUser; }
    void SetLoginUser(const std::string& Value) { FLoginUser = Value; }
    // Never written to a form stream.
    const std::string& LoginPassword() const { return FLoginPassword; }
    void SetLoginPassword(const std::string& Value) { FLoginPassword = Value; }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    bool ConnectOnLoading() const { return FConnectOnLoading; }
    void SetConnectOnLoading(bool Value) { FConnectOnLoading = Value; }
    bool StreamedConnected() const { return FStreamedConnected; }
    bool WantExceptions() const { return FWantExceptions; }
    void SetWantExceptions(bool Value) { FWantExceptions = Value; }

    // --- events -----------------------------------------------------------
    const vcl::TNotifyEvent& AfterConnect() const { return FAfterConnect; }
    void SetAfterConnect(vcl::TNotifyEvent Value) { FAfterConnect = std::move(Value); }
    const vcl::TNotifyEvent& BeforeConnect() const { return FBeforeConnect; }
    void SetBeforeConnect(vcl::TNotifyEvent Value) { FBeforeConnect = std::move(Value); }
    const vcl::TNotifyEvent& AfterDisconnect() const { return FAfterDisconnect; }
    void SetAfterDisconnect(vcl::TNotifyEvent Value) { FAfterDisconnect = std::move(Value); }
    const vcl::TNotifyEvent& BeforeDisconnect() const { return FBeforeDisconnect; }
    void SetBeforeDisconnect(vcl::TNotifyEvent Value) { FBeforeDisconnect = std::move(Value); }
    const vcl::TNotifyEvent& OnError() const { return FOnError; }
    void SetOnError(vcl::TNotifyEvent Value) { FOnError = std::move(Value); }
    const vcl::TNotifyEvent& OnConnectionTerminated() const { return FOnConnectionTerminated; }
    void SetOnConnectionTerminated(vcl::TNotifyEvent Value) {
        FOnConnectionTerminated = std::move(Value);
    }

    // The properties declared here that a driver's session publishes, in
    // the order of its property list.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- driver contract, in slot order -----------------------------------
    virtual void InternalLoadLibraryProcs() = 0;           // 1
    virtual void InternalInitLibrary();                    // 2
    virtual void InternalFiniLibrary();                    // 3
    virtual void InternalOpenDatabase(void*& Handle) = 0;  // 4
    virtual void InternalCloseDatabase() = 0;              // 5
    virtual void InternalSetHandle(void* Handle) = 0;      // 6
    virtual bool Check(bool RaiseOnError) = 0;             // 7
    virtual bool CheckPopError(bool RaiseOnError) = 0;     // 8
    virtual bool InternalCommit(bool RaiseOnError) = 0;    // 9
    virtual bool InternalRollback() = 0;                   // 10
    virtual bool Execute(const std::string& SQL);          // 11
    virtual std::string GetLibraryVersion() = 0;           // 12
    virtual bool Ping(const char* ConnectString);          // 13
    virtual bool Stop() = 0;                               // 14

protected:
    void Loaded() override;
    void BeforeDestruction() override;

    bool IsDestroying() const;
    // Inside Close: statements are being closed and the handle is still set.
    bool Closing() const { return FClosing; }

private:
    std::vector<TSolenSQL*> FQueries;
    std::vector<vcl::TComponent*> FDataSets;
    bool FAutoCommit = true;
    bool FCommitOnDisconnect = true;
    bool FInTransaction = false;
    bool FKeepConnection = true;
    int32_t FSessionCount = 0;
    bool FHandleAttached = false;
    void* FHandle = nullptr;
    void* FLibraryHandle = nullptr;
    // The driver's library start succeeded; until then every need starts it.
    bool FLibraryStarted = false;
    std::string FLibraryFile;
    std::string FLibraryPath;
    std::string FLibraryDirectory;
    std::string FLoginDatabase;
    std::string FLoginUser;
    std::string FLoginPassword;
    bool FOEMConvert = false;
    bool FConnectOnLoading = true;
    bool FStreamedConnected = false;
    std::string FLastError;
    int32_t FLastErrorCode = 0;
    std::string FPushedError;
    int32_t FPushedErrorCode = 0;
    std::string FLastStatement;
    vcl::TNotifyEvent FAfterConnect;
    vcl::TNotifyEvent FBeforeConnect;
    vcl::TNotifyEvent FAfterDisconnect;
    vcl::TNotifyEvent FBeforeDisconnect;
    vcl::TNotifyEvent FOnError;
    vcl::TNotifyEvent FOnConnectionTerminated;
    bool FWantExceptions = false;
    // Close is running; a nested Close (from a statement's close events)
    // returns at once.
    bool FClosing = false;
};

}  // namespace slx
