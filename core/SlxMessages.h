/// \file
/// Exceptions, message texts, placeholders and globals shared by every unit
/// of the core access layer and the drivers built on it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Variants.h"

namespace vcl {
class TObject;
}

namespace slx {

// ---------------------------------------------------------------------------
// Product texts.
/// Version of the library, as the about box shows it.
inline constexpr char szSolenixVersion[] = "1.96a";
/// Name of the library.
inline constexpr char szSolenLibraryName[] = "Solenix";
/// Short name: the module name statements are prepared under and cursor names start with.
inline constexpr char szSolenLibraryShortName[] = "SLX";

// ---------------------------------------------------------------------------
// Message table. Each identifier yields its text; "%s" takes a column,
// variable or stream name (vcl::Format). The core layer raises them as
// ESolenException with ErrorCode 0.
/// The client library's folder cannot be made the current folder.
inline constexpr char SLX_ERR_LIB_PATH_NOT_FOUND[] = "Could not find database library path";
/// The client library file cannot be loaded.
inline constexpr char SLX_ERR_LIB_LOAD_FAILED[] = "Could not load the Database Interface library";
/// The client library refused to start.
inline constexpr char SLX_ERR_LIB_INIT_FAILED[] = "Unable to initialize database interface";
/// An entry point the loaded client library lacks was called (SlxDummyProc).
inline constexpr char SLX_ERR_LIB_WRONG[] =
    "Function not supported by this version of the Database Interface library";
/// A statement, dataset or component that needs a session has none.
inline constexpr char SLX_ERR_SESS_NIL[] = "The session property is not linked to a session";
/// StartTransaction while a user transaction is in progress.
inline constexpr char SLX_ERR_SESS_TRANS_ACTIVE[] = "A user transaction is already in progress";
/// A library or connection setting changed while connected.
inline constexpr char SLX_ERR_SESS_CONNECTED[] =
    "Cannot perform this operation while connected to a database";
/// An attached connection handle the driver cannot accept.
inline constexpr char SLX_ERR_SESS_INVALID_HANDLE[] = "Invalid database handle";
/// ExecutePrepared on an execute side that is not prepared.
inline constexpr char SLX_ERR_STMT_NOT_PREPARED[] = "The statement is not prepared";
/// A cursor was opened on a statement without result columns.
inline constexpr char SLX_ERR_CURS_NOT_QUERY[] = "The statement doesn't return a result-set";
/// Kept in the table; nothing raises it.
inline constexpr char SLX_ERR_CURS_IS_QUERY[] = "The statement returns a result-set";
/// Kept in the table; nothing raises it.
inline constexpr char SLX_ERR_CURS_BI_NOT_SUPP[] = "Bidirectional cursors not supported";
/// OpenPrepared and its siblings on a cursor side that is not prepared.
inline constexpr char SLX_ERR_CURS_NOT_PREPARED[] = "The cursor is not prepared";
/// A row operation on a cursor that is not open.
inline constexpr char SLX_ERR_CURS_NOT_OPENED[] = "The cursor is not opened";
/// A change was saved but the dataset could not be read again; raised as
/// ESolenDatasetError with the cause's code, "%s" taking its message.
inline constexpr char SLX_ERR_REFRESH_AFTER_CHANGE[] =
    "The change was saved, but the dataset could not be refreshed: %s";
/// A change to the row of a read-only cursor.
inline constexpr char SLX_ERR_CURS_READ_ONLY[] = "The cursor is read-only";
/// Kept in the table; nothing raises it.
inline constexpr char SLX_ERR_CURS_MISSING_ROWID[] = "Cursor is missing rowid";
/// No column of that name or position; "%s" takes the name or position.
inline constexpr char SLX_ERR_FIELD_NOT_FOUND[] = "Field \"%s\" not found";
/// No host variable or parameter of that name or position.
inline constexpr char SLX_ERR_PARAM_NOT_FOUND[] = "Host variable \"%s\" not found";
/// A long-value operation on a column that has no blob stream.
inline constexpr char SLX_ERR_BLOB_REQUIRED[] = "Field \"%s\" is not a blob";
/// A blob transfer was given no stream.
inline constexpr char SLX_ERR_BLOB_STREAM_INVALID[] = "Not a valid stream parameter";
/// A picture transfer was given no picture.
inline constexpr char SLX_ERR_BLOB_PICTURE_INVALID[] = "Not a valid picture parameter";
/// Text of a false Boolean parameter value.
inline constexpr char SLX_TXT_FALSE[] = "False";
/// Text of a true Boolean parameter value.
inline constexpr char SLX_TXT_TRUE[] = "True";

// ---------------------------------------------------------------------------
/// Exception of the core access layer. ErrorCode is 0 for the layer's own
/// state errors and the client library's status for errors it reports
/// (negative for errors). The drivers' exceptions derive from it.
class ESolenException : public vcl::Exception {
public:
    /// An exception with message Msg and code ErrorCode.
    ESolenException(const std::string& Msg, int32_t ErrorCode);
    /// 0 for a state error of the layer, else the client library's status.
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

/// Stands for an exception class: a routine that raises a new exception of
/// that class with the given message and code.
using ESolenExceptionClass = void (*)(const std::string& Msg, int32_t Code);

/// Raises a new E with message Msg and code Code.
template <class E>
[[noreturn]] void SlxRaiseException(const std::string& Msg, int32_t Code) {
    throw E(Msg, Code);
}

/// The exception class reference for E (ESolenException or a descendant).
template <class E = ESolenException>
constexpr ESolenExceptionClass SlxExceptionClass() {
    return &SlxRaiseException<E>;
}

// ---------------------------------------------------------------------------
// Placeholders bound in place of client-library entry points that the loaded
// library lacks.
/// Never returns: raises ESolenException with SLX_ERR_LIB_WRONG and ErrorCode 0.
[[noreturn]] void SlxDummyProc();
/// Returns 0 and raises nothing.
int SlxDummyProcNoExcept();

/// Placeholder routines shaped as entry-point pointer type F (see SlxDummyProcFor).
template <class F>
struct SlxDummyFor;

/// The placeholders for an entry point returning R from arguments A.
template <class R, class... A>
struct SlxDummyFor<R (*)(A...)> {
    /// Raises as SlxDummyProc, whatever the arguments.
    [[noreturn]] static R Proc(A...) { SlxDummyProc(); }
    /// Returns R's zero value (nothing for void) and raises nothing.
    static R ProcNoExcept(A...) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
};

/// Typed placeholder for entry-point pointer type F: raises SLX_ERR_LIB_WRONG
/// when called, whatever the arguments.
template <class F>
constexpr F SlxDummyProcFor() {
    return &SlxDummyFor<F>::Proc;
}

/// Typed placeholder that returns zero and raises nothing.
template <class F>
constexpr F SlxDummyProcNoExceptFor() {
    return &SlxDummyFor<F>::ProcNoExcept;
}

/// Hands the exception currently being handled to the host application's
/// exception hook, with Sender as the component it is reported for; does
/// nothing when no hook is installed. Call only from inside a catch block.
void SlxApplicationHandleException(vcl::TObject* Sender);

// ---------------------------------------------------------------------------
/// Null from unit start to unit end; the single element of a value array that
/// says "no parameter values".
extern vcl::Variant SlxEmptyParam;

/// Unit start and end; counted, so only the first start and the last end act.
namespace SlxBase {
/// Unit start: SlxEmptyParam becomes Null.
void Initialize();
/// Unit end: SlxEmptyParam is cleared again.
void Finalize();
}  // namespace SlxBase

// ---------------------------------------------------------------------------
// Shared enumerations.
/// Core type of a column's or host variable's value.
enum TSolenFieldTypes : int {
    stUnknown,
    stString,
    stInteger,
    stInt64,
    stFloat,
    stCurrency,
    stDate,
    stTime,
    stDateTime,
    stBoolean,
    stBinary,
    stMemo,
    stBlob
};

/// Key role of a column; whole-record clears skip kiHiddenKeyField columns.
enum TSolenKeyIndicator : int { kiRegularField, kiKeyField, kiHiddenKeyField };

/// Which graphic of a picture a blob transfer reads or writes.
enum TSolenGraphicType : int { gtBitmap, gtMetafile, gtIcon };

/// Option of a key search (Locate, Lookup).
enum TSolenLocateOption : int { sloCaseInsensitive, sloPartialKey };
/// Set of key search options.
using TSolenLocateOptions = vcl::EnumSet<TSolenLocateOption>;

/// Direction of a parameter: input, output, both, or a procedure's result.
enum TSolenParamType : int { sptUnknown, sptInput, sptInputOutput, sptOutput, sptResult };

}  // namespace slx
