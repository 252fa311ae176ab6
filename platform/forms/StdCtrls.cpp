// Standard controls and their events.
#include "platform/forms/StdCtrls.h"

#include <algorithm>

namespace vcl {

// Gives the standard controls their state changes and events. An edit or a check box compares
// first and fires only on a real change, while the list controls split the job: SetItemIndex
// stores silently, Select stores and then fires. Both Click methods walk from the control up to
// the form, leaving the form out, and stop if the control or a container is hidden or disabled.
TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
}

void TEdit::SetText(const std::string& Value) {
    if (Value == FText)
        return;
    FText = Value;
    if (FOnChange)
        FOnChange(this);
}

// Zeroes the bytes while the buffer is still held, then drops them. OnChange doesn't fire, unlike
// SetText with an empty string.
void TEdit::Wipe() {
    std::fill(FText.begin(), FText.end(), '\0');
    FText.clear();
    FText.shrink_to_fit();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
}

void TCheckBox::SetChecked(bool Value) {
    if (Value == FChecked)
        return;
    FChecked = Value;
    if (FOnClick)
        FOnClick(this);
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(Create<TStringList>()) {
    SetTabStop(true);
}

TComboBox::~TComboBox() = default;

void TComboBox::SetItemIndex(int Value) {
    // With three items 0 to 2 are kept; 3 or -5 becomes -1.
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
}

std::string TComboBox::Text() const {
    return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TComboBox::Select(int Index) {
    SetItemIndex(Index);
    if (FOnChange)
        FOnChange(this);
}

void TLabel::Click() {
    for (const TControl* C = this; C && !dynamic_cast<const TCustomForm*>(C); C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return;
    if (FOnClick)
        FOnClick(this);
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(Create<TStringList>()) {
    SetTabStop(true);
}

TListBox::~TListBox() = default;

void TListBox::SetItemIndex(int Value) {
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
}

void TListBox::Select(int Index) {
    SetItemIndex(Index);
    if (FOnClick)
        FOnClick(this);
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
}

void TButton::Click() {
    // The form itself may not be shown yet; the button and its containers count.
    for (const TControl* C = this; C && !dynamic_cast<const TCustomForm*>(C); C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return;
    if (FOnClick)
        FOnClick(this);
    // Read after OnClick, so the handler can still change the result that the form gets.
    if (FModalResult != mrNone)
        if (TCustomForm* F = Form())
            F->SetModalResult(FModalResult);
}

}  // namespace vcl
