// The SQL token scanner: token kinds, word rules, position handling.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SlxUtil.h"
#include "support/platform/CaseName.h"

using namespace slx;

namespace {

// Checks SlxReadSQLToken, first one call at a time and then over whole statements. A call takes
// the position by reference, skips separators, stores the token text, leaves the position behind
// the token and returns its kind. The caller also passes the clause it is in, because the same
// word can have another kind in another clause; Scan carries that clause from one call to the
// next. The last tests fix what happens at the end of the text, including an embedded NUL, a null
// position and repeated calls.
struct OneToken {
    const char* Text;
    TSlxTokenKind Clause;
    TSlxTokenKind Kind;
    const char* Token;
    const char* Rest;  // what is left behind the position
};

// The test framework uses this to print the parameter of a failed case; without it the struct
// would be shown as raw bytes. The clause appears as its number.
std::ostream& operator<<(std::ostream& Os, const OneToken& C) {
    return Os << "\"" << C.Text << "\" in clause " << int(C.Clause);
}

std::string TokenName(const ::testing::TestParamInfo<OneToken>& I) {
    return slxtest::CaseName(I.param.Text, I.index);
}

class SlxUtilScannerReadOneTokenTest : public ::testing::TestWithParam<OneToken> {};

// The three results are checked together because a right kind with a wrong position would only
// show up in the next token.
TEST_P(SlxUtilScannerReadOneTokenTest, KindTextAndPosition) {
    const OneToken& C = GetParam();
    const std::string Text = C.Text;
    const char* Pos = Text.c_str();
    // Starts filled so that rows with an empty token prove that the scanner overwrites the old
    // text.
    std::string Token = "stale";
    TSlxTokenKind Kind = SlxReadSQLToken(Pos, Token, C.Clause);
    EXPECT_EQ(int(Kind), int(C.Kind));
    EXPECT_EQ(Token, C.Token);
    // Compares the remaining text, not the pointers, so Rest can be a separate literal.
    EXPECT_STREQ(Pos, C.Rest);
}

INSTANTIATE_TEST_SUITE_P(
    Words, SlxUtilScannerReadOneTokenTest,
    ::testing::Values(OneToken{"", tokUnknown, tokEnd, "", ""},
                      OneToken{" ,\r\n ,", tokUnknown, tokEnd, "", ""},
                      OneToken{"abc def", tokUnknown, tokFieldName, "abc", " def"},
                      OneToken{"  ,abc,def", tokWhere, tokFieldName, "abc", ",def"},
                      OneToken{"abc def", tokFrom, tokTableName, "abc", " def"},
                      OneToken{"a\tb c", tokUnknown, tokFieldName, "a\tb", " c"},
                      OneToken{"count(*) from", tokSelect, tokFieldName, "count(*)", " from"},
                      OneToken{"a=b", tokWhere, tokFieldName, "a=b", ""},
                      OneToken{"a/b", tokWhere, tokFieldName, "a/b", ""},
                      OneToken{"a1 x", tokWhere, tokFieldName, "a1", " x"},
                      OneToken{"*", tokSelect, tokAllFields, "*", ""},
                      OneToken{"*", tokWhere, tokFieldName, "*", ""},
                      OneToken{".*", tokSelect, tokAllFields, "*", ""},
                      OneToken{"distinct a", tokSelect, tokDistinct, "distinct", " a"},
                      OneToken{"distinct a", tokWhere, tokFieldName, "distinct", " a"}),
    TokenName);

INSTANTIATE_TEST_SUITE_P(
    Keywords, SlxUtilScannerReadOneTokenTest,
    ::testing::Values(OneToken{"asc", tokOrderBy, tokAscending, "asc", ""},
                      OneToken{"Ascending", tokOrderBy, tokAscending, "Ascending", ""},
                      OneToken{"DESC,", tokOrderBy, tokDescending, "DESC", ","},
                      OneToken{"descending", tokOrderBy, tokDescending, "descending", ""},
                      OneToken{"Select *", tokUnknown, tokSelect, "Select", " *"},
                      OneToken{"FROM t", tokSelect, tokFrom, "FROM", " t"},
                      OneToken{"where", tokFrom, tokWhere, "where", ""},
                      OneToken{"group by a", tokWhere, tokGroupBy, "group by", " a"},
                      OneToken{"GROUP \r\n  BY a", tokWhere, tokGroupBy, "GROUP BY", " a"},
                      OneToken{"group a", tokWhere, tokFieldName, "group", " a"},
                      OneToken{"having", tokGroupBy, tokHaving, "having", ""},
                      OneToken{"union", tokWhere, tokUnion, "union", ""},
                      OneToken{"plan", tokWhere, tokPlan, "plan", ""},
                      OneToken{"order   by x", tokWhere, tokOrderBy, "order by", " x"},
                      OneToken{"order x", tokFrom, tokTableName, "order", " x"},
                      OneToken{"for update", tokWhere, tokForUpdate, "for update", ""},
                      OneToken{"for read", tokWhere, tokFieldName, "for", " read"},
                      OneToken{"like 'a%'", tokWhere, tokLike, "like", " 'a%'"},
                      OneToken{"AND b", tokWhere, tokAnd, "AND", " b"},
                      OneToken{"or b", tokWhere, tokOr, "or", " b"},
                      OneToken{"null", tokWhere, tokValue, "null", ""},
                      OneToken{"NULL", tokFrom, tokValue, "NULL", ""},
                      OneToken{"is null and", tokWhere, tokIsNull, "is null", " and"},
                      OneToken{"is not null", tokWhere, tokIsNotNull, "is not null", ""},
                      OneToken{"IS   NOT\tNULL", tokWhere, tokValue, "IS", "   NOT\tNULL"},
                      OneToken{"IS  NOT  NULL x", tokWhere, tokIsNotNull, "IS NOT NULL", " x"},
                      OneToken{"is b", tokWhere, tokValue, "is", " b"},
                      OneToken{"is not b", tokWhere, tokValue, "is", " not b"}),
    TokenName);

INSTANTIATE_TEST_SUITE_P(
    Punctuation, SlxUtilScannerReadOneTokenTest,
    ::testing::Values(OneToken{"owner.tab", tokFrom, tokTableName, "owner", ".tab"},
                      OneToken{"select.x", tokUnknown, tokTableName, "select", ".x"},
                      OneToken{".tab t", tokFrom, tokFieldName, "tab", " t"},
                      OneToken{".from", tokSelect, tokFieldName, "from", ""},
                      OneToken{"'it''s'", tokWhere, tokValue, "it", "'s'"},
                      OneToken{"\"My Tab\".x", tokFrom, tokTableName, "My Tab", ".x"},
                      OneToken{".\"col\" x", tokSelect, tokFieldName, "col", " x"},
                      OneToken{"`q` x", tokWhere, tokValue, "q", " x"},
                      OneToken{"'a \"b\" c'", tokWhere, tokValue, "a \"b\" c", ""},
                      OneToken{"ab'c'd", tokWhere, tokValue, "", "d"},
                      OneToken{"'abc def", tokWhere, tokFieldName, "'abc", " def"},
                      OneToken{"<= 1", tokWhere, tokPredicate, "<=", " 1"},
                      OneToken{"<>1", tokWhere, tokPredicate, "<>", "1"},
                      OneToken{"123.45 x", tokWhere, tokNumber, "123.45", " x"},
                      OneToken{"1a", tokWhere, tokNumber, "1", "a"},
                      OneToken{":= 5", tokUnknown, tokAssign, ":=", " 5"},
                      OneToken{"x:=5", tokUnknown, tokAssign, "x:=", "5"},
                      OneToken{":p,", tokWhere, tokFieldName, ":p", ","},
                      OneToken{"a::b c", tokWhere, tokFieldName, "a::b", " c"},
                      OneToken{"/* c */where", tokFrom, tokComment, "/* c */", "where"},
                      OneToken{"/*/ x */y", tokFrom, tokComment, "/*/ x */", "y"},
                      OneToken{"// line\nx", tokWhere, tokComment, "// line", "\nx"},
                      OneToken{"-- x // y\r\nz", tokWhere, tokFieldName, "--", " x // y\r\nz"},
                      OneToken{"/* open", tokWhere, tokComment, "/* open", ""}),
    TokenName);

// Reads a whole text the way the extractors do, taking clause kinds as the clause.
std::vector<std::pair<TSlxTokenKind, std::string>> Scan(const std::string& Text) {
    std::vector<std::pair<TSlxTokenKind, std::string>> Tokens;
    const char* Pos = Text.c_str();
    TSlxTokenKind Clause = tokUnknown;
    std::string Token;
    // The limit keeps a scanner that stops advancing from hanging the test; the overlong list then
    // fails the comparison.
    for (int Guard = 0; Guard < 200; ++Guard) {
        TSlxTokenKind Kind = SlxReadSQLToken(Pos, Token, Clause);
        // Stored before the end check, so each expected list closes with the tokEnd entry and its
        // empty text.
        Tokens.emplace_back(Kind, Token);
        // Other kinds leave the clause alone. That is why a comment or DISTINCT in the middle of a
        // clause does not change how the next word is read.
        if (SlxIsClauseToken(Kind))
            Clause = Kind;
        if (Kind == tokEnd)
            break;
    }
    return Tokens;
}

TEST(SlxUtilScannerTest, StatementTokensFollowTheClause) {
    using V = std::vector<std::pair<TSlxTokenKind, std::string>>;
    // "owner" is a table name and "tab" a field name because of the period between them. The alias
    // t is a table name again, since the clause is still FROM. With blanks around it "=" is a
    // predicate of its own, unlike in "a=b".
    EXPECT_EQ(Scan("select a, b from owner.tab t where x = 1 order by a desc"),
              (V{{tokSelect, "select"},
                 {tokFieldName, "a"},
                 {tokFieldName, "b"},
                 {tokFrom, "from"},
                 {tokTableName, "owner"},
                 {tokFieldName, "tab"},
                 {tokTableName, "t"},
                 {tokWhere, "where"},
                 {tokFieldName, "x"},
                 {tokPredicate, "="},
                 {tokNumber, "1"},
                 {tokOrderBy, "order by"},
                 {tokFieldName, "a"},
                 {tokDescending, "desc"},
                 {tokEnd, ""}}));
    // The table u behind the comment shows that the clause survives a token that is not a clause
    // keyword.
    EXPECT_EQ(Scan("select distinct * from t, /* why */ u where a is not null"),
              (V{{tokSelect, "select"},
                 {tokDistinct, "distinct"},
                 {tokAllFields, "*"},
                 {tokFrom, "from"},
                 {tokTableName, "t"},
                 {tokComment, "/* why */"},
                 {tokTableName, "u"},
                 {tokWhere, "where"},
                 {tokFieldName, "a"},
                 {tokIsNotNull, "is not null"},
                 {tokEnd, ""}}));
}

TEST(SlxUtilScannerTest, EndIsStickyAndDoesNotMove) {
    // The two trailing blanks give the first end call something to skip; it moves to the NUL, and
    // the later calls must stay there.
    const std::string Text = "a  ";
    const char* Pos = Text.c_str();
    std::string Token;
    EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokUnknown), tokFieldName);
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokUnknown), tokEnd);
        EXPECT_EQ(Token, "");
        EXPECT_EQ(Pos, Text.c_str() + Text.size());
    }
}

TEST(SlxUtilScannerTest, NeverReadsPastTheTerminatingNul) {
    // Exactly sized buffers, so a read past the NUL shows up under the sanitizer.
    for (const char* Text : {"/* open", "'open", "// line", "abc", "is", "order", "x:", "1.2."}) {
        // N counts the NUL, so the last byte of the buffer, at N - 1, is where the scanner has to
        // stop.
        const std::size_t N = std::strlen(Text) + 1;
        std::unique_ptr<char[]> Buf(new char[N]);
        std::memcpy(Buf.get(), Text, N);
        const char* Pos = Buf.get();
        std::string Token;
        TSlxTokenKind Kind = SlxReadSQLToken(Pos, Token, tokWhere);
        EXPECT_NE(Kind, tokEnd) << Text;
        // One call has to consume the whole text, so the position now stands on the NUL itself.
        EXPECT_EQ(Pos, Buf.get() + N - 1) << Text;
        EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokWhere), tokEnd) << Text;
    }
}

TEST(SlxUtilScannerTest, StopsAtAnEmbeddedNul) {
    const std::string Text("a /* x", 6);
    std::string WithTail = Text + std::string(1, '\0') + "*/ where";
    const char* Pos = WithTail.c_str();
    std::string Token;
    EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokWhere), tokFieldName);
    EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokWhere), tokComment);
    EXPECT_EQ(Token, "/* x");
    EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokWhere), tokEnd);
    // The end is the first NUL, not the end of the std::string.
    EXPECT_EQ(Pos, WithTail.c_str() + 6);
}

// A null position is a valid argument and reads as an empty text, and the token is still emptied.
TEST(SlxUtilScannerTest, NullPositionIsTheEnd) {
    const char* Pos = nullptr;
    std::string Token = "x";
    EXPECT_EQ(SlxReadSQLToken(Pos, Token, tokUnknown), tokEnd);
    EXPECT_EQ(Token, "");
}

}  // namespace
