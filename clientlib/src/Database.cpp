// Database files: creation with the catalog we keep inside the file, and
// opening an existing one.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine.h"

namespace slxlib {

// realpath resolves only paths that exist, so a file not yet created takes the later branches:
// with /home/x as working directory, "db/a.db" becomes "/home/x/db/a.db", and any ".." inside it
// stays as written.
std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf))
        return buf;
    if (path[0] == '/')
        return path;
    if (getcwd(buf, sizeof buf))
        return std::string(buf) + "/" + path;
    return path;
}

namespace {

std::string NewSalt() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string s;
    // The mask with 15 keeps four random bits as an index into the 16 digits, so the salt is 16
    // characters carrying 64 bits.
    for (int i = 0; i < 16; ++i)
        s += hex[rd() & 15];
    return s;
}

// sqlite3_exec stops at the first failing statement and does not roll back, so a BEGIN already run
// stays open until the caller closes the handle.
bool ExecAll(sqlite3* h, const char* sql, std::string& message) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    message = err ? err : "unknown error";
    // The error text is allocated by SQLite and must be freed here, after the copy above; freeing
    // null is harmless.
    sqlite3_free(err);
    return false;
}

}  // namespace

// Returns 0 on success, otherwise an SQLE code with message filled in. No handle stays open either
// way.
int CreateDatabaseFile(const std::string& path, const std::string& user,
                       const std::string& password, std::string& message) {
    if (path.empty()) {
        message = "no database file given";
        return asa::SQLE_UNABLE_TO_START_DATABASE;
    }
    struct stat sb;
    // This has to come before the open, because SQLITE_OPEN_CREATE would simply open an existing
    // file.
    if (stat(path.c_str(), &sb) == 0) {
        message = "database file already exists: " + path;
        return asa::SQLE_ITEM_EXISTS;
    }
    // "a.db" gives ".", "data/a.db" gives "data", and "/a.db" gives an empty string that the next
    // step turns into "/".
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    if (dir.empty())
        dir = "/";
    if (stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
        message = "folder not found: " + dir;
        return asa::SQLE_UNABLE_TO_START_DATABASE;
    }
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        message = std::string("cannot create ") + path + ": " +
                  (h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
        // A failed open usually still yields a handle that must be closed; it is null only when
        // SQLite could not allocate one.
        sqlite3_close(h);
        return asa::SQLE_UNABLE_TO_START_DATABASE;
    }
    std::string salt = NewSalt();
    std::string uname = user.empty() ? "DBA" : user;
    // The journal mode must be set before BEGIN, since it cannot change to WAL inside a
    // transaction; it then persists in the file. The catalog itself is created all or nothing. SYS
    // and PUBLIC get no salt or digest. Because user_name is unique regardless of case, a user
    // called "sys" or "Public" makes the whole creation fail.
    std::string schema =
        "PRAGMA journal_mode=WAL;"
        "BEGIN;"
        "CREATE TABLE slx_user(user_id INTEGER PRIMARY KEY, user_name TEXT NOT NULL UNIQUE COLLATE "
        "NOCASE,"
        " salt TEXT, digest TEXT, dbaauth TEXT NOT NULL DEFAULT 'N', resourceauth TEXT NOT NULL "
        "DEFAULT 'N',"
        " user_group TEXT NOT NULL DEFAULT 'N');"
        "CREATE TABLE slx_owner(table_name TEXT PRIMARY KEY COLLATE NOCASE, creator INTEGER NOT "
        "NULL);"
        "CREATE TABLE slx_info(key TEXT PRIMARY KEY, value TEXT);"
        "INSERT INTO slx_info VALUES('format','1');"
        "INSERT INTO slx_user(user_id,user_name,dbaauth,resourceauth,user_group) "
        "VALUES(0,'SYS','Y','Y','Y');"
        "INSERT INTO slx_user(user_id,user_name,user_group) VALUES(2,'PUBLIC','Y');"
        "INSERT INTO slx_user(user_id,user_name,salt,digest,dbaauth,resourceauth) VALUES(1," +
        QuoteLiteral(uname) + "," + QuoteLiteral(salt) + "," +
        QuoteLiteral(PasswordDigest(salt, password)) +
        ",'Y','Y');"
        "COMMIT;";
    bool ok = ExecAll(h, schema.c_str(), message);
    sqlite3_close(h);
    if (!ok) {
        // Closing has rolled back the open transaction, but the file remains; left there, it would
        // make a retry stop at the exists check.
        unlink(path.c_str());
        return asa::SQLE_UNABLE_TO_START_DATABASE;
    }
    return 0;
}

namespace {

// Pragmas the stand-in reads its own catalog with; they change nothing.
bool ReadOnlyPragma(const char* name, const char* arg) {
    if (!name)
        return false;
    for (const char* p : {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo"})
        if (IEquals(name, p))
            return true;
    return !arg && IEquals(name, "schema_version");
}

// Holds the last refusal on this thread until another replaces it, so it is meaningful only right
// after a denied prepare. Text beyond 31 characters is cut.
thread_local char gRefused[32];  // plain bytes: no destructor at thread or program end

int Refuse(const char* what) {
    std::snprintf(gRefused, sizeof gRefused, "%s", what);
    return SQLITE_DENY;
}

// A server speaks its own dialect, not its storage engine's: nothing that a
// statement prepares may reach other files, load code or hand out addresses.
int Authorize(void*, int action, const char* a, const char* b, const char*, const char*) {
    switch (action) {
        case SQLITE_ATTACH:
            return Refuse("attach");  // also how VACUUM INTO writes its copy
        case SQLITE_DETACH:
            return Refuse("detach");
        case SQLITE_PRAGMA:
            return ReadOnlyPragma(a, b) ? SQLITE_OK : Refuse("pragma");
        case SQLITE_READ:
            // A pragma's table is made once per connection and the pragma check
            // runs only then: its columns are checked on every use.
            if (a && std::strncmp(a, "pragma_", 7) == 0 && !ReadOnlyPragma(a + 7, nullptr))
                return Refuse("pragma");
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            if (b && (IEquals(b, "load_extension") || IEquals(b, "fts3_tokenizer")))
                return Refuse(b);
            return SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

}  // namespace

std::string LastRefused() {
    return gRefused;
}

// Call this after the connection's own setup: the authorizer applies to every later prepare,
// including the library's own.
void Confine(sqlite3* h) {
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_set_authorizer(h, Authorize, nullptr);
}

// On success the caller owns the returned handle; on failure the result is null, with status and
// message set.
sqlite3* OpenDatabaseFile(const std::string& file, int& status, std::string& message) {
    status = 0;
    struct stat sb;
    if (file.empty() || stat(file.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
        status = asa::SQLE_UNABLE_TO_START_DATABASE;
        message = "database file not found: " + file;
        return nullptr;
    }
    sqlite3* h = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // Before the first read: another process may be opening or closing
        // the file at this moment and hold its locks briefly.
        sqlite3_busy_timeout(h, kBusyTimeoutMs);
        sqlite3_stmt* st = nullptr;
        // Opening does not read the file, so this query forces the header and schema to be read.
        // It fails both for a file that is not SQLite and for one without our slx_user table.
        rc = sqlite3_prepare_v2(h, "SELECT count(*) FROM slx_user", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    if (rc != SQLITE_OK) {
        status = asa::SQLE_UNABLE_TO_START_DATABASE;
        // The low byte is the primary code, so an extended busy code such as 261 (5 + 256) still
        // counts as busy.
        message =
            ((rc & 0xff) == SQLITE_BUSY ? "database file busy: " : "not a database file: ") + file;
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_exec(h, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(h, 1);
    // The map limit holds only when set after the first statement above: loading the schema
    // sets it to the connection's mmap_size (0). Pages are never fetched from the map: the file
    // is mapped only once a checkpoint run by this connection grows it, and from then on its
    // page reads copy out of the map instead of calling pread (6-7% of a long scan). A
    // connection that only reads never maps the file.
    sqlite3_int64 mapped = kMmapBytes;
    // SQLite writes the previous limit back through the pointer, hence the local copy of the
    // constant.
    sqlite3_file_control(h, "main", SQLITE_FCNTL_MMAP_SIZE, &mapped);
    Confine(h);
    return h;
}

}  // namespace slxlib
