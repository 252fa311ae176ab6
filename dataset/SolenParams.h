// Statement parameters of the dataset layer: one typed value (TSolenParam),
// the owned list of them (TSolenParams) and the list's form stream "Data".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Variants.h"

namespace vcl {
class TField;
class TFiler;
class TParams;
}  // namespace vcl

namespace slx {

class TSolenParams;

/// stMemo, stBinary or stBlob: the kinds a stream or file can be loaded as.
using TSolenParamBlobType = TSolenFieldTypes;

/// One statement parameter of a dataset: name, alias, type, value and flags.
/// A new parameter holds the integer 0 and is not NULL, so one never set goes
/// to its marker as 0; Clear (or a Null value) makes it NULL. The getters
/// raise the conversion error for a value that does not convert.
class TSolenParam : public vcl::TPersistent {
public:
    /// Joins Params (when given) through its AddParam.
    TSolenParam(TSolenParams* Params, const std::string& Name);
    /// Leaves the list it is in.
    ~TSolenParam() override;

    /// Copies a TSolenParam, takes a TField's value, a TStrings' text as memo or
    /// a streamable object as blob; any other source raises the assignment error.
    void Assign(vcl::TPersistent* Source) override;
    /// Copies Source's type, value, flags, name and alias; none changes nothing.
    void AssignParam(const TSolenParam* Source);
    /// Takes Field's name as name and alias and its value (NULL stays NULL).
    void AssignField(vcl::TField* Field);
    /// Takes Value (NULL when Field is NULL) and becomes bound; the name stays.
    void AssignFieldValue(vcl::TField* Field, const vcl::Variant& Value);
    /// Same value (and Variant kind), name, alias, type and flags.
    bool IsEqual(const TSolenParam* Other) const;

    /// The list that holds the parameter; none for a free-standing one.
    TSolenParams* Params() const { return FParams; }
    /// @{
    /// Name as parsed from the SQL text or read from the catalog.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    /// @}
    /// @{
    /// Display and call name; equal to Name when made from SQL text or the catalog.
    const std::string& Alias() const { return FAlias; }
    void SetAlias(const std::string& Value) { FAlias = Value; }
    /// @}
    /// The value's type; stUnknown until one is set.
    TSolenFieldTypes DataType() const { return FDataType; }
    /// Value becomes the integer 0; the flags stay.
    void SetDataType(TSolenFieldTypes Value);
    /// The value as held (see the typed getters for conversions).
    const vcl::Variant& Value() const { return FValue; }
    /// @{
    /// The value is NULL; Value then holds a placeholder.
    bool IsNull() const { return FIsNull; }
    void SetIsNull(bool Value) { FIsNull = Value; }
    /// @}
    /// @{
    /// The value was given by the application, not taken from a master record;
    /// unbound parameters of a detail dataset are filled from its master.
    bool Bound() const { return FBound; }
    void SetBound(bool Value) { FBound = Value; }
    /// @}
    /// @{
    /// Input, output, both or result.
    TSolenParamType ParamType() const { return FParamType; }
    void SetParamType(TSolenParamType Value) { FParamType = Value; }
    /// @}

    /// Makes the parameter NULL.
    void Clear();  // null, Value 0; type, Bound and kind stay
    /// Every typed setter starts with it.
    void InitValue();  // bound and not null; Value stays

    /// Typed accessors; every setter makes the parameter bound and not null.
    /// @{
    void SetAsString(const std::string& S);
    std::string GetAsString() const;
    void SetAsInteger(int32_t I);
    int32_t GetAsInteger() const;
    /// @}
    /// stInt64 with the exact 64-bit value.
    void SetAsLargeInt(int64_t I);
    /// The value as a 64-bit integer.
    int64_t GetAsLargeInt() const;
    /// @{
    /// stFloat with D, or the value as a double.
    void SetAsFloat(double D);
    double GetAsFloat() const;
    /// @}
    /// stCurrency with D, held as a double.
    void SetAsCurrency(double D);
    /// stDateTime with T.
    void SetAsDateTime(vcl::TDateTime T);
    /// stDate with the date of T at midnight.
    void SetAsDate(vcl::TDateTime T);
    /// stTime with the time of day of T on day zero.
    void SetAsTime(vcl::TDateTime T);
    /// 0 when NULL, else the value as a date-time.
    vcl::TDateTime GetAsDateTime() const;
    /// @{
    /// stBoolean with B, or the value as a Boolean.
    void SetAsBoolean(bool B);
    bool GetAsBoolean() const;
    /// @}
    /// @{
    /// stMemo with S, or the value as text.
    void SetAsMemo(const std::string& S);
    std::string GetAsMemo() const;
    /// @}
    /// stBinary with the bytes of Bytes.
    void SetAsBinary(const std::string& Bytes);
    /// stBlob with the bytes of Bytes.
    void SetAsBlob(const std::string& Bytes);
    /// Value V; an untyped parameter takes its type from V's kind. Null or
    /// Empty makes it NULL, Empty also unbound.
    void SetAsVariant(const vcl::Variant& V);
    /// Byte arrays for binary and blob values, else a copy of Value.
    vcl::Variant GetAsVariant() const;
    /// Value's bytes as a zero-based byte array; Null when there are none.
    vcl::Variant GetAsByteArray() const;
    /// Value from text, converted by DataType. A text that does not convert
    /// raises the conversion error and leaves the parameter as it was.
    void SetText(const std::string& S);

    /// SetAsBlob with Size bytes of Buffer.
    void SetBlobData(const void* Buffer, int32_t Size);
    /// The whole content of Stream as a value of BlobType (stMemo, stBinary or stBlob).
    void LoadFromStream(vcl::TStream* Stream, TSolenParamBlobType BlobType);
    /// LoadFromStream from the file FileName; raises the file-open or read error.
    void LoadFromFile(const std::string& FileName, TSolenParamBlobType BlobType);

    /// The fixed buffer form of the value (form stream "Data").
    int32_t GetDataSize() const;
    /// Writes the value in that form (GetDataSize bytes); raises SSlxFieldUndefinedType
    /// for an untyped parameter.
    void GetData(uint8_t* Buffer) const;
    /// Reads at most Size bytes of Buffer.
    void SetData(const uint8_t* Buffer, int32_t Size);

protected:
    /// Gives a TField destination the value; others go to the default.
    void AssignTo(vcl::TPersistent* Dest) override;

private:
    friend class TSolenParams;
    [[noreturn]] void UndefinedType() const;
    // Value's bytes for binary, blob and text values; none when null.
    std::string ValueBytes() const;
    // What the buffer form stores: Value, or the integer 0 when null.
    const vcl::Variant& DataValue() const;

    TSolenParams* FParams = nullptr;
    std::string FName;
    std::string FAlias;
    TSolenFieldTypes FDataType = stUnknown;
    vcl::Variant FValue{0};
    bool FIsNull = false;
    bool FBound = false;
    TSolenParamType FParamType = sptUnknown;
};

/// The owned list of a dataset's parameters, one per marker of its SQL text
/// (a repeated name is repeated), and their form stream "Data".
class TSolenParams : public vcl::TPersistent {
public:
    /// An empty list owned by Owner.
    explicit TSolenParams(vcl::TComponent* Owner);
    /// Frees every item.
    ~TSolenParams() override;

    /// The owning component.
    vcl::TComponent* GetOwner() const { return FOwner; }

    /// Appends Param and makes this list its list.
    void AddParam(TSolenParam* Param);
    /// Drops Param from the list without freeing it.
    void RemoveParam(TSolenParam* Param);
    /// A new item at the end of the list.
    TSolenParam* CreateParam(const std::string& Name);
    /// Number of items, repeats included.
    int Count() const { return int(FItems.size()); }
    /// Frees every item, last first.
    void Clear();  // frees every item, last first
    /// The item at Index, or for a named item the first item of its name.
    TSolenParam* GetParam(int Index) const;
    /// The item at Index itself, repeats included.
    TSolenParam* Items(int Index) const;
    /// The first item named Name (case ignored), or none.
    TSolenParam* FindParam(const std::string& Name) const;
    /// FindParam(Name); raises ESolenException with SLX_ERR_PARAM_NOT_FOUND when
    /// there is none.
    TSolenParam* ParamByName(const std::string& Name) const;
    /// The first item with that alias (case ignored); raises as ParamByName.
    TSolenParam* ParamByAlias(const std::string& Alias) const;
    /// Same count and equal items, in order.
    bool IsEqual(const TSolenParams* Other) const;

    /// Replaces the items with copies of those of a TSolenParams or a framework TParams.
    void Assign(vcl::TPersistent* Source) override;
    /// Takes the values of Source's items into the items of the same name.
    void AssignValues(const TSolenParams* Source);

    /// The form stream "Data".
    static constexpr int32_t GetVersion() { return 2147483393; }
    /// Most bytes one value may take in the form stream.
    static constexpr int32_t MaxValueSize = 2048;
    /// Replaces the items with those the stream holds; raises EReadError for bad data.
    void ReadBinaryData(vcl::TStream* Stream);
    /// Writes every item; raises EWriteError for a value that does not fit.
    void WriteBinaryData(vcl::TStream* Stream) const;

protected:
    /// Copies the items into a TSolenParams; other destinations go to the default.
    void AssignTo(vcl::TPersistent* Dest) override;
    /// Declares the form stream "Data".
    void DefineProperties(vcl::TFiler* Filer) override;

private:
    void AssignFromParams(vcl::TParams* Source);

    vcl::TComponent* FOwner;
    std::vector<TSolenParam*> FItems;
};

}  // namespace slx
