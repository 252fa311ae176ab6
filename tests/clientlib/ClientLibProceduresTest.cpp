// Stored procedures of the stand-in through the entry points: definitions
// kept in the file and shown by the catalog, calls with in, out, inout and
// return values, result sets stepped with resume, and bad input.
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Runs stored procedures through the library's C entry points and checks definitions, parameter
// passing, result sets, catalog rows and error codes. A typical test creates its procedures with
// Create, prepares a call, fills one descriptor for the markers and another for the output, then
// executes it or opens a cursor. ReadAll drains the cursor's current result set, and resume moves
// on to the next one. Status is read from the SQLCA right after a call, because the next call on
// that connection may overwrite it.
class ClientLibProceduresTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // Stops here when the base SetUp failed, since its ASSERT cannot leave this function and
        // lib may not be usable.
        ASSERT_FALSE(HasFatalFailure());
        // ClientLib has no member for this entry point, so it is looked up by name; dlsym gives
        // null when the library lacks it.
        resume = lib->Get<asa::Tdbpp_resume>("dbpp_resume");
        ASSERT_NE(resume, nullptr);
    }
    // Runs any statement that must succeed, inserts and commits included. The ASSERT leaves only
    // this helper, so a test carries on after a failure here.
    void Create(const std::string& sql) {
        ASSERT_EQ(conn->Exec(sql), 0) << sql << ": " << conn->Message();
    }

    // Reads the rest of the cursor's current result set as text.
    std::vector<std::vector<std::string>> ReadAll(const char* cursor) {
        // A descriptor with no entries is enough to learn the column count from sqld. It is asked
        // on every call because the count can change from one result set to the next.
        asa::SQLDA* probe = lib->alloc_sqlda(0);
        lib->dbpp_describe_cursor(&conn->ca, cursor, probe, 1);
        int cols = probe->sqld;
        lib->free_sqlda(probe);
        std::vector<std::vector<std::string>> rows;
        // No columns means nothing to fetch, so the end-of-rows check at the bottom is skipped as
        // well.
        if (cols <= 0)
            return rows;
        Descriptor d(*lib, cols);
        // Every column is bound as text, so integers and doubles can be compared as strings, with
        // 200 as the length for a cell.
        for (int i = 0; i < cols; ++i)
            d.Bind(i, asa::DT_STRING | 1, 200);
        for (;;) {
            lib->dbpp_fetch_array(&conn->ca, cursor, asa::CUR_RELATIVE, 1, d.da, 0, 0, 1);
            // Any nonzero code ends the loop, be it the end of the rows or an error; the check
            // after the loop tells them apart.
            if (conn->Code() != 0)
                break;
            std::vector<std::string> row;
            for (int i = 0; i < cols; ++i)
                row.push_back(d.Ind(i) == -1 ? "NULL" : d.Text(i));
            rows.push_back(row);
        }
        EXPECT_EQ(conn->Code(), 100) << conn->Message();
        return rows;
    }

    asa::Tdbpp_resume resume = nullptr;
};

// Takes the length from the name field itself and does not look for a terminating zero.
std::string Name(const asa::SQLVAR& v) {
    return std::string(v.sqlname.data, size_t(v.sqlname.length));
}

TEST_F(ClientLibProceduresTest, CallFillsOutInoutAndReturnValue) {
    Create(
        "create procedure dba.calc(in a integer, out b integer, inout c varchar(20), in d integer "
        "default 7)"
        " begin declare t integer; set t = a * 2; set b = t + d; set c = c || '!'; return a + 1; "
        "end");
    // The leading ?= adds a marker for the return value, so there are four markers in all. The
    // call passes three arguments for four parameters, which leaves d to its default.
    int16_t n = conn->Prepare("?=call dba.calc(?,?,?)");
    ASSERT_NE(n, 0) << conn->Message();

    // Input describe: every marker with its direction.
    Descriptor in(*lib, 4);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, in.da, asa::DESCRIBE_INPUT);
    ASSERT_EQ(in.da->sqld, 4);
    const struct {
        const char* name;
        int16_t flags;
    } want[] = {{"calc", asa::DT_PROCEDURE_OUT},
                {"a", asa::DT_PROCEDURE_IN},
                {"b", asa::DT_PROCEDURE_OUT},
                {"c", int16_t(asa::DT_PROCEDURE_IN | asa::DT_PROCEDURE_OUT)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Name(in[i]), want[i].name) << i;
        // After an input describe the indicator carries the direction bits of the marker, not a
        // null flag.
        EXPECT_EQ(in.Ind(i), want[i].flags) << i;
    }
    // Output describe: the return value under the procedure's name, then the
    // out and inout markers.
    asa::SQLDA* probe = lib->alloc_sqlda(0);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, probe, asa::DESCRIBE_OUTPUT);
    // Three of the four markers come back: the return value, b and c. The in parameter a is left
    // out, so positions here differ from those of the input descriptor.
    EXPECT_EQ(probe->sqld, 3);
    lib->free_sqlda(probe);
    Descriptor outd(*lib, 3);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, outd.da, asa::DESCRIBE_OUTPUT);
    EXPECT_EQ(Name(outd[0]), "calc");
    EXPECT_EQ(Name(outd[1]), "b");
    EXPECT_EQ(Name(outd[2]), "c");
    // The mask strips flag bits such as the low one that the bindings below set with | 1.
    EXPECT_EQ(outd[1].sqltype & asa::DT_TYPES, asa::DT_INT);

    Descriptor args(*lib, 4);
    // Entry 0 stands for the return value and entry 2 for b. Both only receive values, yet they
    // need a place in the input descriptor, so they are passed as null.
    args.Bind(0, asa::DT_INT | 1, 4);
    *args[0].sqlind = -1;
    args.Bind(1, asa::DT_INT | 1, 4);
    int32_t five = 5;
    std::memcpy(args[1].sqldata, &five, 4);
    args.Bind(2, asa::DT_INT | 1, 4);
    *args[2].sqlind = -1;
    args.SetText(3, "hi");
    args[3].sqltype = asa::DT_STRING | 1;
    Descriptor out(*lib, 3);
    // The order follows the output describe: return value, b, c.
    out.Bind(0, asa::DT_INT | 1, 4);
    out.Bind(1, asa::DT_INT | 1, 4);
    out.Bind(2, asa::DT_STRING | 1, 40);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, args.da, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    int32_t ret = 0, b = 0;
    std::memcpy(&ret, out[0].sqldata, 4);
    std::memcpy(&b, out[1].sqldata, 4);
    // The return value is a + 1, so 5 gives 6.
    EXPECT_EQ(ret, 6);
    EXPECT_EQ(b, 17);  // 5 * 2 + the default 7
    EXPECT_EQ(out.Text(2), "hi!");
}

TEST_F(ClientLibProceduresTest, ProceduresAreKeptInTheFileAndShownByTheCatalog) {
    Create(
        "create procedure sales_of(in region varchar(10), out total double, inout n integer)"
        " result(name varchar(20), amount double) begin select 'x', 1.5; end");
    Create("create function twice(in v integer) returns integer begin return v * 2; end");
    // A second connection sees both, through the stored-procedure dataset's own query.
    Conn other(*lib);
    ASSERT_EQ(other.Connect(ConnectString(db)), 0) << other.Message();
    // The nested ifs turn the mode columns into one number: 1 for in, 2 for inout, 3 for out, 4
    // for a function's return value and 0 for the rest, such as the columns of a result clause. So
    // region gives 1, total 3, n 2 and name 0.
    const std::string query =
        "select parm_name, (if (parm_mode_in='Y' and parm_mode_out='N' and parm_type=0) then 1 "
        "else (if "
        "(parm_mode_in='Y' and parm_mode_out='Y' and parm_type=0) then 2 else (if "
        "(parm_mode_in='N' and "
        "parm_mode_out='Y' and parm_type=0) then 3 else (if (parm_mode_in='N' and "
        "parm_mode_out='Y' and "
        "parm_type=4) then 4 else 0 endif) endif) endif) endif) as parm_type, domain_id as "
        "data_type from "
        "sys.sysprocedure pr, sys.sysprocparm pp, sys.sysuserperms up where pr.proc_id=pp.proc_id "
        "and "
        "creator=user_id and proc_name=:proc_name and user_name='DBA' order by pp.proc_id, parm_id";
    // Rows come in parm_id order, which puts a function's return value before its parameters.
    // vx_alert_receive is not created by this test but is expected in the catalog, while an
    // unknown name gives no rows and no error.
    const struct {
        const char* proc;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"sales_of",
         {{"region", "1", "9"},
          {"total", "3", "5"},
          {"n", "2", "2"},
          {"name", "0", "9"},
          {"amount", "0", "5"}}},
        {"twice", {{"twice", "4", "2"}, {"v", "1", "2"}}},
        {"vx_alert_receive",
         {{"handle", "1", "2"},
          {"timeout", "1", "2"},
          {"msg_name", "3", "9"},
          {"msg", "3", "9"},
          {"msg_param", "3", "2"}}},
        {"no_such_proc", {}},
    };
    for (const auto& c : cases) {
        // The query has a single marker, :proc_name, which this entry fills.
        Descriptor in(*lib, 1);
        in.SetText(0, c.proc);
        EXPECT_EQ(other.Rows(query, in.da), c.rows) << c.proc;
    }
    // The stored definition is the text as written (the late-describe test reads it).
    auto defn = other.Rows(
        "select proc_defn from sys.sysprocedure, sys.sysuserperms where creator=user_id and "
        "proc_name='sales_of'");
    ASSERT_EQ(defn.size(), 1u);
    EXPECT_NE(defn[0][0].find("out total double"), std::string::npos);
    EXPECT_LT(defn[0][0].find("out"), defn[0][0].find("result("));
    // It survives the engine: the file holds it.
    Disconnect(conn);
    conn = nullptr;
    other.lib.db_string_disconnect(&other.ca, nullptr);
    // Both connections are closed by now, so what SQLite reads here was really written to the
    // file. Only the two created procedures are in the table; vx_alert_receive is not stored
    // there.
    DirectDb direct(db);
    EXPECT_EQ(direct.Rows("select proc_name from slx_procedure order by proc_id"),
              (std::vector<std::vector<std::string>>{{"sales_of"}, {"twice"}}));
}

TEST_F(ClientLibProceduresTest, ResultSetsAreSteppedWithResume) {
    Create("create table t(id integer primary key, name varchar(10))");
    Create("insert into t values(1,'a')");
    Create("insert into t values(2,'b')");
    Create("insert into t values(3,'c')");
    Create("commit");
    Create(
        "create procedure three(in lim integer) begin"
        " select id, name from t where id <= lim order by id;"
        " if lim > 1 then select count(*) as n from t; end if;"
        " select 'last' as tag, lim as l;"
        " end");
    int16_t n = conn->Prepare("call three(?)");
    ASSERT_NE(n, 0) << conn->Message();
    // The probe says the result sets are described only at open.
    asa::SQLDA* probe = lib->alloc_sqlda_noind(0);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, probe, asa::DESCRIBE_PROBE);
    // Zero here, with no columns in sqld, is how the probe says that nothing is known yet. A
    // procedure with a declared result gives a nonzero value instead.
    EXPECT_EQ(conn->ca.sqlerrd[2], 0);
    EXPECT_EQ(probe->sqld, 0);
    lib->free_sqlda(probe);

    // With lim 2 the if branch runs and there are three sets: rows 1 and 2, the count 3, and the
    // closing row. With lim 1 the branch is skipped, so one resume leads straight to the closing
    // row.
    const struct {
        int lim;
        std::vector<std::vector<std::vector<std::string>>> sets;
    } cases[] = {
        {2, {{{"1", "a"}, {"2", "b"}}, {{"3"}}, {{"last", "2"}}}},
        {1, {{{"1", "a"}}, {{"last", "1"}}}},
    };
    for (const auto& c : cases) {
        Descriptor in(*lib, 1);
        in.Bind(0, asa::DT_INT | 1, 4);
        std::memcpy(in[0].sqldata, &c.lim, 4);
        // Both rounds use the same prepared statement and the same cursor name, with the cursor
        // closed at the end of each round.
        lib->dbpp_declare(&conn->ca, "c1", nullptr, "SLX", &n, asa::CUR_READONLY);
        lib->dbpp_open(&conn->ca, "c1", nullptr, "SLX", &n, in.da, nullptr, 0, asa::CUR_READONLY);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
        // Open leaves the row count of the first set in sqlerrd[2], and resume does the same below
        // for the set it moves to.
        EXPECT_EQ(conn->ca.sqlerrd[2], int32_t(c.sets[0].size()));
        for (size_t s = 0; s < c.sets.size(); ++s) {
            // Open already stands on the first set; a resume at this point would skip it.
            if (s > 0) {
                resume(&conn->ca, "c1");
                ASSERT_EQ(conn->Code(), 0) << c.lim << "/" << s << ": " << conn->Message();
                EXPECT_EQ(conn->ca.sqlerrd[2], int32_t(c.sets[s].size()));
            }
            EXPECT_EQ(ReadAll("c1"), c.sets[s]) << c.lim << "/" << s;
        }
        if (c.lim == 2) {
            // The plan is that of the current result set's select.
            Descriptor plan(*lib, 1);
            plan.Bind(0, asa::DT_STRING, 300);
            lib->dbpp_explain(&conn->ca, "c1", 0, plan.da);
            EXPECT_EQ(conn->Code(), 0) << conn->Message();
            EXPECT_FALSE(plan.Text(0).empty());
        }
        // None left: 105, again on a second call; the cursor stays open.
        for (int again = 0; again < 2; ++again) {
            resume(&conn->ca, "c1");
            EXPECT_EQ(conn->Code(), asa::SQLE_PROCEDURE_COMPLETE);
        }
        lib->dbpp_close(&conn->ca, "c1");
        EXPECT_EQ(conn->Code(), 0) << conn->Message();
    }
}

// Counterpart of the undeclared case: the result clause lets the probe report two columns before
// the body has run.
TEST_F(ClientLibProceduresTest, DeclaredResultIsDescribedAtPrepare) {
    Create("create procedure listed() result(a integer, b varchar(5)) begin select 1, 'x'; end");
    int16_t n = conn->Prepare("call listed()");
    ASSERT_NE(n, 0) << conn->Message();
    asa::SQLDA* probe = lib->alloc_sqlda_noind(0);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, probe, asa::DESCRIBE_PROBE);
    EXPECT_NE(conn->ca.sqlerrd[2], 0);
    EXPECT_EQ(probe->sqld, 2);
    lib->free_sqlda(probe);
    EXPECT_EQ(conn->Rows("call listed()"), (std::vector<std::vector<std::string>>{{"1", "x"}}));
}

TEST_F(ClientLibProceduresTest, CallWithoutResultSetOpensWith105) {
    Create("create table log(v integer)");
    Create("create procedure put(in v integer) begin insert into log values(v); end");
    int16_t n = conn->OpenCursor("c2", "call put(4)");
    ASSERT_NE(n, 0) << conn->Message();
    // Opening the cursor ran the body, as the row read back below proves. The code is checked
    // first because the commit would overwrite it.
    EXPECT_EQ(conn->Code(), asa::SQLE_PROCEDURE_COMPLETE);
    Create("commit");
    EXPECT_EQ(conn->Rows("select v from log"), (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(ClientLibProceduresTest, BadInputGivesANegativeStatusAndText) {
    Create("create procedure one(in a integer) begin return a; end");
    const struct {
        const char* sql;
        // Zero means that any negative code will do; other values must match exactly. Both too
        // many and too few arguments give -154, and an unknown procedure gives -265 for call and
        // drop alike.
        int code;
    } cases[] = {
        {"call nope()", -265},
        {"call one(1, 2)", -154},
        {"call one()", -154},
        {"create procedure one(in a integer) begin return a; end", asa::SQLE_ITEM_EXISTS},
        {"create procedure bad() begin set x = ; end", 0},
        {"create procedure bad() begin select 1", 0},
        {"create procedure bad(in) begin end", 0},
        {"create procedure bad() begin if 1 = 1 then select 1; end; end", 0},
        {"create procedure bad() begin frobnicate 3; end", 0},
        {"drop procedure nope", -265},
        {"message to client", 0},
        {"waitfor delay 'soon'", 0},
    };
    for (const auto& c : cases) {
        int code = conn->Exec(c.sql);
        EXPECT_LT(code, 0) << c.sql;
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.sql;
        }
        EXPECT_FALSE(conn->Message().empty()) << c.sql;
    }
    // A body that fails while it runs leaves the error of the failing statement.
    Create("create procedure fails() begin insert into missing_table values(1); end");
    // Create accepted this body although the table does not exist, so the name is resolved only
    // when the call runs.
    EXPECT_EQ(conn->Exec("call fails()"), asa::SQLE_TABLE_NOT_FOUND) << conn->Message();
    Create("drop procedure one");
    // The argument count is right, so the code can only come from the missing procedure.
    EXPECT_EQ(conn->Exec("call one(1)"), -265);
}

TEST_F(ClientLibProceduresTest, BodyBranchesAndAssigns) {
    Create("create table t(v integer)");
    Create("insert into t values(10)");
    // Two forms of if meet here: the statement closed by end if, and in its else branch an
    // expression closed by endif that yields a value.
    Create(
        "create procedure pick(in k integer, out r varchar(10)) begin"
        " declare m integer;"
        " select max(v) into m from t;"
        " if k = 1 then set r = 'one';"
        " elseif k = 2 then set r = 'two' || m;"
        " else set r = if k > m then 'big' else 'small' endif;"
        " end if;"
        " end");
    int16_t n = conn->Prepare("call pick(?, ?)");
    ASSERT_NE(n, 0) << conn->Message();
    // The table holds only 10, so m is 10. For k = 2 the number is joined as text to give two10; 3
    // > 10 is false and gives small, while 30 > 10 gives big.
    const struct {
        int k;
        const char* r;
    } cases[] = {{1, "one"}, {2, "two10"}, {3, "small"}, {30, "big"}};
    for (const auto& c : cases) {
        Descriptor in(*lib, 2);
        in.Bind(0, asa::DT_INT | 1, 4);
        std::memcpy(in[0].sqldata, &c.k, 4);
        // The out parameter r takes up the second marker, so it is bound on the input side as null
        // and again as the only entry of the output descriptor.
        in.Bind(1, asa::DT_STRING | 1, 20);
        *in[1].sqlind = -1;
        Descriptor out(*lib, 1);
        out.Bind(0, asa::DT_STRING | 1, 20);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, out.da);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
        EXPECT_EQ(out.Text(0), c.r) << c.k;
    }
}

TEST_F(ClientLibProceduresTest, OutParameterBeforeResultIsDescribedAtOpen) {
    // Describing at prepare shows the output parameter; the cursor shows the result set.
    Create(
        "create procedure late(out x integer) result(a integer, b varchar(5)) begin set x = 3; "
        "select 5 as a, 'five' as b; end");
    int16_t n = conn->Prepare("call late(?)");
    ASSERT_NE(n, 0) << conn->Message();
    Descriptor outd(*lib, 1);
    // The statement and the cursor answer differently: before open the output describe lists the
    // out parameter x, and after open the cursor describe lists the columns a and b.
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, outd.da, asa::DESCRIBE_OUTPUT);
    ASSERT_EQ(outd.da->sqld, 1);
    EXPECT_EQ(Name(outd[0]), "x");
    Descriptor in(*lib, 1);
    in.Bind(0, asa::DT_INT | 1, 4);
    *in[0].sqlind = -1;
    lib->dbpp_declare(&conn->ca, "late", nullptr, "SLX", &n, asa::CUR_READONLY);
    lib->dbpp_open(&conn->ca, "late", nullptr, "SLX", &n, in.da, nullptr, 0, asa::CUR_READONLY);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    // No indicators are needed, since only the count and the column names are read from this
    // descriptor.
    Descriptor cols(*lib, 2, false);
    lib->dbpp_describe_cursor(&conn->ca, "late", cols.da, asa::DESCRIBE_OUTPUT);
    ASSERT_EQ(cols.da->sqld, 2);
    EXPECT_EQ(Name(cols[0]), "a");
    EXPECT_EQ(Name(cols[1]), "b");
    EXPECT_EQ(ReadAll("late"), (std::vector<std::vector<std::string>>{{"5", "five"}}));
    lib->dbpp_close(&conn->ca, "late");
}

TEST_F(ClientLibProceduresTest, ParameterCatalogOfTheDbExpressMetadata) {
    Create(
        "create procedure meta(in a integer, out b long varchar, inout c long binary) begin end");
    // The numbering differs from the catalog query in the test above on the stored file: here 2 is
    // out and 3 is inout. Sub type is derived from the domain, 10 giving 22 and 12 giving 23, with
    // 0 for others. Ordering by 6 means parm_id, as SQL counts columns from one.
    auto rows = conn->Rows(
        "select null, null, user_name, proc_name, parm_name, parm_id, (if (parm_mode_in='Y' and "
        "parm_mode_out='N' and "
        "parm_type=0) then 1 else (if (parm_mode_in='N' and parm_mode_out='Y' and parm_type=0) "
        "then 2 else (if "
        "(parm_mode_in='Y' and parm_mode_out='Y' and parm_type=0) then 3 else (if "
        "(parm_mode_in='N' and "
        "parm_mode_out='Y' and parm_type=4) then 4 else 0 endif) endif) endif) endif) as "
        "parm_type, pp.domain_id as "
        "data_type, (if pp.domain_id=10 then 22 else (if pp.domain_id=12 then 23 else 0 endif) "
        "endif) as sub_type, "
        "sd.domain_name as type_name, pp.width as data_length, pp.width as data_prec, pp.scale as "
        "data_scale, 1 as "
        "data_nullable from sys.sysprocedure sp, sys.sysprocparm pp, sysdomain sd, "
        "sys.sysuserperms up where "
        "sp.proc_id=pp.proc_id and pp.domain_id=sd.domain_id and sp.creator=user_id and "
        "proc_name='meta' order by 6");
    // Guards the indexing below, which assumes one row for each parameter.
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char *name, *kind, *domain, *sub, *type;
    } want[] = {{"a", "1", "2", "0", "integer"},
                {"b", "2", "10", "22", "long varchar"},
                {"c", "3", "12", "23", "long binary"}};
    for (size_t i = 0; i < 3; ++i) {
        // Indexes count from zero in select order: 2 is the user name, 4 the parameter, 6 its
        // kind, 7 the domain, 8 the sub type and 9 the type name.
        EXPECT_EQ(rows[i][2], "DBA");
        EXPECT_EQ(rows[i][4], want[i].name);
        EXPECT_EQ(rows[i][6], want[i].kind);
        EXPECT_EQ(rows[i][7], want[i].domain);
        EXPECT_EQ(rows[i][8], want[i].sub);
        EXPECT_EQ(rows[i][9], want[i].type);
    }
}

TEST_F(ClientLibProceduresTest, EveryCutOfAValidTextIsRefusedOrRunsNeverCrashes) {
    Create("create table t(v integer)");
    const std::string texts[] = {
        "create procedure cut1(in a integer default 3, out b varchar(10), inout c integer) "
        "result(x integer) begin"
        " declare d integer = a + 1; set b = 'v' || d; if d > 2 then select d; elseif d < 0 then "
        "return 1;"
        " else message 'm', d type warning to client; end if; insert into t values(d); return d; "
        "end",
        "create function cut2(in a integer) returns integer begin return if a > 0 then a else -a "
        "endif; end",
        "?=call cut1(?, ?, ?)",
        "message 'x' type status to client",
        "waitfor delay '00:00:00.001'",
    };
    for (const auto& text : texts) {
        // The bounds include both ends, so the empty text and the complete text are tried too.
        for (size_t n = 0; n <= text.size(); ++n) {
            std::string cut = text.substr(0, n);
            int code = conn->Exec(cut);
            // A cut may still be a valid statement: the first 11 characters of the fourth text are
            // message 'x', which is complete. So success is allowed, and only a failure has to
            // come with a message.
            if (code < 0) {
                EXPECT_FALSE(conn->Message().empty()) << cut;
            }
            // A cut that did create its procedure would make later cuts fail as duplicates instead
            // of testing their own text. The if exists form suits the rounds in which nothing was
            // created.
            conn->Exec("drop procedure if exists cut1");
            conn->Exec("drop function if exists cut2");
            conn->Exec("rollback");
        }
    }
}

}  // namespace
