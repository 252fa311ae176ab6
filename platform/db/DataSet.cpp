// TDataSet: construction, opening and closing, the state and its data events,
// fields and field lists, the buffer ring's allocation.
#include "platform/db/DataSet.h"

#include "platform/db/DataLink.h"
#include "platform/vcl/ScopeExit.h"

namespace vcl {

// Manages a dataset's life from construction through opening and closing to teardown, with the
// record buffers it holds meanwhile. SetActive drives the sequence: it changes the state, which is
// announced to the attached data sources, and has OpenCursor or CloseCursor build or release the
// buffers around the deriving class's own open and close. The buffer count follows the largest
// demand among the links of the sources, so attaching or detaching one can resize the ring and
// read records. FDisableCount is shared by DisableControls and the temporary states; while it is
// above zero, sources are told nothing.
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldDefs(new TFieldDefs(this)), FFields(new TFields(this)) {}

TDataSet::~TDataSet() {
    // Deleted without Free(): the overrides are gone, so only the links that
    // point here are cut (an open dataset's buffers are the deriving class's).
    for (TField* F : FFields->FList)
        F->FDataSet = nullptr;
    FFields->FList.clear();
    std::vector<TDataSource*> Sources;
    // Emptying FDataSources before the loop keeps the iteration intact whatever the sources do
    // while they update.
    Sources.swap(FDataSources);
    for (TDataSource* S : Sources) {
        S->FDataSet = nullptr;
        S->UpdateState();
    }
    delete FFields;
    delete FFieldDefs;
}

void TDataSet::BeforeDestruction() {
    Destroying();
    // The rest of the teardown runs even when closing fails; the failure then passes on.
    std::exception_ptr Failure;
    try {
        // Closing comes before the sources are detached, so they still hear that the dataset went
        // inactive.
        Close();
    } catch (...) {
        Failure = std::current_exception();
    }
    while (!FDataSources.empty())
        FDataSources.back()->SetDataSet(nullptr);
    DestroyFields();
    TComponent::BeforeDestruction();
    if (Failure)
        std::rethrow_exception(Failure);
}

void TDataSet::Loaded() {
    // This must come first: while csReading is set, SetActive would only store the request again.
    TComponent::Loaded();
    if (!FStreamedActive)
        return;
    try {
        SetActive(true);
    } catch (...) {
        // At design time a form still loads; InternalHandleException sees the
        // exception as std::current_exception().
        if (!ComponentState().Contains(csDesigning))
            throw;
        InternalHandleException();
    }
}

// ---------------------------------------------------------------- open and close

void TDataSet::SetActive(bool Value) {
    if (ComponentState().Contains(csReading)) {
        FStreamedActive = Value;
        return;
    }
    // Active() is also false in dsOpening, so a Close made while the cursor is opening returns
    // here without effect.
    if (Active() == Value)
        return;
    if (!Value) {
        DoBeforeClose();
        // Sources learn of the close while the buffers still exist; from here on Active() is false
        // even if CloseCursor fails.
        SetState(dsInactive);
        CloseCursor();
        DoAfterClose();
        return;
    }
    DoBeforeOpen();
    SetState(dsOpening);
    try {
        OpenCursor(false);
    } catch (...) {
        // The open failure is what the caller sees, not a failing clean-up.
        SetState(dsInactive);
        try {
            // This also runs after an InternalOpen that failed halfway, so InternalClose has to
            // cope with a partly opened cursor.
            CloseCursor();
        } catch (...) {
        }
        throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::OpenCursor(bool InfoQuery) {
    if (InfoQuery) {
        InternalInitFieldDefs();
        return;
    }
    // Decided before InternalOpen, which can then tell whether to create fields: true only if none
    // existed beforehand.
    FDefaultFields = FieldCount() == 0;
    InternalOpen();
    // UpdateBufferCount does nothing until this is set, so the flag has to precede the call that
    // allocates the ring.
    FInternalOpenComplete = true;
    UpdateBufferCount();
    ClearBuffers();
    GetNextRecords();
    FBOF = true;
}

void TDataSet::CloseCursor() {
    // Buffers are released while the cursor is still open, so FreeRecordBuffer can use whatever
    // InternalClose is about to drop.
    FreeBuffers();
    FInternalOpenComplete = false;
    InternalClose();
}

void TDataSet::InitFieldDefs() {
    // An already open cursor is used as it is and stays open; otherwise one is opened for the
    // definitions alone and closed again.
    if (IsCursorOpen()) {
        InternalInitFieldDefs();
        return;
    }
    try {
        OpenCursor(true);
    } catch (...) {
        try {
            CloseCursor();
        } catch (...) {
        }
        throw;
    }
    CloseCursor();
}

void TDataSet::CheckActive() const {
    // dsOpening passes this check and CheckInactive alike, because Active() does not count it as
    // open.
    if (FState == dsInactive)
        DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
    if (Active())
        DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

// ---------------------------------------------------------------- state and events

void TDataSet::SetState(TDataSetState Value) {
    if (FState == Value)
        return;
    FState = Value;
    // Each real state change resets the flag; SetTempState bypasses this method, so a pending
    // modification survives a calculation.
    FModified = false;
    DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    // The caller must hand the returned state to RestoreState, once per call, or notifications
    // stay disabled. RestoreState replays nothing, unlike EnableControls.
    TDataSetState Old = FState;
    FState = Value;
    ++FDisableCount;  // no notifications from inside a temporary state
    return Old;
}

void TDataSet::RestoreState(TDataSetState Value) {
    FState = Value;
    if (FDisableCount > 0)
        --FDisableCount;
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    // A scroll or browse check with nobody listening (every step of a plain
    // scan): nothing to tell, nothing to update.
    if (Event != deFieldChange && Event != dePropertyChange && FDisableCount == 0 &&
        FDataSources.empty())
        return;
    // The rest out of line, so that the quick return saves no registers.
    struct TNotify {
        [[gnu::noinline]] static void Run(TDataSet* D, TDataEvent Event, intptr_t Info) {
            TField* Field = nullptr;
            switch (Event) {
                case deFieldChange:
                    Field = reinterpret_cast<TField*>(Info);
                    // Calculated and lookup fields do not mark the record as modified, since their
                    // values are derived. Info may be 0, meaning no particular field.
                    if (Field &&
                        (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc))
                        D->SetModified(true);
                    // Recalculated before the sources are told, so that they read current values.
                    D->UpdateCalcFields();
                    break;
                case dePropertyChange:
                    D->FFieldDefs->SetUpdated(false);
                    break;
                default:
                    break;
            }
            if (D->FDisableCount == 0) {
                // A copy: a source may leave the list while it is told.
                std::vector<TDataSource*> Sources = D->FDataSources;
                for (TDataSource* S : Sources)
                    S->DataEvent(Event, Info);
            } else if ((Event == deUpdateState && D->FState == dsInactive) ||
                       Event == deLayoutChange) {
                // Nothing is queued while disabled; only the need for a full layout refresh is
                // remembered, for EnableControls to send.
                D->FEnableEvent = deLayoutChange;
            }
            if (Field)
                Field->Change();
        }
    };
    TNotify::Run(this, Event, Info);
}

void TDataSet::UpdateCalcFields() {
    // The edit-state test also stops recursion: a field set by an OnCalcFields handler arrives
    // here in dsCalcFields and triggers no new calculation.
    if (FState != dsSetKey && FAutoCalcFields && FCalcFieldsSize > 0 &&
        (FState == dsEdit || FState == dsInsert))
        GetCalcFields(ActiveBuffer());
}

void TDataSet::DisableControls() {
    // Only the outermost call records the state; nested calls just count.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    if (--FDisableCount != 0)
        return;
    if (FDisableState != FState)
        DataEvent(deUpdateState, 0);
    // Closing and reopening while disabled leaves dsBrowse at both ends, so no deUpdateState is
    // sent above, but the close has turned FEnableEvent into deLayoutChange, which goes out here.
    if (FDisableState != dsInactive && FState != dsInactive)
        DataEvent(FEnableEvent, 0);
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
    if (FCalcFieldsSize <= 0)
        return;
    TDataSetState Old = SetTempState(dsCalcFields);
    // Restores the state and the disable count even when the event handler raises.
    TScopeExit Restore([this, Old] { RestoreState(Old); });
    CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
    // Set before the early return, so dsInternalCalc gets its buffer too, though without clearing
    // or the event.
    FCalcBuffer = Buffer;
    if (FState == dsInternalCalc)
        return;
    ClearCalcFields(Buffer);
    DoOnCalcFields();
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    // Flagged last, so that an InternalInitRecord that overwrites the whole buffer cannot wipe the
    // flag.
    SetBookmarkFlag(Buffer, bfInserted);
}

// ---------------------------------------------------------------- fields

void TDataSet::CreateFields() {
    for (int I = 0; I < FFieldDefs->Count(); ++I) {
        TFieldDef* D = FFieldDefs->Items(I);
        if (D->DataType() != ftUnknown)
            D->CreateField(this, this);
    }
}

void TDataSet::DestroyFields() {
    while (!FFields->FList.empty()) {
        TField* F = FFields->FList.back();
        // Unlisted and unlinked before Free, so the field's own teardown finds no dataset to
        // detach from.
        FFields->FList.pop_back();
        F->FDataSet = nullptr;
        F->Free();
    }
}

void TDataSet::BindFields(bool Binding) {
    FCalcFieldsSize = 0;
    FBlobFieldCount = 0;
    for (TField* F : FFields->FList) {
        if (!Binding)
            continue;
        if (F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) {
            F->SetFieldNo(0);
            F->SetOffset(FCalcFieldsSize);
            // The extra byte is the has-value flag. Calculated fields of 4 and 8 bytes get offsets
            // 0 and 5, and the total becomes 14.
            FCalcFieldsSize += F->DataSize() + 1;
        } else if (F->FieldKind() == fkData) {
            TFieldDef* D = FFieldDefs->Find(F->FieldName());
            bool SameType = D->DataType() == F->DataType() ||
                            ((D->DataType() == ftString || D->DataType() == ftFixedChar) &&
                             (F->DataType() == ftString || F->DataType() == ftFixedChar));
            if (!SameType)
                DatabaseErrorFmt(
                    SFieldTypeMismatch,
                    {F->DisplayName(), FieldTypeName(F->DataType()), FieldTypeName(D->DataType())},
                    this);
            F->SetFieldNo(D->FieldNo());
        }
        // For blobs the offset is a running index, not a byte position: 0, 1, 2 and so on.
        if (F->IsBlob())
            F->SetOffset(FBlobFieldCount++);
    }
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    return FFields->FieldByName(FieldName);
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const {
    size_t Pos = 0;
    while (Pos < FieldNames.size()) {
        std::string Name = ExtractFieldName(FieldNames, Pos);
        // Names are appended to List without clearing it, and empty ones are skipped.
        if (!Name.empty())
            List.push_back(FieldByName(Name));
    }
}

void TDataSet::GetFieldNames(TStrings* List) const {
    List->Clear();
    if (FieldCount() > 0) {
        for (TField* F : FFields->FList)
            List->Add(F->FieldName());
        return;
    }
    FFieldDefs->Update();
    for (int I = 0; I < FFieldDefs->Count(); ++I)
        List->Add(FFieldDefs->Items(I)->Name());
}

Variant TDataSet::FieldValues(const std::string& FieldName) const {
    // The separator alone selects the array form, even if the list names a single field.
    if (FieldName.find(';') == std::string::npos)
        return FieldByName(FieldName)->Value();
    std::vector<TField*> List;
    GetFieldList(List, FieldName);
    Variant R = VarArrayCreate(0, int(List.size()) - 1, varVariant);
    for (size_t I = 0; I < List.size(); ++I)
        R.PutElement(int(I), List[I]->Value());
    return R;
}

void TDataSet::SetFieldValues(const std::string& FieldName, const Variant& Value) {
    if (FieldName.find(';') == std::string::npos) {
        FieldByName(FieldName)->SetValue(Value);
        return;
    }
    std::vector<TField*> List;
    GetFieldList(List, FieldName);
    // Elements match fields by position from 0. If one assignment raises, the fields before it
    // keep their new values.
    for (size_t I = 0; I < List.size(); ++I)
        List[I]->SetValue(Value.GetElement(int(I)));
}

bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
    while (DataSource) {
        TDataSet* D = DataSource->DataSet();
        if (!D)
            break;
        if (D == this)
            return true;
        // Climbs from a source to its dataset and on to that dataset's own source, until this
        // dataset or the end of the chain is met.
        DataSource = D->GetDataSource();
    }
    return false;
}

void TDataSet::RegisterDataSource(TDataSource* Source) {
    FDataSources.push_back(Source);
    UpdateBufferCount();
}

void TDataSet::UnregisterDataSource(TDataSource* Source) {
    for (auto It = FDataSources.begin(); It != FDataSources.end(); ++It)
        if (*It == Source) {
            FDataSources.erase(It);
            break;
        }
    // The departed source may have needed the most buffers, so the ring can shrink here.
    UpdateBufferCount();
}

// ---------------------------------------------------------------- buffer ring

void TDataSet::UpdateBufferCount() {
    if (!FInternalOpenComplete || !IsCursorOpen())
        return;
    int Max = 1;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FDataLinks)
            if (L->BufferCount() > Max)
                Max = L->BufferCount();
    SetBufferCount(Max);
    // A second pass, because resizing may have moved the active record that the links' ranges
    // depend on.
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FDataLinks)
            L->UpdateRange();
}

void TDataSet::SetBufferCount(int Value) {
    if (Value < 1)
        Value = 1;
    if (FBuffers.empty()) {
        FTempBuffer = AllocRecordBuffer();
        // The inclusive bound allocates the spare: a count of 10 gives 11 buffers, besides
        // FTempBuffer. No record is read here; OpenCursor does the first fill.
        for (int I = 0; I <= Value; ++I)
            FBuffers.push_back(AllocRecordBuffer());
        FBufferCount = Value;
        return;
    }
    if (Value == FBufferCount)
        return;
    if (Value < FBufferCount) {
        // Keep the active record: drop records from the front when it would fall out.
        int Drop = FActiveRecord - (Value - 1);
        for (int I = 0; I < Drop; ++I)
            MoveBuffer(0, FBufferCount);
        if (Drop > 0) {
            FActiveRecord -= Drop;
            FRecordCount -= Drop;
        }
        if (FRecordCount > Value)
            FRecordCount = Value;
        while (int(FBuffers.size()) > Value + 1) {
            TRecordBuffer B = FBuffers.back();
            FBuffers.pop_back();
            FreeRecordBuffer(B);
        }
        FBufferCount = Value;
        // FCurrentRecord may name a slot that has shifted or gone, so the cursor position is
        // forgotten.
        CursorPosChanged();
        return;
    }
    while (int(FBuffers.size()) < Value + 1)
        FBuffers.push_back(AllocRecordBuffer());
    FBufferCount = Value;
    // Following rows are read first, then preceding ones fill the slots still free. An empty ring
    // reads nothing.
    if (FRecordCount > 0) {
        GetNextRecords();
        GetPriorRecords();
    }
}

void TDataSet::FreeBuffers() {
    for (TRecordBuffer& B : FBuffers)
        FreeRecordBuffer(B);
    FBuffers.clear();
    if (FTempBuffer)
        FreeRecordBuffer(FTempBuffer);
    FTempBuffer = nullptr;
    // Only forgotten, not freed: it borrows a buffer that someone else owns.
    FCalcBuffer = nullptr;
    FBufferCount = 0;
    ClearBuffers();
}

void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    // Both flags true with no records is how an empty dataset looks.
    FBOF = true;
    FEOF = true;
}

void TDataSet::ActivateBuffers() {
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    // Only pointers rotate, record contents stay put. With A B C D, moving 0 to 3 gives B C D A.
    // Index FBufferCount, the spare, is valid too.
    TRecordBuffer B = FBuffers[size_t(CurIndex)];
    if (CurIndex < NewIndex)
        for (int I = CurIndex; I < NewIndex; ++I)
            FBuffers[size_t(I)] = FBuffers[size_t(I) + 1];
    else
        for (int I = CurIndex; I > NewIndex; --I)
            FBuffers[size_t(I)] = FBuffers[size_t(I) - 1];
    FBuffers[size_t(NewIndex)] = B;
}

}  // namespace vcl
