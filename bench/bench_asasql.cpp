// Scans of a five-column table (integer, text, double, date, bigint) through
// TAsaSQL (and a forward scan through TAsaDataset) against the same work on raw SQLite opened as
// the stand-in opens its connections, at 10,000 / 100,000 / 1,000,000 rows: a forward scan reading
// every field (row counts on and off), an ORDER BY scan, a backward scan and
// inserts prepared once in one transaction.
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_asasql && <build>/bin/bench_asasql
// Repetitions run interleaved; the medians per pass, ns per row and the
// ratios to the raw base are printed at the end.
//
// Counters: rows/s, peak_heap_kB (most heap bytes live at once during the
// scan, counted by the replaced operator new) and maxrss_growth_kB (how far
// the scan pushed the process's peak resident size).
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "StandInOpen.h"
#include "bench/BenchSupport.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Variants.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSQL.h"
#include "sqlany_components/SlxAsaDS.h"

// ---------------------------------------------------------------- heap counting

namespace {

// Bytes asked for through the operators below and not yet deleted. The 16-byte headers are left
// out, and memory that C code takes straight from malloc, as SQLite does by default, is not seen
// here.
std::atomic<int64_t> gLive{0};
// Highest gLive since the last store. Each scan sets it to the live bytes of that moment and
// reports the difference, so earlier peaks do not leak into a case.
std::atomic<int64_t> gPeak{0};

void* Counted(std::size_t Size) {
    // The block's size is kept in front of it because plain delete passes only a pointer. The
    // header takes 16 bytes, more than the size needs, so that the returned address keeps malloc's
    // 16-byte alignment. A request for 100 bytes mallocs 116, returns base + 16 and counts 100.
    void* P = std::malloc(Size + 16);
    if (!P)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(P) = Size;
    // fetch_add returns the total before the addition, so Size is added once more: with 1000 bytes
    // live, a block of 100 gives Now = 1100.
    const int64_t Now = gLive.fetch_add(int64_t(Size)) + int64_t(Size);
    int64_t Peak = gPeak.load();
    // A failed exchange reloads Peak, so the loop ends once this thread has stored its total or
    // another thread has stored one at least as high. The peak is never lowered here.
    while (Now > Peak && !gPeak.compare_exchange_weak(Peak, Now)) {
    }
    return static_cast<char*>(P) + 16;
}

// Takes only pointers that came from Counted, since it reads the header in front of them. Deleting
// null must do nothing, hence the early return.
void Uncounted(void* P) noexcept {
    if (!P)
        return;
    char* Base = static_cast<char*>(P) - 16;
    gLive.fetch_sub(int64_t(*reinterpret_cast<std::size_t*>(Base)));
    std::free(Base);
}

}  // namespace

// These replace the global operators for the whole program. Every form has to go through the same
// pair: a block from Counted handed directly to std::free would be an address 16 bytes inside the
// malloc block.
void* operator new(std::size_t Size) {
    return Counted(Size);
}
void* operator new[](std::size_t Size) {
    return Counted(Size);
}
void operator delete(void* P) noexcept {
    Uncounted(P);
}
void operator delete[](void* P) noexcept {
    Uncounted(P);
}
// The size argument is ignored in favour of the header, so sized and unsized deletes subtract the
// same amount.
void operator delete(void* P, std::size_t) noexcept {
    Uncounted(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    Uncounted(P);
}

namespace {

// On Linux the value is in kB. It is a high-water mark that does not fall, so a case needing less
// memory than an earlier one in the same process shows a growth of 0.
int64_t MaxRssKb() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

using slxbench::InsertScanRows;
using TEnvironment = slxbench::TScanDatabase;

vcl::TOwned<slx::TAsaSession> Connect(const std::string& File) {
    return slxbench::Connect(File, "slxbench_eng");
}

using slxbench::Key;
using slxbench::NsPerRow;
using slxbench::TPass;

// Called after the loop, when the iteration count is final: 3 iterations of 100,000 rows count as
// 300,000 items.
void Report(benchmark::State& State, int64_t Rows, int64_t PeakHeap, int64_t RssBefore) {
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["peak_heap_kB"] = double(PeakHeap) / 1024.0;
    State.counters["maxrss_growth_kB"] = double(MaxRssKb() - RssBefore);
}

using slxbench::Ready;

// How the fields are read: through GetFieldValue (what an application
// calls) or straight from the record slots through GetFieldData (what the
// dataset's record-buffer converters and the dbExpress getters do).
// rmNone reads no field at all: what the fetch path alone costs.
enum TReadMode { rmFieldValue, rmSlots, rmNone };

void ReadFields(slx::TAsaSQL* SQL, TReadMode Mode, double& Sum) {
    if (Mode == rmFieldValue) {
        for (int c = 0; c < 5; ++c) {
            vcl::Variant V = SQL->GetFieldValue(vcl::Variant(c));
            benchmark::DoNotOptimize(V);
        }
    } else if (Mode == rmSlots) {
        // Offset, size and type come from the field definition, so the value is taken out of the
        // current record buffer without a lookup by column.
        slx::TSolenFieldDefs* Defs = SQL->FieldDefs();
        for (int c = 0; c < 5; ++c) {
            const slx::TSolenFieldDef* D = Defs->GetItem(c);
            vcl::Variant V = SQL->GetFieldData(SQL->RecordBuffer(), D->Offset(), D->Size(),
                                               D->FieldType(), nullptr);
            benchmark::DoNotOptimize(V);
        }
    }
    // Both reading modes fetch column 2 a second time through GetFieldValue for the sum, which
    // makes six reads per row against five in SqliteScan.
    if (Mode != rmNone)
        Sum += SQL->GetFieldValue(vcl::Variant(2)).AsDouble();
}

// Ordered takes precedence over Mode, so an ordered scan has the same name whichever way its
// fields are read. The backward scan does not use this function for its name.
const char* ScanCase(TReadMode Mode, bool RowCounts, bool Ordered) {
    if (Ordered)
        return RowCounts ? "asa_ordered_rc1" : "asa_ordered_rc0";
    switch (Mode) {
        case rmFieldValue:
            return RowCounts ? "asa_scan_rc1" : "asa_scan_rc0";
        case rmSlots:
            return RowCounts ? "asa_slots_rc1" : "asa_slots_rc0";
        default:
            return RowCounts ? "asa_fetch_rc1" : "asa_fetch_rc0";
    }
}

// Both sides run this same text. The select list fixes the column numbers used by the readers: 2
// has to stay the double. Sorting by t is textual, so "row 10" comes before "row 2".
std::string ScanText(const std::string& Table, bool Ordered) {
    return "select i, t, d, dt, b from " + Table + (Ordered ? " order by t" : "");
}

// Backward: the cursor walked from its last row back to its first.
void AsaSqlScan(benchmark::State& State, TReadMode Mode, bool Ordered, bool Backward = false) {
    TEnvironment& Env = TEnvironment::Get();
    const int64_t Rows = State.range(0);
    const std::string Table = Env.Table(Rows);
    if (!Ready(State, Env))
        return;
    auto Session = Connect(Env.File());
    const bool RowCounts = State.range(1) != 0;
    Session->SetWantRowCounts(RowCounts);
    auto SQL = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    SQL->SetSession(Session.get());
    SQL->SetWantExceptions(true);
    const std::string Text = ScanText(Table, Ordered);
    const std::string Case =
        Key(Backward ? "asa_backward" : ScanCase(Mode, RowCounts, Ordered), Rows);

    const int64_t RssBefore = MaxRssKb();
    const int64_t HeapBase = gLive.load();
    gPeak.store(HeapBase);
    int64_t Seen = 0;
    for (auto _ : State) {
        TPass Pass(Case);
        int64_t Count = 0;
        double Sum = 0;
        if (Backward) {
            SQL->OpenRead(Text);
            for (bool Row = SQL->Last(); Row && !SQL->Bof(); Row = SQL->Prev()) {
                ReadFields(SQL.get(), Mode, Sum);
                ++Count;
            }
        } else {
            for (bool Row = SQL->OpenRead(Text); Row; Row = SQL->Next()) {
                ReadFields(SQL.get(), Mode, Sum);
                ++Count;
            }
        }
        SQL->Close();
        benchmark::DoNotOptimize(Sum);
        Seen = Count;
    }
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    Report(State, Rows, gPeak.load() - HeapBase, RssBefore);
}

void BM_AsaSqlScan(benchmark::State& State) {
    AsaSqlScan(State, rmFieldValue, false);
}
void BM_AsaSqlScanSlots(benchmark::State& State) {
    AsaSqlScan(State, rmSlots, false);
}
void BM_AsaSqlFetchOnly(benchmark::State& State) {
    AsaSqlScan(State, rmNone, false);
}
void BM_AsaSqlOrderedScan(benchmark::State& State) {
    AsaSqlScan(State, rmFieldValue, true);
}
// Against the forward walk of the same cursor type.
void BM_AsaSqlBackwardScan(benchmark::State& State) {
    AsaSqlScan(State, rmFieldValue, false, true);
}

void SqliteScan(benchmark::State& State, bool Ordered) {
    TEnvironment& Env = TEnvironment::Get();
    const int64_t Rows = State.range(0);
    const std::string Table = Env.Table(Rows);
    if (!Ready(State, Env))
        return;
    sqlite3* Db = OpenLikeStandIn(Env.File().c_str());
    const std::string Text = ScanText(Table, Ordered);
    const std::string Case = Key(Ordered ? "raw_ordered" : "raw_scan", Rows);

    const int64_t RssBefore = MaxRssKb();
    const int64_t HeapBase = gLive.load();
    gPeak.store(HeapBase);
    int64_t Seen = 0;
    for (auto _ : State) {
        TPass Pass(Case);
        Seen = slxbench::RawScanPass(Db, Text);
    }
    sqlite3_close(Db);
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    Report(State, Rows, gPeak.load() - HeapBase, RssBefore);
}

// The forward scan through a TAsaDataset: Next to the end, every field read
// through Fields[i]->AsVariant, as an application reads a dataset.
void BM_AsaDatasetScan(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    const int64_t Rows = State.range(0);
    const std::string Text = ScanText(Env.Table(Rows), false);
    if (!Ready(State, Env))
        return;
    auto Session = Connect(Env.File());
    const bool RowCounts = State.range(1) != 0;
    Session->SetWantRowCounts(RowCounts);
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(Session.get());
    D->SQL()->SetText(Text);
    const std::string Case = Key(RowCounts ? "asa_dataset_rc1" : "asa_dataset_rc0", Rows);

    const int64_t RssBefore = MaxRssKb();
    const int64_t HeapBase = gLive.load();
    gPeak.store(HeapBase);
    int64_t Seen = 0;
    for (auto _ : State) {
        TPass Pass(Case);
        Seen = slxbench::DatasetScanPass(*D, false);
    }
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    Report(State, Rows, gPeak.load() - HeapBase, RssBefore);
}

void BM_SqliteScan(benchmark::State& State) {
    SqliteScan(State, false);
}
void BM_SqliteOrderedScan(benchmark::State& State) {
    SqliteScan(State, true);
}

// Shared by both insert cases so that their tables have the same columns, which are also those of
// the scan tables.
const char* kInsertTable = "ins (i integer, t varchar(20), d double, dt date, b bigint)";

void FreshInsertTable(sqlite3* Db) {
    sqlite3_exec(Db, "drop table if exists ins", nullptr, nullptr, nullptr);
    sqlite3_exec(Db, (std::string("create table ") + kInsertTable).c_str(), nullptr, nullptr,
                 nullptr);
}

// Rows inserted with parameters, the statement prepared once, in one
// transaction.
void BM_AsaSqlInsert(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Ready(State, Env))
        return;
    const int64_t Rows = State.range(0);
    auto Session = Connect(Env.File());
    // With automatic commits off, the rows stay in one transaction until the Commit at the end of
    // the pass.
    Session->SetAutoCommit(false);
    auto SQL = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    SQL->SetSession(Session.get());
    SQL->SetWantExceptions(true);
    const std::string Case = Key("asa_insert", Rows);
    char Text[32];
    for (auto _ : State) {
        // Dropping, creating and preparing are not timed. Each pass needs an empty table, or later
        // passes would insert into a growing one.
        State.PauseTiming();
        SQL->ExecuteImmediate("drop table if exists ins");
        SQL->ExecuteImmediate(std::string("create table ") + kInsertTable);
        // Ends the transaction of the table changes, so that the timed one holds nothing but the
        // inserts.
        Session->Commit();
        SQL->PrepareExecute("insert into ins values (?, ?, ?, ?, ?)");
        State.ResumeTiming();
        TPass Pass(Case);
        Session->StartTransaction();
        for (int64_t r = 0; r < Rows; ++r) {
            std::snprintf(Text, sizeof Text, "row %lld", static_cast<long long>(r));
            SQL->ExecutePrepared({vcl::Variant(int(r)), vcl::Variant(std::string_view(Text)),
                                  vcl::Variant(double(r) * 0.5),
                                  vcl::Variant(vcl::EncodeDate(1990 + int(r % 30), 1 + int(r % 12),
                                                               1 + int(r % 28))),
                                  vcl::Variant(static_cast<long long>(r) * 1000003LL)});
        }
        // Still inside the scope of Pass, so the cost of the commit is counted, as it is in
        // InsertRows.
        Session->Commit();
    }
    SQL->UnprepareExecute();
    State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_SqliteInsert(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Ready(State, Env))
        return;
    const int64_t Rows = State.range(0);
    sqlite3* Db = OpenLikeStandIn(Env.File().c_str());
    const std::string Case = Key("raw_insert", Rows);
    for (auto _ : State) {
        State.PauseTiming();
        FreshInsertTable(Db);
        State.ResumeTiming();
        TPass Pass(Case);
        InsertScanRows(Db, "ins", Rows);
    }
    sqlite3_close(Db);
    State.SetItemsProcessed(State.iterations() * Rows);
}

void PrintSummary() {
    struct TRatio {
        const char* Name;
        const char* Case;
        const char* Base;
        double Target;
    };
    const TRatio Ratios[] = {
        {"scan, every field, row counts on", "asa_scan_rc1", "raw_scan", 1.40},
        {"scan, every field, row counts off", "asa_scan_rc0", "raw_scan", 1.35},
        {"scan through the slots, row counts on", "asa_slots_rc1", "raw_scan", 0},
        {"scan through the slots, row counts off", "asa_slots_rc0", "raw_scan", 0},
        {"fetch only, row counts off", "asa_fetch_rc0", "raw_scan", 0},
        {"dataset scan, row counts on", "asa_dataset_rc1", "raw_scan", 2.30},
        {"dataset scan, row counts off", "asa_dataset_rc0", "raw_scan", 2.30},
        {"ORDER BY scan, row counts on", "asa_ordered_rc1", "raw_ordered", 1.50},
        {"insert, prepared once, one transaction", "asa_insert", "raw_insert", 1.50},
        // Bounded by the statement's backward block rule at about 5.6x: reported only.
        {"backward scan against the forward scan", "asa_backward", "asa_scan_rc1", 0},
    };
    std::printf("\n%-42s %9s %12s %12s %7s %7s\n", "median of the passes", "rows", "ns/row",
                "base ns/row", "ratio", "target");
    for (const TRatio& R : Ratios)
        for (int64_t Rows : {10000, 100000, 1000000}) {
            const double Ns = NsPerRow(R.Case, Rows), Base = NsPerRow(R.Base, Rows);
            if (Ns <= 0 || Base <= 0)
                continue;
            char Target[16] = "-";
            if (R.Target > 0)
                std::snprintf(Target, sizeof Target, "%.2f", R.Target);
            std::printf("%-42s %9lld %12.1f %12.1f %7.2f %7s\n", R.Name,
                        static_cast<long long>(Rows), Ns, Base, Ns / Base, Target);
        }
}

}  // namespace

// Second argument: the session's WantRowCounts (1 is the default). Every
// case runs the same passes (5 interleaved repetitions of 3, no trial runs
// of its own), so that fast and slow cases of one size are measured alike.
// SLX_BENCH_PASSES=n runs every case exactly n passes (for instruction
// counts under callgrind, where timing runs would add unknown passes).
#define SLX_SIZES(b) b->ArgName("rows")->Arg(10000)->Arg(100000)->Arg(1000000)
// Repeat is defined further down, which works because the name is looked up where the macro is
// expanded.
#define SLX_REPEAT(b) b->Unit(benchmark::kMillisecond)->Apply(Repeat)

namespace {

void Repeat(benchmark::internal::Benchmark* B) {
    // atoi gives 0 for text that is not a number, and max turns that into one pass.
    if (const char* Passes = std::getenv("SLX_BENCH_PASSES"))
        B->Iterations(std::max(1, std::atoi(Passes)))->Repetitions(1);
    else
        B->Iterations(3)->Repetitions(5);
}

}  // namespace

SLX_REPEAT(SLX_SIZES(BENCHMARK(BM_SqliteScan)));
SLX_REPEAT(SLX_SIZES(BENCHMARK(BM_SqliteOrderedScan)));
SLX_REPEAT(BENCHMARK(BM_AsaSqlScan)
               ->ArgNames({"rows", "row_counts"})
               ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}}));
// Row counts stay on here because the summary has a line for asa_ordered_rc1 only.
SLX_REPEAT(BENCHMARK(BM_AsaSqlOrderedScan)
               ->ArgNames({"rows", "row_counts"})
               ->ArgsProduct({{10000, 100000, 1000000}, {1}}));
SLX_REPEAT(BENCHMARK(BM_AsaSqlFetchOnly)->ArgNames({"rows", "row_counts"})->Args({1000000, 0}));
SLX_REPEAT(BENCHMARK(BM_AsaSqlScanSlots)
               ->ArgNames({"rows", "row_counts"})
               ->Args({1000000, 1})
               ->Args({1000000, 0}));
// Four runs: the product gives the three sizes with row counts on, and Args adds the largest with
// them off.
SLX_REPEAT(BENCHMARK(BM_AsaDatasetScan)
               ->ArgNames({"rows", "row_counts"})
               ->ArgsProduct({{10000, 100000, 1000000}, {1}})
               ->Args({1000000, 0}));
SLX_REPEAT(BENCHMARK(BM_AsaSqlBackwardScan)
               ->ArgNames({"rows", "row_counts"})
               ->ArgsProduct({{10000, 100000, 1000000}, {1}}));
SLX_REPEAT(SLX_SIZES(BENCHMARK(BM_SqliteInsert)));
SLX_REPEAT(SLX_SIZES(BENCHMARK(BM_AsaSqlInsert)));

int main(int argc, char** argv) {
    // Interleaved repetitions unless the caller says otherwise.
    std::vector<char*> Args(argv, argv + argc);
    // Initialize takes char pointers, so the flag is kept in a writable array that outlives the
    // call.
    static char Interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, ahead of the caller's arguments, so that the same flag
    // given by the caller is parsed later and wins.
    Args.insert(Args.begin() + 1, Interleave);
    int N = static_cast<int>(Args.size());
    benchmark::Initialize(&N, Args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must follow the runs, since gPasses is filled only while they execute.
    PrintSummary();
    return 0;
}
