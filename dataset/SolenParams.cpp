// TSolenParams: the owned parameter list, its lookups, copies and the form
// stream "Data" (written and read with every length checked).
#include "dataset/SolenParams.h"

#include <cstring>

#include "dataset/SolenDatasetError.h"
#include "platform/db/Params.h"
#include "platform/vcl/Filer.h"

namespace slx {

// Owns a list of parameters and writes and reads it as one binary block. Items join and leave
// through their own constructor and destructor, which call AddParam and RemoveParam, so freeing an
// item also takes it off the list. Comparing, copying and writing fetch items with GetParam, so a
// repeated name yields its first item each time. Reading sets an item's type, then its value, then
// its flags, because storing the value changes the flags.
TSolenParams::TSolenParams(vcl::TComponent* Owner) : FOwner(Owner) {}

TSolenParams::~TSolenParams() {
    Clear();
}

// Does not detach Param from another list, so it expects one that is in none. The back pointer is
// what the destructor uses to leave again.
void TSolenParams::AddParam(TSolenParam* Param) {
    FItems.push_back(Param);
    Param->FParams = this;
}

// Only unlinks; Param is not freed. With the back pointer cleared, its destructor will not call
// here again.
void TSolenParams::RemoveParam(TSolenParam* Param) {
    for (auto It = FItems.begin(); It != FItems.end(); ++It)
        if (*It == Param) {
            FItems.erase(It);
            break;
        }
    Param->FParams = nullptr;
}

TSolenParam* TSolenParams::CreateParam(const std::string& Name) {
    // The constructor adds the item through AddParam; adding it here as well would list it twice.
    return vcl::Create<TSolenParam>(this, Name);
}

void TSolenParams::Clear() {
    while (!FItems.empty())
        FItems.back()->Free();  // leaves the list itself
}

TSolenParam* TSolenParams::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        vcl::TList::Error(Index);
    return FItems[size_t(Index)];
}

TSolenParam* TSolenParams::GetParam(int Index) const {
    TSolenParam* P = Items(Index);
    // Items named "" or "?" are told apart by position alone. With the names a, b, A, index 2
    // gives item 0, since the lookup ignores case.
    if (!P->Name().empty() && P->Name() != "?")
        return ParamByName(P->Name());
    return P;
}

// The first match wins, ignoring case. A missing name gives nullptr here, while ParamByName
// throws.
TSolenParam* TSolenParams::FindParam(const std::string& Name) const {
    for (TSolenParam* P : FItems)
        if (vcl::AnsiSameText(P->Name(), Name))
            return P;
    return nullptr;
}

TSolenParam* TSolenParams::ParamByName(const std::string& Name) const {
    if (TSolenParam* P = FindParam(Name))
        return P;
    throw ESolenException(vcl::Format(SLX_ERR_PARAM_NOT_FOUND, Name), 0);
}

TSolenParam* TSolenParams::ParamByAlias(const std::string& Alias) const {
    for (TSolenParam* P : FItems)
        if (vcl::AnsiSameText(P->Alias(), Alias))
            return P;
    throw ESolenException(vcl::Format(SLX_ERR_PARAM_NOT_FOUND, Alias), 0);
}

// Compares position by position, so the same parameters in another order are not equal.
bool TSolenParams::IsEqual(const TSolenParams* Other) const {
    if (!Other || Other->Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!GetParam(i)->IsEqual(Other->GetParam(i)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Copies

void TSolenParams::Assign(vcl::TPersistent* Source) {
    if (auto* S = dynamic_cast<TSolenParams*>(Source)) {
        // Clearing first would free the very items that are to be copied.
        if (S == this)
            return;
        Clear();
        for (int i = 0; i < S->Count(); ++i)
            CreateParam(std::string())->Assign(S->GetParam(i));
    } else if (auto* P = dynamic_cast<vcl::TParams*>(Source)) {
        AssignFromParams(P);
    } else {
        vcl::TPersistent::Assign(Source);
    }
}

void TSolenParams::AssignFromParams(vcl::TParams* Source) {
    Clear();
    for (int i = 0; i < Source->Count(); ++i) {
        vcl::TParam* Item = Source->Items(i);
        TSolenParam* P = CreateParam(Item->Name());
        P->SetAlias(Item->Name());
        switch (Item->ParamType()) {
            case vcl::ptInput:
                P->SetParamType(sptInput);
                break;
            case vcl::ptOutput:
                P->SetParamType(sptOutput);
                break;
            case vcl::ptInputOutput:
                P->SetParamType(sptInputOutput);
                break;
            case vcl::ptResult:
                P->SetParamType(sptResult);
                break;
            default:
                P->SetParamType(sptUnknown);
                break;
        }
        // The new item is still stUnknown, so its type follows from the value's variant type; a
        // Null value leaves it unknown.
        P->SetAsVariant(Item->Value());
    }
}

void TSolenParams::AssignTo(vcl::TPersistent* Dest) {
    if (auto* D = dynamic_cast<TSolenParams*>(Dest))
        D->Assign(this);
    else
        vcl::TPersistent::AssignTo(Dest);
}

// Changes only items whose name also occurs in Source; the list keeps its length and order.
void TSolenParams::AssignValues(const TSolenParams* Source) {
    if (!Source)
        return;
    for (int i = 0; i < Count(); ++i) {
        TSolenParam* P = GetParam(i);
        for (int j = 0; j < Source->Count(); ++j) {
            TSolenParam* S = Source->GetParam(j);
            // Compared exactly, so unlike in FindParam case matters.
            if (S->Name() == P->Name()) {
                // Assigning a parameter to itself would lose its value, as AssignParam resets it
                // before reading the source.
                if (S != P)
                    P->Assign(S);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Form stream

void TSolenParams::DefineProperties(vcl::TFiler* Filer) {
    vcl::TPersistent::DefineProperties(Filer);
    const auto* Ancestor = dynamic_cast<TSolenParams*>(Filer->Ancestor());
    // With an ancestor a difference decides, so a list emptied against a filled ancestor is still
    // written, with count 0.
    const bool HasData = Ancestor ? !IsEqual(Ancestor) : Count() > 0;
    Filer->DefineBinaryProperty(
        "Data", [this](vcl::TStream* S) { ReadBinaryData(S); },
        [this](vcl::TStream* S) { WriteBinaryData(S); }, HasData);
}

namespace {

void WriteInt32(vcl::TStream* S, int32_t V) {
    S->WriteBuffer(&V, 4);
}
void WriteByte(vcl::TStream* S, uint8_t V) {
    S->WriteBuffer(&V, 1);
}

// The length goes first and no closing zero follows: "ab" takes 4 + 2 bytes.
void WriteText(vcl::TStream* S, const std::string& Text) {
    WriteInt32(S, int32_t(Text.size()));
    if (!Text.empty())
        S->WriteBuffer(Text.data(), int32_t(Text.size()));
}

// Reads one record's fields, refusing every length that does not fit the
// format or the bytes left; errors name the parameter.
class TParamReader {
public:
    // The end is taken once here; Left measures from the stream's current position to it.
    explicit TParamReader(vcl::TStream* S) : FStream(S), FEnd(S->Size()) {}

    int64_t Left() { return FEnd - FStream->Position(); }
    void SetWho(const std::string& Who) { FWho = Who; }
    [[noreturn]] void Fail(const std::string& Why) const {
        throw vcl::EReadError(vcl::Format(SSlxBadParamData, FWho, Why));
    }
    void Bytes(void* Buffer, int32_t Count, const char* What) {
        if (Count < 0 || Count > Left())
            Fail(vcl::Format("%s (%d bytes) runs past the end of the data", What, Count));
        if (Count > 0)
            FStream->ReadBuffer(Buffer, Count);
    }
    int32_t Int32(const char* What) {
        int32_t V = 0;
        Bytes(&V, 4, What);
        return V;
    }
    uint8_t Byte(const char* What) {
        uint8_t V = 0;
        Bytes(&V, 1, What);
        return V;
    }
    std::string Text(const char* What) {
        const int32_t Len = Int32(What);
        if (Len < 0)
            Fail(vcl::Format("%s length %d is negative", What, Len));
        // The allocation is capped by the bytes left: a length of 2000000000 with 10 bytes left
        // allocates 10, and Bytes then refuses the full length before it reads.
        std::string S(size_t(std::min<int64_t>(Len, Left())), '\0');
        Bytes(S.data(), Len, What);
        return S;
    }

private:
    vcl::TStream* FStream;
    int64_t FEnd;
    std::string FWho;
};

}  // namespace

void TSolenParams::WriteBinaryData(vcl::TStream* Stream) const {
    // Checked before any byte is written, so a refused list writes nothing.
    std::vector<std::vector<uint8_t>> Values(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TSolenParam* P = GetParam(i);
        // Untyped items have no buffer form; their slot stays empty and no size is written for
        // them.
        if (P->DataType() == stUnknown)
            continue;
        int32_t Size = 0;
        try {
            Size = P->GetDataSize();
            // The closing zero counts, so a string of 2047 characters just fits and one of 2048
            // does not.
            if (Size <= MaxValueSize) {
                Values[size_t(i)].resize(size_t(Size));
                P->GetData(Values[size_t(i)].data());
            }
        } catch (const vcl::Exception& E) {
            throw vcl::EWriteError(vcl::Format(SSlxBadParamData, P->Name(), E.Message()));
        }
        // Thrown outside the try block, so the handler above does not wrap this error in a second
        // one.
        if (Size > MaxValueSize)
            throw vcl::EWriteError(vcl::Format(SSlxParamTooLarge, P->Name(), Size, MaxValueSize));
    }
    // Readers recognise the layout by this leading number.
    WriteInt32(Stream, GetVersion());
    WriteInt32(Stream, Count());
    for (int i = 0; i < Count(); ++i) {
        const TSolenParam* P = GetParam(i);
        WriteText(Stream, P->Name());
        WriteText(Stream, P->Alias());
        WriteByte(Stream, uint8_t(P->DataType()));
        if (P->DataType() != stUnknown) {
            const auto& V = Values[size_t(i)];
            WriteInt32(Stream, int32_t(V.size()));
            if (!V.empty())
                Stream->WriteBuffer(V.data(), int32_t(V.size()));
        }
        // Null, bound and kind close the record, in the order ReadBinaryData expects.
        WriteByte(Stream, P->IsNull() ? 1 : 0);
        WriteByte(Stream, P->Bound() ? 1 : 0);
        WriteByte(Stream, uint8_t(P->ParamType()));
    }
}

void TSolenParams::ReadBinaryData(vcl::TStream* Stream) {
    // The old items go first. If a record fails later, the list keeps what was read up to then.
    Clear();
    TParamReader R(Stream);
    R.SetWho("Params");
    // Either the version mark or, in the layout without one, the count itself. That layout also
    // lacks the null, bound and kind bytes.
    int32_t N = R.Int32("version mark");
    const bool Current = N == GetVersion();
    if (Current)
        N = R.Int32("count");
    // A negative count reads nothing. One that is too large fails at the first record past the
    // end.
    for (int32_t i = 0; i < N; ++i) {
        R.SetWho(vcl::Format("parameter %d", i));
        TSolenParam* P = CreateParam(std::string());
        P->SetName(R.Text("name"));
        R.SetWho(P->Name());
        P->SetAlias(R.Text("alias"));
        const uint8_t Type = R.Byte("data type");
        // Checked before the cast, so no value above stBlob enters the enum.
        if (Type > stBlob)
            R.Fail(vcl::Format("data type %d is unknown", int(Type)));
        P->FDataType = TSolenFieldTypes(Type);
        if (Type != stUnknown) {
            // Must be checked before Bytes fills the fixed buffer of MaxValueSize bytes.
            const int32_t Size = R.Int32("value size");
            if (Size < 0 || Size > MaxValueSize)
                R.Fail(vcl::Format("value size %d is outside 0..%d", Size, MaxValueSize));
            uint8_t Buffer[MaxValueSize];
            R.Bytes(Buffer, Size, "value");
            try {
                // Given the exact size, so zero bytes inside the value survive.
                if (Type == stBinary || Type == stBlob)
                    P->SetBlobData(Buffer, Size);
                else
                    P->SetData(Buffer, Size);
            } catch (const vcl::Exception& E) {
                R.Fail(E.Message());
            }
        }
        if (Current) {
            // Read after the value because the setters have just marked the item bound and not
            // null.
            P->FIsNull = R.Byte("null flag") != 0;
            P->FBound = R.Byte("bound flag") != 0;
            const uint8_t Kind = R.Byte("kind");
            if (Kind > sptResult)
                R.Fail(vcl::Format("parameter kind %d is unknown", int(Kind)));
            P->FParamType = TSolenParamType(Kind);
        }
    }
}

}  // namespace slx
