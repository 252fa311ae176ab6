// Prepare, describe, markers, values in every bound type, immediate
// execution, transactions, options and bad SQL.
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Drives the client library over one connection: SQL goes in as text, values travel both ways in
// SQLDA descriptors, and the tests compare status codes, indicators and stored rows. Prepare
// yields a statement number, which describe, execute or declare then take; a cursor has to be
// declared and opened before it is fetched from. The SQLCA holds the result of the latest call, so
// Code, Message and sqlerrd must be read before the next one. DirectDb sees committed data, which
// is why tests commit before looking. OptionIo wraps the option calls for the tests near the end.
class ClientLibStatementTest : public ConnectedTest {
protected:
    // Describes the output of a statement into a fresh descriptor.
    std::vector<asa::SQLVAR> DescribeOutput(const std::string& sql,
                                            int mode = asa::DESCRIBE_OUTPUT) {
        int16_t n = conn->Prepare(sql);
        EXPECT_NE(n, 0) << sql << ": " << conn->Message();
        // Room for 64 columns is enough here: the widest statement described has 22.
        asa::SQLDA* da = lib->alloc_sqlda(64);
        lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, da, unsigned(mode));
        // The entries are copied out before the descriptor that holds them is freed.
        std::vector<asa::SQLVAR> out(da->sqlvar, da->sqlvar + da->sqld);
        lib->free_sqlda(da);
        return out;
    }
};

// The name carries its own length, so the string is built from that and not from a closing zero.
std::string Name(const asa::SQLVAR& v) {
    return std::string(v.sqlname.data, size_t(v.sqlname.length));
}

// An expected description. The type is given without the low bit, which marks a nullable column.
// For decimals len packs two numbers, precision in the low byte and scale in the high one:
// decimal(10,2) gives 10 + 2 * 256 = 522.
struct TypeCase {
    const char* decl;
    int16_t type;
    int16_t len;
};

TEST_F(ClientLibStatementTest, DescribeMapsDeclaredTypesToDescribedCodes) {
    const TypeCase cases[] = {
        {"integer", 496, 4},
        {"int", 496, 4},
        {"smallint", 500, 2},
        {"tinyint", 604, 1},
        {"bigint", 608, 8},
        {"unsigned int", 612, 4},
        {"unsigned smallint", 616, 2},
        {"unsigned bigint", 620, 8},
        {"bit", 624, 1},
        {"double", 480, 8},
        {"real", 482, 4},
        {"decimal(10,2)", 484, 10 | (2 << 8)},
        {"numeric(19,4)", 484, 19 | (4 << 8)},
        {"char(5)", 452, 5},
        {"varchar(20)", 448, 20},
        {"long varchar", 456, 32767},
        {"binary(8)", 524, 8},
        {"long binary", 528, 32767},
        {"date", 384, 10},
        {"time", 388, 8},
        {"timestamp", 392, 26},
    };
    // The leading id is the one column declared not null. It also shifts the others by one, so
    // cases[k] is described by vars[k + 1].
    std::string create = "create table typed(id integer not null primary key";
    int i = 0;
    for (const auto& k : cases)
        create += ", c" + std::to_string(i++) + " " + k.decl;
    ASSERT_EQ(conn->Exec(create + ")"), 0) << conn->Message();
    auto vars = DescribeOutput("select * from typed");
    ASSERT_EQ(vars.size(), std::size(cases) + 1);
    EXPECT_EQ(vars[0].sqltype, 496) << "a primary key is not nullable";
    for (size_t k = 0; k < std::size(cases); ++k) {
        const asa::SQLVAR& v = vars[k + 1];
        // The columns are declared without "not null", so the low bit must be set: an integer
        // comes back as 497, not 496.
        EXPECT_EQ(v.sqltype, cases[k].type | 1) << cases[k].decl;
        EXPECT_EQ(v.sqllen, cases[k].len) << cases[k].decl;
        EXPECT_EQ(Name(v), "c" + std::to_string(k)) << cases[k].decl;
    }
}

TEST_F(ClientLibStatementTest, ExpressionColumnsGetASensibleType) {
    ASSERT_EQ(conn->Exec("create table t(a integer, s varchar(10))"), 0);
    const struct {
        const char* expr;
        int16_t type;
    } cases[] = {
        {"cast(a as bigint)", 608},
        {"cast(s as varchar(12))", 448},
        {"42", 496},
        {"1.5", 480},
        {"'abc'", 448},
        {"count(*)", 496},
        {"s || 'x'", 448},
        {"s + 'x'", 448},
        {"(if a > 0 then 1 else 0 endif)", 496},
        {"a * 2.5", 480},
        {"upper(s)", 448},
        {"null", 448},
        {"coalesce(a, s)", 448},
    };
    for (const auto& k : cases) {
        auto vars = DescribeOutput(std::string("select ") + k.expr + " as x from t");
        ASSERT_EQ(vars.size(), 1u) << k.expr;
        // The mask drops the nullable bit, so the table fixes the type alone and says nothing
        // about whether an expression can be null.
        EXPECT_EQ(vars[0].sqltype & asa::DT_TYPES, k.type) << k.expr;
        EXPECT_EQ(Name(vars[0]), "x");
    }
}

TEST_F(ClientLibStatementTest, ProbeReportsColumnCountAndAFixedDescription) {
    ASSERT_EQ(conn->Exec("create table t(a integer, b integer)"), 0);
    const std::pair<const char*, int> cases[] = {
        {"select a, b from t", 2}, {"insert into t values(1,2)", 0}, {"update t set a = 1", 0}};
    for (const auto& [sql, cols] : cases) {
        int16_t n = conn->Prepare(sql);
        // A descriptor without entries will do, since the probe reports the column count in sqld;
        // statements that return no rows give 0.
        asa::SQLDA* probe = lib->alloc_sqlda_noind(0);
        lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, probe, asa::DESCRIBE_PROBE);
        EXPECT_EQ(probe->sqld, cols) << sql;
        EXPECT_NE(conn->ca.sqlerrd[2], 0) << sql << ": only a procedure's result may change";
        lib->free_sqlda(probe);
    }
}

TEST_F(ClientLibStatementTest, EveryMarkerOccurrenceIsItsOwnInputVariable) {
    // The markers count in the order of the text: :a, :a, ?, :b. That makes four inputs though
    // there are only three output columns.
    int16_t n = conn->Prepare("select :a + :a, ?, :b as x");
    ASSERT_NE(n, 0) << conn->Message();
    Descriptor in(*lib, 8);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, in.da, asa::DESCRIBE_INPUT);
    ASSERT_EQ(in.da->sqld, 4);
    const char* names[] = {"a", "a", "", "b"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Name(in[i]), names[i]);
        // The mask keeps the top two bits of the indicator word, where describe puts the direction
        // of the parameter.
        EXPECT_EQ(in.Ind(i) & 0xC000, asa::DT_PROCEDURE_IN) << "an input-only variable";
    }
    // The two :a take separate values.
    Descriptor vals(*lib, 4);
    // Two different values tell the occurrences apart: 1 + 20 gives 21, while one value used for
    // both would give 2 or 40.
    int32_t one = 1, two = 20;
    vals.Bind(0, asa::DT_INT, 4);
    std::memcpy(vals[0].sqldata, &one, 4);
    vals.Bind(1, asa::DT_INT, 4);
    std::memcpy(vals[1].sqldata, &two, 4);
    vals.SetText(2, "q");
    vals.SetText(3, "'; drop table x; --");
    Descriptor out(*lib, 3);
    for (int i = 0; i < 3; ++i)
        out.Bind(i, asa::DT_STRING, 100);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, vals.da, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(out.Text(0), "21");
    EXPECT_EQ(out.Text(1), "q");
    EXPECT_EQ(out.Text(2), "'; drop table x; --") << "a value is bound, never pasted into the text";
}

TEST_F(ClientLibStatementTest, MarkersInsideQuotesAndCommentsAreText) {
    // Rows is given no values, so a marker wrongly found in a string, a quoted name or a comment
    // would be left without one. The line break ends the first comment, so that the block comment
    // after it is scanned too. The quoted "x?" is a column name and yields 1.
    auto rows = conn->Rows("select ':a', '?', \"x?\" from (select 1 as \"x?\") -- :b ?\n /* :c */");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{":a", "?", "1"}));
}

// Time stamps from a record are stored with their fraction cut after the
// last digit that is not zero, but never shorter than milliseconds.
TEST_F(ClientLibStatementTest, TimeStampRecordsAreStoredInTheirTextForm) {
    ASSERT_EQ(conn->Exec("create table w(k integer, ts timestamp, t time)"), 0);
    int16_t ins = conn->Prepare("insert into w values(?, ?, ?)");
    ASSERT_NE(ins, 0) << conn->Message();
    // 120000 microseconds read .120000; cutting the zeros gives .12, and the minimum of three
    // digits makes it .120. A value of 100 needs four digits, .0001. Zero leaves out the fraction
    // together with its point.
    const std::pair<int32_t, const char*> cases[] = {{0, "0987-06-05 04:03:02"},
                                                     {120000, "0987-06-05 04:03:02.120"},
                                                     {123456, "0987-06-05 04:03:02.123456"},
                                                     {1, "0987-06-05 04:03:02.000001"},
                                                     {100, "0987-06-05 04:03:02.0001"}};
    int32_t k = 0;
    for (const auto& [micro, text] : cases) {
        Descriptor in(*lib, 3);
        in.Bind(0, asa::DT_INT, 4);
        // Counting up before the copy numbers the rows 1 to 5 in the order of the cases, so "order
        // by k" below lines up with cases[i].
        std::memcpy(in[0].sqldata, &++k, 4);
        asa::Tsqldatetime ts{};
        ts.Year = 987;
        // Months count from zero, so 5 is June.
        ts.Month = 5;
        ts.Day = 5;
        ts.Hour = 4;
        ts.Minute = 3;
        ts.Second = 2;
        ts.Microsecond = micro;
        // The same record fills both columns: ts keeps the date and the time, t just the time.
        for (int i = 1; i < 3; ++i) {
            in.Bind(i, asa::DT_TIMESTAMP_STRUCT, 14);
            std::memcpy(in[i].sqldata, &ts, 14);
        }
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &ins, in.da, nullptr);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
    }
    ASSERT_EQ(conn->Exec("commit"), 0);
    DirectDb direct(db);
    auto stored = direct.Rows("select ts, t from w order by k");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i][0], cases[i].second);
        // Skips the ten characters of the date and the blank after it, which leaves "04:03:02.120"
        // for the second case.
        EXPECT_EQ(stored[i][1], std::string(cases[i].second).substr(11));
    }
}

// A value written through one bound type and read back through the same.
TEST_F(ClientLibStatementTest, ValuesTravelInEveryBoundType) {
    ASSERT_EQ(conn->Exec("create table v(k integer, i integer, b bigint, u unsigned int, d double, "
                         "s varchar(50),"
                         " bin binary(10), ts timestamp, dt date, bt bit)"),
              0);
    int16_t ins = conn->Prepare("insert into v values(1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ASSERT_NE(ins, 0) << conn->Message();
    Descriptor in(*lib, 9);
    int32_t i32 = -123456;
    // The numbers are chosen to expose a wrong width or sign: this one does not fit 32 bits, and
    // 4000000000 is above the signed 32-bit maximum of 2147483647.
    int64_t i64 = 9000000000123LL;
    uint32_t u32 = 4000000000u;
    // 3.25 has an exact binary form, so it can be compared for equality after the round trip.
    double dbl = 3.25;
    // The leading zero byte would end a text copy at once, so the length has to come from the
    // length word.
    const char bytes[3] = {'\0', '\x7f', 'z'};
    asa::Tsqldatetime ts{};
    ts.Year = 2004;
    // Month 2 is March, as months count from zero; the stored text below reads 2004-03-01.
    ts.Month = 2;
    ts.Day = 1;
    ts.Hour = 13;
    ts.Minute = 45;
    ts.Second = 30;
    ts.Microsecond = 250000;
    // The time fields stay zero, and the date column stores the bare date 1999-12-31.
    asa::Tsqldatetime date{};
    date.Year = 1999;
    date.Month = 11;
    date.Day = 31;
    uint8_t bit = 1;
    in.Bind(0, asa::DT_INT, 4);
    std::memcpy(in[0].sqldata, &i32, 4);
    in.Bind(1, asa::DT_BIGINT, 8);
    std::memcpy(in[1].sqldata, &i64, 8);
    in.Bind(2, asa::DT_UNSINT, 4);
    std::memcpy(in[2].sqldata, &u32, 4);
    in.Bind(3, asa::DT_DOUBLE, 8);
    std::memcpy(in[3].sqldata, &dbl, 8);
    in.SetText(4, "text value");
    // 12 is the 2-byte length word plus the 10 bytes of the column.
    in.Bind(5, asa::DT_BINARY, 12);
    int16_t len = 3;
    // The length word comes first and the data starts at offset 2. Just 3 of the 10 bytes are
    // used.
    std::memcpy(in[5].sqldata, &len, 2);
    std::memcpy(static_cast<char*>(in[5].sqldata) + 2, bytes, 3);
    in.Bind(6, asa::DT_TIMESTAMP_STRUCT, 14);
    std::memcpy(in[6].sqldata, &ts, 14);
    in.Bind(7, asa::DT_TIMESTAMP_STRUCT, 14);
    std::memcpy(in[7].sqldata, &date, 14);
    in.Bind(8, asa::DT_BIT, 1);
    std::memcpy(in[8].sqldata, &bit, 1);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &ins, in.da, nullptr);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(conn->ca.sqlerrd[2], 1);
    // A NULL by indicator.
    *in[4].sqlind = -1;
    // The buffer of entry 4 still holds "text value", yet the second row must get NULL there,
    // because the indicator outranks the data.
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &ins, in.da, nullptr);
    ASSERT_EQ(conn->Exec("commit"), 0);

    DirectDb direct(db);
    // Sorted by rowid, so the row with the text comes before the one with the NULL.
    auto stored = direct.Rows("select i, b, u, d, s, hex(bin), ts, dt, bt from v order by rowid");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{"-123456", "9000000000123", "4000000000", "3.25",
                                                   "text value", "007F7A",
                                                   "2004-03-01 13:45:30.250", "1999-12-31", "1"}));
    EXPECT_EQ(stored[1][4], "NULL");

    int16_t sel = conn->Prepare("select i, b, u, d, s, bin, ts, dt, bt from v order by k");
    Descriptor out(*lib, 9);
    const int16_t types[] = {
        asa::DT_INT,    asa::DT_BIGINT, asa::DT_UNSINT,           asa::DT_DOUBLE,
        asa::DT_STRING, asa::DT_BINARY, asa::DT_TIMESTAMP_STRUCT, asa::DT_TIMESTAMP_STRUCT,
        asa::DT_BIT};
    // 51 is the 50 characters of varchar(50) and the closing zero; 12 is the length word and 10
    // bytes; the records take 14 bytes each.
    const int16_t lens[] = {4, 8, 4, 8, 51, 12, 14, 14, 1};
    // Setting the low bit makes the slots nullable, which entry 4 needs when the second row brings
    // its NULL.
    for (int i = 0; i < 9; ++i)
        out.Bind(i, int16_t(types[i] | 1), lens[i]);
    // Declare ties the cursor name to the statement number; open and fetch then find it by that
    // name.
    lib->dbpp_declare(&conn->ca, "cv", nullptr, "SLX", &sel, asa::CUR_READONLY);
    lib->dbpp_open(&conn->ca, "cv", nullptr, "SLX", &sel, nullptr, nullptr, 0, asa::CUR_READONLY);
    // A relative move of 1 from the position before the first row lands on row one; the same call
    // further down reaches row two.
    lib->dbpp_fetch_array(&conn->ca, "cv", asa::CUR_RELATIVE, 1, out.da, 0, 0, 1);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    int32_t ri;
    int64_t rb;
    uint32_t ru;
    double rd;
    std::memcpy(&ri, out[0].sqldata, 4);
    std::memcpy(&rb, out[1].sqldata, 8);
    std::memcpy(&ru, out[2].sqldata, 4);
    std::memcpy(&rd, out[3].sqldata, 8);
    EXPECT_EQ(ri, i32);
    EXPECT_EQ(rb, i64);
    EXPECT_EQ(ru, u32);
    EXPECT_EQ(rd, dbl);
    EXPECT_EQ(out.Text(4), "text value");
    int16_t rlen;
    std::memcpy(&rlen, out[5].sqldata, 2);
    // The binary(10) column returns the 3 bytes that were stored, without padding to 10.
    ASSERT_EQ(rlen, 3);
    EXPECT_EQ(std::memcmp(static_cast<char*>(out[5].sqldata) + 2, bytes, 3), 0);
    asa::Tsqldatetime rts, rdt;
    std::memcpy(&rts, out[6].sqldata, 14);
    std::memcpy(&rdt, out[7].sqldata, 14);
    EXPECT_EQ(int(rts.Year), 2004);
    EXPECT_EQ(int(rts.Month), 2);
    EXPECT_EQ(int(rts.Day), 1);
    EXPECT_EQ(int(rts.Hour), 13);
    EXPECT_EQ(int(rts.Second), 30);
    EXPECT_EQ(int(rts.Microsecond), 250000);
    EXPECT_EQ(int(rts.DayOfWeek), 1) << "2004-03-01 is a Monday";
    // The day of the year counts from zero: January has 31 days and February 2004 has 29, so 60
    // days lie before March 1.
    EXPECT_EQ(int(rts.DayOfYear), 60);
    EXPECT_EQ(int(rdt.Year), 1999);
    EXPECT_EQ(int(rdt.Month), 11);
    EXPECT_EQ(int(rdt.Day), 31);
    // Reading a date column into a full record leaves the hour at zero.
    EXPECT_EQ(int(rdt.Hour), 0);
    EXPECT_EQ(*static_cast<uint8_t*>(out[8].sqldata), 1);
    // Zero means the value is neither null nor cut short.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out.Ind(i), 0) << i;
    lib->dbpp_fetch_array(&conn->ca, "cv", asa::CUR_RELATIVE, 1, out.da, 0, 0, 1);
    ASSERT_EQ(conn->Code(), 0);
    EXPECT_EQ(out.Ind(4), -1) << "NULL by indicator";
    EXPECT_EQ(out.Ind(0), 0);
}

TEST_F(ClientLibStatementTest, TruncationMarksTheIndicatorAndKeepsStatusZero) {
    ASSERT_EQ(conn->Exec("create table t(s varchar(40), b long binary)"), 0);
    ASSERT_EQ(conn->Exec("insert into t values('hello world', x'0102030405060708')"), 0);
    int16_t n = conn->Prepare("select s, b, s from t");
    Descriptor out(*lib, 3);
    out.Bind(0, asa::DT_STRING | 1, 4);   // room for 3 characters and the zero
    out.Bind(1, asa::DT_BINARY | 1, 5);   // room for 3 bytes after the length word
    out.Bind(2, asa::DT_STRING | 1, 12);  // fits exactly
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(out.Text(0), "hel");
    // The indicator holds the full length of the value, 11 characters, so a caller can tell how
    // much room it would have needed. The status does not report the cut.
    EXPECT_EQ(out.Ind(0), 11);
    int16_t len;
    std::memcpy(&len, out[1].sqldata, 2);
    // The length word counts the bytes delivered, 5 - 2 = 3, while the indicator gives the full 8.
    EXPECT_EQ(len, 3);
    EXPECT_EQ(out.Ind(1), 8);
    EXPECT_EQ(out.Text(2), "hello world");
    EXPECT_EQ(out.Ind(2), 0);
}

TEST_F(ClientLibStatementTest, UnsignedSlotsRefuseValuesOutOfRange) {
    ASSERT_EQ(conn->Exec("create table t(u unsigned bigint, v integer)"), 0);
    // The first value is 2^64 - 2048, the largest double below 2^64. It is far above the signed
    // 64-bit maximum, so reading it as a signed number would not return it intact.
    ASSERT_EQ(conn->Exec("insert into t values(18446744073709549568.0, -1)"), 0);
    int16_t n = conn->Prepare("select u from t");
    Descriptor out(*lib, 1);
    out.Bind(0, asa::DT_UNSBIGINT, 8);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    uint64_t u;
    std::memcpy(&u, out[0].sqldata, 8);
    EXPECT_EQ(u, 18446744073709549568ull);
    // The same unsigned slot now receives -1, which it cannot hold, and the answer is the range
    // error -158.
    int16_t m = conn->Prepare("select v from t");
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &m, nullptr, out.da);
    EXPECT_EQ(conn->Code(), -158);
}

TEST_F(ClientLibStatementTest, ExecuteIntoASingletonSelect) {
    ASSERT_EQ(
        conn->Exec("create table t(a integer); insert into t values(1); insert into t values(2)"),
        0)
        << conn->Message();
    Descriptor out(*lib, 1);
    out.Bind(0, asa::DT_INT, 4);
    // Without a cursor there is room for one row: exactly one gives 0, none gives 100, and more
    // than one gives the error -185.
    const std::pair<const char*, int> cases[] = {{"select a from t where a = 2", 0},
                                                 {"select a from t where a = 3", 100},
                                                 {"select a from t", -185}};
    for (const auto& [sql, status] : cases) {
        int16_t n = conn->Prepare(sql);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
        EXPECT_EQ(conn->Code(), status) << sql;
    }
}

TEST_F(ClientLibStatementTest, UpdateReportsChangedRows) {
    ASSERT_EQ(conn->Exec("create table t(a integer)"), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(conn->Exec("insert into t values(" + std::to_string(i) + ")"), 0);
    // The rows hold 0 to 4, so the condition picks 2, 3 and 4 and the count is 3.
    ASSERT_EQ(conn->Exec("update t set a = a + 10 where a >= 2"), 0);
    EXPECT_EQ(conn->ca.sqlerrd[2], 3);
}

TEST_F(ClientLibStatementTest, ChainedTransactionsCommitAndRollBack) {
    ASSERT_EQ(conn->Exec("create table t(a integer)"), 0);
    ASSERT_EQ(conn->Exec("insert into t values(1)"), 0);
    // This undoes the insert but not the table, which the next insert still uses.
    lib->dbpp_rollback(&conn->ca, 0);
    ASSERT_EQ(conn->Code(), 0);
    EXPECT_TRUE(DirectDb(db).Rows("select * from t").empty());
    ASSERT_EQ(conn->Exec("insert into t values(2)"), 0);
    EXPECT_TRUE(DirectDb(db).Rows("select * from t").empty()) << "not visible before the commit";
    lib->dbpp_commit(&conn->ca, 0);
    ASSERT_EQ(conn->Code(), 0);
    EXPECT_EQ(DirectDb(db).Rows("select * from t"), (std::vector<std::vector<std::string>>{{"2"}}));
    // A new transaction starts by itself after the commit.
    ASSERT_EQ(conn->Exec("delete from t"), 0);
    lib->dbpp_rollback(&conn->ca, 0);
    EXPECT_EQ(DirectDb(db).Rows("select * from t").size(), 1u);
}

TEST_F(ClientLibStatementTest, DataDefinitionCommitsAsTheServerDoes) {
    ASSERT_EQ(conn->Exec("create table t(a integer)"), 0);
    ASSERT_EQ(conn->Exec("insert into t values(1)"), 0);
    // Creating the second table commits the pending insert into t, so the rollback after it has
    // nothing left to undo.
    ASSERT_EQ(conn->Exec("create table u(b integer)"), 0);
    lib->dbpp_rollback(&conn->ca, 0);
    EXPECT_EQ(DirectDb(db).Rows("select * from t").size(), 1u);
}

TEST_F(ClientLibStatementTest, BadSqlGivesANegativeStatusAndItsText) {
    ASSERT_EQ(conn->Exec("create table t(a integer)"), 0);
    const char* cases[] = {"selec 1",
                           "select * from nosuch",
                           "select nosuch from t",
                           "select 'unterminated",
                           "select \"unterminated",
                           "/* open comment",
                           "",
                           "   ",
                           ";;",
                           "select 1; select 2",
                           "insert into t values(1, 2, 3)",
                           "create variable",
                           "set",
                           "set temporary option",
                           "drop variable",
                           "call nosuch()",
                           "select (",
                           "if",
                           ")"};
    // The list mixes syntax errors, unknown names and text with no statement in it, so the loop
    // checks just the sign of the status. Exact codes follow for an unknown column, an unknown
    // table and a bad keyword.
    for (const char* sql : cases) {
        // Starts from 0 in each round so that the library is asked for a new number and none is
        // carried over.
        int16_t n = 0;
        lib->dbpp_prepare_describe(&conn->ca, nullptr, "SLX", &n, sql, nullptr, nullptr, 1, 0);
        EXPECT_LT(conn->Code(), 0) << sql;
        EXPECT_FALSE(conn->Message().empty()) << sql;
        if (std::strcmp(sql, "select 1; select 2") == 0)
            continue;  // a batch runs immediately
        EXPECT_LT(conn->Exec(sql), 0) << sql;
    }
    EXPECT_EQ(conn->Exec("select nosuch from t"), -143);
    EXPECT_NE(conn->Message().find("nosuch"), std::string::npos) << conn->Message();
    EXPECT_EQ(conn->Exec("select * from nosuch"), -141);
    EXPECT_EQ(conn->Exec("selec 1"), -131);
    // The connection still works.
    EXPECT_EQ(conn->Exec("insert into t values(1)"), 0);
}

TEST_F(ClientLibStatementTest, UnknownStatementNumbersAndCursorsAreErrors) {
    // No statement was prepared under 999 on this connection, so describe and execute both answer
    // -130.
    int16_t n = 999;
    Descriptor d(*lib, 1);
    lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, d.da, 1);
    EXPECT_EQ(conn->Code(), -130);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, nullptr);
    EXPECT_EQ(conn->Code(), -130);
    lib->dbpp_fetch_array(&conn->ca, "nosuch", 1, 1, d.da, 0, 0, 1);
    EXPECT_EQ(conn->Code(), -170);
    // A missing cursor name is answered like an unknown one, with -170.
    lib->dbpp_fetch_array(&conn->ca, nullptr, 1, 1, nullptr, 0, 0, 1);
    EXPECT_EQ(conn->Code(), -170);
    // Null SQL text must come back as a negative status too.
    lib->dbpp_execute_imm(&conn->ca, nullptr, 2);
    EXPECT_LT(conn->Code(), 0);
}

TEST_F(ClientLibStatementTest, StatementNumbersAreAssignedOrTakenAsGiven) {
    // Zero asks the library to choose a number; any other value, here 500, is kept as given.
    int16_t a = 0, b = 0, given = 500;
    lib->dbpp_prepare_describe(&conn->ca, nullptr, "SLX", &a, "select 1", nullptr, nullptr, 1, 0);
    lib->dbpp_prepare_describe(&conn->ca, nullptr, "SLX", &b, "select 2", nullptr, nullptr, 1, 0);
    lib->dbpp_prepare_describe(&conn->ca, nullptr, "SLX", &given, "select 3", nullptr, nullptr, 1,
                               0);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(given, 500);
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &a);
    EXPECT_EQ(conn->Code(), 0);
    // The number was released by the drop before, so a second drop finds no statement and answers
    // -130.
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &a);
    EXPECT_EQ(conn->Code(), -130);
    int16_t again = 0;
    lib->dbpp_prepare_describe(&conn->ca, nullptr, "SLX", &again, "select 4", nullptr, nullptr, 1,
                               0);
    EXPECT_EQ(again, a) << "a dropped number is free again";
}

// --- options --------------------------------------------------------------

struct OptionIo {
    // The library and the SQLCA are borrowed, so both must outlive this object.
    const TClientLib& lib;
    asa::SQLCA* ca;
    int Set(const char* name, const char* value) {
        Descriptor d(lib, 1);
        d.SetText(0, value);
        lib.dbpp_setoption(ca, 1, 0, name, d.da);
        return ca->sqlcode;
    }
    std::string Get(const char* name) {
        Descriptor d(lib, 1);
        d.Bind(0, asa::DT_STRING, 30, 31);
        lib.dbpp_getoption(ca, 0, 0, name, d.da);
        // A failed read returns its status in angle brackets, such as "<-200>", so one comparison
        // can check either a value or an error.
        return ca->sqlcode == 0 ? d.Text(0) : "<" + std::to_string(ca->sqlcode) + ">";
    }
};

TEST_F(ClientLibStatementTest, OptionsAreStoredCheckedAndRead) {
    OptionIo o{*lib, &conn->ca};
    EXPECT_EQ(o.Get("isolation_level"), "0");
    EXPECT_EQ(o.Get("row_counts"), "OFF");
    EXPECT_EQ(o.Set("isolation_level", "3"), 0);
    // Option names are found regardless of case.
    EXPECT_EQ(o.Get("ISOLATION_LEVEL"), "3");
    // 7 is refused with -201, and the read after it shows that the earlier 3 is still in force.
    EXPECT_EQ(o.Set("isolation_level", "7"), -201);
    EXPECT_EQ(o.Get("isolation_level"), "3");
    EXPECT_EQ(o.Set("ansi_update_constraints", "OFF"), 0);
    EXPECT_EQ(o.Get("ansi_update_constraints"), "OFF");
    EXPECT_EQ(o.Get("no_such_option"), "<-200>");
    // A name the library does not know can be set and read back, whereas reading one that was
    // never set gives -200.
    EXPECT_EQ(o.Set("some_other", "x"), 0);
    EXPECT_EQ(o.Get("some_other"), "x");
    // The SQL statement and the option call share one store, so Get sees what SQL has set. The
    // "public." prefix is not part of the name, and a bare word such as YMD is accepted as the
    // value.
    EXPECT_EQ(conn->Exec("set temporary option row_counts = 'ON'"), 0) << conn->Message();
    EXPECT_EQ(o.Get("row_counts"), "ON");
    EXPECT_EQ(conn->Exec("set option public.date_order = YMD"), 0) << conn->Message();
    EXPECT_EQ(o.Get("date_order"), "YMD");
}

TEST_F(ClientLibStatementTest, RowCountsDecideWhetherOpenReportsTheCount) {
    ASSERT_EQ(conn->Exec("create table t(a integer)"), 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(conn->Exec("insert into t values(" + std::to_string(i) + ")"), 0);
    OptionIo o{*lib, &conn->ca};
    // The rows hold 0 to 6 and the bound lower limit is 2, so 2 to 6 match and the count is 5. A
    // count that lost the bound value could not give that number.
    for (const auto& [setting, count] : {std::pair<const char*, int>{"OFF", 0}, {"ON", 5}}) {
        ASSERT_EQ(o.Set("row_counts", setting), 0);
        Descriptor in(*lib, 1);
        int32_t lo = 2;
        in.Bind(0, asa::DT_INT, 4);
        std::memcpy(in[0].sqldata, &lo, 4);
        ASSERT_NE(conn->OpenCursor("rc", "select a from t where a >= ?", asa::CUR_READONLY, in.da),
                  0)
            << conn->Message();
        EXPECT_EQ(conn->ca.sqlerrd[2], count) << setting;
        // Closing the cursor lets the next round open one under the same name.
        lib->dbpp_close(&conn->ca, "rc");
    }
}

// The count leaves the order out, but not where a limit picks rows by it or
// where the order sits inside a subquery, a window or a compound part.
TEST_F(ClientLibStatementTest, RowCountsOfOrderedQueries) {
    ASSERT_EQ(conn->Exec("create table t(a integer, b integer)"), 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(conn->Exec("insert into t values(" + std::to_string(i) + ", " +
                             std::to_string(i % 3) + ")"),
                  0);
    OptionIo o{*lib, &conn->ca};
    ASSERT_EQ(o.Set("row_counts", "ON"), 0);
    // With b = a % 3, b is 0 for 0, 3, 6 and 1 for 1, 4: the union has 3 + 2 = 5 rows and the
    // grouping 3. An offset of 6 into seven rows leaves 1, although the limit allows 2.
    const std::pair<const char*, int> cases[] = {
        {"select a from t order by b desc, a", 7},
        {"select a from t where a > 1 order by a", 5},
        {"select a from t order by a limit 3", 3},
        {"select a from t order by a limit 2 offset 6", 1},
        {"select a from (select a from t order by a limit 2) order by a desc", 2},
        {"select a, row_number() over (order by a) from t order by 2", 7},
        {"select a from t where b = 0 union select a from t where b = 1 order by 1", 5},
        {"select b, count(*) from t group by b order by 2", 3},
    };
    for (const auto& [sql, count] : cases) {
        ASSERT_NE(conn->OpenCursor("rc", sql, asa::CUR_READONLY), 0)
            << sql << ": " << conn->Message();
        EXPECT_EQ(conn->ca.sqlerrd[2], count) << sql;
        lib->dbpp_close(&conn->ca, "rc");
    }
}

TEST_F(ClientLibStatementTest, NeedsQuotesAnswers200ForNamesThatNeedThem) {
    // 200 is a positive answer and not an error. Quotes are needed for a blank, a reserved word
    // and a leading digit; capitals, a dollar sign and a later digit do without.
    const std::pair<const char*, int> cases[] = {
        {"plain_name", 0}, {"needs quotes", 200}, {"select", 200}, {"1abc", 200}, {"Abc$1", 0}};
    for (const auto& [name, status] : cases) {
        lib->sql_needs_quotes(&conn->ca, name);
        EXPECT_EQ(conn->Code(), status) << name;
    }
}

}  // namespace
