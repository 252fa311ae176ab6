// Loads a stand-in client library from the test executable's folder and
// drives it through its C entry points; each test gets a fresh folder.
#pragma once

#include "sqlany/dblib.h"
#include "asa/slxt.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace clienttest {

std::string ExeFolder();

// One loaded library with its entry points bound by name.
struct ClientLib {
    void* handle = nullptr;
    std::string file;

    explicit ClientLib(const std::string& name);
    ~ClientLib();
    ClientLib(const ClientLib&) = delete;
    ClientLib& operator=(const ClientLib&) = delete;

    template <class F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }

    asa::Tdb_init db_init = nullptr;
    asa::Tdb_version_check db_version_check = nullptr;
    asa::Tdb_fini db_fini = nullptr;
    asa::Tdb_start_engine db_start_engine = nullptr;
    asa::Tdb_start_database db_start_database = nullptr;
    asa::Tdb_stop_database db_stop_database = nullptr;
    asa::Tdb_register_a_callback db_register_a_callback = nullptr;
    asa::Tdb_string_connect db_string_connect = nullptr;
    asa::Tdb_stop_engine db_stop_engine = nullptr;
    asa::Tdb_string_disconnect db_string_disconnect = nullptr;
    asa::Tsqlerror_message sqlerror_message = nullptr;
    asa::Tdb_connection_info db_connection_info = nullptr;
    asa::Tsql_needs_quotes sql_needs_quotes = nullptr;
    asa::Tdb_find_engine db_find_engine = nullptr;
    asa::Talloc_sqlda alloc_sqlda = nullptr;
    asa::Talloc_sqlda_noind alloc_sqlda_noind = nullptr;
    asa::Tfree_sqlda free_sqlda = nullptr;
    asa::Tfill_sqlda fill_sqlda = nullptr;
    asa::Tfree_filled_sqlda free_filled_sqlda = nullptr;
    // Version-7 calling form.
    asa::Tdbpp_commit dbpp_commit = nullptr;
    asa::Tdbpp_rollback dbpp_rollback = nullptr;
    asa::Tdbpp_getoption dbpp_getoption = nullptr;
    asa::Tdbpp_setoption dbpp_setoption = nullptr;
    asa::Tdbpp_prepare_describe dbpp_prepare_describe = nullptr;
    asa::Tdbpp_dropstmt dbpp_dropstmt = nullptr;
    asa::Tdbpp_execute_into dbpp_execute_into = nullptr;
    asa::Tdbpp_execute_imm dbpp_execute_imm = nullptr;
    asa::Tdbpp_describe dbpp_describe = nullptr;
    asa::Tdbpp_describe_cursor dbpp_describe_cursor = nullptr;
    asa::Tdbpp_describe_names dbpp_describe_names = nullptr;
    asa::Tdbpp_declare dbpp_declare = nullptr;
    asa::Tdbpp_open dbpp_open = nullptr;
    asa::Tdbpp_explain dbpp_explain = nullptr;
    asa::Tdbpp_fetch dbpp_fetch = nullptr;
    asa::Tdbpp_fetch_array dbpp_fetch_array = nullptr;
    asa::Tdbpp_get_data dbpp_get_data = nullptr;
    asa::Tdbpp_put_into dbpp_put_into = nullptr;
    asa::Tdbpp_update dbpp_update = nullptr;
    asa::Tdbpp_delete dbpp_delete = nullptr;
    asa::Tdbpp_close dbpp_close = nullptr;
    // Test control.
    Tslxt_record_calls slxt_record_calls = nullptr;
    Tslxt_recorded_calls slxt_recorded_calls = nullptr;
    Tslxt_inject_status slxt_inject_status = nullptr;
    Tslxt_drop_connection slxt_drop_connection = nullptr;
    Tslxt_set_version slxt_set_version = nullptr;
    Tslxt_create_database slxt_create_database = nullptr;
    Tslxt_reset slxt_reset = nullptr;
    Tslxt_engine_count slxt_engine_count = nullptr;

    std::string Recorded() const;
};

// A descriptor with owned buffers: every entry bound as `type` of `len`.
struct Descriptor {
    const ClientLib& lib;
    asa::SQLDA* da = nullptr;
    std::vector<std::vector<char>> buffers;
    Descriptor(const ClientLib& l, int count, bool indicators = true);
    ~Descriptor();
    asa::SQLVAR& operator[](int i) { return da->sqlvar[i]; }
    // Binds entry i to a fresh buffer.
    void Bind(int i, int16_t type, int16_t len, size_t bytes = 0);
    void SetText(int i, const std::string& text);  // type 460
    std::string Text(int i) const;                 // a 460 entry's text
    int16_t Ind(int i) const { return *da->sqlvar[i].sqlind; }
};

// A connection on its own SQLCA with small helpers over the entry points.
struct Conn {
    const ClientLib& lib;
    asa::SQLCA ca{};
    explicit Conn(const ClientLib& l);
    ~Conn();
    int Connect(const std::string& parms);
    int Exec(const std::string& sql);
    std::string Message();
    int16_t Prepare(const std::string& sql);
    // Declares and opens cursor `name` on a new statement; returns its number.
    int16_t OpenCursor(const std::string& name, const std::string& sql, unsigned options = asa::CUR_READONLY,
                       asa::SQLDA* in = nullptr);
    // Whole result as text (cells "NULL" for null), read one row per fetch.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, asa::SQLDA* in = nullptr);
    int Code() const { return ca.sqlcode; }
};

class ClientLibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new database file in the test folder.
    std::string NewDatabase(const std::string& name = "demo");
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string ConnectString(const std::string& db, const std::string& extra = "") const;

    std::filesystem::path dir;
    std::unique_ptr<ClientLib> lib;
    virtual const char* LibraryFile() const { return "dblib7.dll"; }
};

// One connection `c` to a fresh database file `db`.
class ConnectedTest : public ClientLibTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string db;
    std::unique_ptr<Conn> c;
};

// Opens a database file directly with SQLite to check what was written.
struct DirectDb {
    sqlite3* h = nullptr;
    explicit DirectDb(const std::string& file);
    ~DirectDb();
    std::vector<std::vector<std::string>> Rows(const std::string& sql);
};

}  // namespace clienttest
