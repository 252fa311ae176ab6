// The recording session driver: slot calls in order, failures on request.
#include "support/core/RecordingSession.h"

#include <algorithm>

#include "platform/win/Windows.h"

namespace slxtest {

// Implements the driver slots of TSolenSession for tests: each slot first adds its name to the
// call log, then fails on request, answers from a preset field or calls the fake client library.
// FailSlots selects slots that throw, by name, while StatusOk decides the outcome of client calls,
// which pass through Status and may return false instead of throwing. Because recording comes
// before failing, a slot that fails is still in the log.
TRecordingSession::TRecordingSession(vcl::TComponent* AOwner) : slx::TSolenSession(AOwner) {
    SetLibraryFile("fakeclient.dll");
}

// Recorded ahead of the base call, so slots that the base teardown reaches are logged after this
// entry.
void TRecordingSession::BeforeDestruction() {
    Record("BeforeDestruction");
    slx::TSolenSession::BeforeDestruction();
}

void TRecordingSession::FailIfAsked(const std::string& Slot) {
    if (FailSlots.count(Slot))
        throw slx::ESolenException(Slot + " failed", -1);
}

void TRecordingSession::RecordEvents() {
    SetBeforeConnect([this](vcl::TObject*) { Record("BeforeConnect"); });
    SetAfterConnect([this](vcl::TObject*) { Record("AfterConnect"); });
    SetBeforeDisconnect([this](vcl::TObject*) { Record("BeforeDisconnect"); });
    SetAfterDisconnect([this](vcl::TObject*) { Record("AfterDisconnect"); });
    // Status calls this handler, so with StatusOk false a Check(false) logs "Check(false)" and
    // then "OnError".
    SetOnError([this](vcl::TObject*) { Record("OnError"); });
    SetOnConnectionTerminated([this](vcl::TObject*) { Record("OnConnectionTerminated"); });
}

// Status of a client call: success, or an error recorded (and raised when
// asked) the way a driver's status check does it.
bool TRecordingSession::Status(bool RaiseOnError) {
    if (StatusOk) {
        SetLastError("", 0);
        return true;
    }
    // The error is stored before the event fires so that a handler can read it, and the event
    // fires before any raise so that it is seen even when the call ends in an exception.
    SetLastError("Error -1: client call failed", -1);
    if (OnError())
        OnError()(this);
    if (RaiseOnError)
        RaiseLastError(slx::SlxExceptionClass<>(), "Error -1: client call failed", -1);
    return false;
}

void TRecordingSession::InternalLoadLibraryProcs() {
    Record("InternalLoadLibraryProcs");
    FailIfAsked("InternalLoadLibraryProcs");
    // The slot's type is deduced, so an export that is not found gets a dummy of its own signature
    // instead of a null pointer.
    auto Bind = [this](auto& Slot, const char* Name) {
        using F = std::remove_reference_t<decltype(Slot)>;
        void* P = win::GetProcAddress(LibraryHandle(), Name);
        Slot = P ? reinterpret_cast<F>(P) : slx::SlxDummyProcFor<F>();
    };
    Bind(fake_client_where, "fake_client_where");
    Bind(fake_client_load_dir, "fake_client_load_dir");
    Bind(fake_client_missing, "fake_client_missing");
}

void TRecordingSession::InternalInitLibrary() {
    Record("InternalInitLibrary");
    // FailIfAsked is not used here because this failure carries the library-start message and code
    // 0, not -1.
    if (FailSlots.count("InternalInitLibrary"))
        throw slx::ESolenException(slx::SLX_ERR_LIB_INIT_FAILED, 0);
}

void TRecordingSession::InternalFiniLibrary() {
    Record("InternalFiniLibrary");
    FailIfAsked("InternalFiniLibrary");
}

void TRecordingSession::InternalOpenDatabase(void*& Handle) {
    Record("InternalOpenDatabase");
    FailIfAsked("InternalOpenDatabase");
    // Assigned after the failure check, so a requested failure leaves the caller's handle as it
    // was.
    Handle = ConnectionHandle;
}

void TRecordingSession::InternalCloseDatabase() {
    Record("InternalCloseDatabase");
    // The hook runs before the failure check, so re-entry is exercised even when this slot then
    // throws.
    if (OnCloseDatabase)
        OnCloseDatabase();
    FailIfAsked("InternalCloseDatabase");
}

void TRecordingSession::InternalSetHandle(void* Handle) {
    Record(Handle ? "InternalSetHandle(handle)" : "InternalSetHandle(none)");
    // The name to put in FailSlots has no suffix; it fails both logged forms, and ActiveHandle
    // then keeps its former value.
    FailIfAsked("InternalSetHandle");
    ActiveHandle = Handle;
}

bool TRecordingSession::Check(bool RaiseOnError) {
    Record(RaiseOnError ? "Check(true)" : "Check(false)");
    return Status(RaiseOnError);
}

bool TRecordingSession::CheckPopError(bool RaiseOnError) {
    Record(RaiseOnError ? "CheckPopError(true)" : "CheckPopError(false)");
    SetLastError(PushedError(), PushedErrorCode());
    // Only negative codes raise, but only zero counts as success: a pushed code of 100 returns
    // false without raising, even when RaiseOnError is true.
    if (RaiseOnError && PushedErrorCode() < 0)
        RaiseLastError(slx::SlxExceptionClass<>(), PushedError(), PushedErrorCode());
    return PushedErrorCode() == 0;
}

bool TRecordingSession::InternalCommit(bool RaiseOnError) {
    Record(RaiseOnError ? "InternalCommit(true)" : "InternalCommit(false)");
    return Status(RaiseOnError);
}

bool TRecordingSession::InternalRollback() {
    Record("InternalRollback");
    // This slot has no RaiseOnError parameter, so the session's own setting decides.
    return Status(WantExceptions());
}

std::string TRecordingSession::GetLibraryVersion() {
    Record("GetLibraryVersion");
    // The pointer is null until the library procs are bound; the version is then an empty string.
    return fake_client_where ? fake_client_where() : "";
}

bool TRecordingSession::Stop() {
    Record("Stop");
    return true;
}

}  // namespace slxtest
