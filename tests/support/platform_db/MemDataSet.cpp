// The in-memory test dataset: rows in field-buffer format, a cursor over them,
// the framework's record operations on top.
#include "support/platform_db/MemDataSet.h"

#include <cstring>

namespace dbtest {

namespace {

// Keeps a table in memory as Rows and serves it through the dataset's override points, so that
// framework navigation, editing and field access can run against it. InternalOpen has to come
// first, because it works out the offsets that buffer access relies on. GetRecord moves FCursor
// and copies a row into a record buffer with FillBuffer; field access then works on the buffer
// RecBuf picks for the current state, and InternalPost or InternalAddRecord copies it back with
// StoreBuffer. The row index in the buffer's bookmark ties it to Rows. Many overrides go through
// Log, which can make them fail on demand.
int DataSizeOf(const MemColumn& C) {
    switch (C.Type) {
        case ftString:
        case ftFixedChar:
            return C.Size + 1;
        case ftSmallint:
        case ftBoolean:
            return 2;
        case ftInteger:
        case ftDate:
        case ftTime:
            return 4;
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftDateTime:
            return 8;
        case ftBytes:
            return C.Size;
        case ftVarBytes:
            return C.Size + 2;
        // Blob types land here, so their slot in the row is the null byte alone; the value itself
        // is kept in FBlobs.
        default:
            return 0;
    }
}

bool IsBlobType(TFieldType T) {
    return T == ftBlob || T == ftMemo || T == ftGraphic;
}

template <class T>
std::string Bytes(T V) {
    std::string S(sizeof V, '\0');
    std::memcpy(S.data(), &V, sizeof V);
    return S;
}

template <class T>
T Read(const std::string& S) {
    // Starts from zero and copies no more than S holds, so a short string gives a value whose
    // missing bytes are zero instead of a read past its end.
    T V{};
    std::memcpy(&V, S.data(), std::min(sizeof V, S.size()));
    return V;
}

}  // namespace

// A blob value of one record buffer as a memory stream; a write stream puts
// its content back when it is freed.
class TMemBlobStream : public TMemoryStream {
public:
    // When RecBuf finds no record for the dataset's state, FBuffer stays null: the stream is
    // empty, Write returns 0 and nothing is stored at the end.
    TMemBlobStream(TMemDataSet* D, TField* F, TBlobStreamMode Mode)
        : FDataSet(D), FField(F), FMode(Mode) {
        if (!D->RecBuf(FBuffer)) {
            FBuffer = nullptr;
            return;
        }
        if (Mode != bmRead) {
            if (F->ReadOnly())
                DatabaseErrorFmt(SFieldReadOnly, {F->DisplayName()}, D);
            if (D->State() != dsEdit && D->State() != dsInsert)
                DatabaseError(SNotEditing, D);
        }
        int Col = F->FieldNo() - 1;
        // bmReadWrite also starts with the present content, unless the null byte says there is
        // none. The position goes back to 0 because loading the value has moved it to the end.
        if (Mode != bmWrite && FBuffer[D->ColOffset(Col)] == 0) {
            const std::string& V = D->BlobsOf(FBuffer)[size_t(Col)];
            if (!V.empty())
                TMemoryStream::Write(V.data(), int32_t(V.size()));
            SetPosition(0);
        }
        // Opening with bmWrite already counts as writing, so freeing such a stream untouched sets
        // the field to null. A bmReadWrite stream stores only after a call of Write.
        FWritten = Mode == bmWrite;
    }
    int32_t Write(const void* Buffer, int32_t Count) override {
        if (!FBuffer || FMode == bmRead)
            return 0;
        FWritten = true;
        return TMemoryStream::Write(Buffer, Count);
    }
    // The content is copied back here, while Memory() is still allocated. Empty content sets the
    // null byte to 1; five bytes, for example, set it to 0 and replace the blob string.
    void BeforeDestruction() override {
        if (FBuffer && FWritten) {
            int Col = FField->FieldNo() - 1;
            std::string V(static_cast<const char*>(Memory()), size_t(Size()));
            FBuffer[FDataSet->ColOffset(Col)] = V.empty() ? 1 : 0;
            FDataSet->BlobsOf(FBuffer)[size_t(Col)] = V;
            static_cast<TBlobField*>(FField)->SetModified(true);
            FDataSet->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
        }
        TMemoryStream::BeforeDestruction();
    }

private:
    TMemDataSet* FDataSet;
    TField* FField;
    TBlobStreamMode FMode;
    // Not owned. The stream has to be freed while this record buffer still exists, because
    // BeforeDestruction writes through the pointer.
    TRecordBuffer FBuffer = nullptr;
    bool FWritten = false;
};

void TMemDataSet::Log(const std::string& Call) {
    // The call is recorded before it may fail, so a failed call shows in Calls too. FailNext is
    // matched on the full text with its arguments: an entry "GetRecord(next)" with count 2 fails
    // the next two such calls, then lets them pass.
    Calls.push_back(Call);
    auto It = FailNext.find(Call);
    if (It != FailNext.end() && It->second > 0) {
        --It->second;
        throw EDatabaseError(Call + " failed");
    }
}

int TMemDataSet::ColSize(int Col) const {
    // Counts the null byte as well, so an ftInteger column gives 5. Callers that copy only the
    // field data subtract 1 again.
    return DataSizeOf(Columns[size_t(Col)]) + 1;
}

std::string TMemDataSet::Encode(int Col, const Variant& V) const {
    const MemColumn& C = Columns[size_t(Col)];
    std::string S;
    switch (C.Type) {
        case ftString:
        case ftFixedChar:
            S = V.AsString();
            break;
        case ftSmallint:
            S = Bytes(int16_t(V.AsInteger()));
            break;
        case ftInteger:
            S = Bytes(int32_t(V.AsInteger()));
            break;
        case ftLargeint:
            S = Bytes(int64_t(V.AsInt64()));
            break;
        case ftFloat:
        case ftCurrency:
            S = Bytes(V.AsDouble());
            break;
        case ftBoolean:
            S = Bytes(int16_t(V.AsBoolean() ? 1 : 0));
            break;
        case ftDate:
            S = Bytes(DateTimeToTimeStamp(V.AsDate()).Date);
            break;
        case ftTime:
            S = Bytes(DateTimeToTimeStamp(V.AsDate()).Time);
            break;
        case ftDateTime:
            S = Bytes(TimeStampToMSecs(DateTimeToTimeStamp(V.AsDate())));
            break;
        case ftVarBytes: {
            std::string B = V.AsString();
            // The length goes in front as two bytes, so that Decode can drop the padding: "abc" in
            // a column of Size 5 takes 7 bytes, the length 3, the three characters and two zeros.
            S = Bytes(uint16_t(B.size())) + B;
            break;
        }
        default:
            S = V.AsString();
            break;
    }
    // Fixed-width values are padded with zeros or cut to the column's width, because FillBuffer
    // copies exactly that many bytes. "ab" in an ftString of Size 3 becomes 4 bytes. Blobs keep
    // their own length.
    if (!IsBlobType(C.Type))
        S.resize(size_t(DataSizeOf(C)), '\0');
    return S;
}

Variant TMemDataSet::Decode(int Col, const std::string& B) const {
    const MemColumn& C = Columns[size_t(Col)];
    switch (C.Type) {
        case ftString:
        case ftFixedChar:
            return Variant(std::string(B.c_str()));
        case ftSmallint:
            return Variant(int(Read<int16_t>(B)));
        case ftInteger:
            return Variant(Read<int32_t>(B));
        case ftLargeint:
            return Variant(static_cast<long long>(Read<int64_t>(B)));
        case ftFloat:
        case ftCurrency:
            return Variant(Read<double>(B));
        case ftBoolean:
            return Variant(Read<int16_t>(B) != 0);
        case ftDate:
            return Variant(TimeStampToDateTime({0, Read<int32_t>(B)}));
        case ftTime:
            // DateDelta is day zero of a date-time value, so only the time of day remains in the
            // result.
            return Variant(TimeStampToDateTime({Read<int32_t>(B), DateDelta}));
        case ftDateTime:
            return Variant(TimeStampToDateTime(MSecsToTimeStamp(Read<double>(B))));
        case ftVarBytes:
            return Variant(B.substr(2, Read<uint16_t>(B)));
        default:
            return Variant(B);
    }
}

void TMemDataSet::AddRow(const std::vector<Variant>& Values) {
    Row R;
    for (size_t I = 0; I < Columns.size(); ++I) {
        // A list shorter than Columns leaves the remaining columns null, and empty Variants count
        // as null too.
        bool Null = I >= Values.size() || Values[I].IsNull() || Values[I].IsEmpty();
        R.Null.push_back(Null);
        R.Values.push_back(Null ? std::string() : Encode(int(I), Values[I]));
    }
    Rows.push_back(R);
}

std::string TMemDataSet::StoredValue(int RowNo, int Col) const {
    const Row& R = Rows[size_t(RowNo)];
    if (R.Null[size_t(Col)])
        return "NULL";
    return Decode(Col, R.Values[size_t(Col)]).AsString();
}

// ---------------------------------------------------------------- buffers

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
    auto* B = new uint8_t[size_t(FBufSize)]();
    // The vector needs one string per column from the start, since FillBuffer and
    // InternalInitRecord index into it without growing it.
    FBlobs[B] = std::vector<std::string>(Columns.size());
    return B;
}

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
    // The blobs are found by the buffer's address, so they are erased before the pointer is
    // cleared.
    FBlobs.erase(Buffer);
    delete[] Buffer;
    Buffer = nullptr;
}

void TMemDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
    // All 8 bytes travel together, so the flag in byte 4 goes along with the row number.
    std::memcpy(Data, Buffer + FBookmarkOffset, 8);
}

void TMemDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
    std::memcpy(Buffer + FBookmarkOffset, Data, 8);
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
    return TBookmarkFlag(Buffer[FBookmarkOffset + 4]);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    Buffer[FBookmarkOffset + 4] = uint8_t(Value);
}

int TMemDataSet::BookmarkRow(TRecordBuffer Buffer) const {
    int32_t R = 0;
    std::memcpy(&R, Buffer + FBookmarkOffset, 4);
    return R;
}

void TMemDataSet::FillBuffer(TRecordBuffer Buffer, int RowNo) {
    const Row& R = Rows[size_t(RowNo)];
    for (size_t C = 0; C < Columns.size(); ++C) {
        uint8_t* P = Buffer + ColOffset(int(C));
        P[0] = R.Null[C] ? 1 : 0;
        // The null byte is written for each column, but a null value leaves the old data bytes in
        // place. Readers have to test the null byte before they use the data.
        if (IsBlobType(Columns[C].Type))
            BlobsOf(Buffer)[C] = R.Values[C];
        else if (!R.Null[C])
            std::memcpy(P + 1, R.Values[C].data(), size_t(ColSize(int(C)) - 1));
    }
    int32_t Row32 = RowNo;
    std::memcpy(Buffer + FBookmarkOffset, &Row32, 4);
    SetBookmarkFlag(Buffer, bfCurrent);
}

void TMemDataSet::StoreBuffer(TRecordBuffer Buffer, int RowNo) {
    Row& R = Rows[size_t(RowNo)];
    // InternalPost and InternalAddRecord pass a freshly inserted, empty Row, so its vectors must
    // be sized before they are indexed.
    R.Values.resize(Columns.size());
    R.Null.resize(Columns.size());
    for (size_t C = 0; C < Columns.size(); ++C) {
        uint8_t* P = Buffer + ColOffset(int(C));
        R.Null[C] = P[0] != 0;
        if (IsBlobType(Columns[C].Type))
            R.Values[C] = R.Null[C] ? std::string() : BlobsOf(Buffer)[C];
        else
            R.Values[C] = R.Null[C] ? std::string()
                                    : std::string(reinterpret_cast<char*>(P + 1),
                                                  size_t(ColSize(int(C)) - 1));
    }
}

void TMemDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    // Clears the row part only; calculated fields and bookmark keep their content. Each column's
    // null byte is then set to 1, since zero would mean a value is present.
    std::memset(Buffer, 0, size_t(FRowSize));
    for (size_t C = 0; C < Columns.size(); ++C) {
        Buffer[ColOffset(int(C))] = 1;
        BlobsOf(Buffer)[C].clear();
    }
}

void TMemDataSet::ClearCalcFields(TRecordBuffer Buffer) {
    // Zero means "no value" for a calculated field. Its leading byte works the opposite way to a
    // column's null byte, where 1 means null.
    std::memset(Buffer + FRowSize, 0, size_t(CalcFieldsSize()));
}

bool TMemDataSet::Accepted(TRecordBuffer Buffer) {
    // In dsFilter RecBuf returns FFilterBuffer, so the handler's field reads see the candidate row
    // and not the active record. The old state must be restored on the way out, which is why a
    // handler's exception is caught here; Accept then keeps the value it had, true unless the
    // handler changed it.
    TDataSetState Old = SetTempState(dsFilter);
    FFilterBuffer = Buffer;
    bool Accept = true;
    try {
        OnFilterRecord()(this, Accept);
    } catch (const Exception&) {
        // a failing filter handler does not stop navigation
    }
    RestoreState(Old);
    return Accept;
}

TGetResult TMemDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    static const char* const Modes[] = {"current", "next", "prior"};
    std::string Call = std::string("GetRecord(") + Modes[GetMode] + ")";
    try {
        Log(Call);
    } catch (const EDatabaseError&) {
        // With DoCheck false a forced failure becomes grError instead of an exception, and the
        // cursor has not moved yet.
        if (DoCheck)
            throw;
        return grError;
    }
    int N = int(Rows.size());
    // Repeats until a row passes the filter or an end is reached. The cursor stops at -1 and at N,
    // so with three rows and the cursor on 2, gmNext moves it to 3 and gives grEOF; a following
    // gmPrior returns to row 2.
    for (;;) {
        if (GetMode == gmNext && FCursor < N)
            ++FCursor;
        if (GetMode == gmPrior && FCursor >= 0)
            --FCursor;
        TGetResult R = grOK;
        if (FCursor < 0)
            R = grBOF;
        if (FCursor >= N)
            R = grEOF;
        if (R != grOK) {
            int32_t None = -1;
            std::memcpy(Buffer + FBookmarkOffset, &None, 4);
            SetBookmarkFlag(Buffer, R == grBOF ? bfBOF : bfEOF);
            return R;
        }
        FillBuffer(Buffer, FCursor);
        // Calculated fields are filled in before the filter runs, so that its handler can use
        // them.
        GetCalcFields(Buffer);
        if (!Filtered() || !OnFilterRecord() || Accepted(Buffer))
            return grOK;
        // gmCurrent may not move to another row, so a rejected one is reported as the end, with -1
        // as its bookmark row.
        if (GetMode == gmCurrent) {
            int32_t None = -1;
            std::memcpy(Buffer + FBookmarkOffset, &None, 4);
            SetBookmarkFlag(Buffer, bfEOF);
            return grEOF;
        }
    }
}

// ---------------------------------------------------------------- cursor

void TMemDataSet::InternalInitFieldDefs() {
    Log("InternalInitFieldDefs");
    FieldDefs()->Clear();
    // Field numbers start at 1, which is why the buffer code uses FieldNo() - 1 as the column
    // index.
    for (size_t I = 0; I < Columns.size(); ++I)
        FieldDefs()->AddFieldDef(Columns[I].Name, Columns[I].Type, Columns[I].Size, false,
                                 int(I) + 1);
}

void TMemDataSet::InternalOpen() {
    // Saved before Log, so that a test can also look at them after a forced failure to open.
    StateAtOpen = State();
    ActiveAtOpen = Active();
    Log("InternalOpen");
    ++OpenCount;
    FOpen = true;
    FieldDefs()->SetUpdated(false);
    FieldDefs()->Update();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
    // An ftInteger followed by an ftString of Size 10 gives offsets 0 and 5 and a row size of 17.
    // Without calculated fields the bookmark then starts at 17 and the buffer has 25 bytes.
    FOffsets.clear();
    FRowSize = 0;
    for (const MemColumn& C : Columns) {
        FOffsets.push_back(FRowSize);
        FRowSize += DataSizeOf(C) + 1;
    }
    FBookmarkOffset = FRowSize + CalcFieldsSize();
    FBufSize = FBookmarkOffset + 8;
    SetBookmarkSize(8);
    FOldBuffer.assign(size_t(FBufSize), 0);
    FCursor = -1;
    FOpen = true;
}

void TMemDataSet::InternalClose() {
    // Goes straight into Calls and not through Log, so a FailNext entry cannot make closing fail.
    Calls.push_back("InternalClose");
    FOpen = false;
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
}

void TMemDataSet::InternalFirst() {
    Log("InternalFirst");
    FCursor = -1;
}

void TMemDataSet::InternalLast() {
    Log("InternalLast");
    FCursor = int(Rows.size());
}

void TMemDataSet::InternalGotoBookmark(const void* Bookmark) {
    int32_t R = 0;
    std::memcpy(&R, Bookmark, 4);
    Log("InternalGotoBookmark(" + IntToStr(R) + ")");
    // A row outside the store, such as the -1 that GetRecord leaves at either end, does not move
    // the cursor.
    if (R >= 0 && R < int(Rows.size()))
        FCursor = R;
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
    InternalGotoBookmark(Buffer + FBookmarkOffset);
}

void TMemDataSet::InternalRefresh() {
    Log("InternalRefresh");
}

bool TMemDataSet::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    // Brings the cursor to the active record first, so that a search without Restart goes on from
    // there.
    UpdateCursorPos();
    CursorPosChanged();
    if (Restart) {
        if (GoForward)
            InternalFirst();
        else
            InternalLast();
    }
    // DoCheck is false, so a failing read counts as not found. Only a hit resyncs the buffers and
    // fires the after-scroll event.
    bool Found = GetRecord(TempBuffer(), GoForward ? gmNext : gmPrior, false) == grOK;
    if (Found) {
        Resync({rmExact, rmCenter});
        DoAfterScroll();
    }
    return Found;
}

// ---------------------------------------------------------------- fields

bool TMemDataSet::RecBuf(TRecordBuffer& Buffer) {
    // Chooses the buffer that field access works on. False means there is no record to use:
    // GetFieldData then reports null, and SetFieldData raises an error.
    switch (State()) {
        case dsBrowse:
        case dsBlockRead:
            if (IsEmpty())
                return false;
            Buffer = ActiveBuffer();
            return true;
        case dsEdit:
        case dsInsert:
        case dsNewValue:
            Buffer = ActiveBuffer();
            return true;
        case dsCalcFields:
            Buffer = CalcBuffer();
            return Buffer != nullptr;
        case dsFilter:
            Buffer = FFilterBuffer;
            return Buffer != nullptr;
        case dsOldValue: {
            if (IsEmpty())
                return false;
            int R = BookmarkRow(ActiveBuffer());
            // The edited buffer is copied first and the stored row laid over it, so the columns
            // show their values from before the edit while calculated fields and bookmark stay as
            // they are.
            std::memcpy(FOldBuffer.data(), ActiveBuffer(), size_t(FBufSize));
            if (R >= 0 && R < int(Rows.size()))
                FillBuffer(FOldBuffer.data(), R);
            Buffer = FOldBuffer.data();
            return true;
        }
        default:
            return false;
    }
}

bool TMemDataSet::GetFieldData(TField* Field, void* Buffer) {
    TRecordBuffer R;
    if (!RecBuf(R))
        return false;
    // Fields with a positive number are stored columns; the others live in the calculated area
    // behind the row, at their own Offset().
    if (Field->FieldNo() > 0) {
        int Col = Field->FieldNo() - 1;
        const uint8_t* P = R + ColOffset(Col);
        if (P[0])
            return false;
        // A null Buffer only asks whether the field has a value.
        if (Buffer)
            std::memcpy(Buffer, P + 1, size_t(ColSize(Col) - 1));
        return true;
    }
    TDataSetState S = State();
    if (S != dsBrowse && S != dsEdit && S != dsInsert && S != dsCalcFields)
        return false;
    const uint8_t* P = R + FRowSize + Field->Offset();
    if (!P[0])
        return false;
    if (Buffer)
        std::memcpy(Buffer, P + 1, size_t(Field->DataSize()));
    return true;
}

void TMemDataSet::SetFieldData(TField* Field, const void* Buffer) {
    TDataSetState S = State();
    static const std::set<TDataSetState> Writable = {
        dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsInternalCalc};
    if (!Writable.count(S))
        DatabaseError(SNotEditing, this);
    TRecordBuffer R;
    if (!RecBuf(R))
        DatabaseError(SNotEditing, this);
    if (Field->FieldNo() > 0) {
        if (S == dsCalcFields)
            DatabaseError(SNotEditing, this);
        if (Field->ReadOnly() && S != dsSetKey && S != dsFilter)
            DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
        // Validation comes before the buffer is touched, so an exception from it leaves the old
        // value in place.
        Field->Validate(Buffer);
        int Col = Field->FieldNo() - 1;
        uint8_t* P = R + ColOffset(Col);
        P[0] = Buffer ? 0 : 1;
        if (Buffer)
            std::memcpy(P + 1, Buffer, size_t(ColSize(Col) - 1));
    } else {
        uint8_t* P = R + FRowSize + Field->Offset();
        // Here 1 marks a value that is present, the reverse of the column branch above.
        P[0] = Buffer ? 1 : 0;
        if (Buffer)
            std::memcpy(P + 1, Buffer, size_t(Field->DataSize()));
    }
    // Writes made while calculating, filtering or setting a new value send no change event.
    if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

TStream* TMemDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    return Create<TMemBlobStream>(this, Field, Mode);
}

bool TMemDataSet::BookmarkValid(const uint8_t* Bookmark) {
    if (!FOpen || !Bookmark)
        return false;
    int32_t R = 0;
    std::memcpy(&R, Bookmark, 4);
    return R >= 0 && R < int(Rows.size());
}

int TMemDataSet::CompareBookmarks(const uint8_t* B1, const uint8_t* B2) {
    // A missing bookmark sorts after a present one, and two missing ones are equal. The result 2
    // stands for two bookmarks that cannot be compared because the dataset is closed.
    if (!B1 && !B2)
        return 0;
    if (!B1)
        return 1;
    if (!B2)
        return -1;
    if (!FOpen)
        return 2;
    int32_t R1 = 0, R2 = 0;
    std::memcpy(&R1, B1, 4);
    std::memcpy(&R2, B2, 4);
    return R1 == R2 ? 0 : (R1 < R2 ? -1 : 1);
}

int TMemDataSet::GetRecordCount() {
    CheckActive();
    return int(Rows.size());
}

int TMemDataSet::GetRecNo() {
    CheckActive();
    if (State() != dsCalcFields && IsEmpty())
        return -1;
    // While fields are calculated the row is in CalcBuffer, not in the active buffer. Row 0 is
    // record 1, and a negative row gives -1.
    int R = BookmarkRow(State() == dsCalcFields ? CalcBuffer() : ActiveBuffer());
    return R < 0 ? -1 : R + 1;
}

void TMemDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    // A number out of range, the current record's number or an active filter makes this a silent
    // no-op, without scroll events.
    if (!IsSequenced() || Value == GetRecNo() || Value < 1 || Value > int(Rows.size()))
        return;
    DoBeforeScroll();
    CursorPosChanged();
    FCursor = Value - 1;
    Resync({rmCenter});
    DoAfterScroll();
}

// ---------------------------------------------------------------- editing

void TMemDataSet::InternalEdit() {
    Log("InternalEdit");
}
void TMemDataSet::InternalCancel() {
    Log("InternalCancel");
}

void TMemDataSet::InternalPost() {
    Log("InternalPost");
    // Runs before Rows changes, so an exception from the inherited step leaves the store as it
    // was.
    TDataSet::InternalPost();
    TRecordBuffer B = ActiveBuffer();
    int Pos;
    if (State() == dsEdit) {
        Pos = BookmarkRow(B);
    } else {
        // A new record goes in front of the row its bookmark names: with R = 1 the old row 1
        // becomes row 2. The flag bfEOF appends instead, and a negative row without that flag
        // inserts at the top.
        int R = BookmarkRow(B);
        Pos = GetBookmarkFlag(B) == bfEOF || R < 0
                  ? (GetBookmarkFlag(B) == bfEOF ? int(Rows.size()) : 0)
                  : R;
        Rows.insert(Rows.begin() + Pos, Row());
    }
    StoreBuffer(B, Pos);
    FCursor = Pos;
}

void TMemDataSet::InternalDelete() {
    Log("InternalDelete");
    int R = BookmarkRow(ActiveBuffer());
    Rows.erase(Rows.begin() + R);
    // The cursor now stands on the row that moved up. After deleting row 2 of three it equals
    // Rows.size(), which is past the last row.
    FCursor = R;
}

void TMemDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
    Log(Append ? "InternalAddRecord(append)" : "InternalAddRecord(insert)");
    // The cursor may stand at -1 or past the end, so the insert position is held within 0 and
    // Rows.size().
    int Pos = Append ? int(Rows.size()) : std::max(0, std::min(FCursor, int(Rows.size())));
    Rows.insert(Rows.begin() + Pos, Row());
    StoreBuffer(Buffer, Pos);
    FCursor = Pos;
}

}  // namespace dbtest
