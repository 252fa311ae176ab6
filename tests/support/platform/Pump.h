// Playing the main thread in tests: run the Synchronize queue until a
// condition holds, with a bound, and name what was waited for on failure.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace slxtest {

// Serves the main-thread queue until Done() holds or Ms pass; false on time-out.
bool PumpUntil(const std::function<bool()>& Done, int Ms = 10000);

// Waits without serving the main-thread queue until Done() holds or Ms pass,
// so a thread that posts to the queue meanwhile stays blocked there; false
// on time-out.
bool WaitWithoutServing(const std::function<bool()>& Done, int Ms = 10000);

// Number of threads of this process (from /proc/self/task).
int ProcessThreadCount();
// Number of threads of this process, the caller aside, that are not asleep
// in a blocking call (their state in /proc/self/task is other than S).
int AwakeOtherThreads();
// Waits (bounded, serving the queue) until the process has at most Count
// threads; the count found otherwise.
int WaitForThreadCount(int Count, int Ms = 10000);

}  // namespace slxtest

// Fails the test when Cond does not hold within Ms, naming What.
#define SLX_PUMP_UNTIL(Cond, What)                                \
    ASSERT_TRUE(::slxtest::PumpUntil([&] { return bool(Cond); })) \
        << "timed out waiting for " << What
