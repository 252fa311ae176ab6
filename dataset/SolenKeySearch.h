// The ORDER BY clause of a dataset's SQL as index definitions: one per
// ordered field, with its direction, and the fields they name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Fields.h"

namespace slx {

class TSolenIndexDefs;

/// One ORDER BY item of a dataset's SQL: the field it names and its direction.
class TSolenIndexDef {
public:
    /// Joins Owner's list when one is given; leaves it when destroyed.
    TSolenIndexDef(TSolenIndexDefs* Owner, const std::string& FieldName, bool Descending);
    /// Leaves the owner's list.
    ~TSolenIndexDef();
    TSolenIndexDef(const TSolenIndexDef&) = delete;
    TSolenIndexDef& operator=(const TSolenIndexDef&) = delete;

    /// The list that holds it, or none.
    TSolenIndexDefs* Owner() const { return FOwner; }
    /// Name of the ordered field.
    const std::string& FieldName() const { return FFieldName; }
    /// Ordered DESC.
    bool Descending() const { return FDescending; }

private:
    TSolenIndexDefs* FOwner;
    std::string FFieldName;
    bool FDescending;
};

/// The ORDER BY items of a dataset's open statement, in order, with the
/// fields they name; key searches (FindKey, GotoKey) use them.
class TSolenIndexDefs {
public:
    /// An empty list for DataSet (may be none).
    explicit TSolenIndexDefs(vcl::TDataSet* DataSet) : FDataSet(DataSet) {}
    /// Frees every definition.
    ~TSolenIndexDefs() { Clear(); }
    TSolenIndexDefs(const TSolenIndexDefs&) = delete;
    TSolenIndexDefs& operator=(const TSolenIndexDefs&) = delete;

    /// A new definition and, with a dataset, its field (FieldByName).
    TSolenIndexDef* Add(const std::string& FieldName, bool Descending);
    /// Frees every definition and forgets the fields.
    void Clear();
    /// Number of definitions.
    int GetCount() const { return int(FItems.size()); }
    /// Number of definitions.
    int Count() const { return GetCount(); }
    /// The definition at Index; std::out_of_range outside the list.
    TSolenIndexDef* GetItem(int Index) const { return FItems.at(size_t(Index)); }
    /// The dataset whose fields are looked up.
    vcl::TDataSet* DataSet() const { return FDataSet; }
    /// Parallel to the definitions: entry i is the field that definition i names.
    const std::vector<vcl::TField*>& Fields() const { return FFields; }

private:
    friend class TSolenIndexDef;
    vcl::TDataSet* FDataSet;
    std::vector<TSolenIndexDef*> FItems;
    std::vector<vcl::TField*> FFields;
};

}  // namespace slx
