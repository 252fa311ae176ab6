// The headless designer: which registered property editor edits a property
// (most specific, then latest), which component editor a class gets, and
// what the object inspector shows, drops down, reports and runs.
#include <gtest/gtest.h>

#include "platform/designer/Designer.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace designer;

// The two public strings are the storage behind the registered properties "Text" and "Other"; the
// accessors set up in the fixture read and write them directly.
class TBase : public vcl::TComponent {
public:
    using TComponent::TComponent;
    std::string Text = "base";
    std::string Other = "other";
};
class TDerived : public TBase {
public:
    using TBase::TBase;
};

// Editors that name themselves through their value.
template <int N>
class TMark : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    std::string GetValue() override { return "mark" + std::to_string(N); }
};

// Offers a sorted value list but not paMultiSelect, which makes its property drop out when several
// components are selected. Setting the property to "fail" makes the list raise, so a test can
// trigger the error path through data alone.
class TListing : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override { return {paValueList, paSortList}; }
    void GetValues(const TGetStrProc& Proc) override {
        if (GetStrValue() == "fail")
            throw vcl::Exception("no list today");
        // Unsorted and in mixed case on purpose, so that the expected order can only come from
        // paSortList.
        for (const char* S : {"b.x", "A.y", "a.x"})
            Proc(S);
    }
};

// Class infos, editor registrations and the application's exception handler are global. SetUp
// fills in a small class tree and TearDown empties all of it again, so each test starts from the
// same state. Exceptions that reach the application's handler are collected in Reported.
class DesignerRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The accessors cast without a check, so this property may only be registered for classes
        // derived from TBase.
        TPropInfo Text{
            "Text",
            "string",
            tkString,
            [](vcl::TComponent* C) { return static_cast<TBase*>(C)->Text; },
            [](vcl::TComponent* C, const std::string& V) { static_cast<TBase*>(C)->Text = V; },
            nullptr};
        // Copying keeps the type name and kind; only the name and the two accessors need
        // replacing.
        TPropInfo Other = Text;
        Other.Name = "Other";
        Other.GetStr = [](vcl::TComponent* C) { return static_cast<TBase*>(C)->Other; };
        Other.SetStr = [](vcl::TComponent* C, const std::string& V) {
            static_cast<TBase*>(C)->Other = V;
        };
        RegisterClassInfo({"TComponent", "", {}});
        RegisterClassInfo({"TBase", "TComponent", {Text, Other}});
        // TDerived declares no properties of its own, so finding "Text" on it proves that lookup
        // climbs to the parent class.
        RegisterClassInfo({"TDerived", "TBase", {}});
        vcl::Application()->SetOnException(
            [this](vcl::TObject*, const vcl::Exception& E) { Reported.push_back(E.Message()); });
    }
    void TearDown() override {
        ClearPropertyEditors();
        ClearComponentEditors();
        ClearClassInfos();
        // The handler captures this fixture, so it must be removed before the fixture is
        // destroyed.
        vcl::Application()->SetOnException(nullptr);
    }
    std::vector<std::string> Reported;
};

TEST_F(DesignerRegistryTest, TheMostSpecificThenTheLatestRegistrationEdits) {
    struct Reg {
        const char* Class;
        const char* Prop;
        int Mark;
    };
    // Each row lists registrations in order, and Expected is the winning mark. With TBase as 1,
    // TDerived as 2 and TBase again as 3, a TDerived gets 2: the nearer class beats the later
    // registration. A registration for another property or for a descendant class does not match
    // at all.
    struct Case {
        std::vector<Reg> Regs;
        const char* Component;
        const char* Prop;
        std::string Expected;
    } Cases[] = {
        {{}, "TDerived", "Text", "TStringProperty"},
        {{{"", "", 1}}, "TDerived", "Text", "1"},
        {{{"", "", 1}, {"", "", 2}}, "TDerived", "Text", "2"},
        {{{"TBase", "", 1}, {"", "", 2}}, "TDerived", "Text", "1"},
        {{{"TBase", "", 1}, {"TDerived", "", 2}, {"TBase", "", 3}}, "TDerived", "Text", "2"},
        {{{"TBase", "", 1}, {"TDerived", "", 2}}, "TBase", "Text", "1"},
        {{{"TDerived", "", 1}, {"TBase", "Text", 2}}, "TDerived", "Text", "2"},
        {{{"TBase", "Text", 1}, {"TDerived", "Text", 2}}, "TDerived", "Text", "2"},
        {{{"TBase", "Text", 1}, {"TBase", "Other", 2}}, "TDerived", "Other", "2"},
        {{{"TBase", "Other", 1}}, "TDerived", "Text", "TStringProperty"},
        {{{"TDerived", "", 1}}, "TBase", "Text", "TStringProperty"},
    };
    for (const Case& C : Cases) {
        // Without this, registrations of earlier rows would compete with those of the current one.
        ClearPropertyEditors();
        for (const Reg& R : C.Regs) {
            // The template argument must be a compile-time constant, hence the selection by hand;
            // a mark other than 1 or 2 falls through to TMark<3>.
            TPropertyEditorFactory F = R.Mark == 1   ? PropertyEditorFactory<TMark<1>>()
                                       : R.Mark == 2 ? PropertyEditorFactory<TMark<2>>()
                                                     : PropertyEditorFactory<TMark<3>>();
            // The mark doubles as the editor class name, so the name found can be compared with
            // Expected directly.
            RegisterPropertyEditor("string", R.Class, R.Prop, std::to_string(R.Mark), F);
        }
        TPropInfo Prop;
        ASSERT_TRUE(FindClassProperty(C.Component, C.Prop, Prop));
        TPropertyEditorRegistration Found;
        // A false result means that no registration applies; the default name then comes from this
        // test, not from the registry.
        std::string Got =
            FindPropertyEditor(C.Component, Prop, Found) ? Found.EditorClass : "TStringProperty";
        EXPECT_EQ(Got, C.Expected) << C.Component << "." << C.Prop << " with " << C.Regs.size();
    }
}

TEST_F(DesignerRegistryTest, AnEditorForAnAncestorTypeEditsObjectProperties) {
    RegisterClassInfo({"TPersistent", "", {}});
    RegisterClassInfo({"TList2", "TPersistent", {}});
    // The accessors may be null here because the test only looks up editors and never reads or
    // writes the value.
    RegisterClassInfo(
        {"TWithList", "TBase", {{"Items", "TList2", tkClass, nullptr, nullptr, nullptr}}});
    TPropInfo Items;
    ASSERT_TRUE(FindClassProperty("TWithList", "Items", Items));
    TPropertyEditorRegistration Found;
    EXPECT_FALSE(FindPropertyEditor("TWithList", Items, Found));
    RegisterPropertyEditor("TPersistent", "", "", "Far", PropertyEditorFactory<TMark<1>>());
    RegisterPropertyEditor("TList2", "", "", "Near", PropertyEditorFactory<TMark<2>>());
    // Registered last but for a more distant ancestor: the editor for TList2 itself still wins, so
    // distance counts before recency.
    RegisterPropertyEditor("TPersistent", "", "", "FarLater", PropertyEditorFactory<TMark<3>>());
    ASSERT_TRUE(FindPropertyEditor("TWithList", Items, Found));
    EXPECT_EQ(Found.EditorClass, "Near");
    // A string property takes no editor of a class type.
    TPropInfo Text;
    ASSERT_TRUE(FindClassProperty("TWithList", "Text", Text));
    EXPECT_FALSE(FindPropertyEditor("TWithList", Text, Found));
}

// Verb 0 marks the designer as modified and verb 1 raises, so a test can tell success from failure
// by the modified count and the reported message.
class TVerbs : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() override { return 2; }
    std::string GetVerb(int I) override { return I == 0 ? "&One" : "&Two"; }
    void ExecuteVerb(int I) override {
        if (I == 1)
            throw vcl::Exception("verb failed");
        Designer()->Modified();
    }
};

TEST_F(DesignerRegistryTest, ComponentEditorsGoToTheNearestClass) {
    auto D = vcl::MakeOwned<TDerived>(nullptr);
    auto B = vcl::MakeOwned<TBase>(nullptr);
    TDesigner Designer(nullptr);
    EXPECT_EQ(ComponentEditorClass(D.get()), "TComponentEditor");
    EXPECT_EQ(GetComponentEditor(D.get(), &Designer)->GetVerbCount(), 0);
    RegisterComponentEditor("TBase", "ForBase", ComponentEditorFactory<TVerbs>());
    RegisterComponentEditor("TDerived", "ForDerived", ComponentEditorFactory<TComponentEditor>());
    // Registered last, yet it takes over neither class, because TDerived and TBase have nearer
    // registrations.
    RegisterComponentEditor("TComponent", "ForAll", ComponentEditorFactory<TComponentEditor>());
    EXPECT_EQ(ComponentEditorClass(D.get()), "ForDerived");
    EXPECT_EQ(ComponentEditorClass(B.get()), "ForBase");
    // For the same class the later registration wins. It also brings in TVerbs, which the verb
    // checks below depend on.
    RegisterComponentEditor("TDerived", "ForDerivedLater", ComponentEditorFactory<TVerbs>());
    EXPECT_EQ(ComponentEditorClass(D.get()), "ForDerivedLater");

    TObjectInspector Inspector(Designer);
    EXPECT_EQ(Inspector.Verbs(D.get()), (std::vector<std::string>{"&One", "&Two"}));
    EXPECT_TRUE(Inspector.ExecuteVerb(D.get(), 0));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
    // A failing verb is reported, as the IDE does, and marks nothing.
    EXPECT_FALSE(Inspector.ExecuteVerb(D.get(), 1));
    EXPECT_EQ(Reported, (std::vector<std::string>{"verb failed"}));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
    // The double click runs the first verb.
    GetComponentEditor(D.get(), &Designer)->Edit();
    EXPECT_EQ(Designer.ModifiedCount(), 2);
}

TEST_F(DesignerRegistryTest, TheInspectorShowsEditsAndDropsDown) {
    auto A = vcl::MakeOwned<TDerived>(nullptr);
    auto B = vcl::MakeOwned<TBase>(nullptr);
    TDesigner Designer(nullptr);
    TObjectInspector Inspector(Designer);
    Inspector.Select({A.get(), B.get()});
    EXPECT_EQ(Inspector.PropertyNames(), (std::vector<std::string>{"Text", "Other"}));
    // One edit of a multiple selection writes to both components but counts as a single
    // modification.
    Inspector.SetValue("Text", "both");
    EXPECT_EQ(A->Text, "both");
    EXPECT_EQ(B->Text, "both");
    EXPECT_EQ(Designer.ModifiedCount(), 1);

    // Registered after Select, so the next call also shows that the inspector looks up editors
    // afresh for an existing selection.
    RegisterPropertyEditor("string", "TBase", "Other", "TListing",
                           PropertyEditorFactory<TListing>());
    // Without paMultiSelect a property leaves a multiple selection.
    EXPECT_EQ(Inspector.PropertyNames(), (std::vector<std::string>{"Text"}));
    // The default string editor offers no dialog, so pressing its button is an error, as is asking
    // for an unknown property.
    EXPECT_THROW(Inspector.PressDialog("Text"), vcl::EInvalidOperation);
    EXPECT_THROW(Inspector.Value("Missing"), vcl::EInvalidOperation);

    Inspector.Select({A.get()});
    EXPECT_EQ(Inspector.EditorClass("Other"), "TListing");
    // The sort ignores case: a plain byte order would put "A.y" before "a.x".
    EXPECT_EQ(Inspector.DropDown("Other"), (std::vector<std::string>{"a.x", "A.y", "b.x"}));
    EXPECT_TRUE(Inspector.DropDown("Text").empty());  // no value list
    A->Other = "fail";
    // The exception from GetValues does not reach the caller; the list comes back empty and the
    // message goes to the application's handler.
    EXPECT_TRUE(Inspector.DropDown("Other").empty());
    EXPECT_EQ(Reported, (std::vector<std::string>{"no list today"}));
}

}  // namespace
