// Parameters of a prepared statement run again and again: each run stores
// the values its own descriptor holds, never those of an earlier run, in
// whatever form the entries come (text in place or not, converted text,
// date-time records beyond the first few, nulls, entries missing).
#include <cstdio>
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs one prepared insert several times with differently built input descriptors and checks what
// reaches the table. A test prepares once, fills a fresh descriptor for a run, executes, and drops
// the statement number at the end. As the runs share that number, a value left over from an
// earlier run would show up in a later row. Stored commits before it reads through DirectDb,
// because uncommitted rows are not visible there.
class ClientLibStatementBindTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // create would run on a connection that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(conn->Exec("create table t(id integer, s varchar(10), d date)"), 0)
            << conn->Message();
    }
    Rows Stored(const std::string& sql) {
        lib->dbpp_commit(&conn->ca, 0);
        DirectDb direct(db);
        return direct.Rows(sql);
    }
    static void SetId(Descriptor& in, int32_t id) {
        in.Bind(0, asa::DT_INT, 4);
        std::memcpy(in[0].sqldata, &id, 4);
    }
    // The record counts months from zero and days from one: February 29 is stored as Month 1, Day
    // 29. The time fields stay zero.
    static void BindRecord(Descriptor& in, int i, int y, int mo, int d) {
        asa::Tsqldatetime r{};
        r.Year = uint16_t(y);
        r.Month = uint8_t(mo - 1);
        r.Day = uint8_t(d);
        in.Bind(i, asa::DT_TIMESTAMP_STRUCT, int16_t(sizeof r));
        std::memcpy(in[i].sqldata, &r, sizeof r);
    }
};

TEST_F(ClientLibStatementBindTest, EachRunStoresItsOwnEntries) {
    int16_t n = conn->Prepare("insert into t values (?, ?, ?)");
    ASSERT_NE(n, 0) << conn->Message();
    struct Run {
        const char* name;
        void (*fill)(Descriptor&);
        int entries;  // sqld: the markers after it get no entry
        int code;
    };
    const Run runs[] = {
        {"text and a date record",
         [](Descriptor& in) {
             SetId(in, 1);
             in.SetText(1, "first");
             BindRecord(in, 2, 2024, 2, 29);
         },
         3, 0},
        {"text filling its buffer without an end",
         [](Descriptor& in) {
             SetId(in, 2);
             // No zero byte ends the text within its length of 4, so the length has to stop the
             // read: row 2 expects "abcd" without X and Y.
             in.Bind(1, asa::DT_STRING, 4);
             std::memcpy(in[1].sqldata, "abcdXY", 6);
             in.SetText(2, "2001-02-03");
         },
         3, 0},
        {"text in the client's code page",
         [](Descriptor& in) {
             SetId(in, 3);
             // FC and DF are single-byte characters; row 3 expects them converted to UTF-8 as C3
             // BC and C3 9F.
             in.SetText(1, "Gr\xfc\xdf");
             // A null data pointer is stored as NULL, even with no indicator set.
             in[2].sqldata = nullptr;
         },
         3, 0},
        {"null indicators",
         [](Descriptor& in) {
             SetId(in, 4);
             in.SetText(1, "hidden");
             *in[1].sqlind = -1;
             BindRecord(in, 2, 2024, 2, 29);
             *in[2].sqlind = -1;
         },
         3, 0},
        {"entries missing", [](Descriptor& in) { SetId(in, 5); }, 1, 0},
        {"an impossible record",
         [](Descriptor& in) {
             // 2023 is no leap year, so February 29 fails to convert and no row 6 is stored.
             SetId(in, 6);
             in.SetText(1, "refused");
             BindRecord(in, 2, 2023, 2, 29);
         },
         3, asa::SQLE_CONVERSION_ERROR},
        {"an integer entry too short",
         [](Descriptor& in) {
             // An integer entry needs 4 bytes; with length 2 the run is refused before a row is
             // stored.
             in.Bind(0, asa::DT_INT, 2);
             in.SetText(1, "refused");
         },
         2, asa::SQLE_INVALID_HOST_VAR},
        {"the first form again",
         [](Descriptor& in) {
             // Follows two refused runs, so it also shows that the statement still works after an
             // error.
             SetId(in, 8);
             in.SetText(1, "last");
             BindRecord(in, 2, 1850, 7, 14);
         },
         3, 0},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        Descriptor in(*lib, 3);
        r.fill(in);
        // With sqld 1 just the id has an entry, and row 5 expects NULL for s and d.
        in.da->sqld = int16_t(r.entries);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        EXPECT_EQ(conn->Code(), r.code) << conn->Message();
        // The caller's buffers change or go once the call is back.
        for (auto& b : in.buffers)
            std::fill(b.begin(), b.end(), 'Z');
    }
    EXPECT_EQ(Stored("select id, s, d from t order by id"),
              (Rows{{"1", "first", "2024-02-29"},
                    {"2", "abcd", "2001-02-03"},
                    {"3", "Gr\xc3\xbc\xc3\x9f", "NULL"},
                    {"4", "NULL", "NULL"},
                    {"5", "NULL", "NULL"},
                    {"8", "last", "1850-07-14"}}));
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
}

TEST_F(ClientLibStatementBindTest, ManyDateTimeRecordsInOneStatement) {
    // More records than the room kept for them in place.
    const int count = 40;
    std::string create = "create table many(", insert = "insert into many values (";
    for (int i = 0; i < count; ++i) {
        create += (i ? ", d" : "d") + std::to_string(i) + " date";
        insert += i ? ", ?" : "?";
    }
    ASSERT_EQ(conn->Exec(create + ")"), 0) << conn->Message();
    int16_t n = conn->Prepare(insert + ")");
    ASSERT_NE(n, 0) << conn->Message();
    for (int run = 0; run < 2; ++run) {
        Descriptor in(*lib, count);
        for (int i = 0; i < count; ++i)
            BindRecord(in, i, 2000 + run, 1 + i % 12, 1 + i % 28);
        lib->dbpp_execute_into(&conn->ca, nullptr, "SLX", &n, in.da, nullptr);
        ASSERT_EQ(conn->Code(), 0) << conn->Message();
    }
    const Rows rows = Stored("select * from many");
    ASSERT_EQ(rows.size(), 2u);
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < count; ++i) {
            char want[32];
            std::snprintf(want, sizeof want, "%04d-%02d-%02d", 2000 + run, 1 + i % 12, 1 + i % 28);
            EXPECT_EQ(rows[size_t(run)][size_t(i)], want) << run << " " << i;
        }
    lib->dbpp_dropstmt(&conn->ca, nullptr, "SLX", &n);
}

}  // namespace
