// The metadata cursor: fixed column layouts per request kind, the domain map,
// the name filter and the getters by the source of each column.
#include "dbexpress/DbxSlxMetaDataCursor.h"

#include <algorithm>
#include <vector>

namespace slx {

namespace {

using dbx::fldInt32;
using dbx::fldZString;

// Shows the rows of a catalog query's cursor under one of five fixed column layouts, picked by the
// request kind in the constructor. Getters that depend on a column go through WithColumn, which
// checks the number, and the value getters then act on the column's source: pass the inner value
// on, translate it, or make it up here. Inner columns are read by the same number as the layout
// column, so the layouts and the catalog queries must keep the same order. next() moves the inner
// cursor and drops rows that fail the name filter, and the row counter it advances supplies RECNO.
constexpr TSlxMetaColumn kTables[] = {
    {"RECNO", fldInt32, 4, emsCounter},       {"CATALOG_NAME", fldZString, 0, emsNullText},
    {"SCHEMA_NAME", fldZString, 0, emsInner}, {"TABLE_NAME", fldZString, 0, emsInner},
    {"TABLE_TYPE", fldInt32, 4, emsInner},
};

constexpr TSlxMetaColumn kProcedures[] = {
    {"RECNO", fldInt32, 4, emsCounter},       {"CATALOG_NAME", fldZString, 0, emsNullText},
    {"SCHEMA_NAME", fldZString, 0, emsInner}, {"PROC_NAME", fldZString, 0, emsInner},
    {"PROC_TYPE", fldInt32, 4, emsInner},     {"IN_PARAMS", fldInt32, 0, emsInner},
    {"OUT_PARAMS", fldInt32, 0, emsInner},
};

// Numbers start at 1, so COLUMN_NAME is 5, COLUMN_DATATYPE is 8 and COLUMN_PRECISION is 12.
// NameColumn and kDomainColumn rely on the first two; moving a column means changing them as well.
constexpr TSlxMetaColumn kColumns[] = {
    {"RECNO", fldInt32, 4, emsCounter},           {"CATALOG_NAME", fldZString, 0, emsNullText},
    {"SCHEMA_NAME", fldZString, 0, emsInner},     {"TABLE_NAME", fldZString, 0, emsInner},
    {"COLUMN_NAME", fldZString, 0, emsInner},     {"COLUMN_POSITION", fldInt32, 0, emsInner},
    {"COLUMN_TYPE", fldInt32, 0, emsInner},       {"COLUMN_DATATYPE", fldInt32, 0, emsMapped},
    {"COLUMN_TYPENAME", fldZString, 0, emsInner}, {"COLUMN_SUBTYPE", fldInt32, 0, emsInner},
    {"COLUMN_LENGTH", fldInt32, 0, emsInner},     {"COLUMN_PRECISION", fldInt32, 0, emsPrecision},
    {"COLUMN_SCALE", fldInt32, 0, emsInner},      {"COLUMN_NULLABLE", fldInt32, 0, emsInner},
};

// PARAM_NAME and PARAM_DATATYPE keep the numbers 5 and 8 that their counterparts have in kColumns,
// but subtype and type name stand in the opposite order.
constexpr TSlxMetaColumn kProcedureParams[] = {
    {"RECNO", fldInt32, 4, emsCounter},       {"CATALOG_NAME", fldZString, 0, emsNullText},
    {"SCHEMA_NAME", fldZString, 0, emsInner}, {"PROCEDURE_NAME", fldZString, 0, emsInner},
    {"PARAM_NAME", fldZString, 0, emsInner},  {"PARAM_POSITION", fldInt32, 0, emsInner},
    {"PARAM_TYPE", fldInt32, 0, emsInner},    {"PARAM_DATATYPE", fldInt32, 0, emsMapped},
    {"PARAM_SUBTYPE", fldInt32, 0, emsInner}, {"PARAM_TYPENAME", fldZString, 0, emsInner},
    {"PARAM_LENGTH", fldInt32, 0, emsInner},  {"PARAM_PRECISION", fldInt32, 0, emsPrecision},
    {"PARAM_SCALE", fldInt32, 0, emsInner},   {"PARAM_NULLABLE", fldInt32, 0, emsInner},
};

// PKEY_NAME and FILTER exist only to complete the layout: the host can ask for their names and
// types, but every value getter answers DBX_NOTSUPPORTED.
constexpr TSlxMetaColumn kIndices[] = {
    {"RECNO", fldInt32, 4, emsCounter},         {"CATALOG_NAME", fldZString, 0, emsNullText},
    {"SCHEMA_NAME", fldZString, 0, emsInner},   {"TABLE_NAME", fldZString, 0, emsInner},
    {"INDEX_NAME", fldZString, 0, emsInner},    {"COLUMN_NAME", fldZString, 0, emsInner},
    {"COLUMN_POSITION", fldInt32, 0, emsInner}, {"PKEY_NAME", fldZString, 0, emsNone},
    {"INDEX_TYPE", fldInt32, 0, emsInner},      {"SORT_ORDER", fldZString, 0, emsInner},
    {"FILTER", fldZString, 0, emsNone},
};

// N is deduced from the array, so the column count follows the table when a row is added or
// removed.
template <size_t N>
std::pair<const TSlxMetaColumn*, uint16_t> Layout(const TSlxMetaColumn (&L)[N]) {
    return {L, uint16_t(N)};
}

std::pair<const TSlxMetaColumn*, uint16_t> LayoutOf(TSlxCatalogKind Kind) {
    switch (Kind) {
        case eckTables:
            return Layout(kTables);
        case eckProcedures:
            return Layout(kProcedures);
        case eckColumns:
            return Layout(kColumns);
        case eckProcedureParams:
            return Layout(kProcedureParams);
        case eckIndices:
            return Layout(kIndices);
    }
    // A kind outside the enumeration gets no columns, which makes Column() refuse every number and
    // never touch the null layout.
    return {nullptr, 0};
}

// The inner column that holds the name the filter compares.
uint16_t NameColumn(TSlxCatalogKind Kind) {
    // TABLE_NAME and PROC_NAME are column 4. The other kinds have the parent's name there and
    // their own name in column 5: COLUMN_NAME, PARAM_NAME or INDEX_NAME.
    return Kind == eckTables || Kind == eckProcedures ? 4 : 5;
}

// The inner column of the domain number, for the precision source.
constexpr uint16_t kDomainColumn = 8;

// True is written as -1, not 1, so a reader has to test for nonzero. A null Out is allowed and
// skipped.
void Flag(int32_t* Out, bool V) {
    if (Out)
        *Out = V ? -1 : 0;
}

}  // namespace

uint16_t SlxDomainToDbxType(int32_t Domain) {
    static constexpr uint16_t kMap[30] = {0, 5, 6, 7, 7, 7,  2,  1,  1,  1, 3, 9, 3, 11, 10,
                                          0, 0, 0, 0, 5, 18, 13, 12, 19, 4, 0, 0, 7, 15, 0};
    // The table covers domains 0 to 29, and several share a type: 7, 8 and 9 all give 1. A domain
    // of -1 or 30 is answered with 0 without indexing the table.
    return Domain >= 0 && Domain < 30 ? kMap[Domain] : 0;
}

TSQLMetaDataCursorSLX::TSQLMetaDataCursorSLX(dbx::ISQLCommand* Command,
                                             const std::string& NameFilter, TSlxCatalogKind Kind,
                                             dbx::ISQLCursor* Inner)
    : FCommand(Command), FInner(Inner), FKind(Kind), FNameFilter(NameFilter) {
    // These references are the ones the destructor gives back; they let the caller drop its own as
    // soon as the constructor returns.
    if (FCommand)
        FCommand->AddRef();
    if (FInner)
        FInner->AddRef();
    // The layout is fixed here for the cursor's whole life. Neither member has an initial value,
    // so both must be set before any getter runs.
    const auto L = LayoutOf(Kind);
    FLayout = L.first;
    FColumnCount = L.second;
}

TSQLMetaDataCursorSLX::~TSQLMetaDataCursorSLX() {
    // The cursor before its command, as the host would release them.
    if (FInner)
        FInner->Release();
    if (FCommand)
        FCommand->Release();
}

const TSlxMetaColumn* TSQLMetaDataCursorSLX::Column(uint16_t Number) const {
    // In a tables cursor, for example, 5 gives the entry at index 4, TABLE_TYPE, while 0 and 6
    // give null.
    return Number == 0 || Number > FColumnCount ? nullptr : &FLayout[Number - 1];
}

template <class F>
SQLResult TSQLMetaDataCursorSLX::WithColumn(uint16_t Number, F&& Body) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        const TSlxMetaColumn* C = Column(Number);
        if (!C)
            return dbx::DBX_OUTOFRANGE;
        // Body receives a reference and need not check for null. It also runs inside the guard, so
        // whatever it calls is covered in the same way as the column check.
        return Body(*C);
    });
}

SQLResult TSQLMetaDataCursorSLX::NoValue(uint16_t Number) {
    // The check comes first so that a bad column number is told apart from a valid column that
    // merely has no value of this type.
    return WithColumn(Number, [](const TSlxMetaColumn&) { return dbx::DBX_NOTSUPPORTED; });
}

SQLResult TSQLMetaDataCursorSLX::TakeCommandErrors(SQLResult Result) {
    std::string Text;
    // When no text can be read, FErrors keeps what it held. Result passes through unchanged, which
    // lets callers return this call directly.
    if (FCommand && SlxReadErrorText(*FCommand, Text))
        FErrors.Assign(Text);
    return Result;
}

SQLResult TSQLMetaDataCursorSLX::SetOption(int32_t, dbx::TDbxOptionValue) {
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLMetaDataCursorSLX::GetOption(int32_t, void*, int32_t, int16_t*) {
    return dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLMetaDataCursorSLX::getErrorMessage(char* Buffer) {
    return SlxGetErrorMessage(FErrors, Buffer);
}

SQLResult TSQLMetaDataCursorSLX::getErrorMessageLen(int16_t* Length) {
    return SlxGetErrorMessageLen(FErrors, Length, [] {});
}

SQLResult TSQLMetaDataCursorSLX::getColumnCount(uint16_t* Count) {
    if (Count)
        *Count = FColumnCount;
    return dbx::DBX_OK;
}

SQLResult TSQLMetaDataCursorSLX::getColumnNameLength(uint16_t Number, uint16_t* Length) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) {
        // The length leaves out the terminator, which getColumnName does write: RECNO reports 5
        // but copies 6 bytes, so the host's buffer needs one more than this.
        if (Length)
            *Length = static_cast<uint16_t>(std::strlen(C.Name));
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getColumnName(uint16_t Number, char* Name) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) {
        if (Name)
            std::memcpy(Name, C.Name, std::strlen(C.Name) + 1);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getColumnType(uint16_t Number, uint16_t* Type, uint16_t* SubType) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) {
        if (Type)
            *Type = C.Type;
        if (SubType)
            *SubType = 0;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getColumnLength(uint16_t Number, uint32_t* Length) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) -> SQLResult {
        // A layout length of 0 defers to the inner column of the same number. RECNO has its own
        // length of 4 because its value is made here.
        if (C.Length == 0)
            return FInner ? FInner->getColumnLength(Number, Length) : dbx::DBX_NOTSUPPORTED;
        if (Length)
            *Length = C.Length;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getColumnPrecision(uint16_t Number, int16_t* Precision) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) -> SQLResult {
        // Columns with a length of their own have no precision to ask for and get 0, as do all
        // columns when there is no inner cursor.
        if (C.Length == 0 && FInner)
            return FInner->getColumnPrecision(Number, Precision);
        if (Precision)
            *Precision = 0;
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getColumnScale(uint16_t, int16_t* Scale) {
    if (Scale)
        *Scale = 0;
    return dbx::DBX_OK;
}

SQLResult TSQLMetaDataCursorSLX::FixedFlag(uint16_t Number, int32_t* Out, bool Value) {
    return WithColumn(Number, [&](const TSlxMetaColumn&) {
        Flag(Out, Value);
        return dbx::DBX_OK;
    });
}

// Catalog rows are read-only, never null and not searchable, whatever the
// catalog cursor says of its columns.
SQLResult TSQLMetaDataCursorSLX::isNullable(uint16_t Number, int32_t* Nullable) {
    return FixedFlag(Number, Nullable, false);
}

SQLResult TSQLMetaDataCursorSLX::isAutoIncrement(uint16_t Number, int32_t* AutoIncr) {
    return FixedFlag(Number, AutoIncr, false);
}

SQLResult TSQLMetaDataCursorSLX::isReadOnly(uint16_t Number, int32_t* ReadOnly) {
    return FixedFlag(Number, ReadOnly, true);
}

SQLResult TSQLMetaDataCursorSLX::isSearchable(uint16_t Number, int32_t* Searchable) {
    return FixedFlag(Number, Searchable, false);
}

SQLResult TSQLMetaDataCursorSLX::isBlobSizeExact(uint16_t, int32_t*) {
    return dbx::DBX_NOTSUPPORTED;
}

// ---------------------------------------------------------------- rows

bool TSQLMetaDataCursorSLX::ReadName(std::string& Name) {
    const uint16_t Col = NameColumn(FKind);
    uint32_t Len = 0;
    // The length is asked first because it sizes the buffer that getString fills.
    if (FInner->getColumnLength(Col, &Len) != dbx::DBX_OK)
        return false;
    // The slot's whole length, whatever it is: no name is cut or overrun.
    std::vector<char> Buffer(size_t(Len) + 1, '\0');
    int32_t Blank = 0;
    if (FInner->getString(Col, Buffer.data(), &Blank) != dbx::DBX_OK)
        return false;
    // A null name becomes an empty string, which can't match because next() filters only when the
    // filter is not empty. Otherwise the name ends at the first zero byte or at Len, so "ID" in a
    // slot of 128 gives two characters.
    Name = Blank ? std::string() : std::string(Buffer.data(), strnlen(Buffer.data(), Len));
    return true;
}

SQLResult TSQLMetaDataCursorSLX::next() {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        if (!FInner)
            return dbx::DBX_EOF;
        SQLResult R = FInner->next();
        // Errors leave before the counter moves, so a failed call does not use up a row number.
        // The end of the rows is not an error and carries on below.
        if (R != dbx::DBX_OK && R != dbx::DBX_EOF)
            return TakeCommandErrors(R);
        if (!FNameFilter.empty()) {
            std::string Name;
            // Names must match exactly, including case, and a row whose name can't be read is
            // skipped like a mismatch. With the filter "ID" and the rows "NAME" and "ID", the loop
            // moves the inner cursor once more and stops on the second row.
            while (R == dbx::DBX_OK && !(ReadName(Name) && Name == FNameFilter)) {
                R = FInner->next();
                if (R != dbx::DBX_OK && R != dbx::DBX_EOF)
                    return TakeCommandErrors(R);
            }
        }
        // Advances once per call and not once per inner row, so RECNO numbers the kept rows 1, 2,
        // 3 without gaps, however many were skipped between them.
        ++FRowCounter;
        return R;
    });
}

SQLResult TSQLMetaDataCursorSLX::getString(uint16_t Number, char* Value, int32_t* IsBlank) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) -> SQLResult {
        // Only these two sources yield text. The counter, mapped and precision columns are
        // numbers, and emsNone has no value at all.
        if (!FInner || (C.Source != emsInner && C.Source != emsNullText))
            return dbx::DBX_NOTSUPPORTED;
        if (C.Source == emsInner)
            return FInner->getString(Number, Value, IsBlank);
        // Into the caller's place of the column's length, like every other
        // text: cut to fit its terminator, zeros to the end.
        uint32_t Room = 0;
        const SQLResult R = FInner->getColumnLength(Number, &Room);
        if (R != dbx::DBX_OK)
            return R;
        // Room includes the terminator. With a Room of 4, three characters and one zero are
        // written; with 10, all six characters and four zeros. A Room of 0 writes nothing, which
        // also keeps Room - 1 from wrapping round.
        if (Value && Room > 0) {
            const size_t N = std::min<size_t>(std::strlen(SLX_META_NULL_TEXT), Room - 1);
            std::memcpy(Value, SLX_META_NULL_TEXT, N);
            std::memset(Value + N, 0, Room - N);
        }
        // The column is reported as filled: the host is to show the text itself, not treat the
        // value as null.
        Flag(IsBlank, false);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLMetaDataCursorSLX::getShort(uint16_t Number, void* Value, int32_t* IsBlank) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) -> SQLResult {
        // Computed numbers are not offered as shorts; RECNO, the data type and the precision can
        // be read through getLong alone.
        if (!FInner || C.Source != emsInner)
            return dbx::DBX_NOTSUPPORTED;
        return FInner->getShort(Number, Value, IsBlank);
    });
}

SQLResult TSQLMetaDataCursorSLX::getLong(uint16_t Number, void* Value, int32_t* IsBlank) {
    return WithColumn(Number, [&](const TSlxMetaColumn& C) -> SQLResult {
        // Handled before the inner cursor is checked, because the counter needs none.
        if (C.Source == emsCounter) {
            SlxWrite<int32_t>(Value, FRowCounter);
            Flag(IsBlank, false);
            return dbx::DBX_OK;
        }
        if (!FInner)
            return dbx::DBX_NOTSUPPORTED;
        switch (C.Source) {
            case emsInner:
                return FInner->getLong(Number, Value, IsBlank);
            case emsMapped: {
                // The raw domain number lands in a local, so Value receives only the mapped type
                // and stays untouched when the read fails. IsBlank comes straight from the inner
                // column.
                int32_t Domain = 0;
                const SQLResult R = FInner->getLong(Number, &Domain, IsBlank);
                if (R != dbx::DBX_OK)
                    return R;
                SlxWrite<int32_t>(Value, SlxDomainToDbxType(Domain));
                return dbx::DBX_OK;
            }
            case emsPrecision: {
                int32_t Domain = 0;
                // Whether a precision applies depends on the row's domain, so column 8 is read
                // first, not the column asked for. For COLUMN_PRECISION, number 12, a string or
                // bytes domain leads to a second read, of column 12, which also sets IsBlank anew.
                const SQLResult R = FInner->getLong(kDomainColumn, &Domain, IsBlank);
                if (R != dbx::DBX_OK)
                    return R;
                const uint16_t T = SlxDomainToDbxType(Domain);
                if (T == dbx::fldZString || T == dbx::fldBytes)
                    return FInner->getLong(Number, Value, IsBlank);
                // For the other domains the catalog's own figure is withheld and 0 is given;
                // IsBlank keeps what the domain column reported.
                SlxWrite<int32_t>(Value, 0);
                return dbx::DBX_OK;
            }
            default:
                return dbx::DBX_NOTSUPPORTED;
        }
    });
}

// The layouts hold only 32-bit integers and strings, so this getter and those below have no column
// to serve and just check the number.
SQLResult TSQLMetaDataCursorSLX::getDouble(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getBcd(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getTimeStamp(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getTime(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getDate(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getBytes(uint16_t Number, void*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getBlobSize(uint16_t Number, uint32_t*, int32_t*) {
    return NoValue(Number);
}
SQLResult TSQLMetaDataCursorSLX::getBlob(uint16_t Number, void*, int32_t*, uint32_t) {
    return NoValue(Number);
}

}  // namespace slx
