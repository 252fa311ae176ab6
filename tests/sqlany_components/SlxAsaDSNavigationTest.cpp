// Browsing a TAsaDataset over a real database both ways through grids of
// several sizes, with row counts on and off, against the rows SQLite holds;
// bookmarks, record numbers and the filter event.
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/db/DBGrids.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Walks datasets forward and backward and compares every row with what SqliteRows returns for the
// same query. The parameter is the number of rows in t; each count runs with row counts on and off
// and with three grid heights, since an attached grid makes the dataset keep a window of records
// that moves with the cursor. After the full walks the test jumps by distance, bookmark and record
// number. A separate fixture covers the filter event.
class SlxAsaDSNavigationTest : public AsaDatasetFixture,
                               public ::testing::WithParamInterface<int> {};

// Prior on the first row sets Bof without moving, so that row is added before the loop ends. On an
// empty set Bof already holds after Last and the result is empty.
std::vector<std::string> Backward(vcl::TDataSet& D) {
    std::vector<std::string> Rows;
    for (D.Last(); !D.Bof(); D.Prior())
        Rows.push_back(AsaDatasetFixture::RecordText(D));
    return Rows;
}

// The texts of the Count records from the active one on (fewer at the end);
// the dataset stands where it was afterwards.
std::vector<std::string> Following(vcl::TDataSet& D, int Count) {
    std::vector<std::string> Rows{AsaDatasetFixture::RecordText(D)};
    int Moved = 0;
    while (int(Rows.size()) < Count && D.MoveBy(1) == 1) {
        ++Moved;
        Rows.push_back(AsaDatasetFixture::RecordText(D));
    }
    D.MoveBy(-Moved);
    return Rows;
}

// Rows 0, 1, the statement's fetch block, one more, and many. The rows
// repeat (every row "a" but a marker in each ten), so a row found by its
// content shows another row's neighbours.
TEST_P(SlxAsaDSNavigationTest, BothWaysThroughGrids) {
    const int N = GetParam();
    FillRows(N);
    SqliteExec("update t set v = case when id % 10 = 3 then 'b' || (id / 10) else 'a' end");
    constexpr const char* kSelect = "select v from t order by id";
    const std::vector<std::string> Expected = SqliteRows(kSelect);
    ASSERT_EQ(int(Expected.size()), N);
    std::vector<std::string> Reversed(Expected.rbegin(), Expected.rend());
    for (bool Counts : {true, false}) {
        Session().SetWantRowCounts(Counts);
        for (int GridRows : {1, 3, 10}) {
            SCOPED_TRACE("rows " + std::to_string(N) + " grid " + std::to_string(GridRows) +
                         (Counts ? " counts" : " no counts"));
            auto D = NewDataset(kSelect);
            auto Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
            Source->SetDataSet(D.get());
            vcl::TGridDataLink Grid(GridRows);
            Grid.SetDataSource(Source.get());
            D->Open();
            const size_t Shown = std::min<size_t>(size_t(GridRows), Expected.size());
            const std::vector<std::string> Window(Expected.begin(), Expected.begin() + long(Shown));
            EXPECT_EQ(Grid.Rows(), Window);
            EXPECT_EQ(DatasetRows(*D), Expected);
            EXPECT_EQ(Backward(*D), Reversed);
            EXPECT_EQ(D->IsSequenced(), Counts);
            if (Counts) {
                EXPECT_EQ(D->RecordCount(), N);
            }
            if (N > 0) {
                D->Last();
                EXPECT_EQ(RecordText(*D), Expected.back());
                // Without row counts, rows reached from the end have no number.
                EXPECT_EQ(D->RecNo(), Counts ? N : -1);
                EXPECT_EQ(int(Grid.Rows().size()), std::min(GridRows, N));
                D->First();
                EXPECT_EQ(RecordText(*D), Expected.front());
                EXPECT_EQ(D->MoveBy(N / 2), N / 2);
                const vcl::TBookmark B = D->GetBookmark();
                const std::vector<std::string> AtMark = Following(*D, 12);
                EXPECT_EQ(AtMark,
                          std::vector<std::string>(Expected.begin() + N / 2,
                                                   Expected.begin() + std::min(N, N / 2 + 12)));
                D->Last();
                D->GotoBookmark(B);
                EXPECT_EQ(Following(*D, 12), AtMark);
                EXPECT_TRUE(D->BookmarkValid(B.data()));
                // A bookmark taken among rows reached from the end.
                D->Last();
                D->MoveBy(-(N - 1) / 2);
                const vcl::TBookmark E = D->GetBookmark();
                const std::vector<std::string> AtEnd = Following(*D, 12);
                EXPECT_EQ(AtEnd, std::vector<std::string>(
                                     Expected.begin() + (N - 1 - (N - 1) / 2),
                                     Expected.begin() + std::min(N, N - 1 - (N - 1) / 2 + 12)));
                D->First();
                EXPECT_TRUE(D->BookmarkValid(E.data()));
                D->GotoBookmark(E);
                EXPECT_EQ(Following(*D, 12), AtEnd);
                if (Counts) {
                    D->SetRecNo(1);
                    EXPECT_EQ(RecordText(*D), Expected.front());
                }
            } else {
                EXPECT_TRUE(D->IsEmpty());
                EXPECT_TRUE(D->Bof() && D->Eof());
                EXPECT_EQ(D->RecNo(), -1);
            }
            Grid.SetDataSource(nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlxAsaDSNavigationTest, ::testing::Values(0, 1, 25, 26, 1000),
                         [](const ::testing::TestParamInfo<int>& Info) {
                             return "Rows" + std::to_string(Info.param);
                         });

class SlxAsaDSFilterTest : public AsaDatasetFixture {};

TEST_F(SlxAsaDSFilterTest, FilterEventShowsTheAcceptedRows) {
    FillRows(60);
    auto D = NewDataset("select id, v from t order by id");
    // Of the ids 1 to 60 the handler accepts 7, 14 and so on up to 56, eight rows in all.
    D->SetOnFilterRecord([](vcl::TDataSet* DS, bool& Accept) {
        Accept = DS->FieldByName("id")->AsInteger() % 7 == 0;
    });
    D->SetFiltered(true);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id, v from t where id % 7 = 0 order by id"));
    // With a filter on, record numbers are not offered, whatever the row count setting.
    EXPECT_FALSE(D->IsSequenced());
    EXPECT_TRUE(D->FindLast());
    EXPECT_EQ(D->FieldByName("id")->AsInteger(), 56);
    D->SetFiltered(false);
    // Switching the filter off while open goes back to the first record, not to the one FindLast
    // reached.
    EXPECT_EQ(D->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(DatasetRows(*D).size(), 60u);
}

}  // namespace
