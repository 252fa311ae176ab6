// TSQLMetaDataSLX: the dbExpress metadata object of a connection. Every
// catalog request runs on a fresh command of the connection; its cursor goes
// to the host wrapped in a metadata cursor that keeps both alive.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

class TSQLConnectionSLX;

class TSQLMetaDataSLX : public TDbxInterfaced<dbx::ISQLMetaData, dbx::IID_ISQLMetaData> {
public:
    explicit TSQLMetaDataSLX(TSQLConnectionSLX* Connection);

    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    SQLResult getObjectList(int32_t ObjectType, dbx::ISQLCursor** Cursor) override;
    SQLResult getTables(const char* TableName, uint32_t TableType,
                        dbx::ISQLCursor** Cursor) override;
    SQLResult getProcedures(const char* ProcedureName, uint32_t ProcType,
                            dbx::ISQLCursor** Cursor) override;
    SQLResult getColumns(const char* TableName, const char* ColumnName, uint32_t ColumnType,
                         dbx::ISQLCursor** Cursor) override;
    SQLResult getProcedureParams(const char* ProcName, const char* ParamName,
                                 dbx::ISQLCursor** Cursor) override;
    SQLResult getIndices(const char* TableName, uint32_t IndexType,
                         dbx::ISQLCursor** Cursor) override;
    SQLResult getErrorMessage(char* Buffer) override;
    SQLResult getErrorMessageLen(int16_t* Length) override;

    TSlxErrorList& Errors() { return FErrors; }

private:
    // Records the kind and runs its query: Name fills it, Filter picks rows.
    SQLResult Request(TSlxCatalogKind Kind, const char* Name, const char* Filter,
                      dbx::ISQLCursor** Cursor);

    TDbxParentRef<TSQLConnectionSLX> FConnection;
    TSlxCatalogKind FKind = eckTables;
    uint32_t FFlags = 0;
    TSlxErrorList FErrors;
};

}  // namespace slx
