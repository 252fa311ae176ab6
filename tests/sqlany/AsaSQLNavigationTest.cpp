// Array fetch and cursor navigation through the stand-in client library.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "support/platform/CaseName.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// The cursor as the application sees it: P is -1 before the first row, R
// after the last; Current tells whether row P is in the record buffer.
struct TModel {
    // Number of rows, 0 included. P stays between -1 and R, so with no rows it moves between -1
    // and 0, neither of which is a row.
    int R;
    int P = -1;
    bool Current = false;

    bool First() {
        P = R > 0 ? 0 : -1;
        return Current = R > 0;
    }
    bool Next() {
        // Stopping at R means that further calls past the end do not count: with 4 rows P goes 3,
        // 4, 4, and a single Prev is back on row 3.
        P = std::min(P + 1, R);
        return Current = P < R;
    }
    bool Prev() {
        // The same holds at the front: after several calls before the first row, one Next reaches
        // row 0.
        P = std::max(P - 1, -1);
        return Current = P >= 0;
    }
    bool Last() {
        // On an empty result Last ends after the rows, at 0, whereas First ends before them, at
        // -1. Both report that there is no current row.
        P = R > 0 ? R - 1 : R;
        return Current = R > 0;
    }
    // Loads the row at P again without moving, and fails when P is before the first or after the
    // last row.
    bool Curr() { return Current = P >= 0 && P < R; }
    void MoveTo(int Row) {
        // Targets outside the result are pulled to its ends: with 9 rows, -1 stays -1, 99 becomes
        // 9 and 8 is the last row.
        P = Row < 0 ? -1 : (Row >= R ? R : Row);
        // A move places the cursor but loads nothing, so a row is current again after the next
        // successful step. In "M3 C" the C loads row 3, whose id is 4.
        Current = false;
    }
};

struct TStep {
    char Op;
    int Arg = 0;
};

// Splits the text at blanks. The first letter is the operation, and what follows an M is its row
// number, so "M-1" becomes operation M with -1. Reading with the stream operator yields no empty
// words, so W[0] exists; an M without a number would make stoi throw.
std::vector<TStep> Steps(const std::string& Text) {
    std::vector<TStep> Out;
    std::istringstream In(Text);
    for (std::string W; In >> W;) {
        TStep S{W[0]};
        if (S.Op == 'M')
            S.Arg = std::stoi(W.substr(1));
        Out.push_back(S);
    }
    return Out;
}

class AsaSQLNavigationTest : public AsaSqlFixture,
                             public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// MaxFetchCount is 4 here, so 0, 1, 4 and 5 rows cover an empty result, a
// short block, one full block and a block edge; 9 rows cross two edges.
TEST_P(AsaSQLNavigationTest, SequencesMatchTheModel) {
    const int Rows = std::get<0>(GetParam());
    const bool RowCounts = std::get<1>(GetParam());
    // Set on the session before the statement opens, so that the cursor is opened with this
    // setting.
    Session().SetWantRowCounts(RowCounts);
    MakeRows(Rows);
    // The sequences run past both ends and back, turn round inside and at the edge of a block, and
    // load after moves. One text means different things for different row counts: M8 is the last
    // row of 9, but lands after the end of 5.
    const char* Sequences[] = {
        "F N N N N N N N N N N N",
        "L P P P P P P P P P P P",
        "N N N P P P N",
        "P N P",
        "F P P N N",
        "L N N P P",
        "L",
        "L C P",
        "F N N N N N P P P P P P N N N",
        "M0 C N N",
        "M3 C P P N",
        "M4 C",
        "M8 C P",
        "M-1 N N",
        "M99 P P",
        "F N M2 C N N N",
        "L M1 C P N",
        "F N N C N C P C",
    };
    for (const char* Seq : Sequences) {
        // Without row counts the row number after Last is not known, and
        // positioning by row number is not offered then.
        const std::string Text = Seq;
        if (!RowCounts && Text.find('L') != std::string::npos &&
            Text.find('M') != std::string::npos)
            continue;
        // A new statement for each sequence starts from a clean position. The fetch count has to
        // be set before the open because it is taken over when the statement is prepared.
        auto S = NewSQL(true);
        S->SetMaxFetchCount(4);
        // Open leaves the cursor before the first row, which matches P = -1 in the model. OpenRead
        // would load the first row at once and put the two one row apart.
        ASSERT_TRUE(S->Open("select id, v from t order by id", {}, true)) << S->GetLastError();
        TModel M{Rows};
        int StepNo = 0;
        for (const TStep& Step : Steps(Seq)) {
            bool Got = false, Want = false;
            switch (Step.Op) {
                case 'F':
                    Got = S->First();
                    Want = M.First();
                    break;
                case 'N':
                    Got = S->Next();
                    Want = M.Next();
                    break;
                case 'P':
                    Got = S->Prev();
                    Want = M.Prev();
                    break;
                case 'L':
                    Got = S->Last();
                    Want = M.Last();
                    break;
                case 'C':
                    Got = S->Curr();
                    Want = M.Curr();
                    break;
                case 'M':
                    // True is expected for M-1 and M99 as well: a target outside the result is no
                    // error but ends before or after the rows.
                    EXPECT_TRUE(S->MoveTo(Step.Arg));
                    M.MoveTo(Step.Arg);
                    Got = Want = false;
                    break;
            }
            SCOPED_TRACE(testing::Message() << Rows << " rows, row_counts " << RowCounts << ", \""
                                            << Seq << "\" step " << StepNo << " " << Step.Op);
            ++StepNo;
            if (Step.Op == 'M')
                continue;
            // Fatal, because once the two disagree they may stand on different rows and later
            // comparisons would say nothing.
            ASSERT_EQ(Got, Want);
            if (Want) {
                // Ids count from 1 and P from 0, hence the 1 added here and in the text "row1" for
                // P = 0.
                EXPECT_EQ(S->GetFieldValue(vcl::Variant("id")).AsInteger(), M.P + 1);
                EXPECT_EQ(S->GetFieldValue(vcl::Variant("v")).AsString(),
                          "row" + std::to_string(M.P + 1));
                EXPECT_FALSE(S->IsDirty());
                if (RowCounts) {
                    EXPECT_EQ(S->RowNo(), M.P);
                }
            } else {
                // A step that reaches no row must also empty the buffer; id reads as null, not as
                // the value of the row loaded before.
                EXPECT_TRUE(S->IsFieldNull(vcl::Variant("id")));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AsaSQLNavigationTest,
                         ::testing::Combine(::testing::Values(0, 1, 4, 5, 9), ::testing::Bool()),
                         [](const auto& I) {
                             return "Rows" + std::to_string(std::get<0>(I.param)) + "_" +
                                    slxtest::OnOff("RowCounts", std::get<1>(I.param));
                         });

class AsaSQLNavigationFetchTest : public AsaSqlFixture {};

TEST_F(AsaSQLNavigationFetchTest, EmptyResultIsBeforeAndAfter) {
    MakeRows(0);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->Open("select id from t", {}, true));
    EXPECT_FALSE(S->First());
    EXPECT_TRUE(S->Bof());
    EXPECT_TRUE(S->Eof());
    EXPECT_EQ(S->RowNo(), -1);
    // Last goes to the far side even without rows, so the row number then equals the row count, as
    // in the model.
    EXPECT_FALSE(S->Last());
    EXPECT_EQ(S->RowNo(), S->RowCount());
}

TEST_F(AsaSQLNavigationFetchTest, SmallResultShrinksTheFetchCount) {
    // Three rows do not fill the default block of 25, so the fetch count drops to 3. OpenRead
    // already stands on the first row: two Next calls reach the third, and one more ends at row
    // number 3, past the last index of 2.
    MakeRows(3);
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select id from t order by id"));
    EXPECT_EQ(S->FetchCount(), 3);
    EXPECT_TRUE(S->Next());
    EXPECT_TRUE(S->Next());
    EXPECT_FALSE(S->Next());
    EXPECT_TRUE(S->Eof());
    EXPECT_EQ(S->RowNo(), 3);
}

TEST_F(AsaSQLNavigationFetchTest, NextServesTheBlockWithoutClientCalls) {
    MakeRows(60);
    auto S = NewSQL(true);
    // The open fetches 25 rows and stands on the first, so 24 Next calls are served from memory
    // and one fetch is recorded. The Next after that leaves the block and costs a second fetch,
    // which brings id 26.
    const auto Fetches = Recorded("dbpp_fetch_array", [&] {
        ASSERT_TRUE(S->OpenRead("select id from t order by id"));  // rows 1..25
        for (int i = 0; i < 24; ++i)
            ASSERT_TRUE(S->Next());
    });
    EXPECT_EQ(Fetches.size(), 1u);
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 25);
    const auto More = Recorded("dbpp_fetch_array", [&] { ASSERT_TRUE(S->Next()); });
    EXPECT_EQ(More.size(), 1u);
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), 26);
}

TEST_F(AsaSQLNavigationFetchTest, UpdatableAndLongColumnCursorsFetchOneRow) {
    // The column big is an ordinary varchar, but at 9000 bytes it is wide enough to be treated
    // like the long column memo.
    Exec("create table l (id integer primary key, memo long varchar, big varchar(9000))");
    for (int i = 1; i <= 3; ++i)
        Exec("insert into l values (" + std::to_string(i) + ", 'm" + std::to_string(i) + "', 'b')");
    struct Case {
        const char* SQL;
        bool ReadOnly;
        TAsaCursorType Type;
    };
    // The first case is single-row because it can be updated, the others because of a wide column.
    // The last two repeat this with actUnique, so that the cursor type does not bring block
    // fetches back.
    const Case Cases[] = {
        {"select id from l order by id", false, actDefault},
        {"select id, memo from l order by id", true, actDefault},
        {"select id, big from l order by id", true, actDefault},
        {"select id, memo from l order by id", true, actUnique},
        {"select id, big from l order by id", true, actUnique},
    };
    for (const Case& C : Cases) {
        auto S = NewSQL(true);
        S->SetCursorType(C.Type);
        ASSERT_TRUE(S->Open(C.SQL, {}, C.ReadOnly)) << C.SQL;
        EXPECT_EQ(S->FetchCount(), 1) << C.SQL;
        // Every row's long value belongs to that row.
        const auto Fetches = Recorded("dbpp_fetch_array", [&] {
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(S->Next());
                EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), i);
                // The first case has no second column, and big holds the same 'b' in all rows, so
                // memo alone can show a value that belongs to another row.
                if (S->GetFieldCount() > 1 &&
                    std::string(C.SQL).find("memo") != std::string::npos) {
                    EXPECT_EQ(S->GetFieldValue(vcl::Variant(1)).AsString(),
                              "m" + std::to_string(i));
                }
            }
        });
        // Three steps must make three calls. A recorded line ends with the number of rows asked
        // for, and the text from the last bar is compared in full, so "|10" would not pass for
        // "|1".
        ASSERT_EQ(Fetches.size(), 3u) << C.SQL;
        for (const auto& F : Fetches)
            EXPECT_EQ(F.substr(F.rfind('|')), "|1") << F;  // one row per call
    }
}

TEST_F(AsaSQLNavigationFetchTest, ReadOnlyCursorFetchesMaxFetchCountOfPrepareTime) {
    // Ten rows are more than a block of 7, so the count is not lowered to the size of the result
    // and shows which setting was used. The 3 comes after Prepare and is too late for this
    // statement.
    MakeRows(10);
    auto S = NewSQL(true);
    S->SetMaxFetchCount(7);
    ASSERT_TRUE(S->Prepare("select id from t"));
    S->SetMaxFetchCount(3);
    ASSERT_TRUE(S->OpenPrepared({}, true));
    EXPECT_EQ(S->FetchCount(), 7);
}

TEST_F(AsaSQLNavigationFetchTest, LastRightAfterOpenOnAShortResult) {
    // All three counts stay below the default block of 25, and 24 is one short of it. Last comes
    // before any other navigation, so the position cannot rest on an earlier walk through the
    // rows.
    for (int Rows : {1, 3, 24}) {
        Exec("drop table if exists t");
        MakeRows(Rows);
        auto S = NewSQL(true);
        ASSERT_TRUE(S->Open("select id from t order by id", {}, true));
        ASSERT_TRUE(S->Last()) << Rows;
        EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), Rows);
        EXPECT_EQ(S->RowNo(), Rows - 1);
        // With one row there is nothing before it, so a false from Prev is accepted; with 3 rows
        // Prev must land on id 2.
        ASSERT_TRUE(S->Prev() || Rows == 1);
        if (Rows > 1) {
            EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsInteger(), Rows - 1);
        }
    }
}

TEST_F(AsaSQLNavigationFetchTest, NavigationFetchKindsAndOffsets) {
    MakeRows(9);
    auto S = NewSQL(true);
    S->SetMaxFetchCount(4);
    ASSERT_TRUE(S->Open("select id from t order by id", {}, true));
    struct Case {
        const char* What;
        std::function<bool()> Op;
        const char* Entry;
        std::vector<std::string> Args;  // fields after the cursor name
    };
    // The cases run in this order on one cursor, and each starts where the one before left it, so
    // moving or adding a case changes later offsets. Empty Args mean that the step is served from
    // the block without a call. Last asks for 4 rows from -4, counted from the end: ids 6 to 9
    // arrive together, so the following Prev needs no fetch.
    const Case Cases[] = {
        {"first", [&] { return S->First(); }, "dbpp_fetch_array", {"1", "1", "4"}},
        {"next in block", [&] { return S->Next(); }, "dbpp_fetch_array", {}},
        {"last", [&] { return S->Last(); }, "dbpp_fetch_array", {"1", "-4", "4"}},
        {"prev in block", [&] { return S->Prev(); }, "dbpp_fetch_array", {}},
        {"move to first", [&] { return S->MoveToFirst(); }, "dbpp_fetch", {"1", "1"}},
        {"next after move", [&] { return S->Next(); }, "dbpp_fetch_array", {"2", "1", "4"}},
        {"move to 6", [&] { return S->MoveTo(6); }, "dbpp_fetch", {"2", "3"}},
        {"curr", [&] { return S->Curr(); }, "dbpp_fetch_array", {"2", "0", "4"}},
        {"move to last", [&] { return S->MoveToLast(); }, "dbpp_fetch", {"1", "-1"}},
    };
    for (const Case& C : Cases) {
        const auto Calls = Recorded(C.Entry, [&] { C.Op(); });
        if (C.Args.empty()) {
            EXPECT_TRUE(Calls.empty()) << C.What;
            continue;
        }
        // A recorded line has two leading fields, ending with the cursor name, so the arguments
        // start at index 2. The first call of the step is the one compared.
        ASSERT_FALSE(Calls.empty()) << C.What;
        std::vector<std::string> Fields;
        std::istringstream In(Calls.front());
        for (std::string F; std::getline(In, F, '|');)
            Fields.push_back(F);
        ASSERT_GE(Fields.size(), 2 + C.Args.size()) << C.What << ": " << Calls.front();
        for (size_t i = 0; i < C.Args.size(); ++i)
            EXPECT_EQ(Fields[2 + i], C.Args[i]) << C.What << ": " << Calls.front();
    }
}

TEST_F(AsaSQLNavigationFetchTest, TrimBlanksAppliesFromTheNextOpen) {
    Exec("create table b (v char(8))");
    Exec("insert into b values ('ab   ')");
    auto S = NewSQL(true);
    // The open takes this setting over. Switching it off below leaves the open cursor trimming,
    // even when First reads the row again; the next OpenRead picks up the new value.
    Session().SetTrimBlanks(true);
    ASSERT_TRUE(S->OpenRead("select v from b"));
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "ab");
    Session().SetTrimBlanks(false);
    ASSERT_TRUE(S->First());
    EXPECT_EQ(S->GetFieldValue(vcl::Variant(0)).AsString(), "ab");
    ASSERT_TRUE(S->OpenRead("select v from b"));
    EXPECT_NE(S->GetFieldValue(vcl::Variant(0)).AsString(), "ab");
}

TEST_F(AsaSQLNavigationFetchTest, LockOnAReadOnlyCursorRaisesBeforeAnyCall) {
    MakeRows(2);
    auto S = NewSQL(false);
    ASSERT_TRUE(S->OpenRead("select id from t"));
    // The statement was made with false and raises all the same, because Lock checks for a
    // read-only cursor before it turns to the client library.
    const auto Calls = Recorded("dbpp_fetch", [&] {
        try {
            S->Lock();
            ADD_FAILURE() << "no exception";
        } catch (const EAsaException& E) {
            EXPECT_EQ(E.Message(), "The cursor is read-only");
            EXPECT_EQ(E.ErrorCode(), 0);
        }
    });
    EXPECT_TRUE(Calls.empty());
}

// A version-6 server leaves its cursor one row past a block that an array
// fetch did not fill, so a move from there counts from one row further on.
TEST_F(AsaSQLNavigationFetchTest, MoveToCountsFromWhereTheServerCursorStands) {
    struct Case {
        const char* Engine;
        int Nexts;  // Next calls after the open
        int Row;
        const char* Offset;
    };
    // Row counts from 0 and the server from 1, so the target is server row 2. After the open the
    // server stands on row 4, and 2 - 4 = -2 for both engines. Four Next calls bring the short
    // block of rows 5 and 6: version 7 stands on 6, giving -4, and version 6 on 7, giving -5.
    const Case Cases[] = {
        {"7.0.1.100", 0, 1, "-2"},  // full block: the server stands on its last row
        {"6.0.4.3594", 0, 1, "-2"},
        {"7.0.1.100", 4, 1, "-4"},  // short second block of 2 rows, on its first
        {"6.0.4.3594", 4, 1, "-5"},
    };
    MakeRows(6);
    for (const Case& C : Cases) {
        // The engine is chosen before a session of its own is opened, so that this session meets
        // it from the start.
        Lib().SetVersion(0, C.Engine);
        auto Ses = NewSession();
        Ses->Open();
        ASSERT_TRUE(Ses->Connected()) << C.Engine;
        auto S = vcl::MakeOwned<TAsaSQL>(nullptr);
        S->SetSession(Ses.get());
        S->SetWantExceptions(true);
        S->SetMaxFetchCount(4);
        ASSERT_TRUE(S->OpenRead("select id from t order by id"));
        for (int i = 0; i < C.Nexts; ++i)
            ASSERT_TRUE(S->Next()) << C.Engine << " next " << i;
        const auto Calls = Recorded("dbpp_fetch", [&] { S->MoveTo(C.Row); });
        ASSERT_EQ(Calls.size(), 1u) << C.Engine << " " << C.Nexts;
        std::vector<std::string> Fields;
        std::istringstream In(Calls.front());
        for (std::string F; std::getline(In, F, '|');)
            Fields.push_back(F);
        ASSERT_GE(Fields.size(), 4u) << Calls.front();
        EXPECT_EQ(Fields[2], "2") << C.Engine << " " << C.Nexts;
        EXPECT_EQ(Fields[3], C.Offset) << C.Engine << " " << C.Nexts;
        // The statement holds a plain pointer to the session, so it is closed and released first.
        S->Close();
        S.reset();
        Ses->Close();
    }
    Lib().SetVersion(0, nullptr);
}

}  // namespace
