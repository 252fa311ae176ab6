// The statement's link to its session: binding and unbinding, operations
// without a session (at run time and in the IDE), disconnects, freed
// libraries and destruction order.
#include <functional>
#include <gtest/gtest.h>

#include "support/core/Raised.h"
#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::RaisedMessage;
using slxtest::TRecordingSession;
using slxtest::TRecordingSQL;
using slxtest::TSqlRig;

namespace {

const char* const kQuery = "select ID from T";

// Frees a statement that has neither a rig nor an owner when the test's scope ends, also when an
// assertion leaves the test early.
struct Owned {
    explicit Owned(TRecordingSQL* S) : Sql(S) {}
    ~Owned() { vcl::FreeAndNil(Sql); }
    TRecordingSQL* Sql;
};

// Gives the statement one integer column and two rows, so that OpenRead finds a first row and
// returns true. It only fills these lists; the statement's own Describe is a different call.
void Describe(TRecordingSQL& Sql) {
    Sql.Columns = {{"ID", stInteger, 4}};
    Sql.Rows = {{1}, {2}};
}

// GetSession raises when no session is set, while GetSessionObject returns null. The second is the
// one to use for asking whether there is a session at all.
TEST(SolenSQLSessionTest, WithoutSessionAtRunTimeEveryOperationNeedingItRaises) {
    Owned O(vcl::Create<TRecordingSQL>(nullptr));
    TRecordingSQL& Sql = *O.Sql;
    Describe(Sql);
    EXPECT_EQ(RaisedMessage([&] { Sql.GetSession(); }), SLX_ERR_SESS_NIL);
    EXPECT_EQ(Sql.GetSessionObject(), nullptr);
    EXPECT_EQ(RaisedMessage([&] { Sql.Open(kQuery, {}, true); }), SLX_ERR_SESS_NIL);
    EXPECT_FALSE(Sql.CursorPrepared());
}

// At design time GetSession returns null instead of raising. Code inside the statement that relies
// on it to raise would go on with a null pointer, so every operation in the table has to raise the
// session error by itself.
TEST(SolenSQLSessionTest, InTheIdeGetSessionIsNoneButOperationsStillRaise) {
    Owned O(vcl::Create<TRecordingSQL>(nullptr));
    TRecordingSQL& Sql = *O.Sql;
    Describe(Sql);
    Sql.SetDesigning(true);
    EXPECT_EQ(Sql.GetSession(), nullptr);
    EXPECT_EQ(Sql.Session(), nullptr);

    // None of these may go on with the missing session.
    struct Case {
        const char* Name;
        std::function<void()> Run;
    };
    const Case Cases[] = {
        {"Prepare", [&] { Sql.Prepare(kQuery); }},
        {"PrepareOpen", [&] { Sql.PrepareOpen(kQuery); }},
        {"PrepareExecute", [&] { Sql.PrepareExecute(kQuery); }},
        {"Open", [&] { Sql.Open(kQuery, {}, true); }},
        {"OpenRead", [&] { Sql.OpenRead(kQuery); }},
        {"Describe", [&] { Sql.Describe(kQuery); }},
        {"Execute", [&] { Sql.Execute(kQuery); }},
        {"OpenPrepared", [&] { Sql.OpenPrepared({}, true); }},
        {"ExecutePrepared", [&] { Sql.ExecutePrepared(); }},
        {"MoveTo", [&] { Sql.MoveTo(0); }},
        {"GetOutVar", [&] { Sql.GetOutVar(0); }},
        {"GetFieldValue", [&] { Sql.GetFieldValue("missing"); }},
        {"IsDirty", [&] { Sql.IsDirty(); }},
        {"StreamToBlob", [&] { Sql.StreamToBlob("X", nullptr); }},
        {"GetLastError", [&] { Sql.GetLastError(); }},
        {"GetLastErrorCode", [&] { Sql.GetLastErrorCode(); }},
        {"Check", [&] { Sql.Check(false); }},
        {"CheckPushError", [&] { Sql.CheckPushError(); }},
        {"CheckPopError", [&] { Sql.CheckPopError(false); }},
        {"InternalNeedLibrary", [&] { Sql.InternalNeedLibrary(); }},
        {"RaiseLastError",
         [&] { Sql.RaiseLastError(SlxExceptionClass<>(), SLX_ERR_CURS_READ_ONLY, 0); }},
    };
    // The message has to be the session error in every case, even where the arguments would give
    // another one, such as the unknown field name passed to GetFieldValue.
    for (const Case& C : Cases)
        EXPECT_EQ(RaisedMessage(C.Run), SLX_ERR_SESS_NIL) << C.Name;
    // The operations stop before they reach the library, so no entry points were bound along the
    // way.
    EXPECT_EQ(Sql.CountOf("InternalLoadLibraryProcs"), 0);

    // What needs no session still works.
    Sql.Close();
    Sql.Unprepare();
    Sql.SetBlobSize(10);
    EXPECT_EQ(Sql.BlobSize(), 10);
    EXPECT_EQ(Sql.GetTableName(), "");
}

// Changing the session has to undo everything tied to the old one: the open cursor, the prepare,
// the bound entry points and the entry in the session's list of statements.
TEST(SolenSQLSessionTest, SetSessionMovesTheStatementBetweenSessions) {
    TSqlRig Rig;
    TRecordingSession* Other = vcl::Create<TRecordingSession>(nullptr);
    EXPECT_EQ(Rig.Session->QueryCount(), 1);
    EXPECT_EQ(Rig.Session->GetQuery(0), Rig.Sql);
    EXPECT_EQ(Rig.Sql->GetSession(), Rig.Session);

    Describe(*Rig.Sql);
    ASSERT_TRUE(Rig.Sql->OpenRead(kQuery));
    Rig.Sql->SetSession(Other);
    EXPECT_FALSE(Rig.Sql->Opened());
    EXPECT_FALSE(Rig.Sql->CursorPrepared());
    // The entry points came from the old session's library, so they have to be bound again before
    // the statement is used with the new one.
    EXPECT_TRUE(Rig.Sql->LibraryInvalid());
    EXPECT_EQ(Rig.Session->QueryCount(), 0);
    EXPECT_EQ(Other->QueryCount(), 1);
    EXPECT_EQ(Rig.Sql->GetSession(), Other);

    // Detaches the statement before Other is freed below. Other has no owner, so the test has to
    // free it itself.
    Rig.Sql->SetSession(nullptr);
    EXPECT_EQ(Other->QueryCount(), 0);
    EXPECT_EQ(Rig.Sql->GetSessionObject(), nullptr);
    Other->Free();
}

// Setting the session that is already set is not a no-op: both sides are unprepared, just as for a
// change of session.
TEST(SolenSQLSessionTest, SettingTheSameSessionUnpreparesAnOpenStatement) {
    TSqlRig Rig;
    Describe(*Rig.Sql);
    ASSERT_TRUE(Rig.Sql->OpenRead(kQuery));
    ASSERT_TRUE(Rig.Sql->Execute("update T set A = 1"));
    Rig.Sql->RecordEvents();
    Rig.Sql->ClearCalls();
    Rig.Sql->SetSession(Rig.Session);
    EXPECT_EQ(Rig.Sql->Joined(),
              "InternalClose BeforeClose AfterClose InternalUnprepareOpen AfterUnprepare "
              "InternalUnprepareExecute AfterUnprepare");
    EXPECT_FALSE(Rig.Sql->CursorPrepared());
    EXPECT_FALSE(Rig.Sql->ExecPrepared());
    // The statement must not end up in the list twice. It is still the only entry.
    EXPECT_EQ(Rig.Session->QueryCount(), 1);
    EXPECT_EQ(Rig.Sql->GetSession(), Rig.Session);
}

// Closing the session closes and unprepares its statements but does not detach them, unlike
// SetSession(nullptr).
TEST(SolenSQLSessionTest, ADisconnectUnpreparesBothSides) {
    TSqlRig Rig;
    Describe(*Rig.Sql);
    Rig.Session->Open();
    ASSERT_TRUE(Rig.Sql->OpenRead(kQuery));
    ASSERT_TRUE(Rig.Sql->Execute("update T set A = 1"));
    Rig.Session->Close();
    EXPECT_FALSE(Rig.Sql->Opened());
    EXPECT_FALSE(Rig.Sql->CursorPrepared());
    EXPECT_FALSE(Rig.Sql->ExecPrepared());
    // Still bound: it can prepare again on the same session.
    EXPECT_EQ(Rig.Sql->GetSession(), Rig.Session);
    EXPECT_TRUE(Rig.Sql->OpenRead(kQuery));
}

TEST(SolenSQLSessionTest, ANewSessionBindsTheEntryPointsAgain) {
    TSqlRig Rig;
    Describe(*Rig.Sql);
    ASSERT_TRUE(Rig.Sql->PrepareOpen(kQuery));
    TRecordingSession* Other = vcl::Create<TRecordingSession>(nullptr);
    Rig.Sql->SetSession(Other);
    ASSERT_TRUE(Rig.Sql->PrepareOpen(kQuery));
    // The count runs over both sessions: one binding for the first prepare and one more after the
    // move.
    EXPECT_EQ(Rig.Sql->CountOf("InternalLoadLibraryProcs"), 2);
    EXPECT_NE(Other->LibraryHandle(), nullptr);
    Rig.Sql->SetSession(nullptr);
    Other->Free();
}

// Puts a shared log into the same form as Joined(), with one space between entries: "A" and "B"
// give "A B".
std::string Join(const std::vector<std::string>& Log) {
    std::string S;
    for (const auto& L : Log)
        S += (S.empty() ? "" : " ") + L;
    return S;
}

// The statement's own log is gone once it is freed, so its calls go to a vector that outlives it.
// Events are recorded as well, which makes their absence from the expected string mean something.
TEST(SolenSQLSessionTest, DestroyingTheStatementUnpreparesAndLeavesQuietly) {
    TSqlRig Rig;
    std::vector<std::string> Log;
    Describe(*Rig.Sql);
    ASSERT_TRUE(Rig.Sql->OpenRead(kQuery));
    ASSERT_TRUE(Rig.Sql->Execute("update T set A = 1"));
    Rig.Sql->RecordEvents();
    // Set after the assertions above and followed by FreeSql. Log is declared after Rig and so
    // destroyed before it, and a statement still alive at that point would write to a vector that
    // no longer exists.
    Rig.Sql->SharedLog = &Log;
    Rig.FreeSql();
    // Closed and unprepared on both sides, without close or unprepare events.
    EXPECT_EQ(Join(Log),
              "BeforeDestruction InternalClose InternalUnprepareOpen InternalUnprepareExecute");
    EXPECT_EQ(Rig.Session->QueryCount(), 0);
}

// The statement outlives its session here. It loses the link but keeps its prepared state, so
// CursorPrepared() alone does not tell whether it can be used: the next open raises.
TEST(SolenSQLSessionTest, DestroyingTheSessionLeavesTheStatementWithoutSession) {
    TSqlRig Rig;
    Describe(*Rig.Sql);
    ASSERT_TRUE(Rig.Sql->OpenRead(kQuery));
    Rig.Sql->ClearCalls();
    Rig.FreeSession();
    EXPECT_EQ(Rig.Sql->GetSessionObject(), nullptr);
    // The session let it go without unpreparing it.
    EXPECT_EQ(Rig.Sql->Joined(), "");
    EXPECT_TRUE(Rig.Sql->CursorPrepared());
    EXPECT_EQ(RaisedMessage([&] { Rig.Sql->OpenRead(kQuery); }), SLX_ERR_SESS_NIL);
    // Destroying the statement has to work without a session too, even though it still counts as
    // prepared.
    Rig.FreeSql();
}

TEST(SolenSQLSessionTest, AnOwnerFreesItsStatementWhichLeavesItsSession) {
    TSqlRig Rig;
    vcl::TComponent* Owner = vcl::Create<vcl::TComponent>(nullptr);
    TRecordingSQL* Sql = vcl::Create<TRecordingSQL>(Owner);
    Sql->SetSession(Rig.Session);
    // The rig's own statement and the one created here.
    EXPECT_EQ(Rig.Session->QueryCount(), 2);
    // Frees the owned statement too, so Sql must not be used after this line. What is left in the
    // session's list is the rig's statement.
    Owner->Free();
    EXPECT_EQ(Rig.Session->QueryCount(), 1);
    EXPECT_EQ(Rig.Session->GetQuery(0), Rig.Sql);
}

}  // namespace
