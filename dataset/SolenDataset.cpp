// TSolenDataset: construction, joining and leaving the session, prepare,
// open, close, field definitions, procedure result sets and record numbers.
#include "dataset/SolenDataset.h"

#include <limits>

#include "core/SlxScopeExit.h"

namespace slx {

TSolenDataset::TSolenDataset(vcl::TComponent* AOwner)
    : vcl::TDataSet(AOwner),
      FIndexDefs(std::make_unique<TSolenIndexDefs>(this)),
      FSQL(std::make_unique<vcl::TStringList>()),
      FParams(vcl::Create<TSolenParams>(this)),
      FDataLink(vcl::MakeOwned<TSolenDataLink>(this)),
      FProviderParams(vcl::Create<vcl::TParams>(this)) {}

TSolenDataset::~TSolenDataset() {
    // Deleted without Free: nothing can reach the driver any more.
    if (FParams)
        delete FParams;
    if (FProviderParams)
        delete FProviderParams;
}

void TSolenDataset::AfterConstruction() {
    vcl::TDataSet::AfterConstruction();
    // CreateSolenSQL is pure virtual here, so it can't be called from the constructor. FSolenSQL
    // therefore stays null until this point.
    FSolenSQL = CreateSolenSQL();
    // The change event dispatches to the class's own QueryChanged.
    FSQL->SetOnChange([this](vcl::TObject* Sender) { QueryChanged(Sender); });
}

// Teardown runs from the dependent to the depended on: Disconnect needs the statement, the
// parameters and the session, so it comes first. An exception from it is reported and the
// remaining steps still run.
void TSolenDataset::BeforeDestruction() {
    Destroying();
    try {
        Disconnect();
    } catch (...) {
        SlxApplicationHandleException(this);
    }
    vcl::FreeAndNil(FProviderParams);
    // The string list itself lives until the destructor, so its event is detached before the
    // parameters that belong to the SQL text go away.
    FSQL->SetOnChange(nullptr);
    vcl::FreeAndNil(FParams);
    FDataLink.reset();
    if (FSolenSQL) {
        TSolenSQL* S = FSolenSQL;
        // The field is cleared before the object is freed, so IsCursorOpen already answers false.
        // With both handlers removed, freeing the statement can't call back into Close or
        // UnPrepare.
        FSolenSQL = nullptr;
        S->SetAfterClose(nullptr);
        S->SetAfterUnprepare(nullptr);
        S->Free();
    }
    vcl::TDataSet::BeforeDestruction();
}

const TSolenPublishedProperties& TSolenDataset::PublishedProperties() {
    static const TSolenPublishedProperties Table = {
        {"Active", "False", true},
        {"AutoCalcFields", "True", true},
        {"Filtered", "False", true},
        {"DataSource", nullptr, true},
        {"Params", nullptr, true},
        {"ParamCheck", "True", true},
        {"ReadOnly", "True", true},
        {"Session", nullptr, true},
        {"SQL", nullptr, true},
        {"SyncInserts", "False", true},
        {"BeforeOpen", nullptr, true},
        {"AfterOpen", nullptr, true},
        {"BeforeClose", nullptr, true},
        {"AfterClose", nullptr, true},
        {"BeforeInsert", nullptr, true},
        {"AfterInsert", nullptr, true},
        {"BeforeEdit", nullptr, true},
        {"AfterEdit", nullptr, true},
        {"BeforePost", nullptr, true},
        {"AfterPost", nullptr, true},
        {"BeforeCancel", nullptr, true},
        {"AfterCancel", nullptr, true},
        {"BeforeDelete", nullptr, true},
        {"AfterDelete", nullptr, true},
        {"BeforeScroll", nullptr, true},
        {"AfterScroll", nullptr, true},
        {"BeforeRefresh", nullptr, true},
        {"AfterRefresh", nullptr, true},
        {"OnCalcFields", nullptr, true},
        {"OnDeleteError", nullptr, true},
        {"OnEditError", nullptr, true},
        {"OnFilterRecord", nullptr, true},
        {"OnNewRecord", nullptr, true},
        {"OnPostError", nullptr, true},
        {"OnUpdateRecord", nullptr, true},
    };
    return Table;
}

// ---------------------------------------------------------------------------
// Errors

void TSolenDataset::Check(bool Status) {
    if (Status)
        return;
    // A false answer is a failure whatever the code says: a warning status
    // with no row changed is not success.
    std::string Msg = FSolenSQL->GetLastError();
    // The code goes into the exception even when the statement has its own text. With an empty
    // text and code 5 the message becomes "The statement failed (code 5)".
    const int32_t Code = FSolenSQL->GetLastErrorCode();
    if (Msg.empty())
        Msg = vcl::Format("The statement failed (code %d)", Code);
    throw ESolenDatasetError(Msg, Code);
}

void TSolenDataset::CheckFetched(bool Fetched) {
    if (!Fetched && (!IsCursorOpen() || FSolenSQL->GetLastErrorCode() < 0))
        Check(false);
}

// ---------------------------------------------------------------------------
// Session

bool TSolenDataset::SetDBFlag(int Flag, bool Value) {
    // The answer is the flag's state before the call, which Prepare uses to tell whether it took
    // the flag itself. Outside 0 to 7 the answer is false and nothing changes.
    const bool Was = HasDBFlag(Flag);
    if (Flag < 0 || Flag > 7)
        return false;
    if (Value && !Was) {
        // The session is joined before the bit is set, so if OpenSession throws, FDBFlags stays 0
        // and the next attempt tries to join again.
        if (FDBFlags == 0) {
            TSolenSession* S = FSolenSQL->GetSessionObject();
            if (!S)
                throw ESolenException(SLX_ERR_SESS_NIL, 0);
            S->OpenSession(this);
        }
        FDBFlags |= uint8_t(1u << Flag);
    } else if (!Value && Was) {
        FDBFlags &= uint8_t(~(1u << Flag));
        // Example: Prepare sets the flags to 2 and opening makes them 3. Closing returns them to
        // 2, so the statement stays prepared and the session joined. UnPrepare then reaches 0.
        // Without the Prepare, closing alone reaches 0 and unprepares the statement, which must
        // happen while the session is still open.
        if (FDBFlags == 0) {
            SetPrepared(false);
            if (TSolenSession* S = FSolenSQL->GetSessionObject())
                S->CloseSession(this);
        }
    }
    return Was;
}

// ---------------------------------------------------------------------------
// Preparing

void TSolenDataset::Prepare() {
    const bool Held = SetDBFlag(flagPrepared, true);
    // A prepare that fails does not keep the dataset in its session.
    TSlxScopeExit Release([this, Held] {
        if (Held)
            return;
        try {
            SetDBFlag(flagPrepared, false);
        } catch (...) {
            SlxApplicationHandleException(this);
        }
    });
    SetPrepared(true);
    Release.Dismiss();
}

void TSolenDataset::UnPrepare() {
    SetPrepared(false);
    SetDBFlag(flagPrepared, false);
}

void TSolenDataset::SetPrepare(bool Value) {
    if (Value)
        Prepare();
    else
        UnPrepare();
}

void TSolenDataset::CheckUnPrepared() {
    if (FPrepared)
        vcl::DatabaseError(SSlxDataSetPrepared, this);
}

void TSolenDataset::SetPrepared(bool Value) {
    // This check comes before the comparison, so it also applies to a call that would change
    // nothing. Callers close the cursor first, as Disconnect does.
    CheckInactive();
    if (Value == FPrepared)
        return;
    if (Value) {
        // Both calls are driver hooks that do nothing in this class. Parameters already in the
        // list are passed on; only an empty list is described from scratch.
        if (FParams->Count() == 0)
            CreateParamDesc();
        else
            SetServerParams();
        // In describe-only mode no text reaches the statement, yet FPrepared still becomes true
        // below.
        if (!FDescribeOnly) {
            if (FSQLText.size() < 2)
                vcl::DatabaseError(SSlxEmptySQLStatement, this);
            PrepareSQL(FSQLText);
        }
    } else {
        FreeStatement();
    }
    // Set last, so a prepare that throws leaves the dataset unprepared and the next call does the
    // whole work again.
    FPrepared = Value;
}

std::string TSolenDataset::TrimSQL(const std::string& Text) {
    // Going through c_str cuts the text at the first NUL. Blanks come off before the semicolons
    // because a trailing newline would hide them: "select 1;;" followed by a newline becomes
    // "select 1".
    std::string S = vcl::TrimRight(std::string(Text.c_str()));
    while (!S.empty() && S.back() == ';')
        S.pop_back();
    return S;
}

void TSolenDataset::PrepareSQL(const std::string& Text) {
    Check(FSolenSQL->Prepare(TrimSQL(Text)));
    // Installed only after a successful prepare. From here on, a statement that is unprepared from
    // elsewhere takes the dataset's own state along.
    FSolenSQL->SetAfterUnprepare([this](vcl::TObject*) { DoAfterUnPrepareStatement(); });
}

void TSolenDataset::FreeStatement() {
    // FPrepared is still true at this point, so with the handler in place Unprepare would lead
    // back through UnPrepare into this method.
    FSolenSQL->SetAfterUnprepare(nullptr);
    FSolenSQL->Unprepare();
}

void TSolenDataset::Disconnect() {
    Close();
    UnPrepare();
}

// ---------------------------------------------------------------------------
// Opening and executing

void TSolenDataset::OpenCursor(bool InfoQuery) {
    // While resuming, the statement already stands on the procedure's next result set. Executing
    // it again would restart the procedure, so only the framework's part of opening runs.
    if (!FResuming) {
        SetDBFlag(flagOpen, true);
        FResultReadOnly = false;
        CreateHandle();
    }
    vcl::TDataSet::OpenCursor(InfoQuery);
}

void TSolenDataset::CreateHandle() {
    CreateCursor(true);
    FSolenSQL->SetAfterClose([this](vcl::TObject*) { DoAfterCloseStatement(); });
}

void TSolenDataset::CreateCursor(bool IsQuery) {
    if (FSQL->Count() == 0)
        vcl::DatabaseError(SSlxEmptySQLStatement, this);
    // SetPrepared is used rather than Prepare, so flagPrepared is not taken and the statement is
    // unprepared again once the opening or executing flag is the last to go.
    SetPrepared(true);
    // The master's values must be in the parameters before GetCursor collects them.
    if (FDataLink->DataSource())
        SetParamsFromCursor();
    GetCursor(IsQuery);
}

void TSolenDataset::GetCursor(bool IsQuery) {
    const TSolenValues Values = GetParamValues();
    if (IsQuery)
        Check(FSolenSQL->OpenPrepared(Values, !GetCanModify()));
    else
        Check(FSolenSQL->ExecutePrepared(Values));
}

TSolenValues TSolenDataset::GetParamValues() {
    // One value per marker in the text: a repeated name sends its first
    // occurrence's value again, since the statement binds by position.
    std::vector<vcl::Variant> Values;
    for (int i = 0; i < FParams->Count(); ++i) {
        const TSolenParam* P = FParams->GetParam(i);
        const TSolenParamType Kind = P->ParamType();
        // A parameter of unknown kind counts as input. Other kinds, such as pure output, send no
        // value.
        if (Kind != sptUnknown && Kind != sptInput && Kind != sptInputOutput)
            continue;
        if (P->IsNull())
            Values.push_back(vcl::Null());
        else if (P->DataType() == stInt64)
            Values.push_back(vcl::Variant(static_cast<long long>(P->GetAsLargeInt())));
        else
            Values.push_back(P->GetAsVariant());  // byte arrays for binary values
    }
    if (Values.empty())
        return {};
    // One array as the only element stands for the whole list, so a single
    // Null value is still a value.
    return {vcl::VarArrayOf(Values)};
}

void TSolenDataset::InternalInitFieldDefs() {
    vcl::TFieldDefs* Defs = FieldDefs();
    Defs->Clear();
    const int32_t N = FSolenSQL->GetFieldCount();
    for (int32_t i = 0; i < N; ++i) {
        const vcl::Variant Index{int(i)};
        const std::string Base = FSolenSQL->GetFieldName(i);
        std::string Name = Base;
        // Field names must be unique, so three columns named ID become ID, ID_1 and ID_2. A suffix
        // already taken by a real column is skipped.
        for (int Counter = 1; Defs->IndexOf(Name) >= 0; ++Counter)
            Name = Base + "_" + std::to_string(Counter);
        const int32_t Size = FSolenSQL->GetFieldSize(Index);
        vcl::TFieldType Type = vcl::ftUnknown;
        int FieldSize = 0;
        switch (FSolenSQL->GetFieldType(Index)) {
            case stString:
                Type = vcl::ftString;
                FieldSize = Size - 1;
                break;
            case stInteger:
                Type = vcl::ftInteger;
                break;
            case stInt64:
                Type = vcl::ftLargeint;
                break;
            case stFloat:
                Type = vcl::ftFloat;
                break;
            case stCurrency:
                Type = vcl::ftCurrency;
                break;
            case stDate:
                Type = vcl::ftDate;
                break;
            case stTime:
                Type = vcl::ftTime;
                break;
            case stDateTime:
                Type = vcl::ftDateTime;
                break;
            case stBoolean:
                Type = vcl::ftBoolean;
                break;
            case stBinary:
                Type = vcl::ftBytes;
                FieldSize = Size - 2;
                break;
            case stMemo:
                Type = vcl::ftMemo;
                break;
            case stBlob:
                Type = vcl::ftBlob;
                break;
            // A type not listed stays ftUnknown with size 0, but the field is still added so that
            // field numbers keep matching the columns.
            default:
                break;
        }
        // Field numbers start at 1, the statement's column index at 0.
        Defs->AddFieldDef(Name, Type, FieldSize, false, i + 1);
    }
}

void TSolenDataset::InternalOpen() {
    // Marks the definitions as stale so that Update reads them again; after Resume the result set
    // may have other columns.
    FieldDefs()->SetUpdated(false);
    FieldDefs()->Update();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
    SetBookmarkSize(8);
    // Sizes in 64 bits: a row the framework cannot hold is refused, never wrapped.
    const int64_t RecordSize = FSolenSQL->RecordSize();
    // Example with 8-byte pointers: a 100-byte row, 20 bytes of calculated fields, two blob fields
    // and 12 indicator bytes put the blob cache at 120, the bookmark at 136, the indicators at 144
    // and the total at 156.
    const int64_t BlobCache = RecordSize + CalcFieldsSize();
    const int64_t Bookmark = BlobCache + int64_t(sizeof(std::string*)) * BlobFieldCount();
    const int64_t Indicators = Bookmark + 8;
    const int64_t Total = Indicators + FSolenSQL->IndicatorSize();
    constexpr int64_t Limit = std::numeric_limits<int32_t>::max();
    if (Total > Limit)
        throw ESolenDatasetError(vcl::Format(SSlxRecordTooLarge, Total, Limit), 0);
    FLayout = {int32_t(RecordSize), int32_t(BlobCache),         int32_t(Bookmark),
               int32_t(Indicators), FSolenSQL->IndicatorSize(), int32_t(Total)};
    FOldBuffer = std::make_unique<uint8_t[]>(size_t(Total));
    FRowsSeen = 0;
    Check(FSolenSQL->MoveToFirst());
    FAtEnd = false;
    UpdateKeyFields();
    UpdateIndexFields();
}

void TSolenDataset::InternalClose() {
    // The key fields are plain pointers to field objects, so they are dropped before DestroyFields
    // can delete what they point to.
    ClearSearchState();
    FOldBuffer.reset();
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
}

void TSolenDataset::CloseCursor() {
    vcl::TDataSet::CloseCursor();
    if (!FResuming) {
        // Detached first, or closing the statement would call Close on a dataset that is already
        // closing. During a resume all three steps are skipped, since the statement holds the next
        // result set.
        FSolenSQL->SetAfterClose(nullptr);
        FSolenSQL->Close();
        SetDBFlag(flagOpen, false);
    }
}

bool TSolenDataset::IsCursorOpen() {
    // The statement is null before AfterConstruction and after BeforeDestruction.
    return FSolenSQL && FSolenSQL->Opened();
}

// ---------------------------------------------------------------------------
// Following the statement

void TSolenDataset::DoAfterCloseStatement() {
    NoteLostStatement();
    Close();
    DataEvent(vcl::dePropertyChange, 0);
}

void TSolenDataset::DoAfterUnPrepareStatement() {
    // A lost connection unprepares a statement that a requery had closed
    // quietly: the dataset closes with it.
    if (Active()) {
        NoteLostStatement();
        Close();
    }
    UnPrepare();
}

void TSolenDataset::NoteLostStatement() {
    if (TSolenSession* S = GetSession()) {
        FLostError = S->LastError();
        FLostErrorCode = S->LastErrorCode();
    }
}

void TSolenDataset::Resume() {
    if (!GetStillInProc())
        vcl::DatabaseError(SSlxStoredProcCompleted, this);
    CheckActive();
    FSolenSQL->Resume();
    if (GetStillInProc()) {
        FResultReadOnly = true;
        FResuming = true;
        TSlxScopeExit Resuming([this] { FResuming = false; });
        Close();
        Open();
    } else {
        Disconnect();
    }
}

// ---------------------------------------------------------------------------
// Properties

bool TSolenDataset::GetCanModify() {
    return vcl::TDataSet::GetCanModify() && !FReadOnly && !FResultReadOnly;
}

void TSolenDataset::SetDataSource(vcl::TDataSource* Value) {
    if (IsLinkedTo(Value))
        vcl::DatabaseError(vcl::SCircularDataLink, this);
    FDataLink->SetDataSource(Value);
}

bool TSolenDataset::IsSequenced() {
    // A filter without a handler hides no rows here, so row numbers still match the statement's.
    // Only both together make counting and positioning by number unusable.
    return !(Filtered() && OnFilterRecord());
}

int TSolenDataset::GetRecordCount() {
    CheckActive();
    if (IsSequenced())
        return FSolenSQL->RowCount();
    return vcl::TDataSet::GetRecordCount();
}

int TSolenDataset::GetRecNo() {
    CheckActive();
    const vcl::TRecordBuffer Buffer = State() == vcl::dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (!Buffer)
        return -1;
    const int32_t Row = RowOf(Buffer);
    if (Row >= 0)
        return Row + 1;
    // A row numbered from the end has a number once the size is known.
    const int32_t Known = FSolenSQL->KnownRowCount();
    return Row < -1 && Known >= 0 ? Known + Row + 2 : -1;
}

void TSolenDataset::SetRecNo(int Value) {
    CheckBrowseMode();
    if (!IsSequenced() || Value == GetRecNo())
        return;
    DoBeforeScroll();
    CursorPosChanged();
    // Record 5 is row 4. The buffers are refilled and the after-scroll event fires only when the
    // move succeeds.
    if (FSolenSQL->MoveTo(Value - 1)) {
        Resync({vcl::rmCenter});
        DoAfterScroll();
    }
}

void TSolenCustomDataset::ExecSQL() {
    CheckInactive();
    SetDBFlag(flagExecSQL, true);
    // A failed execute still releases the flag (and with it the session).
    TSlxScopeExit Release([this] {
        try {
            SetDBFlag(flagExecSQL, false);
        } catch (...) {
            SlxApplicationHandleException(this);
        }
    });
    CreateCursor(false);
    Release.Dismiss();
    SetDBFlag(flagExecSQL, false);
}

}  // namespace slx
