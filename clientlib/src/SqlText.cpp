// Tokenizer and translation of SQL Anywhere forms onto SQLite.
#include "SqlText.h"

#include <cctype>

#include "Common.h"

namespace slxlib {

bool Token::Is(std::string_view keyword) const {
    return kind == Tok::Ident && IEquals(text, keyword);
}

namespace {

bool IsWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80;
}
bool IsWordChar(unsigned char c) {
    return IsWordStart(c) || std::isdigit(c);
}

}  // namespace

std::vector<Token> Tokenize(std::string_view s, std::string* error) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    auto fail = [&](const char* what) {
        if (error && error->empty())
            *error = what;
    };
    while (i < n) {
        unsigned char c = (unsigned char)s[i];
        if (c <= ' ') {
            ++i;
            continue;
        }
        if ((c == '-' && i + 1 < n && s[i + 1] == '-') ||
            (c == '/' && i + 1 < n && s[i + 1] == '/')) {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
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
                out.push_back({Tok::String, std::string(s.substr(i, j - i)), inner});
            } else {
                out.push_back({Tok::QIdent, QuoteIdent(inner), inner});
            }
            i = j;
            continue;
        }
        if (c == '0' && i + 2 < n && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
            std::isxdigit((unsigned char)s[i + 2])) {
            // Binary literal 0x...: SQLite writes it x'...'.
            size_t j = i + 2;
            while (j < n && std::isxdigit((unsigned char)s[j]))
                ++j;
            std::string hex(s.substr(i + 2, j - i - 2));
            if (hex.size() % 2)
                hex = "0" + hex;
            out.push_back({Tok::Number, "x'" + hex + "'", {}});
            i = j;
            continue;
        }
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
            out.push_back({Tok::Ident, w, w});
            i = j;
            continue;
        }
        if (c == '?') {
            out.push_back({Tok::Marker, "?", {}});
            ++i;
            continue;
        }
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
    if (to > t.size())
        to = t.size();
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const Token& k = t[i];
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

namespace {

bool IsNameTok(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}

bool EndsOperand(const Token& t) {
    return IsNameTok(t) || t.kind == Tok::String || t.kind == Tok::Number ||
           t.kind == Tok::RParen || t.kind == Tok::Marker;
}

// Index just after the operand starting at i (a dotted name with an optional
// argument list, a literal, a marker or a parenthesised group).
size_t SkipOperandForward(const std::vector<Token>& t, size_t i) {
    if (i >= t.size())
        return i;
    if (t[i].kind == Tok::LParen) {
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i].kind == Tok::LParen)
                ++depth;
            if (t[i].kind == Tok::RParen && --depth == 0)
                return i + 1;
        }
        return i;
    }
    if (IsNameTok(t[i])) {
        ++i;
        while (i + 1 < t.size() && t[i].kind == Tok::Dot && IsNameTok(t[i + 1]))
            i += 2;
        if (i < t.size() && t[i].kind == Tok::LParen)
            return SkipOperandForward(t, i);
        return i;
    }
    return i + 1;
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
        while (i >= 2 && t[i - 1].kind == Tok::Dot && IsNameTok(t[i - 2]))
            i -= 2;
        return i;
    }
    return i;
}

bool IsBinaryPlus(const std::vector<Token>& t, size_t i) {
    return t[i].kind == Tok::Op && t[i].text == "+" && i > 0 && EndsOperand(t[i - 1]) &&
           i + 1 < t.size();
}

// Partner of every parenthesis (npos for the others and the unmatched), so
// that stepping over an operand costs no scan of its group.
std::vector<size_t> MatchParens(const std::vector<Token>& t) {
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

// SkipOperandForward and SkipOperandBackward over the partners of MatchParens.
size_t OperandEnd(const std::vector<Token>& t, const std::vector<size_t>& match, size_t i) {
    if (i >= t.size())
        return i;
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
        if (j > 0 && IsNameTok(t[j - 1]))
            return OperandStart(t, match, j - 1);
        return j;
    }
    return SkipOperandBackward(t, i);
}

// `+` next to a text operand is concatenation; the whole chain of `+` that
// holds it becomes concatenation too. A work list keeps it linear in the text.
void TranslatePlus(std::vector<Token>& t) {
    std::vector<bool> concat(t.size(), false);
    std::vector<size_t> work;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsBinaryPlus(t, i))
            continue;
        if (t[i - 1].kind == Tok::String || t[i + 1].kind == Tok::String) {
            concat[i] = true;
            work.push_back(i);
        }
    }
    const std::vector<size_t> match = work.empty() ? std::vector<size_t>() : MatchParens(t);
    auto mark = [&](size_t k) {
        if (k < t.size() && IsBinaryPlus(t, k) && !concat[k]) {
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
    TranslatePlus(o);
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
        i += 2;
    }
    q.listStart = i;
    int depth = 0;
    size_t itemStart = i, from = 0;
    for (; i < t.size(); ++i) {
        if (t[i].kind == Tok::LParen)
            ++depth;
        if (t[i].kind == Tok::RParen)
            --depth;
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
    for (size_t j = q.listStart; j + 1 < from; ++j)
        if (t[j].kind == Tok::Ident && t[j + 1].kind == Tok::LParen)
            for (const char* a : aggregates)
                if (t[j].Is(a))
                    return q;
    q.fromIndex = from;
    size_t p = from + 1;
    if (p >= t.size() || !IsNameTok(t[p]))
        return q;
    q.table = t[p].name;
    q.ref = t[p].text;
    ++p;
    if (p < t.size() && t[p].Is("as"))
        ++p;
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
        if (t[j].kind == Tok::Comma)
            return q;
        for (const char* s : stops)
            if (t[j].Is(s) && !t[j].Is("where") && !t[j].Is("order") && !t[j].Is("limit"))
                return q;
    }
    if (p < t.size() && !(t[p].Is("where") || t[p].Is("order") || t[p].Is("limit")))
        return q;
    q.simple = true;
    return q;
}

namespace {

bool IsKeywordAlias(const Token& t) {
    static const char* kws[] = {"end", "null", "then", "else", "when", "and",
                                "or",  "not",  "is",   "in",   "like"};
    for (const char* k : kws)
        if (t.Is(k))
            return true;
    return false;
}

}  // namespace

std::string InferItemType(const std::vector<Token>& t, size_t from, size_t to) {
    if (from >= to)
        return {};
    // Strip an alias: "expr AS name" or "expr name".
    if (to - from >= 3 && t[to - 2].Is("as") && IsNameTok(t[to - 1]))
        to -= 2;
    else if (to - from >= 2 && IsNameTok(t[to - 1]) && !IsKeywordAlias(t[to - 1]) &&
             (EndsOperand(t[to - 2]) && t[to - 2].kind != Tok::Ident))
        to -= 1;
    // Outer parentheses.
    while (to - from >= 2 && t[from].kind == Tok::LParen && SkipOperandForward(t, from) == to) {
        ++from;
        --to;
    }
    if (to - from == 1) {
        const Token& k = t[from];
        if (k.kind == Tok::Number && (k.text[0] == 'x' || k.text[0] == 'X'))
            return "binary(" + std::to_string((k.text.size() - 3) / 2 + 1) + ")";
        if (k.kind == Tok::Number)
            return k.text.find_first_of(".eE") == std::string::npos ? "integer" : "double";
        if (k.kind == Tok::String)
            return "varchar(" + std::to_string(k.name.size() ? k.name.size() : 1) + ")";
        if (k.Is("null"))
            return "varchar(128)";
        return {};
    }
    if (t[from].Is("cast") && to - from >= 4 && t[from + 1].kind == Tok::LParen) {
        size_t close = SkipOperandForward(t, from + 1);
        if (close == to) {
            int depth = 0;
            for (size_t i = from + 2; i + 1 < to; ++i) {
                if (t[i].kind == Tok::LParen)
                    ++depth;
                if (t[i].kind == Tok::RParen)
                    --depth;
                if (depth == 0 && t[i].Is("as"))
                    return Emit(t, i + 1, to - 1);
            }
        }
    }
    if (t[from].kind == Tok::Ident && t[from + 1].kind == Tok::LParen &&
        SkipOperandForward(t, from) == to) {
        std::string f = ToLower(t[from].text);
        if (f == "count" || f == "length" || f == "char_length" || f == "locate" || f == "instr")
            return "integer";
        if (f == "sum" || f == "avg" || f == "total")
            return "double";
        if (f == "upper" || f == "lower" || f == "trim" || f == "ltrim" || f == "rtrim" ||
            f == "substr" || f == "substring" || f == "replace" || f == "string")
            return "varchar(254)";
        if (f == "date")
            return "date";
        if (f == "datetime")
            return "timestamp";
        if (f == "time")
            return "time";
        return {};
    }
    if (t[from].Is("case")) {
        int depth = 0;
        for (size_t i = from + 1; i < to; ++i) {
            if (t[i].kind == Tok::LParen)
                ++depth;
            if (t[i].kind == Tok::RParen)
                --depth;
            if (depth == 0 && t[i].Is("then")) {
                size_t e = i + 1;
                int d2 = 0;
                for (; e < to; ++e) {
                    if (t[e].kind == Tok::LParen)
                        ++d2;
                    if (t[e].kind == Tok::RParen)
                        --d2;
                    if (d2 == 0 && (t[e].Is("else") || t[e].Is("when") || t[e].Is("end")))
                        break;
                }
                std::string r = InferItemType(t, i + 1, e);
                if (!r.empty() && r != "varchar(128)")
                    return r;
            }
        }
        return {};
    }
    bool concat = false, arith = false, allInt = true;
    int depth = 0;
    for (size_t i = from; i < to; ++i) {
        if (t[i].kind == Tok::LParen)
            ++depth;
        if (t[i].kind == Tok::RParen)
            --depth;
        if (depth != 0)
            continue;
        if (t[i].kind == Tok::Op && t[i].text == "||")
            concat = true;
        if (t[i].kind == Tok::Op &&
            (t[i].text == "+" || t[i].text == "-" || t[i].text == "*" || t[i].text == "/"))
            arith = true;
        if (t[i].kind != Tok::Number && t[i].kind != Tok::Op)
            allInt = false;
        if (t[i].kind == Tok::Number && t[i].text.find_first_of(".eE") != std::string::npos)
            allInt = false;
    }
    if (concat)
        return "varchar(1024)";
    if (arith)
        return allInt ? "integer" : "double";
    return {};
}

bool NeedsQuotes(std::string_view name) {
    if (name.empty())
        return true;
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
