// Tokenizer and translation of SQL Anywhere forms onto SQLite.
#include "SqlText.h"

#include <cctype>

#include "Common.h"

namespace slxlib {

// Cuts SQL text into tokens, rewrites SQL Anywhere forms into ones SQLite takes, and reads the
// shape and column types of a query from the tokens. Text enters through Tokenize, may be cut by
// SplitStatements, is rewritten by Translate and becomes text again in Emit. AnalyzeQuery and
// InferItemType speak in token indexes, so a range holds only for the vector it was computed from.
// There is no grammar behind this: decisions rest on neighbouring tokens and parenthesis depth.
// Keyword tests go through Token::Is, which matches unquoted words, so a quoted "select" stays a
// name.
bool Token::Is(std::string_view keyword) const {
    return kind == Tok::Ident && IEquals(text, keyword);
}

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The parameter is unsigned
// because isalpha is undefined for negative values; callers cast their char first.
bool IsWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80;
}
bool IsWordChar(unsigned char c) {
    return IsWordStart(c) || std::isdigit(c);
}

}  // namespace

// The forms are tried in order, and the order matters: comments come before operators, and 0x and
// x'..' literals before numbers and words, which would otherwise take their first character. After
// a failure the tokens read so far are still returned, so a caller has to test error, not the
// result.
std::vector<Token> Tokenize(std::string_view s, std::string* error) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    // Writes only into an empty string, so a message the caller already holds there is kept.
    auto fail = [&](const char* what) {
        if (error && error->empty())
            *error = what;
    };
    while (i < n) {
        unsigned char c = (unsigned char)s[i];
        // Control characters and an embedded zero byte are blanks too, not just space, tab and
        // line ends.
        if (c <= ' ') {
            ++i;
            continue;
        }
        // Must run before the operator code, or the two dashes would become two minus signs. The
        // line end itself is left for the blank test above.
        if ((c == '-' && i + 1 < n && s[i + 1] == '-') ||
            (c == '/' && i + 1 < n && s[i + 1] == '/')) {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        // Block comments do not nest: the first closing mark ends them. The search starts two
        // characters on, so the star of the opening cannot also serve as the star of the closing.
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos) {
                fail("unterminated comment");
                break;
            }
            i = e + 2;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : char(c);
            size_t j = i + 1;
            std::string inner;
            bool closed = false;
            while (j < n) {
                if (s[j] == close) {
                    // A doubled quote stands for one quote character, except for brackets, where
                    // the first ] closes the name. For example 'it''s' gives the name it's, while
                    // the token text keeps both quotes.
                    if (close != ']' && j + 1 < n && s[j + 1] == close) {
                        inner += close;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                inner += s[j++];
            }
            if (!closed) {
                fail(c == '\'' ? "unterminated string" : "unterminated quoted name");
                break;
            }
            if (c == '\'') {
                // The text is the source slice with its quotes, so Emit writes the literal back
                // unchanged; name holds the unescaped characters, whose size InferItemType uses as
                // the length.
                out.push_back({Tok::String, std::string(s.substr(i, j - i)), inner});
            } else {
                // Brackets, backquotes and double quotes all end up in the form QuoteIdent writes,
                // so later code meets one spelling and compares the bare name.
                out.push_back({Tok::QIdent, QuoteIdent(inner), inner});
            }
            i = j;
            continue;
        }
        // One hex digit is required after the x. Without it the text falls through and reads as
        // the number 0 followed by a word.
        if (c == '0' && i + 2 < n && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
            std::isxdigit((unsigned char)s[i + 2])) {
            // Binary literal 0x...: SQLite writes it x'...'.
            size_t j = i + 2;
            while (j < n && std::isxdigit((unsigned char)s[j]))
                ++j;
            std::string hex(s.substr(i + 2, j - i - 2));
            // SQLite wants an even number of digits in a blob literal, so an odd count gets a
            // leading zero: 0xABC becomes x'0ABC'.
            if (hex.size() % 2)
                hex = "0" + hex;
            out.push_back({Tok::Number, "x'" + hex + "'", {}});
            i = j;
            continue;
        }
        // Has to come before the word test, which would split this into a word x and a separate
        // string. The digits between the quotes are copied as they are.
        if ((c == 'x' || c == 'X') && i + 1 < n && s[i + 1] == '\'') {
            size_t e = s.find('\'', i + 2);
            if (e == std::string_view::npos) {
                fail("unterminated string");
                break;
            }
            out.push_back({Tok::Number, std::string(s.substr(i, e + 1 - i)), {}});
            i = e + 1;
            continue;
        }
        // Covers 12, 1.5, 1. and .5. A sign is not part of the number; it becomes an operator
        // token of its own.
        if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
            size_t j = i;
            while (j < n && std::isdigit((unsigned char)s[j]))
                ++j;
            if (j < n && s[j] == '.') {
                ++j;
                while (j < n && std::isdigit((unsigned char)s[j]))
                    ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-'))
                    ++k;
                // The exponent is taken only when a digit follows. 1e+5 is one token, but in 1em j
                // stays behind the 1 and em is read as a word next.
                if (k < n && std::isdigit((unsigned char)s[k])) {
                    j = k;
                    while (j < n && std::isdigit((unsigned char)s[j]))
                        ++j;
                }
            }
            out.push_back({Tok::Number, std::string(s.substr(i, j - i)), {}});
            i = j;
            continue;
        }
        if (IsWordStart(c)) {
            size_t j = i;
            while (j < n && IsWordChar((unsigned char)s[j]))
                ++j;
            std::string w(s.substr(i, j - i));
            // The case is kept as written in both fields; comparing without regard to case is left
            // to Token::Is.
            out.push_back({Tok::Ident, w, w});
            i = j;
            continue;
        }
        if (c == '?') {
            out.push_back({Tok::Marker, "?", {}});
            ++i;
            continue;
        }
        // A host variable may start with a digit, so :1 is a marker as well as :name and :"name".
        // The text keeps the colon form until Translate replaces it by a numbered parameter.
        if (c == ':' && i + 1 < n && (IsWordChar((unsigned char)s[i + 1]) || s[i + 1] == '"')) {
            size_t j = i + 1;
            std::string name;
            if (s[j] == '"') {
                size_t e = s.find('"', j + 1);
                if (e == std::string_view::npos) {
                    fail("unterminated quoted name");
                    break;
                }
                name = std::string(s.substr(j + 1, e - j - 1));
                j = e + 1;
            } else {
                while (j < n && IsWordChar((unsigned char)s[j]))
                    ++j;
                name = std::string(s.substr(i + 1, j - i - 1));
            }
            out.push_back({Tok::Marker, std::string(s.substr(i, j - i)), name});
            i = j;
            continue;
        }
        switch (c) {
            case '(':
                out.push_back({Tok::LParen, "(", {}});
                ++i;
                continue;
            case ')':
                out.push_back({Tok::RParen, ")", {}});
                ++i;
                continue;
            case ',':
                out.push_back({Tok::Comma, ",", {}});
                ++i;
                continue;
            // A dot with a digit behind it was taken as a number above, so this one separates the
            // parts of a name.
            case '.':
                out.push_back({Tok::Dot, ".", {}});
                ++i;
                continue;
            case ';':
                out.push_back({Tok::Semi, ";", {}});
                ++i;
                continue;
            default:
                break;
        }
        // Two characters are tried before one, so <= does not fall apart into < and =. A character
        // that no rule above knows becomes an operator of one byte, which also guarantees that the
        // loop moves on.
        static const char* twoChar[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>", "!<", "!>"};
        std::string op(1, char(c));
        if (i + 1 < n) {
            std::string two(s.substr(i, 2));
            for (const char* t : twoChar)
                if (two == t)
                    op = two;
        }
        out.push_back({Tok::Op, op, {}});
        i += op.size();
    }
    return out;
}

namespace {

// CREATE [TEMP | TEMPORARY] TRIGGER: its BEGIN ... END body holds semicolons.
bool IsTriggerStart(const std::vector<Token>& s) {
    size_t i = 1;
    if (s.size() > 1 && (s[1].Is("temp") || s[1].Is("temporary")))
        i = 2;
    return s.size() > i && s[0].Is("create") && s[i].Is("trigger");
}

}  // namespace

std::vector<std::vector<Token>> SplitStatements(const std::vector<Token>& tokens) {
    std::vector<std::vector<Token>> out(1);
    int depth = 0;
    // Open BEGIN and CASE words of a trigger body; END closes either.
    int blocks = 0;
    bool trigger = false;
    for (const auto& t : tokens) {
        if (t.kind == Tok::LParen)
            ++depth;
        if (t.kind == Tok::RParen && depth > 0)
            --depth;
        if (out.back().size() == 2 || out.back().size() == 3)
            trigger = trigger || IsTriggerStart(out.back());
        if (trigger && (t.Is("begin") || (blocks > 0 && t.Is("case"))))
            ++blocks;
        else if (blocks > 0 && t.Is("end"))
            --blocks;
        if (t.kind == Tok::Semi && depth == 0 && blocks == 0) {
            out.emplace_back();
            trigger = false;
            continue;
        }
        out.back().push_back(t);
    }
    std::vector<std::vector<Token>> r;
    for (auto& s : out)
        if (!s.empty())
            r.push_back(std::move(s));
    return r;
}

std::string Emit(const std::vector<Token>& t, size_t from, size_t to) {
    // The default end is the largest size_t, so it is cut down to the real size here. A start at
    // or past the end gives an empty string.
    if (to > t.size())
        to = t.size();
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const Token& k = t[i];
        // Tokens get a space between them except around dots, before commas, inside parentheses
        // and between a plain word and its opening parenthesis: count ( * ) comes out as count(*).
        // The spaces elsewhere carry meaning: two minus signs must not join into a comment, nor
        // two adjacent strings into one with an escaped quote.
        bool glue = out.empty() || k.kind == Tok::Dot || k.kind == Tok::Comma ||
                    k.kind == Tok::RParen ||
                    (i > from && (t[i - 1].kind == Tok::Dot || t[i - 1].kind == Tok::LParen)) ||
                    (k.kind == Tok::LParen && i > from && t[i - 1].kind == Tok::Ident);
        if (!glue)
            out += ' ';
        out += k.text;
    }
    return out;
}

// Kind of the operand [from, to) of a `+`: 1 text, -1 a number, 0 not known.
int OperandKind(const std::vector<Token>& t, size_t from, size_t to,
                const ColumnTypeOf& columnType);

namespace {

bool IsNameTok(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}

// Tokens after which an operator has a left operand. IsBinaryPlus uses this to tell an addition
// from a sign.
bool EndsOperand(const Token& t) {
    return IsNameTok(t) || t.kind == Tok::String || t.kind == Tok::Number ||
           t.kind == Tok::RParen || t.kind == Tok::Marker;
}

// Index of the first token of the operand that ends at i (inclusive).
size_t SkipOperandBackward(const std::vector<Token>& t, size_t i) {
    if (t[i].kind == Tok::RParen) {
        int depth = 0;
        for (size_t j = i + 1; j-- > 0;) {
            if (t[j].kind == Tok::RParen)
                ++depth;
            if (t[j].kind == Tok::LParen && --depth == 0) {
                if (j > 0 && IsNameTok(t[j - 1]))
                    return SkipOperandBackward(t, j - 1);
                return j;
            }
        }
        return 0;
    }
    if (IsNameTok(t[i])) {
        // Goes back over name and dot in pairs; the test for i >= 2 keeps the unsigned index from
        // wrapping below zero.
        while (i >= 2 && t[i - 1].kind == Tok::Dot && IsNameTok(t[i - 2]))
            i -= 2;
        return i;
    }
    return i;
}

bool IsBinaryPlus(const std::vector<Token>& t, size_t i) {
    // Requires a token on both sides, so TranslatePlus may read t[i - 1] and t[i + 1] without a
    // check of its own.
    return t[i].kind == Tok::Op && t[i].text == "+" && i > 0 && EndsOperand(t[i - 1]) &&
           i + 1 < t.size();
}

// Partner of every parenthesis (npos for the others and the unmatched), so
// that stepping over an operand costs no scan of its group.
std::vector<size_t> MatchParens(const std::vector<Token>& t) {
    // A stack of the open parentheses gives the partners in one pass. For ( a ( b ) ) it pairs 2
    // with 4 and 0 with 5, each entry pointing at the other.
    std::vector<size_t> match(t.size(), size_t(-1)), open;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen)
            open.push_back(i);
        if (t[i].kind == Tok::RParen && !open.empty()) {
            match[i] = open.back();
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

// Index just after the operand starting at i (a dotted name with an optional
// argument list, a literal, a marker or a parenthesised group), and the
// index where the operand ending at i starts, over the partners of MatchParens.
size_t OperandEnd(const std::vector<Token>& t, const std::vector<size_t>& match, size_t i) {
    if (i >= t.size())
        return i;
    // A group that is not closed reaches to the end of the tokens, the same answer
    // SkipOperandForward gives.
    if (t[i].kind == Tok::LParen)
        return match[i] == size_t(-1) ? t.size() : match[i] + 1;
    if (IsNameTok(t[i])) {
        ++i;
        while (i + 1 < t.size() && t[i].kind == Tok::Dot && IsNameTok(t[i + 1]))
            i += 2;
        if (i < t.size() && t[i].kind == Tok::LParen)
            return OperandEnd(t, match, i);
        return i;
    }
    return i + 1;
}

size_t OperandStart(const std::vector<Token>& t, const std::vector<size_t>& match, size_t i) {
    if (t[i].kind == Tok::RParen) {
        size_t j = match[i];
        if (j == size_t(-1))
            return 0;
        // A name in front of the group makes it a call, so the operand starts at that name, or at
        // the first part of its dotted chain.
        if (j > 0 && IsNameTok(t[j - 1]))
            return OperandStart(t, match, j - 1);
        return j;
    }
    return SkipOperandBackward(t, i);
}

// `+` next to a text literal joins texts; the whole chain of `+` that holds
// it joins too. A number on either side of a `+` makes it an addition: only
// two texts are joined. A work list keeps it linear in the text.
void TranslatePlus(std::vector<Token>& t, const ColumnTypeOf& columnType) {
    std::vector<bool> concat(t.size(), false);
    std::vector<size_t> work;
    std::vector<size_t> match;
    // Kinds of the two operands of the `+` at k.
    auto kinds = [&](size_t k) {
        if (match.empty())
            match = MatchParens(t);
        return std::make_pair(OperandKind(t, OperandStart(t, match, k - 1), k, columnType),
                              OperandKind(t, k + 1, OperandEnd(t, match, k + 1), columnType));
    };
    auto adds = [&](size_t k) {
        auto [l, r] = kinds(k);
        return l < 0 || r < 0;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsBinaryPlus(t, i))
            continue;
        bool join = false;
        if (t[i - 1].kind == Tok::String || t[i + 1].kind == Tok::String) {
            join = !adds(i);
        } else if (columnType) {
            auto [l, r] = kinds(i);
            join = l > 0 && r > 0;  // two text columns or functions
        }
        if (join) {
            concat[i] = true;
            work.push_back(i);
        }
    }
    auto mark = [&](size_t k) {
        if (k < t.size() && IsBinaryPlus(t, k) && !concat[k] && !adds(k)) {
            concat[k] = true;
            work.push_back(k);
        }
    };
    while (!work.empty()) {
        size_t i = work.back();
        work.pop_back();
        mark(OperandEnd(t, match, i + 1));
        size_t before = OperandStart(t, match, i - 1);
        if (before > 0)
            mark(before - 1);
    }
    for (size_t i = 0; i < t.size(); ++i)
        if (concat[i])
            t[i].text = "||";
}

// Makes a plain word token, so inserted keywords answer to Token::Is: InferItemType recognises a
// CASE that was an IF in the source.
Token Word(std::string w) {
    return Token{Tok::Ident, w, w};
}

}  // namespace

Translated Translate(std::vector<Token> t, const TranslateContext& ctx) {
    Translated r;
    // Owner-qualified names: drop the owner.
    if (ctx.isOwner) {
        std::vector<Token> o;
        for (size_t i = 0; i < t.size(); ++i) {
            if (IsNameTok(t[i]) && i + 2 < t.size() && t[i + 1].kind == Tok::Dot &&
                IsNameTok(t[i + 2]) && (i == 0 || t[i - 1].kind != Tok::Dot) &&
                ctx.isOwner(t[i].name)) {
                ++i;  // skip owner and dot
                continue;
            }
            o.push_back(t[i]);
        }
        t.swap(o);
    }
    // FOR UPDATE / FOR READ ONLY at the end.
    if (t.size() >= 3 && t[t.size() - 3].Is("for") && t[t.size() - 2].Is("read") &&
        t.back().Is("only")) {
        r.forReadOnly = true;
        t.resize(t.size() - 3);
    } else if (t.size() >= 2 && t[t.size() - 2].Is("for") && t.back().Is("update")) {
        r.forUpdate = true;
        t.resize(t.size() - 2);
    }
    std::vector<Token> o;
    int ifDepth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        Token& k = t[i];
        if (k.Is("if")) {
            bool ddl = i + 1 < t.size() && (t[i + 1].Is("exists") || t[i + 1].Is("not"));
            if (!ddl) {
                ++ifDepth;
                o.push_back(Word("CASE"));
                o.push_back(Word("WHEN"));
                continue;
            }
        }
        if (ifDepth > 0 && k.Is("endif")) {
            --ifDepth;
            o.push_back(Word("END"));
            continue;
        }
        if (ifDepth > 0 && k.Is("elseif")) {
            o.push_back(Word("WHEN"));
            continue;
        }
        if (k.Is("current") && i + 1 < t.size()) {
            const char* f = nullptr;
            if (t[i + 1].Is("timestamp"))
                f = "datetime";
            if (t[i + 1].Is("date"))
                f = "date";
            if (t[i + 1].Is("time"))
                f = "time";
            if (f) {
                ++i;
                o.push_back({Tok::LParen, "(", {}});
                o.push_back(Word(f));
                o.push_back({Tok::LParen, "(", {}});
                o.push_back({Tok::String, "'now'", "now"});
                o.push_back({Tok::Comma, ",", {}});
                o.push_back({Tok::String, "'localtime'", "localtime"});
                o.push_back({Tok::RParen, ")", {}});
                o.push_back({Tok::RParen, ")", {}});
                continue;
            }
        }
        if (k.Is("default") && i + 1 < t.size() && t[i + 1].Is("autoincrement")) {
            ++i;  // the integer primary key numbers itself
            continue;
        }
        if (k.kind == Tok::Marker) {
            r.markers.push_back(k.name);
            o.push_back({Tok::Marker, "?" + std::to_string(r.markers.size()), k.name});
            continue;
        }
        o.push_back(k);
    }
    TranslatePlus(o, ctx.columnType);
    if (ctx.isVariable) {
        for (size_t i = 0; i < o.size(); ++i) {
            Token& k = o[i];
            if (!IsNameTok(k))
                continue;
            bool dotted = (i > 0 && o[i - 1].kind == Tok::Dot) ||
                          (i + 1 < o.size() && o[i + 1].kind == Tok::Dot);
            bool call = i + 1 < o.size() && o[i + 1].kind == Tok::LParen;
            if (dotted || call || !ctx.isVariable(k.name))
                continue;
            r.variables.push_back(k.name);
            k = Token{Tok::Marker, "?" + std::to_string(r.markers.size() + r.variables.size()),
                      k.name};
        }
    }
    r.tokens = std::move(o);
    return r;
}

// The result is filled step by step and handed back as soon as the query stops being a plain one,
// so items may be set while simple is false. Whoever needs a single-table query has to test
// simple.
QueryShape AnalyzeQuery(const std::vector<Token>& t) {
    QueryShape q;
    if (t.empty() || !t[0].Is("select"))
        return q;
    size_t i = 1;
    bool distinct = false;
    if (i < t.size() && t[i].Is("all"))
        ++i;
    if (i < t.size() && t[i].Is("distinct")) {
        distinct = true;
        ++i;
    }
    if (i < t.size() && t[i].Is("top")) {
        distinct = true;  // not a plain shape
        // Steps over TOP and a count of one token. The index may pass the end; the loop below then
        // does not run, and InferItemType answers a reversed range with an empty string.
        i += 2;
    }
    q.listStart = i;
    int depth = 0;
    // Index 0 holds SELECT, so a zero in from can stand for no FROM found.
    size_t itemStart = i, from = 0;
    for (; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen)
            ++depth;
        if (t[i].kind == Tok::RParen)
            --depth;
        // Commas and FROM inside parentheses belong to calls or subqueries. For select a, f(b, c)
        // from t the items are [1, 2) and [3, 9).
        if (depth != 0)
            continue;
        if (t[i].kind == Tok::Comma) {
            q.items.push_back({itemStart, i});
            itemStart = i + 1;
        } else if (t[i].Is("from")) {
            from = i;
            break;
        }
    }
    q.items.push_back({itemStart, from ? from : t.size()});
    if (!from || distinct)
        return q;
    // Aggregates make a row that no table row stands behind.
    static const char* aggregates[] = {"count", "sum",   "avg",          "min",
                                       "max",   "total", "group_concat", "list"};
    // The search goes into parentheses as well, so sum(a) + 1 is caught just like a bare sum(a).
    for (size_t j = q.listStart; j + 1 < from; ++j)
        if (t[j].kind == Tok::Ident && t[j + 1].kind == Tok::LParen)
            for (const char* a : aggregates)
                if (t[j].Is(a))
                    return q;
    q.fromIndex = from;
    size_t p = from + 1;
    // FROM followed by a parenthesis, that is a subquery, has no table name and ends here with
    // simple still false.
    if (p >= t.size() || !IsNameTok(t[p]))
        return q;
    q.table = t[p].name;
    q.ref = t[p].text;
    ++p;
    if (p < t.size() && t[p].Is("as"))
        ++p;
    // Words that can follow a table directly and so must not be taken for its alias. Token::Is
    // ignores quoted names, so a quoted alias spelled like one of them is accepted.
    static const char* stops[] = {"where",     "order",   "limit", "group", "having", "union",
                                  "intersect", "except",  "join",  "inner", "left",   "right",
                                  "cross",     "natural", "full",  "window"};
    if (p < t.size() && IsNameTok(t[p])) {
        bool stop = false;
        for (const char* s : stops)
            stop = stop || t[p].Is(s);
        if (!stop) {
            q.ref = t[p].text;
            ++p;
        }
    }
    q.tableEnd = p;
    depth = 0;
    for (size_t j = p; j < t.size(); ++j) {
        if (t[j].kind == Tok::LParen)
            ++depth;
        if (t[j].kind == Tok::RParen)
            --depth;
        if (depth != 0)
            continue;
        // A comma outside parentheses after the table leaves simple false, whichever clause it
        // stands in.
        if (t[j].kind == Tok::Comma)
            return q;
        for (const char* s : stops)
            if (t[j].Is(s) && !t[j].Is("where") && !t[j].Is("order") && !t[j].Is("limit"))
                return q;
    }
    // Catches whatever else may stand right behind the table and its alias, such as a parenthesis
    // or a dot.
    if (p < t.size() && !(t[p].Is("where") || t[p].Is("order") || t[p].Is("limit")))
        return q;
    q.simple = true;
    return q;
}

namespace {

bool IsClauseWord(const Token& t) {
    static const char* words[] = {"from",    "where", "group",     "having",    "order",
                                  "limit",   "union", "intersect", "except",    "window",
                                  "on",      "using", "set",       "values",    "select",
                                  "join",    "inner", "left",      "right",     "cross",
                                  "natural", "full",  "outer",     "returning", "default"};
    for (const char* w : words)
        if (t.Is(w))
            return true;
    return false;
}

// An expression's type while typing: what kind of values it gives and how
// much room they need.
struct XType {
    enum Kind { Any, Null, Int, Real, Text, Binary, Date, Time, Stamp } kind = Any;
    int bits = 0;      // Int: 1, 8, 16, 32, 64; unsigned 8, 16, 32, 64 as 9, 17, 33, 65
    int len = 0;       // Text, Binary: characters or bytes, -1 for a long value
    bool own = false;  // ti is a declared type that passes through unchanged
    TypeInfo ti;
    std::string literal;  // a text literal's value, for its use as a number
    bool isLiteral = false;
};

constexpr int kLong = -1;

// The integer types: code, width as XType counts it, characters of the
// widest value and declared name.
struct IntType {
    int16_t described;
    int bits;
    int chars;
    const char* name;
};
constexpr IntType kIntTypes[] = {
    {asa::DT_BIT, 1, 1, "bit"},
    {asa::DT_TINYINT, 9, 3, "tinyint"},
    {asa::DT_SMALLINT, 16, 6, "smallint"},
    {asa::DT_UNSSMALLINT, 17, 5, "unsigned smallint"},
    {asa::DT_INT, 32, 11, "integer"},
    {asa::DT_UNSINT, 33, 10, "unsigned int"},
    {asa::DT_BIGINT, 64, 20, "bigint"},
    {asa::DT_UNSBIGINT, 65, 20, "unsigned bigint"},
};

// The row of an integer width; other widths count as bigint.
const IntType& IntTypeOfBits(int bits) {
    for (const IntType& t : kIntTypes)
        if (t.bits == bits)
            return t;
    return kIntTypes[6];
}

XType MakeAny() {
    return XType{};
}
XType MakeNull() {
    XType x;
    x.kind = XType::Null;
    return x;
}
XType MakeInt(int bits) {
    XType x;
    x.kind = XType::Int;
    x.bits = bits;
    return x;
}
XType MakeReal() {
    XType x;
    x.kind = XType::Real;
    return x;
}
XType MakeText(int len) {
    XType x;
    x.kind = XType::Text;
    x.len = len < 0 || len > 32767 ? kLong : len;
    return x;
}

XType FromDeclared(const TypeInfo& ti) {
    XType x;
    x.own = true;
    x.ti = ti;
    for (const IntType& t : kIntTypes)
        if (ti.described == t.described) {
            x.kind = XType::Int, x.bits = t.bits;
            return x;
        }
    switch (ti.described) {
        case asa::DT_DOUBLE:
        case asa::DT_FLOAT:
        case asa::DT_DECIMAL:
            x.kind = XType::Real;
            break;
        case asa::DT_VARCHAR:
        case asa::DT_FIXCHAR:
            x.kind = XType::Text, x.len = ti.len;
            break;
        case asa::DT_LONGVARCHAR:
            x.kind = XType::Text, x.len = kLong;
            break;
        case asa::DT_BINARY:
            x.kind = XType::Binary, x.len = ti.len;
            break;
        case asa::DT_LONGBINARY:
            x.kind = XType::Binary, x.len = kLong;
            break;
        case asa::DT_DATE:
            x.kind = XType::Date;
            break;
        case asa::DT_TIME:
            x.kind = XType::Time;
            break;
        case asa::DT_TIMESTAMP:
            x.kind = XType::Stamp;
            break;
        default:
            return MakeAny();
    }
    return x;
}

// Characters the value takes as text; kLong when that has no bound.
int TextLen(const XType& x) {
    switch (x.kind) {
        case XType::Null:
            return 0;
        case XType::Int:
            return IntTypeOfBits(x.bits).chars;
        case XType::Real:
            if (x.own && x.ti.described == asa::DT_DECIMAL)
                return (x.ti.len & 0xFF) + 2;
            return 24;
        case XType::Text:
        case XType::Binary:
            return x.len;
        case XType::Date:
            return 10;
        case XType::Time:
        case XType::Stamp:
            return 26;
        default:
            return kLong;
    }
}

int AddLen(int a, int b) {
    return a == kLong || b == kLong || a + b > 32767 ? kLong : a + b;
}

int MaxLen(int a, int b) {
    return a == kLong || b == kLong ? kLong : (a > b ? a : b);
}

// Room for a signed integer of these bits (unsigned ones take the next size).
int SignedBits(int bits) {
    return bits <= 8 ? 16 : bits == 9 || bits == 16 ? 16 : bits <= 17 ? 32 : bits <= 33 ? 64 : 65;
}

// Both values under one type.
XType Unify(const XType& a, const XType& b) {
    if (a.kind == XType::Null)
        return b;
    if (b.kind == XType::Null)
        return a;
    if (a.kind == XType::Any || b.kind == XType::Any)
        return MakeAny();
    if (a.own && b.own && a.ti.described == b.ti.described && a.ti.len == b.ti.len)
        return a;
    if (a.kind == XType::Int && b.kind == XType::Int) {
        if (a.bits == b.bits) {
            XType r = MakeInt(a.bits);
            if (a.own && b.own && a.ti.described == b.ti.described)
                r.own = true, r.ti = a.ti;
            return r;
        }
        const bool signedMix = (a.bits % 2 == 1) != (b.bits % 2 == 1);
        int bits = a.bits > b.bits ? a.bits : b.bits;
        if (signedMix)
            bits =
                SignedBits(a.bits) > SignedBits(b.bits) ? SignedBits(a.bits) : SignedBits(b.bits);
        if (bits > 64)
            return MakeText(20);
        return MakeInt(bits);
    }
    const bool an = a.kind == XType::Int || a.kind == XType::Real;
    const bool bn = b.kind == XType::Int || b.kind == XType::Real;
    if (an && bn) {
        if ((a.kind == XType::Int && a.bits == 65) || (b.kind == XType::Int && b.bits == 65))
            return MakeText(24);
        return MakeReal();
    }
    if (a.kind == XType::Text && b.kind == XType::Text) {
        XType r = MakeText(MaxLen(a.len, b.len));
        if (a.own && b.own && a.ti.described == asa::DT_FIXCHAR &&
            b.ti.described == asa::DT_FIXCHAR)
            r.own = true, r.ti = a.len >= b.len ? a.ti : b.ti;
        return r;
    }
    if (a.kind == XType::Binary || b.kind == XType::Binary) {
        XType r;
        r.kind = XType::Binary;
        r.len = a.kind == b.kind ? MaxLen(a.len, b.len) : kLong;
        return r;
    }
    if (a.kind == b.kind)
        return a;  // dates, times, timestamps
    if ((a.kind == XType::Date && b.kind == XType::Stamp) ||
        (a.kind == XType::Stamp && b.kind == XType::Date)) {
        XType r;
        r.kind = XType::Stamp;
        return r;
    }
    return MakeText(MaxLen(TextLen(a), TextLen(b)));
}

// What SQLite makes of a value used as a number.
XType AsNumber(const XType& x) {
    if (x.kind == XType::Int || x.kind == XType::Real || x.kind == XType::Null)
        return x;
    if (x.kind == XType::Text && x.isLiteral) {
        // A text literal converts as written: an integer, a real, or 0.
        const std::string& v = x.literal;
        size_t i = 0;
        while (i < v.size() && (unsigned char)v[i] <= ' ')
            ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        size_t digits = i;
        while (i < v.size() && std::isdigit((unsigned char)v[i]))
            ++i;
        if (i < v.size() && (v[i] == '.' || v[i] == 'e' || v[i] == 'E'))
            return MakeReal();
        // Past 18 digits SQLite may read it as a real.
        return i - digits > 18 ? MakeReal() : MakeInt(i - digits > 9 ? 64 : 32);
    }
    return MakeReal();  // a column's text or a date holds an integer or a real
}

XType Arithmetic(const XType& l, const XType& r) {
    if (l.kind == XType::Null && r.kind == XType::Null)
        return MakeNull();
    XType a = AsNumber(l.kind == XType::Null ? r : l), b = AsNumber(r.kind == XType::Null ? l : r);
    if (a.kind == XType::Int && b.kind == XType::Int) {
        if (a.bits == 65 || b.bits == 65)
            return MakeReal();
        // Two 16-bit operands stay within 32 bits; SQLite computes the rest in 64.
        if (SignedBits(a.bits) <= 16 && SignedBits(b.bits) <= 16)
            return MakeInt(32);
        return MakeInt(64);
    }
    return MakeReal();
}

XType Negate(const XType& x) {
    if (x.kind == XType::Null)
        return x;
    XType n = AsNumber(x);
    if (n.kind == XType::Int)
        return n.bits >= 64 ? (n.bits == 65 ? MakeReal() : MakeInt(64))
                            : MakeInt(SignedBits(n.bits) < 32 ? 32 : 64);
    if (x.own && x.kind == XType::Real)
        return x;
    return MakeReal();
}

TypeInfo ToTypeInfo(const XType& x) {
    if (x.own)
        return x.ti;
    switch (x.kind) {
        case XType::Null:
            return MapDeclaredType("varchar(128)");
        case XType::Int:
            return MapDeclaredType(IntTypeOfBits(x.bits).name);
        case XType::Real:
            return MapDeclaredType("double");
        case XType::Text:
            return x.len == kLong
                       ? MapDeclaredType("long varchar")
                       : MapDeclaredType("varchar(" + std::to_string(x.len > 0 ? x.len : 1) + ")");
        case XType::Binary:
            return x.len == kLong
                       ? MapDeclaredType("long binary")
                       : MapDeclaredType("binary(" + std::to_string(x.len > 0 ? x.len : 1) + ")");
        case XType::Date:
            return MapDeclaredType("date");
        case XType::Time:
            return MapDeclaredType("time");
        case XType::Stamp:
            return MapDeclaredType("timestamp");
        default:
            return MapDeclaredType("long varchar");  // text holds every value
    }
}

// What one typing carries through its nested typers: the column lookup and
// how deep the nesting has gone.
struct TypeCtx {
    const ColumnTypeOf& columnType;
    int depth = 0;
};

std::vector<XType> ArmTypes(const std::vector<Token>& t, size_t from, size_t to, TypeCtx& ctx);

constexpr int kMaxDepth = 200;

// Types one expression by precedence climbing; a form it does not know
// makes the whole expression Any.
class Typer {
public:
    Typer(const std::vector<Token>& t, size_t from, size_t to, TypeCtx& ctx)
        : t_(t), i_(from), end_(to), ctx_(ctx) {}

    XType Expr(int minPrec = 0) {
        // Nesting past any real query's is not typed (and keeps the stack small).
        struct Depth {
            int& d;
            explicit Depth(int& n) : d(++n) {}
            ~Depth() { --d; }
        } depth(ctx_.depth);
        if (ctx_.depth > kMaxDepth) {
            failed_ = true;
            return MakeAny();
        }
        XType left = Unary();
        while (i_ < end_ && !failed_) {
            const Token& k = t_[i_];
            int prec = BinaryPrec(k);
            if (prec < 0 || prec < minPrec)
                break;
            if (k.Is("collate")) {
                i_ += 2;
                continue;
            }
            if (k.Is("isnull") || k.Is("notnull")) {
                ++i_;
                left = MakeInt(32);
                continue;
            }
            if (k.Is("not") && i_ + 1 < end_ && t_[i_ + 1].Is("null")) {
                i_ += 2;
                left = MakeInt(32);
                continue;
            }
            if (k.Is("not") && ++i_ >= end_) {  // NOT IN, NOT LIKE, NOT BETWEEN
                failed_ = true;
                break;
            }
            const Token& op = t_[i_++];
            if (op.Is("is")) {
                if (i_ < end_ && t_[i_].Is("not"))
                    ++i_;
                if (i_ + 1 < end_ && t_[i_].Is("distinct") && t_[i_ + 1].Is("from"))
                    i_ += 2;
                Expr(prec + 1);
                left = MakeInt(32);
                continue;
            }
            if (op.Is("in")) {
                if (i_ < end_ && t_[i_].kind == Tok::LParen)
                    SkipGroup();
                else
                    Primary();
                left = MakeInt(32);
                continue;
            }
            if (op.Is("between")) {
                Expr(prec + 1);
                if (i_ < end_ && t_[i_].Is("and"))
                    ++i_;
                else
                    failed_ = true;
                Expr(prec + 1);
                left = MakeInt(32);
                continue;
            }
            if (op.Is("like") || op.Is("glob") || op.Is("regexp") || op.Is("match")) {
                Expr(prec + 1);
                if (i_ < end_ && t_[i_].Is("escape")) {
                    ++i_;
                    Expr(prec + 1);
                }
                left = MakeInt(32);
                continue;
            }
            XType right = Expr(prec + 1);
            left = Binary(op, left, right);
        }
        return failed_ ? MakeAny() : left;
    }

    // The item's expression, then an optional alias and nothing more.
    XType Item() {
        XType x = Expr();
        if (i_ < end_ && t_[i_].Is("as"))
            ++i_;
        if (i_ < end_ && IsNameTok(t_[i_]))
            ++i_;
        return failed_ || i_ != end_ ? MakeAny() : x;
    }

private:
    static int BinaryPrec(const Token& k) {
        if (k.Is("or"))
            return 1;
        if (k.Is("and"))
            return 2;
        if (k.Is("is") || k.Is("in") || k.Is("like") || k.Is("glob") || k.Is("regexp") ||
            k.Is("match") || k.Is("between") || k.Is("isnull") || k.Is("notnull") || k.Is("not"))
            return 4;
        if (k.kind != Tok::Op)
            return k.Is("collate") ? 11 : -1;
        const std::string& o = k.text;
        if (o == "=" || o == "==" || o == "!=" || o == "<>")
            return 4;
        if (o == "<" || o == "<=" || o == ">" || o == ">=" || o == "!<" || o == "!>")
            return 5;
        if (o == "&" || o == "|" || o == "<<" || o == ">>")
            return 6;
        if (o == "+" || o == "-")
            return 7;
        if (o == "*" || o == "/" || o == "%")
            return 8;
        if (o == "||")
            return 9;
        return -1;
    }

    XType Binary(const Token& op, const XType& l, const XType& r) {
        const std::string& o = op.text;
        if (op.Is("and") || op.Is("or"))
            return MakeInt(32);
        if (o == "||") {
            if (l.kind == XType::Null && r.kind == XType::Null)
                return MakeNull();
            return MakeText(AddLen(TextLen(l), TextLen(r)));
        }
        if (o == "+" || o == "-" || o == "*" || o == "/" || o == "%")
            return Arithmetic(l, r);
        if (o == "&" || o == "|" || o == "<<" || o == ">>")
            return MakeInt(64);
        return MakeInt(32);  // comparisons
    }

    XType Unary() {
        if (i_ >= end_) {
            failed_ = true;
            return MakeAny();
        }
        const Token& k = t_[i_];
        if (k.kind == Tok::Op && (k.text == "-" || k.text == "+" || k.text == "~")) {
            ++i_;
            XType x = Expr(12);
            if (k.text == "+")
                return x;  // unary plus changes nothing
            if (k.text == "~")
                return MakeInt(64);
            return Negate(x);
        }
        if (k.Is("not")) {
            ++i_;
            Expr(3);
            return MakeInt(32);
        }
        return Primary();
    }

    void SkipGroup() {
        int depth = 0;
        for (; i_ < end_; ++i_) {
            if (t_[i_].kind == Tok::LParen)
                ++depth;
            if (t_[i_].kind == Tok::RParen && --depth == 0) {
                ++i_;
                return;
            }
        }
        failed_ = true;
    }

    // Index of the parenthesis closing the one at i (end_ when none).
    size_t Close(size_t i) const {
        int depth = 0;
        for (; i < end_; ++i) {
            if (t_[i].kind == Tok::LParen)
                ++depth;
            if (t_[i].kind == Tok::RParen && --depth == 0)
                return i;
        }
        return end_;
    }

    bool Expect(Tok kind) {
        if (i_ < end_ && t_[i_].kind == kind) {
            ++i_;
            return true;
        }
        failed_ = true;
        return false;
    }

    XType Primary() {
        if (i_ >= end_) {
            failed_ = true;
            return MakeAny();
        }
        const Token& k = t_[i_];
        if (k.kind == Tok::Number) {
            ++i_;
            if (k.text[0] == 'x' || k.text[0] == 'X') {
                XType x;
                x.kind = XType::Binary;
                x.len = int((k.text.size() - 3) / 2);
                return x;
            }
            if (k.text.find_first_of(".eE") != std::string::npos)
                return MakeReal();
            // SQLite reads an integer past 64 bits as a real.
            const std::string& d = k.text;
            size_t nz = d.find_first_not_of('0');
            std::string digits = nz == std::string::npos ? "0" : d.substr(nz);
            if (digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647"))
                return MakeInt(32);
            if (digits.size() < 19 || (digits.size() == 19 && digits <= "9223372036854775807"))
                return MakeInt(64);
            return MakeReal();
        }
        if (k.kind == Tok::String) {
            ++i_;
            XType x = MakeText(int(k.name.size()));
            x.literal = k.name;
            x.isLiteral = true;
            return x;
        }
        if (k.kind == Tok::Marker) {
            ++i_;
            return MakeAny();
        }
        if (k.Is("null")) {
            ++i_;
            return MakeNull();
        }
        if (k.kind == Tok::LParen) {
            size_t close = Close(i_);
            if (close == end_) {
                failed_ = true;
                return MakeAny();
            }
            XType x;
            if (i_ + 1 < close &&
                (t_[i_ + 1].Is("select") || t_[i_ + 1].Is("with") || t_[i_ + 1].Is("values"))) {
                std::vector<XType> cols = ArmTypes(t_, i_ + 1, close, ctx_);
                x = cols.size() == 1 ? cols[0] : MakeAny();
                if (x.kind == XType::Null)
                    x = MakeNull();
            } else {
                Typer inner(t_, i_ + 1, close, ctx_);
                x = inner.Expr();
                if (inner.i_ != close)
                    x = MakeAny();  // a row value or a form we do not know
            }
            i_ = close + 1;
            return x;
        }
        if (k.Is("case"))
            return Case();
        if (k.Is("cast") && i_ + 1 < end_ && t_[i_ + 1].kind == Tok::LParen)
            return Cast();
        if (k.Is("exists") && i_ + 1 < end_ && t_[i_ + 1].kind == Tok::LParen) {
            ++i_;
            SkipGroup();
            return MakeInt(32);
        }
        if (IsNameTok(k)) {
            if (k.kind == Tok::Ident && i_ + 1 < end_ && t_[i_ + 1].kind == Tok::LParen)
                return Function();
            std::string qualifier, name = k.name;
            ++i_;
            while (i_ + 1 < end_ && t_[i_].kind == Tok::Dot && IsNameTok(t_[i_ + 1])) {
                qualifier = name;
                name = t_[i_ + 1].name;
                i_ += 2;
            }
            return Column(qualifier, name);
        }
        failed_ = true;
        return MakeAny();
    }

    XType Column(const std::string& qualifier, const std::string& name) {
        if (!ctx_.columnType)
            return MakeAny();
        std::optional<std::string> decl = ctx_.columnType(qualifier, name);
        if (!decl && (IEquals(name, "rowid") || IEquals(name, "oid") || IEquals(name, "_rowid_")))
            return MakeInt(64);
        if (!decl || decl->empty())
            return MakeAny();  // a column without a type holds what it is given
        return FromDeclared(MapDeclaredType(*decl));
    }

    XType Case() {
        ++i_;
        if (i_ < end_ && !t_[i_].Is("when"))
            Expr();
        XType r = MakeNull();
        while (i_ < end_ && !failed_) {
            if (t_[i_].Is("when")) {
                ++i_;
                Expr();
                if (i_ >= end_ || !t_[i_].Is("then")) {
                    failed_ = true;
                    break;
                }
                ++i_;
                r = Unify(r, Expr());
                continue;
            }
            if (t_[i_].Is("else")) {
                ++i_;
                r = Unify(r, Expr());
                continue;
            }
            if (t_[i_].Is("end")) {
                ++i_;
                return r;
            }
            failed_ = true;
        }
        failed_ = true;
        return MakeAny();
    }

    XType Cast() {
        size_t close = Close(i_ + 1);
        if (close == end_) {
            failed_ = true;
            return MakeAny();
        }
        Typer inner(t_, i_ + 2, close, ctx_);
        XType from = inner.Expr();
        if (inner.i_ >= close || !t_[inner.i_].Is("as")) {
            failed_ = true;
            return MakeAny();
        }
        TypeInfo to = MapDeclaredType(Emit(t_, inner.i_ + 1, close));
        i_ = close + 1;
        XType x = FromDeclared(to);
        if (x.kind == XType::Int && x.bits < 64) {
            // SQLite's integer is 64 bits, whatever the name asks for.
            XType n = AsNumber(from);
            if (n.kind != XType::Int || n.bits > x.bits)
                return MakeInt(64);
        }
        if (x.kind == XType::Text && x.len != kLong) {
            // SQLite does not cut to the declared length.
            int len = TextLen(from);
            if (len == kLong || len > x.len)
                return MakeText(len);
        }
        return x;
    }

    XType Function() {
        std::string f = ToLower(t_[i_].text);
        size_t close = Close(i_ + 1);
        if (close == end_) {
            failed_ = true;
            return MakeAny();
        }
        std::vector<XType> args;
        size_t a = i_ + 2;
        if (a < close && t_[a].Is("distinct"))
            ++a;
        if (a + 1 == close && t_[a].kind == Tok::Op && t_[a].text == "*") {
            a = close;
        }
        while (a < close) {
            Typer inner(t_, a, close, ctx_);
            args.push_back(inner.Expr());
            a = inner.i_;
            if (inner.failed_ || a >= close)
                break;
            if (t_[a].kind == Tok::Comma) {
                ++a;
                continue;
            }
            if (t_[a].Is("order") || t_[a].Is("separator"))
                break;  // aggregate ordering and separators add nothing to the type
            args.push_back(MakeAny());
            break;
        }
        i_ = close + 1;
        // FILTER and OVER clauses leave the type as it is.
        while (i_ < end_ && (t_[i_].Is("filter") || t_[i_].Is("over"))) {
            ++i_;
            if (i_ < end_ && t_[i_].kind == Tok::LParen)
                SkipGroup();
            else if (i_ < end_ && IsNameTok(t_[i_]))
                ++i_;
        }
        return Call(f, args);
    }

    static XType Arg(const std::vector<XType>& a, size_t i) {
        return i < a.size() ? a[i] : MakeAny();
    }

    static XType Call(const std::string& f, const std::vector<XType>& a) {
        if (f == "count")
            return MakeInt(32);
        if (f == "row_number" || f == "rank" || f == "dense_rank" || f == "ntile" ||
            f == "random" || f == "changes" || f == "total_changes" || f == "last_insert_rowid")
            return MakeInt(64);
        if (f == "length" || f == "char_length" || f == "octet_length" || f == "instr" ||
            f == "locate" || f == "unicode" || f == "sign")
            return MakeInt(32);
        if (f == "sum") {
            XType x = AsNumber(Arg(a, 0));
            return x.kind == XType::Int && x.bits <= 64 ? MakeInt(64) : MakeReal();
        }
        if (f == "avg" || f == "total" || f == "round" || f == "julianday" || f == "percent_rank" ||
            f == "cume_dist" || f == "sqrt" || f == "power" || f == "exp" || f == "ln" ||
            f == "log" || f == "pi")
            return MakeReal();
        if (f == "abs") {
            XType x = Arg(a, 0);
            if (x.kind == XType::Null)
                return x;
            XType n = AsNumber(x);
            if (n.kind == XType::Int)
                return n.bits == 65 ? MakeReal() : MakeInt(SignedBits(n.bits) < 32 ? 32 : 64);
            return x.own && x.kind == XType::Real ? x : MakeReal();
        }
        if ((f == "min" || f == "max") && !a.empty()) {
            XType r = a[0];
            for (size_t i = 1; i < a.size(); ++i)
                r = Unify(r, a[i]);
            return r;
        }
        if (f == "coalesce" || f == "ifnull" || f == "isnull") {
            XType r = MakeNull();
            for (const XType& x : a)
                r = Unify(r, x);
            return a.empty() ? MakeAny() : r;
        }
        if (f == "nullif")
            return Arg(a, 0);
        if (f == "iif")
            return Unify(Arg(a, 1), Arg(a, 2));
        if (f == "upper" || f == "lower" || f == "ucase" || f == "lcase" || f == "trim" ||
            f == "ltrim" || f == "rtrim" || f == "substr" || f == "substring" || f == "left" ||
            f == "right") {
            XType x = Arg(a, 0);
            if (x.kind == XType::Null)
                return MakeText(1);
            if (x.kind == XType::Binary && (f == "substr" || f == "substring"))
                return x.own ? FromDeclared(x.ti) : x;
            return MakeText(TextLen(x));
        }
        if (f == "replace") {
            int n = TextLen(Arg(a, 0)), from = TextLen(Arg(a, 1)), to = TextLen(Arg(a, 2));
            if (n != kLong && from != kLong && to != kLong && to <= from)
                return MakeText(n);
            return MakeText(kLong);
        }
        if (f == "string" || f == "concat") {
            int n = 0;
            for (const XType& x : a)
                n = AddLen(n, TextLen(x));
            return MakeText(n);
        }
        if (f == "hex") {
            int n = TextLen(Arg(a, 0));
            return MakeText(n == kLong ? kLong : 2 * n);
        }
        if (f == "quote") {
            int n = TextLen(Arg(a, 0));
            return MakeText(n == kLong ? kLong : 2 * n + 3);
        }
        if (f == "typeof")
            return MakeText(7);
        if (f == "date") {
            XType x;
            x.kind = XType::Date;
            return x;
        }
        if (f == "time") {
            XType x;
            x.kind = XType::Time;
            return x;
        }
        if (f == "datetime") {
            XType x;
            x.kind = XType::Stamp;
            return x;
        }
        return MakeAny();
    }

    const std::vector<Token>& t_;
    size_t i_, end_;
    TypeCtx& ctx_;
    bool failed_ = false;
};

bool IsCompoundWord(const Token& k) {
    return k.Is("union") || k.Is("intersect") || k.Is("except");
}

// Types of the items of one SELECT (or VALUES) in [from, to); empty when its
// list cannot be read (a `*`, say).
std::vector<XType> SelectItems(const std::vector<Token>& t, size_t from, size_t to, TypeCtx& ctx,
                               const std::vector<std::optional<TypeInfo>>* known = nullptr) {
    std::vector<XType> out;
    if (from >= to)
        return out;
    if (t[from].Is("values")) {
        // Every row of the list, one by one.
        size_t i = from + 1;
        std::vector<XType> all;
        while (i < to && t[i].kind == Tok::LParen) {
            int depth = 0;
            size_t start = i + 1, col = 0;
            for (; i < to; ++i) {
                if (t[i].kind == Tok::LParen && ++depth == 1)
                    continue;
                if (t[i].kind == Tok::RParen && --depth == 0)
                    break;
                if (depth == 1 && t[i].kind == Tok::Comma) {
                    XType x = Typer(t, start, i, ctx).Item();
                    if (col < all.size())
                        all[col] = Unify(all[col], x);
                    else
                        all.push_back(x);
                    ++col;
                    start = i + 1;
                }
            }
            if (i >= to)
                return {};
            XType x = Typer(t, start, i, ctx).Item();
            if (col < all.size())
                all[col] = Unify(all[col], x);
            else
                all.push_back(x);
            ++i;
            if (i < to && t[i].kind == Tok::Comma)
                ++i;
        }
        return all;
    }
    if (!t[from].Is("select"))
        return out;
    size_t i = from + 1;
    if (i < to && (t[i].Is("all") || t[i].Is("distinct")))
        ++i;
    int depth = 0;
    size_t start = i;
    for (; i <= to; ++i) {
        bool stop = i == to;
        if (!stop) {
            if (t[i].kind == Tok::LParen)
                ++depth;
            if (t[i].kind == Tok::RParen)
                --depth;
            if (depth != 0)
                continue;
            // left(...) and right(...) are functions, not joins.
            stop = t[i].kind == Tok::Comma ||
                   (IsClauseWord(t[i]) && !((t[i].Is("left") || t[i].Is("right")) && i + 1 < to &&
                                            t[i + 1].kind == Tok::LParen));
        }
        if (!stop)
            continue;
        if (start == i || (i - start == 1 && t[start].kind == Tok::Op && t[start].text == "*") ||
            (i - start >= 3 && t[i - 1].kind == Tok::Op && t[i - 1].text == "*"))
            return {};  // a star stands for columns we do not list here
        const size_t c = out.size();
        if (known && c < known->size() && (*known)[c])
            out.push_back(FromDeclared(*(*known)[c]));
        else
            out.push_back(Typer(t, start, i, ctx).Item());
        start = i + 1;
        if (i == to || t[i].kind != Tok::Comma)
            break;
    }
    return out;
}

// Arms of a compound query in [from, to), unified column by column; the
// first arm's columns as given by known when it says more than the text.
std::vector<XType> ArmTypes(const std::vector<Token>& t, size_t from, size_t to, TypeCtx& ctx,
                            const std::vector<std::optional<TypeInfo>>* known, size_t columns) {
    // A WITH prefix: its queries name tables of their own; only the main
    // query's columns are typed.
    size_t i = from;
    if (i < to && t[i].Is("with")) {
        int depth = 0;
        for (; i < to; ++i) {
            if (t[i].kind == Tok::LParen)
                ++depth;
            if (t[i].kind == Tok::RParen)
                --depth;
            if (depth == 0 && (t[i].Is("select") || t[i].Is("values")) && i > from &&
                t[i - 1].kind == Tok::RParen)
                break;
        }
    }
    std::vector<XType> result;
    bool first = true;
    while (i < to) {
        int depth = 0;
        size_t end = i;
        for (; end < to; ++end) {
            if (t[end].kind == Tok::LParen)
                ++depth;
            if (t[end].kind == Tok::RParen)
                --depth;
            if (depth == 0 && IsCompoundWord(t[end]))
                break;
        }
        std::vector<XType> arm = SelectItems(t, i, end, ctx, first ? known : nullptr);
        if (first && known) {
            arm.resize(columns, MakeAny());
            for (size_t c = 0; c < columns && c < known->size(); ++c)
                if ((*known)[c])
                    arm[c] = FromDeclared(*(*known)[c]);
        }
        const bool intersect = !first && (t[i - 1].Is("intersect") || t[i - 1].Is("except") ||
                                          (i >= 2 && t[i - 2].Is("except")));
        if (first)
            result = arm;
        else if (!intersect) {
            if (arm.size() != result.size())
                return std::vector<XType>(result.size(), MakeAny());
            for (size_t c = 0; c < arm.size(); ++c)
                result[c] = Unify(result[c], arm[c]);
        }
        first = false;
        if (end >= to)
            break;
        i = end + 1;
        if (i < to && (t[i].Is("all") || t[i].Is("distinct")))
            ++i;
        // ORDER BY and LIMIT of the last arm end its list as clause words.
    }
    return result;
}

std::vector<XType> ArmTypes(const std::vector<Token>& t, size_t from, size_t to, TypeCtx& ctx) {
    return ArmTypes(t, from, to, ctx, nullptr, 0);
}

}  // namespace

std::vector<TableRef> TableRefs(const std::vector<Token>& t) {
    std::vector<TableRef> refs;
    std::vector<char> inFrom(1, 0);  // per parenthesis depth
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind == Tok::LParen) {
            inFrom.push_back(0);
            continue;
        }
        if (k.kind == Tok::RParen) {
            if (inFrom.size() > 1)
                inFrom.pop_back();
            continue;
        }
        bool start = false;
        if (k.Is("from") || k.Is("join")) {
            inFrom.back() = 1;
            start = true;
        } else if (k.Is("update") || k.Is("into")) {
            start = true;
        } else if (k.kind == Tok::Comma && inFrom.back()) {
            start = true;
        } else if (IsClauseWord(k)) {
            inFrom.back() = 0;
        }
        if (!start || i + 1 >= t.size() || !IsNameTok(t[i + 1]))
            continue;
        size_t j = i + 1;
        std::string name = t[j].name;
        ++j;
        while (j + 1 < t.size() && t[j].kind == Tok::Dot && IsNameTok(t[j + 1])) {
            name = t[j + 1].name;
            j += 2;
        }
        if (j < t.size() && t[j].kind == Tok::LParen)
            continue;  // a table-valued function
        TableRef r{name, name};
        if (j < t.size() && t[j].Is("as"))
            ++j;
        if (j < t.size() && IsNameTok(t[j]) && !IsClauseWord(t[j]) && !t[j].Is("indexed") &&
            !t[j].Is("not"))
            r.ref = t[j].name;
        refs.push_back(r);
    }
    return refs;
}

std::vector<TypeInfo> QueryColumnTypes(const std::vector<Token>& t, size_t columns,
                                       const std::vector<std::optional<TypeInfo>>& known,
                                       const ColumnTypeOf& columnType) {
    TypeCtx ctx{columnType};
    std::vector<XType> x = ArmTypes(t, 0, t.size(), ctx, &known, columns);
    std::vector<TypeInfo> out;
    for (size_t c = 0; c < columns; ++c)
        out.push_back(ToTypeInfo(c < x.size() ? x[c] : MakeAny()));
    return out;
}

int OperandKind(const std::vector<Token>& t, size_t from, size_t to,
                const ColumnTypeOf& columnType) {
    // Long operands are not typed, so that a chain of them stays linear.
    if (from >= to || to - from > 64)
        return 0;
    TypeCtx ctx{columnType};
    XType x = Typer(t, from, to, ctx).Expr();
    if (x.kind == XType::Int || x.kind == XType::Real)
        return -1;
    return x.kind == XType::Text ? 1 : 0;
}

bool NeedsQuotes(std::string_view name) {
    if (name.empty())
        return true;
    // Tokenize reads a word that starts with $, but SQLite takes it for a parameter, so such a
    // name needs quotes.
    if (!IsWordStart((unsigned char)name[0]) || name[0] == '$')
        return true;
    for (char c : name)
        if (!IsWordChar((unsigned char)c))
            return true;
    static const char* reserved[] = {
        "add",       "all",        "alter",    "and",     "any",    "as",    "asc",      "begin",
        "between",   "by",         "call",     "case",    "cast",   "check", "commit",   "create",
        "cross",     "current",    "cursor",   "default", "delete", "desc",  "distinct", "drop",
        "else",      "end",        "endif",    "exists",  "for",    "from",  "grant",    "group",
        "having",    "if",         "in",       "index",   "insert", "into",  "is",       "join",
        "key",       "like",       "not",      "null",    "on",     "or",    "order",    "primary",
        "procedure", "references", "rollback", "select",  "set",    "table", "then",     "to",
        "union",     "unique",     "update",   "user",    "values", "view",  "when",     "where",
        "with"};
    for (const char* r : reserved)
        if (IEquals(name, r))
            return true;
    return false;
}

}  // namespace slxlib
