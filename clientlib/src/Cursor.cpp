// Cursors: declare, open, streaming fetch with scroll positions, long values
// in chunks, and positioned update, insert and delete.
//
// A cursor reads its statement forward as SQLite steps it and keeps only a
// window of the most recent rows. The first time a fetch goes back past the
// window, the statement runs again up to the wanted row, from then on noting
// the rowid of every row, so that later fetches behind the window read their
// rows by key; results without rowids run the statement again each time.
#include <algorithm>

#include "CodePage.h"
#include "ColumnStore.h"
#include "Engine.h"
#include "Events.h"
#include "Procedures.h"

namespace slxlib {

namespace {

// Moves a window of rows (first row, length, at most cap rows) on to take
// row r: a window that does not end just before r starts again at it.
void TakeIntoWindow(int64_t& start, int64_t& len, int64_t r, size_t cap) {
    if (start + len != r) {
        start = r;
        len = 0;
    }
    if (len < int64_t(cap))
        ++len;
    else
        ++start;
}

}  // namespace

void Row::Grow(size_t n) {
    size_t want = std::max<size_t>(64, (used + n) * 2);
    auto fresh = std::make_unique<char[]>(want);
    if (used)
        std::memcpy(fresh.get(), bytes.get(), used);
    bytes = std::move(fresh);
    room = want;
}

void Row::Read(sqlite3_stmt* st, int n) {
    Clear(n);
    for (int c = 0; c < n; ++c)
        Put(c, ValueView::Of(sqlite3_column_value(st, c)));
}

// ---------------------------------------------------------------------------
void Cursor::Close() {
    if (st)
        sqlite3_finalize(st);
    st = nullptr;
    sqlite3_finalize(byKey_);
    sqlite3_finalize(byRange_);
    sqlite3_finalize(tail_);
    byKey_ = byRange_ = tail_ = nullptr;
    tailSql.clear();
    tailRing_.clear();
    tailStart_ = tailLen_ = 0;
    tailRow_ = -1;
    tailDone_ = tailParked_ = false;
    fromEnd = false;
    ahead_ = INT64_MAX;
    keyed_ = false;
    keys_.clear();
    keys_.shrink_to_fit();
    keyedSql.clear();
    run.reset();
    open = false;
    noResult = false;
    ring_.clear();
    cap_ = 0;
    ringStart_ = ringLen_ = 0;
    stRow_ = -1;
    stDone_ = false;
    parked_ = false;
    params.clear();
}

void Cursor::ReserveRing(size_t rows) {
    if (rows <= cap_)
        return;
    size_t cap = 1;
    while (cap < rows)
        cap <<= 1;  // a power of two: slots by mask
    std::vector<Row> fresh(cap);
    for (int64_t r = ringStart_; r < ringStart_ + ringLen_; ++r)
        fresh[size_t(r) & (cap - 1)] = std::move(ring_[size_t(r) & (cap_ - 1)]);
    ring_.swap(fresh);
    if (tail_) {
        std::vector<Row> back(cap);
        for (int64_t j = tailStart_; j < tailStart_ + tailLen_; ++j)
            back[size_t(j) & (cap - 1)] = std::move(tailRing_[size_t(j) & (cap_ - 1)]);
        tailRing_.swap(back);
    }
    cap_ = cap;
}

void Cursor::Restart() {
    sqlite3_reset(st);
    stRow_ = -1;
    stDone_ = false;
    parked_ = false;
    ringStart_ = 0;
    ringLen_ = 0;
    ahead_ = INT64_MAX;
}

void Cursor::Park() {
    if (tail_ && !tailParked_ && !tailDone_ && tailRow_ >= 0) {
        sqlite3_reset(tail_);
        tailParked_ = true;
    }
    if (!st || parked_ || stDone_ || stRow_ < 0)
        return;
    sqlite3_reset(st);
    parked_ = true;
}

// Steps a parked statement again over the rows it had produced; the
// window keeps the rows as they were read. False with the statement done
// (the result has fewer rows now) or on an error.
bool Cursor::Resume(bool& error) {
    parked_ = false;
    const int64_t want = stRow_;
    stRow_ = -1;
    int rc = SQLITE_ROW;
    while (stRow_ < want && (rc = StepRaw()) == SQLITE_ROW) {
    }
    if (stRow_ == want)
        return true;
    if (rc != SQLITE_DONE) {
        SetSqliteError(conn->ca, conn->h, rc);
        error = true;
        return false;
    }
    stDone_ = true;
    total = stRow_ + 1;
    if (keyed_)
        keys_.resize(size_t(total));
    if (ringStart_ > total)
        ringStart_ = total;
    if (ringStart_ + ringLen_ > total)
        ringLen_ = total - ringStart_;
    return false;
}

// One step of the statement; a row counts and has its key noted.
int Cursor::StepRaw() {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        ++stRow_;
        if (keyed_) {
            int64_t id = sqlite3_column_int64(st, ncols);
            if (size_t(stRow_) < keys_.size())
                keys_[size_t(stRow_)] = id;
            else
                keys_.push_back(id);
        }
    }
    return rc;
}

// Keeps the row just stepped and, with slots, writes its values into them
// while they lie in the statement's memory: one read of each for both.
void Cursor::FillRow(Row& row, int n, Fill* fill) {
    row.Clear(n);
    int c = 0;
    if (fill) {
        // Up to a refused slot; the rest of the row is kept all the same.
        SQLVAR* const vars = fill->vars;
        for (const int slots = ncols; c < slots; ++c) {
            const ValueView v = ValueView::Of(sqlite3_column_value(st, c));
            row.Put(c, v);
            if ((fill->status = PutSlot(v, vars[c])) != 0) {
                fill->failed = c++;
                break;
            }
        }
        fill->done = true;
    }
    for (; c < n; ++c)
        row.Put(c, ValueView::Of(sqlite3_column_value(st, c)));
}

bool Cursor::Step(bool& error, Fill* fill) {
    if (parked_ && !Resume(error))
        return false;
    int rc = StepRaw();
    if ((rc & 0xff) == SQLITE_ABORT) {
        // A rollback ended the statement: run it again up to where it was.
        int64_t want = stRow_ + 1;
        Restart();
        while (stRow_ + 1 < want) {
            rc = StepRaw();
            if (rc != SQLITE_ROW)
                break;
        }
        ringStart_ = stRow_ + 1;
        ringLen_ = 0;
        if (stRow_ + 1 == want)
            rc = StepRaw();
    }
    if (rc == SQLITE_ROW) {
        int64_t r = stRow_;
        ahead_ = INT64_MAX;
        // The window may stand elsewhere after reads by key: it restarts here.
        TakeIntoWindow(ringStart_, ringLen_, r, cap_);
        Row& row = ring_[size_t(r) & (cap_ - 1)];
        const int n = ncols + (hasRowid ? 1 : 0);
        FillRow(row, n, fill);
        return true;
    }
    if (rc == SQLITE_DONE) {
        stDone_ = true;
        total = stRow_ + 1;
        return false;
    }
    SetSqliteError(conn->ca, conn->h, rc);
    error = true;
    return false;
}

// Switches to the query with the rowid last and prepares the read by key;
// false (nothing changed) where the result has no rowids.
bool Cursor::BeginKeys() {
    if (keyed_)
        return true;
    if (readback.empty() || (!hasRowid && keyedSql.empty()))
        return false;
    sqlite3* h = conn->h;
    sqlite3_stmt* keyedSt = nullptr;
    if (!hasRowid) {
        if (sqlite3_prepare_v2(h, keyedSql.c_str(), -1, &keyedSt, nullptr) != SQLITE_OK ||
            !keyedSt || sqlite3_column_count(keyedSt) != ncols + 1) {
            sqlite3_finalize(keyedSt);
            keyedSql.clear();
            return false;
        }
        for (size_t i = 0; i < params.size(); ++i)
            params[i].Bind(keyedSt, int(i + 1));
    }
    if (sqlite3_prepare_v2(h, readback.c_str(), -1, &byKey_, nullptr) != SQLITE_OK || !byKey_) {
        sqlite3_finalize(byKey_);
        sqlite3_finalize(keyedSt);
        byKey_ = nullptr;
        keyedSql.clear();
        return false;
    }
    int np = sqlite3_bind_parameter_count(byKey_);
    for (size_t i = 0; i < params.size() && int(i) < np; ++i)
        params[i].Bind(byKey_, int(i + 1));
    if (!rangeback.empty() &&
        sqlite3_prepare_v2(h, rangeback.c_str(), -1, &byRange_, nullptr) == SQLITE_OK) {
        np = sqlite3_bind_parameter_count(byRange_);
        for (size_t i = 0; i < params.size() && int(i) < np; ++i)
            params[i].Bind(byRange_, int(i + 1));
    }
    if (keyedSt) {
        sqlite3_finalize(st);
        st = keyedSt;
        hasRowid = true;
    }
    keyed_ = true;
    return true;
}

// Reads the rows of the window around row r by their keys: going forward,
// r and the rows after it (a window, or what the fetch wants where rows
// are shown as stored when fetched), so that a scan reads each row once; otherwise
// the rows the fetch at hand wants and those before them. nullptr when a row is gone
// (the rows after it have moved up: the caller runs the statement again)
// or on an error.
Row* Cursor::LoadByKey(int64_t r, bool forward, bool& error) {
    int64_t lo, hi;
    if (forward) {
        // A cursor that shows rows as stored when fetched reads no row ahead.
        const bool sensitive = updatable && !(options & asa::CUR_INSENSITIVE);
        lo = r;
        hi = std::min(stRow_, r + (sensitive ? std::max<int64_t>(want_, 1) : int64_t(cap_)) - 1);
    } else {
        hi = std::min(stRow_, r + std::max<int64_t>(want_, 1) - 1);
        lo = std::max<int64_t>(0, std::min(r, hi - int64_t(cap_) + 1));
    }
    ringStart_ = lo;
    ringLen_ = 0;
    ahead_ = INT64_MAX;
    if (LoadRange(lo, hi, error)) {
        if (forward)
            ahead_ = r;
        return &ring_[size_t(r) & (cap_ - 1)];
    }
    if (error)
        return nullptr;
    const int key = sqlite3_bind_parameter_index(byKey_, ":slx_rowid");
    for (int64_t p = lo; p <= hi; ++p) {
        sqlite3_bind_int64(byKey_, key, keys_[size_t(p)]);
        int rc = sqlite3_step(byKey_);
        if (rc == SQLITE_ROW) {
            ring_[size_t(p) & (cap_ - 1)].Read(byKey_, ncols + 1);
        }
        sqlite3_reset(byKey_);
        if (rc == SQLITE_ROW) {
            ++ringLen_;
            continue;
        }
        if (rc != SQLITE_DONE) {
            SetSqliteError(conn->ca, conn->h, rc);
            error = true;
        }
        ringLen_ = 0;  // a row is gone: positions have moved
        break;
    }
    if (ringLen_ == 0)
        return nullptr;
    if (forward)
        ahead_ = r;
    return &ring_[size_t(r) & (cap_ - 1)];
}

// Rows lo..hi in one pass over their range of rowids, where their keys rise
// and lie close together (a scan in table order); false when they do not or
// a row is gone.
bool Cursor::LoadRange(int64_t lo, int64_t hi, bool& error) {
    if (!byRange_)
        return false;
    const int64_t first = keys_[size_t(lo)], last = keys_[size_t(hi)];
    if (last < first || (last - first) / 4 > hi - lo)
        return false;
    for (int64_t p = lo; p < hi; ++p)
        if (keys_[size_t(p)] >= keys_[size_t(p) + 1])
            return false;
    sqlite3_bind_int64(byRange_, sqlite3_bind_parameter_index(byRange_, ":slx_lo"), first);
    sqlite3_bind_int64(byRange_, sqlite3_bind_parameter_index(byRange_, ":slx_hi"), last);
    int64_t p = lo;
    int rc = SQLITE_DONE;
    while (p <= hi && (rc = sqlite3_step(byRange_)) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(byRange_, ncols);
        if (id < keys_[size_t(p)])
            continue;  // a row the query's condition leaves out
        if (id > keys_[size_t(p)])
            break;  // row p is gone
        ring_[size_t(p) & (cap_ - 1)].Read(byRange_, ncols + 1);
        ++p;
    }
    if (p <= hi && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        SetSqliteError(conn->ca, conn->h, rc);
        error = true;
    }
    sqlite3_reset(byRange_);
    if (p <= hi)
        return false;
    ringLen_ = hi - lo + 1;
    return true;
}

Row* Cursor::FindRow(int64_t r, bool& error, Fill* fill) {
    if (r < 0)
        return nullptr;
    if (r >= ringStart_ && r < ringStart_ + ringLen_)
        return &ring_[size_t(r) & (cap_ - 1)];
    if (r <= stRow_) {
        // Rows near the start cost no more stepped again than read by key,
        // and a scan from there then steps on.
        if (keyed_ && size_t(r) < keys_.size() && r >= int64_t(cap_)) {
            if (Row* row = LoadByKey(r, r >= ringStart_ + ringLen_, error))
                return row;
            if (error)
                return nullptr;
        }
        // Back past the window: run the statement again (noting keys).
        BeginKeys();
        Restart();
    }
    while (stRow_ < r) {
        if (stDone_)
            return nullptr;
        if (!Step(error, stRow_ + 1 == r ? fill : nullptr))
            return nullptr;
    }
    return &ring_[size_t(r) & (cap_ - 1)];
}

// Prepares the reversed query; without it rows from the end are stepped to.
bool Cursor::OpenTail() {
    if (tailSql.empty() ||
        sqlite3_prepare_v2(conn->h, tailSql.c_str(), -1, &tail_, nullptr) != SQLITE_OK || !tail_ ||
        sqlite3_column_count(tail_) != ncols + 1) {
        sqlite3_finalize(tail_);
        tail_ = nullptr;
        tailSql.clear();  // not tried again: rows from the end are stepped to
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i)
        params[i].Bind(tail_, int(i + 1));
    std::vector<Row>(cap_).swap(tailRing_);
    return true;
}

// One step of the reversed query. A parked or rolled-back statement first
// steps again over the rows it had produced.
bool Cursor::StepTail(bool& error) {
    for (int again = 0;; ++again) {
        if (tailParked_) {
            tailParked_ = false;
            const int64_t want = tailRow_;
            sqlite3_reset(tail_);
            int64_t at = -1;
            int rc = SQLITE_ROW;
            while (at < want && (rc = sqlite3_step(tail_)) == SQLITE_ROW)
                ++at;
            if (at < want) {
                if (rc != SQLITE_DONE) {
                    SetSqliteError(conn->ca, conn->h, rc);
                    error = true;
                    return false;
                }
                tailDone_ = true;
                tailRow_ = at;
                total = at + 1;
                tailLen_ = std::max<int64_t>(0, std::min(tailLen_, total - tailStart_));
                return false;
            }
        }
        if (tailDone_)
            return false;
        int rc = sqlite3_step(tail_);
        if (rc == SQLITE_ROW) {
            const int64_t j = ++tailRow_;
            TakeIntoWindow(tailStart_, tailLen_, j, cap_);
            tailRing_[size_t(j) & (cap_ - 1)].Read(tail_, ncols + 1);
            return true;
        }
        if (rc == SQLITE_DONE) {
            tailDone_ = true;
            total = tailRow_ + 1;
            return false;
        }
        if ((rc & 0xff) == SQLITE_ABORT && again == 0) {
            tailParked_ = tailRow_ >= 0;
            if (!tailParked_)
                sqlite3_reset(tail_);
            continue;
        }
        SetSqliteError(conn->ca, conn->h, rc);
        error = true;
        return false;
    }
}

Row* Cursor::TailRow(int64_t e, bool& error) {
    const int64_t j = e - 1;
    if (j < 0 || !tail_)
        return nullptr;
    if (j >= tailStart_ && j < tailStart_ + tailLen_)
        return &tailRing_[size_t(j) & (cap_ - 1)];
    if (j <= tailRow_) {
        // Behind the window: the reversed query runs again from the end.
        sqlite3_reset(tail_);
        tailRow_ = -1;
        tailDone_ = tailParked_ = false;
        tailStart_ = tailLen_ = 0;
    }
    while (tailRow_ < j)
        if (!StepTail(error))
            return nullptr;
    return &tailRing_[size_t(j) & (cap_ - 1)];
}

Row* Cursor::Kept(int64_t p, bool fromEndSide, bool& fresh) {
    fresh = false;
    if (fromEndSide) {
        const int64_t j = p - 1;
        if (!tail_ || j < tailStart_ || j >= tailStart_ + tailLen_)
            return nullptr;
        return &tailRing_[size_t(j) & (cap_ - 1)];
    }
    if (p < ringStart_ || p >= ringStart_ + ringLen_)
        return nullptr;
    fresh = p >= ahead_;
    return &ring_[size_t(p) & (cap_ - 1)];
}

bool Cursor::EnsureTotal(bool& error) {
    // Rows noted by key are read again by key when wanted: the walk to the
    // end copies none of them.
    if (keyed_ && !parked_ && !stDone_) {
        int rc;
        while ((rc = StepRaw()) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) {
            stDone_ = true;
            total = stRow_ + 1;
            return true;
        }
        if ((rc & 0xff) != SQLITE_ABORT) {
            SetSqliteError(conn->ca, conn->h, rc);
            error = true;
            return false;
        }
        // A rollback ended the statement: the steps below run it again.
        const int64_t want = stRow_ + 1;
        Restart();
        while (stRow_ + 1 < want && StepRaw() == SQLITE_ROW) {
        }
    }
    while (!stDone_) {
        if (!Step(error)) {
            if (error)
                return false;
        }
    }
    return true;
}

namespace {

// The query whose rows an open counts: the order of the rows does not change
// their number, so a top-level ORDER BY goes (unless a LIMIT picks rows by
// it) and SQLite need not sort the whole result a second time.
std::string CountedQuery(const std::vector<Token>& t) {
    size_t order = t.size();
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen)
            ++depth;
        else if (t[i].kind == Tok::RParen)
            --depth;
        else if (depth > 0)
            continue;
        else if (t[i].Is("limit") || t[i].Is("offset"))
            return Emit(t);
        else if (t[i].Is("order") && i + 1 < t.size() && t[i + 1].Is("by"))
            order = i;
    }
    return Emit(t, 0, order);
}

// The top-level ORDER BY of a query (at), the rowid that breaks its ties
// (in the direction of its last item, as an index on it gives them) and the
// same order reversed, each item's direction turned; false where there is
// none or it is not one we can turn (NULLS, LIMIT, several parts).
bool ReversedOrder(const std::vector<Token>& t, const std::string& rowid, size_t& at,
                   std::string& tie, std::string& reversed) {
    at = 0;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen)
            ++depth;
        else if (t[i].kind == Tok::RParen)
            --depth;
        else if (depth > 0)
            continue;
        else if (t[i].kind == Tok::Semi || t[i].Is("limit") || t[i].Is("offset") ||
                 t[i].Is("nulls") || t[i].Is("union") || t[i].Is("except") || t[i].Is("intersect"))
            return false;
        else if (t[i].Is("order") && i + 1 < t.size() && t[i + 1].Is("by"))
            at = i;
    }
    if (!at || at + 2 >= t.size())
        return false;
    reversed = " ORDER BY ";
    size_t from = at + 2;
    depth = 0;
    for (size_t i = from; i <= t.size(); ++i) {
        if (i < t.size()) {
            if (t[i].kind == Tok::LParen)
                ++depth;
            else if (t[i].kind == Tok::RParen)
                --depth;
            if (depth > 0 || t[i].kind != Tok::Comma)
                continue;
        }
        if (i == from)
            return false;
        const bool down = t[i - 1].Is("desc");
        tie = ", " + rowid + (down ? " DESC" : "");
        if (down)
            reversed += Emit(t, from, i - 1);
        else if (t[i - 1].Is("asc"))
            reversed += Emit(t, from, i - 1) + " DESC";
        else
            reversed += Emit(t, from, i) + " DESC";
        reversed += ", ";
        from = i + 1;
    }
    reversed += rowid + (tie.size() > rowid.size() + 2 ? "" : " DESC");
    return true;
}

// The plan of a query reads its rows in order, without a sort of its own.
bool ReadsInOrder(sqlite3* h, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) !=
            SQLITE_OK ||
        !st)
        return false;
    bool ok = true;
    int rc;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* d = sqlite3_column_text(st, 3);
        ok = d && !std::strstr(reinterpret_cast<const char*>(d), "TEMP B-TREE");
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
void Connection::Declare(const char* cursor, const int16_t* number, unsigned opts) {
    if (!cursor || !*cursor) {
        SetStatus(ca, asa::SQLE_CURSOR_NOT_DECLARED, "");
        return;
    }
    auto p = Find(number);
    if (!p)
        return;
    auto& c = cursors[cursor];
    if (!c)
        c = std::make_unique<Cursor>();
    c->Close();
    c->name = cursor;
    c->number = *number;
    c->options = opts;
    c->conn = this;
    c->prep = p;
    SetStatus(ca, 0);
}

Cursor* Connection::FindCursor(const char* cursor, bool mustBeOpen) {
    auto it = cursor ? cursors.find(std::string(cursor)) : cursors.end();
    if (it == cursors.end()) {
        SetStatus(ca, asa::SQLE_CURSOR_NOT_DECLARED, cursor ? cursor : "");
        return nullptr;
    }
    if (mustBeOpen && !it->second->open) {
        SetStatus(ca, asa::SQLE_CURSOR_NOT_OPEN, cursor);
        return nullptr;
    }
    return it->second.get();
}

void Connection::Open(const char* cursor, const int16_t* number, SQLDA* in, unsigned opts) {
    Cursor* c = FindCursor(cursor, false);
    if (!c)
        return;
    if (number && *number != c->number) {
        auto p = Find(number);
        if (!p)
            return;
        c->prep = p;
        c->number = *number;
    }
    c->Close();
    if (opts)
        c->options = opts;
    if (c->prep->kind == Prepared::Procedure) {
        c->run = ProcOpen(*this, *c, *c->prep->proc, in);
        return;
    }
    Prepared& p = *c->prep;
    if (p.kind != Prepared::Query) {
        c->open = true;
        c->noResult = true;
        SetStatus(ca, asa::SQLE_PROCEDURE_COMPLETE);
        return;
    }
    if (p.usesCatalog && !EnsureCatalog())
        return;
    const auto& tk = p.tr.tokens;
    bool wantUpdate =
        (c->options & asa::CUR_UPDATE) && !(c->options & asa::CUR_READONLY) && !p.tr.forReadOnly;
    std::string plain = Emit(tk);
    c->updatable = false;
    c->hasRowid = false;
    c->table.clear();
    c->readback.clear();
    c->rangeback.clear();
    c->ncols = int(p.cols.size());
    // One table behind the rows: the query with the rowid last, and one row
    // read by its rowid.
    std::string keyed, byKey, byRange;
    if (p.shape.simple) {
        const QueryShape& q = p.shape;
        std::string rowid = q.ref + ".rowid";
        keyed = Emit(tk, 0, q.fromIndex) + ", " + rowid + " " + Emit(tk, q.fromIndex);
        byKey = Emit(tk, 0, q.fromIndex) + ", " + rowid + " FROM " +
                Emit(tk, q.fromIndex + 1, q.tableEnd) + " WHERE " + rowid;
        byRange = byKey + " BETWEEN :slx_lo AND :slx_hi ORDER BY " + rowid;
        byKey += " = :slx_rowid";
    }
    // Where a key orders the rows, ties broken by the rowid, the last rows
    // come first from the same query in reverse: the end is reached without
    // stepping over the rows before it.
    std::string tailSql;
    if (p.shape.simple && p.keyOrder != 0) {
        const QueryShape& q = p.shape;
        const std::string rowid = q.ref + ".rowid";
        std::string reversed, tie;
        size_t at = 0;
        bool ok = ReversedOrder(tk, rowid, at, tie, reversed);
        // A window function's value depends on the rows around.
        for (size_t i = q.listStart; i < q.fromIndex && ok; ++i)
            ok = !tk[i].Is("over");
        const std::string plainTie = plain + tie;
        const std::string keyedTie = keyed + tie;
        std::string tail;
        if (ok) {
            tail = Emit(tk, 0, q.fromIndex) + ", " + rowid + " " + Emit(tk, q.fromIndex, at) +
                   reversed;
            if (p.keyOrder < 0)
                p.keyOrder = ReadsInOrder(h, plain) && ReadsInOrder(h, keyedTie) &&
                                     ReadsInOrder(h, plainTie) && ReadsInOrder(h, tail)
                                 ? 1
                                 : 0;
            ok = p.keyOrder == 1;
        } else {
            p.keyOrder = 0;
        }
        if (ok) {
            plain = plainTie;
            keyed = keyedTie;
            tailSql = tail;
        }
    }
    if (wantUpdate && p.shape.simple) {
        const QueryShape& q = p.shape;
        if (sqlite3_prepare_v2(h, keyed.c_str(), -1, &c->st, nullptr) == SQLITE_OK && c->st &&
            sqlite3_column_count(c->st) == c->ncols + 1) {
            c->updatable = true;
            c->hasRowid = true;
            c->table = q.table;
            c->readback = byKey;
            c->rangeback = byRange;
            c->origins.assign(size_t(c->ncols), std::string());
            for (int i = 0; i < c->ncols; ++i) {
                const char* t = sqlite3_column_table_name(c->st, i);
                const char* o = sqlite3_column_origin_name(c->st, i);
                if (t && o && IEquals(t, q.table))
                    c->origins[size_t(i)] = o;
            }
        } else {
            sqlite3_finalize(c->st);
            c->st = nullptr;
        }
    }
    if (!c->st) {
        int rc = sqlite3_prepare_v2(h, plain.c_str(), -1, &c->st, nullptr);
        if (rc != SQLITE_OK) {
            SetSqliteError(ca, h, rc);
            return;
        }
        // A window function's value depends on the rows around: no reads by key.
        bool windowed = false;
        for (size_t i = p.shape.listStart; i < p.shape.fromIndex && !windowed; ++i)
            windowed = tk[i].Is("over");
        if (!keyed.empty() && !windowed) {
            c->keyedSql = keyed;
            c->readback = byKey;
            c->rangeback = byRange;
        }
    }
    if (!BindParams(c->st, p, in, &c->params))
        return;
    c->ReserveRing(256);
    c->tailSql = tailSql;
    int32_t count = 0;
    auto rc = options.find("row_counts");
    if (rc != options.end() && IEquals(rc->second, "on")) {
        RequestScope request(*this);
        std::string sql = "SELECT count(*) FROM (" + CountedQuery(tk) + ")";
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        if (r == SQLITE_OK) {
            for (size_t i = 0; i < c->params.size(); ++i)
                c->params[i].Bind(st, int(i + 1));
            r = sqlite3_step(st);
            if (r == SQLITE_ROW)
                count = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    c->open = true;
    c->pos = -1;
    c->total = -1;
    SetStatus(ca, 0);
    ca->sqlerrd[2] = count;
}

void Connection::CloseCursor(const char* cursor) {
    Cursor* c = FindCursor(cursor, true);
    if (!c)
        return;
    c->Close();
    SetStatus(ca, 0);
}

void Connection::Fetch(const char* cursor, unsigned kind, int32_t offset, SQLDA* out,
                       unsigned count, bool positionOnly) {
    Cursor* c = FindCursor(cursor, true);
    if (!c)
        return;
    if (c->noResult) {
        c->pos = 0;
        SetStatus(ca, asa::SQLE_NOTFOUND);
        return;
    }
    RequestScope request(*this);
    bool error = false;
    if (count == 0)
        count = 1;
    if (!positionOnly)
        c->ReserveRing(size_t(count) * 2 + 2);
    // target counts from the start, or from the end while fromEnd (1 the
    // last row); rows of a block follow it in the result's order.
    int64_t target;
    bool fromEnd = false;
    if (kind == asa::CUR_ABSOLUTE) {
        if (offset > 0) {
            target = offset - 1;
        } else if (offset < 0) {
            bool kept = false;
            if (c->stDone_) {
                bool fresh;
                kept = c->Kept(c->total + offset, false, fresh) != nullptr;
            }
            if (c->HasTail() && !kept) {
                // Read from the end through the reversed query.
                fromEnd = true;
                target = -int64_t(offset);
            } else {
                // A fetch from the end: the cursor scrolls. Noting keys from
                // the start costs the rows of the window stepped again at most.
                if (!c->keyed_ && !c->stDone_ && c->stRow_ < int64_t(c->cap_) && c->BeginKeys())
                    c->Restart();
                if (!c->EnsureTotal(error))
                    return;
                target = c->total + offset;
            }
        } else {
            target = -1;
        }
    } else if (c->fromEnd) {
        fromEnd = true;
        target = c->pos - offset;
    } else {
        target = c->pos + offset;
    }
    // Position of the k-th row of the block.
    auto at = [&](int64_t k) { return fromEnd ? target - k : target + k; };
    c->want_ = positionOnly ? 1 : int64_t(count);
    // Rows served again from the window (a refetch, a step back) are read
    // anew by rowid unless the cursor is insensitive; rows stepped now are
    // current already, so a forward scan costs no extra query.
    bool fresh = false;
    bool reread = !positionOnly && out && c->updatable && !(c->options & asa::CUR_INSENSITIVE) &&
                  c->Kept(target, fromEnd, fresh) && !fresh;
    const int n = c->ncols;
    // A row stepped now goes straight into its slots, when it has them all.
    Cursor::Fill first;
    first.vars = out ? out->sqlvar : nullptr;
    const bool direct = !positionOnly && out && n > 0 && n <= Entries(out);
    Row* row;
    if (fromEnd)
        row = target <= 0 ? nullptr : c->TailRow(target, error);
    else
        row = target < 0 ? nullptr : c->GetRow(target, error, direct ? &first : nullptr);
    if (error)
        return;
    if (!row) {
        bool before = fromEnd ? target > 0 : target < 0;
        if (before) {
            c->fromEnd = false;
            c->pos = -1;
        } else if (fromEnd) {
            c->fromEnd = true;
            c->pos = 0;
        } else {
            c->EnsureTotal(error);
            if (error)
                return;
            c->fromEnd = false;
            c->pos = c->total;
        }
        SetStatus(ca, asa::SQLE_NOTFOUND);
        ca->sqlerrd[2] = positionOnly ? (before ? -1 : 1) : 0;
        return;
    }
    c->fromEnd = fromEnd;
    c->pos = target;
    if (positionOnly || !out) {
        SetStatus(ca, 0);
        ca->sqlerrd[2] = 1;
        return;
    }
    if (reread) {
        for (int64_t k = 0; k < int64_t(count); ++k) {
            Row* slot = c->Kept(at(k), fromEnd, fresh);
            if (!slot || fresh)
                break;
            Row again;
            if (ReadRowback(*c, slot->Get(c->ncols).AsInt(), again)) {
                *slot = std::move(again);
                continue;
            }
            if (ca->sqlcode != asa::SQLE_NOTFOUND)
                return;
            // Deleted meanwhile: no row here; a block ends before it.
            if (k == 0) {
                ca->sqlerrd[2] = 0;
                return;
            }
            count = unsigned(k);
            break;
        }
    }
    int32_t delivered = 0;
    for (unsigned k = 0; k < count; ++k) {
        if (n > 0 && (int(k) + 1) * n > Entries(out))
            break;
        SQLVAR* vars = out->sqlvar + size_t(k) * size_t(n);
        Cursor::Fill next;
        next.vars = vars;
        Cursor::Fill& fill = k == 0 ? first : next;
        Row* r = k == 0    ? row
                 : fromEnd ? (at(k) > 0 ? c->TailRow(at(k), error) : nullptr)
                           : c->GetRow(at(k), error, n > 0 ? &next : nullptr);
        if (error)
            return;
        if (!r)
            break;
        int32_t s = fill.status;
        int col = fill.failed;
        if (!fill.done)
            for (col = 0; col < n && (s = PutEntry(r->At(col), vars[col])) == 0; ++col) {
            }
        if (s) {
            SetPutStatus(ca, s, r->At(col), vars[col]);
            ca->sqlerrd[2] = delivered;
            return;
        }
        c->pos = at(k);
        ++delivered;
    }
    if (!fromEnd && c->ahead_ != INT64_MAX)
        c->ahead_ = std::max(c->ahead_, target + delivered);
    SetStatus(ca, 0);
    ca->sqlerrd[2] = delivered;
}

void Connection::GetData(const char* cursor, unsigned column, int32_t offset, SQLDA* out) {
    Cursor* c = FindCursor(cursor, true);
    if (!c)
        return;
    RequestScope request(*this);
    bool error = false;
    Row* row = c->noResult ? nullptr : c->Current(error);
    if (error)
        return;
    if (!row) {
        SetStatus(ca, asa::SQLE_NOTFOUND);
        return;
    }
    if (column < 1 || int(column) > c->ncols || Entries(out) < 1 || offset < 0) {
        SetStatus(ca, asa::SQLE_INVALID_HOST_VAR, "get_data");
        return;
    }
    const ValueView v = row->At(int(column) - 1);
    const bool isNull = v.type == SQLITE_NULL;
    SQLVAR& e = out->sqlvar[0];
    int16_t type = int16_t(e.sqltype & asa::DT_TYPES);
    // Offsets count the value's bytes as the client sees them.
    std::string text = isNull                  ? std::string()
                       : v.type == SQLITE_TEXT ? Utf8ToClient(v.s())
                       : v.type == SQLITE_BLOB ? std::string(v.s())
                                               : v.ToValue().AsText();
    size_t cap;
    if (type == asa::DT_BINARY || type == asa::DT_VARCHAR)
        cap = e.sqllen > 2 ? size_t(e.sqllen) - 2 : 0;
    else
        cap = e.sqllen > 1 ? size_t(e.sqllen) - 1 : 0;
    size_t start = size_t(offset) < text.size() ? size_t(offset) : text.size();
    size_t n = text.size() - start < cap ? text.size() - start : cap;
    Value chunk;
    if (isNull)
        chunk.SetNull();
    else
        chunk.SetBlob(std::string_view(text).substr(start, n));
    if (int32_t s = PutEntry(chunk, e))
        return SetPutStatus(ca, s, chunk, e);
    if (!isNull && e.sqlind)
        *e.sqlind = 0;
    SetStatus(ca, start + n < text.size() ? asa::SQLE_TRUNCATED : 0);
    ca->sqlerrd[2] = int32_t(n);
}

bool Connection::ReadRowback(Cursor& c, int64_t rowid, Row& row) {
    // Outside a transaction the running cursor statement pins an old
    // snapshot of h; the reader sees the latest committed rows instead.
    sqlite3* on = h;
    const bool pinned =
        (c.st && sqlite3_stmt_busy(c.st)) || (c.tail_ && sqlite3_stmt_busy(c.tail_));
    if (pinned && sqlite3_get_autocommit(h) && db) {
        if (!reader) {
            int status = 0;
            std::string message;
            reader = OpenDatabaseFile(db->file, status, message);
        }
        if (reader)
            on = reader;
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(on, c.readback.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        SetSqliteError(ca, on, rc);
        return false;
    }
    int np = sqlite3_bind_parameter_count(st);
    for (size_t i = 0; i < c.params.size() && int(i) < np; ++i)
        c.params[i].Bind(st, int(i + 1));
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":slx_rowid"), rowid);
    rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW;
    if (ok) {
        row.Read(st, c.ncols + 1);
    } else if (rc != SQLITE_DONE) {
        SetSqliteError(ca, on, rc);
    } else {
        SetStatus(ca, asa::SQLE_NOTFOUND);
    }
    sqlite3_finalize(st);
    return ok;
}

namespace {

// Runs a statement with its values; status on failure.
bool RunChange(Connection& conn, const std::string& sql, const std::vector<Value>& values) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn.h, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i].Bind(st, int(i + 1));
        rc = conn.StepWrite(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        SetSqliteError(conn.ca, conn.h, rc);
        return false;
    }
    return true;
}

}  // namespace

Cursor* Connection::ChangeableCursor(const char* cursor) {
    Cursor* c = FindCursor(cursor, true);
    if (c && !c->updatable) {
        SetStatus(ca, asa::SQLE_NON_UPDATEABLE_CURSOR,
                  c->prep->shape.table.empty() ? c->name : c->prep->shape.table);
        return nullptr;
    }
    return c;
}

Row* Connection::RowToChange(const char* cursor, Cursor*& c) {
    c = ChangeableCursor(cursor);
    if (!c)
        return nullptr;
    bool error = false;
    Row* row = c->Current(error);
    if (error)
        return nullptr;
    if (!row)
        SetStatus(ca, asa::SQLE_NO_CURRENT_ROW);
    return row;
}

void Connection::Update(const char* cursor, SQLDA* changes) {
    Cursor* c = nullptr;
    Row* row = RowToChange(cursor, c);
    if (!row)
        return;
    int64_t rowid = row->Get(c->ncols).AsInt();
    std::string set;
    std::vector<Value> values;
    int n = Entries(changes);
    for (int i = 0; i < n && i < c->ncols; ++i) {
        const SQLVAR& e = changes->sqlvar[i];
        if (e.sqlname.length <= 0)
            continue;
        const std::string& col = c->origins[size_t(i)];
        if (col.empty()) {
            SetStatus(ca, asa::SQLE_NON_UPDATEABLE_CURSOR, EntryName(e));
            return;
        }
        Value v;
        int described = c->prep->cols[size_t(i)].type;
        if (!ReadEntry(ca, this, e, v, described))
            return;
        if (!set.empty())
            set += ", ";
        set += QuoteIdent(col) + " = " +
               StoredValue(h, c->table, col, "?" + std::to_string(values.size() + 1));
        values.push_back(std::move(v));
    }
    if (set.empty()) {
        SetStatus(ca, 0);
        return;
    }
    if (!EnsureTransaction())
        return;
    values.emplace_back();
    values.back().SetInt(rowid);
    std::string sql = "UPDATE " + QuoteIdent(c->table) + " SET " + set + " WHERE rowid = ?" +
                      std::to_string(values.size());
    if (!RunChange(*this, sql, values))
        return;
    int changed = sqlite3_changes(h);
    // The row went away since it was fetched: there is no current row.
    if (changed == 0) {
        SetStatus(ca, asa::SQLE_NO_CURRENT_ROW);
        return;
    }
    // The cursor shows the row as now stored.
    Row fresh;
    if (ReadRowback(*c, rowid, fresh))
        *row = std::move(fresh);
    SetStatus(ca, 0);
    ca->sqlerrd[2] = changed;
}

void Connection::PutInto(const char* cursor, SQLDA* in, SQLDA* out) {
    Cursor* c = ChangeableCursor(cursor);
    if (!c)
        return;
    std::string cols, marks;
    std::vector<Value> values;
    int n = Entries(in);
    for (int i = 0; i < n && i < c->ncols; ++i) {
        const SQLVAR& e = in->sqlvar[i];
        // Entries without data stay out of the insert, so defaults apply.
        if (!e.sqldata || (e.sqlind && *e.sqlind < 0) || e.sqlname.length <= 0)
            continue;
        const std::string& col = c->origins[size_t(i)];
        if (col.empty()) {
            SetStatus(ca, asa::SQLE_NON_UPDATEABLE_CURSOR, EntryName(e));
            return;
        }
        Value v;
        if (!ReadEntry(ca, this, e, v, c->prep->cols[size_t(i)].type))
            return;
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += QuoteIdent(col);
        values.push_back(std::move(v));
        marks += StoredValue(h, c->table, col, "?" + std::to_string(values.size()));
    }
    if (!EnsureTransaction())
        return;
    std::string sql =
        "INSERT INTO " + QuoteIdent(c->table) +
        (cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")");
    if (!RunChange(*this, sql, values))
        return;
    int64_t rowid = sqlite3_last_insert_rowid(h);
    Row fresh;
    if (!ReadRowback(*c, rowid, fresh))
        return;
    if (out) {
        for (int col = 0; col < c->ncols && col < Entries(out); ++col)
            if (int32_t s = PutEntry(fresh.At(col), out->sqlvar[col])) {
                SetPutStatus(ca, s, fresh.At(col), out->sqlvar[col]);
                return;
            }
    }
    SetStatus(ca, 0);
    ca->sqlerrd[2] = 1;
}

void Connection::Delete(const char* cursor) {
    Cursor* c = nullptr;
    Row* row = RowToChange(cursor, c);
    if (!row)
        return;
    if (!EnsureTransaction())
        return;
    std::vector<Value> values(1);
    values[0].SetInt(row->Get(c->ncols).AsInt());
    if (!RunChange(*this, "DELETE FROM " + QuoteIdent(c->table) + " WHERE rowid = ?1", values))
        return;
    const int changed = sqlite3_changes(h);
    if (changed == 0) {
        SetStatus(ca, asa::SQLE_NO_CURRENT_ROW);
        return;
    }
    SetStatus(ca, 0);
    ca->sqlerrd[2] = changed;
}

void Connection::Explain(const char* cursor, SQLDA* out) {
    Cursor* c = FindCursor(cursor, true);
    if (!c)
        return;
    std::string plan;
    if (!c->noResult) {
        std::string sql = "EXPLAIN QUERY PLAN " + Emit(ProcShape(c->run.get(), *c->prep).tr.tokens);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            return SetSqliteError(ca, h, rc);
        for (size_t i = 0; i < c->params.size(); ++i)
            c->params[i].Bind(st, int(i + 1));
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* d = sqlite3_column_text(st, 3);
            if (!plan.empty())
                plan += "; ";
            plan += d ? reinterpret_cast<const char*>(d) : "";
        }
        sqlite3_finalize(st);
    }
    if (Entries(out) > 0) {
        Value v;
        v.SetText(plan);
        PutEntry(v, out->sqlvar[0]);
    }
    SetStatus(ca, 0);
}

}  // namespace slxlib
