// The session and the statements bound to it: binding and unbinding,
// unprepare on disconnect, re-binding after the library was freed, and what
// a destroyed session leaves behind.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SlxBase.h"
#include "support/core/RecordingSession.h"

using namespace slx;
using slxtest::TRecordingSession;

namespace {

// The least a statement needs here: a cursor and an execute side that can
// be marked open or prepared, firing the close and unprepare events as a
// driver does, and writing what happens into a shared log.
class TStubSQL : public TSolenSQL {
public:
    // In Log(Log) the inner name is the parameter, which hides the member. Only the pointer is
    // kept, so the vector must outlive the statement.
    TStubSQL(vcl::TComponent* AOwner, std::string Name, std::vector<std::string>* Log)
        : TSolenSQL(AOwner), Tag(std::move(Name)), Log(Log) {}

    // Sets both flags, since an open cursor is also a prepared one. FOpened makes the close below
    // log and fire its events; FCursorPrepared makes the open side count as something to
    // unprepare.
    void MarkOpen() {
        FCursorPrepared = true;
        FOpened = true;
    }
    // The execute side is independent of the cursor, so a statement can carry both marks and is
    // then unprepared twice, once for each side.
    void MarkExecPrepared() { FExecPrepared = true; }
    // Pretends the entry points were bound, so that a test can see the flag being raised again.
    void MarkBound() { FLibraryInvalid = false; }

    std::string Tag;
    std::vector<std::string>* Log;

    // Fires the events and logs only for an open cursor; a closed one goes straight to the base.
    // The log entry comes before AfterClose, so whatever a handler causes stands after "Q1.Close"
    // and before "Q1.UnprepareOpen".
    void InternalClose() override {
        if (FOpened) {
            if (BeforeClose())
                BeforeClose()(this);
            Log->push_back(Tag + ".Close");
            TSolenSQL::InternalClose();
            if (AfterClose())
                AfterClose()(this);
            return;
        }
        TSolenSQL::InternalClose();
    }
    // Logs before the base call and fires AfterUnprepare once the base is done. The execute side
    // below fires no event.
    void InternalUnprepareOpen() override {
        Log->push_back(Tag + ".UnprepareOpen");
        TSolenSQL::InternalUnprepareOpen();
        if (AfterUnprepare())
            AfterUnprepare()(this);
    }
    void InternalUnprepareExecute() override {
        Log->push_back(Tag + ".UnprepareExecute");
        TSolenSQL::InternalUnprepareExecute();
    }

    // Slots this test never reaches.
    void InternalLoadLibraryProcs() override { Log->push_back(Tag + ".LoadLibraryProcs"); }
    void InternalInitFieldDef(TSolenFieldDefs*, int32_t, void*, int32_t) override {}
    bool InternalPrepare(const std::string&) override { return false; }
    bool InternalDescribePrepare() override { return false; }
    bool InternalBindOpenVariables(vcl::TStrings*) override { return false; }
    bool InternalIsUniDirectional() override { return true; }
    bool InternalDescribeOpen(bool) override { return false; }
    bool InternalBindExecVariables(vcl::TStrings*) override { return false; }
    bool InternalExecute(vcl::TStrings*) override { return false; }
    int32_t InternalGetVariableLength(TSolenFieldTypes) override { return 0; }
    int32_t InternalGetVariableExtType(TSolenFieldTypes) override { return 0; }
    bool InternalBindVariables(void*, TSolenVariableDefs*, void*, vcl::TStrings*) override {
        return false;
    }
    bool InternalBindOutVariables(void*, TSolenVariableDefs*, void*, vcl::TStrings*) override {
        return false;
    }
    bool InternalFetchFirst() override { return false; }
    bool InternalFetchNext() override { return false; }
    bool InternalMoveToFirst() override { return false; }
    bool InternalMoveToLast() override { return false; }
    bool InternalMoveTo(int32_t) override { return false; }
    TSolenBlobStream* InternalCreateBlobStream(const std::string&) override { return nullptr; }
    vcl::Variant GetFieldData(const uint8_t*, int32_t, int32_t, TSolenFieldTypes,
                              TSolenBlobStream*) override {
        return vcl::Variant();
    }
    void PutFieldData(uint8_t*, int32_t, int32_t, TSolenFieldTypes, const vcl::Variant&,
                      TSolenBlobStream*) override {}
    bool First() override { return false; }
    bool Last() override { return false; }
    bool Next() override { return false; }
    bool Curr() override { return false; }
    bool Prev() override { return false; }
    bool Modify() override { return false; }
    bool Append() override { return false; }
    bool Delete() override { return false; }
    bool GetNullIndicator(const uint8_t*, int32_t) override { return false; }
    void PutNullIndicator(uint8_t*, int32_t, bool) override {}
    bool GetBlobTruncIndicator(const uint8_t*, int32_t) override { return false; }
};

class SolenSessionStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        S = vcl::Create<TRecordingSession>(nullptr);
        // The session writes into the same vector as the statements, which is what lets a test
        // check the order of calls across all three objects.
        S->SharedLog = &Log;
        // Adds the session's events, such as BeforeDisconnect, to the log beside its calls.
        S->RecordEvents();
        Q1 = vcl::Create<TStubSQL>(nullptr, "Q1", &Log);
        Q2 = vcl::Create<TStubSQL>(nullptr, "Q2", &Log);
    }
    void TearDown() override {
        // A test that frees one of these early uses FreeAndNil too, so the pointer is null here
        // and the object is not freed twice.
        vcl::FreeAndNil(Q1);
        vcl::FreeAndNil(Q2);
        vcl::FreeAndNil(S);
    }
    // The order matters to the tests: Q1 gets index 0 and Q2 index 1, and the disconnect walks
    // them that way.
    void BindBoth() {
        Q1->SetSession(S);
        Q2->SetSession(S);
    }
    // Puts one blank between entries and none at the ends, so an empty log gives "" and two
    // entries give "Q1.Close Q1.UnprepareOpen".
    std::string Joined() const {
        std::string Out;
        for (const auto& L : Log)
            Out += (Out.empty() ? "" : " ") + L;
        return Out;
    }
    std::vector<std::string> Log;
    TRecordingSession* S = nullptr;
    TStubSQL* Q1 = nullptr;
    TStubSQL* Q2 = nullptr;
};

TEST_F(SolenSessionStatementsTest, AddQueryAppendsInJoiningOrderAndLinks) {
    BindBoth();
    ASSERT_EQ(S->QueryCount(), 2);
    EXPECT_EQ(S->GetQuery(0), Q1);
    EXPECT_EQ(S->GetQuery(1), Q2);
    EXPECT_EQ(Q1->GetSessionObject(), S);
    // Valid indexes run from 0 to QueryCount() - 1, here 0 and 1. One outside them gives null
    // instead of raising.
    EXPECT_EQ(S->GetQuery(2), nullptr);
    EXPECT_EQ(S->GetQuery(-1), nullptr);
}

TEST_F(SolenSessionStatementsTest, RemoveQueryUnpreparesMarksForRebindingAndUnlinks) {
    BindBoth();
    Q1->MarkOpen();
    Q1->MarkExecPrepared();
    Q1->MarkBound();
    Log.clear();
    S->RemoveQuery(Q1);
    // The close comes first, then each prepared side. The session was never opened, so leaving
    // through RemoveQuery unprepares even without a connection.
    EXPECT_EQ(Joined(), "Q1.Close Q1.UnprepareOpen Q1.UnprepareExecute");
    EXPECT_FALSE(Q1->CursorPrepared());
    EXPECT_FALSE(Q1->ExecPrepared());
    // MarkBound had cleared this. It must be set again because the next session may use another
    // library, whose entry points the statement does not have yet.
    EXPECT_TRUE(Q1->LibraryInvalid());
    EXPECT_EQ(Q1->GetSessionObject(), nullptr);
    ASSERT_EQ(S->QueryCount(), 1);
    // The list closes the gap: Q2 moves from index 1 to 0.
    EXPECT_EQ(S->GetQuery(0), Q2);
}

TEST_F(SolenSessionStatementsTest, DisconnectUnpreparesEveryStatementFirst) {
    BindBoth();
    S->Open();
    Q1->MarkOpen();
    Q2->MarkOpen();
    Q2->MarkExecPrepared();
    Log.clear();
    S->Close();
    // Each statement is finished before the next one starts, and all of them before
    // BeforeDisconnect, because a cursor can be released only while the database is still open. Q1
    // has no execute side and so has one entry less.
    EXPECT_EQ(Joined(),
              "Q1.Close Q1.UnprepareOpen Q2.Close Q2.UnprepareOpen Q2.UnprepareExecute "
              "BeforeDisconnect InternalCloseDatabase AfterDisconnect");
    // Still bound, ready to prepare again.
    EXPECT_EQ(S->QueryCount(), 2);
    EXPECT_EQ(Q1->GetSessionObject(), S);
}

TEST_F(SolenSessionStatementsTest, FreeingTheLibraryMarksStatementsForRebinding) {
    BindBoth();
    // Only a loaded library is freed when the file name changes, so without this step the setter
    // would have nothing to invalidate.
    S->InternalNeedLibrary();
    Q1->MarkBound();
    Q2->MarkBound();
    // The statements hold entry points of the library that is unloaded here. The flag makes them
    // bind again instead of calling into it.
    S->SetLibraryFile("other.dll");
    EXPECT_TRUE(Q1->LibraryInvalid());
    EXPECT_TRUE(Q2->LibraryInvalid());
}

// A dataset leaves its session from the statement's close event; with
// KeepConnection off that is a Close inside the running Close.
TEST_F(SolenSessionStatementsTest, CloseFromAStatementCloseEventDisconnectsOnce) {
    BindBoth();
    S->SetKeepConnection(false);
    // Opened twice, once for each statement whose close handler gives a use back.
    S->OpenSession(nullptr);
    S->OpenSession(nullptr);
    Q1->MarkOpen();
    Q2->MarkOpen();
    // Runs inside the Close below, while the session is still walking its statements. With
    // KeepConnection off, giving back the last use asks for a disconnect of its own.
    auto Leave = [&](vcl::TObject*) { S->CloseSession(nullptr); };
    Q1->SetAfterClose(Leave);
    Q2->SetAfterClose(Leave);
    Log.clear();
    S->Close();
    // The three disconnect entries stand once and after both statements, so the inner request
    // neither repeats the disconnect nor cuts the walk short.
    EXPECT_EQ(Joined(),
              "Q1.Close Q1.UnprepareOpen Q2.Close Q2.UnprepareOpen BeforeDisconnect "
              "InternalCloseDatabase AfterDisconnect");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->SessionCount(), 0);
}

TEST_F(SolenSessionStatementsTest, StatementsLeavingDuringTheWalkAreSkipped) {
    auto* Q3 = vcl::Create<TStubSQL>(nullptr, "Q3", &Log);
    BindBoth();
    Q3->SetSession(S);
    S->Open();
    Q1->MarkOpen();
    Q2->MarkOpen();
    Q3->MarkOpen();
    // Q1's close handler frees Q2 and unbinds Q3.
    Q1->SetAfterClose([&](vcl::TObject*) {
        // Also clears the fixture's pointer, so TearDown does not free Q2 again.
        vcl::FreeAndNil(Q2);
        Q3->SetSession(nullptr);
    });
    Log.clear();
    S->Close();
    // The handler runs between Q1's close and its unprepare, so the entries of Q2 and Q3 are
    // nested there. Both clean up as they leave, and the walk must then reach neither: Q2 no
    // longer exists and Q3 has no session.
    EXPECT_EQ(Joined(),
              "Q1.Close Q2.Close Q2.UnprepareOpen Q3.Close Q3.UnprepareOpen Q1.UnprepareOpen "
              "BeforeDisconnect InternalCloseDatabase AfterDisconnect");
    EXPECT_EQ(S->QueryCount(), 1);
    EXPECT_EQ(Q3->GetSessionObject(), nullptr);
    // Q3 is local to this test and has no owner, so nothing else frees it.
    Q3->Free();
}

TEST_F(SolenSessionStatementsTest, StatementFreedFirstLeavesTheSession) {
    BindBoth();
    vcl::FreeAndNil(Q1);
    ASSERT_EQ(S->QueryCount(), 1);
    // A statement takes itself off the list when it is destroyed; otherwise index 0 would still
    // point at freed memory.
    EXPECT_EQ(S->GetQuery(0), Q2);
}

TEST_F(SolenSessionStatementsTest, DestroyedSessionLeavesStatementsWithoutSession) {
    BindBoth();
    S->Open();
    Q1->MarkOpen();
    Log.clear();
    // The order runs from the inside out: cursor, database, library. Q2 was not open and leaves no
    // entry.
    vcl::FreeAndNil(S);
    // Disconnected without its events; the open cursor was closed by it.
    EXPECT_EQ(Joined(),
              "BeforeDestruction Q1.Close Q1.UnprepareOpen InternalCloseDatabase "
              "InternalFiniLibrary");
    EXPECT_EQ(Q1->GetSessionObject(), nullptr);
    EXPECT_EQ(Q2->GetSessionObject(), nullptr);
    // Freeing the statements later must not reach the freed session.
    Log.clear();
    vcl::FreeAndNil(Q1);
    vcl::FreeAndNil(Q2);
    EXPECT_EQ(Joined(), "");
}

TEST_F(SolenSessionStatementsTest, DisconnectedSessionLetsStatementsGoWithoutUnprepare) {
    BindBoth();
    // The marks are set without a connect, so the session has nothing to disconnect when it is
    // freed.
    Q1->MarkOpen();
    Q2->MarkExecPrepared();
    Log.clear();
    vcl::FreeAndNil(S);
    // No close and no shut down: the session was never opened and its library never loaded. The
    // statements are merely cut loose, and their marks stay as they were.
    EXPECT_EQ(Joined(), "BeforeDestruction");
    EXPECT_TRUE(Q1->CursorPrepared());
    EXPECT_TRUE(Q2->ExecPrepared());
    EXPECT_EQ(Q1->GetSessionObject(), nullptr);
}

TEST_F(SolenSessionStatementsTest, OwnerFreesSessionAndStatementsInEitherOrder) {
    // The owner frees its components in an order that depends on how they were created, so both
    // orders are tried. Neither object is freed by hand, as the owner does it.
    for (bool SessionFirst : {true, false}) {
        auto* Owner = vcl::Create<vcl::TComponent>(nullptr);
        // Declared inside the loop, so it still exists when the owner frees the statement that
        // writes to it.
        std::vector<std::string> OwnLog;
        TRecordingSession* Sess = nullptr;
        TStubSQL* Stmt = nullptr;
        if (SessionFirst) {
            Sess = vcl::Create<TRecordingSession>(Owner);
            Stmt = vcl::Create<TStubSQL>(Owner, "Q", &OwnLog);
        } else {
            Stmt = vcl::Create<TStubSQL>(Owner, "Q", &OwnLog);
            Sess = vcl::Create<TRecordingSession>(Owner);
        }
        Stmt->SetSession(Sess);
        Sess->Open();
        Stmt->MarkOpen();
        EXPECT_NO_THROW(Owner->Free()) << SessionFirst;
    }
}

}  // namespace

namespace {

// Components may also be deleted without Free(); neither side may then keep
// a reference to the other.
TEST(SolenSessionStatementsDeletedTest, NeitherSideKeepsAReferenceToTheOther) {
    for (bool SessionFirst : {true, false}) {
        // Names the order in each failure message, since both passes run the same checks.
        SCOPED_TRACE(SessionFirst ? "session deleted first" : "statement deleted first");
        std::vector<std::string> Log;
        auto* Sess = vcl::Create<TRecordingSession>(nullptr);
        auto* Q1 = vcl::Create<TStubSQL>(nullptr, "Q1", &Log);
        auto* Q2 = vcl::Create<TStubSQL>(nullptr, "Q2", &Log);
        Q1->SetSession(Sess);
        Q2->SetSession(Sess);
        if (SessionFirst) {
            // Deleting directly leaves out Free(), so the unlinking has to happen in the
            // destruction itself.
            delete Sess;
            EXPECT_EQ(Q1->GetSessionObject(), nullptr);
            EXPECT_EQ(Q2->GetSessionObject(), nullptr);
            // Freeing the statements later must not reach the freed session.
            Q1->Free();
            Q2->Free();
        } else {
            delete Q1;
            ASSERT_EQ(Sess->QueryCount(), 1);
            EXPECT_EQ(Sess->GetQuery(0), Q2);
            // One statement leaves by delete and the other by Free, and the list must end up empty
            // either way.
            Q2->Free();
            EXPECT_EQ(Sess->QueryCount(), 0);
            Sess->Free();
        }
    }
}

}  // namespace
