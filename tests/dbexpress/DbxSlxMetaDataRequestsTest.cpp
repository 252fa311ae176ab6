// Catalog requests of the dbExpress metadata object on the real road: one
// table of expected rows per request kind, taken from what SQLite's own
// catalog says about the same file (or from the declarations, for procedure
// parameters), the exact query texts and the fixed column layouts.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// A second owner besides DBA; the stand-in has no statement that makes users.
constexpr int kOtherId = 5;

class DbxSlxMetaDataRequestsTest : public DbxMetaDataFixture {
protected:
    // Order matters: the second owner must be in the file before the schema runs, since several of
    // its statements create objects under "other.". The base class has already opened a connection
    // and a metadata object, and both are replaced here.
    void SetUp() override {
        DbxMetaDataFixture::SetUp();
        // Let go first, as this object belongs to the connection that is about to be replaced.
        Meta.reset();
        // Written straight into the file through SQLite; the new connection opened next then
        // starts with the owner already there.
        SqliteExec("insert into slx_user(user_id, user_name) values(" + std::to_string(kOtherId) +
                   ", 'OTHER')");
        FConn = Connect();
        for (const char* S : kSchema)
            Exec(S);
        ASSERT_EQ(Conn()->getSQLMetaData(Meta.Out()), 0);
    }

    // The rows of a request, RECNO checked to count 1, 2, 3 and cut off.
    template <class F>
    std::vector<std::string> Rows(F&& Request) {
        // Drives the request through MetaRows, then takes the counter off the front, so expected
        // rows can be written without it: "2|<NULL>|DBA|..." becomes "<NULL>|DBA|..." once the 2
        // has been checked against its place in the list.
        std::vector<std::string> Rows = MetaRows(Request);
        for (size_t I = 0; I < Rows.size(); ++I) {
            const size_t Bar = Rows[I].find('|');
            EXPECT_EQ(Rows[I].substr(0, Bar), std::to_string(I + 1)) << Rows[I];
            Rows[I].erase(0, Bar + 1);
        }
        return Rows;
    }
    // This helper and the three below only bind their arguments; through Rows each of them also
    // checks the row counter.
    std::vector<std::string> Tables(const char* Name, uint32_t Type) {
        return Rows([&](dbx::ISQLCursor** C) { return Meta->getTables(Name, Type, C); });
    }
    // An empty column name stands for no filter, so the default gives every column of the table.
    std::vector<std::string> Columns(const char* Table, const char* Column = "") {
        return Rows([&](dbx::ISQLCursor** C) { return Meta->getColumns(Table, Column, 0, C); });
    }
    std::vector<std::string> Params(const char* Proc, const char* Param = "") {
        return Rows([&](dbx::ISQLCursor** C) { return Meta->getProcedureParams(Proc, Param, C); });
    }
    std::vector<std::string> Indices(const char* Table) {
        return Rows([&](dbx::ISQLCursor** C) { return Meta->getIndices(Table, 0, C); });
    }

    // Runs in this order, so a table comes before its indices and views. t_all has one column for
    // nearly every type in kDomains, t_child carries a plain and a descending unique index, and
    // the procedures between them cover in, out, inout, return value and result set.
    static constexpr const char* kSchema[] = {
        "create table t_all(id integer primary key, s smallint not null, ti tinyint, bi bigint, "
        "ui unsigned int, us unsigned smallint, ub unsigned bigint, b bit, r real, d double, "
        "n numeric(10,2), dc decimal(12,3), c char(5), vc varchar(30) not null, lvc long varchar, "
        "bin binary(8), vb varbinary(9), lb long binary, dt date, tm time, ts timestamp)",
        "create table t_child(id integer primary key, parent integer not null, name varchar(20))",
        "create index ix_child_parent on t_child(parent)",
        "create unique index ux_child_name on t_child(name desc, parent)",
        "create table other.o_table(k integer, v varchar(10))",
        "create index ix_o on o_table(v)",
        "create view v_all as select id, vc from t_all",
        "create view other.o_view as select k from o_table",
        "create procedure p_modes(in a integer, out b varchar(10), inout c date) "
        "begin set b = 'x'; end",
        "create function f_ret(in x double) returns integer begin return 1; end",
        "create procedure p_rs() result (id integer, nm varchar(10)) begin select 1, 'a'; end",
        "create procedure other.o_proc(in z bigint) begin select z as zz; end",
    };
};

// The cast matters: std::tolower is undefined for a negative argument, which a plain char above
// 127 may be.
std::string Lower(std::string S) {
    for (char& C : S)
        C = char(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

// Sorted as the catalog's "order by" sorts names: without regard to case.
void SortNoCase(std::vector<std::string>& Rows) {
    // Compares whole rows; as these begin with the same catalog text, then the owner, then owner
    // and name, the result is ordered by owner first and name second.
    std::stable_sort(Rows.begin(), Rows.end(), [](const std::string& A, const std::string& B) {
        return Lower(A) < Lower(B);
    });
}

// ---------------------------------------------------------------- tables

struct TablesCase {
    // Bits: 1 asks for base tables, 2 for views, 4 for the objects of all owners. 0 is taken as
    // base tables, but 4 alone selects neither kind and so gives no rows.
    uint32_t Type;
    bool Base, Views, AllOwners;
};

TEST_F(DbxSlxMetaDataRequestsTest, TablesByTypeAsSqliteListsThem) {
    const std::map<std::string, std::string> Owner = {{"o_table", "OTHER"}, {"o_view", "OTHER"}};
    const std::vector<std::string> Schema = SqliteRows(
        "select name, type from sqlite_schema where type in ('table', 'view') and "
        "name not like 'sqlite\\_%' escape '\\' and name not like 'slx\\_%' escape '\\'");
    const TablesCase Cases[] = {
        {0, true, false, false}, {1, true, false, false}, {2, false, true, false},
        {3, true, true, false},  {4, false, false, true}, {5, true, false, true},
        {6, false, true, true},  {7, true, true, true},
    };
    for (const TablesCase& K : Cases) {
        std::vector<std::string> Expected;
        for (const std::string& Row : Schema) {
            const std::string Name = Row.substr(0, Row.find('|'));
            const bool View = Row.substr(Row.find('|') + 1) == "view";
            const std::string O = Owner.count(Name) ? Owner.at(Name) : "DBA";
            if ((View ? !K.Views : !K.Base) || (O != "DBA" && !K.AllOwners))
                continue;
            Expected.push_back("<NULL>|" + O + "|" + O + "." + Name + "|" + (View ? "2" : "1"));
        }
        SortNoCase(Expected);
        std::vector<std::string> Got = Tables("", K.Type);
        // The server's own tables come last (SYS sorts after DBA and OTHER).
        const auto Sys = std::find_if(Got.begin(), Got.end(), [](const std::string& R) {
            return R.rfind("<NULL>|SYS|", 0) == 0;
        });
        EXPECT_EQ(Sys != Got.end(), K.AllOwners && K.Base) << "type " << K.Type;
        if (Sys != Got.end()) {
            EXPECT_NE(std::find(Sys, Got.end(), "<NULL>|SYS|SYS.SYSTABLE|1"), Got.end());
        }
        Got.erase(Sys, Got.end());
        EXPECT_EQ(Got, Expected) << "type " << K.Type;
    }
}

TEST_F(DbxSlxMetaDataRequestsTest, TableNameFilterComparesOwnerAndName) {
    // The bare name finds nothing, since the filter is held against owner and name together.
    EXPECT_TRUE(Tables("t_all", 0).empty());
    EXPECT_EQ(Tables("DBA.t_all", 0), (std::vector<std::string>{"<NULL>|DBA|DBA.t_all|1"}));
    EXPECT_TRUE(Tables("dba.t_all", 0).empty());  // exact, case and all
    // Type 6 is 2 + 4: views, of all owners. The same name with type 2 finds nothing, so a filter
    // that names the owner doesn't widen the request.
    EXPECT_EQ(Tables("OTHER.o_view", 6), (std::vector<std::string>{"<NULL>|OTHER|OTHER.o_view|2"}));
    EXPECT_TRUE(Tables("OTHER.o_view", 2).empty());  // another owner's, and 4 not asked for
}

// ---------------------------------------------------------------- procedures

TEST_F(DbxSlxMetaDataRequestsTest, ProceduresAsTheFileHoldsThem) {
    // The expected list is read from the file's own procedure and user tables, joined on the
    // creator, and so doesn't pass through the query being tested.
    std::vector<std::string> Expected;
    for (const std::string& Row :
         SqliteRows("select u.user_name, p.proc_name from slx_procedure p join slx_user u on "
                    "u.user_id = p.creator")) {
        const std::string O = Row.substr(0, Row.find('|'));
        Expected.push_back("<NULL>|" + O + "|" + O + "." + Row.substr(Row.find('|') + 1) +
                           "|1|0|0");
    }
    // kSchema creates three procedures and one function. The count stops an empty list on both
    // sides from passing as a match.
    ASSERT_EQ(Expected.size(), 4u);
    SortNoCase(Expected);
    std::vector<std::string> Got =
        Rows([&](dbx::ISQLCursor** C) { return Meta->getProcedures("", 0, C); });
    // The stand-in's built-in alert procedures are the server's, not the file's.
    std::erase_if(Got, [](const std::string& R) { return R.find(".vx_alert_") != R.npos; });
    EXPECT_EQ(Got, Expected);
}

TEST_F(DbxSlxMetaDataRequestsTest, ProcedureNameFilterIgnoresTheProcedureType) {
    // The type has no effect whatever its value; the name filter does all the choosing and, as
    // with tables, needs the owner in front.
    for (uint32_t Type : {0u, 1u, 12345u}) {
        EXPECT_EQ(
            Rows([&](dbx::ISQLCursor** C) { return Meta->getProcedures("OTHER.o_proc", Type, C); }),
            (std::vector<std::string>{"<NULL>|OTHER|OTHER.o_proc|1|0|0"}));
    }
    EXPECT_TRUE(
        Rows([&](dbx::ISQLCursor** C) { return Meta->getProcedures("o_proc", 0, C); }).empty());
}

// ---------------------------------------------------------------- columns

// What a declared type is in the catalog, as dbExpress sees it.
struct DomainCase {
    // Declared is matched against the declaration in lower case; the remaining fields are what the
    // columns request must report for it.
    const char* Declared;
    const char* TypeName;
    int DbxType, SubType, Length, Scale;
};

// Length is the size in bytes for integers and floats, but the declared digits for numeric and
// decimal: numeric(10,2) has length 10 and scale 2. "real" comes back under the name "float". The
// widths are part of the key, so a column of a new width in t_all or t_child needs a row of its
// own.
constexpr DomainCase kDomains[] = {
    {"integer", "integer", 6, 0, 4, 0},
    {"smallint", "smallint", 5, 0, 2, 0},
    {"tinyint", "tinyint", 5, 0, 1, 0},
    {"bigint", "bigint", 18, 0, 8, 0},
    {"unsigned int", "unsigned int", 13, 0, 4, 0},
    {"unsigned smallint", "unsigned smallint", 12, 0, 2, 0},
    {"unsigned bigint", "unsigned bigint", 19, 0, 8, 0},
    {"bit", "bit", 4, 0, 1, 0},
    {"real", "float", 7, 0, 4, 0},
    {"double", "double", 7, 0, 8, 0},
    {"numeric(10,2)", "numeric", 7, 0, 10, 2},
    {"decimal(12,3)", "decimal", 7, 0, 12, 3},
    {"char(5)", "char", 1, 0, 5, 0},
    {"varchar(30)", "varchar", 1, 0, 30, 0},
    {"varchar(20)", "varchar", 1, 0, 20, 0},
    {"long varchar", "long varchar", 3, 22, 32767, 0},
    {"binary(8)", "binary", 9, 0, 8, 0},
    {"varbinary(9)", "varbinary", 15, 0, 9, 0},
    {"long binary", "long binary", 3, 23, 32767, 0},
    {"date", "date", 2, 0, 4, 0},
    {"time", "time", 10, 0, 8, 0},
    {"timestamp", "timestamp", 11, 0, 8, 0},
};

// Takes a copy because it edits it: "numeric(10, 2)" loses the blank after its comma and then
// matches "numeric(10,2)". Null means the type isn't listed, which the caller must check.
const DomainCase* Domain(std::string Declared) {
    // SQLite keeps the blank the declaration may have after a comma.
    for (size_t P; (P = Declared.find(", ")) != Declared.npos;)
        Declared.erase(P + 1, 1);
    for (const DomainCase& D : kDomains)
        if (Lower(Declared) == D.Declared)
            return &D;
    return nullptr;
}

// COLUMN_DATATYPE to COLUMN_SCALE of a column of this type; precision is
// the width for strings and bytes only.
std::string TypeColumns(const DomainCase& D) {
    // varchar(30), type 1, gives "1|varchar|0|30|30|0", whereas varbinary(9), type 15, gives
    // "15|varbinary|0|9|0|0": it has a length but no precision.
    const int Prec = D.DbxType == 1 || D.DbxType == 9 ? D.Length : 0;
    return std::to_string(D.DbxType) + "|" + D.TypeName + "|" + std::to_string(D.SubType) + "|" +
           std::to_string(D.Length) + "|" + std::to_string(Prec) + "|" + std::to_string(D.Scale);
}

// A row of SqliteRows split at its '|'.
std::vector<std::string> Fields(const std::string& Row) {
    std::vector<std::string> F;
    size_t P = 0;
    // Each pass takes the text from P up to the next bar, and P then moves just behind that bar.
    // Two bars side by side therefore give an empty field, and the numbering of the fields holds.
    for (size_t Q; (Q = Row.find('|', P)) != Row.npos; P = Q + 1)
        F.push_back(Row.substr(P, Q - P));
    // What follows the last bar, or the whole row if it has none, so the result has at least one
    // field even for an empty row.
    F.push_back(Row.substr(P));
    return F;
}

TEST_F(DbxSlxMetaDataRequestsTest, ColumnsAsSqliteDescribesThem) {
    for (const char* Table : {"t_all", "t_child"}) {
        std::vector<std::string> Expected;
        // The fields are position from 1, name, declared type and a not-null flag. The key column
        // counts as not null through "or pk", as SQLite doesn't flag it when the declaration
        // leaves "not null" out. The quotes keep SQLite from reading notnull as its operator.
        for (const std::string& Row :
             SqliteRows(std::string("select cid + 1, name, type, \"notnull\" or pk from "
                                    "pragma_table_info('") +
                        Table + "') order by cid")) {
            const std::vector<std::string> F = Fields(Row);
            const DomainCase* D = Domain(F[2]);
            // Stops the test before the null is followed a few lines on, and names the type that
            // kDomains lacks.
            ASSERT_NE(D, nullptr) << F[2];
            // The flag is turned round, since COLUMN_NULLABLE is 1 where null is allowed. The
            // column id of t_all becomes "<NULL>|DBA|t_all|id|1|8|6|integer|0|4|0|0|0".
            Expected.push_back("<NULL>|DBA|" + std::string(Table) + "|" + F[1] + "|" + F[0] +
                               "|8|" + TypeColumns(*D) + "|" + (F[3] == "1" ? "0" : "1"));
        }
        ASSERT_FALSE(Expected.empty());
        EXPECT_EQ(Columns(Table), Expected) << Table;
        EXPECT_EQ(Columns(("DBA." + std::string(Table)).c_str()), Expected) << Table;
    }
}

TEST_F(DbxSlxMetaDataRequestsTest, ColumnsFilteredByOwnerAndColumnName) {
    // t_all exists but belongs to DBA, so naming the wrong owner must find nothing.
    EXPECT_TRUE(Columns("OTHER.t_all").empty());
    EXPECT_EQ(Columns("OTHER.o_table"),
              (std::vector<std::string>{"<NULL>|OTHER|o_table|k|1|8|6|integer|0|4|0|0|1",
                                        "<NULL>|OTHER|o_table|v|2|8|1|varchar|0|10|10|0|1"}));
    // Without an owner the search covers all owners, and this name exists under one of them, so
    // both spellings must give the same row.
    EXPECT_EQ(Columns("o_table", "v"), Columns("OTHER.o_table", "v"));
    EXPECT_EQ(Columns("t_all", "vc"),
              (std::vector<std::string>{"<NULL>|DBA|t_all|vc|14|8|1|varchar|0|30|30|0|0"}));
    // The column filter is exact about case; "vc" found its row just above.
    EXPECT_TRUE(Columns("t_all", "VC").empty());
    EXPECT_TRUE(Columns("no_such_table").empty());
}

// ---------------------------------------------------------------- parameters

TEST_F(DbxSlxMetaDataRequestsTest, ProcedureParametersWithEveryMode) {
    struct Case {
        const char* Proc;
        std::vector<std::string> Rows;  // from PARAM_NAME on
    };
    // The second number is the mode: 1 in, 2 out, 3 inout, 4 a function's return value, 0 a result
    // set column. The function's return value comes first under the function's own name, so x, its
    // one declared parameter, has position 2.
    const Case Cases[] = {
        {"p_modes",
         {"a|1|1|6|0|integer|4|0|0|1", "b|2|2|1|0|varchar|10|10|0|1", "c|3|3|2|0|date|4|0|0|1"}},
        {"f_ret", {"f_ret|1|4|6|0|integer|4|0|0|1", "x|2|1|7|0|double|8|0|0|1"}},
        {"p_rs", {"id|1|0|6|0|integer|4|0|0|1", "nm|2|0|1|0|varchar|10|10|0|1"}},
        {"OTHER.o_proc", {"z|1|1|18|0|bigint|8|0|0|1"}},
    };
    for (const Case& K : Cases) {
        const std::string Name = K.Proc;
        // The owner has a column of its own in the rows, so "OTHER.o_proc" is taken apart:
        // substr(6) drops "OTHER." and leaves "o_proc".
        const bool Other = Name.rfind("OTHER.", 0) == 0;
        std::vector<std::string> Expected;
        for (const std::string& R : K.Rows)
            Expected.push_back(std::string("<NULL>|") + (Other ? "OTHER|" : "DBA|") +
                               (Other ? Name.substr(6) : Name) + "|" + R);
        EXPECT_EQ(Params(K.Proc), Expected) << K.Proc;
    }
    // With the parameter filter b keeps its position 2; it isn't numbered anew among the rows that
    // remain.
    EXPECT_EQ(Params("p_modes", "b"),
              (std::vector<std::string>{"<NULL>|DBA|p_modes|b|2|2|1|0|varchar|10|10|0|1"}));
    // The wrong owner finds nothing, while the bare name finds the procedure whoever owns it.
    EXPECT_TRUE(Params("DBA.o_proc").empty());
    EXPECT_EQ(Params("o_proc").size(), 1u);
}

// ---------------------------------------------------------------- indices

TEST_F(DbxSlxMetaDataRequestsTest, IndicesAsSqliteListsThem) {
    // t_all has a primary key and no other index, so its expected list is empty: this is the case
    // that shows the key is not listed as an index.
    for (const char* Table : {"t_child", "o_table", "t_all"}) {
        const std::string Owner = std::string(Table) == "o_table" ? "OTHER" : "DBA";
        std::vector<std::string> Expected;
        // One row for each column of each index. "x.key = 1" drops the extra entries that
        // index_xinfo adds for the row id, and origin 'pk' marks the indices made for a primary
        // key. "unique" and "desc" are quoted because both are SQL keywords.
        for (const std::string& Row :
             SqliteRows(std::string("select l.name, x.name, x.seqno, l.\"unique\", x.\"desc\" from "
                                    "pragma_index_list('") +
                        Table +
                        "') l, pragma_index_xinfo(l.name) x where l.origin <> 'pk' and x.key = 1 "
                        "order by lower(l.name), x.seqno")) {
            // F holds index name, column name, position from 0, unique flag and descending flag.
            // The first column of ux_child_name becomes
            // "<NULL>|DBA|t_child|ux_child_name|name|0|#5|2|d|#5".
            const std::vector<std::string> F = Fields(Row);
            // PKEY_NAME and FILTER have no value: their getters answer 5.
            Expected.push_back("<NULL>|" + Owner + "|" + Table + "|" + F[0] + "|" + F[1] + "|" +
                               F[2] + "|#5|" + (F[3] == "1" ? "2" : "1") + "|" +
                               (F[4] == "1" ? "d" : "a") + "|#5");
        }
        EXPECT_EQ(Indices(Table), Expected) << Table;
    }
    EXPECT_EQ(Indices("t_child").size(), 3u);
    EXPECT_TRUE(Indices("DBA.o_table").empty());
    EXPECT_EQ(Indices("OTHER.o_table"), Indices("o_table"));
}

// ---------------------------------------------------------------- query texts and layouts

struct LayoutColumn {
    // What the metadata cursor must say of a column whatever the query calls it. Type is the
    // reported column type, here 1 for text and 6 for whole numbers.
    const char* Name;
    uint16_t Type;
    uint32_t Length;  // 0: the catalog cursor's
};

// Request and Query belong together: the arguments in the lambda determine conditions in the text,
// so changing one means changing the other.
struct KindCase {
    const char* Kind;
    std::function<dbx::SQLResult(dbx::ISQLMetaData*, dbx::ISQLCursor**)> Request;
    const char* Query;
    std::vector<LayoutColumn> Layout;
};

// Each query selects a null first, where RECNO stands in the layout, which keeps column numbers
// the same on both sides. The tables request passes 3, so both kinds appear in its condition, and
// without bit 4 it is limited to creator=1. The indices request passes 7, which leaves no trace in
// the text.
const std::vector<KindCase>& Kinds() {
    static const std::vector<KindCase> K = {
        {"tables",
         [](dbx::ISQLMetaData* M, dbx::ISQLCursor** C) { return M->getTables("", 3, C); },
         "select null, null, user_name, user_name+'.'+table_name, (if table_type='BASE' then 1 "
         "else (if table_type='VIEW' then 2 else 1 endif) endif) as tab_type from sys.systable, "
         "sys.sysuserperms where creator=user_id and (table_type='BASE' or table_type='VIEW') "
         "and creator=1 order by 3,4",
         {{"RECNO", 6, 4},
          {"CATALOG_NAME", 1, 0},
          {"SCHEMA_NAME", 1, 0},
          {"TABLE_NAME", 1, 0},
          {"TABLE_TYPE", 6, 4}}},
        {"procedures",
         [](dbx::ISQLMetaData* M, dbx::ISQLCursor** C) { return M->getProcedures("", 0, C); },
         "select null, null, user_name, user_name+'.'+proc_name, 1, 0, 0 from sys.sysprocedure, "
         "sys.sysuserperms where creator=user_id order by 3,4",
         {{"RECNO", 6, 4},
          {"CATALOG_NAME", 1, 0},
          {"SCHEMA_NAME", 1, 0},
          {"PROC_NAME", 1, 0},
          {"PROC_TYPE", 6, 4},
          {"IN_PARAMS", 6, 0},
          {"OUT_PARAMS", 6, 0}}},
        {"columns",
         [](dbx::ISQLMetaData* M, dbx::ISQLCursor** C) { return M->getColumns("t_all", "", 0, C); },
         "select null, null, user_name, table_name, column_name, column_id, 8, sc.domain_id as "
         "data_type, sd.domain_name as type_name, (if sc.domain_id=10 then 22 else (if "
         "sc.domain_id=12 then 23 else 0 endif) endif) as sub_type, sc.width as data_length, "
         "sc.width as data_prec, sc.scale as data_scale, (if sc.nulls='Y' then 1 else 0 endif) "
         "as data_nullable from sys.systable st, sys.syscolumn sc, sysdomain sd, "
         "sys.sysuserperms sp where st.table_id=sc.table_id and sc.domain_id=sd.domain_id and "
         "st.creator=user_id and st.table_name='t_all' order by 6",
         {{"RECNO", 6, 4},
          {"CATALOG_NAME", 1, 0},
          {"SCHEMA_NAME", 1, 0},
          {"TABLE_NAME", 1, 0},
          {"COLUMN_NAME", 1, 0},
          {"COLUMN_POSITION", 6, 0},
          {"COLUMN_TYPE", 6, 0},
          {"COLUMN_DATATYPE", 6, 0},
          {"COLUMN_TYPENAME", 1, 0},
          {"COLUMN_SUBTYPE", 6, 0},
          {"COLUMN_LENGTH", 6, 0},
          {"COLUMN_PRECISION", 6, 0},
          {"COLUMN_SCALE", 6, 0},
          {"COLUMN_NULLABLE", 6, 0}}},
        {"parameters",
         [](dbx::ISQLMetaData* M, dbx::ISQLCursor** C) {
             return M->getProcedureParams("p_modes", "", C);
         },
         "select null, null, user_name, proc_name, parm_name, parm_id, (if (parm_mode_in='Y' and "
         "parm_mode_out='N' and parm_type=0) then 1 else (if (parm_mode_in='N' and "
         "parm_mode_out='Y' and parm_type=0) then 2 else (if (parm_mode_in='Y' and "
         "parm_mode_out='Y' and parm_type=0) then 3 else (if (parm_mode_in='N' and "
         "parm_mode_out='Y' and parm_type=4) then 4 else 0 endif) endif) endif) endif) as "
         "parm_type, pp.domain_id as data_type, (if pp.domain_id=10 then 22 else (if "
         "pp.domain_id=12 then 23 else 0 endif) endif) as sub_type, sd.domain_name as type_name, "
         "pp.width as data_length, pp.width as data_prec, pp.scale as data_scale, 1 as "
         "data_nullable from sys.sysprocedure sp, sys.sysprocparm pp, sysdomain sd, "
         "sys.sysuserperms up where sp.proc_id=pp.proc_id and pp.domain_id=sd.domain_id and "
         "sp.creator=user_id and proc_name='p_modes' order by 6",
         {{"RECNO", 6, 4},
          {"CATALOG_NAME", 1, 0},
          {"SCHEMA_NAME", 1, 0},
          {"PROCEDURE_NAME", 1, 0},
          {"PARAM_NAME", 1, 0},
          {"PARAM_POSITION", 6, 0},
          {"PARAM_TYPE", 6, 0},
          {"PARAM_DATATYPE", 6, 0},
          {"PARAM_SUBTYPE", 6, 0},
          {"PARAM_TYPENAME", 1, 0},
          {"PARAM_LENGTH", 6, 0},
          {"PARAM_PRECISION", 6, 0},
          {"PARAM_SCALE", 6, 0},
          {"PARAM_NULLABLE", 6, 0}}},
        {"indices",
         [](dbx::ISQLMetaData* M, dbx::ISQLCursor** C) { return M->getIndices("t_child", 7, C); },
         "select null, null, user_name, table_name, index_name, column_name, sequence, null, (if "
         "\"unique\"='N' then 1 else (if \"unique\"='Y' then 2 else (if \"unique\"='U' then 2 "
         "else 0 endif) endif) endif) as index_type, (if \"order\"='D' then 'd' else 'a' endif) "
         "as sort_order, null from sys.systable st, sys.sysindex si, sys.sysixcol sx, "
         "sys.syscolumn sc, sys.sysuserperms sp where st.table_id=si.table_id and "
         "si.table_id=sx.table_id and si.index_id=sx.index_id and sc.table_id=sx.table_id and "
         "sx.column_id=sc.column_id and si.creator=user_id and st.table_name='t_child' order by "
         "5,7",
         {{"RECNO", 6, 4},
          {"CATALOG_NAME", 1, 0},
          {"SCHEMA_NAME", 1, 0},
          {"TABLE_NAME", 1, 0},
          {"INDEX_NAME", 1, 0},
          {"COLUMN_NAME", 1, 0},
          {"COLUMN_POSITION", 6, 0},
          {"PKEY_NAME", 1, 0},
          {"INDEX_TYPE", 6, 0},
          {"SORT_ORDER", 1, 0},
          {"FILTER", 1, 0}}},
    };
    return K;
}

// The SQL of the last statement prepared through the stand-in.
std::string LastPrepared(TClientLib& Lib) {
    // Works only while calls are or have been recorded, as the caller arranges; with none on
    // record the answer is an empty string, which then fails the comparison with the query.
    const std::vector<std::string> Calls = Lib.CallsOf("dbpp_prepare_describe");
    if (Calls.empty())
        return "";
    const std::string& L = Calls.back();
    // A recorded call has two fields before the SQL. The inner find gives the first bar, the outer
    // one the second, and everything behind it is returned, including any bars in the SQL itself.
    return L.substr(L.find('|', L.find('|') + 1) + 1);
}

TEST_F(DbxSlxMetaDataRequestsTest, EveryKindRunsItsQueryAndShowsItsLayout) {
    for (const KindCase& K : Kinds()) {
        SCOPED_TRACE(K.Kind);
        // Recording covers the request alone, so the last statement on record is the catalog query
        // and not the one prepared below for comparison.
        Lib().RecordCalls(true);
        DbxRef<dbx::ISQLCursor> Cur;
        ASSERT_EQ(K.Request(Meta.get(), Cur.Out()), 0) << DbxErrorText(Meta.get());
        Lib().RecordCalls(false);
        EXPECT_EQ(LastPrepared(Lib()), K.Query);
        // The same query on a command of the host's: its cursor's lengths
        // and precisions are those the layout passes on.
        DbxRef<dbx::ISQLCommand> Plain = NewCommand(Conn());
        DbxRef<dbx::ISQLCursor> Inner;
        ASSERT_EQ(Plain->prepare(K.Query, 0), 0) << DbxErrorText(Plain.get());
        ASSERT_EQ(Plain->execute(Inner.Out()), 0) << DbxErrorText(Plain.get());
        uint16_t Count = 0, InnerCount = 0;
        ASSERT_EQ(Cur->getColumnCount(&Count), 0);
        ASSERT_EQ(Inner->getColumnCount(&InnerCount), 0);
        // An assertion rather than an expectation, because the loop indexes Layout by column
        // number and would run past its end if the counts differed.
        ASSERT_EQ(Count, K.Layout.size());
        EXPECT_EQ(InnerCount, Count);
        for (uint16_t N = 1; N <= Count; ++N) {
            // Column numbers start at 1, the vector at 0.
            const LayoutColumn& L = K.Layout[N - 1];
            SCOPED_TRACE(L.Name);
            // The starting values are ones the checks would reject, so an operation that answers 0
            // without writing is caught.
            uint16_t NameLen = 0, Type = 9, SubType = 9;
            char Name[64] = {};
            EXPECT_EQ(Cur->getColumnNameLength(N, &NameLen), 0);
            EXPECT_EQ(NameLen, std::strlen(L.Name));
            EXPECT_EQ(Cur->getColumnName(N, Name), 0);
            EXPECT_STREQ(Name, L.Name);
            EXPECT_EQ(Cur->getColumnType(N, &Type, &SubType), 0);
            EXPECT_EQ(Type, L.Type);
            EXPECT_EQ(SubType, 0);
            uint32_t Len = 0, InnerLen = 0;
            int16_t Prec = -1, InnerPrec = -1, Scale = -1;
            EXPECT_EQ(Cur->getColumnLength(N, &Len), 0);
            EXPECT_EQ(Inner->getColumnLength(N, &InnerLen), 0);
            // A length set in the layout wins; 0 means that the catalog cursor's length is passed
            // on. RECNO must report 4, CATALOG_NAME whatever Inner reports for its second column.
            EXPECT_EQ(Len, L.Length ? L.Length : InnerLen);
            EXPECT_EQ(Cur->getColumnPrecision(N, &Prec), 0);
            EXPECT_EQ(Inner->getColumnPrecision(N, &InnerPrec), 0);
            // The precision follows the same split: 0 where the layout fixes the length, the
            // catalog cursor's otherwise. The scale below is 0 in either case.
            EXPECT_EQ(Prec, L.Length ? 0 : InnerPrec);
            EXPECT_EQ(Cur->getColumnScale(N, &Scale), 0);
            EXPECT_EQ(Scale, 0);
            // Each flag starts at a value other than the one expected, and Exact isn't compared
            // because its call is refused with 5.
            int32_t Nullable = 1, AutoInc = 1, ReadOnly = 0, Searchable = 1, Exact = 7;
            EXPECT_EQ(Cur->isNullable(N, &Nullable), 0);
            EXPECT_EQ(Cur->isAutoIncrement(N, &AutoInc), 0);
            EXPECT_EQ(Cur->isReadOnly(N, &ReadOnly), 0);
            EXPECT_EQ(Cur->isSearchable(N, &Searchable), 0);
            EXPECT_EQ(Cur->isBlobSizeExact(N, &Exact), 5);
            // Read-only is answered with -1, not 1, so a host must test for non-zero. The four are
            // compared together, so a failure shows them all.
            EXPECT_EQ(std::vector<int32_t>({Nullable, AutoInc, ReadOnly, Searchable}),
                      std::vector<int32_t>({0, 0, -1, 0}));
        }
        // Column numbers out of range: 8 from every operation that checks.
        for (uint16_t N : {uint16_t(0), uint16_t(Count + 1)}) {
            uint16_t U = 0;
            uint32_t L = 0;
            int32_t F = 0;
            int16_t S = 7;
            char Buf[64];
            EXPECT_EQ(Cur->getColumnNameLength(N, &U), 8);
            EXPECT_EQ(Cur->getColumnName(N, Buf), 8);
            EXPECT_EQ(Cur->getColumnType(N, &U, &U), 8);
            EXPECT_EQ(Cur->getColumnLength(N, &L), 8);
            EXPECT_EQ(Cur->getColumnPrecision(N, &S), 8);
            EXPECT_EQ(Cur->isNullable(N, &F), 8);
            EXPECT_EQ(Cur->isReadOnly(N, &F), 8);
            EXPECT_EQ(Cur->getString(N, Buf, &F), 8);
            EXPECT_EQ(Cur->getLong(N, &F, &F), 8);
            EXPECT_EQ(Cur->getDouble(N, &F, &F), 8);
            // The scale is the exception: it answers 0 for a number out of range as well, and S,
            // set to 7 before, shows that the value is written all the same.
            EXPECT_EQ(Cur->getColumnScale(N, &S), 0);
            EXPECT_EQ(S, 0);
        }
    }
}

TEST_F(DbxSlxMetaDataRequestsTest, ValuesComeFromTheirColumnsSource) {
    DbxRef<dbx::ISQLCursor> Cur;
    ASSERT_EQ(Meta->getColumns("t_all", "", 0, Cur.Out()), 0);
    // The values below are those of the first row, the column id of t_all, an integer.
    ASSERT_EQ(Cur->next(), 0);
    char Text[256];
    // V and Blank start at values that don't occur in the answers, so each check also shows that
    // the call wrote them.
    int32_t V = -7, Blank = 7;
    int16_t Short = 0;
    // RECNO: the counter, never the catalog's.
    EXPECT_EQ(Cur->getLong(1, &V, &Blank), 0);
    EXPECT_EQ(V, 1);
    EXPECT_EQ(Blank, 0);
    // RECNO can be read as a long and in no other width or form: text and short are both refused
    // with 5.
    EXPECT_EQ(Cur->getString(1, Text, &Blank), 5);
    EXPECT_EQ(Cur->getShort(1, &Short, &Blank), 5);
    // CATALOG_NAME: the text "<NULL>", not a null.
    Blank = 7;
    EXPECT_EQ(Cur->getString(2, Text, &Blank), 0);
    EXPECT_STREQ(Text, "<NULL>");
    EXPECT_EQ(Blank, 0);
    // The catalog column is the reverse of RECNO: it is given as text and refused as a number.
    EXPECT_EQ(Cur->getLong(2, &V, &Blank), 5);
    // COLUMN_TYPE is a constant 8, COLUMN_DATATYPE mapped (domain 2 -> 6).
    EXPECT_EQ(Cur->getLong(7, &V, &Blank), 0);
    EXPECT_EQ(V, 8);
    EXPECT_EQ(Cur->getLong(8, &V, &Blank), 0);
    EXPECT_EQ(V, 6);
    // Inner columns pass the catalog cursor's answer on, refusals included.
    EXPECT_EQ(Cur->getString(6, Text, &Blank), 6);
    // Runs over the 14 columns of this layout, since these getters must be refused whatever the
    // column holds. The buffers stay unset because a refusal is expected for each.
    for (uint16_t N = 1; N <= 14; ++N) {
        double D;
        uint32_t L;
        uint8_t Buf[64];
        EXPECT_EQ(Cur->getDouble(N, &D, &Blank), 5) << N;
        EXPECT_EQ(Cur->getBcd(N, Buf, &Blank), 5) << N;
        EXPECT_EQ(Cur->getTimeStamp(N, Buf, &Blank), 5) << N;
        EXPECT_EQ(Cur->getTime(N, Buf, &Blank), 5) << N;
        EXPECT_EQ(Cur->getDate(N, Buf, &Blank), 5) << N;
        EXPECT_EQ(Cur->getBytes(N, Buf, &Blank), 5) << N;
        EXPECT_EQ(Cur->getBlobSize(N, &L, &Blank), 5) << N;
        EXPECT_EQ(Cur->getBlob(N, Buf, &Blank, 4), 5) << N;
    }
    // Unlike the metadata object, the cursor accepts no option here, not even 0.
    EXPECT_EQ(Cur->SetOption(0, 0), 5);
    EXPECT_EQ(Cur->GetOption(0, Text, 4, &Short), 5);
}

}  // namespace
