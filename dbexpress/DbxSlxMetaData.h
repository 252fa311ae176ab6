/// @file
/// TSQLMetaDataSLX: the dbExpress metadata object of a connection. Every
/// catalog request runs on a fresh command of the connection; its cursor goes
/// to the host wrapped in a metadata cursor that keeps both alive.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

class TSQLConnectionSLX;

/// The dbExpress metadata object. A request's Cursor gets a metadata cursor
/// on the catalog query's rows; a failed query returns its result code with
/// the command's error text in this object's list.
class TSQLMetaDataSLX : public TDbxInterfaced<dbx::ISQLMetaData, dbx::IID_ISQLMetaData> {
public:
    /// A metadata object of Connection.
    explicit TSQLMetaDataSLX(TSQLConnectionSLX* Connection);

    /// Catalog, schema, database and package names are taken and ignored; 5
    /// for any other option.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// Empty names and version, the connection's isolation level, the
    /// transaction support flags (on), no multiple result sets, the longest
    /// name length (0, into a one-byte place); 5 for any other option.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    /// 5: no object lists.
    SQLResult getObjectList(int32_t ObjectType, dbx::ISQLCursor** Cursor) override;
    /// The tables of the TableType flags (0: base tables), only the one named
    /// TableName when it is not empty.
    SQLResult getTables(const char* TableName, uint32_t TableType,
                        dbx::ISQLCursor** Cursor) override;
    /// The procedures, only the one named ProcedureName when it is not empty.
    SQLResult getProcedures(const char* ProcedureName, uint32_t ProcType,
                            dbx::ISQLCursor** Cursor) override;
    /// The columns of TableName ("owner.table" filters by owner), only the
    /// one named ColumnName when it is not empty.
    SQLResult getColumns(const char* TableName, const char* ColumnName, uint32_t ColumnType,
                         dbx::ISQLCursor** Cursor) override;
    /// The parameters of ProcName, only the one named ParamName when it is
    /// not empty.
    SQLResult getProcedureParams(const char* ProcName, const char* ParamName,
                                 dbx::ISQLCursor** Cursor) override;
    /// The index columns of TableName.
    SQLResult getIndices(const char* TableName, uint32_t IndexType,
                         dbx::ISQLCursor** Cursor) override;
    /// Copies the error list's text into Buffer and empties the list.
    SQLResult getErrorMessage(char* Buffer) override;
    /// Length of the error list's text.
    SQLResult getErrorMessageLen(int16_t* Length) override;

    /// The object's error list.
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
