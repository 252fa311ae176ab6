// Variant values, their conversions and variant arrays.
#include "platform/vcl/Variants.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace vcl {

namespace detail {

// Implements the out-of-line part of Variant: heap storage, conversions, equality, and the array
// and cast functions. Scalars are read straight from F, while long texts and arrays sit in heap
// blocks that a single Variant owns and Release frees. Conversions branch on VarType(), which
// hides the ownership bit, and raise an EVariantError descendant when no rule applies. VarAsType
// builds on these conversions, and PutElement sends values through it, so a typed array keeps
// elements of its own type. VarArrayLock, VarArrayUnlock and VarArrayRedim share the lock count
// kept in the array block.
struct VarArrayData {
    TVarType Elem = varVariant;
    int Low = 0;
    std::vector<Variant> Items;  // every element type but varByte
    std::vector<uint8_t> Bytes;  // varByte
    int Locks = 0;

    // The vector that Elem does not select stays empty. The element limit checked on creation and
    // resizing keeps the size within int.
    int Count() const { return Elem == varByte ? int(Bytes.size()) : int(Items.size()); }
};

// A text too long to be held in place: its length, then its bytes.
struct VarText {
    // No terminating zero is stored, so the length is the only end mark. The bytes begin directly
    // behind this header, which is why Data() is this + 1.
    size_t Len;
    const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

}  // namespace detail

namespace {

// Boolean is left out on purpose: it is stored as 1 but converts to -1, so callers must treat it
// before or apart from these types, whose F.Num.Int is the value itself.
bool IsIntType(TVarType T) {
    switch (T) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            return true;
        default:
            return false;
    }
}

// These are the types stored in F.Real. Currency is not among them, because it lives in F.Num as
// an integer scaled by 10000.
bool IsFloatType(TVarType T) {
    return T == varSingle || T == varDouble || T == varDate;
}
bool IsStrType(TVarType T) {
    return T == varString || T == varOleStr;
}

[[noreturn]] void CastError(TVarType From, TVarType To) {
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(From) +
                                ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] void OverflowError(TVarType From, TVarType To) {
    throw EVariantOverflowError("Overflow while converting variant of type (" +
                                VarTypeAsText(From) + ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] void BadIndex() {
    throw EVariantBadIndexError("Variant or safe array index out of bounds");
}

// Round half to even, as the platform's Round.
bool DoubleToInt64(double D, int64_t& Out) {
    if (!std::isfinite(D))
        return false;
    // nearbyint follows the current rounding mode; the default one gives 2.5 -> 2 and 3.5 -> 4.
    double R = std::nearbyint(D);
    // The upper bound is exclusive: 2^63 is an exact double but does not fit int64_t, and casting
    // it would be undefined.
    if (!(R >= -9223372036854775808.0 && R < 9223372036854775808.0))
        return false;
    Out = int64_t(R);
    return true;
}

// Rounds half to even in integers alone, so large amounts lose no digits. 25000 (2.5) gives Q = 2
// with remainder 5000 and stays 2; 35000 gives the odd Q = 3 and becomes 4. The direction comes
// from Scaled, not Q, since -6000 (-0.6) has Q = 0 and must become -1.
int64_t CurrencyToInt64(int64_t Scaled) {
    int64_t Q = Scaled / 10000, Rm = Scaled % 10000;
    int64_t A = Rm < 0 ? -Rm : Rm;
    if (A > 5000 || (A == 5000 && (Q % 2 != 0)))
        Q += Scaled < 0 ? -1 : 1;
    return Q;
}

// B is written only when the text is one of the two words; numeric texts are left to the callers,
// which try them separately.
bool TextToBool(const std::string& S, bool& B) {
    std::string T = Trim(S);
    if (SameText(T, "True")) {
        B = true;
        return true;
    }
    if (SameText(T, "False")) {
        B = false;
        return true;
    }
    return false;
}

// Seven significant digits hide the noise of a float widened to double: 0.1f prints as 0.1, not
// 0.10000000149. When %G picks exponent form, the rounded text is parsed again so that FloatToStr
// decides the notation.
std::string SingleToStr(double V) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.7G", V);
    std::string S = Buf;
    if (S.find('E') != std::string::npos)
        return FloatToStr(std::stod(S));
    return S;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void Variant::SetLongText(TVarType Type, std::string_view V) {
    // Header and bytes share one raw block, which Release returns with plain ::operator delete.
    // Whatever F held before is not freed, so this is only for a Variant that owns nothing yet.
    auto* T = new (::operator new(sizeof(detail::VarText) + V.size())) detail::VarText{V.size()};
    std::memcpy(T->Data(), V.data(), V.size());
    F.Heap = {TVarType(Type | kOwnsHeap), T};
}

std::string_view Variant::LongText() const {
    const auto* T = static_cast<const detail::VarText*>(F.Heap.Ptr);
    return std::string_view(T->Data(), T->Len);
}

// Runs from the copy constructor, before F has any content, so it must set F completely and may
// not read it. Copying the array data copies nested arrays and long texts too.
void Variant::CopyHeap(const Variant& Other) {
    if (Other.IsArray()) {
        auto* D = new detail::VarArrayData(Other.Arr());
        // Locks stand for pointers handed out into the original's bytes; the copy has its own
        // memory and starts unlocked.
        D->Locks = 0;
        F.Heap = {Other.F.Tag.Type, D};
    } else {
        SetLongText(Other.VarType(), Other.LongText());
    }
}

// Reached when either side owns a heap block. Since the copy is made before the old block is
// freed, Other may even be an element of the array that this value holds.
Variant& Variant::AssignHeap(const Variant& Other) {
    if (this != &Other) {
        Variant Tmp(Other);  // a failed copy leaves this value as it was
        *this = std::move(Tmp);
    }
    return *this;
}

// Call only for data marked with kOwnsHeap. Arrays need a typed delete so that their elements are
// destroyed as well; a text block is raw memory with nothing to destroy.
void Variant::Release(const TData& Data) noexcept {
    if (Data.Tag.Type & varArray)
        delete static_cast<detail::VarArrayData*>(Data.Heap.Ptr);
    else
        ::operator delete(Data.Heap.Ptr);
}

// There is no unsigned 64-bit type code, so 4294967295 becomes a LongWord, 4294967296 an Int64,
// and anything above INT64_MAX raises.
Variant::Variant(unsigned long V) {
    if (V <= UINT32_MAX) {
        F.Num = {varLongWord, int64_t(V)};
    } else if (V <= uint64_t(INT64_MAX)) {
        F.Num = {varInt64, int64_t(V)};
    } else {
        throw EVariantOverflowError(
            "Overflow while converting an unsigned 64-bit value into type (Int64)");
    }
}

Variant::Variant(unsigned long long V) : Variant(static_cast<unsigned long>(V)) {
    // The delegating cast keeps every bit only while both types have the same width, so other data
    // models must fail to build.
    static_assert(sizeof(unsigned long) == sizeof(unsigned long long), "LP64 expected");
}

Variant Variant::OleStr(std::string S) {
    Variant V;
    V.SetText(varOleStr, S);
    return V;
}

// Also serves as the check for valid element types: VarArrayCreate calls it just for the
// exception. varVariant is refused here, so callers have to handle that code first.
Variant Variant::FromType(TVarType Type) {
    Variant V;
    switch (Type) {
        case varEmpty:
            return V;
        case varNull:
            return Null();
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varBoolean:
        case varCurrency:
            V.F.Num = {Type, 0};
            return V;
        case varSingle:
        case varDouble:
        case varDate:
            V.F.Real = {Type, 0.0};
            return V;
        case varString:
        case varOleStr:
            V.SetText(Type, std::string_view());
            return V;
        default:
            throw EVariantInvalidArgError("Invalid variant type (" + std::to_string(Type) + ")");
    }
}

void Variant::NotArray() {
    throw EVariantInvalidArgError("Variant is not an array");
}

// Elem must be final before this call, because the type word is built from it: a byte array gets
// 0x2000 | 0x0011 | 0x8000 = 0xA011, which VarType() shows as 0x2011.
Variant Variant::AdoptArray(detail::VarArrayData* D) noexcept {
    Variant V;
    V.F.Heap = {TVarType(varArray | D->Elem | kOwnsHeap), D};
    return V;
}

// ---------------------------------------------------------------- conversions

int64_t Variant::ToInt64() const {
    return ToInt64As(varInt64);
}

// To is used for error messages only; the result is not checked against that type's range, which
// is left to ToInteger and VarAsType. Null and arrays match no branch and end in CastError.
int64_t Variant::ToInt64As(TVarType To) const {
    const TVarType T = VarType();
    if (T == varEmpty)
        return 0;
    if (IsIntType(T))
        return F.Num.Int;
    if (T == varBoolean)
        return F.Num.Int ? -1 : 0;
    if (T == varCurrency)
        return CurrencyToInt64(F.Num.Int);
    if (IsFloatType(T)) {
        int64_t R;
        if (!DoubleToInt64(F.Real.Dbl, R))
            OverflowError(T, To);
        return R;
    }
    if (IsStrType(T)) {
        const std::string S(Text());
        int64_t R;
        // The integer parse comes first because a detour through double would lose digits beyond
        // 2^53: "9007199254740993" would end in 2. Texts such as "2.5" then go through the float
        // branch and are rounded to 2.
        if (TryStrToInt64(S, R))
            return R;
        double D;
        if (TryStrToFloat(S, D)) {
            if (!DoubleToInt64(D, R))
                OverflowError(T, To);
            return R;
        }
        bool B;
        if (TextToBool(S, B))
            return B ? -1 : 0;
        CastError(T, To);
    }
    CastError(T, To);
}

// Converts at full width and narrows afterwards, so a LongWord of 4294967295 raises an overflow
// instead of wrapping to -1.
int32_t Variant::ToInteger() const {
    int64_t R = ToInt64As(varInteger);
    if (R < INT32_MIN || R > INT32_MAX)
        OverflowError(VarType(), varInteger);
    return int32_t(R);
}

// Dates yield their raw day number and True yields -1, matching the integer conversion. Null has
// no numeric value and raises.
double Variant::ToDouble() const {
    const TVarType T = VarType();
    switch (T) {
        case varEmpty:
            return 0;
        case varBoolean:
            return F.Num.Int ? -1.0 : 0.0;
        case varCurrency:
            return double(F.Num.Int) / 10000.0;
        default:
            break;
    }
    if (IsIntType(T))
        return double(F.Num.Int);
    if (IsFloatType(T))
        return F.Real.Dbl;
    if (IsStrType(T)) {
        const std::string S(Text());
        double D;
        if (TryStrToFloat(S, D))
            return D;
        bool B;
        if (TextToBool(S, B))
            return B ? -1.0 : 0.0;
    }
    CastError(T, varDouble);
}

Currency Variant::AsCurrency() const {
    const TVarType T = VarType();
    if (T == varCurrency)
        return Currency::FromScaled(F.Num.Int);
    if (T == varEmpty)
        return Currency();
    if (IsIntType(T) || T == varBoolean) {
        int64_t I = T == varBoolean ? (F.Num.Int ? -1 : 0) : F.Num.Int;
        if (I > INT64_MAX / 10000 || I < INT64_MIN / 10000)
            OverflowError(T, varCurrency);
        return Currency::FromScaled(I * 10000);
    }
    double D;
    if (IsFloatType(T)) {
        D = F.Real.Dbl;
    } else if (IsStrType(T)) {
        if (!TryStrToFloat(std::string(Text()), D))
            CastError(T, varCurrency);
    } else {
        CastError(T, varCurrency);
    }
    double Scaled = std::nearbyint(D * 10000.0);
    // Written as a negated range test so that NaN, for which both comparisons are false, raises as
    // well.
    if (!(Scaled >= -9223372036854775808.0 && Scaled < 9223372036854775808.0))
        OverflowError(T, varCurrency);
    return Currency::FromScaled(int64_t(Scaled));
}

// A text is tried as a date first and then as a plain number of days. Empty becomes day 0, while
// Null raises.
TDateTime Variant::AsDate() const {
    const TVarType T = VarType();
    if (T == varDate)
        return TDateTime(F.Real.Dbl);
    if (IsStrType(T)) {
        const std::string S(Text());
        TDateTime D;
        if (TryStrToDateTime(S, D))
            return D;
        double Fl;
        if (TryStrToFloat(S, Fl))
            return TDateTime(Fl);
        CastError(T, varDate);
    }
    if (T == varEmpty || T == varBoolean || IsIntType(T) || IsFloatType(T) || T == varCurrency)
        return TDateTime(AsDouble());
    CastError(T, varDate);
}

// Null raises here; VarToStr and VarToStrDef test for it before they convert.
std::string Variant::ToString() const {
    const TVarType T = VarType();
    switch (T) {
        case varEmpty:
            return std::string();
        case varBoolean:
            return F.Num.Int ? "True" : "False";
        case varSingle:
            return SingleToStr(F.Real.Dbl);
        case varDouble:
            return FloatToStr(F.Real.Dbl);
        case varCurrency:
            return CurrToStr(Currency::FromScaled(F.Num.Int));
        case varDate:
            return DateTimeToStr(TDateTime(F.Real.Dbl));
        case varString:
        case varOleStr:
            return std::string(Text());
        default:
            break;
    }
    if (IsIntType(T))
        return std::to_string(F.Num.Int);
    CastError(T, varString);
}

// Numbers are tested unrounded, so 0.4 is true although AsInt64 gives 0 for it. Texts may be True
// or False or any number.
bool Variant::AsBoolean() const {
    const TVarType T = VarType();
    switch (T) {
        case varEmpty:
            return false;
        case varBoolean:
        case varCurrency:
            return F.Num.Int != 0;
        default:
            break;
    }
    if (IsIntType(T))
        return F.Num.Int != 0;
    if (IsFloatType(T))
        return F.Real.Dbl != 0;
    if (IsStrType(T)) {
        const std::string S(Text());
        bool B;
        if (TextToBool(S, B))
            return B;
        double D;
        if (TryStrToFloat(S, D))
            return D != 0;
    }
    CastError(T, varBoolean);
}

// ---------------------------------------------------------------- equality

bool operator==(const Variant& A, const Variant& B) {
    TVarType TA = A.VarType(), TB = B.VarType();
    if (A.IsArray() || B.IsArray()) {
        if (!A.IsArray() || !B.IsArray())
            return false;
        // Bounds must match, not just sizes. Element types are not compared, so a byte array can
        // equal an array of Variants with the same numbers. Two empty arrays with the same low
        // bound are equal, as the loop never runs.
        if (VarArrayLowBound(A, 1) != VarArrayLowBound(B, 1) ||
            VarArrayHighBound(A, 1) != VarArrayHighBound(B, 1))
            return false;
        for (int I = VarArrayLowBound(A, 1); I <= VarArrayHighBound(A, 1); ++I)
            if (A.GetElement(I) != B.GetElement(I))
                return false;
        return true;
    }
    // Empty and Null must be settled before any conversion: Empty would otherwise turn into 0 and
    // equal the number 0.
    if (TA == varEmpty || TB == varEmpty)
        return TA == TB;
    if (TA == varNull || TB == varNull)
        return TA == TB;
    if (IsStrType(TA) && IsStrType(TB))
        return A.Text() == B.Text();
    // Compared as 64-bit integers, since doubles would merge neighbouring values beyond 2^53.
    // Boolean True takes part as -1, so it equals Integer -1 and not 1.
    auto Ordinal = [](TVarType T) { return IsIntType(T) || T == varBoolean; };
    if (Ordinal(TA) && Ordinal(TB))
        return A.AsInt64() == B.AsInt64();
    if (TA == varCurrency && TB == varCurrency)
        return A.F.Num.Int == B.F.Num.Int;
    double DA, DB;
    // The remaining mixed pairs meet as doubles: the text "1.50" equals 1.5, and "True" equals
    // Boolean True because both give -1. A text that is no number raises, which here simply means
    // unequal.
    try {
        DA = A.AsDouble();
        DB = B.AsDouble();
    } catch (const EVariantError&) {
        return false;
    }
    return DA == DB;
}

// ---------------------------------------------------------------- arrays

Variant Variant::GetElement(int Index) const {
    const auto& D = Arr();
    int I = Index - D.Low;
    if (I < 0 || I >= D.Count())
        BadIndex();
    if (D.Elem == varByte)
        return Variant(D.Bytes[size_t(I)]);
    return D.Items[size_t(I)];
}

// A failed conversion raises before the element is overwritten: 256 put into a byte array
// overflows and the old byte stays. Null fits only arrays of Variants. Locked arrays may be
// written, since no memory moves.
void Variant::PutElement(int Index, const Variant& Value) {
    auto& D = Arr();
    int I = Index - D.Low;
    if (I < 0 || I >= D.Count())
        BadIndex();
    if (D.Elem == varByte) {
        D.Bytes[size_t(I)] = static_cast<uint8_t>(VarAsType(Value, varByte).F.Num.Int);
    } else if (D.Elem == varVariant) {
        D.Items[size_t(I)] = Value;
    } else {
        D.Items[size_t(I)] = VarAsType(Value, D.Elem);
    }
}

Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType) {
    // Drops the array flag, so varArray | varByte is taken as varByte.
    ElemType &= varTypeMask;
    // Empty and Null have to be refused here because FromType would accept both.
    if (ElemType == varEmpty || ElemType == varNull || ElemType == varDispatch ||
        ElemType == varUnknown || ElemType == varError)
        throw EVariantInvalidArgError("Invalid argument");
    if (ElemType != varVariant)
        (void)Variant::FromType(ElemType);  // rejects unknown codes
    // Computed in 64 bits because the distance between two int bounds can exceed int. Bounds 0..-1
    // give a count of 0, a valid empty array.
    int64_t Count = int64_t(HighBound) - int64_t(LowBound) + 1;
    if (Count < 0 || Count > 0x10000000)
        throw EVariantInvalidArgError("Invalid argument");
    // The unique_ptr frees the block if filling it throws; ownership passes on only through the
    // noexcept AdoptArray.
    auto D = std::make_unique<detail::VarArrayData>();
    D->Elem = ElemType;
    D->Low = LowBound;
    if (ElemType == varByte)
        D->Bytes.assign(size_t(Count), 0);
    else if (ElemType == varVariant)
        D->Items.assign(size_t(Count), Variant());
    else
        D->Items.assign(size_t(Count), Variant::FromType(ElemType));
    return Variant::AdoptArray(D.release());
}

namespace {

// The elements of an array of Variants with bounds 0..Last-First-1.
template <class It>
std::unique_ptr<detail::VarArrayData> VariantItems(It First, It Last) {
    if (Last - First > 0x10000000)
        throw EVariantInvalidArgError("Invalid argument");
    // The defaults already describe the result: Elem is varVariant and Low is 0.
    auto D = std::make_unique<detail::VarArrayData>();
    D->Items.assign(First, Last);
    return D;
}

}  // namespace

Variant VarArrayOf(const std::vector<Variant>& Values) {
    return Variant::AdoptArray(VariantItems(Values.begin(), Values.end()).release());
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
    return Variant::AdoptArray(VariantItems(Values.begin(), Values.end()).release());
}

int VarArrayLowBound(const Variant& V, int Dim) {
    const auto& D = V.Arr();
    if (Dim != 1)
        BadIndex();
    return D.Low;
}

// An empty array reports Low - 1, so a loop from the low to the high bound does nothing.
int VarArrayHighBound(const Variant& V, int Dim) {
    const auto& D = V.Arr();
    if (Dim != 1)
        BadIndex();
    return D.Low + D.Count() - 1;
}

// Locks are counted, and each needs its own VarArrayUnlock. The pointer also ends when V is
// assigned to, cleared or destroyed, as only VarArrayRedim looks at the count. For an empty array
// it may be null.
void* VarArrayLock(Variant& V) {
    auto& D = V.Arr();
    if (D.Elem != varByte)
        throw EVariantInvalidArgError("Only byte arrays can be locked");
    ++D.Locks;
    return D.Bytes.data();
}

// An unlock without a matching lock is ignored, so the count cannot go negative.
void VarArrayUnlock(Variant& V) {
    auto& D = V.Arr();
    if (D.Locks > 0)
        --D.Locks;
}

void VarArrayRedim(Variant& V, int HighBound) {
    auto& D = V.Arr();
    // Resizing may move the storage, which would leave the pointer from VarArrayLock dangling.
    if (D.Locks > 0)
        throw EVariantArrayLockedError("Variant or safe array is locked");
    int64_t Count = int64_t(HighBound) - int64_t(D.Low) + 1;
    if (Count < 0 || Count > 0x10000000)
        throw EVariantInvalidArgError("Invalid argument");
    // The low bound stays put: 0..9 resized to high bound 4 keeps the first five elements. Added
    // ones start as zero values of the element type, or Empty in an array of Variants.
    if (D.Elem == varByte)
        D.Bytes.resize(size_t(Count), 0);
    else
        D.Items.resize(size_t(Count), D.Elem == varVariant ? Variant() : Variant::FromType(D.Elem));
}

// ---------------------------------------------------------------- tests and casts

TVarType VarType(const Variant& V) {
    return V.VarType();
}
bool VarIsNull(const Variant& V) {
    return V.IsNull();
}
bool VarIsEmpty(const Variant& V) {
    return V.IsEmpty();
}
bool VarIsArray(const Variant& V) {
    return V.IsArray();
}
bool VarIsType(const Variant& V, TVarType Type) {
    return V.VarType() == Type;
}
bool VarIsOrdinal(const Variant& V) {
    return IsIntType(V.VarType()) || V.VarType() == varBoolean;
}
// Dates do not count as floats here, although they are stored as doubles; Currency does, although
// it is stored as an integer.
bool VarIsFloat(const Variant& V) {
    TVarType T = V.VarType();
    return T == varSingle || T == varDouble || T == varCurrency;
}
bool VarIsStr(const Variant& V) {
    return IsStrType(V.VarType());
}

std::string VarToStr(const Variant& V) {
    return V.IsNull() ? std::string() : V.AsString();
}

// Default replaces Null only; Empty still gives an empty text.
std::string VarToStrDef(const Variant& V, const std::string& Default) {
    return V.IsNull() ? Default : V.AsString();
}

Variant VarAsType(const Variant& V, TVarType Type) {
    TVarType From = V.VarType();
    if (From == Type || Type == varVariant)
        return V;
    // An array passes only as its own type or as varVariant, both handled above.
    if (V.IsArray())
        CastError(From, Type);
    // Every narrow integer goes through 64 bits and is then checked, never truncated. Boolean True
    // arrives as -1, so it fits Smallint but overflows for Byte, Word and LongWord.
    auto Ranged = [&](int64_t Lo, int64_t Hi) {
        int64_t I = V.ToInt64As(Type);
        if (I < Lo || I > Hi)
            OverflowError(From, Type);
        return I;
    };
    switch (Type) {
        case varEmpty:
            return Variant();
        case varNull:
            return Variant::Null();
        case varSmallint:
            return Variant(static_cast<short>(Ranged(INT16_MIN, INT16_MAX)));
        case varInteger:
            return Variant(static_cast<int>(Ranged(INT32_MIN, INT32_MAX)));
        case varShortInt:
            return Variant(static_cast<signed char>(Ranged(INT8_MIN, INT8_MAX)));
        case varByte:
            return Variant(static_cast<unsigned char>(Ranged(0, UINT8_MAX)));
        case varWord:
            return Variant(static_cast<unsigned short>(Ranged(0, UINT16_MAX)));
        case varLongWord:
            return Variant(static_cast<unsigned>(Ranged(0, UINT32_MAX)));
        case varInt64:
            return Variant(static_cast<long long>(V.AsInt64()));
        case varSingle: {
            double D = V.AsDouble();
            // Infinities and NaN exist in Single and pass through; only finite values beyond its
            // range raise.
            if (std::isfinite(D) && std::fabs(D) > FLT_MAX)
                OverflowError(From, Type);
            return Variant(static_cast<float>(D));
        }
        case varDouble:
            return Variant(V.AsDouble());
        case varCurrency:
            return Variant(V.AsCurrency());
        case varDate:
            return Variant(V.AsDate());
        case varBoolean:
            return Variant(V.AsBoolean());
        case varString:
            return Variant(V.AsString());
        case varOleStr:
            return Variant::OleStr(V.AsString());
        default:
            CastError(From, Type);
    }
}

std::string VarTypeAsText(TVarType Type) {
    // Indexed by type code, so the order is fixed. The "$000F" entry fills a code without a name
    // and keeps ShortInt at 0x10.
    static const char* const Names[] = {
        "Empty",   "Null",   "Smallint", "Integer", "Single",  "Double",   "Currency",
        "Date",    "OleStr", "Dispatch", "Error",   "Boolean", "Variant",  "Unknown",
        "Decimal", "$000F",  "ShortInt", "Byte",    "Word",    "LongWord", "Int64"};
    std::string Prefix;
    if (Type & varArray)
        Prefix = "Array ";
    // The mask removes the array flag, leaving the element type to be named: 0x2011 gives "Array
    // Byte".
    TVarType T = Type & varTypeMask;
    if (T < sizeof(Names) / sizeof(Names[0]))
        return Prefix + Names[T];
    if (T == varString)
        return Prefix + "String";
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "$%04X", unsigned(T));
    return Prefix + Buf;
}

}  // namespace vcl
