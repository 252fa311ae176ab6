// The connect-string parser on its own: the split of a table of texts, key
// recognition, the readers of the recognised values and a large text.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dbexpress/DbxSlxConnectString.h"
#include "sqlany/AsaSession.h"
#include "support/platform/CaseName.h"

using slx::TSlxConnectEntry;
using slx::TSQLConnectionParamsParser;

namespace {

// One connect text and the entries it must split into. Recognised keys come first in the order of
// the text, repeats included. All other parameters are joined by semicolons into one ckOther
// entry, which stands last even when it is empty.
struct SplitCase {
    const char* Text;
    std::vector<TSlxConnectEntry> Entries;
};

class DbxSlxConnectStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DbxSlxConnectStringTest, SplitsIntoRecognisedKeysAndOtherParameters) {
    const SplitCase& C = GetParam();
    // The free function and the parser class are held to the same table, so the two cannot drift
    // apart.
    EXPECT_EQ(slx::SlxParseConnectParams(C.Text), C.Entries) << C.Text;
    TSQLConnectionParamsParser P;
    P.SetParamsText(C.Text);
    P.Parse();
    EXPECT_EQ(P.Entries(), C.Entries);
}

using namespace slx;

INSTANTIATE_TEST_SUITE_P(
    Texts, DbxSlxConnectStringTest,
    ::testing::Values(
        SplitCase{"", {{ckOther, ""}}}, SplitCase{";;;", {{ckOther, ""}}},
        SplitCase{" eng = srv ; ;; dbn=sales; ", {{ckOther, "eng = srv;dbn=sales"}}},
        SplitCase{"uid=sales;TrimBlanks=ON;servertype=Workgroup",
                  {{ckTrimBlanks, "ON"}, {ckServerType, "Workgroup"}, {ckOther, "uid=sales"}}},
        SplitCase{"dbn=a;b", {{ckOther, "dbn=a"}}},
        SplitCase{"dbn='a;b';x=1", {{ckOther, "dbn='a;b';x=1"}}},
        SplitCase{"dbn=(a;b)", {{ckOther, "dbn=(a;b)"}}},
        SplitCase{"dbn={a;b}", {{ckOther, "dbn={a;b}"}}},
        SplitCase{"dbn=\"a;b\";y=`c;d`", {{ckOther, "dbn=\"a;b\";y=`c;d`"}}},
        SplitCase{"start=x(a(b);c)", {{ckOther, "start=x(a(b)"}}},
        SplitCase{"dbf=x=y", {{ckOther, "dbf=x=y"}}},
        SplitCase{"dbn='abc;eng=x", {{ckOther, "dbn='abc;eng=x"}}},
        SplitCase{"trimblanks=;WANTROWCOUNTS = 1 ;CommitOnDisconnect=false;oemconvert=on",
                  {{ckTrimBlanks, ""},
                   {ckWantRowCounts, "1"},
                   {ckCommitOnDisconnect, "false"},
                   {ckOEMConvert, "on"},
                   {ckOther, ""}}},
        SplitCase{"trimblanks=1;trimblanks=0",
                  {{ckTrimBlanks, "1"}, {ckTrimBlanks, "0"}, {ckOther, ""}}},
        SplitCase{"a=1\0b=2", {{ckOther, "a=1"}}},
        SplitCase{"x)=1;y}=2", {{ckOther, "x)=1;y}=2"}}}),
    [](const auto& I) { return slxtest::CaseName(I.param.Text, I.index); });

TEST(DbxSlxConnectStringReadTest, RecognisedValuesAndTheirDefaults) {
    TSQLConnectionParamsParser P;
    P.SetParamsText("TRIMBLANKS=True;trimblanks=0;servertype=SERVER;oemconvert=yes;eng=e");
    // The first occurrence of a key decides.
    EXPECT_TRUE(P.GetTrimBlanks(false));
    EXPECT_EQ(P.GetServerType(stClient), stServer);
    // "yes" is not among the true texts, and a key that is present does not fall back to the
    // default, so the answer is false although the default is true.
    EXPECT_FALSE(P.GetOEMConvert(true));
    // Keys that are absent answer the default.
    EXPECT_TRUE(P.GetCommitOnDisconnect(true));
    EXPECT_FALSE(P.GetCommitOnDisconnect(false));
    EXPECT_TRUE(P.GetWantRowCounts(true));
    EXPECT_EQ(P.GetOtherParams("x"), "eng=e");
    // A new text is parsed again.
    P.SetParamsText("eng=f");
    // Setting a text discards the earlier result. Otherwise TRIMBLANKS=True of the old text would
    // still answer below.
    EXPECT_FALSE(P.Parsed());
    EXPECT_FALSE(P.GetTrimBlanks(false));
    EXPECT_EQ(P.GetOtherParams("x"), "eng=f");
}

TEST(DbxSlxConnectStringReadTest, BooleanAndServerTypeTexts) {
    // True needs the whole text to be "true", "on" or "1" in any letter case, so "truex" and the
    // empty text are false.
    const std::pair<const char*, bool> Booleans[] = {
        {"true", true}, {"ON", true},   {"1", true},  {"True", true},
        {"", false},    {"yes", false}, {"0", false}, {"truex", false}};
    for (auto [Text, Want] : Booleans)
        EXPECT_EQ(TSQLConnectionParamsParser::StrToBoolean(Text), Want) << Text;
    // A name is taken with or without its "st" prefix, or as a number. Anything not recognised,
    // such as "7", means client.
    const std::pair<const char*, TAsaServerType> Types[] = {{"stserver", stServer},
                                                            {"server", stServer},
                                                            {"1", stServer},
                                                            {"StWorkgroup", stWorkgroup},
                                                            {"WORKGROUP", stWorkgroup},
                                                            {"2", stWorkgroup},
                                                            {"7", stClient},
                                                            {"", stClient},
                                                            {"client", stClient}};
    for (auto [Text, Want] : Types)
        EXPECT_EQ(TSQLConnectionParamsParser::StrToServerType(Text), Want) << Text;
}

TEST(DbxSlxConnectStringReadTest, OneMegabyteTextSplitsWithoutLoss) {
    std::string Text;
    int Entries = 0;
    while (Text.size() < (1u << 20)) {
        // Entries look like k0='v;0' and carry a quoted semicolon, so a split at the wrong place
        // would change the count below.
        Text += "k" + std::to_string(Entries) + "='v;" + std::to_string(Entries) + "';";
        ++Entries;
    }
    // About a million empty pieces follow the recognised key, then an open bracket without "=".
    // All of these must vanish, leaving the two entries expected next.
    Text += "trimblanks=on;" + std::string(1 << 20, ';') + "(unclosed";
    const auto Result = SlxParseConnectParams(Text);
    ASSERT_EQ(Result.size(), 2u);
    EXPECT_EQ(Result[0], (TSlxConnectEntry{ckTrimBlanks, "on"}));
    const std::string& Others = Result[1].Text;
    EXPECT_EQ(Others.compare(0, 9, "k0='v;0';"), 0);
    // Every entry is kept, its quoted ";" inside it, and the last one whole.
    size_t Count = 0;
    for (size_t Pos = 0; (Pos = Others.find("='v;", Pos)) != std::string::npos; ++Pos)
        ++Count;
    EXPECT_EQ(Count, size_t(Entries));
    const std::string Last =
        "k" + std::to_string(Entries - 1) + "='v;" + std::to_string(Entries - 1) + "'";
    // Comparing at the very end also shows that no separator or part of the unclosed piece was
    // added behind the last entry.
    EXPECT_EQ(Others.substr(Others.size() - Last.size()), Last);
}

}  // namespace
