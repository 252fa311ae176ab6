// Editing a TAsaDataset over a real database: posting edits, inserts,
// appends and deletes, the optimistic re-read check against a second
// connection, cancel, refresh, and the requery that stands on the right row,
// each checked against SQLite and against a grid of 10 rows.
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/db/DBGrids.h"
#include "support/platform/CaseName.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

constexpr const char* kSelect = "select id, v from t order by id";
constexpr const char* kSqlite = "select id, v from t order by id";
// Rows whose selected columns repeat.
constexpr const char* kAlike = "select v from t order by id";

class SlxAsaDSEditTest : public AsaDatasetFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        Session().SetWantRowCounts(GetParam());
    }
    // An editable dataset on kSelect with a grid of 10 rows linked.
    void OpenEditable(bool SyncInserts = false, const std::string& SQL = kSelect) {
        D = NewDataset(SQL);
        D->SetReadOnly(false);
        D->SetSyncInserts(SyncInserts);
        Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
        Source->SetDataSet(D.get());
        Grid = std::make_unique<vcl::TGridDataLink>(10);
        Grid->SetDataSource(Source.get());
        D->Open();
    }
    void TearDown() override {
        if (Grid)
            Grid->SetDataSource(nullptr);
        Grid.reset();
        D.reset();
        Source.reset();
        AsaDatasetFixture::TearDown();
    }
    // The grid shows consecutive rows of SQLite's, the active one among them.
    void ExpectGridMatchesFile() {
        const std::vector<std::string> Rows = SqliteRows(kSqlite);
        const std::vector<std::string>& Shown = Grid->Rows();
        ASSERT_FALSE(Shown.empty());
        EXPECT_EQ(Shown.size(), std::min<size_t>(10, Rows.size()));
        auto At = std::find(Rows.begin(), Rows.end(), Shown.front());
        ASSERT_NE(At, Rows.end()) << Shown.front();
        ASSERT_LE(size_t(Rows.end() - At), Rows.size());
        const std::vector<std::string> Window(
            At, At + long(std::min<size_t>(Shown.size(), size_t(Rows.end() - At))));
        EXPECT_EQ(Shown, Window);
        EXPECT_EQ(Shown[size_t(Grid->Row())], RecordText(*D));
    }
    void GoToId(int Id) {
        D->First();
        while (!D->Eof() && D->FieldByName("id")->AsInteger() != Id)
            D->Next();
        ASSERT_FALSE(D->Eof()) << Id;
    }

    vcl::TOwned<TAsaDataset> D;
    vcl::TOwned<vcl::TDataSource> Source;
    std::unique_ptr<vcl::TGridDataLink> Grid;
};

TEST_P(SlxAsaDSEditTest, PostedEditsLandAndTheDatasetStaysOnTheRow) {
    FillRows(60);
    OpenEditable();
    // Near the start and past the middle.
    for (int Id : {3, 45}) {
        SCOPED_TRACE(Id);
        GoToId(Id);
        D->Edit();
        D->FieldByName("v")->SetAsString("edited" + std::to_string(Id));
        D->Post();
        EXPECT_EQ(D->State(), vcl::dsBrowse);
        EXPECT_EQ(RecordText(*D), std::to_string(Id) + "|edited" + std::to_string(Id));
        EXPECT_EQ(SqliteRows("select v from t where id=" + std::to_string(Id)),
                  std::vector<std::string>{"edited" + std::to_string(Id)});
        ExpectGridMatchesFile();
    }
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
    // At the end, reached with Last, among rows that are all alike.
    SqliteExec("update t set v = 'same' where v like 'row%'");
    Grid->SetDataSource(nullptr);
    OpenEditable(false, kAlike);
    D->Last();
    D->Edit();
    D->FieldByName("v")->SetAsString("edited60");
    D->Post();
    EXPECT_EQ(RecordText(*D), "edited60");
    EXPECT_EQ(SqliteRows("select id from t where v = 'edited60'"), std::vector<std::string>{"60"});
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kAlike));
}

TEST_P(SlxAsaDSEditTest, AppendsAndInsertsAreFoundAgain) {
    FillRows(30);
    SqliteExec("delete from t where id in (10, 11, 12)");
    struct Case {
        bool Sync;
        bool Append;
        int Id;
        int ExpectedId;  // where the dataset stands afterwards
    } Cases[] = {
        {false, true, 100, 100},  // appended: the last row
        {true, true, 11, 11},     // found again by its key in the middle
        {true, false, 12, 12},
        {true, true, 200, 200},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Id);
        OpenEditable(C.Sync);
        GoToId(5);
        if (C.Append)
            D->Append();
        else
            D->Insert();
        D->FieldByName("id")->SetAsInteger(C.Id);
        D->FieldByName("v")->SetAsString("new" + std::to_string(C.Id));
        D->Post();
        EXPECT_EQ(D->State(), vcl::dsBrowse);
        EXPECT_EQ(D->FieldByName("id")->AsInteger(), C.ExpectedId);
        EXPECT_EQ(SqliteRows("select v from t where id=" + std::to_string(C.Id)),
                  std::vector<std::string>{"new" + std::to_string(C.Id)});
        ExpectGridMatchesFile();
        EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
        Grid->SetDataSource(nullptr);
    }
}

TEST_P(SlxAsaDSEditTest, SyncInsertsUsesThePrimaryKeyColumns) {
    SqliteExec(
        "create table t (id integer primary key, v varchar(20)); insert into t values (1, 'a');"
        "create table nokey (a integer, b varchar(10))");
    OpenEditable(true);
    ASSERT_EQ(D->KeyFields().size(), 1u);
    EXPECT_EQ(D->KeyFields()[0]->FieldName(), "id");
    // An owner in the SQL narrows the key query to that owner's table.
    auto O = NewDataset("select id, v from dba.t");
    O->SetReadOnly(false);
    O->SetSyncInserts(true);
    O->Open();
    ASSERT_EQ(O->KeyFields().size(), 1u);
    EXPECT_EQ(O->KeyFields()[0]->FieldName(), "id");
    class Probe : public TAsaDataset {
    public:
        using TAsaDataset::QueryUniqueFields;
        using TAsaDataset::QueryUniqueFieldsOf;
        using TAsaDataset::TAsaDataset;
    };
    auto P = vcl::MakeOwned<Probe>(nullptr);
    EXPECT_EQ(P->QueryUniqueFieldsOf(""), P->QueryUniqueFields());
    EXPECT_EQ(P->QueryUniqueFieldsOf("o'x"), P->QueryUniqueFields() +
                                                 " and (sys.systable.creator=(select user_id from "
                                                 "sys.sysuserperms where user_name='o''x'))");
    // Without a primary key every field is a key field.
    auto N = NewDataset("select a, b from nokey");
    N->SetReadOnly(false);
    N->SetSyncInserts(true);
    N->Open();
    EXPECT_EQ(N->KeyFields().size(), 2u);
    N->Close();
    EXPECT_TRUE(N->KeyFields().empty());
}

TEST_P(SlxAsaDSEditTest, DeleteRemovesTheRowAndStandsOnTheNext) {
    FillRows(40);
    OpenEditable();
    for (int Id : {1, 20}) {
        SCOPED_TRACE(Id);
        GoToId(Id);
        D->Delete();
        EXPECT_TRUE(SqliteRows("select id from t where id=" + std::to_string(Id)).empty());
        ExpectGridMatchesFile();
    }
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
    // The last row, reached with Last, among rows that are all alike.
    SqliteExec("update t set v = 'same'");
    Grid->SetDataSource(nullptr);
    OpenEditable(false, kAlike);
    D->Last();
    D->Delete();
    EXPECT_TRUE(SqliteRows("select id from t where id = 40").empty());
    EXPECT_EQ(SqliteRows("select count(*) from t"), std::vector<std::string>{"37"});
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kAlike));
}

TEST_P(SlxAsaDSEditTest, ARowChangedByAnotherConnectionRefusesTheEdit) {
    FillRows(20);
    OpenEditable();
    GoToId(7);
    // Nobody changed it: the edit begins.
    D->Edit();
    EXPECT_EQ(D->State(), vcl::dsEdit);
    D->Cancel();
    // A second connection changes it meanwhile.
    ASSERT_NO_FATAL_FAILURE(ExecuteElsewhere("update t set v = 'theirs' where id = 7"));
    ExpectEditConflictThenRetry(*D);
    D->FieldByName("v")->SetAsString("mine");
    D->Post();
    EXPECT_EQ(SqliteRows("select v from t where id=7"), std::vector<std::string>{"mine"});
    ExpectGridMatchesFile();
}

TEST_P(SlxAsaDSEditTest, RefreshShowsOtherConnectionsChangesAtTheSameRecordNumber) {
    FillRows(15);
    OpenEditable();
    GoToId(9);
    SqliteExec("update t set v = 'outside' where id = 9");
    D->Refresh();
    EXPECT_EQ(RecordText(*D), "9|outside");
    ExpectGridMatchesFile();
    // The requery returns to the record number, whichever row now has it.
    SqliteExec("delete from t where id = 2");
    D->Refresh();
    EXPECT_EQ(RecordText(*D), "10|row10");
    ExpectGridMatchesFile();
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
}

TEST_P(SlxAsaDSEditTest, RefusedChangesLeaveTheDatasetBrowsableAndTheFileUnchanged) {
    SqliteExec(
        "create table t (id integer primary key, v varchar(20) not null);"
        "insert into t values (1, 'a'); insert into t values (2, 'b')");
    const std::vector<std::string> Before = SqliteRows(kSqlite);
    OpenEditable();
    // Post outside the edit states.
    EXPECT_THROW(D->Post(), vcl::EDatabaseError);
    // NOT NULL violation: the server's refusal, still editing, nothing written.
    D->Edit();
    D->FieldByName("v")->Clear();
    EXPECT_THROW(D->Post(), ESolenDatasetError);
    EXPECT_EQ(D->State(), vcl::dsEdit);
    D->Cancel();
    EXPECT_EQ(D->State(), vcl::dsBrowse);
    EXPECT_EQ(SqliteRows(kSqlite), Before);
    ExpectGridMatchesFile();
    // An update the statement reports as failed with a warning code is not posted.
    D->Edit();
    D->FieldByName("v")->SetAsString("never");
    Lib().InjectStatus("dbpp_update", 100, 1);
    EXPECT_THROW(D->Post(), ESolenDatasetError);
    EXPECT_EQ(D->State(), vcl::dsEdit);
    D->Cancel();
    EXPECT_EQ(SqliteRows(kSqlite), Before);
    EXPECT_EQ(DatasetRows(*D), Before);
    // A read-only dataset refuses to edit.
    auto R = NewDataset(kSelect);
    R->Open();
    EXPECT_THROW(R->Edit(), vcl::EDatabaseError);
    EXPECT_EQ(R->State(), vcl::dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(RowCounts, SlxAsaDSEditTest, ::testing::Bool(),
                         [](const auto& I) { return slxtest::OnOff("RowCounts", I.param); });

}  // namespace
