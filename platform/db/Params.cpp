// Framework parameters and their list.
#include "platform/db/Params.h"

#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"

namespace vcl {

namespace {

// Picks the field type that can hold the variant's range: a byte (0 to 255) fits a signed 16-bit
// smallint, while a word (up to 65535) does not and needs ftInteger. Null and Empty give
// ftUnknown.
TFieldType FieldTypeOfVariant(const Variant& V) {
    switch (V.VarType() & varTypeMask) {
        case varSmallint:
        case varShortInt:
        case varByte:
            return ftSmallint;
        case varInteger:
        case varWord:
        case varLongWord:
            return ftInteger;
        case varInt64:
            return ftLargeint;
        case varSingle:
        case varDouble:
            return ftFloat;
        case varCurrency:
            return ftCurrency;
        case varDate:
            return ftDateTime;
        case varBoolean:
            return ftBoolean;
        case varString:
        case varOleStr:
            return ftString;
        default:
            return V.IsArray() ? ftBlob : ftUnknown;
    }
}

// The variant type a value takes for a field type. varEmpty means there is no conversion target,
// and SetDataType then leaves the value as it is.
TVarType VarTypeOfField(TFieldType T) {
    switch (T) {
        case ftString:
        case ftFixedChar:
        case ftMemo:
        case ftWideString:
            return varString;
        case ftSmallint:
            return varSmallint;
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return varInteger;
        case ftLargeint:
            return varInt64;
        case ftBoolean:
            return varBoolean;
        case ftFloat:
        case ftBCD:
            return varDouble;
        case ftCurrency:
            return varCurrency;
        case ftDate:
        case ftTime:
        case ftDateTime:
            return varDate;
        default:
            return varEmpty;
    }
}

}  // namespace

// ---------------------------------------------------------------- TParam

TParam::TParam(TParams* Owner, TParamType ParamType) : FOwner(Owner), FParamType(ParamType) {
    // The parameter enters its owner's list here, so CreateParam and TParams::Assign must not add
    // it again.
    if (FOwner)
        FOwner->FItems.push_back(this);
}

TParam::~TParam() {
    if (FOwner)
        FOwner->RemoveParam(this);
}

// RemoveParam resets FOwner, so whichever of this and the destructor runs first detaches the
// parameter and the other skips it.
void TParam::BeforeDestruction() {
    if (FOwner)
        FOwner->RemoveParam(this);
    TPersistent::BeforeDestruction();
}

int TParam::Index() const {
    if (!FOwner)
        return -1;
    for (size_t I = 0; I < FOwner->FItems.size(); ++I)
        if (FOwner->FItems[I] == this)
            return int(I);
    return -1;
}

// Converts a value already held to the new type, so the text "12" becomes the integer 12 under
// ftInteger. A value that VarAsType rejects is cleared and no exception reaches the caller.
void TParam::SetDataType(TFieldType Value) {
    FDataType = Value;
    if (IsNull())
        return;
    TVarType T = VarTypeOfField(Value);
    if (T == varEmpty || FValue.IsArray())
        return;
    try {
        FValue = VarAsType(FValue, T);
    } catch (const EVariantError&) {
        Clear();
    }
}

void TParam::SetValue(const Variant& Value) {
    // The type is taken from the value only while it is still unknown; later values do not change
    // it.
    if (FDataType == ftUnknown)
        FDataType = FieldTypeOfVariant(Value);
    // Empty is stored as Null and leaves the parameter unbound, whereas an explicit Null counts as
    // a bound value.
    FValue = Value.IsEmpty() ? Variant::Null() : Value;
    FBound = !Value.IsEmpty();
}

// Stores type and value as given, with no conversion, and marks the parameter bound whatever the
// value is.
void TParam::SetTyped(TFieldType Type, const Variant& Value) {
    FDataType = Type;
    FValue = Value;
    FBound = true;
}

void TParam::Assign(TPersistent* Source) {
    // FOwner is not copied, so the target stays in its own list.
    if (auto* P = dynamic_cast<TParam*>(Source)) {
        FName = P->FName;
        FDataType = P->FDataType;
        FParamType = P->FParamType;
        FValue = P->FValue;
        FBound = P->FBound;
        return;
    }
    // A field supplies name, type and value but no parameter kind, so FParamType keeps its
    // setting. A null field gives a bound Null.
    if (auto* F = dynamic_cast<TField*>(Source)) {
        FName = F->FieldName();
        FDataType = F->DataType();
        FValue = F->AsVariant();
        FBound = true;
        return;
    }
    TPersistent::Assign(Source);
}

void TParam::AssignTo(TPersistent* Dest) {
    if (auto* F = dynamic_cast<TField*>(Dest)) {
        // A Null value clears the field.
        F->SetAsVariant(FValue);
        return;
    }
    TPersistent::AssignTo(Dest);
}

bool TParam::IsEqual(const TParam* Other) const {
    // Names are compared case-sensitively here, unlike in FindParam. The variant types must match
    // too, so an integer 1 and a double 1.0 differ.
    return Other && FName == Other->FName && FDataType == Other->FDataType &&
           FParamType == Other->FParamType && FBound == Other->FBound &&
           FValue.VarType() == Other->FValue.VarType() && FValue == Other->FValue;
}

// ---------------------------------------------------------------- TParams

TParams::~TParams() {
    Clear();
}

TParam* TParams::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        TList::Error(Index);
    return FItems[size_t(Index)];
}

TParam* TParams::AddParam(TParam* Value) {
    // Leaving the old list resets FOwner, which makes the next test add the parameter here. One
    // already in this list passes both tests, so it is not listed twice.
    if (Value->FOwner && Value->FOwner != this)
        Value->FOwner->RemoveParam(Value);
    if (Value->FOwner != this) {
        Value->FOwner = this;
        FItems.push_back(Value);
    }
    return Value;
}

// Only detaches the parameter; it is not freed, and whoever removed it must see to that.
void TParams::RemoveParam(TParam* Value) {
    for (auto It = FItems.begin(); It != FItems.end(); ++It)
        if (*It == Value) {
            FItems.erase(It);
            break;
        }
    Value->FOwner = nullptr;
}

TParam* TParams::CreateParam(TFieldType FldType, const std::string& ParamName,
                             TParamType ParamType) {
    auto* P = Create<TParam>(this, ParamType);
    P->FName = ParamName;
    P->FDataType = FldType;
    return P;
}

void TParams::Clear() {
    std::vector<TParam*> Items;
    // The list is emptied and each FOwner reset before Free, because a parameter that still had
    // its owner would call RemoveParam during its destruction and change the list being walked.
    Items.swap(FItems);
    for (TParam* P : Items) {
        P->FOwner = nullptr;
        P->Free();
    }
}

// Ignores case and returns the first match, so a later parameter with the same name can't be
// reached this way.
TParam* TParams::FindParam(const std::string& Value) const {
    for (TParam* P : FItems)
        if (AnsiSameText(P->Name(), Value))
            return P;
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& Value) const {
    TParam* P = FindParam(Value);
    if (!P)
        DatabaseErrorFmt(SParameterNotFound, {Value}, dynamic_cast<TComponent*>(FOwner));
    return P;
}

// Copies type, kind and bound state along with the value, for parameters whose names match; the
// rest of this list stays unchanged.
void TParams::AssignValues(TParams* Value) {
    for (TParam* Src : Value->FItems)
        if (TParam* P = FindParam(Src->Name()))
            P->Assign(Src);
}

// One name gives the plain value; several give a variant array in name order. "A;B" yields bounds
// 0 to 1, with A's value at 0.
Variant TParams::ParamValues(const std::string& ParamName) const {
    if (ParamName.find(';') == std::string::npos)
        return ParamByName(ParamName)->Value();
    std::vector<TParam*> List;
    size_t Pos = 0;
    while (Pos < ParamName.size()) {
        std::string N = ExtractFieldName(ParamName, Pos);
        if (!N.empty())
            List.push_back(ParamByName(N));
    }
    Variant R = VarArrayCreate(0, int(List.size()) - 1, varVariant);
    for (size_t I = 0; I < List.size(); ++I)
        R.PutElement(int(I), List[I]->Value());
    return R;
}

void TParams::SetParamValues(const std::string& ParamName, const Variant& Value) {
    if (ParamName.find(';') == std::string::npos)
        return ParamByName(ParamName)->SetValue(Value);
    size_t Pos = 0;
    int I = 0;
    while (Pos < ParamName.size()) {
        std::string N = ExtractFieldName(ParamName, Pos);
        if (!N.empty())
            ParamByName(N)->SetValue(Value.GetElement(I++));
    }
}

// Compares position by position, so the same parameters in another order are not equal.
bool TParams::IsEqual(const TParams* Value) const {
    if (!Value || Value->Count() != Count())
        return false;
    for (int I = 0; I < Count(); ++I)
        if (!FItems[size_t(I)]->IsEqual(Value->FItems[size_t(I)]))
            return false;
    return true;
}

void TParams::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TParams*>(Source)) {
        // Without this test, assigning a list to itself would free the parameters before they were
        // copied.
        if (S == this)
            return;
        Clear();
        // Each copy is a new parameter that joins this list on construction, which keeps the
        // source's order.
        for (TParam* P : S->FItems)
            Create<TParam>(this)->Assign(P);
        return;
    }
    TPersistent::Assign(Source);
}

}  // namespace vcl
