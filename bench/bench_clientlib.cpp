// Forward array fetch through the stand-in client library's entry points
// against plain sqlite3_step on the same file: 1,000,000 rows of five
// columns (integer, text, double, date, bigint), 100 rows per fetch call.
// The two run interleaved; the medians per pass and their ratio are printed
// at the end.
//
// Both sides read as fresh connections: the rows go in through a stand-in
// connection that is closed again, and the log is checkpointed into the file,
// before either side opens. A connection whose own checkpoint grew the file
// reads it through a memory map while a fresh one reads with pread, which
// alone is worth 6-7% of a scan; the mapped_kB counter (the file's bytes
// mapped into the process after a side's passes) stays 0 on both.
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
#include "platform/win/Windows.h"
#include "sqlany/dblib.h"

namespace {

// Has to equal the limit in the recursive insert of Fixture, or each fetch pass is reported as
// having a wrong row count.
constexpr int kRows = 1000000;
constexpr int kFetch = 100;
constexpr int kCols = 5;

struct Fixture {
    void* lib = nullptr;
    std::string dir, file;
    asa::SQLCA ca{};
    bool ok = false;
    std::string error = "setup failed";

    template <class F>
    F Get(const char* name) {
        // Gives null for a name the library does not export. The cast cannot check the signature,
        // so F has to match the exported function.
        return reinterpret_cast<F>(dlsym(lib, name));
    }

    Fixture() {
        char tmpl[] = "/tmp/slxbenchXXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        file = dir + "/bench.db";
        lib = dlopen((win::ExecutableDirectory() + "dblib7.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "cannot load dblib7.dll: %s\n", dlerror());
            return;
        }
        auto create = Get<Tslxt_create_database>("slxt_create_database");
#define SLX_DBLIB_CALL(name, ...) name = Get<asa::T##name>(#name);
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
        char msg[256];
        if (create(file.c_str(), nullptr, nullptr, msg, sizeof msg) != 0)
            return;
        db_init(&ca);
        const std::string parms = "uid=DBA;pwd=sql;dbf=" + file;
        db_string_connect(&ca, parms.c_str());
        if (ca.sqlcode)
            return;
        dbpp_execute_imm(
            &ca,
            "create table b(i integer, s varchar(30), d double, dt date, big bigint);"
            "insert into b with recursive k(x) as (select 1 union all select x + 1 from k where x "
            "< 1000000)"
            " select x, 'name ' || x, x * 0.5, date('2000-01-01', '+' || (x % 3650) || ' days'),"
            " x * 1000003 from k",
            2);
        dbpp_commit(&ca, 0);
        if (ca.sqlcode)
            return;
        db_string_disconnect(&ca, nullptr);
        if (!slxbench::Checkpoint(file)) {
            error = "checkpoint after the fill failed";
            return;
        }
        db_string_connect(&ca, parms.c_str());
        ok = ca.sqlcode == 0;
    }
    ~Fixture() {
        if (lib) {
            Get<Tslxt_reset>("slxt_reset")();
            dlclose(lib);
        }
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    // Every entry point of sqlany/dblib.def (version-7 form), bound by name.
#define SLX_DBLIB_CALL(name, ...) asa::T##name name = nullptr;
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
#include "sqlany/dblib.def"
};

Fixture& Fx() {
    static Fixture f;
    return f;
}

// Seconds of each timed pass, by benchmark.
std::vector<double> FetchTimes, RawTimes;

// An aggregate: Pass{FetchTimes} binds the reference and the default initialiser reads the clock.
// The destructor adds the elapsed seconds to that vector when the loop body ends.
struct Pass {
    std::vector<double>& into;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Pass() {
        into.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
};

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ClientLibFetchArray(benchmark::State& state) {
    Fixture& f = Fx();
    if (!f.ok) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    int16_t n = 0;
    f.dbpp_prepare_describe(&f.ca, nullptr, "SLX", &n, "select i, s, d, dt, big from b", nullptr,
                            nullptr, 1, 0);
    // Row buffer laid out as the driver does: kFetch rows of five slots.
    const int16_t types[kCols] = {asa::DT_INT | 1, asa::DT_STRING | 1, asa::DT_DOUBLE | 1,
                                  asa::DT_TIMESTAMP_STRUCT | 1, asa::DT_BIGINT | 1};
    const int16_t lens[kCols] = {4, 31, 8, 14, 8};
    int record = 4 + 31 + 8 + 14 + 8;
    std::vector<char> rows(size_t(record) * kFetch);
    std::vector<int16_t> inds(size_t(kCols) * kFetch);
    asa::SQLDA* da = f.alloc_sqlda(unsigned(kCols * kFetch));
    da->sqld = da->sqln;
    for (int r = 0; r < kFetch; ++r) {
        int off = r * record;
        for (int c = 0; c < kCols; ++c) {
            asa::SQLVAR& v = da->sqlvar[r * kCols + c];
            v.sqltype = types[c];
            v.sqllen = lens[c];
            v.sqldata = rows.data() + off;
            v.sqlind = &inds[size_t(r * kCols + c)];
            off += lens[c];
        }
    }
    int64_t total = 0;
    for (auto _ : state) {
        Pass pass{FetchTimes};
        f.dbpp_declare(&f.ca, "bench", nullptr, "SLX", &n, asa::CUR_READONLY);
        f.dbpp_open(&f.ca, "bench", nullptr, "SLX", &n, nullptr, nullptr, 0, asa::CUR_READONLY);
        int64_t sum = 0, count = 0;
        while (true) {
            f.dbpp_fetch_array(&f.ca, "bench", asa::CUR_RELATIVE, 1, da, 0, 0, kFetch);
            if (f.ca.sqlcode != 0)
                break;
            int got = f.ca.sqlerrd[2];
            for (int r = 0; r < got; ++r) {
                int32_t i;
                std::memcpy(&i, rows.data() + size_t(r) * size_t(record), 4);
                sum += i;
            }
            count += got;
        }
        f.dbpp_close(&f.ca, "bench");
        if (count != kRows)
            state.SkipWithError("wrong row count");
        total += count;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(total);
    state.counters["mapped_kB"] = double(slxbench::MappedKb(f.file));
    f.free_sqlda(da);
}

void BM_RawSqliteStep(benchmark::State& state) {
    Fixture& f = Fx();
    if (!f.ok) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    sqlite3* h = OpenLikeStandIn(f.file.c_str());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "select i, s, d, dt, big from b", -1, &st, nullptr);
    int64_t total = 0;
    for (auto _ : state) {
        Pass pass{RawTimes};
        sqlite3_reset(st);
        int64_t sum = 0, count = 0;
        size_t bytes = 0;
        double d = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int(st, 0);
            const unsigned char* s = sqlite3_column_text(st, 1);
            bytes += size_t(sqlite3_column_bytes(st, 1)) + (s ? s[0] : 0);
            d += sqlite3_column_double(st, 2);
            const unsigned char* dt = sqlite3_column_text(st, 3);
            bytes += size_t(sqlite3_column_bytes(st, 3)) + (dt ? dt[0] : 0);
            sum += sqlite3_column_int64(st, 4);
            ++count;
        }
        total += count;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(total);
    state.counters["mapped_kB"] = double(slxbench::MappedKb(f.file));
    sqlite3_finalize(st);
    sqlite3_close(h);
}

}  // namespace

namespace {

// One pass per repetition, so that the repetitions' median is the median pass.
// SLX_BENCH_PASSES=n runs each exactly n passes (instruction counts under callgrind).
void Repeat(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    if (const char* passes = std::getenv("SLX_BENCH_PASSES"))
        b->Iterations(std::max(1, std::atoi(passes)))->Repetitions(1);
    else
        b->Iterations(1)->Repetitions(21);
}

}  // namespace

BENCHMARK(BM_RawSqliteStep)->Apply(Repeat);
BENCHMARK(BM_ClientLibFetchArray)->Apply(Repeat);

int main(int argc, char** argv) {
    // Interleaved repetitions unless the caller says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    // Takes out the flags it recognises and updates n, so args has to stay alive until this is
    // done.
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double fetch = Median(FetchTimes), raw = Median(RawTimes);
    // Prints nothing when either benchmark did not run, which also avoids dividing by zero. A
    // median of 0.2 s shows as 200 ms and 200 ns per row.
    if (raw > 0 && fetch > 0)
        std::printf(
            "median per scan: fetch_array %.1f ms (%.1f ns/row), raw SQLite %.1f ms (%.1f ns/row), "
            "ratio %.2fx (target <= 1.10x)\n",
            fetch * 1e3, fetch * 1e9 / kRows, raw * 1e3, raw * 1e9 / kRows, fetch / raw);
    return 0;
}
