// The stored-procedure parameter dialog and its property editor: the dialog
// edits a copy, which the procedure takes over only on OK.
#include "design/SlxPrcEd.h"

#include "dataset/SolenStoredProc.h"
#include "design/SlxDesignInfo.h"
#include "design/SlxPrmEd.h"
#include "platform/forms/FormBuild.h"
#include "platform/vcl/Forms.h"

namespace slx {

using namespace vcl;

// Adds the parameter kind to the shared dialog and runs it on a private copy of a stored
// procedure's parameters. Edit fills the copy, sets ProcName, hands the copy to SetParams and
// shows the dialog; only OK assigns the copy back and reports the change. ProcName has to be set
// before SetParams, because showing the first line already decides from it whether New and Delete
// are enabled.
TSolenProcParamsDlg::TSolenProcParamsDlg(TComponent* AOwner) : TSolenParamsDlgBase(AOwner, true) {
    SetDialogFrame(this, "SolenProcParamsDlg", "SolenProcParamsDlg", 400, 264);
    SetPosition(poDesigned);
    cbParamType = MakeControl<TComboBox>(this, "cbParamType", gbParams, 140, 80, 145, 21);
    cbParamType->SetStyle(csDropDownList);
    cbParamType->SetTabOrder(2);
    for (const char* Kind : {"Input", "Input/Output", "Output", "Result"})
        cbParamType->Items()->Add(Kind);
    lblParamType =
        MakeLabel(this, "lblParamType", gbParams, 140, 64, "&Parameter type:", cbParamType);
    cbParamType->SetOnChange([this](TObject* S) { cbParamTypeChange(S); });
}

void TSolenProcParamsDlg::SetParams(TSolenParams* Params) {
    EditedParams = Params;
    ReshowAndSelect(0);
}

void TSolenProcParamsDlg::ShowKind(TSolenParam* Param) {
    cbParamType->SetItemIndex(Param ? int(Param->ParamType()) - 1 : -1);
}

void TSolenProcParamsDlg::CheckControlsEnabled(TSolenParam* Param) {
    const bool Has = Param != nullptr;
    // Without a procedure name the list is free-form; with one, its parameters can be edited but
    // their number is fixed.
    const bool Free = ProcName.empty();
    btnNew->SetEnabled(Free);
    btnDelete->SetEnabled(Has && Free);
    for (TControl* C : std::initializer_list<TControl*>{edParamName, cbParamType, cbDataType})
        C->SetEnabled(Has);
    // Has is tested first, as Param may be null here.
    const bool Valued = Has && Param->ParamType() < sptOutput;
    edParamValue->SetEnabled(Valued);
    cbNull->SetEnabled(Valued);
}

void TSolenProcParamsDlg::cbParamTypeChange(TObject*) {
    TSolenParam* P = CurrentParam();
    int I = cbParamType->ItemIndex();
    if (!P || I < 0)
        return;
    P->SetParamType(TSolenParamType(I + 1));
    // An output or result parameter keeps its value but offers no way to change it.
    edParamValue->SetEnabled(I < 2);
    cbNull->SetEnabled(I < 2);
}

void TSolenProcParamsProperty::Edit() {
    auto* Proc = dynamic_cast<TSolenCustomStoredProc*>(GetComponent(0));
    auto* Params = dynamic_cast<TSolenParams*>(GetObjectValue());
    if (!Proc || !Params)
        return;
    // Declared before the dialog, so it is destroyed after it; the dialog keeps a plain pointer to
    // this copy.
    TOwned<TSolenParams> Copy(Create<TSolenParams>(nullptr));
    // Discovers the parameters from the catalog when there are none yet.
    Proc->CopyParams(Copy.get());
    TOwned<TSolenProcParamsDlg> Dialog(Create<TSolenProcParamsDlg>(Application()));
    Dialog->SetCaption(SlxParamsNamePath(Copy.get()) + " Parameters");
    Dialog->ProcName = Proc->StoredProcName();
    Dialog->SetParams(Copy.get());
    if (Dialog->ShowModal() != mrOk)
        return;
    Params->Assign(Copy.get());
    Modified();
}

namespace SlxPrcEd {

void Register() {
    SlxRegisterCoreDesignInfo();
    // Descendants of TSolenCustomStoredProc get this dialog for their Params.
    designer::RegisterPropertyEditor("TSolenParams", "TSolenCustomStoredProc", "Params",
                                     "TSolenProcParamsProperty",
                                     designer::PropertyEditorFactory<TSolenProcParamsProperty>());
}

}  // namespace SlxPrcEd

}  // namespace slx
