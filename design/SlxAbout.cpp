// The about box as its form resource lays it out; its links open through the
// desktop's shell.
#include "design/SlxAbout.h"

#include "core/SlxMessages.h"
#include "platform/forms/FormBuild.h"
#include "platform/win/Windows.h"

namespace slx {

using namespace vcl;

namespace {

// Builds the about box in code, fills in the product and version when it is shown, and opens its
// two links through the shell. DBProductName has to be set before the box is shown, because
// FormShow reads it then. Each link's caption is both the text on screen and the source of the
// address its click handler opens, so changing a caption changes the target. MakeLink also uses
// the owner as the parent through an unchecked cast, so the owner must be a windowed control.
TLabel* MakeLink(TComponent* Owner, const char* Name, int Left, int Top, const char* Caption) {
    TLabel* L = MakeLabel(Owner, Name, static_cast<TWinControl*>(Owner), Left, Top, Caption);
    L->Font().Color = clNavy;
    L->Font().Style = {fsUnderline};
    L->SetCursor(crHandPoint);
    return L;
}

void OpenLink(const std::string& Target) {
    // The shell's answer is not looked at: a failed open shows nothing.
    win::ShellExecuteA(nullptr, "open", Target, "", "", win::SW_SHOWNORMAL);
}

}  // namespace

TSolenAboutBox::TSolenAboutBox(TComponent* AOwner) : TForm(AOwner) {
    SetDialogFrame(this, "SolenAboutBox", "About Solenix", 362, 245);
    // The product and version labels are created empty below and get their text from this handler,
    // once the caller has had time to set DBProductName.
    SetOnShow([this](TObject* S) { FormShow(S); });
    Panel1 = MakeControl<TPanel>(this, "Panel1", this, 8, 8, 105, 185);
    Panel1->SetColor(clWhite);
    Panel1->SetBorderStyle(bsSingle);
    Panel1->SetBevelOuter(bvNone);
    // The parent is Panel1, so the position counts from the panel's corner and not from the
    // form's.
    Image1 = MakeControl<TImage>(this, "Image1", Panel1, 0, 0, 103, 183);
    lblDBSupport = MakeLabel(this, "lblDBSupport", this, 128, 16, "");
    lblVersion = MakeLabel(this, "lblVersion", this, 128, 40, "");
    Label3 = MakeLabel(this, "Label3", this, 128, 136, "Email support:");
    lblEmail = MakeLink(this, "lblEmail", 208, 136, "support@solenix.example");
    lblEmail->SetOnClick([this](TObject* S) { lblEmailClick(S); });
    Label5 = MakeLabel(this, "Label5", this, 128, 160, "Web site:");
    lblWeb = MakeLink(this, "lblWeb", 208, 160, "https://www.solenix.example/");
    lblWeb->SetOnClick([this](TObject* S) { lblWebClick(S); });
    Bevel1 = MakeControl<TBevel>(this, "Bevel1", this, 8, 196, 346, 9);
    Bevel1->SetShape(bsBottomLine);
    Button1 = MakeButton(this, "Button1", this, 279, 212, "Close", 0);
    // Enter and Esc both press this button, and its modal result closes the box without a click
    // handler.
    Button1->SetDefault(true);
    Button1->SetCancel(true);
    Button1->SetModalResult(mrOk);
}

void TSolenAboutBox::FormShow(TObject*) {
    lblDBSupport->SetCaption("for " + DBProductName);
    lblVersion->SetCaption(std::string("Version ") + szSolenixVersion);
}

void TSolenAboutBox::lblEmailClick(TObject*) {
    // The caption is a bare address; the mailto: prefix is what makes the shell pass it to the
    // mail program.
    OpenLink(Format("mailto:%s", {lblEmail->Caption()}));
}

void TSolenAboutBox::lblWebClick(TObject*) {
    // This caption already carries its scheme, so it is passed on as it stands.
    OpenLink(lblWeb->Caption());
}

}  // namespace slx
