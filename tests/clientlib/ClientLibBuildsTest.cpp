// The builds by version, the legacy calling form, loading side by side,
// the test-control surface and the database creation tool.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/win/Windows.h"
#include "support/clientlib/ClientLibFixture.h"

using namespace slxtest;

namespace {

// Checks how the builds of the client library differ: the versions they accept, the entry points
// they export, the older calling form with a context block, and the engine registry each build
// keeps for itself. It also covers the slxt_ control functions for recording, injected status,
// dropped connections and version answers, and runs the slxdbinit tool as a separate process.
// Tests about a certain build load it by file name into their own TClientLib; the others use the
// fixture's library.
class ClientLibBuildsTest : public ClientLibTest {};

struct VersionCase {
    const char* file;
    int accepted;  // highest of 6..11 accepted, 0 for none
};

TEST_F(ClientLibBuildsTest, EachBuildAnswersItsVersion) {
    const VersionCase cases[] = {{"dblib5.dll", 0},
                                 {"dblib6.dll", 6},
                                 {"dblib7.dll", 7},
                                 {"dblib9.dll", 9},
                                 {"dblibreduced.dll", 7}};
    for (const auto& k : cases) {
        TClientLib l(k.file);
        ASSERT_TRUE(l.Loaded()) << l.LoadError();
        ASSERT_NE(l.db_version_check, nullptr) << k.file;
        asa::SQLCA ca{};
        ASSERT_EQ(l.db_init(&ca), 1);
        int found = 0;
        // Tries from 11 downwards and stops at the first accepted version, so found is the
        // highest: dblib9.dll refuses 11 and 10 and accepts 9. If all are refused, found stays 0,
        // as for dblib5.dll.
        for (unsigned v = 11; v >= 6 && !found; --v)
            if (l.db_version_check(&ca, v))
                found = int(v);
        EXPECT_EQ(found, k.accepted) << k.file;
    }
}

TEST_F(ClientLibBuildsTest, ReducedBuildLacksTheOptionalEntryPointsAndBackup) {
    TClientLib full("dblib7.dll"), reduced("dblibreduced.dll");
    ASSERT_TRUE(full.Loaded() && reduced.Loaded());
    for (const char* name : {"db_get_property", "db_locate_servers", "db_string_ping_server",
                             "db_time_change", "db_backup"}) {
        // Asks dlsym directly, so the answer depends on the library's symbols and not on how
        // TClientLib treats a missing one.
        EXPECT_NE(dlsym(full.Handle(), name), nullptr) << name;
        EXPECT_EQ(dlsym(reduced.Handle(), name), nullptr) << name;
    }
    for (const char* name :
         {"db_init", "db_version_check", "db_find_engine", "dbpp_fetch_array", "alloc_sqlda"})
        EXPECT_NE(dlsym(reduced.Handle(), name), nullptr) << name;
}

TEST_F(ClientLibBuildsTest, OnlyEntryPointsAreExported) {
    // Found through the library's own dependencies is fine; defined in it is not.
    for (const char* name : {"sqlite3_open_v2", "sqlite3_step", "_ZN6slxlib3RegEv"}) {
        void* sym = dlsym(lib->Handle(), name);
        Dl_info info{};
        // A lookup by handle also searches the library's dependencies, so finding the symbol
        // proves nothing yet; dladdr names the file that holds it.
        if (sym && dladdr(sym, &info)) {
            EXPECT_NE(std::string(info.dli_fname), lib->Path()) << name;
        }
    }
}

// Below version 7 every dbpp_ call takes the context block after the SQLCA.
TEST_F(ClientLibBuildsTest, LegacyBuildsCheckTheContextBlock) {
    struct Case {
        const char* file;
        // The number both version fields must point to. It is not always the one in the file name:
        // dblib5.dll expects 4.
        int16_t value;
    };
    for (const Case& k : {Case{"dblib6.dll", 6}, Case{"dblib5.dll", 4}}) {
        TClientLib l(k.file);
        ASSERT_TRUE(l.Loaded()) << l.LoadError();
        // These pointer types have the extra context argument. Calling through the newer types
        // would shift every argument after the SQLCA.
        auto commit = l.Get<asa::Tdbpp_commit_legacy>("dbpp_commit");
        auto imm = l.Get<asa::Tdbpp_execute_imm_legacy>("dbpp_execute_imm");
        auto prepare = l.Get<asa::Tdbpp_prepare_legacy>("dbpp_prepare");
        auto declare = l.Get<asa::Tdbpp_declare_legacy>("dbpp_declare");
        auto open = l.Get<asa::Tdbpp_open_legacy>("dbpp_open");
        auto fetch = l.Get<asa::Tdbpp_fetch_array_legacy>("dbpp_fetch_array");
        // Each build gets its own file, so the second round does not meet the first one's
        // database.
        std::string db = Path(std::string(k.file) + ".db");
        char msg[200];
        ASSERT_EQ(l.slxt_create_database(db.c_str(), nullptr, nullptr, msg, sizeof msg), 0) << msg;
        Conn c(l);
        ASSERT_EQ(c.Connect(ConnectString(db)), 0) << c.Message();

        // For dblib6.dll these are 6 and 7, for dblib5.dll 4 and 5. The context holds pointers to
        // them, so both must outlive the calls.
        int16_t good = k.value, wrong = int16_t(k.value + 1);
        asa::LegacyContext ctx{};
        ctx.version1 = ctx.version2 = &good;
        asa::LegacyContext bad = ctx;
        // Only the second field is wrong, which shows that a correct first field is not enough.
        bad.version2 = &wrong;
        asa::LegacyContext empty{};
        commit(&c.ca, &ctx, 0);
        EXPECT_EQ(c.Code(), 0) << k.file;
        // Three refused forms: one wrong version, a block whose version pointers are null, and no
        // block at all.
        for (void* b :
             {static_cast<void*>(&bad), static_cast<void*>(&empty), static_cast<void*>(nullptr)}) {
            commit(&c.ca, b, 0);
            EXPECT_EQ(c.Code(), asa::SQLE_BAD_LEGACY_CONTEXT) << k.file;
            EXPECT_FALSE(c.Message().empty());
        }
        imm(&c.ca, &ctx, "create table t(a integer); insert into t values(5)", 2);
        ASSERT_EQ(c.Code(), 0) << c.Message();
        int16_t n = 0;
        // Prepare stores the statement number in n; declare and open find the statement through
        // it, so the three must run in this order.
        prepare(&c.ca, &ctx, nullptr, "SLX", &n, "select a from t", nullptr, 1);
        ASSERT_EQ(c.Code(), 0) << c.Message();
        declare(&c.ca, &ctx, "cur", nullptr, "SLX", &n, asa::CUR_READONLY);
        open(&c.ca, &ctx, "cur", nullptr, "SLX", &n, nullptr, nullptr, 0, asa::CUR_READONLY);
        ASSERT_EQ(c.Code(), 0) << c.Message();
        Descriptor d(l, 1);
        d.Bind(0, asa::DT_INT, 4);
        fetch(&c.ca, &ctx, "cur", 1, 1, d.da, 0, 0, 1);
        ASSERT_EQ(c.Code(), 0);
        int32_t v;
        std::memcpy(&v, d[0].sqldata, 4);
        EXPECT_EQ(v, 5);
        // The cursor is still open and the other arguments are those that just worked, so the
        // missing block alone causes the error.
        fetch(&c.ca, nullptr, "cur", 1, 1, d.da, 0, 0, 1);
        EXPECT_EQ(c.Code(), asa::SQLE_BAD_LEGACY_CONTEXT);
    }
}

TEST_F(ClientLibBuildsTest, TwoBuildsSideBySideKeepTheirOwnRegistries) {
    TClientLib six("dblib6.dll");
    ASSERT_TRUE(six.Loaded()) << six.LoadError();
    std::string db = NewDatabase();
    Conn c(*lib);
    ASSERT_EQ(c.Connect(ConnectString(db, "eng=shared")), 0);
    asa::SQLCA ca{};
    // One SQLCA serves both libraries, so the sqlcode read below belongs to the last call made,
    // the failed lookup in six.
    six.db_init(&ca);
    EXPECT_EQ(lib->db_find_engine(&ca, "shared"), 1);
    EXPECT_EQ(six.db_find_engine(&ca, "shared"), 0);
    EXPECT_EQ(ca.sqlcode, -100);
    EXPECT_EQ(six.slxt_engine_count(), 0);
    EXPECT_EQ(lib->slxt_engine_count(), 1);
}

TEST_F(ClientLibBuildsTest, RecordingKeepsCallsAndMasksPasswords) {
    std::string db = NewDatabase();
    lib->slxt_record_calls(1);
    Conn c(*lib);
    // The string is written out in full because the recorded line is compared with it: the quoted
    // password, quotes included, must turn into ***.
    ASSERT_EQ(c.Connect("uid=DBA;pwd=\"sql\";dbf=" + db), 0) << c.Message();
    c.Exec("select 1");
    lib->db_register_a_callback(&c.ca, 9, nullptr);
    // Switched off before the second statement, which must then be absent from the record.
    lib->slxt_record_calls(0);
    c.Exec("select 2");
    std::string rec = lib->Recorded();
    EXPECT_NE(rec.find("db_string_connect|uid=DBA;pwd=***;dbf=" + db + "\n"), std::string::npos)
        << rec;
    // The closing quote is part of the search, since the letters sql alone could also occur in
    // other recorded text.
    EXPECT_EQ(rec.find("sql\""), std::string::npos) << "the password is never recorded";
    EXPECT_NE(rec.find("dbpp_execute_imm|select 1\n"), std::string::npos) << rec;
    // A null callback is recorded as 0.
    EXPECT_NE(rec.find("db_register_a_callback|9|0\n"), std::string::npos) << rec;
    EXPECT_EQ(rec.find("select 2"), std::string::npos) << "recording was off";
}

TEST_F(ClientLibBuildsTest, QuotedPasswordsMayHoldSeparators) {
    std::string db = Path("q.db");
    char msg[200];
    // The password holds a semicolon, an equals sign, quotes and a final blank, each of which a
    // careless split or trim would damage.
    ASSERT_EQ(lib->slxt_create_database(db.c_str(), "DBA", "a;b=\"c\" ", msg, sizeof msg), 0)
        << msg;
    Conn c(*lib);
    // Inside the quoted value each quote is doubled, so ""c"" stands for "c", and the blank before
    // the closing quote counts.
    EXPECT_EQ(c.Connect("uid=DBA;pwd=\"a;b=\"\"c\"\" \";dbf=" + db), 0) << c.Message();
    Conn d(*lib);
    // A password cut at the semicolon would be just a; the login with that must fail.
    EXPECT_EQ(d.Connect("uid=DBA;pwd=a;dbf=" + db), -103);
}

TEST_F(ClientLibBuildsTest, InjectedStatusAnswersTheNextCalls) {
    std::string db = NewDatabase();
    Conn c(*lib);
    ASSERT_EQ(c.Connect(ConnectString(db)), 0);
    ASSERT_EQ(c.Exec("create table t(a integer)"), 0);
    // The last argument is how many calls get the status: the first two inserts answer -210 and
    // the third really runs, so the table holds only 3.
    lib->slxt_inject_status("dbpp_execute_imm", -210, 2);
    EXPECT_EQ(c.Exec("insert into t values(1)"), -210);
    EXPECT_FALSE(c.Message().empty());
    EXPECT_EQ(c.Exec("insert into t values(2)"), -210);
    EXPECT_EQ(c.Exec("insert into t values(3)"), 0);
    EXPECT_EQ(c.Rows("select a from t"), (std::vector<std::vector<std::string>>{{"3"}}))
        << "injected calls do nothing";
    lib->slxt_inject_status("dbpp_commit", 105, 1);
    lib->dbpp_commit(&c.ca, 0);
    EXPECT_EQ(c.Code(), 105);
    // db_init reports through its return value, so the injected failure is seen as 0, and the next
    // call gives 1 again.
    lib->slxt_inject_status("db_init", -1, 1);
    asa::SQLCA ca{};
    EXPECT_EQ(lib->db_init(&ca), 0);
    EXPECT_EQ(lib->db_init(&ca), 1);
}

TEST_F(ClientLibBuildsTest, DroppedConnectionAnswersTerminatedThenNotConnected) {
    std::string db = NewDatabase();
    Conn c(*lib);
    ASSERT_EQ(c.Connect(ConnectString(db)), 0);
    EXPECT_EQ(lib->slxt_drop_connection(&c.ca), 1);
    lib->dbpp_commit(&c.ca, 0);
    // The first call after the drop reports the termination, and it does so once; the next one
    // finds no connection and gets -101.
    EXPECT_EQ(c.Code(), -308);
    EXPECT_EQ(c.Exec("select 1"), -101);
    // Answers 1 when it dropped a connection and 0 when none is left.
    EXPECT_EQ(lib->slxt_drop_connection(&c.ca), 0);
    EXPECT_EQ(lib->slxt_engine_count(), 0) << "the autostarted engine went with its connection";
}

TEST_F(ClientLibBuildsTest, VersionAnswersCanBeSet) {
    asa::SQLCA ca{};
    lib->slxt_set_version(9, "9.0.1.1");
    EXPECT_EQ(lib->db_version_check(&ca, 9), 1);
    lib->slxt_set_version(5, nullptr);
    // With version 5 set, the whole range is refused, just as dblib5.dll does by itself.
    for (unsigned v = 6; v <= 11; ++v)
        EXPECT_EQ(lib->db_version_check(&ca, v), 0);
    // Brings back the build's own answers, 7 accepted and 8 not, which the settings above had
    // replaced.
    lib->slxt_reset();
    EXPECT_EQ(lib->db_version_check(&ca, 7), 1);
    EXPECT_EQ(lib->db_version_check(&ca, 8), 0);
}

// Global because the callback is a plain function that receives no pointer to the test. Each call
// overwrites it, so it holds the latest text only, and the test clears it first.
std::string DebugText;
void OnDebug(asa::SQLCA*, char* text) {
    DebugText = text;
}

TEST_F(ClientLibBuildsTest, DebugCallbackHearsTheConnect) {
    std::string db = NewDatabase("sales");
    Conn c(*lib);
    DebugText.clear();
    // Registered before the connect, or the text about it would be missed.
    lib->db_register_a_callback(&c.ca, 9, reinterpret_cast<asa::Tdb_callback>(&OnDebug));
    ASSERT_EQ(c.Connect(ConnectString(db)), 0);
    EXPECT_NE(DebugText.find("sales"), std::string::npos) << DebugText;
    // Searches for the bare password, so the database name chosen above must not contain sql
    // itself.
    EXPECT_EQ(DebugText.find("sql"), std::string::npos) << "no password in debug text";
}

TEST_F(ClientLibBuildsTest, CreateDatabaseRefusesExistingFilesAndBadFolders) {
    std::string db = NewDatabase();
    char msg[200];
    // The file already exists from NewDatabase, so creating it again must fail and leave it in
    // place.
    EXPECT_LT(lib->slxt_create_database(db.c_str(), nullptr, nullptr, msg, sizeof msg), 0);
    EXPECT_NE(std::string(msg).find("exists"), std::string::npos) << msg;
    std::string bad = Path("no/such/folder/x.db");
    EXPECT_LT(lib->slxt_create_database(bad.c_str(), nullptr, nullptr, msg, sizeof msg), 0);
    EXPECT_NE(std::string(msg).find("folder"), std::string::npos) << msg;
}

// --- the slxdbinit tool ------------------------------------------------------

struct ToolRun {
    int exit;
    std::string output;
};

// Runs the tool from the test program's folder and collects its output, with error text merged in
// by 2>&1. The arguments pass through the shell, so callers quote paths themselves. An exit of -1
// means that it could not be started or did not end normally.
ToolRun RunTool(const std::string& args) {
    std::string cmd = "'" + win::ExecutableDirectory() + "slxdbinit' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ToolRun r{-1, {}};
    if (!p)
        return r;
    char buf[256];
    // Long lines arrive in pieces of up to 255 characters and are joined again. Reading to the end
    // before pclose keeps the tool from blocking on a full pipe.
    while (std::fgets(buf, sizeof buf, p))
        r.output += buf;
    int st = pclose(p);
    // pclose returns a wait status, and the exit code in it is valid only after a normal end.
    r.exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST_F(ClientLibBuildsTest, ToolCreatesADatabaseAndRefusesBadPaths) {
    ToolRun help = RunTool("--help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.output.find("Usage: slxdbinit"), std::string::npos) << help.output;
    EXPECT_NE(RunTool("").exit, 0);

    std::string db = Path("made.db");
    ToolRun made = RunTool("'" + db + "'");
    ASSERT_EQ(made.exit, 0) << made.output;
    Conn c(*lib);
    // The proof of a usable file is a real login through the library, not just the tool's exit
    // code.
    EXPECT_EQ(c.Connect(ConnectString(db)), 0) << c.Message();

    ToolRun again = RunTool("'" + db + "'");
    EXPECT_NE(again.exit, 0);
    EXPECT_NE(again.output.find("exists"), std::string::npos) << again.output;

    ToolRun bad = RunTool("'" + Path("missing/dir/x.db") + "'");
    EXPECT_NE(bad.exit, 0);
    EXPECT_NE(bad.output.find("folder not found"), std::string::npos) << bad.output;
    struct stat sb;
    // Tests the topmost missing folder, so it also notices a path created only in part.
    EXPECT_NE(stat(Path("missing").c_str(), &sb), 0);
}

}  // namespace
