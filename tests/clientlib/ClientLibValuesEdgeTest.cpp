// Values at the edges of their types, through the entry points: a parameter
// compared with a typed column finds what was stored, a long text held in a
// long binary variable is text, an unsigned bigint holds its whole range, and
// a value an output variable cannot take is refused with its status.
#include <cstring>
#include <string>
#include <vector>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A date-time record; year 0 leaves the date out (a pure time).
asa::Tsqldatetime Rec(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    asa::Tsqldatetime r{};
    r.Year = uint16_t(y);
    r.Month = uint8_t(y ? mo - 1 : 0);
    r.Day = uint8_t(d);
    r.Hour = uint8_t(h);
    r.Minute = uint8_t(mi);
    r.Second = uint8_t(s);
    r.Microsecond = us;
    return r;
}

// One input value per entry of a descriptor.
struct Param {
    enum Kind { Null, Text, Record, Variable, Unsigned64 } kind;
    std::string text;
    asa::Tsqldatetime rec{};
    uint64_t u = 0;
};
Param NullParam() {
    return {Param::Null, {}, {}, 0};
}
Param TextParam(const std::string& t) {
    return {Param::Text, t, {}, 0};
}
Param RecParam(const asa::Tsqldatetime& r) {
    return {Param::Record, {}, r, 0};
}
Param VarParam(const std::string& name) {
    return {Param::Variable, name, {}, 0};
}
Param U64Param(uint64_t u) {
    return {Param::Unsigned64, {}, {}, u};
}

void Fill(Descriptor& d, const std::vector<Param>& ps) {
    for (int i = 0; i < int(ps.size()); ++i) {
        const Param& p = ps[size_t(i)];
        switch (p.kind) {
            case Param::Null:
                d.Bind(i, asa::DT_STRING | 1, 10);
                *d[i].sqlind = -1;
                break;
            case Param::Text:
            case Param::Variable:
                d.SetText(i, p.text);
                if (p.kind == Param::Variable)
                    d[i].sqltype = asa::DT_VARIABLE;
                break;
            case Param::Record:
                d.Bind(i, asa::DT_TIMESTAMP_STRUCT, int16_t(sizeof p.rec));
                std::memcpy(d[i].sqldata, &p.rec, sizeof p.rec);
                break;
            case Param::Unsigned64:
                d.Bind(i, asa::DT_UNSBIGINT, 8);
                std::memcpy(d[i].sqldata, &p.u, 8);
                break;
        }
    }
}

class ClientLibValuesEdgeTest : public ConnectedTest {
protected:
    void Create(const std::string& sql) {
        ASSERT_EQ(conn->Exec(sql), 0) << sql << ": " << conn->Message();
    }
    // Runs sql with the parameters; the status (the row count in changed,
    // the message in said).
    int Run(const std::string& sql, const std::vector<Param>& ps) {
        int16_t n = conn->Prepare(sql);
        EXPECT_NE(n, 0) << sql << ": " << conn->Message();
        if (!n)
            return conn->Code();
        Descriptor in(*lib, int(ps.size()) ? int(ps.size()) : 1);
        Fill(in, ps);
        in.da->sqld = int16_t(ps.size());
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        const int status = conn->Code();
        changed = conn->ca.sqlerrd[2];
        said = conn->Message();
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        return status;
    }
    int32_t changed = 0;  // rows the last Run changed
    std::string said;     // and its message
    Rows Query(const std::string& sql, const std::vector<Param>& ps) {
        Descriptor in(*lib, int(ps.size()) ? int(ps.size()) : 1);
        Fill(in, ps);
        in.da->sqld = int16_t(ps.size());
        return conn->Rows(sql, in.da);
    }
    // What the file holds, once the changes are committed.
    Rows File(const std::string& sql) {
        EXPECT_EQ(conn->Exec("commit"), 0) << conn->Message();
        return DirectDb(db).Rows(sql);
    }
};

// ---------------------------------------------------------------------------
// Date-time parameters compared with date, time and timestamp columns.

struct DateTimeCase {
    const char* name;
    const char* column;
    asa::Tsqldatetime stored;    // inserted through a parameter
    asa::Tsqldatetime compared;  // the parameter of the comparison
    const char* file;            // the stored text, read with SQLite
};

void PrintTo(const DateTimeCase& k, std::ostream* os) {
    *os << k.name;
}

class ClientLibValuesEdgeDateTimeTest : public ClientLibValuesEdgeTest,
                                        public ::testing::WithParamInterface<DateTimeCase> {};

TEST_P(ClientLibValuesEdgeDateTimeTest, ParameterFindsTheStoredValue) {
    const DateTimeCase& k = GetParam();
    Create(std::string("create table q(id integer primary key, c ") + k.column + ")");
    ASSERT_EQ(Run("insert into q values (1, ?)", {RecParam(k.stored)}), 0) << said;
    ASSERT_EQ(Run("insert into q values (2, ?)", {NullParam()}), 0) << said;
    EXPECT_EQ(File("select c from q order by id"), (Rows{{k.file}, {"NULL"}}));
    EXPECT_EQ(Query("select id from q where c = ?", {RecParam(k.compared)}), (Rows{{"1"}}));
    // The same value as text, in the form the record is sent in.
    const Rows asText = conn->Rows("select id from q where c = '" + std::string(k.file) + "'");
    EXPECT_EQ(asText, (Rows{{"1"}}));
    EXPECT_EQ(Query("select id from q where c <> ?", {RecParam(k.compared)}), Rows{});
    EXPECT_EQ(Query("select id from q where c = ?", {NullParam()}), Rows{});
}

const DateTimeCase kDateTimeCases[] = {
    {"TimeOnZeroDate", "time", Rec(1899, 12, 30, 13, 45, 30), Rec(1899, 12, 30, 13, 45, 30),
     "13:45:30"},
    {"TimeMidnight", "time", Rec(1899, 12, 30), Rec(1899, 12, 30), "00:00:00"},
    {"TimeLastMicrosecond", "time", Rec(1899, 12, 30, 23, 59, 59, 999999),
     Rec(1899, 12, 30, 23, 59, 59, 999999), "23:59:59.999999"},
    {"TimeStoredPureComparedOnZeroDate", "time", Rec(0, 0, 0, 13, 45, 30),
     Rec(1899, 12, 30, 13, 45, 30), "13:45:30"},
    {"TimeComparedWithOtherDate", "time", Rec(0, 0, 0, 8, 0, 0, 250000),
     Rec(2024, 2, 29, 8, 0, 0, 250000), "08:00:00.250"},
    {"DateComparedWithTimeOfDay", "date", Rec(2024, 2, 29), Rec(2024, 2, 29, 10, 30, 0),
     "2024-02-29"},
    {"DateFirstDay", "date", Rec(1, 1, 1), Rec(1, 1, 1, 12, 0, 0), "0001-01-01"},
    {"DateLastDay", "date", Rec(9999, 12, 31), Rec(9999, 12, 31, 23, 59, 59, 999999), "9999-12-31"},
    {"TimestampMidnight", "timestamp", Rec(2024, 2, 29), Rec(2024, 2, 29), "2024-02-29 00:00:00"},
    {"TimestampFirstDay", "timestamp", Rec(1, 1, 1), Rec(1, 1, 1), "0001-01-01 00:00:00"},
    {"TimestampLastMicrosecond", "timestamp", Rec(9999, 12, 31, 23, 59, 59, 999999),
     Rec(9999, 12, 31, 23, 59, 59, 999999), "9999-12-31 23:59:59.999999"},
    {"TimestampOnZeroDate", "timestamp", Rec(1899, 12, 30, 13, 45, 30),
     Rec(1899, 12, 30, 13, 45, 30), "1899-12-30 13:45:30"},
};

INSTANTIATE_TEST_SUITE_P(Columns, ClientLibValuesEdgeDateTimeTest,
                         ::testing::ValuesIn(kDateTimeCases),
                         [](const ::testing::TestParamInfo<DateTimeCase>& i) {
                             return std::string(i.param.name);
                         });

// Every form of comparison with a column takes the column's form; other
// operands and columns of other types keep the value as it is.
TEST_F(ClientLibValuesEdgeTest, ComparisonsWithATypedColumnTakeItsForm) {
    Create("create table q(id integer primary key, c time, s varchar(30), u)");
    Create("create table r(rid integer primary key, rc time)");
    Create("create table w(wid integer primary key, c varchar(30))");
    Create("create view vq as select id, c from q");
    Create(
        "insert into q values (1, '13:45:30', '1899-12-30 13:45:30', '1899-12-30 13:45:30'); "
        "insert into q values (2, '08:00:00', 'x', 'x'); insert into q values (3, null, null, "
        "null); insert into r values (7, '13:45:30'); insert into w values (5, '1899-12-30 "
        "13:45:30')");
    const Param at = TextParam("1899-12-30 13:45:30"), early = TextParam("1899-12-30 08:00:00");
    struct Form {
        const char* sql;
        std::vector<Param> params;
        Rows ids;
    };
    const Form forms[] = {
        {"select id from q where c = ?", {at}, {{"1"}}},
        {"select id from q where ? = c", {at}, {{"1"}}},
        {"select id from q where q.c = ?", {at}, {{"1"}}},
        {"select x.id from q as x where x.c == ?", {at}, {{"1"}}},
        {"select id from q where c <> ? order by id", {at}, {{"2"}}},
        {"select id from q where c < ?", {at}, {{"2"}}},
        {"select id from q where ? <= c", {at}, {{"1"}}},
        {"select id from q where c between ? and ? order by id", {early, at}, {{"1"}, {"2"}}},
        {"select id from q where c not between ? and ?", {early, early}, {{"1"}}},
        {"select id from q where c in (?, ?) order by id", {early, at}, {{"1"}, {"2"}}},
        {"select id from q where c not in (?)", {at}, {{"2"}}},
        {"select id from q where c = ? or c is null order by id", {at}, {{"1"}, {"3"}}},
        {"select id from q where id in (select id from q where c = ?)", {at}, {{"1"}}},
        {"select id from q join r on r.rc = q.c where r.rc = ?", {at}, {{"1"}}},
        {"select id from q where (c = ?) and id > 0", {at}, {{"1"}}},
        {"select id from dba.q where dba.q.c = ?", {at}, {{"1"}}},
        {"select id from vq where c = ?", {at}, {{"1"}}},
        // The column the qualifier names decides, alias or table.
        {"select id, wid from q, w where w.c = ? and q.c = ?", {at, at}, {{"1", "5"}}},
        {"select id, wid from q as a, w b where b.c = ? and ? = a.c", {at, at}, {{"1", "5"}}},
        // Not a time column: the text stays as it is.
        {"select id from q where s = ?", {at}, {{"1"}}},
        {"select id from q where u = ?", {at}, {{"1"}}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.sql);
        EXPECT_EQ(Query(f.sql, f.params), f.ids);
    }
}

TEST_F(ClientLibValuesEdgeTest, ChangesFindTheRowsTheyCompareWith) {
    Create("create table q(id integer primary key, c time, d date, n integer)");
    Create(
        "insert into q values (1, '13:45:30', '2024-02-29', 0); insert into q values (2, "
        "'08:00:00', '2024-03-01', 0)");
    ASSERT_EQ(Run("update q set n = 1 where c = ?", {RecParam(Rec(1899, 12, 30, 13, 45, 30))}), 0)
        << said;
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(Run("update q set c = ? where d = ?",
                  {RecParam(Rec(1899, 12, 30, 9, 0, 0)), RecParam(Rec(2024, 3, 1, 17, 0, 0))}),
              0)
        << said;
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(Run("delete from q where c = ?", {RecParam(Rec(1899, 12, 30, 9, 0, 0))}), 0) << said;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(File("select id, c, d, n from q"), (Rows{{"1", "13:45:30", "2024-02-29", "1"}}));
}

// ---------------------------------------------------------------------------
// Long texts held in long binary variables, as long values travel.

std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7) % 26);
    return s;
}

TEST_F(ClientLibValuesEdgeTest, LongTextInABinaryVariableComparesAsText) {
    Create(
        "create table t(id integer primary key, lv long varchar, vc varchar(9000), lb long "
        "binary)");
    Create("create variable blobparam1 long binary");
    struct Case {
        const char* name;
        std::string client;  // the text in the client's code page
    };
    const Case cases[] = {
        {"8192", Pattern(8192)}, {"8193", Pattern(8193)},
        {"9000", Pattern(9000)}, {"8193 with accents", "\xE9t\xE9 " + Pattern(8189)},
        {"empty", ""},
    };
    int id = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++id;
        // Stored as text through a text entry, then held as bytes in the variable.
        ASSERT_EQ(Run("insert into t values (?, ?, ?, ?)",
                      {TextParam(std::to_string(id)), TextParam(k.client), TextParam(k.client),
                       NullParam()}),
                  0)
            << said;
        int16_t n = conn->Prepare("set blobparam1 = ?");
        ASSERT_NE(n, 0) << conn->Message();
        Descriptor in(*lib, 1);
        in.Bind(0, asa::DT_BINARY, int16_t(k.client.size() + 2));
        const int16_t len = int16_t(k.client.size());
        std::memcpy(in[0].sqldata, &len, 2);
        std::memcpy(static_cast<char*>(in[0].sqldata) + 2, k.client.data(), k.client.size());
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        const std::string want = std::to_string(id);
        EXPECT_EQ(Query("select id from t where lv = ?", {VarParam("blobparam1")}), (Rows{{want}}));
        EXPECT_EQ(Query("select id from t where ? = vc", {VarParam("blobparam1")}), (Rows{{want}}));
        EXPECT_EQ(Query("select id from t where lv in (?)", {VarParam("blobparam1")}),
                  (Rows{{want}}));
        EXPECT_EQ(Query("select id from t where lv like ?", {VarParam("blobparam1")}),
                  (Rows{{want}}));
        ASSERT_EQ(Run("update t set lb = ? where vc = ?",
                      {VarParam("blobparam1"), VarParam("blobparam1")}),
                  0)
            << said;
        EXPECT_EQ(changed, 1);
        // Bytes compared with a binary column stay bytes.
        EXPECT_EQ(Query("select id from t where lb = ?", {VarParam("blobparam1")}), (Rows{{want}}));
    }
    // The file keeps the texts as text and the bytes as bytes.
    EXPECT_EQ(File("select count(*) from t where typeof(lv) = 'text' and typeof(vc) = 'text' "
                   "and typeof(lb) = 'blob'"),
              (Rows{{"5"}}));
    // A null variable finds nothing.
    Create("set blobparam1 = null");
    EXPECT_EQ(Query("select id from t where lv = ?", {VarParam("blobparam1")}), Rows{});
}

// ---------------------------------------------------------------------------
// Unsigned bigint over its whole range.

struct UnsignedCase {
    const char* literal;
    int status;
    const char* read;  // read back into an unsigned 64-bit slot
};

TEST_F(ClientLibValuesEdgeTest, UnsignedBigintTakesItsWholeRange) {
    Create("create table u(id integer primary key, v unsigned bigint)");
    const UnsignedCase cases[] = {
        {"0", 0, "0"},
        {"9223372036854775807", 0, "9223372036854775807"},
        {"9223372036854775808", 0, "9223372036854775808"},
        {"18446744073709551615", 0, "18446744073709551615"},
        {"+18446744073709551615", 0, "18446744073709551615"},
        {"18446744073709551616", -158, nullptr},
        {"99999999999999999999", -158, nullptr},
        {"-1", -158, nullptr},
        {"-18446744073709551615", -158, nullptr},
    };
    int id = 0;
    for (const UnsignedCase& k : cases) {
        SCOPED_TRACE(k.literal);
        ++id;
        for (const char* form : {"insert", "update"}) {
            SCOPED_TRACE(form);
            Create("delete from u");
            const std::string sql =
                std::string(form) == "insert"
                    ? "insert into u values (" + std::to_string(id) + ", " + k.literal + ")"
                    : "insert into u values (" + std::to_string(id) + ", 1)";
            int status = conn->Exec(sql);
            if (std::string(form) == "update") {
                ASSERT_EQ(status, 0) << conn->Message();
                status = conn->Exec(std::string("update u set v = ") + k.literal);
            }
            EXPECT_EQ(status, k.status) << conn->Message();
            if (k.status < 0) {
                EXPECT_NE(conn->Message().find(
                              std::string(k.literal).substr(k.literal[0] == '+' ? 1 : 0)),
                          std::string::npos)
                    << conn->Message();
                continue;
            }
            int16_t n = conn->Prepare("select v from u");
            Descriptor out(*lib, 1);
            out.Bind(0, asa::DT_UNSBIGINT | 1, 8);
            lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            uint64_t u;
            std::memcpy(&u, out[0].sqldata, 8);
            EXPECT_EQ(std::to_string(u), k.read);
            lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
            // And it is found again by its own literal.
            EXPECT_EQ(conn->Rows(std::string("select id from u where v = ") + k.literal),
                      (Rows{{std::to_string(id)}}));
        }
    }
}

TEST_F(ClientLibValuesEdgeTest, UnsignedBigintParametersAreCheckedAsIntegers) {
    Create("create table u(id integer primary key, v unsigned bigint, b bigint)");
    const uint64_t values[] = {0, 9223372036854775807ull, 9223372036854775808ull,
                               18446744073709551615ull};
    int id = 0;
    for (uint64_t v : values) {
        SCOPED_TRACE(v);
        ++id;
        ASSERT_EQ(
            Run("insert into u(id, v) values (?, ?)", {TextParam(std::to_string(id)), U64Param(v)}),
            0)
            << said;
        EXPECT_EQ(Query("select id from u where v = ?", {U64Param(v)}),
                  (Rows{{std::to_string(id)}}));
    }
    // Text is read by its digits too.
    EXPECT_EQ(Run("update u set v = ? where id = 1", {TextParam("18446744073709551616")}), -158);
    EXPECT_NE(said.find("18446744073709551616"), std::string::npos) << said;
    EXPECT_EQ(Run("update u set v = ? where id = 1", {TextParam(" 18446744073709551615 ")}), 0)
        << said;
    EXPECT_EQ(Run("update u set v = ? where id = 1", {TextParam("0")}), 0) << said;
    // The signed column refuses what lies above its range, by its exact value.
    EXPECT_EQ(Run("update u set b = ? where id = 1", {U64Param(9223372036854775808ull)}), -158);
    EXPECT_EQ(conn->Exec("update u set b = 9223372036854775808 where id = 1"), -158);
    EXPECT_NE(conn->Message().find("9223372036854775808"), std::string::npos) << conn->Message();
    EXPECT_EQ(conn->Exec("update u set b = -9223372036854775808 where id = 1"), 0)
        << conn->Message();
    EXPECT_EQ(File("select b from u where id = 1"), (Rows{{"-9223372036854775808"}}));
    // The file holds the numbers: integers in the signed range, the rest as
    // the nearest double.
    EXPECT_EQ(File("select typeof(v) from u order by id"),
              (Rows{{"integer"}, {"integer"}, {"real"}, {"real"}}));
    EXPECT_EQ(File("select count(*) from u where v = 18446744073709551615"), (Rows{{"1"}}));
}

// ---------------------------------------------------------------------------
// Output variables of procedures refuse what their slot cannot take.

TEST_F(ClientLibValuesEdgeTest, OutputVariableRefusalsAreReported) {
    Create(
        "create procedure dba.po(out a varchar(10), out b bigint, out c integer) begin set a = "
        "'abc'; set b = 3000000000; set c = null; end");
    struct Case {
        const char* name;
        int16_t type[3];
        int status;
    };
    const Case cases[] = {
        {"all fit", {asa::DT_STRING | 1, asa::DT_BIGINT | 1, asa::DT_INT | 1}, 0},
        {"text into integer", {asa::DT_INT | 1, asa::DT_BIGINT | 1, asa::DT_INT | 1}, -157},
        {"bigint into integer", {asa::DT_STRING | 1, asa::DT_INT | 1, asa::DT_INT | 1}, -158},
        {"bigint into smallint", {asa::DT_STRING | 1, asa::DT_SMALLINT | 1, asa::DT_INT | 1}, -158},
        {"null without indicator", {asa::DT_STRING | 1, asa::DT_BIGINT | 1, asa::DT_INT}, -181},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int16_t n = conn->Prepare("call dba.po(?, ?, ?)");
        ASSERT_NE(n, 0) << conn->Message();
        Descriptor out(*lib, 3);
        for (int i = 0; i < 3; ++i)
            out.Bind(i, k.type[i], 20);
        if (!(k.type[2] & 1))
            out[2].sqlind = nullptr;
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
        EXPECT_EQ(conn->Code(), k.status) << conn->Message();
        if (k.status == 0) {
            EXPECT_EQ(out.Text(0), "abc");
            int64_t b;
            std::memcpy(&b, out[1].sqldata, 8);
            EXPECT_EQ(b, 3000000000);
            EXPECT_EQ(out.Ind(2), -1);
        }
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
}

}  // namespace
