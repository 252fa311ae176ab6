// The one loader of the stand-in client library for tests: a build loaded
// from the test program's folder, its entry points bound by name, and its
// test-control calls.
#pragma once

#include <dlfcn.h>
#include <string>
#include <vector>

#include "asa/slxt.h"
#include "sqlany/dblib.h"

namespace slxtest {

// One loaded stand-in build. It keeps the library loaded, so the engines it
// runs outlive a session's library free; closing it resets the library.
class TClientLib {
public:
    explicit TClientLib(const std::string& FileName = "dblib7.dll");
    ~TClientLib();
    TClientLib(const TClientLib&) = delete;
    TClientLib& operator=(const TClientLib&) = delete;

    bool Loaded() const { return FHandle != nullptr; }
    void* Handle() const { return FHandle; }
    const std::string& Path() const { return FPath; }
    // Why the load failed, empty when it did not.
    const std::string& LoadError() const { return FLoadError; }
    void* Symbol(const char* Name) const { return FHandle ? ::dlsym(FHandle, Name) : nullptr; }
    template <class F>
    F Get(const char* Name) const {
        return reinterpret_cast<F>(Symbol(Name));
    }

    // Test control.
    void RecordCalls(bool On) const;
    // Recorded lines "name|arg|...", in order.
    std::vector<std::string> RecordedCalls() const;
    // The recorded lines as the library gives them, one per line.
    std::string Recorded() const;
    // Recorded lines whose entry name is Name.
    std::vector<std::string> CallsOf(const std::string& Name) const;
    void InjectStatus(const std::string& Entry, int Status, int Count = 1) const;
    bool DropConnection(asa::SQLCA* Sqlca) const;
    void SetVersion(int LibraryVersion, const char* EngineVersion = nullptr) const;
    // 0 on success; Message gets the reason otherwise.
    int CreateDatabase(const std::string& Path, std::string* Message = nullptr,
                       const char* User = nullptr, const char* Password = nullptr) const;
    void Reset() const;
    int EngineCount() const;

    // Entry points, bound on load (null when the build lacks one).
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
    Tslxt_record_calls slxt_record_calls = nullptr;
    Tslxt_recorded_calls slxt_recorded_calls = nullptr;
    Tslxt_inject_status slxt_inject_status = nullptr;
    Tslxt_drop_connection slxt_drop_connection = nullptr;
    Tslxt_set_version slxt_set_version = nullptr;
    Tslxt_create_database slxt_create_database = nullptr;
    Tslxt_reset slxt_reset = nullptr;
    Tslxt_engine_count slxt_engine_count = nullptr;

private:
    void Bind();

    void* FHandle = nullptr;
    std::string FPath;
    std::string FLoadError;
};

// A new empty folder under /tmp, removed with its contents on destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

}  // namespace slxtest
