// TSolenSQL: host variables typed from Variant values, and access to the
// columns of the current record.
#include <cstring>

#include "core/SolenBlob.h"
#include "core/SolenSQL.h"
#include "core/SolenSession.h"

namespace slx {

// ---------------------------------------------------------------------------
// Host variables

bool TSolenSQL::CheckVarType(const vcl::Variant& V, uint16_t VarType) {
    switch (VarType) {
        case vcl::varSmallint:
        case vcl::varInteger:
        case vcl::varShortInt:
        case vcl::varByte:
        case vcl::varWord:
            return vcl::VarIsOrdinal(V);
        default:
            return vcl::VarIsType(V, VarType);
    }
}

TSolenFieldTypes TSolenSQL::InternalGetVariableTypeAndLength(const vcl::Variant& V, int32_t& Len) {
    TSolenFieldTypes T;
    const vcl::TVarType VT = vcl::VarType(V);
    switch (VT) {
        case vcl::varSmallint:
        case vcl::varInteger:
        case vcl::varShortInt:
        case vcl::varByte:
        case vcl::varWord:
            T = stInteger;
            break;
        case vcl::varSingle:
        case vcl::varDouble:
        case vcl::varLongWord:  // does not fit a signed 32-bit variable
            T = stFloat;
            break;
        case vcl::varCurrency:
            T = stCurrency;
            break;
        case vcl::varDate:
            T = stDateTime;
            break;
        case vcl::varOleStr:
        case vcl::varString:
            T = stString;
            break;
        case vcl::varBoolean:
            T = stBoolean;
            break;
        case vcl::varInt64:
            T = stInt64;
            break;
        case vcl::varArray | vcl::varByte:
            T = stBinary;
            break;
        default:
            T = stUnknown;
            break;
    }
    Len = InternalGetVariableLength(T);
    if (T == stString) {
        // Texts are held in the ANSI code page already.
        const int64_t L = static_cast<int64_t>(V.AsString().size());
        if (L + 1 > Len) {
            T = stMemo;
            Len = static_cast<int32_t>(L);
        }
    } else if (T == stBinary) {
        // A binary slot holds a 16-bit length word before the bytes: an
        // array that does not fit beside it would be cut, so it goes long.
        const int64_t Count = static_cast<int64_t>(vcl::VarArrayHighBound(V, 1)) + 1;
        if (Count + 2 > Len) {
            T = stBlob;
            Len = static_cast<int32_t>(Count);
        }
    }
    return T;
}

bool TSolenSQL::InternalNeedNewVariables(const vcl::Variant& V, TSolenVariableDefs* Defs) {
    if (!vcl::VarIsArray(V))
        return true;
    const int32_t High = vcl::VarArrayHighBound(V, 1);
    if (Defs->GetCount() != High + 1)
        return true;
    for (int32_t I = 0; I <= High; ++I) {
        int32_t Len = 0;
        const TSolenFieldTypes T = InternalGetVariableTypeAndLength(V.GetElement(I), Len);
        const TSolenFieldDef* D = Defs->GetItem(I);
        // Long values go through server variables made at bind time: always rebind.
        if (!D || D->FieldType() != T || D->Size() != Len || T == stMemo || T == stBlob)
            return true;
    }
    return false;
}

void TSolenSQL::InternalSetVariables(const vcl::Variant& V, TSolenVariableDefs* Defs) {
    const bool IsArray = vcl::VarIsArray(V);
    if (InternalNeedNewVariables(V, Defs)) {
        Defs->Clear();
        if (IsArray) {
            const int32_t High = vcl::VarArrayHighBound(V, 1);
            for (int32_t I = 0; I <= High; ++I) {
                int32_t Len = 0;
                const TSolenFieldTypes T = InternalGetVariableTypeAndLength(V.GetElement(I), Len);
                InternalAddFieldDef(Defs, "?", T, InternalGetVariableExtType(T), Len, 0, 0, 0,
                                    false, kiRegularField);
            }
            Defs->SetBufSize(Defs->Size());
        }
    }
    if (!IsArray)
        return;
    const int32_t High = vcl::VarArrayHighBound(V, 1);
    for (int32_t I = 0; I < Defs->GetCount() && I <= High; ++I) {
        TSolenFieldDef* D = Defs->GetItem(I);
        PutFieldData(Defs->Buffer(), D->Offset(), D->Size(), D->FieldType(), V.GetElement(I),
                     nullptr);
    }
}

TSolenFieldDef* TSolenSQL::InternalAddFieldDef(TSolenFieldDefs* Defs, const std::string& Name,
                                               TSolenFieldTypes FieldType, int32_t ExtType,
                                               int32_t Size, int32_t Length, int32_t Precision,
                                               int32_t Decimals, bool Nulls,
                                               TSolenKeyIndicator KeyIndicator) {
    // Unique among the result columns, whatever list receives the descriptor.
    std::string N = Name;
    int32_t K = 0;
    while (FFieldDefs->IndexOf(N) >= 0) {
        ++K;
        N = Name + "_" + vcl::IntToStr(K);
    }
    TSolenFieldDef* D = Defs->AddFieldDef(N);
    D->SetFieldType(FieldType);
    D->SetExtType(ExtType);
    D->SetSize(Size);
    D->SetLength(Length);
    D->SetPrecision(Precision);
    D->SetDecimals(Decimals);
    D->SetNulls(Nulls);
    D->SetKeyIndicator(KeyIndicator);
    return D;
}

// ---------------------------------------------------------------------------
// Column lookup and metadata

std::string TSolenSQL::VarText(const vcl::Variant& V) {
    return SetVarToStr(V);
}

TSolenFieldDef* TSolenSQL::GetField(const vcl::Variant& Field) const {
    // Reading by position is what every row of a scan does: no conversion.
    if (Field.VarType() == vcl::varInteger)
        return FFieldDefs->GetItem(Field.AsInteger());
    if (CheckVarType(Field, vcl::varInteger))
        return FFieldDefs->GetItem(SetVarToInt(Field));
    return FFieldDefs->FieldByName(SetVarToStr(Field));
}

TSolenFieldDef* TSolenSQL::NeedField(const vcl::Variant& Field) {
    TSolenFieldDef* D = GetField(Field);
    if (!D)
        RaiseLastError(SlxExceptionClass<ESolenException>(),
                       vcl::Format(SLX_ERR_FIELD_NOT_FOUND, VarText(Field)), 0);
    return D;
}

TSolenBlobStream* TSolenSQL::FieldBlob(TSolenFieldDef* Def) {
    if (Def->FieldType() == stMemo || Def->FieldType() == stBlob)
        return FBlobManager->BlobByName(Def->Name());
    return nullptr;
}

bool TSolenSQL::FindField(const std::string& Name) const {
    return FFieldDefs->IndexOf(Name) >= 0;
}

int32_t TSolenSQL::GetFieldCount() const {
    return FFieldDefs->GetCount();
}

std::string TSolenSQL::GetFieldName(int32_t Index) const {
    const TSolenFieldDef* D = FFieldDefs->GetItem(Index);
    return D ? D->Name() : std::string();
}

TSolenFieldTypes TSolenSQL::GetFieldType(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->FieldType() : stUnknown;
}

int32_t TSolenSQL::GetFieldSize(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->Size() : 0;
}

int32_t TSolenSQL::GetFieldLength(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->Length() : 0;
}

int32_t TSolenSQL::GetFieldPrecision(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->Precision() : 0;
}

int32_t TSolenSQL::GetFieldDecimals(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->Decimals() : 0;
}

bool TSolenSQL::GetFieldNulls(const vcl::Variant& Field) const {
    const TSolenFieldDef* D = GetField(Field);
    return D ? D->Nulls() : false;
}

// ---------------------------------------------------------------------------
// Values of the current record

bool TSolenSQL::IsFieldNull(const vcl::Variant& Field) {
    TSolenFieldDef* D = NeedField(Field);
    return GetNullIndicator(FIndicators.get(), D->FieldNo());
}

bool TSolenSQL::IsFieldDirty(const vcl::Variant& Field) {
    TSolenFieldDef* D = NeedField(Field);
    const bool A = GetNullIndicator(FIndicators.get(), D->FieldNo());
    const bool B = GetNullIndicator(OldIndicators(), D->FieldNo());
    if (A != B)
        return true;
    const uint8_t* Cur = FRecordBuffer.get();
    const uint8_t* Old = OldRecordBuffer();
    switch (D->FieldType()) {
        case stString: {
            if (!Cur || !Old)
                return false;
            const int32_t N = D->Size() - 1;
            for (int32_t I = 0; I < N; ++I) {
                const uint8_t X = Cur[D->Offset() + I];
                const uint8_t Y = Old[D->Offset() + I];
                if (X != Y)
                    return true;
                if (X == 0)
                    break;
            }
            return false;
        }
        case stMemo:
        case stBlob:
            return FBlobManager->BlobByName(D->Name())->Modified();
        default:
            if (D->Size() <= 0 || !Cur || !Old)
                return false;
            return std::memcmp(Cur + D->Offset(), Old + D->Offset(),
                               static_cast<size_t>(D->Size())) != 0;
    }
}

bool TSolenSQL::IsDirty() {
    if (!FOpened)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_NOT_OPENED, 0);
    for (int32_t I = 0; I < FFieldDefs->GetCount(); ++I)
        if (IsFieldDirty(I))
            return true;
    return false;
}

vcl::Variant TSolenSQL::GetFieldValue(const vcl::Variant& Field) {
    // By position straight to the descriptor and the reader the driver chose
    // for the column when it described it: what every row of a scan does.
    if (Field.VarType() == vcl::varInteger) {
        const TSolenFieldDef* D = FFieldDefs->GetItem(Field.AsInteger());
        uint8_t* Record = FRecordBuffer.get();
        if (D && D->SlotReader() && Record)
            return D->SlotReader()(*this, Record + D->Offset(), D->Size());
    }
    return ReadFieldValue(Field);
}

vcl::Variant TSolenSQL::ReadFieldValue(const vcl::Variant& Field) {
    // The general lookup (and its error) for names and positions out of
    // range; the driver's GetFieldData for columns without a reader and for
    // no record at all.
    TSolenFieldDef* D = NeedField(Field);
    if (const TSolenSlotReader Read = D->SlotReader(); Read && FRecordBuffer)
        return Read(*this, FRecordBuffer.get() + D->Offset(), D->Size());
    const TSolenFieldTypes T = D->FieldType();
    return GetFieldData(FRecordBuffer.get(), D->Offset(), D->Size(), T,
                        T == stMemo || T == stBlob ? FieldBlob(D) : nullptr);
}

vcl::Variant TSolenSQL::GetOldValue(const vcl::Variant& Field) {
    TSolenFieldDef* D = NeedField(Field);
    // A long column has one stream: its old value is its current one.
    return GetFieldData(OldRecordBuffer(), D->Offset(), D->Size(), D->FieldType(), FieldBlob(D));
}

void TSolenSQL::CopyOldRecord() const {
    const int64_t Row = FOldRecordRow;
    FOldRecordRow = -1;
    if (Row >= FRowCapacity)
        return;
    if (FOldRecordBuffer && FRowBuffer && FRecordSize > 0)
        std::memcpy(FOldRecordBuffer.get(), FRowBuffer.get() + Row * FRecordSize,
                    static_cast<size_t>(FRecordSize));
    if (FOldIndicators && FRowIndicators && FIndicatorSize > 0)
        std::memcpy(FOldIndicators.get(), FRowIndicators.get() + Row * FIndicatorSize,
                    static_cast<size_t>(FIndicatorSize));
}

void TSolenSQL::SetFieldValue(const vcl::Variant& Field, const vcl::Variant& Value) {
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    TSolenFieldDef* D = NeedField(Field);
    if (vcl::VarIsNull(Value)) {
        InternalClearField(D, true);
        return;
    }
    PutFieldData(FRecordBuffer.get(), D->Offset(), D->Size(), D->FieldType(), Value, FieldBlob(D));
    PutNullIndicator(FIndicators.get(), D->FieldNo(), false);
}

void TSolenSQL::InternalClearField(TSolenFieldDef* Def, bool SetNull) {
    if (FRecordBuffer && Def->Size() > 0)
        std::memset(FRecordBuffer.get() + Def->Offset(), 0, static_cast<size_t>(Def->Size()));
    PutNullIndicator(FIndicators.get(), Def->FieldNo(), SetNull);
}

void TSolenSQL::ClearField(const std::string& Name) {
    if (TSolenFieldDef* D = FFieldDefs->FieldByName(Name))
        InternalClearField(D, true);
}

void TSolenSQL::ClearFieldNotNull(const std::string& Name) {
    if (TSolenFieldDef* D = FFieldDefs->FieldByName(Name))
        InternalClearField(D, false);
}

void TSolenSQL::Clear() {
    if (!FOpened)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_NOT_OPENED, 0);
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    for (int32_t I = 0; I < FFieldDefs->GetCount(); ++I) {
        TSolenFieldDef* D = FFieldDefs->GetItem(I);
        if (D->KeyIndicator() != kiHiddenKeyField)
            InternalClearField(D, true);
    }
}

void TSolenSQL::ClearNotNull() {
    if (!FOpened)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_NOT_OPENED, 0);
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    for (int32_t I = 0; I < FFieldDefs->GetCount(); ++I) {
        TSolenFieldDef* D = FFieldDefs->GetItem(I);
        if (D->KeyIndicator() != kiHiddenKeyField)
            InternalClearField(D, false);
    }
}

}  // namespace slx
