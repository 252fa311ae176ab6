// Expression columns are described with a type that holds what the expression
// produces, and their values read back whole through that type; `+` adds
// unless both sides are text; a trigger body keeps its semicolons.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// How a described column must read: an integer of 32 or 64 bits, a 64-bit
// integer only, a double, or text of at least MinLen characters.
enum class Kind { Int, Int64, Float, Text };

struct Described {
    int16_t type = 0;  // without the nullable bit
    int16_t len = 0;
    std::vector<std::string> values;  // "NULL", or the value as read; "ERR <code>" on a refusal
};

bool Matches(Kind k, const Described& d) {
    switch (k) {
        case Kind::Int:
            return d.type == asa::DT_INT || d.type == asa::DT_BIGINT;
        case Kind::Int64:
            return d.type == asa::DT_BIGINT;
        case Kind::Float:
            return d.type == asa::DT_DOUBLE;
        case Kind::Text:
            return d.type == asa::DT_VARCHAR || d.type == asa::DT_FIXCHAR ||
                   d.type == asa::DT_STRING || d.type == asa::DT_LONGVARCHAR;
    }
    return false;
}

class ClientLibDescribeExprTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, a integer, b varchar(10), "
                             "x varchar(300), s smallint, n integer, d double)"),
                  0)
            << conn->Message();
        long258 = std::string(258, 'q');
        ASSERT_EQ(conn->Exec("insert into t values(1, 179, 'apdbu', '" + long258 +
                             "', -32768, null, 2.5)"),
                  0)
            << conn->Message();
        ASSERT_EQ(conn->Exec("commit"), 0) << conn->Message();
    }

    // Prepares sql, binds its single column as the description asks (text one
    // byte longer than described, numbers in their own width) and reads every
    // row.
    Described Read(const std::string& sql) {
        Described r;
        int16_t n = conn->Prepare(sql);
        EXPECT_NE(n, 0) << sql << ": " << conn->Message();
        if (!n)
            return r;
        Descriptor d(*lib, 1);
        lib->dbpp_describe(&conn->ca, nullptr, "SLX", &n, d.da, asa::DESCRIBE_OUTPUT);
        EXPECT_EQ(d.da->sqld, 1) << sql;
        r.type = int16_t(d[0].sqltype & asa::DT_TYPES);
        r.len = d[0].sqllen;
        switch (r.type) {
            case asa::DT_INT:
                d.Bind(0, asa::DT_INT | 1, 4);
                break;
            case asa::DT_BIGINT:
                d.Bind(0, asa::DT_BIGINT | 1, 8);
                break;
            case asa::DT_DOUBLE:
                d.Bind(0, asa::DT_DOUBLE | 1, 8);
                break;
            default:
                d.Bind(0, asa::DT_STRING | 1,
                       int16_t(r.len > 0 && r.len <= 8192 ? r.len + 1 : 32767));
                break;
        }
        lib->dbpp_declare(&conn->ca, "c", nullptr, "SLX", &n, asa::CUR_READONLY);
        lib->dbpp_open(&conn->ca, "c", nullptr, "SLX", &n, nullptr, nullptr, 0, asa::CUR_READONLY);
        EXPECT_EQ(conn->Code(), 0) << sql << ": " << conn->Message();
        for (int guard = 0; guard < 100; ++guard) {
            lib->dbpp_fetch_array(&conn->ca, "c", asa::CUR_RELATIVE, 1, d.da, 0, 0, 1);
            if (conn->Code() == 100)
                break;
            if (conn->Code() != 0) {
                r.values.push_back("ERR " + std::to_string(conn->Code()));
                continue;
            }
            if (d.Ind(0) == -1) {
                r.values.push_back("NULL");
                continue;
            }
            EXPECT_EQ(d.Ind(0), 0) << sql << ": the value did not fit its described type";
            char buf[64];
            const void* p = d[0].sqldata;
            switch (r.type) {
                case asa::DT_INT: {
                    int32_t v;
                    std::memcpy(&v, p, 4);
                    r.values.push_back(std::to_string(v));
                    break;
                }
                case asa::DT_BIGINT: {
                    int64_t v;
                    std::memcpy(&v, p, 8);
                    r.values.push_back(std::to_string(v));
                    break;
                }
                case asa::DT_DOUBLE: {
                    double v;
                    std::memcpy(&v, p, 8);
                    std::snprintf(buf, sizeof buf, "%.17g", v);
                    r.values.push_back(buf);
                    break;
                }
                default:
                    r.values.push_back(d.Text(0));
                    break;
            }
        }
        lib->dbpp_close(&conn->ca, "c");
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        return r;
    }

    std::string long258;
};

struct ExprCase {
    const char* name;
    const char* expr;  // select-list item over table t
    Kind kind;
    const char* value;  // "" for the 258 characters of upper(x), `times` over
    int times = 1;
};

void PrintTo(const ExprCase& k, std::ostream* os) {
    *os << k.expr;
}

class ExpressionColumnTest : public ClientLibDescribeExprTest,
                             public ::testing::WithParamInterface<ExprCase> {};

TEST_P(ExpressionColumnTest, DescribedTypeHoldsTheValue) {
    const ExprCase& k = GetParam();
    const Described d = Read(std::string("select ") + k.expr + " from t");
    EXPECT_TRUE(Matches(k.kind, d)) << k.expr << ": described " << d.type << " len " << d.len;
    std::string want = k.value;
    if (want.empty())
        want = std::string(size_t(258 * k.times), 'Q');
    ASSERT_EQ(d.values.size(), 1u) << k.expr;
    EXPECT_EQ(d.values[0], want) << k.expr;
    if (k.kind == Kind::Text && d.type != asa::DT_LONGVARCHAR) {
        EXPECT_GE(d.len, int16_t(want.size())) << k.expr;
    }
}

const ExprCase kExprCases[] = {
    // Text lengths.
    {"UpperOfLongColumn", "upper(x)", Kind::Text, ""},
    {"CaseOfShortAndLongerLiteral", "case when a = 2 then 'no' else 'yes' end", Kind::Text, "yes"},
    {"ConcatenationOfLongColumns", "upper(x) || upper(x) || upper(x) || upper(x)", Kind::Text, "",
     4},
    {"SubstrOfLongColumn", "upper(substr(x, 1))", Kind::Text, ""},
    {"UnaryPlusKeepsText", "+ b", Kind::Text, "apdbu"},
    // Integers above 32 bits.
    {"LiteralAbove2To31", "3000000000", Kind::Int64, "3000000000"},
    {"SumPast2To31", "2147483647 + 1", Kind::Int64, "2147483648"},
    {"CastOfTextToInteger", "cast('3000000000' as integer)", Kind::Int64, "3000000000"},
    {"ColumnPlus2To53", "a - 179 + 9007199254740993", Kind::Int64, "9007199254740993"},
    {"Literal2To63Minus1", "9223372036854775807", Kind::Int64, "9223372036854775807"},
    {"ColumnPastIntMax", "a + 2147483647", Kind::Int64, "2147483826"},
    {"NegatedSmallintEdge", "-s", Kind::Int, "32768"},
    // Integer arithmetic stays integer.
    {"ProductOfColumn", "a*2", Kind::Int, "358"},
    {"SumOfColumn", "a + 1", Kind::Int, "180"},
    {"NegatedColumn", "-a", Kind::Int, "-179"},
    {"CaseOfArithmetic", "case when a > 0 then a * 2 else a + 1 end", Kind::Int, "358"},
    {"ScalarCount", "(select count(*) from t)", Kind::Int, "1"},
    {"NullBranchOfCase", "case when a = 179 then null else a end", Kind::Int, "NULL"},
    {"ArithmeticWithNull", "n + 1", Kind::Int, "NULL"},
    // Reals stay reals, texts text.
    {"AbsOfReal", "abs(-3.0)", Kind::Float, "3"},
    {"RealColumnTimesInteger", "d * 2", Kind::Float, "5"},
    {"OnePlusTextTwo", "1 + '2'", Kind::Int, "3"},
    {"ColumnPlusTextDigit", "a + '1'", Kind::Int, "180"},
    {"TwoTextsConcatenate", "b + 'x'", Kind::Text, "apdbux"},
    // Mixed branches: text holds both.
    {"CaseOfIntegerAndText", "case when a = 2 then 5 else 'x' end", Kind::Text, "x"},
    {"CoalesceOfNullAndText", "coalesce(n, b)", Kind::Text, "apdbu"},
};

INSTANTIATE_TEST_SUITE_P(Expressions, ExpressionColumnTest, ::testing::ValuesIn(kExprCases),
                         [](const ::testing::TestParamInfo<ExprCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(ClientLibDescribeExprTest, UnionArmsOfDifferentTypesAllRead) {
    struct {
        const char* sql;
        Kind kind;
        Rows values;
    } cases[] = {
        {"select a from t union all select b from t", Kind::Text, {{"179"}, {"apdbu"}}},
        {"select b from t union all select a from t", Kind::Text, {{"apdbu"}, {"179"}}},
        {"select a from t union all select 3000000000", Kind::Int64, {{"179"}, {"3000000000"}}},
        {"select 'ab' union all select x from t", Kind::Text, {{"ab"}, {""}}},
        {"select null union all select a from t", Kind::Int, {{"NULL"}, {"179"}}},
        {"select a from t union all select d from t", Kind::Float, {{"179"}, {"2.5"}}},
    };
    for (auto& k : cases) {
        const Described d = Read(k.sql);
        EXPECT_TRUE(Matches(k.kind, d)) << k.sql << ": described " << d.type << " len " << d.len;
        ASSERT_EQ(d.values.size(), k.values.size()) << k.sql;
        for (size_t r = 0; r < k.values.size(); ++r)
            EXPECT_EQ(d.values[r], k.values[r][0].empty() ? long258 : k.values[r][0]) << k.sql;
    }
}

// Columns of derived tables and common table expressions are not typed from
// their queries; they are described with a type that still reads them whole.
TEST_F(ClientLibDescribeExprTest, DerivedColumnsReadWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"select y from (select a * 2 as y from t)", "358"},
        {"select q.y + 1 from (select a as y from t) q", "180"},
        {"with c(y) as (select upper(x) from t) select y from c", ""},
        {"select v.y from (select 3000000000 as y) v", "3000000000"},
    };
    for (const auto& [sql, value] : cases) {
        const Described d = Read(sql);
        ASSERT_EQ(d.values.size(), 1u) << sql;
        EXPECT_EQ(d.values[0], *value ? std::string(value) : std::string(258, 'Q')) << sql;
    }
}

TEST_F(ClientLibDescribeExprTest, UnfinishedExpressionsAreRefusedAsSyntax) {
    for (const char* sql : {"select a not from t", "select a not", "select a in", "select cast(a",
                            "select case when", "select a collate", "select (select"}) {
        EXPECT_EQ(conn->Prepare(sql), 0) << sql;
        EXPECT_LT(conn->Code(), 0) << sql;
    }
}

TEST_F(ClientLibDescribeExprTest, IntegerResultsMatchSqliteOnTheSameFile) {
    const char* exprs[] = {"a*2",           "a + 1",   "-a",
                           "a % 7",         "a / 2",   "2147483647 + 1",
                           "a * a * a * a", "abs(-a)", "(select count(*) from t)",
                           "s - 1"};
    DirectDb direct(db);
    for (const char* e : exprs) {
        const Described d = Read(std::string("select ") + e + " from t");
        EXPECT_TRUE(Matches(Kind::Int, d)) << e << ": described " << d.type;
        EXPECT_EQ(Rows{d.values}, direct.Rows(std::string("select ") + e + " from t")) << e;
    }
}

TEST_F(ClientLibDescribeExprTest, PlusConcatenatesOnlyTwoTexts) {
    EXPECT_EQ(conn->Rows("select 1 + '2', '1' + '2', b + b, a + 1, b + ' ' + b, 2 + 3 + 'x' "
                         "from t"),
              (Rows{{"3", "12", "apdbuapdbu", "180", "apdbu apdbu", "5"}}));
}

TEST_F(ClientLibDescribeExprTest, DeeplyNestedExpressionsPrepareOrFailWithoutHarm) {
    const std::string deep = std::string(100000, '(') + "a" + std::string(100000, ')');
    const std::string forms[] = {
        "select " + deep + " + 'x' from t",
        "select " + deep + " * 2 from t",
        "select " + std::string(100000, '-') + "a from t",
        "select case when a = 1 then " + deep + " else 'x' end from t",
    };
    for (const auto& sql : forms) {
        int16_t n = conn->Prepare(sql);
        if (n)
            lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
    // Nesting a query really uses is typed whole.
    const Described d = Read("select ((((((a)))))) * 2 from t");
    EXPECT_TRUE(Matches(Kind::Int, d)) << d.type;
    EXPECT_EQ(d.values, std::vector<std::string>{"358"});
}

// A trigger body runs as SQLite's own trigger form, whole.
TEST_F(ClientLibDescribeExprTest, TriggerBodyKeepsItsSemicolons) {
    ASSERT_EQ(conn->Exec("create table log(id integer, what varchar(20))"), 0) << conn->Message();
    const char* triggers[] = {
        "create trigger t_ins after insert on t begin "
        "insert into log values(new.id, 'one'); "
        "insert into log values(new.id, case when new.a > 0 then 'pos' else 'neg' end); end",
        "create temp trigger t_upd after update on t for each row begin "
        "insert into log values(old.id, 'upd'); end;",
    };
    for (const char* sql : triggers)
        EXPECT_EQ(conn->Exec(sql), 0) << sql << ": " << conn->Message();
    ASSERT_EQ(conn->Exec("insert into t(id, a) values(2, 5)"), 0) << conn->Message();
    ASSERT_EQ(conn->Exec("update t set a = 6 where id = 2"), 0) << conn->Message();
    EXPECT_EQ(conn->Rows("select id, what from log order by rowid"),
              (Rows{{"2", "one"}, {"2", "pos"}, {"2", "upd"}}));
    // Prepared and executed as one statement too.
    int16_t n = conn->Prepare(
        "create trigger t_del after delete on t begin delete from log where id = old.id; end");
    ASSERT_NE(n, 0) << conn->Message();
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, nullptr);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    ASSERT_EQ(conn->Exec("delete from t where id = 2"), 0) << conn->Message();
    EXPECT_EQ(conn->Rows("select count(*) from log"), (Rows{{"0"}}));
    DirectDb direct(db);
    EXPECT_EQ(direct.Rows("select name from sqlite_master where type = 'trigger' order by name"),
              (Rows{{"t_del"}, {"t_ins"}}));
}

TEST_F(ClientLibDescribeExprTest, StatementsAfterATriggerStillSplit) {
    ASSERT_EQ(conn->Exec("create table log(id integer); "
                         "create trigger t_ins after insert on t begin "
                         "insert into log values(new.id); end; "
                         "insert into t(id) values(7); insert into t(id) values(8)"),
              0)
        << conn->Message();
    EXPECT_EQ(conn->Rows("select id from log order by id"), (Rows{{"7"}, {"8"}}));
    // Two statements where one is allowed are still refused.
    EXPECT_EQ(conn->Prepare("select 1; select 2"), 0);
}

}  // namespace
