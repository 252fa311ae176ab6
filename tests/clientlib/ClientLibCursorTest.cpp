// Cursors: fetch positions, streaming, positioned changes and long values
// through connection variables.
#include <algorithm>
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Most tests here use one integer column whose value equals its position, so the expected rows can
// be worked out from the offset alone.
class ClientLibCursorTest : public ConnectedTest {
protected:
    // Creates table n with the values 1 to count. The recursion starts from 1 unconditionally, so
    // count has to be at least 1.
    void FillNumbers(int count) {
        ASSERT_EQ(conn->Exec("create table n(i integer primary key)"), 0);
        ASSERT_EQ(conn->Exec("insert into n with recursive k(x) as (select 1 union all select x + "
                             "1 from k where x < " +
                             std::to_string(count) + ") select x from k"),
                  0)
            << conn->Message();
    }
    // Reads the first column of `count` rows of descriptor d (N = 1 column).
    static std::vector<int> Values(Descriptor& d, int count) {
        // Expects DT_INT entries of 4 bytes and a count no larger than the rows just delivered;
        // entries behind those still hold older values.
        std::vector<int> v;
        for (int i = 0; i < count; ++i) {
            int32_t x;
            // Copied bytewise because sqldata is an untyped buffer.
            std::memcpy(&x, d[i].sqldata, 4);
            v.push_back(x);
        }
        return v;
    }
};

// One line of a script run on a single open cursor. Each step starts where the one before it left
// the cursor, so inserting, removing or reordering steps changes what the later ones must give.
struct Step {
    const char* what;
    // 1 counts from the start of the result, or from its end when the offset is negative; 2 counts
    // from the current position.
    unsigned kind;
    int offset;
    int count;  // 0: positioning only
    int status;
    // For an array fetch this is the number of rows delivered. For positioning alone the table has
    // 1, or -1 when the move ends before the first row.
    int rows;   // sqlerrd[2]
    int first;  // value of the first row delivered (arrays only)
};

// After an array fetch the cursor stands on the last row delivered; running
// off either end is status 100 and leaves the cursor before the first or
// after the last row.
TEST_F(ClientLibCursorTest, FetchPositionsFollowTheServerRules) {
    FillNumbers(10);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n order by i"), 0) << conn->Message();
    // Positions 0 and 11 stand for before the first and after the last of the ten rows. After rows
    // 4 to 6 the cursor is on 6, so -4 leads to row 2 and delivers 2, 3 and 4. After running off
    // the end it is on 11, so -3 leads to row 8. An offset of 20 past the end still stops at 11.
    const Step steps[] = {
        {"first three", 1, 1, 3, 0, 3, 1},
        {"next three", 2, 1, 3, 0, 3, 4},
        {"back four from the last row delivered", 2, -4, 3, 0, 3, 2},
        {"the current row again", 2, 0, 1, 0, 1, 4},
        {"last three", 1, -3, 3, 0, 3, 8},
        {"past the end", 2, 1, 3, 100, 0, 0},
        {"back from after the last row", 2, -3, 3, 0, 3, 8},
        {"more than there are", 1, 1, 25, 0, 10, 1},
        {"onto the first row", 1, 1, 0, 0, 1, 0},
        {"before the first row", 2, -1, 0, 100, -1, 0},
        {"forward from before the first", 2, 1, 2, 0, 2, 1},
        {"absolute past the end", 1, 11, 1, 100, 0, 0},
        {"last row from after the end", 2, -1, 1, 0, 1, 10},
        {"absolute zero", 1, 0, 1, 100, 0, 0},
        {"first row from before the first", 2, 1, 1, 0, 1, 1},
        {"absolute from the end, too far", 1, -11, 1, 100, 0, 0},
        {"after too far back", 2, 1, 1, 0, 1, 1},
        {"relative off the end", 2, 20, 0, 100, 1, 0},
        {"relative off the front", 2, -20, 0, 100, -1, 0},
        {"row 5 absolute", 1, 5, 1, 0, 1, 5},
        {"relative positioning", 2, 3, 0, 0, 1, 0},
        {"array from the positioned row", 2, 0, 2, 0, 2, 8},
    };
    // Twenty-five entries are enough for the largest count in the table, the step that asks for
    // more rows than there are.
    Descriptor d(*lib, 25, false);
    for (int i = 0; i < 25; ++i)
        d.Bind(i, asa::DT_INT, 4);
    for (const Step& s : steps) {
        // A count of 0 takes the plain fetch without a descriptor, which moves the cursor and
        // delivers nothing.
        if (s.count)
            lib->dbpp_fetch_array(&conn->ca, "cur", s.kind, s.offset, d.da, 0, 0,
                                  uint16_t(s.count));
        else
            lib->dbpp_fetch(&conn->ca, "cur", s.kind, s.offset, nullptr, 0, 0);
        EXPECT_EQ(conn->Code(), s.status) << s.what << ": " << conn->Message();
        EXPECT_EQ(conn->ca.sqlerrd[2], s.rows) << s.what;
        // Values are compared only where rows were delivered. They run upwards one by one, so
        // s.first + k is the whole expectation.
        if (s.count && s.rows > 0) {
            auto v = Values(d, s.rows);
            for (int k = 0; k < s.rows; ++k)
                EXPECT_EQ(v[size_t(k)], s.first + k) << s.what << " row " << k;
        }
    }
}

// With no rows at all, each way of addressing one must report the end with zero rows, even offset
// 0 from the current position. The cases share one cursor, so a failed fetch must leave it usable.
TEST_F(ClientLibCursorTest, EmptyResultRunsOffAtOnce) {
    ASSERT_EQ(conn->Exec("create table e(i integer)"), 0);
    ASSERT_NE(conn->OpenCursor("cur", "select i from e"), 0);
    Descriptor d(*lib, 5, false);
    for (int i = 0; i < 5; ++i)
        d.Bind(i, asa::DT_INT, 4);
    const std::pair<unsigned, int> cases[] = {{1, 1}, {1, -5}, {2, 1}, {2, -1}, {2, 0}};
    for (const auto& [kind, offset] : cases) {
        lib->dbpp_fetch_array(&conn->ca, "cur", kind, offset, d.da, 0, 0, 5);
        EXPECT_EQ(conn->Code(), 100) << kind << "/" << offset;
        EXPECT_EQ(conn->ca.sqlerrd[2], 0);
    }
}

// The query keeps the odd numbers, so row p has the value 2 * p - 1. That way a mix-up of position
// and value cannot go unnoticed.
TEST_F(ClientLibCursorTest, LongForwardReadThenScrollBackPastTheWindow) {
    FillNumbers(5000);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n where i % 2 = 1 order by i"), 0);
    Descriptor d(*lib, 100, false);
    for (int i = 0; i < 100; ++i)
        d.Bind(i, asa::DT_INT, 4);
    int expected = 1;
    // Reads 2500 rows in 25 full blocks; the next fetch reports the end. After the last value,
    // 4999, expected has moved on to 5001.
    while (true) {
        lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, 100);
        if (conn->Code() == 100)
            break;
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
        for (int v : Values(d, conn->ca.sqlerrd[2])) {
            ASSERT_EQ(v, expected);
            expected += 2;
        }
    }
    EXPECT_EQ(expected, 5001);
    // Far back: the statement runs again up to the row.
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 3, d.da, 0, 0, 2);
    ASSERT_EQ(conn->Code(), 0);
    EXPECT_EQ(Values(d, 2), (std::vector<int>{5, 7}));
    // The fetch before delivered rows 3 and 4 and left the cursor on row 4. Row 1004 has the value
    // 2 * 1004 - 1 = 2007; counting from row 3 would give 2005.
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1000, d.da, 0, 0, 1);
    ASSERT_EQ(conn->Code(), 0);
    EXPECT_EQ(Values(d, 1), (std::vector<int>{2007})) << "relative to the last row delivered";
    // Only the distance from the end is given, so the cursor has to find out again where the
    // result ends after having gone back to its start.
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, -1, d.da, 0, 0, 1);
    EXPECT_EQ(Values(d, 1), (std::vector<int>{4999}));
}

// Walking back block by block, by absolute and by relative fetches, gives the
// rows of the forward walk: over one table (rows read again by key, also in
// another order than the table's and with host variables), and over results
// without rowids (a join, a window function, a view).
TEST_F(ClientLibCursorTest, BackwardWalksGiveTheRowsOfTheForwardWalk) {
    FillNumbers(3000);
    ASSERT_EQ(conn->Exec("create table m(k integer, w integer)"), 0);
    // Seven different values of w spread over 3000 rows, so ordering by w, k differs strongly from
    // the order in which the rows were inserted.
    ASSERT_EQ(conn->Exec("insert into m select i, i % 7 from n"), 0);
    ASSERT_EQ(conn->Exec("create view v as select i from n where i % 3 = 0"), 0);
    // Every query yields at least 1000 rows, the view being the smallest with exactly 1000. The
    // one with host variables takes 10 for :add and 4 for :skip from the input descriptor.
    const char* queries[] = {
        "select i from n",
        "select i from n where i % 5 <> 0 order by i desc",
        "select k + :add from m x where x.w <> :skip order by w, k",
        "select k from m join n on n.i = m.k where m.w < 3",
        "select i - row_number() over (order by i) + i from n",
        "select i from v",
    };
    const int block = 7;
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        Descriptor in(*lib, 2);
        for (int i = 0; i < 2; ++i) {
            in.Bind(i, asa::DT_INT, 4);
            int32_t x = i == 0 ? 10 : 4;
            std::memcpy(in[i].sqldata, &x, 4);
        }
        // The input descriptor goes only to the query that contains a colon; the others are opened
        // without one.
        ASSERT_NE(conn->OpenCursor("cur", sql, asa::CUR_READONLY,
                                   std::strchr(sql, ':') ? in.da : nullptr),
                  0)
            << conn->Message();
        Descriptor d(*lib, block, false);
        for (int i = 0; i < block; ++i)
            d.Bind(i, asa::DT_INT, 4);
        // The forward walk is the reference for both backward walks, so the rows need no expected
        // values of their own.
        std::vector<int> forward;
        while (true) {
            lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, block);
            if (conn->Code() == 100)
                break;
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            for (int v : Values(d, conn->ca.sqlerrd[2]))
                forward.push_back(v);
        }
        // Makes sure that the result is long enough for the walk back to mean something, and that
        // total - block below is not negative.
        ASSERT_GE(forward.size(), size_t(1000));
        const int total = int(forward.size());
        // Both walks use the same cursor. Each begins with an absolute fetch of the last block, so
        // the second does not depend on where the first one stopped.
        for (bool relative : {false, true}) {
            SCOPED_TRACE(relative ? "relative" : "absolute");
            // From the end: the last block, then one block before the other.
            lib->dbpp_fetch_array(&conn->ca, "cur", 1, -block, d.da, 0, 0, block);
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            // start is the index, from 0, of the block's first row and goes below 0 when the rows
            // do not divide evenly. With 1000 rows it runs 993, 986 and so on to 6, then -1.
            for (int start = total - block; start > -block; start -= block) {
                // Trims the block that would begin before the first row. For start = -1 it becomes
                // from = 0 and count = 6, the six rows not yet read.
                const int from = std::max(start, 0), count = start < 0 ? start + block : block;
                // The last block has already been fetched above the loop, so the first round only
                // checks it.
                if (start != total - block) {
                    // The previous block ended on row start + 2 * block, counted from 1, and the
                    // target is row from + 1. A full block of 7 thus needs the offset -13; in the
                    // trimmed case above, the cursor is on row 13 and -12 leads to row 1.
                    if (relative)
                        lib->dbpp_fetch_array(&conn->ca, "cur", 2, from - (start + 2 * block - 1),
                                              d.da, 0, 0, count);
                    else
                        lib->dbpp_fetch_array(&conn->ca, "cur", 1, from + 1, d.da, 0, 0, count);
                }
                ASSERT_EQ(conn->Code(), 0) << conn->Message() << " at " << from;
                // Asserted before the values are read, since a shorter delivery would leave older
                // numbers in the slots.
                ASSERT_EQ(conn->ca.sqlerrd[2], count);
                ASSERT_EQ(Values(d, count),
                          std::vector<int>(forward.begin() + from, forward.begin() + from + count))
                    << "at " << from;
                if (start < 0)
                    break;
            }
        }
        lib->dbpp_close(&conn->ca, "cur");
    }
}

// Rows read again behind the window show what is stored now; a row deleted
// meanwhile gives way to the rows after it, as when the query runs again.
TEST_F(ClientLibCursorTest, RowsBehindTheWindowAreReadAsStoredNow) {
    // k equals the position of the row in m until the update and the delete below, so every later
    // difference comes from those two statements.
    FillNumbers(2000);
    ASSERT_EQ(conn->Exec("create table m(k integer)"), 0);
    ASSERT_EQ(conn->Exec("insert into m select i from n"), 0);
    ASSERT_NE(conn->OpenCursor("cur", "select k from m"), 0) << conn->Message();
    Descriptor d(*lib, 2, false);
    for (int i = 0; i < 2; ++i)
        d.Bind(i, asa::DT_INT, 4);
    // Begins at the far end, so the fetch of row 10 that follows is already a long way back.
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, -2, d.da, 0, 0, 2);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 10, d.da, 0, 0, 2);
    ASSERT_EQ(Values(d, 2), (std::vector<int>{10, 11}));
    ASSERT_EQ(conn->Exec("update m set k = -k where k = 20"), 0) << conn->Message();
    // Moves far away between the change and the check. The fetch of rows 19 and 20 then has to
    // read them again and cannot be answered from rows kept near the old position.
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 1500, d.da, 0, 0, 2);
    ASSERT_EQ(Values(d, 2), (std::vector<int>{1500, 1501}));
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 19, d.da, 0, 0, 2);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    // The changed row keeps its place: the query has no order by k, so -20 still follows 19.
    EXPECT_EQ(Values(d, 2), (std::vector<int>{19, -20}));
    ASSERT_EQ(conn->Exec("delete from m where k = 5"), 0) << conn->Message();
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 1500, d.da, 0, 0, 2);
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 4, d.da, 0, 0, 2);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    // Row 4 is still the value 4; the deleted 5 leaves no gap, and the second slot is filled with
    // 6.
    EXPECT_EQ(Values(d, 2), (std::vector<int>{4, 6}));
    // The end is still found after a row has gone: the last value is 2000, although only 1999 rows
    // are left.
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, -1, d.da, 0, 0, 1);
    EXPECT_EQ(Values(d, 1), (std::vector<int>{2000}));
}

// Reads 300 rows in three blocks and puts other work between them: a new table, an insert and a
// commit after the first, an insert and a rollback after the second. Had the cursor lost its
// place, the next block would begin with 1 and not with 101 or 201.
TEST_F(ClientLibCursorTest, OpenCursorSurvivesACommitAndChanges) {
    FillNumbers(300);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n order by i"), 0);
    Descriptor d(*lib, 100, false);
    for (int i = 0; i < 100; ++i)
        d.Bind(i, asa::DT_INT, 4);
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, 100);
    ASSERT_EQ(conn->Code(), 0);
    ASSERT_EQ(conn->Exec("create table other(x integer)"), 0);
    ASSERT_EQ(conn->Exec("insert into other values(1)"), 0);
    lib->dbpp_commit(&conn->ca, 0);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, 100);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(Values(d, 1), (std::vector<int>{101}));
    ASSERT_EQ(conn->Exec("insert into other values(2)"), 0);
    lib->dbpp_rollback(&conn->ca, 0);
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, 100);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(Values(d, 1), (std::vector<int>{201}));
}

// A descriptor that claims more entries than it holds is filled only as far
// as it has room (ASan would see a write past its end).
TEST_F(ClientLibCursorTest, DescriptorsAreNeverWrittenPastTheirRoom) {
    FillNumbers(10);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n order by i"), 0);
    // Room for three entries. The false count is set only after Bind, so the slots themselves are
    // properly set up.
    Descriptor d(*lib, 3, false);
    for (int i = 0; i < 3; ++i)
        d.Bind(i, asa::DT_INT, 4);
    d.da->sqld = 20;
    lib->dbpp_fetch_array(&conn->ca, "cur", 1, 1, d.da, 0, 0, 20);
    EXPECT_EQ(conn->Code(), 0);
    // One column per row and room for three entries give three rows, although twenty were asked
    // for. This is a success, not an error.
    EXPECT_EQ(conn->ca.sqlerrd[2], 3);
    EXPECT_EQ(Values(d, 3), (std::vector<int>{1, 2, 3}));
    // Here a single row needs four entries and there are three. A row cannot be delivered in part,
    // so the call is refused with -185.
    int16_t n = conn->Prepare("select i, i, i, i from n");
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, nullptr, d.da);
    EXPECT_EQ(conn->Code(), -185);
}

// After the close both a fetch and a second close report -180, so closing twice is an error the
// caller sees and not a silent success.
TEST_F(ClientLibCursorTest, ClosedCursorIsNotOpen) {
    FillNumbers(3);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n"), 0);
    lib->dbpp_close(&conn->ca, "cur");
    ASSERT_EQ(conn->Code(), 0);
    Descriptor d(*lib, 1, false);
    d.Bind(0, asa::DT_INT, 4);
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, d.da, 0, 0, 1);
    EXPECT_EQ(conn->Code(), -180);
    lib->dbpp_close(&conn->ca, "cur");
    EXPECT_EQ(conn->Code(), -180);
}

// Looks only for the letter that names the table, so the wording of the plan is free to change.
TEST_F(ClientLibCursorTest, ExplainGivesThePlan) {
    FillNumbers(3);
    ASSERT_NE(conn->OpenCursor("cur", "select i from n where i = 2"), 0);
    Descriptor d(*lib, 1);
    d.Bind(0, asa::DT_STRING, 300, 301);
    lib->dbpp_explain(&conn->ca, "cur", 0, d.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_NE(d.Text(0).find("n"), std::string::npos) << d.Text(0);
}

// --- positioned changes ---------------------------------------------------

class ClientLibCursorPositionedTest : public ClientLibCursorTest {
protected:
    // The tests rely on this shape: name refuses null, qty has the default 7, and the ids 1 to 3
    // equal the row positions. The commit makes the three rows permanent before a test begins its
    // own changes.
    void SetUp() override {
        ClientLibCursorTest::SetUp();
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, name varchar(20) not null, "
                             "qty integer default 7,"
                             " stamp timestamp)"),
                  0);
        ASSERT_EQ(conn->Exec("insert into t values(1, 'one', 1, null)"), 0);
        ASSERT_EQ(conn->Exec("insert into t values(2, 'two', 2, null)"), 0);
        ASSERT_EQ(conn->Exec("insert into t values(3, 'three', 3, null)"), 0);
        ASSERT_EQ(conn->Exec("commit"), 0);
    }
    // Opens an updatable cursor and fetches row `row` (1-based) into `out`.
    void OpenOn(const std::string& sql, int row, Descriptor& out) {
        ASSERT_NE(conn->OpenCursor("cur", sql, asa::CUR_UPDATE), 0) << conn->Message();
        // The positioned calls act on the row the cursor stands on, so fetching one row here is
        // what selects their target.
        lib->dbpp_fetch_array(&conn->ca, "cur", 1, row, out.da, 0, 0, 1);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
    }
    // Commits first, so the changes made so far are in the database before DirectDb reads it. A
    // test that calls this ends its running transaction.
    std::vector<std::vector<std::string>> Stored() {
        lib->dbpp_commit(&conn->ca, 0);
        return DirectDb(db).Rows("select id, name, qty from t order by id");
    }
};

// Two updates of the same row, each naming one column. If the second also sent the others, 'TWO'
// from the first would not survive.
TEST_F(ClientLibCursorPositionedTest, UpdateSendsOnlyTheNamedColumns) {
    Descriptor row(*lib, 3, false);
    row.Bind(0, asa::DT_INT, 4);
    row.Bind(1, asa::DT_STRING, 21);
    row.Bind(2, asa::DT_INT, 4);
    OpenOn("select id, name as label, qty from t order by id", 2, row);
    Descriptor change(*lib, 3);
    change.SetText(1, "TWO");
    // The entry is matched by its name in the select list, here the alias label for the column
    // name. The name is stored as bytes with a separate length, without a closing zero.
    std::memcpy(change[1].sqlname.data, "label", 5);
    change[1].sqlname.length = 5;
    change.Bind(2, asa::DT_INT, 4);  // unnamed: not sent
    lib->dbpp_update(&conn->ca, "cur", change.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(conn->ca.sqlerrd[2], 1);
    // A null through the indicator.
    Descriptor toNull(*lib, 3);
    toNull.Bind(2, asa::DT_INT, 4);
    *toNull[2].sqlind = -1;
    // With only qty named, name and id stay as they are. The -1 in the indicator overrides
    // whatever the data buffer holds.
    toNull[2].sqlname.length = 3;
    std::memcpy(toNull[2].sqlname.data, "qty", 3);
    lib->dbpp_update(&conn->ca, "cur", toNull.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{
                            {"1", "one", "1"}, {"2", "TWO", "NULL"}, {"3", "three", "3"}}));
    // The cursor shows the row as stored.
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 0, row.da, 0, 0, 1);
    EXPECT_EQ(row.Text(1), "TWO");
}

// The put takes its values from one descriptor and writes the stored row into another, so the
// caller sees values the database filled in.
TEST_F(ClientLibCursorPositionedTest, InsertAppliesDefaultsAndReadsTheStoredRowBack) {
    Descriptor row(*lib, 3);
    row.Bind(0, asa::DT_INT | 1, 4);
    row.Bind(1, asa::DT_STRING | 1, 21);
    row.Bind(2, asa::DT_INT | 1, 4);
    OpenOn("select id, name, qty from t", 1, row);
    Descriptor put(*lib, 3, false);
    int32_t id = 9;
    put.Bind(0, asa::DT_INT, 4);
    std::memcpy(put[0].sqldata, &id, 4);
    put.SetText(1, "nine");
    put[2].sqltype = asa::DT_INT;  // no data: the default applies
    // Each entry needs its column name, since the names decide where a value goes. qty is named
    // too, although it carries no data.
    for (int i = 0; i < 3; ++i) {
        const char* names[] = {"id", "name", "qty"};
        put[i].sqlname.length = int16_t(std::strlen(names[i]));
        std::memcpy(put[i].sqlname.data, names[i], std::strlen(names[i]));
    }
    lib->dbpp_put_into(&conn->ca, "cur", put.da, row.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    int32_t qty;
    // This slot held 1 from the fetch of the first row, so a 7 can only come from the put.
    std::memcpy(&qty, row[2].sqldata, 4);
    EXPECT_EQ(qty, 7) << "the default as stored";
    EXPECT_EQ(row.Text(1), "nine");
    // Stored is ordered by id, so the new row with id 9 comes last.
    EXPECT_EQ(Stored().back(), (std::vector<std::string>{"9", "nine", "7"}));
    // A constraint failure is an error and inserts nothing.
    put[1].sqldata = nullptr;
    id = 10;
    lib->dbpp_put_into(&conn->ca, "cur", put.da, row.da);
    EXPECT_EQ(conn->Code(), -195) << conn->Message();
    // The three rows of SetUp and the one inserted above; the refused put has left nothing behind.
    EXPECT_EQ(Stored().size(), 4u);
}

// Deletes through the cursor on row 2 and checks that only this row has gone. sqlerrd[2] gives the
// number of rows changed, as it does for an update.
TEST_F(ClientLibCursorPositionedTest, DeleteRemovesTheCurrentRow) {
    Descriptor row(*lib, 1, false);
    row.Bind(0, asa::DT_INT, 4);
    OpenOn("select id from t order by id", 2, row);
    lib->dbpp_delete(&conn->ca, "cur", nullptr, nullptr);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(conn->ca.sqlerrd[2], 1);
    EXPECT_EQ(Stored(),
              (std::vector<std::vector<std::string>>{{"1", "one", "1"}, {"3", "three", "3"}}));
}

// The row goes away under the cursor through a plain statement on the same connection. The
// positioned change must then report -197 and must not fall on a neighbouring row.
TEST_F(ClientLibCursorPositionedTest, ChangesToARowDeletedMeanwhileFindNoCurrentRow) {
    Descriptor row(*lib, 1, false);
    row.Bind(0, asa::DT_INT, 4);
    // Built once outside the loop, since only the update round uses it.
    Descriptor change(*lib, 3);
    change.SetText(1, "gone");
    std::memcpy(change[1].sqlname.data, "name", 4);
    change[1].sqlname.length = 4;
    for (bool Update : {true, false}) {
        SCOPED_TRACE(Update ? "update" : "delete");
        OpenOn("select id, name from t order by id", 2, row);
        ASSERT_EQ(conn->Exec("delete from t where id = 2"), 0) << conn->Message();
        if (Update)
            lib->dbpp_update(&conn->ca, "cur", change.da);
        else
            lib->dbpp_delete(&conn->ca, "cur", nullptr, nullptr);
        EXPECT_EQ(conn->Code(), -197) << conn->Message();
        // Rows 1 and 3 are unchanged, so the change was not applied to whichever row took the
        // second place.
        EXPECT_EQ(Stored(),
                  (std::vector<std::vector<std::string>>{{"1", "one", "1"}, {"3", "three", "3"}}));
        lib->dbpp_close(&conn->ca, "cur");
        // Restores the row so that the second round starts from the same three rows. The cursor is
        // closed first because OpenOn uses the same name again.
        ASSERT_EQ(conn->Exec("insert into t (id, name, qty) values (2, 'two', 2)"), 0)
            << conn->Message();
    }
}

// An update, a delete and a put must each be refused with -633, and a failed one must not alter
// how the next is treated.
TEST_F(ClientLibCursorPositionedTest, CursorsOverAnythingElseAreReadOnly) {
    ASSERT_EQ(conn->Exec("create table u(id integer, extra varchar(10))"), 0);
    ASSERT_EQ(conn->Exec("insert into u values(1, 'x')"), 0);
    // The first four ask for an updatable cursor but their rows do not stand for single rows of
    // one table. The last two read one plain table and are read-only by the option or by the
    // statement itself.
    const std::pair<const char*, unsigned> cases[] = {
        {"select t.id, extra from t join u on u.id = t.id", asa::CUR_UPDATE},
        {"select t.id, extra from t, u where u.id = t.id", asa::CUR_UPDATE},
        {"select count(*) from t", asa::CUR_UPDATE},
        {"select distinct id from t", asa::CUR_UPDATE},
        {"select id from t", asa::CUR_READONLY},
        {"select id from t for read only", asa::CUR_UPDATE},
    };
    for (const auto& [sql, options] : cases) {
        // Opening succeeds even where CUR_UPDATE cannot be honoured; the refusal comes with the
        // first attempt to change something.
        ASSERT_NE(conn->OpenCursor("ro", sql, options), 0) << sql << conn->Message();
        Descriptor row(*lib, 2, false);
        row.Bind(0, asa::DT_INT, 4);
        row.Bind(1, asa::DT_STRING, 20);
        // Puts the cursor on a row first, so that the refusals below are not about a missing
        // current row.
        lib->dbpp_fetch_array(&conn->ca, "ro", 1, 1, row.da, 0, 0, 1);
        ASSERT_EQ(conn->Code(), 0) << sql;
        Descriptor change(*lib, 1);
        change.Bind(0, asa::DT_INT, 4);
        change[0].sqlname.length = 2;
        std::memcpy(change[0].sqlname.data, "id", 2);
        lib->dbpp_update(&conn->ca, "ro", change.da);
        EXPECT_EQ(conn->Code(), -633) << sql;
        EXPECT_FALSE(conn->Message().empty());
        lib->dbpp_delete(&conn->ca, "ro", nullptr, nullptr);
        EXPECT_EQ(conn->Code(), -633) << sql;
        lib->dbpp_put_into(&conn->ca, "ro", change.da, row.da);
        EXPECT_EQ(conn->Code(), -633) << sql;
        lib->dbpp_close(&conn->ca, "ro");
    }
    // None of the refused calls has removed or added a row.
    EXPECT_EQ(Stored().size(), 3u);
}

// The cursor is updatable and the row exists, but twice is computed from qty and has no column to
// write to. The refusal carries the same code as a read-only cursor.
TEST_F(ClientLibCursorPositionedTest, ChangingAnExpressionColumnIsRefused) {
    Descriptor row(*lib, 2, false);
    row.Bind(0, asa::DT_INT, 4);
    row.Bind(1, asa::DT_INT, 4);
    OpenOn("select id, qty * 2 as twice from t", 1, row);
    Descriptor change(*lib, 2);
    change.Bind(1, asa::DT_INT, 4);
    change[1].sqlname.length = 5;
    std::memcpy(change[1].sqlname.data, "twice", 5);
    lib->dbpp_update(&conn->ca, "cur", change.da);
    EXPECT_EQ(conn->Code(), -633);
}

// --- long values ------------------------------------------------------------

TEST_F(ClientLibCursorTest, LongValuesTravelThroughConnectionVariables) {
    ASSERT_EQ(conn->Exec("create table b(id integer, data long binary)"), 0);
    std::string value(70000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the chunk size of 32765, so a
    // lost, doubled or swapped chunk shifts it. It contains zero bytes, so nothing on the way may
    // treat the value as a C string.
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = char(i * 7 % 251);
    const std::string var = "blob \"var\" 1";
    // The same name as an SQL identifier: enclosed in quotes, with each inner quote doubled.
    // Statements need this form, while the descriptor below takes the plain one.
    std::string quoted = "\"blob \"\"var\"\" 1\"";
    ASSERT_EQ(conn->Exec("create variable " + quoted + " long binary"), 0) << conn->Message();
    EXPECT_EQ(conn->Exec("create variable " + quoted + " long binary"), -261);
    ASSERT_EQ(conn->Exec("set " + quoted + "=''"), 0) << conn->Message();
    // Prepared once and run for each chunk; the variable appears on both sides, so each run adds
    // to what is already there.
    int16_t append = conn->Prepare("set " + quoted + "=" + quoted + " || :blob_host");
    ASSERT_NE(append, 0) << conn->Message();
    // The offsets are 0, 32765 and 65530, which gives two full chunks and a last one of 70000 -
    // 65530 = 4470 bytes.
    for (size_t off = 0; off < value.size(); off += 32765) {
        size_t n = std::min<size_t>(32765, value.size() - off);
        Descriptor chunk(*lib, 1);
        // A DT_BINARY slot begins with a two-byte length, so 32767 bytes leave room for 32765
        // bytes of data.
        chunk.Bind(0, asa::DT_BINARY, 32767);
        int16_t len = int16_t(n);
        std::memcpy(chunk[0].sqldata, &len, 2);
        std::memcpy(static_cast<char*>(chunk[0].sqldata) + 2, value.data() + off, n);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &append, chunk.da, nullptr);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
    }
    int16_t ins = conn->Prepare("insert into b values(1, ?)");
    Descriptor in(*lib, 1);
    // The slot holds the name of the variable and not the value; the type set on the next line
    // makes the insert fetch the value from there.
    in.SetText(0, var);
    in[0].sqltype = asa::DT_VARIABLE;
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &ins, in.da, nullptr);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    ASSERT_EQ(conn->Exec("drop variable " + quoted), 0) << conn->Message();
    EXPECT_EQ(conn->Exec("drop variable " + quoted), -260);
    // The same prepared insert runs again. It must look the variable up at each run and fail now
    // that it has been dropped.
    lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &ins, in.da, nullptr);
    EXPECT_EQ(conn->Code(), -260) << "the variable is gone";
    EXPECT_EQ(conn->Exec("set " + quoted + "=''"), -260);
    lib->dbpp_commit(&conn->ca, 0);
    // Exactly one row is expected, so this also shows that the failed second insert stored
    // nothing.
    EXPECT_EQ(DirectDb(db).Rows("select data from b"),
              (std::vector<std::vector<std::string>>{{value}}));

    // Read back in chunks.
    ASSERT_NE(conn->OpenCursor("cur", "select id, data from b"), 0);
    Descriptor row(*lib, 2);
    row.Bind(0, asa::DT_INT, 4);
    row.Bind(1, asa::DT_STRING, 100);
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, row.da, 0, 0, 1);
    ASSERT_EQ(conn->Code(), 0);
    // The indicator has two bytes and cannot hold the full length of 70000; it shows 32767, the
    // largest value it can take.
    EXPECT_EQ(row.Ind(1), 32767) << "truncated";
    std::string read;
    std::vector<int> statuses;
    Descriptor chunk(*lib, 1);
    chunk.Bind(0, asa::DT_BINARY, 32767);
    int offset = 0;
    // Status 101 means that more of the value follows. Each round moves the offset by the length
    // the slot reports, so the chunks join without a gap or an overlap.
    do {
        // Columns are counted from 1, so 2 is data.
        lib->dbpp_get_data(&conn->ca, "cur", 2, offset, chunk.da, 0);
        statuses.push_back(conn->Code());
        int16_t len;
        std::memcpy(&len, chunk[0].sqldata, 2);
        read.append(static_cast<char*>(chunk[0].sqldata) + 2, size_t(len));
        offset += len;
    } while (conn->Code() == 101);
    // The chunks of 32765, 32765 and 4470 bytes: the first two leave something over, the third
    // ends the value.
    EXPECT_EQ(statuses, (std::vector<int>{101, 101, 0}));
    EXPECT_EQ(read, value);
}

// The variable and the column are both called data but have different roles in the entry: the slot
// names the variable to read, sqlname the column to write.
TEST_F(ClientLibCursorTest, PositionedChangesTakeLongValuesFromVariables) {
    ASSERT_EQ(conn->Exec("create table b(id integer primary key, data long varchar)"), 0);
    ASSERT_EQ(conn->Exec("insert into b values(1, 'old')"), 0);
    // The variable is binary and the column is text, so the stored value must still come out as
    // plain text.
    ASSERT_EQ(conn->Exec("create variable \"data\" long binary"), 0);
    ASSERT_EQ(conn->Exec("set \"data\" = 'new text'"), 0);
    ASSERT_NE(conn->OpenCursor("cur", "select id, data from b", asa::CUR_UPDATE), 0);
    Descriptor row(*lib, 2);
    row.Bind(0, asa::DT_INT, 4);
    row.Bind(1, asa::DT_STRING, 100);
    // The update acts on the current row, so the only row has to be fetched first.
    lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, row.da, 0, 0, 1);
    Descriptor change(*lib, 2);
    change.SetText(1, "data");
    change[1].sqltype = asa::DT_VARIABLE;
    change[1].sqlname.length = 4;
    std::memcpy(change[1].sqlname.data, "data", 4);
    lib->dbpp_update(&conn->ca, "cur", change.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    lib->dbpp_commit(&conn->ca, 0);
    EXPECT_EQ(DirectDb(db).Rows("select data from b"),
              (std::vector<std::vector<std::string>>{{"new text"}}));
}

// Both values give status 0 and length 0, so the indicator alone tells them apart: -1 for the
// null, 0 for the empty value.
TEST_F(ClientLibCursorTest, GetDataOfANullOrEmptyValue) {
    ASSERT_EQ(conn->Exec("create table b(data long binary)"), 0);
    ASSERT_EQ(conn->Exec("insert into b values(null)"), 0);
    ASSERT_EQ(conn->Exec("insert into b values('')"), 0);
    // Ordering by rowid keeps the order of the inserts, which the list of expected indicators
    // below relies on.
    ASSERT_NE(conn->OpenCursor("cur", "select data from b order by rowid"), 0);
    Descriptor row(*lib, 1);
    row.Bind(0, asa::DT_STRING, 10);
    Descriptor chunk(*lib, 1);
    chunk.Bind(0, asa::DT_BINARY, 32767);
    for (int expectInd : {-1, 0}) {
        lib->dbpp_fetch_array(&conn->ca, "cur", 2, 1, row.da, 0, 0, 1);
        // Reads from the row fetched just before; here column 1 is the only one.
        lib->dbpp_get_data(&conn->ca, "cur", 1, 0, chunk.da, 0);
        EXPECT_EQ(conn->Code(), 0);
        int16_t len;
        std::memcpy(&len, chunk[0].sqldata, 2);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(chunk.Ind(0), expectInd);
    }
}

}  // namespace
