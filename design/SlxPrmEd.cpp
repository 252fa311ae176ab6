// The dataset parameter dialog and its property editor.
#include "design/SlxPrmEd.h"

#include "dataset/SlxBasDS.h"
#include "design/SlxDesignInfo.h"
#include "platform/forms/FormBuild.h"
#include "platform/vcl/Forms.h"

namespace slx {

using namespace vcl;

// Edits a dataset's parameter list in place and keeps a snapshot for undoing. Creating the form
// must run OnCreate, which makes SavedParams, before SetParams copies the list into it. Edits then
// reach the dataset's own list at once, and FormClose copies the snapshot back unless the dialog
// ended with OK. Edit reports a modification only on OK.
TSolenParamsDlg::TSolenParamsDlg(TComponent* AOwner) : TSolenParamsDlgBase(AOwner, false) {
    SetDialogFrame(this, "SolenParamsDlg", "Parameters", 400, 240);
    btnReset = MakeButton(this, "btnReset", gbParams, 215, 156, "Reset", 7);
    btnReset->SetWidth(70);
    btnReset->SetOnClick([this](TObject* S) { btnResetClick(S); });
    // The base constructor's handler fills the data type list; it is wrapped here, since replacing
    // it would leave that list empty.
    TNotifyEvent Fill = OnCreate();
    SetOnCreate([this, Fill](TObject* S) {
        SavedParams = Create<TSolenParams>(nullptr);
        Fill(S);
    });
    SetOnDestroy([this](TObject* S) { FormDestroy(S); });
    SetOnClose([this](TObject* S, TCloseAction& A) { FormClose(S, A); });
}

TSolenParamsDlg::~TSolenParamsDlg() {
    // FormDestroy may already have freed the snapshot; FreeAndNil leaves null behind, so freeing
    // again does nothing.
    FreeAndNil(SavedParams);
}

void TSolenParamsDlg::SetParams(TSolenParams* Params) {
    EditedParams = Params;
    // Taken before anything is shown, so no handler can have changed the list yet.
    SavedParams->Assign(Params);
    ReshowAndSelect(0);
}

void TSolenParamsDlg::FormDestroy(TObject*) {
    FreeAndNil(SavedParams);
}

void TSolenParamsDlg::FormClose(TObject*, TCloseAction&) {
    // Anything but OK undoes every edit, addition, deletion and reset.
    if (ModalResult() != mrOk && EditedParams)
        EditedParams->Assign(SavedParams);
}

void TSolenParamsDlg::btnResetClick(TObject*) {
    // Reset works through the list's owner; a list that no dataset owns is left as it is.
    auto* Dataset = dynamic_cast<TSolenDataset*>(EditedParams->GetOwner());
    if (!Dataset)
        return;
    Dataset->ResetParamsList();
    ReshowAndSelect(0);
}

std::string SlxParamsNamePath(const TSolenParams* Params) {
    TComponent* Owner = Params->GetOwner();
    // For an owner named Query1 this gives "Query1.TSolenParams"; without an owner, or with an
    // unnamed one, just the class name.
    return Owner && !Owner->Name().empty() ? Owner->Name() + "." + Params->ClassName()
                                           : Params->ClassName();
}

void TSolenParamsProperty::Edit() {
    auto* Params = dynamic_cast<TSolenParams*>(GetObjectValue());
    if (!Params)
        return;
    TOwned<TSolenParamsDlg> Dialog(Create<TSolenParamsDlg>(Application()));
    Dialog->SetCaption(SlxParamsNamePath(Params) + " Parameters");
    Dialog->SetParams(Params);
    // After Cancel, FormClose has already restored the list, so there is no change to report.
    if (Dialog->ShowModal() == mrOk)
        Modified();
}

namespace SlxPrmEd {

void Register() {
    SlxRegisterCoreDesignInfo();
    designer::RegisterPropertyEditor("TSolenParams", "TSolenCustomDataset", "Params",
                                     "TSolenParamsProperty",
                                     designer::PropertyEditorFactory<TSolenParamsProperty>());
}

}  // namespace SlxPrmEd

}  // namespace slx
