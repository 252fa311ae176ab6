// SlxUtil: the SQL clause scanner and its extractors, and the text and path
// helpers.
#include "core/SlxUtil.h"

#include <cstring>

namespace slx {

namespace {

// Cuts SQL text into tokens from left to right and uses them to pull out a table name, the sort
// fields or the parameter names. ReadToken finds where a token ends, SlxClassifySQLWord gives an
// unquoted word its kind, and SlxMatchNextWord looks ahead for keywords of two or three words. The
// scanner keeps no state: the caller holds the position and the current clause and passes both
// into the next read, because the same word is a table name in FROM and a field name elsewhere.
// The list, path and trimming helpers at the end work without the scanner.
bool IsSeparator(char C) {
    return C == '\0' || C == '\n' || C == '\r' || C == ' ' || C == ',';
}

bool IsQuote(char C) {
    return C == '"' || C == '\'' || C == '`';
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsPredicateChar(char C) {
    return C == '<' || C == '=' || C == '>';
}

char AsciiUpper(char C) {
    return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
}

// Keywords are plain ASCII, so folding ASCII letters is all the comparison needs:
// no other character of the single-byte code page folds onto an ASCII letter.
bool SameKeyword(const std::string& Word, const char* Keyword) {
    // Equal length is required first, so ORDERS does not match ORDER and the loop below can index
    // both texts.
    std::size_t N = std::strlen(Keyword);
    if (Word.size() != N)
        return false;
    for (std::size_t I = 0; I < N; ++I)
        if (AsciiUpper(Word[I]) != AsciiUpper(Keyword[I]))
            return false;
    return true;
}

// Declared ahead because the calls form a ring: ReadToken classifies a word, the classifier looks
// ahead, and the look-ahead reads a token again.
TSlxTokenKind ReadToken(const char*& Pos, std::string& Token, TSlxTokenKind CurSection,
                        bool Classify);

// Reads the next token from a copy of Pos; on a match with Expected the word takes it
// on ("ORDER" + " " + "BY") and Pos moves behind it. The look-ahead does not classify
// the next word: that would look ahead again ("IS IS IS ..."), in time exponential
// in the number of words.
bool SlxMatchNextWord(const char*& Pos, std::string& Word, const char* Expected,
                      TSlxTokenKind CurSection) {
    // Only the copy moves during the look-ahead. On a mismatch Pos and Word are unchanged, so the
    // caller can go on to try another keyword.
    const char* Ahead = Pos;
    std::string Next;
    ReadToken(Ahead, Next, CurSection, false);
    if (!SameKeyword(Next, Expected))
        return false;
    // The parts are joined by one blank whatever stood between them, so "order", a line break and
    // "by" give "order by" in the letter case of the text.
    Word += ' ';
    Word += Next;
    Pos = Ahead;
    return true;
}

// Names a finished word; the order of the tests matters. A keyword of several words also extends
// Word and moves Pos behind its last part, so the next read does not return that part again.
TSlxTokenKind SlxClassifySQLWord(const char*& Pos, std::string& Word, TSlxTokenKind CurSection,
                                 bool Dot) {
    if (Word.empty())
        return tokEnd;
    // Tested before Dot, so the star of "t.*" in a select list is also reported as all fields.
    if (Word == "*" && CurSection == tokSelect)
        return tokAllFields;
    // A word behind a dot is a field even if it spells a keyword: in "t.ORDER" no clause starts.
    if (Dot)
        return tokFieldName;
    if (CurSection == tokSelect && SameKeyword(Word, "DISTINCT"))
        return tokDistinct;
    if (SameKeyword(Word, "ASC") || SameKeyword(Word, "ASCENDING"))
        return tokAscending;
    if (SameKeyword(Word, "DESC") || SameKeyword(Word, "DESCENDING"))
        return tokDescending;
    if (SameKeyword(Word, "SELECT"))
        return tokSelect;
    if (SameKeyword(Word, "AND"))
        return tokAnd;
    if (SameKeyword(Word, "OR"))
        return tokOr;
    if (SameKeyword(Word, "LIKE"))
        return tokLike;
    if (SameKeyword(Word, "IS")) {
        if (SlxMatchNextWord(Pos, Word, "NULL", CurSection))
            return tokIsNull;
        // "IS NOT" followed by something other than NULL matches NOT and then fails, with Pos and
        // Word already moved on. Both are put back, so the token is just "IS" and NOT comes with
        // the next read.
        const char* SavedPos = Pos;
        std::string SavedWord = Word;
        if (SlxMatchNextWord(Pos, Word, "NOT", CurSection) &&
            SlxMatchNextWord(Pos, Word, "NULL", CurSection))
            return tokIsNotNull;
        Pos = SavedPos;
        Word = SavedWord;
        return tokValue;
    }
    if (SameKeyword(Word, "FROM"))
        return tokFrom;
    if (SameKeyword(Word, "WHERE"))
        return tokWhere;
    // Without BY behind it, GROUP falls through the remaining tests and ends as a table name in
    // FROM or a field name elsewhere. FOR and ORDER behave the same way without their second word.
    if (SameKeyword(Word, "GROUP") && SlxMatchNextWord(Pos, Word, "BY", CurSection))
        return tokGroupBy;
    if (SameKeyword(Word, "HAVING"))
        return tokHaving;
    if (SameKeyword(Word, "UNION"))
        return tokUnion;
    if (SameKeyword(Word, "PLAN"))
        return tokPlan;
    if (SameKeyword(Word, "FOR") && SlxMatchNextWord(Pos, Word, "UPDATE", CurSection))
        return tokForUpdate;
    if (SameKeyword(Word, "ORDER") && SlxMatchNextWord(Pos, Word, "BY", CurSection))
        return tokOrderBy;
    if (SameKeyword(Word, "NULL"))
        return tokValue;
    if (CurSection == tokFrom)
        return tokTableName;
    return tokFieldName;
}

bool IsDirSeparator(char C) {
    return C == '/' || C == '\\' || C == ':';
}

// Gives an empty string when S ends in a separator.
std::string FileNamePart(const std::string& S) {
    std::size_t Last = S.find_last_of("/\\:");
    return Last == std::string::npos ? S : S.substr(Last + 1);
}

// Classify false: a word comes back as it stands (tokFieldName), without look-ahead.
TSlxTokenKind ReadToken(const char*& Pos, std::string& Token, TSlxTokenKind CurSection,
                        bool Classify) {
    // Cleared before anything else, so Token is empty whenever tokEnd is returned, also for a null
    // Pos.
    Token.clear();
    if (!Pos)
        return tokEnd;
    // P does the scanning and Pos is set only when a token is complete. Start stays null until the
    // first character of a token is found.
    const char* P = Pos;
    const char* Start = nullptr;
    bool Dot = false;
    for (;;) {
        const char C = *P;
        if (IsSeparator(C)) {
            if (Start) {
                Token.assign(Start, P);
                // Pos stays on the separator. At the end of the text that is the terminating zero,
                // so the next read returns tokEnd, and so does each one after it.
                Pos = P;
                if (!Classify)
                    return tokFieldName;
                return SlxClassifySQLWord(Pos, Token, CurSection, Dot);
            }
            if (C == '\0') {
                Pos = P;
                return tokEnd;
            }
            // The zero is left out here although IsSeparator accepts it; otherwise the loop would
            // run past the end of the text.
            while (*P == '\n' || *P == '\r' || *P == ' ' || *P == ',')
                ++P;
            continue;
        }
        if (IsQuote(C)) {
            const bool StartsHere = Start == nullptr;
            if (StartsHere)
                Start = P;
            // Only the same quote character closes, so "it's" in double quotes is one token.
            const char* Close = std::strchr(P + 1, C);
            if (!Close) {
                // An unclosed quote is an ordinary character of the word.
                ++P;
                continue;
            }
            // The token is the text between the quotes. When the quote opens inside a word that
            // has already begun, as in name='x', Token stays empty and callers must expect that.
            if (StartsHere)
                Token.assign(P + 1, Close);
            P = Close + 1;
            Pos = P;
            // Dots decide what a quoted name is: in "a"."b" the first read sees the dot behind it
            // and returns a as a table, the second has passed the dot and returns b as a field.
            if (Dot)
                return tokFieldName;
            if (*P == '.')
                return tokTableName;
            return tokValue;
        }
        if (C == '.') {
            // The dot ends the word but is not consumed. For t.name this read returns t as a table
            // name; the next one meets the dot first, sets Dot and returns name as a field.
            if (Start) {
                Token.assign(Start, P);
                Pos = P;
                return tokTableName;
            }
            Dot = true;
            ++P;
            continue;
        }
        if (C == '/') {
            if (!Start)
                Start = P;
            ++P;
            if (*P == '*') {
                ++P;
                while (*P && !(P[0] == '*' && P[1] == '/'))
                    ++P;
                if (*P)
                    P += 2;
                Token.assign(Start, P);
                Pos = P;
                return tokComment;
            }
            if (*P == '/') {
                // The line break stays unread and serves the next read as a separator.
                while (*P && *P != '\n' && *P != '\r')
                    ++P;
                Token.assign(Start, P);
                Pos = P;
                return tokComment;
            }
            // A slash that opens no comment is an ordinary character, so a/b is one word.
            continue;
        }
        if (IsDigit(C)) {
            // Digits make a number only at the start of a token: t1 stays one word, while 12ab
            // gives the number 12 and then the word ab.
            if (!Start) {
                Start = P;
                while (IsDigit(*P) || *P == '.')
                    ++P;
                Token.assign(Start, P);
                Pos = P;
                return tokNumber;
            }
            ++P;
            continue;
        }
        if (C == ':') {
            if (!Start)
                Start = P;
            ++P;
            // Only ":=" ends the token here. Any other colon stays in the word, and
            // SlxGetParamsFromSQL depends on that to find ":id".
            if (*P == '=') {
                ++P;
                Token.assign(Start, P);
                Pos = P;
                return tokAssign;
            }
            continue;
        }
        if (IsPredicateChar(C)) {
            // At the start of a token a run such as ">=" is one predicate. Inside a word it is
            // kept, so "id=:p" arrives whole as a single word.
            if (!Start) {
                Start = P;
                while (IsPredicateChar(*P))
                    ++P;
                Token.assign(Start, P);
                Pos = P;
                return tokPredicate;
            }
            ++P;
            continue;
        }
        if (!Start)
            Start = P;
        ++P;
    }
}

}  // namespace

TSlxTokenKind SlxReadSQLToken(const char*& Pos, std::string& Token, TSlxTokenKind CurSection) {
    return ReadToken(Pos, Token, CurSection, true);
}

// Returns the first table named after the first FROM, or an empty string if there is no FROM or no
// name follows it in that clause.
std::string SlxGetTableNameFromSQL(const std::string& SQL) {
    std::string Result;
    std::string Token;
    TSlxTokenKind Clause = tokUnknown;
    TSlxTokenKind Kind;
    const char* Pos = SQL.c_str();
    do {
        Kind = SlxReadSQLToken(Pos, Token, Clause);
        if (SlxIsClauseToken(Kind))
            Clause = Kind;
    } while (Kind != tokFrom && Kind != tokEnd);
    if (Kind != tokFrom)
        return Result;
    while (Clause == tokFrom && Kind != tokEnd) {
        Kind = SlxReadSQLToken(Pos, Token, Clause);
        if (SlxIsClauseToken(Kind)) {
            Clause = Kind;
            continue;
        }
        // A quoted table name with no dot behind it arrives as tokValue, so both kinds are
        // accepted. In "FROM emp e" the extra read below sees e as a table name, because Clause is
        // still tokFrom, and the result stays emp.
        if (Kind == tokTableName || Kind == tokValue) {
            Result = Token;
            // owner.table: the part after the dot is the table
            if (SlxReadSQLToken(Pos, Token, Clause) == tokFieldName)
                Result = Token;
            break;
        }
    }
    return Result;
}

// Returns the fields of the first ORDER BY joined by ";" and fills Directions with one entry for
// each. "ORDER BY name DESC, 2" gives "name;2" and "DESC;ASC".
std::string SlxGetOrderByFromSQL(const std::string& SQL, std::string& Directions) {
    std::string Result;
    std::string Token;
    Directions.clear();
    TSlxTokenKind Clause = tokUnknown;
    TSlxTokenKind Kind;
    const char* Pos = SQL.c_str();
    do {
        Kind = SlxReadSQLToken(Pos, Token, Clause);
        if (SlxIsClauseToken(Kind))
            Clause = Kind;
    } while (Kind != tokOrderBy && Kind != tokEnd);
    if (Kind != tokOrderBy)
        return Result;
    // A direction is added only for an item that was added, so both lists stay in step.
    bool Pending = false;
    while (Clause == tokOrderBy && Kind != tokEnd) {
        Kind = SlxReadSQLToken(Pos, Token, Clause);
        switch (Kind) {
            case tokFieldName:
            case tokValue:
            case tokNumber:
                // A quote inside a word yields an empty token. It would add nothing to Result, so
                // it must not set Pending either.
                if (Token.empty())
                    break;
                // The item before this one was not followed by DESC, so its direction is settled
                // as ASC now.
                if (Pending)
                    SlxConcateEmptyField(Directions, ";", "ASC");
                SlxConcateEmptyField(Result, ";", Token);
                Pending = true;
                break;
            case tokDescending:
                if (Pending)
                    SlxConcateEmptyField(Directions, ";", "DESC");
                Pending = false;
                break;
            // ASC lands here and changes nothing: Pending stays set, and the entry is written when
            // the next item or the end of the list is reached.
            default:
                if (SlxIsClauseToken(Kind))
                    Clause = Kind;
                break;
        }
    }
    if (Pending)
        SlxConcateEmptyField(Directions, ";", "ASC");
    return Result;
}

// Returns the names behind colon markers in text order, joined by ";". A name used twice is listed
// twice.
std::string SlxGetParamsFromSQL(const std::string& SQL) {
    std::string Result;
    std::string Token;
    TSlxTokenKind Clause = tokUnknown;
    TSlxTokenKind Kind;
    const char* Pos = SQL.c_str();
    do {
        Kind = SlxReadSQLToken(Pos, Token, Clause);
        if (SlxIsClauseToken(Kind))
            Clause = Kind;
        // Quoted text comes back as tokValue, so a colon inside it is not taken for a marker. The
        // continue jumps to the loop's test, so tokEnd still ends the loop.
        if (Kind != tokFieldName)
            continue;
        // "::" is an escaped colon, never a marker.
        std::size_t Colon = 0;
        // In "a::b:c" the pair at 1 is skipped, the search resumes at 3 and stops at the single
        // colon at 4, which gives c.
        for (;;) {
            Colon = Token.find(':', Colon);
            if (Colon == std::string::npos || Token.compare(Colon, 2, "::") != 0)
                break;
            Colon += 2;
        }
        // A colon at the very end of the word has no name behind it.
        if (Colon == std::string::npos || Colon + 1 >= Token.size())
            continue;
        // For "(:a)" Colon is 1 and End is 3, so one character is taken from position 2: "a".
        std::size_t End = Token.find_first_of(" ),", Colon + 1);
        SlxConcateEmptyField(Result, ";",
                             Token.substr(Colon + 1, End == std::string::npos ? std::string::npos
                                                                              : End - Colon - 1));
    } while (Kind != tokEnd);
    return Result;
}

// An empty Value still gets its separator behind a non-empty S: "a" becomes "a;". With S empty
// too, nothing is added, so an empty first field leaves no trace.
void SlxConcateField(std::string& S, const std::string& Sep, const std::string& Value) {
    if (!S.empty())
        S += Sep;
    S += Value;
}

// Leaves S unchanged for an empty Value, so no empty field arises in the list.
void SlxConcateEmptyField(std::string& S, const std::string& Sep, const std::string& Value) {
    if (Value.empty())
        return;
    if (!S.empty())
        S += Sep;
    S += Value;
}

// Index counts from 1. For "a;b;c" and Index 2, FieldStart moves to 2, End is 3 and the result is
// "b". A field that does not exist and an empty one both give an empty string.
std::string SlxExtractField(const std::string& S, const std::string& Sep, int Index) {
    if (Index < 1)
        return std::string();
    // A separator of several characters splits at the whole separator; an empty one not at all.
    std::size_t FieldStart = 0;
    for (int Field = 1; Field < Index; ++Field) {
        if (Sep.empty())
            return std::string();
        std::size_t Found = S.find(Sep, FieldStart);
        if (Found == std::string::npos)
            return std::string();
        FieldStart = Found + Sep.size();
        if (FieldStart >= S.size())
            return std::string();  // a trailing separator adds no field
    }
    std::size_t End = Sep.empty() ? std::string::npos : S.find(Sep, FieldStart);
    return S.substr(FieldStart, End == std::string::npos ? std::string::npos : End - FieldStart);
}

// True for a leading slash of either kind, "./" or "../". A drive such as "C:" or a plain
// "dir/file" gives false, which is why SlxExtractFilePrefix tests for a drive itself.
bool SlxIsPath(const std::string& S) {
    auto IsSlash = [](char C) { return C == '/' || C == '\\'; };
    if (S.empty())
        return false;
    if (IsSlash(S[0]))
        return true;
    if (S.size() >= 2 && S[0] == '.' && IsSlash(S[1]))
        return true;
    if (S.size() >= 3 && S[0] == '.' && S[1] == '.' && IsSlash(S[2]))
        return true;
    return false;
}

// Drops the last extension, and the folder too if the path has a drive or passes SlxIsPath:
// "C:\data\my.db" gives "my", but "data/my.db" gives "data/my".
std::string SlxExtractFilePrefix(const std::string& S) {
    // Both "/" and "\" separate folders, and ":" ends a drive part.
    std::string Name;
    const bool HasDrive = (S.size() >= 2 && S[1] == ':') ||
                          (S.size() >= 2 && IsDirSeparator(S[0]) && S[0] != ':' && S[1] == S[0]);
    if (HasDrive || SlxIsPath(S))
        Name = FileNamePart(S);
    else
        Name = S;  // a relative path keeps its folder
    std::size_t LastSep = Name.find_last_of("/\\:");
    std::size_t Dot = Name.rfind('.');
    // A dot in front of the last separator belongs to a folder name, so "a.b/file" is left whole.
    if (Dot != std::string::npos && (LastSep == std::string::npos || Dot > LastSep))
        Name.erase(Dot);
    return Name;
}

// Chars is a set of single characters, not a text to search for; an empty Replacement deletes
// them.
std::string SlxReplaceChar(const std::string& Chars, const std::string& Replacement,
                           const std::string& S) {
    // One pass, so a Replacement that holds a character of Chars is not replaced again.
    std::string Result;
    Result.reserve(S.size());
    for (char C : S) {
        if (Chars.find(C) != std::string::npos)
            Result += Replacement;
        else
            Result += C;
    }
    return Result;
}

// Shortens the caller's own buffer, which must be writable, and returns the same pointer. Text
// made up only of blanks becomes empty.
char* SlxTrimTrailBlanks(char* P) {
    if (!P)
        return P;
    std::size_t Len = std::strlen(P);
    // Without the cast, characters above 127 would be negative where char is signed, and would be
    // cut off as blanks.
    while (Len > 0 && static_cast<unsigned char>(P[Len - 1]) <= 32)
        --Len;
    P[Len] = '\0';
    return P;
}

}  // namespace slx
