// Catalog queries of the dbExpress driver on the SQL Anywhere system tables.
#pragma once

#include <string>

namespace slx {

// Catalog query kinds.
enum TSlxCatalogKind : unsigned char {
    eckTables = 2,
    eckProcedures = 5,
    eckColumns = 9,
    eckProcedureParams = 10,
    eckIndices = 11
};

// The object name as a catalog query takes it: the part after the first
// ".", inner single quotes doubled, so it stays one SQL string literal.
std::string SlxCatalogName(const std::string& Name);

// Parameters of a procedure, in parameter order. Column 5 holds the name,
// column 7 the dbExpress parameter kind (1 in, 2 out, 3 in/out, 4 result,
// 0 other).
std::string SlxProcedureParamsQuery(const std::string& ProcName);

}  // namespace slx
