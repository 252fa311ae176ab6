// TSQLCursorSLX: the dbExpress cursor over a command's open statement. It
// describes the command's column items and copies typed values out of the
// statement's current row; columns, errors and position are the command's.
#pragma once

#include "dbexpress/DbxSlxBase.h"

namespace slx {

class TSQLCommandSLX;
class TSQLColumnSLX;

class TSQLCursorSLX : public TDbxInterfaced<dbx::ISQLCursor, dbx::IID_ISQLCursor> {
public:
    explicit TSQLCursorSLX(TSQLCommandSLX* Command);

    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    SQLResult getErrorMessage(char* Buffer) override;
    SQLResult getErrorMessageLen(int16_t* Length) override;
    SQLResult getColumnCount(uint16_t* Count) override;
    SQLResult getColumnNameLength(uint16_t Column, uint16_t* Length) override;
    SQLResult getColumnName(uint16_t Column, char* Name) override;
    SQLResult getColumnType(uint16_t Column, uint16_t* Type, uint16_t* SubType) override;
    SQLResult getColumnLength(uint16_t Column, uint32_t* Length) override;
    SQLResult getColumnPrecision(uint16_t Column, int16_t* Precision) override;
    SQLResult getColumnScale(uint16_t Column, int16_t* Scale) override;
    SQLResult isNullable(uint16_t Column, int32_t* Nullable) override;
    SQLResult isAutoIncrement(uint16_t Column, int32_t* AutoIncr) override;
    SQLResult isReadOnly(uint16_t Column, int32_t* ReadOnly) override;
    SQLResult isSearchable(uint16_t Column, int32_t* Searchable) override;
    SQLResult isBlobSizeExact(uint16_t Column, int32_t* IsExact) override;
    SQLResult next() override;
    SQLResult getString(uint16_t Column, char* Value, int32_t* IsBlank) override;
    SQLResult getShort(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getLong(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getDouble(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getBcd(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getTimeStamp(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getTime(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getDate(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getBytes(uint16_t Column, void* Value, int32_t* IsBlank) override;
    SQLResult getBlobSize(uint16_t Column, uint32_t* Length, int32_t* IsBlank) override;
    SQLResult getBlob(uint16_t Column, void* Value, int32_t* IsBlank, uint32_t Length) override;

private:
    // Runs Body on the checked column under the command's guard.
    template <class F>
    SQLResult WithColumn(uint16_t Column, F&& Body);
    // As WithColumn, also checking the type; a null column sets IsBlank.
    template <class F>
    SQLResult Typed(uint16_t Column, uint16_t Type, uint16_t Type2, F&& Body);

    TDbxParentRef<TSQLCommandSLX> FCommand;
};

}  // namespace slx
