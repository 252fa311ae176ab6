// What a call raised: the message of the exception it threw, for tests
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

// The text of the E that Fn raises, or "(nothing raised)"; another
// exception passes on.
template <class E, class F>
std::string RaisedText(F&& Fn) {
    try {
        Fn();
    } catch (const E& X) {
        return X.what();
    }
    return "(nothing raised)";
}

}  // namespace slxtest
