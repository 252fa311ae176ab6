// The recording statement driver: slot calls over an in-memory result.
#include "support/core/RecordingSQL.h"

#include <algorithm>
#include <cstring>

namespace slxtest {

using namespace slx;

// ---------------------------------------------------------------------------
// Blob stream

int32_t TRecordingBlobStream::GetBlobSize() {
    // A size above zero means the content is already loaded. A modified stream is left as it
    // stands even when empty, so a value cleared by an edit is not replaced by the row's stored
    // one.
    int32_t Size = TSolenBlobStream::GetBlobSize();
    if (Size > 0 || Modified())
        return Size;
    // Load the current row's value again, as a driver reads it from the server.
    FBuffer.clear();
    FPosition = 0;
    auto* Stmt = Manager() ? dynamic_cast<TRecordingSQL*>(Manager()->Statement()) : nullptr;
    if (!Stmt)
        return 0;
    // The count rises before the value is looked at, so an empty or null value counts as a load
    // too. Such a value leaves the buffer empty, and the next call loads it again.
    ++Loads;
    const vcl::Variant V = Stmt->CurrentValue(FieldName());
    if (vcl::VarType(V) == (vcl::varArray | vcl::varByte)) {
        vcl::Variant Copy = V;
        // The arrays are taken as zero-based, so the high bound plus one is the length: bounds 0
        // to 4 give 5 bytes.
        const int32_t N = vcl::VarArrayHighBound(Copy, 1) + 1;
        const auto* P = static_cast<const uint8_t*>(vcl::VarArrayLock(Copy));
        FBuffer.assign(P, P + N);
        vcl::VarArrayUnlock(Copy);
    } else if (vcl::VarIsStr(V)) {
        const std::string S = V.AsString();
        FBuffer.assign(S.begin(), S.end());
    }
    return ContentSize();
}

int32_t TRecordingBlobStream::Read(void* Buffer, int32_t Count) {
    // Reading works without a prior GetBlobSize call, because an empty, unmodified stream loads
    // itself here.
    if (FBuffer.empty() && !Modified())
        GetBlobSize();
    // Null is judged by content alone after the load, so an empty string and a null both end up as
    // null here.
    FIsNull = FBuffer.empty();
    if (FBuffer.empty() || Count <= 0)
        return 0;
    // The count is limited to what lies after the position: with 10 bytes of content at position
    // 8, a request for 4 yields 2. A position past the end yields 0 instead of a negative length.
    const int32_t N = std::max(0, std::min(Count, ContentSize() - FPosition));
    if (N > 0)
        std::memcpy(Buffer, FBuffer.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

// ---------------------------------------------------------------------------
// Statement

TRecordingSQL::TRecordingSQL(vcl::TComponent* AOwner) : TSolenSQL(AOwner) {
    // This fills a public map that InternalGetVariableLength looks up on each call, so a test can
    // change an entry after construction. A type removed from the map gets length 0, as memo, blob
    // and unknown have here.
    VariableLength = {
        {stUnknown, 0},    {stString, 8193}, {stInteger, 4}, {stInt64, 8},    {stFloat, 8},
        {stCurrency, 8},   {stDate, 8},      {stTime, 8},    {stDateTime, 8}, {stBoolean, 1},
        {stBinary, 32767}, {stMemo, 0},      {stBlob, 0},
    };
}

void TRecordingSQL::BeforeDestruction() {
    // Recorded ahead of the inherited call, so any slots the base class runs while tearing down
    // appear after this entry in the log.
    Record("BeforeDestruction");
    TSolenSQL::BeforeDestruction();
}

// Only looks the name up and logs nothing itself. Callers place their own Record before or after
// this check, and that decides whether a failed call shows in the log: a failed
// InternalPrepareOpen leaves no entry, a failed InternalOpen does. A name in both sets raises.
bool TRecordingSQL::Fails(const std::string& Slot) {
    if (RaiseSlots.count(Slot))
        throw ESolenException(Slot + " failed", -1);
    return FailSlots.count(Slot) > 0;
}

// Installs handlers that write to the same log as the slots, which lets a test check the order of
// events against slot calls. Without this call no events are logged, and handlers set earlier on
// these events are replaced.
void TRecordingSQL::RecordEvents() {
    SetBeforeOpen([this](vcl::TObject*) { Record("BeforeOpen"); });
    SetAfterOpen([this](vcl::TObject*) { Record("AfterOpen"); });
    SetBeforeClose([this](vcl::TObject*) { Record("BeforeClose"); });
    SetAfterClose([this](vcl::TObject*) { Record("AfterClose"); });
    SetAfterPrepare([this](vcl::TObject*) { Record("AfterPrepare"); });
    SetAfterUnprepare([this](vcl::TObject*) { Record("AfterUnprepare"); });
}

// Reads from Rows and not from the record buffer, so unsaved edits are not seen. The result is
// Empty when the cursor is before or after the rows, the column name is unknown, or the row holds
// fewer values than there are columns. Names match without regard to case.
vcl::Variant TRecordingSQL::CurrentValue(const std::string& Column) const {
    if (FCursor < 0 || FCursor >= int32_t(Rows.size()))
        return vcl::Variant();
    for (size_t C = 0; C < Columns.size(); ++C)
        if (vcl::SameText(Columns[C].Name, Column) && C < Rows[size_t(FCursor)].size())
            return Rows[size_t(FCursor)][C];
    return vcl::Variant();
}

void TRecordingSQL::NeedOpen() {
    if (!Opened())
        RaiseLastError(SlxExceptionClass<>(), SLX_ERR_CURS_NOT_OPENED, 0);
}

// The open check comes first, so a closed statement reports that it is not opened even when it is
// also read-only.
void TRecordingSQL::NeedWritable() {
    NeedOpen();
    if (ReadOnly())
        RaiseLastError(SlxExceptionClass<>(), SLX_ERR_CURS_READ_ONLY, 0);
}

// --- slots 1 to 19 ---------------------------------------------------------

void TRecordingSQL::InternalLoadLibraryProcs() {
    Record("InternalLoadLibraryProcs");
}

void TRecordingSQL::InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                                         int32_t LongSize) {
    // Descriptor must point to a vector of TFakeColumn, as both callers pass (Columns or
    // OutColumns). Index is not checked against its size.
    const auto& Cols = *static_cast<const std::vector<TFakeColumn>*>(Descriptor);
    const TFakeColumn& C = Cols[size_t(Index)];
    const bool Long = C.Type == stMemo || C.Type == stBlob;
    // The describe passes BlobSize() + 4 as the long size and the execute side 32767. With
    // BlobSize() at 0, a memo column therefore still takes 4 bytes in the record, whatever Size
    // its fake column states.
    const int32_t Size = Long ? LongSize : C.Size;
    InternalAddFieldDef(Defs, C.Name, C.Type, int32_t(C.Type), Size, Long ? 0 : Size, 0, 0, true,
                        C.Key);
}

bool TRecordingSQL::InternalPrepare(const std::string& SQL) {
    if (Fails("InternalPrepare"))
        return false;
    // The open side goes through the override, with its log entry, describe and AfterPrepare
    // event. The execute side then calls the base class directly, so the execute override adds no
    // log entry and does not raise AfterPrepare a second time.
    if (!InternalPrepareOpen(SQL))
        return false;
    return TSolenSQL::InternalPrepareExecute(SQL);
}

bool TRecordingSQL::InternalPrepareOpen(const std::string& SQL) {
    // The library is requested before the failure check, so even a prepare told to fail has asked
    // for it.
    InternalNeedLibrary();
    if (Fails("InternalPrepareOpen"))
        return false;
    Record("InternalPrepareOpen");
    // A statement without fake columns is prepared without a describe. When the describe fails,
    // the inherited prepare and the AfterPrepare event are both skipped.
    if (!Columns.empty() && !InternalDescribePrepare())
        return false;
    TSolenSQL::InternalPrepareOpen(SQL);
    if (AfterPrepare())
        AfterPrepare()(this);
    return true;
}

bool TRecordingSQL::InternalDescribePrepare() {
    Record("InternalDescribePrepare");
    if (Fails("InternalDescribePrepare"))
        return false;
    FFieldDefs->Clear();
    for (size_t C = 0; C < Columns.size(); ++C)
        InternalInitFieldDef(FFieldDefs.get(), int32_t(C), &Columns, BlobSize() + 4);
    // The record size, indicator size and fetch count must be in place before
    // InternalAllocOpenBuffer, which is given no arguments. Indicators take 2 bytes per column, so
    // three columns need 6, matching the offsets the indicator methods use.
    FRecordSize = FFieldDefs->Size();
    FIndicatorSize = 2 * FFieldDefs->GetCount();
    FFetchCount = MaxFetchCount();
    InternalAllocOpenBuffer();
    // Streams of an earlier prepare are dropped first, then each memo or blob column gets a new
    // one. They hold nothing yet and load when first read.
    FBlobManager->Clear();
    for (int32_t C = 0; C < FFieldDefs->GetCount(); ++C) {
        const TSolenFieldDef* D = FFieldDefs->GetItem(C);
        if (D->FieldType() == stMemo || D->FieldType() == stBlob)
            InternalCreateBlobStream(D->Name());
    }
    return true;
}

bool TRecordingSQL::InternalBindOpenVariables(vcl::TStrings* /*BlobVariables*/) {
    Record("InternalBindOpenVariables");
    if (Fails("InternalBindOpenVariables"))
        return false;
    // No values are copied anywhere; the variables are only marked as bound.
    FOpenVariables->SetBound(true);
    return true;
}

bool TRecordingSQL::InternalIsUniDirectional() {
    return UniDirectional;
}

bool TRecordingSQL::InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables) {
    Record(ReadOnly ? "InternalOpen(true)" : "InternalOpen(false)");
    if (Fails("InternalOpen"))
        return false;
    // The event comes after the failure check, so an open told to fail is logged but does not
    // raise BeforeOpen.
    if (BeforeOpen())
        BeforeOpen()(this);
    // The cursor starts before the first row, so the first InternalFetchNext loads row 0. The row
    // count is known at once, since the whole result is in memory.
    FCursor = -1;
    FRowCount = int32_t(Rows.size());
    // Several rows per fetch are kept only for a read-only cursor without long columns. A fetch
    // count of 100 drops to 1 as soon as there is a memo column or the cursor is writable.
    if (FFetchCount > 1 && (FFieldDefs->AnyBlob() || !ReadOnly))
        FFetchCount = 1;
    return TSolenSQL::InternalOpen(ReadOnly, BlobVariables);
}

bool TRecordingSQL::InternalDescribeOpen(bool /*ReadOnly*/) {
    Record("InternalDescribeOpen");
    return !Fails("InternalDescribeOpen");
}

void TRecordingSQL::InternalClose() {
    // Closing a statement that is not open goes straight to the base class, so a repeated close
    // adds no log entry and raises no events.
    if (!Opened()) {
        TSolenSQL::InternalClose();
        return;
    }
    Record("InternalClose");
    // Handlers are skipped while the component is being destroyed, here and in AfterClose and
    // AfterUnprepare, since the objects they refer to may already be gone.
    if (BeforeClose() && !Destroying())
        BeforeClose()(this);
    FCursor = -1;
    TSolenSQL::InternalClose();
    if (AfterClose() && !Destroying())
        AfterClose()(this);
}

void TRecordingSQL::InternalUnprepareOpen() {
    Record("InternalUnprepareOpen");
    TSolenSQL::InternalUnprepareOpen();
    if (AfterUnprepare() && !Destroying())
        AfterUnprepare()(this);
}

bool TRecordingSQL::InternalPrepareExecute(const std::string& SQL) {
    InternalNeedLibrary();
    if (Fails("InternalPrepareExecute"))
        return false;
    Record("InternalPrepareExecute");
    TSolenSQL::InternalPrepareExecute(SQL);
    if (AfterPrepare())
        AfterPrepare()(this);
    return true;
}

bool TRecordingSQL::InternalBindExecVariables(vcl::TStrings* /*BlobVariables*/) {
    Record("InternalBindExecVariables");
    if (Fails("InternalBindExecVariables"))
        return false;
    // The output variables are rebuilt from OutColumns on each bind. Without the clear, binding a
    // second time would add the same variables again.
    FOutVariables->Clear();
    for (size_t C = 0; C < OutColumns.size(); ++C)
        InternalInitFieldDef(FOutVariables.get(), int32_t(C), &OutColumns, 32767);
    // The buffer is sized from the finished definitions, because InternalExecute writes each value
    // at its variable's offset.
    FOutVariables->SetBufSize(FOutVariables->Size());
    FExecVariables->SetBound(true);
    FOutVariables->SetBound(true);
    return true;
}

bool TRecordingSQL::InternalExecute(vcl::TStrings* /*BlobVariables*/) {
    Record("InternalExecute");
    if (Fails("InternalExecute"))
        return false;
    // The loop ends at the shorter of the two lists, so variables without a matching value are not
    // written. No stream is passed, so long values are copied straight into the buffer.
    for (int32_t I = 0; I < FOutVariables->GetCount() && I < int32_t(OutValues.size()); ++I) {
        const TSolenFieldDef* D = FOutVariables->GetItem(I);
        PutFieldData(FOutVariables->Buffer(), D->Offset(), D->Size(), D->FieldType(),
                     OutValues[size_t(I)], nullptr);
    }
    SetRowsProcessed(RowsToReport);
    return true;
}

void TRecordingSQL::InternalUnprepareExecute() {
    Record("InternalUnprepareExecute");
    TSolenSQL::InternalUnprepareExecute();
    if (AfterUnprepare() && !Destroying())
        AfterUnprepare()(this);
}

int32_t TRecordingSQL::InternalGetVariableLength(TSolenFieldTypes FieldType) {
    auto It = VariableLength.find(FieldType);
    return It == VariableLength.end() ? 0 : It->second;
}

int32_t TRecordingSQL::InternalGetVariableExtType(TSolenFieldTypes FieldType) {
    // Starting at 1000 keeps these numbers apart from the plain field type numbers that
    // InternalInitFieldDef passes on.
    return 1000 + int32_t(FieldType);
}

bool TRecordingSQL::InternalBindVariables(void*, TSolenVariableDefs*, void*, vcl::TStrings*) {
    Record("InternalBindVariables");
    return true;
}

bool TRecordingSQL::InternalBindOutVariables(void*, TSolenVariableDefs*, void*, vcl::TStrings*) {
    Record("InternalBindOutVariables");
    return true;
}

// --- fetching and moving ---------------------------------------------------

bool TRecordingSQL::LoadRow(int32_t Row) {
    // The streams still hold the previous row's content, so they are cleared before the cursor
    // moves and load again on demand.
    FBlobManager->ClearBlobs();
    const int32_t Count = int32_t(Rows.size());
    if (Row < 0 || Row >= Count) {
        // The cursor is parked just outside the rows, however far off the request was. With 3
        // rows, Next on row 2 leaves it at 3, another Next keeps it at 3, and Prev then loads row
        // 2. With no rows, First sets FEof and Last sets FBof. The record buffer is not touched.
        FCursor = Row < 0 ? -1 : Count;
        FBof = Row < 0;
        FEof = Row >= Count;
        FBufferRowCount = 0;
        return false;
    }
    FCursor = Row;
    for (int32_t C = 0; C < FFieldDefs->GetCount(); ++C) {
        const TSolenFieldDef* D = FFieldDefs->GetItem(C);
        const vcl::Variant V =
            size_t(C) < Rows[size_t(Row)].size() ? Rows[size_t(Row)][size_t(C)] : vcl::Null();
        // Zeroing the slot first removes the previous row's bytes, which would otherwise remain
        // under a null, a long value or a shorter string.
        if (FRecordBuffer && D->Size() > 0)
            std::memset(FRecordBuffer.get() + D->Offset(), 0, size_t(D->Size()));
        // Null and Empty both count as null, and so does a value missing from a row shorter than
        // the column list.
        const bool IsNull = vcl::VarIsNull(V) || vcl::VarIsEmpty(V);
        // Long values stay at the fake server; their streams load them.
        if (!IsNull && D->FieldType() != stMemo && D->FieldType() != stBlob)
            PutFieldData(FRecordBuffer.get(), D->Offset(), D->Size(), D->FieldType(), V, nullptr);
        PutNullIndicator(FIndicators.get(), C, IsNull);
    }
    // The old buffers keep the row as it was loaded, so they still hold the original values after
    // the current buffer is edited.
    if (FRecordSize > 0)
        std::memcpy(FOldRecordBuffer.get(), FRecordBuffer.get(), size_t(FRecordSize));
    if (FIndicatorSize > 0)
        std::memcpy(FOldIndicators.get(), FIndicators.get(), size_t(FIndicatorSize));
    // The buffer holds exactly one row at a time, so the position within it is 0 while FRowNo
    // carries the position in the result.
    FRowNo = Row;
    FBufferRow = 0;
    FBufferRowCount = 1;
    FBof = false;
    FEof = false;
    return true;
}

bool TRecordingSQL::InternalFetchFirst() {
    Record("InternalFetchFirst");
    if (Fails("InternalFetchFirst"))
        return false;
    return LoadRow(0);
}

bool TRecordingSQL::InternalFetchNext() {
    Record("InternalFetchNext");
    if (Fails("InternalFetchNext"))
        return false;
    // The step is relative to the cursor, so this gives row 0 after InternalMoveToFirst and the
    // end of the result after InternalMoveToLast.
    return LoadRow(FCursor + 1);
}

bool TRecordingSQL::InternalMoveToFirst() {
    Record("InternalMoveToFirst");
    FCursor = -1;
    FRowNo = -1;
    return true;
}

bool TRecordingSQL::InternalMoveToLast() {
    Record("InternalMoveToLast");
    // The cursor goes behind the last row, not onto it, so a following Prev loads the last row. It
    // uses the present number of rows, while FRowNo takes the count stored at open; the two differ
    // once rows were appended or deleted.
    FCursor = int32_t(Rows.size());
    FRowNo = FRowCount;
    return true;
}

bool TRecordingSQL::InternalMoveTo(int32_t Row) {
    Record("InternalMoveTo(" + std::to_string(Row) + ")");
    // Only the position changes: no row is loaded and the range is not checked. Curr then loads
    // Row itself, and InternalFetchNext loads the one after it.
    FCursor = Row;
    FRowNo = Row;
    return true;
}

TSolenBlobStream* TRecordingSQL::InternalCreateBlobStream(const std::string& FieldName) {
    Record("InternalCreateBlobStream(" + FieldName + ")");
    // Owned by the manager, which it joins on construction.
    return new TRecordingBlobStream(FBlobManager.get(), FieldName);
}

// --- values ----------------------------------------------------------------

namespace {

std::string StreamContent(TSolenBlobStream* Blob) {
    // Asking for the size comes first because it makes an unloaded stream fetch its value. The
    // stream is then read from the start, so the caller's position in it is lost, and the text is
    // cut to the bytes really read.
    const int32_t Size = Blob->GetBlobSize();
    std::string S(size_t(std::max(0, Size)), '\0');
    Blob->SetPosition(0);
    const int32_t N = Size > 0 ? Blob->Read(S.data(), Size) : 0;
    S.resize(size_t(std::max(0, N)));
    return S;
}

bool IsByteArray(const vcl::Variant& V) {
    return vcl::VarType(V) == (vcl::varArray | vcl::varByte);
}

std::string ByteArrayContent(const vcl::Variant& V) {
    vcl::Variant Copy = V;
    // An array with high bound -1 gives length 0 and so an empty string.
    const int32_t N = vcl::VarArrayHighBound(Copy, 1) + 1;
    std::string S(static_cast<const char*>(vcl::VarArrayLock(Copy)), size_t(N));
    vcl::VarArrayUnlock(Copy);
    return S;
}

}  // namespace

vcl::Variant TRecordingSQL::GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                         TSolenFieldTypes FieldType, TSolenBlobStream* Blob) {
    const bool Long = FieldType == stMemo || FieldType == stBlob;
    // A long field can be read from its stream alone, without a record buffer. Other types need
    // the buffer and come back as null without it.
    if (!Buffer && !(Long && Blob))
        return vcl::Null();
    const uint8_t* P = Buffer ? Buffer + Offset : nullptr;
    switch (FieldType) {
        case stString: {
            // The search for the terminator stays within the slot. A 4-byte slot holding "ab", a
            // zero and a leftover byte gives "ab"; a slot without a zero gives all 4 bytes.
            const auto* Z = static_cast<const uint8_t*>(std::memchr(P, 0, size_t(Size)));
            return std::string(reinterpret_cast<const char*>(P), Z ? size_t(Z - P) : size_t(Size));
        }
        case stInteger: {
            int32_t I;
            // Numbers are copied out bytewise because a field's offset need not be aligned for its
            // type.
            std::memcpy(&I, P, 4);
            return I;
        }
        case stInt64: {
            int64_t I;
            std::memcpy(&I, P, 8);
            return static_cast<long long>(I);
        }
        case stFloat:
        case stCurrency: {
            double D;
            std::memcpy(&D, P, 8);
            return D;
        }
        case stDate:
        case stTime:
        case stDateTime: {
            double D;
            std::memcpy(&D, P, 8);
            return vcl::TDateTime(D);
        }
        case stBoolean:
            return *P != 0;
        case stBinary: {
            // A binary slot starts with a 16-bit length, followed by the data. The length is
            // capped at the slot's size less 2, so a 10-byte slot returns at most 8 bytes even if
            // the stored length is larger.
            uint16_t L;
            std::memcpy(&L, P, 2);
            return StrToVarByte(P + 2, std::min<int32_t>(L, Size - 2));
        }
        case stMemo:
            if (Blob)
                return StreamContent(Blob);
            // Without a stream there is no stored length, so the whole slot is returned, including
            // any bytes after the text.
            return std::string(reinterpret_cast<const char*>(P), size_t(Size));
        case stBlob: {
            if (Blob) {
                const std::string S = StreamContent(Blob);
                return StrToVarByte(S.data(), int32_t(S.size()));
            }
            return StrToVarByte(P, Size);
        }
        case stUnknown:
        default:
            return vcl::Null();
    }
}

void TRecordingSQL::PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size,
                                 TSolenFieldTypes FieldType, const vcl::Variant& Value,
                                 TSolenBlobStream* Blob) {
    uint8_t* P = Buffer ? Buffer + Offset : nullptr;
    const bool Long = FieldType == stMemo || FieldType == stBlob;
    if (!P && !(Long && Blob))
        return;
    switch (FieldType) {
        case stString: {
            const std::string S = SetVarToStr(Value);
            // The text ends at its first zero byte or one byte short of the slot, leaving room for
            // the terminator: "abcdef" in a 4-byte slot is stored as "abc".
            const size_t N = std::min(std::strlen(S.c_str()), size_t(std::max(0, Size - 1)));
            std::memcpy(P, S.data(), N);
            P[N] = 0;
            break;
        }
        case stInteger: {
            const int32_t I = SetVarToInt(Value);
            std::memcpy(P, &I, 4);
            break;
        }
        case stInt64: {
            const int64_t I = SetVarToInt64(Value);
            std::memcpy(P, &I, 8);
            break;
        }
        case stFloat:
        case stCurrency: {
            const double D = SetVarToFloat(Value);
            std::memcpy(P, &D, 8);
            break;
        }
        case stDate:
        case stTime:
        case stDateTime: {
            const double D = SetVarToDateTime(Value);
            std::memcpy(P, &D, 8);
            break;
        }
        case stBoolean:
            *P = SetVarToBoolean(Value) ? 1 : 0;
            break;
        case stBinary: {
            // A value that is not a byte array leaves the slot as it was; no error is raised.
            if (!IsByteArray(Value))
                break;
            const std::string S = ByteArrayContent(Value);
            // The cap matches the one in GetFieldData: 20 bytes put into a 10-byte slot are stored
            // as length 8 and the first 8 bytes.
            const uint16_t N = uint16_t(std::min<size_t>(S.size(), size_t(std::max(0, Size - 2))));
            std::memcpy(P, &N, 2);
            std::memcpy(P + 2, S.data(), N);
            break;
        }
        case stMemo:
        case stBlob: {
            std::string S;
            // A memo accepts only strings and a blob only byte arrays. Anything else, null
            // included, leaves both stream and slot unchanged.
            if (FieldType == stMemo && vcl::VarIsStr(Value))
                S = Value.AsString();
            else if (FieldType == stBlob && IsByteArray(Value))
                S = ByteArrayContent(Value);
            else
                break;
            if (Blob) {
                // Clearing first keeps the tail of a longer old value from surviving behind a
                // shorter new one.
                Blob->Clear();
                Blob->WriteBuffer(S.data(), int32_t(S.size()));
            } else if (P) {
                std::memcpy(P, S.data(), std::min<size_t>(S.size(), size_t(std::max(0, Size))));
            }
            break;
        }
        case stUnknown:
        default:
            break;
    }
}

// --- row operations --------------------------------------------------------

bool TRecordingSQL::First() {
    // The open check precedes the log entry in the row operations, so a call on a closed statement
    // raises without being recorded.
    NeedOpen();
    Record("First");
    return LoadRow(0);
}

bool TRecordingSQL::Last() {
    NeedOpen();
    Record("Last");
    // With no rows this asks for row -1, which reports the beginning of the result and returns
    // false.
    return LoadRow(int32_t(Rows.size()) - 1);
}

bool TRecordingSQL::Next() {
    NeedOpen();
    Record("Next");
    if (Fails("Next"))
        return false;  // a failed fetch: neither end reached
    return LoadRow(FCursor + 1);
}

bool TRecordingSQL::Curr() {
    NeedOpen();
    Record("Curr");
    if (Fails("Curr"))
        return false;  // a failed fetch: neither end reached
    // The row is loaded again from Rows, so edits in the record buffer that were not stored by
    // Modify are lost.
    return LoadRow(FCursor);
}

bool TRecordingSQL::Prev() {
    NeedOpen();
    Record("Prev");
    if (Fails("Prev"))
        return false;  // a failed fetch: neither end reached
    return LoadRow(FCursor - 1);
}

TFakeRow TRecordingSQL::RecordValues() {
    TFakeRow Row;
    for (int32_t C = 0; C < FFieldDefs->GetCount(); ++C)
        Row.push_back(IsFieldNull(C) ? vcl::Null() : GetFieldValue(C));
    return Row;
}

bool TRecordingSQL::Modify() {
    NeedWritable();
    Record("Modify");
    if (FCursor < 0 || FCursor >= int32_t(Rows.size()))
        return false;
    // The new row is complete before it replaces the old one, so a stream that loads on demand
    // during the copy still finds the old row's value.
    Rows[size_t(FCursor)] = RecordValues();
    return true;
}

bool TRecordingSQL::Append() {
    NeedWritable();
    Record("Append");
    // The new row goes to the end of the result. The cursor and the row count stored at open stay
    // as they are.
    Rows.push_back(RecordValues());
    return true;
}

bool TRecordingSQL::Delete() {
    NeedWritable();
    Record("Delete");
    if (FCursor < 0 || FCursor >= int32_t(Rows.size()))
        return false;
    // The cursor keeps its index, which now names the row that followed. With rows A, B, C and the
    // cursor on B, a Curr after the delete loads C.
    Rows.erase(Rows.begin() + FCursor);
    return true;
}

// --- indicators: one 16-bit value per column, -1 = null --------------------

bool TRecordingSQL::GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) {
    // Without an indicator buffer each column counts as null, and PutNullIndicator then does
    // nothing.
    if (!Indicators)
        return true;
    int16_t I;
    std::memcpy(&I, Indicators + 2 * FieldNo, 2);
    return I == -1;
}

void TRecordingSQL::PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) {
    if (!Indicators)
        return;
    const int16_t I = IsNull ? -1 : 0;
    std::memcpy(Indicators + 2 * FieldNo, &I, 2);
}

bool TRecordingSQL::GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) {
    // With a blob size of 0, or without indicators, long values count as truncated. Otherwise only
    // a positive indicator says so, and PutNullIndicator writes just 0 or -1, so a row loaded by
    // LoadRow reports no truncation.
    if (BlobSize() == 0 || !Indicators)
        return true;
    int16_t I;
    std::memcpy(&I, Indicators + 2 * FieldNo, 2);
    return I > 0;
}

// ---------------------------------------------------------------------------
// Rig

TSqlRig::TSqlRig() {
    // The session is created first because the statement is bound to it right away; the destructor
    // goes the other way round.
    Session = vcl::Create<TRecordingSession>(nullptr);
    Sql = vcl::Create<TRecordingSQL>(nullptr);
    Sql->SetSession(Session);
}

TSqlRig::~TSqlRig() {
    FreeSql();
    FreeSession();
}

void TSqlRig::FreeSql() {
    // The pointer is set to null as well, so the destructor's call does nothing when a test has
    // already freed the statement.
    vcl::FreeAndNil(Sql);
}

void TSqlRig::FreeSession() {
    vcl::FreeAndNil(Session);
}

}  // namespace slxtest
