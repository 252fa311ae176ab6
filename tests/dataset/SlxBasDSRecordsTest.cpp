// Record buffers over a recording statement: layout, initialisation, error
// records, field writes by state, old values, bookmarks and the filter event.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/db/DBGrids.h"
#include "support/dataset/RecordingDataset.h"

namespace {

using namespace slx;
using slxtest::TDatasetRig;

// The fixture puts a dataset over a recorded statement, so tests can look at record buffers byte
// by byte without a database. SetUp gives it five rows and a select text but leaves it closed,
// because columns, nulls, failures and filters are mostly set before Open. D and S reach the
// dataset and the SQL object held by Rig, and Rows reads the first field of what the cursor shows.
class SlxBasDSRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rig.IntRows(5);
        D().SQL()->SetText("select a from t");
    }
    slxtest::TRecordingDataset& D() { return *Rig.Dataset; }
    slxtest::TRecordingSQL& S() { return *Rig.Sql(); }
    // Starts from First, so the result does not depend on where the cursor stood. It leaves the
    // cursor at Eof, and a test that needs a position afterwards has to move again.
    std::vector<int> Rows() {
        std::vector<int> R;
        for (D().First(); !D().Eof(); D().Next())
            R.push_back(D().Fields()->Fields(0)->AsInteger());
        return R;
    }
    TDatasetRig Rig;
};

TEST_F(SlxBasDSRecordsTest, LayoutAndFreshBuffers) {
    // Nine wide columns: a row wider than 16 bits can say.
    for (int C = 0; C < 9; ++C) {
        // A column and its values are added together: each of the recorded rows must get one value
        // for it, and all this before Open works out the layout.
        S().Columns.push_back({"s" + std::to_string(C), stString, 8001});
        for (auto& R : S().Rows)
            R.push_back(vcl::Variant("x"));
    }
    D().Open();
    const TSolenRecordLayout& L = D().Layout();
    // 4 bytes for the integer and 9 * 8001 for the strings make 72013, more than the 65535 a
    // 16-bit size could hold.
    EXPECT_EQ(L.RecordSize, 4 + 9 * 8001);
    // With no blob column the blob cache takes no room, so the bookmark begins right where the
    // cache would.
    EXPECT_EQ(L.BookmarkOffset, L.BlobCacheOffset);
    EXPECT_EQ(L.IndicatorOffset, L.BookmarkOffset + 8);
    // The ten columns take 20 bytes of indicators, and these end the buffer.
    EXPECT_EQ(L.RecBufSize, L.IndicatorOffset + 20);
    EXPECT_EQ(D().Fields()->Fields(9)->AsString(), "x");
    uint8_t* B = D().AllocRecordBuffer();
    // Allocation leaves zeros throughout. The row number -1 and the 0xFF indicators checked below
    // are therefore the work of InitRecord.
    EXPECT_TRUE(std::all_of(B, B + L.RecBufSize, [](uint8_t X) { return X == 0; }));
    D().InitRecord(B);
    int32_t Row;
    std::memcpy(&Row, B + L.BookmarkOffset, 4);
    EXPECT_EQ(Row, -1);
    // The bookmark's first four bytes are the row number; its flag follows at byte 4.
    EXPECT_EQ(B[L.BookmarkOffset + 4], vcl::bfInserted);
    EXPECT_TRUE(
        std::all_of(B + L.IndicatorOffset, B + L.RecBufSize, [](uint8_t X) { return X == 0xFF; }));
    D().FreeRecordBuffer(B);
}

TEST_F(SlxBasDSRecordsTest, AFailedFetchGivesAnErrorRecordWithNoRow) {
    D().Open();
    uint8_t* B = D().AllocRecordBuffer();
    // A row number of 7 is planted first, so the -1 found later can come only from GetRecord
    // overwriting it.
    int32_t Seven = 7;
    std::memcpy(B + D().Layout().BookmarkOffset, &Seven, 4);
    S().FailSlots = {"Next"};
    // With the last argument false the failure comes back as grError. With true, as in the second
    // call below, it is thrown.
    EXPECT_EQ(D().GetRecord(B, vcl::gmNext, false), vcl::grError);
    int32_t Row;
    std::memcpy(&Row, B + D().Layout().BookmarkOffset, 4);
    EXPECT_EQ(Row, -1);
    EXPECT_THROW(D().GetRecord(B, vcl::gmNext, true), ESolenDatasetError);
    D().FreeRecordBuffer(B);
}

// States that admit a write but hold no record buffer refuse it.
TEST_F(SlxBasDSRecordsTest, FieldWritesOutsideABufferAreRefused) {
    D().Open();
    vcl::TField* F = D().Fields()->Fields(0);
    for (vcl::TDataSetState St : {vcl::dsSetKey, vcl::dsInternalCalc, vcl::dsBrowse}) {
        // SetTempState hands back the state it replaces, and that is restored after each round, so
        // the next one starts from the dataset's own state.
        const vcl::TDataSetState Old = D().SetTempState(St);
        try {
            F->SetAsInteger(3);
            ADD_FAILURE() << int(St);
        } catch (const vcl::EDatabaseError& E) {
            EXPECT_EQ(E.Message(), vcl::SNotEditing);
        }
        D().RestoreState(Old);
    }
}

TEST_F(SlxBasDSRecordsTest, OldValueOfANullColumnIsNull) {
    // The null must be in the recorded rows before Open. Only row 1 is changed, so row 2 still
    // gives 2 after the Next below, which shows OldValue following the cursor outside an edit.
    S().Rows[0][0] = vcl::Null();
    D().Open();
    vcl::TField* F = D().Fields()->Fields(0);
    EXPECT_TRUE(F->IsNull());
    EXPECT_TRUE(F->OldValue().IsNull());
    D().Next();
    EXPECT_EQ(F->OldValue().AsInteger(), 2);
}

TEST_F(SlxBasDSRecordsTest, BookmarksByRowNumber) {
    D().Open();
    D().Next();
    D().Next();
    // Two Next calls from row 1 put the bookmark on row 3, the value and the RecNo expected once
    // GotoBookmark returns there.
    const vcl::TBookmark B = D().GetBookmark();
    D().First();
    D().GotoBookmark(B);
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 3);
    EXPECT_EQ(D().RecNo(), 3);
    EXPECT_TRUE(D().BookmarkValid(vcl::BookmarkPtr(B)));
    // Four 0xFF bytes are row -1 in either byte order, the number InitRecord gives a record that
    // has no row yet.
    const uint8_t None[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_FALSE(D().BookmarkValid(None));
    EXPECT_FALSE(D().BookmarkValid(nullptr));
    const vcl::TBookmark First = [&] {
        D().First();
        return D().GetBookmark();
    }();
    // Two nulls are equal. A null on the left gives 1 and on the right -1, while two real
    // bookmarks compare by their rows.
    EXPECT_EQ(D().CompareBookmarks(nullptr, nullptr), 0);
    EXPECT_EQ(D().CompareBookmarks(nullptr, B.data()), 1);
    EXPECT_EQ(D().CompareBookmarks(B.data(), nullptr), -1);
    EXPECT_EQ(D().CompareBookmarks(First.data(), B.data()), -1);
    EXPECT_EQ(D().CompareBookmarks(B.data(), First.data()), 1);
    EXPECT_EQ(D().CompareBookmarks(B.data(), B.data()), 0);
    D().Close();
    // After Close the bookmarks no longer refer to rows: comparing gives 2, which is none of the
    // ordering results, and BookmarkValid refuses them.
    EXPECT_EQ(D().CompareBookmarks(B.data(), First.data()), 2);
    EXPECT_FALSE(D().BookmarkValid(B.data()));
}

// Without a known row count, rows the cursor has reached stay valid.
TEST_F(SlxBasDSRecordsTest, BookmarksStayValidWhenNotSequenced) {
    // Even an event that accepts every row ends sequenced access, since the number of accepted
    // rows cannot be known beforehand.
    D().SetOnFilterRecord([](vcl::TDataSet*, bool& Accept) { Accept = true; });
    D().SetFiltered(true);
    D().Open();
    ASSERT_FALSE(D().IsSequenced());
    D().Next();
    const vcl::TBookmark B = D().GetBookmark();
    EXPECT_TRUE(D().BookmarkValid(B.data()));
    // A bookmark made by hand: row number 4 in the first four bytes and a zero flag. The cursor
    // has moved just one row from the start, so this row lies ahead of it until Last runs.
    uint8_t Ahead[8] = {};
    const int32_t Far = 4;
    std::memcpy(Ahead, &Far, 4);
    EXPECT_FALSE(D().BookmarkValid(Ahead));  // not reached yet
    D().Last();
    EXPECT_TRUE(D().BookmarkValid(Ahead));
}

TEST_F(SlxBasDSRecordsTest, FilterEventSkipsRowsBothWays) {
    D().SetOnFilterRecord([](vcl::TDataSet* DS, bool& Accept) {
        Accept = DS->Fields()->Fields(0)->AsInteger() % 2 == 1;
    });
    D().Open();
    // The event is assigned but Filtered is still off, so all five rows show. Turning it on below
    // takes effect without reopening.
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 4, 5}));
    D().SetFiltered(true);
    EXPECT_EQ(Rows(), (std::vector<int>{1, 3, 5}));
    D().Last();
    // From row 5, Prior has to pass over the rejected 4 and stop at 3.
    D().Prior();
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 3);
    // -1 stands for an unknown count, as the accepted rows have not been counted.
    EXPECT_EQ(D().RecordCount(), -1);
    D().SetRecNo(1);  // ignored when not sequenced
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 3);
    D().First();
    EXPECT_TRUE(D().FindNext());
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 3);
    EXPECT_TRUE(D().FindLast());
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 5);
    // Nothing follows 5, so the result is false and the cursor stays where it was.
    EXPECT_FALSE(D().FindNext());
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 5);
}

TEST_F(SlxBasDSRecordsTest, FilterThatRejectsAllOrRaises) {
    D().SetOnFilterRecord([](vcl::TDataSet*, bool& Accept) { Accept = false; });
    D().SetFiltered(true);
    D().Open();
    EXPECT_TRUE(D().IsEmpty());
    EXPECT_TRUE(D().Eof());
    int Calls = 0;
    D().SetOnFilterRecord([&](vcl::TDataSet* DS, bool& Accept) {
        ++Calls;
        // Accept arrives as true. Row 2 clears it before raising and is dropped; row 4 raises with
        // it untouched and is kept. Neither exception stops the walk, which leaves 1, 3, 4 and 5.
        if (DS->Fields()->Fields(0)->AsInteger() == 2) {
            Accept = false;
            throw vcl::Exception("filter failed");
        }
        if (DS->Fields()->Fields(0)->AsInteger() == 4)
            throw vcl::Exception("filter failed");
    });
    EXPECT_EQ(Rows(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_GT(Calls, 0);
}

TEST_F(SlxBasDSRecordsTest, FilterTextAloneFiltersNothing) {
    // With no event assigned the text "a = 1" is not evaluated: all rows show, the count is known
    // and the dataset stays sequenced.
    D().SetFilter("a = 1");
    D().SetFiltered(true);
    D().Open();
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(D().IsSequenced());
    EXPECT_EQ(D().RecordCount(), 5);
}

// A grid of three rows scrolled through five: what it shows follows the cursor.
TEST_F(SlxBasDSRecordsTest, GridWindowScrolls) {
    auto Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    Source->SetDataSet(&D());
    vcl::TGridDataLink Grid(3);
    Grid.SetDataSource(Source.get());
    D().Open();
    EXPECT_EQ(Grid.Rows(), (std::vector<std::string>{"1", "2", "3"}));
    D().Last();
    // The cursor on row 5 pulls the three-row window down until 5 is its last line, giving 3 to 5.
    EXPECT_EQ(Grid.Rows(), (std::vector<std::string>{"3", "4", "5"}));
    // Unlike in the filtered test, SetRecNo moves here, because an unfiltered dataset is
    // sequenced.
    D().SetRecNo(2);
    EXPECT_EQ(D().Fields()->Fields(0)->AsInteger(), 2);
    EXPECT_EQ(D().RecNo(), 2);
    Grid.SetDataSource(nullptr);
    D().Close();
}

}  // namespace
