// TSolenFieldDef, TSolenFieldDefs and TSolenVariableDefs: column and
// host-variable descriptors and the lists that own them.
#include "core/SolenFieldDefs.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/SysUtils.h"

namespace slx {

// ---------------------------------------------------------------- TSolenFieldDef

TSolenFieldDef::TSolenFieldDef(TSolenFieldDefs* Owner, const std::string& Name) : FName(Name) {
    // Without an owner the descriptor stands alone, and whoever created it must free it.
    if (Owner) {
        Owner->AddItem(this);
        FOwner = Owner;
    }
}

TSolenFieldDef::~TSolenFieldDef() {
    if (FOwner)
        FOwner->RemoveItem(this);
}

// ---------------------------------------------------------------- TSolenFieldDefs

TSolenFieldDefs::~TSolenFieldDefs() {
    // A derived list has already run its own Clear; this frees what is left.
    TSolenFieldDefs::Clear();
}

// Set the new descriptor's size before adding the next one, because offsets are fixed here and not
// recomputed. After items of 4 and 8 bytes, the third gets FieldNo 2 and Offset 12.
TSolenFieldDef* TSolenFieldDefs::AddFieldDef(const std::string& Name) {
    const int32_t Offset = Size();
    auto* Def = new TSolenFieldDef(this, Name);
    Def->FFieldNo = GetCount() - 1;
    Def->FOffset = Offset;
    return Def;
}

void TSolenFieldDefs::Clear() {
    // Each descriptor leaves the list as it is freed.
    while (!FItems.empty())
        delete FItems.back();
}

int32_t TSolenFieldDefs::Size() const {
    int32_t Sum = 0;
    for (const TSolenFieldDef* Def : FItems)
        Sum += Def->FSize;
    return Sum;
}

int32_t TSolenFieldDefs::IndexOf(const std::string& Name) const {
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (vcl::AnsiSameText(FItems[I]->FName, Name))
            return static_cast<int32_t>(I);
    return -1;
}

TSolenFieldDef* TSolenFieldDefs::FieldByName(const std::string& Name) const {
    // An unknown name gives -1, which GetItem turns into a huge unsigned index and answers with
    // null.
    return GetItem(IndexOf(Name));
}

bool TSolenFieldDefs::AnyBlob() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const TSolenFieldDef* Def) {
        return Def->FFieldType == stMemo || Def->FFieldType == stBlob;
    });
}

// Only unlinks the item and does not free it; the descriptor's destructor calls this while it is
// being deleted.
void TSolenFieldDefs::RemoveItem(TSolenFieldDef* Item) {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It != FItems.end())
        FItems.erase(It);
    Item->FOwner = nullptr;
}

// ---------------------------------------------------------------- TSolenVariableDefs

TSolenVariableDefs::~TSolenVariableDefs() {
    // Named with its class because virtual dispatch no longer reaches a derived Clear here. The
    // base destructor then finds an empty list.
    TSolenVariableDefs::Clear();
}

void TSolenVariableDefs::Clear() {
    TSolenFieldDefs::Clear();
    FBuffer.reset();
    FBufSize = 0;
    FBound = false;
}

// Zeroes the bytes in place, so pointers already handed out into the buffer stay valid and Bound
// is unchanged.
void TSolenVariableDefs::ClearBuffer() {
    if (FBuffer)
        std::memset(FBuffer.get(), 0, static_cast<std::size_t>(FBufSize));
}

void TSolenVariableDefs::SetBufSize(int32_t NewSize) {
    // The old values are not carried over, and pointers into the old buffer end here. If the
    // allocation throws, the list is left with no buffer and size 0, which still agree.
    FBuffer.reset();
    FBufSize = 0;
    if (NewSize > 0) {
        FBuffer = std::make_unique<uint8_t[]>(static_cast<std::size_t>(NewSize));  // zero-filled
        FBufSize = NewSize;
    }
}

}  // namespace slx
