// What the dataset and the stored-procedure parameter dialogs share: the
// controls that declare parameters and the handlers that edit them in place.
#pragma once

#include <string>

#include "dataset/SolenParams.h"
#include "platform/forms/StdCtrls.h"

namespace slx {

// Names of TSolenFieldTypes in ordinal order, as the data type list shows them.
extern const char* const SlxParamDataTypeNames[13];
// The most parameters a dialog declares.
constexpr int SlxMaxDialogParams = 255;

class TSolenParamsDlgBase : public vcl::TForm {
public:
    std::string ClassName() const override { return "TSolenParamsDlgBase"; }

    // The list being edited (not owned).
    TSolenParams* EditedParams = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ShowParamList();
    virtual void CheckControlsEnabled(TSolenParam* Param);
    // Sets cbNull's check mark without running cbNullClick.
    void SetNull(bool Value);
    // The parameter that the selected line shows, or none.
    TSolenParam* CurrentParam() const;

    void lbParamNamesClick(vcl::TObject* Sender);
    void edParamNameChange(vcl::TObject* Sender);
    void cbDataTypeChange(vcl::TObject* Sender);
    void edParamValueEnter(vcl::TObject* Sender);
    void edParamValueExit(vcl::TObject* Sender);
    void cbNullClick(vcl::TObject* Sender);
    void btnNewClick(vcl::TObject* Sender);
    void btnDeleteClick(vcl::TObject* Sender);
    void btnHelpClick(vcl::TObject* Sender);

    vcl::TGroupBox* gbParams;
    vcl::TLabel* lblParamNames;
    vcl::TListBox* lbParamNames;
    vcl::TLabel* lblParamName;
    vcl::TEdit* edParamName;
    vcl::TLabel* lblDataType;
    vcl::TComboBox* cbDataType;
    vcl::TLabel* lblParamValue;
    vcl::TEdit* edParamValue;
    vcl::TCheckBox* cbNull;
    vcl::TButton* btnNew;
    vcl::TButton* btnDelete;
    vcl::TButton* btnOK;
    vcl::TButton* btnCancel;
    vcl::TButton* btnHelp;

protected:
    // WithKinds leaves a row free for the kind list between name and type.
    TSolenParamsDlgBase(vcl::TComponent* AOwner, bool WithKinds);
    // What the selected parameter shows beyond name, type, value and null.
    virtual void ShowKind(TSolenParam* Param) { (void)Param; }
    // Shows the list again, selects line Index (none when out of range) and
    // shows what it selects.
    void ReshowAndSelect(int Index);
    // The value edit's text when it got the focus.
    std::string EnterValue;
};

}  // namespace slx
