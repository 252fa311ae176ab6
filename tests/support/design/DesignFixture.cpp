// The packages' registrations and the shell recorder.
#include "support/design/DesignFixture.h"

#include "dataset/SolenParams.h"
#include "packages/SlxPackages.h"
#include "platform/forms/StdCtrls.h"

namespace slxtest {

// Brings the designer's registries to a known state and turns design-time results into comparable
// text. RegisterPackages clears first, so repeated calls start from empty registries.
// TShellRecorder takes over shell calls through a hook for as long as it lives.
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

std::vector<std::string> ParamsSnapshot(const slx::TSolenParams& L) {
    std::vector<std::string> Out;
    for (int I = 0; I < L.Count(); ++I) {
        slx::TSolenParam* P = L.Items(I);
        // A null parameter is never asked for its text.
        Out.push_back(P->Name() + "|" + P->Alias() + "|" + std::to_string(int(P->DataType())) +
                      "|" + std::to_string(int(P->ParamType())) + "|" +
                      (P->IsNull() ? "null" : P->GetAsString()) + "|" + (P->Bound() ? "b" : "u"));
    }
    return Out;
}

std::vector<std::string> ListLines(const vcl::TListBox* Box) {
    std::vector<std::string> L;
    for (int I = 0; I < Box->Items()->Count(); ++I)
        L.push_back(Box->Items()->Get(I));
    return L;
}

TShellRecorder::TShellRecorder() {
    win::SetShellExecuteHook([this](const win::TShellCall& Call) -> intptr_t {
        Calls.push_back(Call);
        // ShellExecute reports success with values above 32, so callers take the call as done.
        return 42;
    });
}

TShellRecorder::~TShellRecorder() {
    // The hook captured this object and must not outlive it. Use one recorder at a time, since
    // this removes whichever hook is set.
    win::SetShellExecuteHook(nullptr);
}

}  // namespace slxtest
