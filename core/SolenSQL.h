// TSolenSQL: the driver-neutral SQL statement component. It keeps the state
// of a cursor side and an execute side, the row buffers the driver fills, the
// column and host-variable descriptors and the blob streams of long columns.
// Its public operations check state and call the driver contract slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "core/SlxPublished.h"
#include "core/SolenFieldDefs.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Variants.h"

namespace vcl {
class TPicture;
}  // namespace vcl

namespace slx {

class TSolenSession;
class TSolenBlobStream;
class TSolenBlobManager;

/// Parameter values of an open or execute: one Variant per host variable.
/// An empty list, or one whose only element is Null or Empty (SlxEmptyParam),
/// means no values.
using TSolenValues = std::vector<vcl::Variant>;

/// What each host variable of a list was made as. Kept between runs, so that
/// values of the same kinds go into the variables without being typed anew.
struct TSolenVariablePlanSlot {
    /// Core type the variable was made with.
    TSolenFieldTypes FieldType;
    /// Buffer bytes the variable was made with.
    int32_t Size;
};
/// The kinds of one variable list, in variable order.
using TSolenVariablePlan = std::vector<TSolenVariablePlanSlot>;

/// The driver-neutral SQL statement component. It keeps the state of a cursor
/// side and an execute side, the row buffers the driver fills, the column and
/// host-variable descriptors and the blob streams of long columns. Its public
/// operations check state and call the driver contract slots.
///
/// Errors: with WantExceptions off (the default, also when the session's is
/// on) a failure the client library reports returns false and leaves its
/// message and code in GetLastError and GetLastErrorCode; with it on it raises.
/// State errors (not prepared, not open, read-only, unknown field) always
/// raise ESolenException with ErrorCode 0 and are also left as the last error.
///
/// Values for markers: the n-th value goes to the n-th marker; a marker
/// without a value is bound as NULL and values past the markers are not used.
///
/// Field reads: a NULL column reads as its type's zero value (0, an empty
/// text; a byte value as Null); IsFieldNull tells NULL from zero. A read
/// after Close gives the bytes the record buffers held last: Close keeps the
/// buffers, only an unprepare frees them.
class TSolenSQL : public vcl::TComponent {
public:
    /// A statement bound to no session, both sides unprepared.
    explicit TSolenSQL(vcl::TComponent* AOwner);
    /// Unprepares both sides and leaves the session.
    ~TSolenSQL() override;

    /// The base rows of every statement's published properties.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- session link, settings, errors -----------------------------------
    /// The bound session; none in the IDE when none is bound, otherwise
    /// raises SLX_ERR_SESS_NIL.
    TSolenSession* GetSession() const;
    /// GetSession().
    TSolenSession* Session() const { return GetSession(); }
    /// The reference without any test.
    TSolenSession* GetSessionObject() const { return FSession; }
    /// Leaves the bound session (which unprepares both sides and makes the
    /// statement bind again) and joins Value (may be none); the same session
    /// goes through both steps too.
    void SetSession(TSolenSession* Value);

    /// @{
    /// Failures the client library reports raise instead of returning false
    /// (default off, whatever the session's setting).
    bool WantExceptions() const { return FWantExceptions; }
    void SetWantExceptions(bool Value) { FWantExceptions = Value; }
    /// @}
    /// @{
    /// Bytes reserved in each row for a memo or blob column (0 to 32763; other
    /// values are ignored); longer values load through the blob stream.
    int32_t BlobSize() const { return FBlobSize; }
    void SetBlobSize(int32_t N);  // ignored outside 0..32763
    /// @}
    /// @{
    /// Most rows one array fetch asks for (1 to 1000, default 25; other values
    /// are ignored).
    int32_t MaxFetchCount() const { return FMaxFetchCount; }
    void SetMaxFetchCount(int32_t N);  // ignored outside 1..1000
    /// @}
    /// @{
    /// Rows affected by the last execute; the driver sets it.
    int32_t RowsProcessed() const { return FRowsProcessed; }
    void SetRowsProcessed(int32_t N) { FRowsProcessed = N; }

    /// @}
    /// The session's LastError: message of the last recorded error. Raises
    /// SLX_ERR_SESS_NIL without a session.
    std::string GetLastError() const;
    /// The session's LastErrorCode: the client status, 0 for state errors.
    int32_t GetLastErrorCode() const;

    /// The session's Check: records the last client call's status.
    bool Check(bool RaiseOnError);
    /// The session's CheckPushError.
    void CheckPushError();
    /// The session's CheckPopError.
    bool CheckPopError(bool RaiseOnError);
    /// The session's RaiseLastError: records Msg and Code as its last error and raises.
    [[noreturn]] void RaiseLastError(ESolenExceptionClass ExceptionClass, const std::string& Msg,
                                     int32_t Code);

    // --- state ------------------------------------------------------------
    /// The entry points must be bound again before the next client call.
    bool LibraryInvalid() const { return FLibraryInvalid; }
    /// The fetch buffer: RowCapacity rows of RecordSize bytes.
    uint8_t* RowBuffer() const { return FRowBuffer.get(); }
    /// The current record, RecordSize bytes; SetFieldValue and the clears write it.
    uint8_t* RecordBuffer() const { return FRecordBuffer.get(); }
    /// The old record and its indicators; taken out of the row buffer first
    /// when the driver left them there (DeferOldRecord).
    uint8_t* OldRecordBuffer() const {
        TakeOldRecord();
        return FOldRecordBuffer.get();
    }
    /// Null indicators of the fetch buffer, IndicatorSize bytes per row.
    uint8_t* RowIndicators() const { return FRowIndicators.get(); }
    /// Null indicators of the current record.
    uint8_t* Indicators() const { return FIndicators.get(); }
    /// Null indicators of the current record as fetched.
    uint8_t* OldIndicators() const {
        TakeOldRecord();
        return FOldIndicators.get();
    }
    /// The cursor was last opened read-only.
    bool ReadOnly() const { return FReadOnly; }
    /// The cursor side is prepared; its text is OpenSQL.
    bool CursorPrepared() const { return FCursorPrepared; }
    /// The execute side is prepared; its text is ExecSQL.
    bool ExecPrepared() const { return FExecPrepared; }
    /// The cursor is open.
    bool Opened() const { return FOpened; }
    /// Prepared cursor text, after OEM conversion.
    const std::string& OpenSQL() const { return FOpenSQL; }
    /// Prepared execute text, after OEM conversion.
    const std::string& ExecSQL() const { return FExecSQL; }
    /// Result columns of the cursor side.
    TSolenFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
    /// Input host variables of the cursor side.
    TSolenVariableDefs* OpenVariables() const { return FOpenVariables.get(); }
    /// Input host variables of the execute side.
    TSolenVariableDefs* ExecVariables() const { return FExecVariables.get(); }
    /// Output host variables of the execute side.
    TSolenVariableDefs* OutVariables() const { return FOutVariables.get(); }
    /// Streams of the memo and blob columns.
    TSolenBlobManager* BlobManager() const { return FBlobManager.get(); }
    /// Server variables the last bind made for long values.
    vcl::TStringList* BlobVariables() const { return FBlobVariables.get(); }
    /// Rows the next fetch asks for; never above RowCapacity.
    int32_t FetchCount() const { return FFetchCount; }
    /// Rows the fetch buffers were allocated for.
    int32_t RowCapacity() const { return FRowCapacity; }
    /// Index of the current row in the fetch buffer.
    int32_t BufferRow() const { return FBufferRow; }
    /// Rows the last fetch delivered.
    int32_t BufferRowCount() const { return FBufferRowCount; }
    /// Number of the current row, from 0; -1 when there is none.
    int32_t RowNo() const { return FRowNo; }
    /// Bytes per row in the data buffers.
    int32_t RecordSize() const { return FRecordSize; }
    /// Bytes per row in the indicator buffers.
    int32_t IndicatorSize() const { return FIndicatorSize; }
    /// Row count the server reported when the cursor opened; 0 after Close.
    int32_t RowCount() const { return FRowCount; }
    // RowCount is the result's size. When it is not (row counts off), rows
    // reached from the end are numbered from the end: -2 the last row, -3 the
    // one before it, and so on (-1, as from the start, is no row).
    bool RowCountKnown() const { return FRowCountKnown; }
    // RowNo counts from the end (then RowNo -1 is past the last row).
    bool RowFromEnd() const { return FRowFromEnd; }
    bool Bof() const { return FBof; }
    ///< Before the first row; true while closed.
    bool Eof() const { return FEof; }
    ///< After the last row; true while closed.

    /// \fn RowCountKnown
    /// RowCount is the result's size. When it is not (row counts off), rows
    /// reached from the end are numbered from the end: -2 the last row, -3 the
    /// one before it, and so on (-1, as from the start, is no row).

    /// \fn RowFromEnd
    /// RowNo counts from the end (then RowNo -1 is past the last row).

    // --- events -----------------------------------------------------------
    /// @{
    /// Fires after a successful open; for OpenRead and OpenWrite only when a row is current.
    const vcl::TNotifyEvent& AfterOpen() const { return FAfterOpen; }
    void SetAfterOpen(vcl::TNotifyEvent Value) { FAfterOpen = std::move(Value); }
    /// @}
    /// @{
    /// Fired by the driver before it opens a cursor.
    const vcl::TNotifyEvent& BeforeOpen() const { return FBeforeOpen; }
    void SetBeforeOpen(vcl::TNotifyEvent Value) { FBeforeOpen = std::move(Value); }
    /// @}
    /// @{
    /// Fired by the driver after it closed an open cursor, not while the statement is destroyed.
    const vcl::TNotifyEvent& AfterClose() const { return FAfterClose; }
    void SetAfterClose(vcl::TNotifyEvent Value) { FAfterClose = std::move(Value); }
    /// @}
    /// @{
    /// Fired by the driver before it closes an open cursor, not while the statement is destroyed.
    const vcl::TNotifyEvent& BeforeClose() const { return FBeforeClose; }
    void SetBeforeClose(vcl::TNotifyEvent Value) { FBeforeClose = std::move(Value); }
    /// @}
    /// @{
    /// Fired by the driver after each successful prepare of either side.
    const vcl::TNotifyEvent& AfterPrepare() const { return FAfterPrepare; }
    void SetAfterPrepare(vcl::TNotifyEvent Value) { FAfterPrepare = std::move(Value); }
    /// @}
    /// @{
    /// Fired by the driver after unpreparing either side, not while the statement is destroyed.
    const vcl::TNotifyEvent& AfterUnprepare() const { return FAfterUnprepare; }
    void SetAfterUnprepare(vcl::TNotifyEvent Value) { FAfterUnprepare = std::move(Value); }

    // --- life cycle -------------------------------------------------------
    /// @}
    /// Unprepares both sides and prepares SQL for both; false (or a raise, with
    /// WantExceptions) when the server refuses it.
    bool Prepare(const std::string& SQL);
    /// Unprepares the cursor side and prepares SQL on it.
    bool PrepareOpen(const std::string& SQL);
    /// Unprepares the execute side and prepares SQL on it.
    bool PrepareExecute(const std::string& SQL);
    /// Opens a cursor on SQL with Values for its markers. The same text as the
    /// prepared one reuses the preparation, and values of the same kinds reuse
    /// the bound variables. True when the cursor is open; no row is fetched.
    bool Open(const std::string& SQL, const TSolenValues& Values, bool ReadOnly);
    /// Opens read-only as Open and fetches the first row; true when a row is
    /// current (false for an empty result, which leaves the cursor open).
    bool OpenRead(const std::string& SQL, const TSolenValues& Values = {});
    /// Opens updatable as Open and fetches the first row; true when a row is
    /// current. A text last opened read-only is prepared again.
    bool OpenWrite(const std::string& SQL, const TSolenValues& Values = {});
    /// Opens the prepared cursor with Values, as Open; raises
    /// SLX_ERR_CURS_NOT_PREPARED when the cursor side is not prepared.
    bool OpenPrepared(const TSolenValues& Values, bool ReadOnly);
    /// OpenRead on the prepared cursor; raises SLX_ERR_CURS_NOT_PREPARED as OpenPrepared.
    bool OpenReadPrepared(const TSolenValues& Values = {});
    /// OpenWrite on the prepared cursor; raises SLX_ERR_CURS_NOT_PREPARED as OpenPrepared.
    bool OpenWritePrepared(const TSolenValues& Values = {});
    /// Prepares SQL on the cursor side to learn its result columns, binding and
    /// opening nothing. True when it has columns, or when the same text was
    /// already prepared.
    bool Describe(const std::string& SQL);
    /// Closes the cursor; the statement stays prepared and the record buffers
    /// keep their bytes.
    void Close();
    /// Closes and unprepares the cursor side and drops its variables.
    void UnprepareOpen();
    /// Unprepares the execute side and drops its input and output variables.
    void UnprepareExecute();
    /// UnprepareOpen, then UnprepareExecute.
    void Unprepare();
    /// Executes SQL, which returns no rows, with Values for its markers; the
    /// same text reuses the preparation. True when it ran; output values are
    /// then read with GetOutVar.
    bool Execute(const std::string& SQL, const TSolenValues& Values = {});
    /// Executes the prepared execute side with Values; raises
    /// SLX_ERR_STMT_NOT_PREPARED when it is not prepared.
    bool ExecutePrepared(const TSolenValues& Values = {});
    /// Value of an output (or else input) host variable, by position or name;
    /// raises SLX_ERR_PARAM_NOT_FOUND when neither list has it.
    vcl::Variant GetOutVar(const vcl::Variant& Index);

    /// Puts the cursor before the first row. Raises
    /// SLX_ERR_CURS_NOT_OPENED on a closed cursor.
    bool MoveToFirst();
    /// Puts the cursor after the last row. Raises SLX_ERR_CURS_NOT_OPENED on a closed cursor.
    bool MoveToLast();
    /// Puts the cursor on row Row (from 0), read by the next Curr. Raises
    /// SLX_ERR_CURS_NOT_OPENED on a closed cursor.
    bool MoveTo(int32_t Row);
    /// Whether row Row of the open result (either numbering) is there; the
    /// cursor is left on it or at an end. Failed: a client call failed.
    bool HasRow(int32_t Row, bool& Failed);
    /// Where row A lies against row B (either numbering): -1 before, 0 the
    /// same row, 1 after. A pair across the numberings is placed by the
    /// result's size, probed with HasRow as far as the pair needs.
    int CompareRows(int32_t A, int32_t B, bool& Failed);
    /// The result's size: RowCount with row counts, else once probes have
    /// told it; -1 while not known.
    int32_t KnownRowCount() const;
    /// What probes told of the result's size goes with the result.
    void ForgetProbedSize() {
        FSizeAtLeast = 0;
        FSizeAtMost = INT32_MAX;
    }

    /// Binds the client library and this statement's entry points when needed.
    void InternalNeedLibrary();
    /// Marks the entry points for binding again.
    void InternalInvalidateLibrary() { FLibraryInvalid = true; }
    /// The value-array rule: Null for no values, else a Variant array.
    vcl::Variant InternalCheckVarValues(const TSolenValues& Values) const;
    /// Allocates the zero-filled row buffers for FetchCount rows of the described cursor.
    void InternalAllocOpenBuffer();
    /// Frees every blob stream and the row buffers.
    void InternalFreeOpenBuffer();
    /// Records SQL as the session's LastStatement, then converts it to OEM
    /// when the session converts.
    void StatementToOem(std::string& SQL);

    // --- host variables ---------------------------------------------------
    /// The host-variable type of V and, in Len, its buffer size; a text or byte
    /// array too long for the driver's variable becomes stMemo or stBlob.
    TSolenFieldTypes InternalGetVariableTypeAndLength(const vcl::Variant& V, int32_t& Len);
    /// True when Defs must be rebuilt for the values V (Null never fits).
    bool InternalNeedNewVariables(const vcl::Variant& V, TSolenVariableDefs* Defs);
    /// Rebuilds Defs when V no longer fits it, then writes V's elements into its buffer.
    void InternalSetVariables(const vcl::Variant& V, TSolenVariableDefs* Defs);
    /// Adds a descriptor with these values to Defs; a name already among the
    /// result columns gets "_1", "_2", ... appended.
    TSolenFieldDef* InternalAddFieldDef(TSolenFieldDefs* Defs, const std::string& Name,
                                        TSolenFieldTypes FieldType, int32_t ExtType, int32_t Size,
                                        int32_t Length, int32_t Precision, int32_t Decimals,
                                        bool Nulls, TSolenKeyIndicator KeyIndicator);
    /// Integer codes accept any ordinal kind; every other code its exact type.
    static bool CheckVarType(const vcl::Variant& V, uint16_t VarType);

    // --- columns of the current record ------------------------------------
    /// The result column's descriptor, or none. Field: an ordinal Variant is
    /// a position (from 0), anything else a name (case ignored).
    TSolenFieldDef* GetField(const vcl::Variant& Field) const;
    /// A result column of that name exists (case ignored).
    bool FindField(const std::string& Name) const;
    /// Number of result columns.
    int32_t GetFieldCount() const;
    /// Name of the column at Index; empty when out of range.
    std::string GetFieldName(int32_t Index) const;
    /// The column's type; stUnknown when there is no such column.
    TSolenFieldTypes GetFieldType(const vcl::Variant& Field) const;
    /// The column's buffer size; 0 when there is no such column.
    int32_t GetFieldSize(const vcl::Variant& Field) const;
    /// The column's declared length; 0 when there is no such column.
    int32_t GetFieldLength(const vcl::Variant& Field) const;
    /// The column's precision; 0 when there is no such column.
    int32_t GetFieldPrecision(const vcl::Variant& Field) const;
    /// The column's decimals; 0 when there is no such column.
    int32_t GetFieldDecimals(const vcl::Variant& Field) const;
    /// The column accepts NULL; false when there is no such column.
    bool GetFieldNulls(const vcl::Variant& Field) const;
    /// The column is NULL in the current record (a NULL reads as its type's
    /// zero value). Raises SLX_ERR_FIELD_NOT_FOUND for an unknown column.
    bool IsFieldNull(const vcl::Variant& Field);
    /// The column's value or null state differs from the record as fetched.
    /// Raises SLX_ERR_FIELD_NOT_FOUND for an unknown column.
    bool IsFieldDirty(const vcl::Variant& Field);
    /// Some column is dirty. Raises SLX_ERR_CURS_NOT_OPENED on a closed cursor.
    bool IsDirty();
    /// The cursor is open and updatable.
    bool CanModify() const { return FOpened && !FReadOnly; }
    /// The column's current value. A NULL reads as its type's zero value (0,
    /// an empty text; a byte value as Null): ask IsFieldNull. After Close it gives the bytes the
    /// record held last. Raises SLX_ERR_FIELD_NOT_FOUND for an unknown column.
    vcl::Variant GetFieldValue(const vcl::Variant& Field);
    /// The column's value as fetched (a long column's comes from its one
    /// stream, as the current value). Raises SLX_ERR_FIELD_NOT_FOUND.
    vcl::Variant GetOldValue(const vcl::Variant& Field);
    /// Writes Value into the current record (Null marks the column NULL);
    /// Modify or Append sends it. Raises SLX_ERR_CURS_READ_ONLY on a read-only
    /// cursor, then SLX_ERR_FIELD_NOT_FOUND.
    void SetFieldValue(const vcl::Variant& Field, const vcl::Variant& Value);
    /// Zeroes the column and marks it NULL; nothing when there is no such column.
    void ClearField(const std::string& Name);
    /// Zeroes the column and marks it not NULL; nothing when there is no such column.
    void ClearFieldNotNull(const std::string& Name);
    /// Zeroes every column but hidden key columns and marks them NULL. Raises
    /// SLX_ERR_CURS_NOT_OPENED, then SLX_ERR_CURS_READ_ONLY.
    void Clear();
    /// As Clear, but marks the columns not NULL.
    void ClearNotNull();
    /// Zeroes Def's bytes in the current record and sets its null state.
    void InternalClearField(TSolenFieldDef* Def, bool SetNull);

    // --- long values, streams and pictures --------------------------------
    /// Replaces the long column's content with the whole of Stream and marks it
    /// not NULL. Raises SLX_ERR_CURS_READ_ONLY, SLX_ERR_BLOB_STREAM_INVALID,
    /// SLX_ERR_FIELD_NOT_FOUND or SLX_ERR_BLOB_REQUIRED, in that order.
    void StreamToBlob(const vcl::Variant& Column, vcl::TStream* Stream);
    /// Copies the long column's whole content into Stream and rewinds Stream.
    /// Raises SLX_ERR_BLOB_STREAM_INVALID, SLX_ERR_FIELD_NOT_FOUND or SLX_ERR_BLOB_REQUIRED.
    void BlobToStream(const vcl::Variant& Column, vcl::TStream* Stream);
    /// Replaces the long column's content with Picture's graphic of GraphicType;
    /// raises as StreamToBlob, SLX_ERR_BLOB_PICTURE_INVALID for no picture.
    void GraphicToBlob(const vcl::Variant& Column, vcl::TPicture* Picture,
                       TSolenGraphicType GraphicType);
    /// Loads Picture's graphic of GraphicType from the long column's content;
    /// raises as BlobToStream, SLX_ERR_BLOB_PICTURE_INVALID for no picture.
    void BlobToGraphic(const vcl::Variant& Column, vcl::TPicture* Picture,
                       TSolenGraphicType GraphicType);

    /// Conversions that never raise; a failed conversion gives the zero value.
    /// @{
    static std::string SetVarToStr(const vcl::Variant& V);
    static int32_t SetVarToInt(const vcl::Variant& V);
    static int64_t SetVarToInt64(const vcl::Variant& V);
    static double SetVarToFloat(const vcl::Variant& V);
    static bool SetVarToBoolean(const vcl::Variant& V);
    static vcl::TDateTime SetVarToDateTime(const vcl::Variant& V);
    /// @}
    /// Variant byte array of P's first Len bytes; Null when Len < 1.
    static vcl::Variant StrToVarByte(const void* P, int32_t Len);
    /// Variant byte array of the stream's whole memory; Null for none or empty.
    static vcl::Variant StreamToVarByte(vcl::TMemoryStream* Stream);
    /// The stream's whole memory as text; empty for none.
    static std::string StreamToStr(vcl::TMemoryStream* Stream);

    // --- driver contract, in slot order -----------------------------------
    /// 1: binds the statement's client entry points from the session's library.
    virtual void InternalLoadLibraryProcs() = 0;  // 1
    /// 2: adds the descriptor of column Index of the client descriptor to Defs
    /// (memo and blob columns get LongSize bytes); called by the driver only.
    /// Descriptor is the driver's own client descriptor.
    virtual void InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                                      int32_t LongSize) = 0;  // 2
    /// 3: prepares SQL for both sides (cursor side, then execute side).
    virtual bool InternalPrepare(const std::string& SQL) = 0;  // 3
    /// 4: prepares SQL on the server and describes its columns; the base records
    /// OpenSQL and CursorPrepared. The driver fires AfterPrepare.
    virtual bool InternalPrepareOpen(const std::string& SQL);  // 4
    /// 5: fills FieldDefs, sets FetchCount, RecordSize and IndicatorSize,
    /// allocates the buffers and creates the blob streams.
    virtual bool InternalDescribePrepare() = 0;  // 5
    /// 6: binds OpenVariables, creating server variables for long values and
    /// listing their names in BlobVariables.
    virtual bool InternalBindOpenVariables(vcl::TStrings* BlobVariables) = 0;  // 6
    /// 7: the open cursor moves forward only.
    virtual bool InternalIsUniDirectional() = 0;  // 7
    /// 8: opens the cursor; the base sets RowNo -1, Bof and Eof false,
    /// ReadOnly and Opened. The driver fires BeforeOpen and sets RowCount.
    virtual bool InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables);  // 8
    /// 9: describes columns known only once the cursor is open (procedure results).
    virtual bool InternalDescribeOpen(bool ReadOnly) = 0;  // 9
    /// 10: closes the cursor; the base resets the row state (RowNo -1, Bof and
    /// Eof true, RowCount 0, Opened false). The driver fires the close events.
    virtual void InternalClose();  // 10
    /// 11: releases the prepared cursor; the base frees the buffers and the
    /// column descriptors. The driver fires AfterUnprepare.
    virtual void InternalUnprepareOpen();  // 11
    /// 12: prepares SQL on the execute side; the base records ExecSQL and ExecPrepared.
    virtual bool InternalPrepareExecute(const std::string& SQL);  // 12
    /// 13: binds ExecVariables as 6 does, and OutVariables as the output descriptor.
    virtual bool InternalBindExecVariables(vcl::TStrings* BlobVariables) = 0;  // 13
    /// 14: executes with the bound variables, sets RowsProcessed and commits
    /// when the session's auto-commit applies.
    virtual bool InternalExecute(vcl::TStrings* BlobVariables) = 0;  // 14
    /// 15: releases the prepared execute side; the base clears ExecSQL and ExecPrepared.
    virtual void InternalUnprepareExecute();  // 15
    /// 16: buffer bytes of a host variable of FieldType.
    virtual int32_t InternalGetVariableLength(TSolenFieldTypes FieldType) = 0;  // 16
    /// 17: client type code of a host variable of FieldType.
    virtual int32_t InternalGetVariableExtType(TSolenFieldTypes FieldType) = 0;  // 17
    /// 18: binds an input variable list to a client descriptor; called by the
    /// driver only. Descriptor and Descriptor2 are the driver's own (statement
    /// and client descriptor references for SQL Anywhere).
    virtual bool InternalBindVariables(void* Descriptor, TSolenVariableDefs* Defs,
                                       void* Descriptor2, vcl::TStrings* BlobVariables) = 0;  // 18
    /// 19: binds an output variable list to a client descriptor.
    virtual bool InternalBindOutVariables(void* Descriptor, TSolenVariableDefs* Defs,
                                          void* Descriptor2,
                                          vcl::TStrings* BlobVariables) = 0;  // 19
    /// 20: fetches from the start and makes the first row current; true when one is.
    virtual bool InternalFetchFirst() = 0;  // 20
    /// 21: makes the next row current, from the fetch buffer or a new fetch; true when one is.
    virtual bool InternalFetchNext() = 0;  // 21
    /// 22: puts the cursor before the first row.
    virtual bool InternalMoveToFirst() = 0;  // 22
    /// 23: puts the cursor after the last row.
    virtual bool InternalMoveToLast() = 0;  // 23
    /// 24: puts the cursor on row Row, counted from 0.
    virtual bool InternalMoveTo(int32_t Row) = 0;  // 24
    /// 25: creates the driver's blob stream for a column, managed by BlobManager.
    virtual TSolenBlobStream* InternalCreateBlobStream(const std::string& FieldName) = 0;  // 25
    /// 26: a stored procedure has further result sets. The base returns false.
    virtual bool GetStillInProc();  // 26
    /// 27: the table the cursor reads: the base takes it from OpenSQL's FROM clause.
    virtual std::string GetTableName();  // 27
    /// 28: the value at Buffer + Offset (Size bytes, of FieldType) as a Variant;
    /// for memo and blob the content of Blob.
    virtual vcl::Variant GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                      TSolenFieldTypes FieldType,
                                      TSolenBlobStream* Blob) = 0;  // 28
    /// 29: writes Value at Buffer + Offset in the client's form for FieldType;
    /// for memo and blob into Blob.
    virtual void PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size,
                              TSolenFieldTypes FieldType, const vcl::Variant& Value,
                              TSolenBlobStream* Blob) = 0;  // 29
    /// 30: continues a stored procedure with its next result set. The base returns false.
    virtual bool Resume();  // 30
    /// 31: makes the first row current. Each of 31 to 38 raises
    /// SLX_ERR_CURS_NOT_OPENED on a closed cursor and returns true on success.
    virtual bool First() = 0;  // 31
    /// 32: makes the last row current.
    virtual bool Last() = 0;  // 32
    /// 33: makes the next row current, from the fetch buffer while it has one.
    virtual bool Next() = 0;  // 33
    /// 34: fetches the current row again from the server.
    virtual bool Curr() = 0;  // 34
    /// 35: makes the previous row current.
    virtual bool Prev() = 0;  // 35
    /// 36: writes the changed columns of the current record back to its row;
    /// raises SLX_ERR_CURS_READ_ONLY on a read-only cursor.
    virtual bool Modify() = 0;  // 36
    /// 37: inserts the current record as a new row; raises SLX_ERR_CURS_READ_ONLY
    /// on a read-only cursor.
    virtual bool Append() = 0;  // 37
    /// 38: deletes the current row; raises SLX_ERR_CURS_READ_ONLY on a read-only cursor.
    virtual bool Delete() = 0;  // 38
    /// 39: column FieldNo is NULL in the indicator row at Indicators.
    virtual bool GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) = 0;  // 39
    /// 40: marks column FieldNo NULL or not in the indicator row at Indicators.
    virtual void PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) = 0;  // 40
    /// 41: the long column's row slot does not hold its whole value, which must
    /// come through its blob stream.
    virtual bool GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) = 0;  // 41

protected:
    /// Marks the statement as being destroyed and unprepares both sides.
    void BeforeDestruction() override;
    /// The component is being destroyed.
    bool Destroying() const;
    /// The session for an operation that cannot go on without one: raises
    /// SLX_ERR_SESS_NIL also where GetSession would hand back none (IDE).
    TSolenSession* NeedSession() const;
    /// The old record is row Row of the row buffer, as fetched: it is copied
    /// into OldRecordBuffer and OldIndicators only when someone asks for them,
    /// or before the row buffer is written again (TakeOldRecord).
    void DeferOldRecord(int32_t Row) { FOldRecordRow = Row; }
    /// Copies the deferred old record now, when one is pending.
    void TakeOldRecord() const {
        if (FOldRecordRow >= 0)
            CopyOldRecord();
    }

    ///@{
    /// Fields the driver maintains directly; each backs the getter of its name.
    TSolenSession* FSession = nullptr;
    bool FLibraryInvalid = true;
    std::unique_ptr<uint8_t[]> FRowBuffer;
    std::unique_ptr<uint8_t[]> FRecordBuffer;
    std::unique_ptr<uint8_t[]> FOldRecordBuffer;
    std::unique_ptr<uint8_t[]> FRowIndicators;
    std::unique_ptr<uint8_t[]> FIndicators;
    std::unique_ptr<uint8_t[]> FOldIndicators;
    bool FReadOnly = false;
    bool FCursorPrepared = false;
    bool FExecPrepared = false;
    bool FOpened = false;
    std::string FOpenSQL;
    std::string FExecSQL;
    std::unique_ptr<TSolenFieldDefs> FFieldDefs;
    std::unique_ptr<TSolenVariableDefs> FOpenVariables;
    std::unique_ptr<TSolenVariableDefs> FExecVariables;
    std::unique_ptr<TSolenVariableDefs> FOutVariables;
    int32_t FFetchCount = 0;
    int32_t FRowCapacity = 0;
    int32_t FBufferRow = 0;
    int32_t FBufferRowCount = 0;
    int32_t FRowNo = 0;
    int32_t FRecordSize = 0;
    int32_t FIndicatorSize = 0;
    int32_t FRowCount = 0;
    bool FRowCountKnown = true;
    bool FRowFromEnd = false;
    // Bounds of the result's size that HasRow has learned.
    int32_t FSizeAtLeast = 0;
    int32_t FSizeAtMost = INT32_MAX;
    bool FBof = false;
    bool FEof = false;
    bool FWantExceptions = false;
    std::unique_ptr<TSolenBlobManager> FBlobManager;
    int32_t FBlobSize = 0;
    vcl::TNotifyEvent FAfterOpen;
    vcl::TNotifyEvent FBeforeOpen;
    vcl::TNotifyEvent FAfterClose;
    vcl::TNotifyEvent FBeforeClose;
    vcl::TNotifyEvent FAfterPrepare;
    vcl::TNotifyEvent FAfterUnprepare;
    int32_t FRowsProcessed = 0;
    int32_t FMaxFetchCount = 25;
    std::unique_ptr<vcl::TStringList> FBlobVariables;
    ///@}

private:
    friend class TSolenSession;

    std::string ReuseOrUnprepareOpen(const std::string& SQL, bool ForceNew);
    void NeedCursorPrepared();
    bool OpenCommon(bool ReadOnly, bool FetchRow, const TSolenValues& Values, bool NeedPrepare,
                    const std::string& S);
    bool ExecuteCommon(const TSolenValues& Values, bool NeedPrepare, const std::string& S);
    // What every repositioning does first: the open check and clearing the
    // rows of the fetch buffer that the move refills.
    void BeginMove();
    // The value-array rule and InternalSetVariables, without building the
    // array for a plain list of values.
    void SetVariables(const TSolenValues& Values, TSolenVariableDefs* Defs,
                      TSolenVariablePlan& Plan);
    TSolenFieldDef* NeedField(const vcl::Variant& Field);
    TSolenBlobStream* FieldBlob(TSolenFieldDef* Def);
    // GetFieldValue for what its fast path leaves: names, misses, long values.
    vcl::Variant ReadFieldValue(const vcl::Variant& Field);
    static std::string VarText(const vcl::Variant& V);
    void CopyOldRecord() const;

    // Row of the row buffer that still is to be copied into the old record;
    // -1 when the old record buffers hold it already.
    mutable int32_t FOldRecordRow = -1;

    TSolenVariablePlan FOpenPlan;
    TSolenVariablePlan FExecPlan;
};

}  // namespace slx
