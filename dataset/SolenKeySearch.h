// The ORDER BY clause of a dataset's SQL as index definitions: one per
// ordered field, with its direction, and the fields they name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Fields.h"

namespace slx {

class TSolenIndexDefs;

class TSolenIndexDef {
public:
    // Joins Owner's list when one is given; leaves it when destroyed.
    TSolenIndexDef(TSolenIndexDefs* Owner, const std::string& FieldName, bool Descending);
    ~TSolenIndexDef();
    TSolenIndexDef(const TSolenIndexDef&) = delete;
    TSolenIndexDef& operator=(const TSolenIndexDef&) = delete;

    TSolenIndexDefs* Owner() const { return FOwner; }
    const std::string& FieldName() const { return FFieldName; }
    bool Descending() const { return FDescending; }

private:
    TSolenIndexDefs* FOwner;
    std::string FFieldName;
    bool FDescending;
};

class TSolenIndexDefs {
public:
    explicit TSolenIndexDefs(vcl::TDataSet* DataSet) : FDataSet(DataSet) {}
    ~TSolenIndexDefs() { Clear(); }
    TSolenIndexDefs(const TSolenIndexDefs&) = delete;
    TSolenIndexDefs& operator=(const TSolenIndexDefs&) = delete;

    // A new definition and, with a dataset, its field (FieldByName).
    TSolenIndexDef* Add(const std::string& FieldName, bool Descending);
    void Clear();
    int GetCount() const { return int(FItems.size()); }
    int Count() const { return GetCount(); }
    TSolenIndexDef* GetItem(int Index) const { return FItems.at(size_t(Index)); }
    vcl::TDataSet* DataSet() const { return FDataSet; }
    // Parallel to the definitions: entry i is the field that definition i names.
    const std::vector<vcl::TField*>& Fields() const { return FFields; }

private:
    friend class TSolenIndexDef;
    vcl::TDataSet* FDataSet;
    std::vector<TSolenIndexDef*> FItems;
    std::vector<vcl::TField*> FFields;
};

}  // namespace slx
