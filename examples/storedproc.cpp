// A stored procedure with an output parameter: its parameters come from the
// catalog, inputs are set by name, and ExecProc brings the outputs back.
//   Usage: example_storedproc <database file>
#include <cstdio>
#include <filesystem>

#include "sqlany/SlxAsa.h"
#include "sqlany_components/SlxAsaDS.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    Session->SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    Session->SetLoginUser("DBA");
    Session->SetLoginPassword("sql");
    Session->SetServerType(slx::stServer);
    Session->Open();
    auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    Sql->SetSession(Session.get());
    Sql->SetWantExceptions(true);
    Sql->Execute(
        "create procedure gross(in net integer, in rate integer, out total integer) "
        "begin set total = net + net * rate / 100; end");

    auto Proc = vcl::MakeOwned<slx::TAsaStoredProc>(nullptr);
    Proc->SetSession(Session.get());
    Proc->SetStoredProcName("gross");
    Proc->Prepare();  // reads the parameters net, rate and total from the catalog
    Proc->ParamByName("net")->SetAsInteger(250);
    Proc->ParamByName("rate")->SetAsInteger(20);
    Proc->ExecProc();
    std::printf("total = %d\n", Proc->ParamByName("total")->GetAsInteger());
    Session->Close();
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_storedproc: %s\n", E.what());
    return 1;
}
