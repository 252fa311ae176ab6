// Changes through a TAsaDataset (Edit+Post of one row, Append+Post of a new
// row, each followed by the dataset's requery) against raw SQLite prepared
// UPDATE and INSERT statements of the same rows, on tables of 10,000,
// 100,000 and 1,000,000 rows, with the session's row counts on and off.
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_dataset_edit
//   <build>/bin/bench_dataset_edit --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Times are per change.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "asa/slxt.h"
#include "bench/BenchSupport.h"
#include "sqlany_components/SlxAsaDS.h"

namespace {

// One database file per run; one table per size, filled straight through
// SQLite (building rows is not what is measured).
class TEnvironment {
public:
    static TEnvironment& Get() {
        static TEnvironment Env;
        return Env;
    }
    bool Ok() const { return FOk; }
    const std::string& File() const { return FFile; }
    std::string Table(int64_t Rows) {
        const std::string Name = "edit_" + std::to_string(Rows);
        if (FTables.emplace(Rows, Name).second) {
            sqlite3* Db = nullptr;
            sqlite3_open(FFile.c_str(), &Db);
            sqlite3_exec(
                Db, ("create table " + Name + " (id integer primary key, v varchar(20))").c_str(),
                nullptr, nullptr, nullptr);
            sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
            sqlite3_stmt* Ins = nullptr;
            sqlite3_prepare_v2(Db, ("insert into " + Name + " values (?, 'row')").c_str(), -1, &Ins,
                               nullptr);
            for (int64_t r = 1; r <= Rows; ++r) {
                sqlite3_bind_int64(Ins, 1, r);
                sqlite3_step(Ins);
                sqlite3_reset(Ins);
            }
            sqlite3_finalize(Ins);
            sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(Db);
        }
        return Name;
    }
    ~TEnvironment() {
        std::error_code Ec;
        if (!FDir.empty())
            std::filesystem::remove_all(FDir, Ec);
    }

private:
    TEnvironment() {
        char Template[] = "/tmp/slxbench_XXXXXX";
        if (!mkdtemp(Template))
            return;
        FDir = Template;
        FFile = FDir + "/edit.db";
        void* Lib =
            dlopen((win::ExecutableDirectory() + "dblib7.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto Create =
            Lib ? reinterpret_cast<Tslxt_create_database>(dlsym(Lib, "slxt_create_database"))
                : nullptr;
        char Message[256] = {};
        FOk = Create && Create(FFile.c_str(), nullptr, nullptr, Message, sizeof Message) == 0;
    }
    std::string FDir, FFile;
    bool FOk = false;
    std::map<int64_t, std::string> FTables;
};

// Arguments: rows, row counts (1 on), append (1) or edit (0).
void BM_DatasetChange(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Env.Ok()) {
        State.SkipWithError("cannot create the database");
        return;
    }
    const int64_t Rows = State.range(0);
    const bool Append = State.range(2) != 0;
    const std::string Table = Env.Table(Rows);
    auto Session = slxbench::Connect(Env.File(), "slxbench_edit");
    Session->SetWantRowCounts(State.range(1) != 0);
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SetReadOnly(false);
    D->SQL()->SetText("select id, v from " + Table + " order by id");
    D->Open();
    D->MoveBy(9);  // edits change the 10th row
    int64_t NextId = Rows + 1000000000LL + State.range(1) * 100000000LL;
    int64_t N = 0;
    for (auto _ : State) {
        if (Append) {
            D->Append();
            D->FieldByName("id")->SetAsLargeInt(NextId++);
            D->FieldByName("v")->SetAsString("new");
        } else {
            D->Edit();
            D->FieldByName("v")->SetAsString((N & 1) ? "odd" : "even");
        }
        D->Post();
        ++N;
    }
    D->Close();
    if (Append) {
        sqlite3* Db = OpenLikeStandIn(Env.File().c_str());
        sqlite3_exec(Db, ("delete from " + Table + " where id > " + std::to_string(Rows)).c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_close(Db);
    }
}

void BM_SqliteChange(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Env.Ok()) {
        State.SkipWithError("cannot create the database");
        return;
    }
    const int64_t Rows = State.range(0);
    const bool Append = State.range(2) != 0;
    const std::string Table = Env.Table(Rows);
    sqlite3* Db = OpenLikeStandIn(Env.File().c_str());
    sqlite3_stmt* St = nullptr;
    sqlite3_prepare_v2(Db,
                       (Append ? "insert into " + Table + " values (?1, 'new')"
                               : "update " + Table + " set v = ?2 where id = ?1")
                           .c_str(),
                       -1, &St, nullptr);
    int64_t NextId = Rows + 2000000000LL;
    int64_t N = 0;
    for (auto _ : State) {
        sqlite3_bind_int64(St, 1, Append ? NextId++ : 10);
        if (!Append)
            sqlite3_bind_text(St, 2, (N & 1) ? "odd" : "even", -1, SQLITE_STATIC);
        if (sqlite3_step(St) != SQLITE_DONE)
            State.SkipWithError(sqlite3_errmsg(Db));
        sqlite3_reset(St);
        ++N;
    }
    sqlite3_finalize(St);
    if (Append)
        sqlite3_exec(Db, ("delete from " + Table + " where id > " + std::to_string(Rows)).c_str(),
                     nullptr, nullptr, nullptr);
    sqlite3_close(Db);
}

// 1,000 changes per run; on the largest table a requery that walks the
// whole result makes that too long, so it runs 100.
void Sizes(benchmark::internal::Benchmark* B, int64_t Rows, bool WithCounts) {
    B->ArgNames({"rows", "row_counts", "append"});
    for (int64_t Append : {0, 1})
        for (int64_t Counts : {0, 1})
            if (WithCounts || Counts == 0)
                B->Args({Rows, Counts, Append});
    B->Iterations(Rows >= 1000000 ? 100 : 1000)->Unit(benchmark::kMicrosecond);
}

#define SLX_CHANGE_SIZES(Rows)                                                 \
    BENCHMARK(BM_DatasetChange)->Apply([](benchmark::internal::Benchmark* B) { \
        Sizes(B, Rows, true);                                                  \
    });                                                                        \
    BENCHMARK(BM_SqliteChange)->Apply([](benchmark::internal::Benchmark* B) {  \
        Sizes(B, Rows, false);                                                 \
    });

}  // namespace

SLX_CHANGE_SIZES(10000)
SLX_CHANGE_SIZES(100000)
SLX_CHANGE_SIZES(1000000)

BENCHMARK_MAIN();
