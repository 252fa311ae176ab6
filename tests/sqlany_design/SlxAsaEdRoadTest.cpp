// The SQL Anywhere editors on the real road: the about verb of a session,
// the login verb against a stand-in database, and the stored-procedure names
// of a connected session; bad input reported without a list.
#include <algorithm>
#include <gtest/gtest.h>

#include "design/SlxAbout.h"
#include "platform/forms/Controls.h"
#include "platform/vcl/Forms.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"
#include "sqlany_design/SlxAsaEd.h"
#include "support/design/DesignFixture.h"
#include "support/sqlany/AsaFixture.h"

namespace {

using namespace slx;
using slxtest::AsaFixture;

// Puts a designer and an object inspector on top of the connected-database fixture. An exception
// that reaches the application handler ends up in Reported as its message text, so a test can tell
// an error that was reported from one that was thrown at it.
class SlxAsaEdRoadTest : public AsaFixture {
protected:
    void SetUp() override {
        AsaFixture::SetUp();
        slxtest::RegisterPackages();
        // The handler captures this fixture, so TearDown has to remove it before the fixture
        // object goes away.
        vcl::Application()->SetOnException(
            [this](vcl::TObject*, const vcl::Exception& E) { Reported.push_back(E.Message()); });
    }
    void TearDown() override {
        // A script still queued means that an expected dialog never opened. The queue is cleared
        // after the check so that a leftover cannot answer a dialog of the next test.
        EXPECT_EQ(vcl::PendingModalScripts(), 0) << "a queued dialog script was not used";
        vcl::ClearModalScripts();
        vcl::Application()->SetOnException(nullptr);
        slxtest::ClearDesigner();
        AsaFixture::TearDown();
    }
    // The stored-procedure names that the editor offers for Component.
    std::vector<std::string> ProcNames(vcl::TComponent* Component) {
        std::vector<std::string> Names;
        // The property editor is driven directly, without the inspector, so an exception from
        // GetValues passes through to the caller instead of landing in Reported. The names keep
        // the order in which the editor hands them over.
        TAsaStoredProcNameProperty E(&Designer, {Component}, {});
        E.GetValues([&](const std::string& S) { Names.push_back(S); });
        return Names;
    }

    // Declared before Inspector, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    designer::TDesigner Designer{nullptr};
    designer::TObjectInspector Inspector{Designer};
    std::vector<std::string> Reported;
};

TEST_F(SlxAsaEdRoadTest, TheAboutVerbShowsTheProductAndVersionAndFreesTheBox) {
    slxtest::TShellRecorder Shell;
    // The box is owned by the application, so a box that was not freed would show as a higher
    // component count after the verb.
    int Before = vcl::Application()->ComponentCount();
    bool Shown = false;
    // The script must be queued before the verb runs, because the verb returns only when the
    // dialog is done. Shown proves that the script ran; without it the checks inside could be
    // skipped unnoticed.
    vcl::QueueModalScript("SolenAboutBox", [&](vcl::TCustomForm& F) {
        auto& B = static_cast<TSolenAboutBox&>(F);
        Shown = true;
        EXPECT_EQ(B.Owner(), vcl::Application());
        EXPECT_EQ(B.lblDBSupport->Caption(), "for Sybase SQL Anywhere");
        EXPECT_EQ(B.lblVersion->Caption(), "Version 1.96a");
        B.lblWeb->Click();
        B.Button1->Click();
    });
    EXPECT_TRUE(Inspector.ExecuteVerb(&Session(), 0));
    EXPECT_TRUE(Shown);
    EXPECT_EQ(vcl::Application()->ComponentCount(), Before);
    // A fatal check, since the next line indexes the first call. The click on the web label is
    // what the recorded "open" stands for.
    ASSERT_EQ(Shell.Calls.size(), 1u);
    EXPECT_EQ(Shell.Calls[0].Operation, "open");
    // Showing the box changes nothing in the form, so the designer must not be marked.
    EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(SlxAsaEdRoadTest, TheLoginVerbConnectsAndMarksTheFormEvenWhenCancelled) {
    Connect();  // the engine is up; the login connects to it as a client
    // Closed again so that the Connected check after the verb can only be met by the login itself.
    Session().Close();
    auto Login = vcl::MakeOwned<TAsaLogin>(nullptr);
    Login->SetSession(&Session());
    // The fixture's preset user is cleared, so the user name for this login is the one typed by
    // the script.
    Session().SetLoginUser("");
    vcl::QueueModalScript("AsaLoginForm", [](vcl::TCustomForm& F) {
        auto& D = static_cast<TAsaLoginForm&>(F);
        D.edUserID->SetText("DBA");
        D.edPassword->SetText("sql");
        D.btnOK->Click();
    });
    EXPECT_TRUE(Inspector.ExecuteVerb(Login.get(), 0)) << Reported.size();
    EXPECT_TRUE(Session().Connected());
    EXPECT_EQ(Designer.ModifiedCount(), 1);
    // The second run is cancelled, yet the verb still succeeds and the count goes from 1 to 2.
    vcl::QueueModalScript("AsaLoginForm", [](vcl::TCustomForm& F) {
        static_cast<TAsaLoginForm&>(F).btnCancel->Click();
    });
    EXPECT_TRUE(Inspector.ExecuteVerb(Login.get(), 0));
    EXPECT_EQ(Designer.ModifiedCount(), 2) << "marked whatever the login's outcome";
    // A login that raises reaches the IDE and marks nothing.
    Session().Close();
    // Only the password is changed in this third run. The failed login makes ExecuteVerb return
    // false, adds one message to Reported and leaves the count at 2.
    vcl::QueueModalScript("AsaLoginForm", [](vcl::TCustomForm& F) {
        auto& D = static_cast<TAsaLoginForm&>(F);
        D.edPassword->SetText("wrong");
        D.btnOK->Click();
    });
    EXPECT_FALSE(Inspector.ExecuteVerb(Login.get(), 0));
    EXPECT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Designer.ModifiedCount(), 2);
    EXPECT_FALSE(Session().Connected());
}

TEST_F(SlxAsaEdRoadTest, StoredProcedureNamesAsOwnerDotNameFromTheCatalog) {
    Connect();
    auto Sql = vcl::MakeOwned<TAsaSQL>(nullptr);
    Sql->SetSession(&Session());
    Sql->SetWantExceptions(true);
    ASSERT_TRUE(Sql->ExecuteImmediate("create procedure sp_zeta() begin select 1 as a; end"));
    ASSERT_TRUE(
        Sql->ExecuteImmediate("create procedure sp_customer_list() begin select 2 as a; end"));
    auto Holder = vcl::MakeOwned<TAsaDataset>(nullptr);
    Holder->SetSession(&Session());
    auto Names = ProcNames(Holder.get());
    // Every procedure of the catalog, the stand-in's alert procedures too, in
    // the server's order (owner, name), trimmed.
    EXPECT_EQ(Names, (std::vector<std::string>{
                         "DBA.sp_customer_list", "DBA.sp_zeta", "DBA.vx_alert_clear",
                         "DBA.vx_alert_receive", "DBA.vx_alert_send", "DBA.vx_alert_stop",
                         "DBA.vx_alert_subscribe", "DBA.vx_alert_unsubscribe"}));
    EXPECT_TRUE(Session().Connected()) << "the session's own connection stays";
}

TEST_F(SlxAsaEdRoadTest, TheDropDownOfAStoredProcedureListsAndSetsItsName) {
    Connect();
    auto Sql = vcl::MakeOwned<TAsaSQL>(nullptr);
    Sql->SetSession(&Session());
    Sql->SetWantExceptions(true);
    ASSERT_TRUE(
        Sql->ExecuteImmediate("create procedure sp_customer_list() begin select 2 as a; end"));
    auto Proc = vcl::MakeOwned<TAsaStoredProc>(nullptr);
    Proc->SetSession(&Session());
    Inspector.Select({Proc.get()});
    auto Names = Inspector.DropDown("StoredProcName");
    // The order is tested with a comparison that ignores case, where a plain string comparison
    // would put capitals first.
    EXPECT_TRUE(std::is_sorted(
        Names.begin(), Names.end(),
        [](const std::string& A, const std::string& B) { return vcl::AnsiCompareText(A, B) < 0; }));
    ASSERT_NE(std::find(Names.begin(), Names.end(), "DBA.sp_customer_list"), Names.end());
    Inspector.SetValue("StoredProcName", "DBA.sp_customer_list");
    EXPECT_EQ(Proc->StoredProcName(), "DBA.sp_customer_list");
    // Exactly 1 also shows that selecting the component and opening the list did not mark the
    // form; only SetValue did.
    EXPECT_EQ(Designer.ModifiedCount(), 1);
    // Without a session: the missing session is reported and nothing offered.
    auto Alone = vcl::MakeOwned<TAsaStoredProc>(nullptr);
    Inspector.Select({Alone.get()});
    EXPECT_TRUE(Inspector.DropDown("StoredProcName").empty());
    ASSERT_EQ(Reported.size(), 1u);
    // The search text leaves out the first letter so that both "Session" and "session" match.
    EXPECT_NE(Reported[0].find("ession"), std::string::npos) << Reported[0];
}

TEST_F(SlxAsaEdRoadTest, NoSessionOrNoConnectionRaisesAndLeavesNothingBehind) {
    auto Alone = vcl::MakeOwned<TAsaDataset>(nullptr);
    // A dataset without a session fails before any connection can be tried.
    EXPECT_ANY_THROW(ProcNames(Alone.get()));
    auto Holder = vcl::MakeOwned<TAsaDataset>(nullptr);
    Session().SetLoginPassword("wrong");
    Holder->SetSession(&Session());
    // Counted after Holder has joined the session, so the later comparison concerns only what the
    // editor adds and must take away again when its connect fails.
    int32_t Users = Session().SessionCount();
    EXPECT_ANY_THROW(ProcNames(Holder.get()));
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(Session().SessionCount(), Users) << "the editor's dataset left the session";
}

}  // namespace
