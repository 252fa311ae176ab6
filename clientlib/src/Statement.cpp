// Prepared statements: build, describe, execute, immediate execution,
// transactions, connection variables and options.
#include "Backup.h"
#include "CodePage.h"
#include "ColumnStore.h"
#include "Engine.h"
#include "Events.h"
#include "Procedures.h"
#include "TypeMap.h"

namespace slxlib {

namespace {

// Carries a connection's SQL from text to result. Build tokenizes, classifies, translates and
// compiles a statement into a Prepared; Prepare stores it under a number, Describe reports its
// columns or markers through an SQLDA, and Execute or ExecuteImmediate runs it. The kind found by
// Classify picks the path: transactions, variables and options have branches of their own, and the
// other kinds are stepped as SQLite statements. Outcomes go to the caller through ca, with the
// return value telling success from failure. DML opens a transaction that stays open until a
// commit or rollback, and DDL commits first.
bool IsCatalogName(std::string_view n) {
    static const char* names[] = {"systable",    "syscolumn",    "sysdomain",
                                  "sysindex",    "sysixcol",     "sysprocedure",
                                  "sysprocparm", "sysuserperms", "dummy"};
    for (const char* c : names)
        if (IEquals(n, c))
            return true;
    return false;
}

// Looks at the first two tokens at most and needs at least one; Build passes a piece from
// SplitStatements, which drops empty ones. Unsupported and Invalid lead to different errors in
// Build: not implemented for a known statement, a syntax error for an unknown word.
Prepared::Kind Classify(const std::vector<Token>& t) {
    const Token& a = t[0];
    auto second = [&](std::string_view w) { return t.size() > 1 && t[1].Is(w); };
    if (a.kind == Tok::LParen)
        return Prepared::Query;
    if (a.Is("select") || a.Is("with") || a.Is("values"))
        return Prepared::Query;
    if (a.Is("insert") || a.Is("update") || a.Is("delete") || a.Is("replace"))
        return Prepared::Dml;
    if (a.Is("create")) {
        if (second("variable"))
            return Prepared::CreateVar;
        // Build asks IsProcStatement before it classifies, so what arrives here is what that test
        // did not claim.
        if (second("procedure") || second("function") || second("event") || second("publication"))
            return Prepared::Unsupported;
        return Prepared::Ddl;
    }
    if (a.Is("drop")) {
        if (second("variable"))
            return Prepared::DropVar;
        if (second("procedure") || second("function") || second("event"))
            return Prepared::Unsupported;
        return Prepared::Ddl;
    }
    if (a.Is("alter"))
        return Prepared::Ddl;
    if (a.Is("set"))
        return second("temporary") || second("option") ? Prepared::SetOption : Prepared::SetVar;
    if (a.Is("commit"))
        return Prepared::Commit;
    // ROLLBACK TO goes back to a savepoint and leaves the transaction open, so it falls through to
    // Other below and SQLite runs it as written.
    if (a.Is("rollback") && !(t.size() > 1 && t[1].Is("to")))
        return Prepared::Rollback;
    if (a.Is("begin"))
        return Prepared::Begin;
    // pragma, vacuum, attach and detach are SQLite's own: no client of the server sends them.
    if (a.Is("explain") || a.Is("analyze") || a.Is("reindex") || a.Is("savepoint") ||
        a.Is("release") || a.Is("rollback"))
        return Prepared::Other;
    if (a.Is("call") || a.Is("exec") || a.Is("execute") || a.Is("message") || a.Is("grant") ||
        a.Is("revoke") || a.Is("backup") || a.Is("declare") || a.Is("trigger") || a.Is("waitfor") ||
        a.Is("checkpoint"))
        return Prepared::Unsupported;
    return Prepared::Invalid;
}

bool IsName(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}

// Declared types of the columns of the tables a statement names, read from
// the schema when first asked, once per table of Schema (shared by the
// lookups of one prepare).
ColumnTypeOf SchemaColumnTypes(sqlite3* h, const std::vector<Token>& t,
                               const std::shared_ptr<SchemaColumns>& schema) {
    auto refs = std::make_shared<std::vector<TableRef>>();
    for (auto& r : TableRefs(t)) {
        bool seen = false;
        for (const auto& k : *refs)
            seen = seen || (IEquals(k.table, r.table) && IEquals(k.ref, r.ref));
        if (!seen)
            refs->push_back(std::move(r));
    }
    return [h, refs, schema](std::string_view qualifier,
                             std::string_view name) -> std::optional<std::string> {
        auto columns = [&](const std::string& table) -> const std::vector<TableColumn>& {
            auto it = schema->find(table);
            if (it != schema->end())
                return it->second;
            return schema->emplace(table, TableColumns(h, "", table)).first->second;
        };
        std::optional<std::string> found;
        for (const auto& r : *refs) {
            if (!qualifier.empty() && !IEquals(qualifier, r.ref) && !IEquals(qualifier, r.table))
                continue;
            for (const TableColumn& c : columns(r.table)) {
                if (!IEquals(c.name, name))
                    continue;
                if (found && !IEquals(*found, c.decl))
                    return std::nullopt;  // two tables, two types: not known
                found = c.decl;
            }
        }
        return found;
    };
}

}  // namespace

bool Connection::IsOwner(std::string_view name) const {
    for (const auto& u : users)
        if (IEquals(u, name))
            return true;
    return false;
}

// The functions capture this, so a context must not outlive the connection. Build passes false,
// because the variables that exist at prepare time may not be those at execution; RunSetVariable
// passes true.
TranslateContext Connection::Context(bool withVariables) const {
    TranslateContext c;
    c.isOwner = [this](std::string_view n) { return IsOwner(n); };
    if (withVariables)
        c.isVariable = [this](std::string_view n) { return vars.count(std::string(n)) > 0; };
    return c;
}

// The pointer leads into vars, so it is good only as long as that entry stays.
const Value* Connection::FindVariable(std::string_view name) const {
    auto it = vars.find(std::string(name));
    return it == vars.end() ? nullptr : &it->second.value;
}

// Sets ca on failure only; a caller that succeeds reports its own status.
bool Connection::Exec(const char* sql) {
    int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    SetSqliteError(ca, h, rc);
    return false;
}

int Connection::StepWrite(sqlite3_stmt* st) {
    // Read before the step, because the step itself may change the state. READ means that the
    // transaction holds a snapshot but has written nothing.
    const bool snapshot = sqlite3_txn_state(h, nullptr) == SQLITE_TXN_READ;
    int rc = sqlite3_step(st);
    // The mask strips the extended part of the code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff
    // is 5, SQLITE_BUSY. With a snapshot that another writer has overtaken, waiting does not help;
    // only a new transaction can write.
    if ((rc & 0xff) != SQLITE_BUSY || !snapshot)
        return rc;
    // The failed statement and the open cursors belong to the snapshot being given up, so they are
    // dealt with before the transaction is restarted. A reset keeps the bound parameters, so the
    // second step runs with the same values.
    sqlite3_reset(st);
    for (auto& [name, c] : cursors)
        c->Park();
    // Nothing was written in this transaction yet (it held no write lock):
    // beginning it again loses nothing.
    if (!sqlite3_get_autocommit(h) && sqlite3_txn_state(h, nullptr) == SQLITE_TXN_READ &&
        sqlite3_exec(h, "ROLLBACK; BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rc;
    // One retry only; if this step is busy again, the caller gets that result.
    return sqlite3_step(st);
}

// In SQLite autocommit is off exactly while a transaction is open, so a BEGIN inside a transaction
// succeeds and does not nest. Plain BEGIN takes no lock until a statement needs one, which is why
// StepWrite can meet a transaction that has only read.
bool Connection::EnsureTransaction() {
    if (!sqlite3_get_autocommit(h))
        return true;
    return Exec("BEGIN");
}

bool Connection::Commit() {
    if (!sqlite3_get_autocommit(h)) {
        // The commit is logged only after it went through, and not at all when no transaction was
        // open. On failure the error from Exec stays in ca.
        if (!Exec("COMMIT"))
            return false;
        LogCommit(*this);
    }
    SetStatus(ca, 0);
    return true;
}

bool Connection::Rollback() {
    // A rollback can undo schema changes, so the cookie is reset as it is after DDL in Execute,
    // and before the ROLLBACK, so that it happens even if that fails.
    catalogCookie = -1;
    if (!sqlite3_get_autocommit(h) && !Exec("ROLLBACK"))
        return false;
    SetStatus(ca, 0);
    return true;
}

std::shared_ptr<Prepared> Connection::Build(std::string_view sql) {
    std::string err;
    std::vector<Token> toks = Tokenize(sql, &err);
    if (!err.empty()) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, err);
        return nullptr;
    }
    // A procedure body holds semicolons of its own.
    if (!toks.empty() && IsProcStatement(toks)) {
        auto p = std::make_shared<Prepared>();
        p->kind = Prepared::Procedure;
        p->original = std::string(sql);
        p->proc = ProcBuild(*this, sql, toks);
        return p->proc ? p : nullptr;
    }
    auto parts = SplitStatements(toks);
    if (parts.empty()) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, "");
        return nullptr;
    }
    if (parts.size() > 1) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, ";");
        return nullptr;
    }
    const std::vector<Token>& t = parts[0];
    auto p = std::make_shared<Prepared>();
    p->original = std::string(sql);
    p->kind = Classify(t);
    switch (p->kind) {
        case Prepared::Unsupported:
            SetStatus(ca, asa::SQLE_NOT_IMPLEMENTED, t[0].text);
            return nullptr;
        case Prepared::Invalid:
            SetStatus(ca, asa::SQLE_SYNTAX_ERROR, t[0].text);
            return nullptr;
        case Prepared::Commit:
        case Prepared::Rollback:
        case Prepared::Begin:
            return p;
        case Prepared::CreateVar:
        case Prepared::DropVar: {
            if (t.size() < 3 || !IsName(t[2]) ||
                (p->kind == Prepared::CreateVar ? t.size() < 4 : t.size() != 3)) {
                SetStatus(ca, asa::SQLE_SYNTAX_ERROR, t.size() > 2 ? t[2].text : t.back().text);
                return nullptr;
            }
            p->name = t[2].name;
            p->text = Emit(t, 3);
            return p;
        }
        case Prepared::SetOption: {
            size_t i = 1;
            if (t[i].Is("temporary"))
                ++i;
            if (i >= t.size() || !t[i].Is("option")) {
                SetStatus(ca, asa::SQLE_SYNTAX_ERROR, t[i < t.size() ? i : t.size() - 1].text);
                return nullptr;
            }
            ++i;
            std::string owner, name;
            if (!ReadQualifiedName(t, i, owner, name) || i >= t.size() || t[i].text != "=") {
                SetStatus(ca, asa::SQLE_SYNTAX_ERROR, "option");
                return nullptr;
            }
            ++i;
            p->name = name;
            if (i + 1 == t.size() && t[i].kind == Tok::String)
                p->text = t[i].name;
            else
                p->text = Emit(t, i);
            return p;
        }
        case Prepared::SetVar: {
            if (t.size() < 4 || !IsName(t[1]) || t[2].text != "=") {
                SetStatus(ca, asa::SQLE_SYNTAX_ERROR, t.size() > 1 ? t[1].text : "set");
                return nullptr;
            }
            p->name = t[1].name;
            p->tr = Translate(std::vector<Token>(t.begin() + 3, t.end()), Context(false));
            // Keep the untranslated expression for execution, when the
            // variables it names are known.
            p->text = Emit(t, 3);
            return p;
        }
        default:
            break;
    }
    for (const auto& k : t)
        if (IsName(k) && IsCatalogName(k.name))
            p->usesCatalog = true;
    if (p->kind == Prepared::Ddl) {
        size_t i = 1;
        bool create = t[0].Is("create");
        while (i < t.size() && (t[i].Is("global") || t[i].Is("temporary") || t[i].Is("temp")))
            ++i;
        // A view has an owner as a table has.
        if (i < t.size() && (t[i].Is("table") || t[i].Is("view"))) {
            ++i;
            if (i + 1 < t.size() && t[i].Is("if"))
                i += create ? 3 : 2;
            std::string owner, name;
            if (ReadQualifiedName(t, i, owner, name)) {
                p->ddlTable = name;
                p->ddlOwner = owner;
                p->ddlCreate = create;
            }
        }
    }
    TranslateContext ctx = Context(false);
    const auto schema = std::make_shared<SchemaColumns>();
    ctx.columnType = SchemaColumnTypes(h, t, schema);
    p->tr = Translate(t, ctx);
    if (p->kind == Prepared::Dml)
        RouteAssignedValues(h, p->tr.tokens);
    if (p->usesCatalog) {
        if (!EnsureCatalog())
            return nullptr;
        schema->clear();  // read before the catalog's views were there
    }
    // After the catalog: its views are among the columns compared with.
    if (p->kind == Prepared::Query || p->kind == Prepared::Dml)
        RouteComparedValues(h, p->tr.tokens);
    std::string text = Emit(p->tr.tokens);
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(h, text.c_str(), int(text.size()), &p->st, &tail);
    if (rc != SQLITE_OK) {
        SetSqliteError(ca, h, rc);
        return nullptr;
    }
    if (!p->st) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, "");
        return nullptr;
    }
    if (p->kind == Prepared::Other && sqlite3_column_count(p->st) > 0)
        p->kind = Prepared::Query;
    if (p->kind == Prepared::Query) {
        p->shape = AnalyzeQuery(p->tr.tokens);
        DescribeColumns(*p, schema);
    }
    return p;
}

void Connection::DescribeColumns(Prepared& p, const std::shared_ptr<SchemaColumns>& schema) {
    int n = sqlite3_column_count(p.st);
    p.cols.clear();
    // A column of a table is known by its declared type; the others are
    // typed from their expressions.
    std::vector<std::optional<TypeInfo>> known(size_t(n > 0 ? n : 0));
    bool typed = true;
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(p.st, c);
        if (decl)
            known[size_t(c)] = MapDeclaredType(decl);
        else
            typed = false;
    }
    std::vector<TypeInfo> types;
    if (!typed || p.shape.items.size() != size_t(n) || !p.shape.simple)
        types = QueryColumnTypes(p.tr.tokens, size_t(n), known,
                                 SchemaColumnTypes(h, p.tr.tokens, schema));
    for (int c = 0; c < n; ++c) {
        ColumnInfo ci;
        const char* name = sqlite3_column_name(p.st, c);
        ci.name = name ? name : "";
        const char* table = sqlite3_column_table_name(p.st, c);
        const char* origin = sqlite3_column_origin_name(p.st, c);
        const char* dbname = sqlite3_column_database_name(p.st, c);
        const TypeInfo ti = types.empty() ? *known[size_t(c)] : types[size_t(c)];
        ci.type = ti.described;
        ci.len = ti.len;
        ci.nullable = true;
        if (table && origin) {
            int notnull = 0, pk = 0, autoinc = 0;
            const char *dt = nullptr, *coll = nullptr;
            if (sqlite3_table_column_metadata(h, dbname, table, origin, &dt, &coll, &notnull, &pk,
                                              &autoinc) == SQLITE_OK)
                ci.nullable = !notnull && !pk;
        }
        p.cols.push_back(ci);
    }
}

bool Connection::Prepare(const char* sql, int16_t* number, SQLDA* out) {
    if (!number || !sql) {
        SetStatus(ca, asa::SQLE_INVALID_STATEMENT);
        return false;
    }
    // The client's text in the form the database holds.
    auto p = Build(ClientToUtf8(sql));
    if (!p)
        return false;
    int n = *number;
    // Zero or less asks for a new number and gets the lowest free one: with 1, 2 and 4 taken it is
    // 3. A positive number is used as given and replaces the statement stored there.
    if (n <= 0) {
        n = 1;
        while (stmts.count(n))
            ++n;
        // The number goes back through an int16_t, whose largest value this is.
        if (n > 32767) {
            SetStatus(ca, asa::SQLE_ERROR, "too many statements");
            return false;
        }
    }
    stmts[n] = p;
    *number = int16_t(n);
    if (out)
        Describe(*p, out, asa::DESCRIBE_OUTPUT);
    SetStatus(ca, 0);
    return true;
}

// The shared pointer keeps the statement alive for its holder even if the number is dropped or
// reused meanwhile.
std::shared_ptr<Prepared> Connection::Find(const int16_t* number) {
    if (number) {
        auto it = stmts.find(*number);
        if (it != stmts.end())
            return it->second;
    }
    SetStatus(ca, asa::SQLE_INVALID_STATEMENT);
    return nullptr;
}

void Connection::Drop(const int16_t* number) {
    if (!number || !stmts.erase(*number))
        SetStatus(ca, asa::SQLE_INVALID_STATEMENT);
}

void Connection::Describe(const Prepared& p, SQLDA* da, unsigned what) {
    if (p.kind == Prepared::Procedure)
        return ProcDescribe(*this, *p.proc, da, what);
    if (!da)
        return;
    if (what == asa::DESCRIBE_INPUT) {
        const auto& m = p.tr.markers;
        // Reports the full number of markers even when the descriptor has fewer entries, so the
        // caller can see how much room it needs: with 5 markers and sqln 3, sqld is 5 and three
        // entries are filled.
        da->sqld = int16_t(m.size());
        for (size_t i = 0; i < m.size() && int(i) < da->sqln; ++i) {
            SQLVAR& v = da->sqlvar[i];
            // SQLite parameters have no type, so every marker is described as a nullable string of
            // the largest length.
            v.sqltype = asa::DT_STRING | asa::DT_NULLS_ALLOWED;
            v.sqllen = 32767;
            SetEntryName(v, m[i]);
            if (v.sqlind)
                *v.sqlind = asa::DT_PROCEDURE_IN;
        }
        return;
    }
    if (what == asa::DESCRIBE_NAMES)
        return DescribeNames(p, nullptr, da, asa::NAMES_COLUMNS);
    const std::vector<ColumnInfo> none;
    // A statement that gives no rows is described with zero columns, which tells the caller that
    // it is not a query.
    const auto& cols = p.kind == Prepared::Query ? p.cols : none;
    da->sqld = int16_t(cols.size());
    if (what == asa::DESCRIBE_PROBE) {
        ca->sqlerrd[2] = 1;  // the description is fixed at prepare time
        return;
    }
    if (what != asa::DESCRIBE_OUTPUT) {
        da->sqld = 0;
        return;
    }
    for (size_t i = 0; i < cols.size() && int(i) < da->sqln; ++i) {
        SQLVAR& v = da->sqlvar[i];
        v.sqltype = int16_t(cols[i].type | (cols[i].nullable ? asa::DT_NULLS_ALLOWED : 0));
        v.sqllen = cols[i].len;
        SetEntryName(v, cols[i].name);
    }
}

void Connection::DescribeNames(const Prepared& p, Cursor* cur, SQLDA* da, unsigned which) {
    if (!da)
        return;
    int n = EntriesOrRoom(da);
    if (which == asa::NAMES_TABLE) {
        // The table of an open cursor goes before the one read from the query text; if both are
        // empty, SQLite is asked for the table behind the first column.
        std::string table = cur && !cur->table.empty() ? cur->table : p.shape.table;
        if (table.empty() && p.st && sqlite3_column_count(p.st) > 0) {
            const char* t = sqlite3_column_table_name(p.st, 0);
            if (t)
                table = t;
        }
        if (n > 0) {
            Value v;
            v.SetText(table);
            PutEntry(v, da->sqlvar[0]);
        }
        return;
    }
    for (int i = 0; i < n && size_t(i) < p.cols.size(); ++i) {
        Value v;
        v.SetText(p.cols[size_t(i)].name);
        PutEntry(v, da->sqlvar[i]);
    }
}

bool Connection::BindParams(sqlite3_stmt* st, const Prepared& p, SQLDA* in,
                            std::vector<Value>* keep) {
    size_t n = p.MarkerCount();
    for (size_t i = 0; i < n; ++i) {
        Value v;
        // Markers beyond the caller's entries are bound with a fresh Value instead of being left
        // out, so no parameter keeps what an earlier run bound.
        if (int(i) < Entries(in) && !ReadEntry(ca, this, in->sqlvar[i], v))
            return false;
        // Binding comes before the move below, which empties v. The values in keep stand in marker
        // order.
        v.Bind(st, int(i + 1));
        if (keep)
            keep->push_back(std::move(v));
    }
    return true;
}

bool Connection::RunSetVariable(Prepared& p, SQLDA* in) {
    auto it = vars.find(p.name);
    if (it == vars.end()) {
        SetStatus(ca, asa::SQLE_VARIABLE_NOT_FOUND, p.name);
        return false;
    }
    // The declared type decides how the result is tagged: long binary and varbinary both contain
    // the word.
    bool binary = ToLower(it->second.type).find("binary") != std::string::npos;
    const auto& t = p.tr.tokens;
    Value result;
    // The long-value protocol appends chunk after chunk: do it in place.
    if (t.size() == 3 && (t[0].kind == Tok::Ident || t[0].kind == Tok::QIdent) &&
        IEquals(t[0].name, p.name) && t[1].text == "||" && t[2].kind == Tok::Marker) {
        Value chunk;
        // Reached for SET v = v || ?, which is exactly three tokens. Without an entry the chunk
        // stays null and nothing is added.
        if (Entries(in) > 0 && !ReadEntry(ca, this, in->sqlvar[0], chunk))
            return false;
        Value& cur = it->second.value;
        // A null variable counts as empty here, so the first chunk starts the value. Plain SQL
        // would give null for null || x.
        std::string bytes = cur.IsNull() ? std::string() : cur.AsText();
        if (!chunk.IsNull())
            bytes += chunk.AsText();
        if (binary)
            cur.SetBlob(bytes);
        else
            cur.SetText(bytes);
        SetStatus(ca, 0);
        return true;
    }
    // Translated again from the untranslated text, because only now is it known which names are
    // variables. SQLite then evaluates the expression as a SELECT without a table.
    std::vector<Token> expr = Tokenize(p.text);
    Translated tr = Translate(expr, Context(true));
    std::string sql = "SELECT " + Emit(tr.tokens);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        SetSqliteError(ca, h, rc);
        return false;
    }
    bool ok = true;
    // From here to the finalize below there is no early return, or the statement would leak; ok
    // carries the failure instead.
    for (size_t i = 0; i < tr.markers.size() && ok; ++i) {
        Value v;
        if (int(i) < Entries(in))
            ok = ReadEntry(ca, this, in->sqlvar[i], v);
        v.Bind(st, int(i + 1));
    }
    for (size_t i = 0; i < tr.variables.size() && ok; ++i) {
        const Value* v = FindVariable(tr.variables[i]);
        // Variables follow the markers, as Translate numbered them: with two markers the first
        // variable is parameter 3.
        if (v)
            v->Bind(st, int(tr.markers.size() + i + 1));
    }
    if (ok) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            result.FromColumn(st, 0);
            // Only the tag changes between text and blob, the bytes stay. Numbers and null are
            // stored as they came.
            if (binary && result.type == SQLITE_TEXT)
                result.type = SQLITE_BLOB;
            if (!binary && result.type == SQLITE_BLOB)
                result.type = SQLITE_TEXT;
            // Assigned only after the expression gave a row, so a failure leaves the old value in
            // place.
            it->second.value = result;
            SetStatus(ca, 0);
        } else {
            SetSqliteError(ca, h, rc);
            ok = false;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

namespace {

// Checks the options it has a rule for: one digit from 0 to 3 for isolation_level, on or off for
// the three switches. Other names are accepted with whatever value they bring.
bool ValidOption(const std::string& name, const std::string& value) {
    if (IEquals(name, "isolation_level"))
        return value.size() == 1 && value[0] >= '0' && value[0] <= '3';
    if (IEquals(name, "row_counts") || IEquals(name, "chained") || IEquals(name, "blocking"))
        return IEquals(value, "on") || IEquals(value, "off");
    return true;
}

// Without blocking a writer does not wait for another one's lock.
void ApplyOption(sqlite3* h, const std::string& name, const std::string& value) {
    // The other options have no effect at this point; they are merely stored. A timeout of 0 makes
    // SQLite report a busy database at once.
    if (IEquals(name, "blocking"))
        sqlite3_busy_timeout(h, IEquals(value, "off") ? 0 : kBusyTimeoutMs);
}

}  // namespace

bool Connection::RunSetOption(Prepared& p) {
    // Checked before it is stored, so a refused setting leaves the previous one in force.
    if (!ValidOption(p.name, p.text)) {
        SetStatus(ca, asa::SQLE_INVALID_OPTION_SETTING, p.name);
        return false;
    }
    options[p.name] = p.text;
    ApplyOption(h, p.name, p.text);
    SetStatus(ca, 0);
    return true;
}

void Connection::GetOption(const char* name, SQLDA* out) {
    // A null name is treated like an unknown option, and the lookup is skipped because std::string
    // cannot be built from null.
    auto it = name ? options.find(std::string(name)) : options.end();
    if (it == options.end()) {
        SetStatus(ca, asa::SQLE_INVALID_OPTION, name ? name : "");
        return;
    }
    if (out && out->sqln > 0) {
        Value v;
        v.SetText(it->second);
        PutEntry(v, out->sqlvar[0]);
    }
    SetStatus(ca, 0);
}

void Connection::SetOption(const char* name, SQLDA* value) {
    if (!name || !*name || !value || value->sqln < 1) {
        SetStatus(ca, asa::SQLE_INVALID_OPTION, name ? name : "");
        return;
    }
    Value v;
    if (!ReadEntry(ca, this, value->sqlvar[0], v))
        return;
    // A value from a fixed-length buffer may be padded with blanks; trimmed, "On  " passes
    // ValidOption.
    std::string text = Trim(v.AsText());
    if (!ValidOption(name, text)) {
        SetStatus(ca, asa::SQLE_INVALID_OPTION_SETTING, name);
        return;
    }
    options[name] = text;
    ApplyOption(h, name, text);
    SetStatus(ca, 0);
}

// Runs a prepared statement once. For a query this is a single-row fetch: no row gives
// SQLE_NOTFOUND, one fills out, and a second gives SQLE_TOO_MANY_RECORDS. Queries with more rows
// do not go through here; ExecuteImmediate reads them itself.
bool Connection::Execute(Prepared& p, SQLDA* in, SQLDA* out) {
    if (p.kind == Prepared::Procedure)
        return ProcExecute(*this, *p.proc, in, out);
    RequestScope request(*this);
    switch (p.kind) {
        case Prepared::Commit:
            return Commit();
        case Prepared::Rollback:
            return Rollback();
        case Prepared::Begin:
            if (!EnsureTransaction())
                return false;
            SetStatus(ca, 0);
            return true;
        case Prepared::CreateVar:
            if (vars.count(p.name)) {
                SetStatus(ca, asa::SQLE_VARIABLE_EXISTS, p.name);
                return false;
            }
            // A new variable begins with a default Value; the text kept by Build is its declared
            // type.
            vars[p.name] = {p.text, Value()};
            SetStatus(ca, 0);
            return true;
        case Prepared::DropVar:
            if (!vars.erase(p.name)) {
                SetStatus(ca, asa::SQLE_VARIABLE_NOT_FOUND, p.name);
                return false;
            }
            SetStatus(ca, 0);
            return true;
        case Prepared::SetVar:
            return RunSetVariable(p, in);
        case Prepared::SetOption:
            return RunSetOption(p);
        default:
            break;
    }
    // Asked again, though Build did so too, because DDL or a rollback since then may have reset
    // the cookie.
    if (p.usesCatalog && !EnsureCatalog())
        return false;
    // The open transaction ends before DDL, so the schema change cannot be rolled back together
    // with earlier work, and a failed commit stops it.
    if (p.kind == Prepared::Ddl && !Commit())
        return false;
    if (p.kind == Prepared::Dml && !EnsureTransaction())
        return false;
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(p.st);
    // Every marker is bound anew; parameters beyond them (none in the texts
    // we build) would keep what an earlier run bound.
    const size_t markers = p.MarkerCount();
    if (size_t(sqlite3_bind_parameter_count(p.st)) != markers)
        sqlite3_clear_bindings(p.st);
    bool borrowed = false;
    // Room for the text of the first date-time values, read in place.
    char scratch[16][kEntryScratch];
    // Text bound in place points into the caller's buffers or scratch:
    // unbound before this call returns.
    struct Unbind {
        // Holds a reference to borrowed, not a copy, because the loop below sets it after this
        // object is made. Being declared after scratch, it is destroyed before scratch goes. The
        // reset must precede clearing the bindings.
        sqlite3_stmt* st;
        const bool& borrowed;
        ~Unbind() {
            if (borrowed) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
            }
        }
    } unbind{p.st, borrowed};
    for (size_t i = 0; i < markers; ++i) {
        if (int(i) < Entries(in)) {
            // Only the first 16 markers have a scratch row; later ones pass null. On a failed read
            // the return runs Unbind, which releases what was bound before it.
            if (!BindEntry(ca, this, in->sqlvar[i], p.st, int(i + 1), borrowed,
                           i < std::size(scratch) ? scratch[i] : nullptr))
                return false;
        } else {
            sqlite3_bind_null(p.st, int(i + 1));
        }
    }
    // Everything but a query may write, so it goes through StepWrite and its retry on a stale
    // snapshot.
    int rc = p.kind == Prepared::Query ? sqlite3_step(p.st) : StepWrite(p.st);
    bool ok = true;
    if (p.kind == Prepared::Query) {
        if (rc == SQLITE_ROW) {
            if (out) {
                Value v;
                int n = sqlite3_column_count(p.st);
                // Copies as many columns as both sides have and stops at the first that does not
                // fit its entry.
                for (int c = 0; c < n && c < Entries(out) && ok; ++c) {
                    v.FromColumn(p.st, c);
                    if (int32_t s = PutEntry(v, out->sqlvar[c])) {
                        SetPutStatus(ca, s, v, out->sqlvar[c]);
                        ok = false;
                    }
                }
            }
            // The second step only finds out whether another row exists. By then out already holds
            // the first row, even when the call ends in SQLE_TOO_MANY_RECORDS. After a failed copy
            // it is skipped, and the empty branch below keeps the status already set.
            rc = ok ? sqlite3_step(p.st) : SQLITE_DONE;
            if (!ok) {
            } else if (rc == SQLITE_ROW) {
                SetStatus(ca, asa::SQLE_TOO_MANY_RECORDS);
                ok = false;
            } else if (rc != SQLITE_DONE) {
                SetSqliteError(ca, h, rc);
                ok = false;
            } else {
                SetStatus(ca, 0);
                ca->sqlerrd[2] = 1;
            }
        } else if (rc == SQLITE_DONE) {
            SetStatus(ca, asa::SQLE_NOTFOUND);
            ok = false;
        } else {
            SetSqliteError(ca, h, rc);
            ok = false;
        }
    } else {
        // A write can give rows too, through RETURNING; they are read to the end so that the
        // statement completes.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(p.st);
        if (rc != SQLITE_DONE) {
            SetSqliteError(ca, h, rc);
            ok = false;
        } else {
            SetStatus(ca, 0);
            // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so after other
            // statements it would report an old number.
            if (p.kind == Prepared::Dml)
                ca->sqlerrd[2] = sqlite3_changes(h);
        }
    }
    sqlite3_reset(p.st);
    if (ok && p.kind == Prepared::Ddl) {
        catalogCookie = -1;
        if (!p.ddlTable.empty()) {
            std::string sql;
            if (p.ddlCreate) {
                // The current user is the creator unless the statement named an owner that
                // slx_user knows; an unknown owner leaves the current user.
                int creator = userId;
                if (!p.ddlOwner.empty()) {
                    sqlite3_stmt* st = nullptr;
                    if (sqlite3_prepare_v2(h, "SELECT user_id FROM slx_user WHERE user_name=?1", -1,
                                           &st, nullptr) == SQLITE_OK) {
                        sqlite3_bind_text(st, 1, p.ddlOwner.c_str(), -1, SQLITE_TRANSIENT);
                        if (sqlite3_step(st) == SQLITE_ROW)
                            creator = sqlite3_column_int(st, 0);
                    }
                    sqlite3_finalize(st);
                }
                // Replaces a row left under the same table name, so creating a table again does
                // not fail on it. DDL committed above, so this write stands outside a transaction
                // and commits by itself.
                sql = "INSERT OR REPLACE INTO slx_owner VALUES(" + QuoteLiteral(p.ddlTable) + "," +
                      std::to_string(creator) + ")";
            } else {
                sql = "DELETE FROM slx_owner WHERE table_name=" + QuoteLiteral(p.ddlTable);
            }
            sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
        }
    }
    return ok;
}

// Runs one or more statements and stops at the first that fails, with ca describing that failure.
// What the earlier ones did is not undone here.
void Connection::ExecuteImmediate(const char* clientSql) {
    if (!clientSql) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, "");
        return;
    }
    const std::string text = ClientToUtf8(clientSql);
    const char* sql = text.c_str();
    std::string err;
    auto toks = Tokenize(sql, &err);
    if (!err.empty()) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, err);
        return;
    }
    // Has to come before the split, since a procedure body holds semicolons that do not end the
    // statement.
    if (!toks.empty() && IsProcStatement(toks)) {
        if (auto p = Build(sql))
            Execute(*p, nullptr, nullptr);
        return;
    }
    auto parts = SplitStatements(toks);
    if (parts.empty()) {
        SetStatus(ca, asa::SQLE_SYNTAX_ERROR, "");
        return;
    }
    RequestScope request(*this);
    int32_t changes = 0;
    for (const auto& part : parts) {
        // Built one at a time, after the piece before it has run: in CREATE TABLE t(a int); INSERT
        // INTO t VALUES(1) the insert compiles only once the table exists. A single statement
        // keeps its original text; pieces are written back from their tokens.
        auto p = Build(parts.size() == 1 ? std::string(sql) : Emit(part));
        if (!p)
            return;
        // Execute would turn down a query with no row or with several, so queries are stepped here
        // instead.
        if (p->kind == Prepared::Query) {
            // A query run immediately: its rows are read and dropped.
            if (p->usesCatalog && !EnsureCatalog())
                return;
            if (!BindParams(p->st, *p, nullptr, nullptr))
                return;
            int rc;
            while ((rc = sqlite3_step(p->st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                return SetSqliteError(ca, h, rc);
            SetStatus(ca, 0);
            continue;
        }
        if (!Execute(*p, nullptr, nullptr))
            return;
        // Kept aside and put back at the end, so the count of the last statement that was not a
        // query reaches the caller even if a query follows it.
        changes = ca->sqlerrd[2];
    }
    ca->sqlerrd[2] = changes;
}

}  // namespace slxlib
