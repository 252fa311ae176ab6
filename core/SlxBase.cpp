#include "core/SlxBase.h"

#include "platform/vcl/Forms.h"

namespace slx {

ESolenException::ESolenException(const std::string& Msg, int32_t ErrorCode)
    : vcl::Exception(Msg), FErrorCode(ErrorCode) {}

void SlxDummyProc() {
    throw ESolenException(SLX_ERR_LIB_WRONG, 0);
}

int SlxDummyProcNoExcept() {
    return 0;
}

void SlxApplicationHandleException(vcl::TObject* Sender) {
    vcl::TApplication* App = vcl::Application();
    // Without a hook the exception is dropped and the caller carries on.
    if (!App || !App->OnException())
        return;
    App->HandleException(Sender);
}

vcl::Variant SlxEmptyParam;

namespace {

int StartCount = 0;

// Runs the unit's start when the library is loaded and its end when it is
// unloaded.
struct UnitLifetime {
    UnitLifetime() { SlxBaseInitialize(); }
    ~UnitLifetime() { SlxBaseFinalize(); }
} TheUnitLifetime;

}  // namespace

void SlxBaseInitialize() {
    if (StartCount++ == 0)
        SlxEmptyParam = vcl::Null();
}

void SlxBaseFinalize() {
    if (StartCount == 0)
        return;
    if (--StartCount == 0)
        SlxEmptyParam = vcl::Variant();
}

}  // namespace slx
