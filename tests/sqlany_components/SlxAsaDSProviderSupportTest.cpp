// Provider support of the SQL Anywhere datasets over a real database:
// transactions seen from a second connection, statements with parameters,
// the application's update handler for inserts, updates and deletes,
// update errors that wrap the original, parameters, order and reset.
#include <gtest/gtest.h>

#include "platform/db/DBGrids.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Calls the provider support methods of TAsaDataset directly, the way a provider would, and checks
// the effect in the database through SqliteRows, which reads over another connection. Transactions
// put a provider flag on the dataset that holds it in its session until the transaction ends.
// Statements run through PSExecuteStatement, also from inside the update handler, and their errors
// go on to PSGetUpdateException. The rest covers copying parameters, the default order, the
// command text and the reset. SetUp gives every test the rows 1|one and 2|two.
class SlxAsaDSProviderSupportTest : public AsaDatasetFixture {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        SqliteExec(
            "create table t (id integer primary key, v varchar(20) not null);"
            "insert into t values (1, 'one'); insert into t values (2, 'two')");
    }
    // A provider parameter list: id, v.
    static vcl::TOwned<vcl::TParams> IdAndText(int Id, const std::string& Text) {
        // The names must match the :id and :v markers of the statements that use the list.
        auto P = vcl::MakeOwned<vcl::TParams>(nullptr);
        P->CreateParam(vcl::ftInteger, "id", vcl::ptInput)->SetValue(vcl::Variant(Id));
        P->CreateParam(vcl::ftString, "v", vcl::ptInput)->SetValue(vcl::Variant(Text));
        return P;
    }
};

TEST_F(SlxAsaDSProviderSupportTest, TransactionsCommitOrRollBackAsSeenFromAnotherConnection) {
    for (bool Commit : {true, false}) {
        SCOPED_TRACE(Commit);
        auto D = NewDataset("select id, v from t order by id");
        D->PSStartTransaction();
        EXPECT_TRUE(D->PSInTransaction());
        EXPECT_TRUE(D->HasDBFlag(flagProvider));
        EXPECT_TRUE(Session().Connected());
        auto P = IdAndText(10, "ten");
        // The result is the number of rows affected, here the one inserted.
        EXPECT_EQ(D->PSExecuteStatement("insert into t values (:id, :v)", P.get()), 1);
        // Another connection does not see it yet.
        EXPECT_TRUE(SqliteRows("select v from t where id = 10").empty());
        D->PSEndTransaction(Commit);
        EXPECT_FALSE(D->PSInTransaction());
        EXPECT_FALSE(D->HasDBFlag(flagProvider));
        EXPECT_EQ(SqliteRows("select v from t where id = 10"),
                  Commit ? std::vector<std::string>{"ten"} : std::vector<std::string>{});
        // The committed pass leaves row 10 behind; without this delete the second pass would fail
        // on the primary key.
        SqliteExec("delete from t where id = 10");
    }
}

TEST_F(SlxAsaDSProviderSupportTest, ASecondStartKeepsTheFirstTransactionsFlag) {
    auto D = NewDataset("select id, v from t");
    D->PSStartTransaction();
    // Caught by hand because the message is compared as well as the type.
    try {
        D->PSStartTransaction();
        FAIL() << "started twice";
    } catch (const ESolenException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_SESS_TRANS_ACTIVE);
    }
    // The first transaction still holds the dataset in its session.
    EXPECT_TRUE(D->HasDBFlag(flagProvider));
    EXPECT_TRUE(Session().Connected());
    EXPECT_TRUE(D->PSInTransaction());
    auto P = IdAndText(11, "eleven");
    // The refused start must leave the first transaction usable, so this insert and its commit
    // still go through.
    D->PSExecuteStatement("insert into t values (:id, :v)", P.get());
    D->PSEndTransaction(true);
    EXPECT_EQ(SqliteRows("select v from t where id = 11"), std::vector<std::string>{"eleven"});
    // Ending the transaction gives up the only hold the dataset had.
    EXPECT_EQ(D->DBFlags(), 0);
    // Without a session the start is refused and takes nothing.
    auto None = vcl::MakeOwned<TAsaDataset>(nullptr);
    EXPECT_THROW(None->PSStartTransaction(), ESolenException);
    EXPECT_EQ(None->DBFlags(), 0);
}

TEST_F(SlxAsaDSProviderSupportTest, UpdateHandlerAppliesInsertsUpdatesAndDeletes) {
    auto D = NewDataset("select id, v from t order by id");
    auto Delta = NewDataset("select id, v from t where id = 2");
    Delta->Open();
    EXPECT_FALSE(D->PSUpdateRecord(vcl::ukModify, Delta.get()));  // no handler
    // The cases run in order on one table, so each Rows is the state left by all cases up to it
    // and reordering them breaks the expectations. Applied is what PSUpdateRecord returns. The
    // statement runs in the handler whatever the action, so the skipped delete still removes row 3
    // and the failed update still leaves 2|x.
    const struct {
        vcl::TUpdateKind Kind;
        const char* SQL;
        vcl::TUpdateAction Action;
        bool Applied;
        std::vector<std::string> Rows;
    } Cases[] = {
        {vcl::ukInsert,
         "insert into t values (3, 'three')",
         vcl::uaApplied,
         true,
         {"1|one", "2|two", "3|three"}},
        {vcl::ukModify,
         "update t set v = 'TWO' where id = 2",
         vcl::uaApplied,
         true,
         {"1|one", "2|TWO", "3|three"}},
        {vcl::ukDelete, "delete from t where id = 1", vcl::uaApplied, true, {"2|TWO", "3|three"}},
        {vcl::ukDelete, "delete from t where id = 3", vcl::uaSkip, false, {"2|TWO"}},
        {vcl::ukModify, "update t set v = 'x' where id = 2", vcl::uaFail, false, {"2|x"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SQL);
        vcl::TDataSet* Seen = nullptr;
        vcl::TUpdateKind SeenKind = vcl::ukModify;
        // The handler receives the delta dataset but runs its statement on D. It captures
        // variables of this pass by reference, so it is set anew for each case.
        D->SetOnUpdateRecord([&](vcl::TDataSet* DS, vcl::TUpdateKind Kind, vcl::TUpdateAction& A) {
            Seen = DS;
            SeenKind = Kind;
            D->PSExecuteStatement(C.SQL, nullptr);
            // For uaFail the action is left as it came in, which shows that a handler that sets
            // nothing counts as not applied.
            if (C.Action != vcl::uaFail)
                A = C.Action;
        });
        EXPECT_EQ(D->PSUpdateRecord(C.Kind, Delta.get()), C.Applied);
        EXPECT_EQ(Seen, Delta.get());
        EXPECT_EQ(SeenKind, C.Kind);
        EXPECT_EQ(SqliteRows("select id, v from t order by id"), C.Rows);
    }
}

TEST_F(SlxAsaDSProviderSupportTest, UpdateErrorsWrapTheOriginal) {
    auto D = NewDataset("select id, v from t");
    std::exception_ptr Failure;
    int32_t Code = 0;
    try {
        auto P = IdAndText(1, "dup");
        D->PSExecuteStatement("insert into t values (:id, :v)", P.get());
    } catch (const ESolenDatasetError& E) {
        Failure = std::current_exception();
        Code = E.ErrorCode();
    }
    ASSERT_TRUE(Failure);
    EXPECT_LT(Code, 0);
    EXPECT_EQ(D->DBFlags(), 0);
    EXPECT_EQ(SqliteRows("select count(*) from t"), std::vector<std::string>{"2"});
    const vcl::EUpdateError Prev("previous", "", -5, 0, nullptr);
    const vcl::EUpdateError U = D->PSGetUpdateException(Failure, &Prev);
    EXPECT_EQ(U.ErrorCode(), Code);
    EXPECT_EQ(U.PreviousError(), -5);
    EXPECT_EQ(U.Context(), "");
    EXPECT_EQ(U.OriginalException(), Failure) << "the dataset error itself";
    // Any other exception gets the framework's translation.
    const vcl::EUpdateError Other =
        D->PSGetUpdateException(std::make_exception_ptr(vcl::Exception("plain")), nullptr);
    EXPECT_EQ(Other.ErrorCode(), 0);
    EXPECT_STREQ(Other.what(), "plain");
}

TEST_F(SlxAsaDSProviderSupportTest, ParametersOrderTableAndCommandText) {
    auto D = NewDataset("select id, v from t where id > :lo and v <> :skip order by v desc, id");
    D->ParamByName("lo")->SetAsInteger(0);
    D->ParamByName("lo")->SetParamType(sptInput);
    D->ParamByName("skip")->Clear();
    D->ParamByName("skip")->SetParamType(sptOutput);
    vcl::TParams* P = D->PSGetParams();
    ASSERT_EQ(P->Count(), 2);
    EXPECT_EQ(P->Items(0)->Name(), "lo");
    EXPECT_EQ(P->Items(0)->ParamType(), vcl::ptInput);
    EXPECT_EQ(P->Items(0)->Value().AsInteger(), 0);
    EXPECT_EQ(P->Items(1)->ParamType(), vcl::ptOutput);
    EXPECT_TRUE(P->Items(1)->IsNull());
    // And back: names, kinds and values stay.
    D->PSSetParams(P);
    EXPECT_EQ(D->ParamByName("lo")->GetAsInteger(), 0);
    EXPECT_EQ(D->ParamByName("skip")->ParamType(), sptOutput);
    EXPECT_EQ(D->ParamByName("skip")->Alias(), "skip");
    EXPECT_EQ(D->PSGetQuoteChar(), "\"");
    EXPECT_TRUE(D->PSIsSQLBased() && D->PSIsSQLSupported());
    EXPECT_EQ(D->PSGetTableName(), "t");
    EXPECT_EQ(D->PSGetDefaultOrder(), nullptr);  // closed: no index
    D->ParamByName("skip")->SetParamType(sptInput);
    D->ParamByName("skip")->SetAsString("none");
    D->Open();
    std::unique_ptr<vcl::TIndexDef> Order(D->PSGetDefaultOrder());
    ASSERT_NE(Order, nullptr);
    EXPECT_EQ(Order->Fields(), "id");
    EXPECT_EQ(Order->DescFields(), "v");
    D->Close();
    D->PSSetCommandText("");
    EXPECT_NE(D->SQL()->Text().find("order by v desc"), std::string::npos);
    D->PSSetCommandText("select id from t");
    EXPECT_EQ(vcl::TrimRight(D->SQL()->Text()), "select id from t");
    // A binary value of an open dataset goes out as a byte array; taking the
    // list back closes the dataset.
    D->SQL()->SetText("select id from t where :bin is not null");
    D->ParamByName("bin")->SetAsBinary(std::string("\0\xff\0", 3));
    D->Open();
    P = D->PSGetParams();
    ASSERT_EQ(P->Count(), 1);
    ASSERT_EQ(vcl::VarType(P->Items(0)->Value()), vcl::varArray | vcl::varByte);
    EXPECT_EQ(vcl::VarArrayHighBound(P->Items(0)->Value(), 1), 2);
    D->PSSetParams(P);
    EXPECT_FALSE(D->Active());
}

// A byte array from the provider keeps its bytes, zero bytes and all, and the
// reopened dataset binds them (a lost value would bind NULL and find nothing).
TEST_F(SlxAsaDSProviderSupportTest, ABinaryParameterSurvivesTheRoundTrip) {
    const std::string Bytes("\0\xff\0", 3);
    SqliteExec(
        "create table b (id integer primary key, v long binary);"
        "insert into b values (1, x'00ff00'); insert into b values (2, x'00ff');"
        "insert into b values (3, null)");
    auto D = NewDataset("select id from b where v = :bin order by id");
    D->ParamByName("bin")->SetAsBinary(Bytes);
    D->Open();
    ASSERT_EQ(DatasetRows(*D), std::vector<std::string>{"1"});
    vcl::TParams* P = D->PSGetParams();
    ASSERT_EQ(vcl::VarType(P->Items(0)->Value()), vcl::varArray | vcl::varByte);
    D->PSSetParams(P);
    EXPECT_FALSE(D->Active());
    TSolenParam* Bin = D->ParamByName("bin");
    EXPECT_FALSE(Bin->IsNull());
    EXPECT_TRUE(Bin->Bound());
    EXPECT_EQ(Bin->DataType(), stBlob);
    EXPECT_EQ(Bin->GetAsString(), Bytes);
    EXPECT_EQ(vcl::VarType(Bin->GetAsVariant()), vcl::varArray | vcl::varByte);
    D->Open();
    EXPECT_EQ(DatasetRows(*D), std::vector<std::string>{"1"});
    // And once more through the provider: the same list comes back.
    P = D->PSGetParams();
    ASSERT_EQ(P->Count(), 1);
    EXPECT_EQ(vcl::VarArrayHighBound(P->Items(0)->Value(), 1), 2);
}

TEST_F(SlxAsaDSProviderSupportTest, ResetRequeriesAtTheSameRecord) {
    auto D = NewDataset("select id, v from t order by id");
    D->Open();
    D->Next();
    // Changes the current record behind the open dataset, so the new text can only come from a
    // fresh query. Standing on record 2 rather than 1 shows that the position is restored too.
    SqliteExec("update t set v = 'changed' where id = 2");
    D->PSReset();
    EXPECT_EQ(RecordText(*D), "2|changed");
    EXPECT_EQ(DatasetRows(*D), SqliteRows("select id, v from t order by id"));
}

}  // namespace
