// Building a form in code as its form resource would: a control with its
// name, parent and bounds, a label with its caption and focus control, a
// button with its caption.
#pragma once

#include "platform/forms/StdCtrls.h"

namespace vcl {

template <class T>
T* MakeControl(TComponent* Owner, const char* Name, TWinControl* Parent, int Left, int Top,
               int Width, int Height) {
    T* C = Create<T>(Owner);
    C->SetName(Name);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}

inline TLabel* MakeLabel(TComponent* Owner, const char* Name, TWinControl* Parent, int Left,
                         int Top, const char* Caption, TWinControl* Focus = nullptr) {
    TLabel* L = MakeControl<TLabel>(Owner, Name, Parent, Left, Top, 0, 0);
    L->SetCaption(Caption);
    L->SetFocusControl(Focus);
    return L;
}

inline TButton* MakeButton(TComponent* Owner, const char* Name, TWinControl* Parent, int Left,
                           int Top, const char* Caption, int TabOrder) {
    TButton* B = MakeControl<TButton>(Owner, Name, Parent, Left, Top, 75, 25);
    B->SetCaption(Caption);
    B->SetTabOrder(TabOrder);
    return B;
}

// A dialog form: caption, border, centred, client area, font.
inline void SetDialogFrame(TCustomForm* F, const char* Name, const char* Caption, int ClientWidth,
                           int ClientHeight) {
    F->SetName(Name);
    F->SetCaption(Caption);
    F->SetBorderStyle(bsDialog);
    F->SetPosition(poScreenCenter);
    F->SetBounds(0, 0, ClientWidth, ClientHeight);  // no window frame here
    F->SetClientWidth(ClientWidth);
    F->SetClientHeight(ClientHeight);
    F->Font() = TFont{"MS Sans Serif", -11, clWindowText, {}};
}

}  // namespace vcl
