// The utility database of an engine.
#include "Services.h"

namespace slxlib {

bool IsUtilityDatabase(std::string_view dbn) {
    return IEquals(dbn, "utility_db");
}

// Builds the database in memory, then copies the users table from the first database that has a
// file. The copy is taken once per open, so later changes to that file's users don't show in it.
// On success the caller owns the handle.
sqlite3* OpenUtilityDatabase(const Engine& e, int& status, std::string& message) {
    status = 0;
    const DatabaseInst* users = nullptr;
    for (const auto& d : e.dbs)
        if (!d->file.empty()) {
            users = d.get();
            break;
        }
    if (!users) {
        status = asa::SQLE_DATABASE_NOT_FOUND;
        message = "utility_db";
        return nullptr;
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here; closing a
        // null one does nothing.
        sqlite3_close(h);
        status = asa::SQLE_UNABLE_TO_START_DATABASE;
        message = "utility_db";
        return nullptr;
    }
    const char* schema =
        "CREATE TABLE slx_user(user_id INTEGER PRIMARY KEY, user_name TEXT NOT NULL UNIQUE COLLATE "
        "NOCASE,"
        " salt TEXT, digest TEXT, dbaauth TEXT NOT NULL DEFAULT 'N', resourceauth TEXT NOT NULL "
        "DEFAULT 'N',"
        " user_group TEXT NOT NULL DEFAULT 'N');"
        "CREATE TABLE slx_owner(table_name TEXT PRIMARY KEY COLLATE NOCASE, creator INTEGER NOT "
        "NULL);"
        "CREATE TABLE slx_info(key TEXT PRIMARY KEY, value TEXT);";
    bool ok = sqlite3_exec(h, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    if (ok && sqlite3_prepare_v2(h, "ATTACH DATABASE ?1 AS src", -1, &st, nullptr) == SQLITE_OK) {
        // The path is bound as a parameter, so quotes in a file name can't break the statement.
        sqlite3_bind_text(st, 1, users->file.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_finalize(st);
    // sqlite3_exec stops at the first error, so the source is detached only after a complete copy.
    ok = ok && sqlite3_exec(h,
                            "INSERT INTO main.slx_user SELECT user_id, user_name, salt, digest, "
                            "dbaauth, resourceauth,"
                            " user_group FROM src.slx_user; DETACH DATABASE src",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        status = asa::SQLE_UNABLE_TO_START_DATABASE;
        // The error text belongs to the handle and must be copied before the close.
        message = std::string("utility_db: ") + sqlite3_errmsg(h);
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_extended_result_codes(h, 1);
    Confine(h);
    return h;
}

}  // namespace slxlib
