// The sys. catalog tables and the SQL Anywhere forms translated onto SQLite,
// against a known schema.
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Builds one small schema per test and compares what the client connection reads from the catalog
// with exact rows. SetUp creates a table with a two-column key, a unique index and a view, and the
// tests join the sys tables over them. Values arrive as text, with a null shown as "NULL", so a
// change to the schema here also changes the expected rows below. The later tests leave the
// catalog and check translated SQL on plain tables, then the names that cursors and statements
// report. Those last tests allocate descriptors through the library and must release them with the
// matching call.
class ClientLibCatalogTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // again before the connection is used.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(
            conn->Exec("create table dba.Customer(id integer not null, region char(2) not null,"
                       " name varchar(40) not null, notes long varchar, photo long binary,"
                       " balance numeric(12,2), primary key(id, region))"),
            0)
            << conn->Message();
        // One descending and one ascending column in a unique index let the index test see both
        // sort letters and the unique type.
        ASSERT_EQ(conn->Exec("create unique index ix_name on Customer(name desc, region)"), 0)
            << conn->Message();
        ASSERT_EQ(conn->Exec("create view v_names as select name from customer"), 0)
            << conn->Message();
    }
    using Rows = std::vector<std::vector<std::string>>;
    // Binds the name to the single host variable of the statement, so the SQL passed in must
    // contain exactly one. The value goes in as data, not as SQL text. The procedure test uses it
    // for a procedure name as well.
    Rows WithTableName(const std::string& sql, const std::string& table) {
        Descriptor in(*lib, 1);
        in.SetText(0, table);
        return conn->Rows(sql, in.da);
    }
};

TEST_F(ClientLibCatalogTest, PrimaryKeyColumnsByTableNameInAnyCase) {
    // There is no order by, yet the rows are compared in order: id has to come before region, as
    // in the key.
    const char* sql =
        "select column_name from sys.syscolumn, sys.systable where "
        "(sys.systable.table_id=sys.syscolumn.table_id)"
        " and (sys.systable.table_name=:table_name) and (pkey='Y')";
    // The table was created as Customer, so two of the three spellings match only if the
    // comparison with the bound value ignores case.
    for (const char* name : {"Customer", "CUSTOMER", "customer"})
        EXPECT_EQ(WithTableName(sql, name), (Rows{{"id"}, {"region"}})) << name;
    // Shows that the bound name really filters: the same join must find nothing for a table that
    // does not exist.
    EXPECT_TRUE(WithTableName(sql, "nosuch").empty());
}

TEST_F(ClientLibCatalogTest, ColumnsWithDomainsWidthsAndNulls) {
    // The nested if ... endif expressions must work inside a select list. Domain 10 gives sub_type
    // 22, domain 12 gives 23 and the others 0. Sorting by position 6 means by column_id, which is
    // the order of the create statement.
    Rows rows = conn->Rows(
        "select null, null, user_name, table_name, column_name, column_id, 8, sc.domain_id as "
        "data_type,"
        " sd.domain_name as type_name, (if sc.domain_id=10 then 22 else (if sc.domain_id=12 then "
        "23 else 0 endif)"
        " endif) as sub_type, sc.width as data_length, sc.width as data_prec, sc.scale as "
        "data_scale,"
        " (if sc.nulls='Y' then 1 else 0 endif) as data_nullable from sys.systable st, "
        "sys.syscolumn sc,"
        " sysdomain sd, sys.sysuserperms sp where st.table_id=sc.table_id and "
        "sc.domain_id=sd.domain_id and"
        " st.creator=user_id and st.table_name='customer' order by 6");
    // Length and precision both come from sc.width, so the two cells are equal in each row: 2 for
    // char(2), 12 for numeric(12,2), whose scale is 2. The last cell is 1 for the three columns
    // declared without not null. The table name keeps its created spelling although the filter was
    // written in lower case.
    Rows want = {
        {"NULL", "NULL", "DBA", "Customer", "id", "1", "8", "2", "integer", "0", "4", "4", "0",
         "0"},
        {"NULL", "NULL", "DBA", "Customer", "region", "2", "8", "7", "char", "0", "2", "2", "0",
         "0"},
        {"NULL", "NULL", "DBA", "Customer", "name", "3", "8", "9", "varchar", "0", "40", "40", "0",
         "0"},
        {"NULL", "NULL", "DBA", "Customer", "notes", "4", "8", "10", "long varchar", "22", "32767",
         "32767", "0", "1"},
        {"NULL", "NULL", "DBA", "Customer", "photo", "5", "8", "12", "long binary", "23", "32767",
         "32767", "0", "1"},
        {"NULL", "NULL", "DBA", "Customer", "balance", "6", "8", "3", "numeric", "0", "12", "12",
         "2", "1"},
    };
    EXPECT_EQ(rows, want);
}

TEST_F(ClientLibCatalogTest, TablesAndViewsWithOwnerConcatenatedByPlus) {
    // Here + joins text: 'DBA' + '.' + 'Customer' gives DBA.Customer. Leaving out the owner SYS
    // keeps the system tables away from the result, so only the two objects from SetUp remain.
    Rows rows = conn->Rows(
        "select null, null, user_name, user_name+'.'+table_name, (if table_type='BASE' then 1 else"
        " (if table_type='VIEW' then 2 else 1 endif) endif) as tab_type from sys.systable, "
        "sys.sysuserperms"
        " where creator=user_id and (table_type='BASE' or table_type='VIEW') and user_name <> "
        "'SYS' order by 3,4");
    EXPECT_EQ(rows, (Rows{{"NULL", "NULL", "DBA", "DBA.Customer", "1"},
                          {"NULL", "NULL", "DBA", "DBA.v_names", "2"}}));
}

TEST_F(ClientLibCatalogTest, IndexesWithColumnsAndOrder) {
    // The columns unique and order need their quotes because both words are SQL keywords. The sort
    // is by index name and then by sequence, which counts from 0 within an index.
    Rows rows = conn->Rows(
        "select null, null, user_name, table_name, index_name, column_name, sequence, null, (if "
        "\"unique\"='N' then 1"
        " else (if \"unique\"='Y' then 2 else (if \"unique\"='U' then 2 else 0 endif) endif) "
        "endif) as index_type,"
        " (if \"order\"='D' then 'd' else 'a' endif) as sort_order, null from sys.systable st, "
        "sys.sysindex si,"
        " sys.sysixcol sx, sys.syscolumn sc, sys.sysuserperms sp where st.table_id=si.table_id and"
        " si.table_id=sx.table_id and si.index_id=sx.index_id and sc.table_id=sx.table_id and"
        " sx.column_id=sc.column_id and si.creator=user_id and st.table_name='Customer' order by "
        "5,7");
    // Only ix_name may appear. SQLite normally backs a two-column primary key with an automatic
    // index of its own, and a row for that one would break this comparison. Type 2 stands for the
    // unique index, and d and a follow the directions given in SetUp.
    EXPECT_EQ(
        rows,
        (Rows{{"NULL", "NULL", "DBA", "Customer", "ix_name", "name", "0", "NULL", "2", "d", "NULL"},
              {"NULL", "NULL", "DBA", "Customer", "ix_name", "region", "1", "NULL", "2", "a",
               "NULL"}}));
}

TEST_F(ClientLibCatalogTest, ProcedureCatalogQueriesRun) {
    // The result alias parm_type has the same name as a column used inside its own expression, so
    // the translation has to keep the two apart.
    const char* sql =
        "select parm_name, (if (parm_mode_in='Y' and parm_mode_out='N' and parm_type=0) then 1 "
        "else (if"
        " (parm_mode_in='Y' and parm_mode_out='Y' and parm_type=0) then 2 else 0 endif) endif) as "
        "parm_type,"
        " domain_id as data_type from sys.sysprocedure pr, sys.sysprocparm pp, sys.sysuserperms up "
        "where"
        " pr.proc_id=pp.proc_id and creator=user_id and proc_name=:proc_name order by pp.proc_id, "
        "parm_id";
    // The schema has no procedures, so both joins are expected to be empty. This covers the
    // tables, columns and joins, not the computed values.
    EXPECT_TRUE(WithTableName(sql, "p").empty());
    EXPECT_TRUE(conn->Rows("select user_name, proc_name from sys.sysprocedure, sys.sysuserperms "
                           "where creator=user_id"
                           " and proc_name = 'nosuch' order by 1,2")
                    .empty());
}

TEST_F(ClientLibCatalogTest, CatalogFollowsSchemaChanges) {
    // The table is named without its owner here, and creator 1 is the DBA user, as the permissions
    // test shows.
    const char* sql = "select table_name from systable where creator = 1 order by table_id";
    EXPECT_EQ(conn->Rows(sql), (Rows{{"Customer"}, {"v_names"}}));
    ASSERT_EQ(conn->Exec("create table later(x integer)"), 0);
    // The new table comes last because the sort is by table_id. By name, later would stand before
    // v_names.
    EXPECT_EQ(conn->Rows(sql), (Rows{{"Customer"}, {"v_names"}, {"later"}}));
    ASSERT_EQ(conn->Exec("drop table later"), 0);
    EXPECT_EQ(conn->Rows(sql), (Rows{{"Customer"}, {"v_names"}}));
}

TEST_F(ClientLibCatalogTest, UsersAndTheirPermissions) {
    // These ids are what the creator columns are joined to in the other tests, so changing them
    // affects those queries too.
    EXPECT_EQ(
        conn->Rows("select user_id, user_name, dbaauth from sys.sysuserperms order by user_id"),
        (Rows{{"0", "SYS", "Y"}, {"1", "DBA", "Y"}, {"2", "PUBLIC", "N"}}));
}

TEST_F(ClientLibCatalogTest, SqlAnywhereFormsOnPlainTables) {
    // An owner prefix is accepted unquoted in any case and also quoted, and both inserts must
    // reach the same table. The columns left out all allow nulls.
    ASSERT_EQ(conn->Exec("insert into dba.customer(id, region, name) values(1, 'EU', 'Ann')"), 0)
        << conn->Message();
    ASSERT_EQ(
        conn->Exec("insert into \"DBA\".\"Customer\"(id, region, name) values(2, 'US', 'Bob')"), 0)
        << conn->Message();
    // Both operands are text, so + concatenates: Ann, then EU in brackets, gives Ann (EU).
    EXPECT_EQ(
        conn->Rows("select name + ' (' + region + ')', (if id = 1 then 'first' else 'other' endif)"
                   " from DBA.customer order by id"),
        (Rows{{"Ann (EU)", "first"}, {"Bob (US)", "other"}}));
    // The same operator must still add when its operands are numbers: id 1 gives 2, not 11. The
    // second column is written with owner, table and column name.
    EXPECT_EQ(conn->Rows("select id + 1, dba.customer.id from dba.customer order by 1"),
              (Rows{{"2", "1"}, {"3", "2"}}))
        << "+ between numbers adds";
    EXPECT_EQ(conn->Rows("select count(*) from sys.dummy"), (Rows{{"1"}}));
}

TEST_F(ClientLibCatalogTest, TableNameOfACursor) {
    // The cursor gives the table an alias, so the test can tell the table name from the alias c.
    ASSERT_NE(conn->OpenCursor("cur", "select name from dba.customer c where id > 0"), 0)
        << conn->Message();
    asa::SQLDA* names = lib->alloc_sqlda_noind(1);
    names->sqld = 1;
    // Type and length have to be set before fill_sqlda, which allocates the data buffer from them.
    names->sqlvar[0].sqltype = asa::DT_STRING;
    names->sqlvar[0].sqllen = 128;
    ASSERT_NE(lib->fill_sqlda(names), nullptr);
    // The cursor is found by its name, so the statement arguments stay null. The last argument
    // selects what is returned: 2 gives the table name here, while 1 gives the column name in the
    // next test.
    lib->dbpp_describe_names(&conn->ca, nullptr, nullptr, nullptr, "cur", names, 5, 2);
    EXPECT_EQ(conn->Code(), 0);
    // The name comes back as the select spelled it, in lower case, not as Customer.
    EXPECT_STREQ(static_cast<char*>(names->sqlvar[0].sqldata), "customer");
    // Releases the buffers from fill_sqlda together with the descriptor. A descriptor that was
    // never filled goes to free_sqlda instead.
    lib->free_filled_sqlda(names);
}

TEST_F(ClientLibCatalogTest, LongColumnNamesThroughTheNamesDescribe) {
    const std::string longName = "a_column_name_that_is_longer_than_thirty_characters";
    ASSERT_EQ(conn->Exec("create table w(" + longName + " integer)"), 0);
    int16_t n = conn->Prepare("select " + longName + " from w");
    asa::SQLDA* out = lib->alloc_sqlda_noind(1);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, out, 1);
    // The name has 51 characters, but sqlname holds at most 30, so the ordinary describe cuts it.
    // The length field is used for the comparison because no terminator can be relied on.
    EXPECT_EQ(out->sqlvar[0].sqlname.length, 30);
    EXPECT_EQ(std::string(out->sqlvar[0].sqlname.data, 30), longName.substr(0, 30));
    lib->free_sqlda(out);
    asa::SQLDA* names = lib->alloc_sqlda_noind(1);
    names->sqld = 1;
    names->sqlvar[0].sqltype = asa::DT_STRING;
    names->sqlvar[0].sqllen = 128;
    ASSERT_NE(lib->fill_sqlda(names), nullptr);
    // The same statement number is described again, this time into a data buffer of 128, which has
    // room for the whole name.
    lib->dbpp_describe_names(&conn->ca, nullptr, "SLX", &n, nullptr, names, 5, 1);
    EXPECT_EQ(std::string(static_cast<char*>(names->sqlvar[0].sqldata)), longName);
    lib->free_filled_sqlda(names);
}

}  // namespace
