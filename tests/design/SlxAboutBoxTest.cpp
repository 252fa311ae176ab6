// The about box as laid out, the texts it fills when shown, and its links,
// which go to the shell as one argument each (recorded, never opened).
#include <gtest/gtest.h>

#include "design/SlxAbout.h"
#include "support/design/DesignFixture.h"

namespace {

using namespace slx;

TEST(SlxAboutBoxTest, TheBoxAsLaidOut) {
    auto B = vcl::MakeOwned<TSolenAboutBox>(nullptr);
    EXPECT_EQ(B->Name(), "SolenAboutBox");
    EXPECT_EQ(B->Caption(), "About Solenix");
    EXPECT_EQ(B->BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(B->Position(), vcl::poScreenCenter);
    EXPECT_EQ(B->ClientWidth(), 362);
    EXPECT_EQ(B->ClientHeight(), 245);
    EXPECT_EQ(B->Panel1->Color(), vcl::clWhite);
    EXPECT_EQ(B->Panel1->BorderStyle(), vcl::bsSingle);
    EXPECT_EQ(B->Image1->Parent(), B->Panel1);
    EXPECT_EQ(B->Label3->Caption(), "Email support:");
    EXPECT_EQ(B->Label5->Caption(), "Web site:");
    // Both labels must look like links, since they are plain labels that react to a click.
    for (vcl::TLabel* Link : {B->lblEmail, B->lblWeb}) {
        EXPECT_EQ(Link->Font().Color, vcl::clNavy);
        EXPECT_TRUE(Link->Font().Style.Contains(vcl::fsUnderline));
        EXPECT_EQ(Link->Cursor(), vcl::crHandPoint);
    }
    EXPECT_EQ(B->Bevel1->Shape(), vcl::bsBottomLine);
    EXPECT_EQ(B->Button1->Caption(), "Close");
    // Default and Cancel together let both Enter and Esc press the one button.
    EXPECT_TRUE(B->Button1->Default());
    EXPECT_TRUE(B->Button1->Cancel());
    // This value is what ShowModal returns in the next test once the button is clicked.
    EXPECT_EQ(B->Button1->ModalResult(), vcl::mrOk);
}

TEST(SlxAboutBoxTest, ShowingFillsProductAndVersionEvenWithoutAProduct) {
    // The empty name is a case of its own: the caption then is "for " with its trailing blank, and
    // the version must still be filled in.
    for (std::string Product : {std::string("Sybase SQL Anywhere"), std::string()}) {
        auto B = vcl::MakeOwned<TSolenAboutBox>(nullptr);
        B->DBProductName = Product;
        // ShowModal does not return until the box closes, so the click that closes it has to be
        // queued beforehand.
        vcl::QueueModalScript("SolenAboutBox", [](vcl::TCustomForm& F) {
            static_cast<TSolenAboutBox&>(F).Button1->Click();
        });
        EXPECT_EQ(B->ShowModal(), vcl::mrOk);
        EXPECT_EQ(B->lblDBSupport->Caption(), "for " + Product);
        EXPECT_EQ(B->lblVersion->Caption(), "Version 1.96a");
    }
}

TEST(SlxAboutBoxTest, LinksOpenThroughTheShellAsOneArgument) {
    // The recorder is created before the clicks so that it is in place when the links reach the
    // shell.
    slxtest::TShellRecorder Shell;
    auto B = vcl::MakeOwned<TSolenAboutBox>(nullptr);
    // A caption with blanks, quotes and shell signs stays one argument.
    B->lblWeb->SetCaption("https://x.example/a b;'c'&d");
    B->lblEmail->SetCaption("help@x.example");
    B->lblEmail->Click();
    B->lblWeb->Click();
    // The loop below indexes Calls[0] and Calls[1], so a wrong count has to stop the test here.
    ASSERT_EQ(Shell.Calls.size(), 2u);
    // The order follows the clicks. The e-mail caption gets "mailto:" put in front, while the web
    // caption is passed on unchanged, blank and quotes included.
    const std::string Files[] = {"mailto:help@x.example", "https://x.example/a b;'c'&d"};
    for (int I = 0; I < 2; ++I) {
        EXPECT_EQ(Shell.Calls[size_t(I)].Operation, "open");
        EXPECT_EQ(Shell.Calls[size_t(I)].File, Files[I]);
        // Empty parameters show that nothing after the blank in the caption was split off into a
        // second argument.
        EXPECT_EQ(Shell.Calls[size_t(I)].Parameters, "");
        EXPECT_EQ(Shell.Calls[size_t(I)].Directory, "");
        EXPECT_EQ(Shell.Calls[size_t(I)].ShowCmd, win::SW_SHOWNORMAL);
    }
}

}  // namespace
