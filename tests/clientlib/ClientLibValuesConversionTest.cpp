// Values take the type of the column they are stored in, as on a server:
// what does not convert is refused, date and time columns keep their part,
// text columns hold text of their declared length; values fetched into a
// variable that cannot hold them are refused too.
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Checks how values change type on their way into columns and out into host variables. SetUp
// creates a table with a column for each kind of type under test. Most input tests fill a
// Descriptor, pass it to Run, which prepares, executes and drops one statement, and then call
// Stored, which commits and reads the file through a separate connection. Later tests go through a
// cursor or fetch into typed variables. The status code tells the outcomes apart: -157 for a value
// that does not convert, -158 for one out of range and -181 for a null with no indicator.
class ClientLibValuesConversionTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(
            conn->Exec("create table t(id integer primary key, n integer, x numeric(10,2), d date,"
                       " ts timestamp, tt time, s varchar(10), l long varchar, b long binary)"),
            0)
            << conn->Message();
    }
    // Runs sql with the parameters of in; the status.
    int Run(const std::string& sql, Descriptor& in) {
        int16_t n = conn->Prepare(sql);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function returning int.
        EXPECT_NE(n, 0) << sql << ": " << conn->Message();
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        // Code and message are saved before the drop, which reports through the same communication
        // area and would overwrite them.
        int code = conn->Code();
        std::string message = conn->Message();
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
        // Only the code is put back. The message survives in last, so after Run a failure should
        // print last and not conn->Message().
        conn->ca.sqlcode = code;
        last = message;
        return code;
    }
    // What another tool reads from the file once the work is committed.
    std::vector<std::vector<std::string>> Stored(const std::string& sql) {
        // The second connection sees committed work only, so without this it would miss the rows
        // just written. It also means the test cannot roll them back later.
        lib->dbpp_commit(&conn->ca, 0);
        DirectDb direct(db);
        return direct.Rows(sql);
    }
    // Months are zero-based in the record: March, given as 3, is stored as 2. Nothing is
    // validated, so month 13 becomes 12 and reaches the library as an impossible value. Fields not
    // set here stay zero.
    static asa::Tsqldatetime Record(int y, int mo, int d, int h, int mi, int s) {
        asa::Tsqldatetime r{};
        r.Year = uint16_t(y);
        r.Month = uint8_t(mo - 1);
        r.Day = uint8_t(d);
        r.Hour = uint8_t(h);
        r.Minute = uint8_t(mi);
        r.Second = uint8_t(s);
        return r;
    }
    // Bind comes first because the copy goes to the sqldata it sets up, with room for exactly one
    // record.
    static void BindRecord(Descriptor& in, int i, const asa::Tsqldatetime& r) {
        in.Bind(i, asa::DT_TIMESTAMP_STRUCT, int16_t(sizeof r));
        std::memcpy(in[i].sqldata, &r, sizeof r);
    }
    // Message of the latest Run, taken before its statement was dropped.
    std::string last;
};

using Rows = std::vector<std::vector<std::string>>;

// Each text is tried as an insert parameter, as an insert literal and as an update parameter, and
// all three must give the same code. Some texts are malformed, others well formed but impossible,
// such as 30 February.
TEST_F(ClientLibValuesConversionTest, TextThatDoesNotConvertToTheColumnTypeIsRefused) {
    const struct {
        const char* column;
        const char* text;
    } cases[] = {
        {"n", "abc"},
        {"n", "12abc"},
        {"n", ""},
        {"x", "twelve"},
        {"x", "1.2.3"},
        {"d", "not a date"},
        {"d", "2004-02-30"},
        {"ts", "2004-13-40 25:61:61"},
        {"tt", "25:61:61"},
        // A time of the stored date form's length is no date.
        {"d", "12:30:45.1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.column) + " = '" + k.text + "'");
        Descriptor in(*lib, 1);
        in.SetText(0, k.text);
        EXPECT_EQ(Run(std::string("insert into t(") + k.column + ") values (?)", in), -157);
        EXPECT_NE(last.find("Cannot convert"), std::string::npos) << last;
        // The same through a literal and through an update.
        EXPECT_EQ(
            conn->Exec(std::string("insert into t(") + k.column + ") values ('" + k.text + "')"),
            -157);
        // The update needs an existing row, since with none to change there would be nothing to
        // convert.
        ASSERT_EQ(conn->Exec("insert into t(id) values (1)"), 0) << conn->Message();
        EXPECT_EQ(Run(std::string("update t set ") + k.column + " = ? where id = 1", in), -157);
        // Emptying the table lets the next case insert id 1 again without breaking the primary
        // key.
        EXPECT_EQ(conn->Exec("delete from t"), 0);
    }
    EXPECT_EQ(Stored("select count(*) from t"), (Rows{{"0"}}));
}

TEST_F(ClientLibValuesConversionTest, TextThatConvertsIsStoredAsTheColumnType) {
    Descriptor in(*lib, 3);
    in.SetText(0, " 42 ");
    in.SetText(1, "12.5");
    in.SetText(2, "2004/3/1");
    ASSERT_EQ(Run("insert into t(id, n, x, d) values (1, ?, ?, ?)", in), 0) << last;
    // The conversion also applies to rows coming from a select: the text '7' becomes the integer
    // 7, and 8.9 loses its fraction and becomes 8.
    ASSERT_EQ(conn->Exec("insert into t(id, n) select 2, '7' union all select 3, 8.9"), 0)
        << conn->Message();
    // typeof shows the storage class and not just matching digits. The blanks around 42 are gone,
    // and 2004/3/1 has become 2004-03-01.
    EXPECT_EQ(Stored("select typeof(n), n, typeof(x), x, d from t order by id"),
              (Rows{{"integer", "42", "real", "12.5", "2004-03-01"},
                    {"integer", "7", "null", "NULL", "NULL"},
                    {"integer", "8", "null", "NULL", "NULL"}}));
    // Equality with a date literal works because dates are stored in one padded form, whatever
    // form they arrived in.
    EXPECT_EQ(conn->Rows("select id from t where n = 42 and d = '2004-03-01'"), (Rows{{"1"}}));
    // Numbers out of the column's range are refused, not cut.
    ASSERT_EQ(conn->Exec("create table small(a smallint, u unsigned int)"), 0);
    // 40000 is above 32767, the largest smallint, and -1 is below the unsigned minimum. Both are
    // numbers, so the code is the range error and not the conversion error.
    EXPECT_EQ(conn->Exec("insert into small(a) values (40000)"), -158);
    EXPECT_EQ(conn->Exec("insert into small(u) values (-1)"), -158);
}

TEST_F(ClientLibValuesConversionTest, ImpossibleDateTimeRecordIsRefused) {
    // The first record is wrong in several fields at once; each of the others has a single bad
    // field, so every check has to work alone.
    const asa::Tsqldatetime bad[] = {
        Record(2004, 13, 40, 25, 61, 61), Record(2004, 13, 1, 0, 0, 0),
        Record(2004, 2, 30, 0, 0, 0),     Record(2004, 3, 1, 25, 0, 0),
        Record(2004, 3, 1, 12, 61, 0),    Record(2004, 3, 1, 12, 0, 61),
    };
    for (const auto& r : bad) {
        Descriptor in(*lib, 1);
        BindRecord(in, 0, r);
        // The month printed on failure is the stored one, so a record built with month 13 shows as
        // 12.
        EXPECT_EQ(Run("insert into t(ts) values (?)", in), -157)
            << int(r.Month) << "/" << int(r.Day);
        EXPECT_NE(last.find("Cannot convert"), std::string::npos) << last;
    }
    EXPECT_EQ(Stored("select count(*) from t"), (Rows{{"0"}}));
}

TEST_F(ClientLibValuesConversionTest, DateAndTimeColumnsKeepOnlyTheirPart) {
    Descriptor in(*lib, 3);
    BindRecord(in, 0, Record(2004, 3, 1, 18, 30, 0));     // into the date column
    BindRecord(in, 1, Record(1899, 12, 30, 13, 45, 30));  // a time of day as the driver sends it
    BindRecord(in, 2, Record(2004, 3, 1, 0, 0, 0));       // midnight into the time stamp
    // The date column drops 18:30, the time column drops 1899-12-30, and the time stamp keeps its
    // midnight written out as 00:00:00.
    ASSERT_EQ(Run("insert into t(id, d, tt, ts) values (1, ?, ?, ?)", in), 0) << last;
    // The same columns through literals: a date without a time gets midnight in the time stamp
    // column, and 2004-3-2 is padded to 2004-03-02.
    ASSERT_EQ(conn->Exec("insert into t(id, d, tt, ts) values (2, '2004-03-02 08:00', '2004-03-02 "
                         "08:15:00', '2004-3-2')"),
              0)
        << conn->Message();
    EXPECT_EQ(Stored("select d, tt, ts from t order by id"),
              (Rows{{"2004-03-01", "13:45:30", "2004-03-01 00:00:00"},
                    {"2004-03-02", "08:15:00", "2004-03-02 00:00:00"}}));
    EXPECT_EQ(conn->Rows("select id from t where tt = '13:45:30' and d = '2004-03-01'"),
              (Rows{{"1"}}));
    // A range on times works because of the fixed-width form: 08:15:00 falls inside, 13:45:30 does
    // not.
    EXPECT_EQ(conn->Rows("select id from t where tt between '08:00:00' and '09:00:00'"),
              (Rows{{"2"}}));
    EXPECT_EQ(conn->Rows("select id from t where ts = '2004-03-01 00:00:00'"), (Rows{{"1"}}));
}

// A long text travels through a long binary server variable; stored in a
// text column it is text, so string functions work on it.
TEST_F(ClientLibValuesConversionTest, LongTextIsStoredAsTextWhateverTheVariableType) {
    const std::string text = "Hello, world" + std::string(9000, 'x');
    ASSERT_EQ(conn->Exec("create variable blobparam1 long binary"), 0) << conn->Message();
    // Joining onto null gives null in SQL, so the variable gets a value before the first chunk is
    // appended.
    ASSERT_EQ(conn->Exec("set blobparam1 = ''"), 0) << conn->Message();
    // The 9012 characters go in chunks of 4000, 4000 and 1012, each small enough for its length to
    // fit an int16_t.
    for (size_t off = 0; off < text.size(); off += 4000) {
        const std::string chunk = text.substr(off, 4000);
        Descriptor in(*lib, 1);
        // Two extra bytes hold the length word ahead of the data, so a full chunk binds 4002
        // bytes.
        in.Bind(0, asa::DT_BINARY, int16_t(chunk.size() + 2));
        int16_t len = int16_t(chunk.size());
        std::memcpy(in[0].sqldata, &len, 2);
        std::memcpy(static_cast<char*>(in[0].sqldata) + 2, chunk.data(), chunk.size());
        ASSERT_EQ(Run("set blobparam1 = blobparam1 || :blob_host", in), 0) << last;
    }
    Descriptor var(*lib, 2);
    const char name[] = "blobparam1";
    // For this type the buffer holds the name of a server variable, not a value. Both parameters
    // name the same one, so any difference between l and b comes from the columns.
    for (int i = 0; i < 2; ++i) {
        var.Bind(i, asa::DT_VARIABLE, int16_t(sizeof name));
        std::memcpy(var[i].sqldata, name, sizeof name);
    }
    ASSERT_EQ(Run("insert into t(id, l, b) values (1, ?, ?)", var), 0) << last;
    EXPECT_EQ(Stored("select typeof(l), length(l), typeof(b) from t"),
              (Rows{{"text", "9012", "blob"}}));
    Descriptor probe(*lib, 1);
    probe.SetText(0, "Hello, world");
    // In SQLite a blob never equals a text, so the count is 1 only if l was really stored as text.
    int16_t n = conn->Prepare("select count(*) from t where substr(l, 1, 12) = ?");
    Descriptor out(*lib, 1);
    out.Bind(0, asa::DT_INT | 1, 4);
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, probe.da, out.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    int32_t count;
    std::memcpy(&count, out[0].sqldata, 4);
    EXPECT_EQ(count, 1);
}

TEST_F(ClientLibValuesConversionTest, TextKeepsWhatFitsTheDeclaredLength) {
    const std::string longText(5000, 'y');
    Descriptor in(*lib, 1);
    in.SetText(0, longText);
    // Overlong text is cut to the ten characters of varchar(10) with status 0, unlike an
    // out-of-range number, which is refused. The literal insert and the update below must cut it
    // the same way.
    ASSERT_EQ(Run("insert into t(id, s) values (1, ?)", in), 0) << last;
    ASSERT_EQ(conn->Exec("insert into t(id, s) values (2, '" + longText + "')"), 0)
        << conn->Message();
    ASSERT_EQ(conn->Exec("insert into t(id) values (3)"), 0);
    ASSERT_EQ(Run("update t set s = ? where id = 3", in), 0) << last;
    EXPECT_EQ(Stored("select length(s) from t order by id"), (Rows{{"10"}, {"10"}, {"10"}}));
    EXPECT_EQ(conn->Rows("select count(*) from t where s = 'yyyyyyyyyy'"), (Rows{{"3"}}));
}

TEST_F(ClientLibValuesConversionTest, PositionedChangesConvertToo) {
    ASSERT_EQ(conn->Exec("insert into t(id, n, s) values (1, 5, 'a')"), 0);
    Descriptor row(*lib, 3);
    row.Bind(0, asa::DT_INT | 1, 4);
    row.Bind(1, asa::DT_INT | 1, 4);
    // Ten characters of the varchar(10) column and the terminator make 11 bytes.
    row.Bind(2, asa::DT_STRING | 1, 11);
    ASSERT_NE(conn->OpenCursor("cur", "select id, n, s from t", asa::CUR_UPDATE), 0)
        << conn->Message();
    // The cursor has to stand on a row before the positioned update below can apply to it.
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_RELATIVE, 1, row.da, 0, 0, 1);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    Descriptor change(*lib, 3);
    change.SetText(1, "abc");
    // The column is found by the name in the entry, so only n is named here; the other two entries
    // stay unbound.
    change[1].sqlname.length = 1;
    change[1].sqlname.data[0] = 'n';
    lib->dbpp_update(&conn->ca, "cur", change.da);
    EXPECT_EQ(conn->Code(), -157) << conn->Message();
    Descriptor put(*lib, 3);
    put.SetText(0, "2");
    put.SetText(2, std::string(50, 'z'));
    const char* names[] = {"id", "n", "s"};
    for (int i = 0; i < 3; ++i) {
        put[i].sqlname.length = int16_t(std::strlen(names[i]));
        std::memcpy(put[i].sqlname.data, names[i], std::strlen(names[i]));
    }
    // The entry for n has a name but no data, and the new row ends up with null in that column.
    put[1].sqldata = nullptr;
    lib->dbpp_put_into(&conn->ca, "cur", put.da, row.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    // The first row still has n = 5, so the refused update changed nothing. In the new row the
    // text "2" became an integer and fifty z were cut to ten.
    EXPECT_EQ(Stored("select typeof(id), n, s from t order by id"),
              (Rows{{"integer", "5", "a"}, {"integer", "NULL", "zzzzzzzzzz"}}));
}

// Fetching follows the rules of storing: blanks around a number are accepted, text that is no
// number gives -157, and 70000 is too big for a smallint and gives -158.
TEST_F(ClientLibValuesConversionTest, FetchedValueTheVariableCannotHoldIsRefused) {
    const struct {
        const char* expr;
        int16_t type;
        int16_t len;
        int status;
    } cases[] = {
        {"'abc'", asa::DT_INT, 4, -157},      {"' 42 '", asa::DT_INT, 4, 0},
        {"'abc'", asa::DT_BIGINT, 8, -157},   {"'x1'", asa::DT_DOUBLE, 8, -157},
        {"'2.5'", asa::DT_DOUBLE, 8, 0},      {"'soon'", asa::DT_TIMESTAMP_STRUCT, 14, -157},
        {"70000", asa::DT_SMALLINT, 2, -158}, {"'abc'", asa::DT_UNSINT, 4, -157},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.expr) + " as type " + std::to_string(k.type));
        int16_t n = conn->Prepare(std::string("select ") + k.expr);
        Descriptor out(*lib, 1);
        out.Bind(0, int16_t(k.type | 1), k.len);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
        EXPECT_EQ(conn->Code(), k.status) << conn->Message();
        lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
    }
}

TEST_F(ClientLibValuesConversionTest, NullIntoAVariableWithoutIndicatorIsRefused) {
    ASSERT_EQ(conn->Exec("insert into t(id, n) values (1, null)"), 0);
    ASSERT_EQ(conn->Exec("insert into t(id, n) values (2, 5)"), 0);
    // The third argument leaves out the indicators, and the type below is bound without its low
    // bit, so nothing can report a null.
    Descriptor out(*lib, 1, false);
    out.Bind(0, asa::DT_INT, 4);
    int16_t n = conn->Prepare("select n from t where id = 1");
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, out.da);
    EXPECT_EQ(conn->Code(), -181);
    EXPECT_EQ(conn->Message(), "No indicator variable provided for NULL result");
    // Through a cursor: the row with a value comes, the null one is refused.
    ASSERT_NE(conn->OpenCursor("cur", "select n from t order by id desc"), 0) << conn->Message();
    // Descending order brings id 2 with its value 5 first; the second fetch moves on to id 1,
    // whose null is refused.
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_RELATIVE, 1, out.da, 0, 0, 1);
    EXPECT_EQ(conn->Code(), 0) << conn->Message();
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_RELATIVE, 1, out.da, 0, 0, 1);
    EXPECT_EQ(conn->Code(), -181) << conn->Message();
}

}  // namespace
