// Session entry points: library start, engines, databases, connections,
// messages, services and descriptors (the dbpp_ calls are in EntryDbpp.cpp).
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "Backup.h"
#include "Entry.h"
#include "Events.h"

using namespace slxlib;

namespace {

// Implements the exported session calls: library start and end, engines, databases, connections,
// descriptors, transactions and options. The usual path is SLX_ENTER, which resets the SQLCA,
// records the call and may let an injection answer it, then a call into the registry or a
// Connection, whose status is turned into a return value. Engines, connections and callbacks sit
// in the shared Registry, so code here that touches it directly holds its mutex. Calls that must
// leave the SQLCA as it is, such as db_cancel_request and sqlerror_message, skip SLX_ENTER.
std::string Arg(const char* s) {
    return std::string("|") + (s ? s : "(null)");
}
std::string Arg(long v) {
    return "|" + std::to_string(v);
}

// Cuts the text to size - 1 bytes and ends it with a zero: "hello" into a buffer of 4 gives "hel".
// A null buffer or a size below 1 writes nothing.
void CopyOut(char* buf, int size, const std::string& text) {
    if (!buf || size <= 0)
        return;
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

}  // namespace

SLX_EXPORT unsigned short db_init(SQLCA* ca) try {
    SLX_ENTER(ca, "db_init", 0, std::string());
    return 1;
}
// The handler of a function-try-block can still read the parameters, which is how ca reaches
// ReportEscaped.
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned short db_version_check(SQLCA* ca, unsigned version) try {
    // Without SLX_ENTER the SQLCA is neither reset nor required, so a null ca still gets an
    // answer.
    if (gRecording)
        Record("db_version_check" + Arg(long(version)));
    (void)ca;
    return version <= unsigned(AcceptedVersion()) ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned short db_fini(SQLCA* ca) try {
    SLX_ENTER(ca, "db_fini", 0, std::string());
    Registry& r = Reg();
    bool connected;
    {
        // The lock covers just the lookup and the erase. It has to be released before Disconnect,
        // since a std::mutex must not be locked again by the thread that holds it.
        std::lock_guard<std::mutex> lock(r.m);
        connected = r.conns.count(ca) > 0;
        r.callbacks.erase(ca);
    }
    if (connected)
        Disconnect(ca);
    // Resets what Disconnect left in the SQLCA, so the caller gets 1 whatever came of the
    // disconnect.
    ResetSqlca(ca);
    ForgetMessages(ca);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned short db_start_engine(SQLCA* ca, const char* parms) try {
    // The connection string is masked before it is recorded, and the masking itself runs only
    // while recording is on.
    SLX_ENTER(ca, "db_start_engine", 0, "|" + MaskParams(parms));
    if (!StartEngine(ca, parms))
        return 0;
    FireStart(ca);
    // Set after FireStart, so a status left behind during that call cannot contradict the result
    // 1.
    SetStatus(ca, 0);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_start_database(SQLCA* ca, const char* parms) try {
    SLX_ENTER(ca, "db_start_database", 0, "|" + MaskParams(parms));
    return StartDatabase(ca, parms) ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_stop_database(SQLCA* ca, const char* parms) try {
    SLX_ENTER(ca, "db_stop_database", 0, "|" + MaskParams(parms));
    StopDatabase(ca, parms);
    // StopDatabase returns nothing, so sqlcode is the outcome. This relies on the reset in
    // SLX_ENTER, as an old code would otherwise read as a failure.
    return ca->sqlcode == 0 ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT void db_register_a_callback(SQLCA* ca, int kind, asa::Tdb_callback fn) try {
    // The empty third argument turns the macro's early exits into a plain return, as a void
    // function needs.
    SLX_ENTER(ca, "db_register_a_callback", , Arg(long(kind)) + (fn ? "|1" : "|0"));
    // kind indexes a fixed array below, so a value out of range is dropped, without a status.
    if (kind < 0 || kind >= asa::DB_CALLBACK_KIND_COUNT)
        return;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    // The first registration for an SQLCA creates its whole array with null entries. A null fn
    // simply overwrites the slot; db_fini removes the array.
    r.callbacks[ca][size_t(kind)] = fn;
}
SLX_BOUNDARY(ca, )

SLX_EXPORT unsigned db_string_connect(SQLCA* ca, const char* parms) try {
    SLX_ENTER(ca, "db_string_connect", 0, "|" + MaskParams(parms));
    return Connect(ca, parms) ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned short db_stop_engine(SQLCA* ca, const char* parms) try {
    SLX_ENTER(ca, "db_stop_engine", 0, "|" + MaskParams(parms));
    StopEngine(ca, parms);
    if (ca->sqlcode != 0)
        return 0;
    FireFinish(ca);
    SetStatus(ca, 0);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_string_disconnect(SQLCA* ca, const char* parms) try {
    SLX_ENTER(ca, "db_string_disconnect", 0, "|" + MaskParams(parms));
    // parms matters for the recording only: the connection to end is the one that belongs to ca.
    Disconnect(ca);
    return ca->sqlcode == 0 ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT char* sqlerror_message(SQLCA* ca, char* buffer, int max) try {
    // No SLX_ENTER here: its reset would come before the message of the previous call could be
    // read.
    if (!ca) {
        CopyOut(buffer, max, "");
        return buffer;
    }
    CopyOut(buffer, max, MessageOf(ca));
    return buffer;
}
SLX_BOUNDARY(ca, nullptr)

SLX_EXPORT int db_cancel_request(SQLCA* ca) try {
    // Called from another thread while a request runs: the SQLCA belongs to
    // that request and is left alone.
    if (!ca)
        return 0;
    if (gRecording)
        Record("db_cancel_request");
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.m);
        auto it = r.conns.find(ca);
        // Interrupting under the registry lock keeps the entry in the map while its handle is
        // used. A connection that isn't working is left alone.
        if (it != r.conns.end() && it->second->h && it->second->working)
            sqlite3_interrupt(it->second->h);
    }
    // Runs after the lock is released and also when ca has no connection; the result is 1 in
    // either case.
    CancelRequest(ca);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_is_working(SQLCA* ca) try {
    if (!ca)
        return 0;
    // Polled while a request may be filling the SQLCA, so the answer comes from the atomic flag of
    // the connection and the SQLCA isn't touched.
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.conns.find(ca);
    return it != r.conns.end() && it->second->working ? 1 : 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT void db_backup(SQLCA* ca, int op, int file_num, unsigned long page_num, SQLDA* da) try {
    SLX_ENTER(ca, "db_backup", , Arg(long(op)) + Arg(long(file_num)) + Arg(long(page_num)));
    Backup(ca, op, file_num, page_num, da);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT void db_delete_file(SQLCA* ca, const char* filename) try {
    SLX_ENTER(ca, "db_delete_file", , Arg(filename));
    DeleteServerFile(ca, filename);
}
SLX_BOUNDARY(ca, )

SLX_EXPORT unsigned short db_connection_info(SQLCA* ca, int info, SQLDA* da) try {
    SLX_ENTER(ca, "db_connection_info", 0, Arg(long(info)));
    Connection* c = ConnectionOf(ca);
    if (!c)
        return 0;
    std::string text;
    switch (info) {
        case asa::CONNINFO_ENGINE_VERSION:
            text = EngineVersionText();
            break;
        case asa::CONNINFO_ENGINE_NAME:
            text = c->engineName;
            break;
        case asa::CONNINFO_DATABASE_NAME:
            text = c->dbName;
            break;
        default:
            // An unknown kind gives 0 without setting a status, unlike a missing connection, for
            // which ConnectionOf leaves one.
            return 0;
    }
    // Tests sqln, the room in the descriptor, since the caller need not have set sqld.
    if (!da || da->sqln < 1)
        return 0;
    Value v;
    v.SetText(text);
    PutEntry(v, da->sqlvar[0]);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_get_property(SQLCA* ca, unsigned prop, char* buffer, int size) try {
    SLX_ENTER(ca, "db_get_property", 0, Arg(long(prop)));
    Connection* c = ConnectionOf(ca);
    if (!c)
        return 0;
    if (prop != 0) {
        SetStatus(ca, asa::SQLE_NOT_IMPLEMENTED, "property " + std::to_string(prop));
        return 0;
    }
    CopyOut(buffer, size, "local:" + c->engineName);
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_locate_servers(SQLCA* ca, asa::Tdb_locate_callback fn, void* user_data) try {
    SLX_ENTER(ca, "db_locate_servers", 0, std::string());
    // The names are copied under the lock so that the callback runs without it and may itself call
    // into the library.
    std::vector<std::string> names;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.m);
        for (const auto& e : r.engines)
            names.push_back(e->name);
    }
    if (!fn)
        return 1;
    // Ports are counted up per engine rather than looked up: three engines are reported with 2638,
    // 2639 and 2640.
    int port = 2638;
    for (const auto& n : names) {
        // Zero-terminated copies that live for one turn of the loop, so a callback that wants to
        // keep them has to copy them.
        std::vector<char> name(n.begin(), n.end()),
            address{'1', '2', '7', '.', '0', '.', '0', '.', '1', 0};
        name.push_back(0);
        asa::ServerAddress a{0, port++, name.data(), address.data()};
        // A callback that returns 0 ends the listing early; the call still returns 1.
        if (!fn(ca, &a, user_data))
            break;
    }
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned sql_needs_quotes(SQLCA* ca, const char* name) try {
    SLX_ENTER(ca, "sql_needs_quotes", 0, Arg(name));
    // Here the status comes with the result 1: it is the answer that quotes are needed. A null
    // name needs none.
    if (name && NeedsQuotes(name)) {
        SetStatus(ca, asa::SQLE_NEEDS_QUOTES, name);
        return 1;
    }
    return 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_string_ping_server(SQLCA* ca, const char* parms,
                                          unsigned connect_to_db) try {
    SLX_ENTER(ca, "db_string_ping_server", 0, "|" + MaskParams(parms) + Arg(long(connect_to_db)));
    Params p = ParseParams(parms);
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.m);
    // eng wins over dbf, and a file stands for the engine named after it: dbf=/data/sales.db looks
    // for "sales". Indexing adds missing keys as empty strings, but only to the local p.
    std::string name =
        !p["eng"].empty() ? p["eng"] : (!p["dbf"].empty() ? FilePrefix(p["dbf"]) : std::string());
    // With no name given, the first engine in the list answers. The pointer is good only while the
    // lock is held.
    Engine* e =
        name.empty() ? (r.engines.empty() ? nullptr : r.engines.front().get()) : r.FindEngine(name);
    if (!e) {
        SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, name);
        return 0;
    }
    // No connection is made: the database is looked up by name, and only when the caller asked for
    // it and gave dbn.
    if (connect_to_db && !p["dbn"].empty() && !e->Find(p["dbn"])) {
        SetStatus(ca, asa::SQLE_DATABASE_NOT_FOUND, p["dbn"]);
        return 0;
    }
    return 1;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned short db_find_engine(SQLCA* ca, const char* name) try {
    SLX_ENTER(ca, "db_find_engine", 0, Arg(name));
    if (FindEngineByName(name))
        return 1;
    SetStatus(ca, asa::SQLE_ENGINE_NOT_RUNNING, name ? name : "");
    return 0;
}
SLX_BOUNDARY(ca, 0)

SLX_EXPORT unsigned db_time_change(SQLCA* ca) try {
    SLX_ENTER(ca, "db_time_change", 0, std::string());
    return 1;
}
SLX_BOUNDARY(ca, 0)

// ---------------------------------------------------------------------------
// Descriptors: one block of header, entries and (with indicators) one
// 16-bit indicator per entry.
namespace {

// Takes everything from one zeroed block, so a single free releases header, entries and indicators
// together. The limit of 32767 is the largest count that fits the 16-bit sqln.
SQLDA* AllocDescriptor(unsigned count, bool indicators) {
    if (count > 32767)
        return nullptr;
    size_t bytes = asa::SqldaSize(count) + (indicators ? count * sizeof(int16_t) : 0);
    void* mem = std::calloc(1, bytes);
    if (!mem)
        return nullptr;
    SQLDA* da = static_cast<SQLDA*>(mem);
    std::memcpy(da->sqldaid, "SQLDA   ", 8);
    da->sqldabc = int32_t(bytes);
    da->sqln = int16_t(count);
    da->sqld = 0;
    if (indicators) {
        // The indicators start right behind the last entry. With count 3 they add 6 bytes, and
        // entry 2 points 4 bytes into them.
        auto* ind = reinterpret_cast<int16_t*>(static_cast<char*>(mem) + asa::SqldaSize(count));
        for (unsigned i = 0; i < count; ++i)
            da->sqlvar[i].sqlind = ind + i;
    }
    return da;
}

}  // namespace

SLX_EXPORT SQLDA* alloc_sqlda(unsigned count) try { return AllocDescriptor(count, true); }
SLX_BOUNDARY(nullptr, nullptr)
SLX_EXPORT SQLDA* alloc_sqlda_noind(unsigned count) try { return AllocDescriptor(count, false); }
SLX_BOUNDARY(nullptr, nullptr)
SLX_EXPORT void free_sqlda(SQLDA* da) try { std::free(da); }
SLX_BOUNDARY(nullptr, )
SLX_EXPORT void free_sqlda_noind(SQLDA* da) try { std::free(da); }
SLX_BOUNDARY(nullptr, )

SLX_EXPORT SQLDA* fill_sqlda(SQLDA* da) try {
    if (!da)
        return nullptr;
    // Existing sqldata pointers are overwritten, not freed, so the entries must not own buffers
    // yet.
    int n = EntriesOrRoom(da);
    for (int i = 0; i < n; ++i) {
        SQLVAR& v = da->sqlvar[i];
        // A length of 0 or less counts as 1, and two bytes are added: sqllen 10 gets 12 zeroed
        // bytes, sqllen 0 gets 3.
        size_t len = v.sqllen > 0 ? size_t(v.sqllen) : 1;
        v.sqldata = std::calloc(1, len + 2);
        if (!v.sqldata) {
            // Undoes the entries filled so far and nulls them, so a later free_filled_sqlda
            // doesn't free them twice. Entry i is already null, and the descriptor stays with the
            // caller.
            for (int j = 0; j < i; ++j) {
                std::free(da->sqlvar[j].sqldata);
                da->sqlvar[j].sqldata = nullptr;
            }
            return nullptr;
        }
    }
    return da;
}
SLX_BOUNDARY(nullptr, nullptr)

SLX_EXPORT void free_filled_sqlda(SQLDA* da) try {
    if (!da)
        return;
    int n = EntriesOrRoom(da);
    // The buffers go first, as their pointers are inside the block freed last. Null entries do no
    // harm to free.
    for (int i = 0; i < n; ++i)
        std::free(da->sqlvar[i].sqldata);
    std::free(da);
}
SLX_BOUNDARY(nullptr, )
