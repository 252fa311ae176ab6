// Statement numbers kept by a session for reuse by later prepares.
#include <gtest/gtest.h>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;

namespace {

TEST(AsaStatementPoolOldLibraryTest, RecordsNothing) {
    // A session whose library is not started counts as an old library.
    auto S = vcl::MakeOwned<TAsaSession>(nullptr);
    // Use records nothing here, so Drop has no entry to return and Next keeps answering 0, which
    // means that no number is free.
    TAsaStatementPool& P = *S->StatementPool();
    EXPECT_EQ(P.Next(), 0);
    P.Use(7);
    EXPECT_EQ(P.Drop(7), nullptr);
    EXPECT_EQ(P.Next(), 0);
    EXPECT_EQ(P.Count(), 0);
}

class AsaStatementPoolTest : public AsaFixture {
protected:
    // A fatal failure in the base SetUp only leaves that function, so it is checked before
    // connecting. The version must be above 5, because with an old library the pool stays empty
    // and the tests below could not pass.
    void SetUp() override {
        AsaFixture::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        ASSERT_GT(Session().LibraryVersion(), 5);
    }
    TAsaStatementPool& Pool() { return *Session().StatementPool(); }
};

TEST_F(AsaStatementPoolTest, DroppedNumberIsHandedOutAgain) {
    EXPECT_EQ(Pool().Next(), 0);
    Pool().Use(7);
    EXPECT_EQ(Pool().Next(), 0);
    TAsaStatement* Dropped = Pool().Drop(7);
    ASSERT_NE(Dropped, nullptr);
    EXPECT_FALSE(Dropped->InUse);
    EXPECT_EQ(Pool().Next(), 7);
    // Next only offers the number; Use marks the existing entry as taken again, so the count stays
    // 1.
    Pool().Use(7);
    EXPECT_EQ(Pool().Next(), 0);
    EXPECT_EQ(Pool().Count(), 1);
}

TEST_F(AsaStatementPoolTest, FirstRecordedFreeNumberWins) {
    for (int N : {5, 3, 9})
        Pool().Use(N);
    // 9 is dropped before 3, yet Next gives 3: the order of the drops does not decide, and 3 was
    // recorded ahead of 9.
    Pool().Drop(9);
    Pool().Drop(3);
    EXPECT_EQ(Pool().Next(), 3);
    EXPECT_EQ(Pool().Drop(42), nullptr);
    EXPECT_EQ(Pool().Count(), 3);
    EXPECT_EQ(Pool().Find(5)->InUse, true);
}

TEST_F(AsaStatementPoolTest, DisconnectForgetsNumbers) {
    Pool().Use(4);
    Pool().Drop(4);
    // The numbers belong to the connection, so even the free 4 must not be offered after it
    // closes.
    Session().Close();
    EXPECT_EQ(Pool().Count(), 0);
    EXPECT_EQ(Pool().Next(), 0);
}

}  // namespace
