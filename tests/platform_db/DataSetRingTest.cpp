// The record-buffer ring seen through grids of 1, 3 and 10 rows: scrolling
// both ways, jumps, bookmarks, resync, growing the ring, links and their window.
#include <set>

#include "support/platform_db/DbFixture.h"

namespace dbtest {
namespace {

// "a,b,[c]" for the records First..First+Rows-1 with Active marked (ids from 1).
std::string Window(int First, int Rows, int Active, int Count) {
    std::string S;
    // Rows past Count are left out, as in a grid that is not full: Window(19, 3, 20, 20) gives
    // "19,[20]".
    for (int I = First; I < First + Rows && I <= Count; ++I) {
        if (I > First)
            S += ",";
        S += I == Active ? "[" + IntToStr(I) + "]" : IntToStr(I);
    }
    return S;
}

// The parameter is the number of grid rows. With 1 row each move shifts the window, with 3 it is
// far smaller than the 20 records, and with 10 it covers half of them.
class DataSetRingTest : public ::testing::TestWithParam<int> {};

TEST_P(DataSetRingTest, ScrollingDownAndUpMovesTheWindowLikeAGrid) {
    const int Rows = GetParam(), Count = 20;
    GridFixture F(Count, Rows);
    F.Data->Open();
    std::set<TRecordBuffer> Buffers;
    // The bound is inclusive because the ring holds one buffer more than BufferCount() reports, so
    // BufferCount()+1 pointers are collected.
    for (int I = 0; I <= F.Data->BufferCount(); ++I)
        Buffers.insert(F.Data->Buffers(I));

    for (int Id = 1; Id <= Count; ++Id) {
        // Going down, the window stands still until the active record reaches the bottom row, then
        // follows it. With 3 rows, record 2 shows "1,[2],3" and record 5 shows "3,4,[5]".
        int First = Id <= Rows ? 1 : Id - Rows + 1;
        ASSERT_EQ(F.Shown(), Window(First, Rows, Id, Count)) << "down at " << Id;
        ASSERT_EQ(F.Id(), Id);
        ASSERT_EQ(F.Data->RecNo(), Id);
        // The last pass calls Next on record 20. There is nothing to move to, so the record stays
        // and only Eof is raised, which the checks after the loop rely on.
        F.Data->Next();
    }
    EXPECT_TRUE(F.Data->Eof());
    EXPECT_EQ(F.Id(), Count);
    for (int Id = Count; Id >= 1; --Id) {
        // Going up, the active record first climbs inside the last window, then drags the top row
        // along. With 3 rows, record 19 shows "18,[19],20" and record 17 shows "[17],18,19".
        int First = Id > Count - Rows ? Count - Rows + 1 : Id;
        ASSERT_EQ(F.Shown(), Window(First, Rows, Id, Count)) << "up at " << Id;
        F.Data->Prior();
    }
    EXPECT_TRUE(F.Data->Bof());
    EXPECT_EQ(F.Id(), 1);
    // Scrolling reordered buffer pointers; no buffer was allocated or freed.
    std::set<TRecordBuffer> After;
    for (int I = 0; I <= F.Data->BufferCount(); ++I)
        After.insert(F.Data->Buffers(I));
    // Sets are compared, not sequences, because the order of the pointers may change while the
    // pointers themselves must stay the same.
    EXPECT_EQ(Buffers, After);
}

TEST_P(DataSetRingTest, LastAndFirstFillTheRingFromTheirEnd) {
    const int Rows = GetParam(), Count = 20;
    GridFixture F(Count, Rows);
    F.Data->Open();
    F.Data->Last();
    // Last puts the final record in the bottom row and fills the rows above it backwards, so 10
    // rows show 11 to 20 and no row is left blank.
    EXPECT_EQ(F.Shown(), Window(Count - Rows + 1, Rows, Count, Count));
    EXPECT_TRUE(F.Data->Eof());
    // Bof stays false even with one row, where the active record is also the top of the window.
    EXPECT_FALSE(F.Data->Bof());
    F.Data->First();
    EXPECT_EQ(F.Shown(), Window(1, Rows, 1, Count));
    EXPECT_TRUE(F.Data->Bof());
}

TEST_P(DataSetRingTest, BookmarkJumpCentresTheRecord) {
    const int Rows = GetParam(), Count = 20;
    GridFixture F(Count, Rows);
    F.Data->Open();
    // From record 1, 14 steps lead to record 15, which the bookmark then remembers.
    F.Data->MoveBy(14);
    TBookmark B = F.Data->GetBookmark();
    ASSERT_EQ(B.size(), 8u);
    // Going back to the start first makes the bookmark a real jump for each grid size, as record
    // 15 is outside a window that starts at 1.
    F.Data->First();
    F.Grid.ClearLog();
    F.Data->GotoBookmark(B);
    EXPECT_EQ(F.Id(), 15);
    // A centred record has (Rows-1)/2 rows above it, but the window may not run past the last
    // record. Three rows start at 14. Ten rows start at 15-4 = 11, which is also the highest start
    // that still fills them (20-10+1).
    int First = std::min(15 - (Rows - 1) / 2, Count - Rows + 1);
    EXPECT_EQ(F.Shown(), Window(First, Rows, 15, Count));
    // A jump rereads the window, so links get a single DataSetChanged and no DataSetScrolled with
    // a distance.
    EXPECT_EQ(F.Grid.Log(), (std::vector<std::string>{"CheckBrowseMode", "DataSetChanged"}));
    EXPECT_TRUE(F.Data->BookmarkValid(BookmarkPtr(B)));
    EXPECT_EQ(F.Data->CompareBookmarks(BookmarkPtr(B), BookmarkPtr(F.Data->GetBookmark())), 0);
}

TEST_P(DataSetRingTest, RecNoJumpsAndMoveByCounts) {
    const int Rows = GetParam(), Count = 20;
    GridFixture F(Count, Rows);
    F.Data->Open();
    EXPECT_EQ(F.Data->MoveBy(5), 5);
    EXPECT_EQ(F.Id(), 6);
    // MoveBy returns the signed distance really covered, not the one asked for: from record 6 only
    // five steps up are possible, and from record 1 only 19 down.
    EXPECT_EQ(F.Data->MoveBy(-100), -5);
    EXPECT_TRUE(F.Data->Bof());
    EXPECT_EQ(F.Data->MoveBy(100), Count - 1);
    EXPECT_TRUE(F.Data->Eof());
    // Already on the last record, so the step covers nothing and the count is 0.
    EXPECT_EQ(F.Data->MoveBy(1), 0);
    F.Data->SetRecNo(10);
    EXPECT_EQ(F.Id(), 10);
    EXPECT_EQ(F.Data->RecordCount(), Count);
    // SetRecNo centres like a bookmark jump: 3 rows start at 9, and 10 rows start at 10-4 = 6.
    int First = std::min(10 - (Rows - 1) / 2, Count - Rows + 1);
    EXPECT_EQ(F.Shown(), Window(First, Rows, 10, Count));
}

INSTANTIATE_TEST_SUITE_P(Rows, DataSetRingTest, ::testing::Values(1, 3, 10),
                         [](const auto& I) { return std::to_string(I.param); });

TEST(DataSetRingLinkTest, ScrollNotificationsCarryTheWindowMove) {
    GridFixture F(20, 3);
    F.Data->Open();
    // Opening notifies the link too; clearing the log here leaves just the six moves to compare.
    F.Grid.ClearLog();
    F.Data->Next();
    F.Data->Next();
    F.Data->Next();  // leaves the window: the ring's records move one place
    F.Data->Prior();
    F.Data->Prior();
    F.Data->Prior();  // back above the window's top
    // Each move asks the links to finish their edits first.
    std::vector<std::string> Expected;
    // The number is how far the window moved, not the active record. Records 2 and 3 lie inside
    // 1..3 and give 0, while record 4 shifts it to 2..4 and gives 1. Going back, 3 and 2 give 0,
    // and record 1 gives -1.
    for (const char* S : {"DataSetScrolled(0)", "DataSetScrolled(0)", "DataSetScrolled(1)",
                          "DataSetScrolled(0)", "DataSetScrolled(0)", "DataSetScrolled(-1)"}) {
        Expected.push_back("CheckBrowseMode");
        Expected.push_back(S);
    }
    EXPECT_EQ(F.Grid.Log(), Expected);
    EXPECT_EQ(F.Shown(), "[1],2,3");
}

TEST(DataSetRingLinkTest, TwoLinksShareOneRingEachWithItsWindow) {
    GridFixture F(20, 10);
    TGridDataLink Small(3);
    Small.SetColumns({"NAME"});
    Small.SetDataSource(F.Source.get());
    F.Data->Open();
    // The ring is sized for the most demanding link, so the 3-row link neither shrinks it nor adds
    // to it.
    EXPECT_EQ(F.Data->BufferCount(), 10);
    F.Data->MoveBy(6);
    EXPECT_EQ(F.Shown(), "1,2,3,4,5,6,[7],8,9,10");
    // The small link keeps its own 3-row window inside the shared ring and slides it just far
    // enough to hold the active record. Record 7 lies below 1..3, so the window becomes 5..7 with
    // record 7 in its last row.
    EXPECT_EQ(Small.Rows(), (std::vector<std::string>{"n5", "n6", "n7"}));
    EXPECT_EQ(Small.Row(), 2);
    // ActiveRecord counts from the top of this link's window, hence 2, although record 7 has six
    // records above it in the ring.
    EXPECT_EQ(Small.ActiveRecord(), 2);
    EXPECT_EQ(Small.RecordCount(), 3);
    F.Data->MoveBy(-4);
    // Record 3 is above 5..7, so the window moves up until that record is its first row. The big
    // window does not move at all.
    EXPECT_EQ(Small.Rows(), (std::vector<std::string>{"n3", "n4", "n5"}));
    EXPECT_EQ(Small.Row(), 0);
    Small.SetDataSource(nullptr);
}

TEST(DataSetRingLinkTest, GrowingAndShrinkingTheGridKeepsTheActiveRecord) {
    GridFixture F(20, 3);
    F.Data->Open();
    F.Data->MoveBy(2);
    F.Grid.SetBufferCount(10);
    F.Grid.Paint();
    EXPECT_EQ(F.Data->BufferCount(), 10);
    EXPECT_EQ(F.Id(), 3);
    // The extra rows are filled with the records that follow, and the active record stays in its
    // third row.
    EXPECT_EQ(F.Shown(), "1,2,[3],4,5,6,7,8,9,10");
    F.Data->MoveBy(6);
    F.Grid.SetBufferCount(2);
    F.Grid.Paint();
    EXPECT_EQ(F.Data->BufferCount(), 2);
    EXPECT_EQ(F.Id(), 9);
    // When the ring shrinks to two rows, the records kept are those that end at the active one:
    // record 9 had eight records above it and now sits in the bottom row.
    EXPECT_EQ(F.Shown(), "8,[9]");
    F.Data->Next();
    EXPECT_EQ(F.Shown(), "9,[10]");
}

TEST(DataSetRingLinkTest, DisabledControlsHearOneChangeAtTheEnd) {
    GridFixture F(20, 3);
    F.Data->Open();
    F.Grid.ClearLog();
    F.Data->DisableControls();
    // The calls nest: two disables need two enables, so the first EnableControls below must still
    // leave the links silent.
    F.Data->DisableControls();
    F.Data->MoveBy(5);
    F.Data->Last();
    F.Data->EnableControls();
    EXPECT_TRUE(F.Grid.Log().empty());
    EXPECT_TRUE(F.Data->ControlsDisabled());
    F.Data->EnableControls();
    // The jump by 5 and the move to the end are folded into one DataSetChanged. The moves made
    // while disabled leave no CheckBrowseMode behind either.
    EXPECT_EQ(F.Grid.Log(), (std::vector<std::string>{"DataSetChanged"}));
    EXPECT_EQ(F.Shown(), "18,19,[20]");
}

TEST(DataSetRingLinkTest, ResyncExactRaisesWhenTheRecordIsGone) {
    GridFixture F(5, 3);
    F.Data->Open();
    F.Data->Last();
    F.Data->Rows.clear();  // rows vanished under the cursor
    // With rmExact the active record itself must be found again, and with the store emptied it
    // cannot be. Without the flag, the same state is accepted below and the dataset simply becomes
    // empty.
    ExpectDbError([&] { F.Data->Resync({rmExact}); }, "People: Record not found");
    F.Data->Resync({});
    EXPECT_TRUE(F.Data->IsEmpty());
    EXPECT_EQ(F.Shown(), "");
}

TEST(DataSetRingLinkTest, ResyncKeepsTheActiveRowOrCentresIt) {
    GridFixture F(20, 5);
    F.Data->Open();
    F.Data->MoveBy(9);  // window 6..10, active 10 at the bottom
    ASSERT_EQ(F.Shown(), "6,7,8,9,[10]");
    // Row index 6 is the record with ID 7, the second row of the window 6..10. The store is
    // changed directly, so the ring still holds the old text until the resync.
    F.Data->Rows[6].Values[1] = F.Data->Encode(1, Variant("changed"));
    // The store's own cursor may stand elsewhere after the ring was filled. It is put back on the
    // active record first, because Resync reads around the cursor.
    F.Data->UpdateCursorPos();
    F.Data->Resync({});
    EXPECT_EQ(F.Shown(), "6,7,8,9,[10]");
    F.Grid.SetColumns({"NAME"});
    F.Grid.Paint();
    EXPECT_EQ(F.Grid.Rows()[1], "changed");  // re-read from the store
    F.Data->UpdateCursorPos();
    // Centring five rows leaves (5-1)/2 = 2 above the active record, so the window moves from
    // 6..10 to 8..12.
    F.Data->Resync({rmCenter});
    // Back to the ID column, since the expected text below is made of ids.
    F.Grid.SetColumns({"ID"});
    F.Grid.Paint();
    EXPECT_EQ(F.Shown(), "8,9,[10],11,12");
}

TEST(DataSetRingLinkTest, RefreshRereadsAroundTheCurrentRecord) {
    GridFixture F(10, 3);
    EventLog& Log = F.Events;
    F.Data->Open();
    F.Data->MoveBy(4);
    // The log is attached after the move, so it starts with the events of Refresh.
    Log.Attach(*F.Data);
    F.Data->Rows.erase(F.Data->Rows.begin() + 5);  // the row after the current one
    F.Data->Refresh();
    EXPECT_EQ(F.Shown(), "3,4,[5]");
    F.Data->Next();
    // Record 6 was erased from the store, so Next from record 5 must land on 7. Landing on 6 would
    // mean a stale buffer had survived the refresh.
    EXPECT_EQ(F.Id(), 7);
    // Refresh raises its own pair of events and no scroll events; the scroll pair comes from Next.
    EXPECT_EQ(Log.Names, (std::vector<std::string>{"BeforeRefresh", "AfterRefresh", "BeforeScroll",
                                                   "AfterScroll"}));
    EXPECT_NE(std::find(F.Data->Calls.begin(), F.Data->Calls.end(), "InternalRefresh"),
              F.Data->Calls.end());
}

TEST(DataSetRingLinkTest, CircularDataSourceChainIsRefused) {
    TMemDataSet Master, Detail;
    FillPeople(Master, 2);
    FillPeople(Detail, 2);
    TDataSource MasterSrc(nullptr), DetailSrc(nullptr);
    MasterSrc.SetName("MasterSrc");
    MasterSrc.SetDataSet(&Master);
    DetailSrc.SetDataSet(&Detail);
    Detail.MasterSource = &MasterSrc;  // detail follows master
    // The question is whether following the source leads to this dataset, not whether this dataset
    // uses the source. MasterSrc leads to Master, which has no master yet, so Detail is not
    // reached.
    EXPECT_TRUE(Detail.IsLinkedTo(&MasterSrc) == false);
    EXPECT_TRUE(Master.IsLinkedTo(&MasterSrc));
    Master.MasterSource = &DetailSrc;  // master would follow its own detail
    // Giving Detail to MasterSrc would make Detail its own master, as Detail already reads its
    // master from MasterSrc. The refusal must come before the assignment takes effect, so the old
    // dataset is still in place afterwards.
    ExpectDbError([&] { MasterSrc.SetDataSet(&Detail); },
                  "MasterSrc: Circular datalinks are not allowed");
    EXPECT_EQ(MasterSrc.DataSet(), &Master);
    // The links are cut by hand because the sources are declared last and so destroyed first,
    // while the datasets still hold pointers to them.
    Master.MasterSource = nullptr;
    Detail.MasterSource = nullptr;
    MasterSrc.SetDataSet(nullptr);
    DetailSrc.SetDataSet(nullptr);
}

TEST(DataSetRingLinkTest, BookmarkComparisons) {
    GridFixture F(5, 1);
    const uint8_t One[8] = {1, 0, 0, 0, 0, 0, 0, 0}, Two[8] = {2, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t Neg[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_FALSE(F.Data->BookmarkValid(One));  // closed
    // On a closed dataset two different bookmarks cannot be ordered. The result 2 lies outside the
    // usual -1, 0 and 1 and tells the caller so.
    EXPECT_EQ(F.Data->CompareBookmarks(One, Two), 2);
    F.Data->Open();
    // A null bookmark sorts after a real one: null against One gives 1, One against null gives -1,
    // and two nulls are equal.
    struct Case {
        const uint8_t* A;
        const uint8_t* B;
        int Result;
    } Cases[] = {{nullptr, nullptr, 0}, {nullptr, One, 1}, {One, nullptr, -1},
                 {One, Two, -1},        {Two, One, 1},     {Two, Two, 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(F.Data->CompareBookmarks(C.A, C.B), C.Result);
    EXPECT_TRUE(F.Data->BookmarkValid(Two));
    // Being open is not enough: a bookmark must also name an existing record, so Neg is refused
    // where Two, within the five records, is accepted.
    EXPECT_FALSE(F.Data->BookmarkValid(Neg));
    EXPECT_FALSE(F.Data->BookmarkValid(nullptr));
    F.Data->GotoBookmark(TBookmark());  // none: nothing happens
    EXPECT_EQ(F.Id(), 1);
}

}  // namespace
}  // namespace dbtest
