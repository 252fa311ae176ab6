// The file and folder property editors and the about verb.
#include "design/SlxProps.h"

#include "core/SlxMessages.h"
#include "design/SlxDirEd.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace slx {

using namespace vcl;
using designer::TPropertyAttributes;

namespace {

// Runs the file-open dialog preset to Current; the chosen file's full name,
// or nothing when the user cancels.
bool PickFile(const std::string& Current, const char* Filter, std::string& Chosen) {
    TOwned<TOpenDialog> Dialog(Create<TOpenDialog>(Application()));
    Dialog->SetName("OpenDialog");
    Dialog->SetFileName(Current);
    Dialog->SetFilter(Filter);
    Dialog->SetOptions({ofNoChangeDir, ofPathMustExist, ofFileMustExist});
    if (!Dialog->Execute())
        return false;
    Chosen = Dialog->FileName();
    return true;
}

constexpr TPropertyAttributes FileAttributes() {
    return {designer::paDialog, designer::paRevertable};
}

}  // namespace

void TSolenDBFileProperty::Edit() {
    std::string Chosen;
    if (PickFile(GetValue(), "Databases (*.db)|*.db|All Files (*.*)|*.*", Chosen))
        SetValue(Chosen);
}

TPropertyAttributes TSolenDBFileProperty::GetAttributes() {
    return FileAttributes();
}

void TSolenLibFileProperty::Edit() {
    std::string Chosen;
    if (!PickFile(GetValue(), "Library Files (*.dll)|*.dll|All Files (*.*)|*.*", Chosen))
        return;
    // The name alone: the session finds the library's folder itself.
    size_t Cut = Chosen.find_last_of("/\\:");
    SetValue(Cut == std::string::npos ? Chosen : Chosen.substr(Cut + 1));
}

TPropertyAttributes TSolenLibFileProperty::GetAttributes() {
    return FileAttributes();
}

void TSolenPathProperty::Edit() {
    TOwned<TSolenPathDialog> Dialog(Create<TSolenPathDialog>(Application()));
    Dialog->SetPath(GetValue());
    if (Dialog->ShowModal() == mrOk)
        SetValue(Dialog->Path());
}

TPropertyAttributes TSolenPathProperty::GetAttributes() {
    return FileAttributes();
}

void TSolenAboutComponentEditor::ExecuteVerb(int Index) {
    if (Index == 0)
        Edit();
}

std::string TSolenAboutComponentEditor::GetVerb(int Index) {
    if (Index != 0)
        return std::string();
    return std::string("Abo&ut ") + szSolenLibraryName + " " + szSolenixVersion + "...";
}

}  // namespace slx
