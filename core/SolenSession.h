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

/// The driver-neutral connection component. It loads the client library on
/// first need, keeps the connection state and the login settings, counts the
/// datasets that use it and knows the statements bound to it; it owns
/// neither. Drivers derive from it and fill in the contract slots.
///
/// Errors raised through RaiseLastError are ESolenException (or the class
/// given) and stay readable in LastError and LastErrorCode.
class TSolenSession : public vcl::TComponent {
public:
    /// A disconnected session with the default settings.
    explicit TSolenSession(vcl::TComponent* AOwner);
    /// Unbinds the statements still bound to it.
    ~TSolenSession() override;

    // --- connection -------------------------------------------------------
    /// Connects, unless connected: BeforeConnect, load the library when
    /// needed, the driver's connect, AfterConnect. Raises what the library
    /// load or the driver's connect raises; the session then stays
    /// disconnected and AfterConnect does not fire.
    void Open();
    /// Disconnects, unless disconnected: every bound statement is closed and
    /// unprepared, then BeforeDisconnect, the driver's disconnect (an attached
    /// handle is only let go), AfterDisconnect; SessionCount becomes 0. A
    /// failure of the driver's disconnect is raised after the session is closed.
    void Close();
    /// A connection handle is set.
    bool Connected() const { return FHandle != nullptr; }
    /// Open or Close; while the component is read from a form, only stored
    /// for the end of loading.
    void SetConnected(bool Value);

    /// Open, then counts one more user; Component (may be none) joins the
    /// dataset list. Nothing is counted when Open raises.
    void OpenSession(vcl::TComponent* Component);
    /// Component leaves the dataset list and the count drops by one; the
    /// last one out disconnects when KeepConnection is off.
    void CloseSession(vcl::TComponent* Component);

    /// The client connection handle; none while disconnected.
    void* Handle() const { return FHandle; }
    /// Attaches a connection handle made elsewhere (none detaches): closes the
    /// current connection, loads the library, lets the driver take Handle
    /// (it may refuse by raising) and fires the connect events.
    void SetHandle(void* Handle);
    /// The handle was attached with SetHandle and belongs to someone else.
    bool HandleAttached() const { return FHandleAttached; }

    // --- transactions -----------------------------------------------------
    // Each returns the client call's outcome besides keeping InTransaction.
    /// Commits what the connection did so far and starts a user transaction.
    /// Raises SLX_ERR_SESS_TRANS_ACTIVE when one is already in progress.
    bool StartTransaction();
    /// Commits and ends the user transaction, also when the commit fails; a
    /// failure raises when WantExceptions is on, else returns false.
    bool Commit();
    /// Rolls back and ends the user transaction, also when the rollback fails.
    bool Rollback();
    /// A user transaction was started and not yet ended.
    bool InTransaction() const { return FInTransaction; }

    // --- client library ---------------------------------------------------
    /// Loads the client library when it is not loaded, binds its entry points
    /// and starts it; a start that failed is tried again on the next need.
    void InternalNeedLibrary();
    /// Loads LibraryFile from LibraryPath, or from the folder where the search
    /// path finds it; raises SLX_ERR_LIB_PATH_NOT_FOUND or SLX_ERR_LIB_LOAD_FAILED
    /// (with the folder or file and the system's message). The current folder
    /// is the library's folder while it loads and is restored afterwards.
    void InternalLoadLibrary();
    /// Makes every bound statement bind again, stops and frees the library.
    void InternalFreeLibrary();
    /// The loaded client library; none while not loaded.
    void* LibraryHandle() const { return FLibraryHandle; }
    /// Folder the library was loaded from, with a trailing separator, or
    /// empty. The driver makes it the current folder while it connects, so a
    /// relative database path is taken relative to it.
    const std::string& LibraryDirectory() const { return FLibraryDirectory; }

    // --- statements and datasets ------------------------------------------
    /// Binds Statement to this session (TSolenSQL::SetSession calls it).
    void AddQuery(TSolenSQL* Statement);
    /// Unbinds Statement: unprepares both its sides and makes it bind its
    /// entry points again (only unbinds while the session is destroyed).
    void RemoveQuery(TSolenSQL* Statement);
    /// Number of bound statements.
    int32_t QueryCount() const { return static_cast<int32_t>(FQueries.size()); }
    /// The bound statement at Index; none outside 0 to QueryCount() - 1.
    TSolenSQL* GetQuery(int32_t Index) const;
    /// Number of entries in the dataset list.
    int32_t GetDataSetCount() const { return static_cast<int32_t>(FDataSets.size()); }
    /// The dataset list's entry at Index; EListError outside the list.
    vcl::TComponent* GetDataSet(int32_t Index) const;
    /// Closes and unprepares every bound statement, first to last.
    void InternalCloseQueries();
    /// Makes every bound statement bind its entry points again.
    void InternalInvalidateQueries();

    // --- errors -----------------------------------------------------------
    /// Check(false), then keeps the last error as the pushed error, so that
    /// clean-up calls cannot overwrite it before CheckPopError.
    void CheckPushError();
    /// Records Msg and Code as the last error and raises ExceptionClass
    /// (ESolenException when none) with them.
    [[noreturn]] void RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                                     int32_t Code);
    /// Message of the last recorded error; empty after a successful status check.
    const std::string& LastError() const { return FLastError; }
    /// Code of the last recorded error: the client status, 0 for the core
    /// layer's own errors.
    int32_t LastErrorCode() const { return FLastErrorCode; }
    /// Records Msg and Code as the last error, raising nothing.
    void SetLastError(const std::string& Msg, int32_t Code) {
        FLastError = Msg;
        FLastErrorCode = Code;
    }
    /// Message kept by CheckPushError.
    const std::string& PushedError() const { return FPushedError; }
    /// Code kept by CheckPushError.
    int32_t PushedErrorCode() const { return FPushedErrorCode; }
    /// Sets the pushed error directly.
    void SetPushedError(const std::string& Msg, int32_t Code) {
        FPushedError = Msg;
        FPushedErrorCode = Code;
    }
    /// The last statement text a statement of this session sent, before OEM conversion.
    const std::string& LastStatement() const { return FLastStatement; }
    /// Sets LastStatement (TSolenSQL::StatementToOem does).
    void SetLastStatement(const std::string& Value) { FLastStatement = Value; }

    /// ANSI <-> OEM conversion of Len bytes, only while OEMConvert is on
    /// (Dest is untouched otherwise); Src and Dest may be the same buffer.
    void TranslateChar(const char* Src, char* Dest, int32_t Len, bool ToOem) const;

    // --- settings ---------------------------------------------------------
    ///@{
    /// The driver's statements commit after each row change, execute and
    /// cursor close unless a user transaction is in progress (default on).
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value) { FAutoCommit = Value; }
    ///@}
    ///@{
    /// The driver commits before it disconnects (default on).
    bool CommitOnDisconnect() const { return FCommitOnDisconnect; }
    void SetCommitOnDisconnect(bool Value) { FCommitOnDisconnect = Value; }
    ///@}
    /// Stay connected when the last dataset leaves (default on).
    bool KeepConnection() const { return FKeepConnection; }
    /// Turning it off with no dataset joined disconnects.
    void SetKeepConnection(bool Value);
    /// OpenSession calls not yet matched by CloseSession; Close resets it.
    int32_t SessionCount() const { return FSessionCount; }
    /// File name of the client library. Pointing it (and LibraryPath) at a
    /// vendor client library is how an application moves to a database server.
    const std::string& LibraryFile() const { return FLibraryFile; }
    /// Frees the loaded library so the next need loads the new file; raises
    /// SLX_ERR_SESS_CONNECTED while connected. The same value changes nothing.
    void SetLibraryFile(const std::string& Value);
    /// Folder to load the client library from; empty: search for it.
    const std::string& LibraryPath() const { return FLibraryPath; }
    /// As SetLibraryFile.
    void SetLibraryPath(const std::string& Value);
    ///@{
    /// Database name or file for the connect; a relative path is taken from
    /// the client library's folder (LibraryDirectory), the current folder
    /// while connecting.
    const std::string& LoginDatabase() const { return FLoginDatabase; }
    void SetLoginDatabase(const std::string& Value) { FLoginDatabase = Value; }
    ///@}
    ///@{
    /// User name for the connect.
    const std::string& LoginUser() const { return FLoginUser; }
    void SetLoginUser(const std::string& Value) { FLoginUser = Value; }
    ///@}
    ///@{
    /// Password for the connect. Never written to a form stream.
    const std::string& LoginPassword() const { return FLoginPassword; }
    void SetLoginPassword(const std::string& Value) { FLoginPassword = Value; }
    ///@}
    ///@{
    /// Statement texts go to the client in the OEM code page, and names,
    /// values and messages come back to ANSI (default off).
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { FOEMConvert = Value; }
    ///@}
    ///@{
    /// At run time, connect at the end of loading when the form stored the
    /// session as connected (default on); off, the session stays disconnected.
    bool ConnectOnLoading() const { return FConnectOnLoading; }
    void SetConnectOnLoading(bool Value) { FConnectOnLoading = Value; }
    ///@}
    /// The Connected value read from the form, applied when loading ends.
    bool StreamedConnected() const { return FStreamedConnected; }
    ///@{
    /// Session operations raise instead of returning false when the client
    /// library reports an error (default off). A statement has its own setting.
    bool WantExceptions() const { return FWantExceptions; }
    void SetWantExceptions(bool Value) { FWantExceptions = Value; }
    ///@}

    // --- events -----------------------------------------------------------
    ///@{
    /// Fires after a connect or an attached handle, with the session as sender.
    const vcl::TNotifyEvent& AfterConnect() const { return FAfterConnect; }
    void SetAfterConnect(vcl::TNotifyEvent Value) { FAfterConnect = std::move(Value); }
    ///@}
    ///@{
    /// Fires before a connect or an attached handle, with the session as sender.
    const vcl::TNotifyEvent& BeforeConnect() const { return FBeforeConnect; }
    void SetBeforeConnect(vcl::TNotifyEvent Value) { FBeforeConnect = std::move(Value); }
    ///@}
    ///@{
    /// Fires after a disconnect, not while the session is destroyed.
    const vcl::TNotifyEvent& AfterDisconnect() const { return FAfterDisconnect; }
    void SetAfterDisconnect(vcl::TNotifyEvent Value) { FAfterDisconnect = std::move(Value); }
    ///@}
    ///@{
    /// Fires before a disconnect, not while the session is destroyed.
    const vcl::TNotifyEvent& BeforeDisconnect() const { return FBeforeDisconnect; }
    void SetBeforeDisconnect(vcl::TNotifyEvent Value) { FBeforeDisconnect = std::move(Value); }
    ///@}
    ///@{
    /// Fired by the driver's status check for every error it records.
    const vcl::TNotifyEvent& OnError() const { return FOnError; }
    void SetOnError(vcl::TNotifyEvent Value) { FOnError = std::move(Value); }
    ///@}
    ///@{
    /// Fired by the driver's status check when it finds the connection lost.
    const vcl::TNotifyEvent& OnConnectionTerminated() const { return FOnConnectionTerminated; }
    void SetOnConnectionTerminated(vcl::TNotifyEvent Value) {
        FOnConnectionTerminated = std::move(Value);
    }
    ///@}

    /// The properties declared here that a driver's session publishes, in
    /// the order of its property list.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- driver contract, in slot order -----------------------------------
    /// 1: binds every client entry point the driver uses from LibraryHandle,
    /// SlxDummyProc standing in for missing ones it cannot do without.
    virtual void InternalLoadLibraryProcs() = 0;  // 1
    /// 2: starts the client library; raises SLX_ERR_LIB_INIT_FAILED when it
    /// refuses. The base does nothing.
    virtual void InternalInitLibrary();  // 2
    /// 3: shuts the client library down before it is freed. The base does nothing.
    virtual void InternalFiniLibrary();  // 3
    /// 4: connects with the session's settings and, on success only, stores
    /// the connection handle in Handle; raises on failure.
    virtual void InternalOpenDatabase(void*& Handle) = 0;  // 4
    /// 5: disconnects the session's own connection.
    virtual void InternalCloseDatabase() = 0;  // 5
    /// 6: makes later client calls use Handle (none: the session's own state);
    /// may raise SLX_ERR_SESS_INVALID_HANDLE for a handle it cannot accept.
    virtual void InternalSetHandle(void* Handle) = 0;  // 6
    /// 7: examines the status of the last client call and records it as the
    /// last error (cleared on success); true on success. On an error raises
    /// through RaiseLastError when RaiseOnError is set, else returns false.
    virtual bool Check(bool RaiseOnError) = 0;  // 7
    /// 8: makes the pushed error the last error again; true when its code is
    /// 0; raises when RaiseOnError is set and the code is an error.
    virtual bool CheckPopError(bool RaiseOnError) = 0;  // 8
    /// 9: commits the connection's work; the result of Check(RaiseOnError).
    virtual bool InternalCommit(bool RaiseOnError) = 0;  // 9
    /// 10: rolls the connection's work back; the result of Check(WantExceptions).
    virtual bool InternalRollback() = 0;  // 10
    /// 11: runs SQL on the connection. The base does nothing and returns false.
    virtual bool Execute(const std::string& SQL);  // 11
    /// 12: version text of the loaded client library.
    virtual std::string GetLibraryVersion() = 0;  // 12
    /// 13: asks whether a server named in ConnectString answers. The base
    /// returns false.
    virtual bool Ping(const char* ConnectString);  // 13
    /// 14: cancels the client call running on this connection.
    virtual bool Stop() = 0;  // 14

protected:
    /// End of loading: connects when the form stored the session connected
    /// (at run time only with ConnectOnLoading on). In the IDE a failure goes
    /// to the application's exception hook and loading goes on.
    void Loaded() override;
    /// Disconnects without events, frees the library and unbinds every
    /// statement; failures go to the application's exception hook.
    void BeforeDestruction() override;

    /// The component is being destroyed.
    bool IsDestroying() const;
    /// Inside Close: statements are being closed and the handle is still set.
    bool Closing() const { return FClosing; }

private:
    // Not owned: the session clears links to statements but never deletes them.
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
    // Passed to InternalCommit by StartTransaction and Commit; Rollback does not use it.
    bool FWantExceptions = false;
    // Close is running; a nested Close (from a statement's close events)
    // returns at once.
    bool FClosing = false;
};

}  // namespace slx
