// TSolenDataset: record buffers filled from the statement's current row,
// fetching with the filter event, field data, bookmarks and record search.
#include <algorithm>
#include <cstring>

#include "dataset/SolenDataset.h"

namespace slx {

namespace {

// Fills record buffers from the statement's current row and serves field values, bookmarks and
// navigation from them. A buffer holds the column data followed by calculated fields, and at
// offsets given by FLayout the null indicators, an 8-byte bookmark and one string pointer for each
// blob field. GetRecord moves the statement, copies the row, numbers it, computes calculated
// fields and applies the filter. Field access goes through GetActiveRecBuf, which picks the buffer
// by dataset state, and bookmarks lead the statement back to a row by its number.
constexpr size_t kSlot = sizeof(std::string*);

// The pointer is copied out with memcpy because its place in the byte buffer need not be aligned
// for a pointer.
std::string* SlotAt(vcl::TRecordBuffer Buffer, int32_t Offset, int Index) {
    std::string* S = nullptr;
    std::memcpy(&S, Buffer + Offset + size_t(Index) * kSlot, kSlot);
    return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffers

vcl::TRecordBuffer TSolenDataset::AllocRecordBuffer() {
    // Zero-filled: no byte of a new buffer is left to chance.
    auto* Buffer = new uint8_t[size_t(FLayout.RecBufSize)]();
    // Each buffer owns its strings. A plain byte copy of a whole buffer would leave two owners of
    // the same string, which is why the copies here stop at the row and its indicators.
    for (int i = 0; i < BlobFieldCount(); ++i) {
        auto* S = new std::string();
        std::memcpy(Buffer + FLayout.BlobCacheOffset + size_t(i) * kSlot, &S, kSlot);
    }
    return Buffer;
}

void TSolenDataset::FreeRecordBuffer(vcl::TRecordBuffer& Buffer) {
    if (!Buffer)
        return;
    // The strings go before the bytes that hold their addresses. BlobFieldCount and the offset
    // must still be those the buffer was allocated with.
    for (int i = 0; i < BlobFieldCount(); ++i)
        delete SlotAt(Buffer, FLayout.BlobCacheOffset, i);
    delete[] Buffer;
    Buffer = nullptr;
}

void TSolenDataset::ClearBlobCache(vcl::TRecordBuffer Buffer) {
    if (!FCacheBlobs || !Buffer)
        return;
    for (int i = 0; i < BlobFieldCount(); ++i)
        SlotAt(Buffer, FLayout.BlobCacheOffset, i)->clear();
}

std::string& TSolenDataset::GetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer) {
    // For a blob field Offset is the index of its slot, not a byte position as it is for a
    // calculated field.
    return *SlotAt(Buffer, FLayout.BlobCacheOffset, Field->Offset());
}

void TSolenDataset::SetBlobData(vcl::TField* Field, vcl::TRecordBuffer Buffer,
                                const std::string& Value) {
    // A value for another buffer is dropped without an error, so just the active record ever gains
    // a cached value.
    if (Buffer == ActiveBuffer())
        *SlotAt(Buffer, FLayout.BlobCacheOffset, Field->Offset()) = Value;
}

void TSolenDataset::InternalInitRecord(vcl::TRecordBuffer Buffer) {
    std::memset(Buffer, 0, size_t(FLayout.RecordSize));
    // Indicators are filled with 0xFF instead of zero; a signed integer made of such bytes reads
    // as -1.
    std::memset(Buffer + FLayout.IndicatorOffset, 0xFF, size_t(FLayout.IndicatorSize));
}

void TSolenDataset::InitRecord(vcl::TRecordBuffer Buffer) {
    vcl::TDataSet::InitRecord(Buffer);
    ClearBlobCache(Buffer);
    // A new record has no row in the statement yet, which row -1 stands for.
    SetBookmark(Buffer, -1, vcl::bfInserted);
}

void TSolenDataset::ClearCalcFields(vcl::TRecordBuffer Buffer) {
    // The calculated fields lie directly behind the row data. Zeroing them also clears the leading
    // byte of each, so they read as having no value.
    std::memset(Buffer + GetRecordSize(), 0, size_t(CalcFieldsSize()));
}

int TSolenDataset::GetRecordSize() {
    return FSolenSQL->RecordSize();
}

// ---------------------------------------------------------------------------
// Bookmarks

int32_t TSolenDataset::RowOf(vcl::TRecordBuffer Buffer) const {
    int32_t Row;
    std::memcpy(&Row, Buffer + FLayout.BookmarkOffset, 4);
    return Row;
}

void TSolenDataset::SetBookmark(vcl::TRecordBuffer Buffer, int32_t Row, vcl::TBookmarkFlag Flag) {
    // The first four bytes are the row number and the fifth is the flag.
    std::memcpy(Buffer + FLayout.BookmarkOffset, &Row, 4);
    Buffer[FLayout.BookmarkOffset + 4] = uint8_t(Flag);
}

void TSolenDataset::GetBookmarkData(vcl::TRecordBuffer Buffer, void* Data) {
    // All eight bytes travel, the flag included, although comparing and going to a bookmark read
    // just the row number.
    std::memcpy(Data, Buffer + FLayout.BookmarkOffset, 8);
}

void TSolenDataset::SetBookmarkData(vcl::TRecordBuffer Buffer, const void* Data) {
    std::memcpy(Buffer + FLayout.BookmarkOffset, Data, 8);
}

vcl::TBookmarkFlag TSolenDataset::GetBookmarkFlag(vcl::TRecordBuffer Buffer) {
    return vcl::TBookmarkFlag(Buffer[FLayout.BookmarkOffset + 4]);
}

void TSolenDataset::SetBookmarkFlag(vcl::TRecordBuffer Buffer, vcl::TBookmarkFlag Value) {
    Buffer[FLayout.BookmarkOffset + 4] = uint8_t(Value);
}

void TSolenDataset::InternalGotoBookmark(const void* Bookmark) {
    int32_t Row;
    std::memcpy(&Row, Bookmark, 4);
    // A cursor that a failed requery left closed is reopened by Refresh.
    if (Row == -1 || !IsCursorOpen())
        return;
    // A row that is not there raises nothing; a failed call or a lost
    // connection does, before anything reads the record it did not bring.
    const bool Moved = FSolenSQL->MoveTo(Row);
    CheckFetched(Moved);
    if (Moved)
        CheckFetched(FSolenSQL->Curr());
}

void TSolenDataset::InternalSetToRecord(vcl::TRecordBuffer Buffer) {
    InternalGotoBookmark(Buffer + FLayout.BookmarkOffset);
}

int TSolenDataset::CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2) {
    if (!Bookmark1 && !Bookmark2)
        return 0;
    if (!Bookmark1)
        return 1;
    if (!Bookmark2)
        return -1;
    if (!IsCursorOpen())
        return 2;
    int32_t R1, R2;
    std::memcpy(&R1, Bookmark1, 4);
    std::memcpy(&R2, Bookmark2, 4);
    // A row counted from the start against one counted from the end is
    // placed by probing the result: the cursor may move.
    if ((R1 >= 0 && R2 < -1) || (R1 < -1 && R2 >= 0))
        CursorPosChanged();
    bool Failed = false;
    const int Result = FSolenSQL->CompareRows(R1, R2, Failed);
    CheckFetched(!Failed);
    return Result;
}

bool TSolenDataset::BookmarkValid(const uint8_t* Bookmark) {
    if (!IsCursorOpen())
        return false;
    CursorPosChanged();
    if (!Bookmark)
        return false;
    int32_t Row;
    std::memcpy(&Row, Bookmark, 4);
    if (Row == -1)
        return false;
    // A row the cursor has reached is still there.
    if (Row >= 0 && Row < FRowsSeen)
        return true;
    if (FSolenSQL->RowCountKnown())
        return Row >= 0 && IsSequenced() && Row < GetRecordCount();
    // Without a row count any other row is looked for.
    bool Failed = false;
    const bool There = FSolenSQL->HasRow(Row, Failed);
    CheckFetched(!Failed);
    return There;
}

// ---------------------------------------------------------------------------
// Fetching

void TSolenDataset::CopyStatementRow(vcl::TRecordBuffer Buffer, bool WithRow) {
    // At either end there is no row to copy, so the caller keeps the old column bytes and takes
    // the indicators alone.
    if (WithRow)
        std::memcpy(Buffer, FSolenSQL->RecordBuffer(), size_t(FLayout.RecordSize));
    if (FLayout.IndicatorSize > 0)
        std::memcpy(Buffer + FLayout.IndicatorOffset, FSolenSQL->Indicators(),
                    size_t(FLayout.IndicatorSize));
}

vcl::TGetResult TSolenDataset::GetRecord(vcl::TRecordBuffer Buffer, vcl::TGetMode GetMode,
                                         bool DoCheck) {
    using vcl::TGetResult;
    TGetResult Result;
    bool Accepted;
    int32_t Row = -1;
    vcl::TBookmarkFlag Flag = vcl::bfEOF;
    do {
        Accepted = true;
        TSolenFetchError E = TSolenFetchError::NoError;
        switch (GetMode) {
            case vcl::gmCurrent:
                if (!FSolenSQL->Curr())
                    E = FSolenSQL->Bof()   ? TSolenFetchError::BOFError
                        : FSolenSQL->Eof() ? TSolenFetchError::EOFError
                                           : TSolenFetchError::FetchError;
                break;
            case vcl::gmNext:
                if (!FSolenSQL->Next())
                    E = FSolenSQL->Eof() ? TSolenFetchError::EOFError
                                         : TSolenFetchError::FetchError;
                break;
            case vcl::gmPrior:
                if (!FSolenSQL->Prev())
                    E = FSolenSQL->Bof() ? TSolenFetchError::BOFError
                                         : TSolenFetchError::FetchError;
                break;
        }
        // A failed call is no end of the rows, whatever the flags say, and a
        // lost connection closed the dataset under this fetch (its buffers are
        // gone): either way the statement's error is what the caller must see,
        // even where the framework only probes for a row.
        CheckFetched(E == TSolenFetchError::NoError);
        switch (E) {
            case TSolenFetchError::BOFError:
            case TSolenFetchError::EOFError:
                CopyStatementRow(Buffer, false);
                Row = -1;
                Flag = E == TSolenFetchError::BOFError ? vcl::bfBOF : vcl::bfEOF;
                Result = E == TSolenFetchError::BOFError ? vcl::grBOF : vcl::grEOF;
                break;
            case TSolenFetchError::FetchError:
                if (DoCheck)
                    Check(false);
                // An error record names no row.
                Row = -1;
                Flag = vcl::bfEOF;
                Result = vcl::grError;
                break;
            case TSolenFetchError::NoError:
                CopyStatementRow(Buffer, true);
                // Without row counts a row reached from the end is numbered from there.
                Row = FSolenSQL->RowNo();
                Flag = vcl::bfCurrent;
                if (Row + 1 > FRowsSeen)
                    FRowsSeen = Row + 1;
                // Written now: calculated fields and the filter may read RecNo.
                SetBookmark(Buffer, Row, Flag);
                ClearBlobCache(Buffer);
                GetCalcFields(Buffer);
                Result = vcl::grOK;
                if (Filtered())
                    Accepted = !OnFilterRecord() || RecordFilter(Buffer);
                if (!Accepted && GetMode == vcl::gmCurrent) {
                    CopyStatementRow(Buffer, false);
                    Row = -1;
                    Flag = vcl::bfEOF;
                    Result = vcl::grEOF;
                }
                break;
        }
    } while (!Accepted && Result != vcl::grBOF && Result != vcl::grEOF);
    SetBookmark(Buffer, Row, Flag);
    return Result;
}

bool TSolenDataset::RecordFilter(vcl::TRecordBuffer Buffer) {
    // In this state GetActiveRecBuf returns FFilterBuffer, so field reads in the event see the row
    // under test and not the active record.
    const vcl::TDataSetState Saved = SetTempState(vcl::dsFilter);
    FFilterBuffer = Buffer;
    bool Accept = true;
    try {
        OnFilterRecord()(this, Accept);
    } catch (...) {
        // A failing filter event never stops navigation.
        SlxApplicationHandleException(this);
    }
    // Reached after a failing event too, so the dataset never stays in filter state. Accept then
    // has what the event had set, or true.
    RestoreState(Saved);
    return Accept;
}

bool TSolenDataset::GetCurrentRecord(vcl::TRecordBuffer Buffer) {
    // Inserted records have no row in the statement to copy.
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != vcl::bfCurrent)
        return false;
    UpdateCursorPos();
    // A null buffer gives false, but the cursor has already been placed on the active record.
    if (!Buffer)
        return false;
    // Takes the column bytes without the null indicators.
    std::memcpy(Buffer, FSolenSQL->RecordBuffer(), size_t(FLayout.RecordSize));
    return true;
}

vcl::TRecordBuffer TSolenDataset::GetOldRecord() {
    UpdateCursorPos();
    if (!IsCursorOpen())
        return nullptr;
    // One buffer is shared by all calls, so the next call overwrites what an earlier one returned.
    std::memcpy(FOldBuffer.get(), FSolenSQL->OldRecordBuffer(), size_t(FLayout.RecordSize));
    // The old indicators too, so a column that was null reads as null.
    if (FLayout.IndicatorSize > 0)
        std::memcpy(FOldBuffer.get() + FLayout.IndicatorOffset, FSolenSQL->OldIndicators(),
                    size_t(FLayout.IndicatorSize));
    return FOldBuffer.get();
}

bool TSolenDataset::GetActiveRecBuf(vcl::TRecordBuffer& RecBuf) {
    // Callers may rely on the result being false exactly when RecBuf is null.
    switch (State()) {
        case vcl::dsBrowse:
        case vcl::dsBlockRead:
            RecBuf = IsEmpty() ? nullptr : ActiveBuffer();
            break;
        case vcl::dsEdit:
        case vcl::dsInsert:
        case vcl::dsNewValue:
            RecBuf = ActiveBuffer();
            break;
        case vcl::dsCalcFields:
            RecBuf = CalcBuffer();
            break;
        case vcl::dsFilter:
            RecBuf = FFilterBuffer;
            break;
        // Reading old values moves the statement's cursor to the active record.
        case vcl::dsOldValue:
            RecBuf = GetOldRecord();
            break;
        default:
            RecBuf = nullptr;
            break;
    }
    return RecBuf != nullptr;
}

// ---------------------------------------------------------------------------
// Field data

bool TSolenDataset::GetFieldData(vcl::TField* Field, void* Buffer) {
    vcl::TRecordBuffer RecBuf = nullptr;
    // Browsing is what nearly every read does: its buffer without the detour.
    if (State() == vcl::dsBrowse) {
        if (IsEmpty())
            return false;
        RecBuf = ActiveBuffer();
    } else if (!GetActiveRecBuf(RecBuf)) {
        return false;
    }
    // Positive field numbers are columns of the statement; the others are calculated fields kept
    // behind the row data.
    if (Field->FieldNo() > 0) {
        const int32_t Index = Field->FieldNo() - 1;
        // A null Buffer just asks whether the field has a value, so the indicator is tested apart
        // from the copy.
        const bool HasValue = !FSolenSQL->GetNullIndicator(RecBuf + FLayout.IndicatorOffset, Index);
        TSolenFieldDef* Def = FSolenSQL->FieldDefs()->GetItem(Index);
        if (HasValue && Buffer && Def)
            RecBufToField(Def, RecBuf + Def->Offset(), Buffer);
        return HasValue;
    }
    switch (State()) {
        case vcl::dsBrowse:
        case vcl::dsEdit:
        case vcl::dsInsert:
        case vcl::dsCalcFields:
            break;
        default:
            return false;
    }
    // The first byte tells whether there is a value and the data starts at the second. A field
    // with offset 0 in a 100-byte record has its mark at byte 100 and its data from 101.
    const uint8_t* P = RecBuf + GetRecordSize() + Field->Offset();
    const bool HasValue = P[0] == 1;
    if (HasValue && Buffer)
        std::memcpy(Buffer, P + 1, size_t(Field->DataSize()));
    return HasValue;
}

void TSolenDataset::SetFieldData(vcl::TField* Field, const void* Buffer) {
    const vcl::TDataSetState S = State();
    switch (S) {
        case vcl::dsEdit:
        case vcl::dsInsert:
        case vcl::dsSetKey:
        case vcl::dsCalcFields:
        case vcl::dsFilter:
        case vcl::dsNewValue:
        case vcl::dsInternalCalc:
            break;
        default:
            vcl::DatabaseError(vcl::SNotEditing, this);
    }
    vcl::TRecordBuffer RecBuf = nullptr;
    // States with no record buffer of their own refuse the write.
    if (!GetActiveRecBuf(RecBuf))
        vcl::DatabaseError(vcl::SNotEditing, this);
    if (Field->FieldNo() > 0) {
        // While fields are calculated, handlers may fill calculated fields but not change the
        // row's own columns.
        if (S == vcl::dsCalcFields)
            vcl::DatabaseError(vcl::SNotEditing, this);
        if (Field->ReadOnly() && S != vcl::dsSetKey && S != vcl::dsFilter)
            vcl::DatabaseErrorFmt(vcl::SFieldReadOnly, {Field->DisplayName()}, this);
        // Runs before the buffer is touched, so a value refused by an exception leaves the record
        // as it was.
        Field->Validate(Buffer);
        const int32_t Index = Field->FieldNo() - 1;
        TSolenFieldDef* Def = FSolenSQL->FieldDefs()->GetItem(Index);
        uint8_t* Indicators = RecBuf + FLayout.IndicatorOffset;
        if (Buffer && Def) {
            FieldToRecBuf(Def, RecBuf + Def->Offset(), Buffer);
            FSolenSQL->PutNullIndicator(Indicators, Index, false);
        } else {
            // Setting null changes the indicator alone; the old column bytes stay, and readers
            // must go by the indicator.
            FSolenSQL->PutNullIndicator(Indicators, Index, true);
        }
    } else {
        uint8_t* P = RecBuf + GetRecordSize() + Field->Offset();
        P[0] = Buffer ? 1 : 0;
        if (Buffer)
            std::memcpy(P + 1, Buffer, size_t(Field->DataSize()));
    }
    // These states write temporary values, so data-aware listeners are not told of a change to the
    // record.
    if (S != vcl::dsCalcFields && S != vcl::dsFilter && S != vcl::dsNewValue)
        DataEvent(vcl::deFieldChange, reinterpret_cast<intptr_t>(Field));
}

// ---------------------------------------------------------------------------
// Navigation

void TSolenDataset::InternalFirst() {
    // The cursor ends up before the first row, so the next gmNext fetch delivers row 0.
    Check(FSolenSQL->MoveToFirst());
    FAtEnd = false;
}

void TSolenDataset::InternalLast() {
    Check(FSolenSQL->MoveToLast());
    // RefreshCursor reads this to go back to its row from the end after a requery.
    FAtEnd = true;
}

void TSolenDataset::SetFiltered(bool Value) {
    if (Active()) {
        // Pending changes are settled first, since going to the first record would leave the
        // record being edited.
        CheckBrowseMode();
        if (Value != Filtered())
            vcl::TDataSet::SetFiltered(Value);
        // Runs even when the value is the same, so setting the filter on an open dataset goes back
        // to its first record.
        First();
    } else {
        vcl::TDataSet::SetFiltered(Value);
    }
}

void TSolenDataset::SetOnFilterRecord(vcl::TFilterRecordEvent Value) {
    if (Active()) {
        CheckBrowseMode();
        vcl::TDataSet::SetOnFilterRecord(std::move(Value));
        // Without an active filter a new event changes no visible rows, so the position is kept.
        if (Filtered())
            First();
    } else {
        vcl::TDataSet::SetOnFilterRecord(std::move(Value));
    }
}

bool TSolenDataset::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    bool Found = false;
    // The search starts from the active record, which the statement's cursor need not be on after
    // read-ahead. CursorPosChanged follows because the search will move it away again.
    UpdateCursorPos();
    CursorPosChanged();
    vcl::TGetResult R;
    if (GoForward) {
        if (Restart)
            Check(FSolenSQL->MoveToFirst());
        // Fetched into the temporary buffer with the filter applied. DoCheck is false, so a fetch
        // error counts as not found and is not raised.
        R = GetRecord(TempBuffer(), vcl::gmNext, false);
    } else {
        if (Restart)
            Check(FSolenSQL->MoveToLast());
        R = GetRecord(TempBuffer(), vcl::gmPrior, false);
    }
    if (R == vcl::grOK) {
        // The record buffers are loaded again around the row found; when nothing is found they
        // stay as they are.
        Resync({vcl::rmExact, vcl::rmCenter});
        Found = true;
    }
    if (Found)
        DoAfterScroll();
    return Found;
}

int TSolenDataset::Translate(const char* Src, char* Dest, bool ToOem) {
    TSolenSession* S = GetSession();
    const bool Convert = S && S->OEMConvert();
    // In place without a converting session (every field read): nothing moves.
    if (!Convert && Src == Dest)
        return int(std::strlen(Src));
    const int Result = vcl::TDataSet::Translate(Src, Dest, ToOem);
    // Only a converting session changes the text; spare every other read the work.
    if (Result > 0 && Convert)
        S->TranslateChar(Src, Dest, int32_t(std::strlen(Src)), ToOem);
    return Result;
}

}  // namespace slx
