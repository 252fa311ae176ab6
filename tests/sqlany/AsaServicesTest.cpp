// Session services and settings against the stand-in: connection
// information, options and their setters, ping, start and stop of
// databases, quoting test, busy test and cancel.
#include <gtest/gtest.h>

#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;

namespace {

// Drives a session's service calls and property setters, checking both what they return and which
// library calls they make. Connect() opens the fixture's session, NewSession() supplies further
// ones, and Lib() can inject a status into a named library function or record calls. Several tests
// keep a second session open so that an engine is running while the fixture's own session stays
// disconnected. Where a setter must not reach the server, recording is turned on just before it
// and the call list is expected to be empty.
class AsaServicesTest : public AsaFixture {};

TEST_F(AsaServicesTest, ConnectionInformation) {
    Connect();
    std::string Version, Engine, Database;
    EXPECT_TRUE(Session().GetConnectionInfo(ciEngineVersion, Version));
    EXPECT_EQ(Version.substr(0, 2), "7.");
    EXPECT_EQ(Session().GetLibraryVersion(), Version);
    EXPECT_TRUE(Session().GetConnectionInfo(ciEngineName, Engine));
    EXPECT_EQ(Engine, kEngineName);
    EXPECT_TRUE(Session().GetConnectionInfo(ciDatabaseName, Database));
    EXPECT_EQ(Database, "test");
}

TEST_F(AsaServicesTest, ConnectionInformationNeverRaises) {
    // Exceptions are wanted here, so the EXPECT_NO_THROW below shows that this query is exempt: it
    // returns false and fires OnError once instead.
    Session().SetWantExceptions(true);
    int Errors = 0;
    Session().SetOnError([&](vcl::TObject*) { ++Errors; });
    // The non-empty start value shows that a failed query clears the output rather than leaving it
    // as it was.
    std::string Value = "old";
    // Not connected: the library refuses, the error is only recorded.
    EXPECT_NO_THROW(EXPECT_FALSE(Session().GetConnectionInfo(ciDatabaseName, Value)));
    EXPECT_EQ(Value, "");
    EXPECT_LT(Session().LastErrorCode(), 0);
    EXPECT_EQ(Errors, 1);
}

TEST_F(AsaServicesTest, ServerVersionFromEngineVersionText) {
    struct TCase {
        const char* Engine;
        int Expected;
    };
    // The number before the first dot becomes the version: "9.0.2.3436" gives 9, and "10", which
    // has no dot, gives 10. Text that does not start with a number, such as "x.1", falls back to
    // 7.
    for (const TCase& C : {TCase{"9.0.2.3436", 9}, TCase{"10", 10}, TCase{"x.1", 7}}) {
        Lib().SetVersion(0, C.Engine);
        // A new session is opened after the version text is set, so nothing read for an earlier
        // case can carry over.
        auto S = NewSession();
        S->Open();
        EXPECT_EQ(S->ServerVersion(), C.Expected) << C.Engine;
        S->Close();
    }
}

TEST_F(AsaServicesTest, TransIsolationSetsOptionAndStores) {
    Connect();
    const std::pair<TAsaTransIsolation, const char*> Cases[] = {{atReadUncommitted, "0"},
                                                                {atReadCommitted, "1"},
                                                                {atReapeatableRead, "2"},
                                                                {atSerializable, "3"}};
    // Each level is checked twice: as the session stores it and as the server returns it, where
    // the option is the text "0" to "3".
    for (const auto& [Level, Text] : Cases) {
        Session().SetTransIsolation(Level);
        EXPECT_EQ(Session().TransIsolation(), Level);
        std::string Value;
        EXPECT_TRUE(Session().GetOption("isolation_level", Value));
        EXPECT_EQ(Value, Text);
    }
    // Recording starts after the loop, so the list covers atUnchanged alone. That level is stored
    // but not sent, and the server keeps the "3" set by the last case.
    Lib().RecordCalls(true);
    Session().SetTransIsolation(atUnchanged);
    EXPECT_EQ(Session().TransIsolation(), atUnchanged);
    EXPECT_TRUE(Lib().CallsOf("dbpp_setoption").empty());
}

TEST_F(AsaServicesTest, FailedOptionKeepsOldSetting) {
    Connect();
    Session().SetTransIsolation(atReadCommitted);
    // The refused option must leave the stored level at atReadCommitted; otherwise the session
    // would claim an isolation the server does not have.
    Lib().InjectStatus("dbpp_setoption", -201);
    Session().SetTransIsolation(atSerializable);
    EXPECT_EQ(Session().TransIsolation(), atReadCommitted);
    EXPECT_EQ(Session().LastErrorCode(), -201);

    // An injected status without a count is used up by one call, so it is set again for the second
    // setter.
    Lib().InjectStatus("dbpp_setoption", -201);
    Session().SetWantRowCounts(false);
    EXPECT_TRUE(Session().WantRowCounts());

    Session().Close();
    // Disconnected, the value is simply stored for the next connect.
    Session().SetTransIsolation(atSerializable);
    Session().SetWantRowCounts(false);
    EXPECT_EQ(Session().TransIsolation(), atSerializable);
    EXPECT_FALSE(Session().WantRowCounts());
}

TEST_F(AsaServicesTest, WantRowCountsSetsOnlyWhenDifferent) {
    Connect();
    Lib().RecordCalls(true);
    // The setter first reads the server's value. It is already ON, so one dbpp_getoption call is
    // made and no dbpp_setoption.
    Session().SetWantRowCounts(true);  // the server already says ON
    EXPECT_TRUE(Lib().CallsOf("dbpp_setoption").empty());
    EXPECT_EQ(Lib().CallsOf("dbpp_getoption").size(), 1u);
    Session().SetWantRowCounts(false);
    EXPECT_EQ(Lib().CallsOf("dbpp_setoption").size(), 1u);
    std::string Value;
    EXPECT_TRUE(Session().GetOption("row_counts", Value));
    EXPECT_EQ(Value, "OFF");
}

TEST_F(AsaServicesTest, AnsiUpdateConstraintsNeverRaises) {
    Connect();
    Session().SetWantExceptions(true);
    // The failure hits the read inside the setter, before anything could be written. The setter
    // swallows it even though exceptions are wanted.
    Lib().InjectStatus("dbpp_getoption", -200);
    EXPECT_NO_THROW(Session().SetAnsiUpdateConstraints("CURSORS"));
    // WantExceptions must still be true after the failed setter; if it were left off, later errors
    // would no longer raise.
    EXPECT_TRUE(Session().WantExceptions());
    // The injected status is spent, so the same call now reaches the server and the value can be
    // read back.
    Session().SetAnsiUpdateConstraints("CURSORS");
    std::string Value;
    EXPECT_TRUE(Session().GetOption("ansi_update_constraints", Value));
    EXPECT_EQ(Value, "CURSORS");
}

TEST_F(AsaServicesTest, SettersWhileReadingTouchNothing) {
    Connect();
    Lib().RecordCalls(true);
    // Inside LoadFromForm the setters only store their values, even on a connected session, so no
    // option is sent.
    vcl::LoadFromForm(&Session(), [&] {
        Session().SetTransIsolation(atSerializable);
        Session().SetWantRowCounts(false);
        Session().SetServerType(stWorkgroup);
    });
    EXPECT_TRUE(Lib().CallsOf("dbpp_setoption").empty());
    EXPECT_EQ(Session().TransIsolation(), atSerializable);
    EXPECT_FALSE(Session().WantRowCounts());
}

TEST_F(AsaServicesTest, ServerTypeChangeDisconnects) {
    Connect();
    // Setting stServer leaves the connection open, while moving to stClient closes it and stores
    // the new type.
    Session().SetServerType(stServer);
    EXPECT_TRUE(Session().Connected());
    Session().SetServerType(stClient);
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(Session().ServerType(), stClient);
}

TEST_F(AsaServicesTest, SettingsRefusedWhileConnected) {
    Connect();
    // Both calls need a disconnected session. The refusal comes from the session rather than from
    // a library status, hence the error code 0 checked below.
    EXPECT_THROW(Session().StartDatabase(""), EAsaException);
    try {
        Session().StopDatabase("");
        FAIL();
    } catch (const EAsaException& E) {
        EXPECT_STREQ(E.what(), SLX_ERR_SESS_CONNECTED);
        EXPECT_EQ(E.ErrorCode(), 0);
    }
}

TEST_F(AsaServicesTest, PingFindsRunningEngine) {
    auto Server = NewSession();
    Server->Open();
    // The pinging session is itself disconnected; the engine is found through the connect string
    // alone.
    EXPECT_TRUE(Session().Ping((std::string("eng=") + kEngineName).c_str()));
    EXPECT_FALSE(Session().Ping("eng=nobody_here"));
    EXPECT_LT(Session().LastErrorCode(), 0);
}

TEST_F(AsaServicesTest, PingWithoutPingEntryUsesEngineName) {
    slxtest::TClientLib Reduced("dblibreduced.dll");
    ASSERT_TRUE(Reduced.Loaded());
    auto Server = NewSession("dblibreduced.dll");
    Server->Open();
    auto S = NewSession("dblibreduced.dll");
    // This is a different library from Lib(), so calls are recorded on it. Recording starts after
    // Server->Open(), which leaves only the lookup made by Ping.
    Reduced.RecordCalls(true);
    // Without a ping entry the engine name is cut out of the string: the key "Eng" is accepted
    // with a capital, and everything from the semicolon on is dropped.
    EXPECT_TRUE(S->Ping((std::string("Eng=") + kEngineName + ";Links=tcpip").c_str()));
    const auto Calls = Reduced.CallsOf("db_find_engine");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0], std::string("db_find_engine|") + kEngineName);
    Server->Close();
    Reduced.Reset();
}

TEST_F(AsaServicesTest, NeedQuotes) {
    Connect();
    EXPECT_FALSE(Session().NeedQuotes("plain_name"));
    EXPECT_TRUE(Session().NeedQuotes("needs quotes"));
    // A name that needs quotes leaves the positive status 200 behind, so LastErrorCode is not 0
    // although the test gave its answer.
    EXPECT_EQ(Session().LastErrorCode(), 200);
}

TEST_F(AsaServicesTest, StopWithoutRequestIsTrue) {
    Connect();
    Lib().RecordCalls(true);
    EXPECT_FALSE(Session().IsWorking());
    // With no request running there is nothing to cancel, so Stop succeeds without calling
    // db_cancel_request.
    EXPECT_TRUE(Session().Stop());
    EXPECT_TRUE(Lib().CallsOf("db_cancel_request").empty());
}

TEST_F(AsaServicesTest, StartAndStopDatabaseOnRunningEngine) {
    auto Server = NewSession();
    Server->Open();
    const std::string Other = CreateDatabase("other.db");
    Session().SetLoginDatabase(Other);
    // The string names the running engine and a database already open on it. The database to start
    // is taken from the login database set above.
    const std::string Params = std::string("eng=") + kEngineName + ";dbn=test;uid=DBA;pwd=sql";
    EXPECT_TRUE(Session().StartDatabase(Params.c_str())) << Session().LastError();
    EXPECT_FALSE(Session().Connected());
    auto Client = NewSession();
    Client->SetLoginDatabase(Other);
    Client->SetServerType(stClient);
    Client->Open();
    std::string Name;
    EXPECT_TRUE(Client->GetConnectionInfo(ciDatabaseName, Name));
    EXPECT_EQ(Name, "other");
    Client->Close();
    EXPECT_TRUE(Session().StopDatabase(Params.c_str())) << Session().LastError();
    // The same Open succeeded before the stop, so its failure now shows that the database is no
    // longer served.
    EXPECT_THROW(Client->Open(), EAsaException);
}

TEST_F(AsaServicesTest, StartDatabaseAfterNoEngineLeavesNoConnection) {
    auto Server = NewSession();
    Server->Open();
    const std::string Other = CreateDatabase("other.db");
    Session().SetLoginDatabase(Other);
    // The first start finds no engine: the session reaches it through the
    // engine connect string and tries again.
    Lib().InjectStatus("db_start_database", -100, 1);
    Lib().RecordCalls(true);
    EXPECT_TRUE(Session().StartDatabase("")) << Session().LastError();
    // Two starts are the failed one and the retry. The single connect between them must be matched
    // by a single disconnect, or the helper connection would stay open.
    EXPECT_EQ(Lib().CallsOf("db_start_database").size(), 2u);
    EXPECT_EQ(Lib().CallsOf("db_string_connect").size(), 1u);
    EXPECT_EQ(Lib().CallsOf("db_string_disconnect").size(), 1u);
    EXPECT_FALSE(Session().Connected());
    // Nothing is left open on the session's own SQLCA.
    EXPECT_FALSE(Lib().DropConnection(Session().OwnSqlca()));
}

TEST_F(AsaServicesTest, LocateServers) {
    auto Server = NewSession();
    Server->Open();
    std::vector<std::string> Names;
    Session().SetOnLocateServers([&](vcl::TObject*, const std::string& Name, const std::string&,
                                     int32_t, bool&) { Names.push_back(Name); });
    // False with no error code and no names means that the library has no such function; a real
    // failure would leave a code and is caught by the search below.
    if (!Session().LocateServers() && Session().LastErrorCode() == 0 && Names.empty())
        FAIL() << "the stand-in client library lacks db_locate_servers";
    // Other engines may answer too, so the name is searched for instead of comparing the whole
    // list.
    EXPECT_NE(std::find(Names.begin(), Names.end(), kEngineName), Names.end());
}

TEST_F(AsaServicesTest, LocateServersWithoutHandlerMakesNoCall) {
    auto Server = NewSession();
    Server->Open();
    Lib().RecordCalls(true);
    // An engine is running, so the false result is due to the absent handler and not to an empty
    // search.
    EXPECT_FALSE(Session().LocateServers());
    EXPECT_TRUE(Lib().CallsOf("db_locate_servers").empty());
}

}  // namespace
