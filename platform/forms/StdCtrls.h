// Standard controls. As in the framework, an edit's text or a check box's
// state set from code fires its event; ItemIndex set from code does not
// (only a user's choice, Select, does).
#pragma once

#include <memory>
#include <string>

#include "platform/forms/Controls.h"

namespace vcl {

class TGroupBox : public TWinControl {
public:
    using TWinControl::TWinControl;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    using TWinControl::TWinControl;
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel V) { FBevelOuter = V; }
    // bsNone or bsSingle.
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle V) { FBorderStyle = V; }

private:
    TPanelBevel FBevelOuter = bvRaised;
    TFormBorderStyle FBorderStyle = bsNone;
};

// A picture on a form; here it only keeps its bounds.
class TImage : public TControl {
public:
    using TControl::TControl;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TControl {
public:
    using TControl::TControl;
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape V) { FShape = V; }

private:
    TBevelShape FShape = bsBox;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* V) { FFocusControl = V; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent V) { FOnClick = std::move(V); }
    // A user's click; nothing while the label is hidden or disabled.
    void Click();

private:
    TWinControl* FFocusControl = nullptr;
    TNotifyEvent FOnClick;
};

// A list of lines; as in the framework, ItemIndex set from code fires no
// event, a user's choice (Select) fires OnClick.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;
    TStringList* Items() const { return FItems.get(); }
    int ItemIndex() const { return FItemIndex; }
    // An index out of range selects nothing (-1).
    void SetItemIndex(int Value);
    void Select(int Index);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent V) { FOnClick = std::move(V); }

private:
    TOwned<TStringList> FItems;
    int FItemIndex = -1;
    TNotifyEvent FOnClick;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    const std::string& Text() const { return FText; }
    // Fires OnChange when the text changes.
    void SetText(const std::string& Value);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char V) { FPasswordChar = V; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent V) { FOnChange = std::move(V); }
    // Overwrites the text's bytes before dropping it (for password edits).
    void Wipe();

private:
    std::string FText;
    char FPasswordChar = 0;
    TNotifyEvent FOnChange;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    // Fires OnClick when the state changes.
    void SetChecked(bool Value);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent V) { FOnClick = std::move(V); }

private:
    bool FChecked = false;
    TNotifyEvent FOnClick;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle V) { FStyle = V; }
    TStringList* Items() const { return FItems.get(); }
    int ItemIndex() const { return FItemIndex; }
    // No event; an index out of range selects nothing (-1).
    void SetItemIndex(int Value);
    // The selected item's text, or empty.
    std::string Text() const;
    // The user picks entry Index: ItemIndex changes and OnChange fires.
    void Select(int Index);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent V) { FOnChange = std::move(V); }

private:
    TComboBoxStyle FStyle = csDropDown;
    TOwned<TStringList> FItems;
    int FItemIndex = -1;
    TNotifyEvent FOnChange;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult V) { FModalResult = V; }
    bool Default() const { return FDefault; }
    void SetDefault(bool V) { FDefault = V; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool V) { FCancel = V; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent V) { FOnClick = std::move(V); }
    // A press: OnClick, then the button's modal result goes to its form.
    // Nothing happens while the button is hidden or disabled.
    void Click();

private:
    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
    TNotifyEvent FOnClick;
};

}  // namespace vcl
