// The boundary guard of every interface method: what each kind of exception
// becomes, and the error list the host reads.
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "dbexpress/DbxSlxBase.h"

namespace {

// Runs one throwing call per kind of exception through SlxGuard and compares both the result and
// the error list. Memory exhaustion gives 1 and adds no entry; the other kinds give 256 and a
// text, which is a fixed one for a thrown value that is no exception object.
TEST(DbxSlxBaseGuardTest, EveryExceptionBecomesAResult) {
    struct Case {
        const char* Name;
        std::function<void()> Throw;
        slx::SQLResult Result;
        const char* Text;  // nullptr: no entry
    };
    const Case Cases[] = {
        {"solen", [] { throw slx::ESolenException("state error", 0); }, 256, "state error"},
        {"memory", [] { throw std::bad_alloc(); }, 1, nullptr},
        {"platform", [] { throw vcl::Exception("list index"); }, 256, "list index"},
        {"std", [] { throw std::runtime_error("odd"); }, 256, "odd"},
        {"other", [] { throw 42; }, 256, "Unexpected driver error"},
    };
    for (const Case& K : Cases) {
        slx::TSlxErrorList Errors;
        const slx::SQLResult R = slx::SlxGuard(Errors, [&]() -> slx::SQLResult {
            K.Throw();
            return 0;
        });
        EXPECT_EQ(R, K.Result) << K.Name;
        // Text ends an entry with a line break, hence the added "\r\n".
        EXPECT_EQ(Errors.Text(), K.Text ? std::string(K.Text) + "\r\n" : std::string()) << K.Name;
    }
    slx::TSlxErrorList Errors;
    // A call that does not throw passes its own result through, here 8, and adds nothing to the
    // list.
    EXPECT_EQ(slx::SlxGuard(Errors, [] { return slx::SQLResult(8); }), 8);
    EXPECT_TRUE(Errors.Empty());
}

TEST(DbxSlxBaseGuardTest, ErrorTextFitsItsSixteenBitLength) {
    slx::TSlxErrorList Errors;
    // 5000 entries of 20 characters make 100000, well beyond the 32767 that an int16_t can say.
    for (int I = 0; I < 5000; ++I)
        Errors.Add(std::string(20, char('a' + I % 26)));
    const int16_t Len = Errors.Length();
    EXPECT_EQ(size_t(Len), slx::TSlxErrorList::MaxTextLength);
    // Two bytes more than the text: one for the terminating zero and one that must still be '#'
    // afterwards.
    std::vector<char> Buffer(size_t(Len) + 2, '#');
    Errors.CopyTo(Buffer.data());
    EXPECT_EQ(Buffer[size_t(Len)], '\0');
    EXPECT_EQ(Buffer[size_t(Len) + 1], '#');
    // Copying the text out also empties the list.
    EXPECT_EQ(Errors.Length(), 0);
}

}  // namespace
