// SlxUtil: SQL clause scanner, its extractors, and small text and path helpers.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace slx {

/// Kind of one SQL token; the run from tokSelect to tokForUpdate are clause kinds.
enum TSlxTokenKind : std::uint8_t {
    tokUnknown,  ///< never returned; the clause the extractors start with
    tokTableName,
    tokFieldName,
    tokAscending,
    tokDescending,
    tokSelect,
    tokFrom,
    tokWhere,
    tokGroupBy,
    tokHaving,
    tokUnion,
    tokPlan,
    tokOrderBy,
    tokForUpdate,
    tokEnd,
    tokPredicate,
    tokValue,
    tokIsNull,
    tokIsNotNull,
    tokLike,
    tokAnd,
    tokOr,
    tokNumber,
    tokAllFields,
    tokComment,
    tokDistinct,
    tokAssign
};

/// True for the clause kinds, tokSelect to tokForUpdate.
inline bool SlxIsClauseToken(TSlxTokenKind Kind) {
    return Kind >= tokSelect && Kind <= tokForUpdate;
}

/// Reads the next token of a NUL-terminated text from Pos and leaves Pos behind it.
/// Token is emptied first. At the end of the text returns tokEnd without moving.
TSlxTokenKind SlxReadSQLToken(const char*& Pos, std::string& Token, TSlxTokenKind CurSection);

/// The table named by the first FROM clause, or empty.
std::string SlxGetTableNameFromSQL(const std::string& SQL);
/// The ORDER BY items joined by ";"; Directions gets one "ASC"/"DESC" per item, in step.
std::string SlxGetOrderByFromSQL(const std::string& SQL, std::string& Directions);
/// Names of the ":name" parameter markers joined by ";", in order, repeats kept.
std::string SlxGetParamsFromSQL(const std::string& SQL);

/// Binds an entry point: Address when the library has it, else Default (may be null).
template <typename Fn>
void SlxAssignProcAddress(Fn& Target, void* Address, std::type_identity_t<Fn> Default) {
    static_assert(std::is_pointer_v<Fn>, "entry points are function pointers");
    Target = Address ? reinterpret_cast<Fn>(Address) : Default;
}

/// Appends Value to S, with Sep first when S is not empty.
void SlxConcateField(std::string& S, const std::string& Sep, const std::string& Value);
/// As SlxConcateField, but an empty Value changes nothing.
void SlxConcateEmptyField(std::string& S, const std::string& Sep, const std::string& Value);
/// The Index-th field (from 1) of S split at Sep; empty when there is no such field.
std::string SlxExtractField(const std::string& S, const std::string& Sep, int Index);
/// True for "/...", "\...", "./...", ".\...", "../..." and "..\...".
bool SlxIsPath(const std::string& S);
/// The name part of a database or file path, without its extension.
std::string SlxExtractFilePrefix(const std::string& S);
/// S with every character of Chars replaced by the whole Replacement (one pass).
std::string SlxReplaceChar(const std::string& Chars, const std::string& Replacement,
                           const std::string& S);
/// Cuts trailing characters with codes up to 32 from a NUL-terminated buffer; returns P.
char* SlxTrimTrailBlanks(char* P);

}  // namespace slx
