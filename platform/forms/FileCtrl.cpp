// The drive combo box and the folder list over the POSIX file system.
#include "platform/forms/FileCtrl.h"

#include <filesystem>

namespace vcl {

// Backs a drive picker and a sub-folder list with std::filesystem, where each character of one
// string is a drive. Both SetDrive methods look their value up in that string. OpenItem goes
// through SetDirectory, which settles the path and rereads the list with Update before it fires
// OnChange, so a handler already sees the new folder's items.
std::string MachineDrives() {
    return "/";
}

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
}

void TDriveComboBox::SetDrive(char Value) {
    if (MachineDrives().find(Value) == std::string::npos)
        throw EInvalidOperation(std::string("Invalid drive: ") + Value);
    if (Value == FDrive)
        return;
    FDrive = Value;
    if (FOnChange)
        FOnChange(this);
}

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FDirectory(std::filesystem::current_path().string()),
      FItems(Create<TStringList>()) {
    SetTabStop(true);
    Update();
}

TDirectoryListBox::~TDirectoryListBox() = default;

void TDirectoryListBox::SetDirectory(const std::string& Value) {
    std::string Full = ExpandFileName(Value);
    if (!DirectoryExists(Full))
        throw EInOutError("Invalid path: " + Value);
    // The root keeps its slash, while "/tmp/" becomes "/tmp", so a trailing slash alone doesn't
    // count as a change.
    if (Full.size() > 1)
        Full = ExcludeTrailingPathDelimiter(Full);
    if (Full == FDirectory)
        return;
    FDirectory = Full;
    Update();
    if (FOnChange)
        FOnChange(this);
}

void TDirectoryListBox::SetDrive(char Value) {
    if (MachineDrives().find(Value) == std::string::npos)
        throw EInvalidOperation(std::string("Invalid drive: ") + Value);
}

void TDirectoryListBox::Update() {
    FItems->Clear();
    // Iteration errors land in Ec instead of throwing: a folder that can't be opened gives an
    // empty list.
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(FDirectory, Ec), End; !Ec && It != End;
         It.increment(Ec))
        if (It->is_directory(Ec))
            FItems->Add(It->path().filename().string());
    FItems->Sort();
}

void TDirectoryListBox::OpenItem(const std::string& Name) {
    SetDirectory(IncludeTrailingPathDelimiter(FDirectory) + Name);
}

}  // namespace vcl
