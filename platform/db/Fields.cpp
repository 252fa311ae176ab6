// TField (buffer access, state values, conversions' defaults), the field
// list, string and numeric fields.
#include "platform/db/Fields.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/db/DataSet.h"
#include "platform/vcl/ScopeExit.h"

namespace vcl {

// ---------------------------------------------------------------- TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
    // Skipped when BeforeDestruction has run, because that already removed the field and cleared
    // FDataSet.
    if (FDataSet)
        FDataSet->FFields->Remove(this);
}

void TField::BeforeDestruction() {
    if (FDataSet) {
        FDataSet->FFields->Remove(this);
        FDataSet = nullptr;
    }
    TComponent::BeforeDestruction();
}

void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet)
        return;
    // The checks come before any change, so a refused move leaves the field in its old dataset.
    // Both datasets have to be closed, and the new one may not already hold a field of this name.
    if (FDataSet)
        FDataSet->CheckInactive();
    if (Value) {
        Value->CheckInactive();
        if (!FFieldName.empty() && Value->FindField(FFieldName))
            DatabaseErrorFmt(SDuplicateFieldName, {FFieldName}, Value);
    }
    if (FDataSet)
        FDataSet->FFields->Remove(this);
    FDataSet = Value;
    if (FDataSet)
        FDataSet->FFields->Add(this);
}

void TField::SetFieldName(const std::string& Value) {
    // A change of case alone passes without a search. A field without a dataset is not checked
    // here; SetDataSet does that when it is attached.
    if (FDataSet && !AnsiSameText(Value, FFieldName)) {
        TField* Other = FDataSet->FindField(Value);
        if (Other && Other != this)
            DatabaseErrorFmt(SDuplicateFieldName, {Value}, FDataSet);
    }
    FFieldName = Value;
}

void TField::SetSize(int Value) {
    // The size shapes the record buffers, so it may not change while the dataset is open. A field
    // without a dataset can be changed freely.
    if (FDataSet)
        FDataSet->CheckInactive();
    FSize = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (FDataSet)
        FDataSet->CheckInactive();
    FFieldKind = Value;
}

// Position in the dataset's field list, or -1 when the field belongs to no dataset.
int TField::Index() const {
    return FDataSet ? FDataSet->FFields->IndexOf(this) : -1;
}

bool TField::CanModify() const {
    return !FReadOnly && FDataSet && FDataSet->State() != dsInactive && FDataSet->CanModify();
}

// Copies the raw value into Buffer and returns false for null. A null Buffer asks just whether
// there is a value, which is how IsNull uses it. Buffer must have room for the type's raw form,
// such as two bytes for a smallint.
bool TField::GetData(void* Buffer) const {
    // Every field read of a scan comes here: straight on to the dataset.
    if (FDataSet && !FValidating && FDataSet->State() != dsInactive) [[likely]]
        return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
    return GetOtherData(Buffer);
}

// The rare cases: no dataset, a running OnValidate, or a closed dataset. Kept apart so that
// GetData stays short.
bool TField::GetOtherData(void* Buffer) const {
    if (!FDataSet)
        DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    if (FValidating) {
        // OnValidate sees the value being written.
        if (!FValueBuffer)
            return false;
        if (Buffer)
            std::memcpy(Buffer, FValueBuffer, size_t(DataSize()));
        return true;
    }
    DatabaseError(SDataSetClosed, FDataSet);
}

// Hands the raw value to the dataset, which must be open. Range checks and conversions belong to
// the typed setters that call this.
void TField::SetData(const void* Buffer) {
    if (!FDataSet)
        DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    if (FDataSet->State() == dsInactive)
        DatabaseError(SDataSetClosed, FDataSet);
    FDataSet->SetFieldData(this, Buffer);
}

void TField::Validate(const void* Buffer) {
    if (!FOnValidate)
        return;
    // Set up before the flags, so they are reset even when the handler throws to refuse the value.
    // Otherwise later reads would go to a buffer that may no longer exist.
    TScopeExit Restore([this] {
        FValidating = false;
        FValueBuffer = nullptr;
    });
    FValidating = true;
    // From here until the handler returns, GetData answers from this buffer, so reading the field
    // inside OnValidate gives the new value.
    FValueBuffer = Buffer;
    FOnValidate(this);
}

void TField::Change() {
    if (FOnChange)
        FOnChange(this);
}

bool TField::IsNull() const {
    return !GetData(nullptr);
}

// Raises for a conversion the field class does not offer. The value-returning defaults below have
// no return after it and depend on it not coming back.
void TField::AccessError(const std::string& TypeName) const {
    DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName});
}

void TField::RangeError(double Value, double Min, double Max) const {
    DatabaseErrorFmt(SFieldRangeError, {Value, DisplayName(), Min, Max});
}

std::string TField::AsString() const {
    AccessError("String");
}
void TField::SetAsString(const std::string&) {
    AccessError("String");
}
int32_t TField::AsInteger() const {
    AccessError("Integer");
}
void TField::SetAsInteger(int32_t) {
    AccessError("Integer");
}
// Goes through AsInteger, so a class that holds wider numbers has to override it.
int64_t TField::AsLargeInt() const {
    return AsInteger();
}
void TField::SetAsLargeInt(int64_t Value) {
    // Checked before the cast, which would otherwise turn 4294967297 into 1.
    if (Value < INT32_MIN || Value > INT32_MAX)
        RangeError(double(Value), INT32_MIN, INT32_MAX);
    SetAsInteger(int32_t(Value));
}
double TField::AsFloat() const {
    AccessError("Float");
}
void TField::SetAsFloat(double) {
    AccessError("Float");
}
Currency TField::AsCurrency() const {
    return Currency::FromDouble(AsFloat());
}
void TField::SetAsCurrency(Currency Value) {
    SetAsFloat(Value.ToDouble());
}
bool TField::AsBoolean() const {
    AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
    AccessError("Boolean");
}
TDateTime TField::AsDateTime() const {
    AccessError("DateTime");
}
void TField::SetAsDateTime(TDateTime) {
    AccessError("DateTime");
}
Variant TField::AsVariant() const {
    // Null has a Variant form whatever the type, so even a class without its own AsVariant can
    // report it.
    if (IsNull())
        return Variant::Null();
    AccessError("Variant");
}
void TField::SetAsVariant(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) {
        Clear();
        return;
    }
    AccessError("Variant");
}

// Reads the field as if the dataset were in another state, such as dsOldValue. The result is built
// before Restore runs, and the old state also returns when AsVariant throws.
Variant TField::StateValue(TDataSetState State) const {
    if (!FDataSet)
        DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    TDataSetState Old = FDataSet->SetTempState(State);
    TScopeExit Restore([this, Old] { FDataSet->RestoreState(Old); });
    return AsVariant();
}

Variant TField::OldValue() const {
    return StateValue(dsOldValue);
}
Variant TField::NewValue() const {
    return StateValue(dsNewValue);
}

void TField::FocusControl() {
    if (!FDataSet)
        return;
    // The event carries the address of this local pointer, so a receiver may use it during
    // DataEvent but must not keep it.
    TField* Self = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&Self));
}

void TField::Assign(TPersistent* Source) {
    if (auto* F = dynamic_cast<TField*>(Source)) {
        // Null is passed on as Clear. Other values travel as a Variant, so the two fields may
        // differ in type as long as this one accepts the value.
        if (F->IsNull())
            Clear();
        else
            SetAsVariant(F->AsVariant());
        return;
    }
    if (!Source) {
        Clear();
        return;
    }
    TComponent::Assign(Source);
}

// ---------------------------------------------------------------- TFields

TField* TFields::Fields(int Index) const {
    if (Index < 0 || Index >= Count())
        DatabaseError(SFieldIndexError, FDataSet);
    return FList[size_t(Index)];
}

// Linear search that ignores case; gives nullptr when the name is missing, where FieldByName
// raises. Code that reads many rows does better to look a field up once.
TField* TFields::FindField(const std::string& FieldName) const {
    for (TField* F : FList)
        if (AnsiSameText(F->FieldName(), FieldName))
            return F;
    return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F)
        DatabaseErrorFmt(SFieldNotFound, {FieldName}, FDataSet);
    return F;
}

int TFields::IndexOf(const TField* Field) const {
    for (size_t I = 0; I < FList.size(); ++I)
        if (FList[I] == Field)
            return int(I);
    return -1;
}

// Takes the field out without destroying it. A field that is not in the list is ignored.
void TFields::Remove(TField* Field) {
    for (auto It = FList.begin(); It != FList.end(); ++It)
        if (*It == Field) {
            FList.erase(It);
            return;
        }
}

// ---------------------------------------------------------------- TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // The qualified call sets the default width directly, without the range check of
    // TStringField::SetSize.
    TField::SetSize(20);
}

void TStringField::SetSize(int Value) {
    if (Value < 1 || Value > 8192)
        DatabaseError(SInvalidFieldSize, FDataSet);
    TField::SetSize(Value);
}

// Keeps flag and data type in step, since code such as the date-time fields' shows that behaviour
// is chosen by DataType().
void TStringField::SetFixedChar(bool Value) {
    FFixedChar = Value;
    SetDataType(Value ? ftFixedChar : ftString);
}

namespace {

// A zero-filled buffer of N bytes, on the stack while it is short: every
// text read of a scan needs one.
class TTextBuffer {
public:
    explicit TTextBuffer(size_t N) {
        // 128 bytes still fit on the stack; 129 go to the heap. FData already points to FSmall
        // here because member initializers run before the constructor body.
        if (N > sizeof FSmall) {
            FBig = std::make_unique<char[]>(N);
            FData = FBig.get();
        }
        std::memset(FData, 0, N);
    }
    // A copied FData would still point into the other object's FSmall, so copying is ruled out.
    TTextBuffer(const TTextBuffer&) = delete;
    TTextBuffer& operator=(const TTextBuffer&) = delete;
    char* Data() { return FData; }

private:
    char FSmall[128];
    std::unique_ptr<char[]> FBig;
    char* FData = FSmall;
};

}  // namespace

// Buf needs DataSize() + 1 bytes, the last for the terminator set here. Translation works in
// place, and the false flag marks the reading direction; SetAsString passes true.
bool TStringField::ReadText(char* Buf) const {
    if (!GetData(Buf))
        return false;
    Buf[DataSize()] = '\0';
    if (FTransliterate && FDataSet)
        FDataSet->Translate(Buf, Buf, false);
    return true;
}

bool TStringField::GetValue(std::string& Value) const {
    TTextBuffer Buf(size_t(DataSize()) + 1);
    if (!ReadText(Buf.Data()))
        return false;
    // Assigned as a C string, so the value ends at the first zero byte.
    Value = Buf.Data();
    return true;
}

std::string TStringField::AsString() const {
    std::string S;
    return GetValue(S) ? S : std::string();
}

void TStringField::SetAsString(const std::string& Value) {
    std::vector<char> Buf(size_t(DataSize()) + 1, '\0');
    // Text beyond Size() is cut without an error: with a size of 5, "abcdefg" is stored as
    // "abcde". The zero-filled buffer supplies the terminator.
    std::memcpy(Buf.data(), Value.data(), std::min(Value.size(), size_t(Size())));
    if (FTransliterate && FDataSet)
        FDataSet->Translate(Buf.data(), Buf.data(), true);
    SetData(Buf.data());
}

// Null arrives here as an empty text and gets no special treatment, unlike in AsBoolean.
int32_t TStringField::AsInteger() const {
    std::string S = AsString();
    int32_t V = 0;
    if (!TryStrToInt(S, V))
        DatabaseErrorFmt(SInvalidIntegerValue, {S, DisplayName()});
    return V;
}

int64_t TStringField::AsLargeInt() const {
    std::string S = AsString();
    int64_t V = 0;
    if (!TryStrToInt64(S, V))
        DatabaseErrorFmt(SInvalidIntegerValue, {S, DisplayName()});
    return V;
}

double TStringField::AsFloat() const {
    std::string S = AsString();
    double V = 0;
    if (!TryStrToFloat(S, V))
        DatabaseErrorFmt(SInvalidFloatValue, {S, DisplayName()});
    return V;
}

// After trimming, the first letter alone decides: T, Y or 1 is true, F, N or 0 is false, in either
// case. Null and blank text give false; another first letter raises.
bool TStringField::AsBoolean() const {
    std::string S = AnsiUpperCase(Trim(AsString()));
    if (S.empty())
        return false;
    char C = S[0];
    if (C == 'T' || C == 'Y' || C == '1')
        return true;
    if (C == 'F' || C == 'N' || C == '0')
        return false;
    DatabaseErrorFmt(SInvalidBoolValue, {S, DisplayName()});
}

TDateTime TStringField::AsDateTime() const {
    std::string S = AsString();
    TDateTime V;
    if (!TryStrToDateTime(S, V))
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    return V;
}

Variant TStringField::AsVariant() const {
    // Straight from the buffer into the Variant, with no string between.
    TTextBuffer Buf(size_t(DataSize()) + 1);
    if (!ReadText(Buf.Data()))
        return Variant::Null();
    return Variant(std::string_view(Buf.Data()));
}

void TStringField::SetAsVariant(const Variant& Value) {
    // An empty string is not null here: it is stored as an empty text, while the numeric fields
    // clear on blank text.
    if (Value.IsNull() || Value.IsEmpty())
        Clear();
    else
        SetAsString(VarToStr(Value));
}

// ---------------------------------------------------------------- numbers

void TNumericField::SetAsVariant(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) {
        Clear();
        return;
    }
    if (VarIsStr(Value)) {
        SetAsString(Value.AsString());
        return;
    }
    double D = 0;
    int64_t I = 0;
    // Whole numbers travel as int64 and not as double, which is exact only up to 2^53:
    // 9007199254740993 would arrive as 9007199254740992.
    bool Ordinal = VarIsOrdinal(Value);
    try {
        if (Ordinal)
            I = Value.AsInt64();
        else
            D = Value.AsDouble();
    } catch (const EVariantError&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    // Outside the try block, so that range errors and errors from event handlers keep their own
    // message.
    if (Ordinal)
        SetAsLargeInt(I);
    else
        SetAsFloat(D);
}

void TNumericField::SetIntegerText(const std::string& Value) {
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    int64_t V = 0;
    if (!TryStrToInt64(Value, V))
        DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
    // Parsed as 64 bits and passed to the virtual setter, so each class applies its own limits and
    // an oversized number gives a range error, not a parse error.
    SetAsLargeInt(V);
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftInteger);
}

bool TIntegerField::GetValue(int32_t& Value) const {
    int32_t V = 0;
    if (!GetData(&V))
        return false;
    Value = V;
    return true;
}

void TIntegerField::CheckRange(int64_t Value, int64_t TypeMin, int64_t TypeMax) const {
    int64_t Min = TypeMin, Max = TypeMax;
    // Both limits at 0 mean that none are set. Otherwise they replace the type's bounds as a pair:
    // with 0 and 10, both -1 and 11 raise.
    if (FMinValue != 0 || FMaxValue != 0) {
        Min = FMinValue;
        Max = FMaxValue;
    }
    if (Value < Min || Value > Max)
        RangeError(double(Value), double(Min), double(Max));
}

std::string TIntegerField::AsString() const {
    // Uses IsNull and the virtual AsInteger instead of GetValue, so TSmallintField, whose raw
    // value is two bytes, can inherit it.
    return IsNull() ? std::string() : IntToStr(AsInteger());
}

void TIntegerField::SetAsString(const std::string& Value) {
    SetIntegerText(Value);
}

int32_t TIntegerField::AsInteger() const {
    int32_t V = 0;
    return GetValue(V) ? V : 0;
}

void TIntegerField::SetAsInteger(int32_t Value) {
    CheckRange(Value, INT32_MIN, INT32_MAX);
    SetData(&Value);
}

void TIntegerField::SetAsLargeInt(int64_t Value) {
    // Checks the 64-bit value before the cast. SetAsInteger is virtual and checks again, which
    // brings in the narrower bounds of a smallint field.
    CheckRange(Value, INT32_MIN, INT32_MAX);
    SetAsInteger(int32_t(Value));
}

void TIntegerField::SetAsFloat(double Value) {
    // The half allows for rounding: 2147483647.4 rounds to the largest int32 and passes,
    // 2147483647.5 does not. The condition is negated so that NaN, for which the comparisons are
    // false, also raises.
    if (!(Value >= double(INT32_MIN) - 0.5 && Value < double(INT32_MAX) + 0.5))
        RangeError(Value, INT32_MIN, INT32_MAX);
    SetAsLargeInt(std::llround(Value));
}

Variant TIntegerField::AsVariant() const {
    int32_t V = 0;
    return GetValue(V) ? Variant(V) : Variant::Null();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftSmallint);
}

int32_t TSmallintField::AsInteger() const {
    // The raw value has two bytes, so the inherited GetValue with its four-byte variable does not
    // fit. That is why the readers are overridden here.
    int16_t V = 0;
    return GetData(&V) ? V : 0;
}

void TSmallintField::SetAsInteger(int32_t Value) {
    // The cast below would otherwise wrap: 40000 would be stored as -25536.
    CheckRange(Value, INT16_MIN, INT16_MAX);
    int16_t V = int16_t(Value);
    SetData(&V);
}

Variant TSmallintField::AsVariant() const {
    int16_t V = 0;
    return GetData(&V) ? Variant(short(V)) : Variant::Null();
}

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftLargeint);
}

bool TLargeintField::GetValue(int64_t& Value) const {
    int64_t V = 0;
    if (!GetData(&V))
        return false;
    Value = V;
    return true;
}

std::string TLargeintField::AsString() const {
    int64_t V = 0;
    return GetValue(V) ? IntToStr(V) : std::string();
}

void TLargeintField::SetAsString(const std::string& Value) {
    SetIntegerText(Value);
}

int32_t TLargeintField::AsInteger() const {
    return int32_t(AsLargeInt());
}

int64_t TLargeintField::AsLargeInt() const {
    int64_t V = 0;
    return GetValue(V) ? V : 0;
}

void TLargeintField::SetAsLargeInt(int64_t Value) {
    SetData(&Value);
}

void TLargeintField::SetAsFloat(double Value) {
    // The bounds are -2^63 and 2^63. The lower one fits into an int64 and is allowed; the upper
    // one is one too large and is shut out by the strict comparison. NaN raises too.
    if (!(Value >= -9.2233720368547758e18 && Value < 9.2233720368547758e18))
        RangeError(Value, -9.2233720368547758e18, 9.2233720368547758e18);
    SetAsLargeInt(std::llround(Value));
}

Variant TLargeintField::AsVariant() const {
    int64_t V = 0;
    // int64_t may be long or long long depending on the platform; the cast settles which Variant
    // constructor is chosen.
    return GetValue(V) ? Variant(static_cast<long long>(V)) : Variant::Null();
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFloat);
}

std::string TFloatField::AsString() const {
    // IsNull is asked first because AsFloat turns null into 0, which would show as a number.
    return IsNull() ? std::string() : FloatToStr(AsFloat());
}

void TFloatField::SetAsString(const std::string& Value) {
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    double V = 0;
    if (!TryStrToFloat(Value, V))
        DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
    SetAsFloat(V);
}

int32_t TFloatField::AsInteger() const {
    double V = AsFloat();
    if (!(V >= double(INT32_MIN) - 0.5 && V < double(INT32_MAX) + 0.5))
        RangeError(V, INT32_MIN, INT32_MAX);
    // Rounds to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5 gives
    // -3.
    return int32_t(std::llround(V));
}

int64_t TFloatField::AsLargeInt() const {
    return std::llround(AsFloat());
}

double TFloatField::AsFloat() const {
    double V = 0;
    return GetData(&V) ? V : 0;
}

void TFloatField::SetAsFloat(double Value) {
    SetData(&Value);
}

Variant TFloatField::AsVariant() const {
    double V = 0;
    return GetData(&V) ? Variant(V) : Variant::Null();
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    // The value is still held as a double, as in TFloatField.
    SetCurrency(true);
}

Variant TCurrencyField::AsVariant() const {
    double V = 0;
    // Converted to Currency, so the Variant carries a money type and not a float, unlike in the
    // base class.
    return GetData(&V) ? Variant(Currency::FromDouble(V)) : Variant::Null();
}

}  // namespace vcl
