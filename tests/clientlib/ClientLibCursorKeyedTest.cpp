// Rows reached from the end: where a key orders the result the cursor reads
// them through the reversed query, elsewhere it steps; either way every
// fetch gives what a forward walk of the same result gives.
#include <cstring>
#include <memory>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

struct Query {
    const char* name;
    const char* sql;
};

const Query kQueries[] = {
    {"ById", "select id, k from t order by id"},
    {"ByIdDesc", "select id, k from t order by id desc"},
    {"ByRowid", "select id, k from t order by rowid"},
    {"ByRepeatedKey", "select id, k from t order by k"},
    {"ByRepeatedKeyDesc", "select id, k from t order by k desc"},
    {"ByTextWithNulls", "select id, k from t order by s"},
    {"ByKeyWhere", "select id, k from t where k > 3 order by k asc"},
    {"ByKeyWhereAlias", "select x.id, x.k from t x where x.id % 3 <> 0 order by x.k desc"},
    {"TwoTermsSorted", "select id, k from t order by k desc, id"},
    {"NoOrder", "select id, k from t"},
    {"BySortedExpression", "select id, k from t order by k + 0, id"},
    {"Empty", "select id, k from t where k = -99 order by k"},
    {"OneRow", "select id, k from t where id = 5 order by id"},
};

struct Mode {
    const char* name;
    unsigned options;
};

const Mode kModes[] = {
    {"ReadOnly", asa::CUR_READONLY},
    {"Sensitive", asa::CUR_UPDATE},
    {"Insensitive", asa::CUR_UPDATE | asa::CUR_INSENSITIVE},
};

// A row as delivered: id, and k with -1000 for null.
using Got = std::pair<int, int>;

class ClientLibCursorKeyedTest : public ConnectedTest,
                                 public ::testing::WithParamInterface<std::tuple<Query, Mode>> {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, k integer, s varchar(10))"),
                  0);
        ASSERT_EQ(conn->Exec("create index t_k on t(k)"), 0);
        ASSERT_EQ(conn->Exec("create index t_s on t(s)"), 0);
        // Keys repeat (seven values), every ninth is null; ids are not in key
        // order and start at a gap.
        ASSERT_EQ(conn->Exec("insert into t with recursive n(x) as (select 1 union all select x "
                             "+ 1 from n where x < 700) select (x * 37) % 701 + 3, case when x "
                             "% 9 = 0 then null else x % 7 end, case when x % 5 = 0 then null "
                             "else char(65 + x % 4) end from n"),
                  0)
            << conn->Message();
        ASSERT_EQ(conn->Exec("commit"), 0);
    }

    void Open() {
        const auto& [q, m] = GetParam();
        ASSERT_NE(conn->OpenCursor("cur", q.sql, m.options), 0) << conn->Message();
    }
    // Delivered rows of the last array fetch.
    std::vector<Got> Delivered(Descriptor& d) {
        std::vector<Got> v;
        for (int i = 0; i < conn->ca.sqlerrd[2]; ++i) {
            int32_t id, k;
            std::memcpy(&id, d[2 * i].sqldata, 4);
            std::memcpy(&k, d[2 * i + 1].sqldata, 4);
            v.emplace_back(id, d.Ind(2 * i + 1) < 0 ? -1000 : k);
        }
        return v;
    }
    // Every row, read forward one at a time: the stepping path.
    std::vector<Got> Forward(Descriptor& d) {
        std::vector<Got> all;
        Open();
        while (true) {
            lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_RELATIVE, 1, d.da, 0, 0, 1);
            if (conn->Code() != 0)
                break;
            all.push_back(Delivered(d)[0]);
        }
        EXPECT_EQ(conn->Code(), 100) << conn->Message();
        lib->dbpp_close(&conn->ca, "cur");
        return all;
    }
    // Runs a walk that starts at the end against a model of the positions
    // over the forward rows.
    void Walk(const std::vector<Got>& rows, Descriptor& d) {
        const int64_t n = int64_t(rows.size());
        Open();
        int64_t pos = -1;  // the model: -1 before the first row, n after the last
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t m) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % m;
        };
        struct Step {
            unsigned kind;
            int offset;
            int count;  // 0 positions only
        };
        std::vector<Step> steps = {
            {asa::CUR_ABSOLUTE, -1, 1},   {asa::CUR_RELATIVE, -1, 1},
            {asa::CUR_RELATIVE, 1, 3},    {asa::CUR_RELATIVE, -1, 0},
            {asa::CUR_ABSOLUTE, -10, 10}, {asa::CUR_RELATIVE, -10, 10},
            {asa::CUR_ABSOLUTE, -300, 1}, {asa::CUR_RELATIVE, 1, 10},
            {asa::CUR_RELATIVE, 250, 1},  {asa::CUR_RELATIVE, -2, 2},
            {asa::CUR_ABSOLUTE, -1, 0},   {asa::CUR_RELATIVE, 1, 0},
            {asa::CUR_RELATIVE, -5, 5},   {asa::CUR_ABSOLUTE, 3, 2},
            {asa::CUR_ABSOLUTE, -2, 5},   {asa::CUR_RELATIVE, 0, 1},
            {asa::CUR_ABSOLUTE, -800, 1}, {asa::CUR_RELATIVE, 1, 1},
            {asa::CUR_ABSOLUTE, -650, 1}, {asa::CUR_RELATIVE, 600, 1},
        };
        for (int i = 0; i < 300; ++i) {
            const int span = int(next(4));
            const int reach = span == 0 ? 3 : span == 1 ? 20 : span == 2 ? 300 : 900;
            int offset = int(next(uint32_t(2 * reach + 1))) - reach;
            const unsigned kind = next(3) == 0 ? asa::CUR_ABSOLUTE : asa::CUR_RELATIVE;
            steps.push_back({kind, offset, int(next(4)) * 3});
        }
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " kind " + std::to_string(s.kind) +
                         " offset " + std::to_string(s.offset) + " count " +
                         std::to_string(s.count));
            if (s.count)
                lib->dbpp_fetch_array(&conn->ca, "cur", s.kind, s.offset, d.da, 0, 0,
                                      uint16_t(s.count));
            else
                lib->dbpp_fetch(&conn->ca, "cur", s.kind, s.offset, nullptr, 0, 0);
            int64_t target = s.kind == asa::CUR_RELATIVE ? pos + s.offset
                             : s.offset > 0              ? s.offset - 1
                             : s.offset < 0              ? n + s.offset
                                                         : -1;
            if (target < 0 || target >= n) {
                const bool before = target < 0;
                pos = before ? -1 : n;
                ASSERT_EQ(conn->Code(), 100) << conn->Message();
                ASSERT_EQ(conn->ca.sqlerrd[2], s.count ? 0 : before ? -1 : 1);
                continue;
            }
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            if (!s.count) {
                ASSERT_EQ(conn->ca.sqlerrd[2], 1);
                pos = target;
                continue;
            }
            const int64_t end = std::min<int64_t>(n, target + s.count);
            ASSERT_EQ(Delivered(d), std::vector<Got>(rows.begin() + target, rows.begin() + end));
            pos = end - 1;
            // The cursor's current row is the last one delivered.
            Descriptor one(*lib, 1);
            one.Bind(0, asa::DT_STRING, 20);
            lib->dbpp_get_data(&conn->ca, "cur", 1, 0, one.da, 0);
            ASSERT_EQ(conn->Code(), 0) << conn->Message();
            ASSERT_EQ(one.Text(0), std::to_string(rows[size_t(pos)].first));
        }
        lib->dbpp_close(&conn->ca, "cur");
    }
};

TEST_P(ClientLibCursorKeyedTest, EveryFetchGivesTheRowsOfTheForwardWalk) {
    Descriptor d(*lib, 24);
    for (int i = 0; i < 24; ++i)
        d.Bind(i, asa::DT_INT, 4);
    const std::vector<Got> rows = Forward(d);
    ASSERT_FALSE(HasFailure());
    Walk(rows, d);
    ASSERT_FALSE(HasFailure());
    // Another connection adds rows with the same keys and takes some away
    // between two opens.
    Conn* other = Connect(db);
    ASSERT_EQ(other->Exec("insert into t select id + 1000, k, s from t where id % 4 = 1"), 0)
        << other->Message();
    ASSERT_EQ(other->Exec("delete from t where id % 11 = 2"), 0);
    ASSERT_EQ(other->Exec("commit"), 0);
    const std::vector<Got> changed = Forward(d);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(rows.size() < 2 || changed != rows);
    Walk(changed, d);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Query, Mode>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Queries, ClientLibCursorKeyedTest,
                         ::testing::Combine(::testing::ValuesIn(kQueries),
                                            ::testing::ValuesIn(kModes)),
                         CaseName);

// An updatable cursor shows what is stored now in the rows it serves again
// and in the rows it reads by key, whichever way it reached them.
class ClientLibCursorKeyedChangesTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        ASSERT_EQ(conn->Exec("create table t(id integer primary key, v integer)"), 0);
        ASSERT_EQ(conn->Exec("insert into t with recursive n(x) as (select 1 union all select x "
                             "+ 1 from n where x < 1000) select x, x from n"),
                  0);
        ASSERT_EQ(conn->Exec("commit"), 0);
        other = Connect(db);
        out = std::make_unique<Descriptor>(*lib, 2);
        for (int i = 0; i < 2; ++i)
            out->Bind(i, asa::DT_INT, 4);
    }
    void TearDown() override {
        out.reset();  // before the library goes
        ConnectedTest::TearDown();
    }
    // Fetches one row and gives its two values.
    std::pair<int, int> Fetch(unsigned kind, int offset) {
        lib->dbpp_fetch_array(&conn->ca, "cur", kind, offset, out->da, 0, 0, 1);
        EXPECT_EQ(conn->Code(), 0) << conn->Message();
        int32_t id = 0, v = 0;
        std::memcpy(&id, (*out)[0].sqldata, 4);
        std::memcpy(&v, (*out)[1].sqldata, 4);
        return {id, v};
    }
    void Change(int id) {
        ASSERT_EQ(other->Exec("update t set v = -v where id = " + std::to_string(id)), 0)
            << other->Message();
        ASSERT_EQ(other->Exec("commit"), 0);
    }
    Conn* other = nullptr;
    std::unique_ptr<Descriptor> out;
};

TEST_F(ClientLibCursorKeyedChangesTest, RowsFromTheEndAreReadAgainAsStoredNow) {
    ASSERT_NE(conn->OpenCursor("cur", "select id, v from t order by id", asa::CUR_UPDATE), 0)
        << conn->Message();
    EXPECT_EQ(Fetch(asa::CUR_ABSOLUTE, -2), std::make_pair(999, 999));
    Change(999);
    Change(1000);
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, 0), std::make_pair(999, -999));
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, 1), std::make_pair(1000, -1000));
    // And a positioned change on a row reached from the end.
    EXPECT_EQ(Fetch(asa::CUR_ABSOLUTE, -3), std::make_pair(998, 998));
    lib->dbpp_delete(&conn->ca, "cur", 0, 0);
    ASSERT_EQ(conn->Code(), 0) << conn->Message();
    ASSERT_EQ(conn->Exec("commit"), 0);
    EXPECT_EQ(DirectDb(db).Rows("select count(*) from t where id = 998")[0][0], "0");
}

// Where a key orders the result the last rows are read without stepping
// over the ones before: a row that fails to compute near the start is not
// reached (a walk from the start reports it).
TEST_F(ClientLibCursorKeyedChangesTest, TheEndIsReachedWithoutSteppingTheRowsBefore) {
    const std::string sql =
        "select id, abs(case when id = 3 then -9223372036854775807 - 1 else v end) from t";
    ASSERT_NE(conn->OpenCursor("cur", sql + " order by id", asa::CUR_UPDATE), 0) << conn->Message();
    EXPECT_EQ(Fetch(asa::CUR_ABSOLUTE, -1), std::make_pair(1000, 1000));
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, -2), std::make_pair(998, 998));
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_ABSOLUTE, 3, out->da, 0, 0, 1);
    EXPECT_LT(conn->Code(), 0);
    lib->dbpp_close(&conn->ca, "cur");
    ASSERT_NE(conn->OpenCursor("cur", sql, asa::CUR_UPDATE), 0) << conn->Message();
    lib->dbpp_fetch_array(&conn->ca, "cur", asa::CUR_ABSOLUTE, -1, out->da, 0, 0, 1);
    EXPECT_LT(conn->Code(), 0) << "no order: the rows are stepped to the end";
}

TEST_F(ClientLibCursorKeyedChangesTest, RowsReadByKeyGoingForwardAreReadWhenFetched) {
    // No key orders this result: the end is reached by stepping, and rows
    // behind it are read by key.
    ASSERT_NE(conn->OpenCursor("cur", "select id, v from t order by v + 0", asa::CUR_UPDATE), 0)
        << conn->Message();
    EXPECT_EQ(Fetch(asa::CUR_ABSOLUTE, -1), std::make_pair(1000, 1000));
    EXPECT_EQ(Fetch(asa::CUR_ABSOLUTE, 600), std::make_pair(600, 600));
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, 1), std::make_pair(601, 601));
    Change(602);
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, 1), std::make_pair(602, -602));
    EXPECT_EQ(Fetch(asa::CUR_RELATIVE, -1), std::make_pair(601, 601));
}

}  // namespace
