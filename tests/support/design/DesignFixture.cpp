// The packages' registrations and the shell recorder.
#include "support/design/DesignFixture.h"

#include "packages/SlxPackages.h"

namespace slxtest {

void ClearDesigner() {
    designer::ClearRegisteredComponents();
    designer::ClearPropertyEditors();
    designer::ClearComponentEditors();
    designer::ClearClassInfos();
}

void RegisterPackages() {
    ClearDesigner();
    // As the IDE loads them: slxcore, then slxany, which needs it.
    slx::SlxCorePackage().Register();
    slx::SlxAnyPackage().Register();
}

TShellRecorder::TShellRecorder() {
    win::SetShellExecuteHook([this](const win::TShellCall& Call) -> intptr_t {
        Calls.push_back(Call);
        return 42;
    });
}

TShellRecorder::~TShellRecorder() { win::SetShellExecuteHook(nullptr); }

}  // namespace slxtest
