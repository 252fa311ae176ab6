// Reference counting of the metadata object and its cursors: the host's
// release order frees everything, and a metadata cursor keeps its command
// (and so the connection) alive whatever the host released before it.
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

class DbxSlxMetaDataLifetimeTest : public DbxFixture {
protected:
    void SetUp() override {
        DbxFixture::SetUp();
        Exec("create table a(x integer, y varchar(5))");
        Exec("create table b(z integer)");
    }
    // References held on Conn() now, besides the fixture's.
    int32_t ConnectionRefs() {
        Conn()->AddRef();
        return Conn()->Release() - 1;
    }
};

TEST_F(DbxSlxMetaDataLifetimeTest, HostOrderReleasesCursorsThenMetadataThenConnection) {
    DbxRef<dbx::ISQLMetaData> Meta;
    ASSERT_EQ(Conn()->getSQLMetaData(Meta.Out()), 0);
    EXPECT_EQ(ConnectionRefs(), 1);
    DbxRef<dbx::ISQLCursor> A, B;
    ASSERT_EQ(Meta->getColumns("a", "", 0, A.Out()), 0);
    ASSERT_EQ(Meta->getColumns("b", "", 0, B.Out()), 0);
    // Each request runs on a command of its own, which holds the connection.
    EXPECT_EQ(ConnectionRefs(), 3);
    // The two cursors walk independently.
    EXPECT_EQ(A->next(), 0);
    EXPECT_EQ(B->next(), 0);
    EXPECT_EQ(A->next(), 0);
    EXPECT_EQ(B->next(), 10);
    EXPECT_EQ(A->next(), 10);
    A.reset();
    B.reset();
    EXPECT_EQ(ConnectionRefs(), 1);
    Meta.reset();
    EXPECT_EQ(ConnectionRefs(), 0);
}

TEST_F(DbxSlxMetaDataLifetimeTest, MetadataCursorOutlivesMetadataAndConnection) {
    DbxRef<dbx::ISQLCursor> Cur;
    {
        DbxRef<dbx::ISQLMetaData> Meta;
        ASSERT_EQ(Conn()->getSQLMetaData(Meta.Out()), 0);
        ASSERT_EQ(Meta->getColumns("a", "", 0, Cur.Out()), 0);
    }
    FConn.reset();
    std::vector<std::string> Rows = DbxRows(Cur.get());
    EXPECT_EQ(Rows, (std::vector<std::string>{"1|<NULL>|DBA|a|x|1|8|6|integer|0|4|0|0|1",
                                              "2|<NULL>|DBA|a|y|2|8|1|varchar|0|5|5|0|1"}));
    // Releasing the cursor last frees its command and then the connection.
    Cur.reset();
}

}  // namespace
