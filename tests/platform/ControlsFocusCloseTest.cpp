// Focus moves fire the left control's OnExit before the entered one's
// OnEnter; a modal form leaves its focus and runs OnClose when its script
// ends, also when the script raises; the folder list and drive combo box;
// the shell's open goes to the hook as the caller gave it.
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/forms/FileCtrl.h"
#include "platform/win/Windows.h"

namespace {

using namespace vcl;

struct TTwoEdits {
    TOwned<TForm> F{Create<TForm>(nullptr)};
    TEdit* A = Create<TEdit>(F.get());
    TEdit* B = Create<TEdit>(F.get());
    std::vector<std::string> Log;
    TTwoEdits() {
        F->SetName("TwoEdits");
        A->SetParent(F.get());
        B->SetParent(F.get());
        A->SetOnEnter([this](TObject*) { Log.push_back("enter A"); });
        A->SetOnExit([this](TObject*) { Log.push_back("exit A"); });
        B->SetOnEnter([this](TObject*) { Log.push_back("enter B"); });
        B->SetOnExit([this](TObject*) { Log.push_back("exit B"); });
        F->SetOnClose([this](TObject*, TCloseAction&) {
            Log.push_back("close " + std::to_string(int(F->ModalResult())));
        });
    }
};

TEST(ControlsFocusCloseTest, FocusAndCloseEventsInOrder) {
    TTwoEdits T;
    QueueModalScript("TwoEdits", [&](TCustomForm&) {
        T.A->SetFocus();
        T.A->SetFocus();  // already focused: nothing
        T.B->SetFocus();
    });
    EXPECT_EQ(T.F->ShowModal(), mrCancel);
    EXPECT_EQ(T.Log,
              (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B", "close 2"}));
    EXPECT_EQ(T.F->ActiveControl(), nullptr);
}

TEST(ControlsFocusCloseTest, AScriptThatRaisesStillClosesTheForm) {
    TTwoEdits T;
    QueueModalScript("TwoEdits", [&](TCustomForm&) {
        T.A->SetFocus();
        throw EConvertError("typed wrong");
    });
    EXPECT_THROW(T.F->ShowModal(), EConvertError);
    EXPECT_EQ(T.Log, (std::vector<std::string>{"enter A", "exit A", "close 2"}));
    EXPECT_FALSE(T.F->Modal());
}

TEST(ControlsFocusCloseTest, FolderListAndDriveCombo) {
    auto F = MakeOwned<TForm>(nullptr);
    auto* L = Create<TDirectoryListBox>(F.get());
    auto* D = Create<TDriveComboBox>(F.get());
    int Changes = 0;
    L->SetOnChange([&](TObject*) { ++Changes; });
    const std::string Root = std::filesystem::temp_directory_path().string();
    L->SetDirectory(Root);
    EXPECT_EQ(L->Directory(), ExcludeTrailingPathDelimiter(Root));
    EXPECT_EQ(Changes, 1);
    L->SetDirectory(Root);
    EXPECT_EQ(Changes, 1) << "the same folder is no change";
    EXPECT_THROW(L->SetDirectory(Root + "/no/such/folder"), EInOutError);
    EXPECT_EQ(L->Directory(), ExcludeTrailingPathDelimiter(Root));
    EXPECT_EQ(D->Drive(), '/');
    EXPECT_THROW(D->SetDrive('C'), EInvalidOperation);
    EXPECT_THROW(L->SetDrive('\0'), EInvalidOperation);
}

TEST(ControlsFocusCloseTest, ShellOpenReachesTheHookUnchanged) {
    std::vector<win::TShellCall> Calls;
    win::SetShellExecuteHook([&](const win::TShellCall& C) -> intptr_t {
        Calls.push_back(C);
        return 42;
    });
    EXPECT_EQ(win::ShellExecuteA(nullptr, "open", "a b;$(x)'\"", "", "", win::SW_SHOWNORMAL), 42);
    win::SetShellExecuteHook(nullptr);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].File, "a b;$(x)'\"");
    // Without the hook, only "open" of a named file starts anything.
    EXPECT_LE(win::ShellExecuteA(nullptr, "print", "x", "", "", win::SW_SHOWNORMAL), 32);
    EXPECT_LE(win::ShellExecuteA(nullptr, "open", "", "", "", win::SW_SHOWNORMAL), 32);
}

}  // namespace
