// The connect-string parser of the dbExpress connection. Self-contained, so
// it can be built and driven on its own.
#include "dbexpress/DbxSlxConnectString.h"

#include "platform/vcl/TrimView.h"

namespace slx {

// The session's server types, by their order.
enum TAsaServerType : int;
// The enum is only forward-declared here, so its enumerators can't be named; these numbers must
// keep matching their order.
static constexpr int kClient = 0, kServer = 1, kWorkgroup = 2;

namespace {

// Lowers A to Z only, independent of the locale; other bytes pass unchanged.
std::string Lower(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return R;
}

// The character that ends a quoted or bracketed run opened by C, or 0 when C opens none. A quote
// closes itself.
char Closing(char C) {
    switch (C) {
        case '"':
        case '\'':
        case '`':
            return C;
        case '(':
            return ')';
        case '{':
            return '}';
        default:
            return 0;
    }
}

}  // namespace

// Returns the next non-empty run between semicolons and leaves Pos on the semicolon that ended it,
// which the next call skips. Semicolons inside quotes or brackets don't split: "a=1;;b={x;y}"
// gives "a=1" with Pos 3, then "b={x;y}" with Pos 12. An empty result means that only semicolons,
// or nothing, remained.
std::string_view TSQLConnectionParamsParser::NextToken(std::string_view Text, size_t& Pos) {
    size_t Begin = std::string_view::npos;
    while (Pos < Text.size()) {
        const char C = Text[Pos];
        if (C == ';') {
            if (Begin != std::string_view::npos)
                break;
            ++Pos;
            continue;
        }
        if (Begin == std::string_view::npos)
            Begin = Pos;
        ++Pos;
        if (const char Close = Closing(C)) {
            // Pairs don't nest: the first matching closer ends the run, and an unclosed one takes
            // the rest of the text, semicolons included.
            while (Pos < Text.size() && Text[Pos] != Close)
                ++Pos;
            if (Pos < Text.size())
                ++Pos;
        }
    }
    if (Begin == std::string_view::npos)
        return {};
    return Text.substr(Begin, Pos - Begin);
}

void TSQLConnectionParamsParser::SplitParam(std::string_view Entry, TSlxConnectKind& Kind,
                                            std::string& Value) {
    // Lower case, because the key is lowered before comparing, and in the order of the kinds from
    // ckCommitOnDisconnect on, because the index is added to that kind.
    static const char* const Keys[] = {"commitondisconnect", "oemconvert", "servertype",
                                       "trimblanks", "wantrowcounts"};
    Value.clear();
    const size_t Eq = Entry.find('=');
    if (Eq == std::string_view::npos) {
        // An entry without "=" is dropped by the caller; it doesn't reach the other parameters
        // either.
        Kind = ckNone;
        return;
    }
    const std::string Key = Lower(vcl::TrimView(Entry.substr(0, Eq)));
    for (int I = 0; I < 5; ++I)
        if (Key == Keys[I]) {
            Kind = static_cast<TSlxConnectKind>(ckCommitOnDisconnect + I);
            Value = vcl::TrimView(Entry.substr(Eq + 1));
            return;
        }
    Kind = ckOther;
    // An unknown key keeps its whole entry, name included, so that it can be passed on as written.
    Value = Entry;
}

// "UID=a;TrimBlanks=1;DBN=b" gives a ckTrimBlanks entry "1" and a last ckOther entry
// "UID=a;DBN=b".
std::vector<TSlxConnectEntry> SlxParseConnectParams(std::string_view Text) {
    // The text ends at its first zero byte, as the host's text does.
    Text = Text.substr(0, Text.find('\0'));
    std::vector<TSlxConnectEntry> Entries;
    std::string Others;
    bool AnyOther = false;
    size_t Pos = 0;
    for (;;) {
        const std::string_view Token = TSQLConnectionParamsParser::NextToken(Text, Pos);
        // The last entry leaves Pos at the end too, so the position alone can't end the loop.
        if (Token.empty() && Pos >= Text.size())
            break;
        TSlxConnectKind Kind;
        std::string Value;
        TSQLConnectionParamsParser::SplitParam(vcl::TrimView(Token), Kind, Value);
        if (Kind == ckOther) {
            if (AnyOther)
                Others += ';';
            Others += Value;
            AnyOther = true;
        } else if (Kind != ckNone) {
            Entries.push_back({Kind, std::move(Value)});
        }
    }
    // Added even when empty, so a parsed text has a ckOther entry.
    Entries.push_back({ckOther, std::move(Others)});
    return Entries;
}

void TSQLConnectionParamsParser::SetParamsText(const std::string& Text) {
    // Drops the entries of the old text; the next getter parses the new one.
    SetParsed(false);
    FText = Text;
}

void TSQLConnectionParamsParser::SetParsed(bool Value) {
    if (Value == FParsed)
        return;
    // Only the step back to unparsed clears, so the entries Parse has just stored survive its
    // SetParsed(true).
    if (!Value)
        FEntries.clear();
    FParsed = Value;
}

void TSQLConnectionParamsParser::Parse() {
    if (FParsed)
        return;
    FEntries = SlxParseConnectParams(FText);
    SetParsed(true);
}

// The first match wins: "TrimBlanks=1;TrimBlanks=0" reads as true.
int TSQLConnectionParamsParser::IndexOfKind(TSlxConnectKind Kind) const {
    for (size_t I = 0; I < FEntries.size(); ++I)
        if (FEntries[I].Kind == Kind)
            return static_cast<int>(I);
    return -1;
}

// Leaves the parsed state alone; a parse that runs later replaces the whole list, this entry
// included.
void TSQLConnectionParamsParser::AddEntry(TSlxConnectKind Kind, const std::string& Text) {
    FEntries.push_back({Kind, Text});
}

bool TSQLConnectionParamsParser::GetBoolean(TSlxConnectKind Kind, bool Default) {
    Parse();
    const int I = IndexOfKind(Kind);
    // Default stands in for a missing key only; a present but unrecognised text reads as false.
    return I < 0 ? Default : StrToBoolean(FEntries[static_cast<size_t>(I)].Text);
}

bool TSQLConnectionParamsParser::GetCommitOnDisconnect(bool Default) {
    return GetBoolean(ckCommitOnDisconnect, Default);
}

bool TSQLConnectionParamsParser::GetOEMConvert(bool Default) {
    return GetBoolean(ckOEMConvert, Default);
}

bool TSQLConnectionParamsParser::GetTrimBlanks(bool Default) {
    return GetBoolean(ckTrimBlanks, Default);
}

bool TSQLConnectionParamsParser::GetWantRowCounts(bool Default) {
    return GetBoolean(ckWantRowCounts, Default);
}

TAsaServerType TSQLConnectionParamsParser::GetServerType(TAsaServerType Default) {
    Parse();
    const int I = IndexOfKind(ckServerType);
    return I < 0 ? Default : StrToServerType(FEntries[static_cast<size_t>(I)].Text);
}

std::string TSQLConnectionParamsParser::GetOtherParams(const std::string& Default) {
    Parse();
    const int I = IndexOfKind(ckOther);
    return I < 0 ? Default : FEntries[static_cast<size_t>(I)].Text;
}

bool TSQLConnectionParamsParser::StrToBoolean(const std::string& Text) {
    const std::string S = Lower(Text);
    return S == "true" || S == "on" || S == "1";
}

TAsaServerType TSQLConnectionParamsParser::StrToServerType(const std::string& Text) {
    const std::string S = Lower(Text);
    if (S == "stserver" || S == "server" || S == "1")
        return static_cast<TAsaServerType>(kServer);
    if (S == "stworkgroup" || S == "workgroup" || S == "2")
        return static_cast<TAsaServerType>(kWorkgroup);
    // Any other text, even an empty one, means client rather than the caller's default.
    return static_cast<TAsaServerType>(kClient);
}

}  // namespace slx
