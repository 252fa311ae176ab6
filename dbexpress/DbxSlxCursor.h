/// @file
/// TSQLCursorSLX: the dbExpress cursor over a command's open statement. It
/// describes the command's column items and copies typed values out of the
/// statement's current row; columns, errors and position are the command's.
#pragma once

#include "dbexpress/DbxSlxBase.h"

namespace slx {

class TSQLCommandSLX;
class TSQLColumnSLX;

/// The dbExpress cursor. Columns count from 1: the column operations give 8
/// for a number out of range. A typed getter on a column of another dbExpress type gives 6; on a
/// NULL column it sets IsBlank and writes no value (date and time getters
/// write 0).
class TSQLCursorSLX : public TDbxInterfaced<dbx::ISQLCursor, dbx::IID_ISQLCursor> {
public:
    /// A cursor on Command's open statement.
    explicit TSQLCursorSLX(TSQLCommandSLX* Command);

    /// 5: the cursor takes no options.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// 5: the cursor has no options.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    /// The command's getErrorMessage: the cursor shares its error list.
    SQLResult getErrorMessage(char* Buffer) override;
    /// The command's getErrorMessageLen.
    SQLResult getErrorMessageLen(int16_t* Length) override;
    /// Count := the number of result columns.
    SQLResult getColumnCount(uint16_t* Count) override;
    /// Length := the column's name length with its zero.
    SQLResult getColumnNameLength(uint16_t Column, uint16_t* Length) override;
    /// Copies the column's name and a zero into Name.
    SQLResult getColumnName(uint16_t Column, char* Name) override;
    /// Type and SubType := the column's dbExpress type.
    SQLResult getColumnType(uint16_t Column, uint16_t* Type, uint16_t* SubType) override;
    /// Length := the column's buffer size.
    SQLResult getColumnLength(uint16_t Column, uint32_t* Length) override;
    /// Precision := the text or byte length of the column; 0 for other types.
    SQLResult getColumnPrecision(uint16_t Column, int16_t* Precision) override;
    /// Scale := the column's decimals.
    SQLResult getColumnScale(uint16_t Column, int16_t* Scale) override;
    /// Nullable := true, for any column number.
    SQLResult isNullable(uint16_t Column, int32_t* Nullable) override;
    /// AutoIncr := false, for any column number.
    SQLResult isAutoIncrement(uint16_t Column, int32_t* AutoIncr) override;
    /// ReadOnly := false.
    SQLResult isReadOnly(uint16_t Column, int32_t* ReadOnly) override;
    /// Searchable := true except for memo and blob columns.
    SQLResult isSearchable(uint16_t Column, int32_t* Searchable) override;
    /// IsExact := true, for any column number.
    SQLResult isBlobSizeExact(uint16_t Column, int32_t* IsExact) override;
    /// The next row: 0, 10 after the last, 256 when the fetch failed.
    SQLResult next() override;
    /// Copies the text column and zeros to the column's length into Value.
    SQLResult getString(uint16_t Column, char* Value, int32_t* IsBlank) override;
    /// A Boolean or 16-bit column as a 16-bit integer.
    SQLResult getShort(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A 32-bit column, or a 64-bit or unsigned one whose value fits; 6 when it does not.
    SQLResult getLong(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A float column as a double.
    SQLResult getDouble(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no BCD columns.
    SQLResult getBcd(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A date-time column as a dbExpress time-stamp record.
    SQLResult getTimeStamp(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A time column as milliseconds of the day (whole seconds).
    SQLResult getTime(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A date column as the dbExpress day number.
    SQLResult getDate(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// The byte column's bytes and zeros to its length.
    SQLResult getBytes(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// Length := the blob column's size, read from the server; 2 for another type.
    SQLResult getBlobSize(uint16_t Column, uint32_t* Length, int32_t* IsBlank) override;
    /// Copies up to Length bytes of the blob column into Value.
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
