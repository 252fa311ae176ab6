// The packages' registrations and the shell recorder.
#include "support/design/DesignFixture.h"

#include "design/SlxPrmEd.h"
#include "sqlany/SlxAsa.h"
#include "sqlany_components/SlxAlert.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"
#include "sqlany_design/SlxAsaEd.h"

namespace slxtest {

void ClearDesigner() {
    designer::ClearRegisteredComponents();
    designer::ClearPropertyEditors();
    designer::ClearComponentEditors();
    designer::ClearClassInfos();
}

void RegisterPackages() {
    ClearDesigner();
    // slxcore: SlxUtil, SlxBase, SlxBasDS, SlxDirEd, SlxProps register
    // nothing; then SlxPrmEd, SlxPrcEd; SlxAbout and SlxApp nothing.
    slx::SlxPrmEd::Register();
    // slxany: SlxAsa, SlxAsaDS, SlxAsaLg, SlxAlert, SlxAsaEd.
    slx::Register();
    slx::SlxAsaDS::Register();
    slx::RegisterLogin();
    slx::RegisterAlert();
    slx::SlxAsaEd::Register();
}

TShellRecorder::TShellRecorder() {
    win::SetShellExecuteHook([this](const win::TShellCall& Call) -> intptr_t {
        Calls.push_back(Call);
        return 42;
    });
}

TShellRecorder::~TShellRecorder() { win::SetShellExecuteHook(nullptr); }

}  // namespace slxtest
