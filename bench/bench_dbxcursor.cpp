// A 1,000,000-row scan of five columns (integer, text, double, date, bigint)
// through the dbExpress cursor of slxdrv, every column read with its typed
// getter, against plain sqlite3_step on the same file opened as the stand-in
// client library opens its connections. The two runs interleave; the medians
// and their ratio are printed at the end.
//
// Both sides read as fresh connections: the rows go in through a connection
// of their own that is closed again, and the log is checkpointed into the
// file, before either side opens (a connection whose own checkpoint grew the
// file reads it through a memory map, a fresh one with pread). The mapped_kB
// counter shows the file's bytes mapped into the process after a side's passes.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "asa/slxt.h"
#include "bench/BenchSupport.h"
#include "platform/dbx/DbxIntf.h"
#include "platform/win/Windows.h"

namespace {

// The fixture's insert repeats this count as the literal 1000000, so the two must change together:
// otherwise both scans see a different Count and end with "wrong row count".
constexpr int kRows = 1000000;
// Both scans depend on this column order. The cursor getters number the columns from 1, the
// sqlite3_column calls from 0, so big is 5 in one and 4 in the other.
constexpr const char* kQuery = "select i, s, d, dt, big from b";

struct Fixture {
    void* Client = nullptr;
    void* Driver = nullptr;
    std::string Dir, File;
    dbx::ISQLDriver* Drv = nullptr;
    dbx::ISQLConnection* Conn = nullptr;
    bool Ok = false;
    std::string Error = "setup failed";

    Fixture() {
        char Tmpl[] = "/tmp/slxdbxbenchXXXXXX";
        if (!mkdtemp(Tmpl))
            return;
        Dir = Tmpl;
        File = Dir + "/bench.db";
        const std::string Vendor = win::ExecutableDirectory() + "dblib7.dll";
        Client = dlopen(Vendor.c_str(), RTLD_NOW | RTLD_LOCAL);
        Driver = dlopen((win::ExecutableDirectory() + "slxdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Client || !Driver) {
            std::fprintf(stderr, "cannot load: %s\n", dlerror());
            return;
        }
        auto Create =
            reinterpret_cast<Tslxt_create_database>(dlsym(Client, "slxt_create_database"));
        auto GetDriver = reinterpret_cast<dbx::TGetSQLDriverProc>(dlsym(Driver, "getSQLDriverSLX"));
        char Msg[256];
        if (!Create || !GetDriver || Create(File.c_str(), nullptr, nullptr, Msg, sizeof Msg) != 0)
            return;
        GetDriver(Vendor.c_str(), "", &Drv);
        if (!Drv || !Fill())
            return;
        if (!slxbench::Checkpoint(File)) {
            Error = "checkpoint after the fill failed";
            return;
        }
        Ok = Drv->getSQLConnection(&Conn) == 0 &&
             Conn->connect(("eng=slxbench;dbf=" + File).c_str(), "DBA", "sql") == 0;
    }
    bool Fill() {
        dbx::ISQLConnection* Filler = nullptr;
        if (Drv->getSQLConnection(&Filler) != 0)
            return false;
        dbx::ISQLCommand* Cmd = nullptr;
        bool Done =
            Filler->connect(("eng=slxbench;dbf=" + File).c_str(), "DBA", "sql") == 0 &&
            Filler->getSQLCommand(&Cmd) == 0 &&
            Cmd->executeImmediate(
                "create table b(i integer, s varchar(30), d double, dt date, big bigint)",
                nullptr) == 0 &&
            Cmd->executeImmediate(
                "insert into b with recursive k(x) as (select 1 union all select x + 1 from k "
                "where x < 1000000) select x, 'name ' || x, x * 0.5, "
                "date('2000-01-01', '+' || (x % 3650) || ' days'), x * 1003 from k",
                nullptr) == 0;
        if (Cmd)
            Cmd->Release();
        Filler->disconnect();
        Filler->Release();
        return Done;
    }
    ~Fixture() {
        if (Conn)
            Conn->Release();
        if (Drv)
            Drv->Release();
        if (Client) {
            if (auto Reset = reinterpret_cast<Tslxt_reset>(dlsym(Client, "slxt_reset")))
                Reset();
        }
        if (Driver)
            dlclose(Driver);
        if (Client)
            dlclose(Client);
        std::error_code Ec;
        if (!Dir.empty())
            std::filesystem::remove_all(Dir, Ec);
    }
};

// The static is built on the first call, which both benchmarks make before their timed loop, so
// loading and filling the table count in no pass.
Fixture& Fx() {
    static Fixture F;
    return F;
}

// Seconds of each timed pass, by benchmark.
std::vector<double> DbxTimes, RawTimes;

double Seconds(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_DbxCursorScan(benchmark::State& State) {
    Fixture& F = Fx();
    if (!F.Ok) {
        State.SkipWithError(F.Error.c_str());
        return;
    }
    dbx::ISQLCommand* Cmd = nullptr;
    F.Conn->getSQLCommand(&Cmd);
    if (Cmd->prepare(kQuery, 0) != 0) {
        State.SkipWithError("prepare failed");
        Cmd->Release();
        return;
    }
    std::vector<char> Text;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        dbx::ISQLCursor* Cur = nullptr;
        if (Cmd->execute(&Cur) != 0 || !Cur) {
            State.SkipWithError("execute failed");
            break;
        }
        uint32_t Len = 0;
        Cur->getColumnLength(2, &Len);
        Text.assign(Len + 1, 0);
        int64_t Sum = 0, Count = 0;
        size_t Bytes = 0;
        double D = 0;
        int32_t Blank = 0, I = 0, Day = 0, Big = 0;
        double V = 0;
        while (Cur->next() == 0) {
            Cur->getLong(1, &I, &Blank);
            Cur->getString(2, Text.data(), &Blank);
            Cur->getDouble(3, &V, &Blank);
            Cur->getDate(4, &Day, &Blank);
            Cur->getLong(5, &Big, &Blank);
            Sum += I + Big;
            Bytes += size_t(Text[0]) + size_t(Day);
            D += V;
            ++Count;
        }
        Cur->Release();
        DbxTimes.push_back(Seconds(Start));
        if (Count != kRows)
            State.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(Sum);
        benchmark::DoNotOptimize(Bytes);
        benchmark::DoNotOptimize(D);
    }
    State.counters["mapped_kB"] = double(slxbench::MappedKb(F.File));
    Cmd->Release();
    State.SetItemsProcessed(State.iterations() * kRows);
}

void BM_RawSqliteScan(benchmark::State& State) {
    Fixture& F = Fx();
    if (!F.Ok) {
        State.SkipWithError(F.Error.c_str());
        return;
    }
    sqlite3* H = OpenLikeStandIn(F.File.c_str());
    sqlite3_stmt* St = nullptr;
    sqlite3_prepare_v2(H, kQuery, -1, &St, nullptr);
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        sqlite3_reset(St);
        int64_t Sum = 0, Count = 0;
        size_t Bytes = 0;
        double D = 0;
        while (sqlite3_step(St) == SQLITE_ROW) {
            Sum += sqlite3_column_int(St, 0);
            const unsigned char* S = sqlite3_column_text(St, 1);
            Bytes += size_t(sqlite3_column_bytes(St, 1)) + (S ? S[0] : 0);
            D += sqlite3_column_double(St, 2);
            const unsigned char* Dt = sqlite3_column_text(St, 3);
            Bytes += size_t(sqlite3_column_bytes(St, 3)) + (Dt ? Dt[0] : 0);
            Sum += sqlite3_column_int64(St, 4);
            ++Count;
        }
        RawTimes.push_back(Seconds(Start));
        if (Count != kRows)
            State.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(Sum);
        benchmark::DoNotOptimize(Bytes);
        benchmark::DoNotOptimize(D);
    }
    State.counters["mapped_kB"] = double(slxbench::MappedKb(F.File));
    sqlite3_finalize(St);
    sqlite3_close(H);
    State.SetItemsProcessed(State.iterations() * kRows);
}

// Takes a copy because it sorts. An even number of values gives the upper of the two middle ones:
// four values yield index 2. No values yield 0, which main reads as "not run".
double Median(std::vector<double> V) {
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

}  // namespace

namespace {

// One pass per repetition, so that the repetitions' median is the median pass.
// SLX_BENCH_PASSES=n runs each exactly n passes (instruction counts under callgrind).
void Repeat(benchmark::internal::Benchmark* B) {
    B->Unit(benchmark::kMillisecond);
    if (const char* Passes = std::getenv("SLX_BENCH_PASSES"))
        B->Iterations(std::max(1, std::atoi(Passes)))->Repetitions(1);
    else
        B->Iterations(1)->Repetitions(15);
}

}  // namespace

BENCHMARK(BM_RawSqliteScan)->Apply(Repeat);
BENCHMARK(BM_DbxCursorScan)->Apply(Repeat);

int main(int argc, char** argv) {
    // Interleaved repetitions unless the caller says otherwise.
    std::vector<char*> Args(argv, argv + argc);
    static char Interleave[] = "--benchmark_enable_random_interleaving=true";
    Args.push_back(Interleave);
    int N = static_cast<int>(Args.size());
    benchmark::Initialize(&N, Args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double Dbx = Median(DbxTimes), Raw = Median(RawTimes);
    if (Raw > 0 && Dbx > 0)
        std::printf(
            "median per scan: dbExpress cursor %.1f ms (%.1f ns/row), raw SQLite %.1f ms "
            "(%.1f ns/row), ratio %.2fx (target <= 1.6x)\n",
            Dbx * 1e3, Dbx * 1e9 / kRows, Raw * 1e3, Raw * 1e9 / kRows, Dbx / Raw);
    return 0;
}
