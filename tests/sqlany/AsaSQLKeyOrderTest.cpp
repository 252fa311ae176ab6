// Navigation over a result that a key orders (read from the end through the
// reversed query) gives the rows, row numbers and end flags of the same
// order written so that no key gives it (stepped from the start).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using slxtest::AsaSqlFixture;

struct TTwin {
    const char* Name;
    const char* Keyed;    // ordered by an index or the rowid, ties by rowid
    const char* Stepped;  // the same order through expressions: sorted
};

const TTwin kTwins[] = {
    {"RepeatedKey", "select id, k from t order by k", "select id, k from t order by k + 0, id"},
    {"RepeatedKeyDesc", "select id, k from t order by k desc",
     "select id, k from t order by k + 0 desc, id desc"},
    {"TextWithNulls", "select id, k from t where id > 3 order by s",
     "select id, k from t where id > 3 order by s || '', id"},
    {"IdDesc", "select id, k from t order by id desc", "select id, k from t order by id + 0 desc"},
};

class AsaSQLKeyOrderTest : public AsaSqlFixture,
                           public ::testing::WithParamInterface<std::tuple<TTwin, bool>> {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        Exec("create table t(id integer primary key, k integer, s varchar(10))");
        Exec("create index t_k on t(k)");
        Exec("create index t_s on t(s)");
        Exec(
            "insert into t with recursive n(x) as (select 1 union all select x + 1 from n "
            "where x < 40) select x, case when x % 6 = 0 then null else x % 3 end, case when "
            "x % 4 = 0 then null else char(65 + x % 5) end from n");
        Exec("commit");
    }
    // The rows seen along a fixed walk: id|k|row number, or "-" with the
    // end flags where there is no row.
    std::vector<std::string> Walk(const char* SQL) {
        auto S = NewSQL(true);
        S->SetMaxFetchCount(4);
        EXPECT_TRUE(S->Open(SQL, {}, true)) << S->GetLastError();
        std::vector<std::string> Seen;
        const bool Counts = std::get<1>(GetParam());
        auto Note = [&](bool Got) {
            if (!Got) {
                Seen.push_back(std::string("-") + (S->Bof() ? "B" : "") + (S->Eof() ? "E" : ""));
                return;
            }
            Seen.push_back(slxtest::FieldText(*S, 0) + "|" + slxtest::FieldText(*S, 1) +
                           (Counts ? "|" + std::to_string(S->RowNo()) : ""));
        };
        Note(S->Last());
        for (int i = 0; i < 6; ++i)
            Note(S->Prev());
        Note(S->Next());
        Note(S->Last());
        Note(S->Next());
        Note(S->Prev());
        for (int i = 0; i < 45 && S->Prev(); ++i)
            Note(true);
        Note(S->Prev());
        Note(S->First());
        for (int i = 0; i < 5; ++i)
            Note(S->Next());
        Note(S->Last());
        if (Counts) {
            S->MoveTo(30);
            Note(S->Curr());
            S->MoveTo(2);
            Note(S->Curr());
        }
        return Seen;
    }
};

TEST_P(AsaSQLKeyOrderTest, WalksFromTheEndMatchTheSteppedOrder) {
    Session().SetWantRowCounts(std::get<1>(GetParam()));
    const TTwin& Twin = std::get<0>(GetParam());
    const std::vector<std::string> Stepped = Walk(Twin.Stepped);
    ASSERT_GT(Stepped.size(), 40u);
    EXPECT_EQ(Walk(Twin.Keyed), Stepped);
}

std::string TwinName(const ::testing::TestParamInfo<std::tuple<TTwin, bool>>& Info) {
    return std::string(std::get<0>(Info.param).Name) +
           (std::get<1>(Info.param) ? "_RowCounts" : "_NoRowCounts");
}

INSTANTIATE_TEST_SUITE_P(Orders, AsaSQLKeyOrderTest,
                         ::testing::Combine(::testing::ValuesIn(kTwins), ::testing::Bool()),
                         TwinName);

}  // namespace
