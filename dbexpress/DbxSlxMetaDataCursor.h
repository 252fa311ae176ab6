// TSQLMetaDataCursorSLX: the cursor a catalog request hands to the host. It
// shows the rows of the catalog query's cursor in the fixed column layout of
// the request kind and keeps only the rows whose name matches the filter.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

// Where a layout column's value comes from.
enum TSlxMetaSource : unsigned char {
    emsInner,      // the catalog cursor's column of the same number
    emsNullText,   // the text "<NULL>"
    emsPrecision,  // the catalog column for string and bytes domains, else 0
    emsMapped,     // the catalog column as a domain number, mapped to a dbExpress type
    emsCounter,    // the row counter
    emsNone        // no value
};

struct TSlxMetaColumn {
    const char* Name;
    uint16_t Type;
    uint32_t Length;  // 0: the catalog cursor's length
    TSlxMetaSource Source;
};

inline constexpr char SLX_META_NULL_TEXT[] = "<NULL>";

// The dbExpress type of a SQL Anywhere domain number; 0 outside the map.
uint16_t SlxDomainToDbxType(int32_t Domain);

class TSQLMetaDataCursorSLX : public TDbxInterfaced<dbx::ISQLCursor, dbx::IID_ISQLCursor> {
public:
    // Takes a counted reference to both the command and its cursor.
    TSQLMetaDataCursorSLX(dbx::ISQLCommand* Command, const std::string& NameFilter,
                          TSlxCatalogKind Kind, dbx::ISQLCursor* Inner);
    ~TSQLMetaDataCursorSLX() override;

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
