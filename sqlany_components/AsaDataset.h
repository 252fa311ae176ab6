/// @file
/// TAsaCustomDataset: the query dataset on a TAsaSQL, with the converters
/// between the statement's row slots and the framework's field buffers;
/// TAsaDataset: the published component.
#pragma once

#include <string>

#include "dataset/SlxBasDS.h"
#include "sqlany/AsaSQL.h"

namespace slx {

/// Column slot of a statement row (Def's layout) to a field buffer: dates
/// and times as day number or milliseconds, bytes without their length word;
/// long values travel through blob streams and are not copied.
void ConvertRecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer);
/// Field buffer to a column slot, the reverse of ConvertRecBufToField; a text
/// is cut to the slot and always ends in a zero. Raises EConvertError naming
/// the column for a date-time that forms no time stamp.
void ConvertFieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer);

/// The SQL Anywhere query dataset: TSolenCustomDataset on a TAsaSQL of its
/// own, made with WantExceptions off.
class TAsaCustomDataset : public TSolenCustomDataset {
public:
    /// TSolenCustomDataset's constructors.
    using TSolenCustomDataset::TSolenCustomDataset;

    /// Runs ASQL with AParams on a dataset of its own on the same session:
    /// opened and handed out in ResultSet (the caller owns it) when one is
    /// asked for, else executed. Returns the rows affected.
    int PSExecuteStatement(const std::string& ASQL, vcl::TParams* AParams,
                           vcl::TDataSet** ResultSet = nullptr) override;
    /// Rows are numbered only when the session counts them (WantRowCounts).
    bool IsSequenced() override;

    /// The statement's cursor type.
    TAsaCursorType GetCursorType() const;
    /// The statement's cursor type (published, default actDefault).
    TAsaCursorType CursorType() const { return GetCursorType(); }
    /// Sets the cursor type; a change raises when the dataset is open.
    void SetCursorType(TAsaCursorType Value);

protected:
    /// A new TAsaSQL owned by the dataset, WantExceptions off.
    TSolenSQL* CreateSolenSQL() override;
    /// ConvertRecBufToField.
    void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) override;
    /// ConvertFieldToRecBuf.
    void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) override;
    /// The catalog query of a table's primary-key columns (:table_name).
    std::string QueryUniqueFields() override;
    /// QueryUniqueFields limited to the tables of Owner; all owners when empty.
    std::string QueryUniqueFieldsOf(const std::string& Owner) override;
};

/// Owner as a SQL string literal: in single quotes, each quote doubled.
std::string AsaQuotedLiteral(const std::string& Owner);

/// The SQL Anywhere query dataset component. Read-only by default: call
/// SetReadOnly(false) before Open to change rows with Edit, Insert and Post.
class TAsaDataset : public TAsaCustomDataset {
public:
    /// TAsaCustomDataset's constructors.
    using TAsaCustomDataset::TAsaCustomDataset;
    /// "TAsaDataset".
    std::string ClassName() const override { return "TAsaDataset"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();
};

}  // namespace slx
