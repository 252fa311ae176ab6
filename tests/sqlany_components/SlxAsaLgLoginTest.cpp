// The login component and its dialog on the real road: the dialog as laid
// out, played by scripts that type, choose and press like a user, the
// session it fills and connects, cancel, auto-connect and failed connects.
#include <unistd.h>

#include "platform/designer/Designer.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "sqlany_components/SlxAsaLg.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using namespace slxtest;
using vcl::TCustomForm;

namespace {

// Each test queues a script for the dialog by form name and then runs the login. The script plays
// while the dialog is shown and must end by pressing OK or Cancel, or the modal call would not
// come back.
class SlxAsaLgLoginTest : public AsaFixture {
protected:
    // The base set-up comes first because the login is linked to its session. Messages that reach
    // the application's exception hook are collected in Reported, so a test can check errors that
    // were shown and not raised.
    void SetUp() override {
        AsaFixture::SetUp();
        vcl::Application()->SetOnException(
            [this](vcl::TObject*, const vcl::Exception& E) { Reported.push_back(E.Message()); });
        Login = vcl::MakeOwned<TAsaLogin>(nullptr);
        Login->SetSession(&Session());
    }
    void TearDown() override {
        // Counted before the queue is cleared, since clearing would hide a dialog that a test
        // expected but that was not shown.
        EXPECT_EQ(vcl::PendingModalScripts(), 0) << "a queued dialog script was not used";
        vcl::ClearModalScripts();
        vcl::ClearFileDialogAnswers();
        // The handler captures this fixture, so it is removed before the fixture goes away. The
        // login is freed before the base class takes down the session it is linked to.
        vcl::Application()->SetOnException(nullptr);
        Login.reset();
        AsaFixture::TearDown();
    }
    // The cast is unchecked and holds because the scripts are queued under "AsaLoginForm", the
    // name of this form class's instances.
    static TAsaLoginForm& Dlg(TCustomForm& F) { return static_cast<TAsaLoginForm&>(F); }

    vcl::TOwned<TAsaLogin> Login;
    std::vector<std::string> Reported;
};

TEST_F(SlxAsaLgLoginTest, TheDialogAsLaidOut) {
    auto F = vcl::MakeOwned<TAsaLoginForm>(nullptr);
    EXPECT_EQ(F->Name(), "AsaLoginForm");
    EXPECT_EQ(F->Caption(), "Sybase SQL Anywhere Login");
    EXPECT_EQ(F->ClientWidth(), 313);
    EXPECT_EQ(F->ClientHeight(), 310);
    EXPECT_EQ(F->BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(F->FormStyle(), vcl::fsStayOnTop);
    EXPECT_EQ(F->Position(), vcl::poScreenCenter);
    EXPECT_EQ(F->Font().Name, "MS Sans Serif");
    struct Ctl {
        const char* Name;
        const char* Parent;
        int L, T, W, H;
        const char* Caption;
    };
    const Ctl Table[] = {
        {"gbLogin", "AsaLoginForm", 8, 3, 297, 266, ""},
        {"lblUserID", "gbLogin", 16, 22, 0, 0, "&User ID:"},
        {"edPassword", "gbLogin", 96, 47, 185, 21, ""},
        {"pnlDatabaseParams", "gbLogin", 8, 88, 281, 169, ""},
        {"lblStartLine", "pnlDatabaseParams", 8, 63, 0, 0, "Sta&rt line:"},
        {"cbVersion", "pnlDatabaseParams", 88, 3, 185, 21, ""},
        {"btnBrowse", "pnlDatabaseParams", 200, 145, 73, 23, "&Browse..."},
        {"btnOK", "pnlButtons", 72, 7, 75, 23, "OK"},
        {"btnCancel", "pnlButtons", 152, 7, 75, 23, "Cancel"},
        {"btnMore", "pnlButtons", 232, 7, 75, 23, "More >>"},
    };
    // Positions are relative to the parent, so the parent's name is checked along with them. The
    // two fatal checks stop the test before a missing control or parent would be dereferenced.
    for (const Ctl& C : Table) {
        SCOPED_TRACE(C.Name);
        auto* X = dynamic_cast<vcl::TControl*>(F->FindComponent(C.Name));
        ASSERT_TRUE(X);
        ASSERT_TRUE(X->Parent());
        EXPECT_EQ(X->Parent()->Name(), C.Parent);
        EXPECT_EQ(X->Left(), C.L);
        EXPECT_EQ(X->Top(), C.T);
        EXPECT_EQ(X->Width(), C.W);
        EXPECT_EQ(X->Height(), C.H);
        EXPECT_EQ(X->Caption(), C.Caption);
    }
    EXPECT_EQ(F->lblPassword->FocusControl(), F->edPassword);
    EXPECT_EQ(F->edPassword->PasswordChar(), '*');
    EXPECT_FALSE(F->btnBrowse->TabStop());
    EXPECT_TRUE(F->btnOK->Default());
    EXPECT_TRUE(F->btnCancel->Cancel());
    ASSERT_EQ(F->cbVersion->Items()->Count(), 10);
    EXPECT_EQ(F->cbVersion->ItemIndex(), 0) << "FormCreate selects \"(Not listed)\"";
    EXPECT_EQ(F->cbVersion->Items()->Get(5), "SQL Anywhere 7");
    EXPECT_TRUE(F->odDatabase->Options().Contains(vcl::ofFileMustExist));
    EXPECT_EQ(F->odDatabase->Filter(), "Databases (*.db)|*.db|All Files (*.*)|*.*");
    // The exact, case-sensitive match of the library file.
    F->SetComboVendorLib("DBLIB7.DLL");
    // The upper-case name matches no entry, so the caller's own value comes back unchanged. The
    // lower-case name set next is found, and the argument is ignored.
    EXPECT_EQ(F->GetComboVendorLib("keep"), "keep");
    F->SetComboVendorLib("dblib9.dll");
    EXPECT_EQ(F->GetComboVendorLib("keep"), "dblib9.dll");
    bool Listed = false;
    for (int i = 0; i < vcl::Screen()->FormCount(); ++i)
        Listed |= vcl::Screen()->Forms(i) == F.get();
    EXPECT_TRUE(Listed) << "the screen lists the form";
}

TEST_F(SlxAsaLgLoginTest, OptionsAndTheDetailsButton) {
    EXPECT_EQ(Login->Options(), (TAsaLoginOptions{loAutoLibraryPath, loAllowDetails}));
    // The two options exclude each other: with loAlwaysDetails set, loAllowDetails is dropped, as
    // there is nothing left for the More button to open.
    Login->SetOptions({loAlwaysDetails, loAllowDetails});
    EXPECT_EQ(Login->Options(), TAsaLoginOptions{loAlwaysDetails});
    vcl::QueueModalScript("AsaLoginForm", [](TCustomForm& F) {
        auto& D = Dlg(F);
        EXPECT_TRUE(D.pnlDatabaseParams->Visible()) << "details shown from the start";
        EXPECT_EQ(D.Height(), 335);
        EXPECT_FALSE(D.btnMore->Visible());
        // With More hidden, OK and Cancel each move one place to the right, from 72 to 152 and
        // from 152 to 232, the place More had.
        EXPECT_EQ(D.btnOK->Left(), 152);
        EXPECT_EQ(D.btnCancel->Left(), 232);
        EXPECT_EQ(D.ActiveControl(), D.edUserID) << "details shown: the focus stays on the user";
        D.btnCancel->Click();
    });
    Login->DoLogin();

    Login->SetOptions({loAllowDetails});
    vcl::QueueModalScript("AsaLoginForm", [](TCustomForm& F) {
        auto& D = Dlg(F);
        // Folding away the details takes the same amount from the form and from the group box: 335
        // - 151 = 184 and 266 - 82 = 184.
        EXPECT_EQ(D.Height(), 151);
        EXPECT_EQ(D.gbLogin->Height(), 82);
        EXPECT_FALSE(D.pnlDatabaseParams->Visible());
        EXPECT_EQ(D.ActiveControl(), D.edPassword) << "a user is filled in: on to the password";
        D.btnMore->Click();
        EXPECT_EQ(D.btnMore->Caption(), "More <<");
        EXPECT_EQ(D.Height(), 335);
        D.btnMore->Click();
        EXPECT_EQ(D.btnMore->Caption(), "More >>");
        D.btnCancel->Click();
    });
    Login->DoLogin();
}

TEST_F(SlxAsaLgLoginTest, TheUserFillsTheDetailsAndTheSessionConnects) {
    // The client library also sits in the database's folder, so the library
    // folder taken from the database file is a real one.
    ASSERT_EQ(::symlink((win::ExecutableDirectory() + "dblib7.dll").c_str(),
                        Temp().File("dblib7.dll").c_str()),
              0);
    // User, password and library path are emptied and another library file is set, so the values
    // checked after the login can come only from the dialog.
    Session().SetLoginUser("");
    Session().SetLoginPassword("");
    Session().SetLibraryPath("");
    Session().SetLibraryFile("dblib5.dll");
    // The dialog shows the start line without its START= keyword, wherever in the parameters it
    // stands. On OK the keyword is put back in front, so "dbeng7 -q" is stored as "start=dbeng7
    // -q".
    Session().SetServerParams("-c 8m START=dbeng7 -q");
    const std::string Db = DatabaseFile();
    // Answers the file dialog that the Browse button opens inside the script. Both queues must be
    // filled before Execute, which returns only after the dialog has closed.
    vcl::QueueFileDialogAnswer("odDatabase", Db);
    vcl::QueueModalScript("AsaLoginForm", [&](TCustomForm& F) {
        auto& D = Dlg(F);
        EXPECT_EQ(D.edStartLine->Text(), "-c 8m dbeng7 -q");
        // The session's dblib5.dll selects none of the listed versions, so the box stays on its
        // first entry, "(Not listed)".
        EXPECT_EQ(D.cbVersion->ItemIndex(), 0);
        D.edUserID->SetText("DBA");
        D.edPassword->SetText("sql");
        D.btnMore->Click();
        // Entry 5 is "SQL Anywhere 7", which the session receives as the library file dblib7.dll.
        D.cbVersion->Select(5);
        D.edServerName->SetText(kEngineName);
        D.edStartLine->SetText("dbeng7 -q");
        D.edDatabase->SetText("");
        D.btnBrowse->Click();
        EXPECT_EQ(D.edDatabase->Text(), Db);
        D.btnOK->Click();
    });
    Login->Execute();
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Session().LoginUser(), "DBA");
    EXPECT_EQ(Session().LoginPassword(), "sql");
    EXPECT_EQ(Session().LibraryFile(), "dblib7.dll");
    EXPECT_EQ(Session().ServerParams(), "start=dbeng7 -q");
    // A start line that is not blank makes this a server connection; a blank one would select the
    // client type.
    EXPECT_EQ(Session().ServerType(), stServer);
    EXPECT_EQ(Session().LoginDatabase(), Db);
    // The default options include loAutoLibraryPath, so the folder of the chosen database becomes
    // the library path, with a slash at its end.
    EXPECT_EQ(Session().LibraryPath(), Temp().Path() + "/") << "loAutoLibraryPath";
}

TEST_F(SlxAsaLgLoginTest, StartLinesAsTyped) {
    Login->SetOptions({loAlwaysDetails});
    struct Case {
        const char* Typed;
        const char* Stored;
        TAsaServerType Type;
    };
    const Case Cases[] = {
        {"dbsrv7 -x tcpip", "start=dbsrv7 -x tcpip", stServer},
        {"START=dbeng7", "START=dbeng7", stServer},
        {"   ", "", stClient},
    };
    // A missing keyword is added in lower case, one already typed is kept in its own spelling, and
    // a line of blanks counts as empty and selects the client type.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        vcl::QueueModalScript("AsaLoginForm", [&](TCustomForm& F) {
            Dlg(F).edStartLine->SetText(C.Typed);
            Dlg(F).btnOK->Click();
        });
        // Whether the connect works is of no interest here: the settings are already in the
        // session when it is tried, so the checks below hold after an exception as well.
        try {
            Login->DoLogin();
        } catch (const EAsaException&) {  // a client connect finds no engine
        }
        EXPECT_EQ(Session().ServerParams(), C.Stored);
        EXPECT_EQ(Session().ServerType(), C.Type);
    }
}

TEST_F(SlxAsaLgLoginTest, CancelLeavesTheSessionAsItWas) {
    // The session is connected beforehand, so the test also shows that Cancel neither closes the
    // connection nor takes over the user that was typed.
    Connect();
    vcl::QueueModalScript("AsaLoginForm", [](TCustomForm& F) {
        Dlg(F).edUserID->SetText("someone");
        Dlg(F).btnCancel->Click();
    });
    Login->Execute();
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Session().LoginUser(), "DBA");
}

TEST_F(SlxAsaLgLoginTest, AWrongPasswordRaisesAndRestoresTheLibrary) {
    vcl::QueueModalScript("AsaLoginForm", [](TCustomForm& F) {
        auto& D = Dlg(F);
        D.edPassword->SetText("wrong");
        D.cbVersion->Select(7);  // "SQL Anywhere 9"
        D.edStartLine->SetText("dbeng7");
        D.btnOK->Click();
    });
    EXPECT_THROW(Login->Execute(), EAsaException) << "loAutoConnect is off: the dialog shows";
    EXPECT_FALSE(Session().Connected());
    // After the failed connect the library file and path are back at their values from before the
    // dialog, although another version was chosen in it. The password is not rolled back, so the
    // next attempt starts from what was typed.
    EXPECT_EQ(Session().LibraryFile(), "dblib7.dll");
    EXPECT_EQ(Session().LibraryPath(), win::ExecutableDirectory());
    EXPECT_EQ(Session().LoginPassword(), "wrong") << "the other settings keep what was typed";
}

// Reads the password edit at the moment the dialog is freed.
class TPasswordProbe : public vcl::TComponent {
public:
    TPasswordProbe() : vcl::TComponent(nullptr) {}
    TAsaLoginForm* Form = nullptr;
    // The marker tells a dialog that was not freed from one whose password edit was found empty.
    std::string SeenAtFree = "<not freed>";
    void Notification(vcl::TComponent* C, vcl::TOperation Op) override {
        if (Form && C == Form && Op == vcl::opRemove) {
            SeenAtFree = Form->edPassword->Text();
            // The pointer is dropped on the first removal notice, so no later notice can read a
            // form that is gone.
            Form = nullptr;
        }
        vcl::TComponent::Notification(C, Op);
    }
};

TEST_F(SlxAsaLgLoginTest, ThePasswordIsKeptOnlyInTheSession) {
    auto Probe = vcl::MakeOwned<TPasswordProbe>();
    for (bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        // One probe serves both rounds, so the marker is set again; otherwise the empty text left
        // by the first round would let the second pass untested.
        Probe->SeenAtFree = "<not freed>";
        vcl::QueueModalScript("AsaLoginForm", [&](TCustomForm& F) {
            Probe->Form = &Dlg(F);
            // Registers the probe with the form, which then notifies it on being freed. The form
            // does not own the probe.
            F.FreeNotification(Probe.get());
            Dlg(F).edPassword->SetText("sql");
            Dlg(F).edStartLine->SetText("dbeng7");
            (Ok ? Dlg(F).btnOK : Dlg(F).btnCancel)->Click();
        });
        Login->Execute();
        EXPECT_EQ(Probe->SeenAtFree, "") << "the dialog's copy is wiped before it is freed";
    }
    EXPECT_EQ(Session().LoginPassword(), "sql");
}

TEST_F(SlxAsaLgLoginTest, RegistersOnTheSolenixPage) {
    designer::ClearRegisteredComponents();
    SlxAsaLg::Register();
    designer::TRegisteredComponent R;
    ASSERT_TRUE(designer::FindRegisteredComponent("TAsaLogin", R));
    EXPECT_EQ(R.Page, "Solenix");
    // Created without an owner, the component belongs to the test and is freed by this wrapper.
    vcl::TOwned<vcl::TComponent> C(R.Create(nullptr));
    EXPECT_TRUE(dynamic_cast<TAsaLogin*>(C.get()));
}

TEST_F(SlxAsaLgLoginTest, AutoConnectAndItsFailure) {
    Login->SetOptions({loAutoConnect});
    Login->Execute();  // no script queued: a dialog would raise
    EXPECT_TRUE(Session().Connected());

    Session().SetLoginPassword("wrong");
    // The failed auto-connect does not raise out of Execute. It goes to the exception hook, and
    // the dialog then opens with the rejected password filled in, to be corrected by the script.
    vcl::QueueModalScript("AsaLoginForm", [](TCustomForm& F) {
        EXPECT_EQ(Dlg(F).edPassword->Text(), "wrong");
        Dlg(F).edPassword->SetText("sql");
        Dlg(F).btnOK->Click();
    });
    Login->Execute();
    ASSERT_EQ(Reported.size(), 1u) << "the failed auto-connect reached the exception hook";
    EXPECT_EQ(Reported[0].find("wrong"), std::string::npos) << "no password in the report";
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Session().LoginPassword(), "sql");

    // A login without a session has nothing to fill or connect, so Execute raises.
    auto Unlinked = vcl::MakeOwned<TAsaLogin>(nullptr);
    EXPECT_THROW(Unlinked->Execute(), ESolenException);
}

}  // namespace
