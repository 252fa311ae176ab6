// The stored-procedure parameter dialog, the property editor of a stored
// procedure's Params that opens it on a copy, and their registration.
#pragma once

#include "design/SlxParamsDlg.h"
#include "platform/designer/Designer.h"

namespace slx {

class TSolenProcParamsDlg : public TSolenParamsDlgBase {
public:
    explicit TSolenProcParamsDlg(vcl::TComponent* AOwner);
    std::string ClassName() const override { return "TSolenProcParamsDlg"; }

    // Edits Params (the editor's copy) in place.
    void SetParams(TSolenParams* Params);
    void CheckControlsEnabled(TSolenParam* Param) override;
    void cbParamTypeChange(vcl::TObject* Sender);

    // The procedure's StoredProcName when the dialog opened: with one,
    // parameters can be neither added nor deleted.
    std::string ProcName;
    vcl::TLabel* lblParamType;
    vcl::TComboBox* cbParamType;

protected:
    void ShowKind(TSolenParam* Param) override;
};

class TSolenProcParamsProperty : public designer::TClassProperty {
public:
    using TClassProperty::TClassProperty;
    void Edit() override;
    designer::TPropertyAttributes GetAttributes() override { return {designer::paDialog}; }
};

namespace SlxPrcEd {
// Binds TSolenProcParamsProperty to "Params" of TSolenCustomStoredProc and
// descendants.
void Register();
}  // namespace SlxPrcEd

}  // namespace slx
