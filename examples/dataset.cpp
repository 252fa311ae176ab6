// A dataset over a query with a parameter, edited row by row. Datasets are
// read-only until SetReadOnly(false); a post writes the row back at once.
//   Usage: example_dataset <database file>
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
    Sql->Execute("create table stock (id integer primary key, item varchar(20), qty integer)");
    Sql->Execute("insert into stock values (1, 'bolt', 40), (2, 'nut', 5), (3, 'gear', 2)");

    auto Stock = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    Stock->SetSession(Session.get());
    Stock->SQL()->SetText("select id, item, qty from stock where id >= :first order by id");
    Stock->ParamByName("first")->SetAsInteger(2);
    Stock->SetReadOnly(false);  // without it, Edit raises
    Stock->Open();
    for (Stock->First(); !Stock->Eof(); Stock->Next()) {
        Stock->Edit();
        Stock->FieldByName("qty")->SetAsInteger(Stock->FieldByName("qty")->AsInteger() + 100);
        Stock->Post();  // an update of the changed fields, committed (AutoCommit)
    }
    Stock->Close();

    Sql->OpenRead("select item, qty from stock order by id");
    for (bool Row = Sql->First(); Row; Row = Sql->Next())
        std::printf("%s %d\n", Sql->GetFieldValue(vcl::Variant(0)).AsString().c_str(),
                    Sql->GetFieldValue(vcl::Variant(1)).AsInteger());
    Sql->Close();
    Session->Close();
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_dataset: %s\n", E.what());
    return 1;
}
