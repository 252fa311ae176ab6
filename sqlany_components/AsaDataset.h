// TAsaCustomDataset: the query dataset on a TAsaSQL, with the converters
// between the statement's row slots and the framework's field buffers;
// TAsaDataset: the published component.
#pragma once

#include <string>

#include "dataset/SlxBasDS.h"
#include "sqlany/AsaSQL.h"

namespace slx {

// Column slot of a statement row (Def's layout) to a field buffer, and back.
void ConvertRecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer);
// Raises EConvertError naming the column for a date-time that forms no time stamp.
void ConvertFieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer);

class TAsaCustomDataset : public TSolenCustomDataset {
public:
    using TSolenCustomDataset::TSolenCustomDataset;

    int PSExecuteStatement(const std::string& ASQL, vcl::TParams* AParams,
                           vcl::TDataSet** ResultSet = nullptr) override;
    bool IsSequenced() override;

    TAsaCursorType GetCursorType() const;
    TAsaCursorType CursorType() const { return GetCursorType(); }
    void SetCursorType(TAsaCursorType Value);

protected:
    TSolenSQL* CreateSolenSQL() override;
    void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) override;
    void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) override;
    std::string QueryUniqueFields() override;
    std::string QueryUniqueFieldsOf(const std::string& Owner) override;
};

// Owner as a SQL string literal: in single quotes, each quote doubled.
std::string AsaQuotedLiteral(const std::string& Owner);

class TAsaDataset : public TAsaCustomDataset {
public:
    using TAsaCustomDataset::TAsaCustomDataset;
    std::string ClassName() const override { return "TAsaDataset"; }

    // Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();
};

}  // namespace slx
