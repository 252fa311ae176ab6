// Pictures: one graphic of a switchable kind, saved and loaded unchanged.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "platform/vcl/Graphics.h"

using namespace vcl;

namespace {

std::vector<uint8_t> Bytes(const std::string& S) {
    return std::vector<uint8_t>(S.begin(), S.end());
}

TEST(GraphicsPictureTest, HoldsOneGraphicAndSwitchesKindOnDemand) {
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

TEST(GraphicsPictureTest, GraphicsSaveAndLoadTheirBytesUnchanged) {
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

TEST(GraphicsPictureTest, AssignCopiesAndRejectsStrangers) {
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

}  // namespace
