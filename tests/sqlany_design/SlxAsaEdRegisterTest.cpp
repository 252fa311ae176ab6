// The SQL Anywhere editors' registration: every row in order, the editors
// that the inspector then picks for the session, the login and the stored
// procedure (most specific wins), their attributes and verbs, and the palette
// the packages fill.
#include <gtest/gtest.h>

#include "design/SlxPrcEd.h"
#include "design/SlxPrmEd.h"
#include "platform/vcl/Classes.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"
#include "sqlany_design/SlxAsaEd.h"
#include "support/design/DesignFixture.h"

namespace {

using namespace slx;
using designer::TPropertyAttributes;

class SlxAsaEdRegisterTest : public ::testing::Test {
protected:
    // The designer's registrations are global and outlive a test, so each test starts with the
    // packages registered and clears the lists when it ends.
    void SetUp() override { slxtest::RegisterPackages(); }
    void TearDown() override { slxtest::ClearDesigner(); }
};

TEST_F(SlxAsaEdRegisterTest, EveryRowInOrder) {
    // SetUp has already registered all packages. They are cleared so that the lists hold the rows
    // of this one unit.
    slxtest::ClearDesigner();
    SlxAsaEd::Register();
    std::vector<std::string> Props, Comps;
    // Each row becomes one string, "type class.property editor", so a single comparison covers
    // content, order and the absence of extra rows.
    for (const auto& R : designer::RegisteredPropertyEditors())
        Props.push_back(R.PropertyType + " " + R.ComponentClass + "." + R.PropertyName + " " +
                        R.EditorClass);
    for (const auto& R : designer::RegisteredComponentEditors())
        Comps.push_back(R.ComponentClass + " " + R.EditorClass);
    EXPECT_EQ(Props, (std::vector<std::string>{
                         "string TAsaSession.LibraryFile TSolenLibFileProperty",
                         "string TAsaSession.LibraryPath TSolenPathProperty",
                         "string TAsaSession.LoginDatabase TSolenDBFileProperty",
                         "string TAsaStoredProc.StoredProcName TAsaStoredProcNameProperty",
                     }));
    EXPECT_EQ(Comps, (std::vector<std::string>{"TAsaSession TAsaAboutComponentEditor",
                                               "TAsaLogin TAsaLoginComponentEditor"}));
    // The parameter editors' own units.
    struct Unit {
        void (*Register)();
        const char* Row;
    } Units[] = {
        {SlxPrmEd::Register, "TSolenParams TSolenCustomDataset.Params TSolenParamsProperty"},
        {SlxPrcEd::Register, "TSolenParams TSolenCustomStoredProc.Params TSolenProcParamsProperty"},
    };
    // Each unit is registered alone on cleared lists. The check for exactly one row is fatal
    // because the first row is read right after it.
    for (const Unit& U : Units) {
        slxtest::ClearDesigner();
        U.Register();
        auto Regs = designer::RegisteredPropertyEditors();
        ASSERT_EQ(Regs.size(), 1u);
        EXPECT_EQ(Regs[0].PropertyType + " " + Regs[0].ComponentClass + "." + Regs[0].PropertyName +
                      " " + Regs[0].EditorClass,
                  U.Row);
    }
}

TEST_F(SlxAsaEdRegisterTest, TheInspectorPicksEachEditorWithItsAttributes) {
    auto Session = vcl::MakeOwned<TAsaSession>(nullptr);
    auto Dataset = vcl::MakeOwned<TAsaDataset>(nullptr);
    auto Login = vcl::MakeOwned<TAsaLogin>(nullptr);
    auto Proc = vcl::MakeOwned<TAsaStoredProc>(nullptr);
    designer::TDesigner Designer(nullptr);
    designer::TObjectInspector Inspector(Designer);
    using designer::paDialog;
    using designer::paMultiSelect;
    using designer::paReadOnly;
    using designer::paRevertable;
    using designer::paSubProperties;
    // Each row names a component, one of its properties, and the editor and attributes expected
    // for it. Params appears twice on purpose: a plain dataset gets the general parameter editor,
    // a stored procedure its own.
    struct Case {
        vcl::TComponent* Component;
        const char* Prop;
        const char* Editor;
        TPropertyAttributes Attributes;
    } Cases[] = {
        {Session.get(), "LibraryFile", "TSolenLibFileProperty", {paDialog, paRevertable}},
        {Session.get(), "LibraryPath", "TSolenPathProperty", {paDialog, paRevertable}},
        {Session.get(), "LoginDatabase", "TSolenDBFileProperty", {paDialog, paRevertable}},
        // Other texts of the session keep the plain string editor.
        {Session.get(), "LoginUser", "TStringProperty", {paMultiSelect, paRevertable}},
        {Session.get(), "LoginEngineName", "TStringProperty", {paMultiSelect, paRevertable}},
        {Dataset.get(), "Params", "TSolenParamsProperty", {paDialog}},
        {Dataset.get(), "SQL", "TClassProperty", {paMultiSelect, paSubProperties, paReadOnly}},
        // The more derived registration wins for a stored procedure.
        {Proc.get(), "Params", "TSolenProcParamsProperty", {paDialog}},
        {Proc.get(),
         "StoredProcName",
         "TAsaStoredProcNameProperty",
         {designer::paValueList, paMultiSelect, designer::paSortList}},
        {Dataset.get(), "Session", "TClassProperty", {paMultiSelect, paSubProperties, paReadOnly}},
    };
    // The inspector answers for its current selection, so the component is selected again for
    // every row.
    for (const Case& C : Cases) {
        Inspector.Select({C.Component});
        EXPECT_EQ(Inspector.EditorClass(C.Prop), C.Editor) << C.Prop;
        EXPECT_EQ(Inspector.Attributes(C.Prop), C.Attributes) << C.Prop;
    }
    // The published properties of the session come from its table.
    Inspector.Select({Session.get()});
    // The check goes one way: every row of the session's table must be listed, but further names
    // in the inspector are allowed.
    auto Names = Inspector.PropertyNames();
    for (const auto& Row : TAsaSession::PublishedProperties())
        EXPECT_NE(std::find(Names.begin(), Names.end(), Row.Name), Names.end()) << Row.Name;

    EXPECT_EQ(Inspector.Verbs(Session.get()),
              (std::vector<std::string>{"Abo&ut Solenix 1.96a..."}));
    EXPECT_EQ(Inspector.Verbs(Login.get()), (std::vector<std::string>{"&Login..."}));
    // No component editor is registered for the dataset, so it offers no verbs, whereas the
    // session and the login get theirs from the registered editors.
    EXPECT_TRUE(Inspector.Verbs(Dataset.get()).empty());
}

TEST_F(SlxAsaEdRegisterTest, TheStoredProcNameListIsSortedAndMultiSelect) {
    // The attributes do not depend on a selected component, so the editor can be built with no
    // designer and empty lists.
    TAsaStoredProcNameProperty E(nullptr, {}, {});
    EXPECT_EQ(E.GetAttributes(),
              (TPropertyAttributes{designer::paValueList, designer::paMultiSelect,
                                   designer::paSortList}));
    TAsaLoginComponentEditor L(nullptr, nullptr);
    EXPECT_EQ(L.GetVerbCount(), 1);
    EXPECT_EQ(L.GetVerb(0), "&Login...");
    // The only verb has index 0; an index past it yields an empty text and does not raise.
    EXPECT_EQ(L.GetVerb(1), "");
    L.ExecuteVerb(0);  // no login component: nothing, no designer touched
}

TEST_F(SlxAsaEdRegisterTest, ThePackagesFillTheSolenixPage) {
    std::vector<std::string> Palette;
    // SetUp filled this list through the packages, so its order is the order of registration, and
    // the comparison below fails on a component that is added, missing or moved.
    for (const auto& C : designer::RegisteredComponents()) {
        EXPECT_EQ(C.Page, "Solenix");
        Palette.push_back(C.ClassName);
    }
    EXPECT_EQ(Palette, (std::vector<std::string>{"TAsaSession", "TAsaSQL", "TAsaDataset",
                                                 "TAsaStoredProc", "TAsaLogin", "TAsaAlert"}));
}

}  // namespace
