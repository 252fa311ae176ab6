// TSQLConnectionParamsParser: splits the connect string of a dbExpress
// connection into the five settings the session takes directly and the other
// parameters handed on to the client library. SlxParseConnectParams is the
// pure split, without state, for callers that only need the entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

enum TAsaServerType : int;

enum TSlxConnectKind : uint8_t {
    ckNone,                // no "=": dropped
    ckOther,               // any other key: the whole trimmed entry
    ckCommitOnDisconnect,  // the recognised keys keep their trimmed value
    ckOEMConvert,
    ckServerType,
    ckTrimBlanks,
    ckWantRowCounts
};

struct TSlxConnectEntry {
    TSlxConnectKind Kind;
    std::string Text;
    bool operator==(const TSlxConnectEntry&) const = default;
};

// Entries of the recognised keys in the order found, then exactly one
// ckOther entry: every other entry joined with ";" (empty when none). Text
// ends at its first zero byte.
std::vector<TSlxConnectEntry> SlxParseConnectParams(std::string_view Text);

class TSQLConnectionParamsParser {
public:
    TSQLConnectionParamsParser() = default;

    void SetParamsText(const std::string& Text);
    void SetParsed(bool Value);
    bool Parsed() const { return FParsed; }
    void Parse();

    bool GetCommitOnDisconnect(bool Default);
    bool GetOEMConvert(bool Default);
    TAsaServerType GetServerType(TAsaServerType Default);
    bool GetTrimBlanks(bool Default);
    bool GetWantRowCounts(bool Default);
    std::string GetOtherParams(const std::string& Default);

    static bool StrToBoolean(const std::string& Text);
    static TAsaServerType StrToServerType(const std::string& Text);

    int IndexOfKind(TSlxConnectKind Kind) const;
    void AddEntry(TSlxConnectKind Kind, const std::string& Text);
    const std::vector<TSlxConnectEntry>& Entries() const { return FEntries; }

    // The two steps of parsing. NextToken reads from Pos in Text and leaves
    // Pos behind what it read; quote and bracket groups keep their ";".
    static std::string_view NextToken(std::string_view Text, size_t& Pos);
    // Entry is trimmed; Value gets the trimmed value of a recognised key, or
    // the whole entry for any other key.
    static void SplitParam(std::string_view Entry, TSlxConnectKind& Kind, std::string& Value);

private:
    bool GetBoolean(TSlxConnectKind Kind, bool Default);

    std::string FText;
    bool FParsed = false;
    std::vector<TSlxConnectEntry> FEntries;
};

}  // namespace slx
