// Connecting and disconnecting a session, counting datasets, attaching a
// foreign handle, transactions and the end of loading.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/SlxBase.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "support/core/RecordingSession.h"

using namespace slx;
using slxtest::TRecordingSession;

namespace {

class SolenSessionConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        S = vcl::Create<TRecordingSession>(nullptr);
        // Hooks the session's events, so that their names appear in the recorded calls in order
        // with the driver steps.
        S->RecordEvents();
    }
    void TearDown() override {
        vcl::FreeAndNil(S);
        // The application object outlives the test, and a hook may refer to the test's local
        // variables. It has to be removed before another test can trigger it.
        vcl::Application()->SetOnException(nullptr);
    }
    // Connects and forgets the calls made so far.
    void Connect() {
        S->Open();
        // A failed assertion leaves this helper but not the calling test, which then goes on with
        // a session that is not connected.
        ASSERT_TRUE(S->Connected());
        S->ClearCalls();
    }
    TRecordingSession* S = nullptr;
};

// --- Open and Close

TEST_F(SolenSessionConnectTest, OpenLoadsStartsAndConnectsBetweenTheEvents) {
    S->Open();
    // BeforeConnect comes ahead of the library work, so a handler runs before anything is loaded.
    // The driver's handle is reset to none before the session makes its own connection.
    EXPECT_EQ(S->Joined(),
              "BeforeConnect InternalLoadLibraryProcs InternalInitLibrary InternalSetHandle(none) "
              "InternalOpenDatabase AfterConnect");
    EXPECT_TRUE(S->Connected());
    EXPECT_EQ(S->Handle(), S->ConnectionHandle);
    // The handle comes from the session's own connection, so closing must really disconnect it.
    EXPECT_FALSE(S->HandleAttached());
    EXPECT_NE(S->LibraryHandle(), nullptr);
}

// Close keeps the library, so loading and starting it drop out of the second connect. Resetting
// the driver's handle stays part of each connect shown here.
TEST_F(SolenSessionConnectTest, SecondConnectNeedsNoLibraryWork) {
    Connect();
    S->Close();
    S->ClearCalls();
    S->Open();
    EXPECT_EQ(S->Joined(),
              "BeforeConnect InternalSetHandle(none) InternalOpenDatabase AfterConnect");
}

// The first Close meets a session that was never connected, and the second Open one that already
// is. Neither may fire an event or reach the driver.
TEST_F(SolenSessionConnectTest, OpenWhenConnectedAndCloseWhenDisconnectedDoNothing) {
    S->Close();
    EXPECT_TRUE(S->Calls.empty());
    Connect();
    S->Open();
    EXPECT_TRUE(S->Calls.empty());
    EXPECT_TRUE(S->Connected());
}

TEST_F(SolenSessionConnectTest, CloseDisconnectsBetweenTheEventsAndResetsState) {
    Connect();
    // Joining without a dataset raises the count but has nothing to list. Two joins and a
    // transaction give Close some state to reset.
    S->OpenSession(nullptr);
    S->OpenSession(nullptr);
    S->StartTransaction();
    // Starting the transaction recorded a commit, which must not show up in the sequence of the
    // Close.
    S->ClearCalls();
    S->Close();
    EXPECT_EQ(S->Joined(), "BeforeDisconnect InternalCloseDatabase AfterDisconnect");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->Handle(), nullptr);
    EXPECT_FALSE(S->InTransaction());
    EXPECT_EQ(S->SessionCount(), 0);
    // The library stays loaded for the next connect.
    EXPECT_NE(S->LibraryHandle(), nullptr);
}

TEST_F(SolenSessionConnectTest, DisconnectEventsSeeTheSessionStillConnected) {
    Connect();
    // Both start as the opposite of what is expected, so a handler that does not run fails the
    // test.
    bool ConnectedInBefore = false, ConnectedInAfter = true;
    // Setting a handler replaces the recording one from SetUp, so this event no longer appears
    // among the calls.
    S->SetBeforeDisconnect([&](vcl::TObject* Sender) {
        EXPECT_EQ(Sender, S);
        ConnectedInBefore = S->Connected();
    });
    S->SetAfterDisconnect([&](vcl::TObject*) { ConnectedInAfter = S->Connected(); });
    S->Close();
    EXPECT_TRUE(ConnectedInBefore);
    EXPECT_FALSE(ConnectedInAfter);
}

// Outside of loading the property acts at once. While a form is being read it merely stores the
// value, which the loading tests below cover.
TEST_F(SolenSessionConnectTest, SetConnectedOpensAndCloses) {
    S->SetConnected(true);
    EXPECT_TRUE(S->Connected());
    S->SetConnected(false);
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->CountOf("AfterConnect"), 1);
    EXPECT_EQ(S->CountOf("AfterDisconnect"), 1);
}

// A failing step of the connect leaves the session disconnected; BeforeConnect
// has fired, AfterConnect has not, and a later connect works.
class SolenSessionConnectFailureTest : public SolenSessionConnectTest,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(SolenSessionConnectFailureTest, LeavesSessionDisconnected) {
    // The recording driver raises at the step named here. The parameter walks through the four
    // steps of a first connect in turn.
    S->FailSlots = {GetParam()};
    EXPECT_THROW(S->Open(), ESolenException);
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->Handle(), nullptr);
    // BeforeConnect precedes even the library steps, so it has fired once whichever step fails.
    EXPECT_EQ(S->CountOf("BeforeConnect"), 1);
    EXPECT_EQ(S->CountOf("AfterConnect"), 0);

    S->FailSlots.clear();
    // Nothing left over from the failed attempt, such as a half-started library, may keep this
    // connect from working.
    S->Open();
    EXPECT_TRUE(S->Connected());
    EXPECT_EQ(S->CountOf("AfterConnect"), 1);
}

INSTANTIATE_TEST_SUITE_P(EachStep, SolenSessionConnectFailureTest,
                         ::testing::Values("InternalLoadLibraryProcs", "InternalInitLibrary",
                                           "InternalSetHandle", "InternalOpenDatabase"),
                         [](const auto& I) { return std::string(I.param); });

// The exception reaches the caller with the driver's own message and code; Open does not wrap or
// replace it.
TEST_F(SolenSessionConnectTest, DriverErrorPassesUnchanged) {
    S->FailSlots = {"InternalOpenDatabase"};
    try {
        S->Open();
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "InternalOpenDatabase failed");
        EXPECT_EQ(E.ErrorCode(), -1);
    }
}

// A nested Close, as a dataset leaving the session from a close event does
// it, must neither disconnect twice nor fire the events twice.
TEST_F(SolenSessionConnectTest, NestedCloseFromDisconnectEventsActsOnce) {
    Connect();
    S->SetKeepConnection(true);
    S->OpenSession(nullptr);
    // Turning this off with one dataset joined does not disconnect. It means that the leave inside
    // the handler is the last one and asks for a disconnect itself.
    S->SetKeepConnection(false);
    // The handler replaces the recording one, so it has to log its own name to keep the sequence
    // complete.
    S->SetBeforeDisconnect([Sess = S](vcl::TObject*) {
        Sess->Calls.push_back("BeforeDisconnect");
        // This brings the count to 0 with KeepConnection off, which by itself calls for a
        // disconnect. The Close after it is a second request while the outer one is still running.
        Sess->CloseSession(nullptr);
        Sess->Close();
    });
    // A third request, this time from within the driver's disconnect step, when the session is
    // neither fully open nor fully closed.
    S->OnCloseDatabase = [Sess = S] { Sess->Close(); };
    S->Close();
    // Each entry appears once although Close was asked for four times, counting the leave.
    EXPECT_EQ(S->Joined(), "BeforeDisconnect InternalCloseDatabase AfterDisconnect");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->SessionCount(), 0);
    // And the session can be used again.
    S->Open();
    EXPECT_TRUE(S->Connected());
}

// --- counting the datasets

TEST_F(SolenSessionConnectTest, LastDatasetLeavingDisconnectsWithoutKeepConnection) {
    // With this off the last leave disconnects: going from 2 to 1 keeps the connection, going from
    // 1 to 0 ends it.
    S->SetKeepConnection(false);
    S->OpenSession(nullptr);
    S->OpenSession(nullptr);
    EXPECT_EQ(S->SessionCount(), 2);
    S->CloseSession(nullptr);
    EXPECT_TRUE(S->Connected());
    EXPECT_EQ(S->SessionCount(), 1);
    S->CloseSession(nullptr);
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->SessionCount(), 0);
}

// Relies on KeepConnection being on by default. The count still falls to 0, but the connection
// stays for the next dataset.
TEST_F(SolenSessionConnectTest, KeepConnectionStaysConnectedWhenTheLastLeaves) {
    S->OpenSession(nullptr);
    S->CloseSession(nullptr);
    EXPECT_TRUE(S->Connected());
}

// The session was opened directly, so the count is already 0 when the leave comes. It still
// disconnects, and the count does not drop to -1.
TEST_F(SolenSessionConnectTest, CloseSessionWithNoneJoinedClosesWithoutKeepConnection) {
    S->SetKeepConnection(false);
    S->Open();
    ASSERT_EQ(S->SessionCount(), 0);
    S->CloseSession(nullptr);
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->SessionCount(), 0);
}

// Turning the property off acts at once, but only if no dataset is joined. The first switch finds
// one joined and leaves the connection alone; the second finds none and closes it.
TEST_F(SolenSessionConnectTest, KeepConnectionOffDisconnectsOnlyWithNoneJoined) {
    S->OpenSession(nullptr);
    S->SetKeepConnection(false);
    EXPECT_TRUE(S->Connected());
    S->SetKeepConnection(true);
    S->CloseSession(nullptr);
    EXPECT_TRUE(S->Connected());
    S->SetKeepConnection(false);
    EXPECT_FALSE(S->Connected());
}

TEST_F(SolenSessionConnectTest, KeepConnectionUnchangedDoesNothing) {
    Connect();
    // This is a real change from the default with nothing joined, so it disconnects. The session
    // is then opened again with the property already off.
    S->SetKeepConnection(false);
    ASSERT_FALSE(S->Connected());
    S->Open();
    S->ClearCalls();
    S->SetKeepConnection(false);  // unchanged: no Close
    EXPECT_TRUE(S->Connected());
    EXPECT_TRUE(S->Calls.empty());
}

TEST_F(SolenSessionConnectTest, CloseResetsTheCountWithDatasetsStillJoined) {
    vcl::TComponent A(nullptr);
    S->OpenSession(&A);
    // The same component joins twice, so both the count and the list have something to lose when
    // the session closes.
    S->OpenSession(&A);
    S->Close();
    EXPECT_EQ(S->SessionCount(), 0);
    // A later leave finds the count at 0 and does not go below it.
    S->Open();
    S->CloseSession(&A);
    EXPECT_EQ(S->SessionCount(), 0);
    // KeepConnection is on by default, so a leave that finds nobody joined does not close the new
    // connection.
    EXPECT_TRUE(S->Connected());
}

// The connect comes before the counting, so when it raises, neither the count nor the list has to
// be put back.
TEST_F(SolenSessionConnectTest, OpenSessionCountsNothingWhenTheConnectFails) {
    vcl::TComponent A(nullptr);
    S->FailSlots = {"InternalOpenDatabase"};
    EXPECT_THROW(S->OpenSession(&A), ESolenException);
    EXPECT_EQ(S->SessionCount(), 0);
    EXPECT_EQ(S->GetDataSetCount(), 0);
}

// The joins give the list A, B, A and a count of 4. When A leaves once, its first entry goes,
// which leaves B, A and a count of 3. The list can thus be shorter than the count.
TEST_F(SolenSessionConnectTest, DataSetsListKeepsOneEntryPerJoin) {
    vcl::TComponent A(nullptr), B(nullptr);
    S->OpenSession(&A);
    S->OpenSession(&B);
    S->OpenSession(&A);
    S->OpenSession(nullptr);  // counted, not listed
    EXPECT_EQ(S->SessionCount(), 4);
    ASSERT_EQ(S->GetDataSetCount(), 3);
    S->CloseSession(&A);  // removes the first entry of A
    ASSERT_EQ(S->GetDataSetCount(), 2);
    EXPECT_EQ(S->GetDataSet(0), &B);
    EXPECT_EQ(S->GetDataSet(1), &A);
    EXPECT_EQ(S->SessionCount(), 3);
}

// The two lists differ on purpose: a query index out of range gives a null pointer, a dataset
// index out of range raises. Code that walks the datasets has to stay within the count.
TEST_F(SolenSessionConnectTest, IndexesOutsideTheListsGiveNoneOrRaise) {
    vcl::TComponent A(nullptr);
    S->OpenSession(&A);
    // The nearest indexes outside on either side. No query is registered, so the upper one is 0.
    for (int32_t Index : {-1, S->QueryCount()})
        EXPECT_EQ(S->GetQuery(Index), nullptr) << Index;
    for (int32_t Index : {-1, S->GetDataSetCount()})
        EXPECT_THROW(S->GetDataSet(Index), vcl::EListError) << Index;
    EXPECT_EQ(S->GetDataSet(0), &A);
}

// --- attaching a foreign handle

TEST_F(SolenSessionConnectTest, SetHandleAttachesWithoutConnecting) {
    char Foreign[8] = "FOREIGN";
    S->SetHandle(Foreign);
    // Unlike Open, attaching does its library work before BeforeConnect fires. No database is
    // opened, since the handle stands for a connection that already exists.
    EXPECT_EQ(
        S->Joined(),
        "InternalLoadLibraryProcs InternalInitLibrary BeforeConnect InternalSetHandle(handle) "
        "AfterConnect");
    EXPECT_TRUE(S->Connected());
    EXPECT_TRUE(S->HandleAttached());
    EXPECT_EQ(S->Handle(), Foreign);
    // The driver has to hold the same pointer as the session, or its calls would go to another
    // connection.
    EXPECT_EQ(S->ActiveHandle, Foreign);
}

// The session did not make this connection and must not end it. Resetting the driver's handle to
// none takes the place of closing the database.
TEST_F(SolenSessionConnectTest, CloseDetachesAForeignHandleWithoutDisconnectingIt) {
    char Foreign[8] = "FOREIGN";
    S->SetHandle(Foreign);
    S->ClearCalls();
    S->Close();
    EXPECT_EQ(S->Joined(), "BeforeDisconnect InternalSetHandle(none) AfterDisconnect");
    EXPECT_FALSE(S->HandleAttached());
    EXPECT_FALSE(S->Connected());
    // The next Open uses the session's own connection again.
    S->ClearCalls();
    // The attachment ended with the Close, so the session connects by itself again. The library is
    // still loaded from the time of the attach.
    S->Open();
    EXPECT_EQ(S->Joined(),
              "BeforeConnect InternalSetHandle(none) InternalOpenDatabase AfterConnect");
    EXPECT_FALSE(S->HandleAttached());
}

// The session's own connection is closed properly first, with both disconnect events; otherwise it
// would be left open with nothing referring to it. The library is already loaded, so no library
// steps appear.
TEST_F(SolenSessionConnectTest, SetHandleWhileConnectedClosesFirst) {
    char Foreign[8] = "FOREIGN";
    Connect();
    S->StartTransaction();
    S->ClearCalls();
    S->SetHandle(Foreign);
    EXPECT_EQ(S->Joined(),
              "BeforeDisconnect InternalCloseDatabase AfterDisconnect BeforeConnect "
              "InternalSetHandle(handle) AfterConnect");
    EXPECT_EQ(S->Handle(), Foreign);
    EXPECT_FALSE(S->InTransaction());
}

// Without a handle there is nothing to connect to, so neither the library is loaded nor a connect
// event fired. A connected session is closed first, and then the driver is reset.
TEST_F(SolenSessionConnectTest, SetHandleNoneOnlyResetsTheDriver) {
    S->SetHandle(nullptr);
    EXPECT_EQ(S->Joined(), "InternalSetHandle(none)");
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(S->LibraryHandle(), nullptr);

    Connect();
    S->SetHandle(nullptr);
    EXPECT_EQ(S->Joined(),
              "BeforeDisconnect InternalCloseDatabase AfterDisconnect InternalSetHandle(none)");
    EXPECT_FALSE(S->Connected());
}

// BeforeConnect has fired when the driver refuses the handle. The session must not go on claiming
// the foreign handle as attached after that.
TEST_F(SolenSessionConnectTest, RefusedHandleLeavesSessionDisconnected) {
    char Foreign[8] = "FOREIGN";
    S->FailSlots = {"InternalSetHandle"};
    EXPECT_THROW(S->SetHandle(Foreign), ESolenException);
    EXPECT_FALSE(S->Connected());
    EXPECT_FALSE(S->HandleAttached());
    EXPECT_EQ(S->CountOf("BeforeConnect"), 1);
    EXPECT_EQ(S->CountOf("AfterConnect"), 0);
}

// --- transactions

TEST_F(SolenSessionConnectTest, StartTransactionCommitsFirstAndSetsTheFlag) {
    Connect();
    S->SetWantExceptions(true);
    EXPECT_TRUE(S->StartTransaction());
    // The argument tells this commit from the one that ends a transaction, which passes false.
    EXPECT_EQ(S->Joined(), "InternalCommit(true)");
    EXPECT_TRUE(S->InTransaction());
}

// A second start raises although WantExceptions was left off, because it is a mistake of the
// caller and not a failed client call.
TEST_F(SolenSessionConnectTest, StartTransactionTwiceRaisesWithoutCommitting) {
    Connect();
    S->StartTransaction();
    S->ClearCalls();
    try {
        S->StartTransaction();
        FAIL() << "did not raise";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "A user transaction is already in progress");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    // The check comes before the commit. In the other order the work of the running transaction
    // would be committed by mistake.
    EXPECT_TRUE(S->Calls.empty());
    EXPECT_TRUE(S->InTransaction());
    EXPECT_EQ(S->LastError(), "A user transaction is already in progress");
    EXPECT_EQ(S->LastErrorCode(), 0);
}

// Lets the same tests run for both ways to end a transaction, with the driver call that each is
// expected to make first.
struct EndCase {
    const char* Name;
    bool IsCommit;
    const char* Call;
    bool End(TRecordingSession* S) const { return IsCommit ? S->Commit() : S->Rollback(); }
};
// googletest finds this function by argument lookup and prints the case by its name instead of
// dumping its bytes.
void PrintTo(const EndCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class SolenSessionConnectTransactionEndTest : public SolenSessionConnectTest,
                                              public ::testing::WithParamInterface<EndCase> {};

// Commit and Rollback clear the flag whatever the client says, and report
// the outcome, so a caller without exceptions sees a failed end.
TEST_P(SolenSessionConnectTransactionEndTest, ClearsTheFlagAndReportsTheOutcome) {
    Connect();
    for (bool Ok : {true, false}) {
        S->StartTransaction();
        // Set after the start, so that the start itself succeeds and only the end fails.
        S->StatusOk = Ok;
        S->ClearCalls();
        EXPECT_EQ(GetParam().End(S), Ok);
        ASSERT_FALSE(S->Calls.empty());
        // Just the first call is compared, since handling a failed status may add further calls
        // behind it.
        EXPECT_EQ(S->Calls.front(), GetParam().Call);
        EXPECT_FALSE(S->InTransaction());
        EXPECT_EQ(S->LastErrorCode(), Ok ? 0 : -1);
        // The driver answers well again before the session is used further or freed.
        S->StatusOk = true;
    }
}

// With WantExceptions on, the failure that was a false result above is raised instead.
TEST_P(SolenSessionConnectTransactionEndTest, RaisesWithWantExceptions) {
    Connect();
    S->SetWantExceptions(true);
    S->StatusOk = false;
    EXPECT_THROW(GetParam().End(S), ESolenException);
}

INSTANTIATE_TEST_SUITE_P(CommitAndRollback, SolenSessionConnectTransactionEndTest,
                         ::testing::Values(EndCase{"Commit", true, "InternalCommit(false)"},
                                           EndCase{"Rollback", false, "InternalRollback"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The flag is set even though the commit failed. A caller that gets false must therefore still end
// the transaction before starting another, as a second start would raise.
TEST_F(SolenSessionConnectTest, FailedStartTransactionIsReported) {
    Connect();
    S->StatusOk = false;
    EXPECT_FALSE(S->StartTransaction());
    EXPECT_TRUE(S->InTransaction());
}

// The foreign connection itself stays open, but the session no longer takes part in it, so the
// flag must not survive into the next connect.
TEST_F(SolenSessionConnectTest, CloseOfAnAttachedHandleEndsTheTransactionFlag) {
    char Foreign[8] = "FOREIGN";
    S->SetHandle(Foreign);
    S->StartTransaction();
    ASSERT_TRUE(S->InTransaction());
    S->Close();
    EXPECT_FALSE(S->InTransaction());
}

// --- errors and conversion

TEST_F(SolenSessionConnectTest, RaiseLastErrorRecordsAndRaisesTheGivenClass) {
    // A driver's own exception class, which inherits the constructors so that it can be built from
    // the same message and code.
    struct EDriverError : ESolenException {
        using ESolenException::ESolenException;
    };
    try {
        // The class is passed as a value, which lets the shared code raise the driver's type. The
        // handler below catches exactly that type and not merely its base.
        S->RaiseLastError(SlxExceptionClass<EDriverError>(), "Error -100: gone", -100);
        FAIL() << "did not raise";
    } catch (const EDriverError& E) {
        EXPECT_EQ(E.Message(), "Error -100: gone");
        EXPECT_EQ(E.ErrorCode(), -100);
    }
    // The error is recorded as well as raised, so it can still be read after the exception has
    // been handled.
    EXPECT_EQ(S->LastError(), "Error -100: gone");
    EXPECT_EQ(S->LastErrorCode(), -100);
}

// The outcome of the check is kept apart from the last error, and OnError fires for the failure. A
// later check that succeeds empties the kept text and sets its code to 0, so a stale error does
// not linger.
TEST_F(SolenSessionConnectTest, CheckPushErrorKeepsTheLastError) {
    S->StatusOk = false;
    S->CheckPushError();
    EXPECT_EQ(S->Joined(), "Check(false) OnError");
    EXPECT_EQ(S->PushedError(), "Error -1: client call failed");
    EXPECT_EQ(S->PushedErrorCode(), -1);
    S->StatusOk = true;
    S->CheckPushError();
    EXPECT_EQ(S->PushedError(), "");
    EXPECT_EQ(S->PushedErrorCode(), 0);
}

// While conversion is off the target is left untouched, not even filled with a plain copy. A
// caller has to supply the text itself in that case.
TEST_F(SolenSessionConnectTest, TranslateCharOnlyWhileOEMConvertIsOn) {
    const char Ansi[] = "\xFC\xE9x";  // u-umlaut, e-acute, x
    char Dest[4] = "___";
    S->TranslateChar(Ansi, Dest, 3, true);
    EXPECT_STREQ(Dest, "___");

    S->SetOEMConvert(true);
    S->TranslateChar(Ansi, Dest, 3, true);
    // With true the text goes from ANSI to OEM: FC becomes 81, E9 becomes 82, and the plain letter
    // x stays. With false it goes back.
    EXPECT_EQ(std::string(Dest, 3), "\x81\x82x");
    // Back again, in place.
    S->TranslateChar(Dest, Dest, 3, false);
    EXPECT_EQ(std::string(Dest, 3), std::string(Ansi, 3));
}

// Both answer false even on a connected session, and neither reaches the driver.
TEST_F(SolenSessionConnectTest, BaseExecuteAndPingReportFalse) {
    Connect();
    EXPECT_FALSE(S->Execute("select 1"));
    EXPECT_FALSE(S->Ping("eng=x"));
    EXPECT_TRUE(S->Calls.empty());
}

// --- end of loading

struct LoadCase {
    const char* Name;
    // Set before loading starts, since the design-time rule is applied at its end.
    bool Designing;
    bool ConnectOnLoading;
    // The value assigned to Connected while the form is being read.
    bool StoredConnected;
    bool ConnectedAfter;
};

class SolenSessionConnectLoadingTest : public SolenSessionConnectTest,
                                       public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SolenSessionConnectLoadingTest, AppliesTheStoredConnectedAtTheEnd) {
    const LoadCase& C = GetParam();
    if (C.Designing)
        S->SetDesigning(true);
    // Inside the callback the session counts as loading, so the order in which the properties are
    // read does not matter. The stored value is applied once the callback has returned.
    vcl::LoadFromForm(S, [&] {
        S->SetConnectOnLoading(C.ConnectOnLoading);
        S->SetConnected(C.StoredConnected);
        // Nothing connects while the form is read.
        EXPECT_FALSE(S->Connected());
        EXPECT_EQ(S->StreamedConnected(), C.StoredConnected);
    });
    EXPECT_EQ(S->Connected(), C.ConnectedAfter);
    EXPECT_EQ(S->CountOf("AfterConnect"), C.ConnectedAfter ? 1 : 0);
    EXPECT_EQ(S->CountOf("BeforeConnect"), C.ConnectedAfter ? 1 : 0);
    // A session that stays closed after loading must not even have loaded the client library.
    if (!C.ConnectedAfter) {
        EXPECT_EQ(S->LibraryHandle(), nullptr);
    }
}

// At run time both ConnectOnLoading and the stored value have to be true. At design time the
// stored value alone decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolenSessionConnectLoadingTest,
    ::testing::Values(LoadCase{"RunTimeStoredConnected", false, true, true, true},
                      LoadCase{"RunTimeNoConnectOnLoading", false, false, true, false},
                      LoadCase{"RunTimeStoredDisconnected", false, true, false, false},
                      LoadCase{"DesigningIgnoresConnectOnLoading", true, false, true, true},
                      LoadCase{"DesigningStoredDisconnected", true, true, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Assigning the property merely stores it, so the exception comes from the end of loading and
// leaves through LoadFromForm.
TEST_F(SolenSessionConnectTest, ConnectFailureWhileLoadingPropagatesAtRunTime) {
    S->FailSlots = {"InternalOpenDatabase"};
    EXPECT_THROW(vcl::LoadFromForm(S, [&] { S->SetConnected(true); }), ESolenException);
    EXPECT_FALSE(S->Connected());
}

TEST_F(SolenSessionConnectTest, ConnectFailureWhileDesigningGoesToTheApplicationHook) {
    vcl::TObject* Sender = nullptr;
    std::string Text;
    // The hook refers to local variables of this test; TearDown removes it before another test can
    // run into it.
    vcl::Application()->SetOnException([&](vcl::TObject* Sd, const vcl::Exception& E) {
        Sender = Sd;
        Text = E.Message();
    });
    S->SetDesigning(true);
    S->FailSlots = {"InternalOpenDatabase"};
    // At design time one failed connect must not stop the form from loading, so the exception goes
    // to the hook, with the session as sender.
    EXPECT_NO_THROW(vcl::LoadFromForm(S, [&] { S->SetConnected(true); }));
    EXPECT_FALSE(S->Connected());
    EXPECT_EQ(Sender, S);
    EXPECT_EQ(Text, "InternalOpenDatabase failed");
}

// With no hook installed there is nobody to tell. Loading still completes, and the session simply
// stays disconnected.
TEST_F(SolenSessionConnectTest, ConnectFailureWhileDesigningWithoutHookIsDropped) {
    S->SetDesigning(true);
    S->FailSlots = {"InternalOpenDatabase"};
    EXPECT_NO_THROW(vcl::LoadFromForm(S, [&] { S->SetConnected(true); }));
    EXPECT_FALSE(S->Connected());
}

// --- defaults

TEST(SolenSessionConnectDefaultsTest, ConstructedStateMatchesThePublishedDefaults) {
    vcl::TOwned<TRecordingSession> S(vcl::Create<TRecordingSession>(nullptr));
    // The current state under the published names, so that each declared default can be looked up
    // by its property.
    const std::map<std::string, bool> Flags = {
        {"AutoCommit", S->AutoCommit()},         {"CommitOnDisconnect", S->CommitOnDisconnect()},
        {"Connected", S->Connected()},           {"ConnectOnLoading", S->ConnectOnLoading()},
        {"KeepConnection", S->KeepConnection()}, {"OEMConvert", S->OEMConvert()},
        {"WantExceptions", S->WantExceptions()},
    };
    int WithDefault = 0;
    for (const auto& P : TSolenSession::PublishedProperties()) {
        // The password is the one property not marked as stored, which keeps it out of the saved
        // form.
        EXPECT_EQ(P.Stored, std::string(P.Name) != "LoginPassword") << P.Name;
        if (!P.Default)
            continue;
        ++WithDefault;
        // Ends the test with the property's name when a new default has no entry in the map; the
        // lookup below would throw instead.
        ASSERT_TRUE(Flags.count(P.Name)) << P.Name;
        EXPECT_EQ(Flags.at(P.Name) ? "True" : "False", std::string(P.Default)) << P.Name;
    }
    // Each default was found in the map above, so equal numbers mean that no flag in the map lacks
    // a published default.
    EXPECT_EQ(WithDefault, int(Flags.size()));
    EXPECT_FALSE(S->InTransaction());
    EXPECT_EQ(S->SessionCount(), 0);
    EXPECT_FALSE(S->HandleAttached());
    EXPECT_EQ(S->LibraryHandle(), nullptr);
    EXPECT_EQ(S->LibraryPath(), "");
    EXPECT_EQ(S->LibraryDirectory(), "");
    EXPECT_FALSE(S->StreamedConnected());
    EXPECT_EQ(S->LastError(), "");
    EXPECT_EQ(S->LastErrorCode(), 0);
    EXPECT_EQ(S->QueryCount(), 0);
    EXPECT_EQ(S->GetDataSetCount(), 0);
}

// --- destruction

TEST(SolenSessionConnectDestructionTest, ConnectedSessionDisconnectsSilentlyAndFreesTheLibrary) {
    // The log lives outside the session, because the session's own list of calls is gone once it
    // has been freed.
    std::vector<std::string> Log;
    auto* S = vcl::Create<TRecordingSession>(nullptr);
    S->RecordEvents();
    S->SharedLog = &Log;
    S->Open();
    Log.clear();
    S->Free();
    // The events were hooked, yet none appear: a session being destroyed disconnects without
    // calling handlers, which might belong to objects already gone. The library goes last, as
    // closing the database still needs it.
    EXPECT_EQ(Log, (std::vector<std::string>{"BeforeDestruction", "InternalCloseDatabase",
                                             "InternalFiniLibrary"}));
}

TEST(SolenSessionConnectDestructionTest, OwnerFreesTheSession) {
    std::vector<std::string> Log;
    auto* Owner = vcl::Create<vcl::TComponent>(nullptr);
    auto* S = vcl::Create<TRecordingSession>(Owner);
    S->SharedLog = &Log;
    S->RecordEvents();
    S->Open();
    Log.clear();
    // The owner frees its components, so the test must not free the session itself. The sequence
    // is the same as for a direct free.
    Owner->Free();
    EXPECT_EQ(Log, (std::vector<std::string>{"BeforeDestruction", "InternalCloseDatabase",
                                             "InternalFiniLibrary"}));
}

TEST(SolenSessionConnectDestructionTest, FailingDisconnectDoesNotEscape) {
    std::vector<std::string> Log;
    auto* S = vcl::Create<TRecordingSession>(nullptr);
    S->SharedLog = &Log;
    S->Open();
    // Set after the connect, so that the failure hits the disconnect during destruction.
    S->FailSlots = {"InternalCloseDatabase"};
    Log.clear();
    EXPECT_NO_THROW(S->Free());
    // The library is still shut down and freed.
    EXPECT_EQ(Log.back(), "InternalFiniLibrary");
}

}  // namespace
