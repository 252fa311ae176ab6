// Connection strings and engine start strings built from the session's
// settings, including the quoting that keeps one setting one parameter.
#include <gtest/gtest.h>

#include "sqlany/SlxAsa.h"

using namespace slx;

namespace {

// Feeds a table of session settings through the string builders of one unconnected session and
// compares the complete results, which pins parameter order, omitted parameters and quoting
// together. A table row holds inputs first and expected strings after them, and the parameterized
// test makes a fresh session for it so that no setting carries over. The tests after the table
// cover the start string that depends on the library version and the quoting helper on its own.
struct TStringCase {
    // Becomes the test name suffix, so it has to be unique in the table and made of letters and
    // digits.
    const char* Name;
    const char* Engine;
    // May be a bare name or a path. For C:\data\sales.db the name sales is used for dbn, and for
    // eng when no engine name is given.
    const char* Database;
    const char* User;
    const char* Password;
    // Copied unquoted, straight after eng and before dbf and dbn, because it is already a list of
    // parameters.
    const char* ClientParams;
    const char* ConnectDatabase;
    const char* ConnectEngine;
    // Carries dbf with the full path, while the stop string keeps only the file name:
    // dbf=C:\data\sales.db here becomes dbf=sales.db there.
    const char* StartRemote;
    const char* StopRemote;
};

// The rows are filled by position and every field has the same type, so two swapped strings still
// compile and show up only as a failed comparison. Blank-only settings count as not given, yet "
// dba " keeps its blanks and is quoted for them.
const TStringCase kStringCases[] = {
    {"DatabaseNameOnly", "", "sales", "", "", "", "eng=sales;dbn=sales", "eng=sales",
     "eng=sales;dbf=sales;dbn=sales", "eng=sales;dbf=sales;dbn=sales"},
    {"NothingButClientParams", "", "", "dba", "x", "LINKS=tcpip", "LINKS=tcpip;uid=dba;pwd=x",
     "LINKS=tcpip", "LINKS=tcpip", "LINKS=tcpip"},
    {"ClientParamsAfterEngine", "", "x", "", "", "LINKS=tcpip", "eng=x;LINKS=tcpip;dbn=x",
     "eng=x;LINKS=tcpip", "eng=x;LINKS=tcpip;dbf=x;dbn=x", "eng=x;LINKS=tcpip;dbf=x;dbn=x"},
    {"WindowsPath", "", "C:\\data\\sales.db", "dba", "secret", "",
     "eng=sales;dbn=sales;uid=dba;pwd=secret", "eng=sales",
     "eng=sales;dbf=C:\\data\\sales.db;dbn=sales", "eng=sales;dbf=sales.db;dbn=sales"},
    {"EngineNameWins", "main", "C:\\data\\sales.db", "", "", "", "eng=main;dbn=sales", "eng=main",
     "eng=main;dbf=C:\\data\\sales.db;dbn=sales", "eng=main;dbf=sales.db;dbn=sales"},
    {"BlankUserAndPassword", "", "sales", "   ", "  ", "", "eng=sales;dbn=sales", "eng=sales",
     "eng=sales;dbf=sales;dbn=sales", "eng=sales;dbf=sales;dbn=sales"},
    {"BlankEngineNameFallsBack", "  ", "sales", "", "", "", "eng=sales;dbn=sales", "eng=sales",
     "eng=sales;dbf=sales;dbn=sales", "eng=sales;dbf=sales;dbn=sales"},
    {"InnerBlankStaysUnquoted", "my eng", "", "a b", "", "", "eng=my eng;uid=a b", "eng=my eng",
     "eng=my eng", "eng=my eng"},
    // Values that would otherwise add or break parameters are quoted.
    {"PasswordWithSeparators", "", "sales", "dba", "a;b=c", "",
     "eng=sales;dbn=sales;uid=dba;pwd=\"a;b=c\"", "eng=sales", "eng=sales;dbf=sales;dbn=sales",
     "eng=sales;dbf=sales;dbn=sales"},
    {"PasswordWithQuotes", "", "", "dba", "say \"hi\"", "", "uid=dba;pwd=\"say \"\"hi\"\"\"", "",
     "", ""},
    {"PasswordInjectingUser", "", "", "dba", "x;uid=other", "", "uid=dba;pwd=\"x;uid=other\"", "",
     "", ""},
    {"UserWithBlanksKeepsThem", "", "", " dba ", "", "", "uid=\" dba \"", "", "", ""},
    {"EngineWithEquals", "e=1", "", "", "", "", "eng=\"e=1\"", "eng=\"e=1\"", "eng=\"e=1\"",
     "eng=\"e=1\""},
    {"DatabaseWithSemicolon", "", "C:\\data\\a;b.db", "", "", "", "eng=\"a;b\";dbn=\"a;b\"",
     "eng=\"a;b\"", "eng=\"a;b\";dbf=\"C:\\data\\a;b.db\";dbn=\"a;b\"",
     "eng=\"a;b\";dbf=\"a;b.db\";dbn=\"a;b\""},
    // Parameter lists stay as they are.
    {"ClientParamsUntouched", "", "", "", "", "LINKS=tcpip(host=a;port=1)",
     "LINKS=tcpip(host=a;port=1)", "LINKS=tcpip(host=a;port=1)", "LINKS=tcpip(host=a;port=1)",
     "LINKS=tcpip(host=a;port=1)"},
};

class AsaConnectStringsTest : public ::testing::TestWithParam<TStringCase> {};

TEST_P(AsaConnectStringsTest, BuildsEveryString) {
    const TStringCase& C = GetParam();
    auto S = vcl::MakeOwned<TAsaSession>(nullptr);
    S->SetLoginEngineName(C.Engine);
    S->SetLoginDatabase(C.Database);
    S->SetLoginUser(C.User);
    S->SetLoginPassword(C.Password);
    S->SetClientParams(C.ClientParams);
    EXPECT_EQ(S->ConnectDatabaseString(), C.ConnectDatabase);
    EXPECT_EQ(S->ConnectEngineString(), C.ConnectEngine);
    EXPECT_EQ(S->StartRemoteString(), C.StartRemote);
    EXPECT_EQ(S->StopRemoteString(), C.StopRemote);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsaConnectStringsTest, ::testing::ValuesIn(kStringCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AsaConnectStringsTest, EngineStartBeforeVersion6HasNoDatabase) {
    auto S = vcl::MakeOwned<TAsaSession>(nullptr);
    S->SetLoginDatabase("C:\\data\\sales.db");
    S->SetServerParams("-c 8M");
    // No library has been loaded at this point, so the version is still below 6. The expected
    // strings below hold only under that condition.
    ASSERT_LT(S->LibraryVersion(), 6);
    // The engine name is still derived from the database path, but no dbf or dbn follows the
    // server parameters.
    EXPECT_EQ(S->EngineStartString(), "-c 8M;eng=sales");
    EXPECT_EQ(S->StartDatabaseString(), "eng=sales;dbf=C:\\data\\sales.db;dbn=sales");
}

TEST(AsaConnectStringsTest, QuoteParamValue) {
    // A semicolon, an equals sign, a quote or a blank at either end triggers quoting; an inner
    // blank does not. Quotes inside are doubled, so a single quote character becomes four: two for
    // itself and one on each side.
    const std::pair<const char*, const char*> Cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a;b", "\"a;b\""},       {"a=b", "\"a=b\""},
        {"\"", "\"\"\"\""},       {" lead", "\" lead\""},
        {"trail ", "\"trail \""}, {"in side", "in side"},
    };
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(AsaQuoteParamValue(In), Out) << In;
}

}  // namespace
