// Session services of the stand-in: locating servers, ping, finding an
// engine, the server address and the clock notice.
#include <cstring>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Collects what OnServer is told. It pushes to both vectors in each call, so names[i] and ports[i]
// describe the same server.
struct Located {
    std::vector<std::string> names;
    std::vector<int> ports;
    size_t stopAfter = 0;  // 0: never stop
};

// The C callback cannot capture, so the Located to fill arrives through the user pointer. The name
// is copied into a std::string and does not depend on the callback's argument afterwards.
// Returning 0 ends the search and 1 continues it: with stopAfter = 1 the first call makes
// names.size() 1 and returns 0, while stopAfter = 0 short-circuits to 1 each time.
extern "C" int OnServer(asa::SQLCA*, asa::ServerAddress* a, void* user) {
    auto* l = static_cast<Located*>(user);
    l->names.emplace_back(a->name);
    l->ports.push_back(a->port);
    EXPECT_NE(a->address, nullptr);
    return l->stopAfter && l->names.size() >= l->stopAfter ? 0 : 1;
}

class ClientLibServicesTest : public ClientLibTest {
protected:
    void SetUp() override {
        ClientLibTest::SetUp();
        admin = std::make_unique<Conn>(*lib);
        // Each engine gets its own database file. The start order, alpha then beta, is also the
        // order the locate test expects back.
        for (const char* e : {"alpha", "beta"}) {
            std::string file = NewDatabase(e);
            lib->db_start_engine(&admin->ca, ("eng=" + std::string(e) + ";dbf=" + file).c_str());
            ASSERT_EQ(admin->Code(), 0) << admin->Message();
        }
    }
    void TearDown() override {
        // The Conn was built on *lib, so it is destroyed before the base class tears down.
        admin.reset();
        ClientLibTest::TearDown();
    }
    std::unique_ptr<Conn> admin;
};

TEST_F(ClientLibServicesTest, LocateReportsEveryEngineUntilTheCallbackStops) {
    auto locate = lib->Get<asa::Tdb_locate_servers>("db_locate_servers");
    ASSERT_NE(locate, nullptr);
    Located all;
    locate(&admin->ca, &OnServer, &all);
    EXPECT_EQ(admin->Code(), 0);
    EXPECT_EQ(all.names, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_NE(all.ports[0], all.ports[1]);
    Located first;
    // Two engines are running, so a result of alpha alone shows that the callback's 0 was obeyed.
    first.stopAfter = 1;
    locate(&admin->ca, &OnServer, &first);
    EXPECT_EQ(first.names, (std::vector<std::string>{"alpha"}));
}

TEST_F(ClientLibServicesTest, PingAndFindEngineAnswerByName) {
    auto ping = lib->Get<asa::Tdb_string_ping_server>("db_string_ping_server");
    ASSERT_NE(ping, nullptr);
    const struct {
        const char* parms;
        unsigned toDb;
        int code;
    } cases[] = {
        {"eng=alpha", 0, 0},
        {"ENG=Beta;LINKS=tcpip", 0, 0},
        {"eng=alpha;dbn=alpha", 1, 0},
        {"eng=alpha;dbn=nosuch", 1, asa::SQLE_DATABASE_NOT_FOUND},
        {"eng=gamma", 0, asa::SQLE_ENGINE_NOT_RUNNING},
    };
    for (const auto& c : cases) {
        unsigned r = ping(&admin->ca, c.parms, c.toDb);
        EXPECT_EQ(admin->Code(), c.code) << c.parms;
        // The return value and the status must agree: nonzero exactly when the code is 0. For
        // dbn=nosuch with toDb 1 the engine exists, yet the result must be 0 with
        // SQLE_DATABASE_NOT_FOUND.
        EXPECT_EQ(r != 0, c.code == 0) << c.parms;
    }
    // The engine was started as "beta", so finding "BETA" shows that the name is matched without
    // regard to case.
    for (const auto& [name, found] : std::vector<std::pair<const char*, bool>>{
             {"alpha", true}, {"BETA", true}, {"gamma", false}}) {
        unsigned short r = lib->db_find_engine(&admin->ca, name);
        EXPECT_EQ(r != 0, found) << name;
        EXPECT_EQ(admin->Code(), found ? 0 : asa::SQLE_ENGINE_NOT_RUNNING) << name;
    }
}

TEST_F(ClientLibServicesTest, PropertyAndTimeChangeOnAConnection) {
    auto property = lib->Get<asa::Tdb_get_property>("db_get_property");
    auto timeChange = lib->Get<asa::Tdb_time_change>("db_time_change");
    ASSERT_NE(property, nullptr);
    ASSERT_NE(timeChange, nullptr);
    Conn c(*lib);
    char buf[30];
    // Called before Connect on purpose, to pin the status for a connection that is not open yet.
    property(&c.ca, 0, buf, sizeof buf);
    EXPECT_EQ(c.Code(), asa::SQLE_NOT_CONNECTED);
    ASSERT_EQ(c.Connect("eng=alpha;dbn=alpha;uid=DBA;pwd=sql"), 0) << c.Message();
    // Filling the buffer with 'x' removes every zero byte, so a terminator found below must have
    // been written by the call.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_NE(property(&c.ca, 0, buf, sizeof buf), 0u);
    EXPECT_EQ(c.Code(), 0);
    // This has to be fatal: the std::string built next reads up to the terminator and would run
    // past the 30 bytes without one.
    ASSERT_NE(std::memchr(buf, 0, sizeof buf), nullptr);  // fits the caller's buffer
    EXPECT_NE(std::string(buf).find("alpha"), std::string::npos);
    EXPECT_NE(timeChange(&c.ca), 0u);
    EXPECT_EQ(c.Code(), 0);
}

TEST_F(ClientLibServicesTest, UtilityDatabaseKnowsTheEngineUsers) {
    const struct {
        const char* parms;
        int code;
    } cases[] = {
        {"eng=alpha;dbn=utility_db;uid=DBA;pwd=sql", 0},
        {"eng=alpha;dbn=UTILITY_DB;uid=dba;pwd=sql", 0},
        {"eng=alpha;dbn=utility_db;uid=DBA;pwd=wrong", asa::SQLE_INVALID_LOGON},
        {"eng=gamma;dbn=utility_db;uid=DBA;pwd=sql", asa::SQLE_ENGINE_NOT_RUNNING},
    };
    for (const auto& c : cases) {
        Conn u(*lib);
        EXPECT_EQ(u.Connect(c.parms), c.code) << c.parms << ": " << u.Message();
        // A refused login leaves no session to query, so the remaining checks apply to the two
        // successful cases only.
        if (c.code)
            continue;
        Descriptor info(*lib, 1);
        info.Bind(0, asa::DT_STRING, 100);
        ASSERT_EQ(lib->db_connection_info(&u.ca, asa::CONNINFO_DATABASE_NAME, info.da), 1);
        // The name comes back in lower case even for the case that connected with UTILITY_DB.
        EXPECT_EQ(info.Text(0), "utility_db");
        EXPECT_EQ(u.Rows("select user_name from sys.sysuserperms where user_name='DBA'"),
                  (std::vector<std::vector<std::string>>{{"DBA"}}));
        auto backup = lib->Get<asa::Tdb_backup>("db_backup");
        backup(&u.ca, 1, 0, 0, nullptr);
        EXPECT_LT(u.Code(), 0) << "nothing to back up";
    }
}

TEST_F(ClientLibServicesTest, DebugTextComesAsLinesInAWritableBuffer) {
    // Static because OnDebug is a plain function without a user pointer, and a local struct's
    // member cannot use the test's automatic variables. It outlives one run of the test, hence the
    // clear.
    static std::string text;
    text.clear();
    struct Local {
        static void OnDebug(asa::SQLCA*, char* t) {
            text = t;
            if (*t)
                t[0] = t[0];  // the buffer is the callee's to write
        }
    };
    Conn c(*lib);
    // Registered before Connect, since the text examined below is produced while connecting. Each
    // message replaces the previous one, so the checks see the last.
    lib->db_register_a_callback(&c.ca, asa::DB_CALLBACK_DEBUG_MESSAGE,
                                reinterpret_cast<asa::Tdb_callback>(&Local::OnDebug));
    ASSERT_EQ(c.Connect("eng=beta;dbn=beta;uid=DBA;pwd=sql"), 0) << c.Message();
    size_t lines = 0;
    // The search resumes at i + 2, just past the pair found. In "a\r\nb\r\n" it hits at 1, resumes
    // at 3, hits at 4 and counts two lines.
    for (size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2))
        ++lines;
    EXPECT_GE(lines, 2u) << text;
    EXPECT_NE(text.find("beta"), std::string::npos);
    // The connect string did contain pwd=sql, so this checks that the password entry is left out
    // of the debug text.
    EXPECT_EQ(text.find("pwd"), std::string::npos);
}

}  // namespace
