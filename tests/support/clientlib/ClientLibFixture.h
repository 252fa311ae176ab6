// Fixtures of the stand-in's own tests: a build loaded through TClientLib and
// driven through its C entry points, a fresh folder per test, connections on
// their own SQLCA, and a direct look at the database files with SQLite.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "support/clientlib/ClientLib.h"

namespace slxtest {

// A descriptor with owned buffers: every entry bound as `type` of `len`.
struct Descriptor {
    const TClientLib& lib;
    asa::SQLDA* da = nullptr;
    std::vector<std::vector<char>> buffers;
    Descriptor(const TClientLib& l, int count, bool indicators = true);
    ~Descriptor();
    asa::SQLVAR& operator[](int i) { return da->sqlvar[i]; }
    // Binds entry i to a fresh buffer.
    void Bind(int i, int16_t type, int16_t len, size_t bytes = 0);
    void SetText(int i, const std::string& text);  // type 460
    std::string Text(int i) const;                 // a 460 entry's text
    int16_t Ind(int i) const { return *da->sqlvar[i].sqlind; }
};

// A connection on its own SQLCA with small helpers over the entry points.
struct Conn {
    const TClientLib& lib;
    asa::SQLCA ca{};
    explicit Conn(const TClientLib& l);
    ~Conn();
    int Connect(const std::string& parms);
    int Exec(const std::string& sql);
    std::string Message();
    int16_t Prepare(const std::string& sql);
    // Declares and opens cursor `name` on a new statement; returns its number.
    int16_t OpenCursor(const std::string& name, const std::string& sql,
                       unsigned options = asa::CUR_READONLY, asa::SQLDA* in = nullptr);
    // Whole result as text (cells "NULL" for null), read one row per fetch.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, asa::SQLDA* in = nullptr);
    int Code() const { return ca.sqlcode; }
};

// A loaded build (LibraryFile()) and a fresh folder per test.
class ClientLibTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new database file in the test folder.
    std::string NewDatabase(const std::string& name = "demo");
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string ConnectString(const std::string& db, const std::string& extra = "") const;
    // A new connection to db, closed before the library unloads; fails the
    // test (fatally) when it cannot connect.
    Conn* Connect(const std::string& db);
    // Closes and frees a connection that Connect gave.
    void Disconnect(Conn* c);

    std::filesystem::path dir;
    std::unique_ptr<TClientLib> lib;
    virtual const char* LibraryFile() const { return "dblib7.dll"; }

private:
    std::unique_ptr<TTempDir> temp;
    std::vector<std::unique_ptr<Conn>> conns;
};

// One database in the test folder and a connection to it.
class ConnectedTest : public ClientLibTest {
protected:
    void SetUp() override;

    std::string db;
    Conn* conn = nullptr;
};

// Opens a database file directly with SQLite to check what was written.
struct DirectDb {
    sqlite3* h = nullptr;
    explicit DirectDb(const std::string& file);
    ~DirectDb();
    std::vector<std::vector<std::string>> Rows(const std::string& sql);
};

}  // namespace slxtest
