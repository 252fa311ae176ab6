// Headless forms and controls: which changes from code fire events, buttons
// and modal results, tab order and focus, ShowModal played by a queued
// script, and the screen's list of forms.
#include <gtest/gtest.h>

#include "platform/forms/Controls.h"
#include "platform/forms/StdCtrls.h"

using namespace vcl;

namespace {

// A form with an edit, a check box, a combo box and two buttons.
struct TTestForm {
    // Must stay the first member: the initializers below call Add, which needs the form to exist.
    // The form owns every control, so the raw pointers are good for as long as F is.
    TOwned<TForm> F{Create<TForm>(nullptr)};
    TEdit* Edit = Add<TEdit>("Edit1", 0);
    TCheckBox* Check = Add<TCheckBox>("Check1", 1);
    TComboBox* Combo = Add<TComboBox>("Combo1", 2);
    TButton* Ok = Add<TButton>("Ok", 3);
    TButton* Other = Add<TButton>("Other", 4);

    template <class T>
    T* Add(const char* Name, int Tab) {
        // The form is passed as owner, which frees the control, and set below as parent, which
        // gives it a place in the tab order. The name is what FindComponent looks up in the modal
        // script.
        T* C = Create<T>(F.get());
        C->SetName(Name);
        C->SetParent(F.get());
        C->SetTabOrder(Tab);
        return C;
    }
    TTestForm() {
        // The modal scripts are queued under this name.
        F->SetName("TestForm");
        Combo->Items()->SetText("a\nb\nc");
        Ok->SetModalResult(mrOk);
    }
};

TEST(ControlsTest, ChangesFromCodeFireEventsAsTheFrameworkDoes) {
    TTestForm T;
    std::vector<std::string> Fired;
    T.Edit->SetOnChange([&](TObject*) { Fired.push_back("edit"); });
    T.Check->SetOnClick([&](TObject*) { Fired.push_back("check"); });
    T.Combo->SetOnChange([&](TObject*) { Fired.push_back("combo"); });
    T.Edit->SetText("x");
    T.Edit->SetText("x");  // no change, no event
    T.Check->SetChecked(true);
    T.Check->SetChecked(true);
    T.Combo->SetItemIndex(1);  // from code: no event
    EXPECT_EQ(T.Combo->Text(), "b");
    T.Combo->Select(2);  // the user's choice
    EXPECT_EQ(T.Combo->ItemIndex(), 2);
    // The list has three entries, so 7 is outside 0 to 2. The selection is dropped without an
    // event, and the one "combo" in the log comes from Select.
    T.Combo->SetItemIndex(7);
    EXPECT_EQ(T.Combo->ItemIndex(), -1) << "out of range selects nothing";
    EXPECT_EQ(Fired, (std::vector<std::string>{"edit", "check", "combo"}));
}

TEST(ControlsTest, ButtonsClickAndSetTheFormsModalResult) {
    TTestForm T;
    int Clicks = 0;
    T.Other->SetOnClick([&](TObject* Sender) {
        EXPECT_EQ(Sender, T.Other);
        ++Clicks;
    });
    T.Other->Click();
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(T.F->ModalResult(), mrNone) << "a button without modal result";
    T.Other->SetVisible(false);
    T.Other->Click();
    EXPECT_EQ(Clicks, 1) << "a hidden button cannot be pressed";
    // The button carries mrOk from the set-up and hands it to the form, even though the form is
    // not being shown.
    T.Ok->Click();
    EXPECT_EQ(T.F->ModalResult(), mrOk);
}

TEST(ControlsTest, TabOrderSkipsWhatCannotTakeTheFocus) {
    TTestForm T;
    EXPECT_EQ(T.F->FindNextControl(T.Edit, true), T.Check);
    T.Check->SetEnabled(false);
    EXPECT_EQ(T.F->FindNextControl(T.Edit, true), T.Combo);
    EXPECT_EQ(T.F->FindNextControl(T.Edit, false), T.Other) << "backwards wraps round";
    // FindNextControl only looks, while SelectNext moves the focus. Going forward from the last
    // control wraps round to Edit.
    T.F->SelectNext(T.Other, true);
    EXPECT_EQ(T.F->ActiveControl(), T.Edit);
    EXPECT_TRUE(T.Edit->Focused());
    // Check is still disabled, so asking for the focus raises an error and is not silently
    // ignored.
    EXPECT_THROW(T.Check->SetFocus(), EInvalidOperation);
}

TEST(ControlsTest, ShowModalRunsTheScriptQueuedForTheFormsName) {
    TTestForm T;
    // There is no user to wait for, so showing without a script is an error and not a hang.
    EXPECT_THROW(T.F->ShowModal(), EInvalidOperation) << "no script queued";
    bool Shown = false;
    T.F->SetOnShow([&](TObject*) { Shown = true; });
    // Runs inside ShowModal, so the checks see the form while it is up. Each call takes one script
    // queued for the form's name, oldest first.
    QueueModalScript("TestForm", [&](TCustomForm& F) {
        EXPECT_TRUE(Shown) << "OnShow before the user acts";
        EXPECT_TRUE(F.Modal());
        EXPECT_TRUE(F.Visible());
        EXPECT_EQ(Screen()->ActiveForm(), &F);
        static_cast<TEdit*>(F.FindComponent("Edit1"))->SetText("typed");
        static_cast<TButton*>(F.FindComponent("Ok"))->Click();
    });
    QueueModalScript("TestForm", [](TCustomForm&) {});  // the user closes the window
    QueueModalScript("Elsewhere", [](TCustomForm&) {});
    EXPECT_EQ(T.F->ShowModal(), mrOk);
    EXPECT_EQ(T.Edit->Text(), "typed");
    EXPECT_FALSE(T.F->Visible());
    // The empty script sets no result and gives mrCancel, so the mrOk of the first showing is not
    // carried over.
    EXPECT_EQ(T.F->ShowModal(), mrCancel);
    // The script for "Elsewhere" is left, as no form of that name was shown. The queue does not
    // belong to a form, so it is emptied here to keep the script out of later tests.
    EXPECT_EQ(PendingModalScripts(), 1);
    ClearModalScripts();
    EXPECT_EQ(PendingModalScripts(), 0);
}

TEST(ControlsTest, TheScreenListsTheFormsThatExist) {
    // Counted relative to the start, so forms that already exist do not matter. New forms go to
    // the end of the list.
    const int Before = Screen()->FormCount();
    auto A = MakeOwned<TForm>(nullptr);
    {
        auto B = MakeOwned<TForm>(nullptr);
        // ASSERT stops the test here on a wrong count, before the index below is used.
        ASSERT_EQ(Screen()->FormCount(), Before + 2);
        EXPECT_EQ(Screen()->Forms(Before + 1), B.get());
    }
    ASSERT_EQ(Screen()->FormCount(), Before + 1);
    EXPECT_EQ(Screen()->Forms(Before), A.get());
}

TEST(ControlsTest, FreeingAParentOrAChildKeepsTheTreeSound) {
    auto F = MakeOwned<TForm>(nullptr);
    auto* Panel = Create<TPanel>(F.get());
    Panel->SetParent(F.get());
    auto* Edit = Create<TEdit>(F.get());
    // The edit is owned by the form but sits in the panel. Freeing it has to undo both links and
    // the form's active control.
    Edit->SetParent(Panel);
    F->SetActiveControl(Edit);
    Edit->Free();
    EXPECT_EQ(Panel->ControlCount(), 0);
    EXPECT_EQ(F->ActiveControl(), nullptr) << "a freed control gives up the focus";
    // Has a parent but no owner, so freeing the panel must not delete it and the test frees it
    // itself.
    auto* Orphan = Create<TEdit>(nullptr);
    Orphan->SetParent(Panel);
    Panel->Free();
    EXPECT_EQ(Orphan->Parent(), nullptr) << "a freed parent lets go of its children";
    Orphan->Free();
}

TEST(ControlsTest, WipeClearsAnEditWithoutAnEvent) {
    TEdit E(nullptr);
    int Changes = 0;
    E.SetText("secret");
    // Set after the text, so that only an event from Wipe would be counted.
    E.SetOnChange([&](TObject*) { ++Changes; });
    E.Wipe();
    EXPECT_EQ(E.Text(), "");
    EXPECT_EQ(Changes, 0);
}

}  // namespace
