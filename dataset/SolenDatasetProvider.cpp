// TSolenDataset's answers to a data provider: transactions on the session,
// parameters both ways, update errors, reset and the update handler; and the
// query dataset's command text, table name and default order.
#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "dataset/SolenDataset.h"

namespace slx {

namespace {

// Lets a data provider drive the dataset: it opens and ends session transactions, hands parameters
// over in both directions, turns statement errors into update errors and requeries on reset. The
// transaction methods pair flagProvider with the session's transaction, so a start that succeeds
// needs a matching end to release the flag. The query dataset adds its SQL text, the table name
// derived from it and a sort order built from its index definitions.
vcl::TParamType ProviderKind(TSolenParamType Kind) {
    switch (Kind) {
        case sptInput:
            return vcl::ptInput;
        case sptInputOutput:
            return vcl::ptInputOutput;
        case sptOutput:
            return vcl::ptOutput;
        case sptResult:
            return vcl::ptResult;
        default:
            return vcl::ptUnknown;
    }
}

}  // namespace

void TSolenDataset::PSStartTransaction() {
    const bool Held = SetDBFlag(flagProvider, true);
    // A start that fails gives the flag back; an earlier provider
    // transaction keeps the flag it took.
    TSlxScopeExit Release([this, Held] {
        if (!Held)
            SetDBFlag(flagProvider, false);
    });
    if (TSolenSession* S = GetSession())
        S->StartTransaction();
    Release.Dismiss();
}

void TSolenDataset::PSEndTransaction(bool Commit) {
    TSlxScopeExit Release([this] {
        try {
            SetDBFlag(flagProvider, false);
        } catch (...) {
            SlxApplicationHandleException(this);
        }
    });
    if (TSolenSession* S = GetSession()) {
        if (Commit)
            S->Commit();
        else
            S->Rollback();
    }
    Release.Dismiss();
    SetDBFlag(flagProvider, false);
}

bool TSolenDataset::PSInTransaction() {
    TSolenSession* S = GetSession();
    return S && S->InTransaction();
}

vcl::TParams* TSolenDataset::PSGetParams() {
    // The same list is rebuilt on each call, so items a caller took from an earlier call do not
    // outlast it.
    FProviderParams->Clear();
    for (int i = 0; i < FParams->Count(); ++i) {
        const TSolenParam* P = FParams->GetParam(i);
        vcl::TParam* Item =
            FProviderParams->CreateParam(vcl::ftUnknown, P->Name(), ProviderKind(P->ParamType()));
        Item->SetValue(P->IsNull() ? vcl::Null() : P->GetAsVariant());
    }
    return FProviderParams;
}

void TSolenDataset::PSSetParams(vcl::TParams* AParams) {
    // A null or empty list keeps the present parameters; the dataset is closed in either case.
    if (AParams && AParams->Count() > 0)
        FParams->Assign(AParams);
    Close();
}

vcl::EUpdateError TSolenDataset::PSGetUpdateException(std::exception_ptr E,
                                                      const vcl::EUpdateError* Prev) {
    try {
        // Rethrown to learn its type. A dataset error keeps its statement code in the result;
        // other exceptions, and a null pointer, are left to the inherited method.
        if (E)
            std::rethrow_exception(E);
    } catch (const ESolenDatasetError& X) {
        return vcl::EUpdateError(X.Message(), std::string(), X.ErrorCode(),
                                 Prev ? Prev->ErrorCode() : 0, E);
    } catch (...) {
    }
    return vcl::TDataSet::PSGetUpdateException(E, Prev);
}

void TSolenDataset::PSReset() {
    vcl::TDataSet::PSReset();
    // A stored procedure's cursor is left alone, as InternalRefresh also refuses to run one again.
    if (IsCursorOpen() && !FSolenSQL->GetStillInProc()) {
        RefreshCursor(nullptr, nullptr, vcl::bfCurrent);
        // The ring shows the requeried rows, not the ones read before.
        if (Active())
            Resync({});
    }
}

bool TSolenDataset::PSUpdateRecord(vcl::TUpdateKind UpdateKind, vcl::TDataSet* Delta) {
    if (!FOnUpdateRecord)
        return false;
    // Starts as a failure, so a handler that does not set uaApplied makes this return false.
    vcl::TUpdateAction Action = vcl::uaFail;
    FOnUpdateRecord(Delta, UpdateKind, Action);
    return Action == vcl::uaApplied;
}

// ---------------------------------------------------------------------------
// The query dataset

vcl::TIndexDef* TSolenCustomDataset::PSGetDefaultOrder() {
    if (vcl::TIndexDef* Def = TSolenDataset::PSGetDefaultOrder())
        return Def;
    TSolenIndexDefs* Defs = IndexDefs();
    if (Defs->GetCount() == 0)
        return nullptr;
    // Belongs to the caller once returned.
    auto* Def = new vcl::TIndexDef();
    std::string Asc, Desc;
    for (int i = 0; i < Defs->GetCount(); ++i) {
        // Ascending A, descending B and ascending C give the lists A;C and B.
        std::string& List = Defs->GetItem(i)->Descending() ? Desc : Asc;
        if (!List.empty())
            List += ';';
        List += Defs->GetItem(i)->FieldName();
    }
    Def->SetFields(Asc);
    Def->SetDescFields(Desc);
    return Def;
}

std::string TSolenCustomDataset::PSGetTableName() {
    return SlxGetTableNameFromSQL(SQL()->Text());
}

void TSolenCustomDataset::PSSetCommandText(const std::string& CommandText) {
    // Empty text leaves the present SQL unchanged.
    if (!CommandText.empty())
        SQL()->SetText(CommandText);
}

}  // namespace slx
