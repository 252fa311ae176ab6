// Helpers the benchmark programs share: a database file of the stand-in's
// in a folder of its own, a session on it (raw SQLite opened like it is in
// StandInOpen.h), and the conditions both sides of a comparison read the
// file under.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <ranges>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "asa/slxt.h"
#include "bench/StandInOpen.h"
#include "platform/db/DataSet.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSession.h"

namespace slxbench {

// A database file Name, made by the stand-in in a temporary folder that goes
// with this object. Error() says what failed when Ok() is false.
class TTempDatabase {
public:
    explicit TTempDatabase(const std::string& Name) {
        char Template[] = "/tmp/slxbench_XXXXXX";
        if (!mkdtemp(Template)) {
            FError = "no temporary folder";
            return;
        }
        FDir = Template;
        FFile = FDir + "/" + Name;
        void* Lib =
            dlopen((win::ExecutableDirectory() + "dblib7.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto Create =
            Lib ? reinterpret_cast<Tslxt_create_database>(dlsym(Lib, "slxt_create_database"))
                : nullptr;
        char Message[256] = {};
        if (!Create || Create(FFile.c_str(), nullptr, nullptr, Message, sizeof Message) != 0) {
            FError = std::string("cannot create the database: ") + (Lib ? Message : dlerror());
            return;
        }
        FOk = true;
    }
    ~TTempDatabase() {
        std::error_code Ec;
        if (!FDir.empty())
            std::filesystem::remove_all(FDir, Ec);
    }
    TTempDatabase(const TTempDatabase&) = delete;
    TTempDatabase& operator=(const TTempDatabase&) = delete;

    const std::string& File() const { return FFile; }
    bool Ok() const { return FOk; }
    const std::string& Error() const { return FError; }

private:
    std::string FDir, FFile, FError;
    bool FOk = false;
};

// Rows (id, 'row') into Table, one for each id of Ids, in one transaction.
template <class TIds>
void InsertRows(sqlite3* Db, const std::string& Table, const TIds& Ids) {
    sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* Ins = nullptr;
    sqlite3_prepare_v2(Db, ("insert into " + Table + " values (?, 'row')").c_str(), -1, &Ins,
                       nullptr);
    for (int64_t Id : Ids) {
        sqlite3_bind_int64(Ins, 1, Id);
        sqlite3_step(Ins);
        sqlite3_reset(Ins);
    }
    sqlite3_finalize(Ins);
    sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
}

// A TTempDatabase with one table "<Prefix>_<rows>" (id integer primary key,
// v varchar(20), every v 'row') per size, filled straight through SQLite on
// first use: building rows is not what is measured.
class TRowsDatabase : public TTempDatabase {
public:
    explicit TRowsDatabase(const std::string& Prefix)
        : TTempDatabase(Prefix + ".db"), FPrefix(Prefix) {}

    // The table of State.range(0) rows; empty, with the run skipped, when
    // the database could not be made.
    std::string TableFor(benchmark::State& State) {
        if (Ok())
            return Table(State.range(0));
        State.SkipWithError(Error().c_str());
        return std::string();
    }

    std::string Table(int64_t Rows) {
        const std::string Name = FPrefix + "_" + std::to_string(Rows);
        if (!FTables.emplace(Rows, Name).second)
            return Name;
        sqlite3* Db = nullptr;
        sqlite3_open(File().c_str(), &Db);
        sqlite3_exec(Db,
                     ("create table " + Name + " (id integer primary key, v varchar(20))").c_str(),
                     nullptr, nullptr, nullptr);
        InsertRows(Db, Name, std::views::iota(int64_t(1), Rows + 1));
        sqlite3_close(Db);
        return Name;
    }

private:
    std::string FPrefix;
    std::map<int64_t, std::string> FTables;
};

// A connected session on File through dblib7.dll, started as server.
inline vcl::TOwned<slx::TAsaSession> Connect(const std::string& File, const std::string& Engine) {
    auto S = vcl::MakeOwned<slx::TAsaSession>(nullptr);
    S->SetLibraryFile("dblib7.dll");
    S->SetLibraryPath(win::ExecutableDirectory());
    S->SetLoginEngineName(Engine);
    S->SetLoginDatabase(File);
    S->SetLoginUser("DBA");
    S->SetLoginPassword("sql");
    S->SetServerType(slx::stServer);
    S->Open();
    return S;
}

// Copies the write-ahead log into the database file and empties it, so that
// the readers that come next find every row in the file itself. Returns false
// when a reader or writer still holds the log.
inline bool Checkpoint(const std::string& File) {
    sqlite3* Db = nullptr;
    bool Ok = sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_wal_checkpoint_v2(Db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
                  SQLITE_OK;
    sqlite3_close(Db);
    return Ok;
}

// Kilobytes of File (not its -wal or -shm) mapped into this process now, from
// /proc/self/smaps: a connection that reads through a map shows here, one
// that reads with pread does not.
inline long MappedKb(const std::string& File) {
    FILE* Maps = std::fopen("/proc/self/smaps", "r");
    if (!Maps)
        return -1;
    long Kb = 0, Size = 0;
    bool Ours = false;
    char Line[4096];
    while (std::fgets(Line, sizeof Line, Maps)) {
        // A region's header starts with its address range; its fields with a name and a colon.
        const char* Space = std::strchr(Line, ' ');
        const char* Dash = std::strchr(Line, '-');
        if (Dash && Space && Dash < Space) {
            const char* Path = std::strchr(Line, '/');
            size_t Len = Path ? std::strcspn(Path, "\n") : 0;
            Ours = Path && Len == File.size() && std::strncmp(Path, File.data(), Len) == 0;
        } else if (Ours && std::sscanf(Line, "Size: %ld kB", &Size) == 1) {
            Kb += Size;
        }
    }
    std::fclose(Maps);
    return Kb;
}

// Writes V as Width digits and returns the end.
inline char* PutDigits(char* P, unsigned V, int Width) {
    for (int i = Width - 1; i >= 0; --i) {
        P[i] = char('0' + V % 10);
        V /= 10;
    }
    return P + Width;
}

// Rows 0 .. Rows-1 of the benchmark's table shape, bound and stepped one by
// one in one transaction: the fill, and the raw base of the insert case.
// The text is formatted as the TAsaSQL side formats it (one snprintf); that
// side hands its dates over as numbers and the stand-in writes their text
// digit by digit, so the date text is written the same way here.
inline void InsertScanRows(sqlite3* Db, const std::string& Table, int64_t Rows) {
    sqlite3_stmt* Ins = nullptr;
    sqlite3_prepare_v2(Db, ("insert into " + Table + " values (?, ?, ?, ?, ?)").c_str(), -1, &Ins,
                       nullptr);
    sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
    char Text[32], Date[16];
    for (int64_t r = 0; r < Rows; ++r) {
        const int TextLength =
            std::snprintf(Text, sizeof Text, "row %lld", static_cast<long long>(r));
        char* End = PutDigits(Date, unsigned(1990 + r % 30), 4);
        *End++ = '-';
        End = PutDigits(End, unsigned(1 + r % 12), 2);
        *End++ = '-';
        End = PutDigits(End, unsigned(1 + r % 28), 2);
        sqlite3_bind_int(Ins, 1, static_cast<int>(r));
        sqlite3_bind_text(Ins, 2, Text, TextLength, SQLITE_TRANSIENT);
        sqlite3_bind_double(Ins, 3, double(r) * 0.5);
        sqlite3_bind_text(Ins, 4, Date, int(End - Date), SQLITE_TRANSIENT);
        sqlite3_bind_int64(Ins, 5, r * 1000003LL);
        sqlite3_step(Ins);
        sqlite3_reset(Ins);
    }
    sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(Ins);
}

// A database file with one scan table per row count, made once per run.
class TScanDatabase {
public:
    static TScanDatabase& Get() {
        static TScanDatabase Env;
        return Env;
    }
    const std::string& File() const { return FDb.File(); }
    bool Ok() const { return FOk; }
    const std::string& Error() const { return FError.empty() ? FDb.Error() : FError; }

    // The table of Rows rows, filled on first use; empty when the environment failed.
    std::string Table(int64_t Rows) {
        if (!FOk)
            return {};
        auto It = FTables.find(Rows);
        if (It != FTables.end())
            return It->second;
        const std::string Name = "scan_" + std::to_string(Rows);
        Fill(Name, Rows);
        FTables[Rows] = Name;
        return Name;
    }

private:
    TScanDatabase() : FDb("bench.db"), FOk(FDb.Ok()) {}

    // Rows go in straight through SQLite: building them is not what is measured.
    void Fill(const std::string& Name, int64_t Rows) {
        sqlite3* Db = nullptr;
        sqlite3_open(File().c_str(), &Db);
        sqlite3_exec(
            Db,
            ("create table " + Name + " (i integer, t varchar(20), d double, dt date, b bigint)")
                .c_str(),
            nullptr, nullptr, nullptr);
        InsertScanRows(Db, Name, Rows);
        sqlite3_close(Db);
        if (!Checkpoint(File())) {
            FError = "checkpoint after the fill failed";
            FOk = false;
        }
    }

    TTempDatabase FDb;
    bool FOk;
    std::string FError;
    std::map<int64_t, std::string> FTables;
};

// False, with the benchmark skipped for the reason, when the database could not be made.
inline bool Ready(benchmark::State& State, TScanDatabase& Env) {
    if (!Env.Ok())
        State.SkipWithError(Env.Error().c_str());
    return Env.Ok();
}

// One pass of the raw side of a scan: every row of Text stepped and its five
// columns (integer, text, double, text, bigint) read as the project side reads
// them. Answers the rows seen.
inline int64_t RawScanPass(sqlite3* Db, const std::string& Text) {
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
    return Count;
}

// One pass of a dataset scan: D opened, every record's five fields read
// through the typed getters or as Variants, D closed. Answers the records seen.
inline int64_t DatasetScanPass(vcl::TDataSet& D, bool Typed) {
    int64_t Count = 0;
    double Sum = 0;
    D.Open();
    vcl::TFields* F = D.Fields();
    for (; !D.Eof(); D.Next()) {
        if (Typed) {
            benchmark::DoNotOptimize(F->Fields(0)->AsInteger());
            std::string S = F->Fields(1)->AsString();
            benchmark::DoNotOptimize(S);
            Sum += F->Fields(2)->AsFloat();
            benchmark::DoNotOptimize(F->Fields(3)->AsDateTime());
            benchmark::DoNotOptimize(F->Fields(4)->AsLargeInt());
        } else {
            for (int c = 0; c < 5; ++c) {
                vcl::Variant V = F->Fields(c)->AsVariant();
                benchmark::DoNotOptimize(V);
            }
            Sum += F->Fields(2)->AsFloat();
        }
        ++Count;
    }
    D.Close();
    benchmark::DoNotOptimize(Sum);
    return Count;
}

// Seconds of every timed pass, by case and rows ("asa_scan_rc1/100000"):
// the programs' own summaries take the median pass of each case.
inline std::map<std::string, std::vector<double>>& Passes() {
    static std::map<std::string, std::vector<double>> P;
    return P;
}

inline std::string Key(const char* Case, int64_t Rows) {
    return std::string(Case) + "/" + std::to_string(Rows);
}

// Times one pass of a case into Passes().
class TPass {
public:
    explicit TPass(std::string Key) : FKey(std::move(Key)), FStart(Clock::now()) {}
    ~TPass() {
        Passes()[FKey].push_back(std::chrono::duration<double>(Clock::now() - FStart).count());
    }

private:
    using Clock = std::chrono::steady_clock;
    std::string FKey;
    Clock::time_point FStart;
};

// Median ns per row of a case's passes; 0 when it did not run.
inline double NsPerRow(const char* Case, int64_t Rows) {
    auto It = Passes().find(Key(Case, Rows));
    if (It == Passes().end() || It->second.empty())
        return 0;
    std::vector<double> V = It->second;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2] * 1e9 / double(Rows);
}

}  // namespace slxbench
