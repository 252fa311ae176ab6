// TDataSet: filling the ring (next/prior records), navigation, resync and bookmarks.
#include <cstring>

#include "platform/db/DataSet.h"

namespace vcl {

// Moves the underlying cursor onto the record held in buffer Index: a real record by its own
// position, the BOF and EOF marks through InternalFirst and InternalLast. With another flag the
// cursor stays put, yet Index is still noted as current.
void TDataSet::SetCurrentRecord(int Index) {
    if (FCurrentRecord == Index)
        return;
    TRecordBuffer B = FBuffers[size_t(Index)];
    switch (GetBookmarkFlag(B)) {
        case bfCurrent:
            InternalSetToRecord(B);
            break;
        case bfBOF:
            InternalFirst();
            break;
        case bfEOF:
            InternalLast();
            break;
        default:
            break;
    }
    FCurrentRecord = Index;
}

// Puts the cursor on the active record, since filling the ring leaves it on the first or last
// buffer. An empty ring has no record to stand on.
void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

// The record after the ring's last one, into the free slot; a full ring drops
// its first record (buffer pointers rotate, bytes stay where they are).
bool TDataSet::GetNextRecord() {
    if (FRecordCount > 0)
        SetCurrentRecord(FRecordCount - 1);
    // The slot at FRecordCount must be free even when the ring is full, so FBuffers needs at least
    // one buffer more than FBufferCount.
    bool Result = GetRecord(FBuffers[size_t(FRecordCount)], gmNext, true) == grOK;
    if (!Result) {
        // The failed read may have moved the cursor, so the noted position no longer holds.
        CursorPosChanged();
        return false;
    }
    // With 3 buffers holding A B C, reading D rotates A's buffer into the spare slot and leaves B
    // C D; the count stays 3.
    if (FRecordCount == 0)
        ActivateBuffers();
    else if (FRecordCount < FBufferCount)
        ++FRecordCount;
    else
        MoveBuffer(0, FRecordCount);
    FCurrentRecord = FRecordCount - 1;
    return true;
}

// The record before the ring's first one, in front; a full ring drops its last.
bool TDataSet::GetPriorRecord() {
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    bool Result = GetRecord(FBuffers[size_t(FRecordCount)], gmPrior, true) == grOK;
    if (!Result) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else {
        // The new record's buffer goes to the front and the others shift up by one. While the ring
        // still grows, FActiveRecord shifts along with its record.
        MoveBuffer(FRecordCount, 0);
        if (FRecordCount < FBufferCount) {
            ++FRecordCount;
            ++FActiveRecord;
        }
    }
    FCurrentRecord = 0;
    return true;
}

// Fills the free places only: the loop stops at FBufferCount, so no record already in the ring is
// pushed out.
int TDataSet::GetNextRecords() {
    int N = 0;
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++N;
    return N;
}

int TDataSet::GetPriorRecords() {
    int N = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++N;
    return N;
}

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    // Emptying the ring first keeps GetNextRecord from moving the cursor back to an old record
    // after InternalFirst.
    ClearBuffers();
    try {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
    } catch (...) {
        FBOF = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        FEOF = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Returns the signed number of records actually moved, which falls short of Distance at either
// end. With 3 full buffers, the active one at 1 and Distance 3, the first step goes to 2 and the
// next two rotate the ring: ScrollCount ends at -2 and Result at 3.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    int Result = 0;
    DoBeforeScroll();
    if (!((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)))
        return 0;
    FBOF = false;
    FEOF = false;
    // Positive: the ring's records moved down by that many places.
    int ScrollCount = 0;
    try {
        UpdateCursorPos();
        while (Distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
                ++FActiveRecord;
            } else {
                bool Full = FRecordCount >= FBufferCount;
                if (!GetNextRecord()) {
                    FEOF = true;
                    break;
                }
                if (Full)
                    --ScrollCount;
                else
                    ++FActiveRecord;
            }
            --Distance;
            ++Result;
        }
        while (Distance < 0) {
            if (FActiveRecord > 0) {
                --FActiveRecord;
            } else {
                if (!GetPriorRecord()) {
                    FBOF = true;
                    break;
                }
                ++ScrollCount;
                // GetPriorRecord shifts FActiveRecord while the ring grows, so it is set back to
                // the record just put in front.
                FActiveRecord = 0;
            }
            ++Distance;
            --Result;
        }
    } catch (...) {
        DataEvent(deDataSetScroll, ScrollCount);
        throw;
    }
    DataEvent(deDataSetScroll, ScrollCount);
    DoAfterScroll();
    return Result;
}

void TDataSet::Resync(TResyncMode Mode) {
    if (FBuffers.empty())
        return;  // closed: no ring to refill
    TRecordBuffer Spare = FBuffers[size_t(FRecordCount)];
    // rmExact insists on the current record. Otherwise the following or the preceding one will do,
    // and the ring is emptied when none of the three can be read.
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(Spare, gmCurrent, true) != grOK)
            DatabaseError(SRecordNotFound, this);
    } else if (GetRecord(Spare, gmCurrent, false) != grOK &&
               GetRecord(Spare, gmNext, false) != grOK &&
               GetRecord(Spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // How many records to put before the current one: 10 buffers with rmCenter give (10 - 1) / 2 =
    // 4; without it the active row keeps its place.
    int Count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    try {
        while (Count > 0 && GetPriorRecord())
            --Count;
        // Later records fill the rest; if they run out, earlier ones take the places still free.
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
    DoBeforeRefresh();
    CheckBrowseMode();
    // InternalRefresh starts from the active record, which Resync then reads again or replaces
    // with a neighbour.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    DoAfterRefresh();
}

// ---------------------------------------------------------------- bookmarks

bool TDataSet::BookmarkAvailable() {
    return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
    if (FBookmarkSize <= 0 || !BookmarkAvailable())
        return TBookmark();
    TBookmark B(static_cast<size_t>(FBookmarkSize));
    GetBookmarkData(ActiveBuffer(), B.data());
    return B;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    if (Bookmark.empty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Bookmark.data());
    Resync({rmExact, rmCenter});
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const uint8_t* Bookmark) {
    (void)Bookmark;
    return false;
}

int TDataSet::CompareBookmarks(const uint8_t* Bookmark1, const uint8_t* Bookmark2) {
    (void)Bookmark1;
    (void)Bookmark2;
    return 0;
}

bool TDataSet::GetCurrentRecord(TRecordBuffer Buffer) {
    (void)Buffer;
    return false;
}

bool TDataSet::GetFieldData(TField* Field, void* Buffer) {
    (void)Field;
    (void)Buffer;
    return false;
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
    (void)Field;
    (void)Buffer;
}

TStream* TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    (void)Field;
    (void)Mode;
    // A null stream is a permitted answer; the blob fields test for it before reading or writing.
    return nullptr;
}

bool TDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues,
                      TLocateOptions Options) {
    (void)KeyFields;
    (void)KeyValues;
    (void)Options;
    return false;
}

Variant TDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                         const std::string& ResultFields) {
    (void)KeyFields;
    (void)KeyValues;
    (void)ResultFields;
    return Variant::Null();
}

int TDataSet::Translate(const char* Src, char* Dest, bool ToOem) {
    (void)ToOem;
    // Copies without converting. The + 1 takes the terminator along, memmove allows overlapping
    // buffers, and a call in place, as TStringField makes, needs no copy.
    size_t N = std::strlen(Src);
    if (Src != Dest)
        std::memmove(Dest, Src, N + 1);
    return int(N);
}

}  // namespace vcl
