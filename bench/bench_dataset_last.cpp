// Last through a TAsaDataset, and an edit of the last row reached with Last
// (Edit+Post, followed by the dataset's requery), with the session's row
// counts on and off, on tables of 10,000, 100,000 and 1,000,000 rows,
// against raw SQLite stepping the same result to its last row (and updating
// that row).
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_dataset_last
//   <build>/bin/bench_dataset_last --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true
// Times are per Last, or per edit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

#include "bench/BenchSupport.h"
#include "sqlany_components/SlxAsaDS.h"

namespace {

// One database file per run, one table per size.
slxbench::TRowsDatabase& Database() {
    static slxbench::TRowsDatabase Db("last");
    return Db;
}

// Arguments: rows, row counts (1 on), edit the last row (1) or only reach it (0).
void BM_DatasetLast(benchmark::State& State) {
    const std::string Table = Database().TableFor(State);
    if (Table.empty())
        return;
    const int64_t Rows = State.range(0);
    const bool Edit = State.range(2) != 0;
    auto Session = slxbench::Connect(Database().File(), "slxbench_last");
    Session->SetWantRowCounts(State.range(1) != 0);
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SetReadOnly(!Edit);
    D->SQL()->SetText("select id, v from " + Table + " order by id");
    D->Open();
    int64_t N = 0;
    for (auto _ : State) {
        D->First();
        D->Last();
        if (Edit) {
            D->Edit();
            D->FieldByName("v")->SetAsString((N & 1) ? "odd" : "even");
            D->Post();
        }
        if (D->FieldByName("id")->AsLargeInt() != Rows)
            State.SkipWithError("not on the last row");
        ++N;
    }
    D->Close();
}

// The same result stepped to its last row with SQLite, then (edit) that row updated.
void BM_SqliteLast(benchmark::State& State) {
    const std::string Table = Database().TableFor(State);
    if (Table.empty())
        return;
    const int64_t Rows = State.range(0);
    const bool Edit = State.range(2) != 0;
    sqlite3* Db = OpenLikeStandIn(Database().File().c_str());
    sqlite3_stmt* Sel = nullptr;
    sqlite3_stmt* Upd = nullptr;
    sqlite3_prepare_v2(Db, ("select id, v from " + Table + " order by id").c_str(), -1, &Sel,
                       nullptr);
    sqlite3_prepare_v2(Db, ("update " + Table + " set v = ?2 where id = ?1").c_str(), -1, &Upd,
                       nullptr);
    int64_t N = 0;
    for (auto _ : State) {
        int64_t Last = 0;
        while (sqlite3_step(Sel) == SQLITE_ROW) {
            Last = sqlite3_column_int64(Sel, 0);
            benchmark::DoNotOptimize(sqlite3_column_text(Sel, 1));
        }
        sqlite3_reset(Sel);
        if (Edit) {
            sqlite3_bind_int64(Upd, 1, Last);
            sqlite3_bind_text(Upd, 2, (N & 1) ? "odd" : "even", -1, SQLITE_STATIC);
            if (sqlite3_step(Upd) != SQLITE_DONE)
                State.SkipWithError(sqlite3_errmsg(Db));
            sqlite3_reset(Upd);
        }
        if (Last != Rows)
            State.SkipWithError("not on the last row");
        ++N;
    }
    sqlite3_finalize(Sel);
    sqlite3_finalize(Upd);
    sqlite3_close(Db);
}

// Fewer runs on the larger tables, where one Last walks the whole result.
void Sizes(benchmark::internal::Benchmark* B, int64_t Rows, bool WithCounts) {
    B->ArgNames({"rows", "row_counts", "edit"});
    for (int64_t Edit : {0, 1})
        for (int64_t Counts : {0, 1})
            if (WithCounts || Counts == 0)
                B->Args({Rows, Counts, Edit});
    B->Iterations(Rows >= 1000000 ? 5 : Rows >= 100000 ? 30 : 200)->Unit(benchmark::kMillisecond);
}

#define SLX_LAST_SIZES(Rows)                                                 \
    BENCHMARK(BM_DatasetLast)->Apply([](benchmark::internal::Benchmark* B) { \
        Sizes(B, Rows, true);                                                \
    });                                                                      \
    BENCHMARK(BM_SqliteLast)->Apply([](benchmark::internal::Benchmark* B) {  \
        Sizes(B, Rows, false);                                               \
    });

}  // namespace

SLX_LAST_SIZES(10000)
SLX_LAST_SIZES(100000)
SLX_LAST_SIZES(1000000)

BENCHMARK_MAIN();
