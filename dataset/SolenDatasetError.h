// The dataset layer's exception, its check routine and its message table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/DBConsts.h"

namespace slx {

// A statement failure seen by a dataset; ErrorCode is the statement's code.
class ESolenDatasetError : public vcl::EDatabaseError {
public:
    ESolenDatasetError(const std::string& Msg, int32_t ErrorCode, int32_t Unused = 0);
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Raises ESolenDatasetError for a negative Code; warnings (0 and above) pass.
void SolenCheckError(const std::string& Msg, int32_t Code);

// Messages of the dataset layer, raised through vcl::DatabaseError.
inline constexpr char SSlxNoFieldAccess[] = "Cannot access field '%s' in a filter";
inline constexpr char SSlxNoMissingOrderBy[] =
    "Missing or unsupported ORDER BY clause to build index";
inline constexpr char SSlxNoReadOnly[] = "Not a read-only dataset";
inline constexpr char SSlxEmptySQLStatement[] = "No SQL statement available";
inline constexpr char SSlxDataSetPrepared[] =
    "Cannot perform this operation on an open or prepared dataset";
inline constexpr char SSlxRowChanged[] =
    "Couldn't perform the edit because another user changed the record";
inline constexpr char SSlxFieldUndefinedType[] = "Field '%s' is of unknown type";
inline constexpr char SSlxNoStoredProcName[] = "Empty or missing Stored Procedure name";
inline constexpr char SSlxTooManyResultProcParams[] = "Too many Stored Function result parameters";
inline constexpr char SSlxStoredProcCompleted[] = "The Stored Procedure has completed";
inline constexpr char SSlxNoParameterType[] = "No parameter type for parameter '%s'";
inline constexpr char SSlxStoredProcRefresh[] =
    "Cannot perform this operation on a Stored Procedure";
// Refusals of this build: a form stream that does not fit its format, a row
// wider than a record buffer can describe.
inline constexpr char SSlxBadParamData[] = "Invalid parameter data for '%s': %s";
inline constexpr char SSlxParamTooLarge[] =
    "The value of parameter '%s' is too large to be stored (%d bytes, at most %d)";
inline constexpr char SSlxBlobReadOnlyStream[] =
    "Cannot write to field '%s' through a stream opened for reading";
inline constexpr char SSlxBadProcName[] = "Invalid Stored Procedure or parameter name '%s'";
inline constexpr char SSlxRecordTooLarge[] =
    "A row of %d bytes is too large for a dataset record (at most %d)";

// Ids of the message table, as the string resources numbered them.
struct TSlxDSMessageId {
    const char* Text;
    int Id;
};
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
