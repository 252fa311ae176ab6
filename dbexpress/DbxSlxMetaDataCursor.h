/// @file
/// TSQLMetaDataCursorSLX: the cursor a catalog request hands to the host. It
/// shows the rows of the catalog query's cursor in the fixed column layout of
/// the request kind and keeps only the rows whose name matches the filter.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

/// Where a layout column's value comes from.
enum TSlxMetaSource : unsigned char {
    emsInner,      // the catalog cursor's column of the same number
    emsNullText,   // the text "<NULL>"
    emsPrecision,  // the catalog column for string and bytes domains, else 0
    emsMapped,     // the catalog column as a domain number, mapped to a dbExpress type
    emsCounter,    // the row counter
    emsNone        // no value
};

/// One column of a request kind's layout.
struct TSlxMetaColumn {
    /// The column's name.
    const char* Name;
    /// The column's dbExpress type.
    uint16_t Type;
    /// The column's length.
    uint32_t Length;  // 0: the catalog cursor's length
    /// Where its value comes from.
    TSlxMetaSource Source;
};

/// The text of an emsNullText column.
inline constexpr char SLX_META_NULL_TEXT[] = "<NULL>";

/// The dbExpress type of a SQL Anywhere domain number; 0 outside the map.
uint16_t SlxDomainToDbxType(int32_t Domain);

/// The metadata cursor. Columns count from 1: the column operations give 8
/// for a number out of range and 5 where the layout column does not serve
/// the getter. A failing catalog cursor's error text moves to this list.
class TSQLMetaDataCursorSLX : public TDbxInterfaced<dbx::ISQLCursor, dbx::IID_ISQLCursor> {
public:
    /// Takes a counted reference to both the command and its cursor.
    TSQLMetaDataCursorSLX(dbx::ISQLCommand* Command, const std::string& NameFilter,
                          TSlxCatalogKind Kind, dbx::ISQLCursor* Inner);
    /// Releases the catalog cursor, then its command.
    ~TSQLMetaDataCursorSLX() override;

    /// 5: no options.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// 5: no options.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;
    /// Copies the error list's text into Buffer and empties the list.
    SQLResult getErrorMessage(char* Buffer) override;
    /// Length of the error list's text.
    SQLResult getErrorMessageLen(int16_t* Length) override;
    /// Count := the layout's column count.
    SQLResult getColumnCount(uint16_t* Count) override;
    /// Length := the layout column's name length.
    SQLResult getColumnNameLength(uint16_t Column, uint16_t* Length) override;
    /// Copies the layout column's name and a zero into Name.
    SQLResult getColumnName(uint16_t Column, char* Name) override;
    /// Type := the layout column's type; SubType := 0.
    SQLResult getColumnType(uint16_t Column, uint16_t* Type, uint16_t* SubType) override;
    /// Length := the layout column's length, or the catalog column's.
    SQLResult getColumnLength(uint16_t Column, uint32_t* Length) override;
    /// Precision := the catalog column's where the layout takes its length, else 0.
    SQLResult getColumnPrecision(uint16_t Column, int16_t* Precision) override;
    /// Scale := 0, for any column number.
    SQLResult getColumnScale(uint16_t Column, int16_t* Scale) override;
    /// Nullable := false.
    SQLResult isNullable(uint16_t Column, int32_t* Nullable) override;
    /// AutoIncr := false.
    SQLResult isAutoIncrement(uint16_t Column, int32_t* AutoIncr) override;
    /// ReadOnly := true.
    SQLResult isReadOnly(uint16_t Column, int32_t* ReadOnly) override;
    /// Searchable := false.
    SQLResult isSearchable(uint16_t Column, int32_t* Searchable) override;
    /// 5 for any column number.
    SQLResult isBlobSizeExact(uint16_t Column, int32_t* IsExact) override;
    /// The next row whose name matches the filter: 0, or 10 after the last;
    /// a failing catalog cursor gives its result code.
    SQLResult next() override;
    /// A text column, or "<NULL>" for a column that shows it.
    SQLResult getString(uint16_t Column, char* Value, int32_t* IsBlank) override;
    /// A 16-bit column of the catalog query.
    SQLResult getShort(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// A number column: the catalog's, a domain mapped to a dbExpress type,
    /// a text or byte precision, or the row counter.
    SQLResult getLong(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getDouble(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getBcd(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getTimeStamp(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getTime(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getDate(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getBytes(uint16_t Column, void* Value, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getBlobSize(uint16_t Column, uint32_t* Length, int32_t* IsBlank) override;
    /// 5: no layout column holds this type.
    SQLResult getBlob(uint16_t Column, void* Value, int32_t* IsBlank, uint32_t Length) override;

private:
    // The layout column numbered from 1; none for 0 or past the end.
    const TSlxMetaColumn* Column(uint16_t Number) const;
    // Runs Body on the checked column; 8 for a number out of range.
    template <class F>
    SQLResult WithColumn(uint16_t Number, F&& Body);
    // Column check, then 5: getters no layout column serves.
    SQLResult NoValue(uint16_t Number);
    // Column check, then Value as the flag.
    SQLResult FixedFlag(uint16_t Number, int32_t* Out, bool Value);
    // The filter's name column of the current row, of any length.
    bool ReadName(std::string& Name);
    // After a failed inner call: the command's error text becomes this list.
    SQLResult TakeCommandErrors(SQLResult Result);

    dbx::ISQLCommand* FCommand;
    dbx::ISQLCursor* FInner;
    TSlxCatalogKind FKind;
    std::string FNameFilter;
    int32_t FRowCounter = 0;
    const TSlxMetaColumn* FLayout;
    uint16_t FColumnCount;
    TSlxErrorList FErrors;
};

}  // namespace slx
