// What a fetch writes into the caller's slots: a row stepped now goes there
// straight from the statement, a row served again (from the window, by key,
// on an insensitive cursor) from the cursor's copy; both give the same bytes.
// Stored date-times become records as the general date parse reads them.
#include <chrono>
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// One bound entry of a binding set.
struct Slot {
    // Goes into the select list as it stands, so an expression such as id * 1000003 works as well
    // as a column name.
    const char* column;  // select list item
    int16_t type;
    // Handed to Bind unchanged. Some sets give a length that does not match the type on purpose,
    // such as 2 for DT_INT or 0 for DT_STRING.
    int16_t len;
};

// What one fetch left: status, rows, message, and every slot's bytes and
// indicator.
struct Seen {
    int status = 0;
    // Taken from sqlerrd[2]. For a block it tells how many leading rows of the slots may be
    // compared.
    int rows = 0;
    // Stays empty when the status is 0, so two successful fetches never differ by leftover message
    // text.
    std::string message;
    // One whole buffer per entry, including the bytes the fetch left alone, so a stray write
    // behind the value shows up as a difference.
    std::vector<std::string> bytes;
    // Holds 0 for an entry bound without an indicator, so a 0 here means something only when the
    // descriptor has indicators.
    std::vector<int> inds;
    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print both fetches. Status, rows and indicators come out in decimal,
// the slot bytes in hex.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    os << "status " << s.status << " rows " << s.rows << " '" << s.message << "'";
    for (size_t i = 0; i < s.bytes.size(); ++i) {
        os << " [" << s.inds[i] << ":";
        // The bytes are read as unsigned, since a negative char would be sign-extended by int()
        // and print a5 as ffffffa5.
        for (unsigned char c : s.bytes[i])
            os << std::hex << int(c) << std::dec << ' ';
        os << "]";
    }
    return os;
}

// Every test works on the one table v. The order is: fill v, open "cur" over SelectOf(set), make a
// descriptor of the same set with Bound, then call FetchInto. The set has to be the same in both
// places, because select item c is matched to slot c by position only.
class ClientLibCursorSlotsTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // next line would use a connection that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(conn->Exec("create table v(id integer primary key, t long varchar, n integer,"
                             " x double, d date, ts timestamp, tm time, b long binary)"),
                  0)
            << conn->Message();
    }
    // The values are pasted into the statement without escaping, so a caller has to pass valid SQL
    // literals for all eight columns, id first.
    void Insert(const std::string& values) {
        ASSERT_EQ(conn->Exec("insert into v values (" + values + ")"), 0)
            << values << ": " << conn->Message();
    }
    // A descriptor for `rows` rows of the set, with or without indicators.
    static std::unique_ptr<Descriptor> Bound(const TClientLib& lib, const std::vector<Slot>& set,
                                             int rows, bool indicators) {
        // Entries lie row after row: column c of row r is entry r * n + c. With 5 columns, column
        // 3 of row 2 (both from 0) is entry 13. The tests that take blocks apart use the same
        // formula.
        const int n = int(set.size());
        auto d = std::make_unique<Descriptor>(lib, n * rows, indicators);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < n; ++c)
                d->Bind(r * n + c, set[size_t(c)].type, set[size_t(c)].len);
        return d;
    }
    // Fills every slot with a pattern, fetches and notes what came back.
    Seen FetchInto(Descriptor& d, const char* cursor, unsigned kind, int offset, int count) {
        // All entries are filled and noted, also when count asks for fewer rows than the
        // descriptor holds, so the slots of rows that were not delivered are compared too.
        const int entries = d.da->sqld;
        for (int i = 0; i < entries; ++i) {
            // The pattern makes an untouched byte recognisable. Without it, bytes left over from
            // the previous fetch could pass for bytes this fetch wrote.
            std::memset(d.buffers[size_t(i)].data(), 0xA5, d.buffers[size_t(i)].size());
            // 0x5A5A is 23130, which differs from the 0 and -1 a fetch may store, so an indicator
            // nobody wrote stands out.
            if (d[i].sqlind)
                *d[i].sqlind = 0x5A5A;
        }
        lib->dbpp_fetch_array(&conn->ca, cursor, kind, offset, d.da, 0, 0, uint16_t(count));
        Seen s;
        s.status = conn->Code();
        s.rows = conn->ca.sqlerrd[2];
        s.message = s.status ? conn->Message() : "";
        for (int i = 0; i < entries; ++i) {
            // Copied from begin to end and not as a C string, because binary values and numbers
            // contain zero bytes.
            s.bytes.emplace_back(d.buffers[size_t(i)].begin(), d.buffers[size_t(i)].end());
            s.inds.push_back(d[i].sqlind ? *d[i].sqlind : 0);
        }
        return s;
    }
    // The order by id ties row positions to ids: in a table filled with ids 1 to n, row r of the
    // cursor is the row with id r.
    static std::string SelectOf(const std::vector<Slot>& set) {
        std::string sql = "select ";
        for (size_t c = 0; c < set.size(); ++c)
            sql += (c ? ", " : "") + std::string(set[c].column);
        return sql + " from v order by id";
    }
    // Writes ids 1 to 6 without a gap. Tests that use these rows rely on the count of six and on
    // position and id being equal.
    void FillMixed() {
        Insert(
            "1, 'plain', 42, 1.5, '2004-02-29', '2004-02-29 13:45:07.123456', '23:59:59',"
            " x'00ff10'");
        // Client text (Windows-1252) and a character that code page lacks.
        Insert("2, 'caf\xe9 \x80uro ' || char(380), null, null, null, null, null, null");
        // x'' is an empty value and not a null, in contrast to the null that row 4 has in the same
        // column.
        Insert(
            "3, 'a long piece of text beyond every slot', -7, 1e300, '1899-12-31',"
            " '2155-12-31 00:00:00', '00:00:00.5', x''");
        // The integer is the largest a 4-byte signed slot can hold, so it fits DT_INT but not the
        // 2-byte and 1-byte integer slots.
        Insert(
            "4, '12abc', 2147483647, -0.25, '2156-01-01', '1900-03-01 23:59:59.000001',"
            " '12:00:00', null");
        Insert("5, '', 0, 0, '0001-01-01', '9999-12-31 12:34:56', '01:02:03.04', x'41'");
        Insert(
            "6, '\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9', 5, 2, null, null,"
            " null, null");
    }
};

// Binding sets that reach the slot writers for every stored kind, the
// truncations, the code page, and the refusals (a refusal ends the row).
const std::vector<std::vector<Slot>>& BindingSets() {
    // Built once and handed out by reference. The index of a set is what the failure trace prints,
    // so inserting a set in the middle renumbers the later ones.
    static const std::vector<std::vector<Slot>> sets = {
        {{"n", asa::DT_INT, 4},
         {"t", asa::DT_STRING, 8},
         {"x", asa::DT_DOUBLE, 8},
         {"d", asa::DT_TIMESTAMP_STRUCT, 14},
         {"id * 1000003", asa::DT_BIGINT, 8}},
        {{"t", asa::DT_VARCHAR, 12},
         {"t", asa::DT_FIXCHAR, 6},
         {"t", asa::DT_LONGVARCHAR, 40},
         {"b", asa::DT_BINARY, 4},
         {"x", asa::DT_STRING, 30}},
        {{"ts", asa::DT_TIMESTAMP_STRUCT, 14},
         {"tm", asa::DT_TIMESTAMP_STRUCT, 14},
         {"ts", asa::DT_STRING, 30},
         {"n", asa::DT_SMALLINT, 2},
         {"x", asa::DT_FLOAT, 4}},
        {{"n", asa::DT_DOUBLE, 8},
         {"x", asa::DT_INT, 4},
         {"t", asa::DT_INT, 4},
         {"n", asa::DT_BIT, 1},
         {"n", asa::DT_UNSBIGINT, 8}},
        {{"t", asa::DT_TIMESTAMP_STRUCT, 14}, {"n", asa::DT_TINYINT, 1}},
        {{"n", asa::DT_INT, 2}, {"t", asa::DT_STRING, 0}},
    };
    return sets;
}

// Each set runs with and without indicators and under both cursor options, which makes 6 * 2 * 2 =
// 24 rounds. In each round the rows stepped one by one are the reference; single rows served again
// and then a whole block are held against it.
TEST_F(ClientLibCursorSlotsTest, RowsServedAgainFillTheSlotsAsWhenFirstStepped) {
    FillMixed();
    // Has to equal the number of rows FillMixed writes, as it bounds the stepping and sizes the
    // block.
    const int total = 6;
    for (size_t k = 0; k < BindingSets().size(); ++k) {
        const auto& set = BindingSets()[k];
        for (bool indicators : {true, false}) {
            for (unsigned options : {unsigned(asa::CUR_READONLY),
                                     unsigned(asa::CUR_READONLY | asa::CUR_INSENSITIVE)}) {
                SCOPED_TRACE("set " + std::to_string(k) + (indicators ? "" : " no indicators") +
                             " options " + std::to_string(options));
                ASSERT_NE(conn->OpenCursor("cur", SelectOf(set), options), 0) << conn->Message();
                auto one = Bound(*lib, set, 1, indicators);
                // Entry r holds row r + 1, refusals included. A refused row must still move the
                // cursor on, or the later entries would no longer match the absolute fetches
                // below.
                std::vector<Seen> stepped;
                for (int r = 0; r < total; ++r)
                    stepped.push_back(FetchInto(*one, "cur", asa::CUR_RELATIVE, 1, 1));
                // Back over the window one row at a time, then the same row again.
                for (int r = total; r >= 1; --r) {
                    EXPECT_EQ(FetchInto(*one, "cur", asa::CUR_ABSOLUTE, r, 1),
                              stepped[size_t(r - 1)])
                        << "row " << r;
                    // Offset 0 from the current row asks for the row the absolute fetch has just
                    // delivered, so the cursor must not move in between.
                    EXPECT_EQ(FetchInto(*one, "cur", asa::CUR_RELATIVE, 0, 1),
                              stepped[size_t(r - 1)])
                        << "row " << r << " again";
                }
                // A block stepped now and the same block from the window.
                lib->dbpp_close(&conn->ca, "cur");
                // The cursor is opened afresh so that the first block is stepped from the
                // statement and not taken from rows the loops above have already visited.
                ASSERT_NE(conn->OpenCursor("cur", SelectOf(set), options), 0);
                auto block = Bound(*lib, set, total, indicators);
                const Seen first = FetchInto(*block, "cur", asa::CUR_ABSOLUTE, 1, total);
                // Both blocks go into the same descriptor. That is fair only because FetchInto
                // refills the pattern before each fetch and returns copies.
                EXPECT_EQ(FetchInto(*block, "cur", asa::CUR_ABSOLUTE, 1, total), first);
                // Row by row, the block's rows up to a refusal are those stepped one by one.
                for (int r = 0; r < first.rows; ++r)
                    for (size_t c = 0; c < set.size(); ++c) {
                        // With the 5 columns of set 0, column 1 of the third row (r = 2) is entry
                        // 2 * 5 + 1 = 11 of the block.
                        EXPECT_EQ(first.bytes[size_t(r) * set.size() + c],
                                  stepped[size_t(r)].bytes[c])
                            << "row " << r + 1 << " column " << c;
                        EXPECT_EQ(first.inds[size_t(r) * set.size() + c],
                                  stepped[size_t(r)].inds[c]);
                    }
                lib->dbpp_close(&conn->ca, "cur");
            }
        }
    }
}

TEST_F(ClientLibCursorSlotsTest, RowsReadByKeyFillTheSlotsAsTheForwardScan) {
    // Has to match the limit in the recursive insert, which counts i from 1 to 700.
    const int total = 700;
    // The moduli 4 and 5 mix nulls with values: row 20 has null in both t and n, row 4 only in t
    // and row 5 only in n. The day offset makes each date differ, for example i = 60 gives
    // 2000-03-01.
    ASSERT_EQ(conn->Exec("insert into v with recursive k(i) as (select 1 union all select i + 1"
                         " from k where i < 700) select i,"
                         " case i % 4 when 0 then null when 1 then 'r' || i"
                         "  when 2 then 'gr\xc3\xbc\xc3\x9f ' || i else 'longer text ' || i end,"
                         " case when i % 5 = 0 then null else i * 7 end, i * 0.25,"
                         " date('2000-01-01', '+' || i || ' days'), null, null, null from k"),
              0)
        << conn->Message();
    // Column t is bound twice. A text such as 'longer text 699' has 15 characters, so it is too
    // long for the 10-byte slot but fits the 20-byte one.
    const std::vector<Slot> set = {{"n", asa::DT_INT, 4},
                                   {"t", asa::DT_STRING, 10},
                                   {"x", asa::DT_DOUBLE, 8},
                                   {"d", asa::DT_TIMESTAMP_STRUCT, 14},
                                   {"t", asa::DT_VARCHAR, 20}};
    for (unsigned options : {unsigned(asa::CUR_UPDATE), unsigned(asa::CUR_READONLY)}) {
        SCOPED_TRACE("options " + std::to_string(options));
        ASSERT_NE(conn->OpenCursor("cur", SelectOf(set), options), 0) << conn->Message();
        auto block = Bound(*lib, set, 100, true);
        std::vector<Seen> rows;
        // Seven full blocks of 100 are read and the eighth fetch reports the end. An error would
        // leave the loop as well, which is why the number of rows is asserted afterwards.
        while (true) {
            Seen s = FetchInto(*block, "cur", asa::CUR_RELATIVE, 1, 100);
            if (s.status != 0)
                break;
            // Cuts the block into one Seen per row, in the shape a single-row fetch gives: status
            // 0, one row, no message. Only so can the two be compared as a whole below.
            for (int r = 0; r < s.rows; ++r) {
                Seen one;
                one.rows = 1;
                for (size_t c = 0; c < set.size(); ++c) {
                    one.bytes.push_back(s.bytes[size_t(r) * set.size() + c]);
                    one.inds.push_back(s.inds[size_t(r) * set.size() + c]);
                }
                rows.push_back(one);
            }
        }
        // Must stop the test here, since the loop below indexes up to rows[699].
        ASSERT_EQ(rows.size(), size_t(total));
        auto single = Bound(*lib, set, 1, true);
        // The scan has run off the end, so row 1 is a jump all the way back. The list then moves
        // forward in small and large steps and ends with two jumps back, 700 to 400 and 400 to 3.
        for (int r : {1, 2, 50, 333, 699, 700, 400, 3}) {
            Seen s = FetchInto(*single, "cur", asa::CUR_ABSOLUTE, r, 1);
            EXPECT_EQ(s, rows[size_t(r - 1)]) << "row " << r;
        }
        lib->dbpp_close(&conn->ca, "cur");
    }
}

// Checks record r against the date y-mo-d (none for y 0) and the time.
void ExpectRecord(const asa::Tsqldatetime& r, int y, int mo, int d, int h, int mi, int s,
                  int micro) {
    using namespace std::chrono;
    EXPECT_EQ(int(r.Year), y);
    // The record counts months from 0, so February is stored as 1. Without a date the field is 0
    // too, and only Year tells the two apart.
    EXPECT_EQ(int(r.Month), y ? mo - 1 : 0);
    EXPECT_EQ(int(r.Day), d);
    EXPECT_EQ(int(r.Hour), h);
    EXPECT_EQ(int(r.Minute), mi);
    EXPECT_EQ(int(r.Second), s);
    EXPECT_EQ(int(r.Microsecond), micro);
    int week = 0, yday = 0;
    if (y) {
        const sys_days at{year_month_day{year(y), month(unsigned(mo)), day(unsigned(d))}};
        // Counts from Sunday as 0; 2004-02-29 was a Sunday and gives 0.
        week = int(weekday(at).c_encoding());
        // Counts from 0 for January 1, so 2004-02-29 gives 31 + 28 = 59.
        yday = int((at - sys_days{year(y) / January / 1}).count());
    }
    EXPECT_EQ(int(r.DayOfWeek), week);
    EXPECT_EQ(int(r.DayOfYear), yday);
}

// Each arm of a compound query hands out its rows from values of its own.
TEST_F(ClientLibCursorSlotsTest, RowsOfEveryArmOfACompoundQuery) {
    FillMixed();
    // The arms differ in the kind of value they give: the second multiplies ids 5 and 6 to 50 and
    // 60, the third takes the integer n and the double x of row 4. The order by applies to the
    // union as a whole.
    const auto rows = conn->Rows(
        "select id, t from v where id < 3 union all select id * 10, 'arm ' || id from v where"
        " id >= 5 union all select n, x from v where id = 4 order by 1");
    const std::vector<std::vector<std::string>> want = {
        {"1", "plain"},  {"2", "caf\xe9 \x80uro ?"}, {"50", "arm 5"},
        {"60", "arm 6"}, {"2147483647", "-0.25"},
    };
    EXPECT_EQ(rows, want);
}

// The record a date-time text gives; Year 0 and ok false for a refusal.
struct Expect {
    const char* text;
    bool ok;
    // The month is written from 1 as in the text; ExpectRecord takes one off. A time without a
    // date keeps y, mo and d at 0.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, micro = 0;
};

TEST_F(ClientLibCursorSlotsTest, StoredDateTimesBecomeRecords) {
    // The pairs sit around the borders of the rules: 2000-02-29 exists but 1900-02-29 and
    // 2100-02-29 do not. A seventh fraction digit is cut and not rounded, so .1234567 gives
    // 123456, and .05 counts as 50000 microseconds.
    const Expect cases[] = {
        {"2004-02-29", true, 2004, 2, 29, 0, 0, 0, 0},
        {"1900-02-29", false},
        {"1900-03-01", true, 1900, 3, 1, 0, 0, 0, 0},
        {"2000-02-29", true, 2000, 2, 29, 0, 0, 0, 0},
        {"2100-02-29", false},
        {"2100-12-31", true, 2100, 12, 31, 0, 0, 0, 0},
        {"1899-12-31", true, 1899, 12, 31, 0, 0, 0, 0},
        {"2155-12-31", true, 2155, 12, 31, 0, 0, 0, 0},
        {"2156-01-01", true, 2156, 1, 1, 0, 0, 0, 0},
        {"0001-01-01", true, 1, 1, 1, 0, 0, 0, 0},
        {"9999-12-31", true, 9999, 12, 31, 0, 0, 0, 0},
        {"2004-13-01", false},
        {"2004-00-10", false},
        {"2004-01-00", false},
        {"2004-04-31", false},
        {"2004-02-30", false},
        {"2004-02-29 13:45:07", true, 2004, 2, 29, 13, 45, 7, 0},
        {"2004-02-29 13:45:07.1", true, 2004, 2, 29, 13, 45, 7, 100000},
        {"2004-02-29 13:45:07.123456", true, 2004, 2, 29, 13, 45, 7, 123456},
        {"2004-02-29 13:45:07.1234567", true, 2004, 2, 29, 13, 45, 7, 123456},
        {"2004-02-29 13:45:07.", false},
        {"2004-02-29 24:00:00", false},
        {"2004-02-29 23:60:00", false},
        {"2004-02-29 23:59:60", false},
        {"2004-02-30 12:00:00", false},
        {"2004-02-29T13:45:07", true, 2004, 2, 29, 13, 45, 7, 0},
        {" 2004-02-29 ", true, 2004, 2, 29, 0, 0, 0, 0},
        {"2004-2-9", true, 2004, 2, 9, 0, 0, 0, 0},
        {"2004/02/29 1:2:3", true, 2004, 2, 29, 1, 2, 3, 0},
        {"2004-02-29 13:45", true, 2004, 2, 29, 13, 45, 0, 0},
        {"13:45:07", true, 0, 0, 0, 13, 45, 7, 0},
        {"13:45:07.05", true, 0, 0, 0, 13, 45, 7, 50000},
        {"00:00:00.000001", true, 0, 0, 0, 0, 0, 0, 1},
        {"24:00:00", false},
        {"12:5a:00", false},
        {"2004-0a-29", false},
        {"abc", false},
        {"", false},
    };
    // The ids follow the order of the cases, so the cursor ordered by id returns row k for case k
    // and both loops can run side by side.
    int id = 0;
    for (const Expect& e : cases)
        Insert(std::to_string(++id) + ", '" + e.text + "', null, null, null, null, null, null");
    const std::vector<Slot> set = {{"t", asa::DT_TIMESTAMP_STRUCT, 14}};
    ASSERT_NE(conn->OpenCursor("cur", SelectOf(set), asa::CUR_READONLY), 0) << conn->Message();
    auto one = Bound(*lib, set, 1, true);
    for (const Expect& e : cases) {
        SCOPED_TRACE(std::string("'") + e.text + "'");
        Seen s = FetchInto(*one, "cur", asa::CUR_RELATIVE, 1, 1);
        // Served again from the window: the same.
        EXPECT_EQ(FetchInto(*one, "cur", asa::CUR_RELATIVE, 0, 1), s);
        if (!e.ok) {
            // The loop goes on with a relative fetch after a refusal, so this also relies on the
            // cursor standing on the refused row.
            EXPECT_EQ(s.status, -157) << s.message;
            // The buffer behind the 14-byte slot is 16 bytes long, and none of them may change.
            EXPECT_EQ(s.bytes[0], std::string(16, '\xA5'));  // left as it was
            continue;
        }
        ASSERT_EQ(s.status, 0) << s.message;
        asa::Tsqldatetime r;
        // Copied out because the bytes of a string need not be aligned for the record.
        std::memcpy(&r, s.bytes[0].data(), sizeof r);
        EXPECT_EQ(s.inds[0], 0);
        ExpectRecord(r, e.y, e.mo, e.d, e.h, e.mi, e.s, e.micro);
    }
}

// The first and last day of every month from 1899 to 2158, in array fetches.
TEST_F(ClientLibCursorSlotsTest, FirstAndLastDaysOfEveryMonthBecomeRecords) {
    // The 6240 rows are 260 years * 12 months * 2 days. An even i gives the first day of month i /
    // 2, an odd one the day before the next month begins: i = 3 goes to 1899-03-01 and back to
    // 1899-02-28.
    ASSERT_EQ(conn->Exec("insert into v(id, t) with recursive k(i) as (select 0 union all select"
                         " i + 1 from k where i < 6239) select i, case i % 2 when 0 then"
                         " date('1899-01-01', '+' || (i / 2) || ' months') else"
                         " date('1899-01-01', '+' || (i / 2 + 1) || ' months', '-1 days') end"
                         " from k"),
              0)
        << conn->Message();
    // The same value is fetched as a record and as text, so each row carries its own answer.
    // Eleven bytes hold the ten characters of a date and the closing zero.
    const std::vector<Slot> set = {{"t", asa::DT_TIMESTAMP_STRUCT, 14}, {"t", asa::DT_STRING, 11}};
    ASSERT_NE(conn->OpenCursor("cur", SelectOf(set), asa::CUR_READONLY), 0) << conn->Message();
    auto block = Bound(*lib, set, 100, true);
    int seen = 0;
    while (true) {
        const Seen s = FetchInto(*block, "cur", asa::CUR_RELATIVE, 1, 100);
        if (s.status != 0)
            break;
        for (int k = 0; k < s.rows; ++k, ++seen) {
            // Going through c_str() ends the text at the closing zero and keeps anything behind it
            // out of the string.
            const std::string text(s.bytes[size_t(k) * 2 + 1].c_str());
            SCOPED_TRACE(text);
            asa::Tsqldatetime r;
            std::memcpy(&r, s.bytes[size_t(k) * 2].data(), sizeof r);
            ExpectRecord(r, std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                         std::stoi(text.substr(8, 2)), 0, 0, 0, 0);
        }
    }
    // Guards against a loop that ended early, since any nonzero status leaves it. The last block
    // holds only 40 rows.
    EXPECT_EQ(seen, 6240);
}

}  // namespace
