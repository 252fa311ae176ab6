// TSQLCommandSLX: the dbExpress command over one TAsaSQL. It prepares texts
// and procedure calls built from the catalog, takes parameter values, opens
// or executes the statement and hands out cursors over its result sets.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxItems.h"
#include "platform/vcl/Classes.h"
#include "sqlany/AsaSQL.h"

namespace slx {

class TSQLConnectionSLX;

class TSQLCommandSLX : public TDbxInterfaced<dbx::ISQLCommand, dbx::IID_ISQLCommand> {
public:
    explicit TSQLCommandSLX(TSQLConnectionSLX* Connection);
    ~TSQLCommandSLX() override;

    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    SQLResult setParameter(uint16_t ParameterNumber, uint16_t ChildPosition, int32_t ParamKind,
                           uint16_t LogType, uint16_t SubType, int32_t Precision, int32_t Scale,
                           uint32_t Length, const void* Buffer, int32_t IsNull) override;
    SQLResult getParameter(uint16_t ParameterNumber, uint16_t ChildPosition, void* Value,
                           int32_t Length, int32_t* IsBlank,
                           uint32_t* ValueLength = nullptr) override;
    SQLResult prepare(const char* SQL, uint16_t ParamCount) override;
    SQLResult execute(dbx::ISQLCursor** Cursor) override;
    SQLResult executeImmediate(const char* SQL, dbx::ISQLCursor** Cursor) override;
    SQLResult getNextCursor(dbx::ISQLCursor** Cursor) override;
    SQLResult getRowsAffected(uint32_t* Rows) override;
    SQLResult close() override;
    SQLResult getErrorMessage(char* Buffer) override;
    SQLResult getErrorMessageLen(int16_t* Length) override;

    // --- for the cursor and the rest of the driver ------------------------
    void Trace(const std::string& Msg);
    // Raises the statement's last error when Success is false and the
    // status is an error; warnings pass.
    void CheckResult(bool Success);
    static std::string TrimStatement(const std::string& Text);
    // One value for each parameter item that takes one, in item order.
    TSolenValues GetParamValues() const;
    SQLResult DescribeColumns();
    uint16_t GetColumnCount() const { return static_cast<uint16_t>(FColumns.Count()); }
    // The column numbered from 1; none (result 8) for 0 or past the end.
    TSQLColumnSLX* GetColumn(uint16_t Number) const {
        return Number == 0 ? nullptr : FColumns.GetItem(uint16_t(Number - 1));
    }
    SQLResult FetchNext();

    TAsaSQL* Statement() const { return FStatement.get(); }
    TSlxErrorList& Errors() { return FErrors; }
    int32_t ParamCount() const { return FParams.Count(); }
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
