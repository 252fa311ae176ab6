// The folder list and the drive combo box of the file controls. Here the
// machine has one drive, the root '/'.
#pragma once

#include <string>

#include "platform/forms/StdCtrls.h"

namespace vcl {

// The drives of the machine: "/" alone.
std::string MachineDrives();

class TDriveComboBox : public TWinControl {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    char Drive() const { return FDrive; }
    // EInvalidOperation for a drive the machine does not have; fires
    // OnChange when the drive changes.
    void SetDrive(char Value);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent V) { FOnChange = std::move(V); }

private:
    char FDrive = '/';
    TNotifyEvent FOnChange;
};

class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    ~TDirectoryListBox() override;
    // Opens on the current folder.
    const std::string& Directory() const { return FDirectory; }
    // EInOutError for a folder that does not exist; fires OnChange when the
    // folder changes.
    void SetDirectory(const std::string& Value);
    char Drive() const { return '/'; }
    // EInvalidOperation for a drive the machine does not have.
    void SetDrive(char Value);
    // The sub-folders of Directory, sorted, as Update last read them.
    TStringList* Items() const { return FItems.get(); }
    void Update();
    // The user opens the sub-folder Name.
    void OpenItem(const std::string& Name);
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent V) { FOnChange = std::move(V); }

private:
    std::string FDirectory;
    TOwned<TStringList> FItems;
    TNotifyEvent FOnChange;
};

}  // namespace vcl
