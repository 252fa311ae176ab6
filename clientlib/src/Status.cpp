// Status values, their texts and states, and the mapping of SQLite failures.
#include <exception>
#include <mutex>
#include <unordered_map>

#include "CodePage.h"
#include "ColumnStore.h"
#include "Common.h"
#include "platform/vcl/TrimView.h"

namespace slxlib {

namespace {

// One row of the status table. The state must have at least five characters, because SetStatus
// copies exactly five bytes from it without checking its length.
struct MessageDef {
    int32_t code;
    const char* state;
    const char* text;  // %1: the parameter
};

// FindDef scans this table from the top, so if a code were listed twice the first row would win. A
// text without %1 drops the parameter from the message, although SetStatus still stores it in
// sqlerrmc.
const MessageDef kMessages[] = {
    {asa::SQLE_NOERROR, "00000", ""},
    {asa::SQLE_NOTFOUND, "02000", "Row not found"},
    {asa::SQLE_TRUNCATED, "01004", "Value truncated"},
    {asa::SQLE_PROCEDURE_COMPLETE, "01W05", "Procedure has completed"},
    {asa::SQLE_SUCCESS_122, "00000", "Operation completed"},
    {asa::SQLE_NEEDS_QUOTES, "01W10", "Identifier '%1' needs quotes"},
    {asa::SQLE_DATABASE_NOT_ACTIVE, "08W14", "Request to start/stop database denied"},
    {asa::SQLE_DATABASE_NAME_NOT_UNIQUE, "08W19", "Database name not unique: %1"},
    {asa::SQLE_UNABLE_TO_START_DATABASE, "08W07", "Unable to start specified database: %1"},
    {asa::SQLE_DATABASE_NOT_FOUND, "08W15", "Specified database not found: %1"},
    {asa::SQLE_ENGINE_ALREADY_RUNNING, "08W11", "Database server already running: %1"},
    {asa::SQLE_ENGINE_NOT_RUNNING, "08W01", "Database server not found: %1"},
    {asa::SQLE_NOT_CONNECTED, "08003", "Not connected to a database"},
    {asa::SQLE_INVALID_LOGON, "28000", "Invalid user ID or password"},
    {asa::SQLE_ITEM_EXISTS, "52010", "Item '%1' already exists"},
    {asa::SQLE_PERMISSION_DENIED, "42501", "Permission denied: %1"},
    {asa::SQLE_INVALID_STATEMENT, "07W02", "Invalid statement"},
    {asa::SQLE_SYNTAX_ERROR, "42W04", "Syntax error near '%1'"},
    {asa::SQLE_NOT_IMPLEMENTED, "0AQ01", "Feature '%1' not implemented"},
    {asa::SQLE_TABLE_NOT_FOUND, "42W33", "Table '%1' not found"},
    {asa::SQLE_COLUMN_NOT_FOUND, "52003", "Column '%1' not found"},
    {asa::SQLE_INVALID_HOST_VAR, "07W03", "Invalid host variable: %1"},
    {asa::SQLE_CONVERSION_ERROR, "53018", "Cannot convert %1"},
    {asa::SQLE_WRONG_PARAMETER_COUNT, "07001", "Wrong number of parameters to function '%1'"},
    {asa::SQLE_VALUE_OUT_OF_RANGE, "22003", "Value %1 out of range for destination"},
    {asa::SQLE_CURSOR_NOT_DECLARED, "24W01", "Cursor has not been declared: %1"},
    {asa::SQLE_CURSOR_NOT_OPEN, "24501", "Cursor not open: %1"},
    {asa::SQLE_NO_INDICATOR, "22002", "No indicator variable provided for NULL result"},
    {asa::SQLE_TOO_MANY_RECORDS, "21000", "SELECT returns more than one row"},
    {asa::SQLE_PRIMARY_KEY_NOT_UNIQUE, "23W01", "Primary key for table '%1' is not unique"},
    {asa::SQLE_INVALID_FOREIGN_KEY, "23503", "No primary key value for foreign key: %1"},
    {asa::SQLE_COLUMN_CANNOT_BE_NULL, "23502", "Column '%1' cannot be NULL"},
    {asa::SQLE_INDEX_NOT_UNIQUE, "23505", "Index would not be unique: %1"},
    {asa::SQLE_NO_CURRENT_ROW, "24503", "No current row of cursor"},
    {asa::SQLE_INVALID_OPTION, "42W16", "Invalid option '%1' -- no PUBLIC setting exists"},
    {asa::SQLE_INVALID_OPTION_SETTING, "42W17", "Invalid setting for option '%1'"},
    {asa::SQLE_CHECK_CONSTRAINT, "23506", "Invalid value for column: %1"},
    {asa::SQLE_LOCKED, "42W18", "The row is locked by another connection: %1"},
    {asa::SQLE_BACKUP_FILE_BUSY, "WB001", "Backup file busy: %1"},
    {asa::SQLE_VARIABLE_NOT_FOUND, "42W14", "Variable '%1' not found"},
    {asa::SQLE_VARIABLE_EXISTS, "42W15", "There is already a variable named '%1'"},
    {asa::SQLE_PROCEDURE_NOT_FOUND, "42W22", "Procedure '%1' not found"},
    {asa::SQLE_INTERRUPTED, "57014", "Statement interrupted by user"},
    {asa::SQLE_ERROR, "HY000", "Run time SQL error -- %1"},
    {asa::SQLE_RIGHT_TRUNCATION, "22001", "Right truncation of string data"},
    {asa::SQLE_CONNECTION_TERMINATED, "08W13", "Connection was terminated"},
    {asa::SQLE_NON_UPDATEABLE_CURSOR, "42W31",
     "Update operation attempted on non-updatable query: %1"},
    {asa::SQLE_BAD_LEGACY_CONTEXT, "08W99", "Invalid legacy context block"},
};

// Returns a pointer into the static table, or null for an unlisted code. SetStatus and MessageFor
// each bring their own fallback for null.
const MessageDef* FindDef(int32_t code) {
    for (const auto& d : kMessages)
        if (d.code == code)
            return &d;
    return nullptr;
}

// The finished message together with the code it was built for, so that MessageOf can tell when
// the SQLCA has since been given another code.
struct Kept {
    int32_t code;
    std::string text;
};
std::mutex gMessagesMutex;
// Keyed by the address of the SQLCA, which the map does not own. It keeps the message with the
// full parameter, which sqlerrmc may hold only in part. Hold gMessagesMutex for every access.
std::unordered_map<const SQLCA*, Kept>& gMessages = *new std::unordered_map<const SQLCA*, Kept>;
SLX_FREE_AT_UNLOAD(gMessages)

void CopyText(char* dst, size_t cap, std::string_view src) {
    // Fills the field completely: longer text is cut at cap, shorter text is padded with zeros.
    // Text of cap bytes or more leaves no terminating zero, so readers have to bound their scan.
    size_t n = src.size() < cap ? src.size() : cap;
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (n)
        std::memcpy(dst, src.data(), n);
    if (n < cap)
        std::memset(dst + n, 0, cap - n);
}

}  // namespace

std::string Trim(std::string_view s) {
    return std::string(vcl::TrimView(s));
}

// Doubles embedded quotes so the name stays one identifier: a"b becomes "a""b".
std::string QuoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + "\"";
}

// The same scheme with single quotes: O'Neil becomes 'O''Neil'.
std::string QuoteLiteral(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'')
            r += '\'';
        r += c;
    }
    return r + "'";
}

// Fills the template in a single pass. The parameter goes straight to the output and is not
// scanned again, so a %1 inside it stays as it is. With no table row the number takes the place of
// %1 and param is ignored: an unlisted -9999 gives "Error -9999".
std::string MessageFor(int32_t code, std::string_view param) {
    const MessageDef* d = FindDef(code);
    std::string tpl;
    if (d)
        tpl = d->text;
    else if (code < 0)
        tpl = "Error %1";
    else if (code > 0)
        tpl = "Warning %1";
    std::string out;
    for (size_t i = 0; i < tpl.size(); ++i) {
        // Only the pair %1 is a placeholder; any other percent sign, including one at the very
        // end, is copied literally.
        if (tpl[i] == '%' && i + 1 < tpl.size() && tpl[i + 1] == '1') {
            if (d)
                out.append(param);
            else
                out += std::to_string(code);
            // Steps over the digit; the loop header steps over the percent sign.
            ++i;
        } else {
            out += tpl[i];
        }
    }
    return out;
}

void ResetSqlca(SQLCA* ca) {
    ca->sqlcode = 0;
    ca->sqlerrml = 0;
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memset(ca->sqlerrd, 0, sizeof ca->sqlerrd);
    std::memset(ca->sqlwarn, 0, sizeof ca->sqlwarn);
    // Six bytes, so the terminating zero is copied too.
    std::memcpy(ca->sqlstate, "00000", 6);
    std::memset(ca->reserved, 0, sizeof ca->reserved);
}

// The pointer serves only as a key and is not dereferenced. Forgetting an SQLCA that has no entry
// does nothing.
void ForgetMessages(const SQLCA* ca) {
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    gMessages.erase(ca);
}

void SetStatus(SQLCA* ca, int32_t code, std::string_view text) {
    // Names and values in the text go to the client in its code page.
    std::string client;
    if (!IsAscii(text))
        client = Utf8ToClient(text);
    // An empty client string means the text was ASCII or the conversion yielded nothing; either
    // way the original text is used. The view borrows from text or client, and both outlive it
    // here.
    std::string_view param = client.empty() ? text : std::string_view(client);
    ca->sqlcode = code;
    const MessageDef* d = FindDef(code);
    // Codes missing from the table get the general error state when negative and the general
    // warning state otherwise.
    const char* state = d ? d->state : (code < 0 ? "HY000" : "01000");
    std::memcpy(ca->sqlstate, state, 5);
    ca->sqlstate[5] = 0;
    CopyText(ca->sqlerrmc, sizeof ca->sqlerrmc, param);
    ca->sqlerrml = int16_t(param.size() < sizeof ca->sqlerrmc ? param.size() : sizeof ca->sqlerrmc);
    // Success keeps no text. An older entry may remain, but MessageOf returns before the lookup
    // when the code is 0.
    if (code == 0)
        return;
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    if (gMessages.size() > 4096)
        gMessages.clear();  // SQLCAs come and go; the text is rebuilt when missing
    gMessages[ca] = Kept{code, MessageFor(code, param)};
}

// Call this only from inside a catch handler: the bare throw below rethrows the exception being
// handled, and without one the program terminates.
void ReportEscaped(SQLCA* ca) noexcept {
    if (!ca)
        return;
    // The outer try catches what SetStatus itself may throw, such as a failed allocation, which
    // would otherwise end the process at the noexcept boundary.
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            SetStatus(ca, asa::SQLE_ERROR, e.what());
        } catch (...) {
            SetStatus(ca, asa::SQLE_ERROR, "unknown failure");
        }
    } catch (...) {
        ca->sqlcode = asa::SQLE_ERROR;  // no memory even for the text
    }
}

std::string MessageOf(SQLCA* ca) {
    int32_t code = ca->sqlcode;
    if (code == 0)
        return {};
    {
        std::lock_guard<std::mutex> lock(gMessagesMutex);
        auto it = gMessages.find(ca);
        // A kept text counts only if its code still matches the one in the SQLCA.
        if (it != gMessages.end() && it->second.code == code)
            return it->second.text;
    }
    // The caller wrote the code itself (or it came back from a kept state):
    // build the text from the parameter still in the SQLCA.
    size_t n = 0;
    // The size bound is needed because a full sqlerrmc has no terminating zero.
    while (n < sizeof ca->sqlerrmc && ca->sqlerrmc[n])
        ++n;
    return MessageFor(code, std::string_view(ca->sqlerrmc, n));
}

// Goes from the most specific test to the most general, and the first match wins, so the order of
// the tests is part of the mapping. The constraint tests compare the whole rc and therefore need
// extended result codes; a plain SQLITE_CONSTRAINT falls through to the text tests.
void SetSqliteError(SQLCA* ca, sqlite3* h, int rc) {
    std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    int32_t refused;
    std::string param;
    if (ConversionRefusal(msg, refused, param))
        return SetStatus(ca, refused, param);
    // The low byte is the primary code, so extended variants match too: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xff is 5, SQLITE_BUSY.
    int base = rc & 0xff;
    // Gives the trimmed text behind the prefix, or the whole message if the prefix is absent: "NOT
    // NULL constraint failed: t.c" with "failed:" yields "t.c".
    auto after = [&](std::string_view prefix) -> std::string {
        size_t p = msg.find(prefix);
        return p == std::string::npos ? msg : Trim(std::string_view(msg).substr(p + prefix.size()));
    };
    if (base == SQLITE_INTERRUPT)
        return SetStatus(ca, asa::SQLE_INTERRUPTED);
    // Refused by the connection's authorizer, or a function a view may not use.
    if (base == SQLITE_AUTH || msg.rfind("not authorized", 0) == 0)
        return SetStatus(ca, asa::SQLE_NOT_IMPLEMENTED, LastRefused());
    if (msg.rfind("unsafe use of", 0) == 0)
        return SetStatus(ca, asa::SQLE_NOT_IMPLEMENTED, after("unsafe use of"));
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
        return SetStatus(ca, asa::SQLE_LOCKED, msg);
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return SetStatus(ca, asa::SQLE_PRIMARY_KEY_NOT_UNIQUE, after("failed:"));
    if (rc == SQLITE_CONSTRAINT_UNIQUE)
        return SetStatus(ca, asa::SQLE_INDEX_NOT_UNIQUE, after("failed:"));
    if (rc == SQLITE_CONSTRAINT_NOTNULL)
        return SetStatus(ca, asa::SQLE_COLUMN_CANNOT_BE_NULL, after("failed:"));
    // SQLite's foreign key message names no table or column, so it is passed on whole.
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
        return SetStatus(ca, asa::SQLE_INVALID_FOREIGN_KEY, msg);
    if (rc == SQLITE_CONSTRAINT_CHECK)
        return SetStatus(ca, asa::SQLE_CHECK_CONSTRAINT, after("failed:"));
    if (msg.rfind("no such table:", 0) == 0 || msg.rfind("no such view:", 0) == 0)
        return SetStatus(ca, asa::SQLE_TABLE_NOT_FOUND, after(":"));
    if (msg.rfind("no such column:", 0) == 0)
        return SetStatus(ca, asa::SQLE_COLUMN_NOT_FOUND, after(":"));
    // However the text breaks off, it is a syntax error.
    if (msg == "incomplete input")
        return SetStatus(ca, asa::SQLE_SYNTAX_ERROR, msg);
    if (msg.rfind("unrecognized token:", 0) == 0)
        return SetStatus(ca, asa::SQLE_SYNTAX_ERROR, after(":"));
    if (msg.find("syntax error") != std::string::npos) {
        // Takes what lies between the first and last quote: near "FROM": syntax error yields FROM.
        // Without two quotes the whole message is used.
        size_t a = msg.find('"'), b = msg.rfind('"');
        return SetStatus(ca, asa::SQLE_SYNTAX_ERROR,
                         (a != std::string::npos && b > a) ? msg.substr(a + 1, b - a - 1) : msg);
    }
    if (msg.find("already exists") != std::string::npos) {
        // Cuts out the name between the first space and " already". For "table t1 already exists"
        // a is 5 and b is 8, so two characters from position 6 give t1.
        size_t a = msg.find(' '), b = msg.find(" already");
        std::string item = msg;
        if (a != std::string::npos && b != std::string::npos && b > a)
            item = msg.substr(a + 1, b - a - 1);
        return SetStatus(ca, asa::SQLE_ITEM_EXISTS, item);
    }
    // Whatever matched nothing above becomes the general error with SQLite's own text as its
    // parameter.
    SetStatus(ca, asa::SQLE_ERROR, msg);
}

}  // namespace slxlib
