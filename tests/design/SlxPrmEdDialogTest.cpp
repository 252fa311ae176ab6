// The dataset parameter dialog through the Params editor of a TAsaDataset:
// the controls as laid out and enabled, renaming, types, values and null,
// new, delete and reset, cancel putting back exactly what was there, OK
// marking the form, the 255 limit, and the edited parameters on the real
// road and through the form stream.
#include <gtest/gtest.h>

#include "design/SlxPrmEd.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Forms.h"
#include "support/design/DesignFixture.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using Dlg = TSolenParamsDlg;

class SlxPrmEdDialogTest : public slxtest::AsaDatasetFixture {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        slxtest::RegisterPackages();
        D = NewDataset("select id, v from t where id = :lo or id = :hi");
        D->SetName("Query1");
        Inspector.Select({D.get()});
        vcl::Application()->SetOnException(
            [this](vcl::TObject*, const vcl::Exception& E) { Reported.push_back(E.Message()); });
        vcl::Application()->SetOnHelp([this](const std::string& Topic) {
            Help.push_back(Topic);
            return true;
        });
    }
    void TearDown() override {
        EXPECT_EQ(vcl::PendingModalScripts(), 0) << "a queued dialog script was not used";
        vcl::ClearModalScripts();
        vcl::Application()->SetOnHelp(nullptr);
        vcl::Application()->SetOnException(nullptr);
        slxtest::ClearDesigner();
        D.reset();
        AsaDatasetFixture::TearDown();
    }
    // Opens the Params dialog and plays User in it.
    // Opens the Params dialog and plays User in it; Strict: no error.
    void Edit(std::function<void(Dlg&)> User, bool Strict = true) {
        vcl::QueueModalScript("SolenParamsDlg",
                              [User](vcl::TCustomForm& F) { User(static_cast<Dlg&>(F)); });
        bool Done = Inspector.PressDialog("Params");
        if (Strict) {
            EXPECT_TRUE(Done) << (Reported.empty() ? "" : Reported.back());
        }
    }
    static void Choose(Dlg& G, int Line) { G.lbParamNames->Select(Line); }
    static void TypeValue(Dlg& G, const std::string& Text) {
        G.edParamValue->SetFocus();
        G.edParamValue->SetText(Text);
        G.edParamName->SetFocus();
    }
    static std::vector<std::string> Lines(Dlg& G) { return slxtest::ListLines(G.lbParamNames); }

    vcl::TOwned<TAsaDataset> D;
    // Declared before Inspector, which holds on to it from construction; members are destroyed in
    // reverse order, so the inspector goes first.
    designer::TDesigner Designer{nullptr};
    designer::TObjectInspector Inspector{Designer};
    std::vector<std::string> Help;
    std::vector<std::string> Reported;
};

TEST_F(SlxPrmEdDialogTest, TheDialogAsLaidOutAndOpened) {
    Edit([](Dlg& G) {
        EXPECT_EQ(G.Owner(), vcl::Application());
        EXPECT_EQ(G.Caption(), "Query1.TSolenParams Parameters");
        EXPECT_EQ(G.ClientWidth(), 400);
        EXPECT_EQ(G.ClientHeight(), 240);
        EXPECT_EQ(G.BorderStyle(), vcl::bsDialog);
        EXPECT_EQ(G.Position(), vcl::poScreenCenter);
        EXPECT_EQ(G.gbParams->Caption(), "Declare Parameters");
        struct Ctl {
            vcl::TControl* C;
            const char* Caption;
            int Tab;
        } Table[] = {
            {G.lbParamNames, "", 0},    {G.edParamName, "", 1},       {G.cbDataType, "", 2},
            {G.edParamValue, "", 3},    {G.cbNull, "&Null Value", 4}, {G.btnNew, "New", 5},
            {G.btnDelete, "Delete", 6}, {G.btnReset, "Reset", 7},     {G.btnOK, "OK", 1},
            {G.btnCancel, "Cancel", 2}, {G.btnHelp, "&Help", 3},
        };
        for (const Ctl& C : Table) {
            EXPECT_EQ(C.C->Caption(), C.Caption) << C.C->Name();
            EXPECT_EQ(static_cast<vcl::TWinControl*>(C.C)->TabOrder(), C.Tab) << C.C->Name();
            // Tab order counts separately per parent: edParamName and btnOK both have 1, the first
            // inside the group box and the second on the form itself. OK, Cancel and Help sit on
            // the form, the other controls in gbParams.
            EXPECT_EQ(C.C->Parent(),
                      C.Tab && (C.C == G.btnOK || C.C == G.btnCancel || C.C == G.btnHelp)
                          ? static_cast<vcl::TWinControl*>(&G)
                          : G.gbParams)
                << C.C->Name();
        }
        struct Lbl {
            vcl::TLabel* L;
            const char* Caption;
            vcl::TWinControl* Focus;
        } Labels[] = {{G.lblParamNames, "&Parameter name:", G.lbParamNames},
                      {G.lblParamName, "&Name:", G.edParamName},
                      {G.lblDataType, "&Data type:", G.cbDataType},
                      {G.lblParamValue, "&Value:", G.edParamValue}};
        for (const Lbl& L : Labels) {
            EXPECT_EQ(L.L->Caption(), L.Caption);
            EXPECT_EQ(L.L->FocusControl(), L.Focus);
        }
        EXPECT_TRUE(G.btnOK->Default());
        EXPECT_TRUE(G.btnCancel->Cancel());
        EXPECT_EQ(G.cbDataType->Style(), vcl::csDropDownList);
        // The item index doubles as the ordinal of the data type, 0 for stUnknown up to 12 for
        // stBlob. Other tests rely on this when they select int(stInteger).
        ASSERT_EQ(G.cbDataType->Items()->Count(), 13);
        EXPECT_EQ(G.cbDataType->Items()->Get(0), "stUnknown");
        EXPECT_EQ(G.cbDataType->Items()->Get(12), "stBlob");
        // The first parameter is selected and shown.
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"lo", "hi"}));
        EXPECT_EQ(G.lbParamNames->ItemIndex(), 0);
        EXPECT_EQ(G.edParamName->Text(), "lo");
        EXPECT_TRUE(G.btnDelete->Enabled());
        // Help leaves the dialog open, so the same script can go on to close it with Cancel.
        G.btnHelp->Click();
        G.btnCancel->Click();
    });
    EXPECT_EQ(Help, (std::vector<std::string>{"Params_Property"}));
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(SlxPrmEdDialogTest, WithoutParametersOnlyNewAndResetWork) {
    D->SQL()->SetText("select id from t");
    Edit([](Dlg& G) {
        EXPECT_TRUE(Lines(G).empty());
        // The element type is spelled out because the controls are of different classes, and a
        // plain braced list could not deduce a common pointer type.
        for (vcl::TControl* C : std::initializer_list<vcl::TControl*>{
                 G.btnDelete, G.edParamName, G.cbDataType, G.edParamValue, G.cbNull})
            EXPECT_FALSE(C->Enabled()) << C->Name();
        EXPECT_TRUE(G.btnNew->Enabled());
        EXPECT_TRUE(G.btnReset->Enabled());
        G.btnNew->Click();
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"p1"}));
        EXPECT_EQ(G.lbParamNames->ItemIndex(), 0);
        EXPECT_TRUE(G.btnDelete->Enabled());
        G.btnOK->Click();
    });
    ASSERT_EQ(D->Params()->Count(), 1);
    // The first two snapshot fields are the name and the alias, which are equal for a parameter
    // just made with New.
    EXPECT_EQ(slxtest::ParamsSnapshot(*D->Params()), (std::vector<std::string>{"p1|p1|0|0|0|u"}));
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(SlxPrmEdDialogTest, NewTakesTheFirstFreeNumberSoNoNameRepeats) {
    D->SQL()->SetText("select id from t");
    Edit([](Dlg& G) {
        for (int I = 0; I < 3; ++I)
            G.btnNew->Click();
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"p1", "p2", "p3"}));
        // The selection follows the newest line: after three clicks it is index 2, which is p3.
        EXPECT_EQ(G.lbParamNames->ItemIndex(), 2);
        Choose(G, 0);
        G.btnDelete->Click();  // p1 goes; the first line is selected
        EXPECT_EQ(G.edParamName->Text(), "p2");
        // With p2 and p3 left, 1 is the lowest free number, so the new parameter is p1 again and
        // not p4. It is still appended at the end of the list.
        G.btnNew->Click();
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"p2", "p3", "p1"}));
        // The new line edits the new parameter, not an older one of its name.
        G.edParamName->SetText("fresh");
        G.btnOK->Click();
    });
    // Order and names match the list in the dialog. The rename reached the third parameter, whose
    // name stays p1 while its alias becomes fresh.
    EXPECT_EQ(slxtest::ParamsSnapshot(*D->Params()),
              (std::vector<std::string>{"p2|p2|0|0|0|u", "p3|p3|0|0|0|u", "p1|fresh|0|0|0|u"}));
}

TEST_F(SlxPrmEdDialogTest, RenameTypeValueAndNullGoStraightIntoTheList) {
    Edit([&](Dlg& G) {
        // Two SetText calls stand for typing: the list line has to change after each one, without
        // the edit losing the focus.
        G.edParamName->SetText("l");
        EXPECT_EQ(Lines(G)[0], "l");
        G.edParamName->SetText("low");
        EXPECT_EQ(Lines(G)[0], "low") << "the line follows each keystroke";
        EXPECT_EQ(D->Params()->Items(0)->Name(), "lo") << "only the alias changes";
        // The type is chosen first, so that the text typed next is converted to an integer. The
        // checks on D inside the script show that edits reach the dataset while the dialog is
        // still open.
        G.cbDataType->Select(int(stInteger));
        EXPECT_EQ(G.edParamValue->Text(), "");
        TypeValue(G, "12");
        EXPECT_EQ(D->Params()->Items(0)->GetAsInteger(), 12);
        // Leaving the edit unchanged changes nothing, a null stays null.
        G.cbNull->SetChecked(true);
        EXPECT_TRUE(D->Params()->Items(0)->IsNull());
        EXPECT_EQ(G.edParamValue->Text(), "");
        // Leaving an empty edit must not turn the null into an empty or zero value, so the
        // parameter is expected to be null still.
        TypeValue(G, "");
        EXPECT_TRUE(D->Params()->Items(0)->IsNull());
        // Unchecking takes the edit's text as the value again.
        G.edParamValue->SetText("7");
        G.cbNull->SetChecked(false);
        EXPECT_FALSE(D->Params()->Items(0)->IsNull());
        EXPECT_EQ(D->Params()->Items(0)->GetAsInteger(), 7);
        // Selecting shows the other parameter; the null box follows it.
        Choose(G, 1);
        EXPECT_EQ(G.edParamName->Text(), "hi");
        // The second parameter was never touched, so it shows stUnknown and an empty value and
        // nothing carried over from the first.
        EXPECT_EQ(G.cbDataType->ItemIndex(), int(stUnknown));
        EXPECT_EQ(G.edParamValue->Text(), "");
        G.btnOK->Click();
    });
    // Name lo, alias low, type 2 and value 7: the last value wins over the earlier 12 and the null
    // in between.
    EXPECT_EQ(slxtest::ParamsSnapshot(*D->Params())[0], "lo|low|2|0|7|b");
    // The form is marked once by OK, however many edits were made before it.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST_F(SlxPrmEdDialogTest, CancelPutsBackExactlyWhatWasThere) {
    // One parameter holds a value and the other is cleared, so putting back is tested for both
    // states.
    D->Params()->Items(0)->SetAsString("kept");
    D->Params()->Items(1)->Clear();
    // Taken once for the whole run. The plays share the dataset, so a play that was not fully
    // undone would also spoil the comparison for those after it.
    const auto Before = slxtest::ParamsSnapshot(*D->Params());
    using Play = std::function<void(Dlg&)>;
    const Play Plays[] = {
        [](Dlg& G) { G.edParamName->SetText("renamed"); },
        [](Dlg& G) {
            G.cbDataType->Select(int(stFloat));
            TypeValue(G, "2.5");
        },
        [](Dlg& G) { G.cbNull->SetChecked(true); },
        [](Dlg& G) {
            G.btnNew->Click();
            G.btnNew->Click();
        },
        [](Dlg& G) {
            // Two deletes empty the list, so Cancel has to bring back both parameters and not just
            // their contents.
            G.btnDelete->Click();
            G.btnDelete->Click();
        },
        [](Dlg& G) {
            // Reset replaces the items with new ones built from the SQL text, which on their own
            // would lack the value kept; Cancel must still restore it.
            G.btnDelete->Click();
            G.btnReset->Click();
            G.btnNew->Click();
        },
        // An error inside the dialog is reported; closing still puts back.
        [](Dlg& G) {
            G.cbDataType->Select(int(stInteger));
            // The text cannot be converted to an integer, so moving the focus away raises the one
            // error that is counted at the end.
            TypeValue(G, "no number");
        },
    };
    for (const Play& P : Plays) {
        // The value edit still has the focus when the dialog closes.
        Edit(
            [&](Dlg& G) {
                P(G);
                // After both parameters are deleted the value edit is disabled and cannot take the
                // focus, so this step is skipped for that play.
                if (G.edParamValue->CanFocus()) {
                    G.edParamValue->SetFocus();
                    // This text is still pending when Cancel is clicked, and it must not be stored
                    // in the parameter while the dialog closes.
                    G.edParamValue->SetText("123");
                }
                G.btnCancel->Click();
            },
            false);
        EXPECT_EQ(slxtest::ParamsSnapshot(*D->Params()), Before);
    }
    EXPECT_EQ(Designer.ModifiedCount(), 0);
    EXPECT_EQ(Reported.size(), 1u) << "the text that is no number";
}

TEST_F(SlxPrmEdDialogTest, ResetRebuildsFromTheSqlText) {
    D->SQL()->SetText("select id from t where id between :a and :b or id = :c");
    Edit([&](Dlg& G) {
        // Delete, New and a rename leave b, c and x, a list that no longer fits the SQL text.
        // Reset has to drop the added item as well as bring back the deleted a.
        G.btnDelete->Click();
        G.btnNew->Click();
        G.edParamName->SetText("x");
        G.btnReset->Click();
        EXPECT_EQ(Lines(G), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(G.lbParamNames->ItemIndex(), 0);
        G.btnOK->Click();
    });
    EXPECT_EQ(D->Params()->Count(), 3);
}

TEST_F(SlxPrmEdDialogTest, The256thNewDoesNothing) {
    D->SQL()->SetText("select id from t");
    Edit([](Dlg& G) {
        // One click more than the limit: the first 255 make p1 to p255 at indexes 0 to 254, and
        // the last adds no line and raises no error.
        for (int I = 0; I < 256; ++I)
            G.btnNew->Click();
        EXPECT_EQ(G.lbParamNames->Items()->Count(), 255);
        EXPECT_EQ(G.lbParamNames->Items()->Get(254), "p255");
        G.btnOK->Click();
    });
    EXPECT_EQ(D->Params()->Count(), 255);
}

TEST_F(SlxPrmEdDialogTest, EditedValuesRunAndSurviveTheFormStream) {
    FillRows(6);
    Edit([](Dlg& G) {
        // Both parameters start as stUnknown, so each gets its type before its value; the texts 2
        // and 5 are then bound as integers when the query runs.
        G.cbDataType->Select(int(stInteger));
        TypeValue(G, "2");
        Choose(G, 1);
        G.cbDataType->Select(int(stInteger));
        TypeValue(G, "5");
        G.btnOK->Click();
    });
    D->Open();
    // The expected rows come from a query with the ids written out, so the comparison does not
    // depend on parameters at all.
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id, v from t where id in (2, 5) order by id"));
    D->Close();
    // Written as the form writes the list, read into a fresh dataset.
    vcl::TMemoryStream S;
    vcl::TWriter(&S).WriteProperties(D->Params());
    // Writing leaves the position at the end of the stream, so it has to be rewound before the
    // reader starts.
    S.SetPosition(0);
    // The same SQL text gives the fresh dataset its own lo and hi without type or value, so what
    // it shows afterwards can only come from the stream.
    auto Fresh = NewDataset("select id, v from t where id = :lo or id = :hi");
    vcl::TReader(&S).ReadProperties(Fresh->Params());
    EXPECT_EQ(slxtest::ParamsSnapshot(*Fresh->Params()), slxtest::ParamsSnapshot(*D->Params()));
    // Equal snapshots are not enough; the parameters read back must also select the same two rows.
    Fresh->Open();
    EXPECT_EQ(DatasetRows(*Fresh),
              SqliteRows("select id, v from t where id in (2, 5) order by id"));
}

}  // namespace
