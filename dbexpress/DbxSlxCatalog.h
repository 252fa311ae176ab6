/// @file
/// Catalog queries of the dbExpress driver on the SQL Anywhere system tables:
/// one template per request kind and how a request's name and flags fill it.
#pragma once

#include <cstdint>
#include <string>

namespace slx {

/// Catalog query kinds: tables, procedures, columns, procedure parameters,
/// indices.
enum TSlxCatalogKind : unsigned char {
    eckTables = 2,
    eckProcedures = 5,
    eckColumns = 9,
    eckProcedureParams = 10,
    eckIndices = 11
};

// Table-type flags of a tables request.
/// Base tables.
inline constexpr uint32_t SLX_TABLE_TYPE_TABLE = 1;
/// Views.
inline constexpr uint32_t SLX_TABLE_TYPE_VIEW = 2;
/// System tables.
inline constexpr uint32_t SLX_TABLE_TYPE_SYSTEM = 4;

/// A name as a catalog query takes it: the owner before the first "." (empty
/// when there is none) and the object name after it.
struct TSlxCatalogName {
    std::string Owner;  ///< the owner; empty for none
    std::string Name;   ///< the object's name
};
/// Splits Name at its first "." into owner and object name.
TSlxCatalogName SlxSplitCatalogName(const std::string& Name);

/// Text as the inside of one SQL string literal: single quotes doubled.
std::string SlxQuoteInLiteral(const std::string& Text);

/// The query of a request kind. Tables take Flags; columns, procedure
/// parameters and indices take the object's name, filtered by its owner when
/// the name has one. The text has no length limit.
std::string SlxCatalogQuery(TSlxCatalogKind Kind, uint32_t Flags, const std::string& Name);

}  // namespace slx
