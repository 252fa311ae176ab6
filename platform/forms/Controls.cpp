// Controls, forms, the screen's form list and the modal scripts.
#include "platform/forms/Controls.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>

#include "platform/vcl/ScopeExit.h"

namespace vcl {

namespace {

// Built on first use and keyed by form name. Each name has its own first-in, first-out queue, so
// scripts for one form run in the order they were queued.
std::map<std::string, std::deque<TModalScript>>& Scripts() {
    static std::map<std::string, std::deque<TModalScript>> S;
    return S;
}

// Focusable controls of Parent in tab order, depth first.
void CollectTabOrder(const TWinControl* Parent, std::vector<TWinControl*>& Out) {
    std::vector<TWinControl*> Kids;
    for (int i = 0; i < Parent->ControlCount(); ++i)
        if (auto* W = dynamic_cast<TWinControl*>(Parent->Controls(i)))
            Kids.push_back(W);
    // The stable sort keeps controls with equal tab orders in the order they were parented: A=1,
    // B=0, C=0 gives B, C, A.
    std::stable_sort(Kids.begin(), Kids.end(),
                     [](TWinControl* A, TWinControl* B) { return A->TabOrder() < B->TabOrder(); });
    for (TWinControl* W : Kids) {
        // A hidden or disabled container takes its whole subtree out, in line with CanFocus, which
        // checks all parents.
        if (!W->Visible() || !W->Enabled())
            continue;
        if (W->TabStop())
            Out.push_back(W);
        // Recurses even when W is no tab stop, so a plain panel still contributes its children,
        // placed before W's next sibling.
        CollectTabOrder(W, Out);
    }
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}
TControl::~TControl() = default;

void TControl::BeforeDestruction() {
    // Must come before SetParent(nullptr): Form() climbs the parent chain and would no longer find
    // the form, leaving it with a pointer to a freed control.
    if (TCustomForm* F = Form(); F && F->ActiveControl() == this)
        F->SetActiveControl(nullptr);
    SetParent(nullptr);
    TComponent::BeforeDestruction();
}

void TControl::SetParent(TWinControl* Value) {
    if (Value == FParent)
        return;
    if (FParent) {
        // The old parent must drop its entry first, so that a control is listed under one parent
        // at a time. Reparenting puts it last among its new siblings.
        auto& C = FParent->FControls;
        C.erase(std::remove(C.begin(), C.end(), this), C.end());
    }
    FParent = Value;
    if (FParent)
        FParent->FControls.push_back(this);
}

void TControl::SetBounds(int L, int T, int W, int H) {
    FLeft = L;
    FTop = T;
    FWidth = W;
    FHeight = H;
}

TCustomForm* TControl::Form() const {
    const TControl* C = this;
    while (C->FParent)
        C = C->FParent;
    // Null when the topmost parent is not a form. An unparented form returns itself.
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(C));
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Parenting is not ownership: children are cut loose, not freed, so their FParent does not
    // point at a dead object.
    for (TControl* C : FControls)
        C->FParent = nullptr;
}

bool TWinControl::CanFocus() const {
    // The walk includes the form itself, which starts hidden, so its controls cannot take the
    // focus until it is made visible.
    for (const TControl* C = this; C; C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused() const {
    TCustomForm* F = Form();
    return F && F->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (TCustomForm* F = Form())
        F->MoveFocus(this);
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    Screen()->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
    auto& F = Screen()->FForms;
    F.erase(std::remove(F.begin(), F.end(), this), F.end());
    if (Screen()->FActiveForm == this)
        Screen()->FActiveForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    TWinControl::AfterConstruction();
    if (FOnCreate)
        FOnCreate(this);
}

void TCustomForm::BeforeDestruction() {
    // The handler runs before the inherited step frees the owned components, so it can still use
    // them. The focus is then dropped without firing OnExit.
    if (FOnDestroy)
        FOnDestroy(this);
    FActiveControl = nullptr;
    TWinControl::BeforeDestruction();
}

TWinControl* TCustomForm::FindNextControl(TWinControl* Current, bool GoForward) const {
    std::vector<TWinControl*> Order;
    CollectTabOrder(this, Order);
    if (Order.empty())
        return nullptr;
    auto It = std::find(Order.begin(), Order.end(), Current);
    int N = int(Order.size());
    // A Current outside the list (null, hidden or no tab stop) starts just beyond an end, so
    // forward yields the first entry and backward the last.
    int I = It == Order.end() ? (GoForward ? -1 : N) : int(It - Order.begin());
    // Adding N keeps the index from going negative: with N = 3, backward from 0 gives -1 % 3 = -1,
    // then 2. Forward from 2 gives 0.
    int Next = ((GoForward ? I + 1 : I - 1) % N + N) % N;
    return Order[size_t(Next)] == Current ? nullptr : Order[size_t(Next)];
}

void TCustomForm::SelectNext(TWinControl* Current, bool GoForward) {
    if (TWinControl* Next = FindNextControl(Current, GoForward))
        MoveFocus(Next);
}

void TCustomForm::MoveFocus(TWinControl* Control) {
    TWinControl* Old = FActiveControl;
    if (Old == Control)
        return;
    // Set before the handlers run, so Focused() already reports the new state inside OnExit and
    // OnEnter.
    FActiveControl = Control;
    if (Old && Old->OnExit())
        Old->OnExit()(Old);
    if (Control && Control->OnEnter())
        Control->OnEnter()(Control);
}

TModalResult TCustomForm::ShowModal() {
    auto It = Scripts().find(Name());
    // A drained queue stays in the map, so finding the name is not enough.
    if (It == Scripts().end() || It->second.empty())
        throw EInvalidOperation("No script queued for the modal form \"" + Name() + "\"");
    // Taken off the queue before it runs, so a nested ShowModal under the same name gets the next
    // script, and a script that throws is not run again.
    TModalScript Script = std::move(It->second.front());
    It->second.pop_front();
    // Declared before the state changes, so an exception from OnShow or OnClose also hides the
    // form and gives the previous active form its place back.
    TScopeExit Shown([this, Before = Screen()->FActiveForm] {
        FModal = false;
        SetVisible(false);
        Screen()->FActiveForm = Before;
    });
    // Clears the result of an earlier showing, which would otherwise be returned again.
    FModalResult = mrNone;
    FModal = true;
    SetVisible(true);
    Screen()->FActiveForm = this;
    if (FOnShow)
        FOnShow(this);
    // An error that leaves the script is what the user saw reported before
    // closing the window: the form still closes, then the first error passes on.
    std::exception_ptr Failure;
    try {
        Script(*this);
    } catch (...) {
        Failure = std::current_exception();
    }
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    // Closing leaves the focused control first, as a click on a button does.
    TCloseAction Action = caHide;
    if (!Failure) {
        MoveFocus(nullptr);
        if (FOnClose)
            FOnClose(this, Action);
        // Read after OnClose, so a result set by that handler is the one returned.
        return FModalResult;
    }
    // A second error raised while closing is dropped here, so the caller gets the script's own
    // error.
    try {
        MoveFocus(nullptr);
        if (FOnClose)
            FOnClose(this, Action);
    } catch (...) {
    }
    std::rethrow_exception(Failure);
}

void QueueModalScript(const std::string& FormName, TModalScript Script) {
    Scripts()[FormName].push_back(std::move(Script));
}

int PendingModalScripts() {
    int N = 0;
    // Running scripts have left their queue and are not counted: two waiting for one form and one
    // for another give 3.
    for (auto& [Name, Q] : Scripts())
        N += int(Q.size());
    return N;
}

void ClearModalScripts() {
    Scripts().clear();
}

// ---------------------------------------------------------------- TDataModule

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    Screen()->FDataModules.push_back(this);
}

TDataModule::~TDataModule() {
    auto& D = Screen()->FDataModules;
    D.erase(std::remove(D.begin(), D.end(), this), D.end());
}

TScreen* Screen() {
    // Not deleted, so forms and data modules destroyed late in process exit can still take
    // themselves off its lists.
    static TScreen* S = new TScreen;  // lives for the whole process
    return S;
}

}  // namespace vcl
