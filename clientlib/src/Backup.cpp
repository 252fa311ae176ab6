// Backup of a database through pages of a consistent snapshot.
#include "Backup.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace slxlib {

namespace {

// Pages travel in pieces of at most this size: a piece and its 16-bit count
// word must fit a host variable, whose length is 16 bits (read unsigned).
constexpr int kMaxTransferPage = 32768;

// Lives from open to close. Pages are served from bytes and not from disk, so commits logged after
// the open change neither the page count nor the content.
struct BackupFile {
    std::string name;   // server file name
    std::string bytes;  // content as of the open
    bool open = false;
};

// One per SQLCA, from DB_BACKUP_START to DB_BACKUP_END. The map is keyed by the file number the
// caller passes.
struct BackupState {
    std::string dbfile;
    int pageSize = 0;
    std::string image;  // the snapshot of the database
    std::map<int, BackupFile> files;
};

// Held through a whole Backup call, so the operations of different connections run one after
// another, snapshots included.
std::mutex gMutex;
std::map<SQLCA*, BackupState>& gBackups = *new std::map<SQLCA*, BackupState>;
SLX_FREE_AT_UNLOAD(gBackups)

std::string ShownName(const std::string& path) {
    // The strict comparison keeps one byte of the message field for the terminator. A longer path
    // is shown as its file name only.
    if (path.size() < sizeof(SQLCA::sqlerrmc))
        return path;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty file is a success with empty content, as with a log that was just created.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

bool Exists(const std::string& path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0;
}

void EnsureLog(const std::string& log) {
    // Append mode keeps the content of a log that another writer creates between the check and the
    // open.
    if (!Exists(log))
        std::ofstream(log, std::ios::binary | std::ios::app);
}

// Committed state of the file, read through a connection of its own.
bool Snapshot(SQLCA* ca, const std::string& file, std::string& image, int& pageSize) {
    // Both start as null, so the closes below are harmless even when an open was never tried.
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(file.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open(":memory:", &dst) == SQLITE_OK) {
        // Waits up to two seconds for a lock before the step reports the database as busy.
        sqlite3_busy_timeout(src, 2000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            // -1 copies all pages in a single step, so no writer can change the source halfway
            // through.
            int rc = sqlite3_backup_step(b, -1);
            // Called whatever the step returned, because it frees the backup object.
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) {
                sqlite3_int64 size = 0;
                unsigned char* data = sqlite3_serialize(dst, "main", &size, 0);
                sqlite3_stmt* st = nullptr;
                if (data &&
                    sqlite3_prepare_v2(dst, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
                    sqlite3_step(st) == SQLITE_ROW) {
                    // SQLite pages can be 65536 bytes; such a page travels as two pieces of 32768.
                    // A size of 4096 stays as it is.
                    pageSize = std::min(sqlite3_column_int(st, 0), kMaxTransferPage);
                    image.assign(reinterpret_cast<const char*>(data), size_t(size));
                    ok = pageSize > 0;
                }
                sqlite3_finalize(st);
                sqlite3_free(data);
            } else {
                // Returns from here so that the general error below does not replace the busy
                // status.
                SetStatus(ca,
                          rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? asa::SQLE_BACKUP_FILE_BUSY
                                                                   : asa::SQLE_ERROR,
                          file);
                sqlite3_close(src);
                sqlite3_close(dst);
                return false;
            }
        }
    }
    if (!ok)
        SetStatus(ca, asa::SQLE_ERROR, "backup of " + file);
    sqlite3_close(src);
    sqlite3_close(dst);
    return ok;
}

// A free name of the form YYMMDDnn.log in the log's folder.
std::string RenamedLog(const std::string& log) {
    // The folder keeps its trailing slash. A log name without a slash gives an empty folder, so
    // the new name is relative as well.
    size_t slash = log.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : log.substr(0, slash + 1);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    auto two = [](int v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); };
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 has 124 and 2 and gives "240305",
    // so the first name tried is 24030500.log.
    std::string stamp = two(tm.tm_year % 100) + two(tm.tm_mon + 1) + two(tm.tm_mday);
    for (int n = 0; n < 100; ++n) {
        std::string name = dir + stamp + two(n) + ".log";
        if (!Exists(name))
            return name;
    }
    return log + ".old";
}

// Puts a 16-bit byte count and then the page into the first host variable. Pages count from 0, and
// the checks come before the first write to the buffer.
void ReadPage(SQLCA* ca, BackupState& s, int file, unsigned long page, SQLDA* da, bool rename) {
    auto it = s.files.find(file);
    if (it == s.files.end() || !it->second.open)
        return SetStatus(ca, asa::SQLE_ERROR, "backup file not open");
    if (!da || Entries(da) < 1 || !da->sqlvar[0].sqldata)
        return SetStatus(ca, asa::SQLE_INVALID_HOST_VAR, "backup page");
    BackupFile& f = it->second;
    size_t ps = size_t(s.pageSize);
    // Rounds up: 10000 bytes in pages of 4096 make 3 pages, the last holding 1808 bytes. An empty
    // file has none, so any page number is out of range.
    size_t pages = (f.bytes.size() + ps - 1) / ps;
    if (page >= pages)
        return SetStatus(ca, asa::SQLE_ERROR, "backup page out of range");
    size_t start = size_t(page) * ps;
    size_t n = f.bytes.size() - start < ps ? f.bytes.size() - start : ps;
    SQLVAR& v = da->sqlvar[0];
    const size_t room = uint16_t(v.sqllen);  // a page of 32 KiB needs 32770 bytes
    // The first test must come first: room is unsigned, and room - 2 would wrap to a huge value
    // for 0 or 1.
    if (room < 2 || room - 2 < n)
        return SetStatus(ca, asa::SQLE_INVALID_HOST_VAR, "backup buffer");
    uint16_t count = uint16_t(n);
    char* out = static_cast<char*>(v.sqldata);
    // Copied bytewise because the caller's buffer need not be aligned for a 16-bit value.
    std::memcpy(out, &count, 2);
    std::memcpy(out + 2, f.bytes.data() + start, n);
    SetStatus(ca, 0);
    // Renaming waits for the last page, when the caller has had the chance to read the whole log.
    if (rename && file == asa::DB_BACKUP_LOG_FILE && page + 1 == pages) {
        // The server goes on with a fresh log; the old one keeps what was read.
        std::string renamed = RenamedLog(f.name);
        if (std::rename(f.name.c_str(), renamed.c_str()) != 0)
            return SetStatus(ca, asa::SQLE_ERROR, "cannot rename " + f.name);
        EnsureLog(f.name);
        // Hands the log's new name to the caller in the message field.
        SetStatus(ca, 0, ShownName(renamed));
    }
}

}  // namespace

// Only a dot after the last slash starts an extension: "/data/shop.db" gives "/data/shop.log",
// while "/data/v1.2/shop" gives "/data/v1.2/shop.log".
std::string LogFileOf(const std::string& dbfile) {
    size_t slash = dbfile.rfind('/');
    size_t dot = dbfile.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return dbfile.substr(0, dot) + ".log";
    return dbfile + ".log";
}

void DeleteServerFile(SQLCA* ca, const char* name) {
    if (!name || !*name)
        return SetStatus(ca, asa::SQLE_ERROR, "cannot delete an unnamed file");
    std::string path = name;
    // A bare name is looked for beside the connection's database first. If it is not there, or the
    // SQLCA has no connection, it stays relative to the working directory.
    if (path.find('/') == std::string::npos) {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.m);
        auto it = r.conns.find(ca);
        if (it != r.conns.end() && it->second->db && !it->second->db->file.empty()) {
            const std::string& file = it->second->db->file;
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the folder part is
            // empty.
            std::string candidate = file.substr(0, file.rfind('/') + 1) + path;
            if (Exists(candidate))
                path = candidate;
        }
    }
    if (std::remove(path.c_str()) != 0)
        return SetStatus(ca, asa::SQLE_ERROR, "cannot delete " + path);
    SetStatus(ca, 0);
}

void LogCommit(Connection& c) {
    if (c.dbFile.empty())
        return;  // the utility database keeps no log
    // Append mode creates a missing log and adds one line per commit: the word COMMIT, the time in
    // seconds and the user.
    std::ofstream log(LogFileOf(c.dbFile), std::ios::binary | std::ios::app);
    log << "COMMIT " << std::time(nullptr) << ' ' << c.user << '\n';
}

// A caller starts, then opens, reads and closes files by number, and ends. Operations other than
// start fail while the SQLCA has no backup.
void Backup(SQLCA* ca, int op, int file, unsigned long page, SQLDA* da) {
    Connection* c = ConnectionOf(ca);
    if (!c)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gBackups.find(ca);
    if (op == asa::DB_BACKUP_START) {
        if (c->dbFile.empty())
            return SetStatus(ca, asa::SQLE_PERMISSION_DENIED, "backup");
        // Built in a local first, so a failed snapshot leaves a backup already running untouched;
        // a successful one replaces it.
        BackupState s;
        s.dbfile = c->dbFile;
        if (!Snapshot(ca, s.dbfile, s.image, s.pageSize))
            return;
        gBackups[ca] = std::move(s);
        SetStatus(ca, 0);
        // Tells the caller the piece size; its buffer needs two bytes more for the count.
        ca->sqlerrd[2] = gBackups[ca].pageSize;
        return;
    }
    if (it == gBackups.end())
        return SetStatus(ca, asa::SQLE_ERROR, "no backup running");
    BackupState& s = it->second;
    switch (op) {
        case asa::DB_BACKUP_OPEN_FILE: {
            BackupFile f;
            // The database comes from the snapshot taken at the start, but the log is read now and
            // may hold later commits.
            if (file == asa::DB_BACKUP_DATABASE_FILE) {
                f.name = s.dbfile;
                f.bytes = s.image;
            } else if (file == asa::DB_BACKUP_LOG_FILE) {
                f.name = LogFileOf(s.dbfile);
                // A database without commits may have no log yet; an empty one keeps the read from
                // failing.
                EnsureLog(f.name);
                if (!ReadFile(f.name, f.bytes))
                    return SetStatus(ca, asa::SQLE_ERROR, "cannot read " + f.name);
            } else {
                return SetStatus(ca,
                                 asa::SQLE_NOTFOUND);  // no such file: the run of files ends here
            }
            f.open = true;
            // The page count and the shown name are taken before f is moved into the map.
            size_t pages = (f.bytes.size() + size_t(s.pageSize) - 1) / size_t(s.pageSize);
            std::string shown = ShownName(f.name);
            s.files[file] = std::move(f);
            SetStatus(ca, 0, shown);
            ca->sqlerrd[2] = int32_t(pages);
            return;
        }
        case asa::DB_BACKUP_READ_PAGE:
        case asa::DB_BACKUP_READ_RENAME_LOG:
            return ReadPage(ca, s, file, page, da, op == asa::DB_BACKUP_READ_RENAME_LOG);
        case asa::DB_BACKUP_CLOSE_FILE:
            // Frees the copied content. Closing a number that was not open also succeeds.
            s.files.erase(file);
            return SetStatus(ca, 0);
        case asa::DB_BACKUP_END:
            // Drops the snapshot along with files still open. The reference s is dead from here
            // on.
            gBackups.erase(it);
            return SetStatus(ca, 0);
        default:
            return SetStatus(ca, asa::SQLE_INVALID_STATEMENT, "backup operation");
    }
}

}  // namespace slxlib
