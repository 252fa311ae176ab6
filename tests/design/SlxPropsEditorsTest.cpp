// The file and folder property editors through the inspector: the dialogs as
// they are set up, what OK stores, cancel, and the folder dialog's own
// controls kept in step; the about verb of the driver-neutral editor.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "design/SlxDirEd.h"
#include "design/SlxProps.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "sqlany/SlxAsa.h"
#include "support/design/DesignFixture.h"
#include "support/sqlany/AsaFixture.h"

namespace {

using namespace slx;
using slxtest::TTempDir;

// A session is selected in the inspector, and the tests press the dialog buttons of its file and
// folder properties. The dialogs run against a real temporary folder, because the file dialog
// refuses names that do not exist.
class SlxPropsEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        slxtest::RegisterPackages();
        Session = vcl::MakeOwned<TAsaSession>(nullptr);
        Session->SetName("Session1");
        Inspector.Select({Session.get()});
        // Only the existence of these files matters, not their content.
        std::ofstream(Temp.File("sales.db")) << "x";
        std::ofstream(Temp.File("client.dll")) << "x";
        // Creates lib as well as lib/sub; the folder tests start in the first and step into the
        // second.
        std::filesystem::create_directories(Temp.File("lib/sub"));
    }
    void TearDown() override {
        // An unused script means a dialog did not open, so the count is checked before the clear
        // wipes it.
        EXPECT_EQ(vcl::PendingModalScripts(), 0);
        vcl::ClearModalScripts();
        vcl::ClearFileDialogAnswers();
        slxtest::ClearDesigner();
    }
    // An empty optional plays the user cancelling. The answer must be queued before the button is
    // pressed.
    void AnswerFile(std::optional<std::string> File) {  // the next file dialog's answer
        vcl::QueueFileDialogAnswer("OpenDialog", std::move(File));
    }

    TTempDir Temp;
    vcl::TOwned<TAsaSession> Session;
    designer::TDesigner Designer{nullptr};
    designer::TObjectInspector Inspector{Designer};
};

TEST_F(SlxPropsEditorsTest, EveryFileAndFolderEditorHasADialogButtonAndReverts) {
    for (const char* Prop : {"LibraryFile", "LibraryPath", "LoginDatabase"})
        EXPECT_EQ(Inspector.Attributes(Prop),
                  (designer::TPropertyAttributes{designer::paDialog, designer::paRevertable}))
            << Prop;
}

TEST_F(SlxPropsEditorsTest, FilesChosenAreStoredWholeOrByNameCancelKeepsTheValue) {
    // The two editors differ in what they keep: LoginDatabase stores the whole path, while
    // LibraryFile cuts it to the bare name, here client.dll.
    struct Case {
        const char* Prop;
        std::string Chosen;  // empty: cancel
        std::string Stored;
    } Cases[] = {
        {"LoginDatabase", Temp.File("sales.db"), Temp.File("sales.db")},
        {"LibraryFile", Temp.File("client.dll"), "client.dll"},
        {"LoginDatabase", "", "before"},
        {"LibraryFile", "", "before"},
        // A file that does not exist is refused by the dialog's options.
        {"LoginDatabase", Temp.File("missing.db"), "before"},
    };
    for (const Case& C : Cases) {
        // Starting from a known value makes a cancel visible: the property must still read
        // "before" afterwards.
        Inspector.SetValue(C.Prop, "before");
        // Read after SetValue, so that a mark made by setting the start value is not counted as
        // the dialog's.
        int Marks = Designer.ModifiedCount();
        AnswerFile(C.Chosen.empty() ? std::nullopt : std::optional<std::string>(C.Chosen));
        EXPECT_TRUE(Inspector.PressDialog(C.Prop));
        EXPECT_EQ(Inspector.Value(C.Prop), C.Stored) << C.Prop << " " << C.Chosen;
        // Only a choice that is stored marks the form. Cancelled and refused choices leave the
        // count where it was.
        EXPECT_EQ(Designer.ModifiedCount(), Marks + (C.Stored == "before" ? 0 : 1));
    }
}

TEST_F(SlxPropsEditorsTest, TheFileDialogIsPresetWithFilterAndOptionsAndIsFreed) {
    struct Case {
        const char* Prop;
        const char* Filter;
    } Cases[] = {
        {"LoginDatabase", "Databases (*.db)|*.db|All Files (*.*)|*.*"},
        {"LibraryFile", "Library Files (*.dll)|*.dll|All Files (*.*)|*.*"},
    };
    for (const Case& C : Cases) {
        Inspector.SetValue(C.Prop, Temp.File("sales.db"));
        // The dialog is owned by the application, so one that was not freed would leave this count
        // higher after the press.
        int Before = vcl::Application()->ComponentCount();
        // Without this flag the checks inside the script would pass unnoticed if the dialog never
        // ran.
        bool Ran = false;
        vcl::QueueFileDialogScript("OpenDialog", [&](vcl::TOpenDialog& D) {
            Ran = true;
            EXPECT_EQ(D.Owner(), vcl::Application());
            EXPECT_EQ(D.FileName(), Temp.File("sales.db"));
            EXPECT_EQ(D.Filter(), C.Filter);
            EXPECT_EQ(D.Options(), (vcl::TOpenOptions{vcl::ofNoChangeDir, vcl::ofPathMustExist,
                                                      vcl::ofFileMustExist}));
            // No file name means cancel, so the property keeps its value and the next case is not
            // affected.
            return std::optional<std::string>();
        });
        EXPECT_TRUE(Inspector.PressDialog(C.Prop));
        EXPECT_TRUE(Ran);
        EXPECT_EQ(vcl::Application()->ComponentCount(), Before) << "the dialog was not freed";
    }
}

TEST_F(SlxPropsEditorsTest, TheFolderDialogReportsWhatItsEditShows) {
    const std::string Lib = Temp.File("lib");
    struct Case {
        std::string Preset;
        std::function<void(TSolenPathDialog&)> User;
        std::string Stored;
    } Cases[] = {
        // OK at once stores the preset folder as the list shows it.
        {Lib, [](TSolenPathDialog& D) { D.btnOK->Click(); }, Lib},
        // A folder picked in the list.
        {Lib,
         [](TSolenPathDialog& D) {
             // Opening the folder in the list must also update the edit, because OK stores the
             // edit's text: here lib becomes lib/sub.
             D.dlDirList->OpenItem("sub");
             D.btnOK->Click();
         },
         Lib + "/sub"},
        // A typed text, even of no folder, is stored as typed.
        {Lib,
         [](TSolenPathDialog& D) {
             // The list cannot follow to a folder that does not exist, yet the text is stored, so
             // OK does not check it.
             D.edPath->SetText("/no/such/place");
             D.btnOK->Click();
         },
         "/no/such/place"},
        // A folder that cannot be selected opens the root.
        {Temp.File("gone"), [](TSolenPathDialog& D) { D.btnOK->Click(); }, "/"},
        {"relative", [](TSolenPathDialog& D) { D.btnOK->Click(); }, "/"},
        {Lib,
         [](TSolenPathDialog& D) {
             // The edit has changed by the time Cancel is clicked, but the property must keep the
             // preset.
             D.edPath->SetText("/x");
             D.btnCancel->Click();
         },
         Lib},
    };
    for (const Case& C : Cases) {
        Session->SetLibraryPath(C.Preset);
        // The script holds C by reference, which works because PressDialog plays it before this
        // turn of the loop ends.
        vcl::QueueModalScript("SolenPathDialog", [&](vcl::TCustomForm& F) {
            C.User(static_cast<TSolenPathDialog&>(F));
        });
        EXPECT_TRUE(Inspector.PressDialog("LibraryPath"));
        EXPECT_EQ(Session->LibraryPath(), C.Stored) << C.Preset;
    }
}

TEST_F(SlxPropsEditorsTest, TheFolderDialogAsLaidOut) {
    // Created directly and never shown, with no owner, so the TOwned handle is what frees it.
    auto D = vcl::MakeOwned<TSolenPathDialog>(nullptr);
    EXPECT_EQ(D->Name(), "SolenPathDialog");
    EXPECT_EQ(D->Caption(), "Choose Folder");
    EXPECT_EQ(D->BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(D->Position(), vcl::poScreenCenter);
    EXPECT_EQ(D->ClientWidth(), 273);
    EXPECT_EQ(D->ClientHeight(), 289);
    EXPECT_EQ(D->Font().Name, "MS Sans Serif");
    struct Label {
        vcl::TLabel* L;
        const char* Caption;
        vcl::TWinControl* Focus;
    } Labels[] = {{D->Label1, "Location:", nullptr},
                  {D->Label2, "&Path:", D->edPath},
                  {D->Label3, "&Directories:", D->dlDirList},
                  {D->Label4, "Dri&ves:", D->dcDrive}};
    for (const Label& L : Labels) {
        EXPECT_EQ(L.L->Caption(), L.Caption);
        EXPECT_EQ(L.L->FocusControl(), L.Focus) << L.Caption;
    }
    // The array is in tab order, so each control's index is also its expected TabOrder.
    vcl::TWinControl* Tabs[] = {D->edPath, D->dlDirList, D->dcDrive, D->btnOK, D->btnCancel};
    for (int I = 0; I < 5; ++I)
        EXPECT_EQ(Tabs[I]->TabOrder(), I);
    EXPECT_EQ(D->btnOK->Caption(), "OK");
    EXPECT_TRUE(D->btnOK->Default());
    EXPECT_EQ(D->btnOK->ModalResult(), vcl::mrOk);
    EXPECT_EQ(D->btnCancel->Caption(), "Cancel");
    EXPECT_TRUE(D->btnCancel->Cancel());
    EXPECT_EQ(D->btnCancel->ModalResult(), vcl::mrCancel);
    // Components in creation order, as the form resource lists them.
    const char* Order[] = {"Label1",    "Label2",  "Label3", "Label4",   "edPath",
                           "dlDirList", "dcDrive", "btnOK",  "btnCancel"};
    // A hard stop on a wrong count, since the loop below indexes components 0 to 8.
    ASSERT_EQ(D->ComponentCount(), 9);
    for (int I = 0; I < 9; ++I)
        EXPECT_EQ(D->Components(I)->Name(), Order[I]);
}

TEST_F(SlxPropsEditorsTest, ABlankPresetKeepsTheFolderTheDialogOpenedWith) {
    auto D = vcl::MakeOwned<TSolenPathDialog>(nullptr);
    std::string Opened = D->dlDirList->Directory();
    // Spaces alone count as no preset, so the list stays on its folder instead of falling back to
    // the root as it does for a folder that cannot be selected.
    D->SetPath("   ");
    EXPECT_EQ(D->dlDirList->Directory(), Opened);
    // Path reads the edit and not the list, so it is empty here although the list already has a
    // folder.
    EXPECT_EQ(D->Path(), "");  // nothing has reached the edit yet
    D->edPath->SetText("typed");
    EXPECT_EQ(D->Path(), "typed");
}

TEST_F(SlxPropsEditorsTest, OneVerbNamingTheSuiteAndItsVersion) {
    // Overriding Edit with a counter shows whether the verb reaches it, without opening a dialog
    // and without needing a component or designer, which are both null.
    struct TCounting : TSolenAboutComponentEditor {
        using TSolenAboutComponentEditor::TSolenAboutComponentEditor;
        int Edits = 0;
        void Edit() override { ++Edits; }
    } E(nullptr, nullptr);
    EXPECT_EQ(E.GetVerbCount(), 1);
    EXPECT_EQ(E.GetVerb(0), "Abo&ut Solenix 1.96a...");
    // There is one verb, so index 1 is out of range: its caption is empty and executing it does
    // nothing.
    EXPECT_EQ(E.GetVerb(1), "");
    E.ExecuteVerb(1);
    EXPECT_EQ(E.Edits, 0);
    E.ExecuteVerb(0);
    EXPECT_EQ(E.Edits, 1);
}

}  // namespace
