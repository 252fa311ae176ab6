// Refetching rows of an updatable cursor: a row served again (relative 0,
// after a positioning, a step back) shows the row as the database now holds
// it; an insensitive cursor keeps what it read; a forward scan runs no
// query besides the cursor's own.
#include <atomic>
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Statements started on every SQLite connection of the process; the stand-in
// links the same SQLite, so its connections are counted too.
std::atomic<int> gStatements{0};

int CountStatement(unsigned, void*, void*, void*) {
    ++gStatements;
    return 0;
}

int InstallCounter(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, CountStatement, nullptr);
    return SQLITE_OK;
}

using Extension = void (*)();

class ClientLibRefetchTest : public ClientLibTest {
protected:
    void SetUp() override {
        ClientLibTest::SetUp();
        sqlite3_auto_extension(reinterpret_cast<Extension>(InstallCounter));
        db = NewDatabase();
        conn = Connect(db);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, v varchar(20))"), 0)
            << conn->Message();
        ASSERT_EQ(
            conn->Exec(
                "insert into t with recursive k(x) as (select 1 union all select x + 1 from k "
                "where x < 50) select x, 'row' || x from k"),
            0)
            << conn->Message();
        d = std::make_unique<Descriptor>(*lib, 10);
        for (int i = 0; i < 10; ++i)
            d->Bind(i, i % 2 ? asa::DT_STRING : asa::DT_INT, i % 2 ? 21 : 4);
    }
    void TearDown() override {
        d.reset();
        sqlite3_cancel_auto_extension(reinterpret_cast<Extension>(InstallCounter));
        ClientLibTest::TearDown();
    }
    void Open(unsigned options) {
        ASSERT_NE(conn->OpenCursor("cur", "select id, v from t order by id", options), 0)
            << conn->Message();
    }
    // Array fetch of `count` rows; the delivered rows as "id:v".
    std::vector<std::string> Fetch(unsigned kind, int offset, unsigned count = 1) {
        lib->dbpp_fetch_array(&conn->ca, "cur", kind, offset, d->da, 0, 0, uint16_t(count));
        std::vector<std::string> rows;
        if (conn->Code() < 0 || conn->Code() == 100)
            return rows;
        for (int k = 0; k < conn->ca.sqlerrd[2]; ++k) {
            int32_t id;
            std::memcpy(&id, (*d)[2 * k].sqldata, 4);
            rows.push_back(std::to_string(id) + ":" + d->Text(2 * k + 1));
        }
        return rows;
    }
    void ForwardTo(int id) {
        for (int i = 1; i <= id; ++i)
            ASSERT_EQ(Fetch(2, 1).size(), 1u) << conn->Message();
    }
    std::string db;
    Conn* conn = nullptr;
    std::unique_ptr<Descriptor> d;
};

constexpr unsigned kUpdatable = asa::CUR_UPDATE;
constexpr unsigned kInsensitive = asa::CUR_UPDATE | asa::CUR_INSENSITIVE;

class ClientLibRefetchRevisitTest : public ClientLibRefetchTest,
                                    public ::testing::WithParamInterface<unsigned> {};

TEST_P(ClientLibRefetchRevisitTest, ChangedRowIsSeenUnlessInsensitive) {
    const unsigned options = GetParam();
    const bool sensitive = !(options & asa::CUR_INSENSITIVE);
    struct Case {
        const char* what;
        int readTo;
        unsigned kind;
        int offset;
        bool positionFirst;  // dbpp_fetch onto row 3 before the array fetch
    };
    const Case cases[] = {
        {"relative 0 on the current row", 3, 2, 0, false},
        {"relative 0 after positioning back", 6, 2, 0, true},
        {"one row back", 4, 2, -1, false},
        {"absolute, inside the window", 8, 1, 3, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        ASSERT_EQ(conn->Exec("update t set v = 'row3' where id = 3"), 0);
        Open(options);
        ForwardTo(cs.readTo);
        ASSERT_EQ(conn->Exec("update t set v = 'changed' where id = 3"), 0) << conn->Message();
        if (cs.positionFirst) {
            lib->dbpp_fetch(&conn->ca, "cur", 1, 3, nullptr, 0, 0);
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
        }
        EXPECT_EQ(Fetch(cs.kind, cs.offset),
                  (std::vector<std::string>{sensitive ? "3:changed" : "3:row3"}))
            << conn->Message();
        EXPECT_EQ(conn->Code(), 0);
        // The cursor goes on from the refetched row.
        EXPECT_EQ(Fetch(2, 1), (std::vector<std::string>{"4:row4"}));
        lib->dbpp_close(&conn->ca, "cur");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientLibRefetchRevisitTest,
                         ::testing::Values(kUpdatable, kInsensitive), [](const auto& info) {
                             return info.param == kUpdatable ? "Updatable" : "Insensitive";
                         });

TEST_F(ClientLibRefetchTest, BlockFromTheWindowIsReadAnew) {
    Open(kUpdatable);
    ForwardTo(6);
    ASSERT_EQ(conn->Exec("update t set v = 'two' where id = 2"), 0);
    ASSERT_EQ(conn->Exec("update t set v = 'four' where id = 4"), 0);
    // Rows 2..5 from the window, 6 and 7 beyond it, stepped now.
    EXPECT_EQ(Fetch(1, 2, 5),
              (std::vector<std::string>{"2:two", "3:row3", "4:four", "5:row5", "6:row6"}));
}

TEST_F(ClientLibRefetchTest, DeletedRowIsNoLongerFound) {
    Open(kUpdatable);
    ForwardTo(3);
    ASSERT_EQ(conn->Exec("delete from t where id = 3"), 0) << conn->Message();
    EXPECT_TRUE(Fetch(2, 0).empty());
    EXPECT_EQ(conn->Code(), 100);
    EXPECT_EQ(conn->ca.sqlerrd[2], 0);
    // The cursor stays where the row was.
    EXPECT_EQ(Fetch(2, 1), (std::vector<std::string>{"4:row4"}));
    // A block from the window ends before the deleted row.
    EXPECT_EQ(Fetch(1, 1, 4), (std::vector<std::string>{"1:row1", "2:row2"}));
    EXPECT_EQ(conn->Code(), 0);
}

TEST_F(ClientLibRefetchTest, InsensitiveCursorStillShowsADeletedRow) {
    Open(kInsensitive);
    ForwardTo(3);
    ASSERT_EQ(conn->Exec("delete from t where id = 3"), 0) << conn->Message();
    EXPECT_EQ(Fetch(2, 0), (std::vector<std::string>{"3:row3"}));
}

// The row re-read is what a positioned update then works on.
TEST_F(ClientLibRefetchTest, UpdateAfterRefetchKeepsTheOtherChange) {
    Open(kUpdatable);
    ForwardTo(3);
    ASSERT_EQ(conn->Exec("update t set v = 'changed' where id = 3"), 0);
    ASSERT_EQ(Fetch(2, 0), (std::vector<std::string>{"3:changed"}));
    Descriptor changes(*lib, 2);
    changes.Bind(0, asa::DT_INT, 4);
    changes.SetText(1, "again");
    changes[1].sqlname.length = 1;
    std::memcpy(changes[1].sqlname.data, "v", 1);
    lib->dbpp_update(&conn->ca, "cur", changes.da);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    EXPECT_EQ(Fetch(2, 0), (std::vector<std::string>{"3:again"}));
}

TEST_F(ClientLibRefetchTest, ForwardScanRunsOnlyTheCursorsQuery) {
    for (unsigned count : {1u, 5u}) {
        SCOPED_TRACE(count);
        Open(kUpdatable);
        const int before = gStatements;
        int rows = 0;
        while (true) {
            auto got = Fetch(2, 1, count);
            if (got.empty())
                break;
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            rows += int(got.size());
        }
        EXPECT_EQ(rows, 50);
        EXPECT_EQ(gStatements - before, 1);
        // A refetch does reach the database (the counter sees it).
        Fetch(1, 50);
        const int atEnd = gStatements;
        EXPECT_EQ(Fetch(2, 0), (std::vector<std::string>{"50:row50"}));
        EXPECT_GT(gStatements - atEnd, 0);
        lib->dbpp_close(&conn->ca, "cur");
    }
}

}  // namespace
