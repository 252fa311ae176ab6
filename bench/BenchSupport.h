// Helpers the benchmark programs share: a session on the stand-in's
// database file (raw SQLite opened like it is in StandInOpen.h), and the
// conditions both sides of a comparison read the file under.
#pragma once

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>

#include "bench/StandInOpen.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSession.h"

namespace slxbench {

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

}  // namespace slxbench
