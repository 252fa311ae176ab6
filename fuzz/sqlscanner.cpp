// Fuzz target: the SQL clause scanner and its three extractors. Every token
// read either moves on or ends the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/SlxUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Sql(reinterpret_cast<const char*>(Data), Size);
    std::string Token;
    slx::TSlxTokenKind Clause = slx::tokUnknown;
    const char* Pos = Sql.c_str();
    for (;;) {
        const char* Before = Pos;
        const slx::TSlxTokenKind Kind = slx::SlxReadSQLToken(Pos, Token, Clause);
        if (Kind == slx::tokEnd)
            break;
        if (Pos <= Before)
            std::abort();  // a token that does not move would loop for ever
        if (slx::SlxIsClauseToken(Kind))
            Clause = Kind;
    }
    std::string Directions;
    slx::SlxGetTableNameFromSQL(Sql);
    slx::SlxGetOrderByFromSQL(Sql, Directions);
    slx::SlxGetParamsFromSQL(Sql);
    return 0;
}
