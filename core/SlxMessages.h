// Exceptions, message texts, placeholders and globals shared by every unit
// of the core access layer and the drivers built on it.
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
inline constexpr char szSolenixVersion[] = "1.96a";
inline constexpr char szSolenLibraryName[] = "Solenix";
inline constexpr char szSolenLibraryShortName[] = "SLX";

// ---------------------------------------------------------------------------
// Message table. Each identifier yields its text; "%s" takes a column,
// variable or stream name (vcl::Format).
inline constexpr char SLX_ERR_LIB_PATH_NOT_FOUND[] = "Could not find database library path";
inline constexpr char SLX_ERR_LIB_LOAD_FAILED[] = "Could not load the Database Interface library";
inline constexpr char SLX_ERR_LIB_INIT_FAILED[] = "Unable to initialize database interface";
inline constexpr char SLX_ERR_LIB_WRONG[] =
    "Function not supported by this version of the Database Interface library";
inline constexpr char SLX_ERR_SESS_NIL[] = "The session property is not linked to a session";
inline constexpr char SLX_ERR_SESS_TRANS_ACTIVE[] = "A user transaction is already in progress";
inline constexpr char SLX_ERR_SESS_CONNECTED[] =
    "Cannot perform this operation while connected to a database";
inline constexpr char SLX_ERR_SESS_INVALID_HANDLE[] = "Invalid database handle";
inline constexpr char SLX_ERR_STMT_NOT_PREPARED[] = "The statement is not prepared";
inline constexpr char SLX_ERR_CURS_NOT_QUERY[] = "The statement doesn't return a result-set";
inline constexpr char SLX_ERR_CURS_IS_QUERY[] = "The statement returns a result-set";
inline constexpr char SLX_ERR_CURS_BI_NOT_SUPP[] = "Bidirectional cursors not supported";
inline constexpr char SLX_ERR_CURS_NOT_PREPARED[] = "The cursor is not prepared";
inline constexpr char SLX_ERR_CURS_NOT_OPENED[] = "The cursor is not opened";
inline constexpr char SLX_ERR_REFRESH_AFTER_CHANGE[] =
    "The change was saved, but the dataset could not be refreshed: %s";
inline constexpr char SLX_ERR_CURS_READ_ONLY[] = "The cursor is read-only";
inline constexpr char SLX_ERR_CURS_MISSING_ROWID[] = "Cursor is missing rowid";
inline constexpr char SLX_ERR_FIELD_NOT_FOUND[] = "Field \"%s\" not found";
inline constexpr char SLX_ERR_PARAM_NOT_FOUND[] = "Host variable \"%s\" not found";
inline constexpr char SLX_ERR_BLOB_REQUIRED[] = "Field \"%s\" is not a blob";
inline constexpr char SLX_ERR_BLOB_STREAM_INVALID[] = "Not a valid stream parameter";
inline constexpr char SLX_ERR_BLOB_PICTURE_INVALID[] = "Not a valid picture parameter";
inline constexpr char SLX_TXT_FALSE[] = "False";
inline constexpr char SLX_TXT_TRUE[] = "True";

// ---------------------------------------------------------------------------
// Exception of the core access layer. ErrorCode is 0 for the layer's own
// state errors and the client library's status for errors it reports.
class ESolenException : public vcl::Exception {
public:
    ESolenException(const std::string& Msg, int32_t ErrorCode);
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Stands for an exception class: a routine that raises a new exception of
// that class with the given message and code.
using ESolenExceptionClass = void (*)(const std::string& Msg, int32_t Code);

template <class E>
[[noreturn]] void SlxRaiseException(const std::string& Msg, int32_t Code) {
    throw E(Msg, Code);
}

// The exception class reference for E (ESolenException or a descendant).
template <class E = ESolenException>
constexpr ESolenExceptionClass SlxExceptionClass() {
    return &SlxRaiseException<E>;
}

// ---------------------------------------------------------------------------
// Placeholders bound in place of client-library entry points that the loaded
// library lacks.
[[noreturn]] void SlxDummyProc();
int SlxDummyProcNoExcept();

template <class F>
struct SlxDummyFor;

template <class R, class... A>
struct SlxDummyFor<R (*)(A...)> {
    [[noreturn]] static R Proc(A...) { SlxDummyProc(); }
    static R ProcNoExcept(A...) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
};

// Typed placeholder for entry-point pointer type F: raises SLX_ERR_LIB_WRONG
// when called, whatever the arguments.
template <class F>
constexpr F SlxDummyProcFor() {
    return &SlxDummyFor<F>::Proc;
}

// Typed placeholder that returns zero and raises nothing.
template <class F>
constexpr F SlxDummyProcNoExceptFor() {
    return &SlxDummyFor<F>::ProcNoExcept;
}

// Hands the exception currently being handled to the host application's
// exception hook; does nothing when no hook is installed. Call only from
// inside a catch block.
void SlxApplicationHandleException(vcl::TObject* Sender);

// ---------------------------------------------------------------------------
// Null from unit start to unit end; the single element of a value array that
// says "no parameter values".
extern vcl::Variant SlxEmptyParam;

// Unit start and end; counted, so only the first start and the last end act.
namespace SlxBase {
void Initialize();
void Finalize();
}  // namespace SlxBase

// ---------------------------------------------------------------------------
// Shared enumerations.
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

enum TSolenKeyIndicator : int { kiRegularField, kiKeyField, kiHiddenKeyField };

enum TSolenGraphicType : int { gtBitmap, gtMetafile, gtIcon };

enum TSolenLocateOption : int { sloCaseInsensitive, sloPartialKey };
using TSolenLocateOptions = vcl::EnumSet<TSolenLocateOption>;

enum TSolenParamType : int { sptUnknown, sptInput, sptInputOutput, sptOutput, sptResult };

}  // namespace slx
