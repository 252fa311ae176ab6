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

class SlxAsaDSNavigationTest : public AsaDatasetFixture,
                               public ::testing::WithParamInterface<int> {};

std::vector<std::string> Backward(vcl::TDataSet& D) {
    std::vector<std::string> Rows;
    for (D.Last(); !D.Bof(); D.Prior())
        Rows.push_back(AsaDatasetFixture::RecordText(D));
    return Rows;
}

// Rows 0, 1, the statement's fetch block, one more, and many.
TEST_P(SlxAsaDSNavigationTest, BothWaysThroughGrids) {
    const int N = GetParam();
    FillRows(N);
    const std::vector<std::string> Expected = SqliteRows("select id, v from t order by id");
    ASSERT_EQ(int(Expected.size()), N);
    std::vector<std::string> Reversed(Expected.rbegin(), Expected.rend());
    for (bool Counts : {true, false}) {
        Session().SetWantRowCounts(Counts);
        for (int GridRows : {1, 3, 10}) {
            SCOPED_TRACE("rows " + std::to_string(N) + " grid " + std::to_string(GridRows) +
                         (Counts ? " counts" : " no counts"));
            auto D = NewDataset("select id, v from t order by id");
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
                const std::string AtMark = RecordText(*D);
                D->Last();
                D->GotoBookmark(B);
                EXPECT_EQ(RecordText(*D), AtMark);
                EXPECT_TRUE(D->BookmarkValid(B.data()));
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
                         [](const auto& I) { return std::to_string(I.param); });

class SlxAsaDSFilterTest : public AsaDatasetFixture {};

TEST_F(SlxAsaDSFilterTest, FilterEventShowsTheAcceptedRows) {
    FillRows(60);
    auto D = NewDataset("select id, v from t order by id");
    D->SetOnFilterRecord([](vcl::TDataSet* DS, bool& Accept) {
        Accept = DS->FieldByName("id")->AsInteger() % 7 == 0;
    });
    D->SetFiltered(true);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id, v from t where id % 7 = 0 order by id"));
    EXPECT_FALSE(D->IsSequenced());
    EXPECT_TRUE(D->FindLast());
    EXPECT_EQ(D->FieldByName("id")->AsInteger(), 56);
    D->SetFiltered(false);
    EXPECT_EQ(D->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(DatasetRows(*D).size(), 60u);
}

}  // namespace
