// The IDE's designer interfaces, headless: the palette, component classes
// with their published properties, property and component editors with their
// registrations, a designer per form and an object inspector that tests drive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace vcl {
class TComponent;
class TPersistent;
}  // namespace vcl

namespace designer {

// ---------------------------------------------------------------- palette

// Creates a component of the registered class with the given owner.
using TComponentFactory = std::function<vcl::TComponent*(vcl::TComponent* Owner)>;

struct TComponentClassRef {
    std::string ClassName;
    TComponentFactory Create;
};

struct TRegisteredComponent {
    std::string Page;
    std::string ClassName;
    TComponentFactory Create;
};

// Puts Classes on the palette page Page, in order. A class registered again
// moves to the new page and factory.
void RegisterComponents(const std::string& Page, const std::vector<TComponentClassRef>& Classes);

// Everything registered so far, in registration order.
std::vector<TRegisteredComponent> RegisteredComponents();
// The registration of ClassName, or none.
bool FindRegisteredComponent(const std::string& ClassName, TRegisteredComponent& Found);
// Forgets every registration.
void ClearRegisteredComponents();

// ---------------------------------------------------------------- classes

enum TTypeKind { tkUnknown, tkInteger, tkEnumeration, tkString, tkClass, tkMethod, tkSet };

// One published property: its type and how the designer reads and writes it.
// Accessors may be empty: the inspector then shows the property without a
// value and cannot change it.
struct TPropInfo {
    std::string Name;
    std::string TypeName;  // "string", "Boolean", a class name, an event type ...
    TTypeKind Kind = tkUnknown;
    std::function<std::string(vcl::TComponent*)> GetStr;
    std::function<void(vcl::TComponent*, const std::string&)> SetStr;
    std::function<vcl::TPersistent*(vcl::TComponent*)> GetObject;  // class properties
};

// A class as the designer knows it: its parent and its own published
// properties (the parent's come first; an own row of the same name replaces
// the parent's).
struct TClassInfo {
    std::string ClassName;
    std::string ParentName;
    std::vector<TPropInfo> Properties;
};

// Registers Info, replacing an earlier registration of the same class.
void RegisterClassInfo(TClassInfo Info);
bool FindClassInfo(const std::string& ClassName, TClassInfo& Found);
// Steps from ClassName up to Ancestor through the registered parents: 0 for
// the class itself, -1 when Ancestor is none of them.
int ClassDistance(const std::string& ClassName, const std::string& Ancestor);
inline bool InheritsFrom(const std::string& ClassName, const std::string& Ancestor) {
    return ClassDistance(ClassName, Ancestor) >= 0;
}
// Every published property of ClassName, ancestors' first.
std::vector<TPropInfo> ClassProperties(const std::string& ClassName);
bool FindClassProperty(const std::string& ClassName, const std::string& Name, TPropInfo& Found);
void ClearClassInfos();

// ---------------------------------------------------------------- the designer

// The designer of one form (its root component): the selection and the
// Modified notices that editors give.
class TDesigner {
public:
    explicit TDesigner(vcl::TComponent* Root) : FRoot(Root) {}
    virtual ~TDesigner() = default;
    vcl::TComponent* Root() const { return FRoot; }
    virtual void Modified() { ++FModifiedCount; }
    int ModifiedCount() const { return FModifiedCount; }

private:
    vcl::TComponent* FRoot;
    int FModifiedCount = 0;
};

// ---------------------------------------------------------------- property editors

enum TPropertyAttribute {
    paValueList,
    paSubProperties,
    paDialog,
    paMultiSelect,
    paAutoUpdate,
    paSortList,
    paReadOnly,
    paRevertable,
    paFullWidthName,
    paVolatileSubProperties,
    paNotNestable
};
using TPropertyAttributes = vcl::EnumSet<TPropertyAttribute>;
using TGetStrProc = std::function<void(const std::string& S)>;

// Edits one property of every selected component; the first one shows.
class TPropertyEditor {
public:
    TPropertyEditor(TDesigner* Designer, std::vector<vcl::TComponent*> Components, TPropInfo Prop);
    virtual ~TPropertyEditor() = default;

    virtual TPropertyAttributes GetAttributes() { return {paRevertable}; }
    // The dialog button (paDialog) or a double click.
    virtual void Edit() {}
    // The drop-down's values (paValueList).
    virtual void GetValues(const TGetStrProc& Proc) { (void)Proc; }
    virtual std::string GetValue() { return GetStrValue(); }
    virtual void SetValue(const std::string& Value) { SetStrValue(Value); }

    const std::string& GetName() const { return FProp.Name; }
    const TPropInfo& PropInfo() const { return FProp; }
    int PropCount() const { return int(FComponents.size()); }
    vcl::TComponent* GetComponent(int Index) const { return FComponents.at(size_t(Index)); }
    TDesigner* Designer() const { return FDesigner; }
    // Tells the designer that the form changed.
    void Modified();

    // The text value of the first component.
    std::string GetStrValue() const;
    // Sets every component's value, then Modified. EInvalidOperation for a
    // property without a writer.
    void SetStrValue(const std::string& Value);
    // The object of a class property of the first component, or none.
    vcl::TPersistent* GetObjectValue() const;

private:
    TDesigner* FDesigner;
    std::vector<vcl::TComponent*> FComponents;
    TPropInfo FProp;
};

class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
};

// An object property: its class name in brackets, its own properties below.
class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override {
        return {paMultiSelect, paSubProperties, paReadOnly};
    }
    std::string GetValue() override { return "(" + PropInfo().TypeName + ")"; }
};

using TPropertyEditorFactory = std::function<std::unique_ptr<TPropertyEditor>(
    TDesigner*, std::vector<vcl::TComponent*>, TPropInfo)>;

template <class E>
TPropertyEditorFactory PropertyEditorFactory() {
    return [](TDesigner* D, std::vector<vcl::TComponent*> C, TPropInfo P) {
        return std::unique_ptr<TPropertyEditor>(new E(D, std::move(C), std::move(P)));
    };
}

struct TPropertyEditorRegistration {
    std::string PropertyType;
    std::string ComponentClass;  // empty: any component
    std::string PropertyName;    // empty: any property of the type
    std::string EditorClass;
    TPropertyEditorFactory Create;
};

// As the IDE: the editor of a property is the registration that matches it
// (the property's type or, for objects, an ancestor of it; the component's
// class or an ancestor; the property's name) most specifically: a name
// before none, a nearer component class before a farther one or none, a
// nearer type before a farther one, and the later of equals.
void RegisterPropertyEditor(const std::string& PropertyType, const std::string& ComponentClass,
                            const std::string& PropertyName, const std::string& EditorClass,
                            TPropertyEditorFactory Create);
std::vector<TPropertyEditorRegistration> RegisteredPropertyEditors();
// The registration that edits Prop of a component of ComponentClass.
bool FindPropertyEditor(const std::string& ComponentClass, const TPropInfo& Prop,
                        TPropertyEditorRegistration& Found);
void ClearPropertyEditors();

// ---------------------------------------------------------------- component editors

// The component menu's verbs and the double click of one component.
class TComponentEditor {
public:
    TComponentEditor(vcl::TComponent* Component, TDesigner* Designer)
        : FComponent(Component), FDesigner(Designer) {}
    virtual ~TComponentEditor() = default;

    // The double click: the first verb, when there is one.
    virtual void Edit() {
        if (GetVerbCount() > 0)
            ExecuteVerb(0);
    }
    virtual void ExecuteVerb(int Index) { (void)Index; }
    virtual std::string GetVerb(int Index) {
        (void)Index;
        return std::string();
    }
    virtual int GetVerbCount() { return 0; }

    vcl::TComponent* Component() const { return FComponent; }
    TDesigner* Designer() const { return FDesigner; }

private:
    vcl::TComponent* FComponent;
    TDesigner* FDesigner;
};

using TComponentEditorFactory =
    std::function<std::unique_ptr<TComponentEditor>(vcl::TComponent*, TDesigner*)>;

template <class E>
TComponentEditorFactory ComponentEditorFactory() {
    return [](vcl::TComponent* C, TDesigner* D) {
        return std::unique_ptr<TComponentEditor>(new E(C, D));
    };
}

struct TComponentEditorRegistration {
    std::string ComponentClass;
    std::string EditorClass;
    TComponentEditorFactory Create;
};

// The editor of a component is the registration for its nearest class, the
// later of equals; without one, the plain TComponentEditor.
void RegisterComponentEditor(const std::string& ComponentClass, const std::string& EditorClass,
                             TComponentEditorFactory Create);
std::vector<TComponentEditorRegistration> RegisteredComponentEditors();
std::string ComponentEditorClass(vcl::TComponent* Component);
std::unique_ptr<TComponentEditor> GetComponentEditor(vcl::TComponent* Component,
                                                     TDesigner* Designer);
void ClearComponentEditors();

// ---------------------------------------------------------------- object inspector

// What a developer sees of the selected components: their properties, each
// with its editor, attributes, value, drop-down and dialog button, and the
// component menu. Errors of an editor are reported as the IDE does (through
// the application's exception hook) and change nothing.
class TObjectInspector {
public:
    explicit TObjectInspector(TDesigner& Designer) : FDesigner(Designer) {}

    void Select(std::vector<vcl::TComponent*> Components) { FSelection = std::move(Components); }
    const std::vector<vcl::TComponent*>& Selection() const { return FSelection; }

    // The properties shown: those of the first component's class, and with
    // several selected only those whose editor allows paMultiSelect and
    // that every selected class has.
    std::vector<std::string> PropertyNames();
    // EInvalidOperation for a property that is not shown.
    std::unique_ptr<TPropertyEditor> Editor(const std::string& Property);
    // The editor's class name ("TStringProperty" ... for the defaults).
    std::string EditorClass(const std::string& Property);
    TPropertyAttributes Attributes(const std::string& Property);
    std::string Value(const std::string& Property);
    void SetValue(const std::string& Property, const std::string& Value);
    // Opens the drop-down: the values, sorted when the editor says so; an
    // error is reported and offers nothing.
    std::vector<std::string> DropDown(const std::string& Property);
    // Presses the dialog button; false when the editor raised (reported).
    bool PressDialog(const std::string& Property);

    // The component menu of Component, and a press on one of its items.
    std::vector<std::string> Verbs(vcl::TComponent* Component);
    bool ExecuteVerb(vcl::TComponent* Component, int Index);

private:
    TDesigner& FDesigner;
    std::vector<vcl::TComponent*> FSelection;
};

}  // namespace designer
