// SQL that would reach past the database: SQLite's own statements and
// functions are refused with a clear status, write nothing, and leave the
// connection working; what the dialect itself needs still runs.
#include <filesystem>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;
namespace fs = std::filesystem;

namespace {

class ClientLibSqlConfinementTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(conn->Exec("create table t(i integer primary key, s varchar(20))"), 0)
            << conn->Message();
        ASSERT_EQ(conn->Exec("insert into t values(1, 'one')"), 0) << conn->Message();
        ASSERT_EQ(conn->Exec("commit"), 0) << conn->Message();
    }
    // Refused on execute, and on prepare as a query.
    void ExpectRefused(const std::string& sql) {
        int status = conn->Exec(sql);
        EXPECT_TRUE(status == asa::SQLE_SYNTAX_ERROR || status == asa::SQLE_NOT_IMPLEMENTED)
            << sql << ": " << status << " " << conn->Message();
        int16_t n = conn->Prepare(sql);
        EXPECT_EQ(n, 0) << sql;
        if (n)
            lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
};

TEST_F(ClientLibSqlConfinementTest, EngineStatementsAndFunctionsAreRefused) {
    const std::string copy = Path("copy.db"), other = Path("other.db");
    const std::string refused[] = {
        "vacuum into '" + copy + "'",
        "VACUUM",
        "pragma writable_schema = on",
        "PRAGMA writable_schema=1",
        "pragma journal_mode = delete",
        "pragma main.schema_version = 1",
        "attach database '" + other + "' as o",
        "attach '" + other + "' as o",
        "detach database main",
        "select load_extension('libm.so.6')",
        "select fts3_tokenizer('simple')",
        "select hex(fts3_tokenizer('simple'))",
        "select * from pragma_database_list",
        "select * from t where i = (select count(*) from pragma_compile_options)",
    };
    for (const auto& sql : refused)
        ExpectRefused(sql);
    // A view may name the function; using the view is refused.
    ASSERT_EQ(conn->Exec("create view leak as select fts3_tokenizer('porter') x"), 0)
        << conn->Message();
    ExpectRefused("select x from leak");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(other));
    // The connection goes on with its data as it was.
    EXPECT_EQ(conn->Rows("select i, s from t"),
              (std::vector<std::vector<std::string>>{{"1", "one"}}));
}

TEST_F(ClientLibSqlConfinementTest, SchemaStaysReadOnly) {
    ExpectRefused("pragma writable_schema = on");
    EXPECT_NE(conn->Exec("update sqlite_master set sql = 'create table t(x)' where name = 't'"), 0);
    EXPECT_NE(conn->Exec("delete from sqlite_schema"), 0);
    EXPECT_EQ(conn->Rows("select count(*) from t"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(ClientLibSqlConfinementTest, TheDialectStillRuns) {
    const char* allowed[] = {
        "create variable v integer",
        "set v = 5",
        "create temporary table tt(i integer)",
        "insert into tt values(1)",
        "create procedure dba.p(in a integer, out b integer) begin set b = a + 1; end",
        "savepoint s1",
        "rollback to savepoint s1",
        "create index ix on t(s)",
        "alter table t add x integer",
        "drop index ix",
    };
    for (const char* sql : allowed)
        EXPECT_EQ(conn->Exec(sql), 0) << sql << ": " << conn->Message();
    // The catalog views read the engine's own tables.
    auto tables = conn->Rows("select table_name from sys.systable where table_name = 't'");
    EXPECT_EQ(tables, (std::vector<std::vector<std::string>>{{"t"}}));
    auto cols = conn->Rows(
        "select count(*) from sys.syscolumn c join sys.systable t on c.table_id = t.table_id"
        " where t.table_name = 't'");
    EXPECT_EQ(cols, (std::vector<std::vector<std::string>>{{"3"}}));
}

}  // namespace
