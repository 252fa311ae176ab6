// Blob streams and manager inside a statement: column lookup and error raising.
#include <gtest/gtest.h>

#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::TSqlRig;

namespace {

// Opens a recording statement with one row and three columns, two of them blobs, and checks how
// blob streams find their column and how a missing blob is reported. SetUp fills in the columns
// and the row before it opens the statement, and the tests then work through the statement's own
// blob manager. Every test gets a new fixture and so its own rig, which lets one test drop the
// session or unprepare the statement without affecting the others.
class SolenBlobStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rig.Sql->Columns = {{"ID", stInteger, 4}, {"Photo", stBlob, 0}, {"Notes", stMemo, 0}};
        Rig.Sql->Rows = {{1, vcl::Variant("p"), vcl::Variant("n")}};
        // A fatal check, so the test body is skipped if the statement did not open.
        ASSERT_TRUE(Rig.Sql->Open("select ID, Photo, Notes from T", {}, true));
    }
    TSolenBlobManager& Manager() { return *Rig.Sql->BlobManager(); }

    TSqlRig Rig;
};

TEST_F(SolenBlobStatementTest, StreamsKnowTheirColumns) {
    ASSERT_EQ(Manager().Count(), 2);
    TSolenBlobStream* Photo = Manager().BlobByName("PHOTO");
    EXPECT_EQ(Photo->FieldName(), "Photo");
    EXPECT_EQ(Photo->Manager(), &Manager());
    EXPECT_EQ(Manager().Statement(), Rig.Sql);
    // Column numbers start at 0: ID is 0, Photo 1 and Notes 2.
    EXPECT_EQ(Photo->GetFieldNo(), 1);
    EXPECT_EQ(Photo->GetFieldExtType(), Rig.Sql->FieldDefs()->GetItem(1)->ExtType());
    EXPECT_EQ(Manager().BlobByName("notes")->GetFieldNo(), 2);
}

TEST_F(SolenBlobStatementTest, StreamOfAColumnThatIsGoneHasNone) {
    TSolenBlobStream* Gone = Rig.Sql->InternalCreateBlobStream("Gone");
    EXPECT_EQ(Gone->GetFieldNo(), -1);
    EXPECT_EQ(Gone->GetFieldExtType(), -1);
}

TEST_F(SolenBlobStatementTest, MissingBlobIsRaisedThroughTheSession) {
    // Caught by hand because the message and code are checked, not just the type.
    try {
        Manager().BlobByName("ID");
        FAIL() << "no exception";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "Field \"ID\" is not a blob");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_EQ(Rig.Session->LastError(), "Field \"ID\" is not a blob");
    EXPECT_EQ(Rig.Session->LastErrorCode(), 0);
}

TEST_F(SolenBlobStatementTest, MissingBlobWithoutSessionIsTheSessionError) {
    // Without a session the lookup of a missing name reports the absent session, not the blob.
    Rig.Sql->SetSession(nullptr);
    TSolenBlobManager& M = Manager();
    new slxtest::TRecordingBlobStream(&M, "Photo");
    try {
        M.BlobByName("Other");
        FAIL() << "no exception";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), SLX_ERR_SESS_NIL);
    }
}

TEST_F(SolenBlobStatementTest, UnprepareFreesTheStreams) {
    Rig.Sql->UnprepareOpen();
    EXPECT_EQ(Manager().Count(), 0);
}

}  // namespace
