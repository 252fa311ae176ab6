// Framework parameters: TParam (name, kind, data type, Variant value) and the
// owned list TParams, found by name without regard to case.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DBConsts.h"
#include "platform/vcl/Variants.h"

namespace vcl {

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TPersistent {
public:
    explicit TParam(TParams* Owner = nullptr, TParamType ParamType = ptUnknown);
    ~TParam() override;
    void BeforeDestruction() override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TFieldType DataType() const { return FDataType; }
    // Converts a held value to the new type when it can; clears it when not.
    void SetDataType(TFieldType Value);
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType Value) { FParamType = Value; }
    // Set by every value assignment; Clear keeps it.
    bool Bound() const { return FBound; }
    void SetBound(bool Value) { FBound = Value; }
    bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
    void Clear() { FValue = Variant::Null(); }
    TParams* Collection() const { return FOwner; }
    int Index() const;

    // Assigning a value binds the parameter; an ftUnknown parameter takes the
    // data type of the Variant.
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value);
    std::string AsString() const { return IsNull() ? std::string() : FValue.AsString(); }
    void SetAsString(const std::string& Value) { SetTyped(ftString, Variant(Value)); }
    int32_t AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
    void SetAsInteger(int32_t Value) { SetTyped(ftInteger, Variant(Value)); }
    double AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
    void SetAsFloat(double Value) { SetTyped(ftFloat, Variant(Value)); }
    bool AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
    void SetAsBoolean(bool Value) { SetTyped(ftBoolean, Variant(Value)); }
    TDateTime AsDateTime() const { return IsNull() ? TDateTime() : FValue.AsDate(); }
    void SetAsDateTime(TDateTime Value) { SetTyped(ftDateTime, Variant(Value)); }

    void Assign(TPersistent* Source) override;
    // Name, kind, type, value and Bound equal.
    bool IsEqual(const TParam* Other) const;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    friend class TParams;
    void SetTyped(TFieldType Type, const Variant& Value);
    TParams* FOwner;
    std::string FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType;
    bool FBound = false;
    Variant FValue = Variant::Null();
};

class TParams : public TPersistent {
public:
    explicit TParams(TPersistent* Owner = nullptr) : FOwner(Owner) {}
    ~TParams() override;

    TPersistent* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    TParam* Items(int Index) const;  // EListError out of range
    TParam* operator[](int Index) const { return Items(Index); }
    TParam* AddParam(TParam* Value);  // takes ownership
    void RemoveParam(TParam* Value);  // gives it back
    TParam* CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType);
    void Clear();
    // First parameter of the name, case-insensitive; nullptr / SParameterNotFound.
    TParam* FindParam(const std::string& Value) const;
    TParam* ParamByName(const std::string& Value) const;
    // For each parameter of Value, the value of the parameter of that name here.
    void AssignValues(TParams* Value);
    // Values of a ";" list of names (one Variant, or an array for several).
    Variant ParamValues(const std::string& ParamName) const;
    void SetParamValues(const std::string& ParamName, const Variant& Value);
    bool IsEqual(const TParams* Value) const;
    void Assign(TPersistent* Source) override;

private:
    friend class TParam;
    TPersistent* FOwner;
    std::vector<TParam*> FItems;
};

}  // namespace vcl
