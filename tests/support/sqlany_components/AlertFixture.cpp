// The alert tests' fixture.
#include "support/sqlany_components/AlertFixture.h"

#include <thread>

#include "asa/slxt.h"
#include "core/SlxMessages.h"
#include "platform/vcl/Forms.h"

namespace slxtest {

// Drives alert components against a live session and records what comes back. The handlers set
// here and on each new alert append to vectors and a counter held by the fixture, and the waits
// pump the main thread until that state, the database or the thread count reaches the wanted
// value. Connecting and taking the thread baseline come first, before a test creates alerts;
// teardown drains the workers before it lets go of what they may still use.
void AlertFixture::SetUp() {
    AsaFixture::SetUp();
    if (HasFatalFailure())
        return;
    Connect();
    // Sanitizer run-times start a helper thread with the first thread: count after one.
    std::thread([] {}).join();
    BaselineThreads = ProcessThreadCount();
    vcl::Application()->SetOnException([this](vcl::TObject*, const vcl::Exception& E) {
        Reported.push_back(E.Message());
        auto* S = dynamic_cast<const slx::ESolenException*>(&E);
        // Any exception that is not an ESolenException gets code 0, so Reported and ReportedCodes
        // stay the same length and share indexes.
        ReportedCodes.push_back(S ? S->ErrorCode() : 0);
    });
}

void AlertFixture::TearDown() {
    WaitForNoWorkers();
    // The hook captures this fixture, so it must be cleared before the fixture is destroyed.
    vcl::Application()->SetOnException(nullptr);
    FOther.reset();
    AsaFixture::TearDown();
}

vcl::TOwned<slx::TAsaAlert> AlertFixture::NewAlert(const std::string& Names, slx::TAsaSession* On) {
    auto A = vcl::MakeOwned<slx::TAsaAlert>(nullptr);
    A->SetSession(On ? On : &Session());
    A->SetMessageNames(Names);
    A->SetOnReceive([this](vcl::TObject*, const std::string& N, const std::string& M, int32_t P) {
        Received.push_back({N, M, P});
    });
    A->SetOnStopped([this](vcl::TObject*) { ++Stopped; });
    return A;
}

slx::TAsaSession& AlertFixture::Other() {
    // Opened on first use; later calls return the same session until TearDown releases it.
    if (!FOther) {
        FOther = NewSession();
        FOther->Open();
    }
    return *FOther;
}

int AlertFixture::Waiters() const {
    auto F = reinterpret_cast<Tslxt_alert_waiters>(
        const_cast<AlertFixture*>(this)->Lib().Symbol("slxt_alert_waiters"));
    // Without the symbol the count is -1, which no wait for zero or more receives can match.
    return F ? F() : -1;
}

size_t AlertFixture::RecordedWith(const std::string& Text) {
    size_t N = 0;
    for (const auto& L : Lib().RecordedCalls())
        if (L.find(Text) != std::string::npos)
            ++N;
    return N;
}

void AlertFixture::AlertAnswer(const char* Proc, int Result, int Count) {
    auto F = reinterpret_cast<Tslxt_alert_result>(Lib().Symbol("slxt_alert_result"));
    // A failed assertion returns only from this function, before the null pointer is called; the
    // test body itself runs on.
    ASSERT_TRUE(F) << "the stand-in lacks slxt_alert_result";
    F(Proc, Result, Count);
}

void AlertFixture::WaitForWaiters(int N) {
    ASSERT_TRUE(PumpUntil([&] { return Waiters() == N; }))
        << "timed out waiting for " << N << " receive(s) to wait; " << Waiters() << " do";
}

void AlertFixture::WaitForReceived(size_t Count) {
    // Extra messages also satisfy this wait, so a test that needs an exact number must check
    // Received.size() afterwards.
    ASSERT_TRUE(PumpUntil([&] { return Received.size() >= Count; }))
        << "timed out waiting for " << Count << " message(s); " << Received.size() << " came";
}

void AlertFixture::WaitForStopped(slx::TAsaAlert& Alert) {
    ASSERT_TRUE(PumpUntil([&] {
        return !Alert.IsWaiting() && !Alert.ListenSession()->Connected();
    })) << "timed out waiting for the worker's end notification";
}

void AlertFixture::WaitForNoWorkers() {
    EXPECT_TRUE(PumpUntil([] { return vcl::TThread::RunningCount() == 0; }))
        << "timed out waiting for the worker threads to end; " << vcl::TThread::RunningCount()
        << " still run";
}

}  // namespace slxtest
