// Database errors and the names of field types.
#include "platform/db/DBConsts.h"

namespace vcl {

// Names field types for messages and raises database errors; the formatting variant ends in the
// plain one, so both put the component's name in front the same way.
std::string FieldTypeName(TFieldType Type) {
    static const char* const Names[] = {
        "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
        "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
        "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
        "FmtMemo",    "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
        "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet"};
    size_t I = size_t(Type);
    // The table follows the order of TFieldType, so ftString (1) gives "String"; a value of 30 or
    // above falls back to "Unknown".
    return I < sizeof(Names) / sizeof(Names[0]) ? Names[I] : "Unknown";
}

void DatabaseError(const std::string& Message, TComponent* Component) {
    if (Component && !Component->Name().empty())
        throw EDatabaseError(Component->Name() + ": " + Message);
    throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const std::string& Message, std::initializer_list<FormatArg> Args,
                      TComponent* Component) {
    // The name is added after formatting, so a percent sign in it is not read as a placeholder.
    DatabaseError(Format(Message, Args), Component);
}

}  // namespace vcl
