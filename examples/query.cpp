// Connects a session to a database file, runs SQL with parameters and reads
// the result row by row.   Usage: example_query <database file>
#include <cstdio>
#include <filesystem>

#include "sqlany/SlxAsa.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    // The client library, dblib7.dll, is found beside the program (LibraryPath
    // empty). The connect runs in the library's folder, so the file goes absolute.
    auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    Session->SetLoginDatabase(std::filesystem::absolute(argv[1]).string());
    Session->SetLoginUser("DBA");
    Session->SetLoginPassword("sql");
    Session->SetServerType(slx::stServer);  // start the database from its file
    Session->Open();                        // raises EAsaException when it fails

    auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    Sql->SetSession(Session.get());
    Sql->SetWantExceptions(true);  // off by default: failures only return false
    Sql->Execute(
        "create table city (id integer primary key, name varchar(40), "
        "population integer)");
    // One value per ? marker, in order. A marker without a value is bound as
    // NULL, and values past the last marker are not used.
    Sql->Execute("insert into city values (?, ?, ?)",
                 {vcl::Variant(1), vcl::Variant("Lisbon"), vcl::Variant(545000)});
    Sql->Execute("insert into city values (?, ?, ?)", {vcl::Variant(2), vcl::Variant("Porto")});

    Sql->OpenRead("select id, name, population from city where id >= ? order by id",
                  {vcl::Variant(1)});
    for (bool Row = Sql->First(); Row; Row = Sql->Next()) {
        // An integer Variant picks a field by position, a text one by name.
        const int Id = Sql->GetFieldValue(vcl::Variant(0)).AsInteger();
        const std::string Name = Sql->GetFieldValue(vcl::Variant("name")).AsString();
        // A NULL reads as its type's zero value (0 here); IsFieldNull tells.
        const int Population = Sql->GetFieldValue(vcl::Variant("population")).AsInteger();
        const bool Unknown = Sql->IsFieldNull(vcl::Variant("population"));
        std::printf("%d %s: %d%s\n", Id, Name.c_str(), Population, Unknown ? " (NULL)" : "");
    }
    Sql->Close();
    Session->Close();
    return 0;
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_query: %s\n", E.what());
    return 1;
}
