// Without row counts the statement numbers rows reached from the end from
// there (-2 the last row) and moves between both numberings by absolute
// positions; with row counts every row is numbered from the start.
#include <gtest/gtest.h>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

class AsaSQLFromEndTest : public AsaSqlFixture {};

TEST_F(AsaSQLFromEndTest, MovesByEitherNumberingLandOnTheirRows) {
    MakeRows(100);
    Session().SetWantRowCounts(false);
    for (int Fetch : {1, 25}) {
        SCOPED_TRACE(Fetch);
        auto S = NewSQL(true);
        S->SetMaxFetchCount(Fetch);
        ASSERT_TRUE(S->Open("select id, v from t order by id", {}, true));
        EXPECT_FALSE(S->RowCountKnown());
        ASSERT_TRUE(S->Last());
        EXPECT_EQ(S->RowNo(), -2);
        EXPECT_TRUE(S->RowFromEnd());
        const struct {
            int32_t Row;
            int Id;
            bool FromEnd;
        } Moves[] = {{-11, 91, true}, {4, 5, false},    {-2, 100, true},
                     {-101, 1, true}, {99, 100, false}, {-3, 99, true}};
        for (const auto& M : Moves) {
            SCOPED_TRACE(M.Row);
            ASSERT_TRUE(S->MoveTo(M.Row));
            ASSERT_TRUE(S->Curr());
            EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), M.Id);
            EXPECT_EQ(S->RowNo(), M.Row);
            EXPECT_EQ(S->RowFromEnd(), M.FromEnd);
        }
        // Past the last row counted from the end is -1; Prev comes back.
        ASSERT_TRUE(S->MoveTo(-2));
        ASSERT_TRUE(S->Curr());
        EXPECT_FALSE(S->Next());
        EXPECT_TRUE(S->Eof());
        EXPECT_EQ(S->RowNo(), -1);
        ASSERT_TRUE(S->Prev());
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 100);
        EXPECT_EQ(S->RowNo(), -2);
        // Before the first row: the cursor stands before it, numbered from the start.
        ASSERT_TRUE(S->MoveTo(-500));
        EXPECT_FALSE(S->RowFromEnd());
        EXPECT_EQ(S->RowNo(), -1);
        ASSERT_TRUE(S->Next());
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 1);
        ASSERT_TRUE(S->MoveToLast());
        EXPECT_TRUE(S->RowFromEnd());
        EXPECT_EQ(S->RowNo(), -1);
        ASSERT_TRUE(S->Prev());
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 100);
    }
}

TEST_F(AsaSQLFromEndTest, WithRowCountsRowsAreNumberedFromTheStart) {
    MakeRows(30);
    Session().SetWantRowCounts(true);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->Open("select id, v from t order by id", {}, true));
    EXPECT_TRUE(S->RowCountKnown());
    ASSERT_TRUE(S->Last());
    EXPECT_EQ(S->RowNo(), 29);
    EXPECT_FALSE(S->RowFromEnd());
    // A negative row is before the first, as always.
    ASSERT_TRUE(S->MoveTo(-2));
    EXPECT_EQ(S->RowNo(), -1);
    EXPECT_FALSE(S->RowFromEnd());
    ASSERT_TRUE(S->Next());
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 1);
}

}  // namespace
