// Raw SQLite opened as the stand-in client library opens its connections, so
// that the benchmarks' raw base does the same work per row as the stand-in.
#pragma once

#include <sqlite3.h>

// Read-write, no mutex, the same busy time-out, pragmas and memory map. (The stand-in's
// authorizer and defensive settings act only when statements are prepared.)
inline sqlite3* OpenLikeStandIn(const char* File) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(File, &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(Db, 2000);
    sqlite3_exec(Db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(Db, 1);
    sqlite3_int64 Mapped = 256LL << 20;
    sqlite3_file_control(Db, "main", SQLITE_FCNTL_MMAP_SIZE, &Mapped);
    return Db;
}
