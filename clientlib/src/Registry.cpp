// The process-wide registry of engines, their databases and the connections
// keyed by SQLCA; connect, disconnect, start and stop.
#include <algorithm>

#include "Alerts.h"
#include "ColumnStore.h"
#include "Engine.h"
#include "Events.h"
#include "Services.h"

namespace slxlib {

namespace {

// Maps the spellings of a connection parameter to one short key, comparing through IEquals, so
// "UserID" and "uid" both yield "uid". A null result means an unknown key, not an error:
// ParseParams then stores the key as written, and MaskParams prints its value unmasked.
const char* Canonical(const std::string& key) {
    static const struct {
        const char* alias;
        const char* key;
    } map[] = {{"eng", "eng"},          {"enginename", "eng"},   {"servername", "eng"},
               {"dbn", "dbn"},          {"databasename", "dbn"}, {"dbf", "dbf"},
               {"databasefile", "dbf"}, {"uid", "uid"},          {"userid", "uid"},
               {"pwd", "pwd"},          {"password", "pwd"}};
    for (const auto& m : map)
        if (IEquals(key, m.alias))
            return m.key;
    return nullptr;
}

}  // namespace

namespace {

// One element of a parameter string. hasValue keeps "key=" (empty value) apart from a bare "key",
// which ParseParams ignores and MaskParams echoes without '='.
struct Piece {
    std::string key;    // as written
    std::string value;  // unquoted
    bool hasValue = false;
};

// key=value pieces separated by ';'. A value may stand in double quotes
// (inner quotes doubled), so it can hold ';' and blanks.
std::vector<Piece> SplitParams(std::string_view s) {
    std::vector<Piece> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        Piece p;
        size_t start = i;
        // A ';' before any '=' ends the piece as a bare key, so only the first '=' splits key from
        // value and later ones belong to the value.
        while (i < n && s[i] != '=' && s[i] != ';')
            ++i;
        p.key = Trim(s.substr(start, i - start));
        if (i < n && s[i] == '=') {
            p.hasValue = true;
            ++i;
            while (i < n && s[i] == ' ')
                ++i;
            if (i < n && s[i] == '"') {
                ++i;
                while (i < n) {
                    // Inside quotes a doubled quote is one literal quote and a single one ends the
                    // value: pwd="a;b""c" yields a;b"c. Without a closing quote the value runs to
                    // the end of the text.
                    if (s[i] == '"') {
                        if (i + 1 < n && s[i + 1] == '"') {
                            p.value += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    p.value += s[i++];
                }
                // Anything between the closing quote and the next ';' is dropped, so it can't be
                // taken for the next key.
                while (i < n && s[i] != ';')
                    ++i;
            } else {
                size_t v = i;
                while (i < n && s[i] != ';')
                    ++i;
                // Only unquoted values are trimmed; quotes are the way to keep leading or trailing
                // blanks.
                p.value = Trim(s.substr(v, i - v));
            }
        }
        if (i < n && s[i] == ';')
            ++i;
        // Empty pieces, as from ";;" or a trailing ';', vanish here, while "=x" stays with an
        // empty key.
        if (!p.key.empty() || p.hasValue)
            out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// Null text gives an empty set. Values are stored under their canonical key, so when
// "uid=a;userid=b" names the same parameter twice, the later value b wins.
Params ParseParams(const char* text) {
    Params p;
    if (!text)
        return p;
    for (auto& piece : SplitParams(text)) {
        if (!piece.hasValue)
            continue;
        const char* k = Canonical(piece.key);
        p[k ? k : piece.key] = piece.value;
    }
    return p;
}

// Rebuilds the string for display with keys as written and password values replaced:
// "uid=dba;password=x" becomes "uid=dba;password=***". Quotes are not put back, so a value that
// held ';' would not parse the same way again.
std::string MaskParams(const char* text) {
    if (!text)
        return "(null)";
    std::string out;
    for (auto& piece : SplitParams(text)) {
        if (!out.empty())
            out += ';';
        out += piece.key;
        if (!piece.hasValue)
            continue;
        const char* k = Canonical(piece.key);
        out += '=';
        out += (k && std::string_view(k) == "pwd") ? std::string("***") : piece.value;
    }
    return out;
}

// Strips the directory (either slash) and the last extension: "/data/sales.v2.db" gives
// "sales.v2". The dot > 0 test keeps a name such as ".db" whole instead of leaving it empty. The
// result serves as the default engine or database name.
std::string FilePrefix(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

// Appends without looking for duplicates; callers check the name with Find first. The engine owns
// the instance through a unique_ptr, so the returned pointer survives growth of the vector and
// ends when the entry is erased from dbs.
DatabaseInst* Engine::Add(std::string name, std::string file, bool autostop) {
    auto inst = std::make_unique<DatabaseInst>();
    inst->name = std::move(name);
    inst->file = std::move(file);
    inst->engine = this;
    inst->autostop = autostop;
    dbs.push_back(std::move(inst));
    return dbs.back().get();
}

DatabaseInst* Engine::Find(std::string_view dbn) const {
    for (const auto& d : dbs)
        if (IEquals(d->name, dbn))
            return d.get();
    return nullptr;
}

// Compares the path exactly, unlike Find, which goes through IEquals. Callers therefore pass the
// result of AbsolutePath, the form in which files are stored by Add.
DatabaseInst* Engine::FindFile(std::string_view file) const {
    for (const auto& d : dbs)
        if (d->file == file)
            return d.get();
    return nullptr;
}

namespace {

// A session held in a static object may still commit or disconnect while the
// program ends, after this library's own static objects are gone.
Registry& gRegistry = *new Registry;
SLX_FREE_AT_UNLOAD(gRegistry)

}  // namespace

// Takes no lock itself: callers hold r.m while they read or change conns and engines.
Registry& Reg() {
    return gRegistry;
}

Engine* Registry::FindEngine(std::string_view name) {
    for (const auto& e : engines)
        if (IEquals(e->name, name))
            return e.get();
    return nullptr;
}

// Connections must be detached before the erase, because they hold raw pointers to the engine and
// its databases that would otherwise dangle.
void Registry::RemoveEngine(Engine* e) {
    DropConnectionsOf(e, nullptr);
    engines.erase(
        std::remove_if(engines.begin(), engines.end(), [&](const auto& p) { return p.get() == e; }),
        engines.end());
}

// A null db means every connection of the engine. Entries are marked and lose their pointers but
// stay in conns, so the next ConnectionOf or Disconnect on that SQLCA can report the termination
// instead of "not connected".
void Registry::DropConnectionsOf(Engine* e, DatabaseInst* db) {
    for (auto& [ca, c] : conns) {
        if (c->engine != e || (db && c->db != db))
            continue;
        c->dropped = true;
        c->engine = nullptr;
        c->db = nullptr;
    }
}

namespace {

// Stops an autostarted database or engine once nothing uses it (lock held).
void AutoStop(Registry& r, Engine* e, DatabaseInst* d) {
    // Scans all connections with the given test. Dropped ones have null pointers and so never
    // count as users.
    auto used = [&](auto pred) {
        for (auto& [ca, c] : r.conns)
            if (pred(*c))
                return true;
        return false;
    };
    // The database goes first and the engine is judged separately: an engine that was started
    // explicitly can lose an autostarted database and keep running. After this erase d is dangling
    // and must not be read again.
    if (e && d && d->autostop && !used([&](const Connection& c) { return c.db == d; }))
        e->dbs.erase(std::remove_if(e->dbs.begin(), e->dbs.end(),
                                    [&](const auto& p) { return p.get() == d; }),
                     e->dbs.end());
    if (e && e->autostop && !used([&](const Connection& c) { return c.engine == e; }))
        r.RemoveEngine(e);
}

// True when an autostarted engine stopped with this connection.
bool DisconnectLocked(Registry& r, SQLCA* ca) {
    auto it = r.conns.find(ca);
    if (it == r.conns.end())
        return false;
    // Both pointers are copied out because the erase below destroys the connection. For a dropped
    // connection they are null, and AutoStop then does nothing.
    Engine* e = it->second->engine;
    DatabaseInst* d = it->second->db;
    r.conns.erase(it);  // closing the handle rolls back what was not committed
    // AutoStop removes at most this one engine, so a smaller count afterwards means that it
    // stopped.
    size_t before = r.engines.size();
    AutoStop(r, e, d);
    return r.engines.size() < before;
}

}  // namespace

const Value* LookupVariable(Connection* conn, std::string_view name) {
    return conn ? conn->FindVariable(name) : nullptr;
}

// Finds the live connection of an SQLCA; the registry keeps ownership. Without an entry the status
// is "not connected". An entry marked by DropConnectionsOf is removed here and reported as
// terminated once, so the next call on the same SQLCA finds nothing and says "not connected".
Connection* ConnectionOf(SQLCA* ca) {
    Registry& r = Reg();
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(r.m);
        auto it = r.conns.find(ca);
        if (it == r.conns.end()) {
            SetStatus(ca, asa::SQLE_NOT_CONNECTED);
            return nullptr;
        }
        if (!it->second->dropped)
            return it->second.get();
        stopped = DisconnectLocked(r, ca);
    }
    // Callbacks run outside the lock: they may call back.
    AlertForget(ca);
    FireDropped(ca, "");
    if (stopped)
        FireFinish(ca);
    // Set after the callbacks, so that whatever they did with this SQLCA does not replace the
    // status the caller gets.
    SetStatus(ca, asa::SQLE_CONNECTION_TERMINATED);
    return nullptr;
}

// Cursors and statements are released before the handles they may depend on. sqlite3_close_v2 also
// accepts a handle with statements still open and frees it once the last of them is finalized.
Connection::~Connection() {
    cursors.clear();
    stmts.clear();
    if (reader)
        sqlite3_close_v2(reader);
    if (h)
        sqlite3_close_v2(h);
}

namespace {

// Looks the user up and compares the salted digest of the given password with the stored one.
// Unknown user, failed query and wrong password all return false alike. id and name are also
// filled when only the password is wrong, so callers must go by the result.
bool Authenticate(sqlite3* h, const std::string& user, const std::string& password, int& id,
                  std::string& name) {
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(
            h, "SELECT user_id, user_name, salt, digest FROM slx_user WHERE user_name = ?1", -1,
            &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), int(user.size()), SQLITE_TRANSIENT);
        // A user whose digest is NULL fails the type test and can't log on with any password, not
        // even an empty one.
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 3) == SQLITE_TEXT) {
            std::string salt = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            std::string digest = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            id = sqlite3_column_int(st, 0);
            // Takes the name as stored, which may differ in case from what the caller typed;
            // Connect keeps this spelling as the connection's user.
            name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            ok = PasswordDigest(salt, password) == digest;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

// Returns an empty list when the query can't be prepared; finalizing the null statement is then a
// no-op.
std::vector<std::string> UserNames(sqlite3* h) {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT user_name FROM slx_user", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

// Starting values for each new connection, kept as text. Connect applies them to the connection's
// own options.
void DefaultOptions(Params& o) {
    o["isolation_level"] = "0";
    o["row_counts"] = "OFF";
    o["ansi_update_constraints"] = "Cursors";
    o["chained"] = "ON";
    o["blocking"] = "ON";
    o["quoted_identifier"] = "ON";
    o["date_format"] = "YYYY-MM-DD";
    o["time_format"] = "HH:NN:SS.SSS";
    o["timestamp_format"] = "YYYY-MM-DD HH:NN:SS.SSS";
    o["auto_commit"] = "OFF";
}

}  // namespace

// Resolves engine, then database, then user, starting what is not yet running, and enters the
// connection under its SQLCA only after the logon succeeded. All of this happens under the
// registry lock; the text and the started flag are carried out of the block so that the callbacks
// can run without it.
bool Connect(SQLCA* ca, const char* parms) {
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::string debugText;
    bool started = false;
    AlertForget(ca);  // a new connection on this SQLCA starts without subscriptions
    {
        std::lock_guard<std::mutex> lock(r.m);
        // An earlier connection on this SQLCA ends first, even if the new attempt then fails. Its
        // engine may stop here, so engines are looked up only afterwards.
        DisconnectLocked(r, ca);
        std::string eng = p["eng"], dbn = p["dbn"], dbf = p["dbf"];
        std::string file = dbf.empty() ? std::string() : AbsolutePath(dbf);
        // An explicit engine name wins, else the file name supplies one: dbf=/data/sales.db asks
        // for engine "sales". With neither, the first running engine is taken.
        std::string engName = !eng.empty() ? eng : (!dbf.empty() ? FilePrefix(dbf) : std::string());
        Engine* e = nullptr;
        if (!engName.empty())
            e = r.FindEngine(engName);
        else if (!r.engines.empty())
            e = r.engines.front().get();
        bool newEngine = false, newDb = false;
        DatabaseInst* d = nullptr;
        sqlite3* h = nullptr;
        int status = 0;
        std::string message;
        if (e) {
            // The database name has precedence over the file; with neither given, the engine's
            // first database is used.
            if (!dbn.empty())
                d = e->Find(dbn);
            else if (!file.empty())
                d = e->FindFile(file);
            else if (!e->dbs.empty())
                d = e->dbs.front().get();
            // Reached only when no database of that name is loaded yet and no file was given; a
            // dbf would make it an ordinary database.
            if (!d && file.empty() && IsUtilityDatabase(dbn)) {
                h = OpenUtilityDatabase(*e, status, message);
                if (!h) {
                    SetStatus(ca, status, message);
                    return false;
                }
                // The empty file name tells this entry from file databases. OpenUtilityDatabase
                // skips such entries when it looks for a source of users.
                d = e->Add("utility_db", "", true);
                newDb = true;
            }
            if (!d) {
                if (file.empty()) {
                    SetStatus(ca, asa::SQLE_DATABASE_NOT_FOUND, dbn.empty() ? e->name : dbn);
                    return false;
                }
                // The file isn't loaded, but its name may be taken: /a/sales.db and /b/sales.db
                // both default to "sales", and the second needs its own dbn.
                std::string name = dbn.empty() ? FilePrefix(file) : dbn;
                if (e->Find(name)) {
                    SetStatus(ca, asa::SQLE_DATABASE_NAME_NOT_UNIQUE, name);
                    return false;
                }
                // Opened before Add, so that a file that can't be opened leaves no entry behind.
                // The new engine below follows the same order.
                h = OpenDatabaseFile(file, status, message);
                if (!h) {
                    SetStatus(ca, status, message);
                    return false;
                }
                d = e->Add(name, file, true);
                newDb = true;
            }
        } else {
            if (file.empty()) {
                SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, engName);
                return false;
            }
            h = OpenDatabaseFile(file, status, message);
            if (!h) {
                SetStatus(ca, status, message);
                return false;
            }
            auto ne = std::make_unique<Engine>();
            ne->name = engName;
            ne->autostop = true;
            // Marked as autostarted like the engine itself, so both go away with their last
            // connection.
            d = ne->Add(dbn.empty() ? FilePrefix(file) : dbn, file, true);
            e = ne.get();
            r.engines.push_back(std::move(ne));
            newEngine = newDb = true;
        }
        started = newEngine;
        // No handle yet means the database was already loaded. Each connection has its own handle,
        // and since nothing was started on this path, a failure has nothing to undo.
        if (!h) {
            h = OpenDatabaseFile(d->file, status, message);
            if (!h) {
                SetStatus(ca, status, message);
                return false;
            }
        }
        int id = 0;
        std::string userName;
        // Checked against the opened database itself, which is why starting comes before the
        // logon. A missing uid or pwd counts as empty text.
        if (!Authenticate(h, p["uid"], p["pwd"], id, userName)) {
            sqlite3_close(h);
            // Undoes just what this call started. No connection has been registered yet, so
            // AutoStop finds the new database unused unless someone else needs it.
            if (newEngine)
                r.RemoveEngine(e);
            else if (newDb)
                AutoStop(r, e, d);
            SetStatus(ca, asa::SQLE_INVALID_LOGON);
            return false;  // an engine started and stopped here says nothing
        }
        auto c = std::make_unique<Connection>();
        c->ca = ca;
        c->engine = e;
        c->db = d;
        c->h = h;
        RegisterColumnStore(h);
        c->user = userName;
        c->userId = id;
        c->engineName = e->name;
        c->dbName = d->name;
        c->dbFile = d->file;
        c->users = UserNames(h);
        DefaultOptions(c->options);
        // The slot is free because DisconnectLocked cleared it above. From here on the registry
        // owns the connection and, through it, the handle.
        r.conns[ca] = std::move(c);
        // Lines as a client library reports its connect, CR LF between them.
        debugText = "Attempting to connect to engine \"" + e->name + "\"\r\n" +
                    (started ? "Started engine \"" + e->name + "\"\r\n" : std::string()) +
                    "Found database \"" + d->name + "\"\r\n" + "Connected to database \"" +
                    d->name + "\" on engine \"" + e->name + "\" as " + userName + "\r\n";
    }
    // The start callback precedes the debug text, and the success status is written last.
    if (started)
        FireStart(ca);
    FireDebug(ca, debugText);
    SetStatus(ca, 0);
    return true;
}

// Removes the entry whether the connection is live or dropped. Work not committed is rolled back
// when the handle closes.
void Disconnect(SQLCA* ca) {
    Registry& r = Reg();
    bool dropped, stopped;
    {
        std::lock_guard<std::mutex> lock(r.m);
        auto it = r.conns.find(ca);
        if (it == r.conns.end()) {
            SetStatus(ca, asa::SQLE_NOT_CONNECTED);
            return;
        }
        // Read before DisconnectLocked destroys the connection; it decides the final status, so a
        // caller whose engine was stopped meanwhile learns of it here.
        dropped = it->second->dropped;
        stopped = DisconnectLocked(r, ca);
    }
    AlertForget(ca);
    if (stopped)
        FireFinish(ca);
    SetStatus(ca, dropped ? asa::SQLE_CONNECTION_TERMINATED : 0);
}

// Starts an engine without connecting. The name comes from eng, else from the file, else it is
// "default"; a database is optional.
bool StartEngine(SQLCA* ca, const char* parms) {
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    std::string dbf = p["dbf"];
    std::string name =
        !p["eng"].empty() ? p["eng"] : (!dbf.empty() ? FilePrefix(dbf) : std::string("default"));
    if (r.FindEngine(name)) {
        SetStatus(ca, asa::SQLE_ENGINE_ALREADY_RUNNING, name);
        return false;
    }
    auto e = std::make_unique<Engine>();
    e->name = name;
    if (!dbf.empty()) {
        int status = 0;
        std::string message, file = AbsolutePath(dbf);
        // The handle only proves that the file can be opened and is closed again at once;
        // connections open their own later.
        sqlite3* h = OpenDatabaseFile(file, status, message);
        if (!h) {
            SetStatus(ca, status, message);
            return false;
        }
        sqlite3_close(h);
        // Loaded with autostop off, so it stays when its last connection leaves, until
        // StopDatabase or the end of the engine.
        e->Add(p["dbn"].empty() ? FilePrefix(file) : p["dbn"], file, false);
    }
    r.engines.push_back(std::move(e));
    SetStatus(ca, 0);
    return true;
}

namespace {

// Picks the engine to act on: the named one, else that of the caller's connection, else the first
// running one. A name that isn't found gives null and does not fall back to another engine.
Engine* EngineFor(Registry& r, SQLCA* ca, const std::string& name) {
    if (!name.empty())
        return r.FindEngine(name);
    auto it = r.conns.find(ca);
    if (it != r.conns.end() && it->second->engine)
        return it->second->engine;
    return r.engines.empty() ? nullptr : r.engines.front().get();
}

}  // namespace

// Stops the engine even while connections use it; RemoveEngine marks them as dropped, and their
// owners see the termination on their next call.
void StopEngine(SQLCA* ca, const char* parms) {
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    Engine* e = EngineFor(r, ca, p["eng"]);
    if (!e) {
        SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, p["eng"]);
        return;
    }
    r.RemoveEngine(e);
    SetStatus(ca, 0);
}

// Adds a database to a running engine and, unlike Connect, never starts an engine. A file is
// required, and its name must be free within the engine.
bool StartDatabase(SQLCA* ca, const char* parms) {
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    Engine* e = EngineFor(r, ca, p["eng"]);
    if (!e) {
        SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, p["eng"]);
        return false;
    }
    std::string dbf = p["dbf"];
    if (dbf.empty()) {
        SetStatus(ca, asa::SQLE_UNABLE_TO_START_DATABASE, "no database file given");
        return false;
    }
    std::string file = AbsolutePath(dbf);
    std::string name = p["dbn"].empty() ? FilePrefix(file) : p["dbn"];
    if (e->Find(name)) {
        SetStatus(ca, asa::SQLE_DATABASE_NAME_NOT_UNIQUE, name);
        return false;
    }
    int status = 0;
    std::string message;
    sqlite3* h = OpenDatabaseFile(file, status, message);
    if (!h) {
        SetStatus(ca, status, message);
        return false;
    }
    sqlite3_close(h);
    // Added only after the trial open succeeded, and without autostop, so that it remains loaded
    // with no connections.
    e->Add(name, file, false);
    SetStatus(ca, 0);
    return true;
}

// Needs a dbn or dbf: with neither it reports "not found" rather than choosing a database. The
// engine keeps running even if this was its last one.
void StopDatabase(SQLCA* ca, const char* parms) {
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    Engine* e = EngineFor(r, ca, p["eng"]);
    if (!e) {
        SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, p["eng"]);
        return;
    }
    DatabaseInst* d = nullptr;
    if (!p["dbn"].empty())
        d = e->Find(p["dbn"]);
    else if (!p["dbf"].empty())
        d = e->FindFile(AbsolutePath(p["dbf"]));
    if (!d) {
        SetStatus(ca, asa::SQLE_DATABASE_NOT_FOUND, !p["dbn"].empty() ? p["dbn"] : p["dbf"]);
        return;
    }
    // Must come before the erase, as the connections still point to this database.
    r.DropConnectionsOf(e, d);
    e->dbs.erase(
        std::remove_if(e->dbs.begin(), e->dbs.end(), [&](const auto& x) { return x.get() == d; }),
        e->dbs.end());
    SetStatus(ca, 0);
}

// A null or empty name asks whether any engine is running at all.
bool FindEngineByName(const char* name) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    if (!name || !*name)
        return !r.engines.empty();
    return r.FindEngine(name) != nullptr;
}

void ResetAll() {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    // Connections go before the engines, since they hold plain pointers into them; destroying them
    // closes their handles.
    r.conns.clear();
    r.engines.clear();
    r.callbacks.clear();
}

int EngineCount() {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    return int(r.engines.size());
}

}  // namespace slxlib
