// Status values, their texts and states, and the mapping of SQLite failures.
#include "CodePage.h"
#include "ColumnStore.h"
#include "Common.h"

#include <exception>
#include <mutex>
#include <unordered_map>

namespace slxlib {

namespace {

struct MessageDef {
    int32_t code;
    const char* state;
    const char* text;  // %1: the parameter
};

const MessageDef kMessages[] = {
    {0, "00000", ""},
    {100, "02000", "Row not found"},
    {101, "01004", "Value truncated"},
    {105, "01W05", "Procedure has completed"},
    {122, "00000", "Operation completed"},
    {200, "01W10", "Identifier '%1' needs quotes"},
    {-75, "08W14", "Request to start/stop database denied"},
    {-77, "08W19", "Database name not unique: %1"},
    {-82, "08W07", "Unable to start specified database: %1"},
    {-83, "08W15", "Specified database not found: %1"},
    {-96, "08W11", "Database server already running: %1"},
    {-100, "08W01", "Database server not found: %1"},
    {-101, "08003", "Not connected to a database"},
    {-103, "28000", "Invalid user ID or password"},
    {-110, "52010", "Item '%1' already exists"},
    {-121, "42501", "Permission denied: %1"},
    {-130, "07W02", "Invalid statement"},
    {-131, "42W04", "Syntax error near '%1'"},
    {-134, "0AQ01", "Feature '%1' not implemented"},
    {-141, "42W33", "Table '%1' not found"},
    {-143, "52003", "Column '%1' not found"},
    {-155, "07W03", "Invalid host variable: %1"},
    {-157, "53018", "Cannot convert %1"},
    {-154, "07001", "Wrong number of parameters to function '%1'"},
    {-158, "22003", "Value %1 out of range for destination"},
    {-170, "24W01", "Cursor has not been declared: %1"},
    {-180, "24501", "Cursor not open: %1"},
    {-181, "22002", "No indicator variable provided for NULL result"},
    {-185, "21000", "SELECT returns more than one row"},
    {-193, "23W01", "Primary key for table '%1' is not unique"},
    {-194, "23503", "No primary key value for foreign key: %1"},
    {-195, "23502", "Column '%1' cannot be NULL"},
    {-196, "23505", "Index would not be unique: %1"},
    {-197, "24503", "No current row of cursor"},
    {-200, "42W16", "Invalid option '%1' -- no PUBLIC setting exists"},
    {-201, "42W17", "Invalid setting for option '%1'"},
    {-209, "23506", "Invalid value for column: %1"},
    {-210, "42W18", "The row is locked by another connection: %1"},
    {-242, "WB001", "Backup file busy: %1"},
    {-260, "42W14", "Variable '%1' not found"},
    {-261, "42W15", "There is already a variable named '%1'"},
    {-265, "42W22", "Procedure '%1' not found"},
    {-299, "57014", "Statement interrupted by user"},
    {-300, "HY000", "Run time SQL error -- %1"},
    {-638, "22001", "Right truncation of string data"},
    {-308, "08W13", "Connection was terminated"},
    {-633, "42W31", "Update operation attempted on non-updatable query: %1"},
    {-1001, "08W99", "Invalid legacy context block"},
};

const MessageDef* FindDef(int32_t code) {
    for (const auto& d : kMessages)
        if (d.code == code) return &d;
    return nullptr;
}

struct Kept {
    int32_t code;
    std::string text;
};
std::mutex gMessagesMutex;
std::unordered_map<const SQLCA*, Kept> gMessages;

void CopyText(char* dst, size_t cap, std::string_view src) {
    size_t n = src.size() < cap ? src.size() : cap;
    if (n) std::memcpy(dst, src.data(), n);
    if (n < cap) std::memset(dst + n, 0, cap - n);
}

}  // namespace

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (unsigned char)s[b] <= ' ') ++b;
    while (e > b && (unsigned char)s[e - 1] <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string QuoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string QuoteLiteral(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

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
        if (tpl[i] == '%' && i + 1 < tpl.size() && tpl[i + 1] == '1') {
            if (d)
                out.append(param);
            else
                out += std::to_string(code);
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
    std::memcpy(ca->sqlstate, "00000", 6);
    std::memset(ca->reserved, 0, sizeof ca->reserved);
}

void ForgetMessages(const SQLCA* ca) {
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    gMessages.erase(ca);
}

void SetStatus(SQLCA* ca, int32_t code, std::string_view text) {
    // Names and values in the text go to the client in its code page.
    std::string client;
    if (!IsAscii(text)) client = Utf8ToClient(text);
    std::string_view param = client.empty() ? text : std::string_view(client);
    ca->sqlcode = code;
    const MessageDef* d = FindDef(code);
    const char* state = d ? d->state : (code < 0 ? "HY000" : "01000");
    std::memcpy(ca->sqlstate, state, 5);
    ca->sqlstate[5] = 0;
    CopyText(ca->sqlerrmc, sizeof ca->sqlerrmc, param);
    ca->sqlerrml = int16_t(param.size() < sizeof ca->sqlerrmc ? param.size() : sizeof ca->sqlerrmc);
    if (code == 0) return;
    std::lock_guard<std::mutex> lock(gMessagesMutex);
    if (gMessages.size() > 4096) gMessages.clear();  // SQLCAs come and go; the text is rebuilt when missing
    gMessages[ca] = Kept{code, MessageFor(code, param)};
}

void ReportEscaped(SQLCA* ca) noexcept {
    if (!ca) return;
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
    if (code == 0) return {};
    {
        std::lock_guard<std::mutex> lock(gMessagesMutex);
        auto it = gMessages.find(ca);
        if (it != gMessages.end() && it->second.code == code) return it->second.text;
    }
    // The caller wrote the code itself (or it came back from a kept state):
    // build the text from the parameter still in the SQLCA.
    size_t n = 0;
    while (n < sizeof ca->sqlerrmc && ca->sqlerrmc[n]) ++n;
    return MessageFor(code, std::string_view(ca->sqlerrmc, n));
}

void SetSqliteError(SQLCA* ca, sqlite3* h, int rc) {
    std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    int32_t refused;
    std::string param;
    if (ConversionRefusal(msg, refused, param)) return SetStatus(ca, refused, param);
    int base = rc & 0xff;
    auto after = [&](std::string_view prefix) -> std::string {
        size_t p = msg.find(prefix);
        return p == std::string::npos ? msg : Trim(std::string_view(msg).substr(p + prefix.size()));
    };
    if (base == SQLITE_INTERRUPT) return SetStatus(ca, asa::SQLE_INTERRUPTED);
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED) return SetStatus(ca, asa::SQLE_LOCKED, msg);
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return SetStatus(ca, asa::SQLE_PRIMARY_KEY_NOT_UNIQUE, after("failed:"));
    if (rc == SQLITE_CONSTRAINT_UNIQUE) return SetStatus(ca, asa::SQLE_INDEX_NOT_UNIQUE, after("failed:"));
    if (rc == SQLITE_CONSTRAINT_NOTNULL) return SetStatus(ca, asa::SQLE_COLUMN_CANNOT_BE_NULL, after("failed:"));
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return SetStatus(ca, asa::SQLE_INVALID_FOREIGN_KEY, msg);
    if (rc == SQLITE_CONSTRAINT_CHECK) return SetStatus(ca, asa::SQLE_CHECK_CONSTRAINT, after("failed:"));
    if (msg.rfind("no such table:", 0) == 0 || msg.rfind("no such view:", 0) == 0)
        return SetStatus(ca, asa::SQLE_TABLE_NOT_FOUND, after(":"));
    if (msg.rfind("no such column:", 0) == 0) return SetStatus(ca, asa::SQLE_COLUMN_NOT_FOUND, after(":"));
    // However the text breaks off, it is a syntax error.
    if (msg == "incomplete input") return SetStatus(ca, asa::SQLE_SYNTAX_ERROR, msg);
    if (msg.rfind("unrecognized token:", 0) == 0) return SetStatus(ca, asa::SQLE_SYNTAX_ERROR, after(":"));
    if (msg.find("syntax error") != std::string::npos) {
        size_t a = msg.find('"'), b = msg.rfind('"');
        return SetStatus(ca, asa::SQLE_SYNTAX_ERROR,
                         (a != std::string::npos && b > a) ? msg.substr(a + 1, b - a - 1) : msg);
    }
    if (msg.find("already exists") != std::string::npos) {
        size_t a = msg.find(' '), b = msg.find(" already");
        std::string item = msg;
        if (a != std::string::npos && b != std::string::npos && b > a) item = msg.substr(a + 1, b - a - 1);
        return SetStatus(ca, asa::SQLE_ITEM_EXISTS, item);
    }
    SetStatus(ca, asa::SQLE_ERROR, msg);
}

}  // namespace slxlib
