// Statement life cycle: prepare, open, close, unprepare and execute on both
// sides, reuse of prepared texts and bound variables, repositioning.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "support/core/Raised.h"
#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::RaisedMessage;
using slxtest::TFakeColumn;
using slxtest::TSqlRig;

namespace {

// Compared with OpenSQL() and ExecSQL() to see which text a side holds. The columns come from the
// Columns list and not from this text: one test below describes the same query with a single
// column and gets a field count of 1.
const char* const kQuery = "select ID, NAME from T";

// Each test gets a new fixture object and so its own rig, with a statement that is bound to a
// session but not yet prepared. The statement logs the steps it runs by name. Tests compare that
// log as one string through Joined() when the order matters, or through CountOf() when only the
// presence of a step does.
class SolenSQLLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sql().Columns = {{"ID", stInteger, 4}, {"NAME", stString, 11}};
        Sql().Rows = {{1, "one"}, {2, "two"}, {3, "three"}};
        // Puts events such as BeforeOpen and AfterPrepare into the same log as the Internal steps,
        // so that the expected strings can show where an event falls between two steps.
        Sql().RecordEvents();
    }
    slxtest::TRecordingSQL& Sql() { return *Rig.Sql; }
    slxtest::TRecordingSession& Session() { return *Rig.Session; }

    TSqlRig Rig;
};

// Walks the cursor side through its states one call at a time and checks after each what is kept:
// closing gives up the rows but not the prepare, and unpreparing gives up the text, the fields and
// the buffers as well.
TEST_F(SolenSQLLifecycleTest, CursorSideGoesThroughPreparedOpenClosedUnprepared) {
    ASSERT_TRUE(Sql().Open(kQuery, {}, true));
    EXPECT_EQ(Sql().Joined(),
              "InternalLoadLibraryProcs InternalPrepareOpen InternalDescribePrepare AfterPrepare "
              "InternalBindOpenVariables InternalOpen(true) BeforeOpen AfterOpen");
    EXPECT_TRUE(Sql().CursorPrepared());
    EXPECT_TRUE(Sql().Opened());
    EXPECT_TRUE(Sql().ReadOnly());
    EXPECT_EQ(Sql().OpenSQL(), kQuery);
    // Open by itself fetches no row, so the position stays at -1 with both Bof and Eof false. A
    // closed cursor has the same -1 but both flags true, so RowNo alone does not tell the two
    // states apart.
    EXPECT_EQ(Sql().RowNo(), -1);
    EXPECT_FALSE(Sql().Bof());
    EXPECT_FALSE(Sql().Eof());
    EXPECT_EQ(Sql().GetFieldCount(), 2);
    ASSERT_NE(Sql().RowBuffer(), nullptr);

    // Empties the log so that the next comparison holds only what Close does.
    Sql().ClearCalls();
    Sql().Close();
    EXPECT_EQ(Sql().Joined(), "InternalClose BeforeClose AfterClose");
    EXPECT_FALSE(Sql().Opened());
    // The cursor stays prepared after Close, which is what lets a later open of the same text skip
    // the prepare.
    EXPECT_TRUE(Sql().CursorPrepared());
    EXPECT_TRUE(Sql().Bof());
    EXPECT_TRUE(Sql().Eof());
    EXPECT_EQ(Sql().RowNo(), -1);
    EXPECT_EQ(Sql().RowCount(), 0);

    Sql().ClearCalls();
    Sql().UnprepareOpen();
    EXPECT_EQ(Sql().Joined(), "InternalUnprepareOpen AfterUnprepare");
    EXPECT_FALSE(Sql().CursorPrepared());
    // With the text gone, opening the same query again has to go through InternalPrepareOpen once
    // more. AFailingStepStopsTheOpenAndKeepsWhatWasReached relies on this to start each of its
    // cases.
    EXPECT_EQ(Sql().OpenSQL(), "");
    EXPECT_EQ(Sql().GetFieldCount(), 0);
    EXPECT_EQ(Sql().RowBuffer(), nullptr);
    EXPECT_EQ(Sql().RecordBuffer(), nullptr);
    EXPECT_EQ(Sql().Indicators(), nullptr);
    EXPECT_EQ(Sql().RowCapacity(), 0);
    EXPECT_EQ(Sql().RecordSize(), 0);
    EXPECT_EQ(Sql().IndicatorSize(), 0);
}

// Close may be called on a cursor that was never opened. It still sets the position of a closed
// cursor, but runs no InternalClose and fires no event, so handlers see no close without an open
// before it.
TEST_F(SolenSQLLifecycleTest, CloseOfAClosedCursorResetsPositionAndFiresNothing) {
    Sql().Close();
    EXPECT_EQ(Sql().Joined(), "");
    EXPECT_EQ(Sql().RowNo(), -1);
    EXPECT_TRUE(Sql().Bof());
    EXPECT_TRUE(Sql().Eof());
}

TEST_F(SolenSQLLifecycleTest, ReopeningTheSameTextReusesPrepareAndBinding) {
    ASSERT_TRUE(Sql().Open(kQuery, {1, "abc"}, true));
    ASSERT_TRUE(Sql().OpenVariables()->Bound());
    Sql().ClearCalls();
    // The second list has the same kinds as the first, an integer and a short text, so its values
    // go into the variables already bound. The log therefore goes from closing straight to
    // InternalOpen, with no prepare and no bind.
    ASSERT_TRUE(Sql().Open(kQuery, {2, "xyz"}, true));
    EXPECT_EQ(Sql().Joined(),
              "InternalClose BeforeClose AfterClose InternalOpen(true) BeforeOpen AfterOpen");
    EXPECT_TRUE(Sql().OpenVariables()->Bound());

    // A text that no longer fits its variable becomes a long value: rebuilt.
    Sql().ClearCalls();
    // 9000 characters are more than the 8192 that still fit a text variable, as the steps in
    // SolenSQLValuesPlanTest show. Only the variables are bound again; the prepared text stays as
    // it is.
    ASSERT_TRUE(Sql().Open(kQuery, {2, std::string(9000, 'x')}, true));
    EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), 0);
    EXPECT_EQ(Sql().CountOf("InternalBindOpenVariables"), 1);
}

// The old cursor has to be closed and unprepared before the new text is prepared.
// InternalFetchFirst comes between BeforeOpen and AfterOpen, so the first row is already fetched
// when AfterOpen fires.
TEST_F(SolenSQLLifecycleTest, NewTextUnpreparesBeforePreparingAgain) {
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().OpenRead("select ID from T"));
    EXPECT_EQ(Sql().Joined(),
              "InternalClose BeforeClose AfterClose InternalUnprepareOpen AfterUnprepare "
              "InternalPrepareOpen InternalDescribePrepare AfterPrepare InternalBindOpenVariables "
              "InternalOpen(true) BeforeOpen InternalFetchFirst AfterOpen");
    EXPECT_EQ(Sql().OpenSQL(), "select ID from T");
}

// The same text is not enough for reuse: a cursor prepared for reading cannot serve a write open
// and is prepared again, while one prepared for writing can also be opened read-only without a new
// prepare.
TEST_F(SolenSQLLifecycleTest, OpenWriteAfterReadOnlyOpenPreparesAgainButNotTheOtherWayRound) {
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    EXPECT_EQ(Sql().CountOf("InternalUnprepareOpen"), 1);
    EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), 1);
    EXPECT_FALSE(Sql().ReadOnly());

    Sql().ClearCalls();
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    EXPECT_EQ(Sql().CountOf("InternalUnprepareOpen"), 0);
    EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), 0);
    EXPECT_TRUE(Sql().ReadOnly());
}

TEST_F(SolenSQLLifecycleTest, OpenReadAndOpenWriteMakeTheFirstRowCurrent) {
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    EXPECT_EQ(Sql().RowNo(), 0);
    EXPECT_EQ(Sql().GetFieldValue("NAME"), vcl::Variant("one"));
    EXPECT_EQ(Sql().CountOf("InternalFetchFirst"), 1);

    // A forward-only cursor starts with the next row instead.
    Sql().UniDirectional = true;
    Sql().ClearCalls();
    // Write access forces a new prepare here as well, but the counts checked are those of the
    // fetch: exactly one InternalFetchNext in place of InternalFetchFirst.
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    EXPECT_EQ(Sql().CountOf("InternalFetchNext"), 1);
    EXPECT_EQ(Sql().CountOf("InternalFetchFirst"), 0);
    EXPECT_EQ(Sql().GetFieldValue(0), vcl::Variant(1));
}

// OpenRead returns false because there is no first row to make current, not because the open
// failed. A caller that has to tell an empty result from a failed open must ask Opened(), which is
// true here.
TEST_F(SolenSQLLifecycleTest, OpenReadOnAnEmptyResultFailsWithoutAfterOpenButStaysOpen) {
    Sql().Rows.clear();
    EXPECT_FALSE(Sql().OpenRead(kQuery));
    EXPECT_EQ(Sql().CountOf("AfterOpen"), 0);
    EXPECT_TRUE(Sql().Opened());
}

TEST_F(SolenSQLLifecycleTest, AFailingStepStopsTheOpenAndKeepsWhatWasReached) {
    // Slot is the step made to fail, Prepared tells whether the cursor counts as prepared
    // afterwards, and Opens is how many times InternalOpen is reached.
    struct Case {
        const char* Slot;
        bool Prepared;
        int Opens;
    };
    for (const Case& C :
         {Case{"InternalPrepareOpen", false, 0}, Case{"InternalBindOpenVariables", true, 0},
          Case{"InternalOpen", true, 1}}) {
        SCOPED_TRACE(C.Slot);
        // Each case has to start unprepared. The bind case leaves a prepared cursor behind, and
        // opening the same text on it would skip the prepare that the next case should run
        // through.
        Sql().UnprepareOpen();
        Sql().ClearCalls();
        Sql().FailSlots = {C.Slot};
        EXPECT_FALSE(Sql().Open(kQuery, {}, false));
        EXPECT_EQ(Sql().CursorPrepared(), C.Prepared);
        EXPECT_FALSE(Sql().Opened());
        // The log entry carries the argument, "InternalOpen(false)", while FailSlots takes the
        // bare name. A failing step is logged too, so the InternalOpen case counts 1 even though
        // the cursor does not open.
        EXPECT_EQ(Sql().CountOf("InternalOpen(false)"), C.Opens);
        EXPECT_EQ(Sql().CountOf("AfterOpen"), 0);
    }
}

TEST_F(SolenSQLLifecycleTest, EmptyValueListAndEmptyParamOpenAlike) {
    // Binds the library's entry points up front. Otherwise only the first open would log
    // InternalLoadLibraryProcs, and the two logs could not be equal.
    Sql().InternalNeedLibrary();
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Open(kQuery, {}, true));
    const std::string WithEmptyList = Sql().Joined();
    Sql().UnprepareOpen();
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Open(kQuery, {SlxEmptyParam}, true));
    EXPECT_EQ(Sql().Joined(), WithEmptyList);
    // SlxEmptyParam is itself a null variant, yet passed alone it makes no variable. A null within
    // a longer value list does take a slot of its own.
    EXPECT_EQ(Sql().OpenVariables()->GetCount(), 0);
    EXPECT_TRUE(vcl::VarIsNull(SlxEmptyParam));
}

// Opens one prepared cursor in three ways without closing it in between. The read and write forms
// set the access mode themselves, and OpenPrepared takes it as an argument.
TEST_F(SolenSQLLifecycleTest, OpenPreparedUsesThePreparedCursor) {
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().OpenReadPrepared({7}));
    EXPECT_EQ(Sql().CountOf("InternalPrepareOpen"), 0);
    EXPECT_EQ(Sql().CountOf("InternalOpen(true)"), 1);
    EXPECT_EQ(Sql().RowNo(), 0);
    ASSERT_TRUE(Sql().OpenWritePrepared({7}));
    EXPECT_FALSE(Sql().ReadOnly());
    ASSERT_TRUE(Sql().OpenPrepared({7}, true));
    EXPECT_TRUE(Sql().ReadOnly());
    // OpenPrepared fetches nothing, unlike OpenReadPrepared above, so no row is current and RowNo
    // goes back from 0 to -1.
    EXPECT_EQ(Sql().RowNo(), -1);
}

// Nothing is prepared or opened in this fixture, so each call has to stop at its state check. The
// cursor side and the execute side raise different messages, and the moves ask for an open cursor.
TEST_F(SolenSQLLifecycleTest, PreparedOperationsRaiseWhenTheirSideIsNotPrepared) {
    struct Case {
        const char* Name;
        std::function<void(slxtest::TRecordingSQL&)> Run;
        const char* Message;
    };
    const Case Cases[] = {
        {"OpenPrepared", [](auto& S) { S.OpenPrepared({}, true); }, SLX_ERR_CURS_NOT_PREPARED},
        {"OpenReadPrepared", [](auto& S) { S.OpenReadPrepared(); }, SLX_ERR_CURS_NOT_PREPARED},
        {"OpenWritePrepared", [](auto& S) { S.OpenWritePrepared(); }, SLX_ERR_CURS_NOT_PREPARED},
        {"ExecutePrepared", [](auto& S) { S.ExecutePrepared(); }, SLX_ERR_STMT_NOT_PREPARED},
        {"MoveToFirst", [](auto& S) { S.MoveToFirst(); }, SLX_ERR_CURS_NOT_OPENED},
        {"MoveToLast", [](auto& S) { S.MoveToLast(); }, SLX_ERR_CURS_NOT_OPENED},
        {"MoveTo", [](auto& S) { S.MoveTo(1); }, SLX_ERR_CURS_NOT_OPENED},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Resets the session's last error, or the text left by the previous case could satisfy the
        // check for this one.
        Session().SetLastError("", 0);
        Sql().ClearCalls();
        EXPECT_EQ(RaisedMessage([&] { C.Run(Sql()); }), C.Message);
        // State errors are left in the session's last error too.
        EXPECT_EQ(Sql().GetLastError(), C.Message);
        EXPECT_EQ(Sql().GetLastErrorCode(), 0);
        // The check comes before any work: no Internal step runs and no event fires when the state
        // is wrong.
        EXPECT_EQ(Sql().Joined(), "");
    }
}

// The first call returns false although the prepare succeeded, because the text has no columns.
// The second call, with the same text, returns true while there are still none. False therefore
// does not mean that the cursor is unprepared.
TEST_F(SolenSQLLifecycleTest, DescribeOfATextWithoutColumnsIsFalseFirstAndTrueWhenAskedAgain) {
    Sql().Columns.clear();
    EXPECT_FALSE(Sql().Describe("update T set A = 1"));
    EXPECT_TRUE(Sql().CursorPrepared());
    EXPECT_TRUE(Sql().Describe("update T set A = 1"));

    Sql().Columns = {{"ID", stInteger, 4}};
    // A different text makes the statement prepare again, and this time it picks up the one column
    // set above. Describe stops there: it neither binds variables nor opens the cursor.
    EXPECT_TRUE(Sql().Describe(kQuery));
    EXPECT_EQ(Sql().GetFieldCount(), 1);
    EXPECT_FALSE(Sql().Opened());
    EXPECT_EQ(Sql().CountOf("InternalBindOpenVariables"), 0);
}

// Prepare serves both sides with one text, so either OpenPrepared or ExecutePrepared may follow
// it.
TEST_F(SolenSQLLifecycleTest, PrepareWithANewTextUnpreparesBothSidesFirst) {
    ASSERT_TRUE(Sql().Prepare(kQuery));
    EXPECT_TRUE(Sql().CursorPrepared());
    EXPECT_TRUE(Sql().ExecPrepared());
    EXPECT_EQ(Sql().ExecSQL(), kQuery);
    ASSERT_TRUE(Sql().OpenPrepared({}, true));

    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Prepare("select 2"));
    // Both sides are released before the new text is prepared, the cursor side first, and the open
    // cursor is closed before that. The log then holds a single prepare, InternalPrepareOpen, yet
    // both sides report the new text.
    EXPECT_EQ(Sql().Joined(),
              "InternalClose BeforeClose AfterClose InternalUnprepareOpen AfterUnprepare "
              "InternalUnprepareExecute AfterUnprepare InternalPrepareOpen "
              "InternalDescribePrepare AfterPrepare");
    EXPECT_EQ(Sql().OpenSQL(), "select 2");
    EXPECT_EQ(Sql().ExecSQL(), "select 2");

    Sql().Unprepare();
    EXPECT_FALSE(Sql().CursorPrepared());
    EXPECT_FALSE(Sql().ExecPrepared());
}

// The execute side keeps a text and variables of its own, and preparing it leaves the cursor side
// unprepared. It follows the same reuse rule: same text and same kinds of values mean no new
// prepare and no new bind.
TEST_F(SolenSQLLifecycleTest, ExecuteSideReusesItsTextAndVariables) {
    Sql().RowsToReport = 5;
    // Gets the binding of the library out of the way, so that the first log starts at
    // InternalPrepareExecute.
    Sql().InternalNeedLibrary();
    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Execute("update T set A = ?", {1}));
    EXPECT_EQ(Sql().Joined(),
              "InternalPrepareExecute AfterPrepare InternalBindExecVariables InternalExecute");
    EXPECT_TRUE(Sql().ExecPrepared());
    EXPECT_FALSE(Sql().CursorPrepared());
    EXPECT_EQ(Sql().RowsProcessed(), 5);

    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Execute("update T set A = ?", {2}));
    // Going from 1 to 2 keeps the integer variable, so the value is stored in place and
    // InternalExecute is the only step left.
    EXPECT_EQ(Sql().Joined(), "InternalExecute");
    ASSERT_TRUE(Sql().ExecutePrepared({3}));
    // No output variables are set up in this test, so GetOutVar falls back to the input value that
    // was just passed.
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(3));

    Sql().ClearCalls();
    ASSERT_TRUE(Sql().Execute("update T set B = ?", {2}));
    EXPECT_EQ(Sql().Joined(),
              "InternalUnprepareExecute AfterUnprepare InternalPrepareExecute AfterPrepare "
              "InternalBindExecVariables InternalExecute");

    Sql().UnprepareExecute();
    EXPECT_FALSE(Sql().ExecPrepared());
    EXPECT_EQ(Sql().ExecSQL(), "");
    EXPECT_EQ(Sql().ExecVariables()->GetCount(), 0);
    EXPECT_EQ(Sql().OutVariables()->GetCount(), 0);
}

TEST_F(SolenSQLLifecycleTest, AFailingExecuteStepStopsTheSequence) {
    for (const char* Slot :
         {"InternalPrepareExecute", "InternalBindExecVariables", "InternalExecute"}) {
        SCOPED_TRACE(Slot);
        // Unprepares first so that prepare and bind both run again. With the text kept from the
        // previous case, those two steps could be skipped and would have no chance to fail.
        Sql().UnprepareExecute();
        Sql().ClearCalls();
        Sql().FailSlots = {Slot};
        EXPECT_FALSE(Sql().Execute("update T set A = 1"));
        // A failing prepare or bind keeps InternalExecute from being reached, which gives 0. When
        // InternalExecute itself fails it has already been logged, which gives 1.
        EXPECT_EQ(Sql().CountOf("InternalExecute"), std::string(Slot) == "InternalExecute" ? 1 : 0);
    }
}

// Inputs and outputs can share an index. Index 0 is 7 among the inputs and 42 among the outputs,
// and the output wins.
TEST_F(SolenSQLLifecycleTest, GetOutVarPrefersOutputVariablesThenInputOnes) {
    Sql().OutColumns = {{"RESULT", stInteger, 4}, {"TEXT", stString, 11}};
    Sql().OutValues = {42, "out"};
    ASSERT_TRUE(Sql().Execute("call P(?, ?)", {7, "in"}));
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(42));
    EXPECT_EQ(Sql().GetOutVar(1), vcl::Variant("out"));
    // The lookup by name ignores case: "result" finds RESULT.
    EXPECT_EQ(Sql().GetOutVar("result"), vcl::Variant(42));
    // Host variables are named "?": a name lookup finds the first one.
    EXPECT_EQ(Sql().GetOutVar("?"), vcl::Variant(7));
    // An index out of range is reported in the same wording as an unknown name, with the number as
    // the name. The message is also left in the session's last error.
    EXPECT_EQ(RaisedMessage([&] { Sql().GetOutVar(99); }), "Host variable \"99\" not found");
    EXPECT_EQ(Sql().GetLastError(), "Host variable \"99\" not found");
    EXPECT_EQ(RaisedMessage([&] { Sql().GetOutVar("nope"); }), "Host variable \"nope\" not found");
}

TEST_F(SolenSQLLifecycleTest, GetOutVarWithoutOutputVariablesReadsTheInputOnes) {
    ASSERT_TRUE(Sql().Execute("update T set A = ?", {7, "x"}));
    EXPECT_EQ(Sql().GetOutVar(0), vcl::Variant(7));
    EXPECT_EQ(Sql().GetOutVar(1), vcl::Variant("x"));
}

// Fills the buffers with patterns, moves, and checks how far the clearing went: it covers the rows
// of the current fetch count, not the whole capacity.
TEST_F(SolenSQLLifecycleTest, RepositioningClearsTheFetchBufferThenMoves) {
    Sql().SetMaxFetchCount(3);
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    ASSERT_EQ(Sql().RowCapacity(), 3);
    // Sets the fetch count below the capacity of 3. With both equal, the test could not tell which
    // of the two limits the clearing.
    Sql().SetFetchCountForTest(2);
    std::memset(Sql().RowBuffer(), 0xAB, size_t(3 * Sql().RecordSize()));
    std::memset(Sql().RowIndicators(), 0x11, size_t(3 * Sql().IndicatorSize()));

    ASSERT_TRUE(Sql().MoveTo(2));
    EXPECT_EQ(Sql().RowNo(), 2);
    const int RS = Sql().RecordSize();
    const int IS = Sql().IndicatorSize();
    // A record takes 4 + 11 = 15 bytes. Two rows are cleared, so bytes 0 to 29 are zero, and bytes
    // 30 to 44 of the third row keep 0xAB.
    for (int I = 0; I < 3 * RS; ++I)
        ASSERT_EQ(Sql().RowBuffer()[I], I < 2 * RS ? 0x00 : 0xAB) << I;
    // Indicators are set to 0xFF rather than zero. At 4 bytes a row, bytes 0 to 7 change and bytes
    // 8 to 11 keep 0x11.
    for (int I = 0; I < 3 * IS; ++I)
        ASSERT_EQ(Sql().RowIndicators()[I], I < 2 * IS ? 0xFF : 0x11) << I;
    // All-ones indicators read as null for every column.
    EXPECT_TRUE(Sql().GetNullIndicator(Sql().RowIndicators(), 0));

    // Both ends lie outside the rows: MoveToFirst leaves RowNo at -1, before row 0, and MoveToLast
    // leaves it at 3, one past row 2.
    ASSERT_TRUE(Sql().MoveToFirst());
    EXPECT_EQ(Sql().RowNo(), -1);
    ASSERT_TRUE(Sql().MoveToLast());
    EXPECT_EQ(Sql().RowNo(), 3);
    EXPECT_EQ(Sql().CountOf("InternalMoveTo(2)"), 1);
}

TEST_F(SolenSQLLifecycleTest, MoveToOnAClosedCursorTouchesNoBuffer) {
    // Preparing already allocates the row buffer, so there is something to overwrite although the
    // cursor is not open.
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    std::memset(Sql().RowBuffer(), 0xAB, size_t(Sql().RecordSize()));
    EXPECT_THROW(Sql().MoveTo(0), ESolenException);
    // The state check has to come before the clearing. In the reverse order this byte would be 0
    // by the time the exception is raised.
    EXPECT_EQ(Sql().RowBuffer()[0], 0xAB);
}

TEST_F(SolenSQLLifecycleTest, RowBuffersAreSizedFromTheDescribe) {
    Sql().SetMaxFetchCount(4);
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    // The sum of the two column sizes, 4 for ID and 11 for NAME, with no padding in between.
    EXPECT_EQ(Sql().RecordSize(), 15);
    EXPECT_EQ(Sql().IndicatorSize(), 4);
    EXPECT_EQ(Sql().RowCapacity(), 4);
    EXPECT_EQ(Sql().FetchCount(), 4);
    // Four rows of 15 bytes make 60, and the buffer is zeroed for all of them, not just for the
    // first row.
    for (int I = 0; I < 4 * 15; ++I)
        ASSERT_EQ(Sql().RowBuffer()[I], 0);
    // A read-only cursor keeps the block fetch, an updatable one fetches rows singly.
    ASSERT_TRUE(Sql().OpenPrepared({}, true));
    EXPECT_EQ(Sql().FetchCount(), 4);
    ASSERT_TRUE(Sql().OpenPrepared({}, false));
    EXPECT_EQ(Sql().FetchCount(), 1);
    // Only the number of rows per fetch drops to 1. The buffer keeps its room for four.
    EXPECT_EQ(Sql().RowCapacity(), 4);
}

TEST_F(SolenSQLLifecycleTest, StatementTextsAreRecordedAndConvertedToOem) {
    // The NUL is added as a single character because a plain literal would end there. The text
    // therefore goes on behind it with "tail", which shows whether a step treats it as a C string.
    const std::string Text = std::string("select '\xFC'") + '\0' + "tail";
    ASSERT_TRUE(Sql().PrepareExecute(Text));
    EXPECT_EQ(Sql().ExecSQL(), Text);  // no conversion: the NUL stays
    EXPECT_EQ(Session().LastStatement(), Text);

    Session().SetOEMConvert(true);
    // With conversion on, the text the statement holds differs from the one passed in, while the
    // session still records the text as the caller gave it.
    ASSERT_TRUE(Sql().PrepareExecute(Text));
    EXPECT_EQ(Sql().ExecSQL(), "select '\x81'");  // u umlaut in the OEM page, cut at the NUL
    EXPECT_EQ(Session().LastStatement(), Text);
}

// The statement holds its text in the OEM page, so the table name taken from it has to be
// converted back: 0xFC is stored as 0x81 and returned as 0xFC. Without a text the name is empty.
TEST_F(SolenSQLLifecycleTest, TableNameComesBackInAnsi) {
    EXPECT_EQ(Sql().GetTableName(), "");
    Session().SetOEMConvert(true);
    ASSERT_TRUE(Sql().PrepareOpen("select * from Gr\xFCn"));
    EXPECT_EQ(Sql().OpenSQL(), "select * from Gr\x81n");
    EXPECT_EQ(Sql().GetTableName(), "Gr\xFCn");
}

TEST_F(SolenSQLLifecycleTest, EntryPointsAreBoundOncePerLibraryLoad) {
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    ASSERT_TRUE(Sql().PrepareExecute(kQuery));
    // The cursor side and the execute side share one binding, so preparing both still counts 1.
    EXPECT_EQ(Sql().CountOf("InternalLoadLibraryProcs"), 1);
    EXPECT_FALSE(Sql().LibraryInvalid());

    // Freeing the library marks the statement for binding again.
    Session().SetLibraryPath(win::ExecutableDirectory());
    EXPECT_TRUE(Sql().LibraryInvalid());
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    // The log was not cleared, so this is the total: one binding before the library was freed and
    // one after.
    EXPECT_EQ(Sql().CountOf("InternalLoadLibraryProcs"), 2);
    EXPECT_NE(Session().LibraryHandle(), nullptr);
}

}  // namespace
