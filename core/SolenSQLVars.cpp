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
    // varLongWord and varInt64 are not among the integer codes: asking for one of them demands
    // exactly that type. Asking for varInteger also accepts a Byte or Smallint value, which is how
    // GetField recognises positions.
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

namespace {

// The field type a Variant type asks for, before the rule for long values.
TSolenFieldTypes BaseVariableType(vcl::TVarType VT) {
    // Null, Empty and arrays of anything but bytes end in stUnknown. The result is provisional for
    // stString and stBinary: InternalGetVariableTypeAndLength turns them into stMemo and stBlob
    // when the value is too long.
    switch (VT) {
        case vcl::varSmallint:
        case vcl::varInteger:
        case vcl::varShortInt:
        case vcl::varByte:
        case vcl::varWord:
            return stInteger;
        case vcl::varSingle:
        case vcl::varDouble:
        case vcl::varLongWord:  // does not fit a signed 32-bit variable
            return stFloat;
        case vcl::varCurrency:
            return stCurrency;
        case vcl::varDate:
            return stDateTime;
        case vcl::varOleStr:
        case vcl::varString:
            return stString;
        case vcl::varBoolean:
            return stBoolean;
        case vcl::varInt64:
            return stInt64;
        case vcl::varArray | vcl::varByte:
            return stBinary;
        default:
            return stUnknown;
    }
}

int64_t ByteCount(const vcl::Variant& V) {
    // Counts on a lower bound of 0, as StrToVarByte makes it: a high bound of 9 means 10 bytes.
    // Widened before the addition so that the sum cannot overflow.
    return static_cast<int64_t>(vcl::VarArrayHighBound(V, 1)) + 1;
}

// The steps of InternalSetVariables over the values Element(0 .. Count-1),
// whether they come from a Variant array or straight from a value list.
template <class ElementAt>
bool NeedNewVariables(TSolenSQL& Sql, int32_t Count, ElementAt&& Element,
                      const TSolenVariableDefs* Defs) {
    if (Defs->GetCount() != Count)
        return true;
    for (int32_t I = 0; I < Count; ++I) {
        int32_t Len = 0;
        // Compares the type and length a value would get now with what the slot was made as. Short
        // texts all get the driver's fixed length, so "abc" followed by "abcdef" keeps its
        // variable, while an integer in that place does not.
        const TSolenFieldTypes T = Sql.InternalGetVariableTypeAndLength(Element(I), Len);
        const TSolenFieldDef* D = Defs->GetItem(I);
        // Long values go through server variables made at bind time: always rebind.
        if (!D || D->FieldType() != T || D->Size() != Len || T == stMemo || T == stBlob)
            return true;
    }
    return false;
}

template <class ElementAt>
void MakeVariables(TSolenSQL& Sql, int32_t Count, ElementAt&& Element, TSolenVariableDefs* Defs) {
    // The old descriptors go first, since a changed type or length in one slot moves the slots
    // behind it.
    Defs->Clear();
    for (int32_t I = 0; I < Count; ++I) {
        int32_t Len = 0;
        const TSolenFieldTypes T = Sql.InternalGetVariableTypeAndLength(Element(I), Len);
        // All variables may share the name "?", because InternalAddFieldDef looks for duplicates
        // among the result columns, not in this list. Values reach them by position.
        Sql.InternalAddFieldDef(Defs, "?", T, Sql.InternalGetVariableExtType(T), Len, 0, 0, 0,
                                false, kiRegularField);
    }
    // Only after the loop is the total size known. WriteVariables needs the buffer, so it has to
    // run after this.
    Defs->SetBufSize(Defs->Size());
}

template <class ElementAt>
void WriteVariables(TSolenSQL& Sql, int32_t Count, ElementAt&& Element, TSolenVariableDefs* Defs) {
    // Runs for reused variables as well as new ones: the layout may be the same, but the values
    // are not. No blob stream is passed, as host variables have none here.
    for (int32_t I = 0; I < Defs->GetCount() && I < Count; ++I) {
        const TSolenFieldDef* D = Defs->GetItem(I);
        Sql.PutFieldData(Defs->Buffer(), D->Offset(), D->Size(), D->FieldType(), Element(I),
                         nullptr);
    }
}

// The values ask for the variables the plan made: the same kind each, of
// the length the driver gives that kind, and a text or byte array that still
// fits its slot. Nothing is copied or typed anew for that.
bool PlanFits(TSolenSQL& Sql, const TSolenVariablePlan& Plan, const vcl::Variant* Values,
              int32_t Count, const TSolenVariableDefs* Defs) {
    // An empty plan, as before the first run or after InternalSetVariables dropped it, fails here
    // for every list with values.
    if (static_cast<size_t>(Count) != Plan.size() || Defs->GetCount() != Count)
        return false;
    // Each slot must agree in three places: the plan, the descriptor and the driver's present
    // length for the kind. BaseVariableType never returns stMemo or stBlob, so a slot recorded as
    // one of these fails the first comparison.
    for (int32_t I = 0; I < Count; ++I) {
        const vcl::Variant& V = Values[I];
        const TSolenVariablePlanSlot& S = Plan[static_cast<size_t>(I)];
        const TSolenFieldDef* D = Defs->GetItem(I);
        // Long slots never match: they are rebound on every run.
        if (BaseVariableType(V.VarType()) != S.FieldType || D->FieldType() != S.FieldType ||
            D->Size() != S.Size || Sql.InternalGetVariableLength(S.FieldType) != S.Size)
            return false;
        if (S.FieldType == stString) {
            // One byte is for the terminating zero: a slot of 256 takes a text of 255 bytes, but
            // not one of 256. This has to stay the same limit as in
            // InternalGetVariableTypeAndLength, or a text could be written into a slot too small
            // for it.
            if (static_cast<int64_t>(V.AsString().size()) + 1 > S.Size)
                return false;
        } else if (S.FieldType == stBinary) {
            // Two bytes are for the length word, so a slot of 256 takes at most 254 bytes of data.
            if (ByteCount(V) + 2 > S.Size)
                return false;
        }
    }
    return true;
}

}  // namespace

// Gives the final type of a value and the size of its slot. NeedNewVariables and MakeVariables
// both ask here, so comparing and creating follow one rule. For short values Len is the driver's
// fixed length for the kind; for long ones it is the length of the value itself.
TSolenFieldTypes TSolenSQL::InternalGetVariableTypeAndLength(const vcl::Variant& V, int32_t& Len) {
    TSolenFieldTypes T = BaseVariableType(vcl::VarType(V));
    Len = InternalGetVariableLength(T);
    if (T == stString) {
        // Texts are held in the ANSI code page already.
        const int64_t L = static_cast<int64_t>(V.AsString().size());
        // With a driver length of 256, a text of 255 bytes stays stString with Len 256. One of 256
        // bytes becomes stMemo, and its Len of 256 is then the text alone, without a terminator.
        if (L + 1 > Len) {
            T = stMemo;
            Len = static_cast<int32_t>(L);
        }
    } else if (T == stBinary) {
        // A binary slot holds a 16-bit length word before the bytes: an
        // array that does not fit beside it would be cut, so it goes long.
        const int64_t Count = ByteCount(V);
        // With a driver length of 256, 254 bytes stay stBinary and 255 bytes become stBlob with
        // Len 255.
        if (Count + 2 > Len) {
            T = stBlob;
            Len = static_cast<int32_t>(Count);
        }
    }
    return T;
}

bool TSolenSQL::InternalNeedNewVariables(const vcl::Variant& V, TSolenVariableDefs* Defs) {
    // Anything but an array means no values. Answering true makes InternalSetVariables empty the
    // list, so variables of an earlier run do not linger.
    if (!vcl::VarIsArray(V))
        return true;
    return NeedNewVariables(
        *this, vcl::VarArrayHighBound(V, 1) + 1, [&V](int32_t I) { return V.GetElement(I); }, Defs);
}

void TSolenSQL::InternalSetVariables(const vcl::Variant& V, TSolenVariableDefs* Defs) {
    const bool IsArray = vcl::VarIsArray(V);
    const int32_t Count = IsArray ? vcl::VarArrayHighBound(V, 1) + 1 : 0;
    auto Element = [&V](int32_t I) { return V.GetElement(I); };
    // When the variables are kept, their types and sizes are unchanged, so a plan made for them
    // still holds and is not dropped.
    if (InternalNeedNewVariables(V, Defs)) {
        // The list's plan no longer describes these variables.
        if (Defs == FOpenVariables.get())
            FOpenPlan.clear();
        else if (Defs == FExecVariables.get())
            FExecPlan.clear();
        if (IsArray)
            MakeVariables(*this, Count, Element, Defs);
        else
            Defs->Clear();
    }
    if (IsArray)
        WriteVariables(*this, Count, Element, Defs);
}

// Tries the cheap way first: if the plan fits, the values are only written. Otherwise the
// variables are compared and, if needed, made anew, and the plan is recorded again. Defs and Plan
// must belong together, either both of the open side or both of the execute side.
void TSolenSQL::SetVariables(const TSolenValues& Values, TSolenVariableDefs* Defs,
                             TSolenVariablePlan& Plan) {
    const size_t N = Values.size();
    // No values, or a prepared array standing for the list: the general rule.
    if (N == 0 || (N == 1 && (vcl::VarType(Values[0]) == (vcl::varArray | vcl::varVariant) ||
                              vcl::VarIsNull(Values[0]) || vcl::VarIsEmpty(Values[0])))) {
        // A lone Null means no values, but a Null beside other values is a value of its own: a
        // list of Null and 5 makes two variables. A lone Variant array is taken as the list
        // itself, whereas a lone byte array is one binary value and goes the other way.
        InternalSetVariables(InternalCheckVarValues(Values), Defs);
        return;
    }
    // Every other list is what its Variant array would hold, element by element.
    const vcl::Variant* Vals = Values.data();
    const int32_t Count = static_cast<int32_t>(N);
    // The written return type keeps this a reference; without it the lambda would return a copy of
    // the Variant at each call.
    auto Element = [Vals](int32_t I) -> const vcl::Variant& { return Vals[I]; };
    if (!PlanFits(*this, Plan, Vals, Count, Defs)) {
        // A plan that does not fit does not prove the variables wrong. After InternalSetVariables
        // dropped the plan, for example, they may still match, and then only the plan is written
        // again.
        if (NeedNewVariables(*this, Count, Element, Defs))
            MakeVariables(*this, Count, Element, Defs);
        Plan.clear();
        // Recorded from the descriptors rather than the values, so the plan holds what was really
        // made. A long value is noted as stMemo or stBlob, which sends the next run through the
        // full comparison again.
        for (int32_t I = 0; I < Count; ++I) {
            const TSolenFieldDef* D = Defs->GetItem(I);
            Plan.push_back({D->FieldType(), D->Size()});
        }
    }
    WriteVariables(*this, Count, Element, Defs);
}

// Values for host variables and result columns come through here alike. The name may differ from
// the one passed in, so callers that need it must take it from the returned descriptor.
TSolenFieldDef* TSolenSQL::InternalAddFieldDef(TSolenFieldDefs* Defs, const std::string& Name,
                                               TSolenFieldTypes FieldType, int32_t ExtType,
                                               int32_t Size, int32_t Length, int32_t Precision,
                                               int32_t Decimals, bool Nulls,
                                               TSolenKeyIndicator KeyIndicator) {
    // Unique among the result columns, whatever list receives the descriptor.
    std::string N = Name;
    int32_t K = 0;
    // Each try starts from the original name. With ID and ID_1 taken, a further ID is tried as ID,
    // then ID_1, and becomes ID_2, not ID_1_2.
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
    // Used while an error message is being built, where a second exception would hide the real
    // one.
    return SetVarToStr(V);
}

// Returns null for an unknown column. The metadata getters turn that into a neutral value, while
// the value methods go through NeedField and raise.
TSolenFieldDef* TSolenSQL::GetField(const vcl::Variant& Field) const {
    // Reading by position is what every row of a scan does: no conversion.
    if (Field.VarType() == vcl::varInteger)
        return FFieldDefs->GetItem(Field.AsInteger());
    // The other ordinal kinds are positions too. A text such as "3" is not ordinal and is looked
    // up as a name.
    if (CheckVarType(Field, vcl::varInteger))
        return FFieldDefs->GetItem(SetVarToInt(Field));
    return FFieldDefs->FieldByName(SetVarToStr(Field));
}

// Never returns null, since RaiseLastError does not return; callers use the result without a test.
TSolenFieldDef* TSolenSQL::NeedField(const vcl::Variant& Field) {
    TSolenFieldDef* D = GetField(Field);
    if (!D)
        RaiseLastError(SlxExceptionClass<ESolenException>(),
                       vcl::Format(SLX_ERR_FIELD_NOT_FOUND, VarText(Field)), 0);
    return D;
}

TSolenBlobStream* TSolenSQL::FieldBlob(TSolenFieldDef* Def) {
    // Streams are found by column name. That is one reason InternalAddFieldDef keeps names unique:
    // two long columns selected under the same name would otherwise share a stream.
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
    // An unknown column gives an empty name here and stUnknown, 0 or false in the getters below.
    // As 0 and false are also real answers, use FindField to learn whether a name exists.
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
    // OldIndicators first carries out a deferred copy of the old record, so the comparison never
    // sees the indicators of a former row.
    const bool B = GetNullIndicator(OldIndicators(), D->FieldNo());
    // Decided before the bytes are compared: setting a 0 to NULL leaves the same zero bytes in the
    // record, and only the indicator shows the change.
    if (A != B)
        return true;
    const uint8_t* Cur = FRecordBuffer.get();
    const uint8_t* Old = OldRecordBuffer();
    switch (D->FieldType()) {
        case stString: {
            if (!Cur || !Old)
                return false;
            // The last byte of the slot is left for the terminator and is not compared.
            const int32_t N = D->Size() - 1;
            for (int32_t I = 0; I < N; ++I) {
                const uint8_t X = Cur[D->Offset() + I];
                const uint8_t Y = Old[D->Offset() + I];
                if (X != Y)
                    return true;
                // Both bytes are zero here, so both texts end. What follows is left over from
                // longer values and must not count: "ab" is unchanged even if other bytes lie
                // behind its terminator.
                if (X == 0)
                    break;
            }
            return false;
        }
        case stMemo:
        case stBlob:
            // The record buffers are not compared for a long column; its stream keeps track of
            // changes itself.
            return FBlobManager->BlobByName(D->Name())->Modified();
        default:
            if (D->Size() <= 0 || !Cur || !Old)
                return false;
            // Every other type is compared as raw bytes over its whole slot.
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
        // Any miss falls through to ReadFieldValue: an unknown position raises there, and a column
        // without a reader or a missing record is handed to GetFieldData.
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
    // The same reader as in GetFieldValue, so a column gives the same value by name as by
    // position.
    if (const TSolenSlotReader Read = D->SlotReader(); Read && FRecordBuffer)
        return Read(*this, FRecordBuffer.get() + D->Offset(), D->Size());
    const TSolenFieldTypes T = D->FieldType();
    return GetFieldData(FRecordBuffer.get(), D->Offset(), D->Size(), T,
                        T == stMemo || T == stBlob ? FieldBlob(D) : nullptr);
}

vcl::Variant TSolenSQL::GetOldValue(const vcl::Variant& Field) {
    // OldRecordBuffer, called below, first brings in the old record if it still lies in the row
    // buffer.
    TSolenFieldDef* D = NeedField(Field);
    // A long column has one stream: its old value is its current one.
    return GetFieldData(OldRecordBuffer(), D->Offset(), D->Size(), D->FieldType(), FieldBlob(D));
}

void TSolenSQL::CopyOldRecord() const {
    // Held in 64 bits so that the offsets below are computed in 64 bits: row 999 with records of
    // 3000000 bytes starts at 2997000000, beyond a signed 32-bit integer.
    const int64_t Row = FOldRecordRow;
    // Reset before anything else, so one request is served once. A row outside the buffer is
    // dropped too, and the old record then stays as it was.
    FOldRecordRow = -1;
    if (Row >= FRowCapacity)
        return;
    // Rows lie one after another: with records of 200 bytes, row 3 starts at byte 600. The
    // indicators are in a buffer of their own with their own row size, and both have to come from
    // the same row.
    if (FOldRecordBuffer && FRowBuffer && FRecordSize > 0)
        std::memcpy(FOldRecordBuffer.get(), FRowBuffer.get() + Row * FRecordSize,
                    static_cast<size_t>(FRecordSize));
    if (FOldIndicators && FRowIndicators && FIndicatorSize > 0)
        std::memcpy(FOldIndicators.get(), FRowIndicators.get() + Row * FIndicatorSize,
                    static_cast<size_t>(FIndicatorSize));
}

// Changes the current record only. The old record keeps the former value, which is what
// IsFieldDirty and GetOldValue need.
void TSolenSQL::SetFieldValue(const vcl::Variant& Field, const vcl::Variant& Value) {
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    TSolenFieldDef* D = NeedField(Field);
    // NULL is held in the indicator, not in the bytes, so it never reaches PutFieldData.
    if (vcl::VarIsNull(Value)) {
        InternalClearField(D, true);
        return;
    }
    PutFieldData(FRecordBuffer.get(), D->Offset(), D->Size(), D->FieldType(), Value, FieldBlob(D));
    // After the write, so a value that cannot be converted raises before a NULL column is marked
    // as filled.
    PutNullIndicator(FIndicators.get(), D->FieldNo(), false);
}

void TSolenSQL::InternalClearField(TSolenFieldDef* Def, bool SetNull) {
    // The bytes are zeroed in both cases. With SetNull false the column then holds a real zero
    // value, such as 0 or an empty text.
    if (FRecordBuffer && Def->Size() > 0)
        std::memset(FRecordBuffer.get() + Def->Offset(), 0, static_cast<size_t>(Def->Size()));
    PutNullIndicator(FIndicators.get(), Def->FieldNo(), SetNull);
}

void TSolenSQL::ClearField(const std::string& Name) {
    // An unknown name is passed over without an error, unlike in SetFieldValue.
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
        // Hidden key columns keep both value and indicator.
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
        // Skips the same columns as Clear, but the others end as zero values instead of NULL.
        if (D->KeyIndicator() != kiHiddenKeyField)
            InternalClearField(D, false);
    }
}

}  // namespace slx
