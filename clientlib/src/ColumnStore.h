// Values assigned to typed columns take the column's type, as on a server:
// a conversion function and the rewriting of INSERT and UPDATE through it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "Common.h"
#include "SqlText.h"

namespace slxlib {

// [owner .] name at token i; advances i.
bool ReadQualifiedName(const std::vector<Token>& t, size_t& i, std::string& owner,
                       std::string& name);
// A column of a table and its declared type, as the schema gives them.
struct TableColumn {
    std::string name, decl;
};
// The columns of table (in schema, the main one when empty), in order.
std::vector<TableColumn> TableColumns(sqlite3* h, const std::string& schema,
                                      const std::string& table);
// The columns of the tables one prepare has read, by table name.
using SchemaColumns = std::map<std::string, std::vector<TableColumn>, CiLess>;
// Registers the conversion function on a connection.
void RegisterColumnStore(sqlite3* h);
// Routes every value that an INSERT, REPLACE or UPDATE assigns to a column
// with a declared type through the conversion; other statements and forms
// we do not know stay as they are.
void RouteAssignedValues(sqlite3* h, std::vector<Token>& t);
// Wraps every marker compared with a typed column (=, <>, <, BETWEEN, IN,
// LIKE) in the conversion to that column's stored form.
void RouteComparedValues(sqlite3* h, std::vector<Token>& t);
// expr converted for column of table (expr itself for an untyped column).
std::string StoredValue(sqlite3* h, const std::string& table, const std::string& column,
                        const std::string& expr);
// The integer a column or variable of integer type ti holds for num, the
// number read from a value; text is the value's own text when it was text
// (its digits tell integers apart that a double rounds together). 0 with out
// set, or -158 with the refused value in refused.
int32_t FitInteger(const TypeInfo& ti, Value num, const std::string* text, Value& out,
                   std::string& refused);
// Reads a refusal of the conversion out of a SQLite message ("slx:" status
// ":" parameter); false for any other message.
inline bool ConversionRefusal(const std::string& message, int32_t& code, std::string& param) {
    if (message.rfind("slx:", 0) != 0)
        return false;
    size_t colon = message.find(':', 4);
    if (colon == std::string::npos)
        return false;
    code = int32_t(std::strtol(message.c_str() + 4, nullptr, 10));
    param = message.substr(colon + 1);
    return code < 0;
}

}  // namespace slxlib
