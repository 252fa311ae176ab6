// An application's own test reaching failures that a healthy database never
// gives, through the stand-in client library's test controls (asa/slxt.h):
// a status injected into the next call of an entry point, and a connection
// dropped as a server would drop it.   Usage: example_testcontrol <database file>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>

#include "asa/slxt.h"
#include "sqlany/SlxAsa.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    Session->SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    Session->SetLoginUser("DBA");
    Session->SetLoginPassword("sql");
    Session->SetServerType(slx::stServer);
    Session->SetOnConnectionTerminated(
        [](vcl::TObject*) { std::printf("the session saw its connection end\n"); });
    Session->Open();
    // The controls live in the library the session loaded, beside its entry points.
    void* Lib = Session->LibraryHandle();
    auto Inject = reinterpret_cast<Tslxt_inject_status>(::dlsym(Lib, "slxt_inject_status"));
    auto Drop = reinterpret_cast<Tslxt_drop_connection>(::dlsym(Lib, "slxt_drop_connection"));

    auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    Sql->SetSession(Session.get());
    Sql->Execute("create table t (id integer)");
    Inject("dbpp_execute_imm", asa::SQLE_LOCKED, 1);  // the next immediate run finds a lock
    if (!Sql->ExecuteImmediate("insert into t values (1)"))
        std::printf("locked: %s\n", Sql->GetLastError().c_str());
    std::printf("then: %s\n", Sql->ExecuteImmediate("insert into t values (1)") ? "ok" : "failed");

    Drop(Session->OwnSqlca());
    if (!Sql->OpenRead("select id from t"))
        std::printf("dropped: %s, connected %d\n", Sql->GetLastError().c_str(),
                    int(Session->Connected()));
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_testcontrol: %s\n", E.what());
    return 1;
}
