// TSolenDataset: parameters parsed from the SQL text, the SQL, Params,
// ReadOnly, Session and SyncInserts setters, and the master/detail link.
#include "core/SlxScopeExit.h"
#include "dataset/SolenDataset.h"

namespace slx {

namespace {

bool IsNameTerminator(char C) {
    return C == '\n' || C == '\r' || C == ' ' || C == ')' || C == ',' || C == ';';
}

bool IsQuote(char C) {
    return C == '\'' || C == '"';
}

// The name of a reference with its quotes taken off: one single quote at
// each end, then one double quote at each end, each only when present.
std::string Unquote(std::string Name) {
    for (char Q : {'\'', '"'}) {
        if (!Name.empty() && Name.front() == Q)
            Name.erase(0, 1);
        if (!Name.empty() && Name.back() == Q)
            Name.pop_back();
    }
    return Name;
}

}  // namespace

void TSolenDataset::CreateParams(TSolenParams* List, std::string& Text) {
    // Quote is the character that opened the literal (0 outside one): only
    // the same kind closes it. Comments hide references as literals do.
    char Quote = 0;
    size_t i = 0;
    while (i < Text.size()) {
        const char C = Text[i];
        const char Next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        if (Quote) {
            if (C == Quote)
                Quote = 0;
            ++i;
            continue;
        }
        if (C == '-' && Next == '-') {
            const size_t End = Text.find_first_of("\r\n", i);
            i = End == std::string::npos ? Text.size() : End;
            continue;
        }
        if (C == '/' && Next == '*') {
            const size_t End = Text.find("*/", i + 2);
            i = End == std::string::npos ? Text.size() : End + 2;
            continue;
        }
        if (C == ':' && Next == ':') {
            Text.erase(i, 1);  // the pair becomes one colon that starts nothing
            ++i;
            continue;
        }
        if (C == ':') {
            // The name runs to a terminator outside quotes; quotes inside it
            // belong to the name.
            size_t j = i + 1;
            char NameQuote = 0;
            const bool Quoted = j < Text.size() && IsQuote(Text[j]);
            while (j < Text.size() && (NameQuote || !IsNameTerminator(Text[j]))) {
                if (NameQuote && Text[j] == NameQuote)
                    NameQuote = 0;
                else if (!NameQuote && IsQuote(Text[j]))
                    NameQuote = Text[j];
                ++j;
            }
            std::string Name = Text.substr(i + 1, j - i - 1);
            if (Quoted)
                Name = Unquote(std::move(Name));
            if (List)
                List->CreateParam(Name)->SetAlias(Name);
            i = j;
            continue;
        }
        if (IsQuote(C))
            Quote = C;
        ++i;
    }
}

// ---------------------------------------------------------------------------
// SQL and Params

void TSolenDataset::QueryChanged(vcl::TObject* /*Sender*/) {
    SQLChanged();
}

void TSolenDataset::SQLChanged() {
    FSQLText.clear();
    for (int i = 0; i < FSQL->Count(); ++i)
        FSQLText += FSQL->Get(i) + "\r\n";
    if (ComponentState().Contains(vcl::csLoading)) {
        CreateParams(nullptr, FSQLText);
        return;
    }
    Disconnect();
    if (FParamCheck || ComponentState().Contains(vcl::csDesigning)) {
        // Built aside: a failure keeps the old Params and reaches the caller.
        vcl::TOwned<TSolenParams> List(vcl::Create<TSolenParams>(this));
        CreateParams(List.get(), FSQLText);
        List->AssignValues(FParams);
        ReplaceParams(List.release());
    }
    DataEvent(vcl::dePropertyChange, 0);
}

void TSolenDataset::ReplaceParams(TSolenParams* Value) {
    TSolenParams* Old = FParams;
    FParams = Value;
    Old->Free();
}

void TSolenDataset::SetQuery(vcl::TStrings* Value) {
    if (FSQL->Text() == Value->Text())
        return;
    Disconnect();
    FSQL->BeginUpdate();
    TSlxScopeExit EndUpdate([this] { FSQL->EndUpdate(); });
    FSQL->Assign(Value);
}

void TSolenDataset::SetParamsList(TSolenParams* Value) {
    CheckInactive();
    FParams->AssignValues(Value);
}

void TSolenDataset::ResetParamsList() {
    CheckInactive();
    FParams->Clear();
    CreateParams(FParams, FSQLText);
}

void TSolenDataset::SetReadOnly(bool Value) {
    if (Value == FReadOnly)
        return;
    CheckUnPrepared();
    FReadOnly = Value;
}

TSolenSession* TSolenDataset::GetSession() const {
    return FSolenSQL ? FSolenSQL->GetSessionObject() : nullptr;
}

void TSolenDataset::SetSession(TSolenSession* Value) {
    if (Value == GetSession())
        return;
    CheckUnPrepared();
    FSolenSQL->SetSession(Value);
    DataEvent(vcl::dePropertyChange, 0);
}

void TSolenDataset::SetSyncInserts(bool Value) {
    if (Value == FSyncInserts)
        return;
    CheckInactive();
    FSyncInserts = Value;
}

// ---------------------------------------------------------------------------
// Master and detail

void TSolenDataset::SetParamsFromCursor() {
    vcl::TDataSource* Source = FDataLink->DataSource();
    vcl::TDataSet* Master = Source ? Source->DataSet() : nullptr;
    if (!Master)
        return;
    Master->FieldDefs()->Update();
    for (int i = 0; i < FParams->Count(); ++i) {
        TSolenParam* P = FParams->GetParam(i);
        if (P->Bound())
            continue;
        P->AssignField(Master->FieldByName(P->Name()));
        // Unbound again, so the next master record refills it.
        P->SetBound(false);
    }
}

void TSolenDataset::RefreshParams() {
    DisableControls();
    TSlxScopeExit Enable([this] { EnableControls(); });
    vcl::TDataSource* Source = FDataLink->DataSource();
    vcl::TDataSet* Master = Source ? Source->DataSet() : nullptr;
    if (!Master || !Master->Active() || Master->State() == vcl::dsSetKey)
        return;
    SetParamsFromCursor();
    FSolenSQL->SetAfterClose(nullptr);
    FSolenSQL->Close();
    FSolenSQL->SetAfterClose([this](vcl::TObject*) { DoAfterCloseStatement(); });
    const TSolenValues Values = GetParamValues();
    if (FSolenSQL->OpenPrepared(Values, !GetCanModify())) {
        FSolenSQL->MoveToFirst();
        FRowsSeen = 0;
        Resync({});
        DoAfterOpen();
        DoAfterScroll();
    } else {
        // The ordinary open path reports the failure.
        Close();
        Open();
    }
}

void TSolenDataLink::ActiveChanged() {
    if (FDataSet->Active())
        FDataSet->RefreshParams();
}

void TSolenDataLink::RecordChanged(vcl::TField* Field) {
    if (!Field && FDataSet->Active())
        FDataSet->RefreshParams();
}

void TSolenDataLink::CheckBrowseMode() {
    if (FDataSet->Active())
        FDataSet->CheckBrowseMode();
}

}  // namespace slx
