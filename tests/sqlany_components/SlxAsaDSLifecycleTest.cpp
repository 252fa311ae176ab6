// TAsaDataset with its session: joining and leaving on open, prepare and
// close, the last user disconnecting, a session that goes away closing its
// datasets, and the errors of bad statements.
#include <gtest/gtest.h>

#include "platform/designer/Designer.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Follows how datasets hold their session: opening or preparing one joins it, and the session
// counts its users and may disconnect when the last one leaves. The tests drive this from both
// ends, by closing datasets one after another and by taking the connection away under open ones,
// and then read Connected, GetDataSetCount and DBFlags to see that no hold is left. Others cover
// failing statements, properties locked while open, and registration. SetUp fills t with three
// rows for all of them.
class SlxAsaDSLifecycleTest : public AsaDatasetFixture {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        FillRows(3);
    }
};

TEST_F(SlxAsaDSLifecycleTest, LastDatasetLeavingDisconnectsWithoutKeepConnection) {
    // Closed first, so that A's Open is what connects the session.
    Session().Close();
    Session().SetKeepConnection(false);
    auto A = NewDataset("select id from t");
    auto B = NewDataset("select v from t");
    A->Open();
    EXPECT_TRUE(Session().Connected());
    // Preparing alone makes B a user of the session, which is why A's Close does not disconnect
    // it.
    B->Prepare();
    A->Close();
    EXPECT_TRUE(Session().Connected());  // B still holds it
    EXPECT_EQ(Session().GetDataSetCount(), 1);
    B->Open();
    B->Close();
    // B was prepared explicitly before it was opened, so Close ends only the browsing. The
    // statement stays prepared and keeps the session until UnPrepare.
    EXPECT_TRUE(B->Prepared());
    EXPECT_TRUE(Session().Connected());
    B->UnPrepare();
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(Session().GetDataSetCount(), 0);
    Session().SetKeepConnection(true);
    A->Open();
    A->Close();
    EXPECT_TRUE(Session().Connected());
}

// However the session goes, every dataset on it closes and unprepares.
TEST_F(SlxAsaDSLifecycleTest, SessionGoingAwayClosesItsDatasets) {
    const std::vector<std::pair<const char*, std::function<void()>>> Ways = {
        {"close", [this] { Session().Close(); }},
        {"lost connection",
         [this] {
             // The drop happens in the library, below the session, which still counts as connected
             // until its next call fails.
             ASSERT_TRUE(Lib().DropConnection(Session().OwnSqlca()));
             Session().Commit();  // the session notices here
         }},
    };
    for (const auto& [What, Go] : Ways) {
        SCOPED_TRACE(What);
        // The first way leaves the session closed, so the second pass has to connect again.
        if (!Session().Connected())
            Connect();
        auto A = NewDataset("select id from t");
        auto B = NewDataset("select v from t");
        A->Open();
        B->Prepare();
        B->Open();
        Go();
        EXPECT_FALSE(Session().Connected());
        EXPECT_FALSE(A->Active());
        EXPECT_FALSE(B->Active());
        EXPECT_FALSE(A->Prepared());
        EXPECT_FALSE(B->Prepared());
        EXPECT_EQ(A->DBFlags(), 0);
        EXPECT_EQ(B->DBFlags(), 0);
        // They open again on a new connection.
        A->Open();
        EXPECT_EQ(DatasetRows(*A), SqliteRows("select id from t"));
        A->Close();
    }
}

TEST_F(SlxAsaDSLifecycleTest, BadStatementsRaiseClearErrors) {
    auto D = NewDataset();
    try {
        D->Open();
        FAIL();
    } catch (const vcl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find(SSlxEmptySQLStatement), std::string::npos);
    }
    D->SQL()->SetText("select nothing from nowhere");
    // A failed Open or Prepare must give back the hold it took on the session: the flags and the
    // dataset count below are zero again.
    EXPECT_THROW(D->Open(), ESolenDatasetError);
    EXPECT_THROW(D->Prepare(), ESolenDatasetError);
    EXPECT_FALSE(D->Active());
    EXPECT_FALSE(D->Prepared());
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_EQ(Session().GetDataSetCount(), 0);
    D->SQL()->SetText("select id from t where id = :id");
    // Parameters come from the statement text, so id exists as soon as the text is set, while an
    // unknown name raises an error instead of adding one.
    EXPECT_THROW(D->ParamByName("nope"), ESolenException);
    D->ParamByName("id")->SetAsInteger(2);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id from t where id = 2"));
}

TEST_F(SlxAsaDSLifecycleTest, CursorTypeAndReadOnlyFollowTheState) {
    auto D = NewDataset("select id from t");
    D->SetCursorType(actInsensitive);
    EXPECT_EQ(D->CursorType(), actInsensitive);
    D->SetReadOnly(false);
    D->Open();
    EXPECT_TRUE(D->CanModify());
    D->SetCursorType(actInsensitive);  // same value: nothing to refuse
    // A different value is refused while the dataset is open, and the old one stays in place.
    EXPECT_THROW(D->SetCursorType(actDefault), vcl::EDatabaseError);
    EXPECT_EQ(D->CursorType(), actInsensitive);
    EXPECT_THROW(D->SetReadOnly(true), vcl::EDatabaseError);
}

TEST_F(SlxAsaDSLifecycleTest, RegisteredOnThePalette) {
    SlxAsaDS::Register();
    designer::TRegisteredComponent R;
    ASSERT_TRUE(designer::FindRegisteredComponent("TAsaDataset", R));
    EXPECT_EQ(R.Page, "Solenix");
    // The created component has no owner, so TOwned frees it.
    vcl::TOwned<vcl::TComponent> C(R.Create(nullptr));
    EXPECT_NE(dynamic_cast<TAsaDataset*>(C.get()), nullptr);
}

}  // namespace
