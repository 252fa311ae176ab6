// Fuzz target: the stand-in's procedure parser over tokenized text, as a
// whole definition and as single body statements.
#include "ProcParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::string Error;
    const std::vector<slxlib::Token> Tokens = slxlib::Tokenize(Text, &Error);
    if (!Error.empty())
        return 0;
    slxlib::ProcDef Def;
    std::string Owner, Err;
    bool Replace = false;
    slxlib::ParseProcDefinition(Tokens, Def, Owner, Replace, Err);
    for (const auto& Part : slxlib::SplitStatements(Tokens)) {
        slxlib::ProcInstr Instr;
        slxlib::ParseProcStatement(Part, Instr, Err);
    }
    return 0;
}
