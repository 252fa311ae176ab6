// Every record of a TAsaDataset names its own row, with row counts on and
// off, through grids of 1, 3 and 10 rows, over results whose rows repeat:
// edits and deletes after Last, MoveBy from either end, Prior and Next in a
// grid, bookmarks, memo and blob values, the position after Post, Delete,
// Refresh and Append, Locate then Edit, and an edit of a row another
// connection deleted. Every change is read back with SQLite.
#include <gtest/gtest.h>
#include <string>
#include <tuple>

#include "platform/db/DBGrids.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetGridFixture;

constexpr const char* kById = "select id, name from eq order by id";
constexpr const char* kRepeated = "select name, qty from eq order by id";

class SlxAsaDSRowIdentityTest : public AsaDatasetGridFixture {
protected:
    // Table eq of Rows rows: every row (a, 1, "memo<id>", "blob<id>") but
    // row 2 (b, 2, ...), so the selected columns of most rows are equal.
    void MakeEq(int Rows) {
        std::string SQL =
            "create table eq (id integer primary key, name varchar(10), qty integer,"
            " m long varchar, bl long binary); begin;";
        for (int i = 1; i <= Rows; ++i) {
            const std::string Id = std::to_string(i);
            SQL += "insert into eq values (" + Id + (i == 2 ? ", 'b', 2" : ", 'a', 1") + ", 'memo" +
                   Id + "', cast('blob" + Id + "' as blob));";
        }
        SqliteExec(SQL + "commit;");
    }
    // A dataset on SQL with a grid linked; the grid shows the id column
    // when the text selects one.
    void Open(const std::string& SQL, bool ReadOnly = false) {
        OpenWithGrid(SQL, ReadOnly,
                     SQL.find("id,") != std::string::npos ? std::vector<std::string>{"id"}
                                                          : std::vector<std::string>{});
    }
    // The grid shows consecutive ids of the file with the active record among them.
    ::testing::AssertionResult GridRight() {
        return ShowsConsecutive(Grid->Rows(), Grid->Row(),
                                SqliteRows("select id from eq order by id"),
                                D->FieldByName("id")->AsString());
    }
    std::vector<std::string> FileRows() {
        return SqliteRows("select id, name, qty from eq order by id");
    }
};

TEST_P(SlxAsaDSRowIdentityTest, EditAndDeleteAfterLastChangeTheRowShown) {
    MakeEq(6);
    Open(kRepeated);
    D->Last();
    D->Delete();
    EXPECT_EQ(SqliteRows("select id from eq order by id"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    D->Last();
    D->Edit();
    D->FieldByName("name")->SetAsString("e5");
    D->Post();
    D->Last();
    D->MoveBy(-2);
    D->Edit();
    D->FieldByName("name")->SetAsString("e3");
    D->Post();
    D->Last();
    D->Prior();
    D->Delete();
    EXPECT_EQ(FileRows(), (std::vector<std::string>{"1|a|1", "2|b|2", "3|e3|1", "5|e5|1"}));
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kRepeated));
}

TEST_P(SlxAsaDSRowIdentityTest, MoveByFromEitherEndCountsRows) {
    MakeEq(80);
    Open(kById, true);
    struct Step {
        int By, Moved, Id;
    };
    const struct {
        bool FromEnd;
        std::vector<Step> Steps;
    } Walks[] = {
        {true, {{-20, -20, 60}, {15, 15, 75}, {-74, -74, 1}, {-1, 0, 1}, {79, 79, 80}}},
        {true, {{-35, -35, 45}, {30, 30, 75}, {10, 5, 80}}},
        {false, {{44, 44, 45}, {30, 30, 75}, {-70, -70, 5}}},
    };
    for (const auto& W : Walks) {
        if (W.FromEnd)
            D->Last();
        else
            D->First();
        for (const Step& S : W.Steps) {
            SCOPED_TRACE("by " + std::to_string(S.By) + " to " + std::to_string(S.Id));
            EXPECT_EQ(D->MoveBy(S.By), S.Moved);
            EXPECT_EQ(Id(), S.Id);
            EXPECT_TRUE(GridRight());
            // A number is known when counted from the start or given by the server.
            if (Counts() || !W.FromEnd)
                EXPECT_EQ(D->RecNo(), S.Id);
            else
                EXPECT_TRUE(D->RecNo() == -1 || D->RecNo() == S.Id) << D->RecNo();
        }
    }
}

TEST_P(SlxAsaDSRowIdentityTest, OneRowStaysOneRowFromTheEnd) {
    MakeEq(1);
    Open(kById, true);
    D->Last();
    EXPECT_EQ(D->MoveBy(-7), 0);
    EXPECT_EQ(D->MoveBy(3), 0);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(Grid->Rows(), std::vector<std::string>{"1"});
    D->Next();
    EXPECT_TRUE(D->Eof());
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kById));
}

TEST_P(SlxAsaDSRowIdentityTest, PriorAndNextInAGridFromTheEndAndBookmarksThere) {
    MakeEq(100);
    Open(kById, true);
    D->Last();
    std::vector<int> Seen;
    for (int i = 0; i < 6; ++i) {
        D->Prior();
        Seen.push_back(Id());
        EXPECT_TRUE(GridRight()) << i;
    }
    for (int i = 0; i < 6; ++i) {
        D->Next();
        Seen.push_back(Id());
        EXPECT_TRUE(GridRight()) << i;
    }
    EXPECT_EQ(Seen, (std::vector<int>{99, 98, 97, 96, 95, 94, 95, 96, 97, 98, 99, 100}));
    D->MoveBy(-3);
    ASSERT_EQ(Id(), 97);
    const vcl::TBookmark B = D->GetBookmark();
    EXPECT_TRUE(D->BookmarkValid(B.data()));
    D->Prior();
    const vcl::TBookmark Before = D->GetBookmark();
    EXPECT_EQ(D->CompareBookmarks(Before.data(), B.data()), -1);
    D->First();
    D->GotoBookmark(B);
    EXPECT_EQ(Id(), 97);
    EXPECT_TRUE(GridRight());
    D->Next();
    EXPECT_EQ(Id(), 98);
}

TEST_P(SlxAsaDSRowIdentityTest, MemoAndBlobValuesAreThoseOfTheRow) {
    MakeEq(30);
    Open("select id, m, bl from eq order by id");
    auto Expect = [&] {
        const std::string N = std::to_string(Id());
        EXPECT_EQ(D->FieldByName("m")->AsString(), "memo" + N);
        EXPECT_EQ(D->FieldByName("bl")->AsString(), "blob" + N);
    };
    D->Last();
    for (int Want = 30; !D->Bof(); D->Prior(), --Want) {
        SCOPED_TRACE(Want);
        ASSERT_EQ(Id(), Want);
        Expect();
    }
    D->Last();
    D->MoveBy(-4);
    Expect();
    D->Append();
    D->FieldByName("id")->SetAsInteger(31);
    D->FieldByName("m")->SetAsString("memo31");
    D->FieldByName("bl")->SetAsString("blob31");
    D->Post();
    EXPECT_EQ(Id(), 31);
    Expect();
    D->Prior();
    Expect();
}

TEST_P(SlxAsaDSRowIdentityTest, PositionAfterPostDeleteRefreshAndAppend) {
    enum TChange { Post, Delete, Refresh, Append };
    const struct {
        TChange Change;
        int Back;      // MoveBy(-Back) after Last
        int StandsOn;  // id after the change; 0 the new last
    } Cases[] = {
        {Post, 5, 25},  {Delete, 5, 26},  {Refresh, 5, 25}, {Append, 5, 100}, {Post, 0, 30},
        {Delete, 0, 0}, {Refresh, 0, 30}, {Post, 29, 1},    {Delete, 29, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE("change " + std::to_string(int(C.Change)) + " back " + std::to_string(C.Back));
        SqliteExec("drop table if exists eq");
        MakeEq(30);
        Open(kById);
        D->Last();
        D->MoveBy(-C.Back);
        const int Was = Id();
        EXPECT_EQ(Was, 30 - C.Back);
        switch (C.Change) {
            case Post:
                D->Edit();
                D->FieldByName("name")->SetAsString("p");
                D->Post();
                EXPECT_EQ(SqliteRows("select id from eq where name='p'"),
                          std::vector<std::string>{std::to_string(Was)});
                break;
            case Delete:
                D->Delete();
                EXPECT_TRUE(
                    SqliteRows("select id from eq where id=" + std::to_string(Was)).empty());
                break;
            case Refresh:
                D->Refresh();
                break;
            case Append:
                D->Append();
                D->FieldByName("id")->SetAsInteger(100);
                D->Post();
                break;
        }
        const int Expected =
            C.StandsOn ? C.StandsOn : std::stoi(SqliteRows("select max(id) from eq")[0]);
        EXPECT_EQ(Id(), Expected);
        EXPECT_TRUE(GridRight());
        // Scrolling off the record and back finds it again.
        D->Prior();
        if (!D->Bof())
            D->Next();
        EXPECT_EQ(Id(), Expected);
        EXPECT_EQ(DatasetRows(*D), SqliteRows(kById));
    }
}

TEST_P(SlxAsaDSRowIdentityTest, LocateThenEditChangesTheLocatedRow) {
    MakeEq(30);
    Open(kById);
    D->Last();
    ASSERT_TRUE(D->Locate("id", vcl::Variant(12), {}));
    for (const char* Name : {"L", "M"}) {
        D->Edit();
        D->FieldByName("name")->SetAsString(Name);
        D->Post();
        EXPECT_EQ(Id(), 12);
        EXPECT_TRUE(GridRight());
    }
    EXPECT_EQ(SqliteRows("select id, name from eq where name not in ('a', 'b')"),
              std::vector<std::string>{"12|M"});
}

// The requery after a change checks its moves: a failed one raises instead of
// leaving the dataset on another row.
TEST_P(SlxAsaDSRowIdentityTest, ARequeryMoveThatFailsRaises) {
    MakeEq(30);
    for (bool FromEnd : {false, true}) {
        SCOPED_TRACE(FromEnd ? "from the end" : "from the start");
        Open(kById);
        if (FromEnd) {
            D->Last();
            D->MoveBy(-3);
        } else {
            D->MoveBy(20);
        }
        const int Was = Id();
        D->Edit();
        D->FieldByName("name")->SetAsString(FromEnd ? "e" : "s");
        // The first positioning after the reopen fails.
        D->SolenSQL()->SetAfterOpen(
            [this](vcl::TObject*) { Lib().InjectStatus("dbpp_fetch", -300, 1); });
        try {
            D->Post();
            FAIL() << "no error";
        } catch (const ESolenDatasetError& E) {
            EXPECT_EQ(E.ErrorCode(), -300);
        }
        D->SolenSQL()->SetAfterOpen(nullptr);
        EXPECT_EQ(SqliteRows(std::string("select id from eq where name = '") +
                             (FromEnd ? "e" : "s") + "'"),
                  std::vector<std::string>{std::to_string(Was)});
    }
}

// Item of the re-read check: a row deleted by another connection is a changed row.
TEST_P(SlxAsaDSRowIdentityTest, EditOfARowAnotherConnectionDeletedIsAConflict) {
    MakeEq(10);
    for (bool FromEnd : {false, true}) {
        SCOPED_TRACE(FromEnd ? "from the end" : "from the start");
        Open(kRepeated);
        if (FromEnd) {
            D->Last();
            D->Prior();
        } else {
            D->MoveBy(6);
        }
        const int Gone = FromEnd ? 9 : 7;
        ASSERT_NO_FATAL_FAILURE(
            ExecuteElsewhere("delete from eq where id = " + std::to_string(Gone)));
        ExpectEditConflictThenRetry(*D);
        D->Cancel();
        SqliteExec("insert into eq values (" + std::to_string(Gone) + ", 'a', 1, 'm', null)");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlxAsaDSRowIdentityTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 3, 10)),
                         slxtest::CountsGridName);

}  // namespace
