// TSolenDataset: the optimistic check when an edit begins, posting, inserting
// and deleting through the statement's cursor, and the requery after every
// change that finds the dataset's place again.
#include <cstring>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "core/SolenBlob.h"
#include "dataset/SolenDataset.h"

namespace slx {

// Carries edits, inserts and deletes from the record buffer to the statement and then runs the
// query again. An edit first passes through InternalEdit, which compares the buffer with a freshly
// fetched row and refuses the edit if they differ. Posting copies the buffer into the statement's
// row buffer and modifies or appends there; RefreshCursor then reopens the statement and restores
// the position by row number or by key fields. FEditConflict is cleared here for each new edit
// and, once set, makes InternalEdit return at once.
void TSolenDataset::DoBeforeEdit() {
    FEditConflict = false;
    vcl::TDataSet::DoBeforeEdit();
}

// Compares raw column bytes and null indicators. Calculated fields, the bookmark and cached blob
// values take no part.
bool TSolenDataset::SameAsStatementRow(vcl::TRecordBuffer Buffer) {
    return std::memcmp(FSolenSQL->RecordBuffer(), Buffer, size_t(FLayout.RecordSize)) == 0 &&
           (FLayout.IndicatorSize == 0 ||
            std::memcmp(FSolenSQL->Indicators(), Buffer + FLayout.IndicatorOffset,
                        size_t(FLayout.IndicatorSize)) == 0);
}

void TSolenDataset::InternalEdit() {
    vcl::TRecordBuffer Active = ActiveBuffer();
    if (FEditConflict || !Active)
        return;
    const int32_t Row = RowOf(Active);
    if (Row == -1) {
        ClearBlobCache(Active);
        return;
    }
    // Fetched again, so the comparison sees what the database holds now; a
    // row that is gone (a warning, no row) differs like any changed row.
    Check(FSolenSQL->MoveTo(Row));
    const bool Fetched = FSolenSQL->Curr();
    CheckFetched(Fetched);
    if (!Fetched || !SameAsStatementRow(Active)) {
        FEditConflict = true;
        vcl::DatabaseError(SSlxRowChanged, this);
    }
    ClearBlobCache(Active);
}

void TSolenDataset::InternalPost() {
    // A retry after a change that was saved but not refreshed: only the
    // requery is left to do, a second write would store the change twice.
    if (State() != vcl::dsEdit && State() != vcl::dsInsert) {
        RequeryAfterChange([this] { RefreshCursor(nullptr, nullptr, vcl::bfCurrent); });
        return;
    }
    vcl::TRecordBuffer Record = ActiveBuffer();
    // An edit writes the row under the cursor: that must be the record's row.
    if (State() == vcl::dsEdit)
        UpdateCursorPos();
    std::memcpy(FSolenSQL->RecordBuffer(), Record, size_t(FLayout.RecordSize));
    if (FLayout.IndicatorSize > 0)
        std::memcpy(FSolenSQL->Indicators(), Record + FLayout.IndicatorOffset,
                    size_t(FLayout.IndicatorSize));
    if (State() == vcl::dsEdit) {
        try {
            Check(FSolenSQL->Modify());
        } catch (const ESolenDatasetError&) {
            // The dataset shows the database's rows again when the error is
            // handled; without a connection there is nothing to show, and a
            // failing requery must not hide why the change failed.
            if (Active() && IsCursorOpen()) {
                try {
                    RefreshCursor(nullptr, nullptr, vcl::bfCurrent);
                } catch (const std::exception&) {
                }
            }
            throw;
        }
        RequeryAfterChange([this] { RefreshCursor(nullptr, nullptr, vcl::bfCurrent); });
        return;
    }
    Check(FSolenSQL->Append());
    const bool Appended = GetBookmarkFlag(Record) == vcl::bfEOF;
    RequeryAfterChange([&] { SynchronizeCursor(Appended); });
}

void TSolenDataset::InternalAddRecord(vcl::TRecordBuffer Buffer, bool Append) {
    std::memcpy(FSolenSQL->RecordBuffer(), Buffer, size_t(FLayout.RecordSize));
    if (FLayout.IndicatorSize > 0)
        std::memcpy(FSolenSQL->Indicators(), Buffer + FLayout.IndicatorOffset,
                    size_t(FLayout.IndicatorSize));
    Check(FSolenSQL->Append());
    RequeryAfterChange([&] { SynchronizeCursor(Append); });
}

void TSolenDataset::InternalDelete() {
    UpdateCursorPos();
    Check(FSolenSQL->Delete());
    RequeryAfterChange([this] { RefreshCursor(nullptr, nullptr, vcl::bfCurrent, true); });
}

void TSolenDataset::RequeryAfterChange(const std::function<void()>& Requery) {
    FLostErrorCode = 0;
    try {
        Requery();
    } catch (const std::exception& E) {
        ReportRefreshFailure(&E);
    }
    // The cursor went away under the requery (its connection lost).
    if (FLostErrorCode < 0 || !IsCursorOpen())
        ReportRefreshFailure(nullptr);
}

void TSolenDataset::ReportRefreshFailure(const std::exception* E) {
    std::string Msg = E ? E->what() : SLX_ERR_CURS_NOT_OPENED;
    int32_t Code = 0;
    if (const auto* D = dynamic_cast<const ESolenDatasetError*>(E))
        Code = D->ErrorCode();
    else if (const auto* S = dynamic_cast<const ESolenException*>(E))
        Code = S->ErrorCode();
    // The connection went first; what failed after it only follows from that.
    if (FLostErrorCode < 0 && Code != FLostErrorCode) {
        Msg = FLostError;
        Code = FLostErrorCode;
    }
    // The change is stored: the record is no longer being edited, and
    // Refresh reads the rows again once the cause is gone.
    if (Active() && State() != vcl::dsBrowse)
        SetState(vcl::dsBrowse);
    throw ESolenDatasetError(vcl::Format(SLX_ERR_REFRESH_AFTER_CHANGE, Msg), Code);
}

void TSolenDataset::InternalCancel() {
    // Long values written during the edit are dropped.
    FSolenSQL->BlobManager()->ClearBlobs();
}

void TSolenDataset::InternalRefresh() {
    if (FSolenSQL->GetStillInProc())
        vcl::DatabaseError(SSlxStoredProcRefresh, this);
    RefreshCursor(nullptr, nullptr, vcl::bfCurrent);
}

void TSolenDataset::InternalHandleException() {
    SlxApplicationHandleException(this);
}

void TSolenDataset::SynchronizeCursor(bool Append) {
    const vcl::TBookmarkFlag Mode = Append ? vcl::bfEOF : vcl::bfCurrent;
    if (!FSyncInserts) {
        RefreshCursor(nullptr, nullptr, Mode);
        return;
    }
    // The row as it was sent is the key to find it again.
    vcl::TRecordBuffer Key = TempBuffer();
    // Saved in a separate buffer because RefreshCursor closes and reopens the statement, whose own
    // row buffer is then filled with other rows.
    std::memcpy(Key, FSolenSQL->RecordBuffer(), size_t(FLayout.RecordSize));
    if (FLayout.IndicatorSize > 0)
        std::memcpy(Key + FLayout.IndicatorOffset, FSolenSQL->Indicators(),
                    size_t(FLayout.IndicatorSize));
    RefreshCursor(&FKeyFields, Key, Mode);
}

void TSolenDataset::RefreshCursor(const std::vector<vcl::TField*>* Keys,
                                  vcl::TRecordBuffer KeyBuffer, vcl::TBookmarkFlag Mode,
                                  bool Deleted) {
    // The active record's own row number, counted from the start or the end.
    const vcl::TRecordBuffer Active = Mode == vcl::bfCurrent ? ActiveBuffer() : nullptr;
    int32_t Row = Active ? RowOf(Active) : 0;
    const bool FromEnd = Row < -1;
    // Counted from the end, the row after a deleted one has the next number.
    if (Deleted && FromEnd)
        ++Row;
    FSolenSQL->SetAfterClose(nullptr);
    FSolenSQL->Close();
    FSolenSQL->SetAfterClose([this](vcl::TObject*) { DoAfterCloseStatement(); });
    FRowsSeen = 0;
    GetCursor(true);
    if (Keys) {
        Check(FSolenSQL->MoveToLast());
        if (FSolenSQL->Prev() &&
            LocateRecordForKey(*Keys, KeyBuffer, false, false, false, true, true, true, false))
            return;
    }
    if (Mode != vcl::bfCurrent) {
        Check(Mode == vcl::bfBOF ? FSolenSQL->MoveToFirst() : FSolenSQL->MoveToLast());
        return;
    }
    if (FromEnd) {
        // No number past the last row: the deleted row was the last.
        Check(Row == -1 ? FSolenSQL->MoveToLast() : FSolenSQL->MoveTo(Row));
        return;
    }
    Check(FSolenSQL->MoveToFirst());
    if (FAtEnd || (IsSequenced() && FSolenSQL->RowCount() / 2 < Row))
        Check(FSolenSQL->MoveToLast());
    Check(FSolenSQL->MoveTo(Row));
}

void TSolenDataset::UpdateKeyFields() {
    FKeyFields.clear();
    if (ComponentState().Contains(vcl::csDesigning) || !FSyncInserts || !GetCanModify())
        return;
    TSolenSQL* Temp = CreateSolenSQL();
    TSlxScopeExit FreeTemp([Temp] { Temp->Free(); });
    Temp->SetSession(GetSession());
    std::string Table = FSolenSQL->GetTableName();
    // An owner named in the SQL text narrows the catalog query to that owner.
    std::string Owner;
    const std::string Named = SlxGetTableNameFromSQL(TrimSQL(FSQLText));
    if (const size_t Dot = Table.find('.'); Dot != std::string::npos) {
        Owner = vcl::Trim(Table.substr(0, Dot));
        Table = Table.substr(Dot + 1);
    } else if (const size_t D = Named.find('.'); D != std::string::npos) {
        Owner = vcl::Trim(Named.substr(0, D));
    }
    if (!Table.empty() && Temp->Open(QueryUniqueFieldsOf(Owner), {vcl::Variant(Table)}, true)) {
        while (Temp->Next()) {
            const std::string Name = vcl::TrimRight(Temp->GetFieldValue("column_name").AsString());
            if (vcl::TField* F = FindField(Name))
                FKeyFields.push_back(F);
        }
        Temp->Close();
    }
    if (FKeyFields.empty())
        for (int i = 0; i < FieldCount(); ++i)
            FKeyFields.push_back(Fields()->Fields(i));
}

}  // namespace slx
