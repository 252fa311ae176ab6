/// @file
/// TAsaSQL: the SQL Anywhere statement. It prepares, describes, opens and
/// executes statements through the embedded-SQL client library, binds host
/// variables (long values through server variables), fetches rows in blocks,
/// moves through the cursor and changes rows through it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/SolenSQL.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaSqlda.h"
#include "sqlany/AsaTimeStamp.h"
#include "sqlany/dblib.h"

namespace slx {

/// Kind of cursor a statement declares at its next open: actDefault and
/// actDynamicScroll add no cursor option (the server's default, a dynamic
/// scroll cursor); actFixedScroll, actInsensitive and actNoScroll (forward
/// only) declare that kind; an actUnique cursor's result is described anew
/// at each open.
enum TAsaCursorType : int {
    actDefault,
    actDynamicScroll,
    actFixedScroll,
    actInsensitive,
    actNoScroll,
    actUnique
};

class TAsaBlobStream;

/// The SQL Anywhere statement component. Values for markers: a marker
/// without a value is bound as NULL and values past the markers are not
/// used, so neither is an error. Field reads: a NULL reads as its type's
/// zero value (IsFieldNull tells), and a field read after Close gives the
/// bytes the last row left in the buffer. Errors raise EAsaException when
/// WantExceptions is set (off by default); otherwise the operation returns
/// false and the error waits in GetLastError.
class TAsaSQL : public TSolenSQL {
public:
    /// A closed statement with no session; CursorType actDefault,
    /// TransIsolation atUnchanged.
    explicit TAsaSQL(vcl::TComponent* AOwner);
    /// Destroys the statement; Free() takes it out of its session before.
    ~TAsaSQL() override;
    /// "TAsaSQL".
    std::string ClassName() const override { return "TAsaSQL"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();

    // --- published --------------------------------------------------------
    /// Kind of cursor declared at the next open (default actDefault).
    TAsaCursorType CursorType() const { return FCursorType; }
    /// Stores a changed cursor type; it takes effect at the next open.
    void SetCursorType(TAsaCursorType Value);
    /// Isolation level the next open passes to the server (default atUnchanged).
    TAsaTransIsolation TransIsolation() const { return FTransIsolation; }
    /// Stores a changed isolation level; it takes effect at the next open.
    void SetTransIsolation(TAsaTransIsolation Value);

    // --- own operations ---------------------------------------------------
    /// Runs SQL at once; prepared sides and the open cursor stay untouched.
    /// Sets RowsProcessed and commits when the session commits on its own
    /// (a failed commit is rolled back); true when both succeeded.
    bool ExecuteImmediate(const std::string& SQL);
    /// The server's plan of the open cursor; empty on failure. Raises
    /// EAsaException "The cursor is not opened" on a closed statement.
    std::string Explain();
    /// The statement is a procedure call whose result sets Resume steps
    /// through; always false below client library version 6.
    bool GetResumable() const;
    /// Sets the resumable flag; the next prepare decides it anew.
    void SetResumable(bool Value);
    /// Refetches the current row with a lock; true when the row was reached.
    /// Raises EAsaException "The cursor is read-only" or "The cursor is not
    /// opened" whatever WantExceptions says.
    bool Lock();

    // --- state of the client side (read-only views) -----------------------
    /// Client statement number of the cursor side; 0 for none.
    int16_t OpenStatement() const { return FOpenStatement; }
    /// Client statement number of the execute side; 0 for none.
    int16_t ExecStatement() const { return FExecStatement; }
    /// Name under which the cursor is declared.
    const std::string& CursorName() const { return FCursorName; }
    /// The resumable flag as stored, whatever the library version.
    bool Resumable() const { return FResumable; }
    /// The open cursor of a resumable statement has a described result set.
    bool StillInProc() const { return FStillInProc; }
    /// Set by each open; the first array fetch after it clears it.
    bool FirstFetch() const { return FFirstFetch; }
    /// The session's TrimBlanks as the last open copied it.
    bool CursorTrimBlanks() const { return FCursorTrimBlanks; }
    /// The session's client library version, taken at binding.
    uint8_t LibraryVersion() const { return FLibraryVersion; }
    /// Result-column descriptor of the cursor side, one group per buffer row.
    asa::SQLDA* OutputSqlda() const { return FOutputSqlda.Get(); }
    /// Parameter descriptor of the cursor side; none when unbound.
    asa::SQLDA* OpenInputSqlda() const { return FOpenInputSqlda.Get(); }
    /// Input host-variable descriptor of the execute side; none when unbound.
    asa::SQLDA* ExecInputSqlda() const { return FExecInputSqlda.Get(); }
    /// Output host-variable descriptor of the execute side; none when unbound.
    asa::SQLDA* ExecOutputSqlda() const { return FExecOutputSqlda.Get(); }

    // --- driver contract --------------------------------------------------
    /// Takes the session's legacy context and library version and binds the
    /// statement's entry points; a missing one raises when called.
    void InternalLoadLibraryProcs() override;
    /// Adds the descriptor of variable Index of the SQLDA Descriptor to Defs
    /// and rewrites that variable's type and length for binding; LongSize is
    /// the buffer size of long columns.
    void InternalInitFieldDef(TSolenFieldDefs* Defs, int32_t Index, void* Descriptor,
                              int32_t LongSize) override;
    /// Prepares SQL once for both sides; they share the client statement.
    bool InternalPrepare(const std::string& SQL) override;
    /// Prepares the cursor side and describes its result columns; those of a
    /// resumable procedure call are described when it opens.
    bool InternalPrepareOpen(const std::string& SQL) override;
    /// Describes the result columns of the prepared cursor side.
    bool InternalDescribePrepare() override;
    /// Binds the values of the cursor side to its markers (see InternalBindVariables).
    bool InternalBindOpenVariables(vcl::TStrings* BlobVariables) override;
    /// True for a forward-only cursor (CursorType actNoScroll).
    bool InternalIsUniDirectional() override;
    /// Declares and opens the cursor with CursorType and TransIsolation; it
    /// stands before the first row.
    bool InternalOpen(bool ReadOnly, vcl::TStrings* BlobVariables) override;
    /// Describes the open cursor's result set and sizes the row buffers.
    bool InternalDescribeOpen(bool ReadOnly) override;
    /// Closes the cursor and commits when the session commits on its own;
    /// the buffers keep the last row.
    void InternalClose() override;
    /// Drops the cursor side's client statement and descriptors.
    void InternalUnprepareOpen() override;
    /// Prepares the execute side on a client statement of its own.
    bool InternalPrepareExecute(const std::string& SQL) override;
    /// Binds the values of the execute side to its markers (see
    /// InternalBindVariables), then its output variables.
    bool InternalBindExecVariables(vcl::TStrings* BlobVariables) override;
    /// Executes the prepared execute side into its output variables, sets
    /// RowsProcessed, drops the server variables of BlobVariables and commits
    /// when the session commits on its own; the first failure is reported.
    bool InternalExecute(vcl::TStrings* BlobVariables) override;
    /// Drops the execute side's client statement and descriptors.
    void InternalUnprepareExecute() override;
    /// Buffer size of a host variable of FieldType.
    int32_t InternalGetVariableLength(TSolenFieldTypes FieldType) override;
    /// Client type a host variable of FieldType is bound as.
    int32_t InternalGetVariableExtType(TSolenFieldTypes FieldType) override;
    /// Binds Defs to the statement's input markers, in order: a marker
    /// without a value (or with a Null one) is bound as NULL, values past the
    /// markers are not used, output-only markers take none. Long values go
    /// through server variables whose names BlobVariables receives.
    /// Descriptor: the int16_t statement number; Descriptor2: the TAsaSqlda
    /// that receives the new descriptor.
    bool InternalBindVariables(void* Descriptor, TSolenVariableDefs* Defs, void* Descriptor2,
                               vcl::TStrings* BlobVariables) override;
    /// Describes the statement's output variables into Defs and binds them
    /// to the new descriptor in Descriptor2; BlobVariables is not used.
    bool InternalBindOutVariables(void* Descriptor, TSolenVariableDefs* Defs, void* Descriptor2,
                                  vcl::TStrings* BlobVariables) override;
    /// Array fetch from the first row; true when a row is current.
    bool InternalFetchFirst() override;
    /// The next row, from the buffer or by an array fetch; false at the end.
    bool InternalFetchNext() override;
    /// Puts the server cursor before the first row, fetching no data.
    bool InternalMoveToFirst() override;
    /// Puts the server cursor after the last row, fetching no data.
    bool InternalMoveToLast() override;
    /// Puts the server cursor on row Row (from 0), fetching no data; a row
    /// off either end ends before the first or after the last row.
    bool InternalMoveTo(int32_t Row) override;
    /// A TAsaBlobStream on column FieldName, owned by the blob manager.
    TSolenBlobStream* InternalCreateBlobStream(const std::string& FieldName) override;
    /// The open cursor of a resumable statement has a described result set.
    bool GetStillInProc() override;
    /// The base table of the open cursor, or else the one named after FROM
    /// in the text; never fails.
    std::string GetTableName() override;
    /// The slot at Offset of Buffer as a Variant of FieldType, read as it
    /// lies: a NULL column's slot reads as its type's zero value and after
    /// Close the slot still holds the last row's bytes. Long values that did
    /// not fit come from Blob.
    vcl::Variant GetFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                              TSolenFieldTypes FieldType, TSolenBlobStream* Blob) override;
    /// Writes Value into the slot (or Blob); a value of the wrong kind for
    /// bytes and long values leaves them as they were. Never raises for a
    /// conversion.
    void PutFieldData(uint8_t* Buffer, int32_t Offset, int32_t Size, TSolenFieldTypes FieldType,
                      const vcl::Variant& Value, TSolenBlobStream* Blob) override;
    /// Steps an open resumable cursor to the procedure's next result set;
    /// false, clearing StillInProc, when none follows. Raises EAsaException
    /// "The cursor is not opened" on a closed statement.
    bool Resume() override;
    /// The first row. First, Last, Next, Curr and Prev raise EAsaException
    /// "The cursor is not opened" on a closed statement, whatever
    /// WantExceptions says; they return false when no row is current.
    bool First() override;
    /// The last row.
    bool Last() override;
    /// The next row; false after the last.
    bool Next() override;
    /// The current row, fetched again.
    bool Curr() override;
    /// The previous row; false before the first.
    bool Prev() override;
    /// Updates the current row with the changed columns, then commits when
    /// the session commits on its own. Modify, Append and Delete raise
    /// EAsaException "The cursor is not opened" or "The cursor is read-only".
    bool Modify() override;
    /// Inserts the edited record through the cursor (its non-null columns)
    /// and reads the inserted row back, then commits as Modify does.
    bool Append() override;
    /// Deletes the current row, then commits as Modify does.
    bool Delete() override;
    /// Indicator FieldNo is -1 (a truncated value is present, not null).
    bool GetNullIndicator(const uint8_t* Indicators, int32_t FieldNo) override;
    /// Sets indicator FieldNo to -1 when IsNull, else to 0.
    void PutNullIndicator(uint8_t* Indicators, int32_t FieldNo, bool IsNull) override;
    /// The long column FieldNo must be read through its stream: BlobSize is
    /// 0 or the value did not fit its slot.
    bool GetBlobTruncIndicator(const uint8_t* Indicators, int32_t FieldNo) override;

    // --- helpers shared by the statement's files ---------------------------
    /// Blob's column of the current record did not fit its slot; false for
    /// no stream or one that is no result column.
    bool IsBlobTruncated(TSolenBlobStream* Blob);
    /// Frees Number in the session's pool and drops its client statement.
    void InternalDropStatement(int16_t& Number);
    /// Commits unless a transaction runs or the session does not commit on
    /// its own; a failed commit is rolled back and its status kept for the
    /// caller's check.
    void InternalAutoCommit();
    /// Runs SQL on a client statement of its own, never committing. Values:
    /// Null (run at once), or a Variant array of values bound to the text's
    /// markers as InternalBindVariables binds them.
    bool InternalLocalExecute(const std::string& SQL, const vcl::Variant& Values);
    /// Creates the server variable Name holding the Length bytes at Data
    /// (none, or 0 bytes, makes it empty); false when it could not be made.
    bool InternalCreateBlobVariable(const std::string& Name, const uint8_t* Data, int32_t Length);
    /// Drops the server variables of Names (none is ignored); a failure
    /// raised for one is raised after the rest are dropped.
    void InternalDropBlobVariables(vcl::TStrings* Names);
    /// Drops without raising and keeps the last error as it was: for clean-up
    /// on a path that already failed.
    void DropBlobVariablesQuietly(vcl::TStrings* Names);
    /// Drops one server variable the same quiet way.
    void DropVariableQuietly(const std::string& Name);
    /// Copies the current buffer row into the record and its indicators.
    void ConvertFetchedBuffers();
    /// Takes the row count an open or resume left in the SQLCA: a negative one
    /// is the server's estimate, and without row counts none is known.
    void TakeRowCount(int32_t Rows);
    /// Cuts trailing blanks off the fetched text columns of the buffer rows.
    void TrimFetchBuffer();

    /// A descriptor with indicators from the library, owned; empty when none
    /// could be had.
    TAsaSqlda NewSqlda(unsigned Count);
    /// A descriptor without indicators, owned; empty when none could be had.
    TAsaSqlda NewSqldaNoInd(unsigned Count);
    /// Gives Da data buffers of its sqllen sizes: the filled descriptor takes
    /// Da over; when the buffers cannot be had it is empty and Da stays.
    TAsaSqlda FillSqlda(TAsaSqlda& Da);

    /// Calls a dbpp_ entry point in the library's calling form: the active
    /// SQLCA first and, below version 7, the legacy context after it.
    template <class... A, class... P>
    void Call(void (*Fn)(asa::SQLCA*, A...), P&&... Args) {
        AsaCallDbpp(Fn, AsaUsesLegacyForm(FLibraryVersion), FLegacyContext, Sqlca(),
                    std::forward<P>(Args)...);
    }
    /// The session's active SQLCA; raises when no session is linked.
    asa::SQLCA* Sqlca() const;
    /// The linked session; raises when there is none.
    TAsaSession* AsaSession() const;
    /// The sqlcode the last client call left.
    int32_t SqlCode() const { return Sqlca()->sqlcode; }
    /// The third sqlerrd value the last client call left (a row count).
    int32_t SqlErrd2() const { return Sqlca()->sqlerrd[2]; }

private:
    friend class TAsaBlobStream;

    void DescribeColumns(int32_t Count, bool Prepared);
    void PrepareCall(int16_t& Number, const std::string& SQL);
    void ClearFetchBuffer();
    void TakeRows(bool NoRows);
    void Shrink();
    int32_t FetchedRows() const;
    void ArrayFetch(uint16_t Kind, int32_t Offset);
    void Position(uint16_t Kind, int32_t Offset, uint16_t Option);
    // True when the last status check tore the connection down: the
    // statement's buffers are gone and the operation must stop.
    bool ConnectionLost() const;
    void CheckCursorOpened();
    void CheckCursorWritable();
    // Sends a long column's stream through a server variable named after the
    // column; false when the variable could not be made.
    bool BindBlobColumn(TSolenFieldDef* D, asa::SQLVAR& Var, vcl::TStrings* Names,
                        std::deque<std::string>& NameTexts);
    // Runs the change's closing sequence: drop Names, commit, report.
    bool FinishChange(vcl::TStrings* Names);
    // Finds the descriptor of an unsigned column slot; none for others.
    const TSolenFieldDef* UnsignedDefAt(const uint8_t* Buffer, int32_t Offset) const;
    // The record field at Offset of Buffer (the current or old record) is null.
    bool IsNullSlot(const uint8_t* Buffer, int32_t Offset);
    // Value for unsigned slot D of Bits bits; raises when it does not fit.
    uint64_t UnsignedToWrite(const vcl::Variant& Value, const TSolenFieldDef* D, int Bits);
    bool IsVariableBuffer(const uint8_t* Buffer) const;
    // The reader of a result column's record slot; none where GetFieldData
    // must look beyond the slot (unsigned columns, bytes, long values).
    static TSolenSlotReader SlotReaderFor(TSolenFieldTypes FieldType, int32_t ExtType);
    // GetFieldData's cold half, for the types and cases its hot switch leaves:
    // unsigned columns, bytes and long values.
    vcl::Variant GetOtherFieldData(const uint8_t* Buffer, int32_t Offset, int32_t Size,
                                   TSolenFieldTypes FieldType, TSolenBlobStream* Blob);

    void* FLegacyContext = nullptr;
    uint8_t FLibraryVersion = 0;
    TAsaSqlda FOutputSqlda;
    TAsaSqlda FOpenInputSqlda;
    int16_t FOpenStatement = 0;
    TAsaSqlda FExecInputSqlda;
    TAsaSqlda FExecOutputSqlda;
    int16_t FExecStatement = 0;
    bool FResumable = false;
    bool FCursorTrimBlanks = false;
    std::string FCursorName;
    TAsaCursorType FCursorType = actDefault;
    TAsaTransIsolation FTransIsolation = atUnchanged;
    bool FStillInProc = false;
    bool FFirstFetch = false;
    // Some result column or output variable is unsigned (612, 620).
    bool FHasUnsigned = false;
    // sqlerrd[2] as the last fetch or positioning left it.
    int32_t FCallErrd2 = 0;
    // Names of the server variables that descriptor entries of type 600
    // point at; they must stay put while the descriptor is in use.
    std::deque<std::string> FOpenBlobNames;
    std::deque<std::string> FExecBlobNames;

public:
    // --- entry points, in binding order -----------------------------------
    // The statement's entries of sqlany/dblib.def, bound on load.
/// Makes a member of each line of dblib.def (undefined at its end).
#define SLX_DBLIB_CALL(name, user, ...) SLX_DBLIB_FOR_STATEMENT_##user(asa::T##name name = nullptr;)
/// The dbpp_ lines make their members the same way.
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

}  // namespace slx
