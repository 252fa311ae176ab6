/// @file
/// TSQLCommandSLX: the dbExpress command over one TAsaSQL. It prepares texts
/// and procedure calls built from the catalog, takes parameter values, opens
/// or executes the statement and hands out cursors over its result sets.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxItems.h"
#include "platform/vcl/Classes.h"
#include "sqlany/AsaSQL.h"

namespace slx {

class TSQLConnectionSLX;

/// The dbExpress command. Operations return 0 or a result code; a failure
/// returns 256 with its text in the error list. Values for markers: a
/// marker without a value is bound as NULL and values past the markers are
/// not used, as the statement binds them.
class TSQLCommandSLX : public TDbxInterfaced<dbx::ISQLCommand, dbx::IID_ISQLCommand> {
public:
    /// A command on a statement of its own on Connection's session (default
    /// cursor, WantExceptions off).
    explicit TSQLCommandSLX(TSQLConnectionSLX* Connection);
    /// Frees the items and the statement.
    ~TSQLCommandSLX() override;

    /// Blob size, stored-procedure mode for the next prepare, package name
    /// (ignored); 5 for any other option.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// The blob size; 5 for any other option.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    /// Sets item ParameterNumber (from 1) from the host's Buffer by LogType
    /// and SubType, or to NULL when IsNull; an item of unknown kind is
    /// ignored. 8 for a number out of range, 2 for a type not handled, 6 with
    /// a text for a value out of range for its type.
    SQLResult setParameter(uint16_t ParameterNumber, uint16_t ChildPosition, int32_t ParamKind,
                           uint16_t LogType, uint16_t SubType, int32_t Precision, int32_t Scale,
                           uint32_t Length, const void* Buffer, int32_t IsNull) override;
    /// The output value of item ParameterNumber (from 1) after an execute,
    /// written into Value's Length bytes; IsBlank tells NULL, ValueLength
    /// gets the value's full length. A value of fixed size that does not fit
    /// is not written: 6, with ValueLength its size. 8 for a number out of range.
    SQLResult getParameter(uint16_t ParameterNumber, uint16_t ChildPosition, void* Value,
                           int32_t Length, int32_t* IsBlank,
                           uint32_t* ValueLength = nullptr) override;
    /// Prepares SQL with ParamCount parameter items; in stored-procedure mode
    /// SQL names a procedure whose call is built from the catalog.
    SQLResult prepare(const char* SQL, uint16_t ParamCount) override;
    /// Runs the prepared statement with the items' values: a statement with
    /// a result set (and no output items) opens and Cursor gets a cursor on
    /// it; any other is executed.
    SQLResult execute(dbx::ISQLCursor** Cursor) override;
    /// Prepares and runs SQL without parameters; a result set opens and
    /// Cursor gets a cursor on it.
    SQLResult executeImmediate(const char* SQL, dbx::ISQLCursor** Cursor) override;
    /// Cursor := a cursor on the procedure's next result set; 100 when none
    /// follows.
    SQLResult getNextCursor(dbx::ISQLCursor** Cursor) override;
    /// Rows := the rows the last execute changed (0 when unknown).
    SQLResult getRowsAffected(uint32_t* Rows) override;
    /// 0; the statement stays prepared until the command is released.
    SQLResult close() override;
    /// Copies the error list's text into Buffer and empties the list.
    SQLResult getErrorMessage(char* Buffer) override;
    /// Length of the error list's text, after tracing SLX_TRACE_ERROR.
    SQLResult getErrorMessageLen(int16_t* Length) override;

    // --- for the cursor and the rest of the driver ------------------------
    /// Sends Msg through the connection's trace callback.
    void Trace(const std::string& Msg);
    /// Raises the statement's last error when Success is false and the
    /// status is an error; warnings pass.
    void CheckResult(bool Success);
    /// Text without trailing blanks and semicolons.
    static std::string TrimStatement(const std::string& Text);
    /// One value for each parameter item that takes one, in item order.
    TSolenValues GetParamValues() const;
    /// Makes the column items of the statement's result columns, pointing
    /// into its current row; 2 when a column's type has no dbExpress type.
    SQLResult DescribeColumns();
    /// Number of column items.
    uint16_t GetColumnCount() const { return static_cast<uint16_t>(FColumns.Count()); }
    /// The column numbered from 1; none (result 8) for 0 or past the end.
    TSQLColumnSLX* GetColumn(uint16_t Number) const {
        return Number == 0 ? nullptr : FColumns.GetItem(uint16_t(Number - 1));
    }
    /// The next row: 0 for a row, 10 at the end, 256 with the error's text
    /// when the fetch failed.
    SQLResult FetchNext();

    /// The statement the command runs.
    TAsaSQL* Statement() const { return FStatement.get(); }
    /// The command's error list, which its cursors share.
    TSlxErrorList& Errors() { return FErrors; }
    /// Number of parameter items.
    int32_t ParamCount() const { return FParams.Count(); }
    /// Parameter item Index, from 0; none past the end.
    TSQLParamSLX* Param(uint16_t Index) const { return FParams.GetItem(Index); }

private:
    SQLResult ReadParameter(TSQLParamSLX& P, uint16_t Number, uint16_t LogType, uint16_t SubType,
                            uint32_t Length, const void* Buffer);
    SQLResult BuildProcedureCall(const std::string& ProcName, std::string& Text);
    bool HasOutputItems() const;
    int32_t OutVariableIndex(int32_t Item) const;
    // The prepared statement has result columns, or result sets that its
    // cursor describes when it opens.
    bool HasResultSet() const;
    bool OpensCursor() const;
    SQLResult HandOutCursor(dbx::ISQLCursor** Cursor);

    TDbxParentRef<TSQLConnectionSLX> FConnection;
    TSlxErrorList FErrors;
    vcl::TOwned<TAsaSQL> FStatement;
    TSQLItemsSLX<TSQLParamSLX> FParams;
    TSQLItemsSLX<TSQLColumnSLX> FColumns;
    int32_t FBlobSize = 0;
    bool FStoredProc = false;
    bool FHasOutParams = false;
    // The statement's current row is one the cursor has not delivered yet.
    bool FRowPending = false;
};

}  // namespace slx
