// Component run-time: objects, persistent objects, and components with
// ownership and notification (lists in Lists.cpp, streams in Streams.cpp).
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace vcl {

// ---------------------------------------------------------------- TObject

void TObject::Free() {
    if (FFreeStarted)
        return;  // freed again from inside its own destruction
    FFreeStarted = true;
    // BeforeDestruction runs while the derived object is still whole, so virtual calls reach its
    // overrides, which they no longer do from a base destructor. The object is deleted even when
    // this step throws, so the caller must not use the pointer afterwards.
    try {
        BeforeDestruction();
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
}

std::string TObject::ClassName() const {
    const char* Raw = typeid(*this).name();
    int Status = 0;
    char* Dem = abi::__cxa_demangle(Raw, nullptr, nullptr, &Status);
    std::string Name = (Status == 0 && Dem) ? Dem : Raw;
    // The demangled text is allocated with malloc, so it goes back through free, which accepts
    // null.
    std::free(Dem);
    size_t Tpl = Name.find('<');
    // Searching for "::" before the template bracket strips the class's own namespace and not that
    // of an argument: "vcl::TBox<vcl::TItem>" becomes "TBox<vcl::TItem>".
    std::string Head = Tpl == std::string::npos ? Name : Name.substr(0, Tpl);
    size_t Colon = Head.rfind("::");
    if (Colon != std::string::npos)
        Name.erase(0, Colon + 2);
    return Name;
}

// ---------------------------------------------------------------- TPersistent

void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        // The source gets a chance to copy itself into this object. If it does not override
        // AssignTo, the base version throws and names both classes.
        Source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                        (Dest ? Dest->ClassName() : "nil"));
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
    // Derived parts do not exist yet, so the owner's Notification sees a bare, unnamed TComponent
    // here.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Deleted without Free(): still release what the base holds.
    if (!FBaseDestroyed) {
        // Derived overrides are already gone, hence the qualified call. An exception leaving a
        // destructor would end the program, so errors stop here.
        try {
            TComponent::BeforeDestruction();
        } catch (...) {
        }
    }
}

void TComponent::BeforeDestruction() {
    if (FBaseDestroyed)
        return;
    // Set first, so the destructor that follows Free, or a re-entrant call, does not repeat the
    // teardown.
    FBaseDestroyed = true;
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        // Both halves of the link go before the other component is told. The list shrinks on each
        // pass, and the handler cannot find a link back to this object.
        FFreeNotifies.pop_back();
        auto& Theirs = Other->FFreeNotifies;
        Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
        Other->Notification(this, opRemove);
    }
    // An error from an owned component is held until the owner has dropped its pointer, which
    // would otherwise outlive this object.
    std::exception_ptr First;
    try {
        DestroyComponents();
    } catch (...) {
        First = std::current_exception();
    }
    // When the owner is itself freeing its components, it has already cleared FOwner and this step
    // is skipped.
    if (FOwner)
        FOwner->RemoveComponent(this);
    if (First)
        std::rethrow_exception(First);
}

namespace {

// ASCII letters, digits and underscore, not starting with a digit: "Edit1" passes, "1Edit" and ""
// do not. SetName lets the empty name through before calling this.
bool IsIdent(const std::string& S) {
    if (S.empty())
        return false;
    auto Alpha = [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
    };
    if (!Alpha(S[0]))
        return false;
    for (char C : S)
        if (!Alpha(C) && !(C >= '0' && C <= '9'))
            return false;
    return true;
}

}  // namespace

void TComponent::SetName(const std::string& Value) {
    if (Value == FName)
        return;
    if (!Value.empty() && !IsIdent(Value))
        throw EComponentError("'" + Value + "' is not a valid component name");
    if (!Value.empty() && FOwner) {
        TComponent* Other = FOwner->FindComponent(Value);
        // The lookup ignores case and may find this component itself, so renaming "ok" to "Ok" is
        // allowed.
        if (Other && Other != this)
            throw EComponentError("A component named " + Value + " already exists");
    }
    FName = Value;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= int(FComponents.size()))
        TList::Error(Index);
    return FComponents[size_t(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    // Several components may be unnamed, so an empty name matches none. The search covers direct
    // children and does not descend.
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName))
            return C;
    return nullptr;
}

// Insert and Remove change the list and the owner pointer together, without checks or
// notification; InsertComponent and RemoveComponent add those.
void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent),
                      FComponents.end());
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this)
        return;
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    if (!AComponent->FName.empty()) {
        TComponent* Other = FindComponent(AComponent->FName);
        if (Other)
            throw EComponentError("A component named " + AComponent->FName + " already exists");
    }
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    // Sent once the component is listed, so it also receives the notice of its own insertion.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Sent while the component is still listed and owned, so handlers can still look it up and it
    // hears of its own removal.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    std::exception_ptr First;
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        // Detached before Free, so the child's BeforeDestruction does not call back into this
        // list. Going from the end frees the newest first.
        Remove(Instance);
        try {
            Instance->Free();
        } catch (...) {
            // The remaining components are still freed after a failure. If the third and then the
            // first of three throw, the third's error is passed on.
            if (!First)
                First = std::current_exception();
        }
    }
    if (First)
        std::rethrow_exception(First);
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying))
        return;
    // Marks the whole owned tree before anything in it is freed, so handlers can tell that a
    // component is going away. The check above stops a second descent.
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents)
        C->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this)
        return;
    // Links are stored on both sides, so whichever component goes first notifies the other. Since
    // the two entries are added together, checking one side prevents duplicates.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FFreeNotifies.push_back(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent)
        return;
    // Clears both halves; RemoveNotification alone would leave the other side pointing here.
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::SetLoading(bool Value) {
    if (Value) {
        FComponentState.Include(csLoading).Include(csReading);
    } else {
        FComponentState.Exclude(csLoading).Exclude(csReading);
    }
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    // The recursive call passes true, so the change reaches all levels below, not just direct
    // children.
    if (SetChildren)
        for (TComponent* C : FComponents)
            C->SetDesigning(Value, true);
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Unlinks first, so this component does not keep a pointer to one that is going away.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Handlers may change the list: walk it from the end and re-check the bound.
    int I = int(FComponents.size()) - 1;
    while (I >= 0) {
        FComponents[size_t(I)]->Notification(AComponent, Operation);
        --I;
        // With five entries, after handling index 4 the next is 3; if the handler left two
        // entries, the walk resumes at 1.
        if (I >= int(FComponents.size()))
            I = int(FComponents.size()) - 1;
    }
}

void LoadFromForm(std::initializer_list<TComponent*> Components,
                  const std::function<void()>& SetProperties) {
    // Works in passes over the whole group: all are marked before properties are set, and
    // csReading is cleared on all before the first Loaded, which can therefore rely on its
    // siblings' properties.
    for (TComponent* C : Components)
        C->SetLoading(true);
    try {
        if (SetProperties)
            SetProperties();
        for (TComponent* C : Components)
            C->FComponentState.Exclude(csReading);
        for (TComponent* C : Components) {
            C->Loaded();
            // Cleared again here, so an override of Loaded that skips the inherited call does not
            // leave the component loading.
            C->FComponentState.Exclude(csLoading);
        }
    } catch (...) {
        // A failure clears both flags on the whole group, including those not reached, before the
        // error goes on.
        for (TComponent* C : Components)
            C->SetLoading(false);
        throw;
    }
}

}  // namespace vcl
