// The three extractors built on the scanner: table name, ORDER BY, parameter names.
#include <gtest/gtest.h>
#include <string>

#include "core/SlxUtil.h"
#include "support/platform/CaseName.h"

using namespace slx;

namespace {

// Every case below is named after its SQL text.
const auto SqlName = [](const auto& I) { return slxtest::CaseName(I.param.SQL, I.index); };

// Feeds SQL statements to the three extractors and compares the text they give back with the
// expected text. Each extractor has its own case struct, an empty parameterized fixture and one
// TEST_P body, and the tables below supply the data, so a new case needs only a new row. Lists
// come back as one string joined with ";", and an empty string means that nothing was found. The
// bodies add the SQL to the failure message, because the case structs have no print operator of
// their own.
struct TableCase {
    const char* SQL;
    const char* Table;
};

class SlxUtilExtractTableNameTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(SlxUtilExtractTableNameTest, IsTheFirstTableAfterFrom) {
    EXPECT_EQ(SlxGetTableNameFromSQL(GetParam().SQL), GetParam().Table) << GetParam().SQL;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlxUtilExtractTableNameTest,
    ::testing::Values(TableCase{"", ""}, TableCase{"select a", ""},
                      TableCase{"update t set a = 1", ""}, TableCase{"select * from t", "t"},
                      TableCase{"SELECT * FROM Customer", "Customer"},
                      TableCase{"select a from owner.tab t where x=1", "tab"},
                      TableCase{"select a from tab t where x=1", "tab"},
                      TableCase{"select a from \"My Table\" where a = 1", "My Table"},
                      TableCase{"select a from \"dba\".\"My Table\"", "My Table"},
                      TableCase{"select a from 'quoted' q", "quoted"},
                      TableCase{"select a, b from tab1, tab2", "tab1"},
                      TableCase{"select a from /* note */ t", "t"},
                      TableCase{"select a from\r\n  t\r\nwhere a = 'from x'", "t"},
                      TableCase{"delete from t where a = 1", "t"},
                      TableCase{"select a from t order by a", "t"},
                      TableCase{"select 'from' from t", "t"}, TableCase{"select a from", ""},
                      TableCase{"select a from where", ""}),
    SqlName);

// Items and Directions are parallel lists: the second direction belongs to the second item. "a;b"
// with "DESC;ASC" means a descending and b ascending.
struct OrderCase {
    const char* SQL;
    const char* Items;
    const char* Directions;
};

class SlxUtilExtractOrderByTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SlxUtilExtractOrderByTest, ItemsAndDirectionsInStep) {
    // Starts filled so that the rows expecting "" also prove that the extractor empties its output
    // argument when the statement has no ORDER BY.
    std::string Directions = "stale";
    // This call has to come first, since it fills Directions for the check after it.
    EXPECT_EQ(SlxGetOrderByFromSQL(GetParam().SQL, Directions), GetParam().Items) << GetParam().SQL;
    EXPECT_EQ(Directions, GetParam().Directions) << GetParam().SQL;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlxUtilExtractOrderByTest,
    ::testing::Values(OrderCase{"", "", ""}, OrderCase{"select a from t", "", ""},
                      OrderCase{"select a from t order by a", "a", "ASC"},
                      OrderCase{"select a from t order by a desc, b", "a;b", "DESC;ASC"},
                      OrderCase{"select a from t order by a, b desc", "a;b", "ASC;DESC"},
                      OrderCase{"select a from t order by a asc, b descending", "a;b", "ASC;DESC"},
                      OrderCase{"select a from t order by 2", "2", "ASC"},
                      OrderCase{"select a from t order by 2 desc, 1", "2;1", "DESC;ASC"},
                      OrderCase{"select a from t order by a for update", "a", "ASC"},
                      OrderCase{"select a from t order by a desc for update", "a", "DESC"},
                      OrderCase{"select a from t order by t.a desc", "a", "DESC"},
                      OrderCase{"select a from t order by owner.t.a", "a", "ASC"},
                      OrderCase{"select a from t order by \"Last Name\" desc", "Last Name", "DESC"},
                      OrderCase{"select a from t order by upper(name) desc, id", "upper(name);id",
                                "DESC;ASC"},
                      OrderCase{"select a from t order by a /* newest first */ desc", "a", "DESC"},
                      OrderCase{"select a from t ORDER\r\n BY a", "a", "ASC"},
                      OrderCase{"select a from t order by a union select b from u", "a", "ASC"},
                      OrderCase{"select a from t where 'order by x' = a", "", ""}),
    SqlName);

// No direction without an item, and at most one direction per item.
INSTANTIATE_TEST_SUITE_P(
    ListsStayInStep, SlxUtilExtractOrderByTest,
    ::testing::Values(OrderCase{"select a from t order by desc", "", ""},
                      OrderCase{"select a from t order by a desc desc", "a", "DESC"},
                      OrderCase{"select a from t order by a desc, desc b", "a;b", "DESC;ASC"},
                      OrderCase{"select a from t order by '', b desc", "b", "DESC"},
                      OrderCase{"select a from t order by x'' desc, b", "b", "ASC"},
                      OrderCase{"select a from t order by asc", "", ""}),
    SqlName);

// Names holds the marker names without their colons, joined with ";".
struct ParamCase {
    const char* SQL;
    const char* Names;
};

class SlxUtilExtractParamNamesTest : public ::testing::TestWithParam<ParamCase> {};

// The order matters as much as the names, because the whole joined list is compared at once.
TEST_P(SlxUtilExtractParamNamesTest, AreTheMarkersInOrder) {
    EXPECT_EQ(SlxGetParamsFromSQL(GetParam().SQL), GetParam().Names) << GetParam().SQL;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlxUtilExtractParamNamesTest,
    ::testing::Values(ParamCase{"", ""}, ParamCase{"select * from t", ""},
                      ParamCase{"select * from t where a = :a and b = :b", "a;b"},
                      ParamCase{"select * from t where a=:p1 and b = :p2", "p1;p2"},
                      ParamCase{"select * from t where f(:a,:b)", "a;b"},
                      ParamCase{"select * from t where (:p) or x=:q", "p;q"},
                      ParamCase{"select :a, :b, :a", "a;b;a"}, ParamCase{"set x := 5", ""},
                      ParamCase{"set x = :v", "v"}, ParamCase{"select * from t where s = ':x'", ""},
                      ParamCase{"select * from t where s = \":x\"", ""},
                      ParamCase{"select * from t /* :c */ where a = :d // :e", "d"},
                      ParamCase{"select a from :t", ""},
                      ParamCase{"select * from t where a = b:", ""},
                      ParamCase{"select * from t where a = :", ""}),
    SqlName);

// "::" is an escaped colon and starts no marker.
INSTANTIATE_TEST_SUITE_P(DoubleColon, SlxUtilExtractParamNamesTest,
                         ::testing::Values(ParamCase{"select * from t where a::b", ""},
                                           ParamCase{"select * from t where x = c::int", ""},
                                           ParamCase{"select ::x", ""},
                                           ParamCase{"select a::b, :c", "c"}),
                         SqlName);

}  // namespace
