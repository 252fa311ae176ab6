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

// Set to Null when the unit starts; nothing reads it during static
// initialisation. Not constinit: the Variant's string member is not a
// constant initialiser for every compiler (clang refuses it).
vcl::Variant SlxEmptyParam;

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
