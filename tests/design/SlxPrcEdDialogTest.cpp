// The stored-procedure parameter dialog on the real road: the catalog's
// parameters of a named procedure, kinds that switch the value controls,
// no New or Delete once a name is set, a copy that only OK hands back, and a
// procedure without a session reported before any dialog shows.
#include <gtest/gtest.h>

#include "design/SlxPrcEd.h"
#include "platform/vcl/Forms.h"
#include "sqlany_components/SlxAsaDS.h"
#include "support/design/DesignFixture.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using Dlg = TSolenProcParamsDlg;

class SlxPrcEdDialogTest : public slxtest::AsaSqlFixture {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        slxtest::RegisterPackages();
        Exec(
            "create procedure p_io(in a integer, out b integer, inout c varchar(10)) "
            "begin set b = a; set c = c + 'x'; end");
        Proc = vcl::MakeOwned<TAsaStoredProc>(nullptr);
        Proc->SetName("Proc1");
        Proc->SetSession(&Session());
        // PressDialog works on the selected component, so a test that uses another procedure has
        // to select again.
        Inspector.Select({Proc.get()});
        // Messages are collected here, so a test can count the errors that the inspector reports
        // and does not throw. The handler captures this, which is why TearDown removes it before
        // the fixture goes away.
        vcl::Application()->SetOnException(
            [this](vcl::TObject*, const vcl::Exception& E) { Reported.push_back(E.Message()); });
    }
    void TearDown() override {
        // A script left in the queue means that an expected dialog never opened. The queue is then
        // cleared so the script cannot run in a later test.
        EXPECT_EQ(vcl::PendingModalScripts(), 0) << "a queued dialog script was not used";
        vcl::ClearModalScripts();
        vcl::Application()->SetOnException(nullptr);
        slxtest::ClearDesigner();
        Proc.reset();
        AsaSqlFixture::TearDown();
    }
    // Opens the dialog from the Params property and lets User act in it. The script is queued
    // first because the dialog is modal, and User must end by clicking a button that closes it.
    // True means that the dialog was shown, not that it was accepted: the Cancel tests get true as
    // well.
    bool Edit(std::function<void(Dlg&)> User) {
        vcl::QueueModalScript("SolenProcParamsDlg",
                              [User](vcl::TCustomForm& F) { User(static_cast<Dlg&>(F)); });
        return Inspector.PressDialog("Params");
    }
    static std::vector<std::string> Lines(Dlg& G) { return slxtest::ListLines(G.lbParamNames); }

    vcl::TOwned<TAsaStoredProc> Proc;
    // Designer has to be declared before Inspector, which takes it in its initializer; members are
    // built in order of declaration.
    designer::TDesigner Designer{nullptr};
    designer::TObjectInspector Inspector{Designer};
    std::vector<std::string> Reported;
};

TEST_F(SlxPrcEdDialogTest, ANamedProcedureShowsItsCatalogParametersAndKinds) {
    Proc->SetStoredProcName("p_io");
    ASSERT_TRUE(Edit([](Dlg& G) {
        EXPECT_EQ(G.Caption(), "TSolenParams Parameters");
        EXPECT_EQ(G.ClientWidth(), 400);
        EXPECT_EQ(G.ClientHeight(), 264);
        EXPECT_EQ(G.ProcName, "p_io");
        EXPECT_EQ(G.lblParamType->Caption(), "&Parameter type:");
        EXPECT_EQ(G.lblParamType->FocusControl(), G.cbParamType);
        ASSERT_EQ(G.cbParamType->Items()->Count(), 4);
        EXPECT_EQ(G.cbParamType->Items()->Get(1), "Input/Output");
        vcl::TWinControl* Tabs[] = {G.lbParamNames, G.edParamName, G.cbParamType, G.cbDataType,
                                    G.edParamValue, G.cbNull,      G.btnNew,      G.btnDelete};
        // The position in the array is the expected tab order, so the array must list the controls
        // in the order that Tab visits them.
        for (int I = 0; I < 8; ++I)
            EXPECT_EQ(Tabs[I]->TabOrder(), I) << Tabs[I]->Name();
        EXPECT_EQ(G.FindComponent("btnReset"), nullptr);
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_FALSE(G.btnNew->Enabled());
        EXPECT_FALSE(G.btnDelete->Enabled());
        struct Row {
            int Line;
            // The indexes run 0 input, 1 input/output, 2 output and 3 result. The procedure's a, b
            // and c are in, out and inout, hence 0, 2 and 1.
            int Kind;  // cbParamType's index
            // False for a pure output, which takes no value from the user; its name stays
            // editable.
            bool Valued;
        } Rows[] = {{0, 0, true}, {1, 2, false}, {2, 1, true}};
        for (const Row& R : Rows) {
            G.lbParamNames->Select(R.Line);
            EXPECT_EQ(G.cbParamType->ItemIndex(), R.Kind) << R.Line;
            EXPECT_EQ(G.edParamValue->Enabled(), R.Valued) << R.Line;
            EXPECT_EQ(G.cbNull->Enabled(), R.Valued) << R.Line;
            EXPECT_TRUE(G.edParamName->Enabled());
        }
        // Output switches the value controls off at once, Input/Output on.
        G.cbParamType->Select(2);
        EXPECT_FALSE(G.edParamValue->Enabled());
        G.cbParamType->Select(1);
        EXPECT_TRUE(G.edParamValue->Enabled());
        G.btnCancel->Click();
    }));
}

TEST_F(SlxPrcEdDialogTest, OnlyOkHandsTheEditedCopyBack) {
    Proc->SetStoredProcName("p_io");
    // What lands in Probe is not looked at. CopyParams runs before the snapshot so that Before
    // already includes whatever the call does to the procedure's own Params.
    vcl::TOwned<TSolenParams> Probe(vcl::Create<TSolenParams>(nullptr));
    Proc->CopyParams(Probe.get());
    const auto Before = slxtest::ParamsSnapshot(*Proc->Params());
    auto Change = [](Dlg& G) {
        G.lbParamNames->Select(0);
        G.edParamName->SetText("amount");
        G.edParamValue->SetFocus();
        G.edParamValue->SetText("5");
        G.edParamName->SetFocus();
        G.lbParamNames->Select(1);
        G.cbParamType->Select(3);
    };
    ASSERT_TRUE(Edit([&](Dlg& G) {
        Change(G);
        G.btnCancel->Click();
    }));
    // The same edits are made in both rounds, so the button alone accounts for the different
    // outcome.
    EXPECT_EQ(slxtest::ParamsSnapshot(*Proc->Params()), Before);
    EXPECT_EQ(Designer.ModifiedCount(), 0);
    ASSERT_TRUE(Edit([&](Dlg& G) {
        Change(G);
        G.btnOK->Click();
    }));
    auto After = slxtest::ParamsSnapshot(*Proc->Params());
    ASSERT_EQ(After.size(), 3u);
    // The search starts at index 2, behind the first bar, and finds the second one at index 8. The
    // first nine characters, "a|amount|", are then compared and the rest of the snapshot line is
    // ignored.
    EXPECT_EQ(After[0].substr(0, After[0].find('|', 2) + 1), "a|amount|");
    // The value was typed as the text "5" and must read back as a number.
    EXPECT_EQ(Proc->Params()->Items(0)->GetAsInteger(), 5);
    EXPECT_EQ(Proc->Params()->Items(1)->ParamType(), sptResult);
    // Two dialogs were shown, but the cancelled one does not count as a change.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(SlxPrcEdDialogTest, WithoutANameParametersAreDeclaredFreely) {
    ASSERT_TRUE(Edit([](Dlg& G) {
        EXPECT_TRUE(Lines(G).empty());
        EXPECT_TRUE(G.btnNew->Enabled());
        // Delete and the kind box have nothing to act on until a parameter exists.
        EXPECT_FALSE(G.btnDelete->Enabled());
        EXPECT_FALSE(G.cbParamType->Enabled());
        G.btnNew->Click();
        G.btnNew->Click();
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"p1", "p2"}));
        EXPECT_TRUE(G.btnDelete->Enabled());
        EXPECT_EQ(G.cbParamType->ItemIndex(), -1) << "an unknown kind shows no selection";
        // The choice applies to the current line, which after two clicks on New is p2. That is why
        // Items(1) is checked for sptInput at the end.
        G.cbParamType->Select(0);
        G.btnOK->Click();
    }));
    ASSERT_EQ(Proc->Params()->Count(), 2);
    EXPECT_EQ(Proc->Params()->Items(1)->ParamType(), sptInput);
}

TEST_F(SlxPrcEdDialogTest, DiscoveryErrorsComeBeforeTheDialog) {
    // This procedure has a name but no session, so its parameters cannot be looked up.
    auto Alone = vcl::MakeOwned<TAsaStoredProc>(nullptr);
    Alone->SetStoredProcName("p_io");
    Inspector.Select({Alone.get()});
    // No script is queued here, because no dialog may open. The error arrives through the
    // OnException handler and PressDialog returns false.
    EXPECT_FALSE(Inspector.PressDialog("Params"));
    EXPECT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Alone->Params()->Count(), 0);
    // The second failure has a working session but a name that the catalog does not know. Reported
    // keeps the first message, so its size must now be 2.
    Proc->SetStoredProcName("no_such_proc");
    Inspector.Select({Proc.get()});
    EXPECT_FALSE(Inspector.PressDialog("Params"));
    EXPECT_EQ(Reported.size(), 2u);
    EXPECT_EQ(Proc->Params()->Count(), 0);
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

}  // namespace
