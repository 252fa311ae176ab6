// Records, codes and entry-point signatures of the SQL Anywhere embedded-SQL
// client library, as our stand-in (clientlib/) exports them and the driver
// binds them by name. Layouts keep the 32-bit sizes; on 64-bit only the
// pointer fields widen.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asa {

// ---------------------------------------------------------------------------
/// Communication area: one per connection; every call leaves its status here.
struct SQLCA {
    char sqlcaid[8];     ///< "SQLCA" written by the caller after db_init
    int32_t sqlcabc;     ///< 136
    int32_t sqlcode;     ///< status of the last call
    int16_t sqlerrml;    ///< length of sqlerrmc
    char sqlerrmc[70];   ///< message parameter text
    char sqlerrp[8];     ///< not used
    int32_t sqlerrd[6];  ///< sqlerrd[2]: row counts and the like
    char sqlwarn[8];     ///< warning flags
    char sqlstate[6];    ///< five-character state and a zero
    char reserved[2];    ///< not used
};
static_assert(sizeof(SQLCA) == 136, "SQLCA is 136 bytes");
static_assert(offsetof(SQLCA, sqlcode) == 12);
static_assert(offsetof(SQLCA, sqlerrmc) == 18);
static_assert(offsetof(SQLCA, sqlerrd) == 96);
static_assert(offsetof(SQLCA, sqlstate) == 128);

constexpr int32_t SQLCA_SIZE = 136;

// ---------------------------------------------------------------------------
/// A column or variable name of a descriptor entry.
struct SQLNAME {
    int16_t length;  ///< bytes used of data
    char data[30];   ///< the name, not zero-terminated
};
static_assert(sizeof(SQLNAME) == 32);

/// One descriptor entry: a column or host variable.
struct SQLVAR {
    int16_t sqltype;  ///< bit 0: the entry has an indicator
    int16_t sqllen;   ///< decimal: precision in the low byte, scale in the high byte
    void* sqldata;    ///< the value's buffer
    int16_t* sqlind;  ///< -1 null, above 0 truncated (original length)
    SQLNAME sqlname;  ///< the entry's name
};
static_assert(sizeof(SQLVAR) == (sizeof(void*) == 4 ? 44 : 56), "SQLVAR is 44 bytes on 32-bit");

/// Descriptor area: a header and its entries.
struct SQLDA {
    char sqldaid[8];   ///< "SQLDA   "
    int32_t sqldabc;   ///< bytes in the whole block
    int16_t sqln;      ///< entries allocated
    int16_t sqld;      ///< entries in use
    SQLVAR sqlvar[1];  ///< the first of sqln entries
};
static_assert(offsetof(SQLDA, sqlvar) == 16);

// Bytes of a descriptor of n entries.
constexpr std::size_t SqldaSize(std::size_t n) {
    return offsetof(SQLDA, sqlvar) + (n == 0 ? 1 : n) * sizeof(SQLVAR);
}

// Input descriptor indicator flags set by describe mode 2.
constexpr int16_t DT_PROCEDURE_OUT = int16_t(0x8000);
constexpr int16_t DT_PROCEDURE_IN = 0x4000;

// ---------------------------------------------------------------------------
/// Date-time record exchanged with bound type 390.
#pragma pack(push, 1)
struct Tsqldatetime {
    uint16_t Year;        ///< 1..9999
    uint8_t Month;        ///< 0..11
    uint8_t DayOfWeek;    ///< 0 = Sunday
    uint16_t DayOfYear;   ///< 0-based
    uint8_t Day;          ///< 1..31
    uint8_t Hour;         ///< 0..23
    uint8_t Minute;       ///< 0..59
    uint8_t Second;       ///< 0..59
    int32_t Microsecond;  ///< 0..999999
};
#pragma pack(pop)
static_assert(sizeof(Tsqldatetime) == 14);
static_assert(offsetof(Tsqldatetime, Day) == 6);
static_assert(offsetof(Tsqldatetime, Microsecond) == 10);

// ---------------------------------------------------------------------------
/// Legacy context block passed after the SQLCA to every dbpp_ call of the
/// libraries below version 7: zeros, then two pointers to a 16-bit constant
/// (6 for version 6, 4 for versions 4 and 5).
#pragma pack(push, 1)
struct LegacyContext {
    uint8_t zeros[14];        ///< all zero
    const int16_t* version1;  ///< the version constant
    const int16_t* version2;  ///< the same constant again
};
#pragma pack(pop)
constexpr std::size_t SLX_LEGACY_CONTEXT_SIZE = sizeof(LegacyContext);
static_assert(SLX_LEGACY_CONTEXT_SIZE == (sizeof(void*) == 4 ? 22 : 30),
              "context block is 22 bytes on 32-bit");
static_assert(offsetof(LegacyContext, version1) == 14);

// ---------------------------------------------------------------------------
// Type codes. Bit 0 of sqltype marks an indicator; compare with (type & DT_TYPES).
constexpr int16_t DT_TYPES = 0x03FE;
constexpr int16_t DT_NULLS_ALLOWED = 0x0001;

// Described and bound types.
constexpr int16_t DT_DATE = 384;
constexpr int16_t DT_TIME = 388;
constexpr int16_t DT_TIMESTAMP_STRUCT = 390;  // Tsqldatetime
constexpr int16_t DT_TIMESTAMP = 392;
constexpr int16_t DT_VARCHAR = 448;  // 16-bit length, then the text
constexpr int16_t DT_FIXCHAR = 452;
constexpr int16_t DT_LONGVARCHAR = 456;
constexpr int16_t DT_STRING = 460;  // zero-terminated text; sqllen counts the zero
constexpr int16_t DT_DOUBLE = 480;
constexpr int16_t DT_FLOAT = 482;
constexpr int16_t DT_DECIMAL = 484;
constexpr int16_t DT_INT = 496;
constexpr int16_t DT_SMALLINT = 500;
constexpr int16_t DT_BINARY = 524;  // 16-bit length, then the bytes
constexpr int16_t DT_LONGBINARY = 528;
constexpr int16_t DT_VARIABLE = 600;  // data: name of a connection variable
constexpr int16_t DT_TINYINT = 604;
constexpr int16_t DT_BIGINT = 608;
constexpr int16_t DT_UNSINT = 612;
constexpr int16_t DT_UNSSMALLINT = 616;
constexpr int16_t DT_UNSBIGINT = 620;
constexpr int16_t DT_BIT = 624;

/// Whether a bound type is an unsigned integer whose values a signed integer of
/// its width cannot hold (unsigned int and bigint): its slot reads without a sign.
constexpr bool IsWideUnsignedType(int32_t T) {
    return T == DT_UNSINT || T == DT_UNSBIGINT;
}

// ---------------------------------------------------------------------------
// Status values (sqlcode). 0 and 122 success, above 0 warning, below 0 error.
constexpr int32_t SQLE_NOERROR = 0;
constexpr int32_t SQLE_NOTFOUND = 100;            // no row
constexpr int32_t SQLE_TRUNCATED = 101;           // more data follows
constexpr int32_t SQLE_PROCEDURE_COMPLETE = 105;  // no (further) result set
constexpr int32_t SQLE_SUCCESS_122 = 122;
constexpr int32_t SQLE_NEEDS_QUOTES = 200;
constexpr int32_t SQLE_DATABASE_NOT_ACTIVE = -75;  // request to start/stop database denied
constexpr int32_t SQLE_DATABASE_NAME_NOT_UNIQUE = -77;
constexpr int32_t SQLE_UNABLE_TO_START_DATABASE = -82;
constexpr int32_t SQLE_DATABASE_NOT_FOUND = -83;
constexpr int32_t SQLE_ENGINE_ALREADY_RUNNING = -96;
constexpr int32_t SQLE_ENGINE_NOT_RUNNING = -100;
constexpr int32_t SQLE_NOT_CONNECTED = -101;
constexpr int32_t SQLE_INVALID_LOGON = -103;
constexpr int32_t SQLE_ITEM_EXISTS = -110;
constexpr int32_t SQLE_PERMISSION_DENIED = -121;
constexpr int32_t SQLE_INVALID_STATEMENT = -130;
constexpr int32_t SQLE_SYNTAX_ERROR = -131;
constexpr int32_t SQLE_NOT_IMPLEMENTED = -134;
constexpr int32_t SQLE_UNKNOWN_USERID = -140;
constexpr int32_t SQLE_TABLE_NOT_FOUND = -141;
constexpr int32_t SQLE_COLUMN_NOT_FOUND = -143;
constexpr int32_t SQLE_WRONG_PARAMETER_COUNT = -154;
constexpr int32_t SQLE_INVALID_HOST_VAR = -155;
constexpr int32_t SQLE_CONVERSION_ERROR = -157;
constexpr int32_t SQLE_VALUE_OUT_OF_RANGE = -158;
constexpr int32_t SQLE_CURSOR_NOT_DECLARED = -170;
constexpr int32_t SQLE_CURSOR_NOT_OPEN = -180;
constexpr int32_t SQLE_NO_INDICATOR = -181;  // NULL fetched into a variable without indicator
constexpr int32_t SQLE_TOO_MANY_RECORDS = -185;
constexpr int32_t SQLE_PRIMARY_KEY_NOT_UNIQUE = -193;
constexpr int32_t SQLE_INVALID_FOREIGN_KEY = -194;
constexpr int32_t SQLE_COLUMN_CANNOT_BE_NULL = -195;
constexpr int32_t SQLE_INDEX_NOT_UNIQUE = -196;
constexpr int32_t SQLE_NO_CURRENT_ROW = -197;
constexpr int32_t SQLE_INVALID_OPTION = -200;
constexpr int32_t SQLE_INVALID_OPTION_SETTING = -201;
constexpr int32_t SQLE_CHECK_CONSTRAINT = -209;
constexpr int32_t SQLE_LOCKED = -210;
constexpr int32_t SQLE_BACKUP_FILE_BUSY = -242;  // the page read may be repeated
constexpr int32_t SQLE_VARIABLE_NOT_FOUND = -260;
constexpr int32_t SQLE_VARIABLE_EXISTS = -261;
constexpr int32_t SQLE_PROCEDURE_NOT_FOUND = -265;
constexpr int32_t SQLE_INTERRUPTED = -299;
constexpr int32_t SQLE_ERROR = -300;
constexpr int32_t SQLE_CONNECTION_TERMINATED = -308;
constexpr int32_t SQLE_NON_UPDATEABLE_CURSOR = -633;
constexpr int32_t SQLE_RIGHT_TRUNCATION = -638;     // a text longer than its variable
constexpr int32_t SQLE_DATABASE_IN_USE = -816;      // the file is already in use
constexpr int32_t SQLE_BAD_LEGACY_CONTEXT = -1001;  // our own: wrong or missing context block

// Fetch kinds and cursor options.
constexpr uint16_t CUR_ABSOLUTE = 1;
constexpr uint16_t CUR_RELATIVE = 2;
constexpr uint16_t CUR_READONLY = 0x0002;
constexpr uint16_t CUR_NOSCROLL = 0x0004;
constexpr uint16_t CUR_ISOLATION = 0x0040;
constexpr uint16_t CUR_FIXEDSCROLL = 0x0080;
constexpr uint16_t CUR_INSENSITIVE = 0x0400;
constexpr uint16_t CUR_UNIQUE = 0x0800;
constexpr uint16_t CUR_UPDATE = 0x1000;

// Describe modes (the `what` argument).
constexpr unsigned DESCRIBE_OUTPUT = 1;
constexpr unsigned DESCRIBE_INPUT = 2;
constexpr unsigned DESCRIBE_NAMES = 5;
constexpr unsigned DESCRIBE_PROBE = 9;
// dbpp_describe_names: which names.
constexpr unsigned NAMES_COLUMNS = 1;
constexpr unsigned NAMES_TABLE = 2;

// db_backup operations and file numbers.
constexpr int DB_BACKUP_START = 1;      // sqlerrd[2]: page size
constexpr int DB_BACKUP_OPEN_FILE = 2;  // sqlerrd[2]: pages; sqlerrmc: the file's name
constexpr int DB_BACKUP_READ_PAGE = 3;
constexpr int DB_BACKUP_CLOSE_FILE = 4;
constexpr int DB_BACKUP_END = 5;
constexpr int DB_BACKUP_READ_RENAME_LOG = 6;  // as READ_PAGE; the last page renames the log
constexpr int DB_BACKUP_DATABASE_FILE = 0;
constexpr int DB_BACKUP_LOG_FILE = -2;

// db_connection_info codes.
constexpr int CONNINFO_ENGINE_VERSION = 1;
constexpr int CONNINFO_ENGINE_NAME = 2;
constexpr int CONNINFO_DATABASE_NAME = 3;

// ---------------------------------------------------------------------------
// Callbacks. Kinds of db_register_a_callback.
enum CallbackKind : int {
    DB_CALLBACK_START = 0,
    DB_CALLBACK_WAIT = 1,
    DB_CALLBACK_FINISH = 2,
    DB_CALLBACK_MESSAGE = 7,
    DB_CALLBACK_CONN_DROPPED = 8,
    DB_CALLBACK_DEBUG_MESSAGE = 9,
};
constexpr int DB_CALLBACK_KIND_COUNT = 10;  // kinds are 0 .. 9

// Message types of the message callback.
constexpr uint16_t MESSAGE_TYPE_INFO = 0;
constexpr uint16_t MESSAGE_TYPE_WARNING = 1;
constexpr uint16_t MESSAGE_TYPE_ACTION = 2;
constexpr uint16_t MESSAGE_TYPE_STATUS = 3;

/// Server address record handed to the locate callback.
struct ServerAddress {
    int32_t reserved;  ///< not used
    int32_t port;      ///< the server's port
    char* name;        ///< the server's name
    char* address;     ///< the server's network address
};

extern "C" {
using Tdb_callback = void (*)();  // registered through a cast from one of the forms below
using Tdb_start_callback = void (*)(SQLCA*);  // kinds 0, 1, 2
using Tdb_message_callback = void (*)(SQLCA*, uint16_t msg_type, int32_t code, uint16_t length,
                                      char* text);
using Tdb_dropped_callback = void (*)(SQLCA*, char* connection_name);
using Tdb_debug_callback = void (*)(SQLCA*, char* text);
using Tdb_locate_callback = int (*)(SQLCA*, ServerAddress*, void* user_data);  // 0 stops

// ---------------------------------------------------------------------------
// Entry points: T<name> for each one of dblib.def and, for the dbpp_ calls,
// T<name>_legacy, the form below version 7 (the legacy context after the SQLCA).
#define SLX_DBLIB_UNPAREN(...) __VA_ARGS__
#define SLX_DBLIB_CALL(name, user, need, builds, result, params) using T##name = result(*) params;
#define SLX_DBLIB_DBPP(name, user, need, builds, args)        \
    using T##name = void (*)(SQLCA*, SLX_DBLIB_UNPAREN args); \
    using T##name##_legacy = void (*)(SQLCA*, void* legacy, SLX_DBLIB_UNPAREN args);
#include "sqlany/dblib.def"

}  // extern "C"

}  // namespace asa

// Picks the entries of dblib.def that one component binds:
// SLX_DBLIB_FOR_SESSION_##user(x) and SLX_DBLIB_FOR_STATEMENT_##user(x) give x
// or nothing.
#define SLX_DBLIB_FOR_SESSION_SESSION(...) __VA_ARGS__
#define SLX_DBLIB_FOR_SESSION_BOTH(...) __VA_ARGS__
#define SLX_DBLIB_FOR_SESSION_STATEMENT(...)
#define SLX_DBLIB_FOR_STATEMENT_SESSION(...)
#define SLX_DBLIB_FOR_STATEMENT_BOTH(...) __VA_ARGS__
#define SLX_DBLIB_FOR_STATEMENT_STATEMENT(...) __VA_ARGS__
