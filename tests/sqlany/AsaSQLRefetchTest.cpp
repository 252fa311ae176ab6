// Curr reads the current row again from the database, as the optimistic
// edit check (MoveTo, then Curr, then compare) needs; an insensitive cursor
// keeps what it read, and moving forward with Next runs no extra query.
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;
using slxtest::FieldText;

// Statements started on every SQLite connection of the process, the stand-in
// library's included (it links the same SQLite).
std::atomic<int> GStatements{0};

int CountStatement(unsigned, void*, void*, void*) {
    ++GStatements;
    return 0;
}

int InstallCounter(sqlite3* Db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(Db, SQLITE_TRACE_STMT, CountStatement, nullptr);
    return SQLITE_OK;
}

using TExtension = void (*)();

class AsaSQLRefetchTest : public AsaSqlFixture {
protected:
    void SetUp() override {
        // Before the session connects, so its connection is counted.
        sqlite3_auto_extension(reinterpret_cast<TExtension>(InstallCounter));
        AsaSqlFixture::SetUp();
        if (HasFatalFailure())
            return;
        MakeRows(30);
    }
    void TearDown() override {
        AsaSqlFixture::TearDown();
        sqlite3_cancel_auto_extension(reinterpret_cast<TExtension>(InstallCounter));
    }
    vcl::TOwned<TAsaSQL> OpenAt(int Id, TAsaCursorType Type = actDefault) {
        auto S = NewSQL(false);
        S->SetCursorType(Type);
        EXPECT_TRUE(S->OpenWrite("select id, v from t order by id")) << S->GetLastError();
        for (int i = 1; i < Id; ++i)
            EXPECT_TRUE(S->Next()) << S->GetLastError();
        return S;
    }
    static std::string Row(TAsaSQL& S) { return FieldText(S, 0) + "|" + FieldText(S, 1); }
};

struct TCase {
    const char* What;
    TAsaCursorType Type;
    int ReadTo;      // rows read with Next before the change
    bool MoveFirst;  // MoveTo(2) (row of id 3) before Curr
    const char* Want;
};

TEST_F(AsaSQLRefetchTest, CurrSeesAChangeMadeAfterTheRowWasRead) {
    const TCase Cases[] = {
        {"Curr on the current row", actDefault, 3, false, "3|changed"},
        {"MoveTo back, then Curr", actDefault, 6, true, "3|changed"},
        {"insensitive cursor, Curr", actInsensitive, 3, false, "3|row3"},
        {"insensitive cursor, MoveTo back, then Curr", actInsensitive, 6, true, "3|row3"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Exec("update t set v = 'row3' where id = 3");
        auto S = OpenAt(C.ReadTo, C.Type);
        Exec("update t set v = 'changed' where id = 3");
        if (C.MoveFirst) {
            ASSERT_TRUE(S->MoveTo(2)) << S->GetLastError();
        }
        EXPECT_TRUE(S->Curr()) << S->GetLastError();
        EXPECT_EQ(Row(*S), C.Want);
        EXPECT_EQ(S->RowNo(), 2);
        EXPECT_TRUE(S->Next());
        EXPECT_EQ(Row(*S), "4|row4");
    }
}

TEST_F(AsaSQLRefetchTest, CurrOnARowDeletedMeanwhileFindsNoRow) {
    auto S = OpenAt(3);
    ASSERT_EQ(Row(*S), "3|row3");
    Exec("delete from t where id = 3");
    EXPECT_FALSE(S->Curr());
    // No row, not an error: the edit check then sees a different record.
    EXPECT_EQ(S->GetLastErrorCode(), 100);
    EXPECT_EQ(Row(*S), "<null>|<null>");
    EXPECT_TRUE(S->Next()) << S->GetLastError();
    EXPECT_EQ(Row(*S), "4|row4");
}

TEST_F(AsaSQLRefetchTest, InsensitiveCursorKeepsADeletedRow) {
    auto S = OpenAt(3, actInsensitive);
    Exec("delete from t where id = 3");
    EXPECT_TRUE(S->Curr());
    EXPECT_EQ(Row(*S), "3|row3");
}

TEST_F(AsaSQLRefetchTest, NextRunsNoQueryBesidesTheCursors) {
    auto S = OpenAt(1);
    const int Before = GStatements;
    int Rows = 1;
    while (S->Next())
        ++Rows;
    EXPECT_EQ(Rows, 30);
    EXPECT_EQ(GStatements - Before, 0);
    ASSERT_TRUE(S->MoveTo(29));
    const int AtLast = GStatements;
    EXPECT_TRUE(S->Curr());
    EXPECT_EQ(Row(*S), "30|row30");
    EXPECT_GT(GStatements - AtLast, 0) << "the refetch reaches the database";
}

}  // namespace
