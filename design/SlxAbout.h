// TSolenAboutBox: the suite's about box, naming the database product it is
// told and the suite's version, with links for e-mail and the web site.
#pragma once

#include <string>

#include "platform/forms/StdCtrls.h"

namespace slx {

class TSolenAboutBox : public vcl::TForm {
public:
    explicit TSolenAboutBox(vcl::TComponent* AOwner);
    std::string ClassName() const override { return "TSolenAboutBox"; }

    void FormShow(vcl::TObject* Sender);
    void lblEmailClick(vcl::TObject* Sender);
    void lblWebClick(vcl::TObject* Sender);

    // Set by whoever shows the box, before it is shown.
    std::string DBProductName;

    vcl::TPanel* Panel1;
    vcl::TImage* Image1;
    vcl::TLabel* lblDBSupport;
    vcl::TLabel* lblVersion;
    vcl::TLabel* Label3;
    vcl::TLabel* lblEmail;
    vcl::TLabel* Label5;
    vcl::TLabel* lblWeb;
    vcl::TBevel* Bevel1;
    vcl::TButton* Button1;
};

}  // namespace slx
