// What a failure looks like: a refused connect raises, a statement reports
// through its result until its WantExceptions is set, and every error carries
// the client library's code, its text and the SQLSTATE.
//   Usage: example_errors <database file>
#include <cstdio>
#include <filesystem>

#include "sqlany/SlxAsa.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    Session->SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    Session->SetLoginUser("DBA");
    Session->SetLoginPassword("wrong");
    Session->SetServerType(slx::stServer);
    try {
        Session->Open();  // a connect that fails always raises
    } catch (const slx::EAsaException& E) {
        std::printf("connect: code %d, \"%s\"\n", E.ErrorCode(), E.what());
    }
    Session->SetLoginPassword("sql");
    // The session's WantExceptions covers its own calls: StartTransaction,
    // Commit, Rollback, Backup and the commit of a disconnect.
    Session->SetWantExceptions(true);
    Session->Open();

    // A statement's own WantExceptions is off by default: a failure returns
    // false and leaves the error with the statement.
    auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    Sql->SetSession(Session.get());
    if (!Sql->Execute("selec 1"))
        std::printf("returned false: code %d, \"%s\"\n", Sql->GetLastErrorCode(),
                    Sql->GetLastError().c_str());
    Sql->SetWantExceptions(true);
    try {
        Sql->OpenRead("select * from nowhere");
    } catch (const slx::EAsaException& E) {
        std::printf("raised: code %d, \"%s\"\n", E.ErrorCode(), E.what());
    }
    Session->Close();
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_errors: %s\n", E.what());
    return 1;
}
