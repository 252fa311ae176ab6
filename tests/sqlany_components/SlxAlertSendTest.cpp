// Sending and clearing messages: result codes and their messages, the
// procedures' owner, and bad input that must fail clearly.
#include "platform/designer/Designer.h"
#include "platform/vcl/Threads.h"
#include "support/sqlany_components/AlertFixture.h"

using namespace slx;
using namespace slxtest;

namespace {

class SlxAlertSendTest : public AlertFixture {};

// Check returns the text for a code and raises only when asked to. Code -4 has a text but does not
// raise even then, since an empty queue is no error. Codes without a text, such as -8 and -11,
// come back as an empty string and do not raise here.
TEST(SlxAlertSendCheckTest, CodesGiveTheirMessagesAndRaiseWhenAsked) {
    struct Case {
        int32_t Code;
        const char* Msg;
        bool Raises;
    };
    const Case Cases[] = {
        {-1, "Invalid subscriber handle specified", true},
        {-2, "Operation was cancelled", true},
        {-3, "The message-name is unknown", true},
        {-4, "No messages are waiting", false},
        {-5, "The operation timed out", true},
        {-6, "No subscribers registered for this message", true},
        {-7, "No subscriber handles available", true},
        {-9, "External functions not properly installed", true},
        {-10, "Unspecified error", true},
        {-8, "", false},
        {-11, "", false},
        {0, "", false},
        {3, "", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Code);
        EXPECT_EQ(TAsaAlert::Check(C.Code, false), C.Msg);
        // For these codes the flag must make no difference: the same text comes back and nothing
        // is thrown.
        if (!C.Raises) {
            EXPECT_EQ(TAsaAlert::Check(C.Code, true), C.Msg);
            continue;
        }
        try {
            TAsaAlert::Check(C.Code, true);
            // Records the failure without leaving the function, so the remaining codes are still
            // checked.
            ADD_FAILURE() << "no exception";
        } catch (const EAsaAlertException& E) {
            EXPECT_EQ(E.Message(), C.Msg);
            EXPECT_EQ(E.ErrorCode(), C.Code);
        }
    }
}

TEST(SlxAlertSendRegisterTest, RegistersOnTheSolenixPage) {
    designer::ClearRegisteredComponents();
    SlxAlert::Register();
    designer::TRegisteredComponent R;
    ASSERT_TRUE(designer::FindRegisteredComponent("TAsaAlert", R));
    EXPECT_EQ(R.Page, "Solenix");
    // The component is created without an owner, so the smart pointer has to free it.
    vcl::TOwned<vcl::TComponent> C(R.Create(nullptr));
    auto* A = dynamic_cast<TAsaAlert*>(C.get());
    ASSERT_TRUE(A);
    EXPECT_EQ(A->SubscriptionType(), mtByNames);
    EXPECT_EQ(A->Timeout(), 0);
    EXPECT_FALSE(A->IsWaiting());
}

// The alert is never started, so nobody subscribes to the name. Send treats that as an error with
// code -6, while Clear has nothing to remove and simply returns.
TEST_F(SlxAlertSendTest, SendWithoutSubscribersRaisesMinusSixAndClearReturns) {
    auto A = NewAlert("news");
    try {
        A->Send("news", "hello", 1);
        FAIL() << "no exception";
    } catch (const EAsaAlertException& E) {
        EXPECT_EQ(E.Message(), "No subscribers registered for this message");
        EXPECT_EQ(E.ErrorCode(), -6);
    }
    EXPECT_NO_THROW(A->Clear("news"));
}

TEST_F(SlxAlertSendTest, EveryCallNamesTheProceduresOwner) {
    auto A = NewAlert("news");
    Lib().RecordCalls(true);
    // The send fails for lack of subscribers, but only after the procedure was called, so the call
    // is still recorded.
    EXPECT_THROW(A->Send("news", "x", 0), EAsaAlertException);
    A->Clear("news");
    Lib().RecordCalls(false);
    std::vector<std::string> Calls;
    // Recorded lines hold more than the statement text, and other calls are recorded as well. Only
    // lines with a procedure call are kept, cut to start at that call.
    for (const auto& L : Lib().RecordedCalls())
        if (L.find("?=call") != std::string::npos)
            Calls.push_back(L.substr(L.find("?=call")));
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0], "?=call DBA.vx_alert_send(?,?,?)");
    EXPECT_EQ(Calls[1], "?=call DBA.vx_alert_clear(?)");
    // Without a statement the owner cannot be looked up, and the result is an empty name instead
    // of an exception.
    EXPECT_EQ(TAsaAlert::GetProcCreator("vx_alert_send", nullptr), "");
    EXPECT_EQ(TAsaAlert::GetProcCreator("no_such_proc", A->Statement()), "")
        << "no row: the call names the procedure without owner";
}

// Send and Clear are stricter than Check: the codes -8 and -11, for which Check gives no text,
// raise here with a general message that names the code. Zero, positive codes and -4 pass
// silently.
TEST_F(SlxAlertSendTest, ResultCodesOfSendAndClear) {
    struct Case {
        int32_t Code;
        bool Raises;
        const char* Msg;
    };
    const Case Cases[] = {
        {0, false, ""},
        {2, false, ""},
        {-4, false, ""},
        {-6, true, "No subscribers registered for this message"},
        {-10, true, "Unspecified error"},
        {-8, true, "The alert procedure failed with result code -8"},
        {-11, true, "The alert procedure failed with result code -11"},
    };
    auto A = NewAlert("news");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Code);
        // Both answers are set up before either call, since Send and Clear run different
        // procedures.
        AlertAnswer("vx_alert_send", C.Code);
        AlertAnswer("vx_alert_clear", C.Code);
        // Round 0 sends and round 1 clears, so both methods are held to the same table.
        for (int Which = 0; Which < 2; ++Which) {
            try {
                if (Which == 0)
                    A->Send("news", "m", 1);
                else
                    A->Clear("news");
                // Reached only when the call returned normally, so codes that should raise are
                // caught here as well.
                EXPECT_FALSE(C.Raises) << "no exception from " << (Which ? "Clear" : "Send");
            } catch (const EAsaAlertException& E) {
                EXPECT_TRUE(C.Raises) << E.Message();
                EXPECT_EQ(E.Message(), C.Msg);
                EXPECT_EQ(E.ErrorCode(), C.Code);
            }
        }
    }
}

TEST_F(SlxAlertSendTest, BadInputFailsClearlyAndLeavesNoThread) {
    // This alert has no session at all. Start must refuse in the caller's thread, before any
    // worker exists, so IsWaiting stays false.
    auto Unlinked = vcl::MakeOwned<TAsaAlert>(nullptr);
    Unlinked->SetMessageNames("news");
    try {
        Unlinked->Start();
        FAIL() << "no exception";
    } catch (const ESolenException& E) {
        EXPECT_EQ(E.Message(), "The session property is not linked to a session");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_FALSE(Unlinked->IsWaiting());

    auto A = NewAlert("news");
    // Over-long input has to raise an error instead of being cut to fit. The same goes for the
    // name of 129 characters below.
    EXPECT_THROW(A->Send("news", std::string(256, 'm'), 0), EAsaException)
        << "a message longer than the procedure takes";
    EXPECT_THROW(A->Send(std::string(129, 'n'), "m", 0), EAsaException);

    // A listening session that cannot connect: the error reaches the caller.
    auto Bad = NewSession();
    // Start connects the listening session before a worker takes over, so a wrong password is
    // thrown to the caller and does not go through the error report.
    Bad->SetLoginPassword("wrong");
    auto B = NewAlert("news", Bad.get());
    EXPECT_THROW(B->Start(), EAsaException);
    EXPECT_FALSE(B->IsWaiting());

    // A subscription the server refuses ends its worker with the error reported.
    auto C = NewAlert("");
    // With an empty list of names Start succeeds, and the refusal happens in the worker. The test
    // therefore waits for the stop before it reads the report.
    C->Start();
    WaitForStopped(*C);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0], "The message-name is unknown");
    EXPECT_EQ(ReportedCodes[0], -3);
    EXPECT_EQ(Stopped, 1);

    // The stop notice alone does not prove that the threads have ended, so the workers are waited
    // for before threads are counted. The count may fall below the baseline but must not stay
    // above it.
    WaitForNoWorkers();
    EXPECT_LE(WaitForThreadCount(BaselineThreads), BaselineThreads) << "threads left behind";
}

}  // namespace
