// TAsaDataset statements with parameters: repeated names, 64-bit and binary
// values, ExecSQL, master and detail, and procedures with two result sets.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/db/DBGrids.h"
#include "support/core/Raised.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

class SlxAsaDSStatementsTest : public AsaDatasetFixture {};

// With x = 1 and y = 5 the three conditions pick id 1, id 5 and, through id - 2 = 1, id 3. Row 3
// is found only if the second :x marker gets the value too, so a binding that stops at the first
// marker of a name would return 1 and 5.
TEST_F(SlxAsaDSStatementsTest, RepeatedNamesBindEveryMarker) {
    FillRows(5);
    auto D = NewDataset("select id from t where id = :x or id = :y or id - 2 = :x order by id");
    D->ParamByName("x")->SetAsInteger(1);
    D->ParamByName("y")->SetAsInteger(5);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id from t where id in (1, 3, 5) order by id"));
}

TEST_F(SlxAsaDSStatementsTest, LargeIntegersAndBytesArriveIntact) {
    Exec("create table v (k integer, big bigint, bin long binary)");
    auto D = NewDataset("insert into v values (:k, :big, :bin)");
    // The length of 5 is needed: without it the string constructor would stop at the leading zero
    // byte and bind an empty value. The bytes 00 01 FF 00 7A are what hex(bin) shows below.
    const std::string Bytes("\0\x01\xff\0z", 5);
    D->ParamByName("k")->SetAsInteger(1);
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point anywhere on the way would turn it into ...992 and fail the comparison.
    D->ParamByName("big")->SetAsLargeInt(9007199254740993LL);
    D->ParamByName("bin")->SetAsBinary(Bytes);
    D->ExecSQL();
    EXPECT_EQ(D->RowsAffected(), 1);
    EXPECT_EQ(SqliteRows("select big, hex(bin) from v"),
              (std::vector<std::string>{"9007199254740993|0001FF007A"}));
    // The same value found again through a parameter.
    auto Q = NewDataset("select k from v where big = :big");
    Q->ParamByName("big")->SetAsVariant(vcl::Variant(9007199254740993LL));
    Q->Open();
    EXPECT_EQ(DatasetRows(*Q), (std::vector<std::string>{"1"}));
    // And taken from a master's field.
    auto Master = NewDataset("select big from v");
    auto Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    Source->SetDataSet(Master.get());
    Q->Close();
    // The value set above would otherwise win over the master. Unbound, the parameter takes the
    // master field of the same name, big, when Q opens, which is why Master is opened first.
    Q->ParamByName("big")->SetBound(false);
    Q->SetDataSource(Source.get());
    Master->Open();
    Q->Open();
    EXPECT_EQ(Q->ParamByName("big")->GetAsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(DatasetRows(*Q), (std::vector<std::string>{"1"}));
    // Q was declared before Source and so outlives it, as locals are destroyed in reverse order.
    // The link is cut while both still exist.
    Q->SetDataSource(nullptr);
}

TEST_F(SlxAsaDSStatementsTest, ExecSQLKeepsOrDropsThePrepare) {
    FillRows(3);
    auto D = NewDataset("update t set v = :v where id >= :id");
    D->ParamByName("v")->SetAsString("changed");
    D->ParamByName("id")->SetAsInteger(2);
    // Run without a Prepare, ExecSQL prepares for itself and drops the statement afterwards, so
    // neither Prepared nor a database flag remains. After the explicit Prepare further down, the
    // statement survives the call.
    D->ExecSQL();
    EXPECT_EQ(D->RowsAffected(), 2);
    EXPECT_FALSE(D->Prepared());
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_EQ(SqliteRows("select v from t order by id"),
              (std::vector<std::string>{"row1", "changed", "changed"}));
    D->Prepare();
    // Only id changes between the two runs. The prepared statement reads parameter values when it
    // runs, so id >= 1 now reaches all three rows, while v still holds "changed".
    D->ParamByName("id")->SetAsInteger(1);
    D->ExecSQL();
    EXPECT_EQ(D->RowsAffected(), 3);
    EXPECT_TRUE(D->Prepared());
    // New text on a prepared dataset replaces the old statement. The table does not exist, and the
    // failed run must release everything: no flags stay set and the session counts no dataset.
    D->SQL()->SetText("update nowhere set x = 1");
    EXPECT_THROW(D->ExecSQL(), ESolenDatasetError);
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_EQ(Session().GetDataSetCount(), 0);
}

// An update that finds no row reports a warning, and is not done.
TEST_F(SlxAsaDSStatementsTest, WarningWithNoRowIsNotSuccess) {
    FillRows(1);
    auto D = NewDataset("update t set v = 'x' where id = 1");
    // Row 1 exists, so the update would succeed by itself; the exception can come only from the
    // injected status.
    Lib().InjectStatus("dbpp_execute_into", 100);
    EXPECT_THROW(D->ExecSQL(), ESolenDatasetError);
    EXPECT_EQ(D->DBFlags(), 0);
}

TEST_F(SlxAsaDSStatementsTest, DetailFollowsTheMaster) {
    FillRows(3, "m");
    SqliteExec(
        "create table d (id integer primary key, m integer, x varchar(10));"
        "insert into d values (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c'), (4, 3, 'd');");
    auto Master = NewDataset("select id, v from m order by id");
    auto Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    Source->SetDataSet(Master.get());
    auto Detail = NewDataset("select x from d where m = :id order by id");
    Detail->SetDataSource(Source.get());
    auto DetailSource = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    DetailSource->SetDataSet(Detail.get());
    vcl::TGridDataLink Grid(3);
    // The grid link is attached before anything opens, so its rows below come from the events of
    // the datasets and not from a read by the test.
    Grid.SetDataSource(DetailSource.get());
    Master->Open();
    Detail->Open();
    EXPECT_EQ(Grid.Rows(), (std::vector<std::string>{"a", "b"}));
    for (int Id = 1; Id <= 3; ++Id) {
        EXPECT_EQ(DatasetRows(*Detail),
                  SqliteRows("select x from d where m = " + std::to_string(Id) + " order by id"));
        // The third call finds no further row and leaves the master at its end, so First is needed
        // before the grid is checked again.
        Master->Next();
    }
    Master->First();
    EXPECT_EQ(Grid.Rows(), (std::vector<std::string>{"a", "b"}));
    Master->Next();
    EXPECT_EQ(Grid.Rows(), (std::vector<std::string>{"c"}));
    // A bound parameter keeps its own value whatever the master does.
    Detail->Close();
    Detail->ParamByName("id")->SetAsInteger(3);
    Detail->Open();
    // The master now stands on id 1, whose details are a and b. Getting d, the row with m = 3,
    // shows that the assigned value was used.
    Master->First();
    EXPECT_EQ(DatasetRows(*Detail), (std::vector<std::string>{"d"}));
    // Detail already takes its parameters from Master, so this link would close a circle, and it
    // is refused.
    EXPECT_THROW(Master->SetDataSource(DetailSource.get()), vcl::EDatabaseError);
    Grid.SetDataSource(nullptr);
    Detail->SetDataSource(nullptr);
}

TEST_F(SlxAsaDSStatementsTest, ResumeStepsThroughTwoResultSets) {
    auto S = NewSQL(false);
    ASSERT_TRUE(S->ExecuteImmediate(
        "create procedure two_sets() begin select 1 as a; select 'x' as b, 2 as c; end"))
        << S->GetLastError();
    auto D = NewDataset("call two_sets()");
    D->SetReadOnly(false);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(D->StillInProc());
    D->Resume();
    EXPECT_TRUE(D->Active());
    EXPECT_FALSE(D->CanModify());
    EXPECT_EQ(D->FieldCount(), 2);
    EXPECT_EQ(DatasetRows(*D), (std::vector<std::string>{"x|2"}));
    D->Resume();
    EXPECT_FALSE(D->Active());
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_EQ(slxtest::RaisedText<vcl::EDatabaseError>([&] { D->Resume(); }),
              SSlxStoredProcCompleted);
}

}  // namespace

namespace {

using namespace slx;

class SlxAsaDSProviderTest : public slxtest::AsaDatasetFixture {};

TEST_F(SlxAsaDSProviderTest, ProviderStatementsRunOnATemporaryDataset) {
    FillRows(4);
    auto D = NewDataset("select id from t");
    vcl::TParams P(nullptr);
    P.CreateParam(vcl::ftInteger, "id", vcl::ptInput)->SetValue(vcl::Variant(2));
    EXPECT_EQ(D->PSExecuteStatement("delete from t where id > :id", &P), 2);
    EXPECT_EQ(D->DBFlags(), 0);
    vcl::TDataSet* Result = nullptr;
    D->PSExecuteStatement("select id from t order by id", nullptr, &Result);
    ASSERT_NE(Result, nullptr);
    vcl::TOwned<vcl::TDataSet> Owned(Result);
    EXPECT_TRUE(Result->Active());
    auto* Shared = dynamic_cast<TAsaCustomDataset*>(Result);
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Shared->GetSession(), &Session());
    EXPECT_EQ(DatasetRows(*Result), SqliteRows("select id from t order by id"));
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_THROW(D->PSExecuteStatement("delete from nowhere", nullptr), ESolenDatasetError);
    EXPECT_EQ(D->DBFlags(), 0);
    // Inside a provider transaction the flag stays held, also after an error.
    D->PSStartTransaction();
    EXPECT_EQ(D->PSExecuteStatement("delete from t where id = 1", nullptr), 1);
    EXPECT_THROW(D->PSExecuteStatement("delete from nowhere", nullptr), ESolenDatasetError);
    EXPECT_EQ(int(D->DBFlags()), 1 << flagProvider);
    D->PSEndTransaction(true);
}

}  // namespace
