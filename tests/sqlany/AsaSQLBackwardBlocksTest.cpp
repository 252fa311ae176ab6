// Walking a scroll cursor backward across fetch blocks: every row, row number
// and end flag as a walk by row position gives them.
#include <gtest/gtest.h>
#include <string>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

class AsaSQLBackwardBlocksTest : public AsaSqlFixture {};

enum TStart { stLast, stAfterEnd, stForward, stMoved };

const char* StartName(TStart Start) {
    switch (Start) {
        case stLast:
            return "last";
        case stAfterEnd:
            return "after end";
        case stForward:
            return "forward";
        default:
            return "moved";
    }
}

// Puts the cursor on its starting row; the row number that is current then,
// or -1 / Rows before / after the rows.
int Place(TAsaSQL& S, TStart Start, int Rows) {
    const int Middle = Rows / 2 + 3;
    switch (Start) {
        case stLast:
            S.Last();
            return Rows > 0 ? Rows - 1 : Rows;
        case stAfterEnd:
            for (bool Row = S.First(); Row; Row = S.Next()) {
            }
            return Rows;
        case stForward: {
            int P = S.First() ? 0 : -1;
            while (P >= 0 && P < std::min(Middle, Rows - 1) && S.Next())
                ++P;
            return P;
        }
        default:
            S.MoveTo(Middle);
            S.Curr();
            return std::min(Middle, Rows);
    }
}

TEST_F(AsaSQLBackwardBlocksTest, EveryRowBackToTheStart) {
    const char* Queries[] = {"select id, v from t order by id",
                             "select id, v from (select id, v from t) q order by id"};
    for (int Rows : {0, 1, 24, 25, 26, 100}) {
        Exec("drop table if exists t");
        MakeRows(Rows);
        for (bool RowCounts : {true, false}) {
            Session().SetWantRowCounts(RowCounts);
            for (const char* Query : Queries)
                for (int Fetch : {1, 2, 25})
                    for (TStart Start : {stLast, stAfterEnd, stForward, stMoved}) {
                        SCOPED_TRACE(testing::Message()
                                     << Rows << " rows, row counts " << RowCounts << ", fetch "
                                     << Fetch << ", from " << StartName(Start) << ", " << Query);
                        auto S = NewSQL(true);
                        S->SetMaxFetchCount(Fetch);
                        ASSERT_TRUE(S->Open(Query, {}, true)) << S->GetLastError();
                        int P = Place(*S, Start, Rows);
                        // Last and a move past the end number the rows from
                        // the row count, or without it from the end (-2 the
                        // last row) unless one block holds them all.
                        const bool Numbered = RowCounts || Start == stForward ||
                                              Start == stAfterEnd || (Start == stMoved && P < Rows);
                        int Steps = 0;
                        const auto Calls = Recorded("dbpp_fetch_array", [&] {
                            for (;;) {
                                const bool Got = S->Prev();
                                P = std::max(P - 1, -1);
                                ASSERT_EQ(Got, P >= 0) << "row " << P;
                                if (!Got)
                                    break;
                                ++Steps;
                                ASSERT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), P + 1);
                                ASSERT_EQ(S->GetFieldValue(vcl::Variant(1)).AsString(),
                                          "row" + std::to_string(P + 1));
                                EXPECT_EQ(S->RowNo(), S->RowFromEnd() ? P - Rows - 1 : P);
                                EXPECT_FALSE(Numbered && S->RowFromEnd());
                            }
                        });
                        EXPECT_TRUE(S->Bof());
                        EXPECT_TRUE(S->IsFieldNull(vcl::Variant(0)));
                        EXPECT_TRUE(
                            Recorded("dbpp_fetch_array", [&] { EXPECT_FALSE(S->Prev()); }).empty());
                        // One backward fetch per row at most past the buffer,
                        // plus the fall-back read from the first row and the
                        // fetch that finds nothing before it.
                        EXPECT_LE(int(Calls.size()), Steps + 2);
                    }
        }
    }
}

TEST_F(AsaSQLBackwardBlocksTest, BlocksFetchedBackwardAreTrimmed) {
    MakeRows(30);
    Exec("update t set v = v || '   '");
    Session().SetTrimBlanks(true);
    auto S = NewSQL(true);
    S->SetMaxFetchCount(4);
    ASSERT_TRUE(S->Open("select id, v from t order by id", {}, true));
    int Id = 30;
    for (bool Row = S->Last(); Row; Row = S->Prev(), --Id)
        ASSERT_EQ(S->GetFieldValue(vcl::Variant(1)).AsString(), "row" + std::to_string(Id));
    EXPECT_EQ(Id, 0);
}

}  // namespace
