// Definitions of the procedure facility and the parser that makes them
// from CREATE PROCEDURE / FUNCTION texts: a body becomes a flat program with
// jumps, so a call can stop at a result set and go on at resume.
#pragma once

#include <string>
#include <vector>

#include "Engine.h"
#include "TypeMap.h"

namespace slxlib {

struct ProcParam {
    std::string name;
    bool in = true, out = false;
    std::string type;
    TypeInfo ti;
    std::vector<Token> def;  // default expression
    bool hasDefault = false;
};

struct ProcResultCol {
    std::string name, type;
    TypeInfo ti;
};

struct ProcInstr {
    enum Op { Declare, Set, SelectInto, Exec, Result, Return, Message, Waitfor, JumpIfNot, Jump };
    Op op = Exec;
    std::vector<Token> expr;
    std::string name, type;
    std::vector<std::string> names;
    uint16_t msgType = asa::MESSAGE_TYPE_INFO;
    bool toClient = false;
    size_t target = 0;
};

struct ProcDef {
    int64_t id = 0;
    int creator = 0;
    std::string name, defn;
    bool function = false;
    std::string returnType;
    std::vector<ProcParam> params;
    bool hasResult = false;
    std::vector<ProcResultCol> result;
    std::vector<ProcInstr> prog;
    bool resultSets = false;  // a select of the body gives a result set
    bool native = false;      // an alert procedure
};

// CREATE [OR REPLACE] PROCEDURE|FUNCTION [owner.]name [(params)]
// [RETURNS type] [RESULT (cols) | NO RESULT SET] BEGIN body END.
// False with the token near the fault in err.
bool ParseProcDefinition(const std::vector<Token>& t, ProcDef& d, std::string& owner, bool& replace,
                         std::string& err);
// One statement of a body (MESSAGE, WAITFOR, ...) as a single instruction.
bool ParseProcStatement(const std::vector<Token>& t, ProcInstr& out, std::string& err);
// Index of the parenthesis closing the one at i (t.size() when none).
size_t ClosingParen(const std::vector<Token>& t, size_t i);

}  // namespace slxlib
