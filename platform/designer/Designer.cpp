// The headless designer: palette, class and editor registries, the editor
// base classes and the object inspector.
#include "platform/designer/Designer.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"

namespace designer {

namespace {

// The IDE registers on its main thread; the lock only keeps a stray test
// thread from tearing the lists.
std::recursive_mutex& RegistryLock() {
    // Recursive because FindPropertyEditor and FindComponentEditor call ClassDistance while
    // holding it, and ClassDistance locks again on the same thread. A plain mutex would deadlock
    // there.
    static std::recursive_mutex Lock;
    return Lock;
}
using TGuard = std::lock_guard<std::recursive_mutex>;

std::vector<TRegisteredComponent>& Palette() {
    // Created on first use, so registrations made during static initialization find a constructed
    // list whatever the order of source files.
    static std::vector<TRegisteredComponent> Items;
    return Items;
}
std::vector<TClassInfo>& Classes() {
    static std::vector<TClassInfo> Items;
    return Items;
}
std::vector<TPropertyEditorRegistration>& PropertyEditors() {
    static std::vector<TPropertyEditorRegistration> Items;
    return Items;
}
std::vector<TComponentEditorRegistration>& ComponentEditors() {
    static std::vector<TComponentEditorRegistration> Items;
    return Items;
}

// Class names must match exactly, case included, unlike property names. The result points into the
// vector, so the caller keeps RegistryLock until it has finished with it.
const TClassInfo* FindClass(const std::string& Name) {
    for (const auto& C : Classes())
        if (C.ClassName == Name)
            return &C;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- palette

void RegisterComponents(const std::string& Page, const std::vector<TComponentClassRef>& Refs) {
    TGuard Guard(RegistryLock());
    auto& Items = Palette();
    for (const auto& Class : Refs) {
        auto It = std::find_if(Items.begin(), Items.end(),
                               [&](const auto& I) { return I.ClassName == Class.ClassName; });
        // A class registered again keeps its position in the list but moves to the new page and
        // takes the new factory, so a class name stands on the palette once.
        if (It != Items.end()) {
            It->Page = Page;
            It->Create = Class.Create;
        } else {
            Items.push_back({Page, Class.ClassName, Class.Create});
        }
    }
}

// Hands out a copy made under the lock, so the caller can walk it while registrations go on.
std::vector<TRegisteredComponent> RegisteredComponents() {
    TGuard Guard(RegistryLock());
    return Palette();
}

bool FindRegisteredComponent(const std::string& ClassName, TRegisteredComponent& Found) {
    TGuard Guard(RegistryLock());
    for (const auto& Item : Palette())
        if (Item.ClassName == ClassName) {
            Found = Item;
            return true;
        }
    return false;
}

void ClearRegisteredComponents() {
    TGuard Guard(RegistryLock());
    Palette().clear();
}

// ---------------------------------------------------------------- classes

void RegisterClassInfo(TClassInfo Info) {
    TGuard Guard(RegistryLock());
    for (auto& C : Classes())
        if (C.ClassName == Info.ClassName) {
            // Replacing the whole entry also replaces its parent name and property table; nothing
            // of the earlier registration is merged in.
            C = std::move(Info);
            return;
        }
    Classes().push_back(std::move(Info));
}

// Found is written only on success and is a copy, so it outlives later changes to the registry.
bool FindClassInfo(const std::string& ClassName, TClassInfo& Found) {
    TGuard Guard(RegistryLock());
    const TClassInfo* C = FindClass(ClassName);
    if (C)
        Found = *C;
    return C != nullptr;
}

// Counts the steps up the parent names from ClassName to Ancestor, or gives -1 when the walk ends
// without meeting it. With TC registered under TB and TB under TA, TC to TA is 2, TC to itself 0
// and TA to TC -1. An empty Ancestor is never reached, since the walk stops at an empty name.
int ClassDistance(const std::string& ClassName, const std::string& Ancestor) {
    TGuard Guard(RegistryLock());
    std::string Name = ClassName;
    // The limit of 64 ends the walk when registered parent names form a loop; the largest distance
    // returned is therefore 63.
    for (int Steps = 0; !Name.empty() && Steps < 64; ++Steps) {
        // Compared before the lookup, so a class matches itself or a named parent even when that
        // class has no entry of its own.
        if (Name == Ancestor)
            return Steps;
        const TClassInfo* C = FindClass(Name);
        if (!C)
            break;
        Name = C->ParentName;
    }
    return -1;
}

std::vector<TPropInfo> ClassProperties(const std::string& ClassName) {
    TGuard Guard(RegistryLock());
    // Holds pointers into the registry, which stay good because Guard is held until the function
    // returns.
    std::vector<const TClassInfo*> Chain;
    for (const TClassInfo* C = FindClass(ClassName); C && Chain.size() < 64;
         C = FindClass(C->ParentName))
        Chain.push_back(C);
    std::vector<TPropInfo> Props;
    // The chain was collected from the class up to its root, so walking it backwards puts
    // inherited properties first. A redeclared property takes over its ancestor's slot instead of
    // moving to the end.
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
        for (const TPropInfo& P : (*It)->Properties) {
            auto Same = std::find_if(Props.begin(), Props.end(), [&](const TPropInfo& Q) {
                return vcl::SameText(Q.Name, P.Name);
            });
            // A row that knows less than its ancestor's (a table that repeats
            // its base's names) keeps the ancestor's type and accessors.
            if (Same == Props.end())
                Props.push_back(P);
            else if (P.Kind != tkUnknown || P.GetStr || P.GetObject)
                *Same = P;
        }
    return Props;
}

bool FindClassProperty(const std::string& ClassName, const std::string& Name, TPropInfo& Found) {
    for (TPropInfo& P : ClassProperties(ClassName))
        if (vcl::SameText(P.Name, Name)) {
            // The merged list is a temporary built for this call, so moving the row out leaves the
            // registry untouched.
            Found = std::move(P);
            return true;
        }
    return false;
}

void ClearClassInfos() {
    TGuard Guard(RegistryLock());
    Classes().clear();
}

// ---------------------------------------------------------------- property editors

TPropertyEditor::TPropertyEditor(TDesigner* Designer, std::vector<vcl::TComponent*> Components,
                                 TPropInfo Prop)
    : FDesigner(Designer), FComponents(std::move(Components)), FProp(std::move(Prop)) {}

void TPropertyEditor::Modified() {
    if (FDesigner)
        FDesigner->Modified();
}

// With several components selected the first one's value stands for all; no components or no
// getter reads as an empty text.
std::string TPropertyEditor::GetStrValue() const {
    if (FComponents.empty() || !FProp.GetStr)
        return std::string();
    return FProp.GetStr(FComponents.front());
}

void TPropertyEditor::SetStrValue(const std::string& Value) {
    if (!FProp.SetStr)
        throw vcl::EInvalidOperation("Property " + FProp.Name + " is read-only");
    // Each selected component gets the value through the same setter, and the designer is told
    // once, after the last of them.
    for (vcl::TComponent* C : FComponents)
        FProp.SetStr(C, Value);
    Modified();
}

vcl::TPersistent* TPropertyEditor::GetObjectValue() const {
    if (FComponents.empty() || !FProp.GetObject)
        return nullptr;
    return FProp.GetObject(FComponents.front());
}

void RegisterPropertyEditor(const std::string& PropertyType, const std::string& ComponentClass,
                            const std::string& PropertyName, const std::string& EditorClass,
                            TPropertyEditorFactory Create) {
    TGuard Guard(RegistryLock());
    // Duplicates are kept on purpose of the lookup: FindPropertyEditor lets the later of two
    // equally good registrations win.
    PropertyEditors().push_back(
        {PropertyType, ComponentClass, PropertyName, EditorClass, std::move(Create)});
}

std::vector<TPropertyEditorRegistration> RegisteredPropertyEditors() {
    TGuard Guard(RegistryLock());
    return PropertyEditors();
}

// Drops registrations that do not fit the type, the component class or the property name, then
// keeps the highest rank among the rest. Found is meaningful only when the result is true.
bool FindPropertyEditor(const std::string& ComponentClass, const TPropInfo& Prop,
                        TPropertyEditorRegistration& Found) {
    TGuard Guard(RegistryLock());
    // Rank: (has a name, nearness of the class, nearness of the type, order).
    using TRank = std::tuple<int, int, int, int>;
    bool Any = false;
    TRank Best{};
    const auto& Regs = PropertyEditors();
    for (int I = 0; I < int(Regs.size()); ++I) {
        const auto& R = Regs[size_t(I)];
        // An identical type name fits for any kind of property. Only class-typed properties also
        // accept an editor registered for an ancestor of their type; for others a different name
        // gives -1 and is skipped.
        int TypeSteps = R.PropertyType == Prop.TypeName ? 0
                        : Prop.Kind == tkClass ? ClassDistance(Prop.TypeName, R.PropertyType)
                                               : -1;
        if (TypeSteps < 0)
            continue;
        int ClassSteps = 0;
        if (!R.ComponentClass.empty()) {
            ClassSteps = ClassDistance(ComponentClass, R.ComponentClass);
            if (ClassSteps < 0)
                continue;
        }
        if (!R.PropertyName.empty() && !vcl::SameText(R.PropertyName, Prop.Name))
            continue;
        // Tuples compare from left to right and distances are negated, so nearer is greater. An
        // unnamed registration for the parent class, {0, -1, 0, 5}, beats one for the grandparent,
        // {0, -2, 0, 9}, but loses to a grandparent one that names the property, {1, -2, 0, 3}.
        // The -1000 puts "any component class" below every real distance, which is at most 63. The
        // index settles ties in favour of the later one.
        TRank Rank{R.PropertyName.empty() ? 0 : 1, R.ComponentClass.empty() ? -1000 : -ClassSteps,
                   -TypeSteps, I};
        // Any has to be tested first: the zeroed Best would otherwise outrank a sole candidate
        // such as {0, -1000, 0, 0}.
        if (!Any || Rank > Best) {
            Any = true;
            Best = Rank;
            Found = R;
        }
    }
    return Any;
}

void ClearPropertyEditors() {
    TGuard Guard(RegistryLock());
    PropertyEditors().clear();
}

// ---------------------------------------------------------------- component editors

void RegisterComponentEditor(const std::string& ComponentClass, const std::string& EditorClass,
                             TComponentEditorFactory Create) {
    TGuard Guard(RegistryLock());
    ComponentEditors().push_back({ComponentClass, EditorClass, std::move(Create)});
}

std::vector<TComponentEditorRegistration> RegisteredComponentEditors() {
    TGuard Guard(RegistryLock());
    return ComponentEditors();
}

namespace {

bool FindComponentEditor(const std::string& ClassName, TComponentEditorRegistration& Found) {
    TGuard Guard(RegistryLock());
    int BestSteps = -1;
    for (const auto& R : ComponentEditors()) {
        int Steps = ClassDistance(ClassName, R.ComponentClass);
        // The <= lets a later registration replace an earlier one at the same distance: for
        // distances 2, 1, 1 the third is chosen. An unrelated class gives -1 and is passed over.
        if (Steps >= 0 && (BestSteps < 0 || Steps <= BestSteps)) {
            BestSteps = Steps;
            Found = R;
        }
    }
    return BestSteps >= 0;
}

}  // namespace

std::string ComponentEditorClass(vcl::TComponent* Component) {
    TComponentEditorRegistration R;
    // The fallback name has to agree with the class GetComponentEditor creates when nothing is
    // registered.
    return FindComponentEditor(Component->ClassName(), R) ? R.EditorClass : "TComponentEditor";
}

std::unique_ptr<TComponentEditor> GetComponentEditor(vcl::TComponent* Component,
                                                     TDesigner* Designer) {
    TComponentEditorRegistration R;
    // R is a copy and the registry lock is already released here, so the factory runs without this
    // call holding it.
    if (FindComponentEditor(Component->ClassName(), R))
        return R.Create(Component, Designer);
    return std::make_unique<TComponentEditor>(Component, Designer);
}

void ClearComponentEditors() {
    TGuard Guard(RegistryLock());
    ComponentEditors().clear();
}

// ---------------------------------------------------------------- object inspector

namespace {

struct TEditorChoice {
    std::string ClassName;
    TPropertyEditorFactory Create;
};

// A registered editor goes before the built-in choice by property kind. Both Editor and
// EditorClass come through here, which keeps the reported name and the created editor in step.
TEditorChoice ChooseEditor(const std::string& ComponentClass, const TPropInfo& Prop) {
    TPropertyEditorRegistration R;
    if (FindPropertyEditor(ComponentClass, Prop, R))
        return {R.EditorClass, R.Create};
    switch (Prop.Kind) {
        case tkString:
            return {"TStringProperty", PropertyEditorFactory<TStringProperty>()};
        case tkClass:
            return {"TClassProperty", PropertyEditorFactory<TClassProperty>()};
        default:
            return {"TPropertyEditor", PropertyEditorFactory<TPropertyEditor>()};
    }
}

}  // namespace

std::vector<std::string> TObjectInspector::PropertyNames() {
    std::vector<std::string> Names;
    if (FSelection.empty())
        return Names;
    // The first selected component decides which names appear and in what order.
    for (const TPropInfo& P : ClassProperties(FSelection.front()->ClassName())) {
        if (FSelection.size() > 1) {
            bool Shared = true;
            for (vcl::TComponent* C : FSelection) {
                TPropInfo Q;
                // Components share a property when the name is found in each class; types are not
                // compared. Once one class lacks it, the remaining lookups are skipped.
                Shared = Shared && FindClassProperty(C->ClassName(), P.Name, Q);
            }
            // Attributes creates an editor just to ask it, so the cheaper Shared test comes first.
            // An editor without paMultiSelect hides its property as soon as two components are
            // selected.
            if (!Shared || !Attributes(P.Name).Contains(paMultiSelect))
                continue;
        }
        Names.push_back(P.Name);
    }
    return Names;
}

// Builds a new editor on each call, so no editor state carries over from one inspector call to the
// next. The editor receives the whole selection, while the property's type and accessors come from
// the first component's class.
std::unique_ptr<TPropertyEditor> TObjectInspector::Editor(const std::string& Property) {
    TPropInfo Prop;
    if (FSelection.empty() || !FindClassProperty(FSelection.front()->ClassName(), Property, Prop))
        throw vcl::EInvalidOperation("No property " + Property + " is shown");
    return ChooseEditor(FSelection.front()->ClassName(), Prop).Create(&FDesigner, FSelection, Prop);
}

std::string TObjectInspector::EditorClass(const std::string& Property) {
    TPropInfo Prop;
    if (FSelection.empty() || !FindClassProperty(FSelection.front()->ClassName(), Property, Prop))
        throw vcl::EInvalidOperation("No property " + Property + " is shown");
    return ChooseEditor(FSelection.front()->ClassName(), Prop).ClassName;
}

TPropertyAttributes TObjectInspector::Attributes(const std::string& Property) {
    // The temporary editor lives until the end of the full expression, long enough for the answer
    // to be returned by value.
    return Editor(Property)->GetAttributes();
}

std::string TObjectInspector::Value(const std::string& Property) {
    return Editor(Property)->GetValue();
}

void TObjectInspector::SetValue(const std::string& Property, const std::string& Value) {
    Editor(Property)->SetValue(Value);
}

std::vector<std::string> TObjectInspector::DropDown(const std::string& Property) {
    std::vector<std::string> Values;
    auto E = Editor(Property);
    TPropertyAttributes A = E->GetAttributes();
    if (!A.Contains(paValueList))
        return Values;
    // Only the filling of the list is guarded. Errors from finding or creating the editor go to
    // the caller, while a std::exception from GetValues goes to the application's handler and the
    // values gathered so far are dropped.
    try {
        E->GetValues([&](const std::string& S) { Values.push_back(S); });
    } catch (const std::exception& Ex) {
        vcl::Application()->HandleException(nullptr, Ex);
        return {};
    }
    // Without paSortList the editor's own order is kept. The stable sort leaves texts that compare
    // equal in the order the editor gave them.
    if (A.Contains(paSortList))
        std::stable_sort(Values.begin(), Values.end(),
                         [](const std::string& L, const std::string& R) {
                             return vcl::AnsiCompareText(L, R) < 0;
                         });
    return Values;
}

bool TObjectInspector::PressDialog(const std::string& Property) {
    auto E = Editor(Property);
    // Asking for a dialog the property does not offer is the caller's mistake and throws; a
    // std::exception inside the dialog is shown by the application and answered with false.
    if (!E->GetAttributes().Contains(paDialog))
        throw vcl::EInvalidOperation("Property " + Property + " has no dialog button");
    try {
        E->Edit();
    } catch (const std::exception& Ex) {
        vcl::Application()->HandleException(nullptr, Ex);
        return false;
    }
    return true;
}

std::vector<std::string> TObjectInspector::Verbs(vcl::TComponent* Component) {
    auto E = GetComponentEditor(Component, &FDesigner);
    std::vector<std::string> Items;
    for (int I = 0; I < E->GetVerbCount(); ++I)
        Items.push_back(E->GetVerb(I));
    return Items;
}

// Creates its own editor instead of reusing the one from Verbs, so Index fits only while a new
// editor for the component lists the same verbs. The index goes to the editor unchecked.
bool TObjectInspector::ExecuteVerb(vcl::TComponent* Component, int Index) {
    auto E = GetComponentEditor(Component, &FDesigner);
    try {
        E->ExecuteVerb(Index);
    } catch (const std::exception& Ex) {
        vcl::Application()->HandleException(nullptr, Ex);
        return false;
    }
    return true;
}

}  // namespace designer
