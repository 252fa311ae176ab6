/// @file
/// TSQLConnectionParamsParser: splits the connect string of a dbExpress
/// connection into the five settings the session takes directly and the other
/// parameters handed on to the client library. SlxParseConnectParams is the
/// pure split, without state, for callers that only need the entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace slx {

enum TAsaServerType : int;

/// Kind of a connect-string entry: ckNone an entry without "=", ckOther
/// any other key, then the five keys the session takes itself
/// (CommitOnDisconnect, OEMConvert, ServerType, TrimBlanks, WantRowCounts,
/// any case).
enum TSlxConnectKind : uint8_t {
    ckNone,                // no "=": dropped
    ckOther,               // any other key: the whole trimmed entry
    ckCommitOnDisconnect,  // the recognised keys keep their trimmed value
    ckOEMConvert,
    ckServerType,
    ckTrimBlanks,
    ckWantRowCounts
};

/// One entry of a connect string.
struct TSlxConnectEntry {
    /// The entry's kind.
    TSlxConnectKind Kind;
    /// A recognised key's trimmed value; for ckOther the entries joined.
    std::string Text;
    /// Same kind and text.
    bool operator==(const TSlxConnectEntry&) const = default;
};

/// Entries of the recognised keys in the order found, then exactly one
/// ckOther entry: every other entry joined with ";" (empty when none). Text
/// ends at its first zero byte.
std::vector<TSlxConnectEntry> SlxParseConnectParams(std::string_view Text);

/// The connect string of one connection, parsed on first use. Each getter
/// returns its key's value, or Default when the string has no such key.
class TSQLConnectionParamsParser {
public:
    /// A parser with no text.
    TSQLConnectionParamsParser() = default;

    /// Takes a new text; it is parsed again on the next read.
    void SetParamsText(const std::string& Text);
    /// Marks the text parsed; false also forgets the entries.
    void SetParsed(bool Value);
    /// The entries are those of the current text.
    bool Parsed() const { return FParsed; }
    /// Parses the text unless that is done.
    void Parse();

    /// CommitOnDisconnect as StrToBoolean reads it.
    bool GetCommitOnDisconnect(bool Default);
    /// OEMConvert as StrToBoolean reads it.
    bool GetOEMConvert(bool Default);
    /// ServerType as StrToServerType reads it.
    TAsaServerType GetServerType(TAsaServerType Default);
    /// TrimBlanks as StrToBoolean reads it.
    bool GetTrimBlanks(bool Default);
    /// WantRowCounts as StrToBoolean reads it.
    bool GetWantRowCounts(bool Default);
    /// Every other entry, joined with ";".
    std::string GetOtherParams(const std::string& Default);

    /// True for "true", "on" or "1" (any case); false for anything else.
    static bool StrToBoolean(const std::string& Text);
    /// stServer for "stServer", "server" or "1", stWorkgroup for
    /// "stWorkgroup", "workgroup" or "2" (any case); stClient otherwise.
    static TAsaServerType StrToServerType(const std::string& Text);

    /// Index of the first entry of Kind; -1 for none.
    int IndexOfKind(TSlxConnectKind Kind) const;
    /// Appends an entry of Kind with its text as written.
    void AddEntry(TSlxConnectKind Kind, const std::string& Text);
    /// The entries as parsed.
    const std::vector<TSlxConnectEntry>& Entries() const { return FEntries; }

    /// The two steps of parsing. NextToken reads from Pos in Text and leaves
    /// Pos behind what it read; quote and bracket groups keep their ";".
    static std::string_view NextToken(std::string_view Text, size_t& Pos);
    /// Entry is trimmed; Value gets the trimmed value of a recognised key, or
    /// the whole entry for any other key.
    static void SplitParam(std::string_view Entry, TSlxConnectKind& Kind, std::string& Value);

private:
    bool GetBoolean(TSlxConnectKind Kind, bool Default);

    std::string FText;
    bool FParsed = false;
    std::vector<TSlxConnectEntry> FEntries;
};

}  // namespace slx
