// TSolenPathDialog: the folder dialog of the library-folder editor.
#pragma once

#include <string>

#include "platform/forms/FileCtrl.h"

namespace slx {

class TSolenPathDialog : public vcl::TForm {
public:
    explicit TSolenPathDialog(vcl::TComponent* AOwner);
    std::string ClassName() const override { return "TSolenPathDialog"; }

    // Presets drive and folder list from a folder text; a folder that cannot
    // be selected opens the root folder instead.
    void SetPath(const std::string& Value);
    // The folder the dialog reports: the text of edPath.
    const std::string& Path() const { return FPath; }

    void dcDriveChange(vcl::TObject* Sender);
    void dlDirListChange(vcl::TObject* Sender);
    void edPathChange(vcl::TObject* Sender);

    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TLabel* Label4;
    vcl::TEdit* edPath;
    vcl::TDirectoryListBox* dlDirList;
    vcl::TDriveComboBox* dcDrive;
    vcl::TButton* btnOK;
    vcl::TButton* btnCancel;

private:
    std::string FPath;
};

}  // namespace slx
