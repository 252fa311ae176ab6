// Forward scan of a five-column table (integer, text, double, date, bigint)
// through TAsaSQL and through TAsaDataset (Open, Next to the end, every field
// read) against the same scan with plain sqlite3_step, at 10,000 / 100,000 /
// 1,000,000 rows.
//
// Build and run (the stand-in client library must be built next to it):
//   cmake --build <build> --target dblib7 bench_asasql && <build>/bin/bench_asasql
//
// Counters: rows/s, peak_heap_kB (most heap bytes live at once during the
// scan, counted by the replaced operator new) and maxrss_growth_kB (how far
// the scan pushed the process's peak resident size).
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <new>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "asa/slxt.h"
#include "platform/vcl/Variants.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSQL.h"
#include "sqlany_components/SlxAsaDS.h"

// ---------------------------------------------------------------- heap counting

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void* Counted(std::size_t Size) {
    void* P = std::malloc(Size + 16);
    if (!P)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(P) = Size;
    const int64_t Now = gLive.fetch_add(int64_t(Size)) + int64_t(Size);
    int64_t Peak = gPeak.load();
    while (Now > Peak && !gPeak.compare_exchange_weak(Peak, Now)) {
    }
    return static_cast<char*>(P) + 16;
}

void Uncounted(void* P) noexcept {
    if (!P)
        return;
    char* Base = static_cast<char*>(P) - 16;
    gLive.fetch_sub(int64_t(*reinterpret_cast<std::size_t*>(Base)));
    std::free(Base);
}

}  // namespace

void* operator new(std::size_t Size) { return Counted(Size); }
void* operator new[](std::size_t Size) { return Counted(Size); }
void operator delete(void* P) noexcept { Uncounted(P); }
void operator delete[](void* P) noexcept { Uncounted(P); }
void operator delete(void* P, std::size_t) noexcept { Uncounted(P); }
void operator delete[](void* P, std::size_t) noexcept { Uncounted(P); }

namespace {

int64_t MaxRssKb() {
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}


// A database file with one table per row count, made once per run.
class TEnvironment {
public:
    static TEnvironment& Get() {
        static TEnvironment Env;
        return Env;
    }
    const std::string& File() const { return FFile; }
    bool Ok() const { return FOk; }
    const std::string& Error() const { return FError; }

    std::string Table(int64_t Rows) {
        auto It = FTables.find(Rows);
        if (It != FTables.end())
            return It->second;
        const std::string Name = "scan_" + std::to_string(Rows);
        Fill(Name, Rows);
        FTables[Rows] = Name;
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
        if (!mkdtemp(Template)) {
            FError = "no temporary folder";
            return;
        }
        FDir = Template;
        FFile = FDir + "/bench.db";
        FLib = dlopen((win::ExecutableDirectory() + "dblib7.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto Create = FLib ? reinterpret_cast<Tslxt_create_database>(dlsym(FLib, "slxt_create_database"))
                           : nullptr;
        char Message[256] = {};
        if (!Create || Create(FFile.c_str(), nullptr, nullptr, Message, sizeof Message) != 0) {
            FError = std::string("cannot create the database: ") + (FLib ? Message : dlerror());
            return;
        }
        FOk = true;
    }

    // Rows go in straight through SQLite: building them is not what is measured.
    void Fill(const std::string& Name, int64_t Rows) {
        sqlite3* Db = nullptr;
        sqlite3_open(FFile.c_str(), &Db);
        sqlite3_exec(Db, ("create table " + Name +
                          " (i integer, t varchar(20), d double, dt date, b bigint)").c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* Ins = nullptr;
        sqlite3_prepare_v2(Db, ("insert into " + Name + " values (?, ?, ?, ?, ?)").c_str(), -1, &Ins,
                           nullptr);
        char Text[32], Date[16];
        for (int64_t r = 0; r < Rows; ++r) {
            std::snprintf(Text, sizeof Text, "row %lld", static_cast<long long>(r));
            std::snprintf(Date, sizeof Date, "%04d-%02d-%02d", 1990 + int(r % 30), 1 + int(r % 12),
                          1 + int(r % 28));
            sqlite3_bind_int(Ins, 1, static_cast<int>(r));
            sqlite3_bind_text(Ins, 2, Text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(Ins, 3, double(r) * 0.5);
            sqlite3_bind_text(Ins, 4, Date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(Ins, 5, r * 1000003LL);
            sqlite3_step(Ins);
            sqlite3_reset(Ins);
        }
        sqlite3_finalize(Ins);
        sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(Db);
    }

    std::string FDir;
    std::string FFile;
    void* FLib = nullptr;
    bool FOk = false;
    std::string FError;
    std::map<int64_t, std::string> FTables;
};

vcl::TOwned<slx::TAsaSession> Connect(const std::string& File) {
    auto S = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    S->SetLibraryFile("dblib7.dll");
    S->SetLibraryPath(win::ExecutableDirectory());
    S->SetLoginEngineName("slxbench_eng");
    S->SetLoginDatabase(File);
    S->SetLoginUser("DBA");
    S->SetLoginPassword("sql");
    S->SetServerType(slx::stServer);
    S->Open();
    return S;
}

// Raw SQLite opened as the stand-in opens its connections.
sqlite3* OpenLikeTheStandIn(const std::string& File) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(Db, 2000);
    sqlite3_exec(Db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(Db, 1);
    return Db;
}

void Report(benchmark::State& State, int64_t Rows, int64_t PeakHeap, int64_t RssBefore) {
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["peak_heap_kB"] = double(PeakHeap) / 1024.0;
    State.counters["maxrss_growth_kB"] = double(MaxRssKb() - RssBefore);
}

// How the fields are read: through GetFieldValue (what an application
// calls) or straight from the record slots through GetFieldData (what the
// dataset's record-buffer converters and the dbExpress getters do).
// rmNone reads no field at all: what the fetch path alone costs.
enum TReadMode { rmFieldValue, rmSlots, rmNone };

// Runs the scan that Make builds (it answers the rows it read) once per
// iteration over the table of State.range(0) rows, on a session whose row
// counts State.range(1) sets.
template <class MakeScan>
void ScanOnSession(benchmark::State& State, MakeScan&& Make) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Env.Ok()) {
        State.SkipWithError(Env.Error().c_str());
        return;
    }
    const int64_t Rows = State.range(0);
    const std::string Text = "select i, t, d, dt, b from " + Env.Table(Rows);
    auto Session = Connect(Env.File());
    Session->SetWantRowCounts(State.range(1) != 0);
    auto Scan = Make(Session.get(), Text);

    const int64_t RssBefore = MaxRssKb();
    const int64_t HeapBase = gLive.load();
    gPeak.store(HeapBase);
    int64_t Seen = 0;
    for (auto _ : State)
        Seen = Scan();
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    Report(State, Rows, gPeak.load() - HeapBase, RssBefore);
}

void AsaSqlScan(benchmark::State& State, TReadMode Mode) {
    ScanOnSession(State, [Mode](slx::TAsaSession* Session, const std::string& Text) {
        auto SQL = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
        SQL->SetSession(Session);
        SQL->SetWantExceptions(true);
        return [Mode, Text, SQL = std::move(SQL)]() -> int64_t {
            int64_t Count = 0;
            double Sum = 0;
            for (bool Row = SQL->OpenRead(Text); Row; Row = SQL->Next()) {
                if (Mode == rmFieldValue) {
                    for (int c = 0; c < 5; ++c) {
                        vcl::Variant V = SQL->GetFieldValue(vcl::Variant(c));
                        benchmark::DoNotOptimize(V);
                    }
                } else if (Mode == rmSlots) {
                    slx::TSolenFieldDefs* Defs = SQL->FieldDefs();
                    for (int c = 0; c < 5; ++c) {
                        const slx::TSolenFieldDef* D = Defs->GetItem(c);
                        vcl::Variant V = SQL->GetFieldData(SQL->RecordBuffer(), D->Offset(),
                                                           D->Size(), D->FieldType(), nullptr);
                        benchmark::DoNotOptimize(V);
                    }
                }
                if (Mode != rmNone)
                    Sum += SQL->GetFieldValue(vcl::Variant(2)).AsDouble();
                ++Count;
            }
            SQL->Close();
            benchmark::DoNotOptimize(Sum);
            return Count;
        };
    });
}

void BM_AsaSqlScan(benchmark::State& State) { AsaSqlScan(State, rmFieldValue); }
void BM_AsaSqlScanSlots(benchmark::State& State) { AsaSqlScan(State, rmSlots); }
void BM_AsaSqlFetchOnly(benchmark::State& State) { AsaSqlScan(State, rmNone); }

void BM_SqliteScan(benchmark::State& State) {
    TEnvironment& Env = TEnvironment::Get();
    if (!Env.Ok()) {
        State.SkipWithError(Env.Error().c_str());
        return;
    }
    const int64_t Rows = State.range(0);
    const std::string Table = Env.Table(Rows);
    sqlite3* Db = OpenLikeTheStandIn(Env.File());
    const std::string Text = "select i, t, d, dt, b from " + Table;

    const int64_t RssBefore = MaxRssKb();
    const int64_t HeapBase = gLive.load();
    gPeak.store(HeapBase);
    int64_t Seen = 0;
    for (auto _ : State) {
        sqlite3_stmt* St = nullptr;
        sqlite3_prepare_v2(Db, Text.c_str(), -1, &St, nullptr);
        int64_t Count = 0;
        double Sum = 0;
        while (sqlite3_step(St) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(St, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(St, 1));
            Sum += sqlite3_column_double(St, 2);
            benchmark::DoNotOptimize(sqlite3_column_text(St, 3));
            benchmark::DoNotOptimize(sqlite3_column_int64(St, 4));
            ++Count;
        }
        sqlite3_finalize(St);
        benchmark::DoNotOptimize(Sum);
        Seen = Count;
    }
    sqlite3_close(Db);
    if (Seen != Rows)
        State.SkipWithError("row count differs");
    Report(State, Rows, gPeak.load() - HeapBase, RssBefore);
}

// The same scan through a TAsaDataset: Next to the end, every field read
// through Fields[i]->AsVariant, as an application reads a dataset.
void BM_AsaDatasetScan(benchmark::State& State) {
    ScanOnSession(State, [](slx::TAsaSession* Session, const std::string& Text) {
        auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
        D->SetSession(Session);
        D->SQL()->SetText(Text);
        return [D = std::move(D)]() -> int64_t {
            int64_t Count = 0;
            double Sum = 0;
            D->Open();
            vcl::TFields* F = D->Fields();
            for (; !D->Eof(); D->Next()) {
                for (int c = 0; c < 5; ++c) {
                    vcl::Variant V = F->Fields(c)->AsVariant();
                    benchmark::DoNotOptimize(V);
                }
                Sum += F->Fields(2)->AsFloat();
                ++Count;
            }
            D->Close();
            benchmark::DoNotOptimize(Sum);
            return Count;
        };
    });
}

}  // namespace

BENCHMARK(BM_AsaDatasetScan)
    ->ArgNames({"rows", "row_counts"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->ArgName("rows")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Second argument: the session's WantRowCounts (1 is the default).
BENCHMARK(BM_AsaSqlScan)
    ->ArgNames({"rows", "row_counts"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsaSqlFetchOnly)
    ->ArgNames({"rows", "row_counts"})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsaSqlScanSlots)
    ->ArgNames({"rows", "row_counts"})
    ->Args({10000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
