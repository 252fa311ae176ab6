// The dbExpress cursor: column descriptions, fetching and typed getters over
// the command's column items; the command's DescribeColumns and FetchNext.
#include "dbexpress/DbxSlxCursor.h"

#include <cmath>

#include "core/SolenBlob.h"
#include "dbexpress/DbxSlxCommand.h"
#include "sqlany/AsaTimeStamp.h"

namespace slx {

namespace {

// True is written as -1, all bits set, and false as 0. A null Out is skipped, so the getters can
// pass their optional pointers straight on.
void Flag(int32_t* Out, bool V) {
    if (Out)
        *Out = V ? -1 : 0;
}

struct TTypeMapEntry {
    uint16_t Type;
    uint16_t SubType;
};

// dbExpress type and subtype of each TSolenFieldTypes value.
TTypeMapEntry MapType(TSolenFieldTypes T) {
    // Some field types share one dbExpress type: both integer widths are announced as fldInt32,
    // and currency as fldFloat. The getters therefore serve more than one source type, and getLong
    // looks at FieldType to tell the integer widths apart.
    switch (T) {
        case stString:
            return {dbx::fldZString, 0};
        case stInteger:
        case stInt64:
            return {dbx::fldInt32, 0};
        case stFloat:
        case stCurrency:
            return {dbx::fldFloat, 0};
        case stDate:
            return {dbx::fldDate, 0};
        case stTime:
            return {dbx::fldTime, 0};
        case stDateTime:
            return {dbx::fldDateTime, 0};
        case stBoolean:
            return {dbx::fldBool, 0};
        case stBinary:
            return {dbx::fldBytes, 0};
        case stMemo:
            return {dbx::fldBlob, dbx::fldstMemo};
        case stBlob:
            return {dbx::fldBlob, dbx::fldstBinary};
        // No getter accepts fldUnknown, and DescribeColumns turns it into an error result.
        default:
            return {dbx::fldUnknown, 0};
    }
}

}  // namespace

// ---------------------------------------------------------------- command side

SQLResult TSQLCommandSLX::DescribeColumns() {
    FColumns.Clear();
    TAsaSQL& S = *FStatement;
    const TSolenFieldDefs& Defs = *S.FieldDefs();
    SQLResult Result = dbx::DBX_OK;
    for (int32_t I = 0; I < Defs.Count(); ++I) {
        const TSolenFieldDef& D = *Defs.GetItem(I);
        TSQLColumnSLX* C = FColumns.Add(std::make_unique<TSQLColumnSLX>(D.Name()));
        C->SetFieldType(D.FieldType());
        const TTypeMapEntry M = MapType(D.FieldType());
        if (M.Type == dbx::fldUnknown)
            Result = dbx::DBX_INVALIDFIELDTYPE;
        C->FDbxType = M.Type;
        C->FDbxSubType = M.SubType;
        C->FLength = D.Size();
        if (D.FieldType() == stString)
            C->FPrecision = static_cast<int16_t>(std::max(1, D.Size() - 1));
        else if (D.FieldType() == stBinary)
            C->FPrecision = static_cast<int16_t>(std::max(1, D.Size() - 2));
        C->FScale = static_cast<int16_t>(D.Decimals());
        C->FUnsigned = asa::IsWideUnsignedType(D.ExtType());
        C->FData = S.RecordBuffer() ? S.RecordBuffer() + D.Offset() : nullptr;
        C->FIndicator = S.Indicators() ? S.Indicators() + 2 * I : nullptr;
        if (D.FieldType() == stMemo || D.FieldType() == stBlob)
            C->FBlobStream = S.BlobManager()->BlobByName(D.Name());
    }
    return Result;
}

// Answers DBX_OK when there is a row and DBX_EOF only when the statement is at its end without a
// negative error code. Everything else is a driver error.
SQLResult TSQLCommandSLX::FetchNext() {
    // While FRowPending is set, the call succeeds without moving the statement. Clearing the flag
    // lets the following call move on, and moving here as well would skip a row.
    if (FRowPending) {
        FRowPending = false;
        return dbx::DBX_OK;
    }
    if (FStatement->Next())
        return dbx::DBX_OK;
    // A failed fetch can leave the statement at its end too (a lost
    // connection closes it): the error comes first.
    if (FStatement->GetLastErrorCode() >= 0 && FStatement->Eof())
        return dbx::DBX_EOF;
    // Also reached when Next fails with no negative code but the statement is not at its end, so
    // such a stop is not taken for the end of the data.
    FErrors.Add(FStatement->GetLastError());
    return dbx::DBX_DRIVERERROR;
}

// ---------------------------------------------------------------- cursor

TSQLCursorSLX::TSQLCursorSLX(TSQLCommandSLX* Command) : FCommand(Command) {}

// The column is looked up on each call, so the cursor never keeps an item that DescribeColumns may
// have freed. An unknown position returns DBX_OUTOFRANGE before Body runs, leaving the caller's
// outputs untouched.
template <class F>
SQLResult TSQLCursorSLX::WithColumn(uint16_t Column, F&& Body) {
    return SlxGuard(FCommand->Errors(), [&]() -> SQLResult {
        TSQLColumnSLX* C = FCommand->GetColumn(Column);
        if (!C)
            return dbx::DBX_OUTOFRANGE;
        return Body(*C);
    });
}

// Type2 is a second accepted type; getters with just one pass it twice. On a mismatch Body does
// not run, so neither Value nor IsBlank is written. Null also covers a column without data, so
// Body must test it before it reads FData.
template <class F>
SQLResult TSQLCursorSLX::Typed(uint16_t Column, uint16_t Type, uint16_t Type2, F&& Body) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) -> SQLResult {
        if (C.FDbxType != Type && C.FDbxType != Type2)
            return dbx::DBX_INVALIDTRANSLATION;
        const bool Null = C.NullNow() || !C.FData;
        return Body(C, Null);
    });
}

SQLResult TSQLCursorSLX::SetOption(int32_t, dbx::TDbxOptionValue) {
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLCursorSLX::GetOption(int32_t, void*, int32_t, int16_t*) {
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLCursorSLX::getErrorMessage(char* Buffer) {
    return FCommand->getErrorMessage(Buffer);
}

SQLResult TSQLCursorSLX::getErrorMessageLen(int16_t* Length) {
    return FCommand->getErrorMessageLen(Length);
}

SQLResult TSQLCursorSLX::getColumnCount(uint16_t* Count) {
    if (Count)
        *Count = FCommand->GetColumnCount();
    return dbx::DBX_OK;
}

SQLResult TSQLCursorSLX::getColumnNameLength(uint16_t Column, uint16_t* Length) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        // The terminator is counted: the name "ID" gives 3, which is just what getColumnName
        // copies.
        if (Length)
            *Length = static_cast<uint16_t>(C.Name().size() + 1);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getColumnName(uint16_t Column, char* Name) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        // No length is passed in, so Name must have room for the count that getColumnNameLength
        // reports.
        if (Name)
            std::memcpy(Name, C.Name().c_str(), C.Name().size() + 1);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getColumnType(uint16_t Column, uint16_t* Type, uint16_t* SubType) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        if (Type)
            *Type = C.FDbxType;
        if (SubType)
            *SubType = C.FDbxSubType;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getColumnLength(uint16_t Column, uint32_t* Length) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        // This is the size of the slot, not of the text: a string column of size 21 reports 21
        // here and 20 as its precision.
        if (Length)
            *Length = static_cast<uint32_t>(C.FLength);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getColumnPrecision(uint16_t Column, int16_t* Precision) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        if (Precision)
            *Precision = C.FPrecision;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getColumnScale(uint16_t Column, int16_t* Scale) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        if (Scale)
            *Scale = C.FScale;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::isNullable(uint16_t, int32_t* Nullable) {
    // Answered without looking up the column, so the result is the same for every position.
    Flag(Nullable, true);
    return dbx::DBX_OK;
}

SQLResult TSQLCursorSLX::isAutoIncrement(uint16_t, int32_t* AutoIncr) {
    Flag(AutoIncr, false);
    return dbx::DBX_OK;
}

SQLResult TSQLCursorSLX::isReadOnly(uint16_t Column, int32_t* ReadOnly) {
    return WithColumn(Column, [&](TSQLColumnSLX&) {
        Flag(ReadOnly, false);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::isSearchable(uint16_t Column, int32_t* Searchable) {
    return WithColumn(Column, [&](TSQLColumnSLX& C) {
        // Memo and blob columns are the only ones reported as not searchable.
        Flag(Searchable, C.FieldType() != stMemo && C.FieldType() != stBlob);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::isBlobSizeExact(uint16_t, int32_t* IsExact) {
    Flag(IsExact, true);
    return dbx::DBX_OK;
}

SQLResult TSQLCursorSLX::next() {
    // The columns are not described again after a move; the getters read the new row through the
    // same pointers.
    return SlxGuard(FCommand->Errors(), [&] { return FCommand->FetchNext(); });
}

// ---------------------------------------------------------------- typed getters

SQLResult TSQLCursorSLX::getString(uint16_t Column, char* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldZString, dbx::fldZString, [&](TSQLColumnSLX& C, bool Null) {
        Flag(IsBlank, Null);
        // Value must hold FLength bytes, because the whole slot is written. For a null column only
        // IsBlank is set.
        if (!Null && Value && C.FLength > 0) {
            // The text and zeros to the slot's end: nothing of a longer
            // value of an earlier row shows behind the terminator.
            const size_t Room = size_t(C.FLength);
            // The search stops one byte before the slot's end, so at least one zero always follows
            // the text. With FLength 6, "abc" gives N = 3 and three zeros, while five characters
            // give N = 5 and one zero.
            const size_t N = strnlen(reinterpret_cast<const char*>(C.FData), Room - 1);
            std::memcpy(Value, C.FData, N);
            std::memset(Value + N, 0, Room - N);
        }
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getShort(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldBool, dbx::fldInt16, [&](TSQLColumnSLX& C, bool Null) {
        Flag(IsBlank, Null);
        // A one-byte slot is widened without a sign, so 200 stays 200; other slots are read as 16
        // bits. A null column leaves Value unwritten.
        if (!Null)
            SlxWrite<int16_t>(Value,
                              C.FLength == 1 ? int16_t(*C.FData) : SlxRead<int16_t>(C.FData));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getLong(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldInt32, dbx::fldInt32, [&](TSQLColumnSLX& C, bool Null) {
        if (Null) {
            Flag(IsBlank, true);
            return dbx::DBX_OK;
        }
        // 64-bit and unsigned columns travel as 32-bit; a value that does not
        // fit is refused rather than cut.
        const bool Wide = C.FieldType() == stInt64;
        int64_t V = 0;
        if (C.FUnsigned) {
            const uint64_t U = Wide ? SlxRead<uint64_t>(C.FData) : SlxRead<uint32_t>(C.FData);
            if (U > uint64_t(INT32_MAX))
                return dbx::DBX_INVALIDTRANSLATION;
            V = int64_t(U);
        } else {
            V = Wide ? SlxRead<int64_t>(C.FData) : SlxRead<int32_t>(C.FData);
            if (V < INT32_MIN || V > INT32_MAX)
                return dbx::DBX_INVALIDTRANSLATION;
        }
        Flag(IsBlank, false);
        SlxWrite<int32_t>(Value, static_cast<int32_t>(V));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getDouble(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldFloat, dbx::fldFloat, [&](TSQLColumnSLX& C, bool Null) {
        // Currency columns arrive here too, since MapType announces them as fldFloat, and their
        // slot is read as a double like any other.
        Flag(IsBlank, Null);
        if (!Null)
            SlxWrite<double>(Value, SlxRead<double>(C.FData));
        return dbx::DBX_OK;
    });
}

// MapType announces no column as BCD, so there is no value to deliver here.
SQLResult TSQLCursorSLX::getBcd(uint16_t, void*, int32_t*) {
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLCursorSLX::getTimeStamp(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldDateTime, dbx::fldDateTime, [&](TSQLColumnSLX& C, bool Null) {
        // Unlike getTime and getDate, which write 0 for a null column, this leaves Value as it
        // was.
        Flag(IsBlank, Null);
        if (!Null)
            SlxWrite(Value, SlxDateTimeToDbxTimeStamp(
                                GetAsaTimeStamp(SlxRead<asa::Tsqldatetime>(C.FData))));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getTime(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldTime, dbx::fldTime, [&](TSQLColumnSLX& C, bool Null) {
        Flag(IsBlank, Null);
        int32_t T = 0;
        if (!Null) {
            const auto Rec = SlxRead<asa::Tsqldatetime>(C.FData);
            // Milliseconds since midnight in whole seconds: 13:45:30 gives 49530 seconds and so
            // 49530000. A fraction in the record is dropped, as in SlxDateTimeToTimeCount.
            T = ((Rec.Hour * 60 + Rec.Minute) * 60 + Rec.Second) * 1000;
        }
        SlxWrite<int32_t>(Value, T);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getDate(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldDate, dbx::fldDate, [&](TSQLColumnSLX& C, bool Null) {
        Flag(IsBlank, Null);
        // Day numbers start at 1 for 0001-01-01, so the 0 written for a null column matches no
        // date of the years 1 to 9999.
        int32_t Day = 0;
        if (!Null) {
            // The record counts its months from 0 while SlxCivilDayNumber expects 1 to 12, hence
            // the added 1 below.
            const auto Rec = SlxRead<asa::Tsqldatetime>(C.FData);
            // The record's calendar fields directly; what is no valid date
            // goes the long way, which judges it as the statement does.
            if (!SlxCivilDayNumber(Rec.Year, Rec.Month + 1, Rec.Day, Day))
                Day = SlxDateTimeToDayNumber(GetAsaTimeStamp(Rec));
        }
        SlxWrite<int32_t>(Value, Day);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getBytes(uint16_t Column, void* Value, int32_t* IsBlank) {
    return Typed(Column, dbx::fldBytes, dbx::fldVarBytes, [&](TSQLColumnSLX& C, bool Null) {
        Flag(IsBlank, Null);
        if (Null || !Value)
            return dbx::DBX_OK;
        // The value's bytes, then zeros: nothing of an earlier row shows.
        const size_t Room = size_t(std::max(0, C.FLength - 2));
        // The slot starts with a 16-bit length, which is cut to the room behind it. With FLength
        // 12 and a stored length of 4, four bytes and six zeros are written, so Value must hold
        // FLength - 2 bytes.
        const size_t N = std::min<size_t>(SlxRead<uint16_t>(C.FData), Room);
        std::memcpy(Value, C.FData + 2, N);
        std::memset(static_cast<uint8_t*>(Value) + N, 0, Room - N);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getBlobSize(uint16_t Column, uint32_t* Length, int32_t* IsBlank) {
    // Typed is not used here because a column of another type must answer DBX_INVALIDFIELDTYPE,
    // not DBX_INVALIDTRANSLATION.
    return WithColumn(Column, [&](TSQLColumnSLX& C) -> SQLResult {
        if (C.FDbxType != dbx::fldBlob)
            return dbx::DBX_INVALIDFIELDTYPE;
        // A blob column without a stream counts as null, and Length is then left unwritten.
        const bool Null = C.IsNull() || !C.FBlobStream;
        Flag(IsBlank, Null);
        if (!Null && Length)
            *Length = static_cast<uint32_t>(C.FBlobStream->GetBlobSize());
        return dbx::DBX_OK;
    });
}

SQLResult TSQLCursorSLX::getBlob(uint16_t Column, void* Value, int32_t* IsBlank, uint32_t Length) {
    return Typed(Column, dbx::fldBlob, dbx::fldBlob, [&](TSQLColumnSLX& C, bool Null) {
        Null = Null || !C.FBlobStream;
        Flag(IsBlank, Null);
        if (!Null && Value) {
            // Rewinding first makes each call deliver the value from its start, wherever an
            // earlier read left the stream.
            C.FBlobStream->Seek(0, vcl::soFromBeginning);
            // Read takes a signed 32-bit count, so a Length of 3000000000 is lowered to 2147483647
            // instead of turning negative.
            C.FBlobStream->Read(Value, static_cast<int32_t>(std::min<uint32_t>(Length, INT32_MAX)));
        }
        return dbx::DBX_OK;
    });
}

}  // namespace slx
