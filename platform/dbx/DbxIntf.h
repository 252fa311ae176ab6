// The dbExpress interfaces as a driver library implements them: reference-counted
// abstract interfaces, result codes, option numbers, logical field types, the
// date-time and trace records, and the static-driver registration hook.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbx {

// Every interface operation answers one of these 16-bit codes.
using SQLResult = uint16_t;

inline constexpr SQLResult DBX_OK = 0;
inline constexpr SQLResult DBX_NOMEMORY = 1;
inline constexpr SQLResult DBX_INVALIDFIELDTYPE = 2;
inline constexpr SQLResult DBX_NOTSUPPORTED = 5;
inline constexpr SQLResult DBX_INVALIDTRANSLATION = 6;
inline constexpr SQLResult DBX_OUTOFRANGE = 8;
inline constexpr SQLResult DBX_EOF = 10;
inline constexpr SQLResult DBX_NODATA = 100;
inline constexpr SQLResult DBX_DRIVERERROR = 256;

// Logical field types.
inline constexpr uint16_t fldUnknown = 0;
inline constexpr uint16_t fldZString = 1;
inline constexpr uint16_t fldDate = 2;
inline constexpr uint16_t fldBlob = 3;
inline constexpr uint16_t fldBool = 4;
inline constexpr uint16_t fldInt16 = 5;
inline constexpr uint16_t fldInt32 = 6;
inline constexpr uint16_t fldFloat = 7;
inline constexpr uint16_t fldBcd = 8;
inline constexpr uint16_t fldBytes = 9;
inline constexpr uint16_t fldTime = 10;
inline constexpr uint16_t fldTimeStamp = 11;
inline constexpr uint16_t fldUInt16 = 12;
inline constexpr uint16_t fldUInt32 = 13;
inline constexpr uint16_t fldVarBytes = 15;
inline constexpr uint16_t fldCursor = 17;
inline constexpr uint16_t fldInt64 = 18;
inline constexpr uint16_t fldUInt64 = 19;
inline constexpr uint16_t fldDateTime = 24;
inline constexpr uint16_t fldFmtBcd = 25;

// Blob subtypes.
inline constexpr uint16_t fldstMemo = 22;
inline constexpr uint16_t fldstBinary = 23;

// Parameter kinds of setParameter.
inline constexpr int32_t paramUnknown = 0;
inline constexpr int32_t paramIn = 1;
inline constexpr int32_t paramOut = 2;
inline constexpr int32_t paramInOut = 3;
inline constexpr int32_t paramResult = 4;

// Driver options.
inline constexpr int32_t eDrvRestrict = 3;

// Connection options.
inline constexpr int32_t eConnAutoCommit = 0;
inline constexpr int32_t eConnBlockingMode = 1;
inline constexpr int32_t eConnBlobSize = 2;
inline constexpr int32_t eConnTxnIsoLevel = 6;
inline constexpr int32_t eConnNativeHandle = 7;
inline constexpr int32_t eConnServerVersion = 8;
inline constexpr int32_t eConnCallBack = 9;
inline constexpr int32_t eConnCallBackInfo = 12;
inline constexpr int32_t eConnTrimChar = 25;
inline constexpr int32_t eConnQualifiedName = 26;
inline constexpr int32_t eConnCatalogName = 27;
inline constexpr int32_t eConnSchemaName = 28;
inline constexpr int32_t eConnObjectName = 29;
inline constexpr int32_t eConnQuotedObjectName = 30;

// Command options.
inline constexpr int32_t eCommBlobSize = 1;
inline constexpr int32_t eCommStoredProc = 7;
inline constexpr int32_t eCommPackageName = 10;

// Metadata options.
inline constexpr int32_t eMetaCatalogName = 0;
inline constexpr int32_t eMetaSchemaName = 1;
inline constexpr int32_t eMetaDatabaseName = 2;
inline constexpr int32_t eMetaDatabaseVersion = 3;
inline constexpr int32_t eMetaTransactionIsoLevel = 4;
inline constexpr int32_t eMetaSupportsTransaction = 5;
inline constexpr int32_t eMetaMaxObjectNameLength = 11;
inline constexpr int32_t eMetaSupportsTransactions = 13;
inline constexpr int32_t eMetaSupportsNestedTransactions = 14;
inline constexpr int32_t eMetaSupportsMultipleResultSets = 15;
inline constexpr int32_t eMetaPackageName = 16;

// Transaction isolation levels of eConnTxnIsoLevel.
inline constexpr int32_t xilReadCommitted = 0;
inline constexpr int32_t xilRepeatableRead = 1;
inline constexpr int32_t xilDirtyRead = 2;
inline constexpr int32_t xilCustom = 3;

// Date-time record of field type fldDateTime. Fractions hold milliseconds.
#pragma pack(push, 1)
struct TDbxTimeStamp {
    int16_t Year;
    uint16_t Month;
    uint16_t Day;
    uint16_t Hour;
    uint16_t Minute;
    uint16_t Second;
    uint32_t Fractions;
};
#pragma pack(pop)
static_assert(sizeof(TDbxTimeStamp) == 16);
static_assert(offsetof(TDbxTimeStamp, Fractions) == 12);

// Trace record handed to the host's trace callback. The client data is the
// host's value and holds a pointer, so it widens on 64-bit: 1034 bytes on a
// 32-bit build, 1038 on 64-bit.
inline constexpr size_t DBX_TRACE_MESSAGE_SIZE = 1024;
#pragma pack(push, 1)
struct TDbxTraceDesc {
    char Message[DBX_TRACE_MESSAGE_SIZE];
    uint32_t Category;
    uintptr_t ClientData;
    uint16_t TotalMessageLength;
};
#pragma pack(pop)
static_assert(offsetof(TDbxTraceDesc, Category) == 1024);
static_assert(offsetof(TDbxTraceDesc, ClientData) == 1028);
static_assert(sizeof(TDbxTraceDesc) == 1030 + sizeof(uintptr_t));
static_assert(sizeof(void*) != 4 || sizeof(TDbxTraceDesc) == 1034);

// Call type the driver passes to the trace callback.
inline constexpr int32_t cbTrace = 27;

// The host's trace callback; its result is ignored.
using TDbxTraceCallback = int32_t (*)(int32_t CallType, void* TraceDesc);

// Interface identifiers for QueryInterface.
inline constexpr char IID_IUnknown[] = "IUnknown";
inline constexpr char IID_ISQLDriver[] = "ISQLDriver";
inline constexpr char IID_ISQLConnection[] = "ISQLConnection";
inline constexpr char IID_ISQLCommand[] = "ISQLCommand";
inline constexpr char IID_ISQLCursor[] = "ISQLCursor";
inline constexpr char IID_ISQLMetaData[] = "ISQLMetaData";

// Base of every interface. An object is freed when its last reference goes.
// QueryInterface answers 0 and an added reference for a known identifier,
// else a negative value and none.
class IDbxUnknown {
public:
    virtual int32_t QueryInterface(const char* Iid, void** Obj) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IDbxUnknown() = default;
};

class ISQLCursor;
class ISQLCommand;
class ISQLMetaData;
class ISQLConnection;

// Option values are pointer-sized, so a callback or client data fits.
using TDbxOptionValue = intptr_t;

class ISQLDriver : public IDbxUnknown {
public:
    virtual SQLResult getSQLConnection(ISQLConnection** Connection) = 0;
    virtual SQLResult SetOption(int32_t Option, TDbxOptionValue Value) = 0;
    virtual SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                int16_t* Length) = 0;

protected:
    ~ISQLDriver() = default;
};

class ISQLConnection : public IDbxUnknown {
public:
    virtual SQLResult connect(const char* ServerName, const char* UserName,
                              const char* Password) = 0;
    virtual SQLResult disconnect() = 0;
    virtual SQLResult getSQLCommand(ISQLCommand** Command) = 0;
    virtual SQLResult getSQLMetaData(ISQLMetaData** MetaData) = 0;
    virtual SQLResult SetOption(int32_t Option, TDbxOptionValue Value) = 0;
    // MaxLength is the size of the value place; texts end with a zero inside it.
    virtual SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                int16_t* Length) = 0;
    virtual SQLResult beginTransaction(uint32_t TransactionId) = 0;
    virtual SQLResult commit(uint32_t TransactionId) = 0;
    virtual SQLResult rollback(uint32_t TransactionId) = 0;
    // Buffer holds at least getErrorMessageLen + 1 bytes.
    virtual SQLResult getErrorMessage(char* Buffer) = 0;
    virtual SQLResult getErrorMessageLen(int16_t* Length) = 0;

protected:
    ~ISQLConnection() = default;
};

class ISQLCommand : public IDbxUnknown {
public:
    virtual SQLResult SetOption(int32_t Option, TDbxOptionValue Value) = 0;
    virtual SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                int16_t* Length) = 0;
    virtual SQLResult setParameter(uint16_t ParameterNumber, uint16_t ChildPosition,
                                   int32_t ParamKind, uint16_t LogType, uint16_t SubType,
                                   int32_t Precision, int32_t Scale, uint32_t Length,
                                   const void* Buffer, int32_t IsNull) = 0;
    // ValueLength, when given, receives the value's full length in bytes (a
    // text without its terminator), however much of it fitted in Length.
    virtual SQLResult getParameter(uint16_t ParameterNumber, uint16_t ChildPosition, void* Value,
                                   int32_t Length, int32_t* IsBlank,
                                   uint32_t* ValueLength = nullptr) = 0;
    virtual SQLResult prepare(const char* SQL, uint16_t ParamCount) = 0;
    virtual SQLResult execute(ISQLCursor** Cursor) = 0;
    virtual SQLResult executeImmediate(const char* SQL, ISQLCursor** Cursor) = 0;
    virtual SQLResult getNextCursor(ISQLCursor** Cursor) = 0;
    virtual SQLResult getRowsAffected(uint32_t* Rows) = 0;
    virtual SQLResult close() = 0;
    virtual SQLResult getErrorMessage(char* Buffer) = 0;
    virtual SQLResult getErrorMessageLen(int16_t* Length) = 0;

protected:
    ~ISQLCommand() = default;
};

class ISQLCursor : public IDbxUnknown {
public:
    virtual SQLResult SetOption(int32_t Option, TDbxOptionValue Value) = 0;
    virtual SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                int16_t* Length) = 0;
    virtual SQLResult getErrorMessage(char* Buffer) = 0;
    virtual SQLResult getErrorMessageLen(int16_t* Length) = 0;
    virtual SQLResult getColumnCount(uint16_t* Count) = 0;
    virtual SQLResult getColumnNameLength(uint16_t Column, uint16_t* Length) = 0;
    virtual SQLResult getColumnName(uint16_t Column, char* Name) = 0;
    virtual SQLResult getColumnType(uint16_t Column, uint16_t* Type, uint16_t* SubType) = 0;
    virtual SQLResult getColumnLength(uint16_t Column, uint32_t* Length) = 0;
    virtual SQLResult getColumnPrecision(uint16_t Column, int16_t* Precision) = 0;
    virtual SQLResult getColumnScale(uint16_t Column, int16_t* Scale) = 0;
    // Flags: -1 true, 0 false.
    virtual SQLResult isNullable(uint16_t Column, int32_t* Nullable) = 0;
    virtual SQLResult isAutoIncrement(uint16_t Column, int32_t* AutoIncr) = 0;
    virtual SQLResult isReadOnly(uint16_t Column, int32_t* ReadOnly) = 0;
    virtual SQLResult isSearchable(uint16_t Column, int32_t* Searchable) = 0;
    virtual SQLResult isBlobSizeExact(uint16_t Column, int32_t* IsExact) = 0;
    virtual SQLResult next() = 0;
    // Typed getters; Value holds getColumnLength bytes for getString and getBytes.
    virtual SQLResult getString(uint16_t Column, char* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getShort(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getLong(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getDouble(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getBcd(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getTimeStamp(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getTime(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getDate(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getBytes(uint16_t Column, void* Value, int32_t* IsBlank) = 0;
    virtual SQLResult getBlobSize(uint16_t Column, uint32_t* Length, int32_t* IsBlank) = 0;
    virtual SQLResult getBlob(uint16_t Column, void* Value, int32_t* IsBlank, uint32_t Length) = 0;

protected:
    ~ISQLCursor() = default;
};

class ISQLMetaData : public IDbxUnknown {
public:
    virtual SQLResult SetOption(int32_t Option, TDbxOptionValue Value) = 0;
    virtual SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                int16_t* Length) = 0;
    virtual SQLResult getObjectList(int32_t ObjectType, ISQLCursor** Cursor) = 0;
    virtual SQLResult getTables(const char* TableName, uint32_t TableType, ISQLCursor** Cursor) = 0;
    virtual SQLResult getProcedures(const char* ProcedureName, uint32_t ProcType,
                                    ISQLCursor** Cursor) = 0;
    virtual SQLResult getColumns(const char* TableName, const char* ColumnName, uint32_t ColumnType,
                                 ISQLCursor** Cursor) = 0;
    virtual SQLResult getProcedureParams(const char* ProcName, const char* ParamName,
                                         ISQLCursor** Cursor) = 0;
    virtual SQLResult getIndices(const char* TableName, uint32_t IndexType,
                                 ISQLCursor** Cursor) = 0;
    virtual SQLResult getErrorMessage(char* Buffer) = 0;
    virtual SQLResult getErrorMessageLen(int16_t* Length) = 0;

protected:
    ~ISQLMetaData() = default;
};

// The library export: vendor library and resource file are zero-terminated
// texts (none counts as empty); the driver goes to the out parameter.
using TGetSQLDriverProc = SQLResult (*)(const char* VendorLib, const char* ResourceFile,
                                        ISQLDriver** Driver);

// Static-driver registration: a driver linked into the application registers
// its entry under the entry's name, and the application finds it there
// instead of loading a library. Registering a name again replaces the entry.
void RegisterStaticDriver(const char* Name, TGetSQLDriverProc Proc);
// Removes the entry when it is still Proc.
void UnregisterStaticDriver(const char* Name, TGetSQLDriverProc Proc);
// The entry registered under Name (compared ignoring case), or none.
TGetSQLDriverProc FindStaticDriver(const char* Name);

}  // namespace dbx
