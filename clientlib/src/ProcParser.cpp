// Parser of procedure definitions and bodies.
#include "ProcParser.h"

namespace slxlib {

namespace {

bool IsName(const Token& t) {
    return t.kind == Tok::Ident || t.kind == Tok::QIdent;
}
bool IsOp(const Token& t, std::string_view op) {
    return t.kind == Tok::Op && t.text == op;
}

// The target stays 0 until IfStatement knows where its IF ends and patches it.
ProcInstr JumpInstr() {
    ProcInstr j;
    j.op = ProcInstr::Jump;
    return j;
}

// Recursive descent over the tokens before end, appending instructions to prog in one pass. The
// parsing methods take the index by reference and move it past what they read; on failure they
// return false and err names the token. The token vector is held by reference and must outlive the
// parser, and prog must be set before Block or Statement is called.
struct Parser {
    Parser(const std::vector<Token>& tokens, size_t stop) : t(tokens), end(stop) {}
    const std::vector<Token>& t;
    size_t end;
    std::string err;
    std::vector<ProcInstr>* prog = nullptr;
    bool resultSets = false;

    bool Fail(size_t i) {
        // The first fault wins, so a caller further out that fails as a consequence does not hide
        // the token that caused it.
        if (err.empty())
            err = i < t.size() ? t[i].text : std::string("end of text");
        return false;
    }

    // Index after the simple statement starting at i: its ';' or the word
    // that closes the enclosing block.
    size_t StatementEnd(size_t i) const {
        // Open parentheses, CASE expressions and inline IF expressions. In "set x = case when a
        // then 1 else 2 end;" the CASE raises cases to 1, so ELSE is passed over, END brings it
        // back to 0 and the semicolon ends the statement.
        int paren = 0, cases = 0, ifs = 0;
        for (; i < end; ++i) {
            const Token& k = t[i];
            if (k.kind == Tok::LParen)
                ++paren;
            if (k.kind == Tok::RParen)
                --paren;
            if (paren > 0)
                continue;
            if (k.kind == Tok::Semi)
                return i;
            if (k.Is("case"))
                ++cases;
            if (k.Is("if"))
                ++ifs;
            if (k.Is("endif") && ifs > 0) {
                --ifs;
                continue;
            }
            if (k.Is("end")) {
                if (cases > 0) {
                    --cases;
                    continue;
                }
                return i;
            }
            // Outside such expressions these words belong to the IF statement around this one,
            // which therefore needs no semicolon before its ELSE.
            if ((k.Is("else") || k.Is("elseif")) && ifs == 0 && cases == 0)
                return i;
        }
        return end;
    }

    size_t SkipSemi(size_t i) const { return i < end && t[i].kind == Tok::Semi ? i + 1 : i; }

    // A copy, so that an instruction does not depend on the token vector it was parsed from.
    std::vector<Token> Slice(size_t a, size_t b) const {
        return std::vector<Token>(t.begin() + long(a), t.begin() + long(b));
    }

    // Compiles statements until a word that closes a block and leaves i on that word, since only
    // the caller knows whether END, ELSE or ELSEIF fits there. Running into end also gives true,
    // so callers must check i before they look at t[i].
    bool Block(size_t& i) {
        while (i < end) {
            if (t[i].kind == Tok::Semi) {
                ++i;
                continue;
            }
            if (t[i].Is("end") || t[i].Is("else") || t[i].Is("elseif"))
                return true;
            if (!Statement(i))
                return false;
        }
        return true;
    }

    // Condition of an IF: up to its THEN.
    bool Condition(size_t& i, std::vector<Token>& cond) {
        // An IF expression inside the condition has a THEN of its own. In "if if a then 1 else 0
        // endif = 1 then" the first THEN is met with ifs at 1 and skipped; ENDIF takes it to 0 and
        // the second THEN ends the condition.
        int paren = 0, ifs = 0;
        for (size_t j = i; j < end; ++j) {
            if (t[j].kind == Tok::LParen)
                ++paren;
            if (t[j].kind == Tok::RParen)
                --paren;
            if (paren > 0)
                continue;
            if (t[j].Is("if"))
                ++ifs;
            if (t[j].Is("endif"))
                --ifs;
            if (t[j].Is("then")) {
                if (ifs > 0)
                    continue;
                if (j == i)
                    return Fail(j);
                cond = Slice(i, j);
                i = j + 1;
                return true;
            }
            // A semicolon before THEN means that THEN is missing; stopping here keeps the search
            // from running on into later statements.
            if (t[j].kind == Tok::Semi)
                return Fail(j);
        }
        return Fail(end);
    }

    // Turns the branches into jumps. With one instruction per branch, "if a then S1 elseif b then
    // S2 else S3 end if" becomes 0 JumpIfNot a to 3, 1 S1, 2 Jump to 7, 3 JumpIfNot b to 6, 4 S2,
    // 5 Jump to 7, 6 S3. Indexes are kept instead of pointers because prog reallocates as it
    // grows.
    bool IfStatement(size_t& i) {
        ++i;  // if
        std::vector<size_t> toEnd;
        for (;;) {
            std::vector<Token> cond;
            if (!Condition(i, cond))
                return false;
            size_t jump = prog->size();
            ProcInstr j;
            j.op = ProcInstr::JumpIfNot;
            j.expr = cond;
            prog->push_back(std::move(j));
            if (!Block(i))
                return false;
            if (i >= end)
                return Fail(i);
            if (t[i].Is("elseif")) {
                // The jump out of the finished branch is appended before the target is taken from
                // prog->size(), so a false condition lands behind that jump, on the next branch.
                toEnd.push_back(prog->size());
                prog->push_back(JumpInstr());
                (*prog)[jump].target = prog->size();
                ++i;
                continue;
            }
            if (t[i].Is("else")) {
                toEnd.push_back(prog->size());
                prog->push_back(JumpInstr());
                (*prog)[jump].target = prog->size();
                ++i;
                if (!Block(i))
                    return false;
            } else {
                (*prog)[jump].target = prog->size();
            }
            break;
        }
        if (i >= end)
            return Fail(i);
        // The IF may be closed by ENDIF or by the two words END IF; an END on its own belongs to a
        // BEGIN and is a fault here.
        if (t[i].Is("endif")) {
            ++i;
        } else if (t[i].Is("end") && i + 1 < end && t[i + 1].Is("if")) {
            i += 2;
        } else {
            return Fail(i);
        }
        // When the IF is the last statement the target equals the final size of the program, one
        // past its last instruction, which the run takes as the end.
        for (size_t j : toEnd)
            (*prog)[j].target = prog->size();
        i = SkipSemi(i);
        return true;
    }

    // Compiles the statement at i and moves i behind it and its semicolon. A simple statement
    // gives exactly one instruction, an IF gives its jumps and the instructions of its branches.
    bool Statement(size_t& i) {
        const Token& k = t[i];
        if (k.Is("if"))
            return IfStatement(i);
        // A nested block adds no instruction of its own, so the names declared in it join the same
        // single set of variables as those outside.
        if (k.Is("begin")) {
            ++i;
            if (!Block(i))
                return false;
            if (i >= end || !t[i].Is("end"))
                return Fail(i);
            i = SkipSemi(i + 1);
            return true;
        }
        size_t e = StatementEnd(i);
        size_t next = SkipSemi(e);
        ProcInstr in;
        if (k.Is("declare")) {
            if (i + 2 >= e || !IsName(t[i + 1]))
                return Fail(i + 1);
            in.op = ProcInstr::Declare;
            in.name = t[i + 1].name;
            size_t j = i + 2;
            // The type runs up to DEFAULT or an equals sign. "declare n numeric(10,2) = 5" takes
            // numeric(10,2) as the type and 5 as the initial expression; nothing after the sign is
            // a fault.
            size_t typeEnd = j;
            while (typeEnd < e && !t[typeEnd].Is("default") && !IsOp(t[typeEnd], "="))
                ++typeEnd;
            if (typeEnd == j)
                return Fail(j);
            in.type = Emit(t, j, typeEnd);
            if (typeEnd < e) {
                if (typeEnd + 1 >= e)
                    return Fail(typeEnd);
                in.expr = Slice(typeEnd + 1, e);
            }
        } else if (k.Is("set")) {
            if (i + 3 >= e + 1 || !IsName(t[i + 1]) || !IsOp(t[i + 2], "=") || i + 3 >= e)
                return Fail(i + 1);
            in.op = ProcInstr::Set;
            in.name = t[i + 1].name;
            in.expr = Slice(i + 3, e);
        } else if (k.Is("select") || k.kind == Tok::LParen || k.Is("with")) {
            // SELECT ... INTO v, ... FROM: no result set.
            int paren = 0;
            // Zero can mean "no INTO yet" because the token at i is SELECT, WITH or a parenthesis,
            // so INTO sits at a higher index. from starts at e to cover a SELECT without FROM,
            // such as "select 1 into x".
            size_t into = 0, from = e;
            for (size_t j = i; j < e; ++j) {
                if (t[j].kind == Tok::LParen)
                    ++paren;
                if (t[j].kind == Tok::RParen)
                    --paren;
                // Words within parentheses are skipped, so the FROM of a subquery is not taken for
                // that of the statement.
                if (paren != 0)
                    continue;
                if (!into && t[j].Is("into"))
                    into = j;
                if (into && t[j].Is("from")) {
                    from = j;
                    break;
                }
            }
            if (into) {
                in.op = ProcInstr::SelectInto;
                for (size_t j = into + 1; j < from; ++j) {
                    if (IsName(t[j]))
                        in.names.push_back(t[j].name);
                    else if (t[j].kind != Tok::Comma)
                        return Fail(j);
                }
                if (in.names.empty())
                    return Fail(into);
                // The INTO clause is cut out and the rest joined: "select a, b into x, y from t"
                // leaves names x and y and the SQL "select a, b from t". The order of names must
                // match the columns.
                in.expr = Slice(i, into);
                auto rest = Slice(from, e);
                in.expr.insert(in.expr.end(), rest.begin(), rest.end());
            } else {
                in.op = ProcInstr::Result;
                in.expr = Slice(i, e);
                // Remembered for the whole body, so a describe can tell that result sets may
                // appear although none were declared.
                resultSets = true;
            }
        } else if (k.Is("insert") || k.Is("update") || k.Is("delete") || k.Is("commit") ||
                   k.Is("rollback")) {
            // Kept word for word; the run tells COMMIT and ROLLBACK from the others by the first
            // token.
            in.op = ProcInstr::Exec;
            in.expr = Slice(i, e);
        } else if (k.Is("return")) {
            in.op = ProcInstr::Return;
            in.expr = Slice(i + 1, e);
        } else if (k.Is("message")) {
            in.op = ProcInstr::Message;
            // End of the expression list: the first TYPE or TO, or e without either. From there on
            // just these two clauses may follow, in either order, each taking the word after it.
            size_t stop = e;
            for (size_t j = i + 1; j < e; ++j) {
                if (t[j].Is("type") && j + 1 < e) {
                    if (stop == e)
                        stop = j;
                    const Token& w = t[j + 1];
                    if (w.Is("info"))
                        in.msgType = asa::MESSAGE_TYPE_INFO;
                    else if (w.Is("warning"))
                        in.msgType = asa::MESSAGE_TYPE_WARNING;
                    else if (w.Is("action"))
                        in.msgType = asa::MESSAGE_TYPE_ACTION;
                    else if (w.Is("status"))
                        in.msgType = asa::MESSAGE_TYPE_STATUS;
                    else
                        return Fail(j + 1);
                    ++j;
                } else if (t[j].Is("to") && j + 1 < e) {
                    if (stop == e)
                        stop = j;
                    // Stays false for CONSOLE, for LOG and when TO is absent; such a message is
                    // evaluated at run time but not handed to the callback.
                    in.toClient = t[j + 1].Is("client");
                    if (!in.toClient && !t[j + 1].Is("console") && !t[j + 1].Is("log"))
                        return Fail(j + 1);
                    ++j;
                } else if (stop != e) {
                    return Fail(j);
                }
            }
            if (stop == i + 1)
                return Fail(i);
            // A list of expressions is shown as one text.
            int depth = 0;
            // "message 'n=', n + 1 to client" becomes ('n=') || (n + 1). The parentheses are
            // needed because || binds tighter than + in SQLite. A comma inside a function call is
            // met at depth 1 or more and stays as it is.
            in.expr.push_back(Token{Tok::LParen, "(", {}});
            for (size_t j = i + 1; j < stop; ++j) {
                if (t[j].kind == Tok::LParen)
                    ++depth;
                if (t[j].kind == Tok::RParen)
                    --depth;
                if (depth == 0 && t[j].kind == Tok::Comma) {
                    in.expr.push_back(Token{Tok::RParen, ")", {}});
                    in.expr.push_back(Token{Tok::Op, "||", {}});
                    in.expr.push_back(Token{Tok::LParen, "(", {}});
                } else {
                    in.expr.push_back(t[j]);
                }
            }
            in.expr.push_back(Token{Tok::RParen, ")", {}});
        } else if (k.Is("waitfor")) {
            if (i + 2 >= e + 1 || !t[i + 1].Is("delay") || i + 2 >= e)
                return Fail(i + 1);
            in.op = ProcInstr::Waitfor;
            in.expr = Slice(i + 2, e);
        } else {
            return Fail(i);
        }
        // Appended once the whole statement has passed, so a faulty one leaves no half-filled
        // instruction behind.
        prog->push_back(std::move(in));
        i = next;
        return true;
    }
};

// Serves parameter lists and RESULT column lists alike, reading the tokens from index from up to
// but not including to.
bool ParseParams(const std::vector<Token>& t, size_t from, size_t to, std::vector<ProcParam>& out,
                 std::string& err) {
    size_t i = from;
    while (i < to) {
        size_t e = i;
        int paren = 0;
        // A comma inside parentheses does not split, which keeps a type such as numeric(10,2) in
        // one piece.
        while (e < to) {
            if (t[e].kind == Tok::LParen)
                ++paren;
            if (t[e].kind == Tok::RParen)
                --paren;
            if (paren == 0 && t[e].kind == Tok::Comma)
                break;
            ++e;
        }
        // A parameter is IN unless a word says otherwise: OUT clears in and sets out, INOUT sets
        // both.
        ProcParam p;
        size_t j = i;
        if (j < e && t[j].Is("in")) {
            ++j;
        } else if (j < e && t[j].Is("out")) {
            p.in = false;
            p.out = true;
            ++j;
        } else if (j < e && t[j].Is("inout")) {
            p.out = true;
            ++j;
        }
        if (j >= e || !IsName(t[j])) {
            err = j < t.size() ? t[j].text : "(";
            return false;
        }
        p.name = t[j].name;
        ++j;
        size_t typeEnd = j;
        while (typeEnd < e && !t[typeEnd].Is("default") && !IsOp(t[typeEnd], "="))
            ++typeEnd;
        if (typeEnd == j) {
            err = p.name;
            return false;
        }
        p.type = Emit(t, j, typeEnd);
        p.ti = MapDeclaredType(p.type);
        if (typeEnd < e) {
            if (typeEnd + 1 >= e) {
                err = t[typeEnd].text;
                return false;
            }
            p.def.assign(t.begin() + long(typeEnd + 1), t.begin() + long(e));
            p.hasDefault = true;
        }
        // Names are compared without case because the variables of a run are looked up that way;
        // "A" and "a" would share one slot.
        for (const auto& q : out)
            if (IEquals(q.name, p.name)) {
                err = p.name;
                return false;
            }
        out.push_back(std::move(p));
        i = e < to ? e + 1 : e;
        // A comma right before the end of the list, as in "(a int,)", leaves i at to, and is
        // refused instead of being taken for the end.
        if (e < to && i >= to) {
            err = ")";
            return false;
        }
    }
    return true;
}

// Index of the parenthesis closing the one at i.
size_t Closing(const std::vector<Token>& t, size_t i) {
    int depth = 0;
    for (size_t j = i; j < t.size(); ++j) {
        if (t[j].kind == Tok::LParen)
            ++depth;
        if (t[j].kind == Tok::RParen && --depth == 0)
            return j;
    }
    return t.size();
}

// CREATE [OR REPLACE] PROCEDURE|FUNCTION [owner.]name [(params)]
// [RETURNS type] [RESULT (cols) | NO RESULT SET] BEGIN body END
bool ParseDefinition(const std::vector<Token>& t, ProcDef& d, std::string& owner, bool& replace,
                     std::string& err) {
    // Token 0 is CREATE by precondition, so reading starts behind it.
    size_t i = 1;
    replace = false;
    if (i + 1 < t.size() && t[i].Is("or") && t[i + 1].Is("replace")) {
        replace = true;
        i += 2;
    }
    // The faults below are returned as "err = text, false": the comma operator stores the text and
    // then yields false.
    if (i >= t.size())
        return err = "create", false;
    d.function = t[i].Is("function");
    ++i;
    if (i >= t.size() || !IsName(t[i]))
        return err = i < t.size() ? t[i].text : "procedure", false;
    if (i + 2 < t.size() && t[i + 1].kind == Tok::Dot && IsName(t[i + 2])) {
        owner = t[i].name;
        i += 2;
    }
    d.name = t[i].name;
    ++i;
    if (i < t.size() && t[i].kind == Tok::LParen) {
        size_t close = Closing(t, i);
        if (close >= t.size())
            return err = "(", false;
        if (!ParseParams(t, i + 1, close, d.params, err))
            return false;
        i = close + 1;
    }
    if (d.function) {
        if (i >= t.size() || !t[i].Is("returns"))
            return err = i < t.size() ? t[i].text : d.name, false;
        // Everything up to BEGIN counts as the return type, so for a function the RESULT and NO
        // RESULT SET clauses below cannot match.
        size_t j = ++i;
        while (i < t.size() && !t[i].Is("begin"))
            ++i;
        if (i == j)
            return err = "returns", false;
        d.returnType = Emit(t, j, i);
    }
    if (i < t.size() && t[i].Is("result")) {
        if (i + 1 >= t.size() || t[i + 1].kind != Tok::LParen)
            return err = "result", false;
        size_t close = Closing(t, i + 1);
        if (close >= t.size())
            return err = "result", false;
        std::vector<ProcParam> cols;
        if (!ParseParams(t, i + 2, close, cols, err))
            return false;
        // Columns pass through the parameter parser, which also accepts directions and defaults;
        // OUT, INOUT or a default makes no sense for a column and is refused.
        for (auto& c : cols) {
            if (!c.in || c.out || c.hasDefault)
                return err = c.name, false;
            d.result.push_back({c.name, c.type, c.ti});
        }
        d.hasResult = true;
        i = close + 1;
    } else if (i + 2 < t.size() && t[i].Is("no") && t[i + 1].Is("result") && t[i + 2].Is("set")) {
        i += 3;
    }
    if (i >= t.size() || !t[i].Is("begin"))
        return err = i < t.size() ? t[i].text : "begin", false;
    size_t bodyStart = i + 1;
    size_t last = t.size();
    // Semicolons after the closing END are dropped, so the last token can be checked to be that
    // END.
    while (last > bodyStart && t[last - 1].kind == Tok::Semi)
        --last;
    if (last <= bodyStart || !t[last - 1].Is("end"))
        return err = "end", false;
    // The parser stops just before the final END. An END or ELSE that closes nothing then leaves j
    // short of last - 1, which is caught after Block returns.
    Parser p{t, last - 1};
    p.prog = &d.prog;
    size_t j = bodyStart;
    if (!p.Block(j))
        return err = p.err, false;
    if (j != last - 1)
        return err = t[j].text, false;
    d.resultSets = p.resultSets;
    return true;
}

}  // namespace

size_t ClosingParen(const std::vector<Token>& t, size_t i) {
    return Closing(t, i);
}

bool ParseProcDefinition(const std::vector<Token>& t, ProcDef& d, std::string& owner, bool& replace,
                         std::string& err) {
    return ParseDefinition(t, d, owner, replace, err);
}

bool ParseProcStatement(const std::vector<Token>& t, ProcInstr& out, std::string& err) {
    std::vector<ProcInstr> prog;
    Parser p{t, t.size()};
    p.prog = &prog;
    size_t i = 0;
    // The text must be used up and give a single instruction; a second statement after the
    // semicolon is refused.
    if (t.empty() || !p.Statement(i) || i != t.size() || prog.size() != 1) {
        // When the parser itself had no complaint, the last token stands in as the place of the
        // fault.
        err = p.err.empty() ? (t.empty() ? std::string() : t.back().text) : p.err;
        return false;
    }
    out = std::move(prog[0]);
    return true;
}

}  // namespace slxlib
