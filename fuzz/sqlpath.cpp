// Fuzz target: the stand-in client library's SQL path. Each line of the input
// is one statement, prepared, described and then opened and fetched (a query)
// or executed, on a fresh copy of a small database in a temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <type_traits>
#include <unistd.h>

#include "Engine.h"

// The entry points, linked in from the library's own sources.
#define SLX_FUZZ_ENTRY(name) extern "C" std::remove_pointer_t<asa::T##name> name;
// Builds a template database once, on the first input, and writes its bytes to a new file for
// every input. The input's lines then run alternately through the prepared path (Statement, and
// Query for results) and through dbpp_execute_imm. Failed statements are expected and ignored;
// only a failed setup or connect aborts. Limit and the counter gBudget bound the work that one
// input can cause.
SLX_FUZZ_ENTRY(db_string_connect)
SLX_FUZZ_ENTRY(db_string_disconnect)
SLX_FUZZ_ENTRY(alloc_sqlda)
SLX_FUZZ_ENTRY(fill_sqlda)
SLX_FUZZ_ENTRY(free_filled_sqlda)
SLX_FUZZ_ENTRY(free_sqlda)
SLX_FUZZ_ENTRY(dbpp_prepare_describe)
SLX_FUZZ_ENTRY(dbpp_describe)
SLX_FUZZ_ENTRY(dbpp_declare)
SLX_FUZZ_ENTRY(dbpp_open)
SLX_FUZZ_ENTRY(dbpp_fetch)
SLX_FUZZ_ENTRY(dbpp_get_data)
SLX_FUZZ_ENTRY(dbpp_resume)
SLX_FUZZ_ENTRY(dbpp_close)
SLX_FUZZ_ENTRY(dbpp_dropstmt)
SLX_FUZZ_ENTRY(dbpp_execute_into)
SLX_FUZZ_ENTRY(dbpp_execute_imm)
SLX_FUZZ_ENTRY(dbpp_commit)
#undef SLX_FUZZ_ENTRY
extern "C" int slxt_create_database(const char*, const char*, const char*, char*, int);

namespace {

std::string gFolder;
std::string gTemplate;  // bytes of the prepared database
int gBudget = 0;        // progress calls left for the current input

// Run in order: the tables come before their rows, and row 1 of t before the row of u that refers
// to it. Row 2 is mostly null, so fetches meet both filled and null columns. The commit comes
// last, so the rows are kept when Init disconnects.
const char* kSetup[] = {
    "create table t(i integer primary key, s varchar(20), d double, n numeric(10,2), b long binary,"
    " dt timestamp, v long varchar)",
    "insert into t values(1, 'one', 1.5, 12.25, 0x0102, '2024-02-29 12:00:00', 'long text')",
    "insert into t values(2, null, -1e10, null, null, null, null)",
    "create table u(k varchar(10) primary key, t_i integer references t(i))",
    "insert into u values('a', 1)",
    "create variable cv integer",
    "create procedure dba.p(in a integer, out b varchar(20)) begin set b = 'x' || a; select i, s "
    "from t; end",
    "commit",
};

std::string ReadAll(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    std::ostringstream S;
    S << F.rdbuf();
    return S.str();
}

std::string In(const char* Name) {
    return gFolder + "/" + Name;
}

// The -wal and -shm files are SQLite's companions of db.db; a log left from the last input could
// be applied to the fresh copy. Files that do not exist are passed over.
void RemoveFiles() {
    for (const char* Name : {"db.db", "db.db-wal", "db.db-shm", "db.log"})
        std::remove(In(Name).c_str());
}

void Init() {
    char Tmpl[] = "/tmp/slxfuzzXXXXXX";
    if (!mkdtemp(Tmpl))
        std::abort();
    gFolder = Tmpl;  // the database, its log and whatever else a statement makes
    // atexit takes a plain function, so the lambda captures nothing and works on the globals.
    // rmdir removes only an empty folder, hence the files go first.
    std::atexit([] {
        RemoveFiles();
        for (const char* Name : {"tpl.db", "tpl.log"})
            std::remove(In(Name).c_str());
        rmdir(gFolder.c_str());
    });
    // Big values stay small, so memory limits find leaks, not blobs.
    sqlite3_hard_heap_limit64(128 << 20);
    // The heap limit set above, 128 << 20 or 134217728 bytes, holds for the whole process, so this
    // setup runs under it too.
    if (slxt_create_database(In("tpl.db").c_str(), nullptr, nullptr, nullptr, 0) != 0)
        std::abort();
    asa::SQLCA Ca{};
    db_string_connect(&Ca, ("uid=DBA;pwd=sql;eng=fuzz;dbf=" + In("tpl.db")).c_str());
    if (Ca.sqlcode != 0)
        std::abort();
    for (const char* Sql : kSetup) {
        dbpp_execute_imm(&Ca, Sql, 0);
        // Positive codes are warnings and pass; only a negative one means that the statement
        // failed.
        if (Ca.sqlcode < 0)
            std::abort();
    }
    // Disconnecting comes before the read, so that the file is complete when its bytes become the
    // template.
    db_string_disconnect(&Ca, nullptr);
    gTemplate = ReadAll(In("tpl.db"));
}

// Bounds the work of one input: runaway queries (recursive views, huge joins)
// are cut off as a cancel would.
int Progress(void*) {
    // SQLite interrupts the running statement on a nonzero result. From a budget of 20000, the
    // first 20000 calls return 0 and the next returns 1. The budget is shared by all statements of
    // an input, so once it is spent, later ones are cut off at their first call too.
    return --gBudget < 0;
}

// Needs an open connection, because the SQLite handle is found in the registry under its SQLCA;
// without one, nothing is limited.
void Limit(asa::SQLCA* Ca) {
    slxlib::Registry& R = slxlib::Reg();
    std::lock_guard<std::mutex> Lock(R.m);
    auto It = R.conns.find(Ca);
    if (It == R.conns.end() || !It->second->h)
        return;
    // One call per 64 virtual machine instructions: with a budget of 20000, that is roughly 1.28
    // million instructions for an input. The length limit below is 1048576 bytes for a string or
    // blob.
    sqlite3_progress_handler(It->second->h, 64, Progress, nullptr);
    sqlite3_limit(It->second->h, SQLITE_LIMIT_LENGTH, 1 << 20);
}

void Query(asa::SQLCA* Ca, int16_t& Number, asa::SQLDA* Out) {
    dbpp_declare(Ca, "c", nullptr, "FZ", &Number, 0);
    if (Ca->sqlcode < 0)
        return;
    dbpp_open(Ca, "c", nullptr, "FZ", &Number, nullptr, nullptr, 0, 0);
    if (Ca->sqlcode >= 0 && fill_sqlda(Out)) {
        // At most 20 rows are read; any nonzero code ends the loop, the end of the rows as well as
        // an error.
        for (int Row = 0; Row < 20; ++Row) {
            dbpp_fetch(Ca, "c", asa::CUR_RELATIVE, 1, Out, 0, 0);
            if (Ca->sqlcode != 0)
                break;
            // dbpp_get_data counts columns from 1, the loop from 0.
            for (int Col = 0; Col < Out->sqld && Col < 3; ++Col)
                dbpp_get_data(Ca, "c", unsigned(Col + 1), 1, Out, 0);
        }
        dbpp_fetch(Ca, "c", asa::CUR_ABSOLUTE, -1, Out, 0, 0);
        dbpp_resume(Ca, "c");
        free_filled_sqlda(Out);
    } else {
        free_sqlda(Out);
    }
    dbpp_close(Ca, "c");
}

void Statement(asa::SQLCA* Ca, const std::string& Sql) {
    int16_t Number = 0;
    asa::SQLDA* Out = alloc_sqlda(40);
    asa::SQLDA* In = alloc_sqlda(40);
    // One call prepares the statement and describes it; Out->sqld then tells a query, which has
    // result columns, from a statement that is only executed.
    dbpp_prepare_describe(Ca, nullptr, "FZ", &Number, Sql.c_str(), Out, In, asa::DESCRIBE_INPUT, 1);
    if (Ca->sqlcode >= 0 && Number > 0) {
        // Markers are not bound: their values are nulls.
        In->sqld = 0;
        if (Out->sqld > 0) {
            Query(Ca, Number, Out);
            Out = nullptr;
        } else {
            dbpp_execute_into(Ca, nullptr, "FZ", &Number, nullptr, nullptr);
        }
        dbpp_dropstmt(Ca, nullptr, "FZ", &Number);
    }
    if (Out)
        free_sqlda(Out);
    free_sqlda(In);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (gTemplate.empty())
        Init();
    // Each input starts from the same data, so a result does not depend on the inputs before it
    // and can be repeated alone.
    RemoveFiles();
    {
        // The inner block closes the stream, which writes out the last bytes before the connect
        // opens the file.
        std::ofstream F(In("db.db"), std::ios::binary);
        F.write(gTemplate.data(), std::streamsize(gTemplate.size()));
    }
    asa::SQLCA Ca{};
    static const std::string Connect = "uid=DBA;pwd=sql;eng=fuzz;dbf=" + In("db.db");
    db_string_connect(&Ca, Connect.c_str());
    if (Ca.sqlcode != 0)
        std::abort();
    Limit(&Ca);
    // Set anew for each input, so one that used up its budget does not shorten the next.
    gBudget = 20000;
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    size_t Start = 0;
    // The <= lets an empty last line count: "a\n" gives "a" and then "", and an empty input gives
    // one empty statement. Without a further newline, Start becomes size + 1 and the loop ends. At
    // most eight lines run.
    for (int Count = 0; Start <= Text.size() && Count < 8; ++Count) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Sql = Text.substr(Start, End - Start);
        if (Count % 2)
            dbpp_execute_imm(&Ca, Sql.c_str(), 0);
        else
            Statement(&Ca, Sql);
        Start = End + 1;
    }
    dbpp_commit(&Ca, 0);
    db_string_disconnect(&Ca, nullptr);
    return 0;
}
