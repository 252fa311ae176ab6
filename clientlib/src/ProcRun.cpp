// The interpreter of procedure bodies: values of variables, a body compiled
// into a flat program with jumps (so a call can stop at a result set and go
// on at resume), calls, and creating and dropping definitions.
#include <cstdlib>

#include "Alerts.h"
#include "ColumnStore.h"
#include "Events.h"
#include "ProcInternal.h"
#include "TypeMap.h"

namespace slxlib {

namespace {

// ---------------------------------------------------------------------------
// Values.

bool IsIntType(int16_t d) {
    return d == asa::DT_INT || d == asa::DT_SMALLINT || d == asa::DT_TINYINT ||
           d == asa::DT_BIGINT || d == asa::DT_UNSINT || d == asa::DT_UNSSMALLINT ||
           d == asa::DT_UNSBIGINT || d == asa::DT_BIT;
}
bool IsFloatType(int16_t d) {
    return d == asa::DT_DOUBLE || d == asa::DT_FLOAT || d == asa::DT_DECIMAL;
}
bool IsTextType(int16_t d) {
    return d == asa::DT_VARCHAR || d == asa::DT_FIXCHAR || d == asa::DT_LONGVARCHAR ||
           d == asa::DT_STRING || d == asa::DT_DATE || d == asa::DT_TIME || d == asa::DT_TIMESTAMP;
}

// Converts v to a variable of the declared type: 0, or the status that
// refuses it (-157 no value of the type, -158 out of its range, with the
// refused value in refused).
int32_t Coerce(const TypeInfo& ti, Value& v, std::string& refused) {
    if (v.IsNull())
        return 0;
    if (IsIntType(ti.described)) {
        // Integers hold what a column of the type holds; a type known only
        // by SQLite's affinity is held to 64 bits.
        TypeInfo range = ti;
        if (!ti.exact)
            range.described = asa::DT_BIGINT;
        Value num;
        std::string text;
        if (v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT) {
            num = v;
        } else {
            text = v.AsText();
            if (!ParseNumber(text, num))
                return asa::SQLE_CONVERSION_ERROR;
        }
        return FitInteger(range, num, text.empty() ? nullptr : &text, v, refused);
    }
    if (IsFloatType(ti.described)) {
        if (v.type == SQLITE_FLOAT)
            return 0;
        if (v.type == SQLITE_INTEGER) {
            v.SetFloat(double(v.i));
            return 0;
        }
        std::string s = Trim(v.AsText());
        char* endp = nullptr;
        double d = std::strtod(s.c_str(), &endp);
        if (s.empty() || *endp)
            return asa::SQLE_CONVERSION_ERROR;
        v.SetFloat(d);
        return 0;
    }
    if (IsTextType(ti.described)) {
        if (v.type != SQLITE_TEXT)
            v.SetText(v.AsText());
        return 0;
    }
    if (ti.described == asa::DT_BINARY || ti.described == asa::DT_LONGBINARY) {
        if (v.type != SQLITE_BLOB)
            v.SetBlob(v.AsText());
    }
    return 0;
}

// Coerce, with a refusal left in the SQLCA: a value out of range by itself,
// one of no such type by name (its own text when no name is given).
bool CoerceOrFail(Connection& c, const TypeInfo& ti, Value& v, const std::string* name = nullptr) {
    std::string refused;
    const int32_t status = Coerce(ti, v, refused);
    if (status == asa::SQLE_VALUE_OUT_OF_RANGE)
        SetStatus(c.ca, status, refused);
    else if (status)
        SetStatus(c.ca, status, name ? *name : v.AsText());
    return status == 0;
}

// Replaces the variables of the frame by markers; values in marker order.
std::vector<Token> Substitute(const Vars& vars, const std::vector<Token>& t,
                              std::vector<Value>& values) {
    std::vector<Token> o;
    o.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind == Tok::Marker) {
            // Host markers are not known inside a body.
            o.push_back(Token{Tok::Ident, "\x01", "\x01"});
            continue;
        }
        if (IsName(k)) {
            bool dotted = (i > 0 && t[i - 1].kind == Tok::Dot) ||
                          (i + 1 < t.size() && t[i + 1].kind == Tok::Dot);
            bool call = i + 1 < t.size() && t[i + 1].kind == Tok::LParen;
            bool alias = i > 0 && t[i - 1].Is("as");
            auto it = dotted || call || alias ? vars.end() : vars.find(k.name);
            if (it != vars.end()) {
                values.push_back(it->second.v);
                o.push_back(Token{Tok::Marker, "?", ""});
                continue;
            }
        }
        o.push_back(k);
    }
    return o;
}

bool UsesCatalog(const std::vector<Token>& t) {
    static const char* names[] = {"systable",    "syscolumn",    "sysdomain",
                                  "sysindex",    "sysixcol",     "sysprocedure",
                                  "sysprocparm", "sysuserperms", "dummy"};
    for (const auto& k : t)
        if (IsName(k))
            for (const char* n : names)
                if (IEquals(k.name, n))
                    return true;
    return false;
}

// Compiles tokens with markers for the values; nullptr with status set.
sqlite3_stmt* Compile(Connection& c, const std::vector<Token>& t, const std::vector<Value>& values,
                      std::string prefix = {}) {
    if (UsesCatalog(t) && !c.EnsureCatalog())
        return nullptr;
    Translated tr = Translate(t, c.Context(false));
    if (tr.markers.size() != values.size()) {
        SetStatus(c.ca, asa::SQLE_INVALID_HOST_VAR, "host variable in a procedure");
        return nullptr;
    }
    std::string sql = prefix + Emit(tr.tokens);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.h, sql.c_str(), int(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        if (rc != SQLITE_OK)
            SetSqliteError(c.ca, c.h, rc);
        else
            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, sql);
        sqlite3_finalize(st);
        return nullptr;
    }
    for (size_t i = 0; i < values.size(); ++i)
        values[i].Bind(st, int(i + 1));
    return st;
}

bool Eval(Connection& c, const Vars& vars, const std::vector<Token>& expr, Value& out) {
    std::vector<Value> values;
    auto t = Substitute(vars, expr, values);
    sqlite3_stmt* st = Compile(c, t, values, "SELECT ");
    if (!st)
        return false;
    int rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW;
    if (ok)
        out.FromColumn(st, 0);
    else
        SetSqliteError(c.ca, c.h, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    sqlite3_finalize(st);
    return ok;
}

// 'hh:mm:ss[.fff]' (also mm:ss or seconds) as milliseconds; -1 when malformed.
int64_t ParseDelay(const std::string& text) {
    std::string s = Trim(text);
    if (s.empty())
        return -1;
    int64_t parts[3] = {0, 0, 0};
    int n = 0;
    double frac = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (n == 3)
            return -1;
        size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j == i)
            return -1;
        parts[n++] = std::strtoll(s.substr(i, j - i).c_str(), nullptr, 10);
        i = j;
        if (i < s.size() && s[i] == ':') {
            ++i;
            continue;
        }
        if (i < s.size() && s[i] == '.') {
            frac = std::strtod(("0" + s.substr(i)).c_str(), nullptr);
            i = s.size();
        }
        if (i < s.size())
            return -1;
    }
    int64_t secs = 0;
    for (int k = 0; k < n; ++k)
        secs = secs * 60 + parts[k];
    return secs * 1000 + int64_t(frac * 1000);
}

bool Cancelled(Connection& c) {
    if (!CancelPending(c.ca))
        return false;
    SetStatus(c.ca, asa::SQLE_INTERRUPTED);
    return true;
}

bool RunSql(Connection& c, ProcRun& r, const std::vector<Token>& stmt, std::vector<Value>* row) {
    std::vector<Value> values;
    auto t = Substitute(r.vars, stmt, values);
    sqlite3_stmt* st = Compile(c, t, values);
    if (!st)
        return false;
    int rc = sqlite3_step(st);
    bool ok = true;
    if (row) {
        if (rc == SQLITE_ROW) {
            int n = sqlite3_column_count(st);
            row->resize(size_t(n));
            for (int i = 0; i < n; ++i)
                (*row)[size_t(i)].FromColumn(st, i);
            if (sqlite3_step(st) == SQLITE_ROW) {
                SetStatus(c.ca, asa::SQLE_TOO_MANY_RECORDS);
                ok = false;
            }
        } else if (rc == SQLITE_DONE) {
            row->clear();
        } else {
            SetSqliteError(c.ca, c.h, rc);
            ok = false;
        }
    } else {
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            SetSqliteError(c.ca, c.h, rc);
            ok = false;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

bool Assign(Connection& c, ProcRun& r, const std::string& name, Value v) {
    auto it = r.vars.find(name);
    if (it == r.vars.end()) {
        SetStatus(c.ca, asa::SQLE_COLUMN_NOT_FOUND, name);
        return false;
    }
    if (!CoerceOrFail(c, it->second.ti, v))
        return false;
    it->second.v = std::move(v);
    return true;
}

bool Truth(const Value& v) {
    if (v.IsNull())
        return false;
    if (v.type == SQLITE_INTEGER)
        return v.i != 0;
    if (v.type == SQLITE_FLOAT)
        return v.d != 0;
    return std::strtod(v.AsText().c_str(), nullptr) != 0;
}

}  // namespace

// Runs from the current instruction up to the end, a RETURN, or (when
// results are wanted) the next result set.
Outcome Run(Connection& c, ProcRun& r, bool wantResults) {
    const auto& prog = r.def->prog;
    while (r.pc < prog.size()) {
        if (Cancelled(c))
            return Outcome::Failed;
        const ProcInstr& in = prog[r.pc];
        size_t next = r.pc + 1;
        switch (in.op) {
            case ProcInstr::Declare: {
                if (r.vars.count(in.name)) {
                    SetStatus(c.ca, asa::SQLE_VARIABLE_EXISTS, in.name);
                    return Outcome::Failed;
                }
                Var v;
                v.ti = MapDeclaredType(in.type);
                if (!in.expr.empty() && !Eval(c, r.vars, in.expr, v.v))
                    return Outcome::Failed;
                if (!CoerceOrFail(c, v.ti, v.v))
                    return Outcome::Failed;
                r.vars[in.name] = std::move(v);
                break;
            }
            case ProcInstr::Set: {
                Value v;
                if (!Eval(c, r.vars, in.expr, v) || !Assign(c, r, in.name, std::move(v)))
                    return Outcome::Failed;
                break;
            }
            case ProcInstr::SelectInto: {
                std::vector<Value> row;
                if (!RunSql(c, r, in.expr, &row))
                    return Outcome::Failed;
                if (!row.empty()) {
                    if (row.size() != in.names.size()) {
                        SetStatus(c.ca, asa::SQLE_INVALID_HOST_VAR, "select into");
                        return Outcome::Failed;
                    }
                    for (size_t i = 0; i < row.size(); ++i)
                        if (!Assign(c, r, in.names[i], row[i]))
                            return Outcome::Failed;
                }
                break;
            }
            case ProcInstr::Exec: {
                bool dml =
                    !in.expr.empty() && !in.expr[0].Is("commit") && !in.expr[0].Is("rollback");
                if (!dml) {
                    if (!(in.expr[0].Is("commit") ? c.Commit() : c.Rollback()))
                        return Outcome::Failed;
                    break;
                }
                if (!c.EnsureTransaction() || !RunSql(c, r, in.expr, nullptr))
                    return Outcome::Failed;
                break;
            }
            case ProcInstr::Result: {
                if (!wantResults) {
                    if (!RunSql(c, r, in.expr, nullptr))
                        return Outcome::Failed;
                    break;
                }
                std::vector<Value> values;
                auto t = Substitute(r.vars, in.expr, values);
                auto p = c.Build(Emit(t));
                if (!p)
                    return Outcome::Failed;
                if (p->kind != Prepared::Query || p->MarkerCount() != values.size()) {
                    SetStatus(c.ca, asa::SQLE_INVALID_STATEMENT, "result set");
                    return Outcome::Failed;
                }
                r.rs = p;
                r.rsValues = std::move(values);
                r.pc = next;
                return Outcome::ResultSet;
            }
            case ProcInstr::Return: {
                if (!in.expr.empty()) {
                    Value v;
                    if (!Eval(c, r.vars, in.expr, v))
                        return Outcome::Failed;
                    r.ret = v;
                }
                r.pc = prog.size();
                r.finished = true;
                return Outcome::Finished;
            }
            case ProcInstr::Message: {
                Value v;
                if (!Eval(c, r.vars, in.expr, v))
                    return Outcome::Failed;
                if (in.toClient)
                    FireMessage(c.ca, in.msgType, 0, v.IsNull() ? std::string() : v.AsText());
                break;
            }
            case ProcInstr::Waitfor: {
                Value v;
                if (!Eval(c, r.vars, in.expr, v))
                    return Outcome::Failed;
                int64_t ms = ParseDelay(v.AsText());
                if (ms < 0) {
                    SetStatus(c.ca, asa::SQLE_CONVERSION_ERROR, v.AsText());
                    return Outcome::Failed;
                }
                if (!Delay(c, std::chrono::milliseconds(ms)))
                    return Outcome::Failed;
                break;
            }
            case ProcInstr::JumpIfNot: {
                Value v;
                if (!Eval(c, r.vars, in.expr, v))
                    return Outcome::Failed;
                if (!Truth(v))
                    next = in.target;
                break;
            }
            case ProcInstr::Jump:
                next = in.target;
                break;
        }
        r.pc = next;
    }
    r.finished = true;
    return Outcome::Finished;
}

// Reads the arguments of a call into the parameters of the run.
bool BindArgs(Connection& c, const ProcStatement& s, ProcRun& r, SQLDA* in) {
    r.def = s.def;
    r.vars.clear();
    r.ret = Value();
    if (!s.def->function)
        r.ret.SetInt(0);
    const auto& params = s.def->params;
    for (size_t i = 0; i < params.size(); ++i) {
        const ProcParam& p = params[i];
        Var v;
        v.ti = p.ti;
        if (i < s.args.size()) {
            const auto& a = s.args[i];
            if (a.marker) {
                if (p.in && in && int(a.markerIndex) < Entries(in) &&
                    !ReadEntry(c.ca, &c, in->sqlvar[a.markerIndex], v.v))
                    return false;
            } else if (!Eval(c, Vars(), a.expr, v.v)) {
                return false;
            }
        } else if (p.hasDefault && !Eval(c, Vars(), p.def, v.v)) {
            return false;
        }
        if (!p.in && !(i < s.args.size() && !s.args[i].marker))
            v.v.SetNull();
        if (!CoerceOrFail(c, p.ti, v.v, &p.name))
            return false;
        r.vars[p.name] = std::move(v);
    }
    return true;
}

// The output describe of a call: the return value and the out and inout
// markers; without those, the declared result columns.
std::vector<OutEntry> Outputs(const ProcStatement& s, bool& resultColumns) {
    std::vector<OutEntry> o;
    resultColumns = false;
    const ProcDef& d = *s.def;
    if (s.returnMarker)
        o.push_back({d.name, MapDeclaredType(d.function ? d.returnType : "integer"), -1});
    for (size_t i = 0; i < s.args.size() && i < d.params.size(); ++i)
        if (s.args[i].marker && d.params[i].out)
            o.push_back({d.params[i].name, d.params[i].ti, int(i)});
    if (o.empty() && d.hasResult) {
        resultColumns = true;
        for (const auto& c : d.result)
            o.push_back({c.name, c.ti, -1});
    }
    return o;
}

// The output values into the caller's variables; false with the status
// when a variable refuses its value.
bool WriteOutputs(Connection& c, const ProcStatement& s, ProcRun& r, SQLDA* out) {
    if (!out)
        return true;
    bool resultColumns = false;
    auto outs = Outputs(s, resultColumns);
    if (resultColumns)
        return true;
    for (size_t k = 0; k < outs.size() && int(k) < Entries(out); ++k) {
        const Value& v =
            outs[k].param < 0 ? r.ret : r.vars[s.def->params[size_t(outs[k].param)].name].v;
        SQLVAR& e = out->sqlvar[k];
        // A long binary entry has no layout of its own here (the driver binds
        // such outputs as text): its value is refused, as for an input.
        if ((e.sqltype & asa::DT_TYPES) == asa::DT_LONGBINARY && !v.IsNull()) {
            SetStatus(c.ca, asa::SQLE_INVALID_HOST_VAR,
                      "type " + std::to_string(asa::DT_LONGBINARY));
            return false;
        }
        if (int32_t status = PutEntry(v, e)) {
            SetPutStatus(c.ca, status, v, e);
            return false;
        }
    }
    return true;
}

bool CallNative(Connection& c, ProcRun& r) {
    std::vector<Value> args;
    for (const auto& p : r.def->params)
        args.push_back(r.vars[p.name].v);
    int64_t result = 0;
    if (!AlertCall(c, r.def->name, args, result))
        return false;
    for (size_t i = 0; i < args.size(); ++i) {
        Var& v = r.vars[r.def->params[i].name];
        v.v = args[i];
        std::string refused;
        Coerce(v.ti, v.v, refused);
    }
    r.ret.SetInt(result);
    r.finished = true;
    return true;
}

// Puts the run's current result set under the cursor.
bool Install(Connection& c, Cursor& cur, ProcRun& r) {
    std::string text = Emit(r.rs->tr.tokens);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.h, text.c_str(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        SetSqliteError(c.ca, c.h, rc == SQLITE_OK ? SQLITE_ERROR : rc);
        sqlite3_finalize(st);
        return false;
    }
    for (size_t i = 0; i < r.rsValues.size(); ++i)
        r.rsValues[i].Bind(st, int(i + 1));
    int32_t count = 0;
    {
        std::string sql = "SELECT count(*) FROM (" + text + ")";
        sqlite3_stmt* cs = nullptr;
        if (sqlite3_prepare_v2(c.h, sql.c_str(), -1, &cs, nullptr) == SQLITE_OK) {
            for (size_t i = 0; i < r.rsValues.size(); ++i)
                r.rsValues[i].Bind(cs, int(i + 1));
            if (sqlite3_step(cs) == SQLITE_ROW)
                count = sqlite3_column_int(cs, 0);
        }
        sqlite3_finalize(cs);
    }
    if (cur.st)
        sqlite3_finalize(cur.st);
    cur.st = st;
    cur.Restart();
    cur.ncols = int(r.rs->cols.size());
    cur.hasRowid = false;
    cur.updatable = false;
    cur.table.clear();
    cur.origins.clear();
    cur.readback.clear();
    cur.rangeback.clear();
    cur.params = r.rsValues;
    cur.noResult = false;
    cur.open = true;
    cur.pos = -1;
    cur.total = -1;
    cur.ReserveRing(256);
    SetStatus(c.ca, 0);
    c.ca->sqlerrd[2] = count;
    return true;
}

void NoMoreResults(Connection& c, Cursor& cur) {
    cur.open = true;
    cur.noResult = true;
    cur.pos = -1;
    SetStatus(c.ca, asa::SQLE_PROCEDURE_COMPLETE);
}

bool ExecuteCreate(Connection& c, ProcStatement& s) {
    int creator = c.userId;
    if (!s.owner.empty()) {
        creator = UserIdOf(c, s.owner);
        if (creator < 0) {
            SetStatus(c.ca, asa::SQLE_UNKNOWN_USERID, s.owner);
            return false;
        }
    }
    if (FindNative(s.def->name)) {
        SetStatus(c.ca, asa::SQLE_ITEM_EXISTS, s.def->name);
        return false;
    }
    if (!c.Commit() || !c.Exec(kProcTable))
        return false;
    int64_t existing = -1;
    {
        Stmt q(c.h, "SELECT proc_id FROM main.slx_procedure WHERE proc_name=?1 AND creator=?2");
        sqlite3_bind_text(q.st, 1, s.def->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(q.st, 2, creator);
        if (sqlite3_step(q.st) == SQLITE_ROW)
            existing = sqlite3_column_int64(q.st, 0);
    }
    if (existing >= 0 && !s.replace) {
        SetStatus(c.ca, asa::SQLE_ITEM_EXISTS, s.def->name);
        return false;
    }
    Stmt w(
        c.h,
        existing >= 0
            ? "UPDATE main.slx_procedure SET proc_defn=?3 WHERE proc_id=?4"
            : "INSERT INTO main.slx_procedure(creator, proc_name, proc_defn) VALUES(?1, ?2, ?3)");
    if (!w.st) {
        SetSqliteError(c.ca, c.h, w.rc);
        return false;
    }
    sqlite3_bind_int(w.st, 1, creator);
    sqlite3_bind_text(w.st, 2, s.def->name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(w.st, 3, s.sql.c_str(), int(s.sql.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(w.st, 4, existing);
    int rc = sqlite3_step(w.st);
    if (rc != SQLITE_DONE) {
        SetSqliteError(c.ca, c.h, rc);
        return false;
    }
    return true;
}

bool ExecuteDrop(Connection& c, ProcStatement& s) {
    int creator = -1;
    if (!s.owner.empty())
        creator = UserIdOf(c, s.owner);
    int changes = 0;
    if (TableExists(c.h) && (s.owner.empty() || creator >= 0)) {
        if (!c.Commit())
            return false;
        std::string sql =
            "DELETE FROM main.slx_procedure WHERE proc_id IN (SELECT proc_id FROM "
            "main.slx_procedure"
            " WHERE proc_name=?1";
        if (creator >= 0)
            sql += " AND creator=?2";
        sql += " ORDER BY creator=?3 DESC LIMIT 1)";
        Stmt d(c.h, sql);
        if (!d.st) {
            SetSqliteError(c.ca, c.h, d.rc);
            return false;
        }
        sqlite3_bind_text(d.st, 1, s.name.c_str(), -1, SQLITE_TRANSIENT);
        if (creator >= 0)
            sqlite3_bind_int(d.st, 2, creator);
        sqlite3_bind_int(d.st, 3, c.userId);
        int rc = sqlite3_step(d.st);
        if (rc != SQLITE_DONE) {
            SetSqliteError(c.ca, c.h, rc);
            return false;
        }
        changes = sqlite3_changes(c.h);
    }
    if (changes == 0 && !s.ifExists) {
        SetStatus(c.ca, asa::SQLE_PROCEDURE_NOT_FOUND, s.name);
        return false;
    }
    return true;
}

// Other connections keep their catalog until the schema changes: make it change.
void TouchSchema(Connection& c) {
    sqlite3_exec(c.h,
                 "CREATE VIEW IF NOT EXISTS main.slx_procstamp AS SELECT 1; DROP VIEW IF EXISTS "
                 "main.slx_procstamp",
                 nullptr, nullptr, nullptr);
    c.catalogCookie = -1;
}

bool InsertCatalogRows(Connection& c, const ProcDef& d, int64_t id) {
    Stmt p(c.h, "INSERT INTO temp.sysprocedure VALUES(?1, ?2, ?3, ?4, NULL, 'N', NULL)");
    Stmt q(
        c.h,
        "INSERT INTO temp.sysprocparm VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL, ?10, NULL)");
    if (!p.st || !q.st) {
        SetSqliteError(c.ca, c.h, p.st ? q.rc : p.rc);
        return false;
    }
    sqlite3_bind_int64(p.st, 1, id);
    sqlite3_bind_int(p.st, 2, d.creator);
    sqlite3_bind_text(p.st, 3, d.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(p.st, 4, d.defn.c_str(), int(d.defn.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(p.st) != SQLITE_DONE)
        return false;
    int parm = 0;
    auto row = [&](int type, bool in, bool out, const TypeInfo& ti, const std::string& name,
                   const std::string* def) {
        sqlite3_reset(q.st);
        sqlite3_bind_int64(q.st, 1, id);
        sqlite3_bind_int(q.st, 2, ++parm);
        sqlite3_bind_int(q.st, 3, type);
        sqlite3_bind_text(q.st, 4, in ? "Y" : "N", -1, SQLITE_STATIC);
        sqlite3_bind_text(q.st, 5, out ? "Y" : "N", -1, SQLITE_STATIC);
        sqlite3_bind_int(q.st, 6, ti.domain);
        sqlite3_bind_int(q.st, 7, ti.width);
        sqlite3_bind_int(q.st, 8, ti.scale);
        sqlite3_bind_text(q.st, 9, name.c_str(), -1, SQLITE_TRANSIENT);
        if (def)
            sqlite3_bind_text(q.st, 10, def->c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(q.st, 10);
        return sqlite3_step(q.st) == SQLITE_DONE;
    };
    bool ok = true;
    if (d.function)
        ok = row(4, false, true, MapDeclaredType(d.returnType), d.name, nullptr);
    for (const auto& prm : d.params) {
        std::string def = prm.hasDefault ? Emit(prm.def) : std::string();
        ok = ok && row(0, prm.in, prm.out, prm.ti, prm.name, prm.hasDefault ? &def : nullptr);
    }
    for (const auto& col : d.result)
        ok = ok && row(1, false, true, col.ti, col.name, nullptr);
    return ok;
}

}  // namespace slxlib
