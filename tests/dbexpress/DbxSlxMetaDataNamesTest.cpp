// Names the catalog requests must carry whole: quotes, blanks, Windows-1252
// letters and lengths around and far past 255 characters, as query values
// and as filters; a name longer than any query buffer still gives its query.
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// The label names the test and is what gets printed, since the names themselves may run to 1000
// characters or hold bytes that a test name can't.
struct NameCase {
    const char* Label;
    std::string Name;
};

// googletest finds this overload through the type's namespace and uses it to print the parameter
// in place of its raw bytes.
void PrintTo(const NameCase& C, std::ostream* Os) {
    *Os << C.Label;
}

// The name as a quoted identifier.
std::string Ident(const std::string& Name) {
    return "\"" + Name + "\"";
}

// Builds long names from a pattern: "q'" taken 500 times is 1000 characters with 500 quotes. Zero
// times gives an empty string.
std::string Repeat(const std::string& S, size_t Times) {
    std::string R;
    for (size_t I = 0; I < Times; ++I)
        R += S;
    return R;
}

class DbxSlxMetaDataNamesTest : public DbxMetaDataFixture,
                                public ::testing::WithParamInterface<NameCase> {};

TEST_P(DbxSlxMetaDataNamesTest, EveryRequestFindsTheObjectByItsName) {
    const std::string& N = GetParam().Name;
    // The prefix sets the index name apart from the table's and makes it two characters longer, so
    // the 254 case also tries an index name of 256.
    const std::string Ix = "ix" + N;
    // Table, column, procedure and parameter all bear the same name, which puts it through each
    // name filter. The second column, k, shows whether the column filter really leaves something
    // out.
    Exec("create table " + Ident(N) + " (" + Ident(N) + " integer, k varchar(3) not null)");
    Exec("create index " + Ident(Ix) + " on " + Ident(N) + " (k, " + Ident(N) + ")");
    Exec("create procedure " + Ident(N) + "(in " + Ident(N) +
         " integer, out k integer) "
         "begin set k = 1; end");
    // SQLite's own catalog holds the name as the client wrote it.
    bool Found = false;
    // Checks the stored name before any catalog request, so that a name damaged on the way in is
    // not mistaken for a fault of the requests. DbxClientText brings the row into the client's
    // encoding before it is compared.
    for (const std::string& Row : SqliteRows("select name from sqlite_schema where type = 'table'"))
        Found = Found || DbxClientText(Row) == N;
    EXPECT_TRUE(Found);

    // The table and procedure filters compare owner and name joined by a dot, so the bare name
    // would find nothing here.
    EXPECT_EQ(MetaRows([&](auto C) { return Meta->getTables(("DBA." + N).c_str(), 0, C); }),
              (std::vector<std::string>{"1|<NULL>|DBA|DBA." + N + "|1"}));
    EXPECT_EQ(MetaRows([&](auto C) { return Meta->getProcedures(("DBA." + N).c_str(), 0, C); }),
              (std::vector<std::string>{"1|<NULL>|DBA|DBA." + N + "|1|0|0"}));
    // Column requests also take a name without its owner; the next check gives the owner and adds
    // a column filter, which drops the row of k.
    EXPECT_EQ(MetaRows([&](auto C) { return Meta->getColumns(N.c_str(), "", 0, C); }),
              (std::vector<std::string>{"1|<NULL>|DBA|" + N + "|" + N + "|1|8|6|integer|0|4|0|0|1",
                                        "2|<NULL>|DBA|" + N + "|k|2|8|1|varchar|0|3|3|0|0"}));
    EXPECT_EQ(
        MetaRows([&](auto C) { return Meta->getColumns(("DBA." + N).c_str(), N.c_str(), 0, C); }),
        (std::vector<std::string>{"1|<NULL>|DBA|" + N + "|" + N + "|1|8|6|integer|0|4|0|0|1"}));
    EXPECT_EQ(
        MetaRows([&](auto C) { return Meta->getProcedureParams(N.c_str(), N.c_str(), C); }),
        (std::vector<std::string>{"1|<NULL>|DBA|" + N + "|" + N + "|1|1|6|0|integer|4|0|0|1"}));
    // Rows follow the order within the index, not within the table: k was listed first when the
    // index was made and so has position 0.
    EXPECT_EQ(
        MetaRows([&](auto C) { return Meta->getIndices(N.c_str(), 0, C); }),
        (std::vector<std::string>{"1|<NULL>|DBA|" + N + "|" + Ix + "|k|0|#5|1|a|#5",
                                  "2|<NULL>|DBA|" + N + "|" + Ix + "|" + N + "|1|#5|1|a|#5"}));
}

// The lengths lie on both sides of 255 and well past it. In the Windows1252 name the literal is
// split after \xDF because the following 'e' would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Names, DbxSlxMetaDataNamesTest,
                         ::testing::Values(NameCase{"Quote", "O'Brien's"},
                                           NameCase{"Blanks", "two  words here"},
                                           NameCase{"Windows1252",
                                                    "Gr\xF6\xDF"
                                                    "e \xE9t\xE9 \xC4"},
                                           NameCase{"Length254", std::string(254, 'a')},
                                           NameCase{"Length255", std::string(255, 'b')},
                                           NameCase{"Length1000", std::string(999, 'c') + "\xE9"},
                                           NameCase{"Length1000Quotes", Repeat("q'", 500)}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

class DbxSlxMetaDataNamesLongTest : public DbxMetaDataFixture {};

TEST_F(DbxSlxMetaDataNamesLongTest, NameFarPastAnyBufferGivesItsWholeQuery) {
    // Three characters 3000 times make 9000; each quote doubled in the query brings the value to
    // 12000.
    const std::string Name = Repeat("x'y", 3000);
    Lib().RecordCalls(true);
    DbxRef<dbx::ISQLCursor> Cur;
    // No such table or owner exists, so the request must succeed and then give no rows. What
    // counts is the query text, recorded during this call alone.
    ASSERT_EQ(Meta->getColumns(("OWN'ER." + Name).c_str(), "", 0, Cur.Out()), 0)
        << DbxErrorText(Meta.get());
    Lib().RecordCalls(false);
    EXPECT_EQ(Cur->next(), 10);
    const std::vector<std::string> Calls = Lib().CallsOf("dbpp_prepare_describe");
    ASSERT_FALSE(Calls.empty());
    const std::string Doubled = Repeat("x''y", 3000);
    // Searches for the end of the query with both values whole. A cut anywhere in the name would
    // lose the owner condition and the "order by" behind it.
    EXPECT_NE(
        Calls.back().find("st.table_name='" + Doubled + "' and user_name='OWN''ER' order by 6"),
        std::string::npos);
}

}  // namespace
