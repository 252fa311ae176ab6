// Headless forms and controls with the captions, positions and settings of
// their form resources, the screen's form list, and ShowModal answered by a
// script queued for the form's name (a test playing the user).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace vcl {

class TWinControl;
class TCustomForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TColor = int32_t;
constexpr TColor clBlack = 0x000000, clNavy = 0x800000, clWhite = 0xFFFFFF, clBtnFace = -16777201,
                 clWindowText = -16777208;
enum TCursor : int { crDefault = 0, crHandPoint = -21 };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = EnumSet<TFontStyle>;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    void BeforeDestruction() override;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* Value);
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int V) { FLeft = V; }
    void SetTop(int V) { FTop = V; }
    void SetWidth(int V) { FWidth = V; }
    void SetHeight(int V) { FHeight = V; }
    void SetBounds(int L, int T, int W, int H);
    bool Visible() const { return FVisible; }
    void SetVisible(bool V) { FVisible = V; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V) { FEnabled = V; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign V) { FAlign = V; }
    TColor Color() const { return FColor; }
    void SetColor(TColor V) { FColor = V; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor V) { FCursor = V; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    // The form the control sits on, or none.
    TCustomForm* Form() const;

private:
    friend class TWinControl;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FCaption;
    TAlign FAlign = alNone;
    TColor FColor = clBtnFace;
    TCursor FCursor = crDefault;
    TFont FFont;
};

// A control that holds others and can take the focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(size_t(Index)); }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int V) { FTabOrder = V; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool V) { FTabStop = V; }
    bool CanFocus() const;
    bool Focused() const;
    // Moves the form's focus here: OnExit of the control that had it, then
    // this control's OnEnter.
    void SetFocus();
    const TNotifyEvent& OnEnter() const { return FOnEnter; }
    void SetOnEnter(TNotifyEvent V) { FOnEnter = std::move(V); }
    const TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(TNotifyEvent V) { FOnExit = std::move(V); }

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    int FTabOrder = 0;
    bool FTabStop = false;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnExit;
};

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // Runs OnCreate, as the end of the form's loading does.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int V) { FClientWidth = V; }
    void SetClientHeight(int V) { FClientHeight = V; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle V) { FBorderStyle = V; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle V) { FFormStyle = V; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition V) { FPosition = V; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control) { FActiveControl = Control; }
    // The control after (or before) Current in tab order, over the whole
    // form; none when there is no other.
    TWinControl* FindNextControl(TWinControl* Current, bool GoForward) const;
    void SelectNext(TWinControl* Current, bool GoForward);

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult V) { FModalResult = V; }
    bool Modal() const { return FModal; }
    // Shows the form, runs the script queued for its name, closes the form
    // (OnClose) and returns the modal result the script left (mrCancel when
    // it left none, as the window's close box does). EInvalidOperation when
    // no script was queued.
    TModalResult ShowModal();

    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent V) { FOnCreate = std::move(V); }
    const TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent V) { FOnShow = std::move(V); }
    const TCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent V) { FOnClose = std::move(V); }
    // Runs when the form is freed, before its controls go.
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent V) { FOnDestroy = std::move(V); }

private:
    friend class TWinControl;
    void MoveFocus(TWinControl* Control);
    int FClientWidth = 0, FClientHeight = 0;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    TWinControl* FActiveControl = nullptr;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    TNotifyEvent FOnCreate;
    TNotifyEvent FOnShow;
    TCloseEvent FOnClose;
    TNotifyEvent FOnDestroy;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// What a test does in place of the user while a form is shown modally.
using TModalScript = std::function<void(TCustomForm& Form)>;
// Queues Script for the next ShowModal of the form named FormName.
void QueueModalScript(const std::string& FormName, TModalScript Script);
// Scripts still waiting; forgets them all.
int PendingModalScripts();
void ClearModalScripts();

// A non-visual container of components; the screen lists it.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
};

// The forms and data modules that exist, in creation order.
class TScreen : public TObject {
public:
    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int Index) const { return FForms.at(size_t(Index)); }
    int DataModuleCount() const { return int(FDataModules.size()); }
    TDataModule* DataModules(int Index) const { return FDataModules.at(size_t(Index)); }
    TCustomForm* ActiveForm() const { return FActiveForm; }

private:
    friend class TCustomForm;
    friend class TDataModule;
    std::vector<TCustomForm*> FForms;
    std::vector<TDataModule*> FDataModules;
    TCustomForm* FActiveForm = nullptr;
};
TScreen* Screen();

}  // namespace vcl
