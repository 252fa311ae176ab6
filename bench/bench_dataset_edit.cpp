// Changes through a TAsaDataset (Edit+Post of one row, Append+Post of a new
// row, Delete of one row, each followed by the dataset's requery) against
// raw SQLite prepared UPDATE, INSERT and DELETE statements of the same rows,
// on tables of 10,000, 100,000 and 1,000,000 rows, with the session's row
// counts on and off; and a Locate of the middle row, straight after the open
// and after the dataset went to its last record (items/s: rows scanned).
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_dataset_edit
//   <build>/bin/bench_dataset_edit --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Times are per change.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "sqlany_components/SlxAsaDS.h"

namespace {

// One database file per run, one table per size.
slxbench::TRowsDatabase& Database() {
    static slxbench::TRowsDatabase Db("edit");
    return Db;
}

enum TChange { chEdit, chAppend, chDelete };

// Puts back the rows that a run deleted, and takes away those it added.
void Restore(const std::string& File, const std::string& Table, int64_t Rows,
             const std::vector<int64_t>& Deleted) {
    sqlite3* Db = OpenLikeStandIn(File.c_str());
    sqlite3_exec(Db, ("delete from " + Table + " where id > " + std::to_string(Rows)).c_str(),
                 nullptr, nullptr, nullptr);
    slxbench::InsertRows(Db, Table, Deleted);
    sqlite3_close(Db);
}

// Arguments: rows, row counts (1 on), change (TChange).
void BM_DatasetChange(benchmark::State& State) {
    const std::string Table = Database().TableFor(State);
    if (Table.empty())
        return;
    const int64_t Rows = State.range(0);
    const auto Change = TChange(State.range(2));
    auto Session = slxbench::Connect(Database().File(), "slxbench_edit");
    Session->SetWantRowCounts(State.range(1) != 0);
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SetReadOnly(false);
    D->SQL()->SetText("select id, v from " + Table + " order by id");
    D->Open();
    D->MoveBy(9);  // edits change the 10th row
    int64_t NextId = Rows + 1000000000LL + State.range(1) * 100000000LL;
    int64_t N = 0;
    std::vector<int64_t> Deleted;
    for (auto _ : State) {
        if (Change == chDelete) {
            Deleted.push_back(D->FieldByName("id")->AsLargeInt());
            D->Delete();
            ++N;
            continue;
        }
        if (Change == chAppend) {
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
    if (Change != chEdit)
        Restore(Database().File(), Table, Rows, Deleted);
}

// Arguments: rows, last (1: the dataset goes to its last record before each
// Locate, 0: to its first), key (1: the rows in key order, 0: the same order
// sorted, which no key gives). The Locate scans from the first record to the
// middle one.
void BM_DatasetLocate(benchmark::State& State) {
    const std::string Table = Database().TableFor(State);
    if (Table.empty())
        return;
    const int64_t Rows = State.range(0);
    const bool AfterLast = State.range(1) != 0;
    const bool ByKey = State.range(2) != 0;
    auto Session = slxbench::Connect(Database().File(), "slxbench_locate");
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SetReadOnly(false);
    D->SQL()->SetText("select id, v from " + Table + (ByKey ? " order by id" : " order by id + 0"));
    D->Open();
    const int64_t Middle = Rows / 2;
    for (auto _ : State) {
        if (AfterLast)
            D->Last();
        else
            D->First();
        if (!D->Locate("id", vcl::Variant(Middle), {}))
            State.SkipWithError("middle row not found");
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Middle);
    D->Close();
}

void BM_SqliteChange(benchmark::State& State) {
    const std::string Table = Database().TableFor(State);
    if (Table.empty())
        return;
    const int64_t Rows = State.range(0);
    const auto Change = TChange(State.range(2));
    sqlite3* Db = OpenLikeStandIn(Database().File().c_str());
    sqlite3_stmt* St = nullptr;
    const std::string Sql = Change == chAppend ? "insert into " + Table + " values (?1, 'new')"
                            : Change == chEdit ? "update " + Table + " set v = ?2 where id = ?1"
                                               : "delete from " + Table + " where id = ?1";
    sqlite3_prepare_v2(Db, Sql.c_str(), -1, &St, nullptr);
    int64_t NextId = Rows + 2000000000LL;
    int64_t N = 0;
    std::vector<int64_t> Deleted;
    for (auto _ : State) {
        const int64_t Id = Change == chAppend ? NextId++ : Change == chEdit ? 10 : 10 + N;
        sqlite3_bind_int64(St, 1, Id);
        if (Change == chEdit)
            sqlite3_bind_text(St, 2, (N & 1) ? "odd" : "even", -1, SQLITE_STATIC);
        if (sqlite3_step(St) != SQLITE_DONE)
            State.SkipWithError(sqlite3_errmsg(Db));
        sqlite3_reset(St);
        if (Change == chDelete)
            Deleted.push_back(Id);
        ++N;
    }
    sqlite3_finalize(St);
    sqlite3_close(Db);
    if (Change != chEdit)
        Restore(Database().File(), Table, Rows, Deleted);
}

// 1,000 changes per run; 100 on the largest table, where a requery that
// counts the result takes longer.
void Sizes(benchmark::internal::Benchmark* B, int64_t Rows, bool WithCounts) {
    B->ArgNames({"rows", "row_counts", "change"});
    for (int64_t Change : {chEdit, chAppend, chDelete})
        for (int64_t Counts : {0, 1})
            if (WithCounts || Counts == 0)
                B->Args({Rows, Counts, Change});
    B->Iterations(Rows >= 1000000 ? 100 : 1000)->Unit(benchmark::kMicrosecond);
}

#define SLX_CHANGE_SIZES(Rows)                                                 \
    BENCHMARK(BM_DatasetChange)->Apply([](benchmark::internal::Benchmark* B) { \
        Sizes(B, Rows, true);                                                  \
    });                                                                        \
    BENCHMARK(BM_SqliteChange)->Apply([](benchmark::internal::Benchmark* B) {  \
        Sizes(B, Rows, false);                                                 \
    });                                                                        \
    BENCHMARK(BM_DatasetLocate)                                                \
        ->ArgNames({"rows", "last", "key"})                                    \
        ->ArgsProduct({{Rows}, {0, 1}, {1, 0}})                                \
        ->Iterations(Rows >= 1000000 ? 2 : 10)                                 \
        ->Unit(benchmark::kMillisecond);

}  // namespace

SLX_CHANGE_SIZES(10000)
SLX_CHANGE_SIZES(100000)
SLX_CHANGE_SIZES(1000000)

BENCHMARK_MAIN();
