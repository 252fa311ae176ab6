// The dataset layer's exception, its check routine and its message table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/DBConsts.h"

namespace slx {

/// A statement failure seen by a dataset; ErrorCode is the statement's code.
class ESolenDatasetError : public vcl::EDatabaseError {
public:
    /// An error with message Msg and code ErrorCode; the third argument is not used.
    ESolenDatasetError(const std::string& Msg, int32_t ErrorCode, int32_t Unused = 0);
    /// The statement's error code (negative for errors).
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

/// Raises ESolenDatasetError(Msg, Code) for a negative Code; warnings (0 and above) pass.
void SolenCheckError(const std::string& Msg, int32_t Code);

// Messages of the dataset layer, raised through vcl::DatabaseError.
/// A blob field opened as a stream inside a filter; "%s" takes the field.
inline constexpr char SSlxNoFieldAccess[] = "Cannot access field '%s' in a filter";
/// A key search (SetKeyFields, FindKey, FindNearest) without ORDER BY fields.
inline constexpr char SSlxNoMissingOrderBy[] =
    "Missing or unsupported ORDER BY clause to build index";
/// Kept in the table; nothing raises it.
inline constexpr char SSlxNoReadOnly[] = "Not a read-only dataset";
/// Opening or preparing a dataset without SQL text.
inline constexpr char SSlxEmptySQLStatement[] = "No SQL statement available";
/// Changing ReadOnly or Session of a prepared dataset.
inline constexpr char SSlxDataSetPrepared[] =
    "Cannot perform this operation on an open or prepared dataset";
/// Edit found the row changed in the database since it was read.
inline constexpr char SSlxRowChanged[] =
    "Couldn't perform the edit because another user changed the record";
/// A parameter of unknown type in its buffer form; "%s" takes its name.
inline constexpr char SSlxFieldUndefinedType[] = "Field '%s' is of unknown type";
/// Opening or executing a stored procedure without a name.
inline constexpr char SSlxNoStoredProcName[] = "Empty or missing Stored Procedure name";
/// A stored procedure with more than one result parameter.
inline constexpr char SSlxTooManyResultProcParams[] = "Too many Stored Function result parameters";
/// Resume after the last result set.
inline constexpr char SSlxStoredProcCompleted[] = "The Stored Procedure has completed";
/// A stored-procedure parameter of unknown kind; "%s" takes its alias.
inline constexpr char SSlxNoParameterType[] = "No parameter type for parameter '%s'";
/// Refresh while a procedure still has result sets to deliver.
inline constexpr char SSlxStoredProcRefresh[] =
    "Cannot perform this operation on a Stored Procedure";
// Refusals of this build: a form stream that does not fit its format, a row
// wider than a record buffer can describe.
/// A parameter value in a form stream that does not fit its format (EReadError, EWriteError).
inline constexpr char SSlxBadParamData[] = "Invalid parameter data for '%s': %s";
/// A parameter value too large for the form stream (EWriteError).
inline constexpr char SSlxParamTooLarge[] =
    "The value of parameter '%s' is too large to be stored (%d bytes, at most %d)";
/// A write to a blob stream opened for reading.
inline constexpr char SSlxBlobReadOnlyStream[] =
    "Cannot write to field '%s' through a stream opened for reading";
/// A stored-procedure or parameter name that is not an SQL name.
inline constexpr char SSlxBadProcName[] = "Invalid Stored Procedure or parameter name '%s'";
/// A result row too wide for a dataset record buffer (ESolenDatasetError).
inline constexpr char SSlxRecordTooLarge[] =
    "A row of %d bytes is too large for a dataset record (at most %d)";

/// Ids of the message table, as the string resources numbered them.
struct TSlxDSMessageId {
    /// The message text.
    const char* Text;
    /// Its resource number.
    int Id;
};
/// The numbered messages of the table.
inline constexpr TSlxDSMessageId SlxDSMessageIds[] = {
    {SSlxNoFieldAccess, 65488},
    {SSlxNoMissingOrderBy, 65489},
    {SSlxNoReadOnly, 65490},
    {SSlxEmptySQLStatement, 65511},
    {SSlxDataSetPrepared, 65512},
    {SSlxRowChanged, 65513},
    {SSlxFieldUndefinedType, 65514},
    {SSlxNoStoredProcName, 65515},
    {SSlxTooManyResultProcParams, 65516},
    {SSlxStoredProcCompleted, 65517},
    {SSlxNoParameterType, 65518},
    {SSlxStoredProcRefresh, 65519},
};

}  // namespace slx
