// Field definitions (what a cursor's columns are) and index definitions.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DBConsts.h"

namespace vcl {

class TFieldDefs;

class TFieldDef : public TPersistent {
public:
    TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size,
              bool Required, int FieldNo);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    // 1-based column number of the cursor.
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TFieldDefs* Collection() const { return FOwner; }

    // A new field of the class this type maps to, bound to DataSet, owned by Owner.
    TField* CreateField(TComponent* Owner, TDataSet* DataSet);

private:
    TFieldDefs* FOwner;
    std::string FName;
    TFieldType FDataType;
    int FSize;
    bool FRequired;
    int FFieldNo;
    int FPrecision = 0;
    bool FReadOnly = false;
};

// Owned list of field definitions; names compare without regard to case.
class TFieldDefs : public TPersistent {
public:
    explicit TFieldDefs(TDataSet* DataSet) : FDataSet(DataSet) {}
    ~TFieldDefs() override { Clear(); }

    // FieldNo: the given number, or Count() + 1 when 0 or less.
    TFieldDef* AddFieldDef(const std::string& Name, TFieldType DataType, int Size = 0,
                           bool Required = false, int FieldNo = 0);
    void Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false) {
        AddFieldDef(Name, DataType, Size, Required);
    }
    void Clear();
    int Count() const { return int(FItems.size()); }
    TFieldDef* Items(int Index) const;  // EListError out of range
    TFieldDef* operator[](int Index) const { return Items(Index); }
    int IndexOf(const std::string& Name) const;
    TFieldDef* Find(const std::string& Name) const;  // SFieldNotFound when missing
    TDataSet* DataSet() const { return FDataSet; }

    // Whether the definitions describe the cursor; Update fills them from
    // the dataset (InitFieldDefs) when they do not.
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool Value) { FUpdated = Value; }
    void Update();

private:
    TDataSet* FDataSet;
    std::vector<TFieldDef*> FItems;
    bool FUpdated = false;
};

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression };
using TIndexOptions = EnumSet<TIndexOption>;

// One index: its fields and its descending fields, each a ";" list.
class TIndexDef : public TPersistent {
public:
    TIndexDef() = default;
    TIndexDef(const std::string& Name, const std::string& Fields, TIndexOptions Options)
        : FName(Name), FFields(Fields), FOptions(Options) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Fields() const { return FFields; }
    void SetFields(const std::string& Value) { FFields = Value; }
    const std::string& DescFields() const { return FDescFields; }
    void SetDescFields(const std::string& Value) { FDescFields = Value; }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions Value) { FOptions = Value; }
    void Assign(TPersistent* Source) override;

private:
    std::string FName;
    std::string FFields;
    std::string FDescFields;
    TIndexOptions FOptions;
};

// The next ";" separated name of Fields from Pos on (blanks trimmed); Pos
// moves past the separator.
std::string ExtractFieldName(const std::string& Fields, size_t& Pos);

}  // namespace vcl
