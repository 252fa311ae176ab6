// The dataset parameter dialog, the property editor of a dataset's Params
// that opens it, and their registration.
#pragma once

#include "design/SlxParamsDlg.h"
#include "platform/designer/Designer.h"

namespace slx {

class TSolenParamsDlg : public TSolenParamsDlgBase {
public:
    explicit TSolenParamsDlg(vcl::TComponent* AOwner);
    ~TSolenParamsDlg() override;
    std::string ClassName() const override { return "TSolenParamsDlg"; }

    // Edits Params in place; a copy of it as handed over comes back unless
    // the dialog closes with OK.
    void SetParams(TSolenParams* Params);

    void FormDestroy(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void btnResetClick(vcl::TObject* Sender);

    TSolenParams* SavedParams = nullptr;  // owned
    vcl::TButton* btnReset;
};

class TSolenParamsProperty : public designer::TClassProperty {
public:
    using TClassProperty::TClassProperty;
    void Edit() override;
    designer::TPropertyAttributes GetAttributes() override { return {designer::paDialog}; }
};

// "Params" of TSolenParams in the name path of a list: its dataset's name,
// ".", and the list's class; the class alone without a dataset.
std::string SlxParamsNamePath(const TSolenParams* Params);

namespace SlxPrmEd {
// Binds TSolenParamsProperty to "Params" of TSolenCustomDataset and descendants.
void Register();
}  // namespace SlxPrmEd

}  // namespace slx
