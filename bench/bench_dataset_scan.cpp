// A forward scan through a TAsaDataset of a five-column table (integer, text,
// double, date, bigint), every field read on every row, against the same
// walk over raw SQLite opened as the stand-in opens its connections, at
// 10,000 / 100,000 / 1,000,000 rows: once through the typed getters
// (AsInteger, AsString, AsFloat, AsDateTime, AsLargeInt) and once through
// AsVariant, as an application reads a dataset either way.
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_dataset_scan && <build>/bin/bench_dataset_scan
// Repetitions run interleaved; the medians per pass, ns per row and the
// ratios to the raw base are printed at the end. SLX_BENCH_PASSES=n runs
// every case exactly n passes (for instruction counts under callgrind).
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "asa/slxt.h"
#include "bench/BenchSupport.h"
#include "sqlany_components/SlxAsaDS.h"

namespace {

using TEnvironment = slxbench::TScanDatabase;

using slxbench::Key;
using slxbench::NsPerRow;
using slxbench::TPass;

std::string ScanText(const std::string& Table) {
    return "select i, t, d, dt, b from " + Table;
}

using slxbench::Ready;

void BM_SqliteScan(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Ready(State, Env))
        return;
    const int64_t Rows = State.range(0);
    const std::string Text = ScanText(Env.Table(Rows));
    sqlite3* Db = OpenLikeStandIn(Env.File().c_str());
    const std::string Case = Key("raw_scan", Rows);
    int64_t Seen = 0;
    for (auto _ : State) {
        TPass Pass(Case);
        Seen = slxbench::RawScanPass(Db, Text);
    }
    sqlite3_close(Db);
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    State.SetItemsProcessed(State.iterations() * Rows);
}

// Typed: each field through the getter of its own type; else AsVariant.
void DatasetScan(benchmark::State& State, bool Typed) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Ready(State, Env))
        return;
    const int64_t Rows = State.range(0);
    const bool RowCounts = State.range(1) != 0;
    const std::string Text = ScanText(Env.Table(Rows));
    auto Session = slxbench::Connect(Env.File(), "slxbench_dsscan");
    Session->SetWantRowCounts(RowCounts);
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SQL()->SetText(Text);
    const char* Name = Typed ? (RowCounts ? "dataset_typed_rc1" : "dataset_typed_rc0")
                             : (RowCounts ? "dataset_variant_rc1" : "dataset_variant_rc0");
    const std::string Case = Key(Name, Rows);
    int64_t Seen = 0;
    for (auto _ : State) {
        TPass Pass(Case);
        Seen = slxbench::DatasetScanPass(*D, Typed);
    }
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_DatasetScanTyped(benchmark::State& State) {
    DatasetScan(State, true);
}
void BM_DatasetScanVariant(benchmark::State& State) {
    DatasetScan(State, false);
}

void PrintSummary() {
    struct TRatio {
        const char* Name;
        const char* Case;
        double Target;
    };
    const TRatio Ratios[] = {
        {"dataset scan, typed getters, row counts on", "dataset_typed_rc1", 2.0},
        {"dataset scan, typed getters, row counts off", "dataset_typed_rc0", 2.0},
        {"dataset scan, AsVariant, row counts on", "dataset_variant_rc1", 2.3},
        {"dataset scan, AsVariant, row counts off", "dataset_variant_rc0", 2.3},
    };
    std::printf("\n%-44s %9s %12s %12s %7s %7s\n", "median of the passes", "rows", "ns/row",
                "base ns/row", "ratio", "target");
    for (const TRatio& R : Ratios)
        for (int64_t Rows : {10000, 100000, 1000000}) {
            const double Ns = NsPerRow(R.Case, Rows), Base = NsPerRow("raw_scan", Rows);
            if (Ns <= 0 || Base <= 0)
                continue;
            std::printf("%-44s %9lld %12.1f %12.1f %7.2f %7.2f\n", R.Name,
                        static_cast<long long>(Rows), Ns, Base, Ns / Base, R.Target);
        }
}

void Repeat(benchmark::internal::Benchmark* B) {
    B->Unit(benchmark::kMillisecond);
    if (const char* Passes = std::getenv("SLX_BENCH_PASSES"))
        B->Iterations(std::max(1, std::atoi(Passes)))->Repetitions(1);
    else
        B->Iterations(3)->Repetitions(5);
}

}  // namespace

// Second argument: the session's WantRowCounts (1 is the default).
BENCHMARK(BM_SqliteScan)->ArgName("rows")->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(Repeat);
BENCHMARK(BM_DatasetScanTyped)
    ->ArgNames({"rows", "row_counts"})
    ->ArgsProduct({{10000, 100000, 1000000}, {1}})
    ->Args({1000000, 0})
    ->Apply(Repeat);
BENCHMARK(BM_DatasetScanVariant)
    ->ArgNames({"rows", "row_counts"})
    ->ArgsProduct({{10000, 100000, 1000000}, {1}})
    ->Args({1000000, 0})
    ->Apply(Repeat);

int main(int argc, char** argv) {
    // Interleaved repetitions unless the caller says otherwise.
    std::vector<char*> Args(argv, argv + argc);
    static char Interleave[] = "--benchmark_enable_random_interleaving=true";
    Args.insert(Args.begin() + 1, Interleave);
    int N = static_cast<int>(Args.size());
    benchmark::Initialize(&N, Args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
