// Variant values with the platform's type codes, and one-dimensional
// variant arrays (of Variants or of bytes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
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
class Variant {
public:
    Variant() = default;  // Empty
    Variant(const Variant& Other);
    // Inline: row readers make and drop several Variants per row.
    Variant(Variant&& Other) noexcept
        : FType(Other.FType),
          FInt(Other.FInt),
          FDbl(Other.FDbl),
          FStr(std::move(Other.FStr)),
          FArr(std::move(Other.FArr)) {
        Other.FType = varEmpty;
        Other.FInt = 0;
        Other.FDbl = 0;
        Other.FStr.clear();
    }
    Variant& operator=(const Variant& Other);
    Variant& operator=(Variant&& Other) noexcept;
    ~Variant() = default;

    Variant(bool V) : FType(varBoolean) { FInt = V ? 1 : 0; }
    Variant(signed char V) : FType(varShortInt) { FInt = V; }
    Variant(unsigned char V) : FType(varByte) { FInt = V; }
    Variant(short V) : FType(varSmallint) { FInt = V; }
    Variant(unsigned short V) : FType(varWord) { FInt = V; }
    Variant(int V) : FType(varInteger) { FInt = V; }
    Variant(unsigned V) : FType(varLongWord) { FInt = V; }
    Variant(long V) : FType(varInt64) { FInt = V; }
    Variant(long long V) : FType(varInt64) { FInt = V; }
    Variant(unsigned long V);  // varLongWord when it fits, else varInt64 (overflow raises)
    Variant(unsigned long long V);
    Variant(float V) : FType(varSingle) { FDbl = V; }
    Variant(double V) : FType(varDouble) { FDbl = V; }
    Variant(Currency V) : FType(varCurrency) { FInt = V.Value; }
    Variant(TDateTime V) : FType(varDate) { FDbl = V.Val; }
    Variant(char V) : FType(varString), FStr(1, V) {}
    Variant(const char* V) : FType(varString), FStr(V ? V : "") {}
    Variant(std::string V) : FType(varString), FStr(std::move(V)) {}
    Variant(std::string_view V) : FType(varString), FStr(V) {}
    template <class T>
    Variant(T*) = delete;  // no pointer silently turning into a Boolean

    static Variant Null();
    static Variant Empty() { return Variant(); }
    static Variant OleStr(std::string V);
    static Variant FromType(TVarType Type);  // zero value of a simple type

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return (FType & varArray) != 0; }
    void Clear();  // back to Empty

    // Conversions; each raises EVariantError when impossible.
    int32_t AsInteger() const { return FType == varInteger ? int32_t(FInt) : ToInteger(); }
    int64_t AsInt64() const;
    double AsDouble() const { return FType == varDouble ? FDbl : ToDouble(); }
    Currency AsCurrency() const;
    TDateTime AsDate() const;
    std::string AsString() const;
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

private:
    friend struct detail::VarArrayData;
    friend Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType);
    friend int VarArrayLowBound(const Variant& V, int Dim);
    friend int VarArrayHighBound(const Variant& V, int Dim);
    friend int VarArrayDimCount(const Variant& V);
    friend void* VarArrayLock(Variant& V);
    friend void VarArrayUnlock(Variant& V);
    friend void VarArrayRedim(Variant& V, int HighBound);
    friend Variant VarAsType(const Variant& V, TVarType Type);
    detail::VarArrayData& Arr() const;
    int32_t ToInteger() const;  // AsInteger for all but varInteger
    double ToDouble() const;    // AsDouble for all but varDouble

    TVarType FType = varEmpty;
    int64_t FInt = 0;
    double FDbl = 0;
    std::string FStr;
    std::shared_ptr<detail::VarArrayData> FArr;  // never shared: copies clone it
};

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
bool VarIsFloat(const Variant& V);    // Single, Double, Currency
bool VarIsNumeric(const Variant& V);  // ordinal or float
bool VarIsStr(const Variant& V);      // String, OleStr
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
int VarArrayDimCount(const Variant& V);           // 0 for a non-array
int VarArrayLowBound(const Variant& V, int Dim);  // Dim counts from 1
int VarArrayHighBound(const Variant& V, int Dim);
// Contiguous element memory of a byte array (EVariantError for other arrays).
// The array may not be resized while locked.
void* VarArrayLock(Variant& V);
void VarArrayUnlock(Variant& V);
// New high bound, keeping the elements that remain.
void VarArrayRedim(Variant& V, int HighBound);
Variant VarArrayGet(const Variant& V, int Index);
void VarArrayPut(Variant& V, const Variant& Value, int Index);

}  // namespace vcl
