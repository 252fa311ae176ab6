// SlxBase: the core exceptions, the placeholder entry points, the host's
// exception hook and the unit's start and end.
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

// Constant-initialised, so that it exists before any package starts the unit.
constinit vcl::Variant SlxEmptyParam;

namespace SlxBase {

namespace {

constinit int StartCount = 0;

}  // namespace

void Initialize() {
    if (StartCount++ == 0)
        SlxEmptyParam = vcl::Null();
}

void Finalize() {
    if (StartCount == 0)
        return;
    if (--StartCount == 0)
        SlxEmptyParam = vcl::Variant();
}

}  // namespace SlxBase

}  // namespace slx
