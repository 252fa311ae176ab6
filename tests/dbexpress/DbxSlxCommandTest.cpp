// The dbExpress command on the real road: prepare and execute, immediate
// execution, procedure calls built from the catalog, further result sets,
// rows affected and the errors it reports.
#include <algorithm>

#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// Each test starts with a table t of three rows and a trace log on the fixture's connection. The
// tests drive commands through prepare, setParameter and execute, or through executeImmediate, and
// check what comes back along with the trace messages.
class DbxSlxCommandTest : public DbxFixture {
protected:
    void SetUp() override {
        DbxFixture::SetUp();
        Log.Attach(Conn());
        Exec("create table t(id integer primary key, v varchar(20))");
        Exec("insert into t values(1, 'a')");
        Exec("insert into t values(2, 'b')");
        Exec("insert into t values(3, 'c')");
        // The set-up statements would otherwise stand in the log, and tests that look at the first
        // message would see them.
        Log.Clear();
    }
    // Every value of column 1 (an integer) to the end of Cur.
    static std::vector<int32_t> Ints(dbx::ISQLCursor* Cur) {
        std::vector<int32_t> V;
        int32_t X = 0, Blank = 0;
        // The loop ends at any result but 0. A caller that must know it was the end of the rows
        // calls next once more and expects 10.
        while (Cur->next() == 0) {
            Cur->getLong(1, &X, &Blank);
            V.push_back(X);
        }
        return V;
    }
    bool Traced(const std::string& Msg) const {
        // Compares whole messages, so a text that merely contains Msg does not count.
        return std::find(Log.Messages.begin(), Log.Messages.end(), Msg) != Log.Messages.end();
    }
    TTraceLog Log;
};

TEST_F(DbxSlxCommandTest, QueryWithParametersOpensACursor) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare("select id from t where id >= ? order by id", 1), 0);
    const int32_t From = 2;
    ASSERT_EQ(C->setParameter(1, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &From, 0), 0);
    DbxRef<dbx::ISQLCursor> Cur;
    ASSERT_EQ(C->execute(Cur.Out()), 0) << DbxErrorText(C.get());
    ASSERT_TRUE(Cur);
    EXPECT_EQ(Ints(Cur.get()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Cur->next(), 10);
    // The same prepared command again with another value.
    const int32_t From3 = 3;
    // A new value needs no new prepare. The second execute puts its cursor into the same
    // reference, in place of the first.
    C->setParameter(1, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &From3, 0);
    ASSERT_EQ(C->execute(Cur.Out()), 0) << DbxErrorText(C.get());
    EXPECT_EQ(Ints(Cur.get()), (std::vector<int32_t>{3}));
}

TEST_F(DbxSlxCommandTest, StatementsWithoutResultRunAndCountRows) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare("update t set v = 'z' where id > 1", 0), 0);
    // A pointer that is neither null nor valid: finding null afterwards proves that execute wrote
    // it for a statement without rows.
    dbx::ISQLCursor* Cur = reinterpret_cast<dbx::ISQLCursor*>(1);
    ASSERT_EQ(C->execute(&Cur), 0) << DbxErrorText(C.get());
    EXPECT_EQ(Cur, nullptr);
    uint32_t Rows = 0;
    ASSERT_EQ(C->getRowsAffected(&Rows), 0);
    // The update matches ids 2 and 3.
    EXPECT_EQ(Rows, 2u);
    EXPECT_TRUE(Traced("SLX - Execute"));
    EXPECT_EQ(SqliteRows("select count(*) from t where v = 'z'"), std::vector<std::string>{"2"});
    ASSERT_EQ(C->executeImmediate("delete from t where id = 1", &Cur), 0);
    EXPECT_EQ(Cur, nullptr);
    C->getRowsAffected(&Rows);
    // The count belongs to the latest statement, so the delete of one row replaces the 2 of the
    // update.
    EXPECT_EQ(Rows, 1u);
    EXPECT_TRUE(Traced("SLX - ExecuteImmediate"));
    EXPECT_EQ(C->close(), 0);
}

TEST_F(DbxSlxCommandTest, ImmediateQueryHandsOutACursor) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    DbxRef<dbx::ISQLCursor> Cur;
    // Trailing semicolons and blanks do not keep the query from running.
    ASSERT_EQ(C->executeImmediate("select id from t order by id;;  ", Cur.Out()), 0)
        << DbxErrorText(C.get());
    ASSERT_TRUE(Cur);
    EXPECT_EQ(Ints(Cur.get()), (std::vector<int32_t>{1, 2, 3}));
    // The trace shows the text as given.
    EXPECT_EQ(Log.Messages.front(), "select id from t order by id;;  ");
}

TEST_F(DbxSlxCommandTest, FailuresReturn256WithTheirText) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    // Nothing has been prepared yet, so this is reported as an error of the command and not sent
    // on as a statement.
    EXPECT_EQ(C->execute(nullptr), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("The statement is not prepared"), std::string::npos);
    EXPECT_EQ(C->prepare("selec id frm t", 0), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("Error -131"), std::string::npos);
    // Id 1 is already in the table and is its primary key.
    EXPECT_EQ(C->executeImmediate("insert into t values(1, 'dup')", nullptr), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("Error"), std::string::npos);
    // Wrong parameter type for the column.
    ASSERT_EQ(C->prepare("insert into t values(?, ?)", 2), 0);
    // The text itself is a valid string value. That "abc" cannot go into an integer column shows
    // only when execute runs.
    C->setParameter(1, 0, dbx::paramIn, dbx::fldZString, 0, 0, 0, 4, "abc", 0);
    C->setParameter(2, 0, dbx::paramIn, dbx::fldZString, 0, 0, 0, 2, "x", 0);
    EXPECT_EQ(C->execute(nullptr), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("Error"), std::string::npos);
    // Starts at 99 so that the 0 after a failed execute is seen to be written.
    uint32_t Rows = 99;
    C->getRowsAffected(&Rows);
    EXPECT_EQ(Rows, 0u);
}

TEST_F(DbxSlxCommandTest, CommandOptions) {
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    int32_t V = -1;
    ASSERT_EQ(C->GetOption(dbx::eCommBlobSize, &V, 4, nullptr), 0);
    EXPECT_EQ(V, 0);
    Conn()->SetOption(dbx::eConnBlobSize, 64);
    // A command takes over the connection's blob size when it is made, so D, created after the
    // change, starts with 64. Its own setting of 9 then replaces that.
    DbxRef<dbx::ISQLCommand> D = NewCommand(Conn());
    D->GetOption(dbx::eCommBlobSize, &V, 4, nullptr);
    EXPECT_EQ(V, 64);
    EXPECT_EQ(D->SetOption(dbx::eCommBlobSize, 9), 0);
    D->GetOption(dbx::eCommBlobSize, &V, 4, nullptr);
    EXPECT_EQ(V, 9);
    EXPECT_EQ(D->SetOption(dbx::eCommPackageName, 1), 0);
    // Result 5 marks an option the command does not handle. Reading and setting have separate
    // lists.
    for (int32_t O : {0, 2, 3, 8, 11, 100})
        EXPECT_EQ(D->SetOption(O, 0), 5) << O;
    for (int32_t O : {0, 7, 10})
        EXPECT_EQ(D->GetOption(O, &V, 4, nullptr), 5) << O;
}

TEST_F(DbxSlxCommandTest, ProcedureCallTextsFromTheCatalog) {
    Exec("create function f(in a integer, in b integer) returns integer begin return a + b; end");
    Exec("create procedure q(in a integer) begin select a as x; end");
    struct Case {
        const char* Name;
        uint16_t Count;
        const char* Text;
        dbx::SQLResult Result;
        std::vector<std::string> Items;  // names, in catalog order
    };
    // With no items the call has no markers, whatever the procedure takes.
    const Case Cases[] = {{"f", 3, "? = call f(?,?)", 0, {"f", "a", "b"}},
                          {"f", 0, "call f()", 256, {}},
                          {"q", 1, "call q(?)", 0, {"a"}},
                          {"dba.q", 1, "call dba.q(?)", 0, {"a"}}};
    for (const Case& K : Cases) {
        DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
        ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
        Log.Clear();
        EXPECT_EQ(C->prepare(K.Name, K.Count), K.Result) << DbxErrorText(C.get());
        EXPECT_TRUE(Traced(K.Text)) << K.Name << " " << K.Count;
        // An item's name shows in the text of a value refused for it.
        const int32_t Day0 = 0;
        for (uint16_t N = 1; N <= K.Items.size(); ++N) {
            EXPECT_EQ(C->setParameter(N, 0, dbx::paramIn, dbx::fldDate, 0, 0, 0, 4, &Day0, 0), 6);
            EXPECT_EQ(DbxErrorText(C.get()), "Value of parameter " + std::to_string(N) + " (" +
                                                 K.Items[N - 1] + ") is out of range for its type");
        }
        // The option lives for one prepare.
        EXPECT_NE(C->prepare("select 1 as one", 0), 256);
    }
}

TEST_F(DbxSlxCommandTest, FailedCatalogRequestReportsItsText) {
    Exec("create procedure q(in a integer) begin select a as x; end");
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
    // Both prepare calls of the client library are made to fail, so the catalog request fails
    // whichever of them it uses.
    Lib().InjectStatus("dbpp_prepare_describe", -131);
    Lib().InjectStatus("dbpp_prepare", -131);
    EXPECT_EQ(C->prepare("q", 1), 256);
    EXPECT_NE(DbxErrorText(C.get()).find("-131"), std::string::npos);
}

TEST_F(DbxSlxCommandTest, TwoResultSetsThroughGetNextCursor) {
    Exec(
        "create procedure two() begin select id from t where id < 3 order by id; "
        "select 'x' as s, 7 as n; end");
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare("call two()", 0), 0) << DbxErrorText(C.get());
    DbxRef<dbx::ISQLCursor> First, Second, None;
    ASSERT_EQ(C->execute(First.Out()), 0) << DbxErrorText(C.get());
    ASSERT_TRUE(First);
    EXPECT_EQ(Ints(First.get()), (std::vector<int32_t>{1, 2}));
    // The first cursor is released before the command moves on to the next result set.
    First.reset();
    ASSERT_EQ(C->getNextCursor(Second.Out()), 0) << DbxErrorText(C.get());
    ASSERT_TRUE(Second);
    uint16_t Count = 0;
    Second->getColumnCount(&Count);
    // The second set has columns s and n, so the new cursor must describe its own columns and not
    // repeat those of the first set.
    EXPECT_EQ(Count, 2);
    ASSERT_EQ(Second->next(), 0);
    int32_t N = 0, Blank = 0;
    EXPECT_EQ(Second->getLong(2, &N, &Blank), 0);
    EXPECT_EQ(N, 7);
    EXPECT_EQ(Second->next(), 10);
    dbx::ISQLCursor* Raw = reinterpret_cast<dbx::ISQLCursor*>(1);
    // 100 says that no further result set exists, and the pointer is set to null.
    EXPECT_EQ(C->getNextCursor(&Raw), 100);
    EXPECT_EQ(Raw, nullptr);
    // The last four messages: an open for the first set, a resume and an open for the second, and
    // a final resume that found nothing to open.
    const std::vector<std::string> Tail(Log.Messages.end() - 4, Log.Messages.end());
    EXPECT_EQ(Tail, (std::vector<std::string>{"SLX - Open", "SLX - Resume", "SLX - Open",
                                              "SLX - Resume"}));
}

}  // namespace

namespace {

TEST_F(DbxSlxCommandTest, ImmediateQueryAfterACallWithOutputsStillHandsOutItsRows) {
    Exec("create procedure po(out a integer) begin set a = 5; end");
    Exec("create procedure pio(inout a integer) begin set a = a + 1; end");
    Exec("create function f1(in a integer) returns integer begin return a * 2; end");
    struct Case {
        const char* Text;
        bool StoredProc;
        std::vector<int32_t> Kinds;  // of the items the host sets
    };
    const Case Cases[] = {{"call po(?)", false, {dbx::paramOut}},
                          {"po", true, {dbx::paramOut}},
                          {"call pio(?)", false, {dbx::paramInOut}},
                          {"? = call f1(?)", false, {dbx::paramResult, dbx::paramIn}}};
    for (const Case& K : Cases) {
        DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
        ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, K.StoredProc), 0);
        ASSERT_EQ(C->prepare(K.Text, uint16_t(K.Kinds.size())), 0) << DbxErrorText(C.get());
        const int32_t One = 1;
        for (size_t N = 0; N < K.Kinds.size(); ++N)
            ASSERT_EQ(C->setParameter(uint16_t(N + 1), 0, K.Kinds[N], dbx::fldInt32, 0, 0, 0, 4,
                                      &One, K.Kinds[N] == dbx::paramOut),
                      0);
        ASSERT_EQ(C->execute(nullptr), 0) << K.Text << ": " << DbxErrorText(C.get());
        DbxRef<dbx::ISQLCursor> Cur;
        ASSERT_EQ(C->executeImmediate("select id from t order by id", Cur.Out()), 0)
            << DbxErrorText(C.get());
        ASSERT_TRUE(Cur) << K.Text;
        EXPECT_EQ(Ints(Cur.get()), (std::vector<int32_t>{1, 2, 3})) << K.Text;
    }
}

}  // namespace
