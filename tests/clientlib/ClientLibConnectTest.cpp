// Connecting and refusing: users, passwords, engines, database files.
#include <sys/stat.h>

#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Covers the way from a connect string to a running engine, its database and its connections, and
// the status codes given when a step is refused. The tests use temporary databases and often check
// the number of running engines, which must return to 0 once everything is stopped or refused. An
// engine can be started explicitly and then has to be stopped explicitly, or it starts with a
// connect and ends with its last connection.
class ClientLibConnectTest : public ClientLibTest {};

TEST_F(ClientLibConnectTest, NewDatabaseAcceptsDbaWithDefaultPassword) {
    std::string db = NewDatabase();
    Conn c(*lib);
    ASSERT_EQ(c.Connect(ConnectString(db)), 0) << c.Message();
    EXPECT_EQ(c.Exec("create table t(a integer)"), 0) << c.Message();
    EXPECT_EQ(lib->slxt_engine_count(), 1);
}

struct Refusal {
    const char* name;
    std::string parms;  // {db} and {dir} are replaced
    int status;
    const char* text;  // part of the message
};

TEST_F(ClientLibConnectTest, RefusalsGiveStatusAndTextAndLeaveNothingRunning) {
    std::string db = NewDatabase();
    // The file exists but holds plain text, so this case differs from a missing file. It is closed
    // before use so that its content is on disk.
    std::string notADb = Path("plain.txt");
    FILE* f = std::fopen(notADb.c_str(), "w");
    std::fputs("not a database", f);
    std::fclose(f);
    // Wrong password, unknown user, absent user and system user all give the same code and text.
    // The three -82 cases are told apart only by their message.
    const Refusal cases[] = {
        {"wrong password", "uid=DBA;pwd=SQL;dbf={db}", -103, "Invalid user ID or password"},
        {"unknown user", "uid=nobody;pwd=sql;dbf={db}", -103, "Invalid user ID or password"},
        {"no user", "pwd=sql;dbf={db}", -103, "Invalid user ID or password"},
        {"system user", "uid=SYS;pwd=;dbf={db}", -103, "Invalid user ID or password"},
        {"unknown engine", "uid=DBA;pwd=sql;eng=nosuch", -100, "nosuch"},
        {"missing file", "uid=DBA;pwd=sql;dbf={dir}/missing.db", -82, "missing.db"},
        {"missing folder", "uid=DBA;pwd=sql;dbf={dir}/no/such/x.db", -82, "x.db"},
        {"not a database", "uid=DBA;pwd=sql;dbf={dir}/plain.txt", -82, "not a database"},
    };
    for (const auto& k : cases) {
        std::string parms = k.parms;
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{db}", db}, {"{dir}", dir.string()}}) {
            // Replaces the first occurrence only, which is enough because each string holds at
            // most one placeholder.
            size_t p = parms.find(key);
            if (p != std::string::npos)
                parms.replace(p, key.size(), value);
        }
        Conn c(*lib);
        EXPECT_EQ(c.Connect(parms), k.status) << k.name;
        EXPECT_NE(c.Message().find(k.text), std::string::npos) << k.name << ": " << c.Message();
        // Some refusals come only after a database was named to start, so this checks that no
        // engine stays behind.
        EXPECT_EQ(lib->slxt_engine_count(), 0) << k.name;
        // Nothing usable afterwards.
        EXPECT_EQ(c.Exec("select 1"), -101) << k.name;
    }
    struct stat sb;
    // SQLite creates a missing file by default when opening it, so a refused connect could leave
    // an empty database behind.
    EXPECT_NE(stat(Path("missing.db").c_str(), &sb), 0) << "a refused connect created the file";
}

TEST_F(ClientLibConnectTest, UserNamesIgnoreCasePasswordsDoNot) {
    std::string db = NewDatabase();
    Conn a(*lib), b(*lib);
    EXPECT_EQ(a.Connect("uid=dba;pwd=sql;dbf=" + db), 0) << a.Message();
    // Only the case of the password differs from the default, and that is enough for a refusal.
    EXPECT_EQ(b.Connect("uid=DBA;pwd=Sql;dbf=" + db), -103);
}

TEST_F(ClientLibConnectTest, EnginesAndDatabasesStartAndStopWithTheirStatuses) {
    std::string db = NewDatabase("sales");
    asa::SQLCA ca{};
    // This SQLCA belongs to no connection. It only carries the statuses of the engine and database
    // calls.
    lib->db_init(&ca);
    EXPECT_EQ(lib->db_start_engine(&ca, ("eng=main;dbf=" + db).c_str()), 1);
    EXPECT_EQ(ca.sqlcode, 0);
    // Engine names ignore case, so Main is the engine that already runs. The call returns 0 and
    // sets -96.
    EXPECT_EQ(lib->db_start_engine(&ca, "eng=Main"), 0);
    EXPECT_EQ(ca.sqlcode, -96);
    lib->db_start_database(&ca, ("eng=main;dbf=" + db).c_str());
    EXPECT_EQ(ca.sqlcode, -77) << "database sales runs already";
    // Starting a database does not start an engine for it: an unknown engine name gives -100.
    lib->db_start_database(&ca, ("eng=other;dbf=" + db).c_str());
    EXPECT_EQ(ca.sqlcode, -100);
    lib->db_stop_database(&ca, "eng=main;dbn=nosuch");
    EXPECT_EQ(ca.sqlcode, -83);

    Conn c(*lib);
    // No file is given, so the connect finds the running database by engine and database name.
    ASSERT_EQ(c.Connect("eng=main;dbn=sales;uid=DBA;pwd=sql"), 0) << c.Message();
    Conn d(*lib);
    EXPECT_EQ(d.Connect("eng=main;dbn=nosuch;uid=DBA;pwd=sql"), -83);

    // Stopping the database ends its connections.
    lib->db_stop_database(&ca, "eng=main;dbn=sales");
    EXPECT_EQ(ca.sqlcode, 0);
    // The first call after the stop reports the lost connection with -308. From then on the
    // connection counts as not connected and gives -101.
    EXPECT_EQ(c.Exec("select 1"), -308);
    EXPECT_EQ(c.Exec("select 1"), -101);

    // This engine was started explicitly and still runs without databases or connections, so it
    // has to be stopped by name. Stopping it twice gives -100.
    lib->db_stop_engine(&ca, "eng=main");
    EXPECT_EQ(ca.sqlcode, 0);
    lib->db_stop_engine(&ca, "eng=main");
    EXPECT_EQ(ca.sqlcode, -100);
    EXPECT_EQ(lib->slxt_engine_count(), 0);
}

TEST_F(ClientLibConnectTest, AutostartedEngineStopsWithItsLastConnection) {
    std::string db = NewDatabase();
    {
        // The block ends both connections when it closes, and the engine count is checked after
        // that.
        Conn a(*lib), b(*lib);
        ASSERT_EQ(a.Connect(ConnectString(db, "eng=auto")), 0);
        // b gives no file and joins the engine that a started, so the count stays at 1.
        ASSERT_EQ(b.Connect("eng=auto;uid=DBA;pwd=sql"), 0) << b.Message();
        EXPECT_EQ(lib->slxt_engine_count(), 1);
    }
    EXPECT_EQ(lib->slxt_engine_count(), 0);
}

TEST_F(ClientLibConnectTest, ConnectionInfoAnswersVersionEngineAndDatabase) {
    std::string db = NewDatabase("sales");
    Conn c(*lib);
    ASSERT_EQ(c.Connect(ConnectString(db, "eng=srv")), 0);
    // The code selects the answer: 1 the version, 2 the engine name, 3 the database name.
    const std::pair<int, std::string> cases[] = {{1, "7.0.4.3541"}, {2, "srv"}, {3, "sales"}};
    for (const auto& [code, want] : cases) {
        Descriptor d(*lib, 1);
        d.Bind(0, asa::DT_STRING, 32767);
        EXPECT_EQ(lib->db_connection_info(&c.ca, code, d.da), 1) << code;
        EXPECT_EQ(d.Text(0), want) << code;
    }
    // The new version must show on the connection that is already open, without a reconnect.
    lib->slxt_set_version(0, "7.0.1.1000");
    Descriptor d(*lib, 1);
    d.Bind(0, asa::DT_STRING, 100);
    lib->db_connection_info(&c.ca, 1, d.da);
    EXPECT_EQ(d.Text(0), "7.0.1.1000");
}

TEST_F(ClientLibConnectTest, DisconnectWithoutConnectionIsNotConnected) {
    asa::SQLCA ca{};
    lib->db_init(&ca);
    // The SQLCA was initialised but never connected, so even a disconnect without a name must be
    // refused.
    lib->db_string_disconnect(&ca, nullptr);
    EXPECT_EQ(ca.sqlcode, -101);
}

}  // namespace
