// TSolenDatasetBlobStream and the dataset's CreateBlobStream.
#include "dataset/SolenDatasetBlob.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dataset/SolenDataset.h"

namespace slx {

// Opens streams on one blob field's value in the dataset's current record buffer and moves its
// bytes between the caller, a cached string in that buffer and the statement's blob stream. The
// constructor finds the buffer and decides which of the two sources serves reads. With caching on,
// a read from start to end fills the cached string, while a write or truncation empties it and
// copies the null state back into the record. Without a record buffer the stream stays inert, and
// Read, Write and Seek return 0.
vcl::TStream* TSolenDataset::CreateBlobStream(vcl::TField* Field, vcl::TBlobStreamMode Mode) {
    auto* Blob = dynamic_cast<vcl::TBlobField*>(Field);
    if (!Blob)
        throw vcl::EInvalidCast("Invalid class typecast");
    return new TSolenDatasetBlobStream(Blob, Mode);
}

TSolenDatasetBlobStream::TSolenDatasetBlobStream(vcl::TBlobField* Field, vcl::TBlobStreamMode Mode)
    : FField(Field), FMode(Mode), FFieldNumber(Field->FieldNo()) {
    FDataSet = dynamic_cast<TSolenDataset*>(Field->DataSet());
    if (!FDataSet)
        throw vcl::EInvalidCast("Invalid class typecast");
    // An empty dataset in browse state, for example, has no buffer. FHasBuffer then stays false
    // and FBlobStream null, which is why Read, Write, Seek, Truncate and the destructor test the
    // flag first.
    if (!FDataSet->GetActiveRecBuf(FBuffer))
        return;
    const vcl::TDataSetState State = FDataSet->State();
    if (State == vcl::dsFilter)
        vcl::DatabaseErrorFmt(SSlxNoFieldAccess, {Field->DisplayName()}, FDataSet);
    if (!Field->Modified()) {
        if (Mode != vcl::bmRead) {
            FDataSet->SetBlobData(Field, FBuffer, std::string());
            if (Field->ReadOnly())
                vcl::DatabaseErrorFmt(vcl::SFieldReadOnly, {Field->DisplayName()}, FDataSet);
            if (State != vcl::dsEdit && State != vcl::dsInsert)
                vcl::DatabaseError(vcl::SNotEditing, FDataSet);
        } else {
            // A null value counts as cached although its slot is empty. An empty slot with a
            // non-null indicator means that no full read has been stored yet.
            FCached = FDataSet->FCacheBlobs && FBuffer == FDataSet->ActiveBuffer() &&
                      (GetIsNull() || !CacheSlot().empty());
        }
        // The statement's stream serves the row under the cursor, so the cursor has to stand on
        // this record first. While fields are calculated GetRecord has just fetched the row, and
        // moving the cursor would disturb its fetch.
        if (!FCached && State != vcl::dsCalcFields)
            FDataSet->UpdateCursorPos();
    }
    FBlobStream = FDataSet->SolenSQL()->BlobManager()->BlobByName(Field->FieldName());
    FHasBuffer = true;
    // Taken once: the statement's stream loads its value again when asked
    // for its size, which would move it back to the start.
    if (Mode == vcl::bmRead && !FCached)
        FStreamSize = GetIsNull() ? 0 : FBlobStream->GetBlobSize();
    // bmWrite replaces the value and starts from nothing; the other modes keep it and start at its
    // first byte.
    if (Mode == vcl::bmWrite)
        Truncate();
    else
        Seek(0, vcl::soFromBeginning);
}

TSolenDatasetBlobStream::~TSolenDatasetBlobStream() {
    if (!FHasBuffer || FMode == vcl::bmRead || !FBlobStream->Modified())
        return;
    // An exception must not leave a destructor, so a failing change handler is reported here
    // instead of reaching the code that frees the stream.
    try {
        FField->SetModified(true);
        FDataSet->DataEvent(vcl::deFieldChange, reinterpret_cast<intptr_t>(FField));
    } catch (...) {
        SlxApplicationHandleException(this);
    }
}

const std::string& TSolenDatasetBlobStream::CacheSlot() {
    return FDataSet->GetBlobData(FField, FBuffer);
}

bool TSolenDatasetBlobStream::GetIsNull() {
    // Field numbers start at 1 and indicators at 0: field 3 uses indicator 2.
    return FDataSet->SolenSQL()->GetNullIndicator(FBuffer + FDataSet->Layout().IndicatorOffset,
                                                  FFieldNumber - 1);
}

void TSolenDatasetBlobStream::SetIsNull(bool Value) {
    FDataSet->SolenSQL()->PutNullIndicator(FBuffer + FDataSet->Layout().IndicatorOffset,
                                           FFieldNumber - 1, Value);
}

void TSolenDatasetBlobStream::Truncate() {
    if (!FHasBuffer)
        return;
    FBlobStream->Truncate();
    SetIsNull(FBlobStream->IsNull());
    FDataSet->SetBlobData(FField, FBuffer, std::string());
}

int32_t TSolenDatasetBlobStream::Read(void* Data, int32_t Count) {
    if (!FHasBuffer)
        return 0;
    if (FCached) {
        const std::string& Value = CacheSlot();
        int32_t N = Count;
        // With a 10-byte value, position 7 and Count 8, N becomes 3 and the position 10; the next
        // call returns 0.
        if (N > int32_t(Value.size()) - FPosition)
            N = int32_t(Value.size()) - FPosition;
        if (N > 0) {
            std::memcpy(Data, Value.data() + FPosition, size_t(N));
            FPosition += N;
        }
        return N;
    }
    int32_t N = 0;
    if (!GetIsNull()) {
        N = FBlobStream->Read(Data, Count);
        TSolenSession* S = FDataSet->GetSession();
        // Converted in the caller's buffer before the bytes are cached, so the cached branch above
        // can copy them out without converting again.
        if (N > 0 && FField->Transliterate() && S)
            S->TranslateChar(static_cast<char*>(Data), static_cast<char*>(Data), N, false);
    }
    // Only bytes that continue the cached part from its end are taken.
    if (FDataSet->FCacheBlobs && FBuffer == FDataSet->ActiveBuffer() && FMode == vcl::bmRead &&
        !FField->Modified() && FPosition == int32_t(FCacheData.size())) {
        FCacheData.append(static_cast<const char*>(Data), size_t(std::max(N, 0)));
        // A 10-byte value read as 6 and then 4 bytes is complete after the second call and goes
        // into the slot. A null value has size 0, so its first Read completes it at once.
        if (int32_t(FCacheData.size()) == FStreamSize) {
            FDataSet->SetBlobData(FField, FBuffer, FCacheData);
            FCacheData.clear();
            FCached = true;
        }
    }
    FPosition += N;
    return N;
}

int32_t TSolenDatasetBlobStream::Write(const void* Data, int32_t Count) {
    if (!FHasBuffer)
        return 0;
    if (FMode == vcl::bmRead)
        vcl::DatabaseErrorFmt(SSlxBlobReadOnlyStream, {FField->DisplayName()}, FDataSet);
    int32_t Written;
    TSolenSession* S = FDataSet->GetSession();
    if (FField->Transliterate() && S && Count > 0) {
        // The caller's bytes stay as they are.
        std::vector<char> Copy(static_cast<const char*>(Data),
                               static_cast<const char*>(Data) + Count);
        S->TranslateChar(Copy.data(), Copy.data(), Count, true);
        Written = FBlobStream->Write(Copy.data(), Count);
    } else {
        Written = FBlobStream->Write(Data, Count);
    }
    SetIsNull(FBlobStream->IsNull());
    // The slot would otherwise keep serving the value from before this write.
    FDataSet->SetBlobData(FField, FBuffer, std::string());
    return Written;
}

int32_t TSolenDatasetBlobStream::Seek(int32_t Offset, uint16_t Origin) {
    if (!FHasBuffer)
        return 0;
    if (FCached) {
        const int64_t Length = int64_t(CacheSlot().size());
        int64_t Pos = FPosition;
        switch (Origin) {
            case vcl::soFromBeginning:
                Pos = Offset;
                break;
            case vcl::soFromCurrent:
                Pos += Offset;
                break;
            case vcl::soFromEnd:
                Pos = Length + Offset;
                break;
            default:
                break;
        }
        // The sum is made in 64 bits, so it cannot overflow before it is clamped. With length 10,
        // an offset of -12 from the end gives -2 and ends at 0.
        FPosition = int32_t(std::clamp<int64_t>(Pos, 0, Length));
        return FPosition;
    }
    if (Origin == vcl::soFromEnd && GetIsNull())
        return 0;
    FPosition = FBlobStream->Seek(Offset, Origin);
    return FPosition;
}

}  // namespace slx
