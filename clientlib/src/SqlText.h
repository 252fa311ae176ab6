// SQL text: a tokenizer that knows quotes and comments, and the translation
// of the SQL Anywhere forms onto SQLite.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TypeMap.h"

namespace slxlib {

enum class Tok { Ident, QIdent, String, Number, Marker, Op, LParen, RParen, Comma, Dot, Semi };

struct Token {
    Tok kind;
    std::string text;  // as written (after translation: as emitted)
    std::string name;  // Ident/QIdent: the name; Marker: the host-variable name ("" for ?)
    bool Is(std::string_view keyword) const;  // unquoted word, any case
};

// Significant tokens (comments and blanks dropped). An unterminated quote or
// comment sets error to a description.
std::vector<Token> Tokenize(std::string_view sql, std::string* error = nullptr);

// Splits at top-level semicolons; empty pieces are dropped.
std::vector<std::vector<Token>> SplitStatements(const std::vector<Token>& tokens);

std::string Emit(const std::vector<Token>& t, size_t from = 0, size_t to = size_t(-1));

// Declared type of column `name` of a table the statement reads, by the
// table's name or alias (`qualifier`, empty for an unqualified name); nullopt
// when it is not known.
using ColumnTypeOf =
    std::function<std::optional<std::string>(std::string_view qualifier, std::string_view name)>;

struct TranslateContext {
    std::function<bool(std::string_view)> isOwner;     // user names usable as owner prefix
    std::function<bool(std::string_view)> isVariable;  // only for SET expressions
    ColumnTypeOf columnType;                           // columns `+` may add or join
};

struct Translated {
    std::vector<Token> tokens;           // SQLite tokens
    std::vector<std::string> markers;    // host-variable names in order (?N = index + 1)
    std::vector<std::string> variables;  // connection variables referenced (?N after the markers)
    bool forReadOnly = false;            // FOR READ ONLY
    bool forUpdate = false;              // FOR UPDATE
};

Translated Translate(std::vector<Token> tokens, const TranslateContext& ctx);

// Shape of a single-table query, for updatable cursors.
struct QueryShape {
    bool simple = false;   // SELECT list FROM one table [alias] [WHERE ...] [ORDER BY ...]
    std::string table;     // table name
    std::string ref;       // alias or table name, as written in the query
    size_t fromIndex = 0;  // token index of FROM
    size_t tableEnd = 0;   // token index after the table and its alias
    std::vector<std::pair<size_t, size_t>> items;  // select-list items [from, to)
    size_t listStart = 0;                          // first token of the select list
};
// Items of the top-level select list (also for non-simple queries).
QueryShape AnalyzeQuery(const std::vector<Token>& t);

// A table a statement reads or writes, with the name it is referred to by.
struct TableRef {
    std::string table;
    std::string ref;  // alias, or the table name
};
std::vector<TableRef> TableRefs(const std::vector<Token>& t);

// Described types of a query's columns, as a server types them from the
// operands, over every arm of a compound query. known[c] is what the column
// of the first arm is known as (a column of a table); a column that cannot be
// typed before its rows is given a type that holds every value.
std::vector<TypeInfo> QueryColumnTypes(const std::vector<Token>& t, size_t columns,
                                       const std::vector<std::optional<TypeInfo>>& known,
                                       const ColumnTypeOf& columnType);

// Needs the name double quotes to be used as an identifier?
bool NeedsQuotes(std::string_view name);

}  // namespace slxlib
