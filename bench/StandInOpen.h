// Raw SQLite opened as the stand-in client library opens its connections, so
// that the benchmarks' raw base does the same work per row as the stand-in.
#pragma once

#include <sqlite3.h>

// Read-write, no mutex, the same busy time-out, first read, pragmas and map limit, in the
// stand-in's order. The order matters: the first statement loads the schema, which sets the
// file's map limit to the connection's mmap_size (0), so a limit set before it is lost. (The
// stand-in's authorizer and defensive settings act only when statements are prepared.)
inline sqlite3* OpenLikeStandIn(const char* File) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(File, &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(Db, 2000);
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(Db, "SELECT count(*) FROM slx_user", -1, &St, nullptr) == SQLITE_OK)
        sqlite3_step(St);
    sqlite3_finalize(St);
    sqlite3_exec(Db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(Db, 1);
    sqlite3_int64 Mapped = 256LL << 20;
    sqlite3_file_control(Db, "main", SQLITE_FCNTL_MMAP_SIZE, &Mapped);
    return Db;
}
