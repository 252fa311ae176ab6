// The machine-wide named mutex behind the workgroup connect.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/win/Mutex.h"

namespace {

// All the tests use this one name, so each must give up its ownership before the next one starts.
const char* kName = "SLX_TEST_MUTEX_SESSION";

// Both handles live in one thread and still exclude each other: ownership belongs to the handle,
// not to the thread.
TEST(NamedMutex, SecondHandleWaitsUntilTheFirstReleases) {
    win::TNamedMutex A, B;
    ASSERT_TRUE(A.Open(kName));
    ASSERT_TRUE(B.Open(kName));
    ASSERT_EQ(A.Wait(0), win::TWaitResult::Signaled);
    EXPECT_EQ(B.Wait(20), win::TWaitResult::Timeout);
    // A handle that does not own the mutex cannot release it, and the failed attempt leaves A's
    // ownership intact.
    EXPECT_FALSE(B.Release());
    EXPECT_TRUE(A.Release());
    EXPECT_EQ(B.Wait(0), win::TWaitResult::Signaled);
}

TEST(NamedMutex, CloseReleasesOwnership) {
    win::TNamedMutex B;
    ASSERT_TRUE(B.Open(kName));
    {
        // A goes out of scope while still owning the mutex, without a Release, and destroying it
        // must let B in.
        win::TNamedMutex A;
        ASSERT_TRUE(A.Open(kName));
        ASSERT_EQ(A.Wait(0), win::TWaitResult::Signaled);
        EXPECT_EQ(B.Wait(0), win::TWaitResult::Timeout);
    }
    EXPECT_EQ(B.Wait(0), win::TWaitResult::Signaled);
}

// Two pipes order the steps. The child reports on Ready once it has tried to take the mutex, then
// holds it until the parent writes to Go.
TEST(NamedMutex, HeldByAnotherProcess) {
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    int Go[2];
    ASSERT_EQ(::pipe(Go), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        win::TNamedMutex M;
        char C = 0;
        // C stays 0 if opening or waiting fails, so the parent stops at its check for 'y' instead
        // of hanging.
        if (M.Open(kName) && M.Wait(1000) == win::TWaitResult::Signaled) C = 'y';
        (void)!::write(Ready[1], &C, 1);
        (void)!::read(Go[0], &C, 1);
        // Closed by hand because _exit runs no destructors.
        M.Close();
        ::_exit(0);
    }
    char C = 0;
    ASSERT_EQ(::read(Ready[0], &C, 1), 1);
    ASSERT_EQ(C, 'y');
    win::TNamedMutex M;
    ASSERT_TRUE(M.Open(kName));
    // The child is blocked reading Go at this point, so it must still own the mutex.
    EXPECT_EQ(M.Wait(20), win::TWaitResult::Timeout);
    ASSERT_EQ(::write(Go[1], "x", 1), 1);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    EXPECT_EQ(M.Wait(1000), win::TWaitResult::Signaled);
    for (int Fd : {Ready[0], Ready[1], Go[0], Go[1]}) ::close(Fd);
}

TEST(NamedMutex, UnopenedHandleFails) {
    win::TNamedMutex M;
    EXPECT_EQ(M.Wait(0), win::TWaitResult::Failed);
    EXPECT_FALSE(M.Release());
}

}  // namespace
