// TAsaSQL: values of row and variable slots in the client's formats, and the
// null and truncation indicators.
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/SolenBlob.h"
#include "platform/vcl/Unaligned.h"
#include "sqlany/AsaSQL.h"

namespace slx {

// Converts between the raw bytes of record and variable slots and Variants, and keeps the 16-bit
// indicators that mark nulls and cut-off long values. GetFieldData reads the common types itself
// and passes the rest to GetOtherFieldData, while SlotReaderFor hands out direct readers that must
// give the same values. PutFieldData is the way back. Unsigned columns are recognised by looking
// up the slot's offset in the definitions that belong to the buffer, so these methods need the
// start of the buffer, not a pointer to the slot. Long values cut off in the slot come from the
// blob stream.
inline constexpr char SLXASA_ERR_UNSIGNED_RANGE[] =
    "Value %s of field \"%s\" does not fit a 64-bit integer";
inline constexpr char SLXASA_ERR_UNSIGNED_WRITE[] =
    "Value %s of field \"%s\" does not fit an unsigned %d-bit integer";

namespace {

// The value as an unsigned integer of at most Max; false when it is
// negative or too large (a fraction is cut off).
bool UnsignedValue(const vcl::Variant& Value, uint64_t Max, uint64_t& Out) {
    if (vcl::VarIsFloat(Value)) {
        double D;
        try {
            D = Value.AsDouble();
        } catch (...) {
            return false;
        }
        // The negated form also refuses NaN, and the test comes before the cast, which is
        // undefined outside the target range. For a Max of 4294967295, -0.5 gives 0 and
        // 4294967295.9 gives 4294967295, while 4294967296 is refused.
        if (!(D > -1.0 && D < static_cast<double>(Max) + 1.0))
            return false;
        Out = D <= 0 ? 0u : static_cast<uint64_t>(D);
        return Out <= Max;
    }
    const int64_t V = TSolenSQL::SetVarToInt64(Value);
    // The sign is tested before the cast, which would turn -1 into the largest uint64_t.
    if (V < 0 || static_cast<uint64_t>(V) > Max)
        return false;
    Out = static_cast<uint64_t>(V);
    return true;
}

// An empty value is an empty byte array, not Null.
vcl::Variant Bytes(const uint8_t* P, int32_t Len) {
    if (Len < 1)
        return vcl::VarArrayCreate(0, -1, vcl::varByte);
    return TSolenSQL::StrToVarByte(P, Len);
}

size_t SlotTextLength(const uint8_t* P, int32_t Size) {
    // A negative size becomes 0. If no zero is found the slot counts as full: a 10-byte slot
    // holding abc and a zero gives 3, one without a zero gives 10.
    const size_t Max = static_cast<size_t>(std::clamp(Size, 0, 32767));
    const void* Zero = std::memchr(P, 0, Max);
    return Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - P) : Max;
}

// A text slot as a Variant, OEM text turned into ANSI when the session asks.
vcl::Variant SlotText(const TSolenSession* Session, const uint8_t* P, int32_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(P), SlotTextLength(P, Size));
    // Without conversion the text goes into the Variant as it lies.
    if (!Session || !Session->OEMConvert())
        return vcl::Variant(Text);
    std::string T(Text);
    Session->TranslateChar(T.data(), T.data(), static_cast<int32_t>(T.size()), false);
    return vcl::Variant(std::move(T));
}

// Per-column readers of a record slot, one for each type GetFieldData reads
// without looking further than the slot; they give what it gives.
vcl::Variant ReadTextSlot(const TSolenSQL& SQL, const uint8_t* P, int32_t Size) {
    // GetSession only when there is none: it decides whether that raises.
    const TSolenSession* S = SQL.GetSessionObject();
    if (!S)
        S = SQL.GetSession();
    // The text as it lies unless it is to be converted.
    if (!S || !S->OEMConvert())
        return vcl::Variant(
            std::string_view(reinterpret_cast<const char*>(P), SlotTextLength(P, Size)));
    return SlotText(S, P, Size);
}

vcl::Variant ReadIntegerSlot(const TSolenSQL&, const uint8_t* P, int32_t) {
    return vcl::Variant(vcl::LoadUnaligned<int32_t>(P));
}

vcl::Variant ReadInt64Slot(const TSolenSQL&, const uint8_t* P, int32_t) {
    return vcl::Variant(vcl::LoadUnaligned<int64_t>(P));
}

vcl::Variant ReadFloatSlot(const TSolenSQL&, const uint8_t* P, int32_t) {
    return vcl::Variant(vcl::LoadUnaligned<double>(P));
}

vcl::Variant ReadDateTimeSlot(const TSolenSQL&, const uint8_t* P, int32_t) {
    return vcl::Variant(vcl::TDateTime(GetAsaTimeStamp(vcl::LoadUnaligned<asa::Tsqldatetime>(P))));
}

vcl::Variant ReadBooleanSlot(const TSolenSQL&, const uint8_t* P, int32_t) {
    return vcl::Variant(*P != 0);
}

bool IsByteArray(const vcl::Variant& V) {
    return vcl::VarType(V) == (vcl::varArray | vcl::varByte);
}

// The bytes of a byte-array Variant.
std::vector<uint8_t> ArrayBytes(const vcl::Variant& V) {
    vcl::Variant Copy = V;
    const int Low = vcl::VarArrayLowBound(Copy, 1);
    const int High = vcl::VarArrayHighBound(Copy, 1);
    std::vector<uint8_t> Bytes;
    // An empty array has High below Low and is not locked; bounds 0 to 3 give 4 bytes.
    if (High >= Low) {
        const uint8_t* P = static_cast<const uint8_t*>(vcl::VarArrayLock(Copy));
        Bytes.assign(P, P + (High - Low + 1));
        vcl::VarArrayUnlock(Copy);
    }
    return Bytes;
}

}  // namespace

// Picks the reader by column type, so a caller can skip the type switch while reading rows. A null
// result means the column must go through GetFieldData. A change to how GetFieldData reads one of
// these types has to be made in the matching reader too.
TSolenSlotReader TAsaSQL::SlotReaderFor(TSolenFieldTypes FieldType, int32_t ExtType) {
    switch (FieldType) {
        case stString:
            return ReadTextSlot;
        // Unsigned columns, bytes and long values need more than the slot:
        // they stay with GetFieldData.
        case stInteger:
            return ExtType == asa::DT_UNSINT ? nullptr : ReadIntegerSlot;
        case stInt64:
            return ExtType == asa::DT_UNSBIGINT ? nullptr : ReadInt64Slot;
        case stFloat:
        case stCurrency:
            return ReadFloatSlot;
        case stDate:
        case stTime:
        case stDateTime:
            return ReadDateTimeSlot;
        case stBoolean:
            return ReadBooleanSlot;
        default:
            return nullptr;
    }
}

// Compares start addresses, so a pointer into the middle of a variable buffer is not recognised.
bool TAsaSQL::IsVariableBuffer(const uint8_t* Buffer) const {
    return (OpenVariables() && Buffer == OpenVariables()->Buffer()) ||
           (ExecVariables() && Buffer == ExecVariables()->Buffer());
}

const TSolenFieldDef* TAsaSQL::UnsignedDefAt(const uint8_t* Buffer, int32_t Offset) const {
    const TSolenFieldDefs* Defs = nullptr;
    // The raw old-record pointer: comparing must not take the old record out.
    if (Buffer == RecordBuffer() || Buffer == FOldRecordBuffer.get() || Buffer == RowBuffer())
        Defs = FieldDefs();
    else if (OutVariables() && Buffer == OutVariables()->Buffer())
        Defs = OutVariables();
    if (!Defs)
        return nullptr;
    for (int32_t i = 0; i < Defs->GetCount(); ++i) {
        const TSolenFieldDef* D = Defs->GetItem(i);
        if (D && D->Offset() == Offset)
            return asa::IsWideUnsignedType(D->ExtType()) ? D : nullptr;
    }
    return nullptr;
}

// Record and old record are the buffers with indicators here; other buffers, such as those of
// variables, report not null.
bool TAsaSQL::IsNullSlot(const uint8_t* Buffer, int32_t Offset) {
    const uint8_t* Ind = Buffer == RecordBuffer()           ? Indicators()
                         : Buffer == FOldRecordBuffer.get() ? OldIndicators()
                                                            : nullptr;
    if (!Ind)
        return false;
    for (int32_t i = 0; i < FieldDefs()->GetCount(); ++i)
        if (FieldDefs()->GetItem(i)->Offset() == Offset)
            return GetNullIndicator(Ind, i);
    return false;
}

vcl::Variant TAsaSQL::GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                   TSolenFieldTypes FieldType, TSolenBlobStream* Blob) {
    if (!Buffer)
        return vcl::Null();
    const uint8_t* P = Buffer + Offset;
    // The slots a scan reads on every row first. The other cases (unsigned
    // columns, bytes, long values) live in GetOtherFieldData, a function of
    // its own, so these run without its stack frame and clean-ups.
    switch (FieldType) {
        case stString: {
            // GetSession only when there is none: it decides whether that raises.
            const TSolenSession* S = GetSessionObject();
            return SlotText(S ? S : GetSession(), P, Size);
        }
        case stInteger:
            if (!FHasUnsigned)
                return vcl::Variant(vcl::LoadUnaligned<int32_t>(P));
            break;
        case stInt64:
            if (!FHasUnsigned)
                return vcl::Variant(vcl::LoadUnaligned<int64_t>(P));
            break;
        case stFloat:
        case stCurrency:
            return vcl::Variant(vcl::LoadUnaligned<double>(P));
        case stDate:
        case stTime:
        case stDateTime:
            return vcl::Variant(
                vcl::TDateTime(GetAsaTimeStamp(vcl::LoadUnaligned<asa::Tsqldatetime>(P))));
        case stBoolean:
            return vcl::Variant(*P != 0);
        default:
            break;
    }
    return GetOtherFieldData(Buffer, Offset, Size, FieldType, Blob);
}

vcl::Variant TAsaSQL::GetOtherFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                        TSolenFieldTypes FieldType, TSolenBlobStream* Blob) {
    const uint8_t* P = Buffer + Offset;
    switch (FieldType) {
        case stInteger: {
            if (FHasUnsigned && UnsignedDefAt(Buffer, Offset)) {
                const uint32_t U = vcl::LoadUnaligned<uint32_t>(P);
                if (U > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
                    return vcl::Variant(static_cast<int64_t>(U));
                return vcl::Variant(static_cast<int32_t>(U));
            }
            return vcl::Variant(vcl::LoadUnaligned<int32_t>(P));
        }
        case stInt64: {
            if (FHasUnsigned) {
                if (const TSolenFieldDef* D = UnsignedDefAt(Buffer, Offset)) {
                    const uint64_t U = vcl::LoadUnaligned<uint64_t>(P);
                    if (U > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                        RaiseLastError(SlxExceptionClass<EAsaException>(),
                                       vcl::Format(SLXASA_ERR_UNSIGNED_RANGE,
                                                   static_cast<unsigned long long>(U), D->Name()),
                                       0);
                    return vcl::Variant(static_cast<int64_t>(U));
                }
            }
            return vcl::Variant(vcl::LoadUnaligned<int64_t>(P));
        }
        case stBinary: {
            // The length word tells how many of the slot's bytes are the value.
            const int32_t Len =
                std::clamp<int32_t>(vcl::LoadUnaligned<uint16_t>(P), 0, std::max(Size - 2, 0));
            if (Len < 1 && IsNullSlot(Buffer, Offset))
                return vcl::Null();
            return Bytes(P + 2, Len);
        }
        case stMemo: {
            if (!IsBlobTruncated(Blob))
                return SlotText(GetSession(), P, Size);
            const int32_t N = Blob->GetBlobSize();
            std::string S(static_cast<size_t>(std::max(N, 0)), '\0');
            Blob->Seek(0, vcl::soFromBeginning);
            const int32_t Got = N > 0 ? Blob->Read(S.data(), N) : 0;
            S.resize(static_cast<size_t>(std::max(Got, 0)));
            GetSession()->TranslateChar(S.data(), S.data(), static_cast<int32_t>(S.size()), false);
            return vcl::Variant(std::move(S));
        }
        case stBlob: {
            if (!IsBlobTruncated(Blob)) {
                // A host variable's slot holds exactly the value; a column's
                // slot starts with the value's length.
                if (IsVariableBuffer(Buffer))
                    return Bytes(P, Size);
                if (Size < 2)
                    return vcl::Null();
                const int32_t Len =
                    std::clamp<int32_t>(vcl::LoadUnaligned<uint16_t>(P), 0, Size - 2);
                if (Len < 1 && IsNullSlot(Buffer, Offset))
                    return vcl::Null();
                return Bytes(P + 2, Len);
            }
            const int32_t N = Blob->GetBlobSize();
            std::vector<uint8_t> Bytes(static_cast<size_t>(std::max(N, 0)));
            Blob->Seek(0, vcl::soFromBeginning);
            const int32_t Got = N > 0 ? Blob->Read(Bytes.data(), N) : 0;
            if (Got < 1 && IsNullSlot(Buffer, Offset))
                return vcl::Null();
            return slx::Bytes(Bytes.data(), Got);
        }
        default:
            return vcl::Null();
    }
}

uint64_t TAsaSQL::UnsignedToWrite(const vcl::Variant& Value, const TSolenFieldDef* D, int Bits) {
    // Bits other than 32 are treated as 64. Out-of-range input raises an error rather than
    // wrapping: with 32 bits, -1 and 4294967296 are refused.
    const uint64_t Max =
        Bits == 32 ? std::numeric_limits<uint32_t>::max() : std::numeric_limits<uint64_t>::max();
    uint64_t Out = 0;
    if (!UnsignedValue(Value, Max, Out))
        RaiseLastError(
            SlxExceptionClass<EAsaException>(),
            vcl::Format(SLXASA_ERR_UNSIGNED_WRITE, vcl::VarToStr(Value), D->Name(), Bits), 0);
    return Out;
}

void TAsaSQL::PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size,
                           TSolenFieldTypes FieldType, const vcl::Variant& Value,
                           TSolenBlobStream* Blob) {
    if (!Buffer)
        return;
    uint8_t* P = Buffer + Offset;
    switch (FieldType) {
        case stString: {
            if (Size < 1)
                return;
            const std::string S = SetVarToStr(Value);
            const size_t N = std::min(std::strlen(S.c_str()), static_cast<size_t>(Size - 1));
            std::memcpy(P, S.data(), N);
            P[N] = 0;
            GetSession()->TranslateChar(reinterpret_cast<char*>(P), reinterpret_cast<char*>(P),
                                        static_cast<int32_t>(N), true);
            break;
        }
        case stInteger:
            if (const TSolenFieldDef* D = FHasUnsigned ? UnsignedDefAt(Buffer, Offset) : nullptr) {
                vcl::StoreUnaligned<uint32_t>(P,
                                              static_cast<uint32_t>(UnsignedToWrite(Value, D, 32)));
            } else {
                vcl::StoreUnaligned<int32_t>(P, SetVarToInt(Value));
            }
            break;
        case stInt64:
            if (const TSolenFieldDef* D = FHasUnsigned ? UnsignedDefAt(Buffer, Offset) : nullptr) {
                vcl::StoreUnaligned<uint64_t>(P, UnsignedToWrite(Value, D, 64));
            } else {
                vcl::StoreUnaligned<int64_t>(P, SetVarToInt64(Value));
            }
            break;
        case stFloat:
        case stCurrency:
            vcl::StoreUnaligned<double>(P, SetVarToFloat(Value));
            break;
        case stDate:
        case stDateTime:
        case stTime: {
            asa::Tsqldatetime Rec;
            PutAsaTimeStamp(FieldType != stTime, SetVarToDateTime(Value), Rec);
            vcl::StoreUnaligned(P, Rec);
            break;
        }
        case stBoolean:
            *P = SetVarToBoolean(Value) ? 1 : 0;
            break;
        case stBinary: {
            if (!IsByteArray(Value) || Size < 2)
                return;
            const std::vector<uint8_t> Bytes = ArrayBytes(Value);
            const size_t N = std::min(Bytes.size(), static_cast<size_t>(Size - 2));
            vcl::StoreUnaligned<uint16_t>(P, static_cast<uint16_t>(N));
            if (N)
                std::memcpy(P + 2, Bytes.data(), N);
            break;
        }
        case stMemo: {
            if (!vcl::VarIsStr(Value))
                return;
            std::string S = Value.AsString();
            GetSession()->TranslateChar(S.data(), S.data(), static_cast<int32_t>(S.size()), true);
            if (Blob) {
                Blob->Clear();
                Blob->Write(S.data(), static_cast<int32_t>(S.size()));
            } else {
                std::memcpy(P, S.data(),
                            std::min(S.size(), static_cast<size_t>(std::max(Size, 0))));
            }
            break;
        }
        case stBlob: {
            if (!IsByteArray(Value))
                return;
            const std::vector<uint8_t> Bytes = ArrayBytes(Value);
            if (Blob) {
                Blob->Clear();
                Blob->Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
            } else if (IsVariableBuffer(Buffer)) {
                if (!Bytes.empty())
                    std::memcpy(P, Bytes.data(),
                                std::min(Bytes.size(), static_cast<size_t>(std::max(Size, 0))));
            } else if (Size >= 2) {
                const size_t N = std::min(Bytes.size(), static_cast<size_t>(Size - 2));
                vcl::StoreUnaligned<uint16_t>(P, static_cast<uint16_t>(N));
                if (N)
                    std::memcpy(P + 2, Bytes.data(), N);
            }
            break;
        }
        default:
            break;
    }
}

bool TAsaSQL::GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) {
    if (!Indicators || FieldNo < 0)
        return false;
    return vcl::LoadUnaligned<int16_t>(Indicators + 2 * FieldNo) == -1;
}

void TAsaSQL::PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) {
    if (!Indicators || FieldNo < 0)
        return;
    vcl::StoreUnaligned<int16_t>(Indicators + 2 * FieldNo, IsNull ? int16_t(-1) : int16_t(0));
}

bool TAsaSQL::GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) {
    if (BlobSize() == 0)
        return true;
    if (!Indicators || FieldNo < 0)
        return false;
    return vcl::LoadUnaligned<int16_t>(Indicators + 2 * FieldNo) > 0;
}

bool TAsaSQL::IsBlobTruncated(TSolenBlobStream* Blob) {
    if (!Blob)
        return false;
    const int32_t N = Blob->GetFieldNo();
    if (N < 0 || N >= FieldDefs()->GetCount())
        return false;
    return GetBlobTruncIndicator(Indicators(), N);
}

}  // namespace slx
