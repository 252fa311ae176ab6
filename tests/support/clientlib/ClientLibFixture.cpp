// Fixtures of the stand-in's own tests.
#include "support/clientlib/ClientLibFixture.h"

#include <cstring>

namespace slxtest {

// Wraps a library-allocated SQLDA and holds one data buffer per variable. It keeps a reference to
// the library, which has to outlive it.
Descriptor::Descriptor(const TClientLib& l, int count, bool indicators) : lib(l) {
    da = indicators ? lib.alloc_sqlda(unsigned(count)) : lib.alloc_sqlda_noind(unsigned(count));
    // Declares all allocated variables as in use.
    da->sqld = da->sqln;
    buffers.resize(size_t(count));
}

Descriptor::~Descriptor() {
    lib.free_sqlda(da);
}

// Gives variable i a zeroed buffer of the stated size, or of len + 2 when bytes is 0: a length of
// 4000 gets 4002 bytes. The data pointer is set after the assignment, which may move the buffer.
void Descriptor::Bind(int i, int16_t type, int16_t len, size_t bytes) {
    buffers[size_t(i)].assign(bytes ? bytes : size_t(len) + 2, '\0');
    da->sqlvar[i].sqltype = type;
    da->sqlvar[i].sqllen = len;
    da->sqlvar[i].sqldata = buffers[size_t(i)].data();
    // A descriptor made without indicators has a null pointer here. Zero marks the value as not
    // null.
    if (da->sqlvar[i].sqlind)
        *da->sqlvar[i].sqlind = 0;
}

void Descriptor::SetText(int i, const std::string& text) {
    // The length includes the terminator: "abc" is bound with length 4 and 4 bytes are copied.
    Bind(i, asa::DT_STRING, int16_t(text.size() + 1));
    std::memcpy(buffers[size_t(i)].data(), text.c_str(), text.size() + 1);
}

std::string Descriptor::Text(int i) const {
    return std::string(static_cast<const char*>(da->sqlvar[i].sqldata));
}

// Initialises the communication area through the library, then fills in its header fields. Each
// later call leaves its result in this same area, so sqlcode and Message describe the latest call
// only.
Conn::Conn(const TClientLib& l) : lib(l) {
    lib.db_init(&ca);
    std::memcpy(ca.sqlcaid, "SQLCA", 6);
    ca.sqlcabc = 136;
}

Conn::~Conn() {
    lib.db_string_disconnect(&ca, nullptr);
}

int Conn::Connect(const std::string& parms) {
    lib.db_string_connect(&ca, parms.c_str());
    return ca.sqlcode;
}

int Conn::Exec(const std::string& sql) {
    lib.dbpp_execute_imm(&ca, sql.c_str(), 2);
    return ca.sqlcode;
}

std::string Conn::Message() {
    char buf[512];
    lib.sqlerror_message(&ca, buf, sizeof buf);
    return buf;
}

int16_t Conn::Prepare(const std::string& sql) {
    int16_t n = 0;
    lib.dbpp_prepare_describe(&ca, nullptr, "SLX", &n, sql.c_str(), nullptr, nullptr, 1, 0);
    // Only a negative code is a failure; a warning keeps the statement number. Callers read 0 as
    // failed.
    return ca.sqlcode < 0 ? 0 : n;
}

int16_t Conn::OpenCursor(const std::string& name, const std::string& sql, unsigned options,
                         asa::SQLDA* in) {
    int16_t n = Prepare(sql);
    // Stops before declaring, so Message still describes the failed prepare.
    if (!n)
        return 0;
    lib.dbpp_declare(&ca, name.c_str(), nullptr, "SLX", &n, options);
    lib.dbpp_open(&ca, name.c_str(), nullptr, "SLX", &n, in, nullptr, 0, options);
    return ca.sqlcode < 0 ? 0 : n;
}

std::vector<std::vector<std::string>> Conn::Rows(const std::string& sql, asa::SQLDA* in) {
    std::vector<std::vector<std::string>> rows;
    int16_t n = OpenCursor("rows", sql, asa::CUR_READONLY, in);
    EXPECT_NE(n, 0) << Message();
    if (!n)
        return rows;
    // A descriptor with no variables is enough to learn the column count, which then sizes the
    // real one. The count is copied out before the probe is freed.
    asa::SQLDA* probe = lib.alloc_sqlda(0);
    lib.dbpp_describe(&ca, nullptr, "SLX", &n, probe, 1);
    int cols = probe->sqld;
    lib.free_sqlda(probe);
    Descriptor d(lib, cols);
    // The low bit of the type allows nulls, so a null arrives through the indicator.
    for (int i = 0; i < cols; ++i)
        d.Bind(i, asa::DT_STRING | 1, 4000);
    while (true) {
        lib.dbpp_fetch_array(&ca, "rows", asa::CUR_RELATIVE, 1, d.da, 0, 0, 1);
        // Any nonzero code ends the loop; the check below accepts only 100, the end of the rows.
        // It comes before the close and drop calls because they reuse the same area.
        if (ca.sqlcode != 0)
            break;
        std::vector<std::string> row;
        // An indicator of -1 becomes the text "NULL", which looks the same as a stored string of
        // that spelling.
        for (int i = 0; i < cols; ++i)
            row.push_back(d.Ind(i) == -1 ? "NULL" : d.Text(i));
        rows.push_back(row);
    }
    EXPECT_EQ(ca.sqlcode, 100) << Message();
    lib.dbpp_close(&ca, "rows");
    lib.dbpp_dropstmt(&ca, nullptr, "SLX", &n);
    return rows;
}

void ClientLibTest::SetUp() {
    temp = std::make_unique<TTempDir>();
    ASSERT_FALSE(temp->Path().empty());
    dir = temp->Path();
    lib = std::make_unique<TClientLib>(LibraryFile());
    ASSERT_TRUE(lib->Loaded()) << lib->LoadError();
}

void ClientLibTest::TearDown() {
    // Connections disconnect through the library, so they go before it. The folder goes last,
    // after the library has reset.
    conns.clear();
    lib.reset();
    temp.reset();
}

Conn* ClientLibTest::Connect(const std::string& db) {
    // The vector owns the connection through a pointer, so the returned address stays valid when
    // the vector grows.
    Conn* c = conns.emplace_back(std::make_unique<Conn>(*lib)).get();
    // The fatal check needs a function without a return value, hence the lambda. A failed connect
    // still returns the connection.
    [&] { ASSERT_EQ(c->Connect(ConnectString(db)), 0) << c->Message(); }();
    return c;
}

void ClientLibTest::Disconnect(Conn* c) {
    // Erasing destroys the connection and thereby disconnects it; the caller's pointer is dead
    // afterwards.
    std::erase_if(conns, [c](const std::unique_ptr<Conn>& p) { return p.get() == c; });
}

void ConnectedTest::SetUp() {
    ClientLibTest::SetUp();
    // A failed assertion leaves only the base SetUp, so it is checked here before the library is
    // used.
    ASSERT_FALSE(HasFatalFailure());
    db = NewDatabase();
    conn = Connect(db);
}

std::string ClientLibTest::NewDatabase(const std::string& name) {
    std::string file = Path(name + ".db");
    char msg[256];
    EXPECT_EQ(lib->slxt_create_database(file.c_str(), nullptr, nullptr, msg, sizeof msg), 0) << msg;
    return file;
}

// An extra of "a=b" is appended after a semicolon; an empty one adds nothing.
std::string ClientLibTest::ConnectString(const std::string& db, const std::string& extra) const {
    return "uid=DBA;pwd=sql;dbf=" + db + (extra.empty() ? "" : ";" + extra);
}

// Reads the database file through SQLite itself, bypassing the client library, and read-only so
// that looking cannot change it.
DirectDb::DirectDb(const std::string& file) {
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
}

DirectDb::~DirectDb() {
    sqlite3_close(h);
}

std::vector<std::vector<std::string>> DirectDb::Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    // A failed prepare leaves the statement null, which skips the loop.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // Null is tested first because its text pointer is null and cannot build a string.
            // Blobs are copied by length, which keeps embedded zero bytes.
            if (sqlite3_column_type(st, c) == SQLITE_NULL)
                row.push_back("NULL");
            else if (sqlite3_column_type(st, c) == SQLITE_BLOB)
                row.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                 size_t(sqlite3_column_bytes(st, c)));
            else
                row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        }
        rows.push_back(row);
    }
    // Statements must be finalized before sqlite3_close can close the database; a null statement
    // is accepted.
    sqlite3_finalize(st);
    return rows;
}

}  // namespace slxtest
