// The dbExpress metadata object: options and the five catalog requests, each
// on a fresh command whose cursor the host gets as a metadata cursor.
#include "dbexpress/DbxSlxMetaData.h"

#include <memory>

#include "dbexpress/DbxSlxConnection.h"
#include "dbexpress/DbxSlxMetaDataCursor.h"

namespace slx {

// Answers the host's metadata requests for one connection. The catalog getters differ only in the
// kind they name and in which argument fills the query and which one filters rows; they meet in
// Request, which prepares and executes the catalog query on a new command and wraps the resulting
// cursor. getObjectList stands apart and only reports that it is not supported. The last kind and
// the table type flags stay in members, and the text of a failed request stays in FErrors for
// getErrorMessageLen and getErrorMessage.
TSQLMetaDataSLX::TSQLMetaDataSLX(TSQLConnectionSLX* Connection) : FConnection(Connection) {}

SQLResult TSQLMetaDataSLX::SetOption(int32_t Option, dbx::TDbxOptionValue) {
    switch (Option) {
        case dbx::eMetaCatalogName:
        case dbx::eMetaSchemaName:
        case dbx::eMetaDatabaseName:
        case dbx::eMetaPackageName:
            return dbx::DBX_OK;
        default:
            return dbx::DBX_NOTSUPPORTED;
    }
}

SQLResult TSQLMetaDataSLX::GetOption(int32_t Option, void* Value, int32_t MaxLength,
                                     int16_t* Length) {
    auto PutByte = [&](uint8_t B) {
        SlxWrite<uint8_t>(Value, B);
        if (Length)
            *Length = 1;
    };
    switch (Option) {
        case dbx::eMetaCatalogName:
        case dbx::eMetaSchemaName:
        case dbx::eMetaDatabaseName:
        case dbx::eMetaDatabaseVersion:
            SlxWriteOptionText("", Value, MaxLength, Length);
            return dbx::DBX_OK;
        case dbx::eMetaTransactionIsoLevel:
            // The isolation level belongs to the connection, so its own option writes the value
            // and the length.
            if (FConnection)
                FConnection->GetOption(dbx::eConnTxnIsoLevel, Value, MaxLength, Length);
            return dbx::DBX_OK;
        case dbx::eMetaSupportsTransaction:
        case dbx::eMetaSupportsTransactions:
        case dbx::eMetaSupportsNestedTransactions:
            PutByte(1);
            return dbx::DBX_OK;
        case dbx::eMetaMaxObjectNameLength:
            if (MaxLength == 1)
                PutByte(0);
            return dbx::DBX_OK;
        case dbx::eMetaSupportsMultipleResultSets:
            PutByte(0);
            return dbx::DBX_OK;
        default:
            return dbx::DBX_NOTSUPPORTED;
    }
}

SQLResult TSQLMetaDataSLX::getObjectList(int32_t, dbx::ISQLCursor** Cursor) {
    if (Cursor)
        *Cursor = nullptr;
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLMetaDataSLX::getTables(const char* TableName, uint32_t TableType,
                                     dbx::ISQLCursor** Cursor) {
    // FFlags has to be set before Request, which reads it while building the query text. A type of
    // 0 stands for plain tables.
    FFlags = TableType == 0 ? SLX_TABLE_TYPE_TABLE : TableType;
    // The table name is the row filter here, not part of the query: the query gets an empty name,
    // and the cursor's next() passes over rows with other names.
    return Request(eckTables, "", TableName, Cursor);
}

SQLResult TSQLMetaDataSLX::getProcedures(const char* ProcedureName, uint32_t,
                                         dbx::ISQLCursor** Cursor) {
    return Request(eckProcedures, "", ProcedureName, Cursor);
}

SQLResult TSQLMetaDataSLX::getColumns(const char* TableName, const char* ColumnName, uint32_t,
                                      dbx::ISQLCursor** Cursor) {
    // The two names part ways: the table name goes into the query, while the column name is
    // compared row by row in the cursor.
    return Request(eckColumns, TableName, ColumnName, Cursor);
}

SQLResult TSQLMetaDataSLX::getProcedureParams(const char* ProcName, const char* ParamName,
                                              dbx::ISQLCursor** Cursor) {
    return Request(eckProcedureParams, ProcName, ParamName, Cursor);
}

SQLResult TSQLMetaDataSLX::getIndices(const char* TableName, uint32_t, dbx::ISQLCursor** Cursor) {
    return Request(eckIndices, TableName, "", Cursor);
}

SQLResult TSQLMetaDataSLX::Request(TSlxCatalogKind Kind, const char* Name, const char* Filter,
                                   dbx::ISQLCursor** Cursor) {
    // Cleared before anything can fail, so that every error return leaves the host a null cursor.
    if (Cursor)
        *Cursor = nullptr;
    FKind = Kind;
    return SlxGuard(FErrors, [&]() -> SQLResult {
        if (!FConnection)
            return dbx::DBX_NODATA;
        dbx::ISQLCommand* Made = nullptr;
        SQLResult R = FConnection->getSQLCommand(&Made);
        // Takes ownership before the result is checked, so each return below releases the command.
        // Inner is declared later and therefore goes first, the cursor before its command.
        const std::unique_ptr<dbx::ISQLCommand, TDbxRelease> Command(Made);
        if (R != dbx::DBX_OK)
            return R;
        const std::string Query = SlxCatalogQuery(FKind, FFlags, Name ? Name : "");
        dbx::ISQLCursor* Opened = nullptr;
        R = Command->prepare(Query.c_str(), 0);
        if (R == dbx::DBX_OK)
            R = Command->execute(&Opened);
        const std::unique_ptr<dbx::ISQLCursor, TDbxRelease> Inner(Opened);
        // A command that succeeds without yielding a cursor counts as a failure, since there is
        // nothing to wrap.
        if (R == dbx::DBX_OK && !Inner)
            R = dbx::DBX_NODATA;
        if (R != dbx::DBX_OK) {
            // The text must be copied now, because the command that holds it is released when this
            // function returns.
            std::string Text;
            if (SlxReadErrorText(*Command, Text))
                FErrors.Assign(Text);
            return R;
        }
        // The new cursor adds its own references to both objects, so they outlive the releases
        // made by Command and Inner on return.
        SlxHandOut<dbx::ISQLCursor>(
            new TSQLMetaDataCursorSLX(Command.get(), Filter ? Filter : "", FKind, Inner.get()),
            Cursor);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataSLX::getErrorMessage(char* Buffer) {
    return SlxGetErrorMessage(FErrors, Buffer);
}

SQLResult TSQLMetaDataSLX::getErrorMessageLen(int16_t* Length) {
    return SlxGetErrorMessageLen(FErrors, Length, [] {});
}

}  // namespace slx
