// Database framework: its enumerations, its exceptions, the database-error
// routines and the framework's messages as named texts.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/vcl/Classes.h"

namespace vcl {

// Gives the database units a shared vocabulary: field types, dataset states, events, exceptions
// and message texts. Datasets, sources and links tell each other what happened through the event
// and state enumerations, while failures leave as EDatabaseError, raised by the two error routines
// from the named texts. The classes are only declared ahead here, so signatures can point to them
// without their full headers.
class TDataSet;
class TField;
class TFieldDef;
class TDataSource;
class TDataLink;
class TParams;

// Record buffers are raw bytes with stable addresses; read and write slots
// with memcpy.
using TRecordBuffer = uint8_t*;
// Bookmark bytes (BookmarkSize of them); an empty bookmark means none.
using TBookmark = std::vector<uint8_t>;
// Null stands for "no bookmark". Otherwise the pointer reaches into the vector itself, so it holds
// only until B is changed or destroyed.
inline const uint8_t* BookmarkPtr(const TBookmark& B) {
    return B.empty() ? nullptr : B.data();
}

// FieldTypeName uses these values as positions in its table, so a type added or moved here needs
// the same change there.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet
};
// "String", "Integer", ... (used in the framework's type messages).
std::string FieldTypeName(TFieldType Type);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// A data link counts as editing in dsEdit, dsInsert and dsSetKey, unless it is read-only.
enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    // Links leave the active record alone in this state: they report index 0 and ignore attempts
    // to move it.
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    // A data source passes this on as dsInactive, so its links become active only after the
    // opening is over.
    dsOpening
};

// The Info sent along depends on the event: a TField pointer for deFieldChange, the distance the
// ring's records moved for deDataSetScroll, a pointer to a TField pointer for deFocusControl.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    // Handled by sources and links even while they are inactive, since it is the event that makes
    // them active.
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeItem { rmExact, rmCenter };
using TResyncMode = EnumSet<TResyncModeItem>;
enum TDataAction { daFail, daAbort, daRetry };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = EnumSet<TLocateOption>;

// ---------------------------------------------------------------- exceptions

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// An update the provider could not apply: keeps the exception that caused it.
class EUpdateError : public EDatabaseError {
public:
    // The texts and the exception pointer are taken by value and moved in, so a caller can hand
    // over temporaries without a further copy.
    EUpdateError(std::string Message, std::string Context, int ErrorCode, int PreviousError,
                 std::exception_ptr OriginalException)
        : EDatabaseError(std::move(Message)),
          FContext(std::move(Context)),
          FErrorCode(ErrorCode),
          FPreviousError(PreviousError),
          FOriginal(std::move(OriginalException)) {}
    const std::string& Context() const { return FContext; }
    int ErrorCode() const { return FErrorCode; }
    int PreviousError() const { return FPreviousError; }
    // The reference lives as long as this object; copy the pointer to keep the cause longer, or
    // pass it to std::rethrow_exception to raise it again.
    const std::exception_ptr& OriginalException() const { return FOriginal; }

private:
    std::string FContext;
    int FErrorCode;
    int FPreviousError;
    // Shares ownership of the caught exception, which therefore outlives the catch block it was
    // taken in.
    std::exception_ptr FOriginal;
};

// Raises EDatabaseError with Message; a named Component puts "<Name>: " before it.
[[noreturn]] void DatabaseError(const std::string& Message, TComponent* Component = nullptr);
// Args fill the placeholders of Message from left to right, so their order and types must follow
// the text.
[[noreturn]] void DatabaseErrorFmt(const std::string& Message,
                                   std::initializer_list<FormatArg> Args,
                                   TComponent* Component = nullptr);

// ---------------------------------------------------------------- messages

inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
// Texts with placeholders belong in DatabaseErrorFmt; DatabaseError would show the %s as it
// stands.
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldValueError = "Invalid value for field '%s'";
// Takes the value, the field's name, the minimum and the maximum: 300, "Age", 0 and 255 give "300
// is not a valid value for field 'Age'. The allowed range is 0 to 255".
inline constexpr const char* SFieldRangeError =
    "%g is not a valid value for field '%s'. The allowed range is %g to %g";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
// The order is field name, expected type, actual type.
inline constexpr const char* SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SFieldSizeMismatch =
    "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldIndexError = "Field index out of range";
// Here the rejected text comes first and the field's name second, as in the two conversion
// messages below.
inline constexpr const char* SInvalidIntegerValue =
    "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SRecordNotFound = "Record not found";
// Raised by TDataSource::SetDataSet when the new dataset already depends on that source.
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SNoDataSet = "Missing DataSet property";
inline constexpr const char* SProviderExecuteNotSupported =
    "The dataset does not support executing commands for a provider";
inline constexpr const char* SProviderSQLNotSupported =
    "The dataset does not support SQL statements for a provider";

}  // namespace vcl
