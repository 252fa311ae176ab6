// TSolenBlobStream and TSolenBlobManager: in-memory long values of a
// statement's columns, found by column name.
#include "core/SolenBlob.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/SolenSQL.h"
#include "platform/vcl/SysUtils.h"

namespace slx {

// ---------------------------------------------------------------- TSolenBlobStream

TSolenBlobStream::TSolenBlobStream(TSolenBlobManager* Manager, const std::string& FieldName)
    : FFieldName(FieldName) {
    if (Manager)
        Manager->AddBlob(this);
}

// A manager that frees its streams detaches them first, so FManager is null by then and the list
// is not touched a second time.
TSolenBlobStream::~TSolenBlobStream() {
    if (FManager)
        FManager->RemoveBlob(this);
}

int32_t TSolenBlobStream::Write(const void* Data, int32_t Count) {
    // A negative count or a null source counts as zero bytes. Such a write still extends the
    // content when the position lies past its end.
    if (Count < 0 || (Count > 0 && !Data))
        Count = 0;
    // Computed in 64 bits so that a position near the int32_t limit cannot wrap. With 4 bytes of
    // content, position 6 and Count 3, End is 9: the buffer grows to 9, bytes 4 and 5 are zero,
    // the data fills 6 to 8 and the position becomes 9.
    const int64_t End = int64_t(FPosition) + Count;
    if (End > std::numeric_limits<int32_t>::max())
        return 0;
    // Growing zero-fills the gap between the old end and the position.
    const std::size_t NewSize =
        std::max<std::size_t>(FBuffer.size(), static_cast<std::size_t>(End));
    FBuffer.resize(NewSize);
    FIsNull = FBuffer.empty();
    // Still empty means zero bytes at position 0: the value stays null and the modified flag keeps
    // its state.
    if (FIsNull)
        return 0;
    if (Count > 0)
        std::memcpy(FBuffer.data() + FPosition, Data, static_cast<std::size_t>(Count));
    FPosition += Count;
    FModified = true;
    return Count;
}

int32_t TSolenBlobStream::Seek(int32_t Offset, uint16_t Origin) {
    int64_t NewPos;
    switch (Origin) {
        case vcl::soFromBeginning:
            NewPos = Offset;
            break;
        case vcl::soFromCurrent:
            NewPos = int64_t(FPosition) + Offset;
            break;
        case vcl::soFromEnd:
            // Asks the virtual GetBlobSize rather than ContentSize, so a descendant can load the
            // content before its end is used.
            NewPos = int64_t(GetBlobSize()) + Offset;
            break;
        default:
            return FPosition;
    }
    // Never before the content, so no read or write can reach below the buffer.
    NewPos = std::clamp<int64_t>(NewPos, 0, std::numeric_limits<int32_t>::max());
    FPosition = static_cast<int32_t>(NewPos);
    return FPosition;
}

void TSolenBlobStream::Truncate() {
    Clear();
    // Must follow Clear, which resets the flag. Null together with modified tells an emptied value
    // from an untouched one.
    FModified = true;
}

void TSolenBlobStream::Clear() {
    // The swap gives the memory back; clear() would keep it as capacity.
    std::vector<uint8_t>().swap(FBuffer);
    FPosition = 0;
    FModified = false;
    FIsNull = true;
}

int32_t TSolenBlobStream::GetBlobSize() {
    return FModified ? ContentSize() : 0;
}

int32_t TSolenBlobStream::GetFieldNo() const {
    if (!FManager || !FManager->Statement())
        return -1;
    const TSolenFieldDef* Def = FManager->Statement()->GetField(vcl::Variant(FFieldName));
    return Def ? Def->FieldNo() : -1;
}

int32_t TSolenBlobStream::GetFieldExtType() const {
    if (!FManager || !FManager->Statement())
        return -1;
    const TSolenFieldDef* Def = FManager->Statement()->GetField(vcl::Variant(FFieldName));
    return Def ? Def->ExtType() : -1;
}

// ---------------------------------------------------------------- TSolenBlobManager

TSolenBlobManager::TSolenBlobManager(TSolenSQL* Statement) : FStatement(Statement) {}

TSolenBlobManager::~TSolenBlobManager() {
    Clear();
}

void TSolenBlobManager::AddBlob(TSolenBlobStream* Stream) {
    if (!Stream)
        return;
    FBlobs.push_back(Stream);
    Stream->FManager = this;
}

void TSolenBlobManager::RemoveBlob(TSolenBlobStream* Stream) {
    auto It = std::find(FBlobs.begin(), FBlobs.end(), Stream);
    if (It != FBlobs.end())
        FBlobs.erase(It);
    if (Stream && Stream->FManager == this)
        Stream->FManager = nullptr;
}

void TSolenBlobManager::Clear() {
    while (!FBlobs.empty()) {
        TSolenBlobStream* Stream = FBlobs.back();
        // Detached before it is freed: this shortens the list, so the loop ends, and the
        // destructor finds no manager to call back.
        RemoveBlob(Stream);
        Stream->Free();
    }
}

void TSolenBlobManager::ClearBlobs() {
    for (TSolenBlobStream* Stream : FBlobs)
        Stream->Clear();
}

TSolenBlobStream* TSolenBlobManager::GetBlob(uint16_t Index) const {
    if (Index >= FBlobs.size()) {
        vcl::TList::Error(Index);
        return nullptr;
    }
    // Resolved by name, so if streams 0 and 1 have names that differ only in case, index 1 returns
    // stream 0.
    return BlobByName(FBlobs[Index]->FieldName());
}

TSolenBlobStream* TSolenBlobManager::BlobByName(const std::string& Name) const {
    for (TSolenBlobStream* Stream : FBlobs)
        if (vcl::AnsiSameText(Stream->FieldName(), Name))
            return Stream;
    const std::string Msg = vcl::Format(SLX_ERR_BLOB_REQUIRED, Name);
    // The error goes through the statement's session. A statement without a session raises the
    // missing-session error instead of this message.
    if (FStatement)
        FStatement->RaiseLastError(SlxExceptionClass<ESolenException>(), Msg, 0);
    throw ESolenException(Msg, 0);
}

}  // namespace slx
