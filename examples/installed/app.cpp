// An application of its own: connects to the database file it is given and
// says which client library served it and how many tables the database has.
//   Usage: app <database file>
#include <cstdio>
#include <filesystem>

#include "sqlany/SlxAsa.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    Session->SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    Session->SetLoginUser("DBA");
    Session->SetLoginPassword("sql");
    Session->SetServerType(slx::stServer);
    Session->Open();
    std::printf("connected through %s%s, client library version %d\n",
                Session->LibraryDirectory().c_str(), Session->LibraryFile().c_str(),
                int(Session->LibraryVersion()));

    auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    Sql->SetSession(Session.get());
    Sql->SetWantExceptions(true);
    Sql->OpenRead("select count(*) from sys.systable");
    Sql->First();
    std::printf("%d tables\n", Sql->GetFieldValue(vcl::Variant(0)).AsInteger());
    Sql->Close();
    Session->Close();
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "app: %s\n", E.what());
    return 1;
}
