// Two connections on one database, cursors open on both, writing in turn:
// open cursors never keep their own connection from writing and keep their
// place; two writers wait for each other a bounded time before -210.
#include <chrono>
#include <cstring>
#include <thread>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Clock = std::chrono::steady_clock;

// Runs two client connections, a and b, against one database and lets them write while both hold
// cursors open. SetUp creates fifty rows whose v equals id and commits, so that both start from
// the same data with no transaction pending. OpenAndRead places a cursor at a known row, and Next
// then shows whether it kept that place after writes and commits. Stored reads through a third,
// direct connection and does not commit, so the tests call Commit first.
class ClientLibConcurrentWritersTest : public ClientLibTest {
protected:
    void SetUp() override {
        ClientLibTest::SetUp();
        db = NewDatabase();
        a = Connect(db);
        b = Connect(db);
        // The pointers are used right below, so a failed connect has to end the setup here.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(a->Exec("create table t(id integer primary key, v integer)"), 0) << a->Message();
        // The recursive select counts from 1 to 50 and fills both columns with the number. The
        // expected values in the tests are derived from this start.
        ASSERT_EQ(a->Exec("insert into t with recursive k(x) as (select 1 union all select x + 1 "
                          "from k where x < 50)"
                          " select x, x from k"),
                  0)
            << a->Message();
        Commit(*a);
    }
    void Commit(Conn& c) {
        lib->dbpp_commit(&c.ca, 0);
        EXPECT_EQ(c.Code(), 0) << c.Message();
    }
    // Opens cursor name on c and reads `rows` rows, one per fetch.
    void OpenAndRead(Conn& c, const char* name, int rows, unsigned options = asa::CUR_READONLY) {
        // Sorting by id makes the nth fetch return id n, which is how the cursor's place is
        // checked. A positioned update needs CUR_UPDATE in place of the default.
        ASSERT_NE(c.OpenCursor(name, "select id, v from t order by id", options), 0) << c.Message();
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(Next(c, name), i + 1);
    }
    // The id of the next row of the cursor; 0 at the end.
    int Next(Conn& c, const char* name) {
        Descriptor row(*lib, 2);
        row.Bind(0, asa::DT_INT | 1, 4);
        row.Bind(1, asa::DT_INT | 1, 4);
        lib->dbpp_fetch_array(&c.ca, name, asa::CUR_RELATIVE, 1, row.da, 0, 0, 1);
        // Code 100 is the normal end of the rows. Other codes are reported as failures but also
        // return 0, so loops over Next still end. Real ids start at 1 and cannot be mistaken for
        // it.
        if (c.Code() != 0) {
            EXPECT_EQ(c.Code(), 100) << c.Message();
            return 0;
        }
        int32_t id;
        std::memcpy(&id, row[0].sqldata, 4);
        return id;
    }
    Rows Stored(const std::string& sql) {
        DirectDb direct(db);
        return direct.Rows(sql);
    }
    std::string db;
    Conn* a = nullptr;
    Conn* b = nullptr;
};

TEST_F(ClientLibConcurrentWritersTest, OpenCursorsDoNotBlockTheirConnectionAfterAnotherCommits) {
    OpenAndRead(*a, "ca", 3);
    // The cursor now stands on id 3, the row that the positioned change below will hit.
    OpenAndRead(*b, "cb", 3, asa::CUR_UPDATE);
    ASSERT_EQ(b->Exec("update t set v = v + 100 where id = 10"), 0) << b->Message();
    Commit(*b);
    // a's cursor read before b's commit; a writes all the same.
    ASSERT_EQ(a->Exec("update t set v = v + 1000 where id = 20"), 0) << a->Message();
    Commit(*a);
    EXPECT_EQ(Next(*a, "ca"), 4) << "the cursor keeps its place";
    // A positioned change through b's cursor, after a's commit.
    Descriptor change(*lib, 2);
    change.Bind(1, asa::DT_INT, 4);
    int32_t minus = -3;
    std::memcpy(change[1].sqldata, &minus, 4);
    // The column to change is given by name in the descriptor entry, with an explicit length. Only
    // v changes: row 3 keeps its id and gets -3.
    change[1].sqlname.length = 1;
    change[1].sqlname.data[0] = 'v';
    lib->dbpp_update(&b->ca, "cb", change.da);
    ASSERT_EQ(b->Code(), 0) << b->Message();
    Commit(*b);
    // ca has read four rows and cb three, so the rounds return 5 to 9 on a and 4 to 8 on b,
    // although both connections commit in between.
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(a->Exec("update t set v = v + 1 where id = 30"), 0) << a->Message();
        Commit(*a);
        ASSERT_EQ(b->Exec("update t set v = v + 1 where id = 31"), 0) << b->Message();
        Commit(*b);
        EXPECT_EQ(Next(*a, "ca"), 5 + round);
        EXPECT_EQ(Next(*b, "cb"), 4 + round);
    }
    int lastA = 0, lastB = 0, id;
    // Reading to the end shows that no rows were lost: the last id before the 0 must be 50 on both
    // cursors.
    while ((id = Next(*a, "ca")) != 0)
        lastA = id;
    while ((id = Next(*b, "cb")) != 0)
        lastB = id;
    EXPECT_EQ(lastA, 50);
    EXPECT_EQ(lastB, 50);
    // From v equal to id: 10 + 100 is 110, 20 + 1000 is 1020, and five rounds of adding 1 turn 30
    // into 35 and 31 into 36.
    EXPECT_EQ(Stored("select id, v from t where id in (3, 10, 20, 30, 31) order by id"),
              (Rows{{"3", "-3"}, {"10", "110"}, {"20", "1020"}, {"30", "35"}, {"31", "36"}}));
}

TEST_F(ClientLibConcurrentWritersTest, SecondWriterWaitsUntilTheFirstCommits) {
    OpenAndRead(*a, "ca", 2);
    OpenAndRead(*b, "cb", 2);
    // Left uncommitted on purpose, so a holds the write lock while b tries.
    ASSERT_EQ(a->Exec("update t set v = -1 where id = 1"), 0) << a->Message();
    const auto start = Clock::now();
    int status = 1;
    // The update blocks, so it needs its own thread; this one must stay free to make the commit
    // that releases it.
    std::thread writer([&] { status = b->Exec("update t set v = -2 where id = 2"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Commit(*a);
    // Both status and b are used by the thread, so they may be read only after the join.
    writer.join();
    EXPECT_EQ(status, 0) << b->Message();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250)) << "the second writer waited";
    Commit(*b);
    EXPECT_EQ(Stored("select v from t where id <= 2 order by id"), (Rows{{"-1"}, {"-2"}}));
    EXPECT_EQ(Next(*a, "ca"), 3);
    EXPECT_EQ(Next(*b, "cb"), 3);
}

TEST_F(ClientLibConcurrentWritersTest, WriterThatWaitsTooLongGetsLocked) {
    OpenAndRead(*b, "cb", 2);
    ASSERT_EQ(a->Exec("update t set v = -1 where id = 1"), 0) << a->Message();
    const auto start = Clock::now();
    // Nobody can commit for a while this call waits on the same thread, so the wait can end only
    // by running out.
    EXPECT_EQ(b->Exec("update t set v = -2 where id = 2"), -210);
    const auto waited = Clock::now() - start;
    EXPECT_NE(b->Message().find("locked"), std::string::npos) << b->Message();
    EXPECT_GE(waited, std::chrono::milliseconds(1000)) << "it waited for the lock";
    EXPECT_LT(waited, std::chrono::seconds(10)) << "but not for good";
    // Without blocking the refusal comes at once.
    ASSERT_EQ(b->Exec("set temporary option blocking = 'OFF'"), 0) << b->Message();
    const auto again = Clock::now();
    EXPECT_EQ(b->Exec("update t set v = -2 where id = 2"), -210);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(500));
    ASSERT_EQ(b->Exec("set temporary option blocking = 'ON'"), 0) << b->Message();
    Commit(*a);
    // Once the lock is gone the same write goes through.
    ASSERT_EQ(b->Exec("update t set v = -2 where id = 2"), 0) << b->Message();
    Commit(*b);
    EXPECT_EQ(Stored("select v from t where id <= 2 order by id"), (Rows{{"-1"}, {"-2"}}));
    // Two refusals and a commit later, the cursor still continues after the two rows it had read.
    EXPECT_EQ(Next(*b, "cb"), 3);
}

}  // namespace
