// Boolean, date-time, bytes and blob fields, and the field class of each type.
#include <cstring>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

namespace vcl {

// ---------------------------------------------------------------- TBooleanField

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBoolean);
}

namespace {

// Splits at the first semicolon: "Yes;No" gives "Yes" and "No". Without a semicolon the whole text
// is TrueText and FalseText is empty.
void SplitDisplayValues(const std::string& Values, std::string& TrueText, std::string& FalseText) {
    size_t Pos = Values.find(';');
    TrueText = Values.substr(0, Pos);
    FalseText = Pos == std::string::npos ? std::string() : Values.substr(Pos + 1);
}

// True when Value is a beginning of Text, ignoring case: "y" and "YE" match "Yes", "Yess" does
// not. An empty Text matches nothing, so a missing display value cannot be chosen by input.
bool MatchesPrefix(const std::string& Value, const std::string& Text) {
    return !Text.empty() && Value.size() <= Text.size() &&
           AnsiSameText(Value, Text.substr(0, Value.size()));
}

}  // namespace

// Null gives an empty text, which differs from false unless the false display text is empty too.
std::string TBooleanField::AsString() const {
    int16_t V = 0;
    if (!GetData(&V))
        return std::string();
    std::string T, F;
    SplitDisplayValues(FDisplayValues, T, F);
    return V ? T : F;
}

void TBooleanField::SetAsString(const std::string& Value) {
    std::string S = Trim(Value);
    if (S.empty()) {
        Clear();
        return;
    }
    std::string T, F;
    SplitDisplayValues(FDisplayValues, T, F);
    // The false text is tried first, so it wins when a prefix fits both. With "On;Off" the input
    // "o" sets false, and "on" is needed for true.
    if (MatchesPrefix(S, F))
        SetAsBoolean(false);
    else if (MatchesPrefix(S, T))
        SetAsBoolean(true);
    else
        DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
}

// Null reads as false. Callers that must tell the two apart use IsNull or AsVariant.
bool TBooleanField::AsBoolean() const {
    int16_t V = 0;
    return GetData(&V) && V != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
    int16_t V = Value ? 1 : 0;
    SetData(&V);
}

Variant TBooleanField::AsVariant() const {
    int16_t V = 0;
    return GetData(&V) ? Variant(V != 0) : Variant::Null();
}

void TBooleanField::SetAsVariant(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty())
        return Clear();
    // Text goes through the display values rather than the Variant's own conversion, so "No" is
    // understood if the field shows it.
    if (VarIsStr(Value))
        return SetAsString(Value.AsString());
    bool B = false;
    try {
        B = Value.AsBoolean();
    } catch (const EVariantError&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    // Outside the try block, so an EVariantError raised while the value is stored, for instance by
    // an event handler, is not reported as a conversion error.
    SetAsBoolean(B);
}

// ---------------------------------------------------------------- date-time fields

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftDateTime);
}
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) {
    SetDataType(ftDate);
}
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) {
    SetDataType(ftTime);
}

// Reads the raw record and turns it into a TDateTime according to DataType. Returns false for null
// and leaves Value alone; a stored value that cannot be converted raises SFieldValueError.
bool TDateTimeField::GetValue(TDateTime& Value) const {
    TDateTimeRec Rec;
    std::memset(&Rec, 0, sizeof Rec);
    if (!GetData(&Rec))
        return false;
    // A date column's valid day: what TimeStampToDateTime makes of it, without the call.
    if (DataType() == ftDate && Rec.Date > 0) {
        // DateDelta is the stored day number that corresponds to TDateTime zero, so a Rec.Date of
        // DateDelta + 2 gives 2.0. Days of 0 or less skip this path and go through the checked
        // conversion below.
        Value = TDateTime(double(Rec.Date - DateDelta));
        return true;
    }
    TTimeStamp TS;
    try {
        switch (DataType()) {
            case ftDate:
                TS.Date = Rec.Date;
                TS.Time = 0;
                break;
            case ftTime:
                // Gives a time column the day that maps to zero, so the result holds just the
                // fraction of a day.
                TS.Date = DateDelta;
                TS.Time = Rec.Time;
                break;
            default:
                TS = MSecsToTimeStamp(Rec.DateTime);
                break;
        }
        Value = TimeStampToDateTime(TS);
    } catch (const EConvertError&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    return true;
}

// Null gives a default TDateTime, so it cannot be told from a stored value equal to that default.
TDateTime TDateTimeField::AsDateTime() const {
    TDateTime V;
    return GetValue(V) ? V : TDateTime();
}

// Stores the part the column type keeps: a date field drops the time of day, a time field drops
// the day, and a date-time field keeps both as milliseconds.
void TDateTimeField::SetAsDateTime(TDateTime Value) {
    TDateTimeRec Rec;
    std::memset(&Rec, 0, sizeof Rec);
    TTimeStamp TS = DateTimeToTimeStamp(Value);
    switch (DataType()) {
        case ftDate:
            // Day numbers in a time stamp start at 1. A time field has no such check because its
            // day is thrown away.
            if (TS.Date <= 0)
                DatabaseErrorFmt(SFieldValueError, {DisplayName()});
            Rec.Date = TS.Date;
            break;
        case ftTime:
            Rec.Time = TS.Time;
            break;
        default:
            if (TS.Date <= 0)
                DatabaseErrorFmt(SFieldValueError, {DisplayName()});
            Rec.DateTime = TimeStampToMSecs(TS);
            break;
    }
    SetData(&Rec);
}

std::string TDateTimeField::AsString() const {
    TDateTime V;
    if (!GetValue(V))
        return std::string();
    switch (DataType()) {
        case ftDate:
            return DateToStr(V);
        case ftTime:
            return TimeToStr(V);
        default:
            return DateTimeToStr(V);
    }
}

void TDateTimeField::SetAsString(const std::string& Value) {
    // Blank input means null, not an error.
    if (Trim(Value).empty())
        return Clear();
    TDateTime V;
    // One parser serves the three types. A date field accepts a text that also has a time, and
    // SetAsDateTime then drops that time.
    if (!TryStrToDateTime(Value, V))
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    SetAsDateTime(V);
}

Variant TDateTimeField::AsVariant() const {
    TDateTime V;
    return GetValue(V) ? Variant(V) : Variant::Null();
}

void TDateTimeField::SetAsVariant(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty())
        return Clear();
    // Text is parsed by SetAsString so that blank input clears the field, which the Variant's own
    // date conversion would not do.
    if (VarIsStr(Value))
        return SetAsString(Value.AsString());
    TDateTime V;
    try {
        V = Value.AsDate();
    } catch (const EVariantError&) {
        DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    }
    SetAsDateTime(V);
}

// ---------------------------------------------------------------- bytes fields

namespace {

// Null clears; a byte array or a text becomes the field's bytes.
void SetBytesValue(TField* F, const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty())
        return F->Clear();
    if (!Value.IsArray())
        return F->SetAsString(VarToStr(Value));
    std::string S;
    try {
        // Runs over the array's own bounds, so it need not start at 0. Each element keeps its low
        // eight bits, and an empty array gives an empty S.
        for (int I = VarArrayLowBound(Value, 1); I <= VarArrayHighBound(Value, 1); ++I)
            S.push_back(char(uint8_t(Value.GetElement(I).AsInteger())));
    } catch (const EVariantError&) {
        DatabaseErrorFmt(SFieldValueError, {F->DisplayName()});
    }
    // Virtual call: each field class adds its own layout, such as zero padding, a length prefix or
    // a blob stream.
    F->SetAsString(S);
}

}  // namespace

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    SetDataType(ftBytes);
    TField::SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    SetDataType(ftVarBytes);
    TField::SetSize(16);
}

// Returns the full DataSize() bytes, including the zeros that padded a shorter value. Null gives
// an empty string.
std::string TBinaryField::AsString() const {
    std::string Buf(size_t(BufferSize()), '\0');
    if (!GetData(Buf.data()))
        return std::string();
    Buf.resize(size_t(DataSize()));
    return Buf;
}

// Fits the value to the fixed width: longer input is cut and shorter input is padded with zeros.
// With a DataSize() of 4, "AB" is stored as 41 42 00 00 and "ABCDE" as "ABCD".
void TBinaryField::SetAsString(const std::string& Value) {
    std::string Buf(size_t(BufferSize()), '\0');
    std::memcpy(Buf.data(), Value.data(), std::min(Value.size(), size_t(DataSize())));
    SetData(Buf.data());
}

Variant TBinaryField::AsVariant() const {
    // Asked first because AsString returns an empty string for null as well.
    if (IsNull())
        return Variant::Null();
    std::string S = AsString();
    // An empty S gives the bounds 0 to -1, an array without elements, and the copy below is
    // skipped. AsString is virtual, so a TVarBytesField delivers its bytes without the length
    // prefix.
    Variant V = VarArrayCreate(0, int(S.size()) - 1, varByte);
    if (!S.empty()) {
        std::memcpy(VarArrayLock(V), S.data(), S.size());
        VarArrayUnlock(V);
    }
    return V;
}

void TBinaryField::SetAsVariant(const Variant& Value) {
    SetBytesValue(this, Value);
}

std::string TVarBytesField::AsString() const {
    std::string Buf(size_t(BufferSize()), '\0');
    if (!GetData(Buf.data()))
        return std::string();
    uint16_t Len = 0;
    // The buffer starts with a two-byte length in the machine's byte order, followed by the data.
    // memcpy avoids an unaligned read.
    std::memcpy(&Len, Buf.data(), 2);
    // The length comes from the stored data, so it is held to Size() before it is used to cut the
    // buffer.
    if (Len > Size())
        Len = uint16_t(Size());
    return Buf.substr(2, Len);
}

void TVarBytesField::SetAsString(const std::string& Value) {
    std::string Buf(size_t(BufferSize()), '\0');
    // Input beyond Size() is dropped, and the prefix records the shortened length. With Size() 16,
    // a 20-byte value is stored with length 16.
    uint16_t Len = uint16_t(std::min(Value.size(), size_t(Size())));
    std::memcpy(Buf.data(), &Len, 2);
    std::memcpy(Buf.data() + 2, Value.data(), Len);
    SetData(Buf.data());
}

// ---------------------------------------------------------------- blob fields

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBlob);
}
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) {
    SetDataType(ftMemo);
    SetTransliterate(true);
}
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) {
    SetDataType(ftGraphic);
}

namespace {

// Opens a stream on the field's blob and hands ownership to the caller, whose TOwned releases it
// at the end of its scope. The dataset must be present and open, otherwise this raises. The result
// can still be null, and the callers that use the stream test for it.
TOwned<TStream> BlobStream(const TBlobField* Field, TBlobStreamMode Mode) {
    if (!Field->DataSet())
        DatabaseErrorFmt(SDataSetMissing, {Field->DisplayName()});
    if (Field->DataSet()->State() == dsInactive)
        DatabaseError(SDataSetClosed, Field->DataSet());
    return TOwned<TStream>(
        Field->DataSet()->CreateBlobStream(const_cast<TBlobField*>(Field), Mode));
}

}  // namespace

// For a modified blob the stream's size decides instead of the record's null state, so a blob
// edited to zero length counts as null.
bool TBlobField::IsNull() const {
    if (FModified) {
        auto S = BlobStream(this, bmRead);
        return !S || S->Size() == 0;
    }
    return TField::IsNull();
}

void TBlobField::Clear() {
    // The stream is opened for writing and released at once with nothing written. This relies on
    // bmWrite starting from an empty blob.
    BlobStream(this, bmWrite);
}

int TBlobField::BlobSize() const {
    auto S = BlobStream(this, bmRead);
    return S ? int(S->Size()) : 0;
}

std::string TBlobField::AsString() const {
    auto S = BlobStream(this, bmRead);
    if (!S)
        return std::string();
    std::string Result;
    char Chunk[4096];
    // Reads in chunks until the stream has no more, so the result does not depend on Size().
    for (;;) {
        int32_t N = S->Read(Chunk, sizeof Chunk);
        if (N <= 0)
            break;
        Result.append(Chunk, size_t(N));
    }
    return Result;
}

void TBlobField::SetAsString(const std::string& Value) {
    auto S = BlobStream(this, bmWrite);
    // With an empty Value nothing is written, which leaves the same state as Clear.
    if (S && !Value.empty())
        S->WriteBuffer(Value.data(), int32_t(Value.size()));
}

Variant TBlobField::AsVariant() const {
    if (IsNull())
        return Variant::Null();
    return Variant(AsString());
}

void TBlobField::SetAsVariant(const Variant& Value) {
    SetBytesValue(this, Value);
}

void TBlobField::LoadFromStream(TStream* Stream) {
    auto S = BlobStream(this, bmWrite);
    if (S)
        S->CopyFrom(Stream, 0);
}

void TBlobField::SaveToStream(TStream* Stream) const {
    auto S = BlobStream(this, bmRead);
    if (S && S->Size() > 0)
        Stream->CopyFrom(S.get(), 0);
}

// Accepts another blob field or a string list, whose lines are stored as one text. Other sources,
// a null pointer included, go on to TField::Assign.
void TBlobField::Assign(TPersistent* Source) {
    if (auto* B = dynamic_cast<TBlobField*>(Source)) {
        if (B->IsNull())
            Clear();
        else
            SetAsString(B->AsString());
        return;
    }
    if (auto* L = dynamic_cast<TStrings*>(Source))
        return SetAsString(L->Text());
    TField::Assign(Source);
}

// ---------------------------------------------------------------- field classes

TField* CreateFieldOfType(TFieldType Type, TComponent* Owner) {
    switch (Type) {
        case ftString:
            return Create<TStringField>(Owner);
        case ftFixedChar: {
            auto* F = Create<TStringField>(Owner);
            // Both text types share TStringField; this call also switches its DataType from
            // ftString to ftFixedChar.
            F->SetFixedChar(true);
            return F;
        }
        case ftSmallint:
            return Create<TSmallintField>(Owner);
        case ftInteger:
            return Create<TIntegerField>(Owner);
        case ftLargeint:
            return Create<TLargeintField>(Owner);
        case ftFloat:
            return Create<TFloatField>(Owner);
        case ftCurrency:
            return Create<TCurrencyField>(Owner);
        case ftBoolean:
            return Create<TBooleanField>(Owner);
        case ftDate:
            return Create<TDateField>(Owner);
        case ftTime:
            return Create<TTimeField>(Owner);
        case ftDateTime:
            return Create<TDateTimeField>(Owner);
        case ftBytes:
            return Create<TBytesField>(Owner);
        case ftVarBytes:
            return Create<TVarBytesField>(Owner);
        case ftBlob:
            return Create<TBlobField>(Owner);
        case ftMemo:
            return Create<TMemoField>(Owner);
        case ftGraphic:
            return Create<TGraphicField>(Owner);
        default:
            return nullptr;
    }
}

}  // namespace vcl
