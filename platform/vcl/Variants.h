// Variant values with the platform's type codes, and one-dimensional
// variant arrays (of Variants or of bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace vcl {

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

// Conversion failures: "Could not convert variant of type (<from>) into
// type (<to>)"; EVariantOverflowError for values out of the target's range.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantBadIndexError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantArrayLockedError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantInvalidArgError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

class Variant;

namespace detail {
struct VarArrayData;
}

// Value type with copy semantics (arrays are copied too, as the platform does).
// Text is a byte string in Windows-1252; varOleStr holds the same bytes.
//
// Sixteen bytes: the type code, then the value. Scalars and texts of up to
// kShortText bytes live in place; longer texts and arrays on the heap, which
// the type word marks with kOwnsHeap. Scalars set up and tear down nothing,
// and a move copies sixteen bytes: row readers make and drop several
// Variants per row.
class Variant {
public:
    Variant() noexcept { F.Num = {varEmpty, 0}; }  // Empty
    Variant(const Variant& Other) {
        if (Other.OwnsHeap())
            CopyHeap(Other);
        else
            F = Other.F;
    }
    Variant(Variant&& Other) noexcept : F(Other.F) { Other.F.Tag = {varEmpty}; }
    Variant& operator=(const Variant& Other) {
        if (OwnsHeap() || Other.OwnsHeap())
            return AssignHeap(Other);
        F = Other.F;
        return *this;
    }
    Variant& operator=(Variant&& Other) noexcept {
        if (this != &Other) {
            const TData Old = F;  // freed last: Other may live inside it
            F = Other.F;
            Other.F.Tag = {varEmpty};
            if (Old.Tag.Type & kOwnsHeap)
                Release(Old);
        }
        return *this;
    }
    ~Variant() {
        if (OwnsHeap())
            Release(F);
    }

    Variant(bool V) noexcept { F.Num = {varBoolean, V ? 1 : 0}; }
    Variant(signed char V) noexcept { F.Num = {varShortInt, V}; }
    Variant(unsigned char V) noexcept { F.Num = {varByte, V}; }
    Variant(short V) noexcept { F.Num = {varSmallint, V}; }
    Variant(unsigned short V) noexcept { F.Num = {varWord, V}; }
    Variant(int V) noexcept { F.Num = {varInteger, V}; }
    Variant(unsigned V) noexcept { F.Num = {varLongWord, V}; }
    Variant(long V) noexcept { F.Num = {varInt64, V}; }
    Variant(long long V) noexcept { F.Num = {varInt64, V}; }
    Variant(unsigned long V);  // varLongWord when it fits, else varInt64 (overflow raises)
    Variant(unsigned long long V);
    Variant(float V) noexcept { F.Real = {varSingle, V}; }
    Variant(double V) noexcept { F.Real = {varDouble, V}; }
    Variant(Currency V) noexcept { F.Num = {varCurrency, V.Value}; }
    Variant(TDateTime V) noexcept { F.Real = {varDate, V.Val}; }
    Variant(char V) noexcept { SetText(varString, std::string_view(&V, 1)); }
    Variant(const char* V) { SetText(varString, V ? std::string_view(V) : std::string_view()); }
    Variant(const std::string& V) { SetText(varString, V); }
    Variant(std::string_view V) { SetText(varString, V); }
    template <class T>
    Variant(T*) = delete;  // no pointer silently turning into a Boolean

    static Variant Null() {
        Variant V;
        V.F.Tag = {varNull};
        return V;
    }
    static Variant Empty() { return Variant(); }
    static Variant OleStr(std::string V);
    static Variant FromType(TVarType Type);  // zero value of a simple type

    TVarType VarType() const { return TVarType(F.Tag.Type & ~kOwnsHeap); }
    bool IsEmpty() const { return F.Tag.Type == varEmpty; }
    bool IsNull() const { return F.Tag.Type == varNull; }
    bool IsArray() const { return (F.Tag.Type & varArray) != 0; }
    void Clear() {  // back to Empty
        const TData Old = F;
        F.Num = {varEmpty, 0};
        if (Old.Tag.Type & kOwnsHeap)
            Release(Old);
    }

    // Conversions; each raises EVariantError when impossible.
    int32_t AsInteger() const {
        return F.Tag.Type == varInteger ? int32_t(F.Num.Int) : ToInteger();
    }
    int64_t AsInt64() const {
        const TVarType T = F.Tag.Type;
        return T == varInt64 || T == varInteger ? F.Num.Int : ToInt64();
    }
    double AsDouble() const { return F.Tag.Type == varDouble ? F.Real.Dbl : ToDouble(); }
    Currency AsCurrency() const;
    TDateTime AsDate() const;
    std::string AsString() const { return IsText() ? std::string(Text()) : ToString(); }
    bool AsBoolean() const;

    explicit operator int32_t() const { return AsInteger(); }
    explicit operator int64_t() const { return AsInt64(); }
    explicit operator double() const { return AsDouble(); }
    explicit operator std::string() const { return AsString(); }

    // Equal values: Empty equals only Empty, Null only Null; numbers compare by
    // value across types; texts byte for byte; a text and a number compare as
    // numbers when the text is one; arrays element by element.
    friend bool operator==(const Variant& A, const Variant& B);
    friend bool operator!=(const Variant& A, const Variant& B) { return !(A == B); }

    // Array access (EVariantError when not an array, EVariantBadIndexError
    // "Variant or safe array index out of bounds" outside the bounds).
    Variant GetElement(int Index) const;
    void PutElement(int Index, const Variant& Value);

    // Longest text held in place, without a heap block.
    static constexpr size_t kShortText = 13;

private:
    friend struct detail::VarArrayData;
    friend Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType);
    friend Variant VarArrayOf(std::initializer_list<Variant> Values);
    friend Variant VarArrayOf(const std::vector<Variant>& Values);
    friend int VarArrayLowBound(const Variant& V, int Dim);
    friend int VarArrayHighBound(const Variant& V, int Dim);
    friend void* VarArrayLock(Variant& V);
    friend void VarArrayUnlock(Variant& V);
    friend void VarArrayRedim(Variant& V, int HighBound);
    friend Variant VarAsType(const Variant& V, TVarType Type);

    // Set in the stored type word of long texts and arrays; VarType hides it.
    static constexpr TVarType kOwnsHeap = 0x8000;

    // Every layout starts with the type word, so it can be read whichever
    // one was stored last.
    struct TTag {
        TVarType Type;
    };
    struct TNum {  // ordinals, Boolean, Currency (scaled)
        TVarType Type;
        int64_t Int;
    };
    struct TReal {  // Single, Double, Date
        TVarType Type;
        double Dbl;
    };
    struct TShortText {
        TVarType Type;
        uint8_t Len;
        char Chars[kShortText];
    };
    struct THeap {  // long text (detail::VarText) or array (detail::VarArrayData)
        TVarType Type;
        void* Ptr;
    };
    union TData {
        TTag Tag;
        TNum Num;
        TReal Real;
        TShortText Short;
        THeap Heap;
    };

    bool OwnsHeap() const { return (F.Tag.Type & kOwnsHeap) != 0; }
    bool IsText() const {
        const TVarType T = VarType();
        return T == varString || T == varOleStr;
    }
    // The bytes of a text Variant.
    std::string_view Text() const {
        if (OwnsHeap())
            return LongText();
        return std::string_view(F.Short.Chars, F.Short.Len);
    }
    void SetText(TVarType Type, std::string_view V) {
        if (V.size() > kShortText)
            return SetLongText(Type, V);
        F.Short.Type = Type;
        F.Short.Len = uint8_t(V.size());
        CopyShort(F.Short.Chars, V.data(), V.size());
    }
    // N <= kShortText bytes with fixed-size, overlapping moves instead of a
    // call to memcpy: texts of a row are mostly a few bytes.
    static void CopyShort(char* To, const char* From, size_t N) {
        if (N >= 8) {
            uint64_t Head, Tail;
            std::memcpy(&Head, From, 8);
            std::memcpy(&Tail, From + N - 8, 8);
            std::memcpy(To, &Head, 8);
            std::memcpy(To + N - 8, &Tail, 8);
        } else if (N >= 4) {
            uint32_t Head, Tail;
            std::memcpy(&Head, From, 4);
            std::memcpy(&Tail, From + N - 4, 4);
            std::memcpy(To, &Head, 4);
            std::memcpy(To + N - 4, &Tail, 4);
        } else if (N > 0) {
            To[0] = From[0];
            To[N / 2] = From[N / 2];
            To[N - 1] = From[N - 1];
        }
    }
    void SetLongText(TVarType Type, std::string_view V);
    std::string_view LongText() const;
    void CopyHeap(const Variant& Other);
    Variant& AssignHeap(const Variant& Other);
    static void Release(const TData& Data) noexcept;  // frees a long text or an array
    detail::VarArrayData& Arr() const {
        if (!IsArray())
            NotArray();
        return *static_cast<detail::VarArrayData*>(F.Heap.Ptr);
    }
    [[noreturn]] static void NotArray();
    static Variant AdoptArray(detail::VarArrayData* D) noexcept;  // D filled in, owned from now
    int32_t ToInteger() const;             // AsInteger for all but varInteger
    int64_t ToInt64() const;               // AsInt64 for all but varInt64 and varInteger
    int64_t ToInt64As(TVarType To) const;  // To names the target in errors
    double ToDouble() const;               // AsDouble for all but varDouble
    std::string ToString() const;          // AsString for all but texts

    TData F;
};
static_assert(sizeof(Variant) == 16, "Variant is two words");

inline Variant Null() {
    return Variant::Null();
}
inline Variant Unassigned() {
    return Variant();
}

TVarType VarType(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
bool VarIsArray(const Variant& V);
bool VarIsType(const Variant& V, TVarType Type);
// Smallint, Integer, Boolean, ShortInt, Byte, Word, LongWord, Int64.
bool VarIsOrdinal(const Variant& V);
bool VarIsFloat(const Variant& V);  // Single, Double, Currency
bool VarIsStr(const Variant& V);    // String, OleStr
// Text of a Variant; Null gives an empty text.
std::string VarToStr(const Variant& V);
std::string VarToStrDef(const Variant& V, const std::string& Default);
// V converted to a simple type code (EVariantError when impossible).
Variant VarAsType(const Variant& V, TVarType Type);
// "Integer", "String", "Null", "Array Byte" ...
std::string VarTypeAsText(TVarType Type);

// One-dimensional array with bounds LowBound..HighBound. ElemType varVariant
// holds Variants (Empty at first), varByte holds contiguous bytes (0 at first);
// other simple codes hold Variants converted to that type on PutElement.
Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType);
// Array of Variants, bounds 0..size-1.
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
int VarArrayLowBound(const Variant& V, int Dim);  // Dim counts from 1
int VarArrayHighBound(const Variant& V, int Dim);
// Contiguous element memory of a byte array (EVariantError for other arrays).
// The array may not be resized while locked.
void* VarArrayLock(Variant& V);
void VarArrayUnlock(Variant& V);
// New high bound, keeping the elements that remain.
void VarArrayRedim(Variant& V, int HighBound);

}  // namespace vcl
