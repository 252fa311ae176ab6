// Fixture of the alert tests: two sessions on the fixture's database, alert
// components that record what they receive, the exception hook recorded, and
// bounded main-thread waits that name what they waited for.
#pragma once

#include <string>
#include <vector>

#include "sqlany_components/SlxAlert.h"
#include "support/platform/Pump.h"
#include "support/sqlany/AsaFixture.h"

namespace slxtest {

struct TReceived {
    std::string Name, Msg;
    int32_t Param = 0;
    bool operator==(const TReceived&) const = default;
};

class AlertFixture : public AsaFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // An alert on Session() (or on Other) that records what it receives.
    vcl::TOwned<slx::TAsaAlert> NewAlert(const std::string& Names, slx::TAsaSession* On = nullptr);
    // A second connected session on the fixture's database.
    slx::TAsaSession& Other();

    // Waits until N receives are waiting in the database.
    void WaitForWaiters(int N);
    int Waiters() const;
    // Recorded client calls whose line holds Text.
    size_t RecordedWith(const std::string& Text);
    // Recorded calls of the alert procedure Proc (named with its owner).
    size_t RecordedCallsOf(const std::string& Proc) {
        return RecordedWith("?=call DBA." + Proc + "(");
    }
    // The next Count calls of the alert procedure Proc return Result.
    void AlertAnswer(const char* Proc, int Result, int Count = 1);
    // Waits until Count messages have arrived.
    void WaitForReceived(size_t Count);
    // Waits until the alert's worker has ended (its end notification ran).
    void WaitForStopped(slx::TAsaAlert& Alert);
    // Waits until no worker thread is left.
    void WaitForNoWorkers();

    std::vector<TReceived> Received;
    int Stopped = 0;
    // Messages that reached the application's exception hook.
    std::vector<std::string> Reported;
    std::vector<int32_t> ReportedCodes;
    int BaselineThreads = 0;

private:
    vcl::TOwned<slx::TAsaSession> FOther;
};

}  // namespace slxtest
