// The SQL scanner in time linear in the text: runs of look-ahead words
// ("is", "group", "order", "for") finish, and still scan as before.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SlxUtil.h"

using namespace slx;

namespace {

std::string Repeat(const std::string& Word, int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I)
        S += Word;
    return S;
}

std::vector<TSlxTokenKind> Kinds(const std::string& Text) {
    std::vector<TSlxTokenKind> Out;
    std::string Token;
    TSlxTokenKind Clause = tokUnknown;
    const char* Pos = Text.c_str();
    for (;;) {
        TSlxTokenKind Kind = SlxReadSQLToken(Pos, Token, Clause);
        if (Kind == tokEnd)
            break;
        if (SlxIsClauseToken(Kind))
            Clause = Kind;
        Out.push_back(Kind);
    }
    return Out;
}

// Each of these took time doubling with every further word; the test is that
// it completes (ctest's timeout bounds it).
TEST(SlxUtilScanTimeTest, LongRunsOfLookAheadWordsFinish) {
    for (const char* Word : {" is", " IS not", " group", " order", " for", " is is not"}) {
        const std::string Sql = "select x from t where a" + Repeat(Word, 200) + " order by b desc";
        EXPECT_FALSE(Kinds(Sql).empty()) << Word;
        std::string Directions;
        SlxGetOrderByFromSQL(Sql, Directions);
        SlxGetParamsFromSQL(Sql);
        EXPECT_EQ(SlxGetTableNameFromSQL(Sql), "t") << Word;
    }
}

TEST(SlxUtilScanTimeTest, LookAheadStillJoinsItsWords) {
    struct Case {
        const char* Text;
        std::vector<TSlxTokenKind> Kinds;
    } Cases[] = {
        {"a is null", {tokFieldName, tokIsNull}},
        {"a is not null", {tokFieldName, tokIsNotNull}},
        {"a is is null", {tokFieldName, tokValue, tokIsNull}},
        {"a is is not null", {tokFieldName, tokValue, tokIsNotNull}},
        {"a is not is null", {tokFieldName, tokValue, tokFieldName, tokIsNull}},
        {"group group by x", {tokFieldName, tokGroupBy, tokFieldName}},
        {"for for update", {tokFieldName, tokForUpdate}},
    };
    for (const auto& C : Cases) {
        std::vector<int> Got, Want;
        for (auto K : Kinds(C.Text))
            Got.push_back(int(K));
        for (auto K : C.Kinds)
            Want.push_back(int(K));
        EXPECT_EQ(Got, Want) << C.Text;
    }
}

}  // namespace
