// TAsaLogin and its dialog TAsaLoginForm: the end user logs in to the
// database of a TAsaSession, and in the detailed form also picks the client
// library version, server, start line, connection parameters and database file.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "sqlany/AsaSQL.h"
#include "sqlany/AsaSession.h"

namespace slx {

inline constexpr char SMoreButtonOff[] = "More >>";
inline constexpr char SMoreButtonOn[] = "More <<";

enum TAsaLoginOption { loAutoConnect, loAutoLibraryPath, loAllowDetails, loAlwaysDetails };
using TAsaLoginOptions = vcl::EnumSet<TAsaLoginOption>;

// One entry of the version list: its text and client library file ("" for none).
struct TAsaLoginVersion {
    const char* Item;
    const char* LibraryFile;
};
const std::vector<TAsaLoginVersion>& AsaLoginVersions();

class TAsaLoginForm : public vcl::TForm {
public:
    explicit TAsaLoginForm(vcl::TComponent* AOwner);
    std::string ClassName() const override { return "TAsaLoginForm"; }

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void btnMoreClick(vcl::TObject* Sender);
    void btnBrowseClick(vcl::TObject* Sender);
    void SizeLoginForm(bool Show);
    void SetVisibleMore(bool Visible);
    void SetComboVendorLib(const std::string& FileName);
    std::string GetComboVendorLib(const std::string& Default) const;
    bool Details() const { return FDetails; }
    void SetDetails(bool Value) { FDetails = Value; }

    vcl::TGroupBox* gbLogin;
    vcl::TLabel* lblUserID;
    vcl::TLabel* lblPassword;
    vcl::TBevel* Bevel1;
    vcl::TEdit* edUserID;
    vcl::TEdit* edPassword;
    vcl::TPanel* pnlDatabaseParams;
    vcl::TLabel* lblVersion;
    vcl::TLabel* lblServerName;
    vcl::TLabel* lblStartLine;
    vcl::TLabel* lblConnParams;
    vcl::TLabel* lblDatabase;
    vcl::TComboBox* cbVersion;
    vcl::TEdit* edServerName;
    vcl::TEdit* edStartLine;
    vcl::TEdit* edConnParams;
    vcl::TEdit* edDatabase;
    vcl::TButton* btnBrowse;
    vcl::TPanel* pnlButtons;
    vcl::TButton* btnOK;
    vcl::TButton* btnCancel;
    vcl::TButton* btnMore;
    vcl::TOpenDialog* odDatabase;

private:
    bool FDetails = false;
};

class TAsaLogin : public vcl::TComponent {
public:
    explicit TAsaLogin(vcl::TComponent* AOwner);
    ~TAsaLogin() override;
    std::string ClassName() const override { return "TAsaLogin"; }

    static const TSolenPublishedProperties& PublishedProperties();

    TAsaSession* Session() const;
    void SetSession(TAsaSession* Value);
    TAsaLoginOptions Options() const { return FOptions; }
    void SetOptions(TAsaLoginOptions Value);

    void Execute();
    void DoLogin();

private:
    TAsaSQL* FStatement;  // owned as a component; carries the session link
    TAsaLoginOptions FOptions{loAutoLibraryPath, loAllowDetails};
};

// Registration of the unit SlxAsaLg: TAsaLogin on the palette page "Solenix".
namespace SlxAsaLg {
void Register();
}  // namespace SlxAsaLg

}  // namespace slx
