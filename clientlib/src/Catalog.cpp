// The sys. catalog tables, kept per connection as temporary tables and
// refilled from SQLite's schema whenever that changed.
#include <cctype>

#include "Engine.h"
#include "Procedures.h"
#include "TypeMap.h"

namespace slxlib {

namespace {

// Names are varchar, not long varchar, so they describe as strings the way
// the server's catalog does. The server limits names to 128 characters; these
// take up to 1024 so that longer names still come back whole.
#define SLX_NAME "varchar(1024) COLLATE NOCASE"
// A yes/no flag or a one-letter code. NOCASE makes 'y' and 'Y' compare equal in a client's query.
#define SLX_FLAG "varchar(1) COLLATE NOCASE"
// The inserts in EnsureCatalog name no columns, so the order and number of columns here must match
// their VALUES lists. Adding a column means changing the matching insert as well.
const char* kCatalogTables =
    "CREATE TEMP TABLE IF NOT EXISTS sysuserperms(user_id INTEGER, user_name " SLX_NAME
    ","
    " resourceauth " SLX_FLAG ", dbaauth " SLX_FLAG ", scheduleauth " SLX_FLAG
    ", user_group " SLX_FLAG
    ","
    " publishauth " SLX_FLAG ", remotedbaauth " SLX_FLAG
    ", remarks TEXT);"
    "CREATE TEMP TABLE IF NOT EXISTS systable(table_id INTEGER, file_id INTEGER, count INTEGER,"
    " creator INTEGER, table_name " SLX_NAME
    ", table_type varchar(10) COLLATE NOCASE, view_def TEXT,"
    " remarks TEXT, replicate " SLX_FLAG
    ", primary_root INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS syscolumn(table_id INTEGER, column_id INTEGER, pkey " SLX_FLAG
    ","
    " domain_id INTEGER, nulls " SLX_FLAG
    ", width INTEGER, scale INTEGER, estimate INTEGER,"
    " column_name " SLX_NAME
    ", remarks TEXT, \"default\" TEXT, \"check\" TEXT, user_type INTEGER,"
    " column_type " SLX_FLAG
    ");"
    "CREATE TEMP TABLE IF NOT EXISTS sysdomain(domain_id INTEGER, domain_name varchar(128) COLLATE "
    "NOCASE,"
    " type_id INTEGER, \"precision\" INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS sysindex(table_id INTEGER, index_id INTEGER, root INTEGER, "
    "file_id INTEGER,"
    " \"unique\" " SLX_FLAG ", creator INTEGER, index_name " SLX_NAME
    ", remarks TEXT);"
    "CREATE TEMP TABLE IF NOT EXISTS sysixcol(table_id INTEGER, index_id INTEGER, sequence INTEGER,"
    " column_id INTEGER, \"order\" " SLX_FLAG
    ");"
    "CREATE TEMP TABLE IF NOT EXISTS sysprocedure(proc_id INTEGER, creator INTEGER,"
    " proc_name " SLX_NAME ", proc_defn TEXT, remarks TEXT, replicate " SLX_FLAG
    ", srvid INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS sysprocparm(proc_id INTEGER, parm_id INTEGER, parm_type "
    "INTEGER,"
    " parm_mode_in " SLX_FLAG ", parm_mode_out " SLX_FLAG
    ", domain_id INTEGER, width INTEGER,"
    " scale INTEGER, parm_name " SLX_NAME
    ", remarks TEXT, \"default\" TEXT, user_type INTEGER);"
    "CREATE TEMP TABLE IF NOT EXISTS dummy(dummy_col INTEGER);";
#undef SLX_NAME
#undef SLX_FLAG

// Has to name the same tables as the script above: the list drives both the emptying of the tables
// and their own rows in systable. Its order sets their table_id, from 1 for sysuserperms to 9 for
// dummy.
const char* kSystemTables[] = {"sysuserperms", "systable",    "syscolumn",
                               "sysdomain",    "sysindex",    "sysixcol",
                               "sysprocedure", "sysprocparm", "dummy"};

// Owns one prepared statement. When the SQL does not compile, st stays null, Row and Done return
// false, and a loop over Row simply runs zero times.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* h, const std::string& sql) {
        sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    }
    ~Stmt() { sqlite3_finalize(st); }
    bool Row() { return st && sqlite3_step(st) == SQLITE_ROW; }
    // Runs a statement that returns no rows and resets it for the next set of values. A reset
    // keeps the bindings, so a parameter that is not bound again carries its value from the row
    // before.
    bool Done() {
        if (!st)
            return false;
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    // The text is copied because SQLite's pointer ends with the next step. NULL comes back as "",
    // so where the difference matters the column type has to be checked first.
    std::string Text(int c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    int Int(int c) { return sqlite3_column_int(st, c); }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
    // SQLITE_TRANSIENT makes SQLite copy the text; callers pass temporaries that are gone before
    // Done runs.
    void Bind(int i, const std::string& v) {
        sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int i) { sqlite3_bind_null(st, i); }
};

}  // namespace

// Compares the schema version of the main database with the one of the last fill and rebuilds the
// rows when they differ: filled at version 7, a CREATE TABLE makes it 8 and the next call refills.
// The temporary tables live in another schema, so creating and filling them does not move this
// number.
bool Connection::EnsureCatalog() {
    int64_t cookie = -1;
    {
        Stmt v(h, "PRAGMA main.schema_version");
        if (v.Row())
            cookie = sqlite3_column_int64(v.st, 0);
    }
    if (cookie == catalogCookie && catalogTables)
        return true;
    if (!catalogTables) {
        if (!Exec(kCatalogTables))
            return false;
        catalogTables = true;
    }
    // The tables are emptied, not dropped, so they stay in place across refills. All rows go,
    // because ids are handed out anew below.
    std::string clear;
    for (const char* t : kSystemTables)
        clear += std::string("DELETE FROM temp.") + t + ";";
    if (!Exec(clear.c_str()))
        return false;
    Exec("INSERT INTO temp.dummy VALUES(0)");

    Exec(
        "INSERT INTO temp.sysuserperms SELECT user_id, user_name, resourceauth, dbaauth, 'N', "
        "user_group, 'N', 'N',"
        " NULL FROM main.slx_user");
    {
        // ?1 stands twice, so type_id equals domain_id.
        Stmt ins(h, "INSERT INTO temp.sysdomain VALUES(?1, ?2, ?1, NULL)");
        // Numbers from 1 to 29 are tried; those without a name get no row.
        for (int d = 1; d < 30; ++d) {
            const char* n = DomainName(d);
            if (!n)
                continue;
            ins.Bind(1, d);
            ins.Bind(2, std::string(n));
            ins.Done();
        }
    }
    // System tables first (owned by SYS), then the user's tables and views.
    Stmt tab(h, "INSERT INTO temp.systable VALUES(?1, 0, 0, ?2, ?3, ?4, ?5, NULL, 'N', 0)");
    Stmt col(h,
             "INSERT INTO temp.syscolumn VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, NULL, ?9, NULL, "
             "NULL, 'R')");
    Stmt idx(h, "INSERT INTO temp.sysindex VALUES(?1, ?2, 0, 0, ?3, ?4, ?5, NULL)");
    Stmt ixc(h, "INSERT INTO temp.sysixcol VALUES(?1, ?2, ?3, ?4, ?5)");
    // System tables count from 1 and the user's from 100, so the two ranges do not meet as long as
    // the system list stays below 100 names.
    int tableId = 1;
    for (const char* t : kSystemTables) {
        tab.Bind(1, tableId++);
        tab.Bind(2, 0);
        std::string upper(t);
        // The cast matters: toupper is undefined for a negative char.
        for (auto& ch : upper)
            ch = char(std::toupper((unsigned char)ch));
        tab.Bind(3, upper);
        tab.Bind(4, std::string("BASE"));
        tab.BindNull(5);
        tab.Done();
    }
    struct Entry {
        std::string name, type, sql;
        int creator;
    };
    // The list is read to its end and its statement closed before the inserts begin.
    std::vector<Entry> tables;
    {
        // In LIKE an underscore matches any character, so without the escape a user's table
        // "slxdata" would be hidden too. The left join keeps tables without an owner row and gives
        // them creator 1.
        Stmt s(h,
               "SELECT m.name, m.type, m.sql, coalesce(o.creator, 1) FROM main.sqlite_schema m"
               " LEFT JOIN main.slx_owner o ON o.table_name = m.name"
               " WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
               " AND m.name NOT LIKE 'slx\\_%' ESCAPE '\\' ORDER BY m.rowid");
        while (s.Row())
            tables.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3)});
    }
    tableId = 100;
    for (const Entry& e : tables) {
        int id = tableId++;
        tab.Bind(1, id);
        tab.Bind(2, e.creator);
        tab.Bind(3, e.name);
        tab.Bind(4, std::string(e.type == "view" ? "VIEW" : "BASE"));
        // view_def has to be bound on both paths, or a table that follows a view would inherit the
        // view's text.
        if (e.type == "view")
            tab.Bind(5, e.sql);
        else
            tab.BindNull(5);
        tab.Done();
        Stmt info(h, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(" +
                         QuoteLiteral(e.name) + ", 'main')");
        while (info.Row()) {
            TypeInfo ti = MapDeclaredType(info.Text(2));
            // pk is the column's place in the primary key, counted from 1, and 0 for a column
            // outside it.
            bool pk = info.Int(5) > 0;
            col.Bind(1, id);
            col.Bind(2, info.Int(0) + 1);
            col.Bind(3, std::string(pk ? "Y" : "N"));
            col.Bind(4, ti.domain);
            // Key columns report 'N' even without NOT NULL in their declaration.
            col.Bind(5, std::string(info.Int(3) || pk ? "N" : "Y"));
            col.Bind(6, ti.width);
            col.Bind(7, ti.scale);
            col.Bind(8, info.Text(1));
            // Text would turn a missing default into an empty string, so NULL is tested first.
            if (sqlite3_column_type(info.st, 4) == SQLITE_NULL)
                col.BindNull(9);
            else
                col.Bind(9, info.Text(4));
            col.Done();
        }
        if (e.type != "table")
            continue;
        Stmt list(h, "SELECT seq, name, \"unique\", origin FROM pragma_index_list(" +
                         QuoteLiteral(e.name) + ", 'main')");
        int indexId = 1;
        while (list.Row()) {
            if (list.Text(3) == "pk")
                continue;  // the primary key shows in syscolumn.pkey
            std::string iname = list.Text(1);
            // Counted after the primary key was skipped, so the ids of a table's listed indexes
            // run 1, 2, 3 without a gap.
            int iid = indexId++;
            idx.Bind(1, id);
            idx.Bind(2, iid);
            // "U" for an index behind a UNIQUE constraint, "Y" for one made by CREATE UNIQUE
            // INDEX, "N" for one that admits duplicates.
            idx.Bind(3, std::string(list.Int(2) ? (list.Text(3) == "u" ? "U" : "Y") : "N"));
            idx.Bind(4, e.creator);
            idx.Bind(5, iname);
            idx.Done();
            // index_xinfo also lists the columns SQLite appends to find the row; key = 1 leaves
            // those out.
            Stmt xi(h, "SELECT seqno, cid, \"desc\" FROM pragma_index_xinfo(" +
                           QuoteLiteral(iname) + ", 'main') WHERE key = 1 ORDER BY seqno");
            while (xi.Row()) {
                ixc.Bind(1, id);
                ixc.Bind(2, iid);
                ixc.Bind(3, xi.Int(0));
                // The same shift by one as for syscolumn.column_id, so that the two tables join.
                // An indexed expression, which SQLite numbers -2, becomes -1 and matches no
                // column.
                ixc.Bind(4, xi.Int(1) + 1);
                ixc.Bind(5, std::string(xi.Int(2) ? "D" : "A"));
                ixc.Done();
            }
        }
    }
    if (!ProcFillCatalog(*this))
        return false;
    // Stored last: a return before this point keeps the old version number, so the next call does
    // not take a half-filled catalog for a current one.
    catalogCookie = cookie;
    SetStatus(ca, 0);
    return true;
}

}  // namespace slxlib
