// TSolenParam: one statement parameter, its typed accessors, its conversions
// and its fixed buffer form; and the dataset layer's error check.
#include <cmath>
#include <cstring>

#include "dataset/SolenDatasetError.h"
#include "dataset/SolenParams.h"
#include "platform/db/Fields.h"
#include "platform/vcl/Unaligned.h"

namespace slx {

// Keeps one statement value as a variant beside a type tag, a null flag and a bound flag, and
// converts it to and from fields, streams, text and a flat buffer. The typed setters call
// InitValue and then store tag and value, while SetAsVariant derives the flags from the variant
// and picks a tag only when none is set. Binary content may sit in the variant as a string or a
// byte array; ValueBytes turns both into one string. GetDataSize, GetData and SetData switch on
// the tag, so it must be set first, and GetData needs a buffer of GetDataSize bytes.
ESolenDatasetError::ESolenDatasetError(const std::string& Msg, int32_t ErrorCode, int32_t)
    : vcl::EDatabaseError(Msg), FErrorCode(ErrorCode) {}

// Only a negative code throws; zero and positive codes return normally.
void SolenCheckError(const std::string& Msg, int32_t Code) {
    if (Code < 0)
        throw ESolenDatasetError(Msg, Code);
}

namespace {

// Truncation goes toward zero, which is right on both sides of day zero: 2.75 gives day 2 and
// -1.25 gives day -1.
vcl::TDateTime DateOnly(vcl::TDateTime T) {
    return vcl::TDateTime(std::trunc(T.Val));
}

// The time of day; for dates before day zero the fraction still counts
// forward from midnight.
vcl::TDateTime TimeOnly(vcl::TDateTime T) {
    // For -1.25 the difference is -0.25, and its absolute value 0.25 is six in the morning.
    return vcl::TDateTime(std::fabs(T.Val - std::trunc(T.Val)));
}

// Text of Buffer up to its first zero byte, at most Size bytes.
std::string CString(const uint8_t* Buffer, int32_t Size) {
    // A zero or negative Size skips the search and gives an empty string. Without a zero byte all
    // Size bytes are taken; "ab", 0, "c" with Size 4 gives "ab".
    const void* Z = Size > 0 ? std::memchr(Buffer, 0, size_t(Size)) : nullptr;
    const size_t N =
        Z ? size_t(static_cast<const uint8_t*>(Z) - Buffer) : size_t(std::max(Size, 0));
    return std::string(reinterpret_cast<const char*>(Buffer), N);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, copying, comparison

TSolenParam::TSolenParam(TSolenParams* Params, const std::string& Name) : FName(Name) {
    if (Params)
        Params->AddParam(this);
}

// Leaving the list here keeps it free of dangling pointers and is what lets the loop in
// TSolenParams::Clear come to an end.
TSolenParam::~TSolenParam() {
    if (FParams)
        FParams->RemoveParam(this);
}

// The first cast that fits decides. String lists become a memo and other objects that can save
// themselves become a blob; the rest goes to the base class.
void TSolenParam::Assign(vcl::TPersistent* Source) {
    if (auto* P = dynamic_cast<TSolenParam*>(Source))
        AssignParam(P);
    else if (auto* F = dynamic_cast<vcl::TField*>(Source))
        AssignField(F);
    else if (auto* S = dynamic_cast<vcl::TStrings*>(Source))
        SetAsMemo(S->Text());
    else if (auto* Persist = dynamic_cast<vcl::IStreamPersist*>(Source)) {
        // Saving leaves the position behind the written bytes, but LoadFromStream rewinds before
        // it reads.
        vcl::TMemoryStream Stream;
        Persist->SaveToStream(&Stream);
        LoadFromStream(&Stream, stBlob);
    } else
        vcl::TPersistent::Assign(Source);
}

void TSolenParam::AssignTo(vcl::TPersistent* Dest) {
    // A cleared parameter holds the integer 0, so the flag must be turned into a Null variant here
    // or the field would receive 0.
    if (auto* F = dynamic_cast<vcl::TField*>(Dest))
        F->SetAsVariant(FIsNull ? vcl::Null() : GetAsVariant());
    else
        vcl::TPersistent::AssignTo(Dest);
}

void TSolenParam::AssignParam(const TSolenParam* Source) {
    if (!Source)
        return;
    // The type comes first because SetDataType resets the value to 0.
    SetDataType(Source->FDataType);
    if (Source->FIsNull) {
        Clear();
    } else {
        InitValue();
        // Bytes go over as one string, whichever form the source holds them in.
        if (Source->FDataType == stBinary || Source->FDataType == stBlob) {
            const std::string Bytes = Source->ValueBytes();
            SetBlobData(Bytes.data(), int32_t(Bytes.size()));
        } else {
            FValue = Source->GetAsVariant();
        }
    }
    // Copied after the value, since InitValue has just set the flag to true.
    FBound = Source->FBound;
    FName = Source->FName;
    FAlias = Source->FAlias;
    // A kind already chosen for this parameter is kept; the source only fills in an unknown one.
    if (FParamType == sptUnknown)
        FParamType = Source->FParamType;
}

void TSolenParam::AssignField(vcl::TField* Field) {
    if (!Field)
        return;
    FName = Field->FieldName();
    FAlias = Field->FieldName();
    if (Field->IsNull()) {
        Clear();
    } else {
        InitValue();
        if (Field->DataType() == vcl::ftBytes || Field->DataType() == vcl::ftBlob) {
            // The field's own text is its whole content: no byte past it is read.
            const std::string Bytes = Field->AsString();
            SetBlobData(Bytes.data(), int32_t(Bytes.size()));
        } else {
            // A data type set earlier stays, because SetAsVariant picks one only for stUnknown.
            SetAsVariant(Field->AsVariant());
        }
    }
    // Set last: Clear leaves the flag alone and SetAsVariant derives it from the variant. A null
    // field still counts as bound.
    FBound = true;
}

// Field only decides between null and not null; the content comes from Value, and name and alias
// stay.
void TSolenParam::AssignFieldValue(vcl::TField* Field, const vcl::Variant& Value) {
    if (!Field)
        return;
    if (Field->IsNull()) {
        Clear();
    } else {
        InitValue();
        SetAsVariant(Value);
    }
    FBound = true;
}

bool TSolenParam::IsEqual(const TSolenParam* Other) const {
    // The variant types are compared before the values, so an integer 1 and a floating 1.0 do not
    // count as equal.
    return Other && vcl::VarType(FValue) == vcl::VarType(Other->FValue) &&
           FValue == Other->FValue && FName == Other->FName && FAlias == Other->FAlias &&
           FDataType == Other->FDataType && FIsNull == Other->FIsNull && FBound == Other->FBound &&
           FParamType == Other->FParamType;
}

// ---------------------------------------------------------------------------
// Flags

void TSolenParam::Clear() {
    // The 0 also serves accessors that read FValue without looking at the flag: GetAsInteger on a
    // cleared parameter gives 0.
    FIsNull = true;
    FValue = vcl::Variant(0);
}

void TSolenParam::InitValue() {
    FBound = true;
    FIsNull = false;
}

// The old value is lost, so a caller must store its value after this call, never before.
void TSolenParam::SetDataType(TSolenFieldTypes Value) {
    FValue = vcl::Variant(0);
    FDataType = Value;
}

// ---------------------------------------------------------------------------
// Typed accessors

void TSolenParam::SetAsString(const std::string& S) {
    InitValue();
    FDataType = stString;
    FValue = vcl::Variant(S);
}

std::string TSolenParam::GetAsString() const {
    if (FIsNull)
        return std::string();
    switch (FDataType) {
        case stDate:
        case stTime:
        case stDateTime:
            // A variant that cannot be read as a number gives empty text here instead of an error.
            try {
                return vcl::DateTimeToStr(vcl::TDateTime(FValue.AsDouble()));
            } catch (const vcl::EVariantError&) {
                return std::string();
            }
        case stBoolean:
            return FValue.AsBoolean() ? SLX_TXT_TRUE : SLX_TXT_FALSE;
        case stBinary:
        case stBlob:
            return ValueBytes();
        default:
            return FValue.AsString();
    }
}

void TSolenParam::SetAsInteger(int32_t I) {
    InitValue();
    FDataType = stInteger;
    FValue = vcl::Variant(I);
}

int32_t TSolenParam::GetAsInteger() const {
    return FValue.AsInteger();
}

void TSolenParam::SetAsLargeInt(int64_t I) {
    InitValue();
    FDataType = stInt64;
    FValue = vcl::Variant(static_cast<long long>(I));
}

int64_t TSolenParam::GetAsLargeInt() const {
    return FValue.AsInt64();
}

void TSolenParam::SetAsFloat(double D) {
    InitValue();
    FDataType = stFloat;
    FValue = vcl::Variant(D);
}

double TSolenParam::GetAsFloat() const {
    return FValue.AsDouble();
}

void TSolenParam::SetAsCurrency(double D) {
    // SetAsFloat writes its own tag, so the currency tag has to follow it. The value stays a
    // double.
    SetAsFloat(D);
    FDataType = stCurrency;
}

void TSolenParam::SetAsDateTime(vcl::TDateTime T) {
    InitValue();
    FDataType = stDateTime;
    FValue = vcl::Variant(T);
}

void TSolenParam::SetAsDate(vcl::TDateTime T) {
    InitValue();
    FDataType = stDate;
    FValue = vcl::Variant(DateOnly(T));
}

void TSolenParam::SetAsTime(vcl::TDateTime T) {
    InitValue();
    FDataType = stTime;
    FValue = vcl::Variant(TimeOnly(T));
}

vcl::TDateTime TSolenParam::GetAsDateTime() const {
    return FIsNull ? vcl::TDateTime(0) : FValue.AsDate();
}

void TSolenParam::SetAsBoolean(bool B) {
    InitValue();
    FDataType = stBoolean;
    FValue = vcl::Variant(B);
}

bool TSolenParam::GetAsBoolean() const {
    return FValue.AsBoolean();
}

void TSolenParam::SetAsMemo(const std::string& S) {
    InitValue();
    FDataType = stMemo;
    FValue = vcl::Variant(S);
}

std::string TSolenParam::GetAsMemo() const {
    return FValue.AsString();
}

void TSolenParam::SetAsBinary(const std::string& Bytes) {
    InitValue();
    // This resets FValue, so the bytes are stored after it.
    SetDataType(stBinary);
    FValue = vcl::Variant(Bytes);
}

void TSolenParam::SetAsBlob(const std::string& Bytes) {
    InitValue();
    SetDataType(stBlob);
    FValue = vcl::Variant(Bytes);
}

void TSolenParam::SetAsVariant(const vcl::Variant& V) {
    FBound = !V.IsEmpty();
    FIsNull = V.IsEmpty() || V.IsNull();
    if (FDataType == stUnknown) {
        switch (vcl::VarType(V)) {
            case vcl::varSmallint:
            case vcl::varInteger:
            case vcl::varShortInt:
            case vcl::varByte:
            case vcl::varWord:
                SetDataType(stInteger);
                break;
            case vcl::varSingle:
            case vcl::varDouble:
            case vcl::varLongWord:
                SetDataType(stFloat);
                break;
            case vcl::varCurrency:
                SetDataType(stCurrency);
                break;
            case vcl::varDate:
                SetDataType(stDateTime);
                break;
            case vcl::varOleStr:
            case vcl::varString:
                SetDataType(stString);
                break;
            case vcl::varBoolean:
                SetDataType(stBoolean);
                break;
            case vcl::varInt64:
                SetDataType(stInt64);
                break;
            case vcl::varArray | vcl::varByte:
                // A byte array is a value: a blob of its bytes, as the
                // parameter's other byte setters keep them.
                SetDataType(stBlob);
                FValue = V;
                FValue = vcl::Variant(ValueBytes());
                return;
            default:
                Clear();
                SetDataType(stUnknown);
                break;
        }
    }
    if (FDataType == stDate && !V.IsNull())
        FValue = vcl::Variant(V.IsEmpty() ? vcl::TDateTime(0) : DateOnly(V.AsDate()));
    else
        FValue = V;
}

vcl::Variant TSolenParam::GetAsVariant() const {
    if (FDataType == stBinary || FDataType == stBlob)
        return GetAsByteArray();
    return FValue;
}

// SetIsNull can raise the flag while FValue keeps its old content. GetDataSize and GetData both
// read through here, so they agree on the same 0.
const vcl::Variant& TSolenParam::DataValue() const {
    // A null value is stored as the placeholder Clear leaves, whatever it holds.
    static const vcl::Variant Zero(0);
    return FIsNull ? Zero : FValue;
}

std::string TSolenParam::ValueBytes() const {
    if (FIsNull)
        return std::string();
    if (vcl::VarType(FValue) == (vcl::varArray | vcl::varByte)) {
        vcl::Variant Copy = FValue;
        // The length comes from both bounds, so an array of 0..4 gives 5 bytes.
        const int N = vcl::VarArrayHighBound(Copy, 1) - vcl::VarArrayLowBound(Copy, 1) + 1;
        std::string S(static_cast<const char*>(vcl::VarArrayLock(Copy)), size_t(N));
        vcl::VarArrayUnlock(Copy);
        return S;
    }
    return FValue.AsString();
}

vcl::Variant TSolenParam::GetAsByteArray() const {
    const std::string S = ValueBytes();
    // Without bytes the upper bound would be -1, so Null is returned instead; 5 bytes give the
    // bounds 0..4.
    if (S.empty())
        return vcl::Null();
    vcl::Variant A = vcl::VarArrayCreate(0, int(S.size()) - 1, vcl::varByte);
    std::memcpy(vcl::VarArrayLock(A), S.data(), S.size());
    vcl::VarArrayUnlock(A);
    return A;
}

void TSolenParam::SetText(const std::string& S) {
    // An untyped parameter takes the text as a string, but its tag is changed only after the
    // conversion has succeeded.
    const TSolenFieldTypes T = FDataType == stUnknown ? stString : FDataType;
    const vcl::Variant Text(S);
    vcl::Variant V;
    switch (T) {
        // Whole numbers only: a fraction is no integer value.
        case stInteger:
            V = vcl::Variant(vcl::StrToInt(S));
            break;
        case stInt64:
            V = vcl::Variant(static_cast<long long>(vcl::StrToInt64(S)));
            break;
        case stFloat:
        case stCurrency:
            V = vcl::VarAsType(Text, vcl::varDouble);
            break;
        case stDate:
        case stTime:
        case stDateTime:
            V = vcl::VarAsType(Text, vcl::varDate);
            break;
        case stBoolean:
            V = vcl::VarAsType(Text, vcl::varBoolean);
            break;
        default:
            V = Text;
            break;
    }
    // Converted before anything changes: a failure leaves the parameter as it was.
    InitValue();
    // SetDataType resets FValue, so the converted value is moved in after it.
    if (FDataType == stUnknown)
        SetDataType(stString);
    FValue = std::move(V);
}

// ---------------------------------------------------------------------------
// Bulk values

void TSolenParam::SetBlobData(const void* Buffer, int32_t Size) {
    // A negative Size counts as 0. The tag becomes stBlob whatever it was, so bytes of a stBinary
    // parameter also end up as stBlob.
    SetAsBlob(std::string(static_cast<const char*>(Buffer), size_t(std::max(Size, 0))));
}

void TSolenParam::LoadFromStream(vcl::TStream* Stream, TSolenParamBlobType BlobType) {
    // Takes the whole stream from its start, wherever it stood. The flags, tag and value change
    // only after the read, so a failed read leaves them alone. An empty stream gives an empty
    // value that is not null.
    Stream->SetPosition(0);
    std::string Bytes(size_t(Stream->Size()), '\0');
    if (!Bytes.empty())
        Stream->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
    InitValue();
    FDataType = BlobType;
    FValue = vcl::Variant(std::move(Bytes));
}

void TSolenParam::LoadFromFile(const std::string& FileName, TSolenParamBlobType BlobType) {
    vcl::TFileStream Stream(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadFromStream(&Stream, BlobType);
}

// ---------------------------------------------------------------------------
// Buffer form

void TSolenParam::UndefinedType() const {
    // Never returns, which is why the default branches that call it need no result.
    vcl::DatabaseErrorFmt(SSlxFieldUndefinedType, {FName});
}

// Each size must match what GetData writes for the same type, as GetData gets no size to check
// against.
int32_t TSolenParam::GetDataSize() const {
    const vcl::Variant& V = DataValue();
    switch (FDataType) {
        case stString:
        case stMemo:
            // One byte more for the closing zero: "abc" takes 4. A null string is stored as the
            // text "0" and takes 2.
            return int32_t(V.AsString().size()) + 1;
        case stInteger:
        case stDate:
        case stTime:
            return 4;
        case stInt64:
        case stFloat:
        case stCurrency:
        case stDateTime:
            return 8;
        case stBoolean:
            return 2;
        case stBinary:
        case stBlob:
            return int32_t(ValueBytes().size());
        default:
            UndefinedType();
    }
}

void TSolenParam::GetData(uint8_t* Buffer) const {
    const vcl::Variant& V = DataValue();
    switch (FDataType) {
        case stString:
        case stMemo: {
            const std::string S = V.AsString();
            std::memcpy(Buffer, S.data(), S.size());
            Buffer[S.size()] = 0;
            break;
        }
        case stInteger:
            vcl::StoreUnaligned<int32_t>(Buffer, V.AsInteger());
            break;
        // The exact 64-bit value: a double would lose everything above 2^53.
        case stInt64:
            vcl::StoreUnaligned<int64_t>(Buffer, V.AsInt64());
            break;
        case stFloat:
        case stCurrency:
            vcl::StoreUnaligned<double>(Buffer, V.AsDouble());
            break;
        case stDate:
            vcl::StoreUnaligned<int32_t>(Buffer, vcl::DateTimeToTimeStamp(GetAsDateTime()).Date);
            break;
        case stTime:
            vcl::StoreUnaligned<int32_t>(Buffer, vcl::DateTimeToTimeStamp(GetAsDateTime()).Time);
            break;
        case stDateTime:
            vcl::StoreUnaligned<double>(
                Buffer, vcl::TimeStampToMSecs(vcl::DateTimeToTimeStamp(GetAsDateTime())));
            break;
        case stBoolean:
            vcl::StoreUnaligned<int16_t>(Buffer, V.AsBoolean() ? 1 : 0);
            break;
        case stBinary:
        case stBlob: {
            const std::string S = ValueBytes();
            if (!S.empty())  // an empty value may come with no buffer at all
                std::memcpy(Buffer, S.data(), S.size());
            break;
        }
        default:
            UndefinedType();
    }
}

void TSolenParam::SetData(const uint8_t* Buffer, int32_t Size) {
    auto Need = [&](int32_t N) {
        if (Size < N)
            throw vcl::EReadError("Stream read error");
    };
    switch (FDataType) {
        case stString:
            SetAsString(CString(Buffer, Size));
            break;
        case stMemo:
            SetAsMemo(CString(Buffer, Size));
            break;
        case stInteger:
            Need(4);
            SetAsInteger(vcl::LoadUnaligned<int32_t>(Buffer));
            break;
        case stInt64:
            Need(8);
            SetAsLargeInt(vcl::LoadUnaligned<int64_t>(Buffer));
            break;
        case stFloat:
            Need(8);
            SetAsFloat(vcl::LoadUnaligned<double>(Buffer));
            break;
        case stCurrency:
            Need(8);
            SetAsCurrency(vcl::LoadUnaligned<double>(Buffer));
            break;
        case stDate:
            Need(4);
            SetAsDate(vcl::TimeStampToDateTime({0, vcl::LoadUnaligned<int32_t>(Buffer)}));
            break;
        case stTime:
            Need(4);
            SetAsTime(
                vcl::TimeStampToDateTime({vcl::LoadUnaligned<int32_t>(Buffer), vcl::DateDelta}));
            break;
        case stDateTime: {
            Need(8);
            const double MSecs = std::nearbyint(vcl::LoadUnaligned<double>(Buffer));
            SetAsDateTime(vcl::TimeStampToDateTime(vcl::MSecsToTimeStamp(MSecs)));
            break;
        }
        case stBoolean:
            Need(2);
            SetAsBoolean(vcl::LoadUnaligned<int16_t>(Buffer) != 0);
            break;
        case stBinary:
        case stBlob: {
            const std::string S = CString(Buffer, Size);
            SetBlobData(S.data(), int32_t(S.size()));
            break;
        }
        default:
            UndefinedType();
    }
}

}  // namespace slx
