// What a call raised: the message of the core exception it threw, for tests
// that check a failure's text.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "core/SlxMessages.h"

namespace slxtest {

// The message of the ESolenException that Fn raises (its code must be 0), or
// "(nothing raised)".
template <class F>
std::string RaisedMessage(F&& Fn) {
    try {
        Fn();
    } catch (const slx::ESolenException& E) {
        EXPECT_EQ(E.ErrorCode(), 0);
        return E.Message();
    }
    return "(nothing raised)";
}

}  // namespace slxtest
