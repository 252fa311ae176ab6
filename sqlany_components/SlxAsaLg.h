/// @file
/// TAsaLogin and its dialog TAsaLoginForm: the end user logs in to the
/// database of a TAsaSession, and in the detailed form also picks the client
/// library version, server, start line, connection parameters and database file.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "sqlany/AsaSQL.h"
#include "sqlany/AsaSession.h"

namespace slx {

/// Caption of the details button while the details are hidden.
inline constexpr char SMoreButtonOff[] = "More >>";
/// Caption of the details button while the details are shown.
inline constexpr char SMoreButtonOn[] = "More <<";

/// Options of TAsaLogin. loAutoConnect: Execute first connects without the
/// dialog when user and password are set. loAutoLibraryPath: an empty
/// LibraryPath becomes the chosen database file's folder. loAllowDetails: the
/// dialog offers its details button. loAlwaysDetails: the details show from
/// the start, without the button.
enum TAsaLoginOption { loAutoConnect, loAutoLibraryPath, loAllowDetails, loAlwaysDetails };
/// A set of TAsaLoginOption.
using TAsaLoginOptions = vcl::EnumSet<TAsaLoginOption>;

/// One entry of the version list: its text and client library file ("" for none).
struct TAsaLoginVersion {
    const char* Item;         ///< the text shown
    const char* LibraryFile;  ///< the client library file; "" for "(Not listed)"
};
/// The dialog's version list, "(Not listed)" first.
const std::vector<TAsaLoginVersion>& AsaLoginVersions();

/// The login dialog: user and password, and in its detailed form the client
/// library version, server name, start line, connection parameters and
/// database file.
class TAsaLoginForm : public vcl::TForm {
public:
    /// Builds the dialog and its controls; the details are hidden.
    explicit TAsaLoginForm(vcl::TComponent* AOwner);
    /// "TAsaLoginForm".
    std::string ClassName() const override { return "TAsaLoginForm"; }

    /// Hides the details and selects "(Not listed)".
    void FormCreate(vcl::TObject* Sender);
    /// Sizes the dialog to the details flag and focuses the user name, or
    /// the password when a name is filled in and the details are hidden.
    void FormShow(vcl::TObject* Sender);
    /// Shows or hides the details and sets the button's caption to match.
    void btnMoreClick(vcl::TObject* Sender);
    /// Lets the user pick the database file.
    void btnBrowseClick(vcl::TObject* Sender);
    /// Sizes the dialog with the details shown (Show) or hidden.
    void SizeLoginForm(bool Show);
    /// Shows or hides the details button, moving OK and Cancel to match.
    void SetVisibleMore(bool Visible);
    /// Selects the version whose library file is FileName; none found leaves
    /// the selection.
    void SetComboVendorLib(const std::string& FileName);
    /// The selected version's library file; Default for "(Not listed)".
    std::string GetComboVendorLib(const std::string& Default) const;
    /// The details are shown.
    bool Details() const { return FDetails; }
    /// Sets the details flag; FormShow sizes the dialog by it.
    void SetDetails(bool Value) { FDetails = Value; }

    vcl::TGroupBox* gbLogin;         ///< group box around the login fields
    vcl::TLabel* lblUserID;          ///< "&User ID:"
    vcl::TLabel* lblPassword;        ///< "&Password:"
    vcl::TBevel* Bevel1;             ///< line above the details, shown with them
    vcl::TEdit* edUserID;            ///< the user name
    vcl::TEdit* edPassword;          ///< the password, masked; wiped when the dialog goes
    vcl::TPanel* pnlDatabaseParams;  ///< panel of the details
    vcl::TLabel* lblVersion;         ///< "&Version:"
    vcl::TLabel* lblServerName;      ///< "&Server name:"
    vcl::TLabel* lblStartLine;       ///< "Sta&rt line:"
    vcl::TLabel* lblConnParams;      ///< "&Conn. params:"
    vcl::TLabel* lblDatabase;        ///< "&Database:"
    vcl::TComboBox* cbVersion;       ///< client library version, from AsaLoginVersions
    vcl::TEdit* edServerName;        ///< the engine name
    vcl::TEdit* edStartLine;         ///< the engine start line
    vcl::TEdit* edConnParams;        ///< extra connection parameters
    vcl::TEdit* edDatabase;          ///< the database file
    vcl::TButton* btnBrowse;         ///< picks the database file
    vcl::TPanel* pnlButtons;         ///< panel of the dialog buttons
    vcl::TButton* btnOK;             ///< closes the dialog with OK
    vcl::TButton* btnCancel;         ///< closes the dialog with Cancel
    vcl::TButton* btnMore;           ///< shows or hides the details
    vcl::TOpenDialog* odDatabase;    ///< file dialog of btnBrowse

private:
    bool FDetails = false;
};

/// The login component: logs the end user in to the database of its session.
class TAsaLogin : public vcl::TComponent {
public:
    /// A login with no session; Options loAutoLibraryPath and loAllowDetails.
    explicit TAsaLogin(vcl::TComponent* AOwner);
    /// Destroys the login.
    ~TAsaLogin() override;
    /// "TAsaLogin".
    std::string ClassName() const override { return "TAsaLogin"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();

    /// The session to log in to; none when unlinked. Raises EConvertError
    /// when the linked session is no TAsaSession.
    TAsaSession* Session() const;
    /// Links the session to log in to.
    void SetSession(TAsaSession* Value);
    /// How the login behaves (TAsaLoginOption).
    TAsaLoginOptions Options() const { return FOptions; }
    /// Sets the options; loAlwaysDetails removes loAllowDetails.
    void SetOptions(TAsaLoginOptions Value);

    /// With loAutoConnect and user and password set, reconnects the session
    /// (a failure goes to the application's handler); otherwise, or after
    /// such a failure, DoLogin. Raises ESolenException without a session.
    void Execute();
    /// Shows the dialog; on OK writes what the user typed into the session
    /// and connects it. A failed connect puts the library settings back and
    /// raises. Raises ESolenException without a session.
    void DoLogin();

private:
    TAsaSQL* FStatement;  // owned as a component; carries the session link
    TAsaLoginOptions FOptions{loAutoLibraryPath, loAllowDetails};
};

/// Registration of the unit SlxAsaLg.
namespace SlxAsaLg {
/// Puts TAsaLogin on the palette page "Solenix".
void Register();
}  // namespace SlxAsaLg

}  // namespace slx
