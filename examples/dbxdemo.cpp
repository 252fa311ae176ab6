// Solenix dbExpress demo: a host that loads the slxdrv driver library, connects
// through it, runs a query with a parameter and reads the rows with the
// cursor's typed getters.
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/dbx/DbxIntf.h"
#include "platform/win/Windows.h"

// Builds a scratch database with a child process, then gets a driver, a connection, a command and
// a cursor, each from the one before, and releases them in the opposite order. Ok turns a result
// code into true or into a message on stderr, so Run stops at the first failed step. The exit code
// starts as 1 and becomes 0 only when Run reaches its end.
extern char** environ;

namespace {

// True only for a tool that exits by itself with status 0; one ended by a signal counts as failed.
bool CreateDatabase(const std::string& Tool, const std::string& File) {
    char* Argv[] = {const_cast<char*>(Tool.c_str()), const_cast<char*>(File.c_str()), nullptr};
    pid_t Pid = 0;
    if (::posix_spawn(&Pid, Tool.c_str(), nullptr, nullptr, Argv, environ) != 0)
        return false;
    int Status = 0;
    return ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

template <class T>
bool Ok(T* Obj, dbx::SQLResult R, const char* What) {
    if (R == dbx::DBX_OK)
        return true;
    int16_t Len = 0;
    Obj->getErrorMessageLen(&Len);
    // One character more than the reported length, for the closing zero: a text of 20 needs a
    // buffer of 21.
    std::string Text(size_t(Len) + 1, '\0');
    Obj->getErrorMessage(Text.data());
    std::fprintf(stderr, "slxdbxdemo: %s failed (%u): %s\n", What, R, Text.c_str());
    return false;
}

int Run(dbx::ISQLConnection* Conn) {
    dbx::ISQLCommand* Cmd = nullptr;
    Conn->getSQLCommand(&Cmd);
    for (const char* SQL : {"create table city(id integer primary key, name varchar(30), "
                            "founded date, area double)",
                            "insert into city values(1, 'Lyon', '0043-10-11', 47.87)",
                            "insert into city values(2, 'Porto', '0868-01-01', 41.42)",
                            "insert into city values(3, 'Graz', '1128-01-01', 127.6)"})
        if (!Ok(Cmd, Cmd->executeImmediate(SQL, nullptr), SQL))
            return Cmd->Release(), 1;
    const double MinArea = 45.0;
    dbx::ISQLCursor* Cur = nullptr;
    // Prepare, bind and execute depend on this order, and || stops at the first that fails, so Cur
    // is read only after a successful execute. The 8 is the size of MinArea in bytes. With 45.0,
    // Lyon (47.87) and Graz (127.6) pass and Porto (41.42) does not.
    if (!Ok(Cmd,
            Cmd->prepare("select id, name, founded, area from city where area > ? "
                         "order by id",
                         1),
            "prepare") ||
        !Ok(Cmd, Cmd->setParameter(1, 0, dbx::paramIn, dbx::fldFloat, 0, 0, 0, 8, &MinArea, 0),
            "setParameter") ||
        !Ok(Cmd, Cmd->execute(&Cur), "execute"))
        return Cmd->Release(), 1;
    std::printf("Cities larger than %.0f km2:\n", MinArea);
    uint32_t NameLen = 0;
    // Columns count from 1, so 2 is the name; its length sizes one buffer that all rows reuse.
    Cur->getColumnLength(2, &NameLen);
    std::vector<char> Name(NameLen + 1);
    while (Cur->next() == dbx::DBX_OK) {
        int32_t Id = 0, Day = 0, Blank = 0;
        double Area = 0;
        Cur->getLong(1, &Id, &Blank);
        Cur->getString(2, Name.data(), &Blank);
        Cur->getDate(3, &Day, &Blank);
        Cur->getDouble(4, &Area, &Blank);
        std::printf("  %d  %-8s founded on day %d  %.2f km2\n", Id, Name.data(), Day, Area);
    }
    // Cursors go before their command, commands before their connection.
    Cur->Release();
    Cmd->Release();
    return 0;
}

}  // namespace

int main() {
    const std::string Dir = win::ExecutableDirectory();
    // mkdtemp writes the real name over the X's, so this has to be a writable array.
    char Template[] = "/tmp/slxdbxdemo.XXXXXX";
    if (!::mkdtemp(Template))
        return std::perror("slxdbxdemo: temporary folder"), 1;
    const std::string File = std::string(Template) + "/demo.db";
    int Result = 1;
    void* Lib = ::dlopen((Dir + "slxdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto GetDriver =
        Lib ? reinterpret_cast<dbx::TGetSQLDriverProc>(::dlsym(Lib, "getSQLDriverSLX")) : nullptr;
    if (!GetDriver) {
        std::fprintf(stderr, "slxdbxdemo: cannot load slxdrv.so: %s\n", ::dlerror());
    } else if (CreateDatabase(Dir + "slxdbinit", File)) {
        dbx::ISQLDriver* Driver = nullptr;
        dbx::ISQLConnection* Conn = nullptr;
        GetDriver((Dir + "dblib7.dll").c_str(), "", &Driver);
        Driver->getSQLConnection(&Conn);
        if (Ok(Conn, Conn->connect(("eng=dbxdemo;dbf=" + File).c_str(), "DBA", "sql"), "connect"))
            Result = Run(Conn);
        Conn->disconnect();
        Conn->Release();
        Driver->Release();
    }
    // Unloading comes after the releases above, which still run code from the library.
    if (Lib)
        ::dlclose(Lib);
    // With an error_code, remove_all reports a failed cleanup there instead of throwing, and
    // Result stands.
    std::error_code Ignored;
    std::filesystem::remove_all(Template, Ignored);
    return Result;
}
