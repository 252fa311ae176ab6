// TDataSet: editing (edit, insert, append, post, cancel, delete) with the
// error loops, and the defaults of the provider-support interface.
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/vcl/ScopeExit.h"

namespace vcl {

// Moves a dataset between browsing and editing. Edit, Insert and Append first settle a pending
// change through CheckBrowseMode, fire their before events, prepare the buffers and the cursor,
// and then set the new state. Post, Cancel and Delete share one ending: blob flags cleared, state
// back to dsBrowse, Resync, after events. Edit, Post and Delete pass their cursor step to
// CheckOperation, which lets an error handler ask for another try. FState, FModified, FRecordCount
// and the record buffers are shared, so the order of steps matters.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
        case dsEdit:
        case dsInsert:
            // Controls hand over their pending input first, since that can set FModified and so
            // decide between Post and Cancel.
            UpdateRecord();
            if (FModified)
                Post();
            else
                Cancel();
            break;
        case dsSetKey:
            Post();
            break;
        default:
            break;
    }
}

void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
        DatabaseError(SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckCanModify() {
    if (!GetCanModify())
        DatabaseError(SDataSetReadOnly, this);
}

// Runs Operation until it succeeds; a database error goes to ErrorEvent,
// whose action fails (the error passes on), aborts (EAbort) or retries.
void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
    for (;;) {
        try {
            // Repeated on each attempt, because the error handler may have moved the cursor before
            // it asked for a retry.
            UpdateCursorPos();
            (this->*Operation)();
            return;
        } catch (EDatabaseError& E) {
            // Stands when no handler is assigned, so the error then reaches the caller. An action
            // other than daFail and daAbort leaves the catch block, and the loop tries again.
            TDataAction Action = daFail;
            if (ErrorEvent)
                ErrorEvent(this, E, Action);
            if (Action == daFail)
                throw;
            if (Action == daAbort)
                Abort();
        }
    }
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    CheckOperation(&TDataSet::InternalEdit, FOnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // The new record goes away again; the handler's exception passes on.
        UpdateCursorPos();
        SetState(dsBrowse);
        // A failing Resync is swallowed so that the rethrow below still delivers the first
        // exception.
        try {
            Resync({});
        } catch (...) {
        }
        throw;
    }
    // Values set by the new-record handler do not count as changes, so CheckBrowseMode cancels an
    // untouched new record instead of posting it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Taken before MoveBuffer, because afterwards the active buffer is the new record's.
    TBookmark OldCurrent = GetBookmark();
    // The spare buffer behind the loaded records moves into the active place. With FRecordCount 3
    // and FActiveRecord 1, buffer 3 becomes buffer 1, and the old 1 and 2 become 2 and 3.
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer B = ActiveBuffer();
    InitRecord(B);
    // The new record stands where the current one stood.
    if (FRecordCount == 0)
        SetBookmarkFlag(B, bfBOF);
    else if (!OldCurrent.empty())
        SetBookmarkData(B, OldCurrent.data());
    if (FRecordCount < FBufferCount)
        ++FRecordCount;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // The window is rebuilt around the new record: it takes slot 0 as the one loaded record, and
    // GetPriorRecords then fetches those before it.
    ClearBuffers();
    TRecordBuffer B = FBuffers[0];
    InitRecord(B);
    SetBookmarkFlag(B, bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    InternalLast();
    EndInsertAppend();
}

void TDataSet::Post() {
    UpdateRecord();
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // A failed post leaves by exception before SetState, so the dataset stays in its edit or
    // insert state.
    CheckOperation(&TDataSet::InternalPost, FOnPostError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0)
        DatabaseError(SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation(&TDataSet::InternalDelete, FOnDeleteError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::AddRecord(const std::vector<Variant>& Values, bool Append) {
    BeginInsertAppend();
    if (!Append)
        UpdateCursorPos();
    DisableControls();
    // Runs after Resync and DoAfterPost, or while an exception unwinds. A second exception
    // escaping at that point would end the program, hence the empty catch.
    TScopeExit Enable([this] {
        try {
            EnableControls();
        } catch (...) {
        }
    });
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer B = ActiveBuffer();
    try {
        InitRecord(B);
        FState = dsInsert;
        DoOnNewRecord();
        DoAfterInsert();
        // Surplus values are ignored. An Empty Variant skips its field, which keeps what the
        // new-record handler gave it, while a Null is assigned.
        for (size_t I = 0; I < Values.size() && int(I) < FieldCount(); ++I)
            if (!Values[I].IsEmpty())
                FFields->Fields(int(I))->AssignValue(Values[I]);
        DoBeforePost();
        InternalAddRecord(B, Append);
    } catch (...) {
        // A dataset that closed meanwhile (its connection lost) stays closed.
        if (FState != dsInactive) {
            FState = dsBrowse;
            FModified = false;
            // The reverse of the MoveBuffer above: the abandoned buffer goes back to the spare
            // place.
            MoveBuffer(FActiveRecord, FRecordCount);
        }
        throw;
    }
    FState = dsBrowse;
    FModified = false;
    Resync({});
    DoAfterPost();
}

void TDataSet::FreeFieldBuffers() {
    for (TField* F : FFields->FList)
        if (auto* B = dynamic_cast<TBlobField*>(F))
            B->SetModified(false);
}

void TDataSet::CheckRequiredFields() {
    for (TField* F : FFields->FList)
        if (F->Required() && !F->ReadOnly() && F->FieldKind() == fkData && F->IsNull()) {
            F->FocusControl();
            DatabaseErrorFmt(SFieldRequired, {F->DisplayName()}, this);
        }
}

// ---------------------------------------------------------------- provider support

void TDataSet::PSExecute() {
    DatabaseError(SProviderExecuteNotSupported, this);
}

int TDataSet::PSExecuteStatement(const std::string& ASQL, TParams* AParams, TDataSet** ResultSet) {
    (void)ASQL;
    (void)AParams;
    (void)ResultSet;
    DatabaseError(SProviderSQLNotSupported, this);
}

EUpdateError TDataSet::PSGetUpdateException(std::exception_ptr E, const EUpdateError* Prev) {
    std::string Message;
    // Rethrowing is the way to reach the message inside an exception_ptr. Something not derived
    // from std::exception leaves Message empty.
    try {
        if (E)
            std::rethrow_exception(E);
    } catch (const std::exception& X) {
        Message = X.what();
    } catch (...) {
    }
    return EUpdateError(Message, std::string(), 0, Prev ? Prev->ErrorCode() : 0, E);
}

bool TDataSet::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
    (void)UpdateKind;
    (void)Delta;
    return false;
}

}  // namespace vcl
