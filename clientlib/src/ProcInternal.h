// Shared by the units of the procedure facility: the definitions in the
// database file (ProcCatalog.cpp), the interpreter (ProcRun.cpp) and the
// entry points (Procedures.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"
#include "ProcParser.h"
#include "Procedures.h"

namespace slxlib {

inline bool IsName(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}
inline bool IsOp(const Token& t, std::string_view op) {
    return t.kind == Tok::Op && t.text == op;
}

// ---------------------------------------------------------------------------
// Definitions in the database file.

// The table of the definitions in the database file.
extern const char* kProcTable;

struct Stmt {
    sqlite3_stmt* st = nullptr;
    int rc = SQLITE_OK;
    Stmt(sqlite3* h, const std::string& sql) {
        rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    }
    ~Stmt() { sqlite3_finalize(st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

bool TableExists(sqlite3* h);
int UserIdOf(Connection& c, std::string_view name);
std::shared_ptr<ProcDef> Parse(int64_t id, int creator, const std::string& defn, std::string& err);
// The alert procedures, by their place; nullptr past the last.
std::shared_ptr<ProcDef> NativeDef(size_t index);
std::shared_ptr<ProcDef> FindNative(std::string_view name);
// The procedure a call names: the caller's own before another owner's.
std::shared_ptr<ProcDef> Lookup(Connection& c, const std::string& owner, const std::string& name);

// ---------------------------------------------------------------------------
// Calls.

struct Var {
    Value v;
    TypeInfo ti;
};
using Vars = std::map<std::string, Var, CiLess>;

// ---------------------------------------------------------------------------
// Statements of the facility.

struct ProcStatement {
    enum Kind { Create, Drop, Call, Message, Waitfor };
    Kind kind = Call;
    std::string sql;
    // create / drop
    std::shared_ptr<ProcDef> def;  // also the procedure a call names
    std::string owner, name;
    bool replace = false;
    bool ifExists = false;
    // call
    bool returnMarker = false;
    struct Arg {
        bool marker = false;
        size_t markerIndex = 0;
        std::vector<Token> expr;
    };
    std::vector<Arg> args;
    size_t markerCount = 0;
    // message / waitfor
    ProcInstr instr;
};

struct ProcRun {
    std::shared_ptr<ProcDef> def;
    Vars vars;
    size_t pc = 0;
    bool finished = false;
    Value ret;
    std::shared_ptr<Prepared> rs;  // the current result set
    std::vector<Value> rsValues;   // its marker values
};

enum class Outcome { Finished, ResultSet, Failed };

struct OutEntry {
    std::string name;
    TypeInfo ti;
    int param = -1;  // -1: the return value
};

// Runs from the current instruction up to the end, a RETURN, or (when
// results are wanted) the next result set.
Outcome Run(Connection& c, ProcRun& r, bool wantResults);
// Reads the arguments of a call into the parameters of the run.
bool BindArgs(Connection& c, const ProcStatement& s, ProcRun& r, SQLDA* in);
// The output describe of a call: the return value and the out and inout
// markers; without those, the declared result columns.
std::vector<OutEntry> Outputs(const ProcStatement& s, bool& resultColumns);
// The output values into the caller's variables; false with the status
// when a variable refuses its value.
bool WriteOutputs(Connection& c, const ProcStatement& s, ProcRun& r, SQLDA* out);
bool CallNative(Connection& c, ProcRun& r);
// Puts the run's current result set under the cursor.
bool Install(Connection& c, Cursor& cur, ProcRun& r);
void NoMoreResults(Connection& c, Cursor& cur);
bool ExecuteCreate(Connection& c, ProcStatement& s);
bool ExecuteDrop(Connection& c, ProcStatement& s);
// Other connections keep their catalog until the schema changes: make it change.
void TouchSchema(Connection& c);
bool InsertCatalogRows(Connection& c, const ProcDef& d, int64_t id);

}  // namespace slxlib
