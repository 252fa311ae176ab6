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

// stMemo, stBinary or stBlob: the kinds a stream or file can be loaded as.
using TSolenParamBlobType = TSolenFieldTypes;

class TSolenParam : public vcl::TPersistent {
public:
    // Joins Params (when given) through its AddParam.
    TSolenParam(TSolenParams* Params, const std::string& Name);
    // Leaves the list it is in.
    ~TSolenParam() override;

    void Assign(vcl::TPersistent* Source) override;
    void AssignParam(const TSolenParam* Source);
    void AssignField(vcl::TField* Field);
    void AssignFieldValue(vcl::TField* Field, const vcl::Variant& Value);
    bool IsEqual(const TSolenParam* Other) const;

    TSolenParams* Params() const { return FParams; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Alias() const { return FAlias; }
    void SetAlias(const std::string& Value) { FAlias = Value; }
    TSolenFieldTypes DataType() const { return FDataType; }
    // Value becomes the integer 0; the flags stay.
    void SetDataType(TSolenFieldTypes Value);
    const vcl::Variant& Value() const { return FValue; }
    bool IsNull() const { return FIsNull; }
    void SetIsNull(bool Value) { FIsNull = Value; }
    bool Bound() const { return FBound; }
    void SetBound(bool Value) { FBound = Value; }
    TSolenParamType ParamType() const { return FParamType; }
    void SetParamType(TSolenParamType Value) { FParamType = Value; }

    void Clear();      // null, Value 0; type, Bound and kind stay
    void InitValue();  // bound and not null; Value stays

    // Typed accessors; every setter makes the parameter bound and not null.
    void SetAsString(const std::string& S);
    std::string GetAsString() const;
    void SetAsInteger(int32_t I);
    int32_t GetAsInteger() const;
    // stInt64 with the exact 64-bit value.
    void SetAsLargeInt(int64_t I);
    int64_t GetAsLargeInt() const;
    void SetAsFloat(double D);
    double GetAsFloat() const;
    void SetAsCurrency(double D);
    void SetAsDateTime(vcl::TDateTime T);
    void SetAsDate(vcl::TDateTime T);
    void SetAsTime(vcl::TDateTime T);
    vcl::TDateTime GetAsDateTime() const;
    void SetAsBoolean(bool B);
    bool GetAsBoolean() const;
    void SetAsMemo(const std::string& S);
    std::string GetAsMemo() const;
    void SetAsBinary(const std::string& Bytes);
    void SetAsBlob(const std::string& Bytes);
    void SetAsVariant(const vcl::Variant& V);
    // Byte arrays for binary and blob values, else a copy of Value.
    vcl::Variant GetAsVariant() const;
    // Value's bytes as a zero-based byte array; Null when there are none.
    vcl::Variant GetAsByteArray() const;
    // Value from text, converted by DataType. A text that does not convert
    // raises the conversion error and leaves the parameter as it was.
    void SetText(const std::string& S);

    void SetBlobData(const void* Buffer, int32_t Size);
    void LoadFromStream(vcl::TStream* Stream, TSolenParamBlobType BlobType);
    void LoadFromFile(const std::string& FileName, TSolenParamBlobType BlobType);

    // The fixed buffer form of the value (form stream "Data").
    int32_t GetDataSize() const;
    void GetData(uint8_t* Buffer) const;
    // Reads at most Size bytes of Buffer.
    void SetData(const uint8_t* Buffer, int32_t Size);

protected:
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

class TSolenParams : public vcl::TPersistent {
public:
    explicit TSolenParams(vcl::TComponent* Owner);
    ~TSolenParams() override;

    vcl::TComponent* GetOwner() const { return FOwner; }

    void AddParam(TSolenParam* Param);
    void RemoveParam(TSolenParam* Param);
    // A new item at the end of the list.
    TSolenParam* CreateParam(const std::string& Name);
    int Count() const { return int(FItems.size()); }
    void Clear();  // frees every item, last first
    // The item at Index, or for a named item the first item of its name.
    TSolenParam* GetParam(int Index) const;
    // The item at Index itself, repeats included.
    TSolenParam* Items(int Index) const;
    TSolenParam* FindParam(const std::string& Name) const;
    TSolenParam* ParamByName(const std::string& Name) const;
    TSolenParam* ParamByAlias(const std::string& Alias) const;
    bool IsEqual(const TSolenParams* Other) const;

    void Assign(vcl::TPersistent* Source) override;
    void AssignValues(const TSolenParams* Source);

    // The form stream "Data".
    static constexpr int32_t GetVersion() { return 2147483393; }
    static constexpr int32_t MaxValueSize = 2048;
    void ReadBinaryData(vcl::TStream* Stream);
    void WriteBinaryData(vcl::TStream* Stream) const;

protected:
    void AssignTo(vcl::TPersistent* Dest) override;
    void DefineProperties(vcl::TFiler* Filer) override;

private:
    void AssignFromParams(vcl::TParams* Source);

    vcl::TComponent* FOwner;
    std::vector<TSolenParam*> FItems;
};

}  // namespace slx
