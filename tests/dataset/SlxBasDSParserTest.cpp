// Parameter references found in SQL text: names, quotes, comments, folded
// colons, and the values sent for each marker.
#include <gtest/gtest.h>

#include "dataset/SlxBasDS.h"
#include "support/platform/CaseName.h"

namespace {

using slx::TSolenDataset;
using slx::TSolenParams;

// Names lists the references in text order, repeats included.
struct ParseCase {
    const char* Text;
    std::vector<std::string> Names;
    const char* Folded;  // the text after parsing; nullptr: unchanged
};

std::vector<std::string> NamesOf(const TSolenParams& L) {
    std::vector<std::string> N;
    for (int i = 0; i < L.Count(); ++i)
        N.push_back(L.Items(i)->Name());
    return N;
}

class SlxBasDSParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SlxBasDSParserTest, FindsReferences) {
    const ParseCase& C = GetParam();
    TSolenParams List(nullptr);
    // CreateParams folds the text in place, so it works on a copy and the case keeps the original
    // to compare with.
    std::string Text = C.Text;
    TSolenDataset::CreateParams(&List, Text);
    EXPECT_EQ(NamesOf(List), C.Names) << C.Text;
    EXPECT_EQ(Text, C.Folded ? C.Folded : C.Text);
    for (int i = 0; i < List.Count(); ++i) {
        EXPECT_EQ(List.Items(i)->Alias(), List.Items(i)->Name());
        // Parsing yields only names: the alias repeats the name, and value and type are left for
        // later.
        EXPECT_FALSE(List.Items(i)->Bound());
        EXPECT_EQ(List.Items(i)->DataType(), slx::stUnknown);
    }
}

// A blank, comma or closing parenthesis ends a plain name, while "=" and a tab do not, so ":a=1"
// gives "a=1". A quoted name may contain blanks and loses its quotes. A colon with nothing after
// it still makes a parameter, with an empty name. Doubled colons fold only outside quotes and
// comments, and a single "-" or "/" opens no comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlxBasDSParserTest,
    ::testing::Values(ParseCase{"select * from t where a = :a and b = :b", {"a", "b"}, nullptr},
                      ParseCase{"select ':x' from t", {}, nullptr},
                      ParseCase{"select \":x\" from t", {}, nullptr},
                      ParseCase{"f(:a,:b)", {"a", "b"}, nullptr},
                      ParseCase{":a=1", {"a=1"}, nullptr}, ParseCase{":a\tb c", {"a\tb"}, nullptr},
                      ParseCase{"a::b", {}, "a:b"}, ParseCase{"'a::b'", {}, nullptr},
                      ParseCase{"x :", {""}, nullptr},
                      ParseCase{"where n = :\"first name\" and x", {"first name"}, nullptr},
                      ParseCase{"where n = :'x'", {"x"}, nullptr},
                      ParseCase{":a, :b, :a", {"a", "b", "a"}, nullptr},
                      // Each quote kind closes only its own literal.
                      ParseCase{"select 'say \"hi' , :p", {"p"}, nullptr},
                      ParseCase{"select \"it's\" , :p", {"p"}, nullptr},
                      // Comments hide references up to their end.
                      ParseCase{"select 1 -- :x\nwhere a = :a", {"a"}, nullptr},
                      ParseCase{"select /* :x, ::y */ :a, :b", {"a", "b"}, nullptr},
                      ParseCase{"select 1 -- :x", {}, nullptr},
                      ParseCase{"select /* :x", {}, nullptr},
                      ParseCase{"a - :b / :c", {"b", "c"}, nullptr}),
    [](const auto& I) { return slxtest::CaseName(I.param.Text, I.index); });

// A null list is allowed: the text is folded as usual, and :z is left in it without being
// collected.
TEST(SlxBasDSParserFoldTest, NoListOnlyFolds) {
    std::string Text = "x ::y :z";
    TSolenDataset::CreateParams(nullptr, Text);
    EXPECT_EQ(Text, "x :y :z");
}

// Two steps run once each from the end: white space goes first, then semicolons. What stood before
// them stays, so "select 1; ;" loses only the last semicolon and keeps "; ", and " ;" with white
// space after it ends as one blank.
TEST(SlxBasDSParserFoldTest, TrimSQLDropsTrailingBlanksAndSemicolons) {
    const std::pair<const char*, const char*> Cases[] = {
        {"select 1 ;;  \r\n", "select 1 "},
        {"select 1; ;", "select 1; "},
        {"select 1", "select 1"},
        {"", ""},
        {" ;\t\n", " "},
    };
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(TSolenDataset::TrimSQL(In), Out) << In;
}

}  // namespace
