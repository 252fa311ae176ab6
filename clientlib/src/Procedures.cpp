// Procedures of the stand-in, the entry points: recognising, building,
// describing, executing and opening the statements of the facility, and
// the catalog rows of the definitions.
#include "Procedures.h"

#include "Events.h"
#include "ProcInternal.h"

namespace slxlib {

// ---------------------------------------------------------------------------
bool IsProcStatement(const std::vector<Token>& t) {
    // Decides by the first few tokens alone whether a statement belongs here. Faults further on
    // are left to ProcBuild, which can report them.
    if (t.empty())
        return false;
    auto is = [&](size_t i, std::string_view w) { return i < t.size() && t[i].Is(w); };
    if (is(0, "create")) {
        // Skips OR REPLACE when both words are there, so the kind is looked for at index 3 instead
        // of 1.
        size_t i = is(1, "or") && is(2, "replace") ? 3 : 1;
        return is(i, "procedure") || is(i, "function");
    }
    if (is(0, "drop"))
        return is(1, "procedure") || is(1, "function");
    if (is(0, "call") || is(0, "message") || is(0, "waitfor"))
        return true;
    return t[0].kind == Tok::Marker && t.size() > 2 && IsOp(t[1], "=") && t[2].Is("call");
}

std::shared_ptr<ProcStatement> ProcBuild(Connection& c, std::string_view sql,
                                         const std::vector<Token>& t) {
    // Expects tokens that IsProcStatement has accepted and therefore reads t[0] unchecked. Null
    // means failure, with the reason in the SQLCA.
    auto s = std::make_shared<ProcStatement>();
    s->sql = std::string(sql);
    std::string err;
    if (t[0].Is("create")) {
        s->kind = ProcStatement::Create;
        s->def = std::make_shared<ProcDef>();
        if (!ParseProcDefinition(t, *s->def, s->owner, s->replace, err)) {
            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, err);
            return nullptr;
        }
        s->def->defn = s->sql;
        return s;
    }
    if (t[0].Is("drop")) {
        s->kind = ProcStatement::Drop;
        size_t i = 2;
        if (i + 1 < t.size() && t[i].Is("if") && t[i + 1].Is("exists")) {
            s->ifExists = true;
            i += 2;
        }
        if (i < t.size() && IsName(t[i]) && i + 2 < t.size() && t[i + 1].kind == Tok::Dot &&
            IsName(t[i + 2])) {
            s->owner = t[i].name;
            i += 2;
        }
        // Nothing may follow the name, so a trailing token is reported as the fault.
        if (i >= t.size() || !IsName(t[i]) || i + 1 != t.size()) {
            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, i < t.size() ? t[i].text : t.back().text);
            return nullptr;
        }
        s->name = t[i].name;
        return s;
    }
    if (t[0].Is("message") || t[0].Is("waitfor")) {
        s->kind = t[0].Is("message") ? ProcStatement::Message : ProcStatement::Waitfor;
        if (!ParseProcStatement(t, s->instr, err)) {
            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, err);
            return nullptr;
        }
        return s;
    }
    // [? = | :r =] CALL [owner.]name [(args)]
    s->kind = ProcStatement::Call;
    size_t i = 0;
    // The tokens are marker, equals sign, CALL, so CALL is at index 2. The return marker takes
    // index 0, and those of the arguments count from 1.
    if (t[0].kind == Tok::Marker) {
        s->returnMarker = true;
        s->markerCount = 1;
        i = 2;
    }
    ++i;  // call
    if (i >= t.size() || !IsName(t[i])) {
        SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, i < t.size() ? t[i].text : "call");
        return nullptr;
    }
    if (i + 2 < t.size() && t[i + 1].kind == Tok::Dot && IsName(t[i + 2])) {
        s->owner = t[i].name;
        i += 2;
    }
    s->name = t[i].name;
    ++i;
    if (i < t.size() && t[i].kind == Tok::LParen) {
        size_t close = ClosingParen(t, i);
        if (close >= t.size()) {
            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, "(");
            return nullptr;
        }
        size_t a = i + 1;
        int depth = 0;
        // The closing parenthesis is included so that it ends the last argument just as a comma
        // ends the others; it is left out of the depth count for that reason.
        for (size_t j = a; j <= close; ++j) {
            if (t[j].kind == Tok::LParen)
                ++depth;
            if (t[j].kind == Tok::RParen && j < close)
                --depth;
            if ((depth == 0 && t[j].kind == Tok::Comma) || j == close) {
                // An empty piece is allowed for "()" alone, which means no arguments. "(1,)" and
                // "(,1)" are syntax errors.
                if (j == a) {
                    if (j == close && s->args.empty())
                        break;
                    SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, t[j].text);
                    return nullptr;
                }
                ProcStatement::Arg arg;
                // An argument that is nothing but a marker can carry a value in and out. One
                // inside a larger expression, such as "? + 1", is refused, because expressions are
                // evaluated without host values.
                if (j == a + 1 && t[a].kind == Tok::Marker) {
                    arg.marker = true;
                    arg.markerIndex = s->markerCount++;
                } else {
                    arg.expr.assign(t.begin() + long(a), t.begin() + long(j));
                    for (const auto& k : arg.expr)
                        if (k.kind == Tok::Marker) {
                            SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, k.text);
                            return nullptr;
                        }
                }
                s->args.push_back(std::move(arg));
                a = j + 1;
            }
        }
        i = close + 1;
    }
    if (i != t.size()) {
        SetStatus(c.ca, asa::SQLE_SYNTAX_ERROR, t[i].text);
        return nullptr;
    }
    // The definition found now stays with the statement, so replacing or dropping the procedure
    // later does not change what this statement runs.
    s->def = Lookup(c, s->owner, s->name);
    if (!s->def) {
        SetStatus(c.ca, asa::SQLE_PROCEDURE_NOT_FOUND,
                  s->owner.empty() ? s->name : s->owner + "." + s->name);
        return nullptr;
    }
    const auto& params = s->def->params;
    // Arguments go by position, so just the tail can be left out, and each parameter there must be
    // pure OUT or have a default. With p(in a, in b default 1, out c), "call p(5)" passes and
    // "call p()" fails.
    bool ok = s->args.size() <= params.size();
    for (size_t k = s->args.size(); ok && k < params.size(); ++k)
        ok = !params[k].in || params[k].hasDefault;
    if (!ok) {
        SetStatus(c.ca, asa::SQLE_WRONG_PARAMETER_COUNT, s->def->name);
        return nullptr;
    }
    return s;
}

void ProcDescribe(Connection& c, const ProcStatement& s, SQLDA* da, unsigned what) {
    if (!da)
        return;
    SetStatus(c.ca, 0);
    if (s.kind != ProcStatement::Call) {
        da->sqld = 0;
        if (what == asa::DESCRIBE_PROBE)
            c.ca->sqlerrd[2] = 1;
        return;
    }
    const ProcDef& d = *s.def;
    if (what == asa::DESCRIBE_INPUT) {
        // The full number of markers, even if the SQLDA has room for fewer; the caller can compare
        // it with sqln, allocate more and describe again.
        da->sqld = int16_t(s.markerCount);
        auto put = [&](size_t k, const TypeInfo& ti, const std::string& name, int16_t flags) {
            if (int(k) >= da->sqln)
                return;
            SQLVAR& v = da->sqlvar[k];
            // The low bit says that NULL may occur, and it is set throughout because any variable
            // can be NULL.
            v.sqltype = int16_t(ti.described | asa::DT_NULLS_ALLOWED);
            v.sqllen = ti.len;
            SetEntryName(v, name);
            // In an input describe the indicator carries the direction of the parameter, not a
            // null state.
            if (v.sqlind)
                *v.sqlind = flags;
        };
        if (s.returnMarker)
            put(0, MapDeclaredType(d.function ? d.returnType : "integer"), d.name,
                asa::DT_PROCEDURE_OUT);
        for (size_t i = 0; i < s.args.size(); ++i) {
            if (!s.args[i].marker)
                continue;
            const ProcParam& p = d.params[i];
            int16_t flags =
                int16_t((p.in ? asa::DT_PROCEDURE_IN : 0) | (p.out ? asa::DT_PROCEDURE_OUT : 0));
            put(s.args[i].markerIndex, p.ti, p.name, flags);
        }
        return;
    }
    if (what != asa::DESCRIBE_OUTPUT && what != asa::DESCRIBE_PROBE) {
        da->sqld = 0;
        return;
    }
    bool resultColumns = false;
    auto outs = Outputs(s, resultColumns);
    da->sqld = int16_t(outs.size());
    if (what == asa::DESCRIBE_PROBE) {
        // Result sets that only the running body shows are described at open.
        c.ca->sqlerrd[2] = (!d.hasResult && d.resultSets) ? 0 : 1;
        return;
    }
    // Fills what fits into the SQLDA, while sqld above keeps the full count.
    for (size_t k = 0; k < outs.size() && int(k) < da->sqln; ++k) {
        SQLVAR& v = da->sqlvar[k];
        v.sqltype = int16_t(outs[k].ti.described | asa::DT_NULLS_ALLOWED);
        v.sqllen = outs[k].ti.len;
        SetEntryName(v, outs[k].name);
    }
}

bool ProcExecute(Connection& c, ProcStatement& s, SQLDA* in, SQLDA* out) {
    RequestScope scope(c);
    switch (s.kind) {
        case ProcStatement::Create:
            if (!ExecuteCreate(c, s))
                return false;
            TouchSchema(c);
            SetStatus(c.ca, 0);
            return true;
        case ProcStatement::Drop:
            if (!ExecuteDrop(c, s))
                return false;
            TouchSchema(c);
            SetStatus(c.ca, 0);
            return true;
        case ProcStatement::Message:
        case ProcStatement::Waitfor: {
            ProcRun r;
            r.def = std::make_shared<ProcDef>();
            r.def->prog.push_back(s.instr);
            if (Run(c, r, false) == Outcome::Failed)
                return false;
            SetStatus(c.ca, 0);
            return true;
        }
        case ProcStatement::Call:
            break;
    }
    ProcRun r;
    if (!BindArgs(c, s, r, in))
        return false;
    if (s.def->native ? !CallNative(c, r) : Run(c, r, false) == Outcome::Failed)
        return false;
    SetStatus(c.ca, 0);
    return WriteOutputs(c, s, r, out);
}

// Null comes back on failure, but also after a statement other than CALL that has succeeded, since
// there is nothing to resume. The caller tells them apart by the status.
std::shared_ptr<ProcRun> ProcOpen(Connection& c, Cursor& cur, ProcStatement& s, SQLDA* in) {
    if (s.kind != ProcStatement::Call) {
        if (!ProcExecute(c, s, in, nullptr))
            return nullptr;
        NoMoreResults(c, cur);
        return nullptr;
    }
    RequestScope scope(c);
    auto r = std::make_shared<ProcRun>();
    if (!BindArgs(c, s, *r, in))
        return nullptr;
    if (s.def->native) {
        if (!CallNative(c, *r))
            return nullptr;
        NoMoreResults(c, cur);
        // The finished run is returned all the same, so a resume on this cursor reports
        // completion.
        return r;
    }
    switch (Run(c, *r, true)) {
        case Outcome::Failed:
            return nullptr;
        case Outcome::Finished:
            NoMoreResults(c, cur);
            return r;
        case Outcome::ResultSet:
            break;
    }
    if (!Install(c, cur, *r))
        return nullptr;
    return r;
}

void ProcResume(Connection& c, Cursor& cur, ProcRun& r) {
    if (r.finished || !r.def)
        return NoMoreResults(c, cur);
    RequestScope scope(c);
    // Ends the read on the old result set before the body goes on, so it does not hold up a COMMIT
    // or a change to the same table.
    if (cur.st)
        sqlite3_reset(cur.st);
    switch (Run(c, r, true)) {
        case Outcome::ResultSet:
            if (!Install(c, cur, r))
                cur.noResult = true;
            return;
        case Outcome::Finished:
            return NoMoreResults(c, cur);
        case Outcome::Failed:
            // The status of the failed instruction stays in the SQLCA; the cursor is only marked
            // as having no rows.
            cur.noResult = true;
            return;
    }
}

// The shape can change with each resume, as selects in one body may differ in their columns. Until
// the first result set the statement's own description is used.
const Prepared& ProcShape(const ProcRun* run, const Prepared& fallback) {
    return run && run->rs ? *run->rs : fallback;
}

bool ProcFillCatalog(Connection& c) {
    for (size_t i = 0;; ++i) {
        auto d = NativeDef(i);
        if (!d)
            break;
        // The same numbering from 1 that NativeDef gives the definitions.
        if (!InsertCatalogRows(c, *d, int64_t(i + 1)))
            return false;
    }
    if (!TableExists(c.h))
        return true;
    Stmt s(c.h, "SELECT proc_id, creator, proc_defn FROM main.slx_procedure ORDER BY proc_id");
    while (s.st && sqlite3_step(s.st) == SQLITE_ROW) {
        int64_t id = sqlite3_column_int64(s.st, 0);
        int creator = sqlite3_column_int(s.st, 1);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 2));
        std::string defn = text ? text : "";
        std::string err;
        auto d = Parse(id, creator, defn, err);
        if (!d) {
            // Still listed, without parameters.
            d = std::make_shared<ProcDef>();
            d->creator = creator;
            d->defn = defn;
            std::vector<Token> toks = Tokenize(defn);
            // Picks the name out of a text that does not parse: the word after PROCEDURE or
            // FUNCTION, or the one behind the dot when an owner is given, so "create procedure
            // u.p" gives p.
            for (size_t k = 0; k + 1 < toks.size(); ++k)
                if (toks[k].Is("procedure") || toks[k].Is("function")) {
                    size_t n = k + 1;
                    if (n + 2 < toks.size() && toks[n + 1].kind == Tok::Dot)
                        n += 2;
                    d->name = toks[n].name;
                    break;
                }
        }
        // The offset keeps stored procedures apart from the alert procedures: stored id 1 is
        // listed as 101, which leaves 1 to 100 for those.
        if (!InsertCatalogRows(c, *d, 100 + id))
            return false;
    }
    return true;
}

}  // namespace slxlib
