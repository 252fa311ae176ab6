// Procedure definitions kept in the database file as their CREATE text, and
// the built-in alert procedures; the lookup of the procedure a call names.
#include <mutex>

#include "Alerts.h"
#include "ProcInternal.h"

namespace slxlib {

const char* kProcTable =
    "CREATE TABLE IF NOT EXISTS main.slx_procedure(proc_id INTEGER PRIMARY KEY, creator INTEGER "
    "NOT NULL,"
    " proc_name TEXT NOT NULL COLLATE NOCASE, proc_defn TEXT NOT NULL, UNIQUE(creator, proc_name))";

bool TableExists(sqlite3* h) {
    Stmt s(h, "SELECT 1 FROM main.sqlite_schema WHERE name='slx_procedure'");
    return s.st && sqlite3_step(s.st) == SQLITE_ROW;
}

int UserIdOf(Connection& c, std::string_view name) {
    Stmt s(c.h, "SELECT user_id FROM main.slx_user WHERE user_name=?1");
    if (!s.st)
        return -1;
    sqlite3_bind_text(s.st, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(s.st) == SQLITE_ROW ? sqlite3_column_int(s.st, 0) : -1;
}

namespace {

// Owner of the alert procedures: the database's first DBA user.
constexpr int kAlertCreator = 1;

}  // namespace

std::shared_ptr<ProcDef> Parse(int64_t id, int creator, const std::string& defn, std::string& err) {
    std::string tokErr;
    auto toks = Tokenize(defn, &tokErr);
    if (!tokErr.empty()) {
        err = tokErr;
        return nullptr;
    }
    auto d = std::make_shared<ProcDef>();
    std::string owner;
    bool replace = false;
    if (toks.size() < 3 || !ParseProcDefinition(toks, *d, owner, replace, err))
        return nullptr;
    d->id = id;
    d->creator = creator;
    d->defn = defn;
    return d;
}

std::vector<std::shared_ptr<ProcDef>>& gNatives = *new std::vector<std::shared_ptr<ProcDef>>;
SLX_FREE_AT_UNLOAD(gNatives)

std::shared_ptr<ProcDef> NativeDef(size_t index) {
    static auto& defs = gNatives;
    static std::once_flag once;
    std::call_once(once, [] {
        const auto& decl = AlertDeclarations();
        for (size_t i = 0; i < decl.size(); ++i) {
            std::string err;
            auto d = Parse(int64_t(i + 1), kAlertCreator, decl[i], err);
            if (d)
                d->native = true;
            defs.push_back(d);
        }
    });
    return index < defs.size() ? defs[index] : nullptr;
}

std::shared_ptr<ProcDef> FindNative(std::string_view name) {
    for (size_t i = 0;; ++i) {
        auto d = NativeDef(i);
        if (!d)
            return nullptr;
        if (IEquals(d->name, name))
            return d;
    }
}

// The procedure a call names: the caller's own before another owner's.
std::shared_ptr<ProcDef> Lookup(Connection& c, const std::string& owner, const std::string& name) {
    int creator = -1;
    if (!owner.empty()) {
        creator = UserIdOf(c, owner);
        if (creator < 0)
            return nullptr;
    }
    if (TableExists(c.h)) {
        std::string sql =
            "SELECT proc_id, creator, proc_defn FROM main.slx_procedure WHERE proc_name=?1";
        if (creator >= 0)
            sql += " AND creator=?2";
        sql += " ORDER BY creator=?3 DESC, creator LIMIT 1";
        Stmt s(c.h, sql);
        if (s.st) {
            sqlite3_bind_text(s.st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (creator >= 0)
                sqlite3_bind_int(s.st, 2, creator);
            sqlite3_bind_int(s.st, 3, c.userId);
            if (sqlite3_step(s.st) == SQLITE_ROW) {
                std::string err;
                const char* defn = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 2));
                return Parse(sqlite3_column_int64(s.st, 0), sqlite3_column_int(s.st, 1),
                             defn ? defn : "", err);
            }
        }
    }
    auto n = FindNative(name);
    if (n && (creator < 0 || creator == n->creator))
        return n;
    return nullptr;
}

}  // namespace slxlib
