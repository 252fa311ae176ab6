// Values assigned to typed columns take the column's type, as on a server:
// SQLite's type affinity would keep text that is no number in an integer
// column, a whole time stamp in a date column and any length in a varchar.
#include "ColumnStore.h"

#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "Common.h"
#include "TypeMap.h"

namespace slxlib {

namespace {

constexpr char kTag[] = "slx:";  // read back by ConversionRefusal

// Makes the running statement fail. Callers return right after it, so no value is set over the
// error.
void Refuse(sqlite3_context* ctx, int32_t code, const std::string& param) {
    std::string msg = kTag + std::to_string(code) + ":" + param;
    sqlite3_result_error(ctx, msg.c_str(), int(msg.size()));
}

// The value as text; the bytes of a blob are the client's characters.
std::string TextOf(sqlite3_value* v) {
    Value x;
    x.FromSqlite(v);
    return x.type == SQLITE_BLOB ? ClientToUtf8(x.s) : x.AsText();
}

// The parameter reads like 'abc' to followed by the type's name, with the value as the client
// would see it.
void RefuseConversion(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti) {
    Refuse(ctx, asa::SQLE_CONVERSION_ERROR, "'" + TextOf(v) + "' to " + TypeName(ti.described));
}

// Numbers keep their storage class; text and blobs are parsed. False means that the value is no
// number and num must not be used. NULL does not get here, since StoreFunction answers it first.
bool Number(sqlite3_value* v, Value& num) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            num.SetInt(sqlite3_value_int64(v));
            return true;
        case SQLITE_FLOAT:
            num.SetFloat(sqlite3_value_double(v));
            return true;
        default:
            return ParseNumber(TextOf(v), num);
    }
}

// Range a stored integer type holds.
void IntegerRange(int described, int64_t& lo, int64_t& hi) {
    // Types without a case below, such as bigint, keep the full signed 64-bit range.
    lo = INT64_MIN, hi = INT64_MAX;
    switch (described) {
        case asa::DT_INT:
            lo = INT32_MIN, hi = INT32_MAX;
            break;
        case asa::DT_SMALLINT:
            lo = INT16_MIN, hi = INT16_MAX;
            break;
        case asa::DT_TINYINT:
            lo = 0, hi = UINT8_MAX;
            break;
        case asa::DT_UNSINT:
            lo = 0, hi = UINT32_MAX;
            break;
        case asa::DT_UNSSMALLINT:
            lo = 0, hi = UINT16_MAX;
            break;
        case asa::DT_UNSBIGINT:
            // The upper bound stays at INT64_MAX; larger values are held as floating point and
            // handled in StoreInteger.
            lo = 0;
            break;
        default:
            break;
    }
}

// Converts to a number, drops the fraction, then checks the range of the declared type. A value
// outside it is refused, not wrapped: 300 for a tinyint, whose range is 0 to 255, ends in an
// error.
void StoreInteger(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti) {
    int64_t lo, hi;
    IntegerRange(ti.described, lo, hi);
    // An integer in range, what a bound integer parameter mostly is.
    if (ti.described != asa::DT_BIT && sqlite3_value_type(v) == SQLITE_INTEGER) {
        const int64_t i = sqlite3_value_int64(v);
        // An integer out of range falls through, so that the refusal is written in one place
        // below.
        if (i >= lo && i <= hi)
            return sqlite3_result_int64(ctx, i);
    }
    Value num;
    if (!Number(v, num))
        return RefuseConversion(ctx, v, ti);
    // A bit takes any number: 0 stays 0, while 5, -1 and 0.5 become 1. It has to come before the
    // truncation, which would turn 0.5 into 0.
    if (ti.described == asa::DT_BIT)
        return sqlite3_result_int(ctx, num.AsFloat() != 0 ? 1 : 0);
    if (num.type == SQLITE_FLOAT) {
        // Cutting comes before the range check, so 255.9 fits a tinyint as 255 and -0.5 becomes 0.
        const double d = std::trunc(num.d);
        // Above the 64-bit signed range only an unsigned bigint still holds it.
        if (ti.described == asa::DT_UNSBIGINT && d >= 9223372036854775808.0 &&
            d < 18446744073709551616.0)
            return sqlite3_result_double(ctx, d);
        // The upper bound is 2^63 and excluded, since INT64_MAX has no exact double. Written as a
        // negation, the test also catches NaN, for which both comparisons are false. Without it
        // the cast below would be undefined for such values.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return Refuse(ctx, asa::SQLE_VALUE_OUT_OF_RANGE, num.AsText());
        num.SetInt(int64_t(d));
    }
    // The second check is for the narrower types, and for a negative number going into an unsigned
    // one.
    if (num.i < lo || num.i > hi)
        return Refuse(ctx, asa::SQLE_VALUE_OUT_OF_RANGE, std::to_string(num.i));
    sqlite3_result_int64(ctx, num.i);
}

// For decimal and floating types a value needs to be a number and nothing more. Integers stay
// integers, so a whole number beyond 2^53 does not lose digits by becoming a double.
void StoreNumber(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti) {
    Value num;
    if (!Number(v, num))
        return RefuseConversion(ctx, v, ti);
    if (num.type == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, num.i);
    else
        sqlite3_result_double(ctx, num.d);
}

// The text of a value of type TEXT, as SQLite holds it.
std::string_view TextView(sqlite3_value* v) {
    // Asking for the text may convert the value to UTF-8 and change its size. The view points into
    // SQLite's own buffer and holds while the argument is left alone.
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));  // before the length
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// The result is text t of argument v: v itself when t is all of its text, so
// that a bound value is not copied once more.
void ResultText(sqlite3_context* ctx, sqlite3_value* v, bool isText, std::string_view t) {
    // Comparing sizes is enough because callers pass the whole text or a head of it. With isText
    // false, t points into a local string of the caller, which is why the call below has SQLite
    // copy it.
    if (isText && t.size() == size_t(sqlite3_value_bytes(v)))
        return sqlite3_result_value(ctx, v);
    sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

// Only the column's part of a date-time value is stored, in the form that
// literals compare with.
void StoreDateTime(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti) {
    // A plain number is no date, so it is refused and not read as a day count.
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT)
        return RefuseConversion(ctx, v, ti);
    // t may look into this string, so text has to live as long as t does.
    std::string text;
    std::string_view t;
    if (vt == SQLITE_TEXT) {
        t = TextView(v);
    } else {
        text = TextOf(v);
        t = text;
    }
    asa::Tsqldatetime rec;
    // A valid date already in the stored form (YYYY-MM-DD) stays as it is.
    if (ti.described == asa::DT_DATE && t.size() == 10 && t[4] == '-' &&
        ParseStoredDateTime(t, rec) == 1)
        return ResultText(ctx, v, vt == SQLITE_TEXT, t);
    // Other spellings go through the general parser; what it cannot read is refused with the
    // original value in the message.
    if (!ParseDateTime(t, rec))
        return RefuseConversion(ctx, v, ti);
    // Year, month and day all zero mean that the text held a time alone. A time column takes that;
    // for a date or timestamp column '10:30' is refused.
    const bool hasDate = rec.Year || rec.Month || rec.Day;
    if (!hasDate && ti.described != asa::DT_TIME)
        return RefuseConversion(ctx, v, ti);
    // Formatting by the column's type drops the other part: '2024-03-05 10:30' in a date column is
    // stored as '2024-03-05'.
    const std::string stored = FormatDateTime(rec, ti.described);
    // Text already in the stored form is passed through, which saves a copy.
    if (vt == SQLITE_TEXT && stored == t)
        return sqlite3_result_value(ctx, v);
    sqlite3_result_text(ctx, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
}

// Text keeps what fits the declared length; the rest is not stored.
void StoreText(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti, bool limited) {
    const bool isText = sqlite3_value_type(v) == SQLITE_TEXT;
    std::string text;
    std::string_view t;
    if (isText) {
        t = TextView(v);
    } else {
        text = TextOf(v);
        t = text;
    }
    // The length counts client characters, not UTF-8 bytes: varchar(3) keeps "año" of "añob",
    // which is four bytes, and no character is cut in half.
    if (limited)
        t = Utf8Head(t, size_t(ti.len));
    ResultText(ctx, v, isText, t);
}

// Blobs are cut to the declared length in bytes, text in characters, and numbers pass as they are.
// Nothing is refused here.
void StoreBinary(sqlite3_context* ctx, sqlite3_value* v, const TypeInfo& ti) {
    const size_t n = size_t(ti.len);
    switch (sqlite3_value_type(v)) {
        case SQLITE_BLOB: {
            const int bytes = sqlite3_value_bytes(v);
            // For an empty blob SQLite returns a null pointer, and a null pointer given as a
            // result would store NULL.
            if (bytes == 0)
                return sqlite3_result_zeroblob(ctx, 0);  // empty, not null
            sqlite3_result_blob(ctx, sqlite3_value_blob(v), size_t(bytes) > n ? int(n) : bytes,
                                SQLITE_TRANSIENT);
            return;
        }
        case SQLITE_TEXT:
            return StoreText(ctx, v, ti, true);
        default:
            return sqlite3_result_value(ctx, v);
    }
}

// Declared types already mapped on a connection. SQLite drops a function's
// auxiliary data at every reset, so an insert run once per row would map its
// types again on every row; this outlives the resets and goes with the
// connection.
class TypeCache {
public:
    // The reference is good until the next call, which may empty or grow the vector; StoreFunction
    // therefore takes a copy.
    const TypeInfo& Get(std::string_view decl) {
        // The columns of an insert come in the same order on every row: the
        // entry after the last one found is the likely next.
        const size_t n = entries_.size();
        for (size_t k = 0; k < n; ++k) {
            // The search wraps around: with three entries and the last one just found, next_ is 3
            // and the next search starts at 3 % 3 = 0. With no entries the loop body, and so the
            // division, is not reached.
            const size_t at = (next_ + k) % n;
            if (entries_[at].first == decl) {
                next_ = at + 1;
                return entries_[at].second;
            }
        }
        if (entries_.size() >= 64)
            entries_.clear();  // a bound for connections that run many shapes
        entries_.emplace_back(std::string(decl), MapDeclaredType(decl));
        // The new entry stands last, so the search for the following column starts again from the
        // front.
        next_ = 0;
        return entries_.back().second;
    }

private:
    std::vector<std::pair<std::string, TypeInfo>> entries_;
    size_t next_ = 0;
};

// slx_store(value, declared type): returns the value as the column would hold it, or fails the
// statement. It is called through the SQL that RouteAssignedValues and StoredValue produce, with
// the type as a text literal.
void StoreFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    // NULL passes for any type; whether the column admits it is left to the table's own
    // constraints.
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const char* decl = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const TypeInfo ti =
        static_cast<TypeCache*>(sqlite3_user_data(ctx))
            ->Get(decl ? std::string_view(decl, size_t(sqlite3_value_bytes(argv[1]))) : "");
    switch (ti.described) {
        case asa::DT_INT:
        case asa::DT_SMALLINT:
        case asa::DT_TINYINT:
        case asa::DT_BIGINT:
        case asa::DT_UNSINT:
        case asa::DT_UNSSMALLINT:
        case asa::DT_UNSBIGINT:
        case asa::DT_BIT:
            return StoreInteger(ctx, v, ti);
        case asa::DT_DECIMAL:
        case asa::DT_DOUBLE:
        case asa::DT_FLOAT:
            return StoreNumber(ctx, v, ti);
        case asa::DT_DATE:
        case asa::DT_TIME:
        case asa::DT_TIMESTAMP:
            return StoreDateTime(ctx, v, ti);
        case asa::DT_VARCHAR:
        case asa::DT_FIXCHAR:
            return StoreText(ctx, v, ti, true);
        case asa::DT_LONGVARCHAR:
            return StoreText(ctx, v, ti, false);
        case asa::DT_BINARY:
            return StoreBinary(ctx, v, ti);
        // A type without a rule here leaves the value to SQLite's affinity.
        default:
            return sqlite3_result_value(ctx, v);
    }
}

bool IsName(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}

}  // namespace

// Reads "owner.name" or "name" at i and moves i past it, by three tokens or by one. On false
// nothing is changed. Without an owner, owner is left untouched, so callers pass it in empty.
bool ReadQualifiedName(const std::vector<Token>& t, size_t& i, std::string& owner,
                       std::string& name) {
    if (i >= t.size() || !IsName(t[i]))
        return false;
    if (i + 2 < t.size() && t[i + 1].kind == Tok::Dot && IsName(t[i + 2])) {
        owner = t[i].name;
        name = t[i + 2].name;
        i += 3;
        return true;
    }
    name = t[i].name;
    ++i;
    return true;
}

namespace {

// An empty declaration stands for an unknown or untyped column. Expressions for columns that fail
// this test are not wrapped.
bool Typed(const std::string& decl) {
    return !decl.empty() && MapDeclaredType(decl).exact;
}

struct Column {
    std::string name, decl;
};

// An empty result covers a failed query as well as an unknown table, and callers then leave the
// statement alone, so that SQLite itself reports the error. The names are bound, not pasted into
// the SQL, and need no quoting.
std::vector<Column> TableColumns(sqlite3* h, const std::string& schema, const std::string& table) {
    std::vector<Column> cols;
    sqlite3_stmt* st = nullptr;
    const char* sql = schema.empty() ? "SELECT name, type FROM pragma_table_info(?1)"
                                     : "SELECT name, type FROM pragma_table_info(?1, ?2)";
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (!schema.empty())
            sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* n = sqlite3_column_text(st, 0);
            const unsigned char* d = sqlite3_column_text(st, 1);
            cols.push_back({n ? reinterpret_cast<const char*>(n) : "",
                            d ? reinterpret_cast<const char*>(d) : ""});
        }
    }
    sqlite3_finalize(st);
    return cols;
}

// Returns an empty declaration for a name the table does not have, which Typed turns down.
std::string DeclOf(const std::vector<Column>& cols, std::string_view name) {
    for (const auto& c : cols)
        if (IEquals(c.name, name))
            return c.decl;
    return {};
}

// Index after the expression at i: at the first top-level comma, closing
// parenthesis or one of the stop words.
size_t ExprEnd(const std::vector<Token>& t, size_t i, bool updateList) {
    int depth = 0;
    for (; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind == Tok::LParen) {
            ++depth;
        } else if (k.kind == Tok::RParen) {
            // At depth 0 this parenthesis closes the list around the expression and ends it;
            // deeper down it closes one opened inside. In "f(1, 2), 3)" the comma within f is
            // passed over and the one after it stops the scan.
            if (depth-- == 0)
                break;
        } else if (depth == 0) {
            if (k.kind == Tok::Comma || k.kind == Tok::Semi)
                break;
            // Looked at only outside parentheses, so the FROM of a subquery does not end the
            // expression.
            if (updateList && (k.Is("from") || k.Is("where") || k.Is("returning") ||
                               k.Is("order") || k.Is("limit")))
                break;
        }
    }
    return i;
}

// One assigned expression as token positions, to excluded, with the declared type of its column.
struct Range {
    size_t from, to;
    std::string decl;
};

Token Word(const std::string& w) {
    return Token{Tok::Ident, w, w};
}
Token Punct(Tok kind, const char* text) {
    return Token{kind, text, {}};
}

void AddStore(std::vector<Token>& out, const std::vector<Token>& expr, const std::string& decl) {
    out.push_back(Word("slx_store"));
    out.push_back(Punct(Tok::LParen, "("));
    out.insert(out.end(), expr.begin(), expr.end());
    out.push_back(Punct(Tok::Comma, ","));
    // The text is the quoted literal that goes into the SQL; the name is the plain value.
    out.push_back(Token{Tok::String, QuoteLiteral(decl), decl});
    out.push_back(Punct(Tok::RParen, ")"));
}

// Wraps the listed expressions in one pass. The ranges must be in ascending order and must not
// overlap, since i marks the first token not yet copied. A new list is built because inserting in
// place would shift the positions of later ranges.
void Apply(std::vector<Token>& t, const std::vector<Range>& ranges) {
    std::vector<Token> out;
    size_t i = 0;
    for (const auto& r : ranges) {
        // A skipped range does not move i, so its tokens go out with the next stretch or with the
        // tail.
        if (r.from >= r.to || !Typed(r.decl))
            continue;
        out.insert(out.end(), t.begin() + long(i), t.begin() + long(r.from));
        AddStore(out, std::vector<Token>(t.begin() + long(r.from), t.begin() + long(r.to)), r.decl);
        i = r.to;
    }
    out.insert(out.end(), t.begin() + long(i), t.end());
    t.swap(out);
}

// INSERT ... SELECT: the rows pass through a named query whose columns are
// converted one by one.
void RouteSelect(std::vector<Token>& t, size_t from, const std::vector<std::string>& decls) {
    for (size_t i = from; i < t.size(); ++i)
        if (t[i].Is("returning") || t[i].Is("conflict"))
            return;  // forms we leave as they are
    // "INSERT INTO t(a, b) SELECT x, y FROM s" with a typed as integer becomes "INSERT INTO t(a,
    // b) WITH slx_src(slx_c1, slx_c2) AS (SELECT x, y FROM s) SELECT slx_store(slx_c1, 'integer'),
    // slx_c2 FROM slx_src". The query itself is not taken apart, so unions and nested queries work
    // alike.
    std::vector<Token> out(t.begin(), t.begin() + long(from));
    out.push_back(Word("WITH"));
    out.push_back(Word("slx_src"));
    out.push_back(Punct(Tok::LParen, "("));
    for (size_t k = 0; k < decls.size(); ++k) {
        if (k)
            out.push_back(Punct(Tok::Comma, ","));
        out.push_back(Word("slx_c" + std::to_string(k + 1)));
    }
    out.push_back(Punct(Tok::RParen, ")"));
    out.push_back(Word("AS"));
    out.push_back(Punct(Tok::LParen, "("));
    out.insert(out.end(), t.begin() + long(from), t.end());
    out.push_back(Punct(Tok::RParen, ")"));
    out.push_back(Word("SELECT"));
    for (size_t k = 0; k < decls.size(); ++k) {
        if (k)
            out.push_back(Punct(Tok::Comma, ","));
        std::vector<Token> col{Word("slx_c" + std::to_string(k + 1))};
        if (Typed(decls[k]))
            AddStore(out, col, decls[k]);
        else
            out.insert(out.end(), col.begin(), col.end());
    }
    out.push_back(Word("FROM"));
    out.push_back(Word("slx_src"));
    t.swap(out);
}

// Finds the declared type for each inserted position, then hands over to RouteSelect or Apply.
// Until then t is only read, so an early return leaves the statement exactly as it came.
void RouteInsert(sqlite3* h, std::vector<Token>& t) {
    size_t i = 1, n = t.size();
    // Skips "or" and the word after it, as in INSERT OR IGNORE.
    if (i < n && t[i].Is("or"))
        i += 2;
    if (i >= n || !t[i].Is("into"))
        return;
    ++i;
    std::string schema, table;
    if (!ReadQualifiedName(t, i, schema, table))
        return;
    if (i < n && t[i].Is("as"))
        i += 2;
    const auto cols = TableColumns(h, schema, table);
    if (cols.empty())
        return;
    // Declared types in the order of the inserted values: by the column list when there is one,
    // else in table order.
    std::vector<std::string> decls;
    // A parenthesis here opens either a column list or a query in parentheses; the word after it
    // tells which.
    if (i + 1 < n && t[i].kind == Tok::LParen && IsName(t[i + 1]) && !t[i + 1].Is("select") &&
        !t[i + 1].Is("with") && !t[i + 1].Is("values")) {
        // An unknown column still adds an empty entry, so that the types after it stay aligned
        // with their values.
        for (++i; i < n && t[i].kind != Tok::RParen; ++i)
            if (IsName(t[i]))
                decls.push_back(DeclOf(cols, t[i].name));
        if (i >= n)
            return;
        ++i;
    } else {
        for (const auto& c : cols)
            decls.push_back(c.decl);
    }
    bool any = false;
    for (const auto& d : decls)
        any = any || Typed(d);
    if (!any || i >= n)
        return;
    if (t[i].Is("select") || t[i].Is("with") || t[i].kind == Tok::LParen)
        return RouteSelect(t, i, decls);
    if (!t[i].Is("values"))
        return;
    std::vector<Range> ranges;
    // Goes through the rows of VALUES (...), (...), with k as the position in the row. What
    // follows the last row, such as an ON CONFLICT clause, is copied unchanged.
    for (++i; i < n && t[i].kind == Tok::LParen;) {
        ++i;
        for (size_t k = 0;; ++k) {
            size_t e = ExprEnd(t, i, false);
            // A value beyond the known columns gets no type and is not wrapped; the wrong count is
            // left for SQLite to report.
            ranges.push_back({i, e, k < decls.size() ? decls[k] : std::string()});
            i = e;
            if (i < n && t[i].kind == Tok::Comma) {
                ++i;
                continue;
            }
            break;
        }
        // Ranges collected so far are dropped: a statement is converted as a whole or not at all.
        if (i >= n || t[i].kind != Tok::RParen)
            return;
        ++i;
        if (i < n && t[i].kind == Tok::Comma)
            ++i;
        else
            break;
    }
    Apply(t, ranges);
}

void RouteUpdate(sqlite3* h, std::vector<Token>& t) {
    size_t i = 1, n = t.size();
    if (i < n && t[i].Is("or"))
        i += 2;
    std::string schema, table;
    if (!ReadQualifiedName(t, i, schema, table))
        return;
    // Passes over an alias or other words between the table and SET.
    while (i < n && !t[i].Is("set"))
        ++i;
    if (i >= n)
        return;
    const auto cols = TableColumns(h, schema, table);
    if (cols.empty())
        return;
    std::vector<Range> ranges;
    for (++i; i < n;) {
        if (!IsName(t[i]))
            return;  // (a, b) = ... and other forms stay as they are
        std::string column = t[i++].name;
        // In "t.a = 1" the column is the second name.
        if (i + 1 < n && t[i].kind == Tok::Dot && IsName(t[i + 1])) {
            column = t[i + 1].name;
            i += 2;
        }
        if (i >= n || t[i].text != "=")
            return;
        // The index moves past the equals sign first. In "a = b + 1 WHERE c = 2" the range is "b +
        // 1", ended by WHERE.
        size_t e = ExprEnd(t, ++i, true);
        ranges.push_back({i, e, DeclOf(cols, column)});
        i = e;
        if (i < n && t[i].kind == Tok::Comma)
            ++i;
        else
            break;
    }
    Apply(t, ranges);
}

}  // namespace

void RegisterColumnStore(sqlite3* h) {
    // The cache belongs to the registration: SQLite calls the deleter when the connection closes,
    // when the function is replaced, or when registering fails. Statements that were routed run
    // only on a connection where this was done.
    sqlite3_create_function_v2(h, "slx_store", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new TypeCache,
                               StoreFunction, nullptr, nullptr,
                               [](void* p) { delete static_cast<TypeCache*>(p); });
}

// Rewrites the tokens in place, after parsing and before the SQL is put together. h is needed to
// look up the columns, so the table must exist by then.
void RouteAssignedValues(sqlite3* h, std::vector<Token>& t) {
    if (t.empty())
        return;
    if (t[0].Is("insert") || t[0].Is("replace"))
        RouteInsert(h, t);
    else if (t[0].Is("update"))
        RouteUpdate(h, t);
}

// The same wrapping for SQL built as text, for one column. When the column is not found or its
// type has no conversion, expr comes back unchanged, so the caller can use the result either way.
std::string StoredValue(sqlite3* h, const std::string& table, const std::string& column,
                        const std::string& expr) {
    const char* decl = nullptr;
    if (sqlite3_table_column_metadata(h, nullptr, table.c_str(), column.c_str(), &decl, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK ||
        !decl || !Typed(decl))
        return expr;
    return "slx_store(" + expr + ", " + QuoteLiteral(decl) + ")";
}

}  // namespace slxlib
