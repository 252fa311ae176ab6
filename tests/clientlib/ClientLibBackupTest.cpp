// db_backup through the entry point: pages of a consistent snapshot that
// restore to the same database, the transaction log renamed on its last
// page, numbering past the last file, and the busy status.
#include <cstring>
#include <fstream>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

class ClientLibBackupTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        backup = lib->Get<asa::Tdb_backup>("db_backup");
        ASSERT_NE(backup, nullptr);
    }

    int Op(int op, int file = 0, unsigned long page = 0, asa::SQLDA* da = nullptr) {
        backup(&conn->ca, op, file, page, da);
        return conn->Code();
    }
    std::string Errmc() const {
        return std::string(conn->ca.sqlerrmc, strnlen(conn->ca.sqlerrmc, 70));
    }

    // Copies one open file page by page into `target`; returns the pages read.
    int CopyFile(int file, int readOp, const std::string& target, int pageSize) {
        EXPECT_EQ(Op(2, file), 0) << conn->Message();
        int pages = conn->ca.sqlerrd[2];
        openName = Errmc();
        Descriptor page(*lib, 1);
        page.Bind(0, asa::DT_BINARY, int16_t(pageSize + 2));
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(Op(readOp, file, unsigned(p), page.da), 0) << conn->Message();
            uint16_t n = 0;
            std::memcpy(&n, page[0].sqldata, 2);
            out.write(static_cast<const char*>(page[0].sqldata) + 2, n);
        }
        return pages;
    }

    std::string openName;  // sqlerrmc after the last open
    asa::Tdb_backup backup = nullptr;
};

TEST_F(ClientLibBackupTest, PagesRestoreToTheCommittedDatabase) {
    ASSERT_EQ(conn->Exec("create table t(id integer primary key, name varchar(100))"), 0)
        << conn->Message();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(conn->Exec("insert into t values(" + std::to_string(i) + ", 'row number " +
                             std::to_string(i) + " with some text to fill pages')"),
                  0);
    ASSERT_EQ(conn->Exec("commit"), 0);
    // Not committed on another connection: not in the backup.
    Conn other(*lib);
    ASSERT_EQ(other.Connect(ConnectString(db)), 0) << other.Message();
    ASSERT_EQ(other.Exec("insert into t values(1000, 'uncommitted')"), 0) << other.Message();

    ASSERT_EQ(Op(1), 0) << conn->Message();
    int pageSize = conn->ca.sqlerrd[2];
    ASSERT_GT(pageSize, 0);
    std::string copy = Path("copy.db");
    int pages = CopyFile(0, 3, copy, pageSize);
    EXPECT_EQ(openName, db);
    EXPECT_GT(pages, 2);
    EXPECT_EQ(Op(4, 0), 0);
    // Past the last database file: a warning.
    EXPECT_EQ(Op(2, 1), asa::SQLE_NOTFOUND);
    EXPECT_EQ(Op(2, -1), asa::SQLE_NOTFOUND);
    EXPECT_EQ(Op(5), 0);
    other.Exec("rollback");

    DirectDb original(db), restored(copy);
    EXPECT_EQ(restored.Rows("pragma integrity_check"),
              (std::vector<std::vector<std::string>>{{"ok"}}));
    auto rows = restored.Rows("select id, name from t order by id");
    EXPECT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows, original.Rows("select id, name from t order by id"));
    EXPECT_EQ(restored.Rows("select user_name from slx_user order by user_id"),
              original.Rows("select user_name from slx_user order by user_id"));
}

TEST_F(ClientLibBackupTest, LogIsCopiedAndRenamedOnItsLastPage) {
    ASSERT_EQ(conn->Exec("create table t(v integer)"), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(conn->Exec("insert into t values(1)"), 0);
        ASSERT_EQ(conn->Exec("commit"), 0);
    }
    std::string log = Path("demo.log");
    ASSERT_EQ(Op(1), 0) << conn->Message();
    int pageSize = conn->ca.sqlerrd[2];
    // A plain read leaves the log where it is.
    int pages = CopyFile(-2, 3, Path("plain.log"), pageSize);
    EXPECT_GE(pages, 1);
    EXPECT_EQ(openName, log);
    EXPECT_EQ(Op(4, -2), 0);
    EXPECT_TRUE(std::filesystem::exists(log));

    // With rename: after the last page the server names the file it renamed.
    pages = CopyFile(-2, 6, Path("local.log"), pageSize);
    ASSERT_GE(pages, 1);
    std::string renamed = Errmc();
    EXPECT_NE(renamed, log);
    EXPECT_TRUE(std::filesystem::exists(renamed)) << renamed;
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    EXPECT_EQ(std::filesystem::file_size(renamed), std::filesystem::file_size(Path("local.log")));
    EXPECT_EQ(Op(4, -2), 0);
    EXPECT_EQ(Op(5), 0);

    // The renamed log can be deleted as the restart types do; a fresh log has no pages.
    // A bare name (what a cut sqlerrmc holds) is taken in the database's folder.
    auto del = lib->Get<asa::Tdb_delete_file>("db_delete_file");
    std::string bare = std::filesystem::path(renamed).filename().string();
    del(&conn->ca, bare.c_str());
    EXPECT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_FALSE(std::filesystem::exists(renamed));
    del(&conn->ca, renamed.c_str());
    EXPECT_LT(conn->Code(), 0);  // already gone
    ASSERT_EQ(Op(1), 0);
    EXPECT_EQ(Op(2, -2), 0);
    EXPECT_EQ(conn->ca.sqlerrd[2], 0);
    EXPECT_EQ(Op(4, -2), 0);
    EXPECT_EQ(Op(5), 0);
}

TEST_F(ClientLibBackupTest, BusyAndOutOfOrderCallsReportAStatus) {
    ASSERT_EQ(Op(1), 0);
    int pageSize = conn->ca.sqlerrd[2];
    ASSERT_EQ(Op(2, 0), 0);
    Descriptor page(*lib, 1);
    page.Bind(0, asa::DT_BINARY, int16_t(pageSize + 2));
    lib->slxt_inject_status("db_backup", -242, 1);
    EXPECT_EQ(Op(3, 0, 0, page.da), -242);
    EXPECT_EQ(Op(3, 0, 0, page.da), 0) << conn->Message();
    EXPECT_LT(Op(3, 0, 1000000, page.da), 0);  // past the last page
    EXPECT_LT(Op(3, 5, 0, page.da), 0);        // a file that is not open
    EXPECT_EQ(Op(4, 0), 0);
    EXPECT_EQ(Op(5), 0);
    EXPECT_LT(Op(2, 0), 0);  // no backup running
    EXPECT_FALSE(conn->Message().empty());
}

}  // namespace
