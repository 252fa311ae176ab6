// The folder dialog as its form resource lays it out, and its three controls
// kept in step with the reported Path.
#include "design/SlxDirEd.h"

#include "platform/forms/FormBuild.h"

namespace slx {

using namespace vcl;

TSolenPathDialog::TSolenPathDialog(TComponent* AOwner) : TForm(AOwner) {
    SetDialogFrame(this, "SolenPathDialog", "Choose Folder", 273, 289);
    Label1 = MakeLabel(this, "Label1", this, 8, 8, "Location:");
    Label2 = MakeLabel(this, "Label2", this, 8, 28, "&Path:");
    Label3 = MakeLabel(this, "Label3", this, 8, 72, "&Directories:");
    Label4 = MakeLabel(this, "Label4", this, 8, 216, "Dri&ves:");
    edPath = MakeControl<TEdit>(this, "edPath", this, 8, 44, 257, 21);
    edPath->SetTabOrder(0);
    dlDirList = MakeControl<TDirectoryListBox>(this, "dlDirList", this, 8, 88, 257, 121);
    dlDirList->SetTabOrder(1);
    dcDrive = MakeControl<TDriveComboBox>(this, "dcDrive", this, 8, 232, 257, 19);
    dcDrive->SetTabOrder(2);
    btnOK = MakeButton(this, "btnOK", this, 110, 258, "OK", 3);
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeButton(this, "btnCancel", this, 190, 258, "Cancel", 4);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    Label2->SetFocusControl(edPath);
    Label3->SetFocusControl(dlDirList);
    Label4->SetFocusControl(dcDrive);
    edPath->SetOnChange([this](TObject* S) { edPathChange(S); });
    dlDirList->SetOnChange([this](TObject* S) { dlDirListChange(S); });
    dcDrive->SetOnChange([this](TObject* S) { dcDriveChange(S); });
}

void TSolenPathDialog::SetPath(const std::string& Value) {
    if (Trim(Value).empty())
        return;
    try {
        // The drive is the folder part's first character: the root for a
        // full path; anything else names no drive and opens the root.
        std::string Dir = ExtractFileDir(Value);
        dcDrive->SetDrive(Dir.empty() ? '\0' : Dir[0]);
        dlDirList->SetDirectory(Value);
    } catch (const std::exception&) {
        dlDirList->SetDirectory("/");
    }
    dlDirList->Update();
}

void TSolenPathDialog::dcDriveChange(TObject*) {
    dlDirList->SetDrive(dcDrive->Drive());
}

void TSolenPathDialog::dlDirListChange(TObject*) {
    edPath->SetText(dlDirList->Directory());
}

void TSolenPathDialog::edPathChange(TObject*) {
    FPath = edPath->Text();
}

}  // namespace slx
