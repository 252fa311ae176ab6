// TAsaLogin and TAsaLoginForm: the dialog as its form resource lays it out,
// and the login that fills the session from it and connects.
#include "sqlany_components/SlxAsaLg.h"

#include "core/SlxMessages.h"
#include "core/SlxScopeExit.h"
#include "platform/designer/Designer.h"

namespace slx {

using namespace vcl;

// The position in this list is the combo box's item index, so the order matters: entry 0 means no
// choice, and entries 1 to 9 map to their library files. The constructor of the form,
// SetComboVendorLib and GetComboVendorLib all rely on it. An added version also has to fit the
// index range tested in GetComboVendorLib.
const std::vector<TAsaLoginVersion>& AsaLoginVersions() {
    static const std::vector<TAsaLoginVersion> V = {
        {"(Not listed)", ""},
        {"Watcom SQL 3.2", "dbl30t.dll"},
        {"Watcom SQL 4.0", "dbl40t.dll"},
        {"SQL Anywhere 5", "dbl50t.dll"},
        {"SQL Anywhere 6", "dblib6.dll"},
        {"SQL Anywhere 7", "dblib7.dll"},
        {"SQL Anywhere 8", "dblib8.dll"},
        {"SQL Anywhere 9", "dblib9.dll"},
        {"SQL Anywhere 10", "dblib10.dll"},
        {"SQL Anywhere 11", "dblib11.dll"},
    };
    return V;
}

namespace {

// Owner frees the control together with the form, while Parent determines where it appears and
// what L and T are measured from. The pointers kept in the form's fields therefore own nothing.
template <class T>
T* Make(TComponent* Owner, const char* Name, TWinControl* Parent, int L, int T_, int W, int H) {
    T* C = Create<T>(Owner);
    C->SetName(Name);
    C->SetParent(Parent);
    C->SetBounds(L, T_, W, H);
    return C;
}

TLabel* MakeLabel(TComponent* Owner, const char* Name, TWinControl* Parent, int L, int T,
                  const char* Caption, TWinControl* Focus) {
    TLabel* Lb = Make<TLabel>(Owner, Name, Parent, L, T, 0, 0);
    Lb->SetCaption(Caption);
    // The accelerator in the caption, such as Alt+U for "&User ID:", moves the focus to this
    // control, so the control has to exist before its label is made.
    Lb->SetFocusControl(Focus);
    return Lb;
}

TEdit* MakeEdit(TComponent* Owner, const char* Name, TWinControl* Parent, int L, int T, int Tab) {
    TEdit* E = Make<TEdit>(Owner, Name, Parent, L, T, 185, 21);
    E->SetTabOrder(Tab);
    return E;
}

TButton* MakeButton(TComponent* Owner, const char* Name, TWinControl* Parent, int L, int T, int W,
                    const char* Caption) {
    TButton* B = Make<TButton>(Owner, Name, Parent, L, T, W, 23);
    B->SetCaption(Caption);
    return B;
}

}  // namespace

TAsaLoginForm::TAsaLoginForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("AsaLoginForm");
    SetBounds(315, 158, 313, 310);  // no window frame here: the client area is the form
    SetClientWidth(313);
    SetClientHeight(310);
    SetCaption("Sybase SQL Anywhere Login");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    Font() = TFont{"MS Sans Serif", -11, clWindowText, {}};
    // FormCreate uses cbVersion, which is created and filled further down, so this event must not
    // fire before the constructor has got that far.
    SetOnCreate([this](TObject* S) { FormCreate(S); });
    SetOnShow([this](TObject* S) { FormShow(S); });

    gbLogin = Make<TGroupBox>(this, "gbLogin", this, 8, 3, 297, 266);
    edUserID = MakeEdit(this, "edUserID", gbLogin, 96, 19, 0);
    edPassword = MakeEdit(this, "edPassword", gbLogin, 96, 47, 1);
    edPassword->SetPasswordChar('*');
    lblUserID = MakeLabel(this, "lblUserID", gbLogin, 16, 22, "&User ID:", edUserID);
    lblPassword = MakeLabel(this, "lblPassword", gbLogin, 16, 49, "&Password:", edPassword);
    Bevel1 = Make<TBevel>(this, "Bevel1", gbLogin, 1, 72, 295, 9);
    Bevel1->SetShape(bsBottomLine);
    pnlDatabaseParams = Make<TPanel>(this, "pnlDatabaseParams", gbLogin, 8, 88, 281, 169);
    pnlDatabaseParams->SetBevelOuter(bvNone);
    pnlDatabaseParams->SetTabOrder(2);
    TPanel* P = pnlDatabaseParams;
    cbVersion = Make<TComboBox>(this, "cbVersion", P, 88, 3, 185, 21);
    cbVersion->SetStyle(csDropDownList);
    // Items go in by list order, without sorting, so that ItemIndex can be used directly as an
    // index into AsaLoginVersions.
    for (const auto& V : AsaLoginVersions())
        cbVersion->Items()->Add(V.Item);
    cbVersion->SetTabOrder(0);
    edServerName = MakeEdit(this, "edServerName", P, 88, 31, 1);
    edStartLine = MakeEdit(this, "edStartLine", P, 88, 60, 2);
    edConnParams = MakeEdit(this, "edConnParams", P, 88, 88, 3);
    edDatabase = MakeEdit(this, "edDatabase", P, 88, 116, 4);
    lblVersion = MakeLabel(this, "lblVersion", P, 8, 5, "&Version:", cbVersion);
    lblServerName = MakeLabel(this, "lblServerName", P, 8, 34, "&Server name:", edServerName);
    lblStartLine = MakeLabel(this, "lblStartLine", P, 8, 63, "Sta&rt line:", edStartLine);
    lblConnParams = MakeLabel(this, "lblConnParams", P, 8, 90, "&Conn. params:", edConnParams);
    lblDatabase = MakeLabel(this, "lblDatabase", P, 8, 119, "&Database:", edDatabase);
    btnBrowse = MakeButton(this, "btnBrowse", P, 200, 145, 73, "&Browse...");
    btnBrowse->SetTabStop(false);
    btnBrowse->SetOnClick([this](TObject* S) { btnBrowseClick(S); });

    pnlButtons = Make<TPanel>(this, "pnlButtons", this, 0, 271, 313, 39);
    // Bottom alignment keeps the buttons in view when SizeLoginForm changes the form's height.
    pnlButtons->SetAlign(alBottom);
    pnlButtons->SetBevelOuter(bvNone);
    btnOK = MakeButton(this, "btnOK", pnlButtons, 72, 7, 75, "OK");
    btnOK->SetDefault(true);
    // A nonzero modal result makes the click end ShowModal with that value; DoLogin goes on for
    // mrOk alone.
    btnOK->SetModalResult(mrOk);
    btnCancel = MakeButton(this, "btnCancel", pnlButtons, 152, 7, 75, "Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnMore = MakeButton(this, "btnMore", pnlButtons, 232, 7, 75, SMoreButtonOff);
    btnMore->SetOnClick([this](TObject* S) { btnMoreClick(S); });

    odDatabase = Create<TOpenDialog>(this);
    odDatabase->SetName("odDatabase");
    odDatabase->SetFilter("Databases (*.db)|*.db|All Files (*.*)|*.*");
    // ofNoChangeDir keeps browsing from changing the process's current directory, on which
    // relative file names depend.
    odDatabase->SetOptions({ofNoChangeDir, ofPathMustExist, ofFileMustExist});
}

// This resets the details flag, so a caller's SetDetails has to come after the form is created, as
// it does in DoLogin.
void TAsaLoginForm::FormCreate(TObject*) {
    FDetails = false;
    cbVersion->SetItemIndex(0);
}

void TAsaLoginForm::FormShow(TObject*) {
    SizeLoginForm(FDetails);
    SetActiveControl(edUserID);
    // With a name filled in, the next control in tab order is edPassword (tab order 1), so the
    // user can type the password at once. With the details shown, the focus stays on the user
    // name.
    if (!FDetails && !edUserID->Text().empty())
        SelectNext(edUserID, true);
}

void TAsaLoginForm::btnMoreClick(TObject* Sender) {
    FDetails = !FDetails;
    if (auto* B = dynamic_cast<TButton*>(Sender))
        B->SetCaption(FDetails ? SMoreButtonOn : SMoreButtonOff);
    SizeLoginForm(FDetails);
}

void TAsaLoginForm::btnBrowseClick(TObject*) {
    if (odDatabase->Execute())
        edDatabase->SetText(odDatabase->FileName());
}

// The form grows before the group box and shrinks after it, so the box is never taller than the
// form in between. The collapsed box height of 82 ends just below the password row, which spans 47
// to 68.
void TAsaLoginForm::SizeLoginForm(bool Show) {
    pnlDatabaseParams->SetVisible(Show);
    Bevel1->SetVisible(Show);
    if (Show) {
        SetHeight(335);
        gbLogin->SetHeight(266);
    } else {
        gbLogin->SetHeight(82);
        SetHeight(151);
    }
}

void TAsaLoginForm::SetVisibleMore(bool Visible) {
    btnMore->SetVisible(Visible);
    if (Visible) {
        btnOK->SetLeft(72);
        btnCancel->SetLeft(152);
    } else {
        // OK takes the place Cancel had, and Cancel takes that of the hidden details button, which
        // keeps the pair at the right edge.
        btnOK->SetLeft(152);
        btnCancel->SetLeft(btnMore->Left());
    }
}

void TAsaLoginForm::SetComboVendorLib(const std::string& FileName) {
    const auto& V = AsaLoginVersions();
    // The comparison is exact, including case and any path. A library that isn't listed leaves
    // "(Not listed)" selected, and GetComboVendorLib then hands back the caller's default, so an
    // unlisted setting survives an OK.
    for (size_t i = 1; i < V.size(); ++i)
        if (FileName == V[i].LibraryFile) {
            cbVersion->SetItemIndex(int(i));
            return;
        }
}

std::string TAsaLoginForm::GetComboVendorLib(const std::string& Default) const {
    int I = cbVersion->ItemIndex();
    // Index 0 and -1 (nothing selected) both give Default; index 4, for example, gives
    // "dblib6.dll".
    return I >= 1 && I <= 9 ? AsaLoginVersions()[size_t(I)].LibraryFile : Default;
}

// ---------------------------------------------------------------- TAsaLogin

TAsaLogin::TAsaLogin(TComponent* AOwner) : TComponent(AOwner) {
    // Owned by this component and freed with it. The statement runs no SQL here; it holds the
    // session link that Session and SetSession use.
    FStatement = Create<TAsaSQL>(this);
    FStatement->SetWantExceptions(false);
}

TAsaLogin::~TAsaLogin() = default;

const TSolenPublishedProperties& TAsaLogin::PublishedProperties() {
    static const TSolenPublishedProperties Properties = {
        {"Options", "[loAutoLibraryPath,loAllowDetails]", true},
        {"Session", nullptr, true},
    };
    return Properties;
}

TAsaSession* TAsaLogin::Session() const {
    TSolenSession* S = FStatement->GetSessionObject();
    if (!S)
        return nullptr;
    auto* A = dynamic_cast<TAsaSession*>(S);
    if (!A)
        throw EConvertError("Invalid class typecast");
    return A;
}

void TAsaLogin::SetSession(TAsaSession* Value) {
    if (Value != FStatement->GetSessionObject())
        FStatement->SetSession(Value);
}

void TAsaLogin::SetOptions(TAsaLoginOptions Value) {
    if (Value == FOptions)
        return;
    // The two options exclude each other: {loAllowDetails, loAlwaysDetails} is stored as
    // {loAlwaysDetails}, so DoLogin opens the details and hides the button.
    if (Value.Contains(loAlwaysDetails))
        Value.Exclude(loAllowDetails);
    FOptions = Value;
}

void TAsaLogin::Execute() {
    TAsaSession* S = Session();
    if (!S)
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
    if (!S->LoginUser().empty() && !S->LoginPassword().empty() &&
        FOptions.Contains(loAutoConnect)) {
        try {
            S->Close();
            S->Open();
            return;
        } catch (...) {
            // The failure is reported without leaving Execute, so control goes on to the dialog,
            // where the user can correct the login.
            SlxApplicationHandleException(this);
        }
    }
    DoLogin();
}

namespace {

// The start line without its first "start=" (any case), as the dialog shows it.
std::string StartLineOf(const std::string& ServerParams) {
    // The search runs on a lower-case copy, but the cut is made in the original, so the rest keeps
    // its case: "START=dbeng9 -c 8m" becomes "dbeng9 -c 8m".
    std::string S = ServerParams;
    size_t At = AnsiLowerCase(S).find("start=");
    if (At != std::string::npos)
        S.erase(At, 6);
    return Trim(S);
}

bool HasStart(const std::string& Text) {
    return AnsiLowerCase(Text).find("start=") != std::string::npos;
}

// Writes the dialog's details into the session.
void ApplyDetails(TAsaSession* S, TAsaLoginForm& F, TAsaLoginOptions Options,
                  const std::string& OldFile, const std::string& OldPath) {
    S->SetLibraryFile(F.GetComboVendorLib(OldFile));
    S->SetLoginEngineName(F.edServerName->Text());
    const std::string Typed = F.edStartLine->Text();
    const std::string T = Trim(Typed);
    // Puts back the prefix that StartLineOf removed, unless the text already contains one:
    // "dbeng9" becomes "start=dbeng9". Blank input gives an empty string, which makes the session
    // a stClient on the next line.
    S->SetServerParams(HasStart(T) ? Typed : T.empty() ? std::string() : "start=" + Typed);
    S->SetServerType(S->ServerParams().empty() ? stClient : stServer);
    S->SetLoginDatabase(F.edDatabase->Text());
    S->SetClientParams(F.edConnParams->Text());
    std::string Folder = ExtractFilePath(S->LoginDatabase());
    // A path set before the dialog wins. Otherwise "C:\data\sales.db" gives the folder "C:\data\",
    // while a bare file name has no folder and changes nothing.
    if (Options.Contains(loAutoLibraryPath) && !Folder.empty() && OldPath.empty())
        S->SetLibraryPath(Folder);
}

}  // namespace

void TAsaLogin::DoLogin() {
    TAsaSession* S = Session();
    if (!S)
        throw ESolenException(SLX_ERR_SESS_NIL, 0);
    // The form has no owner and is freed by F. Because F is declared before the Wipe guard, the
    // guard runs first, while the edit still exists, on cancel and on exceptions too.
    TOwned<TAsaLoginForm> F(Create<TAsaLoginForm>(nullptr));
    // The typed password lives in the session only, not in a freed form.
    TSlxScopeExit Wipe([&F] { F->edPassword->Wipe(); });
    F->edUserID->SetText(S->LoginUser());
    F->edPassword->SetText(S->LoginPassword());
    // Both values are taken before the session is changed; they serve as defaults for ApplyDetails
    // and as what a failed connect restores.
    const std::string OldFile = Trim(S->LibraryFile());
    const std::string OldPath = Trim(S->LibraryPath());
    // True even if the user never expands the dialog, so the fields are filled beforehand and an
    // OK writes back what was loaded.
    const bool Details = FOptions.Contains(loAllowDetails) || FOptions.Contains(loAlwaysDetails);
    if (Details) {
        F->SetComboVendorLib(OldFile);
        F->edServerName->SetText(S->LoginEngineName());
        F->edStartLine->SetText(StartLineOf(S->ServerParams()));
        F->edDatabase->SetText(S->LoginDatabase());
        F->edConnParams->SetText(S->ClientParams());
        F->odDatabase->SetFileName(F->edDatabase->Text());
    }
    F->SetDetails(FOptions.Contains(loAlwaysDetails));
    F->SetVisibleMore(FOptions.Contains(loAllowDetails));
    if (F->ShowModal() != mrOk)
        return;
    // Closing waits for the OK, so a cancelled dialog leaves an open connection and all settings
    // as they were.
    S->Close();
    S->SetLoginUser(F->edUserID->Text());
    S->SetLoginPassword(F->edPassword->Text());
    if (Details)
        ApplyDetails(S, *F, FOptions, OldFile, OldPath);
    // A connect that fails puts the library settings back.
    TSlxScopeExit Restore([&] {
        S->SetLibraryFile(OldFile);
        S->SetLibraryPath(OldPath);
    });
    S->Open();
    // Reached when Open didn't raise; without it the old library settings would return after a
    // successful connect as well.
    Restore.Dismiss();
}

void SlxAsaLg::Register() {
    designer::RegisterComponents(
        "Solenix",
        {{"TAsaLogin", [](TComponent* Owner) -> TComponent* { return Create<TAsaLogin>(Owner); }}});
}

}  // namespace slx
