#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

using namespace vcl;

namespace {

std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

TEST(Picture, HoldsOneGraphicAndSwitchesKindOnDemand) {
    TPicture P;
    EXPECT_TRUE(P.Empty());
    P.Bitmap()->SetData(Bytes("BM-bytes"));
    EXPECT_FALSE(P.Empty());
    EXPECT_EQ(P.Bitmap()->Data(), Bytes("BM-bytes")) << "asking again keeps the bitmap";
    TIcon* Icon = P.Icon();
    EXPECT_TRUE(Icon->Empty()) << "a different kind replaces the graphic";
    EXPECT_EQ(P.Graphic(), Icon);
    EXPECT_TRUE(P.Empty());
}

TEST(Picture, GraphicsSaveAndLoadTheirBytesUnchanged) {
    TPicture P;
    std::string Raw("\x00\x01metafile\xFF", 11);
    TMemoryStream M;
    M.WriteBuffer("xx", 2);
    M.WriteBuffer(Raw.data(), int32_t(Raw.size()));
    M.SetPosition(2);
    P.Metafile()->LoadFromStream(&M);
    EXPECT_EQ(P.Metafile()->Data(), Bytes(Raw)) << "from the position to the end";

    TMemoryStream Out;
    P.Metafile()->SaveToStream(&Out);
    EXPECT_EQ(Out.Size(), int64_t(Raw.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(Out.Memory()), Raw.size()), Raw);

    TMemoryStream Empty;
    P.Metafile()->LoadFromStream(&Empty);
    EXPECT_TRUE(P.Empty());
}

TEST(Picture, AssignCopiesAndRejectsStrangers) {
    TPicture A, B;
    A.Icon()->SetData(Bytes("ico"));
    B.Assign(&A);
    ASSERT_NE(B.Graphic(), A.Graphic()) << "a copy, not the same object";
    EXPECT_EQ(B.Icon()->Data(), Bytes("ico"));
    A.Icon()->SetData(Bytes("changed"));
    EXPECT_EQ(B.Icon()->Data(), Bytes("ico"));
    B.Assign(nullptr);
    EXPECT_EQ(B.Graphic(), nullptr);

    TBitmap Bmp;
    Bmp.SetData(Bytes("bmp"));
    B.Assign(&Bmp);
    EXPECT_EQ(B.Bitmap()->Data(), Bytes("bmp"));
    TStringList NotAGraphic;
    EXPECT_THROW(B.Assign(&NotAGraphic), EConvertError);
    TIcon Icon;
    EXPECT_THROW(Icon.Assign(&Bmp), EConvertError);
}

class ApplicationHook : public ::testing::Test {
protected:
    void TearDown() override { Application()->SetOnException(nullptr); }
};

TEST_F(ApplicationHook, HookReceivesSenderAndMessage) {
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

    Application()->HandleException(nullptr, std::runtime_error("plain"));
    EXPECT_EQ(GotMessage, "plain");

    try {
        throw EConvertError("current one");
    } catch (...) {
        Application()->HandleException(&Sender);
    }
    EXPECT_EQ(GotMessage, "current one");
    GotMessage.clear();
    Application()->HandleException(&Sender);  // outside a handler: nothing
    EXPECT_EQ(GotMessage, "");
}

TEST_F(ApplicationHook, WithoutHookTheMessageGoesToStderr) {
    ::testing::internal::CaptureStderr();
    Application()->HandleException(nullptr, Exception("Could not load the Database Interface library"));
    std::string Err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Err, "Could not load the Database Interface library.\n");
    EXPECT_EQ(Application(), Application()) << "one application object";
    EXPECT_NE(Application()->ExeName().find("test_platform"), std::string::npos);
}

}  // namespace
