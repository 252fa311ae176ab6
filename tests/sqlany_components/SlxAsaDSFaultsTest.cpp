// A TAsaDataset under faults: a status injected at one client call (-300, or
// -308 that ends the connection) or a connection dropped as a server would,
// at each step of the dataset's work. The failing step raises that error,
// a change is stored whole or not at all (read back with SQLite), and
// afterwards the dataset and a grid show what the database holds.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

#include "platform/db/DBGrids.h"
#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

constexpr const char* kSelect = "select id, v from t order by id";
constexpr const char* kSqlite = "select id, v from t order by id";
constexpr int kRows = 12;

enum class TFault { Status300, Status308, Dropped };

const char* FaultName(TFault F) {
    switch (F) {
        case TFault::Status300:
            return "status -300";
        case TFault::Status308:
            return "status -308";
        default:
            return "dropped connection";
    }
}

// What the failing step's error names.
const char* FaultText(TFault F) {
    return F == TFault::Status300 ? "Error -300" : "Error -308";
}

struct TOutcome {
    bool Raised = false;
    std::string Message;
};

TOutcome Attempt(const std::function<void()>& Step) {
    TOutcome R;
    try {
        Step();
    } catch (const std::exception& E) {
        R.Raised = true;
        R.Message = E.what();
    }
    return R;
}

struct TParam {
    bool RowCounts;
    int GridRows;
};

void PrintTo(const TParam& P, std::ostream* Os) {
    *Os << (P.RowCounts ? "row counts" : "no row counts") << ", grid of " << P.GridRows;
}

class SlxAsaDSFaultsTest : public AsaDatasetFixture, public ::testing::WithParamInterface<TParam> {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        FillRows(kRows);
        Session().SetWantRowCounts(GetParam().RowCounts);
    }
    void TearDown() override {
        Unlink();
        AsaDatasetFixture::TearDown();
    }
    // An editable dataset on kSelect (not yet open) with a grid linked.
    void NewEditable() {
        Unlink();
        if (!Session().Connected())
            Connect();
        D = NewDataset(kSelect);
        D->SetReadOnly(false);
        Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
        Source->SetDataSet(D.get());
        Grid = std::make_unique<vcl::TGridDataLink>(GetParam().GridRows);
        Grid->SetDataSource(Source.get());
    }
    void Unlink() {
        if (Grid)
            Grid->SetDataSource(nullptr);
        Grid.reset();
        D.reset();
        Source.reset();
    }
    void Inject(TFault F, const std::string& Entry) {
        if (F == TFault::Dropped)
            ASSERT_TRUE(Lib().DropConnection(Session().OwnSqlca()));
        else
            Lib().InjectStatus(Entry, F == TFault::Status300 ? -300 : -308, 1);
    }
    // Step run with fault F at Entry raises the fault's message; only a
    // plain -300 leaves the session connected. AtRequery: the fault waits
    // for the dataset's next reopen.
    TOutcome FailAt(TFault F, const std::string& Entry, const std::function<void()>& Step,
                    bool AtRequery = false) {
        bool Armed = true;
        if (AtRequery) {
            D->SolenSQL()->SetAfterOpen([&](vcl::TObject*) {
                if (std::exchange(Armed, false))
                    Inject(F, Entry);
            });
        } else {
            Inject(F, Entry);
        }
        const TOutcome R = Attempt(Step);
        if (AtRequery)
            D->SolenSQL()->SetAfterOpen(nullptr);
        Lib().InjectStatus(Entry, 0, 0);
        EXPECT_TRUE(R.Raised);
        EXPECT_NE(R.Message.find(FaultText(F)), std::string::npos) << R.Message;
        EXPECT_EQ(Session().Connected(), F == TFault::Status300);
        return R;
    }
    void GoToId(int Id) {
        D->First();
        while (!D->Eof() && D->FieldByName("id")->AsInteger() != Id)
            D->Next();
        ASSERT_FALSE(D->Eof()) << Id;
    }
    // After the fault: a lost connection leaves the dataset closed and the
    // grid empty; Cancel, Close and Refresh work, and once open again the
    // dataset and the grid show the file's rows.
    void ExpectRecovers() {
        if (!Session().Connected()) {
            EXPECT_FALSE(D->Active());
            EXPECT_TRUE(Grid->Rows().empty());
            EXPECT_NO_THROW(D->Cancel());
            EXPECT_NO_THROW(D->Close());
            Connect();
        }
        if (D->Active()) {
            EXPECT_NO_THROW(D->Cancel());
            EXPECT_EQ(D->State(), vcl::dsBrowse);
            EXPECT_NO_THROW(D->Refresh());
        } else {
            ASSERT_NO_THROW(D->Open());
        }
        const std::vector<std::string> Rows = SqliteRows(kSqlite);
        EXPECT_EQ(DatasetRows(*D), Rows);
        D->First();
        const size_t Shown = std::min(Rows.size(), size_t(GetParam().GridRows));
        EXPECT_EQ(Grid->Rows(), std::vector<std::string>(Rows.begin(), Rows.begin() + long(Shown)));
    }

    vcl::TOwned<TAsaDataset> D;
    vcl::TOwned<vcl::TDataSource> Source;
    std::unique_ptr<vcl::TGridDataLink> Grid;
};

// One step of the dataset's work and the client calls a fault can hit in it.
struct TStep {
    const char* Name;
    std::function<void()> Before;  // on a healthy connection
    std::function<void()> Step;
    std::vector<const char*> Entries;
};

TEST_P(SlxAsaDSFaultsTest, ReadingStepsRaiseTheFaultAndLeaveTheRowsAlone) {
    auto Open = [this] { D->Open(); };
    const std::vector<TStep> Steps = {
        {"open", nullptr, Open, {"dbpp_open", "dbpp_fetch_array"}},
        {"walk forward",
         Open,
         [this] {
             D->MoveBy(4);
             while (!D->Eof())
                 D->Next();
         },
         {"dbpp_fetch_array"}},
        {"walk backward",
         Open,
         [this] {
             D->Last();
             while (!D->Bof())
                 D->Prior();
         },
         {"dbpp_fetch", "dbpp_fetch_array"}},
        {"locate", Open, [this] { D->Locate("id", vcl::Variant(9), {}); }, {"dbpp_fetch_array"}},
        {"lookup",
         Open,
         [this] { D->Lookup("id", vcl::Variant(9), "v"); },
         {"dbpp_fetch", "dbpp_fetch_array"}},
        {"find key",
         Open,
         [this] { D->FindKey({vcl::Variant(9)}); },
         {"dbpp_fetch", "dbpp_fetch_array"}},
        {"edit",
         [this] {
             D->Open();
             GoToId(5);
         },
         [this] { D->Edit(); },
         {"dbpp_fetch_array"}},
    };
    const std::vector<std::string> Before = SqliteRows(kSqlite);
    for (const TStep& S : Steps) {
        for (TFault F : {TFault::Status300, TFault::Status308, TFault::Dropped}) {
            for (const char* Entry : S.Entries) {
                SCOPED_TRACE(std::string(S.Name) + ", " + FaultName(F) + " at " + Entry);
                NewEditable();
                if (S.Before)
                    S.Before();
                FailAt(F, Entry, S.Step);
                EXPECT_EQ(SqliteRows(kSqlite), Before);
                ExpectRecovers();
                if (F == TFault::Dropped)
                    break;  // the first call fails, whichever it is
            }
        }
    }
}

enum TStored { No, Yes, Either };

// A call a fault can hit, and whether the change is in the file when the
// fault hits it with -300 and with -308 (a fetch can fail before or after
// the write, depending on the grid). AtRequery: the fault waits for the
// requery's reopen, so it hits the first such call of the requery.
struct TEntry {
    const char* Call;
    TStored Stored300;
    TStored Stored308;
    bool AtRequery = false;
};

// A change step and the calls a fault can hit (a write or commit that failed
// left nothing; a requery that failed after the commit found it stored).
struct TChange {
    const char* Name;
    std::function<void()> Before;
    std::function<void()> Step;
    std::vector<TEntry> Entries;
    std::vector<std::string> Changed;  // the file once stored
};

// The calls of a change that Write writes, then committed and requeried.
std::vector<TEntry> WrittenAndRequeried(const char* Write) {
    return {{Write, No, No},
            {"dbpp_commit", No, No},
            {"dbpp_open", Yes, Yes},
            {"dbpp_fetch_array", Either, Either},
            {"dbpp_fetch", Either, Either},
            {"dbpp_fetch", Yes, Yes, true}};
}

std::vector<std::string> FileRows(const std::function<void(std::vector<std::string>&)>& Change) {
    std::vector<std::string> Rows;
    for (int i = 1; i <= kRows; ++i)
        Rows.push_back(std::to_string(i) + "|row" + std::to_string(i));
    Change(Rows);
    return Rows;
}

TEST_P(SlxAsaDSFaultsTest, ChangesRaiseTheFaultAndAreStoredWholeOrNotAtAll) {
    const auto EditFive = [this] {
        D->Open();
        GoToId(5);
        D->Edit();
        D->FieldByName("v")->SetAsString("edited");
    };
    const std::vector<TChange> Changes = {
        {"post an edit", EditFive, [this] { D->Post(); }, WrittenAndRequeried("dbpp_update"),
         FileRows([](auto& R) { R[4] = "5|edited"; })},
        {"post an append",
         [this] {
             D->Open();
             D->Append();
             D->FieldByName("id")->SetAsInteger(100);
             D->FieldByName("v")->SetAsString("new");
         },
         [this] { D->Post(); }, WrittenAndRequeried("dbpp_put_into"),
         FileRows([](auto& R) { R.push_back("100|new"); })},
        {"append a record", [this] { D->Open(); },
         [this] {
             D->AppendRecord({vcl::Variant(100), vcl::Variant("new")});
         },
         WrittenAndRequeried("dbpp_put_into"), FileRows([](auto& R) { R.push_back("100|new"); })},
        {"delete",
         [this] {
             D->Open();
             GoToId(5);
         },
         [this] { D->Delete(); }, WrittenAndRequeried("dbpp_delete"),
         FileRows([](auto& R) { R.erase(R.begin() + 4); })},
        {"commit",
         [this, &EditFive] {
             ASSERT_TRUE(Session().StartTransaction());
             EditFive();
             D->Post();
         },
         [this] {
             if (!Session().Commit())
                 throw std::runtime_error(Session().LastError());
         },
         {{"dbpp_commit", No, Yes}},
         FileRows([](auto& R) { R[4] = "5|edited"; })},
    };
    const std::vector<std::string> Before = SqliteRows(kSqlite);
    for (const TChange& C : Changes) {
        for (TFault F : {TFault::Status300, TFault::Status308, TFault::Dropped}) {
            for (const auto& [Entry, Stored300, Stored308, AtRequery] : C.Entries) {
                SCOPED_TRACE(std::string(C.Name) + ", " + FaultName(F) + " at " + Entry +
                             (AtRequery ? " of the requery" : ""));
                SqliteExec("delete from t;");
                SqliteExec(
                    "insert into t values (1, 'row1'), (2, 'row2'), (3, 'row3'), "
                    "(4, 'row4'), (5, 'row5'), (6, 'row6'), (7, 'row7'), (8, 'row8'), "
                    "(9, 'row9'), (10, 'row10'), (11, 'row11'), (12, 'row12');");
                NewEditable();
                C.Before();
                const TOutcome R = FailAt(F, Entry, C.Step, AtRequery);
                const TStored Expected = F == TFault::Status300   ? Stored300
                                         : F == TFault::Status308 ? Stored308
                                                                  : No;
                const std::vector<std::string> File = SqliteRows(kSqlite);
                if (Expected == Either)
                    EXPECT_TRUE(File == Before || File == C.Changed);
                else
                    EXPECT_EQ(File, Expected == Yes ? C.Changed : Before);
                // A change that the requery found stored says so, and no edit
                // is left open. (A failed commit at -308 is made good by the
                // commit when the session closes.)
                const std::string At = Entry;
                if (File == C.Changed && (At == "dbpp_open" || At == "dbpp_fetch")) {
                    EXPECT_EQ(R.Message.rfind("The change was saved, but the dataset could not "
                                              "be refreshed: ",
                                              0),
                              0u)
                        << R.Message;
                }
                if (File == C.Changed) {
                    EXPECT_NE(D->State(), vcl::dsEdit);
                    EXPECT_NE(D->State(), vcl::dsInsert);
                }
                if (Session().Connected() && Session().InTransaction())
                    Session().Rollback();
                ExpectRecovers();
                if (F == TFault::Dropped)
                    break;
            }
        }
    }
}

// The refresh after a saved change failed: a retry from the error event only
// refreshes, so the change is not written a second time.
TEST_P(SlxAsaDSFaultsTest, RetryAfterAFailedRefreshDoesNotStoreTheChangeTwice) {
    NewEditable();
    D->SetOnPostError([](vcl::TDataSet*, vcl::EDatabaseError&, vcl::TDataAction& Action) {
        Action = vcl::daRetry;
    });
    D->Open();
    D->Append();
    D->FieldByName("id")->SetAsInteger(100);
    D->FieldByName("v")->SetAsString("new");
    Lib().InjectStatus("dbpp_open", -300, 1);
    ASSERT_NO_THROW(D->Post());
    EXPECT_EQ(D->State(), vcl::dsBrowse);
    EXPECT_EQ(SqliteRows("select count(*) from t where id = 100"), std::vector<std::string>{"1"});
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
}

std::string ParamName(const ::testing::TestParamInfo<TParam>& Info) {
    return std::string(Info.param.RowCounts ? "RowCounts" : "NoRowCounts") + "Grid" +
           std::to_string(Info.param.GridRows);
}

INSTANTIATE_TEST_SUITE_P(RowCountsAndGrids, SlxAsaDSFaultsTest,
                         ::testing::Values(TParam{true, 3}, TParam{false, 3}, TParam{true, 10},
                                           TParam{false, 10}),
                         ParamName);

// A one-row result: the first fetch ending the connection used to crash.
class SlxAsaDSOneRowFaultTest : public AsaDatasetFixture {};

TEST_F(SlxAsaDSOneRowFaultTest, ALostConnectionAtTheFirstFetchRaisesIt) {
    FillRows(1);
    auto D = NewDataset(kSelect);
    Lib().InjectStatus("dbpp_fetch_array", -308, 1);
    const TOutcome R = Attempt([&] { D->Open(); });
    EXPECT_TRUE(R.Raised);
    EXPECT_NE(R.Message.find("Error -308"), std::string::npos) << R.Message;
    EXPECT_FALSE(D->Active());
    EXPECT_FALSE(Session().Connected());
    D->Open();
    EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
}

// A connection lost while a dataset closes its cursor: the close itself
// succeeds, and the session notices once, as it does for other calls.
TEST_F(SlxAsaDSOneRowFaultTest, ALostConnectionAtCloseClosesTheSession) {
    FillRows(3);
    int Terminated = 0;
    Session().SetOnConnectionTerminated([&](vcl::TObject*) { ++Terminated; });
    auto D = NewDataset(kSelect);
    // With the commit after the close and without it.
    for (bool AutoCommit : {true, false}) {
        SCOPED_TRACE(AutoCommit ? "auto commit" : "no auto commit");
        Terminated = 0;
        Session().SetAutoCommit(AutoCommit);
        D->Open();
        ASSERT_TRUE(Lib().DropConnection(Session().OwnSqlca()));
        EXPECT_NO_THROW(D->Close());
        EXPECT_FALSE(Session().Connected());
        EXPECT_EQ(Terminated, 1);
        D->Open();
        EXPECT_TRUE(Session().Connected());
        EXPECT_EQ(DatasetRows(*D), SqliteRows(kSqlite));
        D->Close();
    }
}

}  // namespace
