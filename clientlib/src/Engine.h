// Engines, databases, connections, prepared statements and cursors of the
// stand-in client library.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "ColumnStore.h"
#include "Common.h"
#include "Slots.h"
#include "SqlText.h"

namespace slxlib {

using Params = std::map<std::string, std::string, CiLess>;
// key=value pieces separated by ';' with the usual long key names folded
// onto eng, dbn, dbf, uid and pwd.
Params ParseParams(const char* text);
// The text with the password value masked, for recordings.
std::string MaskParams(const char* text);
std::string FilePrefix(std::string_view path);  // file name without folder and extension

struct Engine;
struct ProcStatement;  // procedure facility (Procedures.h)
struct ProcRun;

struct DatabaseInst {
    std::string name;
    std::string file;  // absolute
    Engine* engine = nullptr;
    bool autostop = false;  // started by a connect: stops with its last connection
};

struct Engine {
    std::string name;
    bool autostop = false;
    std::vector<std::unique_ptr<DatabaseInst>> dbs;
    DatabaseInst* Find(std::string_view dbn) const;
    DatabaseInst* FindFile(std::string_view file) const;
    // Attaches a new database instance to this engine.
    DatabaseInst* Add(std::string name, std::string file, bool autostop);
};

struct ConnVariable {
    std::string type;
    Value value;
};

struct ColumnInfo {
    std::string name;
    int16_t type = 0;  // described type without the nullable bit
    int16_t len = 0;
    bool nullable = true;
};

// A prepared statement.
struct Prepared {
    enum Kind {
        Query,
        Dml,
        Ddl,
        Other,
        Commit,
        Rollback,
        Begin,
        CreateVar,
        DropVar,
        SetVar,
        SetOption,
        Unsupported,
        Invalid,
        Procedure
    };
    Kind kind = Other;
    std::string original;
    Translated tr;                 // SQLite form (sqlite kinds) or the SET expression
    sqlite3_stmt* st = nullptr;    // compiled for describe and execute
    std::vector<ColumnInfo> cols;  // result columns
    bool usesCatalog = false;
    QueryShape shape;
    std::string name;      // variable or option
    std::string text;      // variable type, option value
    std::string ddlTable;  // CREATE/DROP TABLE: the table, for ownership
    std::string ddlOwner;
    bool ddlCreate = false;
    std::shared_ptr<ProcStatement> proc;  // kind Procedure
    int8_t keyOrder = -1;  // rows in an order a key gives, read backward alike (-1 not asked yet)
    ~Prepared() { sqlite3_finalize(st); }
    size_t MarkerCount() const { return tr.markers.size(); }
};

class Connection;

// A row as a cursor keeps it: each value's type and number in a cell, the
// text and bytes of all in one buffer, reused as the window moves on.
struct Row {
    struct Cell {
        int type = SQLITE_NULL;
        uint32_t n = 0;
        union {
            int64_t i = 0;
            double d;
            size_t off;  // into bytes
        };
    };
    std::vector<Cell> cells;
    std::unique_ptr<char[]> bytes;
    size_t used = 0, room = 0;

    void Clear(int n) {
        if (cells.size() != size_t(n))
            cells.resize(size_t(n));
        used = 0;
    }
    void Put(int c, const ValueView& v) {
        Cell& k = cells[size_t(c)];
        k.type = v.type;
        if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
            k.n = uint32_t(v.n);
            k.off = used;
            if (v.n > room - used)
                Grow(v.n);
            CopyBytes(bytes.get() + used, v.p, v.n);
            used += v.n;
        } else if (v.type == SQLITE_FLOAT) {
            k.d = v.d;
        } else {
            k.i = v.i;
        }
    }
    void Grow(size_t n);  // room for n more bytes
    // Columns 0..n-1 of a stepped statement.
    void Read(sqlite3_stmt* st, int n);
    ValueView At(int c) const {
        const Cell& k = cells[size_t(c)];
        ValueView v;
        v.type = k.type;
        if (k.type == SQLITE_TEXT || k.type == SQLITE_BLOB) {
            v.p = k.n ? bytes.get() + k.off : "";
            v.n = k.n;
        } else if (k.type == SQLITE_FLOAT) {
            v.d = k.d;
        } else {
            v.i = k.i;
        }
        return v;
    }
    Value Get(int c) const { return At(c).ToValue(); }
};

class Cursor {
public:
    std::string name;
    int16_t number = 0;
    unsigned options = 0;
    Connection* conn = nullptr;
    std::shared_ptr<Prepared> prep;
    bool open = false;
    bool noResult = false;
    sqlite3_stmt* st = nullptr;
    int ncols = 0;
    bool hasRowid = false;  // hidden last column
    std::vector<Value> params;
    int64_t pos = -1;    // -1 before the first row; total after the last
    int64_t total = -1;  // rows, once the end was reached
    bool updatable = false;
    std::string table;
    std::vector<std::string> origins;  // table column per result column ("" for expressions)
    std::string readback;              // select list of one row by rowid
    std::string keyedSql;              // the query with the rowid last, for a key list
    std::string rangeback;             // rows by a range of rowids, in rowid order
    std::string tailSql;               // the query in reverse order, where a key orders it
    std::shared_ptr<ProcRun> run;      // a procedure call behind the cursor
    // pos counts from the end: 1 the last row, 0 after it (the size of the
    // result is not known yet).
    bool fromEnd = false;

    ~Cursor() { Close(); }
    void Close();
    // Slots of the caller that a row stepped now is written into straight
    // from the statement: done tells it was, status (of column failed)
    // the refusal of a slot, whose row is kept all the same.
    struct Fill {
        SQLVAR* vars = nullptr;
        bool done = false;
        int32_t status = 0;
        int failed = 0;
    };
    // Row r (0-based) of the result; nullptr past the end or on error
    // (error set to true, status in the SQLCA).
    Row* GetRow(int64_t r, bool& error, Fill* fill = nullptr) {
        // The next row of a forward read: one step, nothing else to test.
        if (r == stRow_ + 1 && !stDone_)
            return Step(error, fill) ? &ring_[size_t(r) & (cap_ - 1)] : nullptr;
        return FindRow(r, error, fill);
    }
    bool EnsureTotal(bool& error);
    // Row e from the end (1 the last), read through the reversed query;
    // nullptr before the first row (total is known then) or on error.
    Row* TailRow(int64_t e, bool& error);
    // The reversed query, prepared when first wanted (a forward read never wants it).
    bool HasTail() { return tail_ || (!tailSql.empty() && OpenTail()); }
    // The row at pos, in the cursor's own counting; nullptr where none.
    Row* Current(bool& error) {
        if (fromEnd)
            return pos > 0 ? TailRow(pos, error) : nullptr;
        return pos >= 0 ? GetRow(pos, error) : nullptr;
    }
    // The row kept for position p (start or end counting) without a read;
    // fresh tells whether it was read for this fetch.
    Row* Kept(int64_t p, bool fromEndSide, bool& fresh);
    bool OpenTail();
    // Rows ahead loaded by key from here on were not handed out yet.
    int64_t ahead_ = INT64_MAX;
    void ReserveRing(size_t rows);
    void Restart();
    // Lets go of the read snapshot the statement holds; the next step runs
    // it again up to where it was.
    void Park();

    int64_t want_ = 1;  // rows the fetch at hand delivers from the row it asks for

private:
    Row* FindRow(int64_t r, bool& error, Fill* fill);
    bool Step(bool& error, Fill* fill = nullptr);
    void FillRow(Row& row, int n, Fill* fill);
    int StepRaw();
    bool BeginKeys();
    Row* LoadByKey(int64_t r, bool forward, bool& error);
    bool LoadRange(int64_t lo, int64_t hi, bool& error);
    std::vector<Row> ring_;
    size_t cap_ = 0;
    int64_t ringStart_ = 0, ringLen_ = 0;
    int64_t stRow_ = -1;  // last row produced by st
    bool stDone_ = false;
    bool parked_ = false;
    bool Resume(bool& error);
    // Once a fetch goes back past the window, the rowid of every row stepped,
    // so that rows behind the window are read again by key.
    bool keyed_ = false;
    std::vector<int64_t> keys_;
    sqlite3_stmt* byKey_ = nullptr;
    sqlite3_stmt* byRange_ = nullptr;
    // The reversed query and a window of its latest rows (index 0 the last
    // row of the result).
    sqlite3_stmt* tail_ = nullptr;
    std::vector<Row> tailRing_;
    int64_t tailStart_ = 0, tailLen_ = 0, tailRow_ = -1;
    bool tailDone_ = false, tailParked_ = false;
    bool StepTail(bool& error);
    friend class Connection;
};

class Connection {
public:
    SQLCA* ca = nullptr;
    // engine and db belong to the registry: read and written under its lock
    // only, since an engine stop on another thread frees them.
    Engine* engine = nullptr;
    DatabaseInst* db = nullptr;
    std::string dbFile;  // the database's file ("" for the utility database), fixed at connect
    sqlite3* h = nullptr;
    // Reads rows back while a cursor's statement still holds h's snapshot,
    // so a refetch sees what other connections committed since.
    sqlite3* reader = nullptr;
    std::string user;
    int userId = 0;
    std::string engineName, dbName;  // kept for info after a drop
    Params options;
    std::map<std::string, ConnVariable, CiLess> vars;
    std::map<int, std::shared_ptr<Prepared>> stmts;
    std::map<std::string, std::unique_ptr<Cursor>, CiLess> cursors;
    std::vector<std::string> users;  // owner names
    int64_t catalogCookie = -1;
    bool catalogTables = false;
    std::atomic<bool> working{false};
    std::atomic<bool> dropped{false};

    ~Connection();

    // Statements. Each sets the status of the call in ca.
    std::shared_ptr<Prepared> Build(std::string_view sql);  // nullptr: status set
    bool Prepare(const char* sql, int16_t* number, SQLDA* out);
    std::shared_ptr<Prepared> Find(const int16_t* number);
    void Drop(const int16_t* number);
    void Describe(const Prepared& p, SQLDA* da, unsigned what);
    void DescribeNames(const Prepared& p, Cursor* cur, SQLDA* da, unsigned which);
    bool Execute(Prepared& p, SQLDA* in, SQLDA* out);
    void ExecuteImmediate(const char* sql);
    bool Commit();
    bool Rollback();
    bool EnsureTransaction();
    bool Exec(const char* sql);  // plain SQLite text, status on failure
    // Steps a statement that writes. When the connection's open cursors
    // hold a read snapshot that another connection's commit made old (or
    // another writer holds the lock), the cursors let go of it, an
    // unwritten transaction starts again and the write waits its turn.
    int StepWrite(sqlite3_stmt* st);

    // Cursors.
    void Declare(const char* cursor, const int16_t* number, unsigned options);
    void Open(const char* cursor, const int16_t* number, SQLDA* in, unsigned options);
    Cursor* FindCursor(const char* cursor, bool mustBeOpen);
    void CloseCursor(const char* cursor);
    void Fetch(const char* cursor, unsigned kind, int32_t offset, SQLDA* out, unsigned count,
               bool positionOnly);
    void GetData(const char* cursor, unsigned column, int32_t offset, SQLDA* out);
    void Update(const char* cursor, SQLDA* changes);
    void PutInto(const char* cursor, SQLDA* in, SQLDA* out);
    void Delete(const char* cursor);
    void Explain(const char* cursor, SQLDA* out);

    // Options and variables.
    void GetOption(const char* name, SQLDA* out);
    void SetOption(const char* name, SQLDA* value);
    const Value* FindVariable(std::string_view name) const;

    // Catalog tables, rebuilt when the schema changed.
    bool EnsureCatalog();
    bool IsOwner(std::string_view name) const;
    TranslateContext Context(bool withVariables) const;

private:
    bool BindParams(sqlite3_stmt* st, const Prepared& p, SQLDA* in, std::vector<Value>* keep);
    bool RunSetVariable(Prepared& p, SQLDA* in);
    bool RunSetOption(Prepared& p);
    void DescribeColumns(Prepared& p, const std::shared_ptr<SchemaColumns>& schema);
    bool ReadRowback(Cursor& c, int64_t rowid, Row& row);
    // The open cursor a positioned change goes through; nullptr: status set.
    Cursor* ChangeableCursor(const char* cursor);
    // The row under that cursor an update or delete changes; nullptr: status set.
    Row* RowToChange(const char* cursor, Cursor*& c);
};

// Process-wide registry of one loaded library.
struct Registry {
    std::mutex m;
    std::vector<std::unique_ptr<Engine>> engines;
    std::map<SQLCA*, std::unique_ptr<Connection>> conns;
    std::map<SQLCA*, std::array<asa::Tdb_callback, asa::DB_CALLBACK_KIND_COUNT>> callbacks;

    Engine* FindEngine(std::string_view name);
    void RemoveEngine(Engine* e);
    void DropConnectionsOf(Engine* e, DatabaseInst* db);
};
Registry& Reg();

// Connection of an SQLCA: nullptr with -101 (none) or -308 (dropped; the
// connection is removed) left in the SQLCA.
Connection* ConnectionOf(SQLCA* ca);

// Session calls (Registry.cpp).
bool Connect(SQLCA* ca, const char* parms);
void Disconnect(SQLCA* ca);
bool StartEngine(SQLCA* ca, const char* parms);
void StopEngine(SQLCA* ca, const char* parms);
bool StartDatabase(SQLCA* ca, const char* parms);
void StopDatabase(SQLCA* ca, const char* parms);
bool FindEngineByName(const char* name);
void ResetAll();
int EngineCount();

// How long a connection waits for another one's lock before it gives up.
constexpr int kBusyTimeoutMs = 2000;
// The most bytes of a database file a connection maps (see OpenDatabaseFile for when it does).
constexpr long long kMmapBytes = 256LL << 20;

// Database files (Database.cpp).
int CreateDatabaseFile(const std::string& path, const std::string& user,
                       const std::string& password, std::string& message);
// Puts a connection's handle under SQLite's defensive settings and an
// authorizer that refuses what reaches past the database (attach, vacuum
// into, pragmas that change anything, extension loading).
void Confine(sqlite3* h);
// Opens an existing database file; status and text on failure.
sqlite3* OpenDatabaseFile(const std::string& file, int& status, std::string& message);
std::string AbsolutePath(const std::string& path);

// Test control answers (Control.cpp).
int AcceptedVersion();
std::string EngineVersionText();

}  // namespace slxlib
