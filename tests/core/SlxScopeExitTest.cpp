// TSlxScopeExit: runs on every way out unless dismissed; a raise already on
// its way out is not replaced by one from the clean-up.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "core/SlxScopeExit.h"

using namespace slx;

namespace {

TEST(SlxScopeExitTest, RunsOnLeavingAndNotWhenDismissed) {
    for (const bool Dismiss : {false, true}) {
        int Runs = 0;
        {
            TSlxScopeExit Guard([&] { ++Runs; });
            if (Dismiss)
                Guard.Dismiss();
        }
        EXPECT_EQ(Runs, Dismiss ? 0 : 1);
    }
}

TEST(SlxScopeExitTest, RunsWhenARaiseLeavesTheScope) {
    int Runs = 0;
    EXPECT_THROW(
        {
            TSlxScopeExit Guard([&] { ++Runs; });
            throw std::runtime_error("first");
        },
        std::runtime_error);
    EXPECT_EQ(Runs, 1);
}

TEST(SlxScopeExitTest, ARaiseOnTheWayOutWinsOverTheCleanupsOwn) {
    std::string Seen;
    try {
        TSlxScopeExit Guard([] { throw std::logic_error("clean-up"); });
        throw std::runtime_error("first");
    } catch (const std::exception& E) {
        Seen = E.what();
    }
    EXPECT_EQ(Seen, "first");
}

TEST(SlxScopeExitTest, ACleanupRaiseOnANormalExitReachesTheCaller) {
    EXPECT_THROW({ TSlxScopeExit Guard([] { throw std::logic_error("clean-up"); }); },
                 std::logic_error);
}

}  // namespace
