// The catalog lookups on the real road: sessions found on forms and data
// modules by their database's short name, and the tables, procedures and
// columns of that database; names with quotes and blanks travel as values,
// and failures leave the list ended and the session as it was.
#include <gtest/gtest.h>
#include <set>

#include "design/SlxApp.h"
#include "platform/forms/Controls.h"
#include "sqlany_components/SlxAsaDS.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;

// A TAsaDataset that keeps the SQL lines of every instance when freed.
class TKeptDataset : public TAsaDataset {
public:
    using TAsaDataset::TAsaDataset;
    // Holds one entry for each freed instance. It is static because the lookups free their
    // datasets before they return, so a test has no instance left to ask.
    static std::vector<std::vector<std::string>> Sent;
    // The lines are copied before the base method runs, while the SQL list is sure to exist.
    void BeforeDestruction() override {
        std::vector<std::string> Lines;
        for (int I = 0; I < SQL()->Count(); ++I)
            Lines.push_back(SQL()->Get(I));
        Sent.push_back(Lines);
        TAsaDataset::BeforeDestruction();
    }
};
std::vector<std::vector<std::string>> TKeptDataset::Sent;

class SlxAppLookupTest : public slxtest::AsaSqlFixture {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        // Sent is shared by all tests of the class, so entries of an earlier test must not be
        // counted in this one.
        TKeptDataset::Sent.clear();
        Form = vcl::MakeOwned<vcl::TForm>(nullptr);
        Module = vcl::MakeOwned<vcl::TDataModule>(nullptr);
        // The form now owns the base fixture's session, which is how a search through the
        // components of forms comes across it.
        Form->InsertComponent(&Session());
        List = vcl::MakeOwned<vcl::TStringList>();
    }
    void TearDown() override {
        // A form frees the components it still owns. The session belongs to the base fixture, so
        // it has to leave the form before Form is reset.
        Form->RemoveComponent(&Session());
        Module.reset();
        Form.reset();
        AsaSqlFixture::TearDown();
    }
    // A session owned by Owner with LoginDatabase Database.
    TAsaSession* Put(vcl::TComponent* Owner, const std::string& Database) {
        // Owner frees the session; callers keep the pointer just to compare it with what a lookup
        // returns.
        auto* S = vcl::Create<TAsaSession>(Owner);
        S->SetLoginDatabase(Database);
        return S;
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> Out;
        for (int I = 0; I < List->Count(); ++I)
            Out.push_back(List->Get(I));
        return Out;
    }

    vcl::TOwned<vcl::TForm> Form;
    vcl::TOwned<vcl::TDataModule> Module;
    vcl::TOwned<vcl::TStringList> List;
    // Passed to the lookups as the dataset class to create, so their queries end up in
    // TKeptDataset::Sent.
    TSolenDatasetClass Kept = SlxDatasetClass<TKeptDataset>();
};

TEST_F(SlxAppLookupTest, DatabasesOfFormsAndDataModulesSortedWithRepeats) {
    Session().SetLoginDatabase("/db/sales.db");
    TAsaSession* OnModule = Put(Module.get(), "/x/Sales.db");
    TAsaSession* Hr = Put(Module.get(), "/db/hr.db");
    Put(Form.get(), "   ");  // blank: not listed
    Put(Form.get(), "");
    // A leftover entry shows that the lookup replaces the content of the list: with "old" kept,
    // the count below would be 4.
    List->Add("old");
    SlxGetDatabaseNames(List.get());
    // Five sessions exist and two have a blank database, which leaves hr and the two spellings of
    // sales.
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->Get(0), "hr");
    EXPECT_EQ(List->Objects(0), Hr);
    // Equal names sort together, in an order of their own.
    std::set<std::string> Names = {List->Get(1), List->Get(2)};
    // The list keeps the case of each name, whereas SlxFindDatabase ignores it: "/other/SALES.DB"
    // finds the same session as "sales".
    EXPECT_EQ(Names, (std::set<std::string>{"sales", "Sales"}));
    std::set<vcl::TObject*> Sales = {List->Objects(1), List->Objects(2)};
    EXPECT_EQ(Sales, (std::set<vcl::TObject*>{&Session(), OnModule}));
    // A full path, a file name and a short name find the first of them.
    for (const char* Name : {"sales.db", "/other/SALES.DB", "sales"})
        EXPECT_EQ(SlxFindDatabase(Name), List->Objects(1)) << Name;
    EXPECT_EQ(SlxFindDatabase("hr"), Hr);
    EXPECT_EQ(SlxFindDatabase("payroll.db"), nullptr);
}

TEST_F(SlxAppLookupTest, TablesAndProceduresWithAndWithoutOwner) {
    Exec("create table cust (id integer primary key, name varchar(20))");
    Exec("create table acct (id integer)");
    Exec("create procedure sp_b() begin select 1 as a; end");
    Exec("create procedure sp_a() begin select 1 as a; end");
    Session().Close();
    Session().SetKeepConnection(false);
    const std::string Select =
        "select user_name, table_name from sys.systable, sys.sysuserperms where "
        "creator=user_id and table_type='BASE'";
    struct Case {
        bool AllCreators, WithOwner;
        std::vector<std::string> Lines;
        std::vector<std::string> Expected;
    } Cases[] = {
        {false, true, {Select, " and creator=1", " order by 1,2"}, {"DBA.acct", "DBA.cust"}},
        {true, false, {Select, " order by 1,2"}, {"acct", "cust"}},
    };
    for (const Case& C : Cases) {
        TKeptDataset::Sent.clear();
        SlxGetTableNames("test.db", C.AllCreators, C.WithOwner, List.get(), Kept);
        std::vector<std::string> Found = Items();
        for (const std::string& E : C.Expected)
            EXPECT_NE(std::find(Found.begin(), Found.end(), E), Found.end()) << E;
        ASSERT_EQ(TKeptDataset::Sent.size(), 1u);
        EXPECT_EQ(TKeptDataset::Sent[0], C.Lines);
        EXPECT_EQ(List->UpdateCount(), 0);
        EXPECT_FALSE(Session().Connected()) << "joined for the call, left again";
    }
    SlxGetStoredProcNames("test", true, List.get(), Kept);
    std::vector<std::string> Procs = Items();
    auto A = std::find(Procs.begin(), Procs.end(), "DBA.sp_a");
    auto B = std::find(Procs.begin(), Procs.end(), "DBA.sp_b");
    ASSERT_NE(A, Procs.end());
    ASSERT_NE(B, Procs.end());
    EXPECT_LT(A, B) << "the server's order";
    SlxGetStoredProcNames("test", false, List.get(), Kept);
    Procs = Items();
    EXPECT_NE(std::find(Procs.begin(), Procs.end(), "sp_a"), Procs.end());
}

TEST_F(SlxAppLookupTest, ColumnsByTableWithOwnerBlanksAndQuotesAsValues) {
    Exec("create table cust (id integer primary key, name varchar(20), born date)");
    // The columns are declared as z, y so that a list sorted by name would differ from the
    // expected one.
    Exec("create table \"o'k t\" (z integer, y integer)");
    struct Case {
        std::string Table;
        std::vector<std::string> Expected;
        // The number of datasets used. It is 0 where no table name is left after trimming, as with
        // "DBA." or blanks alone. A name that matches nothing, such as "nobody.cust", still costs
        // one query and gives an empty list.
        size_t Queries;
    } Cases[] = {
        {"cust", {"id", "name", "born"}, 1},
        {"DBA.cust", {"id", "name", "born"}, 1},
        {"  DBA  .  cust  ", {"id", "name", "born"}, 1},
        {"o'k t", {"z", "y"}, 1},
        {"nobody.cust", {}, 1},
        {"cust' or '1'='1", {}, 1},
        {"DBA.", {}, 0},
        {"   ", {}, 0},
    };
    for (const Case& C : Cases) {
        // Cleared for each case, so that the size checked below counts the queries of this one
        // call.
        TKeptDataset::Sent.clear();
        SlxGetFieldNames("test.db", C.Table, List.get(), Kept);
        EXPECT_EQ(Items(), C.Expected) << "[" << C.Table << "]";
        EXPECT_EQ(TKeptDataset::Sent.size(), C.Queries) << "[" << C.Table << "]";
        // The table name must not appear in any SQL line. That is why "cust' or '1'='1" is just a
        // name that no table has, and yields no columns.
        for (const auto& Lines : TKeptDataset::Sent)
            for (const std::string& L : Lines)
                EXPECT_EQ(L.find("cust"), std::string::npos) << "a name in the SQL text: " << L;
    }
    EXPECT_TRUE(Session().Connected()) << "a connected session stays connected";
}

TEST_F(SlxAppLookupTest, UnknownDatabasesAndFailedConnectsLeaveNothingBehind) {
    List->Add("old");
    // No session has this database, so the list is emptied and no dataset is ever created.
    SlxGetTableNames("payroll", true, true, List.get(), Kept);
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(TKeptDataset::Sent.empty());

    // An open session would not need its password again. Closing it first forces the calls below
    // to connect with the wrong one.
    Session().Close();
    Session().SetLoginPassword("wrong");
    using Call = std::function<void()>;
    const Call Calls[] = {
        [&] { SlxGetTableNames("test", true, true, List.get(), Kept); },
        [&] { SlxGetStoredProcNames("test", true, List.get(), Kept); },
        [&] { SlxGetFieldNames("test", "cust", List.get(), Kept); },
    };
    for (const Call& C : Calls) {
        // Put back in every round, because the call before has emptied the list.
        List->Add("old");
        // The failure must reach the caller, yet the list has to be empty with its updates ended
        // and the session left without datasets or a connection.
        EXPECT_ANY_THROW(C());
        EXPECT_TRUE(Items().empty());
        EXPECT_EQ(List->UpdateCount(), 0);
        EXPECT_EQ(Session().SessionCount(), 0);
        EXPECT_FALSE(Session().Connected());
    }
}

}  // namespace
