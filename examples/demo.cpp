// Solenix demo: create a database, connect a session, run a query with
// parameters, edit a row through an updatable cursor, browse datasets (one
// with a parameter through a grid, a master/detail pair), and pass an alert
// from one session to another.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/DBGrids.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "sqlany/SlxAsa.h"
#include "sqlany_components/SlxAlert.h"
#include "sqlany_components/SlxAsaDS.h"

// Runs its steps in sequence inside one try block in main, where a failure of any checked step
// becomes an exception that ends in one message and exit code 1. A single TAsaSQL on the first
// session creates the tables, fills them and runs the queries; it is closed after each cursor
// before it is used again. BrowseDatasets borrows that session and object and sees the rows as the
// earlier steps left them. The alert step adds a second session, and the temporary folder is
// removed on success and failure alike.
extern char** environ;

namespace {

// Runs the database creation tool without a shell, so the path is one argument.
bool CreateDatabase(const std::string& Tool, const std::string& File) {
    char* Argv[] = {const_cast<char*>(Tool.c_str()), const_cast<char*>(File.c_str()), nullptr};
    // The tool writes to the same stdout; without the flush, its output could come before lines
    // still held in this process's buffer.
    std::fflush(stdout);
    pid_t Pid = 0;
    if (::posix_spawn(&Pid, Tool.c_str(), nullptr, nullptr, Argv, environ) != 0)
        return false;
    int Status = 0;
    // Waiting for the exit makes sure the file is finished before a session opens it; a tool
    // killed by a signal counts as failed.
    return ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// The call under test is an argument, so it has already run when Check starts, and GetLastError
// gives the text for that call. Use the same object for both.
void Check(slx::TAsaSQL& Sql, bool Ok, const char* What) {
    if (!Ok)
        throw vcl::Exception(std::string(What) + " failed: " + Sql.GetLastError());
}

void PrintRows(slx::TAsaSQL& Sql) {
    // First returns false for an empty result, so nothing is printed then.
    for (bool Row = Sql.First(); Row; Row = Sql.Next()) {
        std::printf("  ");
        // Fields count from 0 here. GetFieldValue takes a Variant, which may hold a position as
        // here or a name, as in the update in main.
        for (int32_t i = 0; i < Sql.GetFieldCount(); ++i)
            std::printf("%s=%s  ", Sql.GetFieldName(i).c_str(),
                        Sql.GetFieldValue(vcl::Variant(i)).AsString().c_str());
        std::printf("\n");
    }
}

void PrintGrid(const vcl::TGridDataLink& Grid) {
    for (const std::string& Row : Grid.Rows())
        std::printf("  | %s\n", Row.c_str());
}

// A dataset with a parameter seen through a three-row grid, then a detail
// dataset that follows the city it is linked to.
void BrowseDatasets(slx::TAsaSession* Session, slx::TAsaSQL& Sql) {
    Check(Sql,
          Sql.Execute("create table street (id integer primary key, city integer, "
                      "name varchar(40))"),
          "create table");
    // City 1 gets two streets, city 2 one and city 3 none, so the detail loop below also meets an
    // empty result.
    Check(Sql,
          Sql.Execute("insert into street values (1, 1, 'Rua Augusta'), (2, 1, 'Avenida "
                      "da Liberdade'), (3, 2, 'Rua de Santa Catarina')"),
          "insert");
    auto Cities = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    Cities->SetSession(Session);
    Cities->SQL()->SetText("select id, name from city where population > :least order by id");
    // The parameter is looked up by the name used in the SQL text, so the text has to be set
    // first. With 100000, all three cities qualify.
    Cities->ParamByName("least")->SetAsInteger(100000);
    auto Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    Source->SetDataSet(Cities.get());
    vcl::TGridDataLink Grid(3);
    Grid.SetDataSource(Source.get());
    Cities->Open();
    std::printf("Dataset of cities above :least = 100000, through a grid of three rows:\n");
    PrintGrid(Grid);

    auto Streets = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    Streets->SetSession(Session);
    Streets->SQL()->SetText("select name from street where city = :id order by id");
    Streets->SetDataSource(Source.get());  // :id comes from the current city
    Streets->Open();
    // Each move of Cities gives :id a new value, and Streets follows it through the shared data
    // source. For Lisbon the inner loop prints two streets, for Porto one, and for Braga only the
    // heading appears.
    for (Cities->First(); !Cities->Eof(); Cities->Next()) {
        std::printf("Streets of %s:\n", Cities->FieldByName("name")->AsString().c_str());
        for (Streets->First(); !Streets->Eof(); Streets->Next())
            std::printf("  %s\n", Streets->FieldByName("name")->AsString().c_str());
    }
    // The detail closes before its master and the grid lets go of the source, so neither is still
    // following Cities when it closes.
    Streets->Close();
    Grid.SetDataSource(nullptr);
    Cities->Close();
}

}  // namespace

int main() {
    const std::string Dir = win::ExecutableDirectory();
    // mkdtemp replaces the X's in place, which needs a writable array and not a string literal.
    char Template[] = "/tmp/slxdemo.XXXXXX";
    if (!::mkdtemp(Template)) {
        std::perror("slxdemo: cannot create a temporary folder");
        return 1;
    }
    const std::string Folder = Template;
    const std::string File = Folder + "/demo.db";
    int Result = 0;
    try {
        std::printf("Creating database %s\n", File.c_str());
        if (!CreateDatabase(Dir + "slxdbinit", File))
            throw vcl::Exception("the database file could not be created");

        auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
        Session->SetLibraryPath(Dir);  // dblib7.dll, the stand-in client library
        Session->SetLoginEngineName("demo");
        Session->SetLoginDatabase(File);
        Session->SetLoginUser("DBA");
        Session->SetLoginPassword("sql");
        Session->SetServerType(slx::stServer);
        // Open's outcome is not tested below, so a failed login has to arrive as an exception to
        // reach the handler at the end.
        Session->SetWantExceptions(true);
        Session->Open();
        std::printf("Connected: client library %s, version %d, server version %d\n",
                    Session->LibraryFile().c_str(), Session->LibraryVersion(),
                    Session->ServerVersion());

        auto Sql = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
        Sql->SetSession(Session.get());
        Check(*Sql,
              Sql->Execute("create table city (id integer primary key, name varchar(40), "
                           "population integer)"),
              "create table");
        const struct {
            int Id;
            const char* Name;
            int Population;
        } Cities[] = {{1, "Lisbon", 545000}, {2, "Porto", 232000}, {3, "Braga", 193000}};
        // The values fill the question marks from left to right, so their order must match the
        // table's columns.
        for (const auto& C : Cities)
            Check(*Sql,
                  Sql->Execute("insert into city values (?, ?, ?)",
                               {vcl::Variant(C.Id), vcl::Variant(std::string(C.Name)),
                                vcl::Variant(C.Population)}),
                  "insert");

        std::printf("Cities with more than 200000 people:\n");
        // Lisbon (545000) and Porto (232000) are above 200000; Braga (193000) is left out.
        Check(*Sql,
              Sql->OpenRead("select id, name, population from city where population > ? "
                            "order by id",
                            {vcl::Variant(200000)}),
              "query");
        PrintRows(*Sql);
        Sql->Close();

        std::printf("Raising Porto's population through the cursor\n");
        Check(
            *Sql,
            Sql->OpenWrite("select id, name, population from city where id = ?", {vcl::Variant(2)}),
            "open for update");
        // The cursor must stand on a row before a field can be set. SetFieldValue then changes the
        // value and Modify writes it, taking Porto from 232000 to 240000.
        Check(*Sql, Sql->First(), "fetch");
        Sql->SetFieldValue(vcl::Variant("population"), vcl::Variant(240000));
        Check(*Sql, Sql->Modify(), "update");
        Sql->Close();

        std::printf("All cities now:\n");
        Check(*Sql, Sql->OpenRead("select id, name, population from city order by id"), "query");
        PrintRows(*Sql);
        Sql->Close();
        BrowseDatasets(Session.get(), *Sql);

        // An alert: a listener subscribes through its own connection, a
        // second session sends, and the message arrives on this thread.
        auto Listener = vcl::MakeOwned<slx::TAsaAlert>(nullptr);
        Listener->SetSession(Session.get());
        Listener->SetMessageNames("city_changed");
        // A plain bool is enough, because the handler runs on this thread, inside
        // CheckSynchronize.
        bool Arrived = false;
        Listener->SetOnReceive(
            [&](vcl::TObject*, const std::string& Name, const std::string& Msg, int32_t Param) {
                std::printf("Alert %s received: %s (%d)\n", Name.c_str(), Msg.c_str(), int(Param));
                Arrived = true;
            });
        Listener->Start();
        // The second session names the same engine but no database file, so it relies on the first
        // session still being connected.
        auto Other = vcl::MakeOwned<slx::TAsaSession>(nullptr);
        Other->SetLibraryPath(Dir);
        Other->SetLoginEngineName("demo");
        Other->SetLoginUser("DBA");
        Other->SetLoginPassword("sql");
        Other->SetWantExceptions(true);
        Other->Open();
        auto Sender = vcl::MakeOwned<slx::TAsaAlert>(nullptr);
        Sender->SetSession(Other.get());
        // The listener may still be subscribing: -6 means nobody listens yet.
        for (int Try = 0; Try < 200 && !Arrived; ++Try) {
            try {
                Sender->Send("city_changed", "Porto grew", 2);
                break;
            } catch (const slx::EAsaAlertException& E) {
                if (E.ErrorCode() != -6)
                    throw;
                vcl::CheckSynchronize(10);
            }
        }
        // Send returns before the handler has to have run; this loop handles queued calls for up
        // to about five seconds (500 times 10 ms).
        for (int Wait = 0; Wait < 500 && !Arrived; ++Wait)
            vcl::CheckSynchronize(10);
        if (!Arrived)
            throw vcl::Exception("the alert did not arrive");
        // The listener stops before the sessions close, since it was set up from the first one.
        Listener->Stop();
        Other->Close();
        Session->Close();
        std::printf("Disconnected.\n");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "slxdemo: %s\n", E.what());
        Result = 1;
    }
    // Leaving the try block has already destroyed the sessions, so the database files are no
    // longer held by them here. A failed removal does not change Result.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
    return Result;
}
