// A dbExpress host: loads the slxdrv module, takes its driver from the export
// getSQLDriverSLX, connects, and reads a query's rows with the cursor's typed
// getters.   Usage: example_dbxhost <database file>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "platform/dbx/DbxIntf.h"
#include "platform/win/Windows.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    const std::string Module = win::ExecutableDirectory() + "slxdrv.so";
    void* Lib = ::dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto GetDriver =
        Lib ? reinterpret_cast<dbx::TGetSQLDriverProc>(::dlsym(Lib, "getSQLDriverSLX")) : nullptr;
    if (!GetDriver)
        return std::fprintf(stderr, "example_dbxhost: %s\n", ::dlerror()), 1;

    // The vendor library is the client library's file name.
    dbx::ISQLDriver* Driver = nullptr;
    dbx::ISQLConnection* Conn = nullptr;
    GetDriver("dblib7.dll", "", &Driver);
    Driver->getSQLConnection(&Conn);
    // A database text with "=" is a connect string: dbf= starts the file.
    const std::string Database = "dbf=" + std::filesystem::absolute(argv[1]).string();
    int Result = 1;
    if (Conn->connect(Database.c_str(), "DBA", "sql") == dbx::DBX_OK) {
        dbx::ISQLCommand* Cmd = nullptr;
        Conn->getSQLCommand(&Cmd);
        Cmd->executeImmediate("create table part (id integer, name varchar(20))", nullptr);
        Cmd->executeImmediate("insert into part values (1, 'axle'), (2, 'wheel')", nullptr);
        const int32_t Least = 1;
        dbx::ISQLCursor* Cur = nullptr;
        Cmd->prepare("select id, name from part where id >= ? order by id", 1);
        Cmd->setParameter(1, 0, dbx::paramIn, dbx::fldInt32, 0, 0, 0, 4, &Least, 0);
        if (Cmd->execute(&Cur) == dbx::DBX_OK) {
            while (Cur->next() == dbx::DBX_OK) {
                int32_t Id = 0, Blank = 0;
                char Name[21] = {};
                Cur->getLong(1, &Id, &Blank);
                Cur->getString(2, Name, &Blank);
                std::printf("%d %s\n", Id, Name);
            }
            Cur->Release();  // cursors before their command,
            Result = 0;
        }
        Cmd->Release();  // commands before their connection
        Conn->disconnect();
    }
    Conn->Release();  // and connections before the driver
    Driver->Release();
    ::dlclose(Lib);
    return Result;
}
