// TAsaSQL: array fetch into the row buffer and cursor navigation.
#include <algorithm>
#include <cstring>

#include "core/SolenBlob.h"
#include "sqlany/AsaSQL.h"

namespace slx {

// ---------------------------------------------------------------------------
// Shared steps

void TAsaSQL::ClearFetchBuffer() {
    // A deferred old record still lies in the row buffer, so it is taken out before the wipe.
    TakeOldRecord();
    const int64_t Rows = std::clamp(FFetchCount, 0, FRowCapacity);
    if (FRowBuffer && Rows * FRecordSize > 0)
        std::memset(FRowBuffer.get(), 0, static_cast<size_t>(Rows * FRecordSize));
    // Two 0xFF bytes read as the 16-bit value -1, which GetNullIndicator takes as null, so rows
    // the fetch does not fill count as null.
    if (FRowIndicators && Rows * FIndicatorSize > 0)
        std::memset(FRowIndicators.get(), 0xFF, static_cast<size_t>(Rows * FIndicatorSize));
}

void TAsaSQL::ArrayFetch(uint16_t Kind, int32_t Offset) {
    TakeOldRecord();  // the fetch writes the row buffer
    Call(dbpp_fetch_array, FCursorName.c_str(), unsigned(Kind), Offset, FOutputSqlda.Get(), 0, 0u,
         static_cast<uint16_t>(std::clamp(FFetchCount, 0, FRowCapacity)));
    // Kept in a field so that FetchedRows and the callers can still use it after Check has run.
    FCallErrd2 = SqlErrd2();
}

void TAsaSQL::Position(uint16_t Kind, int32_t Offset, uint16_t Option) {
    Call(dbpp_fetch, FCursorName.c_str(), unsigned(Kind), Offset, static_cast<asa::SQLDA*>(nullptr),
         0, unsigned(Option));
    FCallErrd2 = SqlErrd2();
}

int32_t TAsaSQL::FetchedRows() const {
    // Never more rows than were asked for, so the buffer row stays inside.
    return std::clamp(FCallErrd2, 0, std::clamp(FFetchCount, 0, FRowCapacity));
}

void TAsaSQL::TakeRows(bool NoRows) {
    if (NoRows) {
        FBufferRowCount = 0;
        return;
    }
    FBufferRowCount = FetchedRows();
    if (FCursorTrimBlanks && GetLastErrorCode() >= 0)
        TrimFetchBuffer();
}

void TAsaSQL::Shrink() {
    if (!FFirstFetch)
        return;
    // The first block sets the size of later ones: 12 rows for a request of 50 lower FFetchCount
    // to 12. An empty result leaves it at 1, as later fetches must ask for at least one row.
    if (FBufferRowCount < FFetchCount)
        FFetchCount = FBufferRowCount;
    if (FFetchCount < 1)
        FFetchCount = 1;
    FFirstFetch = false;
}

void TAsaSQL::ConvertFetchedBuffers() {
    const int32_t Row = std::clamp(FBufferRow, 0, std::max(FRowCapacity - 1, 0));
    // A read-only cursor's old record is seldom looked at: it stays in the
    // row buffer until it is (or until the row buffer changes).
    const bool Defer = FReadOnly;
    if (FRecordBuffer && FRowBuffer && FRecordSize > 0) {
        const uint8_t* Src = FRowBuffer.get() + int64_t(Row) * FRecordSize;
        std::memcpy(FRecordBuffer.get(), Src, static_cast<size_t>(FRecordSize));
        if (!Defer)
            std::memcpy(FOldRecordBuffer.get(), Src, static_cast<size_t>(FRecordSize));
    }
    if (FIndicators && FRowIndicators && FIndicatorSize > 0) {
        const uint8_t* Src = FRowIndicators.get() + int64_t(Row) * FIndicatorSize;
        std::memcpy(FIndicators.get(), Src, static_cast<size_t>(FIndicatorSize));
        if (!Defer)
            std::memcpy(FOldIndicators.get(), Src, static_cast<size_t>(FIndicatorSize));
    }
    // Hands over the row that still holds the old record, or -1 when the copies above have already
    // been made.
    DeferOldRecord(Defer ? Row : -1);
    if (FBlobManager->Count() > 0)
        FBlobManager->ClearBlobs();
}

void TAsaSQL::TrimFetchBuffer() {
    if (!FRowBuffer)
        return;
    TakeOldRecord();
    const int32_t Rows = std::clamp(FBufferRowCount, 0, FRowCapacity);
    for (int32_t c = 0; c < FFieldDefs->GetCount(); ++c) {
        const TSolenFieldDef* D = FFieldDefs->GetItem(c);
        if (!D || D->FieldType() != stString || D->Size() < 1)
            continue;
        for (int32_t r = 0; r < Rows; ++r) {
            char* P =
                reinterpret_cast<char*>(FRowBuffer.get() + int64_t(r) * FRecordSize + D->Offset());
            const void* Zero = std::memchr(P, 0, static_cast<size_t>(D->Size()));
            // Without a zero the length stops at Size - 1, leaving room for the terminator. Bytes
            // up to 32 are then cut from the end: AB followed by two blanks gives a length of 4,
            // then 2, and the zero goes to P[2].
            size_t Len = Zero ? static_cast<size_t>(static_cast<const char*>(Zero) - P)
                              : static_cast<size_t>(D->Size() - 1);
            while (Len > 0 && static_cast<unsigned char>(P[Len - 1]) <= 32)
                --Len;
            P[Len] = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Fetching

bool TAsaSQL::InternalFetchFirst() {
    ClearFetchBuffer();
    ArrayFetch(asa::CUR_ABSOLUTE, 1);
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    const bool NoRows = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    FBof = FEof = NoRows;
    TakeRows(NoRows);
    Shrink();
    FBufferRow = 0;
    ConvertFetchedBuffers();
    FRowFromEnd = false;
    if (FBufferRowCount > 0) {
        FRowNo = 0;
        return true;
    }
    FRowNo = -1;
    return false;
}

bool TAsaSQL::InternalFetchNext() {
    // A step inside the block needs no server call: with 10 rows buffered, positions 0 to 8 just
    // move on, and position 9 fetches the next block.
    if (FBufferRow < FBufferRowCount - 1) {
        ++FBufferRow;
        ++FRowNo;
    } else {
        ClearFetchBuffer();
        ArrayFetch(asa::CUR_RELATIVE, 1);
        Check(FWantExceptions);
        if (ConnectionLost())
            return false;
        // Tests FEof from the previous call, so it must run before the next assignment: the step
        // past the last row counts once, and further calls at the end leave FRowNo alone.
        if (!FEof)
            ++FRowNo;
        FEof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
        TakeRows(FEof);
        if (FBufferRowCount > 0)
            FBof = false;
        Shrink();
        FBufferRow = 0;
    }
    ConvertFetchedBuffers();
    return FBufferRowCount > 0;
}

bool TAsaSQL::First() {
    CheckCursorOpened();
    return InternalFetchFirst();
}

bool TAsaSQL::Next() {
    CheckCursorOpened();
    return InternalFetchNext();
}

bool TAsaSQL::Last() {
    CheckCursorOpened();
    ClearFetchBuffer();
    ArrayFetch(asa::CUR_ABSOLUTE, -FFetchCount);
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    bool NoRows = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    bool FromStart = false;
    if (NoRows && FFetchCount > 1) {
        // Fewer rows than one block: the whole result is the last block.
        ClearFetchBuffer();
        ArrayFetch(asa::CUR_ABSOLUTE, 1);
        Check(FWantExceptions);
        if (ConnectionLost())
            return false;
        NoRows = GetLastErrorCode() == asa::SQLE_NOTFOUND;
        FromStart = true;
    }
    FBof = FEof = NoRows;
    TakeRows(NoRows);
    FBufferRow = std::max(FBufferRowCount - 1, 0);
    ConvertFetchedBuffers();
    if (FBufferRowCount > 0) {
        // Without the result's size the last row is numbered from the end.
        FRowFromEnd = !FromStart && !FRowCountKnown;
        FRowNo = FromStart ? FBufferRowCount - 1 : FRowFromEnd ? -2 : FRowCount - 1;
        return true;
    }
    FRowFromEnd = false;
    FRowNo = FRowCount;
    return false;
}

bool TAsaSQL::Prev() {
    CheckCursorOpened();
    if (FBufferRow > 0) {
        --FBufferRow;
        --FRowNo;
    } else {
        const int32_t Old = FBufferRowCount;
        const int32_t OldRowNo = FRowNo;
        // Past the last row counted from the end: the last block, as Last reads it.
        if (FRowFromEnd && OldRowNo == -1 && Old <= 0)
            return Last();
        ClearFetchBuffer();
        bool Taken = false;
        if (!FBof && FRowFromEnd) {
            // Numbered from the end: the row before this one is at absolute
            // offset RowNo from the end; the block runs forward from it.
            ArrayFetch(asa::CUR_ABSOLUTE, OldRowNo);
            Check(FWantExceptions);
            if (ConnectionLost())
                return false;
            --FRowNo;
            FBof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
            const int32_t New = FBof ? 0 : FetchedRows();
            if (New > 0) {
                FBufferRowCount = New;
                FBufferRow = 0;
                if (FCursorTrimBlanks && GetLastErrorCode() >= 0)
                    TrimFetchBuffer();
                Taken = true;
            }
        } else if (!FBof) {
            ArrayFetch(asa::CUR_RELATIVE, -FFetchCount);
            Check(FWantExceptions);
            if (ConnectionLost())
                return false;
            FRowNo = std::max(FRowNo - 1, -1);
            FBof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
            // A block reaching before the first row finds nothing, though rows
            // before this one exist: take them from the start instead.
            const bool AfterEnd = Old <= 0 && FEof;
            if (FBof && FFetchCount > 1 && (AfterEnd || OldRowNo > 0)) {
                ClearFetchBuffer();
                ArrayFetch(asa::CUR_ABSOLUTE, 1);
                Check(FWantExceptions);
                if (ConnectionLost())
                    return false;
                FBof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
                const int32_t New = FBof ? 0 : FetchedRows();
                if (New > 0) {
                    FBufferRowCount = New;
                    FBufferRow = AfterEnd ? New - 1 : std::clamp(OldRowNo - 1, 0, New - 1);
                    FRowNo = FBufferRow;
                    if (FCursorTrimBlanks && GetLastErrorCode() >= 0)
                        TrimFetchBuffer();
                    Taken = true;
                }
            }
        }
        if (Taken) {
            FEof = false;
        } else if (!FBof) {
            const int32_t New = FetchedRows();
            int32_t Row;
            if (Old >= FFetchCount)
                Row = 0;
            else if (Old > 0)
                Row = New - Old;
            else
                Row = New - Old - 1;
            FBufferRow = std::clamp(Row, 0, std::max(New - 1, 0));
            FBufferRowCount = New;
            if (FCursorTrimBlanks && GetLastErrorCode() >= 0)
                TrimFetchBuffer();
        } else {
            FBufferRow = 0;
            FBufferRowCount = 0;
        }
        if (FBufferRowCount > 0)
            FEof = false;
    }
    ConvertFetchedBuffers();
    return FBufferRowCount > 0;
}

bool TAsaSQL::Curr() {
    CheckCursorOpened();
    // After a block fetch the server cursor can stand away from the current row, so it is moved
    // back to FRowNo before the relative fetch with offset 0.
    if (FFetchCount > 1 && FBufferRowCount >= 1) {
        TSolenSQL::MoveTo(FRowNo);
        if (ConnectionLost())
            return false;
    } else {
        ClearFetchBuffer();
    }
    ArrayFetch(asa::CUR_RELATIVE, 0);
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    if (GetLastErrorCode() != asa::SQLE_NOTFOUND) {
        FBufferRowCount = FetchedRows();
        if (FBufferRowCount < FFetchCount)
            FFetchCount = FBufferRowCount;
        if (FFetchCount < 1)
            FFetchCount = 1;
        if (FCursorTrimBlanks && GetLastErrorCode() >= 0)
            TrimFetchBuffer();
    } else {
        FBufferRowCount = 0;
    }
    FBufferRow = 0;
    ConvertFetchedBuffers();
    return FBufferRowCount > 0;
}

// ---------------------------------------------------------------------------
// Positioning without data

bool TAsaSQL::InternalMoveToFirst() {
    Position(asa::CUR_ABSOLUTE, 1, 0);
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    FEof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    if (!FEof && GetLastErrorCode() >= 0) {
        Position(asa::CUR_RELATIVE, -1, 0);
        Check(FWantExceptions);
        if (ConnectionLost())
            return false;
        FBof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    }
    FBufferRow = 0;
    FBufferRowCount = 0;
    ConvertFetchedBuffers();
    FRowNo = -1;
    FRowFromEnd = false;
    return GetLastErrorCode() >= 0;
}

bool TAsaSQL::InternalMoveToLast() {
    Position(asa::CUR_ABSOLUTE, -1, 0);
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    FBof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    if (!FBof && GetLastErrorCode() >= 0) {
        Position(asa::CUR_RELATIVE, 1, 0);
        Check(FWantExceptions);
        if (ConnectionLost())
            return false;
        FEof = GetLastErrorCode() == asa::SQLE_NOTFOUND;
    }
    FBufferRow = 0;
    FBufferRowCount = 0;
    ConvertFetchedBuffers();
    // Without the result's size, past the last row is -1 counted from the end.
    FRowFromEnd = !FRowCountKnown;
    FRowNo = FRowFromEnd ? -1 : FRowCount;
    return GetLastErrorCode() >= 0;
}

bool TAsaSQL::InternalMoveTo(int32_t Row) {
    const bool ToFromEnd = !FRowCountKnown && Row < -1;
    if (FRowFromEnd && Row == -1)
        return InternalMoveToLast();
    // The cursor stands on Row, with nothing fetched ahead of it.
    auto Reached = [this, Row] {
        FBof = false;
        FEof = false;
        FBufferRow = 0;
        FBufferRowCount = 0;
        ConvertFetchedBuffers();
        FRowNo = Row;
    };
    if (ToFromEnd != FRowFromEnd) {
        // The other numbering: an absolute move (Row + 1 is the row's
        // absolute offset from either end).
        Position(asa::CUR_ABSOLUTE, Row + 1, 0);
        Check(FWantExceptions);
        if (ConnectionLost())
            return false;
        const int32_t Code = GetLastErrorCode();
        if (Code == asa::SQLE_NOTFOUND)
            return ToFromEnd ? InternalMoveToFirst() : InternalMoveToLast();
        if (Code < 0)
            return false;
        Reached();
        FRowFromEnd = ToFromEnd;
        return true;
    }
    int32_t P;
    if (FBufferRowCount >= FFetchCount ||
        (AsaSession()->ServerVersion() != 6 && FBufferRowCount > 0))
        P = FRowNo + (FBufferRowCount - 1 - FBufferRow);
    else
        P = FRowNo + (FBufferRowCount - FBufferRow);
    const int32_t Offset = Row - P;
    Position(asa::CUR_RELATIVE, Offset, 0);
    const int32_t Moved = FCallErrd2;
    Check(FWantExceptions);
    if (ConnectionLost())
        return false;
    const int32_t Code = GetLastErrorCode();
    if (Code == asa::SQLE_NOTFOUND) {
        if (Moved < 0 || Offset < 0)
            return InternalMoveToFirst();
        if (Moved > 0 || Offset > 0)
            return InternalMoveToLast();
        return true;
    }
    if (Code < 0)
        return false;
    Reached();
    return true;
}

bool TAsaSQL::Lock() {
    CheckCursorWritable();
    CheckCursorOpened();
    // Offset 0 keeps the cursor on its current row and no column data is read; the option value
    // sets this call apart from the other moves.
    Position(asa::CUR_RELATIVE, 0, 8);
    Check(FWantExceptions);
    return GetLastErrorCode() >= 0;
}

}  // namespace slx
