// A test driver behind TSolenSession: implements the contract slots, records
// every slot call (and, on request, the session's events) in order, and can
// be told to make a slot fail.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/SlxBase.h"
#include "support/core/CallLog.h"

namespace slxtest {

class TRecordingSession : public slx::TSolenSession, public TCallLog {
public:
    explicit TRecordingSession(vcl::TComponent* AOwner = nullptr);
    void BeforeDestruction() override;

    // Slots named here raise ESolenException("<slot> failed", -1);
    // "InternalInitLibrary" raises the library-start message instead.
    std::set<std::string> FailSlots;
    // Status of the next client calls: false makes Check, InternalCommit and
    // InternalRollback report an error (and raise when asked to).
    bool StatusOk = true;
    // Connection handle that InternalOpenDatabase stores.
    void* ConnectionHandle = &OwnConnection;
    // Last handle given to InternalSetHandle.
    void* ActiveHandle = nullptr;
    // Runs inside InternalCloseDatabase (to re-enter the session from it).
    std::function<void()> OnCloseDatabase;

    // Sets the six notify events so that each appends its name to Calls.
    void RecordEvents();

    // Entry points bound from the loaded library.
    using WhereProc = const char* (*)();
    using AddProc = int (*)(int, int);
    WhereProc fake_client_where = nullptr;
    WhereProc fake_client_load_dir = nullptr;
    AddProc fake_client_missing = nullptr;

    // --- contract
    void InternalLoadLibraryProcs() override;
    void InternalInitLibrary() override;
    void InternalFiniLibrary() override;
    void InternalOpenDatabase(void*& Handle) override;
    void InternalCloseDatabase() override;
    void InternalSetHandle(void* Handle) override;
    bool Check(bool RaiseOnError) override;
    bool CheckPopError(bool RaiseOnError) override;
    bool InternalCommit(bool RaiseOnError) override;
    bool InternalRollback() override;
    std::string GetLibraryVersion() override;
    bool Stop() override;

    char OwnConnection[8] = "OWNCONN";

private:
    void FailIfAsked(const std::string& Slot);
    bool Status(bool RaiseOnError);
};

}  // namespace slxtest
