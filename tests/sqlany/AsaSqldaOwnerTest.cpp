// TAsaSqlda: frees its descriptor once, with the call it was made for, and
// hands ownership on when moved or released.
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "sqlany/AsaSqlda.h"

using namespace slx;

namespace {

// Log of free calls in the order they happen. The letter tells which function ran. The tests share
// it, so each one clears it first.
std::vector<std::pair<char, asa::SQLDA*>> Freed;
void FreeA(asa::SQLDA* Da) {
    Freed.push_back({'a', Da});
}
void FreeB(asa::SQLDA* Da) {
    Freed.push_back({'b', Da});
}

// Makes distinct addresses such as 0x2000 for N = 2. They point at no real descriptor and must not
// be dereferenced, which is why FreeA and FreeB only record them.
asa::SQLDA* Fake(int N) {
    return reinterpret_cast<asa::SQLDA*>(static_cast<uintptr_t>(0x1000 * N));
}

TEST(AsaSqldaOwnerTest, FreesOnceWithItsOwnCall) {
    Freed.clear();
    {
        TAsaSqlda A(Fake(1), FreeA);
        TAsaSqlda B(Fake(2), FreeB);
        TAsaSqlda Empty;
        EXPECT_FALSE(Empty);
        EXPECT_TRUE(A);
    }
    ASSERT_EQ(Freed.size(), 2u);
    // Locals are destroyed in reverse order of declaration: Empty logs nothing, then B frees, then
    // A.
    EXPECT_EQ(Freed[0], std::make_pair('b', Fake(2)));
    EXPECT_EQ(Freed[1], std::make_pair('a', Fake(1)));
}

TEST(AsaSqldaOwnerTest, MoveAssignFreesTheOldAndTakesTheNew) {
    Freed.clear();
    {
        TAsaSqlda Target(Fake(1), FreeA);
        TAsaSqlda Source(Fake(2), FreeB);
        Target = std::move(Source);
        // The old descriptor is freed during the assignment itself, not at the end of the scope.
        ASSERT_EQ(Freed.size(), 1u);
        EXPECT_EQ(Freed[0], std::make_pair('a', Fake(1)));
        EXPECT_FALSE(Source);
        EXPECT_EQ(Target.Get(), Fake(2));
        TAsaSqlda Moved(std::move(Target));
        EXPECT_FALSE(Target);
    }
    ASSERT_EQ(Freed.size(), 2u);
    // The free call travels with the descriptor through both moves, so Fake(2) still goes to
    // FreeB.
    EXPECT_EQ(Freed[1], std::make_pair('b', Fake(2)));
}

TEST(AsaSqldaOwnerTest, ReleaseAndResetEndOwnership) {
    Freed.clear();
    {
        TAsaSqlda Kept(Fake(1), FreeA);
        EXPECT_EQ(Kept.Release(), Fake(1));
        TAsaSqlda Dropped(Fake(2), FreeB);
        Dropped.Reset();
        Dropped.Reset();
    }
    // The released Fake(1) never reaches the log, and the second Reset finds nothing left to free.
    ASSERT_EQ(Freed.size(), 1u);
    EXPECT_EQ(Freed[0], std::make_pair('b', Fake(2)));
}

}  // namespace
