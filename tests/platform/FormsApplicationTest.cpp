// The application's exception hook: who gets an unhandled error's message.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "platform/vcl/Forms.h"

using namespace vcl;

namespace {

class FormsApplicationTest : public ::testing::Test {
protected:
    // The application object is shared by all tests and the hook captures locals by reference.
    // Left in place, it would write to dead variables on the next error, and the stderr test would
    // find a hook where it needs none.
    void TearDown() override { Application()->SetOnException(nullptr); }
};

TEST_F(FormsApplicationTest, HookReceivesSenderAndMessage) {
    TObject* GotSender = nullptr;
    std::string GotMessage;
    Application()->SetOnException([&](TObject* Sender, const Exception& E) {
        GotSender = Sender;
        GotMessage = E.Message();
    });
    TStringList Sender;
    Application()->HandleException(&Sender, EListError("List index out of bounds (3)"));
    EXPECT_EQ(GotSender, &Sender);
    EXPECT_EQ(GotMessage, "List index out of bounds (3)");

    // An error from outside the Exception family also reaches the hook, as an Exception carrying
    // the same text.
    Application()->HandleException(nullptr, std::runtime_error("plain"));
    EXPECT_EQ(GotMessage, "plain");

    try {
        throw EConvertError("current one");
    } catch (...) {
        // Without an error argument the one being handled is used, so this form depends on being
        // called inside a catch block.
        Application()->HandleException(&Sender);
    }
    EXPECT_EQ(GotMessage, "current one");
    GotMessage.clear();
    Application()->HandleException(&Sender);  // outside a handler: nothing
    EXPECT_EQ(GotMessage, "");
}

TEST_F(FormsApplicationTest, WithoutHookTheMessageGoesToStderr) {
    ::testing::internal::CaptureStderr();
    Application()->HandleException(nullptr,
                                   Exception("Could not load the Database Interface library"));
    std::string Err = ::testing::internal::GetCapturedStderr();
    // The message came without a full stop; one is added, with a line break.
    EXPECT_EQ(Err, "Could not load the Database Interface library.\n");
    EXPECT_EQ(Application(), Application()) << "one application object";
}

}  // namespace
