// Bookmarks of a TAsaDataset taken from either end, with row counts on and
// off, through grids of 1, 3 and 10 rows: they order as their rows do (also
// a row counted from the start against one counted from the end, and the same
// row reached both ways), they stay valid exactly while their row is there,
// RecNo and RecordCount never name a wrong number, and GotoBookmark, Resync
// and the grid land on the bookmark's row after Last then First.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/DBGrids.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetGridFixture;

// The selected columns repeat from row to row: only the row number tells them apart.
constexpr const char* kSelect = "select id, name from eq order by id";

struct TMark {
    int Id;
    vcl::TBookmark Bookmark;
};

class SlxAsaDSBookmarkOrderTest : public AsaDatasetGridFixture {
protected:
    // Table eq of ids 1..Rows, every name 'a'.
    void MakeEq(int Rows) {
        std::string SQL =
            "drop table if exists eq; create table eq (id integer primary key, name varchar(10));"
            "begin;";
        for (int i = 1; i <= Rows; ++i)
            SQL += "insert into eq values (" + std::to_string(i) + ", 'a');";
        SqliteExec(SQL + "commit;");
    }
    void Open() { OpenWithGrid(kSelect, true, {"id"}); }
    TMark Mark() { return {Id(), D->GetBookmark()}; }
    // Up to Count records from the start (Next) or from the end (Prior).
    std::vector<TMark> Walk(bool FromEnd, int Count) {
        std::vector<TMark> Marks;
        if (FromEnd)
            D->Last();
        else
            D->First();
        while (int(Marks.size()) < Count && !(FromEnd ? D->Bof() : D->Eof())) {
            Marks.push_back(Mark());
            if (FromEnd)
                D->Prior();
            else
                D->Next();
        }
        return Marks;
    }
    ::testing::AssertionResult GridRight() {
        return ShowsConsecutive(Grid->Rows(), Grid->Row(),
                                SqliteRows("select id from eq order by id"),
                                D->FieldByName("id")->AsString());
    }
    // RecNo is the record's id (ids are 1..n in order), or -1 where it is not
    // known (counted from the end without row counts); never another number.
    ::testing::AssertionResult RecNoRight() {
        const int R = D->RecNo();
        if (R == Id() || (!Counts() && R == -1))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "RecNo " << R << " on id " << Id();
    }
};

int Sign(int V) {
    return V < 0 ? -1 : V > 0 ? 1 : 0;
}

TEST_P(SlxAsaDSBookmarkOrderTest, BookmarksFromBothEndsOrderAsTheirRows) {
    // Results shorter and longer than the walks, so that both walks meet,
    // overlap entirely, or leave rows between them.
    const struct {
        int Rows, Walked;
    } Cases[] = {{1, 1}, {2, 2}, {7, 7}, {7, 3}, {40, 40}, {100, 6}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Rows) + " rows, " + std::to_string(C.Walked) + " walked");
        MakeEq(C.Rows);
        Open();
        std::vector<TMark> Marks = Walk(false, C.Walked);
        for (TMark& M : Walk(true, C.Walked))
            Marks.push_back(std::move(M));
        const int Was = Id();
        for (const TMark& A : Marks) {
            for (const TMark& B : Marks) {
                ASSERT_EQ(D->CompareBookmarks(A.Bookmark.data(), B.Bookmark.data()),
                          Sign(A.Id - B.Id))
                    << "ids " << A.Id << " and " << B.Id;
            }
        }
        // The probes of the comparisons moved the cursor, not the dataset.
        EXPECT_TRUE(GridRight());
        D->Next();
        EXPECT_EQ(Id(), std::min(Was + 1, C.Rows));
        EXPECT_TRUE(GridRight());
        EXPECT_TRUE(RecNoRight());
        for (const TMark& M : Marks) {
            SCOPED_TRACE("bookmark of id " + std::to_string(M.Id));
            EXPECT_TRUE(D->BookmarkValid(M.Bookmark.data()));
            D->GotoBookmark(M.Bookmark);
            EXPECT_EQ(Id(), M.Id);
            EXPECT_TRUE(GridRight());
            EXPECT_TRUE(RecNoRight());
        }
        // Without row counts the record count stays unknown.
        EXPECT_EQ(D->RecordCount(), Counts() ? C.Rows : -1);
        EXPECT_EQ(DatasetRows(*D), SqliteRows(kSelect));
    }
}

TEST_P(SlxAsaDSBookmarkOrderTest, TheSameRowFromEitherEndComparesEqualAndNumbersAlike) {
    MakeEq(5);
    Open();
    // Row 4 from the start and the row before the last from the end.
    D->First();
    D->MoveBy(3);
    const TMark FromStart = Mark();
    D->Last();
    D->Prior();
    const TMark FromEnd = Mark();
    ASSERT_EQ(FromStart.Id, 4);
    ASSERT_EQ(FromEnd.Id, 4);
    EXPECT_EQ(D->CompareBookmarks(FromStart.Bookmark.data(), FromEnd.Bookmark.data()), 0);
    EXPECT_EQ(D->CompareBookmarks(FromEnd.Bookmark.data(), FromStart.Bookmark.data()), 0);
    // Equal rows told the size: every record now has its number.
    EXPECT_EQ(D->RecNo(), 4);
    EXPECT_EQ(D->RecordCount(), Counts() ? 5 : -1);
    D->Next();
    EXPECT_EQ(D->RecNo(), 5);
    EXPECT_TRUE(GridRight());
}

TEST_P(SlxAsaDSBookmarkOrderTest, ABookmarkIsValidWhileItsRowIsThere) {
    // Bookmarks at ids of 30 rows, taken from the start or the end; then the
    // last rows go (another connection) and the dataset is refreshed. A
    // bookmark names its place in its numbering: counted from the end
    // without row counts, from the start otherwise.
    const struct {
        bool FromEnd;
        int Id;
        int Left;  // rows left
    } Cases[] = {
        {false, 3, 30}, {true, 3, 30},  {false, 28, 30}, {true, 28, 30}, {false, 20, 10},
        {true, 20, 10}, {false, 5, 10}, {true, 25, 10},  {true, 5, 10},  {true, 21, 10},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.FromEnd ? "from the end" : "from the start") + " at " +
                     std::to_string(C.Id) + ", " + std::to_string(C.Left) + " left");
        MakeEq(30);
        Open();
        if (C.FromEnd) {
            D->Last();
            D->MoveBy(C.Id - 30);
        } else {
            D->First();
            D->MoveBy(C.Id - 1);
        }
        ASSERT_EQ(Id(), C.Id);
        const vcl::TBookmark B = D->GetBookmark();
        // The other end, so that the bookmark is not the record shown.
        if (C.FromEnd)
            D->First();
        else
            D->Last();
        if (C.Left < 30) {
            SqliteExec("delete from eq where id > " + std::to_string(C.Left));
            D->Refresh();
        }
        const int Place = C.FromEnd && !Counts() ? 31 - C.Id : C.Id;
        const bool Valid = Place <= C.Left;
        EXPECT_EQ(D->BookmarkValid(B.data()), Valid);
        EXPECT_TRUE(GridRight());
        EXPECT_TRUE(RecNoRight());
        if (Valid) {
            D->GotoBookmark(B);
            EXPECT_EQ(Id(), C.FromEnd && !Counts() ? C.Left + 1 - Place : Place);
            EXPECT_TRUE(GridRight());
        }
    }
}

TEST_P(SlxAsaDSBookmarkOrderTest, LastThenFirstWithAGridScrollsAndReturnsToBookmarks) {
    MakeEq(60);
    Open();
    D->Last();
    const TMark AtEnd = Mark();
    D->MoveBy(-4);
    const TMark NearEnd = Mark();
    D->First();
    const TMark AtStart = Mark();
    EXPECT_TRUE(GridRight());
    EXPECT_EQ(D->CompareBookmarks(AtStart.Bookmark.data(), AtEnd.Bookmark.data()), -1);
    EXPECT_EQ(D->CompareBookmarks(NearEnd.Bookmark.data(), AtStart.Bookmark.data()), 1);
    // The comparisons moved nothing the grid shows.
    for (int i = 0; i < 12; ++i)
        D->Next();
    EXPECT_EQ(Id(), 13);
    EXPECT_TRUE(GridRight());
    EXPECT_TRUE(RecNoRight());
    D->GotoBookmark(NearEnd.Bookmark);
    EXPECT_EQ(Id(), 56);
    EXPECT_TRUE(GridRight());
    const TMark Back = Mark();
    EXPECT_EQ(D->CompareBookmarks(Back.Bookmark.data(), NearEnd.Bookmark.data()), 0);
    D->Prior();
    EXPECT_EQ(Id(), 55);
    D->GotoBookmark(AtStart.Bookmark);
    EXPECT_EQ(Id(), 1);
    EXPECT_TRUE(GridRight());
    D->MoveBy(58);
    EXPECT_EQ(Id(), 59);
    const TMark Late = Mark();
    // Row 59 from the start lies before the last row, counted from the end.
    EXPECT_EQ(D->CompareBookmarks(Late.Bookmark.data(), AtEnd.Bookmark.data()), -1);
    EXPECT_EQ(D->CompareBookmarks(AtEnd.Bookmark.data(), Late.Bookmark.data()), 1);
    D->Next();
    EXPECT_EQ(Id(), 60);
    EXPECT_EQ(D->CompareBookmarks(D->GetBookmark().data(), AtEnd.Bookmark.data()), 0);
    EXPECT_TRUE(GridRight());
    D->Resync({});
    EXPECT_EQ(Id(), 60);
    EXPECT_TRUE(GridRight());
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSelect));
}

// A probe of the result that fails raises its error instead of ordering the pair.
TEST_P(SlxAsaDSBookmarkOrderTest, AFailedProbeRaises) {
    MakeEq(30);
    Open();
    D->Last();
    const TMark AtEnd = Mark();
    D->First();
    const TMark AtStart = Mark();
    Lib().InjectStatus("dbpp_fetch", -300, 1);
    try {
        const int R = D->CompareBookmarks(AtStart.Bookmark.data(), AtEnd.Bookmark.data());
        // With row counts both are counted from the start: nothing to probe.
        EXPECT_TRUE(Counts());
        EXPECT_EQ(R, -1);
    } catch (const ESolenDatasetError& E) {
        EXPECT_FALSE(Counts());
        EXPECT_EQ(E.ErrorCode(), -300);
    }
    Lib().InjectStatus("dbpp_fetch", 0, 0);
    EXPECT_EQ(D->CompareBookmarks(AtStart.Bookmark.data(), AtEnd.Bookmark.data()), -1);
    D->Next();
    EXPECT_EQ(Id(), 2);
    EXPECT_TRUE(GridRight());
}

INSTANTIATE_TEST_SUITE_P(Rows, SlxAsaDSBookmarkOrderTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 3, 10)),
                         slxtest::CountsGridName);

}  // namespace
