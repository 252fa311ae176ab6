// The shared parameter dialog: layout, selection, and the edits that go
// straight into the edited list.
#include "design/SlxParamsDlg.h"

#include <algorithm>

#include "platform/forms/FormBuild.h"
#include "platform/vcl/Forms.h"

namespace slx {

using namespace vcl;

// Builds the controls shared by the parameter dialogs and writes edits straight into EditedParams,
// which the caller owns. The list box mirrors that list line by line, and CurrentParam turns the
// selected line back into a parameter. Selecting a line runs lbParamNamesClick, which fills the
// edits and then calls the virtual ShowKind and CheckControlsEnabled, where a derived dialog adds
// its own controls. Adding and deleting go through ReshowAndSelect, which rebuilds the lines so
// that both stay in step. EditedParams must be set before the list is shown.
const char* const SlxParamDataTypeNames[13] = {
    "stUnknown", "stString",   "stInteger", "stInt64",  "stFloat", "stCurrency", "stDate",
    "stTime",    "stDateTime", "stBoolean", "stBinary", "stMemo",  "stBlob"};

TSolenParamsDlgBase::TSolenParamsDlgBase(TComponent* AOwner, bool WithKinds) : TForm(AOwner) {
    // With the kind row, everything from the data type down moves 24 pixels and one tab position:
    // cbDataType goes from top 80 to 104 and from tab order 2 to 3, which leaves 80 and 2 for the
    // kind list.
    const int Shift = WithKinds ? 24 : 0;  // the kind row
    const int Tab = WithKinds ? 1 : 0;
    gbParams = MakeControl<TGroupBox>(this, "gbParams", this, 8, 4, 297, 228 + Shift);
    gbParams->SetCaption("Declare Parameters");
    gbParams->SetTabOrder(0);
    lbParamNames = MakeControl<TListBox>(this, "lbParamNames", gbParams, 8, 36, 121, 182 + Shift);
    lbParamNames->SetTabOrder(0);
    lblParamNames =
        MakeLabel(this, "lblParamNames", gbParams, 8, 18, "&Parameter name:", lbParamNames);
    edParamName = MakeControl<TEdit>(this, "edParamName", gbParams, 140, 36, 145, 21);
    edParamName->SetTabOrder(1);
    lblParamName = MakeLabel(this, "lblParamName", gbParams, 140, 20, "&Name:", edParamName);
    cbDataType = MakeControl<TComboBox>(this, "cbDataType", gbParams, 140, 80 + Shift, 145, 21);
    cbDataType->SetStyle(csDropDownList);
    cbDataType->SetTabOrder(2 + Tab);
    lblDataType =
        MakeLabel(this, "lblDataType", gbParams, 140, 64 + Shift, "&Data type:", cbDataType);
    edParamValue = MakeControl<TEdit>(this, "edParamValue", gbParams, 140, 124 + Shift, 145, 21);
    edParamValue->SetTabOrder(3 + Tab);
    lblParamValue =
        MakeLabel(this, "lblParamValue", gbParams, 140, 108 + Shift, "&Value:", edParamValue);
    cbNull = MakeControl<TCheckBox>(this, "cbNull", gbParams, 140, 152 + Shift, 145, 17);
    cbNull->SetCaption("&Null Value");
    cbNull->SetTabOrder(4 + Tab);
    btnNew = MakeButton(this, "btnNew", gbParams, 140, 188 + Shift, "New", 5 + Tab);
    btnNew->SetWidth(70);
    btnDelete = MakeButton(this, "btnDelete", gbParams, 215, 188 + Shift, "Delete", 6 + Tab);
    btnDelete->SetWidth(70);
    btnDelete->SetEnabled(false);
    btnOK = MakeButton(this, "btnOK", this, 316, 10, "OK", 1);
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeButton(this, "btnCancel", this, 316, 40, "Cancel", 2);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeButton(this, "btnHelp", this, 316, 70, "&Help", 3);

    SetOnCreate([this](TObject* S) { FormCreate(S); });
    lbParamNames->SetOnClick([this](TObject* S) { lbParamNamesClick(S); });
    edParamName->SetOnChange([this](TObject* S) { edParamNameChange(S); });
    cbDataType->SetOnChange([this](TObject* S) { cbDataTypeChange(S); });
    edParamValue->SetOnEnter([this](TObject* S) { edParamValueEnter(S); });
    edParamValue->SetOnExit([this](TObject* S) { edParamValueExit(S); });
    cbNull->SetOnClick([this](TObject* S) { cbNullClick(S); });
    btnNew->SetOnClick([this](TObject* S) { btnNewClick(S); });
    btnDelete->SetOnClick([this](TObject* S) { btnDeleteClick(S); });
    btnHelp->SetOnClick([this](TObject* S) { btnHelpClick(S); });
}

void TSolenParamsDlgBase::FormCreate(TObject*) {
    cbDataType->Items()->Clear();
    for (const char* Name : SlxParamDataTypeNames)
        cbDataType->Items()->Add(Name);
}

void TSolenParamsDlgBase::ShowParamList() {
    lbParamNames->Items()->Clear();
    for (int I = 0; I < EditedParams->Count(); ++I)
        lbParamNames->Items()->Add(EditedParams->GetParam(I)->Alias());
}

TSolenParam* TSolenParamsDlgBase::CurrentParam() const {
    int I = lbParamNames->ItemIndex();
    // Guards against no list, no selection (-1) and a line beyond the end of the list, so handlers
    // need only test for null.
    return EditedParams && I >= 0 && I < EditedParams->Count() ? EditedParams->GetParam(I)
                                                               : nullptr;
}

void TSolenParamsDlgBase::CheckControlsEnabled(TSolenParam* Param) {
    const bool Has = Param != nullptr;
    for (TControl* C :
         std::initializer_list<TControl*>{btnDelete, edParamName, cbDataType, edParamValue, cbNull})
        C->SetEnabled(Has);
}

void TSolenParamsDlgBase::SetNull(bool Value) {
    // Setting the check mark can fire OnClick. With the handler in place, merely showing a
    // parameter would run cbNullClick and clear or rewrite its value, so the handler is taken off
    // and put back afterwards.
    TNotifyEvent Handler = cbNull->OnClick();
    cbNull->SetOnClick(nullptr);
    cbNull->SetChecked(Value);
    cbNull->SetOnClick(std::move(Handler));
}

void TSolenParamsDlgBase::lbParamNamesClick(TObject*) {
    TSolenParam* P = CurrentParam();
    if (!P) {
        edParamName->SetText("");
        edParamValue->SetText("");
        cbDataType->SetItemIndex(-1);
        SetNull(false);
    } else {
        edParamName->SetText(P->Alias());
        cbDataType->SetItemIndex(int(P->DataType()));
        // A parameter of unknown type shows a blank value instead of being asked for its text.
        edParamValue->SetText(P->DataType() != stUnknown ? P->GetAsString() : std::string());
        SetNull(P->IsNull());
    }
    ShowKind(P);
    // Comes last because a derived dialog enables controls by the parameter's kind as well as by
    // its presence.
    CheckControlsEnabled(P);
}

void TSolenParamsDlgBase::edParamNameChange(TObject*) {
    TSolenParam* P = CurrentParam();
    if (!P)
        return;
    // Only the alias changes; Name stays as created, so btnNewClick has to test both. The list
    // line is rewritten too, as it shows the alias.
    P->SetAlias(edParamName->Text());
    lbParamNames->Items()->Put(lbParamNames->ItemIndex(), edParamName->Text());
}

void TSolenParamsDlgBase::cbDataTypeChange(TObject*) {
    TSolenParam* P = CurrentParam();
    if (!P || cbDataType->ItemIndex() < 0)
        return;
    // Changing the type discards the old value: the edit is blanked and the parameter is given an
    // empty text under the new type.
    P->SetDataType(TSolenFieldTypes(cbDataType->ItemIndex()));
    edParamValue->SetText("");
    // An empty text converts to no number or date: the parameter then keeps
    // the reset value, bound and not null.
    try {
        P->SetText("");
    } catch (const Exception&) {
        P->InitValue();
    }
    SetNull(P->IsNull());
}

void TSolenParamsDlgBase::edParamValueEnter(TObject*) {
    EnterValue = edParamValue->Text();
}

void TSolenParamsDlgBase::edParamValueExit(TObject*) {
    TSolenParam* P = CurrentParam();
    // Leaving the edit unchanged must not write: tabbing through the blank edit of a null
    // parameter would otherwise bind an empty text and end the null state.
    if (!P || edParamValue->Text() == EnterValue)
        return;
    P->SetText(edParamValue->Text());
    SetNull(P->IsNull());
}

void TSolenParamsDlgBase::cbNullClick(TObject*) {
    TSolenParam* P = CurrentParam();
    if (!P)
        return;
    // Checking the box makes the parameter null; unchecking it binds the edit's text again.
    if (cbNull->Checked())
        P->Clear();
    else
        P->SetText(edParamValue->Text());
    edParamValue->SetText("");
}

void TSolenParamsDlgBase::btnNewClick(TObject*) {
    // At 255 parameters the button does nothing.
    if (EditedParams->Count() >= SlxMaxDialogParams)
        return;
    // The first number no parameter has yet: after a delete the count plus
    // one may already be taken, and a second parameter of that name would be
    // edited through the first.
    std::string Name;
    // With p1 and p3 in the list, N = 1 is taken and N = 2 is free, so the new one is p2. If p1
    // was given the alias "id", its Name still blocks p1. The search ends because a finite list
    // blocks at most two numbers per parameter.
    for (int N = 1;; ++N) {
        Name = Format("p%d", {N});
        bool Taken = false;
        for (int I = 0; I < EditedParams->Count() && !Taken; ++I)
            Taken = SameText(EditedParams->Items(I)->Name(), Name) ||
                    SameText(EditedParams->Items(I)->Alias(), Name);
        if (!Taken)
            break;
    }
    TSolenParam* P = EditedParams->CreateParam(Name);
    P->SetAlias(Name);
    // The count is read before the list is rebuilt: with three old lines it is 3, the index of the
    // fourth line, where an appended parameter appears.
    ReshowAndSelect(lbParamNames->Items()->Count());
}

void TSolenParamsDlgBase::btnDeleteClick(TObject*) {
    TSolenParam* P = CurrentParam();
    if (!P)
        return;
    P->Free();  // leaves its list
    ReshowAndSelect(0);
}

void TSolenParamsDlgBase::btnHelpClick(TObject*) {
    Application()->HelpJump("Params_Property");
}

void TSolenParamsDlgBase::ReshowAndSelect(int Index) {
    ShowParamList();
    // An index past the end selects the last line, and an empty list gives min(0, -1) = -1, no
    // selection. Deleting the last remaining parameter therefore ends with blank, disabled edits.
    lbParamNames->SetItemIndex(Index < 0 ? -1
                                         : std::min(Index, lbParamNames->Items()->Count() - 1));
    // Called directly so that the edits follow a selection made by code, not by a click.
    lbParamNamesClick(lbParamNames);
}

}  // namespace slx
