// Fuzz target: the dbExpress connection's connect-string parser, the pure
// split and the parser object with its settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbexpress/DbxSlxConnectString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    slx::SlxParseConnectParams(Text);
    // Every token read moves on, or the text is at its end.
    for (size_t Pos = 0; Pos < Text.size();) {
        const size_t Before = Pos;
        slx::TSQLConnectionParamsParser::NextToken(Text, Pos);
        if (Pos <= Before)
            std::abort();
    }
    slx::TSQLConnectionParamsParser P;
    P.SetParamsText(Text);
    P.Parse();
    P.GetCommitOnDisconnect(true);
    P.GetOEMConvert(false);
    P.GetServerType(slx::TAsaServerType(0));
    P.GetTrimBlanks(true);
    P.GetWantRowCounts(false);
    P.GetOtherParams("");
    return 0;
}
